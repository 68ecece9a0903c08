#pragma once
// "サブモデルリスト": the pages of a model; opens, edits, adds, deletes and
// renames them.

#include "editors/listframe.h"

class TkrModel;
class TkrModelView;

class TfrmSubModelList : public TfrmListFrame
{
    Q_OBJECT

public:
    TfrmSubModelList(TkrModelHost *AOwner, TkrModelView *RenameModel);

    // RenameModel: the page whose caption edit starts at once (none: none).
    static int ShowWindow(TkrModelHost *AOwner, TkrModelView *RenameModel);
    // SelectedModel: the page selected at the top (none: the first row).
    static int ShowSubModelList(TkrModelHost *AOwner, TkrModelView *SelectedModel);

    void EditExecute();
    // Test hook: called with the list once its modal loop runs.
    static std::function<void(TfrmSubModelList *)> OnShown;

protected:
    void OpenObject(void *object) override;
    void AddObject() override;
    QString DeleteKind() const override;
    void FreeObjects(const QList<void *> &objects) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The rows name the page's node themselves: a page is no model object.
    void RenameInTree(void *) override {}

private:
    void StartRename(TkrModelView *page);
    TkrModel *FDoc;
};
