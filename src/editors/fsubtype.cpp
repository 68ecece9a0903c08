/*
 * Edits one subtype relationship in a modal dialog: the discriminating attribute, the type, the
 * model scope and the comment, with the parent and children shown for reference. ShowData copies
 * the instance into the controls and SaveData writes them back, redraws the figures involved and
 * marks the model modified. User edits go through SetChanged, which drives the editor actions, and
 * FLoading silences it while ShowData fills the controls. Closing goes through done, which asks
 * about unsaved changes; deletion goes round that question.
 */
#include "editors/fsubtype.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include "controls/modelhost.h"
#include "common/kroption.h"
#include "controls/commitinput.h"
#include "controls/krimagelist.h"
#include "controls/krmemo.h"
#include "controls/krmisc_gui.h"
#include "diagram/model.h"
#include "diagram/connectline.h"
#include "diagram/drawobject.h"
#include "diagram/modelview.h"
#include "diagram/subtypebox.h"
#include "editors/editorclose.h"
#include "editors/editorparts.h"
#include "editors/figuredelete.h"
#include "editorrules/subtyperules.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/relationship.h"
#include "model/subtype.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

std::function<void(TfrmSubType *)> TfrmSubType::OnShown;

// AInstance wins when both are given. ASubType may be null only together with a given AInstance,
// since it is otherwise read for its instance. ShowData runs last because it needs every control
// and, through SetChanged, the actions.
TfrmSubType::TfrmSubType(TkrModelHost *AOwner, TkrSubType *ASubType, TkrSubTypeInstance *AInstance)
    : QDialog(AOwner->HostWidget())
    , FOwner(AOwner)
    , FSubType(ASubType)
    , FInstance(AInstance ? AInstance : ASubType->Instance())
{
    setObjectName(u"frmSubType"_s);
    setWindowTitle(u"サブタイプリレーション"_s);
    setProperty("HelpContext", 10600);
    setWindowIcon(MainImage(SubTypeImage(AOwner->ActivePage())));
    resize(432, 386);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    const TkrEditorActions acts =
        AddEditorActions(this, root, u"削除|選択中のサブタイプリレーションを削除します。"_s);
    actOk = acts.Ok;
    actDelete = acts.Delete;
    actRefresh = acts.Refresh;
    actExit = acts.Exit;
    auto *head = new QGridLayout;
    head->setContentsMargins(6, 2, 6, 2);
    txtParentEntity = new QLineEdit(this);
    txtParentEntity->setObjectName(u"txtParentEntity"_s);
    txtParentEntity->setReadOnly(true);
    lstChildEntity = new QListWidget(this);
    lstChildEntity->setObjectName(u"lstChildEntity"_s);
    lstChildEntity->setSelectionMode(QAbstractItemView::ExtendedSelection);
    head->addWidget(new QLabel(u"親エンティティ"_s, this), 0, 0);
    head->addWidget(txtParentEntity, 0, 1);
    head->addWidget(new QLabel(u"子エンティティ"_s, this), 1, 0, Qt::AlignTop);
    head->addWidget(lstChildEntity, 1, 1);
    root->addLayout(head);
    auto *group = new QGroupBox(u" 定義内容 "_s, this);
    auto *gv = new QVBoxLayout(group);
    auto *ch = new QHBoxLayout;
    cmbColumn = new QComboBox(group);
    cmbColumn->setObjectName(u"cmbColumn"_s);
    ch->addWidget(new QLabel(u"識別子属性"_s, group));
    ch->addWidget(cmbColumn, 1);
    gv->addLayout(ch);
    auto *types = new QGroupBox(u"タイプ"_s, group);
    types->setObjectName(u"rdoSubTypeType"_s);
    auto *th = new QHBoxLayout(types);
    rdoSubTypeType = RadioButtons(types, th, "rdoSubTypeType", {u"確定"_s, u"未確定"_s});
    gv->addWidget(types);
    auto *scope = new QGroupBox(u"対象モデル"_s, group);
    scope->setObjectName(u"rdoShowType"_s);
    auto *sh = new QHBoxLayout(scope);
    rdoShowType = RadioButtons(scope, sh, "rdoShowType", {u"論理・物理モデル"_s, u"論理モデルのみ"_s, u"物理モデルのみ"_s});
    gv->addWidget(scope);
    gv->addWidget(new QLabel(u"サブタイプリレーションの説明"_s, group));
    root->addWidget(group);
    txtDefine = new TkrMemo(this);
    txtDefine->setObjectName(u"txtDefine"_s);
    SetupMemo(txtDefine, TkrMemoProp(gOption.Editor));
    root->addWidget(txtDefine, 1);

    // activated and idClicked fire on the user's choice only, so setting these controls from code
    // raises no change. The memo's textChanged also fires for setText, which is why ShowData needs
    // FLoading.
    connect(cmbColumn, &QComboBox::activated, this, [this] { SetChanged(true); });
    connect(rdoSubTypeType, &QButtonGroup::idClicked, this, [this] { SetChanged(true); });
    connect(rdoShowType, &QButtonGroup::idClicked, this, [this] { SetChanged(true); });
    connect(txtDefine, &QsciScintilla::textChanged, this, [this] { SetChanged(true); });
    ConnectEditorActions(this, acts, [this] {
            SaveData();
            return true;
        }, [this] { ShowData(); }, [this] { DeleteExecute(); });
    ShowData();
}

void TfrmSubType::ShowData()
{
    FLoading = true;
    TkrEntityInstance *parent = FInstance->ParentEntity();
    txtParentEntity->setText(parent ? parent->Name() : QString());
    lstChildEntity->clear();
    // A child that comes back null is skipped, so the list may have fewer rows than
    // ChildEntityCount.
    for (qsizetype i = 0; i < FInstance->ChildEntityCount(); ++i)
        if (TkrEntityInstance *c = FInstance->GetChildEntity(i))
            lstChildEntity->addItem(c->Name());
    const TkrSubTypeInput in = ReadSubType(*FInstance);
    cmbColumn->clear();
    // The blank item takes index 0 and stands for no attribute, so the parent's attributes start
    // at 1: the third one has index 3. ReadSubType and WriteSubType exchange the column in this
    // numbering.
    cmbColumn->addItem(QString());
    if (parent)
        for (TkrAttribute *a : parent->Attributes())
            cmbColumn->addItem(a->Name());
    cmbColumn->setCurrentIndex(in.Column);
    rdoSubTypeType->button(in.Type)->setChecked(true);
    rdoShowType->button(in.ShowType)->setChecked(true);
    txtDefine->setText(in.Definition);
    // Must fall before SetChanged(false), which would otherwise return at once and leave the old
    // change mark and action states.
    FLoading = false;
    SetChanged(false);
}

void TfrmSubType::SetChanged(bool v)
{
    if (FLoading)
        return;
    FChanged = v;
    UpdateEditorActions(actOk, actRefresh, actDelete, v, FInstance != nullptr);
}

void TfrmSubType::SaveData()
{
    // Comes before any control is read, so that input still being entered can count.
    CommitActiveInput();
    // A combo box without a selection reports -1, which is raised to 0, the blank item.
    WriteSubType(*FInstance, {std::max(0, cmbColumn->currentIndex()), rdoSubTypeType->checkedId(),
                              rdoShowType->checkedId(), txtDefine->text()});
    // The subtype's own figures and those of its relations are both redrawn, on whichever pages
    // they are drawn.
    for (TkrDrawObjectIntf *f : FInstance->DrawObjects())
        f->Invalidate();
    for (TkrRelationInstance *r : FInstance->Relations())
        for (TkrDrawObjectIntf *f : r->DrawObjects())
            f->Invalidate();
    FOwner->Model()->SetModified(true);
    SetChanged(false);
}

void TfrmSubType::DeleteExecute()
{
    // The answer comes back in all: true deletes the subtype itself, false removes just this
    // figure and keeps the subtype in the model. Without a figure there is nothing smaller to
    // remove, so the instance goes in either case.
    bool all = true;
    if (!FInstance || !AskDeleteFigure(u"サブタイプリレーションシップ"_s, FSubType, all))
        return;
    if (all || !FSubType)
        delete FInstance;
    else
        FSubType->FreeFigure();
    // Both pointers are dropped, as what they point to may be gone. Calling the base class's done
    // skips the override, whose save step would dereference FInstance.
    FInstance = nullptr;
    FSubType = nullptr;
    FOwner->Model()->SetModified(true);
    FChanged = false;
    QDialog::done(QDialog::Rejected);
}

void TfrmSubType::done(int r)
{
    // A false result keeps the dialog open. The page is refreshed only once closing is settled,
    // whatever the result code.
    if (!ConfirmClose(r, FChanged, [this] {
            SaveData();
            return true;
        }))
        return;
    // The diagram shows what changed without marking the model.
    if (TkrModelView *page = FOwner->ActivePage()) {
        for (TkrRectObject *o : page->RItems())
            o->ChangedModelType();
        for (TkrLineObject *o : page->LItems())
            o->ChangedModelType();
        page->Repaint();
    }
    QDialog::done(r);
}

int TfrmSubType::ShowWindow(TkrModelHost *AOwner, TkrSubType *ASubType, TkrSubTypeInstance *AInstance)
{
    TfrmSubType f(AOwner, ASubType, AInstance);
    // Posted to the dialog, so it runs inside exec's event loop.
    if (OnShown)
        QMetaObject::invokeMethod(&f, [&f] { OnShown(&f); }, Qt::QueuedConnection);
    return f.exec();
}
