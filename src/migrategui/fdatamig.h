#pragma once
// "データ移行": the window in which the user connects a source and a target
// database through the migration logon, pairs each table of the model with
// a source table, sets the options and starts the run. The checks, the run
// and its logs are migrate/migrun.h; the window fills the job, shows the run's
// log, status and per-table results, and keeps the pairing in the model.

#include <QDialog>
#include <QList>
#include <QSet>
#include <QStringList>

#include <functional>

#include "common/krtypes.h"
#include "controls/escapewatch.h"
#include "controls/mainhost.h"
#include "migrate/migrun.h"
#include "model/objectref.h"

class QLabel;
class QPainter;
class QPushButton;
class QSplitter;
class QWidget;
class TkrCheckBox;
class TkrComboBox;
class TkrEntityInstance;
class TkrMemo;
class TkrModelInstance;
class TkrModelObject;
class TkrNumEdit;
class TkrStatusBar;
class TkrStringGrid;

// The columns of the table list.
enum TkrMigGridCol {
    mgTick,
    mgFromSchema,
    mgFromTable,
    mgEntity,
    mgToSchema,
    mgToTable,
    mgStatus,
    mgColumns,
    mgResult,
    mgColCount
};

class TfrmDataMigration : public QDialog
{
    Q_OBJECT

public:
    // Opens the window modally for the model of the model window; a model
    // without entities is refused.
    static void ShowWindow(TkrModelHost *owner);
    // Test hooks: called with the window once it shows; called before each
    // commit of a run with the table's index and the rows read.
    static std::function<void(TfrmDataMigration *)> OnShown;
    static std::function<void(TfrmDataMigration *, int table, qint64 read)> BeforeCommit;

    // "未接続" or the type's name.
    static QString TypeName(TkrDatabaseType type);
    // user@server.database.port, the empty parts left out.
    static QString ConnectionText(const QString &user, const QString &server, const QString &database, int port);

    // The buttons' actions.
    void btnDBOpenFromClick();
    void btnDBOpenToClick();
    void btnDBCloseFromClick();
    void btnDBCloseToClick();
    void btnSelectAllClick();
    void btnClearAllClick();
    void btnDetailClick();
    void btnSaveClick();
    void btnOkClick();
    void btnCancelClick();

    // The entity of a data row of the list; null for none or one gone.
    TkrEntityInstance *RowEntity(int row) const;
    // The data row of the entity with that physical name; -1 for none.
    int RowOf(const QString &physicalName) const;
    const TkrMigResult &LastResult() const { return FLastResult; }
    // Where the run writes its logs.
    QString LogRoot() const;

    TkrStringGrid *grdTableList;
    TkrComboBox *cmbFromSchema;
    TkrCheckBox *chkDelData, *chkDelFK, *chkOpenFolder;
    TkrNumEdit *txtCommit;
    TkrMemo *txtLog;
    TkrStatusBar *stsMain;
    QLabel *lblDBNameFrom, *lblDBConInfoFrom, *lblDBNameTo, *lblDBConInfoTo;
    QWidget *pnlDBFrom, *pnlDBTo, *PnlLog;
    QSplitter *Sp;
    QPushButton *btnDBOpenFrom, *btnDBCloseFrom, *btnDBOpenTo, *btnDBCloseTo;
    QPushButton *btnSelectAll, *btnClearAll, *btnDetail, *btnSave;
    QPushButton *btnOk, *btnCancel, *btnHelp;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int r) override;
    void reject() override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TfrmDataMigration(TkrModelHost *owner, QWidget *parent);
    ~TfrmDataMigration() override;
    void BuildWindow();
    void FillTableList();
    void ResetSide(bool from);
    void CloseSide(bool from);
    void FillSchemas();
    void FillTables();
    void AutoMapTables();
    void SchemaChanged();
    void SelectCell(int col, int row, bool &canSelect);
    void PickList(int col, int row, QStringList &items);
    void DrawCell(int col, int row, const QRect &r, unsigned state, QPainter *p);
    void StoreTableSettings();
    void AdjustGridColumns();
    bool IsOracleSJIS();
    bool CheckSettings();
    // MySQL: the question when the ticked tables name another database than
    // the target's; false when the user cancels.
    bool AskTargetDatabase();
    void ExecMigration();
    void AppendLog(const QString &line);
    void ResultOfRow(int row, const QString &text);
    void CloseAllMig();
    void FocusRow(int row);
    void ObjectGoing(const TkrModelObject *object);
    void PruneGoneRows();

    TkrModelHostRef FHost;
    TkrModelInstance *FModel = nullptr;
    TkrDatabaseType FDBtypeFrom = dtOracle, FDBtypeTo = dtOracle;
    QString UserIDFrom, SVNameFrom, DBNameFrom;
    int PortFrom = 0;
    QString UserIDTo, SVNameTo, DBNameTo;
    QString FStandInFor; // the model's database the target's stands for, as answered
    int PortTo = 0;
    QStringList FFromTableList;
    // The entity of each data row (row 1 first).
    QList<TkrObjectRef<TkrEntityInstance>> FRows;
    QSet<qint64> FRowIDs;
    bool FPrunePending = false;
    bool FFillingSchemas = false;
    bool FRunning = false;
    bool FActivated = false;
    bool FClosed = false;
    TkrMigResult FLastResult;
    TkrEscapeWatch FEscape;
};
