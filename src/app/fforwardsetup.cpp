/*
 * Builds the dialog that turns the open model into a database script and then runs it, previews it
 * or writes it to files. Ticked list rows become a TkrForwardSelection, while the option widgets
 * are copied to and from the model's DBOption, so SaveOptions has to run before a script is made.
 * Running goes through RunPath, which logs on, refreshes the stored server version, makes the
 * script unless a previewed one is handed in, and opens the execution window. The constructor
 * works in a fixed order: widgets, signals, columns, rows, saved layout, options. Window layout
 * and column widths live in the registry, apart from the model.
 */
#include "app/fforwardsetup.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/ferd.h"
#include "app/fmain.h"
#include "app/forwardgui.h"
#include "app/frename.h"
#include "app/fsqlexec.h"
#include "app/fsqlpreview.h"
#include "common/kroption.h"
#include "common/krreg.h"
#include "common/krutils.h"
#include "common/sqltext.h"
#include "controls/formgeometry.h"
#include "controls/krcomctrls.h"
#include "controls/krhhelp.h"
#include "controls/krimagelist.h"
#include "controls/krstdctl.h"
#include "db/dbmodule.h"
#include "db/doracle.h"
#include "db/dpgs.h"
#include "diagram/model.h"
#include "diagram/modelview.h"
#include "forward/forwardconnect.h"
#include "model/dbmapping.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/source.h"
#include "model/view.h"
#include "model/waitcursor.h"
#include "platform/abort.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

namespace {

const QString kForwardSetupLayoutKey = u"GUI\\FORWARDSETUP"_s;
// Starts at 1 so that a row without a kind, whose role reads back as 0, matches no case in
// Selection. The values also index the type captions in RefreshList.
enum RowKind { rkTable = 1, rkView, rkProc, rkFunc };
// Both roles sit on column 0 of a row: the object's address and the RowKind that tells which class
// to cast it back to.
constexpr int kObjRole = Qt::UserRole;
constexpr int kKindRole = Qt::UserRole + 1;

constexpr int kMapColorRole = Qt::UserRole + 2; // on the DB-mapping cell: the mapping's background

// Column comment kinds by button position: "セットしない" stands fifth.
constexpr int kAttrKinds[] = {0, 1, 2, 3, 6, 4, 5};

// Sub-item cells of a list with a DB-mapping column: text 4 pixels in; a
// mapped cell shows the mapping's colour in a square framed in the text colour.
class TkrMappingCellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Draws in three steps: the cell without its text, then the mapping square if the cell carries
    // a colour, then the text in what room is left.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Column 0 holds the tick box, so it stays with the standard painting.
        if (index.column() == 0) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        QColor fore;
        const QString text = DrawCellWithoutText(painter, opt, &fore);
        int left = 4;
        painter->save();
        if (const QVariant swatch = index.data(kMapColorRole); swatch.isValid()) {
            // The 13 pixel square is centred in the row: a row 21 high leaves (21 - 13) / 2 = 4
            // pixels above it. It starts 4 pixels in and ends at 17, so text at 19 clears it by 2.
            const QRect box(opt.rect.left() + 4, opt.rect.top() + (opt.rect.height() - 13) / 2, 13, 13);
            PaintMappingSquare(painter, box, fore, swatch.value<QColor>());
            left = 19;
        }
        const QRect r = opt.rect.adjusted(left, 0, -2, 0);
        painter->setPen(fore);
        // The text is shortened to the width of the rectangle it is drawn in, so a long definition
        // ends in an ellipsis instead of being cut off.
        painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          opt.fontMetrics.elidedText(text, Qt::ElideRight, r.width()));
        painter->restore();
    }
};

} // namespace

// When set, this takes the place of the system file dialog for the insert file. It gets the
// current path and returns the chosen one, or an empty string to keep what is there.
std::function<QString(QWidget *, const QString &)> TfrmForwardSetup::InsertFileDialog;

// The owner must be non-null and have a model, because the instance is read from it in the
// initialiser list; ShowWindow checks the owner first.
TfrmForwardSetup::TfrmForwardSetup(TfrmERD *owner)
    : QDialog(owner)
    , FOwner(owner)
    , FModel(owner->Model()->Instance())
{
    setObjectName(u"frmForwardSetup"_s);
    setWindowTitle(u"フォワードエンジニアリング"_s);
    setWindowIcon(MainImage(49));
    resize(760, 520);
    auto *layout = new QVBoxLayout(this);
    pagSetup = new QTabWidget(this);
    pagSetup->setObjectName(u"pagSetup"_s);
    layout->addWidget(pagSetup, 1);

    // Page "選択".
    auto *select = new QWidget(pagSetup);
    auto *sl = new QVBoxLayout(select);
    lstObject = new TkrListView(select);
    lstObject->setObjectName(u"lstObject"_s);
    lstObject->setRootIsDecorated(false);
    lstObject->setSelectionMode(QAbstractItemView::ExtendedSelection);
    sl->addWidget(lstObject, 1);
    // Lets eventFilter see the list's key presses before the list handles them.
    lstObject->installEventFilter(this);
    auto *boxes = new QHBoxLayout;
    chkPrc = new QCheckBox(u"プロシージャ"_s, select);
    chkPrc->setObjectName(u"chkPrc"_s);
    chkFnc = new QCheckBox(u"ファンクション"_s, select);
    chkFnc->setObjectName(u"chkFnc"_s);
    chkTrg = new QCheckBox(u"トリガー"_s, select);
    chkTrg->setObjectName(u"chkTrg"_s);
    lblDBMapping = new QLabel(u"DBマッピング"_s, select);
    cmbDBMapping = new QComboBox(select);
    cmbDBMapping->setObjectName(u"cmbDBMapping"_s);
    cmbDBMapping->setMaxVisibleItems(20);
    for (QWidget *w : std::initializer_list<QWidget *>{chkPrc, chkFnc, chkTrg, lblDBMapping, cmbDBMapping})
        boxes->addWidget(w);
    boxes->addStretch();
    QPushButton *all = AddNamedButton(this, boxes, "btnSelectAll", u"全て選択"_s);
    QPushButton *none = AddNamedButton(this, boxes, "btnClearAll", u"全て選択解除"_s);
    QPushButton *rename = AddNamedButton(this, boxes, "btnRename", u"オブジェクト名一括変換"_s);
    sl->addLayout(boxes);
    pagSetup->addTab(select, u"選択"_s);

    // Page "オプション".
    auto *opt = new QWidget(pagSetup);
    auto *og = new QGridLayout(opt);
    // Builds one comment group: radio buttons on top, a separator field below. The button group,
    // the field and its label go back through the reference parameters into the members, which
    // LoadOptions, SaveOptions and UpdateEnabled use later.
    auto radioGroup = [&](const QString &title, const char *prefix, const QStringList &captions,
                          const QList<int> &ids, QButtonGroup *&group, QLineEdit *&sep, QLabel *&sepLabel,
                          const char *sepName) {
        auto *box = new QGroupBox(title, opt);
        auto *v = new QVBoxLayout(box);
        group = new QButtonGroup(this);
        for (int i = 0; i < captions.size(); ++i) {
            auto *r = new QRadioButton(captions[i], box);
            // The object name carries the button's position, the group its id, and the two can
            // differ: the column button named rdoAttrDefine4 has id 6.
            r->setObjectName(QString::fromLatin1(prefix) + QString::number(i));
            group->addButton(r, ids[i]);
            v->addWidget(r);
        }
        auto *row = new QHBoxLayout;
        sepLabel = new QLabel(u"区切り文字"_s, box);
        sep = new QLineEdit(box);
        sep->setObjectName(QString::fromLatin1(sepName));
        row->addWidget(sepLabel);
        row->addWidget(sep);
        v->addLayout(row);
        return box;
    };
    og->addWidget(radioGroup(u" テーブルコメントの設定方法 "_s, "rdoEntityDefine",
                             {u"定義情報をセット"_s, u"論理名をセット"_s, u"論理名と定義情報をセット(改行コード区切り)"_s,
                              u"論理名と定義情報をセット(区切り文字指定)"_s, u"セットしない"_s},
                             {0, 1, 2, 3, kTableCommentNoneIndex}, grpEntityDefine, txtEntityDefine, lblEntityDefine, "txtEntityDefine"),
                  0, 0);
    // The ids are the stored comment kinds, so checkedId can be cast straight to TkrCommentType.
    // The sixth button, for example, has id 4 and the seventh id 5.
    QList<int> attrIds(std::begin(kAttrKinds), std::end(kAttrKinds));
    og->addWidget(radioGroup(u" カラムコメントの設定方法 "_s, "rdoAttrDefine",
                             {u"定義情報をセット"_s, u"論理名をセット"_s, u"論理名と定義情報をセット(改行コード区切り)"_s,
                              u"論理名と定義情報をセット(区切り文字指定)"_s, u"セットしない"_s,
                              u"論理名とコード定義情報をセット(改行コード区切り)"_s,
                              u"論理名とコード定義情報をセット(区切り文字指定)"_s},
                             attrIds, grpAttrDefine, txtAttrDefine, lblAttrDefine, "txtAttrDefine"),
                  0, 1);
    auto check = [&](QWidget *parent, const char *name, const QString &caption) {
        auto *c = new QCheckBox(caption, parent);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };
    auto *idx = new QGroupBox(u" インデックスの出力 "_s, opt);
    auto *iv = new QVBoxLayout(idx);
    chkPK = check(idx, "chkPK", u"主キー(PK)"_s);
    chkFK = check(idx, "chkFK", u"外部キー(FK)"_s);
    chkAK = check(idx, "chkAK", u"索引"_s);
    iv->addWidget(chkPK);
    iv->addWidget(chkFK);
    iv->addWidget(chkAK);
    og->addWidget(idx, 1, 0);
    auto *other = new QWidget(opt);
    auto *ov = new QVBoxLayout(other);
    chkExtent = check(other, "chkExtent", u"エクステント情報の出力"_s);
    ov->addWidget(chkExtent);
    grpExtent = new QGroupBox(other);
    auto *ev = new QHBoxLayout(grpExtent);
    chkExtentPct = check(grpExtent, "chkExtentPct", u"PCTFREE/USED"_s);
    chkExtentTrn = check(grpExtent, "chkExtentTrn", u"INI/MAXTRANS"_s);
    chkExtentTBS = check(grpExtent, "chkExtentTBS", u"TABLESPACE"_s);
    chkExtentStorage = check(grpExtent, "chkExtentStorage", u"STORAGE"_s);
    chkExtentCacheLog = check(grpExtent, "chkExtentCacheLog", u"CACHE/LOG"_s);
    for (QCheckBox *c : {chkExtentPct, chkExtentTrn, chkExtentTBS, chkExtentStorage, chkExtentCacheLog})
        ev->addWidget(c);
    ov->addWidget(grpExtent);
    chkDQuote = check(other, "chkDQuote", u"名前を引用符で囲む"_s);
    chkDropSQL = check(other, "chkDropSQL", u"DROP文を出力する"_s);
    chkSchema = check(other, "chkSchema", u"オブジェクト名にスキーマ名を付加する"_s);
    chkPrePostSQL = check(other, "chkPrePostSQL", u"プリ / ポスト SQL を出力する"_s);
    chkCreateTBS = check(other, "chkCreateTBS", u"表領域の CREATE 文を出力する"_s);
    chkInsertexec = check(other, "chkInsertexec", u"同時にInsert文を実行する"_s);
    for (QCheckBox *c : {chkDQuote, chkDropSQL, chkSchema, chkPrePostSQL, chkCreateTBS, chkInsertexec})
        ov->addWidget(c);
    auto *ins = new QHBoxLayout;
    ins->addWidget(new QLabel(u"取込ファイル"_s, other));
    txtInsertexec = new QLineEdit(other);
    txtInsertexec->setObjectName(u"txtInsertexec"_s);
    ins->addWidget(txtInsertexec, 1);
    btnInsertexec = AddNamedButton(this, ins, "btnInsertexec", u"..."_s);
    ov->addLayout(ins);
    auto *out = new QGroupBox(u"SQL出力"_s, other);
    auto *outv = new QVBoxLayout(out);
    chkSQLOutPut = check(out, "chkSQLOutPut", u"オブジェクトごとにファイルを分ける"_s);
    outv->addWidget(chkSQLOutPut);
    ov->addWidget(out);
    og->addWidget(other, 1, 1);
    pagSetup->addTab(opt, u"オプション"_s);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton *ok = AddNamedButton(this, buttons, "btnOK", u"生成(&G)"_s);
    QPushButton *save = AddNamedButton(this, buttons, "btnSave", u"&SQL出力"_s);
    QPushButton *preview = AddNamedButton(this, buttons, "btnPreview", u"プレビュー"_s);
    QPushButton *cancel = AddNamedButton(this, buttons, "btnCancel", u"キャンセル"_s);
    SetFormHelp(this, AddNamedButton(this, buttons, "btnHelp", u"ヘルプ"_s), 12800);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &TfrmForwardSetup::actOkExecute);
    connect(save, &QPushButton::clicked, this, &TfrmForwardSetup::actSaveExecute);
    connect(preview, &QPushButton::clicked, this, &TfrmForwardSetup::actPreviewExecute);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(all, &QPushButton::clicked, this, [this] { SetAllChecked(true); });
    connect(none, &QPushButton::clicked, this, [this] { SetAllChecked(false); });
    connect(rename, &QPushButton::clicked, this, &TfrmForwardSetup::btnRenameClick);
    // Each of these filters rebuilds the whole list, which ticks every row again.
    connect(chkPrc, &QCheckBox::toggled, this, &TfrmForwardSetup::RefreshList);
    connect(chkFnc, &QCheckBox::toggled, this, &TfrmForwardSetup::RefreshList);
    connect(cmbDBMapping, &QComboBox::currentIndexChanged, this, &TfrmForwardSetup::RefreshList);
    connect(chkTrg, &QCheckBox::toggled, this, [](bool on) {
        if (frmMain)
            frmMain->flgTrgForward = on;
    });
    // Changing the choice toggles two buttons, the old one off and the new one on, so
    // UpdateEnabled runs twice. That does no harm, since it works only from the current state.
    for (QAbstractButton *b : grpEntityDefine->buttons())
        connect(b, &QAbstractButton::toggled, this, &TfrmForwardSetup::UpdateEnabled);
    for (QAbstractButton *b : grpAttrDefine->buttons())
        connect(b, &QAbstractButton::toggled, this, &TfrmForwardSetup::UpdateEnabled);
    connect(chkExtent, &QCheckBox::toggled, this, &TfrmForwardSetup::UpdateEnabled);
    connect(chkInsertexec, &QCheckBox::toggled, this, &TfrmForwardSetup::UpdateEnabled);
    connect(btnInsertexec, &QPushButton::clicked, this, [this] {
        QString chosen;
        if (InsertFileDialog) {
            chosen = InsertFileDialog(this, txtInsertexec->text());
        } else {
            chosen = QFileDialog::getOpenFileName(this, u"インサート文の選択"_s, txtInsertexec->text(),
                                                  u"SQLファイル(*.sql);;テキスト(タブ区切り)(*.txt);;すべてのファイル(*)"_s);
        }
        // A cancelled dialog gives an empty string, and the path already entered stays.
        if (!chosen.isEmpty())
            txtInsertexec->setText(chosen);
    });

    // Opening.
    if (frmMain)
        frmMain->flgTrgForward = false;
    const TkrDatabaseType type = FModel->DBOption.DBType;
    // Must be known before SetColumns and the delegate below, which both depend on whether there
    // is a mapping column.
    FMultiDB = IsSQLServerMultiDB(type, FModel->DBOption.DBMulti);
    // Adding the first item changes the current index and would start RefreshList before
    // SetColumns has fixed the column positions.
    cmbDBMapping->blockSignals(true);
    // The entry for everything carries 0, which RefreshList passes on as the mapping to filter by.
    cmbDBMapping->addItem(u"(全て)"_s, qint64(0));
    for (TkrDBMapping *d : FModel->DBMappings())
        cmbDBMapping->addItem(d->Name(), d->ID());
    cmbDBMapping->setCurrentIndex(0);
    cmbDBMapping->blockSignals(false);
    lblDBMapping->setVisible(FMultiDB);
    cmbDBMapping->setVisible(FMultiDB);
    // Procedures need PostgreSQL 11 or Postgres Plus.
    if (TdmPostgreSQL &pg = dmPostgreSQL(); pg.Connected()) {
        const int version = pg.GetDBVersion(0); // also tells Postgres Plus
        // The version is compared as one number: 100005 hides the box, 110000 shows it. Without a
        // connection the box stays on offer.
        chkPrc->setHidden(!pg.bPostgresPlus() && version < 110000);
    }
    if (FMultiDB)
        lstObject->setItemDelegate(new TkrMappingCellDelegate(lstObject));
    // The order matters: RefreshList writes to the column positions set here, and LoadLayout
    // replaces the default widths with the stored ones, which needs the columns to exist.
    SetColumns();
    RefreshList();
    LoadLayout();
    pagSetup->setCurrentIndex(0);
    chkInsertexec->setChecked(false);
    LoadOptions();
    // Needed even after LoadOptions, because a box set to the state it already has sends no
    // toggled signal.
    UpdateEnabled();
}

TfrmForwardSetup::~TfrmForwardSetup() = default;

// The event is passed on after the ticks are changed, so the list still does its own handling of
// the same key.
bool TfrmForwardSetup::eventFilter(QObject *watched, QEvent *event)
{
    // Space ticks every selected row; the list itself toggles the current one.
    if (watched == lstObject)
        ToggleSelectedTicks(lstObject, event);
    return QDialog::eventFilter(watched, event);
}

// Lays out the columns for the database type and records where each one stands. Headers, widths
// and the positions at the end have to be changed together.
void TfrmForwardSetup::SetColumns()
{
    const TkrDatabaseType type = FModel->DBOption.DBType;
    QStringList headers{u"エンティティ名"_s, u"テーブル名"_s, u"スキーマ"_s};
    QList<int> widths{140, 100, 80};
    // The mapping column pushes the later ones right by one: the type moves from 3 to 4 and the
    // definition from 4 to 5.
    if (FMultiDB) {
        headers << u"DBマッピング"_s;
        widths << 120;
    }
    headers << u"タイプ"_s;
    widths << 100;
    if (type == dtPostgreSQL && !FMultiDB) {
        headers << u"引数"_s << u"戻り値"_s;
        widths << 120 << 120;
    }
    headers << u"定義情報"_s;
    widths << 262;
    lstObject->setHeaderLabels(headers);
    for (int i = 0; i < widths.size(); ++i)
        lstObject->setColumnWidth(i, widths[i]);
    // Positions among all columns (the caption is column 0).
    if (FMultiDB) {
        L_DBNM = 3;
        L_TYPE = 4;
        L_DEF = 5;
    } else if (type == dtPostgreSQL) {
        L_TYPE = 3;
        L_ARGTYPE = 4;
        L_FNCTYPE = 5;
        L_DEF = 6;
    } else {
        L_TYPE = 3;
        L_DEF = 4;
    }
}

// Fills the list afresh from the model with every row ticked, so ticks the user has cleared are
// lost. The rows hold plain pointers into the model and are good only while those objects live.
void TfrmForwardSetup::RefreshList()
{
    TkrSQLWaitCursor wait;
    lstObject->clear();
    // 0 when the entry for everything is chosen.
    const qint64 map = cmbDBMapping->currentData().toLongLong();
    // Asks isHidden rather than isVisible: the first call comes from the constructor, when the
    // dialog is not on screen yet and isVisible would be false for every widget.
    const TkrForwardSelection all =
        TkrForwardSelection::AllObjects(*FModel, chkPrc->isChecked() && !chkPrc->isHidden(), chkFnc->isChecked(), map);
    QList<QTreeWidgetItem *> items;
    auto add = [&](TkrModelObject *obj, RowKind kind, const QString &lname, const QString &pname,
                   const QString &schema, qint64 mapID, const QString &def) {
        auto *item = new QTreeWidgetItem;
        item->setText(0, lname);
        item->setText(1, pname);
        item->setText(2, schema);
        if (L_DBNM >= 0) {
            // An object whose mapping is not found keeps an empty cell without a colour, and the
            // delegate then draws no square.
            if (const TkrDBMapping *m = FModel->DBMappings().FindID(mapID)) {
                item->setText(L_DBNM, m->Name());
                item->setData(L_DBNM, kMapColorRole, TColorToQColor(m->BackColor()));
            }
        }
        // Indexed by RowKind, which starts at 1, hence the blank first entry.
        static const char16_t *types[] = {u"", u"エンティティ", u"ビュー", u"プロシージャ", u"ファンクション"};
        item->setText(L_TYPE, QString::fromUtf16(types[kind]));
        // The cast to TkrSource holds only for these two kinds; entities and views leave both
        // cells empty.
        if (L_ARGTYPE >= 0 && (kind == rkProc || kind == rkFunc)) {
            auto *s = static_cast<TkrSource *>(obj);
            item->setText(L_ARGTYPE, s->ArgType());
            item->setText(L_FNCTYPE, s->FncType());
        }
        item->setText(L_DEF, def);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Checked);
        // The address is stored as an integer and loses its type, so the kind set next has to
        // match the object: Selection chooses its cast by it.
        item->setData(0, kObjRole, QVariant::fromValue(quintptr(obj)));
        item->setData(0, kKindRole, int(kind));
        items << item;
    };
    for (TkrEntityInstance *e : all.Tables)
        add(e, rkTable, e->Name(), e->PhysicalName(), e->Schema(), e->DBMappingID(), ToOneLine(e->Definition()));
    for (TkrViewInstance *v : all.Views)
        add(v, rkView, v->Name(), v->PhysicalName(), v->Schema(), v->DBMappingID(), ToOneLine(v->Definition()));
    // Procedures and functions share one loop. They get an empty physical name, and their
    // definition cell shows the first 100 characters of the source joined into one line.
    for (const auto &[list, kind] : {std::pair{&all.Procedures, rkProc}, std::pair{&all.Functions, rkFunc}})
        for (TkrSource *s : *list)
            add(s, kind, s->Name(), QString(), s->Schema(), s->DBMappingID(),
                ToOneLine(s->DDL().join(u'\n')).left(100));
    // Rows are added in one go and sorted once afterwards.
    lstObject->addTopLevelItems(items);
    lstObject->SortItems();
}

bool TfrmForwardSetup::HasChecked() const
{
    for (int i = 0; i < lstObject->topLevelItemCount(); ++i)
        if (lstObject->topLevelItem(i)->checkState(0) == Qt::Checked)
            return true;
    return false;
}

void TfrmForwardSetup::SetAllChecked(bool on)
{
    SetAllTopLevelChecked(lstObject, on);
}

// Turns the ticked rows back into typed object lists, in the order the list shows them. Objects
// filtered out by the mapping or by the procedure and function boxes have no row and so cannot be
// selected.
TkrForwardSelection TfrmForwardSetup::Selection() const
{
    TkrForwardSelection sel;
    for (int i = 0; i < lstObject->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = lstObject->topLevelItem(i);
        if (item->checkState(0) != Qt::Checked)
            continue;
        void *obj = reinterpret_cast<void *>(item->data(0, kObjRole).value<quintptr>());
        switch (item->data(0, kKindRole).toInt()) {
        case rkTable:
            sel.Tables << static_cast<TkrEntityInstance *>(obj);
            break;
        case rkView:
            sel.Views << static_cast<TkrViewInstance *>(obj);
            break;
        case rkProc:
            sel.Procedures << static_cast<TkrSource *>(obj);
            break;
        case rkFunc:
            sel.Functions << static_cast<TkrSource *>(obj);
            break;
        }
    }
    sel.Triggers = chkTrg->isChecked();
    sel.CreateTBS = chkCreateTBS->isChecked();
    sel.InsertExec = chkInsertexec->isChecked();
    // Handed over even when the insert option is off; InsertExec says whether it is wanted.
    sel.InsertFile = txtInsertexec->text();
    return sel;
}

namespace {

// What a script left out, for the user; empty when nothing.
QString LeftOutNote(const QStringList &views, const QStringList &refused)
{
    QStringList parts;
    if (!views.isEmpty())
        parts << ForwardLeftOutText(views);
    if (!refused.isEmpty())
        parts << ForwardRefusedText(refused);
    // The line break comes only between two parts. With both lists empty the result is an empty
    // string, which the callers take as nothing to report.
    return parts.join(u'\n');
}

// A script that left objects out is no plain success.
void TellSaved(const QString &leftOut)
{
    if (leftOut.isEmpty())
        MsgBox(ScriptSavedText(), MB_OK | MB_ICONINFORMATION);
    else
        MsgBox(ScriptSavedText() + u"\n"_s + leftOut, MB_OK | MB_ICONWARNING);
}

} // namespace

// Makes the script for the ticked rows with the options now in the model. With leftOut given, the
// note on omitted objects goes to the caller; with null it is shown here at once. On false leftOut
// is not written.
bool TfrmForwardSetup::MakeSQL(QStringList &S, QString *leftOut) const
{
    QStringList left, refused;
    try {
        // Lives only inside the try block, so the wait cursor is gone before the message box below
        // opens.
        TkrSQLWaitCursor wait;
        MakeForwardSQL(*FModel, Selection(), S, &left, &refused);
    } catch (const EAbort &) {
        return false; // the message is shown
    }
    // A saved script names them with its success message.
    const QString note = LeftOutNote(left, refused);
    if (leftOut)
        *leftOut = note;
    else if (!note.isEmpty())
        MsgBox(note, MB_OK | MB_ICONWARNING);
    return true;
}

// Copies the model's options to the widgets, then adapts the extent controls to the database type.
// The type's own rules come last because they override what was loaded.
void TfrmForwardSetup::LoadOptions()
{
    const TkrDBOption &o = FModel->DBOption;
    // The button is used unchecked, so TableCommentIndex has to return one of the ids given in the
    // constructor: 0 to 3 or kTableCommentNoneIndex.
    grpEntityDefine->button(TableCommentIndex(o.TabCommentType))->setChecked(true);
    // A stored kind without a button leaves the group's choice as it was.
    if (QAbstractButton *b = grpAttrDefine->button(int(o.ColCommentType)))
        b->setChecked(true);
    txtEntityDefine->setText(o.TabCommentStr);
    txtAttrDefine->setText(o.ColCommentStr);
    chkPK->setChecked(o.ShowPK);
    chkFK->setChecked(o.ShowFK);
    chkAK->setChecked(o.ShowAK);
    chkExtent->setChecked(o.ShowExtent);
    chkExtentPct->setChecked(o.ShowExtentPct);
    chkExtentTrn->setChecked(o.ShowExtentTrn);
    chkExtentTBS->setChecked(o.ShowExtentTBS);
    chkExtentStorage->setChecked(o.ShowExtentStorage);
    chkExtentCacheLog->setChecked(o.ShowExtentCacheLog);
    chkDQuote->setChecked(o.DQuote);
    chkDropSQL->setChecked(o.DropSQL);
    chkSchema->setChecked(o.ShowSchema);
    chkPrePostSQL->setChecked(o.PrePostSQL);
    chkCreateTBS->setChecked(o.CreateTBS);
    chkInsertexec->setChecked(o.InsertExec);
    chkExtent->setEnabled(true);
    chkFK->setEnabled(true);
    chkCreateTBS->setEnabled(true);
    chkExtent->setVisible(true);
    // Hidden for each type first; the Oracle case alone shows the detailed extent boxes again.
    grpExtent->setVisible(false);
    switch (o.DBType) {
    case dtOracle:
        chkExtent->setText(u"エクステント情報の出力"_s);
        grpExtent->setVisible(true);
        break;
    case dtSQLServer:
    case dtSQLAzure:
        chkExtent->setText(u"領域情報の出力"_s);
        break;
    case dtDB2:
    case dtHiRDB:
        chkExtent->setText(u"表領域の出力"_s);
        break;
    // Three boxes are fixed and locked here. Of these only the foreign key state reaches the
    // model, because SaveOptions stores the extent and tablespace options for other types only.
    case dtSymfoware:
        chkExtent->setText(u"表領域の出力"_s);
        chkExtent->setChecked(true);
        chkExtent->setEnabled(false);
        chkFK->setChecked(false);
        chkFK->setEnabled(false);
        chkCreateTBS->setChecked(false);
        chkCreateTBS->setEnabled(false);
        break;
    case dtPostgreSQL:
    case dtMySQL:
        chkExtent->setVisible(false);
        break;
    }
    // These three are not kept in the model's options, so they start cleared each time the dialog
    // opens.
    chkPrc->setChecked(false);
    chkFnc->setChecked(false);
    chkTrg->setChecked(false);
}

// Writes the widgets back to the model. The script maker gets the model and the Selection, not the
// widgets, so the callers run this first; leaving by cancel alone changes no option.
void TfrmForwardSetup::SaveOptions()
{
    TkrDBOption &o = FModel->DBOption;
    o.TabCommentType = TableCommentKind(grpEntityDefine->checkedId(), o.TabCommentType);
    // checkedId is -1 when no button is chosen; the maximum turns that into kind 0.
    o.ColCommentType = TkrCommentType(std::max(0, grpAttrDefine->checkedId()));
    o.TabCommentStr = txtEntityDefine->text();
    o.ColCommentStr = txtAttrDefine->text();
    o.ShowPK = chkPK->isChecked();
    o.ShowFK = chkFK->isChecked();
    o.ShowAK = chkAK->isChecked();
    o.DQuote = chkDQuote->isChecked();
    o.DropSQL = chkDropSQL->isChecked();
    o.ShowSchema = chkSchema->isChecked();
    o.PrePostSQL = chkPrePostSQL->isChecked();
    o.InsertExec = chkInsertexec->isChecked();
    // Extent options are stored only for types that offer them. For the others, such as PostgreSQL
    // with its hidden box, the values in the model stay as they were.
    switch (o.DBType) {
    case dtOracle:
        o.ShowExtent = chkExtent->isChecked();
        o.ShowExtentPct = chkExtentPct->isChecked();
        o.ShowExtentTrn = chkExtentTrn->isChecked();
        o.ShowExtentTBS = chkExtentTBS->isChecked();
        o.ShowExtentStorage = chkExtentStorage->isChecked();
        o.ShowExtentCacheLog = chkExtentCacheLog->isChecked();
        o.CreateTBS = chkCreateTBS->isChecked();
        break;
    case dtSQLServer:
    case dtSQLAzure:
    case dtDB2:
    case dtHiRDB:
        o.ShowExtent = chkExtent->isChecked();
        break;
    default:
        break;
    }
}

// Sets the dependent fields from the current choices alone, so it may be called at any time and
// any number of times.
void TfrmForwardSetup::UpdateEnabled()
{
    const bool tabSep = grpEntityDefine->checkedId() == 3;
    txtEntityDefine->setEnabled(tabSep);
    lblEntityDefine->setEnabled(tabSep);
    const int col = grpAttrDefine->checkedId();
    // These are ids, not positions: 3 and 5 are the two column choices with a separator, and 5
    // belongs to the seventh button.
    const bool colSep = col == 3 || col == 5;
    txtAttrDefine->setEnabled(colSep);
    lblAttrDefine->setEnabled(colSep);
    grpExtent->setEnabled(chkExtent->isChecked());
    txtInsertexec->setEnabled(chkInsertexec->isChecked());
}

// Returns true when the caller has to stop, after telling the user that nothing is ticked.
bool TfrmForwardSetup::NoRowMessage() const
{
    if (HasChecked())
        return false;
    MsgBox(u"%1が選択されていません。"_s.arg(u"対象オブジェクト"_s), MB_OK | MB_ICONEXCLAMATION);
    return true;
}

void TfrmForwardSetup::LoadLayout()
{
    LoadFormGeometry(this, kForwardSetupLayoutKey);
    TkrRegistry reg;
    const QString defaultInsert = gOption.ScriptFolder + u"insert.sql"_s;
    // Opened without creating it. On first use there is no key, so the default insert path is set
    // and the columns keep the widths from SetColumns.
    if (!reg.OpenKey(kForwardSetupLayoutKey, false)) {
        txtInsertexec->setText(defaultInsert);
        return;
    }
    txtInsertexec->setText(reg.GetString(u"InPutPass"_s, defaultInsert));
    // The current width serves as the default, so a column without a stored value does not change.
    for (int i = 0; i < lstObject->columnCount(); ++i)
        lstObject->setColumnWidth(i, reg.GetInteger(u"COL%1"_s.arg(i), lstObject->columnWidth(i)));
}

void TfrmForwardSetup::SaveLayout() const
{
    SaveFormGeometry(this, kForwardSetupLayoutKey);
    TkrRegistry reg;
    // Here the key is created when missing, unlike in LoadLayout.
    if (!reg.OpenKey(kForwardSetupLayoutKey, true))
        return;
    reg.WriteString(u"InPutPass"_s, txtInsertexec->text());
    for (int i = 0; i < lstObject->columnCount(); ++i)
        reg.WriteInteger(u"COL%1"_s.arg(i), lstObject->columnWidth(i));
    reg.CloseKey();
}

// Logs on and runs a script: the previewed one, or with null one made here. Returns false only
// when the execution window reports Stopped; a refused logon, a type mismatch or a failed script
// gives true. ShowWindow saves the layout on true.
bool TfrmForwardSetup::RunPath(const QStringList *previewed)
{
    TkrDBOption &o = FModel->DBOption;
    // Starts from the connection data last stored in the model.
    TkrForwardLogon logon{o.DBType, o.UserName, o.ServerName, o.Database, o.Port};
    if (!ForwardLogon(logon))
        return true;
    // A script is written for one dialect; a connection of another type
    // would need the model converted first, which is the model properties' work.
    if (logon.DBType != o.DBType) {
        TfrmSQLExec::ShowWindow({}, o.DBType, logon, frmMain); // refuses with its message
        return true;
    }
    // Written back only after the type check, so a logon to another kind of database leaves the
    // stored connection alone.
    o.UserName = logon.UserName;
    o.ServerName = logon.ServerName;
    o.Database = logon.Database;
    o.Port = logon.Port;
    // Comes before MakeSQL so that the script is made with the version of the server it will run
    // on. Without a module or a connection the stored version is used.
    if (TkrDbModule *m = CatalogueModuleFor(o.DBType); m && m->Connected()) {
        try {
            // These two types keep the version stored in the model.
            if (o.DBType != dtHiRDB && o.DBType != dtSymfoware)
                o.DBVersion = m->GetDBVersion(o.DBVersion);
            if (o.DBType == dtOracle)
                o.DBVersionEx = dmOracle().GetDBVersionEx(o.DBVersionEx);
            if (o.DBType == dtPostgreSQL)
                o.PostgresPlus = dmPostgreSQL().bPostgresPlus();
        } catch (const EkrError &) {
            // the version stays as stored
        }
    }
    // A previewed script runs exactly as the user saw it and is not made again with the version
    // just read.
    if (previewed == nullptr) {
        FSQL.clear();
        if (!MakeSQL(FSQL))
            return true;
    }
    const TfrmSQLExec::Result r =
        TfrmSQLExec::ShowWindow(previewed ? *previewed : FSQL, o.DBType, logon, frmMain);
    return r != TfrmSQLExec::Result::Stopped;
}

// Only confirms and closes the dialog. The work follows in ShowWindow, once exec has returned
// Accepted.
void TfrmForwardSetup::actOkExecute()
{
    if (NoRowMessage())
        return;
    if (MsgBox(u"フォワードエンジニアリングを行います。\nよろしいですか？"_s, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    accept();
}

void TfrmForwardSetup::actPreviewExecute()
{
    if (NoRowMessage())
        return;
    // Options are in the model from here on, even if the preview is then cancelled.
    SaveOptions();
    QStringList script;
    if (!MakeSQL(script))
        return;
    // The script shown is the one handed to RunPath. The dialog stays open afterwards, so the
    // result, which only concerns saving the layout, is not needed.
    if (TfrmSQLPreview::ShowWindow(script, u"フォワードエンジニアリング － 実行スクリプトの確認"_s, this) ==
        QDialog::Accepted)
        RunPath(&script);
    if (frmMain)
        frmMain->gbSQLexitFlg = true;
}

// Writes either one script file or one file for each kind of object. Neither way needs a logon.
void TfrmForwardSetup::actSaveExecute()
{
    if (NoRowMessage())
        return;
    if (!chkSQLOutPut->isChecked()) {
        // Asked before SaveOptions, so cancelling the file choice leaves the model's options
        // unchanged.
        const QString path = AskScriptFile(this, ForwardFileName());
        if (path.isEmpty())
            return;
        SaveOptions();
        QStringList script;
        QString leftOut;
        if (!MakeSQL(script, &leftOut))
            return;
        if (WriteScriptFile(path, script))
            TellSaved(leftOut);
        return;
    }
    SaveOptions();
    TkrForwardFiles files;
    try {
        TkrSQLWaitCursor wait;
        MakeForwardSQLFiles(*FModel, Selection(), files);
    } catch (const EAbort &) {
        return;
    }
    const QStringList names = ForwardPartFileNames();
    // Must stand in the same order as the names from ForwardPartFileNames, since one index serves
    // both.
    const QStringList *parts[] = {&files.Tables, &files.Views, &files.Triggers, &files.Procedures,
                                  &files.Functions};
    for (int i = 0; i < 5; ++i) {
        // A kind without text asks for no file: with only tables and functions filled, the user is
        // asked twice, for names[0] and names[4].
        if (parts[i]->isEmpty())
            continue;
        const QString path = AskScriptFile(this, names[i]);
        // Cancelling or a failed write ends the whole run. Files written before it stay, and the
        // note below is not shown.
        if (path.isEmpty() || !WriteScriptFile(path, *parts[i]))
            return;
    }
    if (const QString note = LeftOutNote(files.LeftOut, files.Refused); !note.isEmpty())
        MsgBox(note, MB_OK | MB_ICONWARNING);
}

void TfrmForwardSetup::btnRenameClick()
{
    TfrmRename::ShowWindow(frmMain ? frmMain->GetActiveWindow() : FOwner);
    // The rows hold copies of the names, so they are read again after the rename window; this also
    // ticks every row again.
    RefreshList();
}

// Entry point: shows the dialog modally and, once confirmed, runs the script. Does nothing without
// an owner.
void TfrmForwardSetup::ShowWindow(TfrmERD *owner)
{
    if (owner == nullptr)
        return;
    // Stays alive until the function ends, so RunPath can still read the ticks from the list after
    // the dialog has closed.
    TfrmForwardSetup form(owner);
    bool keepLayout = true;
    if (form.exec() == QDialog::Accepted) {
        // Has to come before RunPath, which makes the script from the options in the model.
        form.SaveOptions();
        keepLayout = form.RunPath(nullptr);
    }
    // The layout is kept after a cancel as well; only a run that was stopped skips it.
    if (keepLayout)
        form.SaveLayout();
    if (frmMain)
        frmMain->gbSQLexitFlg = true;
}
