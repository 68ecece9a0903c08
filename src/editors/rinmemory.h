#pragma once
// The In-Memory frame: the column-store options of a table (with its
// columns), a tablespace, a partition or a sub-partition. Embedded by the
// entity editor, the tablespace editor and the In-Memory dialog.

#include <QWidget>

#include "common/krmisc.h"
#include "model/inmemory.h"

class TkrModelInstance;
class TkrStorageHost;
class TfraInMemoryPrivate;

class TfraInMemory : public QWidget
{
    Q_OBJECT

public:
    // AHost: the embedding editor; it is marked changed for TABLE and
    // TABLESPACE and gives the attribute rows for TABLE (may be null).
    explicit TfraInMemory(QWidget *AParent, TkrStorageHost *AHost = nullptr);
    ~TfraInMemory() override;

    // Fills the controls. For TABLE the column grid comes from the host's
    // attribute rows; with IMInf.bUsed the table level shows IMInf, else the
    // bound table options. A new object shown again keeps the screen.
    void ShowData(TIMObjectType ObjectType, const QString &Schema, const QString &ObjName, const QString &PTName,
                  const QString &SubPTName, GTIMPTInf &IMInf, bool NewObj);
    void Clear();

    // Bindings read by ShowData; they last until replaced or InitCol.
    void GetValuesTbl(const TkrInMemoryTbl *p_IMInf);
    void InitCol();
    void GetValuesCol(const TkrInMemoryCol *p_IMInf, const QString &p_sColNm);

    void SetValuesTbl(TkrInMemoryTbl &p_IMInf) const;
    void SetValuesCol(TkrInMemoryCol &p_IMInf, const QString &p_sColNm) const;
    // The table level as a settings record (the dialog's result).
    GTIMPTInf GetValuesInf() const;

    // Tests the column grid; a failure shows its message, focuses the cell
    // and raises the silent abort.
    bool Check();

    // True takes the current state as unchanged; either value clears the flag.
    bool Save() const;
    void SetSave(bool value);

    void prcSetScreenCtrl();

    TkrModelInstance *Model() const;
    void SetModel(TkrModelInstance *AModel);

private:
    TfraInMemoryPrivate *d; // owned
    friend class TfraInMemoryPrivate;
};
