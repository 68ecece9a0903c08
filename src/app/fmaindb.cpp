#include "app/fmaindb.h"

#include "app/ferd.h"
#include "app/fmain.h"
#include "common/ddbmanager.h"
#include "common/kroption.h"
#include "controls/krstsbar.h"
#include "db/dbmodule.h"
#include "dbgui/flogon.h"
#include "dbgui/modellogon.h"
#include "diagram/model.h"
#include "forward/forwardconnect.h"
#include "model/modelinstance.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

const QString kNotConnected = u"データベース未接続"_s;
const TkrDatabaseType kModuleTypes[] = {dtOracle, dtSQLServer, dtPostgreSQL, dtMySQL,
                                        dtDB2,    dtHiRDB,     dtSymfoware};

} // namespace

TkrStatusBar *MainStatusBar(TfrmMain *main)
{
    return qobject_cast<TkrStatusBar *>(main->statusBar());
}

QString LoopMessageText(int NowCount, int MaxCount)
{
    const QString hint = u" [ESC]キーを押すと処理を中断"_s;
    if (NowCount == 0 && MaxCount == 0)
        return hint;
    if (MaxCount <= 0)
        return QString::number(NowCount) + u"件処理中..."_s + hint;
    return QString::number(NowCount) + u" / "_s + QString::number(MaxCount) + hint;
}

void TfrmMain::SetLoopMessage(int NowCount, int MaxCount)
{
    TkrStatusBar *bar = MainStatusBar(this);
    if (!bar)
        return;
    bar->SetPanelText(1, LoopMessageText(NowCount, MaxCount));
    // The runs process no events between their steps.
    bar->repaint();
}

void TfrmMain::ClearLoopMessage()
{
    if (TkrStatusBar *bar = MainStatusBar(this))
        bar->SetPanelText(1, QString());
}

void InstallConnectionStatus(TfrmMain *main)
{
    auto *bar = new TkrStatusBar(main);
    main->setStatusBar(bar);
    bar->AddPanel(320);
    // The progress panel takes the rest: its texts are longer than a count.
    bar->AddPanel(0);
    bar->SetAutoHint(true);
    bar->SetPanelText(0, IsAnyConnected() ? QString() : kNotConnected);
    // The modules outlive the window: a bar that is gone takes nothing.
    QPointer<TkrStatusBar> target(bar);
    for (TkrDatabaseType t : kModuleTypes)
        if (TkrDbModule *m = CatalogueModuleFor(t))
            m->SetStatusCallback([target](const QString &text) {
                if (target)
                    target->SetPanelText(0, text);
            });
}

void LogoffDatabase(TfrmMain *main)
{
    if (TkrStatusBar *bar = MainStatusBar(main))
        bar->SetPanelText(0, kNotConnected);
}

void InstallLogonCommands(TfrmMain *main)
{
    // The script runner connects through the logon dialog, which offers the
    // type the script was written for.
    SetForwardLogonHook([](TkrForwardLogon &l) {
        return TfrmLogon::ShowWindow(l.DBType, l.UserName, l.ServerName, l.Database, l.Port, true);
    });
    main->SetCommand(u"actDBLogon"_s, [main] {
        // The dialog shows though a connection is open; that one closes only
        // once the new one is in, so a cancel keeps it.
        TfrmERD *w = main->GetActiveWindow();
        TkrModel *doc = w ? w->Model() : nullptr;
        if (!doc) {
            TkrDatabaseType type = gOption.DatabaseType;
            QString user, server, database;
            int port = 5432;
            TfrmLogon::ShowWindow(type, user, server, database, port, false, true);
        } else {
            // A changed target type is a change of the model: it asks to be saved.
            bool typeChanged = false;
            if (LogonModel(doc->Instance()->DBOption, typeChanged, true) && typeChanged)
                doc->SetModified(true);
        }
        main->UpdateActions();
    });
    main->SetCommand(u"actDBLogoff"_s, [main] {
        DisconnectAll();
        LogoffDatabase(main);
        main->UpdateActions();
    });
}
