/*
 * Edits a shape's text, its alignment and the models it is shown in; the controls hold the edit,
 * and the shape is written only in SaveData. ShowData copies the other way, and FChanged records
 * that the user has touched something since. That flag enables the register and revert actions and
 * decides in CloseQuery whether closing has to ask. The toolbar actions run through Guarded, and
 * closing ends in done. Registering and deleting clear the flag before they call done, so no
 * question follows.
 */
#include "editors/fshape.h"

#include <QAction>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/kroption.h"
#include "controls/commitinput.h"
#include "controls/krcomctrls.h"
#include "controls/krhhelp.h"
#include "controls/krimagelist.h"
#include "controls/krmemo.h"
#include "controls/krmisc_gui.h"
#include "diagram/modelview.h"
#include "diagram/shapes.h"
#include "model/modelobject.h"
#include "platform/abort.h"
#include "platform/msgbox.h"
#include "platformgui/krapplication.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int kShapeHelpContext = 10700;
constexpr int kButtonWidth = 78;

QAction *NewAction(QWidget *owner, const char *name, const QString &caption, const QString &hint)
{
    auto *a = new QAction(caption, owner);
    a->setObjectName(QLatin1String(name));
    // The hint holds the short and the long form, split at the bar.
    a->setProperty("Hint", hint);
    a->setToolTip(hint.section(u'|', 0, 0));
    a->setStatusTip(hint.section(u'|', 1));
    return a;
}

// A titled group of radio buttons in three columns; the button's id is its index.
QGroupBox *NewRadioGroup(QWidget *owner, const char *name, const QString &caption, const QStringList &items,
                         QButtonGroup *&group)
{
    auto *box = new QGroupBox(caption, owner);
    box->setObjectName(QLatin1String(name));
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(6, 0, 6, 0);
    // The group belongs to the box and is destroyed with it; the caller only borrows it through
    // the reference.
    group = new QButtonGroup(box);
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items[i], box);
        b->setObjectName(QLatin1String(name) + QString::number(i));
        grid->addWidget(b, 0, i);
        group->addButton(b, i);
    }
    return box;
}

void Select(QButtonGroup *group, int index)
{
    // An index without a button leaves the present choice as it is.
    if (QAbstractButton *b = group->button(index))
        b->setChecked(true);
}

} // namespace

TfrmShape::TfrmShape(QWidget *AOwner, TkrModelView *AModelView, TkrShape *AShape)
    : QDialog(AOwner)
    , FModelView(AModelView)
    , FShape(AShape)
{
    setObjectName(u"frmShape"_s);
    setWindowTitle(u"図形"_s);
    setWindowFlags((windowFlags() | Qt::WindowSystemMenuHint | Qt::WindowContextHelpButtonHint) &
                   ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    setProperty("HelpContext", kShapeHelpContext);
    QFont f(u"ＭＳ Ｐゴシック"_s);
    f.setPixelSize(13);
    setFont(f);
    resize(480, 323);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    tolCmd = new TkrToolBar(this);
    tolCmd->setObjectName(u"tolCmd"_s);
    tolCmd->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tolCmd->setIconSize(QSize(20, 20));
    actOk = NewAction(this, "actOk", u"登録(&C)"_s, u"登録|編集された情報を登録します。"_s);
    actDelete = NewAction(this, "actDelete", u"削除(&D)"_s, u"削除|選択中の図形を削除します。"_s);
    actRefresh = NewAction(this, "actRefresh", u"戻す(&R)"_s, u"戻す|編集前の状態に戻します。"_s);
    actExit = NewAction(this, "actExit", u"終了(&X)"_s, u"終了|編集を中断し画面を閉じます。"_s);
    const struct
    {
        QAction *action;
        const char *button;
        int image;
    } buttons[] = {{actOk, "btnOk", imgRegister},
                   {actDelete, "btnDelete", imgDelete},
                   {actRefresh, "btnRefresh", imgRevert},
                   {actExit, "btnExit", imgExit}};
    setWindowIcon(MainImage(imgShapeRectangle));
    for (const auto &b : buttons) {
        SetButtonImage(b.action, b.image);
        tolCmd->addAction(b.action);
        if (QWidget *w = tolCmd->widgetForAction(b.action))
            w->setObjectName(QLatin1String(b.button));
    }
    root->addWidget(tolCmd);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(u"Panel1"_s);
    auto *panelLayout = new QHBoxLayout(Panel1);
    panelLayout->setContentsMargins(4, 2, 4, 2);
    lblText = new QLabel(u"テキスト"_s, Panel1);
    lblText->setObjectName(u"lblText"_s);
    panelLayout->addWidget(lblText);
    panelLayout->addStretch();
    root->addWidget(Panel1);

    txtShape = new TkrMemo(this);
    txtShape->setObjectName(u"txtShape"_s);
    txtShape->setWrapMode(QsciScintilla::WrapNone);
    SetupMemo(txtShape, TkrMemoProp(gOption.Editor));
    root->addWidget(txtShape, 1);

    pnlAlign = new QWidget(this);
    pnlAlign->setObjectName(u"pnlAlign"_s);
    pnlAlign->setFixedHeight(49);
    auto *alignLayout = new QHBoxLayout(pnlAlign);
    alignLayout->setContentsMargins(0, 0, 0, 0);
    alignLayout->setSpacing(0);
    // The order of the labels is part of the data: ShowData uses the shape's enum values as button
    // ids, and SaveData casts the ids back. Moving a label here would change what existing shapes
    // mean.
    rdoAlignHorz = NewRadioGroup(pnlAlign, "rdoAlignHorz", u" 水平方向の配置 "_s,
                                 {u"左寄せ"_s, u"中央"_s, u"右寄せ"_s}, FAlignHorzGroup);
    rdoAlignVert = NewRadioGroup(pnlAlign, "rdoAlignVert", u" 垂直方向の配置 "_s,
                                 {u"上寄せ"_s, u"中央"_s, u"下寄せ"_s}, FAlignVertGroup);
    alignLayout->addWidget(rdoAlignHorz);
    alignLayout->addWidget(rdoAlignVert, 1);
    root->addWidget(pnlAlign);

    rdoShowType =
        NewRadioGroup(this, "rdoShowType", u"対象モデル"_s,
                      {u"論理・物理モデル"_s, u"論理モデルのみ"_s, u"物理モデルのみ"_s}, FShowTypeGroup);
    rdoShowType->setFixedHeight(41);
    root->addWidget(rdoShowType);

    connect(actOk, &QAction::triggered, this, [this] { Guarded([this] { OkExecute(); }); });
    connect(actDelete, &QAction::triggered, this, [this] { Guarded([this] { DeleteExecute(); }); });
    connect(actRefresh, &QAction::triggered, this, [this] { Guarded([this] { RefreshExecute(); }); });
    connect(actExit, &QAction::triggered, this, [this] { Guarded([this] { reject(); }); });
    // textChanged also fires when ShowData sets the text, which is why SetChanged looks at
    // FFilling. The idClicked signals below come from clicks alone, not from setChecked.
    connect(txtShape, &QsciScintilla::textChanged, this, [this] { SetChanged(true); });
    for (QButtonGroup *g : {FAlignHorzGroup, FAlignVertGroup, FShowTypeGroup})
        connect(g, &QButtonGroup::idClicked, this, [this](int) { SetChanged(true); });

    ShowData();
    for (const auto &b : buttons)
        if (QWidget *w = tolCmd->widgetForAction(b.action))
            w->setFixedWidth(kButtonWidth);
}

TfrmShape::~TfrmShape() = default;

int TfrmShape::ShowWindow(QWidget *AOwner, TkrModelView *AModelView, TkrShape *AShape)
{
    TfrmShape dialog(AOwner, AModelView, AShape);
    if (AOwner) {
        const QWidget *main = AOwner->window();
        // Centres the dialog on the owner's top-level window, not on AOwner itself. A window at x
        // 100 and 1000 wide has its centre at 599, a dialog 480 wide at 239, so the dialog goes to
        // x 360.
        dialog.move(main->geometry().center() - dialog.rect().center());
    }
    return dialog.exec();
}

void TfrmShape::ShowData()
{
    FFilling = true;
    if (FShape) {
        txtShape->setText(FShape->Lines().join(u'\n'));
        Select(FAlignHorzGroup, FShape->AlignHorz());
        Select(FAlignVertGroup, FShape->AlignVert());
        Select(FShowTypeGroup, FShape->ShowType());
    } else {
        txtShape->clear();
        Select(FAlignHorzGroup, alhCenter);
        Select(FAlignVertGroup, alvCenter);
        Select(FShowTypeGroup, stAll);
    }
    // FFilling has to be off first, or SetChanged would return early and leave the actions in
    // their old state.
    FFilling = false;
    SetChanged(false);
}

void TfrmShape::SaveData()
{
    CommitActiveInput();
    if (!FShape)
        RaiseInternalError();
    // The split pattern tries CR LF before the single characters, so a Windows line end counts
    // once and two lines give two entries, not three. A line break at the very end gives a last,
    // empty entry.
    const QString text = txtShape->text();
    // One entry per line of the editor; an empty editor has none.
    FShape->SetLines(text.isEmpty() ? QStringList() : text.split(QRegularExpression(u"\r\n|\r|\n"_s)));
    // checkedId is -1 when no button is checked; max turns that into the enum value 0.
    FShape->SetAlignHorz(TkrAlignHorz(std::max(FAlignHorzGroup->checkedId(), 0)));
    FShape->SetAlignVert(TkrAlignVert(std::max(FAlignVertGroup->checkedId(), 0)));
    FShape->SetShowType(TkrShowType(std::max(FShowTypeGroup->checkedId(), 0)));
    FShape->Invalidate();
    FShape->OwnerView()->SetModified();
    // With the flag cleared here, the done that follows in OkExecute closes without asking.
    SetChanged(false);
}

void TfrmShape::SetChanged(bool value)
{
    if (FFilling)
        return;
    FChanged = value;
    UpdateActions();
}

void TfrmShape::UpdateActions()
{
    actOk->setEnabled(FChanged);
    actDelete->setEnabled(FShape != nullptr);
    actRefresh->setEnabled(FChanged);
    actExit->setEnabled(true);
}

// Catches what an action throws, as an exception must not travel through Qt's signal delivery.
// EAbort ends the action without a message. The template can be defined in this file because only
// this class's own code here calls it.
template <class F> void TfrmShape::Guarded(F f)
{
    try {
        f();
    } catch (const EAbort &) {
    } catch (const std::exception &e) {
        TkrApplication::ShowException(e);
    }
}

void TfrmShape::OkExecute()
{
    SaveData();
    done(QDialog::Accepted);
}

void TfrmShape::DeleteExecute()
{
    if (!FShape)
        return;
    if (MsgBoxFmt(u"この%sを削除しますか？"_s, {u"図形"_s}, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) !=
        IDYES)
        return;
    // The member is cleared before the delete, so nothing that runs during it can reach the dying
    // shape through this dialog.
    TkrShape *shape = FShape;
    FShape = nullptr;
    delete shape; // takes its connectors with it
    if (FModelView)
        FModelView->Repaint();
    // With the flag off, done does not offer to save into a shape that is gone. The caller gets
    // Rejected, as after a plain exit, so that result does not tell whether the shape still
    // exists.
    SetChanged(false);
    done(QDialog::Rejected);
}

void TfrmShape::RefreshExecute()
{
    // The shape itself is untouched since the last save, so reading it again is enough to undo the
    // edits.
    if (MsgBox(u"全ての変更を取り消しますか？"_s, MB_YESNO | MB_ICONQUESTION) == IDYES)
        ShowData();
}

// Answers whether the dialog may close. Without changes, result stays as it came in; Yes turns it
// into Accepted and No into Rejected, whatever was asked for, and Cancel keeps the dialog open.
bool TfrmShape::CloseQuery(int &result)
{
    CommitActiveInput();
    if (!FChanged)
        return true;
    switch (MsgBox(u"情報が変更されています。保存しますか？"_s, MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
        SaveData();
        result = QDialog::Accepted;
        return true;
    case IDNO:
        result = QDialog::Rejected;
        return true;
    default:
        return false;
    }
}

void TfrmShape::done(int r)
{
    // FClosing is set while QDialog::done is at work; a call that comes in meanwhile is dropped
    // and cannot ask a second time.
    if (FClosing)
        return;
    int result = r;
    bool close = false;
    // Escape and the title bar reach done without passing Guarded, so exceptions are handled here
    // as well. A save that throws leaves close false, and the dialog stays open with its input.
    try {
        close = CloseQuery(result);
    } catch (const EAbort &) {
    } catch (const std::exception &e) {
        TkrApplication::ShowException(e);
    }
    if (!close)
        return;
    FClosing = true;
    QDialog::done(result);
    FClosing = false;
}

void TfrmShape::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
    // The vertical group takes the rest through its stretch: a width of 480 gives 240 each. The
    // constructor's resize is delivered here only when the dialog is shown, and by then the group
    // exists.
    rdoAlignHorz->setFixedWidth(width() / 2);
}

void TfrmShape::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F1) {
        ShowHelpContext(quintptr(kShapeHelpContext));
        return;
    }
    QDialog::keyPressEvent(e);
}
