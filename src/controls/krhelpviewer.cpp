#include "controls/krhelpviewer.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QTextBrowser>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidget>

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
    void Show(const QUrl &url)
    {
        m_text->setSource(url);
        show();
        raise();
        activateWindow();
    }

private:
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
    gHelpWindow->Show(url);
    return true;
}

QWidget *HelpViewerWindow()
{
    return gHelpWindow.data();
}
