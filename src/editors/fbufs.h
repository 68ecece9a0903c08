#pragma once
// The DB2 buffer-pool list: the model's buffer pools on the list frame with
// open, add and delete; read-only, no status text, no delete backup, and
// after every command nothing is selected.

#include <functional>

#include "editors/listframe.h"

class TfrmBufferPoolList : public TfrmListFrame
{
public:
    explicit TfrmBufferPoolList(TkrModelHost *owner);

    static void ShowWindow(TkrModelHost *AOwner);
    // Test hook: called with the list once its modal loop runs.
    static std::function<void(TfrmBufferPoolList *)> OnShown;

protected:
    void OpenObject(void *object) override;
    void AddObject() override;
    QString DeleteKind() const override;
    void FreeObjects(const QList<void *> &objects) override;
};
