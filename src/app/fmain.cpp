#include "app/fmain.h"

#include "common/krenv.h"
#include "common/krmisc.h"
#include "common/kroption.h"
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

// Errors while saving on the way out are ignored: the user is leaving and
// nothing could be done about them any more.
void TfrmMain::FormClose()
{
    try {
        SaveOptions();
    } catch (...) {
    }
    try {
        SaveRecentFiles();
    } catch (...) {
    }
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    FormClose();
    event->accept();
}
