#pragma once
// The relationship list: every relationship of the model on the list
// frame, with open (the subtype editor for a subtype's member), delete and
// the shown-model change; read-only, without a report menu.

#include <functional>

#include "editors/listframe.h"

class TkrRelationInstance;
class TkrSubTypeInstance;

class TfrmRelationList : public TfrmListFrame
{
    Q_OBJECT

public:
    explicit TfrmRelationList(TkrModelHost *owner);

    static void ShowWindow(TkrModelHost *AOwner);
    // Test hook: called with the list once its modal loop runs.
    static std::function<void(TfrmRelationList *)> OnShown;
    // The relationship and subtype editors; 開く stays disabled until both
    // are installed.
    static std::function<void(TkrModelHost *, TkrRelationInstance *)> OpenRelationEditor;
    static std::function<void(TkrModelHost *, TkrSubTypeInstance *)> OpenSubTypeEditor;

protected:
    void OpenObject(void *object) override;
    QString DeleteKind() const override;
    void FreeObjects(const QList<void *> &objects) override;
    void SetShowType(void *object, TkrShowType type) override;
    void UpdateExtraActions() override;
};
