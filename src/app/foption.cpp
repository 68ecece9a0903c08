/*
 * Lets the user edit the global options gOption in a tabbed modal dialog. Each page builder
 * creates its controls and adds pairs of functions to FBindings, one copying an option into a
 * control and one copying it back. The constructor ends with GetValues, which runs the first
 * halves; after OK, SetValues runs the second halves. Shortcuts and custom parameters bypass the
 * bindings: the former live in the rows of lstShortCut and in the window's actions, the latter
 * under a registry key of their own. SetValues stores all three kinds, saves, and then passes the
 * changes on to the open model windows.
 */
#include "app/foption.h"

#include "app/ferd.h"
#include "app/fmain.h"
#include "app/freserve.h"
#include "common/krreg.h"
#include "common/reservedwords.h"
#include "controls/formgeometry.h"
#include "controls/krcomctrls.h"
#include "controls/krhhelp.h"
#include "controls/krimagelist.h"
#include "controls/krstdcombo.h"
#include "controls/krstdctl.h"
#include "diagramgui/modelviewwidget_gui.h"
#include "model/modelinstance.h"
#include "model/typetable.h"
#include "platform/msgbox.h"
#include "winparts/dboptionframe.h"
#include "winparts/showoptionframe.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr quintptr kOptionHelpContext = 13800;
// StoreCustom deletes this whole key before it writes, so nothing but the custom parameters may be
// kept under it.
const QString kCustomKey = u"\\Software\\Zentavo\\KRER20\\OPTION\\CUSTOM"_s;
const char *const kEditColor = "background: #FFFFB0;";

// The commands of the shortcut page, by menu.
struct ShortcutCategory
{
    const char16_t *caption;
    QList<const char *> actions;
};
// The strings are object names of QActions, which FillShortcuts looks up in the owner window. A
// name with no action there simply gets no row. The list is built at the first call and kept.
const QList<ShortcutCategory> &ShortcutCategories()
{
    static const QList<ShortcutCategory> categories{
        {u"ファイルメニュー",
         {"actFileNew", "actFileOpen", "actScriptReverse", "actExcelReverse", "actFileSave", "actFileSaveAs",
          "actHistory", "actFilePrint", "actFilePreview", "actFileExit"}},
        {u"編集メニュー",
         {"actEditOpen", "actEditUndo", "actEditRedo", "actEditCut", "actEditCopy", "actEditPaste",
          "actEditDelete", "actEditDelPaste", "actEditSelectAll", "actEditCopyImage"}},
        {u"表示メニュー", {"actChangeModelType", "actCalcSize", "actColorChange"}},
        {u"挿入メニュー",
         {"actDiagramArrow", "actDiagramAttribute", "actDiagramEntity", "actDiagramView", "actDiagramSubtype",
          "actDiagramRelationI", "actDiagramRelationN", "actDiagramRelationM", "actShapeRectangle",
          "actShapeRoundRect", "actShapeEllipse", "actShapeLine", "actShapeConnect", "actShapeText"}},
        {u"モデルメニュー",
         {"actModelEntity", "actModelView", "actModelAttr", "actModelIndex", "actModelRelation",
          "actModelDomain", "actModelDefault", "actModelRule", "actModelCode", "actModelDBMapping",
          "actModelTBS", "actModelBufferPool", "actModelSubModel", "actModelProperty"}},
        {u"データベースメニュー",
         {"actDBForward", "actDBReverse", "actDBComp", "actInsertOutPut", "actDBLogon", "actDBLogoff"}},
    };
    return categories;
}

// Gives the action that FillShortcuts stored in the row. Category rows carry none, so a null
// result is how the callers tell them from command rows; a null row is accepted too.
QAction *RowAction(const QTreeWidgetItem *row)
{
    return row ? qobject_cast<QAction *>(row->data(0, Qt::UserRole).value<QObject *>()) : nullptr;
}

// The key text is the row's one sub-item.
QString KeyText(QTreeWidgetItem *row)
{
    TkrTreeNode *node = TkrTreeNode::cast(row);
    return node ? node->SubItems().value(0) : QString();
}

// Replaces the whole list of sub-items, so the key text stays the single one. The text is in the
// portable form of QKeySequence, which SetValues parses and ShortcutKey compares.
void SetKeyText(QTreeWidgetItem *row, const QString &text)
{
    if (TkrTreeNode *node = TkrTreeNode::cast(row))
        node->SetSubItems({text});
}

} // namespace

// Stays empty until someone assigns it; the two buttons that use it test it before the call.
std::function<void(TfrmMain *, int)> TfrmOption::ModelProperties;
// Held in a variable so that the dialog can be replaced. An empty result means that the user
// cancelled, and the callers then keep the old path.
std::function<QString(QWidget *, const QString &)> TfrmOption::FolderDialog = [](QWidget *parent,
                                                                                 const QString &start) {
    return QFileDialog::getExistingDirectory(parent, u"フォルダを選択して下さい。"_s, start);
};
// Replaceable like FolderDialog. The title and filter come before the start path here, while
// getOpenFileName takes the path ahead of the filter.
std::function<QString(QWidget *, const QString &, const QString &, const QString &)> TfrmOption::FileDialog =
    [](QWidget *parent, const QString &title, const QString &filter, const QString &start) {
        return QFileDialog::getOpenFileName(parent, title, start, filter, nullptr,
                                            QFileDialog::DontUseNativeDialog);
    };

// The owner is the window whose actions the shortcut page edits, while main gives access to the
// model windows. Either may be null: the shortcut rows are then left out, or nothing is passed on
// to windows. ShowWindow hands in the same object for both.
TfrmOption::TfrmOption(QWidget *owner, TfrmMain *main)
    : QDialog(owner)
    , FOwner(owner)
    , FMain(main)
{
    setObjectName(u"frmOption"_s);
    setProperty("HelpContext", int(kOptionHelpContext));
    setWindowTitle(u"オプション"_s);
    setWindowIcon(MainImage(imgProgram));
    resize(532, 490);
    auto *top = new QVBoxLayout(this);
    pagOption = new QTabWidget(this);
    pagOption->setObjectName(u"pagOption"_s);
    top->addWidget(pagOption);
    // Joins the name and caption of a tab with the method that builds it. The method returns the
    // page and registers the bindings of its controls on the way.
    struct Page
    {
        const char *name;
        const char16_t *caption;
        QWidget *(TfrmOption::*build)();
    };
    // The order fixes the tab indices, counted from 0, that the calls after the loop use:
    // tabRelation is 3 and tabCustom is 7. A page inserted before them shifts those numbers.
    for (const Page &p : {Page{"tabDiagram", u"ダイアグラム", &TfrmOption::BuildDiagramPage},
                          Page{"tabOperation", u"操作", &TfrmOption::BuildOperationPage},
                          Page{"tabObject", u"オブジェクト", &TfrmOption::BuildObjectPage},
                          Page{"tabRelation", u"リレーション", &TfrmOption::BuildRelationPage},
                          Page{"tabShortCut", u"ショートカット", &TfrmOption::BuildShortcutPage},
                          Page{"tabDatabase", u"データベース", &TfrmOption::BuildDatabasePage},
                          Page{"tabFolder", u"フォルダ", &TfrmOption::BuildFolderPage},
                          Page{"tabCustom", u"カスタム", &TfrmOption::BuildCustomPage},
                          Page{"tabOther", u"詳細設定", &TfrmOption::BuildOtherPage}}) {
        // Pages that get hidden below are built as well, since their controls carry the stored
        // values through GetValues and SetValues.
        QWidget *w = (this->*p.build)();
        w->setObjectName(QString::fromLatin1(p.name));
        pagOption->addTab(w, QString::fromUtf16(p.caption));
    }
    // The default referential actions and the start-up parameters are kept
    // and written back but not offered.
    pagOption->setTabVisible(3, false);
    pagOption->setTabVisible(7, false);
    pagOption->setCurrentIndex(0);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto button = [this, buttons](const char *name, const QString &caption) {
        return AddNamedButton(this, buttons, name, caption);
    };
    QPushButton *ok = button("btnOk", u"OK"_s);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(button("btnCancel", u"キャンセル"_s), &QPushButton::clicked, this, &QDialog::reject);
    connect(button("btnHelp", u"ヘルプ"_s), &QPushButton::clicked, this,
            [] { ShowHelpContext(kOptionHelpContext); });
    top->addLayout(buttons);

    // The two buttons change the settings of the active model, so without a model window they have
    // nothing to act on.
    const bool model = FMain && FMain->GetActiveWindow();
    btnModelDiagram->setEnabled(model);
    btnModelDB->setEnabled(model);
    // Has to follow the loop over the pages: it runs the bindings and fills the tree and grid that
    // the builders create.
    GetValues();
}

QCheckBox *TfrmOption::Check(const char *name, const QString &caption, QWidget *parent)
{
    return OptionCheck(name, caption, parent);
}

// Builds a group box of radio buttons and registers their button group under the object name of
// the box. The builders fetch it from FGroups by that name, so the spelling must match in both
// places.
QWidget *TfrmOption::RadioBox(const char *name, const QString &caption, const QStringList &items,
                              QWidget *parent)
{
    auto *box = new QGroupBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    auto *l = new QVBoxLayout(box);
    auto *group = new QButtonGroup(box);
    for (int i = 0; i < items.size(); ++i) {
        auto *r = new QRadioButton(items[i], box);
        // The position in the list becomes the button id, and BindIndex stores that id. The order
        // of the captions is therefore part of the meaning of the saved value.
        group->addButton(r, i);
        l->addWidget(r);
    }
    FGroups.insert(box->objectName(), group);
    return box;
}

template <class T> void TfrmOption::BindIndex(QButtonGroup *group, T TkrOption::*field)
{
    // Both functions hold the bare control pointer and the member pointer. That works because the
    // controls are descendants of this dialog, as FBindings is its member. A stored value with no
    // matching button checks nothing; checkedId is then -1 and the option keeps its value. With
    // three buttons, a stored 5 comes back as 5 unless the user picks a button.
    FBindings.push_back({[group, field](const TkrOption &o) {
                             if (QAbstractButton *b = group->button(int(o.*field)))
                                 b->setChecked(true);
                         },
                         [group, field](TkrOption &o) {
                             if (group->checkedId() >= 0)
                                 o.*field = T(group->checkedId());
                         }});
}

template <class T> void TfrmOption::BindIndex(QComboBox *combo, T TkrOption::*field)
{
    // An index outside the list leaves the combo box without a selection. Writing back then skips
    // the field, so an unknown stored value outlives an OK that did not touch the box.
    FBindings.push_back({[combo, field](const TkrOption &o) { combo->setCurrentIndex(int(o.*field)); },
                         [combo, field](TkrOption &o) {
                             if (combo->currentIndex() >= 0)
                                 o.*field = T(combo->currentIndex());
                         }});
}

// For controls with value and setValue, such as sliders. The range of the control applies on the
// way in, so a stored scroll size of 20 shows as 12 on a slider from 2 to 12 and is saved as 12
// after OK.
template <class W> void TfrmOption::BindValue(W *control, int TkrOption::*field)
{
    FBindings.push_back({[control, field](const TkrOption &o) { control->setValue(o.*field); },
                         [control, field](TkrOption &o) { o.*field = control->value(); }});
}

void TfrmOption::BindCheck(QCheckBox *box, bool TkrOption::*field)
{
    FBindings.push_back({[box, field](const TkrOption &o) { box->setChecked(o.*field); },
                         [box, field](TkrOption &o) { o.*field = box->isChecked(); }});
}

void TfrmOption::BindText(QLineEdit *edit, QString TkrOption::*field)
{
    FBindings.push_back({[edit, field](const TkrOption &o) { edit->setText(o.*field); },
                         [edit, field](TkrOption &o) { o.*field = edit->text(); }});
}

// Goes through the text of the edit in one direction and through ValueInt in the other, because
// the control is a text field and not a spin box.
void TfrmOption::BindNumber(TkrNumEdit *edit, int TkrOption::*field)
{
    FBindings.push_back({[edit, field](const TkrOption &o) { edit->setText(QString::number(o.*field)); },
                         [edit, field](TkrOption &o) { o.*field = edit->ValueInt(); }});
}

// Puts the shared TfraShowOption frame on the page and binds its controls, which the frame itself
// has created. The lambdas capture the frame through f instead of the dialog.
QWidget *TfrmOption::BuildDiagramPage()
{
    auto *page = new QWidget;
    auto *l = new QVBoxLayout(page);
    fraShowOption = new TfraShowOption(page);
    TfraShowOption *f = fraShowOption;
    // Appended at the end, so the indices of the frame's own entries do not move; BindIndex stores
    // the index as ShowLevel.
    f->cmbShowLevel->addItem(u"主キー＆FKレベル"_s);
    l->addWidget(f);
    auto *note = new QLabel(u"※この設定は、新たにモデルを作成した際の初期値となります。"_s, page);
    note->setStyleSheet(u"color: red;"_s);
    auto *row = new QHBoxLayout;
    row->addWidget(note);
    btnModelDiagram = new QPushButton(u"現在のモデルを設定変更"_s, page);
    btnModelDiagram->setObjectName(u"btnModelDiagram"_s);
    // The hook gets a number that tells the pages apart: 1 from here, 2 from the database page.
    // Without a hook the click does nothing.
    connect(btnModelDiagram, &QPushButton::clicked, this, [this] {
        if (ModelProperties)
            ModelProperties(FMain, 1);
    });
    row->addWidget(btnModelDiagram);
    l->addLayout(row);

    BindIndex(f->cmbShowLevel, &TkrOption::ShowLevel);
    BindCheck(f->chkShowGrid, &TkrOption::ShowGrid);
    BindCheck(f->chkAjustGrid, &TkrOption::AjustGrid);
    BindValue(f->txtGridX, &TkrOption::GridX);
    BindValue(f->txtGridY, &TkrOption::GridY);
    BindCheck(f->chkShowShadow, &TkrOption::ShowShadow);
    BindCheck(f->chkShowPage, &TkrOption::ShowPage);
    // A zoom that is no list entry shows no selection, or the entry it rounds
    // to; it stays as it is unless another entry is chosen.
    FBindings.push_back(
        {[f](const TkrOption &o) { f->cmbZoomSize->setCurrentIndex(TfraShowOption::ZoomIndex(o.ZoomSize)); },
         [f](TkrOption &o) {
             // Comparing with the index of the stored zoom tells a new choice from the entry that
             // was merely shown. A chosen "75%" is cut at the percent sign and stored as 0.75.
             // With no selection the stored zoom stays.
             const int chosen = f->cmbZoomSize->currentIndex();
             if (chosen >= 0 && chosen != TfraShowOption::ZoomIndex(o.ZoomSize))
                 o.ZoomSize = f->cmbZoomSize->currentText().section(u'%', 0, 0).toInt() / 100.0;
         }});
    BindCheck(f->chkAjustZoom, &TkrOption::AjustZoom);
    BindCheck(f->chkShowCardinality, &TkrOption::ShowCardinality);
    BindCheck(f->chkShowVerb, &TkrOption::ShowVerb);
    BindCheck(f->chkShowViewRelation, &TkrOption::ShowViewRelation);
    BindCheck(f->chkShowHighlight, &TkrOption::ShowHighlight);
    BindIndex(f->cmbLERDType, &TkrOption::LERDType);
    BindIndex(f->cmbPERDType, &TkrOption::PERDType);
    // The logical and physical colour share one kind of binding, which goes through SetColor and
    // Color instead of an index.
    for (auto [box, field] :
         {std::pair{f->cmbLColor, &TkrOption::LColor}, std::pair{f->cmbPColor, &TkrOption::PColor}})
        FBindings.push_back({[box, field](const TkrOption &o) { box->SetColor(o.*field); },
                             [box, field](TkrOption &o) { o.*field = box->Color(); }});
    return page;
}

// Combines radio boxes, check boxes and two sliders. The groups are created first and bound at the
// end of the method, where they are looked up by name.
QWidget *TfrmOption::BuildOperationPage()
{
    auto *page = new QWidget;
    auto *g = new QGridLayout(page);
    g->addWidget(RadioBox("rdoDiagramMode", u" 編集モード ( オブジェクト設置後の動作 ) "_s,
                          {u"選択モードに戻る"_s, u"現在のモードを継続する"_s}, page),
                 0, 0);
    g->addWidget(RadioBox("rdoGridMode", u" グリッド操作 "_s,
                          {u"ENTERキーで右方向に移動"_s, u"ENTERキーで下方向に移動"_s,
                           u"ENTERキーで編集/移動モード切替"_s},
                          page),
                 1, 0);
    g->addWidget(RadioBox("rdoExpSortType", u" モデルエクスプローラのソート順 "_s,
                          {u"論理名でソート"_s, u"物理名でソート"_s, u"表示中の名前でソート"_s}, page),
                 2, 0);
    auto *rel = new QGroupBox(u" リレーションシップ操作 "_s, page);
    auto *rl = new QVBoxLayout(rel);
    QCheckBox *anchor = Check("chkAjustAnchor", u"接続位置の自動調整"_s, rel);
    QCheckBox *line = Check("chkAjustLine", u"最適距離に自動変形"_s, rel);
    QCheckBox *create = Check("chkRelCreateMode", u"論理モデルにのみリレーションシップを生成"_s, rel);
    QCheckBox *show = Check("ChkRelShowMode", u"論理(物理)オブジェクトを物理(論理)モデルにも表示"_s, rel);
    for (QCheckBox *c : {anchor, line, create, show})
        rl->addWidget(c);
    rl->addWidget(RadioBox("rdoRelEraseMode", u" リレーションシップ削除時の動作 "_s,
                           {u"リレーションシップ生成時に自動生成された属性を削除する"_s,
                            u"リレーションシップのみを削除し、自動生成された属性を残す"_s},
                           rel));
    g->addWidget(rel, 0, 1, 2, 1);

    auto *scroll = new QGroupBox(u" スクロール "_s, page);
    auto *sl = new QGridLayout(scroll);
    sl->addWidget(RadioBox("rdoScrollMode", u" マウス中央ボタンによるスクロール "_s,
                           {u"基準点からの移動量に応じてスクロール"_s, u"ドラッグに合わせてスクロール"_s,
                            u"使用しない"_s},
                           scroll),
                  0, 0, 1, 2);
    // Adds a label and a slider as one row of the scroll box. The given range also limits what can
    // be stored, since BindValue writes back the slider's own value.
    auto slider = [scroll, sl](const char *name, const QString &caption, int min, int max, int row) {
        auto *s = new QSlider(Qt::Horizontal, scroll);
        s->setObjectName(QString::fromLatin1(name));
        s->setRange(min, max);
        s->setPageStep(5);
        s->setTickPosition(QSlider::TicksBelow);
        sl->addWidget(new QLabel(caption, scroll), row, 0);
        sl->addWidget(s, row, 1);
        return s;
    };
    QSlider *amount = slider("trkScrollAmount", u"自動スクロール感度"_s, 0, 10, 1);
    // ApplyToWindows squares this value, so the range from 2 to 12 gives scroll steps from 4 to
    // 144.
    QSlider *size = slider("trkScrollSize", u"スクロール量"_s, 2, 12, 2);
    g->addWidget(scroll, 2, 1, 2, 1);

    auto *other = new QVBoxLayout;
    // Kept as a member because SetValues has to compare it with the old option before the bindings
    // overwrite that option.
    chkShowAttr = Check("chkShowAttr", u"モデルエクスプローラ上に属性を表示する"_s, page);
    QCheckBox *hint = Check("chkShowHint", u"カーソル位置のオブジェクト名をツールチップ表示"_s, page);
    QCheckBox *resize = Check("chkAutoResize", u"定義変更時にサイズを自動調整"_s, page);
    QCheckBox *delBack = Check("chkDelBackMode", u"「削除前に戻る」を有効にする"_s, page);
    QCheckBox *history = Check("chkHistoryRec", u"保存履歴を管理する"_s, page);
    for (QCheckBox *c : {chkShowAttr, hint, resize, delBack, history})
        other->addWidget(c);
    auto *histRow = new QHBoxLayout;
    auto *histCount = new TkrNumEdit(page);
    histCount->setObjectName(u"txtHistCount"_s);
    // Allows three characters, so the largest history count that can be typed is 999.
    histCount->setMaxLength(3);
    histRow->addWidget(new QLabel(u"履歴保存数："_s, page));
    histRow->addWidget(histCount);
    histRow->addStretch();
    other->addLayout(histRow);
    g->addLayout(other, 3, 0);

    // These lookups must come after the RadioBox calls above, which put the groups into FGroups.
    BindIndex(FGroups[u"rdoDiagramMode"_s], &TkrOption::DiagramMode);
    BindIndex(FGroups[u"rdoGridMode"_s], &TkrOption::GridMode);
    BindIndex(FGroups[u"rdoExpSortType"_s], &TkrOption::ExpSortType);
    BindCheck(anchor, &TkrOption::AjustAnchor);
    BindCheck(line, &TkrOption::AjustLine);
    BindCheck(create, &TkrOption::RelCreateMode);
    BindCheck(show, &TkrOption::RelShowMode);
    BindIndex(FGroups[u"rdoRelEraseMode"_s], &TkrOption::RelEraseMode);
    BindIndex(FGroups[u"rdoScrollMode"_s], &TkrOption::ScrollMode);
    BindValue(amount, &TkrOption::ScrollAmount);
    BindValue(size, &TkrOption::ScrollSize);
    BindCheck(chkShowAttr, &TkrOption::ShowAttr);
    BindCheck(hint, &TkrOption::ShowHint);
    BindCheck(resize, &TkrOption::AutoResize);
    BindCheck(delBack, &TkrOption::DelBackMode);
    BindCheck(history, &TkrOption::HistoryRec);
    BindNumber(histCount, &TkrOption::HistoryCnt);
    return page;
}

// Holds the defaults for names, data type, key naming, constraint text and file encoding. Most
// controls are bound together at the end; the naming rules bind themselves row by row.
QWidget *TfrmOption::BuildObjectPage()
{
    auto *page = new QWidget;
    auto *g = new QGridLayout(page);
    const QStringList cases{u"両方"_s, u"大文字"_s, u"小文字"_s};
    const QStringList syncs{u"常に変更する"_s, u"名前が同じ場合は変更する"_s, u"ブランクの場合は変更する"_s,
                            u"何もしない"_s};
    const QStringList imes{u"IME をオンにする"_s, u"IME をオフにする"_s, u"何もしない"_s};
    // Builds the same three radio boxes for the logical and the physical name. Both use the same
    // caption lists, so a given id means the same choice on either side; just the caption of the
    // sync box differs.
    auto names = [&](const QString &caption, const char *caseName, const char *syncName,
                     const QString &syncCaption, const char *imeName) {
        auto *box = new QGroupBox(caption, page);
        auto *l = new QHBoxLayout(box);
        l->addWidget(RadioBox(caseName, u" 英字の扱い "_s, cases, box));
        l->addWidget(RadioBox(syncName, syncCaption, syncs, box));
        l->addWidget(RadioBox(imeName, u" IMEの動作 "_s, imes, box));
        return box;
    };
    g->addWidget(names(u" 論理名 "_s, "rdoLNameCase", "rdoLNameSync", u" 物理名の同期 "_s, "rdoLNameIME"), 0,
                 0, 1, 2);
    g->addWidget(names(u" 物理名 "_s, "rdoPNameCase", "rdoPNameSync", u" 論理名の同期 "_s, "rdoPNameIME"), 1,
                 0, 1, 2);

    auto *type = new QGroupBox(u" デフォルトのデータ型 "_s, page);
    auto *tl = new QGridLayout(type);
    cmbAttrDataType = new TkrComboBox(type);
    cmbAttrDataType->setObjectName(u"cmbAttrDataType"_s);
    cmbAttrDataType->setEditable(true);
    cmbAttrDataType->setMaxVisibleItems(20);
    cmbAttrDataType->setStyleSheet(QString::fromLatin1(kEditColor));
    connect(cmbAttrDataType->lineEdit(), &QLineEdit::textEdited, this, [this](const QString &text) {
        // Typing is turned into upper case. Calling setText moves the cursor to the end, hence the
        // saved position, without which typing in the middle of a word would jump. The signal
        // textEdited is not sent for setText, so the handler does not call itself.
        if (text != text.toUpper()) {
            const int pos = cmbAttrDataType->lineEdit()->cursorPosition();
            cmbAttrDataType->lineEdit()->setText(text.toUpper());
            cmbAttrDataType->lineEdit()->setCursorPosition(pos);
        }
    });
    // The list offers the active model's data types, refreshed at each drop-down.
    connect(cmbAttrDataType, &TkrComboBox::OnDropDown, this, [this] {
        // Emptied before the window is checked, so that without an active model the list offers
        // nothing rather than the types of a model shown earlier.
        cmbAttrDataType->clear();
        TfrmERD *w = FMain ? FMain->GetActiveWindow() : nullptr;
        if (!w)
            return;
        const TkrTypeTable &table = w->Model()->Instance()->TypeTable();
        QStringList items;
        items.reserve(table.Count());
        for (int i = 0; i < table.Count(); ++i)
            items << table.GetName(i);
        cmbAttrDataType->addItems(items);
    });
    auto *length = new TkrNumEdit(type);
    length->setObjectName(u"txtAttrLength"_s);
    auto *scale = new TkrNumEdit(type);
    scale->setObjectName(u"txtAttrScale"_s);
    QCheckBox *notNull = Check("chkAttrNotNull", u"必須 ( Null を許可しない )"_s, type);
    tl->addWidget(new QLabel(u"データ型"_s, type), 0, 0);
    tl->addWidget(cmbAttrDataType, 0, 1, 1, 3);
    tl->addWidget(new QLabel(u"長さ"_s, type), 1, 0);
    tl->addWidget(length, 1, 1);
    tl->addWidget(new QLabel(u"精度"_s, type), 1, 2);
    tl->addWidget(scale, 1, 3);
    tl->addWidget(notNull, 2, 0, 1, 4);
    g->addWidget(type, 2, 0);

    auto *naming = new QGroupBox(u" 命名規則 "_s, page);
    auto *nl = new QGridLayout(naming);
    nl->addWidget(new QLabel(u"接頭"_s, naming), 0, 2);
    nl->addWidget(new QLabel(u"接尾"_s, naming), 0, 3);
    // Creates one naming row, an edit with a choice of prefix or suffix, and binds both parts at
    // once.
    auto rule = [&](int row, const QString &caption, const char *edit, const char *prefix, const char *suffix,
                    QString TkrOption::*text, int TkrOption::*kind) {
        auto *e = new QLineEdit(naming);
        e->setObjectName(QString::fromLatin1(edit));
        e->setStyleSheet(QString::fromLatin1(kEditColor));
        auto *p = new QRadioButton(naming);
        p->setObjectName(QString::fromLatin1(prefix));
        auto *s = new QRadioButton(naming);
        s->setObjectName(QString::fromLatin1(suffix));
        // Each row needs its own group. All radio buttons here have the same parent, and Qt would
        // otherwise treat them as one exclusive set, so that choosing a suffix for one key would
        // clear the choice in the other rows.
        auto *group = new QButtonGroup(naming);
        group->addButton(p, 0);
        group->addButton(s, 1);
        nl->addWidget(new QLabel(caption, naming), row, 0);
        nl->addWidget(e, row, 1);
        nl->addWidget(p, row, 2);
        nl->addWidget(s, row, 3);
        BindText(e, text);
        // Zero stands for prefix and every other number for suffix. Writing back knows just 0 and
        // 1, so a stored 3 shows as suffix and becomes 1.
        FBindings.push_back({[p, s, kind](const TkrOption &o) { (o.*kind == 0 ? p : s)->setChecked(true); },
                             [p, kind](TkrOption &o) { o.*kind = p->isChecked() ? 0 : 1; }});
    };
    rule(1, u"主キー"_s, "txtPKey", "rdoPKeyPrefix", "rdoPKeySuffix", &TkrOption::PKeyValue,
         &TkrOption::PKeyType);
    rule(2, u"外部キー"_s, "txtFKey", "rdoFKeyPrefix", "rdoFKeySuffix", &TkrOption::FKeyValue,
         &TkrOption::FKeyType);
    rule(3, u"インデックス"_s, "txtIndex", "rdoIndexPrefix", "rdoIndexSuffix", &TkrOption::IndexValue,
         &TkrOption::IndexType);
    g->addWidget(naming, 2, 1);

    auto *rep = new QGroupBox(u"列制約の置換文字"_s, page);
    auto *pl = new QHBoxLayout(rep);
    auto *repStr = new QLineEdit(rep);
    repStr->setObjectName(u"txtRepChkStr"_s);
    repStr->setStyleSheet(QString::fromLatin1(kEditColor));
    pl->addWidget(repStr);
    pl->addWidget(new QLabel(u"(指定文字がカラム名に置き換わります）"_s, rep));
    g->addWidget(rep, 3, 0);

    auto *files = new QGroupBox(u" ファイル入出力 "_s, page);
    auto *fl = new QHBoxLayout(files);
    auto *encoding = new QComboBox(files);
    encoding->setObjectName(u"cmbEncoding"_s);
    // The position in this list is the stored Encoding value, so entries may be added at the end
    // but not moved.
    encoding->addItems({u"SHIFT-JIS"_s, u"UTF-7"_s, u"UTF-8"_s, u"UTF-16 (LE)"_s, u"UTF-16 (BE)"_s});
    encoding->setStyleSheet(QString::fromLatin1(kEditColor));
    fl->addWidget(new QLabel(u"ファイルの形式"_s, files));
    fl->addWidget(encoding);
    g->addWidget(files, 3, 1);

    BindIndex(FGroups[u"rdoLNameCase"_s], &TkrOption::LNameCase);
    BindIndex(FGroups[u"rdoLNameSync"_s], &TkrOption::LNameSync);
    BindIndex(FGroups[u"rdoLNameIME"_s], &TkrOption::LNameIME);
    BindIndex(FGroups[u"rdoPNameCase"_s], &TkrOption::PNameCase);
    BindIndex(FGroups[u"rdoPNameSync"_s], &TkrOption::PNameSync);
    BindIndex(FGroups[u"rdoPNameIME"_s], &TkrOption::PNameIME);
    // Bound by text and not by index: the list is empty until it is first dropped down, and a type
    // that the active model does not know has to be kept as well.
    FBindings.push_back({[this](const TkrOption &o) { cmbAttrDataType->setEditText(o.AttrDataType); },
                         [this](TkrOption &o) { o.AttrDataType = cmbAttrDataType->currentText(); }});
    BindNumber(length, &TkrOption::AttrLength);
    BindNumber(scale, &TkrOption::AttrScale);
    BindCheck(notNull, &TkrOption::AttrNotNull);
    BindText(repStr, &TkrOption::RepStrChk);
    BindIndex(encoding, &TkrOption::Encoding);
    return page;
}

// Lays out a grid of combo boxes with one referential action for each event and kind of relation.
// The names, captions and option fields sit in parallel arrays that must keep the same order.
QWidget *TfrmOption::BuildRelationPage()
{
    auto *page = new QWidget;
    auto *outer = new QVBoxLayout(page);
    auto *box = new QGroupBox(u" デフォルトのアクション "_s, page);
    outer->addWidget(box);
    auto *g = new QGridLayout(box);
    // The index is stored as TkrRIAction, so this order has to follow the values of that type.
    const QStringList actions{u"何もしない ( NONE )"_s, u"連鎖 ( CASCADE )"_s, u"禁止 ( RESTRICT )"_s,
                              u"NULL ( SET NULL )"_s};
    const char *const columns[] = {"Indent", "NonIndent", "NonIndentNull"};
    const char16_t *const heads[] = {u"依存リレーション", u"非依存リレーション(必須)", u"非依存リレーション"};
    const char *const rows[] = {"PIns", "PUpd", "PDel", "CIns", "CUpd", "CDel"};
    const char16_t *const rowCaptions[] = {u"親の挿入", u"親の更新", u"親の削除",
                                           u"子の挿入", u"子の更新", u"子の削除"};
    // Fields in rows x columns order.
    TkrRIAction TkrOption::*const fields[6][3] = {
        {&TkrOption::RelPInsIndent, &TkrOption::RelPInsNonIndent, &TkrOption::RelPInsNonIndentNull},
        {&TkrOption::RelPUpdIndent, &TkrOption::RelPUpdNonIndent, &TkrOption::RelPUpdNonIndentNull},
        {&TkrOption::RelPDelIndent, &TkrOption::RelPDelNonIndent, &TkrOption::RelPDelNonIndentNull},
        {&TkrOption::RelCInsIndent, &TkrOption::RelCInsNonIndent, &TkrOption::RelCInsNonIndentNull},
        {&TkrOption::RelCUpdIndent, &TkrOption::RelCUpdNonIndent, &TkrOption::RelCUpdNonIndentNull},
        {&TkrOption::RelCDelIndent, &TkrOption::RelCDelNonIndent, &TkrOption::RelCDelNonIndentNull},
    };
    for (int c = 0; c < 3; ++c)
        g->addWidget(new QLabel(QString::fromUtf16(heads[c]), box), 0, c + 1);
    // The headings take up row 0 and column 0 of the grid, hence the offset of 1. For r = 2 and c
    // = 1 the box is named cmbPDelNonIndent, stands in grid row 3, column 2, and is bound to
    // RelPDelNonIndent.
    for (int r = 0; r < 6; ++r) {
        g->addWidget(new QLabel(QString::fromUtf16(rowCaptions[r]), box), r + 1, 0);
        for (int c = 0; c < 3; ++c) {
            auto *combo = new QComboBox(box);
            combo->setObjectName(u"cmb"_s + QString::fromLatin1(rows[r]) + QString::fromLatin1(columns[c]));
            combo->addItems(actions);
            combo->setStyleSheet(QString::fromLatin1(kEditColor));
            g->addWidget(combo, r + 1, c + 1);
            BindIndex(combo, fields[r][c]);
        }
    }
    outer->addStretch();
    return page;
}

// Creates an empty tree. FillShortcuts adds the rows later, and the keys pressed in it reach
// ShortcutKey through eventFilter.
QWidget *TfrmOption::BuildShortcutPage()
{
    auto *page = new QWidget;
    auto *l = new QVBoxLayout(page);
    lstShortCut = new TkrTreeView(page);
    lstShortCut->setObjectName(u"lstShortCut"_s);
    lstShortCut->SetHeaderControl({{u"機能"_s, 340}, {u"ショートカット"_s, 180}});
    lstShortCut->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Without this a key press could open an in-place editor on the row instead of setting its
    // shortcut.
    lstShortCut->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstShortCut->setStyleSheet(
        u"QTreeView::item:selected { color: white; background: palette(highlight); }"_s);
    // The filter sees each key before the tree does, which would otherwise use letters to jump to
    // a matching row.
    lstShortCut->installEventFilter(this);
    l->addWidget(lstShortCut);
    l->addWidget(new QLabel(
        u"項目を選択し、割り当てたいショートカットキーを入力して下さい。(削除はスペースキー)"_s, page));
    return page;
}

// Sets the default database type together with the script options of the shared TfraDBOption
// frame. The comment settings need a binding of their own, because one selection there decides
// several option fields.
QWidget *TfrmOption::BuildDatabasePage()
{
    auto *page = new QWidget;
    auto *l = new QVBoxLayout(page);
    auto *row = new QHBoxLayout;
    cmbDatabaseType = new QComboBox(page);
    cmbDatabaseType->setObjectName(u"cmbDatabaseType"_s);
    // The index is used directly as TkrDatabaseType and also as the index into gReserveWords. The
    // entries must therefore stay in the order of that type.
    cmbDatabaseType->addItems({u"ORACLE"_s, u"SQL Server"_s, u"PostgreSQL"_s, u"MySQL/Aurora"_s, u"DB2"_s,
                               u"Azure SQL Database"_s, u"HiRDB"_s, u"Symfoware"_s});
    auto *reserve = new QPushButton(u"予約語設定"_s, page);
    reserve->setObjectName(u"btnReserveWord"_s);
    connect(reserve, &QPushButton::clicked, this, [this] {
        // Read at the click, so the words of the type shown now are edited, even if that type has
        // not been confirmed with OK.
        const int type = cmbDatabaseType->currentIndex();
        if (type < 0)
            return;
        TfrmReserve::ShowWindow(TkrDatabaseType(type), gReserveWords[type], this);
    });
    row->addWidget(new QLabel(u"デフォルトのデータベースタイプ"_s, page));
    row->addWidget(cmbDatabaseType);
    row->addWidget(reserve);
    row->addStretch();
    l->addLayout(row);

    fraDBOption = new TfraDBOption(page);
    // The options carry no name table of their own.
    fraDBOption->btnNameTable->hide();
    l->addWidget(fraDBOption);

    auto *delim = new QGroupBox(u"DB2/HiRDB/Symfowareのステートメント終了文字"_s, page);
    auto *dl = new QHBoxLayout(delim);
    // Creates a delimiter edit with its label and binds it, so adding another database takes one
    // more call.
    auto edit = [&](const char *name, const QString &caption, QString TkrOption::*field) {
        auto *e = new QLineEdit(delim);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaximumWidth(60);
        dl->addWidget(new QLabel(caption, delim));
        dl->addWidget(e);
        BindText(e, field);
    };
    edit("txtDb2Delimiter", u"DB2"_s, &TkrOption::Db2Delimiter);
    edit("txtHiRDelimiter", u"HiRDB"_s, &TkrOption::HiRDelimiter);
    edit("txtSfwDelimiter", u"Symfoware"_s, &TkrOption::SfwDelimiter);
    dl->addWidget(new QLabel(u"※物理DBには反映されません"_s, delim));
    l->addWidget(delim);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(u"この設定は、新たにモデルを作成した際の初期値となります。"_s, page));
    btnModelDB = new QPushButton(u"現在のモデルを設定変更"_s, page);
    btnModelDB->setObjectName(u"btnModelDB"_s);
    connect(btnModelDB, &QPushButton::clicked, this, [this] {
        if (ModelProperties)
            ModelProperties(FMain, 2);
    });
    bottom->addWidget(btnModelDB);
    l->addLayout(bottom);

    BindIndex(cmbDatabaseType, &TkrOption::DatabaseType);
    TfraDBOption *f = fraDBOption;
    // The first half shows kind, text and name-table choice for tables and columns. The second
    // half works backwards and derives from the chosen entry where name and definition come from.
    FBindings.push_back(
        {[f](const TkrOption &o) {
             f->cmbEntityDefine->setCurrentIndex(TableCommentIndex(o.TabCommentType));
             f->txtEntityDefine->setText(o.TabCommentStr);
             f->cmbAttrDefine->setCurrentIndex(int(o.ColCommentType));
             f->txtAttrDefine->setText(o.ColCommentStr);
             f->chkEntityNameTable->setChecked(o.EntityNameType == ntNameTable);
             f->chkAttrNameTable->setChecked(o.AttrNameType == ntNameTable);
         },
         [f](TkrOption &o) {
             // A kind with no selection keeps the stored kind and sources.
             const int tab = f->cmbEntityDefine->currentIndex();
             if (tab >= 0) {
                 // The kind stored so far goes in as well, so TableCommentKind can take it into
                 // account. Columns need no such step, as their index is the kind itself.
                 o.TabCommentType = TableCommentKind(tab, o.TabCommentType);
                 // Entry 0 takes the name source from the check box. Entries 1 to 3 set it to
                 // ntComment and differ in the definition: 3 gives dtCommentStr, 1 and 2 give
                 // dtCommentCR. A higher entry changes the kind alone and leaves both sources as
                 // they were stored.
                 if (tab == 0) {
                     o.EntityNameType = f->chkEntityNameTable->isChecked() ? ntNameTable : ntPhysicalName;
                     o.EntityDefType = dtComment;
                 } else if (tab <= 3) {
                     o.EntityNameType = ntComment;
                     o.EntityDefType = tab == 3 ? dtCommentStr : dtCommentCR;
                 }
             }
             // Stored whatever the selection is, so the text is not lost while another kind is
             // chosen.
             o.TabCommentStr = f->txtEntityDefine->text();
             const int col = f->cmbAttrDefine->currentIndex();
             if (col >= 0) {
                 o.ColCommentType = TkrCommentType(col);
                 // Follows the same scheme as the table comment, with one more case: entry 6 sets
                 // both sources to none. Entries 4 and 5 leave the sources as stored.
                 if (col == 0) {
                     o.AttrNameType = f->chkAttrNameTable->isChecked() ? ntNameTable : ntPhysicalName;
                     o.AttrDefType = dtComment;
                 } else if (col <= 3) {
                     o.AttrNameType = ntComment;
                     o.AttrDefType = col == 3 ? dtCommentStr : dtCommentCR;
                 } else if (col == 6) {
                     o.AttrNameType = ntNone;
                     o.AttrDefType = dtNone;
                 }
             }
             o.ColCommentStr = f->txtAttrDefine->text();
         }});
    // Pairs the frame's remaining check boxes with their options. A box that is added to the frame
    // but not listed here would be neither filled nor saved by this dialog.
    const std::pair<QCheckBox *, bool TkrOption::*> boxes[] = {
        {f->chkInferDomain, &TkrOption::InferDomain},
        {f->chkInferPK, &TkrOption::InferPK},
        {f->chkInferFKIndex, &TkrOption::InferFKIndex},
        {f->chkInferFKName, &TkrOption::InferFKName},
        {f->chkPK, &TkrOption::ShowPK},
        {f->chkFK, &TkrOption::ShowFK},
        {f->chkAK, &TkrOption::ShowAK},
        {f->chkExtent, &TkrOption::ShowExtent},
        {f->chkExtentPct, &TkrOption::ShowExtentPct},
        {f->chkExtentTrn, &TkrOption::ShowExtentTrn},
        {f->chkExtentTBS, &TkrOption::ShowExtentTBS},
        {f->chkExtentStorage, &TkrOption::ShowExtentStorage},
        {f->chkExtentCacheLog, &TkrOption::ShowExtentCacheLog},
        {f->chkDQuote, &TkrOption::DQuote},
        {f->chkDropSQL, &TkrOption::DropSQL},
        {f->chkSchema, &TkrOption::ShowSchema},
        {f->chkPrePostSQL, &TkrOption::PrePostSQL},
        {f->chkCreateTBS, &TkrOption::CreateTBS},
    };
    for (const auto &[box, field] : boxes)
        BindCheck(box, field);
    return page;
}

// Builds one entry per path from a table. Folders and files look alike but differ in the dialog
// that the button opens and in how the text is written back.
QWidget *TfrmOption::BuildFolderPage()
{
    auto *page = new QWidget;
    auto *g = new QGridLayout(page);
    const QFont fixed(u"ＭＳ ゴシック"_s);
    const QString tables = u"XMLファイル(*.xml);;KR/ERモデル(*.zev);;テキスト(タブ区切り)(*.txt);;"
                           u"CSV(カンマ区切り)(*.csv);;すべてのファイル(*)"_s;
    // A null fileTitle marks a folder; any other value makes the entry a file and serves as the
    // title of its dialog.
    struct Row
    {
        const char *edit;
        const char16_t *label;
        QString TkrOption::*field;
        const char16_t *fileTitle; // null for a folder
    };
    const Row rows[] = {
        {"txtERDFolder", u"ERD出力先フォルダ", &TkrOption::ERDFolder, nullptr},
        {"txtScriptFolder", u"スクリプト出力先フォルダ", &TkrOption::ScriptFolder, nullptr},
        {"txtReportFolder",
         u"レポート定義保存フォルダ (移行する場合は、本フォルダの内容物をコピーしてください。)",
         &TkrOption::ReportFolder, nullptr},
        {"txtTempFolder", u"作業フォルダ", &TkrOption::TempFolder, nullptr},
        {"txtHistoryFolder", u"保存履歴管理フォルダ", &TkrOption::HistoryFolder, nullptr},
        {"txtDefTypeTable", u"データ型テーブルのデフォルト", &TkrOption::DefTypeTable,
         u"データ型テーブルの選択"},
        {"txtDefNameTable", u"論理名変換テーブルのデフォルト", &TkrOption::DefNameTable,
         u"論理名変換テーブルの選択"},
        {"txtDefStyle", u"基本色情報のデフォルト", &TkrOption::DefStyle, u"基本色情報の選択"},
    };
    // Counts grid rows, of which each entry uses two: the label above, the edit and button below.
    // The third entry has its label in row 4 and its edit in row 5.
    int r = 0;
    for (const Row &row : rows) {
        auto *e = new QLineEdit(page);
        e->setObjectName(QString::fromLatin1(row.edit));
        e->setFont(fixed);
        e->setStyleSheet(QString::fromLatin1(kEditColor));
        auto *browse = new QToolButton(page);
        browse->setText(u"..."_s);
        // Swaps the three-letter prefix, so txtERDFolder gets a button named btnERDFolder.
        browse->setObjectName(u"btn"_s + QString::fromLatin1(row.edit).mid(3));
        g->addWidget(new QLabel(QString::fromUtf16(row.label), page), r++, 0, 1, 2);
        g->addWidget(e, r, 0);
        g->addWidget(browse, r++, 1);
        // A copy of the member pointer that the lambdas can take by value; the table it comes from
        // ends with this method.
        QString TkrOption::*field = row.field;
        if (!row.fileTitle) {
            FFolders << e;
            connect(browse, &QToolButton::clicked, this, [this, e] {
                const QString chosen = FolderDialog(this, e->text());
                // Cancelling gives an empty path, which must not wipe the edit.
                if (!chosen.isEmpty())
                    e->setText(chosen);
            });
            FBindings.push_back({[e, field](const TkrOption &o) { e->setText(o.*field); },
                                 [e, field](TkrOption &o) {
                                     // An emptied edit means the default, as an empty stored value does.
                                     o.*field = NormalizeFolder(e->text(), DefaultOptions().*field);
                                 }});
        } else {
            const QString title = QString::fromUtf16(row.fileTitle);
            // Tells the entries apart by their option field: the style file offers no text or CSV
            // formats, the two tables do.
            const QString filter = field == &TkrOption::DefStyle
                                       ? u"XMLファイル(*.xml);;KR/ERモデル(*.zev);;すべてのファイル(*)"_s
                                       : tables;
            // Title and filter are captured by value, since both are gone by the time the button
            // is clicked.
            connect(browse, &QToolButton::clicked, this, [this, e, title, filter] {
                const QString chosen = FileDialog(this, title, filter, e->text());
                if (!chosen.isEmpty())
                    e->setText(chosen);
            });
            BindText(e, field);
        }
    }
    // After the loop r is the first unused row. Stretching it pushes the entries to the top of the
    // page.
    g->setRowStretch(r, 1);
    return page;
}

QWidget *TfrmOption::BuildOtherPage()
{
    auto *page = new QWidget;
    auto *l = new QVBoxLayout(page);
    QCheckBox *check =
        Check("chkCheckInternet", u"Krerano起動時にインターネットに接続可能かチェックする"_s, page);
    l->addWidget(check);
    l->addWidget(
        new QLabel(u"チェックすると起動時にインターネットに接続してERミラの更新状況を確認できます"_s, page));
    l->addStretch();
    BindCheck(check, &TkrOption::CheckInternet);
    return page;
}

// Shows name and value pairs in a grid whose last row is kept empty for typing. FillCustom and
// StoreCustom move the contents from and to the registry; no binding is involved.
QWidget *TfrmOption::BuildCustomPage()
{
    auto *page = new QWidget;
    auto *l = new QVBoxLayout(page);
    l->addWidget(new QLabel(
        u"アプリケーションへの追加パラメータを入力します ( 設定は次回起動時より有効 ) 。"_s, page));
    auto *bold = new QLabel(u"通常使用時には、パラメータを入力する必要はありません。"_s, page);
    QFont f = bold->font();
    f.setBold(true);
    bold->setFont(f);
    l->addWidget(bold);
    auto *bar = new QToolBar(page);
    QAction *add = bar->addAction(u"追加"_s);
    add->setObjectName(u"btnAdd"_s);
    SetActionImage(add, imgAdd);
    QAction *del = bar->addAction(u"削除"_s);
    del->setObjectName(u"btnDelete"_s);
    SetActionImage(del, imgRemove);
    l->addWidget(bar);
    grdCustom = new QTableWidget(1, 2, page);
    grdCustom->setObjectName(u"grdCustom"_s);
    grdCustom->setHorizontalHeaderLabels({u"パラメータ"_s, u"値"_s});
    grdCustom->horizontalHeader()->setStretchLastSection(true);
    l->addWidget(grdCustom);
    // Names are upper case; typing into the last row opens a new empty one.
    connect(grdCustom, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        // Setting the text sends itemChanged again, but the nested call finds the name in upper
        // case and goes on to the row test. With "ab" typed in row 0 of a single row, the nested
        // call adds row 1; the outer call then sees that row 0 is no longer the last, so just one
        // row is added.
        if (item->column() == 0 && item->text() != item->text().toUpper())
            item->setText(item->text().toUpper());
        if (item->row() == grdCustom->rowCount() - 1 && !item->text().isEmpty())
            grdCustom->insertRow(grdCustom->rowCount());
    });
    connect(add, &QAction::triggered, this, [this] {
        // Without a current cell currentRow is -1, and the new row then goes to the top. Otherwise
        // it goes above the current row.
        const int row = std::max(0, grdCustom->currentRow());
        grdCustom->insertRow(row);
        grdCustom->setCurrentCell(row, 0);
    });
    connect(del, &QAction::triggered, this, [this] {
        const int row = grdCustom->currentRow();
        // The last row cannot be deleted, because it is the empty one in which the next parameter
        // is typed.
        if (row >= 0 && row < grdCustom->rowCount() - 1)
            grdCustom->removeRow(row);
    });
    return page;
}

void TfrmOption::FillCustom()
{
    TkrRegistry reg;
    // When the key cannot be opened, the grid keeps the single empty row it was created with.
    if (!reg.OpenKey(kCustomKey, false))
        return;
    QStringList names = reg.GetValueNames();
    names.sort();
    // Filling the grid would otherwise trigger the itemChanged handler, which is there for typing
    // and would turn stored names into upper case.
    const QSignalBlocker block(grdCustom);
    grdCustom->clearContents();
    // One row more than there are names: three parameters give four rows, the last one empty.
    grdCustom->setRowCount(int(names.size()) + 1);
    for (int i = 0; i < names.size(); ++i) {
        grdCustom->setItem(i, 0, new QTableWidgetItem(names[i]));
        grdCustom->setItem(i, 1, new QTableWidgetItem(reg.GetStoredString(names[i], QString())));
    }
}

// Rewrites all parameters from the grid. It runs as part of SetValues, so a cancelled dialog
// leaves the registry values alone.
void TfrmOption::StoreCustom()
{
    TkrRegistry reg;
    // Removing the key first is what makes parameters vanish that were deleted or renamed in the
    // grid; writing alone would leave their old values behind.
    reg.DeleteKey(kCustomKey);
    if (!reg.OpenKey(kCustomKey, true))
        return;
    for (int i = 0; i < grdCustom->rowCount(); ++i) {
        const QTableWidgetItem *name = grdCustom->item(i, 0);
        const QTableWidgetItem *value = grdCustom->item(i, 1);
        // A cell that was never filled has no item, hence the null tests. Rows with just a name or
        // just a value are dropped. When a name occurs twice, the later row overwrites the earlier
        // one.
        if (name && value && !name->text().isEmpty() && !value->text().isEmpty())
            reg.WriteString(name->text().trimmed(), value->text());
    }
    reg.CloseKey();
}

// A caption as the menu shows it: "&" marks the access key and is not
// drawn, "&&" is one "&".
static QString WithoutAccessMark(const QString &caption)
{
    QString out;
    out.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // Skips the mark and copies the character after it unseen, so a doubled mark leaves one.
        // "A&&B(&F)" becomes "A&B(F)". A mark at the very end has nothing to skip to and is copied
        // as it is.
        if (caption[i] == u'&' && i + 1 < caption.size())
            ++i;
        out += caption[i];
    }
    return out;
}

// Fills the tree with a node per menu and a row per command. The key texts come from the actions
// themselves and not from gOption, so they show what is in force now.
void TfrmOption::FillShortcuts()
{
    // Holds back repainting until the tree is complete; it must be switched on again at the end.
    lstShortCut->setUpdatesEnabled(false);
    lstShortCut->clear();
    for (const ShortcutCategory &c : ShortcutCategories()) {
        TkrTreeNode *parent = lstShortCut->AddChild(nullptr, QString::fromUtf16(c.caption));
        for (const char *name : c.actions) {
            auto *a = FOwner ? FOwner->findChild<QAction *>(QString::fromLatin1(name)) : nullptr;
            // A command the window does not have gets no row. SetValues then leaves its stored
            // shortcut untouched.
            if (!a)
                continue;
            TkrTreeNode *row = lstShortCut->AddChild(parent, WithoutAccessMark(a->text()));
            // Keeps the action with its row, which lets RowAction find it again without searching
            // by name.
            row->setData(0, Qt::UserRole, QVariant::fromValue<QObject *>(a));
            // The portable form does not depend on the language of the system, so texts such as
            // "Ctrl+S" can be compared and parsed back.
            SetKeyText(row, a->shortcut().toString(QKeySequence::PortableText));
        }
    }
    lstShortCut->expandAll();
    lstShortCut->setUpdatesEnabled(true);
}

// Loads the dialog from gOption, the window's actions and the registry. It changes none of them.
void TfrmOption::GetValues()
{
    for (const Binding &b : FBindings)
        b.get(gOption);
    // Follows the bindings, so that the frame already holds the stored selections when it updates
    // its controls.
    fraDBOption->UpdateEnabled();
    FillShortcuts();
    FillCustom();
}

// Applies the dialog in a fixed order: options, actions, shortcut array, custom parameters,
// saving, open windows. Returns whether saving worked.
bool TfrmOption::SetValues()
{
    // This value and the next must be taken before the bindings run. Afterwards gOption holds the
    // new state and no change could be detected.
    const bool showAttrChanged = chkShowAttr->isChecked() != gOption.ShowAttr;
    const bool oldRelShow = gOption.RelShowMode;
    for (const Binding &b : FBindings)
        b.set(gOption);

    QHash<QString, QAction *> byName;
    for (int i = 0; i < lstShortCut->topLevelItemCount(); ++i) {
        QTreeWidgetItem *category = lstShortCut->topLevelItem(i);
        for (int j = 0; j < category->childCount(); ++j)
            if (QAction *a = RowAction(category->child(j))) {
                // Takes effect in the running program at once. A cleared row has an empty text,
                // which gives an empty sequence and so removes the shortcut.
                a->setShortcut(
                    QKeySequence::fromString(KeyText(category->child(j)), QKeySequence::PortableText));
                byName.insert(a->objectName(), a);
            }
    }
    // Carries the shortcuts over into the array that is saved, with kShortcutDefs giving the slot
    // of each action. A slot whose action had no row keeps its value.
    for (int i = 0; i < kShortcutCount; ++i)
        if (QAction *a = byName.value(QString::fromLatin1(kShortcutDefs[i].actionName)))
            gOption.Shortcuts[i] = a->shortcut();

    StoreCustom();
    const bool saved = SaveOptions();
    // A failed save is reported but not undone: gOption and the actions already have the new
    // values, and the windows are updated with them below.
    if (!saved && gRegistry)
        MsgBox(gRegistry->SaveErrorMessage(), MB_OK | MB_ICONERROR);
    ApplyToWindows(showAttrChanged);
    // Refreshes the shown model just when this option changed, since most uses of the dialog leave
    // it alone.
    if (FMain && oldRelShow != gOption.RelShowMode)
        FMain->RefreshShownModel();
    return saved;
}

void TfrmOption::ApplyToWindows(bool showAttrChanged)
{
    if (!FMain)
        return;
    // Squaring makes the step grow faster towards the upper end: 2 gives 4, 5 gives 25, 12 gives
    // 144. The lower bound of 1 keeps scrolling possible if the stored size is 0.
    const int step = std::max(1, gOption.ScrollSize * gOption.ScrollSize);
    for (TfrmERD *w : FMain->ModelWindows()) {
        // The trees are rebuilt just when the display of attributes was switched, while the scroll
        // steps are set every time.
        if (showAttrChanged)
            w->SetTreeAll();
        // A model window may contain more than one canvas, so each one found below it gets the new
        // step.
        for (TkrModelViewWidget *canvas : w->findChildren<TkrModelViewWidget *>()) {
            canvas->horizontalScrollBar()->setSingleStep(step);
            canvas->verticalScrollBar()->setSingleStep(step);
        }
    }
}

// Assigns the pressed key to the current row. This changes just the text in the tree; the action
// gets its shortcut in SetValues.
void TfrmOption::ShortcutKey(int key, Qt::KeyboardModifiers modifiers)
{
    QTreeWidgetItem *row = lstShortCut->currentItem();
    // Stops here for category rows and when no row is current.
    if (!RowAction(row))
        return;
    // Space clears the shortcut, whichever modifiers are held, and therefore cannot be assigned
    // itself.
    if (key == Qt::Key_Space) {
        SetKeyText(row, QString());
        return;
    }
    if (!((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z)))
        return;
    // Drops modifiers such as the keypad flag, which would otherwise give a digit from the number
    // pad a different text from the same digit in the top row.
    modifiers &= Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    // A letter or digit alone or with Shift is ordinary typing, and as a shortcut it would get in
    // the way of text input. Ctrl or Alt has to be part of the combination.
    if (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier)
        return;
    const QString text =
        QKeySequence(QKeyCombination(modifiers, Qt::Key(key))).toString(QKeySequence::PortableText);
    // Compares the new text with the rows of all categories, including changes made in this dialog
    // that are not applied yet. Commands without a row are not covered.
    for (int i = 0; i < lstShortCut->topLevelItemCount(); ++i) {
        QTreeWidgetItem *category = lstShortCut->topLevelItem(i);
        for (int j = 0; j < category->childCount(); ++j) {
            QTreeWidgetItem *other = category->child(j);
            // The row itself is left out, so pressing its present shortcut again raises no
            // message.
            if (other != row && KeyText(other) == text) {
                MsgBoxFmt(u"同じ%sが既に存在しています。"_s, {u"ショートカット"_s},
                          MB_OK | MB_ICONEXCLAMATION);
                // Leaves without a change: the current row keeps its old shortcut and the other
                // row is not robbed of its own.
                return;
            }
        }
    }
    SetKeyText(row, text);
}

// Catches letters, digits and space in the shortcut tree. Other keys, such as the arrows and Tab,
// go on to the normal handling, so the list can still be operated by keyboard.
bool TfrmOption::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lstShortCut && event->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(event);
        const int key = k->key();
        if (key == Qt::Key_Space || (key >= Qt::Key_0 && key <= Qt::Key_9) ||
            (key >= Qt::Key_A && key <= Qt::Key_Z)) {
            ShortcutKey(key, k->modifiers());
            // The key counts as handled even when ShortcutKey refused it. A plain letter thus does
            // nothing, rather than moving the selection in the tree.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Returns true when the dialog was confirmed. That says nothing about saving, whose result is not
// passed on from SetValues.
bool TfrmOption::ShowWindow(TfrmMain *main)
{
    TfrmOption dlg(main, main);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    dlg.SetValues();
    return true;
}
