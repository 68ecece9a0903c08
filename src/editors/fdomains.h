#pragma once
// The domain list: every domain of the model, filtered by the group chosen
// in the group tree beside it; open, add, delete, copy, drag onto a group,
// group rename in place, and the domain files.

#include <functional>

#include "editors/listframe.h"

class QTreeWidget;
class QTreeWidgetItem;
class TkrDomainGroup;
class TkrDomainListRows;

class TfrmDomainList : public TfrmListFrame
{
    Q_OBJECT

public:
    explicit TfrmDomainList(TkrModelHost *AOwner);
    static void ShowWindow(TkrModelHost *AOwner);

    // The file dialogs of 読込 and 書出; empty: cancelled. Tests answer them.
    static std::function<QString(QWidget *)> ImportDialog;
    static std::function<QString(QWidget *)> ExportDialog;

    QTreeWidget *GroupTree() const { return lstGroup; }
    // Rebuilds the group tree (root and one node per group), then the list.
    void BuildGroupTree();
    // The domains of the selected rows join group (none: no group), last first.
    void MoveToGroup(TkrDomainGroup *group);
    void CopyExecute();
    void ImportExecute();
    void ExportExecute();

protected:
    void OpenObject(void *object) override;
    void AddObject() override;
    QString DeleteKind() const override;
    void FreeObjects(const QList<void *> &objects) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString SelectedGroupText() const;
    TkrDomainListRows *DomainRows() const;

    QTreeWidget *lstGroup = nullptr;
    bool FBuilding = false;
};
