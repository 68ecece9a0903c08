#include "app/fmain.h"

#include "common/krenv.h"
#include "common/krmisc.h"
#include "common/kroption.h"
#include "common/krreg.h"
#include "platform/msgbox.h"

#include <QCloseEvent>
#include <QMdiArea>

TfrmMain *frmMain = nullptr;

TfrmMain::TfrmMain(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    frmMain = this;
    auto *mdi = new QMdiArea(this);
    mdi->setObjectName(QStringLiteral("MDIClient"));
    setCentralWidget(mdi);
    FormCreate();
}

TfrmMain::~TfrmMain()
{
    if (frmMain == this)
        frmMain = nullptr;
}

void TfrmMain::FormCreate()
{
    LoadOptions();
    InitPrintOption();
    LoadRecentFiles();
    setWindowTitle(krApplicationTitle());
    resize(1024, 768);
}

// A settings store that cannot be written would lose every change of this
// session without a word: the user hears of it once, before the program goes.
void TfrmMain::FormClose()
{
    bool stored = true;
    try {
        stored = SaveOptions();
    } catch (...) {
        stored = false;
    }
    try {
        stored = SaveRecentFiles() && stored;
    } catch (...) {
        stored = false;
    }
    if (!stored && !m_settingsErrorShown) {
        m_settingsErrorShown = true;
        MsgBox(gRegistry->SaveErrorMessage(), MB_OK | MB_ICONERROR);
    }
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    FormClose();
    event->accept();
}
