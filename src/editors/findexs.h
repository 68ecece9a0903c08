#pragma once
// The key and index list: every key and index of the model on the list
// frame, with open, delete, in-place rename and the index report menu.

#include <functional>

#include "editors/listframe.h"

class TkrEntityInstance;
class TkrIndex;
class TkrIndexRows;

class TfrmIndexList : public TfrmListFrame
{
    Q_OBJECT

public:
    explicit TfrmIndexList(TkrModelHost *owner);

    static void ShowWindow(TkrModelHost *AOwner);
    // Test hook: called with the list once its modal loop runs.
    static std::function<void(TfrmIndexList *)> OnShown;
    // The key and index editor on a key of an entity; 開く stays disabled
    // until it is installed.
    static std::function<void(TkrModelHost *, TkrEntityInstance *, TkrIndex *)> OpenIndexEditor;

    TkrIndexRows *IndexRows() const;

protected:
    void OpenObject(void *object) override;
    QString DeleteKind() const override;
    QString DeleteRefusal(const QList<void *> &objects) const override;
    void FreeObjects(const QList<void *> &objects) override;
    void UpdateExtraActions() override;
};
