/*
 * Edits a page's title and the entities and views it shows, in a modal dialog with the page's
 * objects on the left and the model's pick list on the right. Adding and removing change only list
 * rows, which carry object pointers; the model changes when OK hands the left rows to the free
 * ApplySubModel. After a change of the left list, PaintAllObjects and UpdateActions must run,
 * since grey marks and enabled commands derive from it. A null FSubModel means a new page, and the
 * main page cannot be altered. ExtractActiveSubModel separately reduces the model to its active
 * page.
 */
#include "editors/fsubmodel.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/modelhost.h"
#include "controls/formgeometry.h"
#include "controls/krhhelp.h"
#include "controls/krimagelist.h"
#include "controls/krstdctl.h"
#include "diagram/model.h"
#include "diagram/modelview.h"
#include "editorrules/submodelrules.h"
#include "model/entity.h"
#include "model/view.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

namespace {

// Null, or an object that is neither an entity nor a view, gives an empty name.
QString ObjectName(const TkrModelObject *o)
{
    if (auto *e = dynamic_cast<const TkrEntityInstance *>(o))
        return e->Name();
    if (auto *v = dynamic_cast<const TkrViewInstance *>(o))
        return v->Name();
    return {};
}

// Reads back what AddRow stored. Both sides must go through TkrModelObject pointers, because a
// cast from void to another class of the hierarchy could yield a wrong address.
TkrModelObject *RowObject(const QListWidgetItem *item)
{
    return static_cast<TkrModelObject *>(item->data(Qt::UserRole).value<void *>());
}

} // namespace

TfrmSubModel::TfrmSubModel(TkrModelHost *AOwner, TkrModelView *ASubModel)
    : QDialog(AOwner->HostWidget()), FOwner(AOwner), FModel(AOwner->Model()), FSubModel(ASubModel)
{
    setObjectName(u"frmSubModel"_s);
    setWindowTitle(u"サブモデル"_s);
    setProperty("HelpContext", 11800);
    setWindowIcon(MainImage(76));
    resize(432, 306);
    auto *root = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(u"タイトル"_s, this));
    txtModelName = new TkrStrEdit(this);
    txtModelName->setObjectName(u"txtModelName"_s);
    txtModelName->SetRequired(true);
    top->addWidget(txtModelName, 1);
    root->addLayout(top);

    auto *client = new QGridLayout;
    auto *lblModelObject = new QLabel(u"サブモデルで使用するオブジェクト"_s, this);
    lblModelObject->setObjectName(u"lblModelObject"_s);
    auto *lblAllObject = new QLabel(u"使用可能オブジェクト"_s, this);
    lblAllObject->setObjectName(u"lblAllObject"_s);
    lstModelObject = new QListWidget(this);
    lstModelObject->setObjectName(u"lstModelObject"_s);
    lstAllObject = new QListWidget(this);
    lstAllObject->setObjectName(u"lstAllObject"_s);
    for (QListWidget *l : {lstModelObject, lstAllObject}) {
        l->setSelectionMode(QAbstractItemView::ExtendedSelection);
        l->installEventFilter(this);
        connect(l, &QListWidget::itemSelectionChanged, this, &TfrmSubModel::UpdateActions);
    }
    auto *tools = new QVBoxLayout;
    // A hint holds two texts parted by a bar: "オブジェクト追加|選択中の..." gives the tool tip "オブジェクト追加",
    // and what follows the bar becomes the status tip.
    auto tool = [&](const char *name, const QString &text, const QString &hint, int image) {
        auto *a = new QAction(text, this);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(hint.section(u'|', 0, 0));
        a->setStatusTip(hint.section(u'|', 1));
        SetButtonImage(a, image);
        auto *b = new QToolButton(this);
        b->setDefaultAction(a);
        tools->addWidget(b);
        return a;
    };
    tools->addStretch();
    actAdd = tool("actAdd", u"オブジェクトを追加"_s, u"オブジェクト追加|選択中のオブジェクトをサブモデルに加えます。"_s, 24);
    actDelete = tool("actDelete", u"オブジェクトを削除"_s,
                     u"オブジェクトを削除|選択中のオブジェクトをサブモデルから削除します。"_s, 25);
    tools->addStretch();
    client->addWidget(lblModelObject, 0, 0);
    client->addWidget(lblAllObject, 0, 2);
    client->addWidget(lstModelObject, 1, 0);
    client->addLayout(tools, 1, 1);
    client->addWidget(lstAllObject, 1, 2);
    client->setColumnStretch(0, 1);
    client->setColumnStretch(2, 1);
    root->addLayout(client, 1);

    auto *bottom = new QHBoxLayout;
    chkRelation = new QCheckBox(u"リンク先のエンティティも追加"_s, this);
    chkRelation->setObjectName(u"chkRelation"_s);
    bottom->addWidget(chkRelation);
    bottom->addStretch();
    QPushButton *ok = AddNamedButton(this, bottom, "btnOk", u"OK"_s);
    SetButtonHint(ok, u"登録|編集された情報を登録します。"_s);
    ok->setDefault(true);
    QPushButton *cancel = AddNamedButton(this, bottom, "btnCancel", u"キャンセル"_s);
    SetButtonHint(cancel, u"終了|編集を中断し画面を閉じます。"_s);
    QPushButton *help = AddNamedButton(this, bottom, "btnHelp", u"ヘルプ"_s);
    SetButtonHint(help, u"ヘルプ|ヘルプを表示します。"_s);
    root->addLayout(bottom);
    // This action sits on no menu or bar; it only carries the enabled state, which its changed
    // signal copies to the OK button.
    actOk = new QAction(this);
    connect(actOk, &QAction::changed, ok, [ok, this] { ok->setEnabled(actOk->isEnabled()); });
    connect(ok, &QPushButton::clicked, this, [this] {
        // A refused title makes ApplySubModel return false, and the dialog stays open with its
        // rows as they were.
        if (actOk->isEnabled() && ApplySubModel())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { ShowHelpContext(11800); });
    connect(actAdd, &QAction::triggered, this, &TfrmSubModel::actAddExecute);
    connect(actDelete, &QAction::triggered, this, &TfrmSubModel::actDeleteExecute);
    connect(lstAllObject, &QListWidget::itemDoubleClicked, this, &TfrmSubModel::actAddExecute);
    connect(lstModelObject, &QListWidget::itemDoubleClicked, this, &TfrmSubModel::actDeleteExecute);
    connect(txtModelName, &QLineEdit::textChanged, this, &TfrmSubModel::UpdateActions);

    // Setting the title in here can fire textChanged into UpdateActions, which uses all three
    // actions, so loading must come after they are created.
    LoadObjects();
    // Linked entities are offered only while a page is being made.
    chkRelation->setEnabled(!FSubModel);
    // Needed after loading because the title is set before the left rows are added. For a new page
    // the call made by textChanged still saw zero rows and turned OK off.
    UpdateActions();
}

void TfrmSubModel::AddRow(QListWidget *list, TkrModelObject *o)
{
    // Passing the list to the item's constructor appends the item and makes the list its owner.
    auto *item = new QListWidgetItem(MainImage(dynamic_cast<TkrViewInstance *>(o) ? 68 : 66), ObjectName(o), list);
    item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void *>(o)));
}

// Gives the objects in row order, which is also the order ApplySubModel passes on.
QList<TkrModelObject *> TfrmSubModel::LeftObjects() const
{
    QList<TkrModelObject *> out;
    for (int i = 0; i < lstModelObject->count(); ++i)
        out.append(RowObject(lstModelObject->item(i)));
    return out;
}

// Greys the right-hand rows whose object is already on the left. Text and icon are set for every
// row, so an object taken off the left gets its normal look back; an empty brush means the list's
// own text colour. Grey rows can still be selected, and actAddExecute skips them.
void TfrmSubModel::PaintAllObjects()
{
    const QList<TkrModelObject *> left = LeftObjects();
    const QSet<TkrModelObject *> used(left.cbegin(), left.cend());
    const QColor grey = palette().color(QPalette::Disabled, QPalette::Text);
    for (int i = 0; i < lstAllObject->count(); ++i) {
        QListWidgetItem *item = lstAllObject->item(i);
        const bool in = used.contains(RowObject(item));
        item->setForeground(in ? QBrush(grey) : QBrush());
        const int image = dynamic_cast<TkrViewInstance *>(RowObject(item)) ? 68 : 66;
        item->setIcon(in ? QIcon(MainImage(image).pixmap(16, 16, QIcon::Disabled)) : MainImage(image));
    }
}

void TfrmSubModel::LoadObjects()
{
    lstAllObject->clear();
    lstModelObject->clear();
    // Sorted for the list only: the model keeps its own order.
    for (TkrModelObject *o : SubModelPickList(*FModel->Instance()))
        AddRow(lstAllObject, o);
    if (FSubModel) {
        txtModelName->setText(FSubModel->Caption());
        txtModelName->setEnabled(!FSubModel->IsMainModel());
        // The main page is shown with the whole pick list, other pages with their own objects.
        const QList<TkrModelObject *> shown =
            FSubModel->IsMainModel() ? SubModelPickList(*FModel->Instance()) : SubModelObjects(*FSubModel);
        for (TkrModelObject *o : shown)
            AddRow(lstModelObject, o);
    } else {
        txtModelName->setText(NewSubModelCaption(*FModel));
        // A new page starts with whatever is selected on the active page; with no active page the
        // left list starts empty.
        if (TkrModelView *active = FModel->ActiveModelView())
            for (TkrModelObject *o : SelectedSubModelObjects(*active))
                AddRow(lstModelObject, o);
    }
    PaintAllObjects();
}

void TfrmSubModel::UpdateActions()
{
    const bool main = FSubModel && FSubModel->IsMainModel();
    // A new page needs a title that is not blank and at least one object. An existing page needs
    // only the title, so it may be emptied: title "A" with zero rows enables OK for it but not for
    // a new page.
    actOk->setEnabled(!txtModelName->text().trimmed().isEmpty() && (lstModelObject->count() > 0 || FSubModel));
    actAdd->setEnabled(!main && !lstAllObject->selectedItems().isEmpty());
    actDelete->setEnabled(!main && !lstModelObject->selectedItems().isEmpty());
}

void TfrmSubModel::actAddExecute()
{
    // A double click and the Enter key call this directly and so bypass the disabled actAdd; the
    // main page has to be refused here as well.
    if (FSubModel && FSubModel->IsMainModel())
        return;
    const QList<TkrModelObject *> left = LeftObjects();
    // The set grows with each row added, so an object is added once even if the right list held it
    // twice.
    QSet<TkrModelObject *> used(left.cbegin(), left.cend());
    for (int i = 0; i < lstAllObject->count(); ++i) {
        QListWidgetItem *item = lstAllObject->item(i);
        if (item->isSelected() && !used.contains(RowObject(item))) {
            used.insert(RowObject(item));
            AddRow(lstModelObject, RowObject(item));
        }
    }
    PaintAllObjects();
    UpdateActions();
}

void TfrmSubModel::actDeleteExecute()
{
    if (FSubModel && FSubModel->IsMainModel())
        return;
    // Runs from the last row up because taking a row shifts the later ones: with rows 0 to 2,
    // removing row 1 turns row 2 into row 1, which a rising loop would pass over. takeItem gives
    // up ownership, hence the delete.
    for (int i = lstModelObject->count() - 1; i >= 0; --i)
        if (lstModelObject->item(i)->isSelected())
            delete lstModelObject->takeItem(i);
    PaintAllObjects();
    UpdateActions();
}

bool TfrmSubModel::ApplySubModel()
{
    const QString title = txtModelName->text();
    const QString refusal = CheckSubModelTitle(*FModel, FSubModel, title);
    if (!refusal.isEmpty()) {
        MsgBox(refusal, MB_OK | MB_ICONEXCLAMATION);
        txtModelName->setFocus();
        return false;
    }
    // Must be read before FSubModel is overwritten below, after which a new page would look like
    // an existing one.
    const bool isNew = !FSubModel;
    {
        // The page's node is built once, when the page is complete.
        const TkrTreeHold hold(FModel);
        // The leading colons pick the free function, which the method of the same name hides.
        // Linked entities are asked for only when a page is being made, and the tree hold ends
        // with this block, before SetModified.
        FSubModel = ::ApplySubModel(*FModel, FSubModel, title, LeftObjects(), isNew && chkRelation->isChecked(),
                                    FModel->ActiveModelView());
    }
    FModel->SetModified(true);
    return true;
}

bool TfrmSubModel::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (o == lstAllObject && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            actAddExecute();
            // Taking the key here keeps Enter from going on to the dialog, where it could press
            // the default OK button.
            return true;
        }
        if (o == lstModelObject && key == Qt::Key_Delete) {
            actDeleteExecute();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

bool TfrmSubModel::ShowWindow(TkrModelHost *AOwner, TkrModelView *ASubModel)
{
    TfrmSubModel f(AOwner, ASubModel);
    if (f.exec() != QDialog::Accepted)
        return false;
    AOwner->RequestArrow();
    // Every figure of the active page is told of the model type again.
    if (TkrModelView *page = AOwner->ActivePage()) {
        const TkrModelType type = page->ModelType();
        // The page ends with the type it had: a logical page goes to physical and back to logical.
        page->SetModelType(type == mtLogical ? mtPhysical : mtLogical);
        page->SetModelType(type);
    }
    AOwner->FormActivate();
    return true;
}

void ExtractActiveSubModel(TkrModelHost *window)
{
    TkrModel *doc = window->Model();
    TkrModelView *page = window->ActivePage();
    if (!page || page->IsMainModel())
        return;
    // Stays false unless the box in the question is ticked. No is the default button, so a bare
    // Enter does not start the extraction.
    bool related = false;
    if (MsgDlgCheck(u"選択中のサブモデルを元に、新しいZEVファイルを作成します。よろしいですか？"_s,
                    MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, {{u"関連オブジェクトのみを抽出"_s, &related}}) != IDYES)
        return;
    // The window becomes an untitled model however the extraction ends.
    const auto finish = qScopeGuard([&] {
        doc->SetFileName(QString());
        window->SetCaption();
    });
    // Declared after finish and therefore released before it: the file name and caption are reset
    // once the tree hold has ended.
    const TkrTreeHold hold(doc);
    ExtractSubModel(*doc, page, related);
    doc->SetModified(true);
}
