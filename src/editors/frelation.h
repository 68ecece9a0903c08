#pragma once
// The relationship editor: kind, parent existence, cardinality, verbs, the six
// referential actions, the key used and its column mapping, names, scope and
// comment of one relationship, and its DDL as stored.

#include <QDialog>
#include <QList>
#include <functional>

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QTabWidget;
class TkrModelHost;
class TkrAttribute;
class TkrMemo;
class TkrModelInstance;
class TkrRelation;
class TkrRelationInstance;
class TkrStrEdit;
class TkrStringGrid;

class TfrmRelation : public QDialog
{
    Q_OBJECT

public:
    TfrmRelation(TkrModelHost *AOwner, TkrRelation *ARelation, TkrRelationInstance *AInstance);

    // Edits AInstance, or the relationship of the figure ARelation.
    static int ShowWindow(TkrModelHost *AOwner, TkrRelation *ARelation, TkrRelationInstance *AInstance);
    // Test hook: called with the editor once it is shown modally.
    static std::function<void(TfrmRelation *)> OnShown;

    void ShowData();
    void SaveData();
    // A child attribute was picked in the mapping grid's row.
    void SelectMapping(int row, int index);

    TkrRelationInstance *Instance() const { return FInstance; }
    bool Changed() const { return FChanged; }
    void done(int r) override;

private:
    void RelationTypeClick();
    void IndexSelect();
    void SetChanged(bool v);
    QStringList MappingRows() const;
    void PageChanged(int index);
    void DeleteExecute();

    TkrModelHost *FOwner;                // not owned
    TkrModelInstance *FModel;       // not owned
    TkrRelation *FRelation;         // not owned
    TkrRelationInstance *FInstance; // not owned: the model owns it
    QList<TkrAttribute *> FColumns; // the child's attributes, the mapping's choices
    bool FChanged = false;
    bool FLoading = false;
    bool FRegistered = false;
    int FPageIndex = 0;

    QAction *actOk = nullptr;
    QAction *actDelete = nullptr;
    QAction *actRefresh = nullptr;
    QAction *actExit = nullptr;
    QLineEdit *txtParentEntity = nullptr;
    QLineEdit *txtChildEntity = nullptr;
    TkrStrEdit *txtPhysicalName = nullptr;
    QTabWidget *pagDefine = nullptr;
    QLineEdit *txtVerbPtoC = nullptr;
    QLineEdit *txtVerbCtoP = nullptr;
    QButtonGroup *rdoRelationType = nullptr;
    QCheckBox *chkNotNulls = nullptr;
    QButtonGroup *rdoCardinality = nullptr;
    QWidget *rdoCardinalityBox = nullptr;
    QWidget *grpRelationType = nullptr;
    QLineEdit *txtCardinalityConst = nullptr;
    QComboBox *FActions[6] = {};
    QComboBox *cmbIndex = nullptr;
    QCheckBox *chkDeferrable = nullptr;
    TkrStringGrid *grdColumn = nullptr;
    QButtonGroup *rdoShowType = nullptr;
    TkrMemo *txtDefine = nullptr;
    TkrMemo *txtDDL = nullptr;
};
