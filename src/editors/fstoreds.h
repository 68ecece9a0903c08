#pragma once
// "ストアドリスト": the procedures, functions and triggers of a model in one
// list, the kinds chosen by three boxes kept under "OPTION\STOREDLIST".

#include <functional>

#include "editors/listframe.h"

class QCheckBox;
class TkrDBMapping;
class TkrSource;
class TkrTrigger;

enum class TSelType { None, Prc, Fnc, Trg };

class TfrmStoredList : public TfrmListFrame
{
    Q_OBJECT

public:
    TfrmStoredList(TkrModelHost *AOwner, TkrSource *ASource, TkrTrigger *ATrigger, TSelType i_wSelType);

    static int ShowWindow(TkrModelHost *AOwner, TkrSource *ASource, TkrTrigger *ATrigger, TSelType i_wSelType);

    QCheckBox *SelPrc() const { return chkSelPrc; }
    QCheckBox *SelFnc() const { return chkSelFnc; }
    QCheckBox *SelTrg() const { return chkSelTrg; }

    // The DB-mapping picker: true with the chosen mapping (none: no mapping)
    // when the user picked. Not installed until the picker window exists.
    static std::function<bool(TkrModelHost *, TkrDBMapping *&)> PickDBMapping;
    // Test hook: called with the list once its modal loop runs.
    static std::function<void(TfrmStoredList *)> OnShown;

protected:
    void OpenObject(void *object) override;
    QString DeleteKind() const override;
    void FreeObjects(const QList<void *> &objects) override;

private:
    void LoadChecks();
    void SaveChecks();

    QCheckBox *chkSelPrc = nullptr, *chkSelFnc = nullptr, *chkSelTrg = nullptr;
    TkrSource *FSource;
    TkrTrigger *FTrigger;
};
