#pragma once
// The code-set list: every code set of the model with its codes and usage on
// the list frame, with add, delete, and the code-set files' import and export.

#include <functional>

#include "editors/listframe.h"

class TkrCodeDefine;

// The rows: name, the code:definition pairs and the number of attributes
// that use a code set of that name, counted once per refill.
class TkrCodeDefineRows : public TkrListRows
{
    Q_OBJECT

public:
    explicit TkrCodeDefineRows(TkrModelInstance *model, QObject *parent = nullptr);

    QList<TkrListColumn> MakeColumns() const override;
    void ForEachObject(const std::function<void(void *)> &add) const override;
    QStringList CellsOf(const void *object) const override;
    QStringList FindNames(const void *object) const override;
    void BeforeRefill() override;

private:
    TkrModelInstance *FModel; // not owned
    QHash<QString, int> FUsage;
};

class TfrmCodeDefineList : public TfrmListFrame
{
    Q_OBJECT

public:
    explicit TfrmCodeDefineList(TkrModelHost *owner);

    // Opens the list modally; ACodDefine (may be null) is selected and
    // scrolled to the top.
    static void ShowWindow(TkrModelHost *AOwner, TkrCodeDefine *ACodDefine);
    // Test hook: called with the list once its modal loop runs.
    static std::function<void(TfrmCodeDefineList *)> OnShown;

    void SelectCodeDefine(const TkrCodeDefine *c);
    void ImportExecute();
    void ExportExecute();

protected:
    void OpenObject(void *object) override;
    void AddObject() override;
    QString DeleteKind() const override;
    void FreeObjects(const QList<void *> &objects) override;
};
