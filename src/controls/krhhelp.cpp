/*
 * Turns help requests into pages or pop-up texts read from a folder beside the help file. Requests
 * arrive as commands from the windows, as F1 key presses caught by a filter on the application
 * object, or through the free functions at the end, which reach the current handler by a guarded
 * global pointer. A context number becomes a page name, the help file in force gives the folder,
 * and the viewer's two replaceable callbacks do the showing. A pop-up uses the position stored by
 * an earlier command, so that command has to come first.
 */
#include "controls/krhhelp.h"

#include "controls/krhelpviewer.h"
#include "platform/msgbox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QTextStream>
#include <QWhatsThis>
#include <QWidget>

namespace {

// Becomes null by itself when the handler is destroyed, so the free functions below then do
// nothing.
QPointer<THTMLHelp> gApplicationHelp;

// The file name with its last extension replaced (added when it has none).
QString changeFileExt(const QString &fileName, const QString &ext)
{
    const int slash = int(fileName.lastIndexOf(u'/'));
    const int dot = int(fileName.lastIndexOf(u'.'));
    // A dot before the last slash belongs to a folder: "/opt/app.d/tool" has its dot at 8 and its
    // slash at 10, so the extension is appended, not swapped.
    return (dot > slash ? fileName.left(dot) : fileName) + ext;
}

QString helpFolder(const QString &helpFile)
{
    // Only the folder of the help file counts here; the file itself need not exist.
    return QFileInfo(helpFile).absoluteDir().filePath(QStringLiteral("help"));
}

} // namespace

THTMLHelp::THTMLHelp(QObject *owner)
    : QObject(owner)
{
    // The pages show in the program's own window: a desktop without a
    // browser (or without xdg-open) would leave every help request unanswered.
    FViewer.OpenUrl = [](const QUrl &url) {
        if (url.isLocalFile())
            return ShowHelpViewer(url);
        return QDesktopServices::openUrl(url);
    };
    FViewer.ShowPopup = [](const QPoint &pos, const QString &text) { QWhatsThis::showText(pos, text); };
    gApplicationHelp = this;
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

THTMLHelp::~THTMLHelp() = default;

bool THTMLHelp::eventFilter(QObject *watched, QEvent *event)
{
    // Only the key the window's own commands left alone: a window with an
    // F1 command of its own keeps it.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier)
        return false;
    // The key goes to the focused control first.
    const int context = HelpContextOf(static_cast<QWidget *>(watched));
    if (context <= 0)
        return false;
    ShowHelpContext(quintptr(context));
    // Consumes the key even when no page could be shown; otherwise it would travel on to the
    // parent widgets and pass this filter again.
    return true;
}

THTMLHelp *THTMLHelp::ApplicationHelp()
{
    return gApplicationHelp.data();
}

void THTMLHelp::SetViewer(TkrHelpViewer viewer)
{
    FViewer = std::move(viewer);
}

QString THTMLHelp::CurrentHelpFile() const
{
    QString file;
    if (QWidget *active = QApplication::activeWindow())
        file = active->property("HelpFile").toString();
    if (file.isEmpty())
        file = FHelpFile;
    if (file.isEmpty())
        file = changeFileExt(QCoreApplication::applicationFilePath(), QStringLiteral(".chm"));
    return file;
}

bool THTMLHelp::showTopic(const QString &helpFile, const QString &page)
{
    const QString path = QDir(helpFolder(helpFile)).filePath(page);
    if (!QFileInfo(path).isFile())
        return false;
    // The callback is tested first because calling an empty std::function throws.
    return FViewer.OpenUrl && FViewer.OpenUrl(QUrl::fromLocalFile(path));
}

bool THTMLHelp::showPopupText(const QString &helpFile, quintptr id)
{
    QFile file(QDir(helpFolder(helpFile)).filePath(QStringLiteral("cshelp.txt")));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&file);
    const QString wanted = QString::number(id);
    bool inTopic = false;
    QStringList lines;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.startsWith(QLatin1String(".topic"), Qt::CaseInsensitive)) {
            // The next heading ends the wanted topic. Leaving here keeps inTopic true, as does
            // reaching the end of the file inside the last topic.
            if (inTopic)
                break;
            // Skips the six characters of ".topic" and compares as text: ".topic 12" matches 12,
            // ".topic 012" does not.
            inTopic = line.mid(6).trimmed() == wanted;
            continue;
        }
        if (inTopic)
            lines.append(line);
    }
    if (!inTopic)
        return false;
    if (FViewer.ShowPopup)
        FViewer.ShowPopup(FPopupPos, lines.join(u'\n').trimmed());
    // True means the topic was found, even if its text is empty or no pop-up callback is set.
    return true;
}

bool THTMLHelp::OnApplicationHelp(quint16 Command, quintptr Data, bool &CallHelp)
{
    const QString helpFile = CurrentHelpFile();
    if (QFileInfo(helpFile).suffix().compare(QLatin1String("chm"), Qt::CaseInsensitive) != 0)
        return false;
    CallHelp = false;
    // Set only by the commands that must report a missing page; the others fail without a message.
    bool called = false;
    bool ok = true;
    switch (Command) {
    case HELP_CONTEXT:
        called = true;
        ok = showTopic(helpFile, QStringLiteral("%1.html").arg(Data));
        break;
    case HELP_INDEX:
    case HELP_FINDER:
        called = true;
        ok = showTopic(helpFile, QStringLiteral("index.html"));
        break;
    case HELP_CONTEXTPOPUP:
        // A number without a page of its own shows its pop-up text, silently.
        if (!showTopic(helpFile, QStringLiteral("%1.html").arg(Data)))
            showPopupText(helpFile, Data);
        break;
    case HELP_SETPOPUP_POS:
        // The low 16 bits are x and the next 16 are y: 0x00C80064 gives (100, 200).
        FPopupPos = QPoint(int(Data & 0xFFFFu), int((Data >> 16) & 0xFFFFu));
        break;
    default:
        break;
    }
    if (called && !ok)
        MsgBox(QStringLiteral("%1 を開けません。").arg(QDir::toNativeSeparators(helpFolder(helpFile))),
               MB_OK | MB_ICONERROR);
    return false;
}

bool THTMLHelp::ShowPage(const QString &page)
{
    const QString helpFile = CurrentHelpFile();
    if (showTopic(helpFile, page))
        return true;
    MsgBox(QStringLiteral("%1 を開けません。").arg(QDir::toNativeSeparators(QDir(helpFolder(helpFile)).filePath(page))),
           MB_OK | MB_ICONERROR);
    return false;
}

void ShowHelpPage(const QString &page)
{
    if (THTMLHelp *help = THTMLHelp::ApplicationHelp())
        help->ShowPage(page);
}

void ShowHelpContext(quintptr context)
{
    if (THTMLHelp *help = THTMLHelp::ApplicationHelp()) {
        bool callHelp = true;
        help->OnApplicationHelp(HELP_CONTEXT, context, callHelp);
    }
}

int HelpContextOf(const QWidget *widget)
{
    // A missing, zero or negative value counts as none and the search goes on outward, past a
    // dialog into its parent window.
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (const int context = w->property("HelpContext").toInt(); context > 0)
            return context;
    return 0;
}

void SetFormHelp(QWidget *form, QAbstractButton *button, quintptr context)
{
    form->setProperty("HelpContext", int(context));
    if (button)
        QObject::connect(button, &QAbstractButton::clicked, form, [context] { ShowHelpContext(context); });
}
