#pragma once
// The storage frame: edits the physical storage of one table or one index for
// the model's target type and version. The entity and index editors embed it
// and call Init once (again when they show another entity), then GetValues or
// Clear, and SetValues when they register.

#include <QWidget>

class TkrEntityInstance;
class TkrModelInstance;
class TkrStorage;
class TkrStorageHost;
class QPushButton;
class TfraStoragePrivate;

class TfraStorage : public QWidget
{
    Q_OBJECT

public:
    // AHost: the embedding editor (may be null until Init).
    explicit TfraStorage(QWidget *AParent, TkrStorageHost *AHost = nullptr);
    ~TfraStorage() override;

    // ObjType: 66 table, 70 index. The first call shapes the frame for the
    // model's target type and version; every call renews the model, the
    // entity (the table, or the table owning the index; null for a table not
    // registered yet), the host and the entity's column lists.
    void Init(int ObjType, TkrModelInstance *AModel, TkrEntityInstance *AEntity, TkrStorageHost *AHost);
    // Shows the storage on the controls.
    void GetValues(const TkrStorage &AStorage);
    // Writes the controls into the storage (the model is not marked).
    void SetValues(TkrStorage &AStorage);
    // Resets the controls for an object that does not exist yet.
    void Clear();

    // The DB2 "表領域の作成" button; the embedding editor connects its click.
    QPushButton *TBSButton() const;
    // The entity editor lets the three DB2 space lists take typed names.
    void SetDB2ListsEditable(bool editable);
    // Cell selection of the partition grid, for an editor that routes the
    // grid's selection through a handler of its own.
    void grdPartitionSelectCell(int ACol, int ARow, bool &CanSelect);

private:
    TfraStoragePrivate *d; // owned
    friend class TfraStoragePrivate;
};
