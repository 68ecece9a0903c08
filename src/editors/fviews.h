#pragma once
// The view list: every view of the model on the list frame, with add, the
// shown-model change, the DB-mapping change (multi-database models) and the
// view report menu. Views are not renamed in place.

#include <functional>

#include "editors/listframe.h"

class TkrDBMapping;
class TkrViewInstance;
class TkrViewRows;

class TfrmViewList : public TfrmListFrame
{
    Q_OBJECT

public:
    explicit TfrmViewList(TkrModelHost *owner);

    // Opens the list modally; view (may be null) is selected and scrolled
    // to the top.
    static void ShowWindow(TkrModelHost *AOwner, TkrViewInstance *AView);
    // Test hook: called with the list once its modal loop runs.
    static std::function<void(TfrmViewList *)> OnShown;
    // The DB-mapping picker (true: a choice was made; null mapping: none).
    // Its command stays disabled until it is installed.
    static std::function<bool(TkrModelHost *, TkrDBMapping *&mapping)> DBMapPicker;

    TkrViewRows *ViewRows() const;
    void SelectView(const TkrViewInstance *view);

protected:
    void OpenObject(void *object) override;
    void AddObject() override;
    QString DeleteKind() const override;
    void FreeObjects(const QList<void *> &objects) override;
    void SetShowType(void *object, TkrShowType type) override;
};
