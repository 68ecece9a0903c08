#pragma once
// "モデル検証": runs the checks on the model of a model window and lists the
// findings; "詳細" opens the editor of the row's object.

#include <QDialog>
#include <QList>

#include "forward/modelcheck.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class TfrmERD;
class TkrModelObject;

// Which editor "詳細" opens, by the picture of the row.
struct TkrValidationEditor
{
    int Image;
    void (*Open)(TfrmERD *owner, TkrModelObject *object);
};
extern const QList<TkrValidationEditor> kValidationEditors;
// The row of the table for a picture; null when there is none.
const TkrValidationEditor *ValidationEditorFor(int image);

class TfrmModelValidation : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmModelValidation(TfrmERD *owner);
    static void ShowWindow(TfrmERD *owner);

    void btnOkClick();
    void btnObjectClick();
    void btnRenameClick();

    TkrValidationOptions Options() const;
    void SetOptions(const TkrValidationOptions &o);
    QTreeWidget *List() const { return lstValidation; }
    const QList<TkrValidationRow> &Rows() const { return FRows; }

    void LoadOptions();
    void SaveOptions() const;

private:
    void FillList();
    // Rows whose object an editor or the bulk rename deleted leave the list.
    void DropGoneRows();

    TfrmERD *FOwner;
    QList<TkrValidationRow> FRows;
    QTabWidget *pagValidation;
    QTreeWidget *lstValidation;
    QPushButton *btnObject;
    QCheckBox *chkSetSchema, *chkDataType, *chkDefaultDate, *chkObjNameLen, *chkOracle12cR2, *chkNull,
        *chkDataTypeLen, *chkCharSetDataType, *chkDataLength;
    QComboBox *cmbCharSet;
};
