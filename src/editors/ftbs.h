#pragma once
// The tablespace editor: an Oracle tablespace, a SQL Server file group or a
// DB2 tablespace, with its data files and (Oracle) In-Memory defaults.

#include "editorrules/storagehost.h"
#include "editors/storageeditor.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class TfraInMemory;
class TkrStringGrid;
class TkrTableSpace;

class TfrmTBS : public TfrmStorageEditor, public TkrStorageHost
{
    Q_OBJECT

public:
    TfrmTBS(QWidget *AOwner, TkrModel *AModel, TkrTableSpace *ATBS);

    // Shows the editor modally for the tablespace (null: a new one).
    static void ShowWindow(QWidget *AOwner, TkrModel *AModel, TkrTableSpace *ATBS);

    TkrTableSpace *Instance() const { return FInstance; }
    // Runs once the dialog is set up (geometry, data, panels).
    void Prepare();

    // The In-Memory frame has no attribute grid here.
    QList<TkrStorageAttrRow> StorageAttrRows() const override { return {}; }
    QString StorageSchemaText() const override { return {}; }
    QString StoragePhysicalNameText() const override;
    void SetStorageChanged() override { SetChanged(true); }

protected:
    void ShowData() override;
    void SaveData() override;
    bool Exists() const override { return FInstance != nullptr; }
    void DeleteObject() override;
    QString KindName() const override;

private:
    void BuildOracle(QWidget *page);
    void BuildSQLServer(QWidget *page);
    void BuildDB2(QWidget *page);
    void TypeChange();
    void ExtManagementChange();
    void FillBufferPools();
    void Fail(const QString &message, QWidget *focus, int col = -1, int row = -1);
    bool IsOracle() const;
    bool IsSQLServer() const;

    TkrTableSpace *FInstance; // not owned
    bool FFilling = false;
    int FLoadedRows = 0; // Oracle data-file rows read from the model
    TkrStringGrid *grdFile = nullptr;
    TkrStringGrid *grdFileS = nullptr;
    QWidget *pnlStorage = nullptr;
    QComboBox *cmbType = nullptr;
    QCheckBox *chkOnline = nullptr;
    QCheckBox *chkLogging = nullptr;
    QCheckBox *chkReadOnly = nullptr;
    QLineEdit *txtInit = nullptr, *txtNext = nullptr, *txtPctInc = nullptr, *txtMin = nullptr, *txtMax = nullptr;
    QLineEdit *txtMinimum = nullptr, *txtBlockSize = nullptr, *txtLocalSize = nullptr;
    QComboBox *cmbInit = nullptr, *cmbNext = nullptr, *cmbMinimum = nullptr, *cmbBlockSize = nullptr,
              *cmbLocalSize = nullptr;
    QComboBox *cmbExtManagement = nullptr;
    QComboBox *cmbSegManagement = nullptr;
    QWidget *pnlDB2 = nullptr;
    QComboBox *cmbDB2SpaceType = nullptr;
    QLineEdit *txtDB2ExtentSize = nullptr;
    QLineEdit *txtDB2PreFetchSize = nullptr;
    QComboBox *cmbDB2BufferPool = nullptr;
    QPushButton *btnDB2BufferPool = nullptr;
    QWidget *tabInMemory = nullptr;
    TfraInMemory *fraInMemory = nullptr;
};
