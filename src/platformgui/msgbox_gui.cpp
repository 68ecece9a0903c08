#include "platformgui/msgbox_gui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextLayout>

#include <algorithm>

namespace {

const char *const kAnswerProperty = "krAnswer";

QMessageBox::StandardButton standardButton(int answer)
{
    switch (answer) {
    case IDOK:
        return QMessageBox::Ok;
    case IDCANCEL:
        return QMessageBox::Cancel;
    case IDABORT:
        return QMessageBox::Abort;
    case IDRETRY:
        return QMessageBox::Retry;
    case IDIGNORE:
        return QMessageBox::Ignore;
    case IDYES:
        return QMessageBox::Yes;
    case IDNO:
        return QMessageBox::No;
    default:
        return QMessageBox::NoButton;
    }
}

QMessageBox::Icon boxIcon(TkrMsgIcon icon)
{
    switch (icon) {
    case TkrMsgIcon::Error:
        return QMessageBox::Critical;
    case TkrMsgIcon::Question:
        return QMessageBox::Question;
    case TkrMsgIcon::Warning:
        return QMessageBox::Warning;
    case TkrMsgIcon::Information:
        return QMessageBox::Information;
    case TkrMsgIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// Messages break lines with CR LF or a lone CR.
QString displayText(const QString &text)
{
    QString out = text;
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

// Breaks each line of a message that is wider than a box's label may be
// into lines of that width, at word boundaries or, in Japanese, anywhere. The
// box then sizes its label to the lines as they are: left to wrap them itself,
// it measures the label at one width and shows it at another, and the last
// lines (with a question's verb) fall below the label or under its check
// boxes. Lines of blanks, which reserve room for the check boxes, stay.
QString wrappedText(const QString &text, const QFont &font, int width)
{
    QStringList out;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (line.trimmed().isEmpty()) {
            out << line;
            continue;
        }
        QTextLayout layout(line, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
            l.setLineWidth(width);
            QString piece = line.mid(l.textStart(), l.textLength());
            while (!piece.isEmpty() && piece.back().isSpace())
                piece.chop(1);
            out << piece;
        }
        layout.endLayout();
    }
    return out.join(QLatin1Char('\n'));
}

// Keeps the check boxes over the blank lines at the bottom of the message
// label, the last one 2 pixels above its bottom edge.
class CheckBoxPlacer : public QObject
{
public:
    CheckBoxPlacer(QMessageBox *box, QList<QCheckBox *> checks)
        : QObject(box)
        , m_box(box)
        , m_checks(std::move(checks))
    {
        box->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_box && (event->type() == QEvent::Show || event->type() == QEvent::Resize ||
                                 event->type() == QEvent::LayoutRequest))
            place();
        return false;
    }

    void place()
    {
        const auto *label = m_box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        if (!label)
            return;
        const QRect r = label->geometry();
        const int n = int(m_checks.size());
        for (int i = 0; i < n; ++i) {
            QCheckBox *check = m_checks.at(i);
            const int h = check->sizeHint().height();
            check->setGeometry(r.left(), r.top() + r.height() - (h + 2) * (n - i), m_box->width() - r.left(),
                               h);
            check->raise();
        }
    }

private:
    QMessageBox *m_box;
    QList<QCheckBox *> m_checks;
};

// Grows the box until its label is as tall as its own text needs: the box
// sizes itself by measures taken before the label wraps at its final width,
// and a line with glyphs of a fallback font is taller than it counted.
class LabelFitter : public QObject
{
public:
    explicit LabelFitter(QMessageBox *box)
        : QObject(box)
        , m_box(box)
    {
        box->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_box && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
            fit();
        return false;
    }

private:
    void fit()
    {
        const auto *label = m_box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        if (!label || label->width() <= 0)
            return;
        // Measured as the text is laid out, whatever the label last counted.
        const QMargins margins = label->contentsMargins();
        const int flags = Qt::AlignLeft | Qt::AlignTop | (label->wordWrap() ? Qt::TextWordWrap : 0);
        const int width = label->width() - margins.left() - margins.right() - 2 * label->margin();
        const int needs = QFontMetrics(label->font()).boundingRect(QRect(0, 0, width, 1 << 20), flags, label->text()).height() +
                          margins.top() + margins.bottom() + 2 * label->margin();
        if (needs > label->height())
            m_box->setFixedHeight(m_box->height() + needs - label->height());
    }

    QMessageBox *m_box;
};

} // namespace

QMessageBox *krBuildMessageBox(const TkrMsgRequest &request, QWidget *parent)
{
    auto *box = new QMessageBox(parent);
    box->setWindowTitle(request.caption);
    box->setTextFormat(Qt::PlainText);
    box->setIcon(boxIcon(request.style.icon));
    new LabelFitter(box); // owned by the box
    {
        // Narrower than the width at which the box starts to wrap (half the
        // screen, at most 500 px) with its icon beside the text.
        const QScreen *screen = parent && parent->screen() ? parent->screen() : QApplication::primaryScreen();
        const int screenWidth = screen ? screen->availableGeometry().width() : 1024;
        const int width = std::max(200, std::min(screenWidth / 2, 500) - 120);
        auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        const QFont font = label ? label->font() : box->font();
        const QString text = wrappedText(displayText(request.text), font, width);
        box->setText(text);
        // The label is never narrower than its widest line, so the box's own
        // wrapping (which it turns on past half the screen) breaks none again.
        if (label) {
            const QFontMetrics fm(font);
            int widest = 0;
            for (const QString &line : text.split(QLatin1Char('\n')))
                if (!line.trimmed().isEmpty())
                    widest = std::max(widest, fm.horizontalAdvance(line) + 2);
            label->setMinimumWidth(std::max(label->minimumWidth(), widest));
        }
    }

    QList<QAbstractButton *> buttons;
    QAbstractButton *defaultButton = nullptr;
    for (int answer : request.style.buttons) {
        QPushButton *button = box->addButton(standardButton(answer));
        button->setProperty(kAnswerProperty, answer);
        buttons.append(button);
        if (answer == request.style.defaultButton)
            defaultButton = button;
        if (answer == request.style.escapeButton)
            box->setEscapeButton(button);
    }
    if (defaultButton) {
        box->setDefaultButton(qobject_cast<QPushButton *>(defaultButton));
        // The buttons before the default one come after the others in the tab order.
        const qsizetype d = buttons.indexOf(defaultButton);
        QWidget *previous = defaultButton;
        for (qsizetype i = d + 1; i < buttons.size(); ++i) {
            QWidget::setTabOrder(previous, buttons.at(i));
            previous = buttons.at(i);
        }
        for (qsizetype i = 0; i < d; ++i) {
            QWidget::setTabOrder(previous, buttons.at(i));
            previous = buttons.at(i);
        }
    }

    if (request.checkDialog && !request.items.isEmpty()) {
        QList<QCheckBox *> checks;
        for (qsizetype i = 0; i < request.items.size(); ++i) {
            const TkrCheckItem &item = request.items.at(i);
            auto *check = new QCheckBox(item.caption, box); // owned by the box
            check->setObjectName(QStringLiteral("Check%1").arg(i));
            check->setChecked(item.value && *item.value);
            checks.append(check);
        }
        new CheckBoxPlacer(box, checks); // owned by the box
        // The check boxes stand over the label's blank lines, as wide as their
        // spaces, which a Japanese font makes narrow: the label is made as
        // wide as the widest check box, or a short question cuts them.
        if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
            int widest = 0;
            for (const QCheckBox *check : std::as_const(checks))
                widest = std::max(widest, check->sizeHint().width());
            label->setMinimumWidth(std::max(label->minimumWidth(), widest));
        }
    }
    return box;
}

int krMessageBoxAnswer(QMessageBox *box, const TkrMsgRequest &request)
{
    if (request.checkDialog) {
        for (qsizetype i = 0; i < request.items.size(); ++i) {
            const auto *check = box->findChild<QCheckBox *>(QStringLiteral("Check%1").arg(i));
            if (check && request.items.at(i).value)
                *request.items.at(i).value = check->isChecked();
        }
    }
    const QAbstractButton *clicked = box->clickedButton();
    const QVariant answer = clicked ? clicked->property(kAnswerProperty) : QVariant();
    if (answer.isValid())
        return answer.toInt();
    if (request.checkDialog)
        return IDOTHER;
    return request.style.escapeButton ? request.style.escapeButton : request.style.defaultButton;
}

int krShowMessageBox(const TkrMsgRequest &request)
{
    // Let a closing dialog or a pending repaint finish before the box appears.
    QCoreApplication::processEvents();
    QMessageBox *box = krBuildMessageBox(request, QApplication::activeWindow());
    box->exec();
    const int answer = krMessageBoxAnswer(box, request);
    delete box;
    return answer;
}

void krInstallGuiMsgBoxHandler()
{
    krSetMsgBoxHandler(&krShowMessageBox);
}
