#pragma once
// The entity list: every entity of the model on the list frame, with add,
// the shown-model change, test data, the DB-mapping change (multi-database
// models) and the entity report menu.

#include <functional>

#include "editors/listframe.h"

class TkrDBMapping;
class TkrEntityInstance;
class TkrEntityRows;

class TfrmEntityList : public TfrmListFrame
{
    Q_OBJECT

public:
    explicit TfrmEntityList(TkrModelHost *owner);

    // Opens the list modally; entity (may be null) is selected and
    // scrolled to the top.
    static void ShowWindow(TkrModelHost *AOwner, TkrEntityInstance *AEntity);
    // Test hook: called with the list once its modal loop runs.
    static std::function<void(TfrmEntityList *)> OnShown;

    TkrEntityRows *EntityRows() const;
    // Selects exactly the first row captioned with entity's name and makes
    // it the top row.
    void SelectEntity(const TkrEntityInstance *entity);

    // The test-data tool on an entity, and the DB-mapping picker (true: a
    // choice was made; null mapping: "(未設定)"). Their commands stay
    // disabled until they are installed.
    static std::function<void(TkrModelHost *, TkrEntityInstance *)> DataGenerate;
    static std::function<bool(TkrModelHost *, TkrDBMapping *&mapping)> DBMapPicker;

    void DataGenExecute();

protected:
    void OpenObject(void *object) override;
    void AddObject() override;
    QString DeleteKind() const override;
    void FreeObjects(const QList<void *> &objects) override;
    void SetShowType(void *object, TkrShowType type) override;
};
