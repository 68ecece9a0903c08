#include "controls/krhelpviewer.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QScreen>
#include <QTextBrowser>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

namespace {

class TkrHelpWindow : public QWidget
{
public:
    TkrHelpWindow()
        : QWidget(nullptr, Qt::Window)
    {
        setObjectName(QStringLiteral("HelpViewer"));
        setAttribute(Qt::WA_DeleteOnClose);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *bar = new QToolBar(this);
        bar->setObjectName(QStringLiteral("HelpBar"));
        m_text = new QTextBrowser(this);
        m_text->setObjectName(QStringLiteral("HelpText"));
        // Pages link to each other; addresses outside the folder go to the desktop's browser.
        m_text->setOpenExternalLinks(true);
        QAction *back = bar->addAction(QStringLiteral("戻る"), m_text, &QTextBrowser::backward);
        QAction *forward = bar->addAction(QStringLiteral("進む"), m_text, &QTextBrowser::forward);
        bar->addAction(QStringLiteral("目次"), this, [this] {
            const QUrl index = m_text->source().resolved(QUrl(QStringLiteral("index.html")));
            if (QFileInfo(index.toLocalFile()).isFile())
                m_text->setSource(index);
        });
        back->setEnabled(false);
        forward->setEnabled(false);
        connect(m_text, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
        connect(m_text, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
        connect(m_text, &QTextBrowser::sourceChanged, this,
                [this] { setWindowTitle(m_text->documentTitle().isEmpty() ? QStringLiteral("ヘルプ") : m_text->documentTitle()); });
        layout->addWidget(bar);
        layout->addWidget(m_text);
        resize(720, 640);
    }
    void Show(const QUrl &url, const QWidget *near)
    {
        m_text->setSource(url);
        if (!isVisible())
            PlaceOnScreen(near);
        show();
        raise();
        activateWindow();
    }

private:
    // Whole on the screen of the window that asked, title bar included,
    // centred on that window where there is room: a help window taller than
    // the screen room below a dialog showed its top only.
    void PlaceOnScreen(const QWidget *near)
    {
        const QScreen *screen = near && near->screen() ? near->screen() : QGuiApplication::primaryScreen();
        if (!screen)
            return;
        const QRect room = screen->availableGeometry();
        // The frame is not known before the window is shown: room for a title bar and borders.
        constexpr int kFrameW = 16, kFrameH = 48;
        const QSize size(std::min(width(), room.width() - kFrameW), std::min(height(), room.height() - kFrameH));
        resize(size);
        const QPoint centre = near ? near->frameGeometry().center() : room.center();
        const int x = std::clamp(centre.x() - size.width() / 2, room.left(),
                                 std::max(room.left(), room.right() + 1 - size.width() - kFrameW));
        const int y = std::clamp(centre.y() - size.height() / 2, room.top(),
                                 std::max(room.top(), room.bottom() + 1 - size.height() - kFrameH));
        move(x, y);
    }

    QTextBrowser *m_text;
};

QPointer<TkrHelpWindow> gHelpWindow;

} // namespace

bool ShowHelpViewer(const QUrl &url)
{
    if (!url.isLocalFile() || !QFileInfo(url.toLocalFile()).isReadable())
        return false;
    if (!gHelpWindow)
        gHelpWindow = new TkrHelpWindow;
    // A dialog open modally would block a window of its own: the help
    // window then belongs to that dialog (and closes with it).
    QWidget *owner = QApplication::activeModalWidget();
    if (owner == gHelpWindow)
        owner = nullptr;
    if (gHelpWindow->parentWidget() != owner)
        gHelpWindow->setParent(owner, gHelpWindow->windowFlags() | Qt::Window);
    QWidget *near = owner ? owner : QApplication::activeWindow();
    gHelpWindow->Show(url, near == gHelpWindow ? nullptr : near);
    return true;
}

QWidget *HelpViewerWindow()
{
    return gHelpWindow.data();
}
