#pragma once
// The In-Memory dialog of one partition or sub-partition. Every call makes
// a dialog of its own and frees it when it closes.

#include <QDialog>

#include "common/krmisc.h"

class TfraInMemory;

class TfrmInmemory : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmInmemory(QWidget *AOwner);

    // Shows the settings of the partition (or of the sub-partition when
    // SubPTName is not empty). True when closed with OK; IMInf then holds
    // the dialog's settings, else it stays as it was.
    static bool ShowWindow(QWidget *AOwner, int CallObjType, const QString &Schema, const QString &ObjName,
                           const QString &PTName, const QString &SubPTName, bool NewObj, GTIMPTInf &IMInf);

    TfraInMemory *Frame() const { return fraInMemory; }
    int FObjectType = 0;

private:
    TfraInMemory *fraInMemory = nullptr;
};
