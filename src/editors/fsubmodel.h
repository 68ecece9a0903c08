#pragma once
// The sub-model editor: the title of a page and which entities and views it
// shows, chosen from every object of the model.

#include <QDialog>

class QAction;
class QCheckBox;
class QListWidget;
class TkrModelHost;
class TkrModel;
class TkrModelObject;
class TkrModelView;
class TkrStrEdit;

class TfrmSubModel : public QDialog
{
    Q_OBJECT

public:
    TfrmSubModel(TkrModelHost *AOwner, TkrModelView *ASubModel);

    // ASubModel none: a new page. True after OK.
    static bool ShowWindow(TkrModelHost *AOwner, TkrModelView *ASubModel);

    void LoadObjects();
    // The right list's selection joins the left list; the left list's leaves it.
    void actAddExecute();
    void actDeleteExecute();
    // Checks the title and applies; false after a refusal (its message shown).
    bool ApplySubModel();
    void UpdateActions();

    TkrModelView *SubModel() const { return FSubModel; }
    QListWidget *ModelObjects() const { return lstModelObject; }
    QListWidget *AllObjects() const { return lstAllObject; }

protected:
    // Enter adds from the right list, Delete removes from the left.
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void AddRow(QListWidget *list, TkrModelObject *o);
    void PaintAllObjects();
    QList<TkrModelObject *> LeftObjects() const;

    TkrModelHost *FOwner;              // not owned
    TkrModel *FModel;             // not owned
    TkrModelView *FSubModel;      // not owned; none until a new page exists

    TkrStrEdit *txtModelName = nullptr;
    QListWidget *lstModelObject = nullptr;
    QListWidget *lstAllObject = nullptr;
    QCheckBox *chkRelation = nullptr;
    QAction *actOk = nullptr;
    QAction *actAdd = nullptr;
    QAction *actDelete = nullptr;
};

// The page tab's "サブモデルの抽出": after the question, the window keeps the
// main page and its active page only (with the tick, only that page's
// objects) and becomes an untitled model.
void ExtractActiveSubModel(TkrModelHost *window);
