#pragma once
// The DB-mapping list: every DB mapping of the model with its colour and
// database; open, add, delete (without a delete backup), and the DB-mapping
// files' import and export.

#include "editors/listframe.h"

class TkrDBMapping;

class TfrmDBMappingList : public TfrmListFrame
{
    Q_OBJECT

public:
    explicit TfrmDBMappingList(TkrModelHost *AOwner);
    // The list, with ADBMapping selected at the top when given.
    static void ShowWindow(TkrModelHost *AOwner, TkrDBMapping *ADBMapping);

    void ImportExecute();
    void ExportExecute();

protected:
    void OpenObject(void *object) override;
    void AddObject() override;
    QString DeleteKind() const override;
    void FreeObjects(const QList<void *> &objects) override;
};
