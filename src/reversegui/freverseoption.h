#pragma once
// The questions every importer asks: where entity and attribute names and
// definitions come from, what is inferred, and whether the objects go into
// the present model. The host owns the name table the frame edits.

#include <QWidget>

class QLabel;
class QPushButton;
class TkrCheckBox;
class TkrRadioButton;
class TkrStrEdit;
class TkrNameTable;
class TkrModelInstance;
struct TkrDBOption;

#include "common/krtypes.h"
#include "model/nametable.h" // MergeNameTable

// The dictionary file the options name, when there is one; a missing or
// unreadable file leaves what was read.
void LoadDefaultNameTable(TkrNameTable &table);
// Adding objects of another database type to a model that holds tables or
// views would retype it without conversion: refused with a message (true).
bool RefuseOtherType(const TkrModelInstance &model, TkrDatabaseType type);

class TfraReverseOption : public QWidget
{
    Q_OBJECT

public:
    explicit TfraReverseOption(QWidget *parent = nullptr);

    // The choices into the record; a radio group writes only when one of its
    // buttons is checked.
    void SetValues(TkrDBOption &o) const;
    // The record into the controls; withAdd false leaves the two add boxes.
    void GetValues(const TkrDBOption &o, bool withAdd = true);
    void SetNameTable(TkrNameTable *table) { FNameTable = table; }
    // Appends the active model's name table to the frame's, then edits it.
    void btnNameTableClick();

    TkrRadioButton *rdoEntityName[3] = {};
    TkrRadioButton *rdoAttrName[3] = {};
    TkrRadioButton *rdoEntityDefine[4] = {};
    TkrRadioButton *rdoAttrDefine[4] = {};
    TkrStrEdit *txtEntityDefine = nullptr;
    TkrStrEdit *txtAttrDefine = nullptr;
    QLabel *lblEntityDefine = nullptr;
    QLabel *lblAttrDefine = nullptr;
    TkrCheckBox *chkInferDomain = nullptr;
    TkrCheckBox *chkInferPK = nullptr;
    TkrCheckBox *chkInferFKIndex = nullptr;
    TkrCheckBox *chkInferFKName = nullptr;
    TkrCheckBox *chkAddReverse = nullptr;
    TkrCheckBox *chkAddRevReplace = nullptr;
    QPushButton *btnNameTable = nullptr;

private:
    void NameClick(TkrRadioButton *const *names, TkrRadioButton *const *defs);
    void DefineClick(TkrRadioButton *const *defs, QLabel *label, TkrStrEdit *edit);
    void chkAddReverseClick();

    TkrNameTable *FNameTable = nullptr; // not owned
};
