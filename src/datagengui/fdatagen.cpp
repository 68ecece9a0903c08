/*
 * Runs the dialog that sets how rows are made for one table of the model, and then makes them. A
 * static entry logs on, builds and fills the window and shows it modally; the first show offers
 * the stored settings or classifies the columns afresh. After that the list of column settings is
 * the shared state: selecting a column copies its entry into the controls, and an edit rewrites
 * the entry from them, with a flag that stops the first direction from setting off the second.
 * Execute checks and saves the settings and hands them to the generator, while a model hook drops
 * pointers to objects being destroyed.
 */
#include "datagengui/fdatagen.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

#include "common/krenv.h"
#include "common/kroption.h"
#include "common/sqltext.h"
#include "controls/commitinput.h"
#include "controls/formgeometry.h"
#include "controls/krcomctrls.h"
#include "controls/krgrid.h"
#include "controls/krimagelist.h"
#include "controls/krmemo.h"
#include "controls/krmisc_gui.h"
#include "controls/krstdcombo.h"
#include "controls/krstdctl.h"
#include "datagen/dgstatements.h"
#include "db/dbmodule.h"
#include "dbgui/modellogon.h"
#include "diagram/model.h"
#include "model/attribute.h"
#include "model/dbmapping.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/relationship.h"
#include "model/standin.h"
#include "platform/dbsession.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

// Called once per window, at the end of the first show, when the settings are loaded and the mode
// is applied. It may be empty.
std::function<void(TfrmDataGenerate *)> TfrmDataGenerate::OnShown;
// 0 means a source seeded from the clock, so 0 itself cannot be chosen as a fixed seed; another
// value makes the draws of each run repeat.
quint64 TfrmDataGenerate::RandomSeed = 0;
// Copied into the hooks when a run starts, so a change made during a run has no effect until the
// next one.
std::function<void(qint64)> TfrmDataGenerate::BeforeRow;

namespace {

// Loading and saving the geometry must use the same key, or the window would not come back where
// it was left.
const QString kDataGenLayoutKey = u"GUI/DATAGENERATE"_s;
// Holds the column's index in FSettings.ColParams. It is not the row number: with attributes A, B
// and C where B is logical, the list has rows 0 and 1 but their entries are 0 and 2.
constexpr int kEntryRole = Qt::UserRole + 1;
constexpr int kIdRole = Qt::UserRole + 2;

// The order must follow the header labels given to lstColumn in BuildWindow, as these values are
// used directly as column numbers there.
enum TColumnCol { ccName, ccType, ccNotNull, ccSetType, ccParam };

// The object name matters beyond display: several labels have no member and are fetched later by
// findChild under this name, and the result is used without a null test. Renaming "lblNull" or
// "lblStrDigit" here means renaming it there too.
QLabel *Label(QWidget *parent, const char *name, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

// Returns the widget with its own type, so creating, naming and assigning it to a typed member fit
// in one expression.
template <class T> T *Named(T *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

// The text a number edit shows for a stored number: none for 0.
QString NumberText(double v)
{
    // Uses up to 18 significant digits and leaves no trailing zeros: 1500 gives "1500" and 0.5
    // gives "0.5". A stored 0 and a number never entered look the same in the edit.
    return v == 0 ? QString() : QString::number(v, 'g', 18);
}

// The pickers display yyyy/MM/dd, but the value returned carries the time of day they hold as
// well.
QDateTime PickerValue(const QDateTimeEdit *e)
{
    return e->dateTime();
}

} // namespace

// Sets up the members BuildWindow reads (the model and the database type), then the folders, the
// widgets and the hook. The widgets stay without data until FillWindow, and stored settings wait
// for the first showEvent.
TfrmDataGenerate::TfrmDataGenerate(TkrModelHost *owner, TkrEntityInstance *entity, TkrDatabaseType type,
                                   QWidget *parent)
    : QDialog(parent)
    , FHost(owner)
    , FModel(owner->Model()->Instance())
    , FEntity(entity)
    , FDBType(type)
{
    setObjectName(u"frmDataGenerate"_s);
    setWindowTitle(u"データ生成ツール"_s);
    setProperty("HelpContext", 15300);
    setWindowIcon(MainImage(92));
    setFont(QFont(u"ＭＳ ゴシック"_s, font().pointSize()));
    // The word lists come with the program; the user's own stay as they are.
    if (!gDataFolder.isEmpty())
        InstallWordLists(gDataFolder);
    // Two steps of fallback: no data folder means the program folder, and a data folder without a
    // DATAGEN directory in it means the program folder as well. Both the word lists and the
    // settings files are looked for under the result.
    const QString data = gDataFolder.isEmpty() ? gProgramFolder : gDataFolder;
    FDataGenPath = QDir(QDir(data).filePath(u"DATAGEN"_s)).exists() ? data : gProgramFolder;
    BuildWindow();
    // The dialog keeps raw pointers to attributes and entities in its column settings, so it has
    // to hear of each object before it is destroyed. The hook is registered under `this`, the key
    // by which the destructor takes it off.
    FModel->AddDestroyHook(this, [this](const TkrModelObject *o) { ObjectGoing(o); });
    FHooked = true;
    resize(676, 661);
}

// The hook captures `this`, so it has to come off while the model lives on. FModel is touched only
// if FHost still answers, because the model does not outlive its host.
TfrmDataGenerate::~TfrmDataGenerate()
{
    // The model goes with its window; its hooks go with it.
    if (FHooked && FHost)
        FModel->RemoveDestroyHook(this);
}

// Opens the dialog for one entity and returns when it is closed; a null argument, a failed logon
// or an object lost meanwhile ends it silently. FillWindow must come before exec, since the first
// showEvent builds on the entries and combo boxes it fills.
void TfrmDataGenerate::ShowWindow(TkrModelHost *owner, TkrEntityInstance *entity)
{
    if (!owner || !entity)
        return;
    // These references are tested again after the logon: it can show a dialog, and while that is
    // open the model window or the entity may go. The plain pointers passed in would not tell.
    TkrModelHostRef host(owner);
    TkrObjectRef<TkrEntityInstance> ref(entity);
    TkrModelInstance *model = owner->Model()->Instance();
    TkrDBOption &o = model->DBOption;
    // A table of another database of a SQL Server model logs on afresh: the
    // dialog shows, and the open connection stays until the new one is in.
    const bool ask =
        IsSQLServerMultiDB(o.DBType, o.DBMulti) && o.DBType == dtSQLServer &&
        (entity->DBMappingID() <= 0 || model->GetDBMapPName(entity->DBMappingID()) != o.Database);
    bool typeChanged = false;
    // The order of the tests matters: host and ref are looked at only after LogonModel has
    // returned. The form below reads o.DBType after this as well, so it gets the type the logon
    // settled on.
    if (!LogonModel(o, typeChanged, ask) || !host || !ref)
        return;
    // The logon works on the model's own options, so a changed type is a change to the model and
    // has to be marked for saving.
    if (typeChanged)
        owner->Model()->SetModified(true);
    TkrMainHost *main = TkrMainHost::Main();
    TfrmDataGenerate form(owner, ref.Get(), o.DBType, main ? main->MainWidget() : owner->HostWidget());
    form.FillWindow();
    LoadFormGeometry(&form, kDataGenLayoutKey);
    form.exec();
    SaveFormGeometry(&form, kDataGenLayoutKey);
}

// Puts together the toolbar, the option tab and the log tab. BuildOptionPage must run before
// BuildBottomPanel, because the parameter pages set the visibility of a label that the option page
// creates.
void TfrmDataGenerate::BuildWindow()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = Named(new TkrToolBar(this), "tolCmd");
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnExec = Named(new QToolButton(bar), "btnExec");
    btnExec->setText(u"実行(&E)"_s);
    btnExec->setIcon(MainImage(imgRegister));
    btnExec->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnExit = Named(new QToolButton(bar), "btnExit");
    btnExit->setText(u"終了(&X)"_s);
    btnExit->setIcon(MainImage(imgExit));
    btnExit->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->addWidget(btnExec);
    bar->addWidget(btnExit);
    bar->addSeparator();
    auto *pnlName = Named(new QWidget(bar), "pnlName");
    auto *nameRow = new QHBoxLayout(pnlName);
    nameRow->setContentsMargins(4, 0, 4, 0);
    nameRow->addWidget(Label(pnlName, "lblOwner", u"所有者"_s));
    cmbSchema = Named(new QLineEdit(pnlName), "cmbSchema");
    nameRow->addWidget(cmbSchema);
    nameRow->addWidget(Label(pnlName, "lblName", u"名前"_s));
    txtName = Named(new QLineEdit(pnlName), "txtName");
    nameRow->addWidget(txtName, 1);
    // The user cannot edit owner and name, yet they are more than display: Table() takes the
    // target's schema and name from these two edits, and AskTableDatabase may put the connected
    // database into the first.
    pnlName->setEnabled(false);
    bar->addWidget(pnlName);
    layout->addWidget(bar);

    pagGenerate = Named(new QTabWidget(this), "pagGenerate");
    auto *tabOption = Named(new QWidget(pagGenerate), "tabOption");
    auto *optionLayout = new QVBoxLayout(tabOption);
    optionLayout->addWidget(BuildOptionPage());
    lstColumn = Named(new TkrListView(tabOption), "lstColumn");
    lstColumn->setRootIsDecorated(false);
    lstColumn->setColumnCount(5);
    lstColumn->setHeaderLabels({u"項目名"_s, u"データ型"_s, u"必須"_s, u"設定値"_s, u"パラメータ"_s});
    lstColumn->setColumnWidth(ccName, 160);
    lstColumn->setColumnWidth(ccType, 120);
    lstColumn->setColumnWidth(ccNotNull, 40);
    lstColumn->setColumnWidth(ccSetType, 140);
    // The parameter pages show and store one entry at a time, so a second selected row would have
    // no place there.
    lstColumn->setSelectionMode(QAbstractItemView::SingleSelection);
    lstColumn->setMinimumHeight(140);
    optionLayout->addWidget(lstColumn, 1);
    optionLayout->addWidget(BuildBottomPanel());
    pagGenerate->addTab(tabOption, u"オプション"_s);
    auto *tabLog = Named(new QWidget(pagGenerate), "tabLog");
    auto *logLayout = new QVBoxLayout(tabLog);
    txtLog = Named(new TkrMemo(tabLog), "txtLog");
    SetupMemo(txtLog, TkrMemoProp(gOption.Editor));
    txtLog->setReadOnly(true);
    // The log is plain text: no line numbers, no line ends shown.
    txtLog->setMarginWidth(0, 0);
    txtLog->setMarginWidth(1, 0);
    txtLog->setEolVisibility(false);
    logLayout->addWidget(txtLog);
    pagGenerate->addTab(tabLog, u"結果ログ"_s);
    layout->addWidget(pagGenerate, 1);

    connect(btnExec, &QToolButton::clicked, this, &TfrmDataGenerate::Execute);
    // Goes through reject, which does nothing while a run is going on.
    connect(btnExit, &QToolButton::clicked, this, &TfrmDataGenerate::reject);
    // A current item that becomes null is passed over: this happens when the list is cleared or
    // ObjectGoing takes a column out. StoreColumnSetting then finds no entry and writes nothing.
    connect(lstColumn, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (item)
            ColumnSelected();
    });
}

// Builds the three ways of generating and the inputs that belong to each. ModeClicked enables the
// inputs of the chosen way, so nothing is disabled here but parent mode on Symfoware.
QWidget *TfrmDataGenerate::BuildOptionPage()
{
    auto *grpOption = Named(new QGroupBox(u" データ生成方法 "_s), "grpOption");
    auto *g = new QGridLayout(grpOption);
    rdoNormal = Named(new QRadioButton(u"通常のデータ生成"_s, grpOption), "rdoNormal");
    rdoNormal->setChecked(true);
    g->addWidget(rdoNormal, 0, 0, 1, 4);
    g->addWidget(Label(grpOption, "lblCount", u"作成件数"_s), 1, 1);
    txtCount = Named(new TkrNumEdit(grpOption), "txtCount");
    // Nine digits keep the count at 999,999,999 or less, which fits a 32-bit integer.
    txtCount->SetMaxLength(9);
    g->addWidget(txtCount, 1, 2);
    rdoMaster = Named(new QRadioButton(u"親テーブルのデータに従属するデータを作成"_s, grpOption), "rdoMaster");
    g->addWidget(rdoMaster, 2, 0, 1, 4);
    g->addWidget(Label(grpOption, "lblMaster", u"親テーブル名"_s), 3, 1);
    cmbMasterTable = Named(new TkrComboBox(grpOption), "cmbMasterTable");
    cmbMasterTable->setMaxVisibleItems(20);
    g->addWidget(cmbMasterTable, 3, 2);
    lblMasterTableDBM = Label(grpOption, "lblMasterTableDBM", QString());
    g->addWidget(lblMasterTableDBM, 3, 3);
    g->addWidget(Label(grpOption, "lblCount2", u"親テーブル１件あたりの子テーブルの件数"_s), 4, 1);
    auto *counts = new QHBoxLayout;
    txtCountFrom = Named(new TkrNumEdit(grpOption), "txtCountFrom");
    txtCountTo = Named(new TkrNumEdit(grpOption), "txtCountTo");
    counts->addWidget(txtCountFrom);
    counts->addWidget(Label(grpOption, "lblCount3", u"～"_s));
    counts->addWidget(txtCountTo);
    g->addLayout(counts, 4, 2);
    rdoUpdate = Named(new QRadioButton(u"既存データのUPDATE(※主キーのないテーブルには行えません)"_s, grpOption),
                      "rdoUpdate");
    g->addWidget(rdoUpdate, 5, 0, 1, 4);
    g->addWidget(Label(grpOption, "lblNote1",
                       u"※マスクデータを作成する場合、該当項目の設定値を「固定値」、内容を'*****'などとし、"_s),
                 6, 1, 1, 3);
    g->addWidget(Label(grpOption, "lblNote2", u"　その他の項目の設定値は「未指定」としてください。"_s), 7, 1, 1, 3);
    g->addWidget(Label(grpOption, "Label5", u"条件指定(WHERE句以降を記述)"_s), 8, 1, 1, 3);
    txtWhere = Named(new TkrMemo(grpOption), "txtWhere");
    SetupMemo(txtWhere, TkrMemoProp(gOption.Editor, FDBType));
    txtWhere->setFixedHeight(48);
    g->addWidget(txtWhere, 9, 1, 1, 3);
    g->setVerticalSpacing(2);
    g->setColumnMinimumWidth(0, 16);
    g->setColumnStretch(3, 1);
    // Clicked is sent when the user acts, not on setChecked. Code that changes the mode itself
    // therefore has to see to the follow-up, as showEvent does by calling ModeClicked after
    // LoadSettings.
    for (QRadioButton *r : {rdoNormal, rdoMaster, rdoUpdate})
        connect(r, &QRadioButton::clicked, this, &TfrmDataGenerate::ModeClicked);
    // Activated is likewise sent for the user's choice only, so FillWindow and LoadSettings call
    // MasterTableSelected themselves after setting the index.
    connect(cmbMasterTable, &QComboBox::activated, this, &TfrmDataGenerate::MasterTableSelected);
    // A negative count counts as its size.
    for (TkrNumEdit *e : {txtCount, txtCountFrom, txtCountTo})
        connect(e, &TkrStrEdit::OnChange, this, [e] {
            if (e->text().startsWith(u'-'))
                e->setText(e->text().mid(1));
        });
    // LoadSettings asks isEnabled of this button, which keeps stored settings from switching to
    // parent mode on this database.
    if (FDBType == dtSymfoware)
        rdoMaster->setEnabled(false);
    return grpOption;
}

// Builds the lower part, which edits the selected column: its kind of setting, its NULL ratio and
// the page for the kind's parameters. The kind and the ratio start disabled, as no column is
// selected yet.
QWidget *TfrmDataGenerate::BuildBottomPanel()
{
    // Created without a parent; it gets one, and with it an owner, when the caller adds it to the
    // layout of the option tab.
    auto *pnlBottom = Named(new QWidget, "pnlBottom");
    auto *v = new QVBoxLayout(pnlBottom);
    v->setContentsMargins(0, 0, 0, 0);
    auto *row = new QHBoxLayout;
    auto *lblSetType = Label(pnlBottom, "lblSetType", u"設定値"_s);
    cmbSetType = Named(new TkrComboBox(pnlBottom), "cmbSetType");
    cmbSetType->setMaxVisibleItems(20);
    cmbSetType->setMinimumWidth(160);
    auto *lblNull = Label(pnlBottom, "lblNull", u"NULL比率(%)"_s);
    updNull = Named(new QSpinBox(pnlBottom), "updNull");
    updNull->setRange(0, 100);
    updNull->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    row->addWidget(lblSetType);
    row->addWidget(cmbSetType);
    row->addSpacing(16);
    row->addWidget(lblNull);
    row->addWidget(updNull);
    row->addStretch(1);
    v->addLayout(row);
    pagSetType = Named(new QStackedWidget(pnlBottom), "pagSetType");
    pagSetType->setFixedHeight(147);
    v->addWidget(pagSetType);
    // Needs pagSetType, since each page is created as its child and added to it.
    BuildParameterPages();
    lblSetType->setEnabled(false);
    cmbSetType->setEnabled(false);
    lblNull->setEnabled(false);
    updNull->setEnabled(false);
    connect(cmbSetType, &QComboBox::activated, this, &TfrmDataGenerate::SetTypeSelected);
    // Unlike activated, valueChanged is also sent when code sets the value, so places that call
    // setValue block this signal or rely on FChanging to avoid storing.
    connect(updNull, &QSpinBox::valueChanged, this, &TfrmDataGenerate::StoreColumnSetting);
    return pnlBottom;
}

// Creates one page for each family of kinds; the two number kinds share a page, as do the two date
// kinds, and SetTypeSelected adapts the shared ones. Most inputs report their changes through the
// same small function, so an edit reaches the column's entry at once.
void TfrmDataGenerate::BuildParameterPages()
{
    const auto page = [this](const char *name) {
        auto *w = Named(new QWidget(pagSetType), name);
        pagSetType->addWidget(w);
        return w;
    };
    // The order is needed: UpdateParameterControls may clear the prefix or the digit count, and
    // StoreColumnSetting must read the controls after that, or it would store text that no longer
    // applies.
    const auto store = [this] {
        UpdateParameterControls();
        StoreColumnSetting();
    };
    // Shown for kinds without parameters and when no kind is chosen.
    tabNone = page("tabNone");

    tabNumber = page("tabNumber");
    {
        auto *g = new QGridLayout(tabNumber);
        g->addWidget(Label(tabNumber, "lblFromTo", u"値範囲"_s), 0, 0);
        txtNumFrom = Named(new TkrNumEdit(tabNumber), "txtNumFrom");
        txtNumTo = Named(new TkrNumEdit(tabNumber), "txtNumTo");
        // Serves two purposes: the step of a sequence and the rounding unit of random numbers.
        // SetTypeSelected changes its label and whether it is required.
        txtMarume = Named(new TkrNumEdit(tabNumber), "txtMarume");
        for (TkrNumEdit *e : {txtNumFrom, txtNumTo, txtMarume}) {
            e->SetMaxLength(18);
            e->SetAllowMinus(true);
            connect(e, &TkrStrEdit::OnChange, this, store);
        }
        g->addWidget(txtNumFrom, 0, 1);
        g->addWidget(Label(tabNumber, "lblFromTo2", u"～"_s), 0, 2);
        g->addWidget(txtNumTo, 0, 3);
        lblMarume = Label(tabNumber, "lblMarume", u"丸め単位"_s);
        g->addWidget(lblMarume, 1, 0);
        g->addWidget(txtMarume, 1, 1);
        chkZeros = Named(new QCheckBox(u"全桁埋める ( 前ゼロを追加 )"_s, tabNumber), "chkZeros");
        g->addWidget(chkZeros, 2, 1, 1, 3);
        chkPrefix = Named(new QCheckBox(u"接頭句をつける"_s, tabNumber), "chkPrefix");
        txtPrefix = Named(new TkrStrEdit(tabNumber), "txtPrefix");
        g->addWidget(chkPrefix, 3, 0);
        g->addWidget(txtPrefix, 3, 1);
        // Hidden from the start, since a prefix depends on the column's data type;
        // UpdateParameterControls shows both when a fitting column is selected.
        chkPrefix->hide();
        txtPrefix->hide();
        g->setColumnStretch(4, 1);
        g->setRowStretch(4, 1);
        connect(chkZeros, &QCheckBox::clicked, this, store);
        connect(chkPrefix, &QCheckBox::clicked, this, store);
        connect(txtPrefix, &TkrStrEdit::OnChange, this, store);
    }

    tabStr = page("tabStr");
    {
        auto *g = new QGridLayout(tabStr);
        g->addWidget(Label(tabStr, "lblStrType", u"設定内容"_s), 0, 0);
        cmbStrType = Named(new TkrComboBox(tabStr), "cmbStrType");
        // The position in this list is what goes into StrType, and UpdateParameterControls treats
        // the first four as kinds with a digit count. Reordering the texts would change the
        // meaning of stored settings.
        cmbStrType->addItems(StrTypeTexts());
        cmbStrType->setCurrentIndex(0);
        g->addWidget(cmbStrType, 0, 1);
        g->addWidget(Label(tabStr, "lblStrDigit", u"最大桁数"_s), 1, 0);
        txtStrDigit = Named(new TkrNumEdit(tabStr), "txtStrDigit");
        txtStrDigit->SetMaxLength(4);
        g->addWidget(txtStrDigit, 1, 1);
        chkStrFull = Named(new QCheckBox(u"全桁埋める"_s, tabStr), "chkStrFull");
        g->addWidget(chkStrFull, 2, 1);
        g->setColumnStretch(2, 1);
        g->setRowStretch(3, 1);
        connect(cmbStrType, &QComboBox::activated, this, store);
        connect(chkStrFull, &QCheckBox::clicked, this, store);
        // A lone "0" is taken away at once, so the digit count is either empty or something typed
        // other than plain zero.
        connect(txtStrDigit, &TkrStrEdit::OnChange, this, [this] {
            if (txtStrDigit->text() == u"0"_s)
                txtStrDigit->clear();
        });
        // The length is stored when the edit is left, not at each key. Execute calls
        // StoreColumnSetting once more, so a length still being typed is not lost.
        connect(txtStrDigit, &QLineEdit::editingFinished, this, &TfrmDataGenerate::StoreColumnSetting);
    }

    tabDate = page("tabDate");
    {
        auto *g = new QGridLayout(tabDate);
        g->addWidget(Label(tabDate, "lblDateType", u"設定内容"_s), 0, 0);
        cmbDateType = Named(new TkrComboBox(tabDate), "cmbDateType");
        cmbDateType->addItems(DateTypeTexts());
        // Only HiRDB and Symfoware columns take a time alone.
        if (FDBType != dtHiRDB && FDBType != dtSymfoware)
            cmbDateType->removeItem(2);
        cmbDateType->setCurrentIndex(0);
        g->addWidget(cmbDateType, 0, 1, 1, 3);
        g->addWidget(Label(tabDate, "Label1", u"値範囲"_s), 1, 0);
        dtpDateFrom = Named(new QDateTimeEdit(tabDate), "dtpDateFrom");
        dtpDateTo = Named(new QDateTimeEdit(tabDate), "dtpDateTo");
        for (QDateTimeEdit *d : {dtpDateFrom, dtpDateTo}) {
            d->setDisplayFormat(u"yyyy/MM/dd"_s);
            d->setCalendarPopup(true);
            // This signal comes for changes made by code too; ShowColumnSetting blocks it while it
            // fills the pickers.
            connect(d, &QDateTimeEdit::dateTimeChanged, this, store);
        }
        g->addWidget(dtpDateFrom, 1, 1);
        g->addWidget(Label(tabDate, "Label2", u"～"_s), 1, 2);
        g->addWidget(dtpDateTo, 1, 3);
        g->setColumnStretch(4, 1);
        g->setRowStretch(2, 1);
        connect(cmbDateType, &QComboBox::activated, this, &TfrmDataGenerate::StoreColumnSetting);
    }

    tabIn = page("tabIn");
    {
        auto *v = new QVBoxLayout(tabIn);
        v->addWidget(Label(tabIn, "lblIn", u"項目にセットする値の一覧を作成して下さい。"_s));
        grdIn = Named(new TkrStringGrid(tabIn), "grdIn");
        grdIn->SetFixedRows(0);
        grdIn->SetFixedCols(0);
        grdIn->SetColCount(1);
        grdIn->SetRowCount(1);
        grdIn->SetOptions(grdIn->Options() | goEditing);
        v->addWidget(grdIn, 1);
        // The list of choices always ends in an empty row.
        grdIn->OnSetEditText = [this](QObject *, int, int row, const QString &) {
            // Grows the list as soon as its last row receives text: with "a", "b" and an empty
            // row, typing in row 2 makes RowCount 4. StoreColumnSetting drops the empty rows at
            // the end again, so the spare row never becomes a value.
            if (row == grdIn->RowCount() - 1 && !grdIn->Cells(0, row).isEmpty())
                grdIn->SetRowCount(grdIn->RowCount() + 1);
            StoreColumnSetting();
        };
    }

    tabVariable = page("tabVariable");
    {
        auto *v = new QVBoxLayout(tabVariable);
        v->setSpacing(1);
        v->addWidget(Label(tabVariable, "lblVariable1", u"固定値・SELECT文・FUNCTION名を入力して下さい。"_s));
        v->addWidget(Label(tabVariable, "lblVariable2",
                           u"※１ 文字型の固定値を指定する場合は、値をシングルクォーテーション(')で囲む必要があります"_s));
        v->addWidget(
            Label(tabVariable, "lblVariable3", u"※２ SELECT 文を指定する場合は、文を ( ) で囲む必要があります。"_s));
        lblNPrefix = Label(tabVariable, "lblVariable4", u"※３ Nプレフィックスは不要です。(SQLServerのみ)"_s);
        lblNPrefix->setVisible(FModel->DBOption.DBType == dtSQLServer || FModel->DBOption.DBType == dtSQLAzure);
        v->addWidget(lblNPrefix);
        txtVariable = Named(new TkrMemo(tabVariable), "txtVariable");
        SetupMemo(txtVariable, TkrMemoProp(gOption.Editor, FDBType));
        txtVariable->setMarginWidth(0, 0);
        txtVariable->setMarginWidth(1, 0);
        txtVariable->setFont(QFont(gOption.KRMemoFont));
        v->addWidget(txtVariable, 1);
        connect(txtVariable, &QsciScintilla::textChanged, this, &TfrmDataGenerate::StoreColumnSetting);
    }

    tabTemplate = page("tabTemplate");
    {
        auto *g = new QGridLayout(tabTemplate);
        g->addWidget(Label(tabTemplate, "lblTemplate1", u"テンプレート1"_s), 0, 0);
        cmbTemplate1 = Named(new TkrComboBox(tabTemplate), "cmbTemplate1");
        g->addWidget(cmbTemplate1, 0, 1);
        g->addWidget(Label(tabTemplate, "Label3", u"区切り文字"_s), 1, 0);
        txtTemplateSep = Named(new TkrStrEdit(tabTemplate), "txtTemplateSep");
        g->addWidget(txtTemplateSep, 1, 1);
        g->addWidget(Label(tabTemplate, "lblTemplate2", u"テンプレート2"_s), 2, 0);
        cmbTemplate2 = Named(new TkrComboBox(tabTemplate), "cmbTemplate2");
        g->addWidget(cmbTemplate2, 2, 1);
        g->setColumnStretch(2, 1);
        g->setRowStretch(3, 1);
        connect(cmbTemplate1, &QComboBox::activated, this, store);
        connect(cmbTemplate2, &QComboBox::activated, this, store);
        connect(txtTemplateSep, &TkrStrEdit::OnChange, this, store);
    }

    tabLinkColumn = page("tabLinkColumn");
    {
        auto *g = new QGridLayout(tabLinkColumn);
        g->addWidget(Label(tabLinkColumn, "lblLinkTable", u"リンクテーブル名"_s), 0, 0);
        cmbLinkTable = Named(new TkrComboBox(tabLinkColumn), "cmbLinkTable");
        cmbLinkTable->setMinimumWidth(200);
        g->addWidget(cmbLinkTable, 0, 1);
        lblLinkTableDBM = Label(tabLinkColumn, "lblLinkTableDBM", QString());
        g->addWidget(lblLinkTableDBM, 0, 2);
        g->addWidget(Label(tabLinkColumn, "lblLinkColumn", u"項目名"_s), 1, 0);
        cmbLinkColumn = Named(new TkrComboBox(tabLinkColumn), "cmbLinkColumn");
        // Editable, so a name can be typed instead of picked; StoreColumnSetting looks a typed
        // name up among the columns of the link table.
        cmbLinkColumn->setEditable(true);
        cmbLinkColumn->SetRequired(true);
        g->addWidget(cmbLinkColumn, 1, 1);
        g->setColumnStretch(3, 1);
        g->setRowStretch(2, 1);
        // LinkTableSelected refills the column box first, so what is stored is the new table with
        // no column, not the new table with a column of the old one.
        connect(cmbLinkTable, &QComboBox::activated, this, [this] {
            LinkTableSelected();
            StoreColumnSetting();
        });
        connect(cmbLinkColumn, &QComboBox::activated, this, &TfrmDataGenerate::StoreColumnSetting);
        // Sent for each typed character. While the text matches no column the entry has none; it
        // gets one as soon as the name is complete.
        connect(cmbLinkColumn, &QComboBox::editTextChanged, this, &TfrmDataGenerate::StoreColumnSetting);
    }

    tabMasterColumn = page("tabMasterColumn");
    {
        auto *g = new QGridLayout(tabMasterColumn);
        g->addWidget(Label(tabMasterColumn, "lblColumn", u"項目名"_s), 0, 0);
        cmbColumn = Named(new TkrComboBox(tabMasterColumn), "cmbColumn");
        cmbColumn->setMinimumWidth(200);
        g->addWidget(cmbColumn, 0, 1);
        g->setColumnStretch(2, 1);
        g->setRowStretch(1, 1);
        connect(cmbColumn, &QComboBox::activated, this, store);
    }
    // The mapping names matter only where a SQL Server model spans several databases.
    lblLinkTableDBM->setVisible(IsSQLServerMultiDB(FModel->DBOption.DBType, FModel->DBOption.DBMulti));
    // The window is not shown yet, so isVisible would answer false in any case; isVisibleTo tells
    // whether the label would show once its page does, which is the value just set.
    lblMasterTableDBM->setVisible(lblLinkTableDBM->isVisibleTo(tabLinkColumn));
}

// Fills the window from the entity and is meant to run once, before the dialog is shown. It builds
// the column entries, the parent and link tables, the column list and the word lists; stored
// settings are laid over this later by LoadSettings.
void TfrmDataGenerate::FillWindow()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    TkrEntityInstance *e = FEntity.Get();
    cmbSchema->setText(e->Schema());
    txtName->setText(e->PhysicalName());
    pagGenerate->setCurrentIndex(0);
    // The date signals fire here, but the column list is still empty, so StoreColumnSetting finds
    // no entry and returns.
    dtpDateFrom->setDate(QDate::currentDate());
    dtpDateTo->setDate(QDate::currentDate().addMonths(1));
    // Must precede the list below, whose items refer to these entries by index.
    InitColParams(FSettings, *e);

    cmbMasterTable->clear();
    // Ends up as the parent of the last identifying relation in which this table is the child.
    // With parents A and then B, B is the one preselected.
    const TkrEntityInstance *lastParent = nullptr;
    for (const TkrRelationInstance *r : e->Relations())
        if (r->RelationType() == rtIdentifying && r->ChildEntity() == e && r->ParentEntity()) {
            lastParent = r->ParentEntity();
            // Several relations to the same parent give a single item. The item's data is the
            // entity's ID, which EntityOf turns back into an object.
            if (cmbMasterTable->findText(lastParent->PhysicalName()) < 0)
                cmbMasterTable->addItem(lastParent->PhysicalName(), QVariant::fromValue(lastParent->ID()));
        }
    // Qt makes the first item added to an empty combo box current, so the index is put back to say
    // that nothing is chosen.
    cmbMasterTable->setCurrentIndex(-1);
    cmbLinkTable->clear();
    // Any entity the model lists can supply link values; no relation to this table is asked for.
    for (const TkrEntityInstance *t : FModel->Entities())
        cmbLinkTable->addItem(t->PhysicalName(), QVariant::fromValue(t->ID()));
    cmbLinkTable->setCurrentIndex(-1);
    cmbLinkColumn->clear();

    lstColumn->clear();
    const auto &attrs = e->Attributes();
    for (qsizetype i = 0; i < attrs.Count(); ++i) {
        const TkrAttribute *a = attrs[i];
        // A logical column gets no row but keeps its entry, so `i` goes on counting it and the
        // index stored with each item stays right.
        if (a->ColumnType() == stLogical)
            continue;
        auto *item = new QTreeWidgetItem(lstColumn);
        item->setText(ccName, a->ColumnName());
        item->setText(ccType, a->GetStrType());
        item->setText(ccNotNull, a->NotNull() ? u"Y"_s : QString());
        item->setTextAlignment(ccNotNull, Qt::AlignCenter);
        item->setData(ccName, kEntryRole, QVariant::fromValue(i));
        if (a->IsPrimaryKey())
            item->setIcon(ccName, MainImage(70));
    }
    // A child of an identifying relation opens in the parent mode.
    if (lastParent) {
        // Setting the index and the button from code sends neither activated nor clicked, so the
        // parent's columns are filled by the direct call that follows.
        cmbMasterTable->setCurrentIndex(cmbMasterTable->findText(lastParent->PhysicalName()));
        rdoMaster->setChecked(true);
        MasterTableSelected();
    }
    // Shown in capitals; the item keeps the file's own name, which a
    // case-sensitive file system needs to find it again.
    for (TkrComboBox *c : {cmbTemplate1, cmbTemplate2}) {
        c->clear();
        // A blank first item with empty data lets the user go back to no word list, for instance
        // when only one template is wanted.
        c->addItem(QString(), QString());
        for (const QString &name : WordListNames(FDataGenPath))
            c->addItem(name.toUpper(), name);
    }
    txtLog->clear();
}

// Show events can come more than once in a window's life, but the settings must be loaded just the
// first time, or later edits would be overwritten. LoadSettings sets the radio buttons and
// ModeClicked then reads them, so the two cannot change places.
void TfrmDataGenerate::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (FActivated)
        return;
    // Set before the loading starts, because LoadSettings can open a message box, and a further
    // show event while it is open must not start the loading again.
    FActivated = true;
    LoadSettings();
    ModeClicked();
    if (OnShown)
        OnShown(this);
}

// Takes the settings from a file if there is one and the user agrees. With no file, a refusal or a
// failed read the columns are classified instead, and both ways end in the same normalising and
// redrawing. Ends with the first column selected, if there is one.
void TfrmDataGenerate::LoadSettings()
{
    const TkrEntityInstance *e = FEntity.Get();
    if (!e)
        return;
    // The file named after schema and table has priority; the one named after the table alone is
    // tried only when the first does not exist.
    QString path = SettingsFilePath(FDataGenPath, e->Schema(), e->PhysicalName());
    if (!QFileInfo::exists(path))
        path = LegacySettingsFilePath(FDataGenPath, e->PhysicalName());
    bool read = false;
    if (QFileInfo::exists(path) &&
        MsgBox(u"前回の設定値を読み込みますか？"_s, MB_YESNO | MB_ICONQUESTION) == IDYES) {
        QString message;
        // Reading goes into a copy, so a file that fails halfway leaves FSettings as FillWindow
        // made it.
        TDataGenSettings s = FSettings;
        read = LoadSettingsFile(path, *FModel, s, &message);
        if (read) {
            FSettings = s;
            // Qt does not let the checked button of an exclusive group be unchecked by
            // setChecked(false). The mark moves through the one call that passes true, and when
            // none does, the test below falls back to the normal mode if nothing is marked.
            rdoNormal->setChecked(s.Mode == TDgMode::Normal);
            rdoMaster->setChecked(s.Mode == TDgMode::Master && rdoMaster->isEnabled());
            rdoUpdate->setChecked(s.Mode == TDgMode::Update);
            if (!rdoNormal->isChecked() && !rdoMaster->isChecked() && !rdoUpdate->isChecked())
                rdoNormal->setChecked(true);
            // A count of 0 is shown as an empty edit, the same as one never entered.
            txtCount->setText(s.Count ? QString::number(s.Count) : QString());
            txtCountFrom->setText(s.CountFrom ? QString::number(s.CountFrom) : QString());
            txtCountTo->setText(s.CountTo ? QString::number(s.CountTo) : QString());
            txtWhere->setText(s.Where);
            // Stays -1 when the stored parent is no longer among the parents of this table, which
            // leaves the box without a choice. Case is ignored in the comparison.
            int master = -1;
            for (int i = 0; i < cmbMasterTable->count(); ++i)
                if (cmbMasterTable->itemText(i).compare(s.MasterTable, Qt::CaseInsensitive) == 0)
                    master = i;
            cmbMasterTable->setCurrentIndex(master);
            MasterTableSelected();
        } else {
            // A file that cannot be read is said so; the columns get their defaults.
            MsgBox(message, MB_OK | MB_ICONEXCLAMATION);
        }
    }
    if (!read) {
        // Update mode need not be considered: without loaded settings the window is either in its
        // initial normal mode or in the parent mode FillWindow chose. The parent is passed on only
        // in the latter case.
        FSettings.Mode = rdoMaster->isChecked() ? TDgMode::Master : TDgMode::Normal;
        ClassifyColumns(FSettings, Table(), rdoMaster->isChecked() ? EntityOf(cmbMasterTable) : nullptr,
                        QDateTime::currentDateTime());
    }
    // Applies to loaded and classified settings alike, and has to come before the texts are drawn
    // from the entries.
    NormaliseColParams(FSettings, FDBType);
    RefreshAllTexts();
    if (lstColumn->topLevelItemCount() > 0) {
        // Changing the current item already calls ColumnSelected through the signal. The direct
        // call covers the case in which the first item was current before and no signal is sent,
        // yet its entry has changed.
        lstColumn->setCurrentItem(lstColumn->topLevelItem(0));
        ColumnSelected();
    }
}

// Searches by the stored entry index, not by row. Answers null for an entry without a row, such as
// a logical column or one whose column was deleted, so callers have to test the result.
QTreeWidgetItem *TfrmDataGenerate::ItemOf(qsizetype entry) const
{
    for (int i = 0; i < lstColumn->topLevelItemCount(); ++i)
        if (lstColumn->topLevelItem(i)->data(ccName, kEntryRole).toLongLong() == entry)
            return lstColumn->topLevelItem(i);
    return nullptr;
}

// Needs the exact column name and takes the first match; false means that no such row exists and
// the selection is unchanged. Changing the current item also loads the column's page through the
// list's signal.
bool TfrmDataGenerate::SelectColumn(const QString &name)
{
    const auto found = lstColumn->findItems(name, Qt::MatchExactly, ccName);
    if (found.isEmpty())
        return false;
    lstColumn->setCurrentItem(found.first());
    return true;
}

// Draws both texts from the stored entry and not from the controls, so it works for columns that
// are not selected. Entries without a list row and indexes out of range are ignored.
void TfrmDataGenerate::RefreshTexts(qsizetype entry)
{
    QTreeWidgetItem *item = ItemOf(entry);
    if (!item || entry < 0 || entry >= FSettings.ColParams.size())
        return;
    const TColParams &p = FSettings.ColParams.at(entry);
    // A column that is not offered its kind shows none ("未指定" of a NOT NULL column).
    const bool shown = p.Attr && OfferedKinds(*p.Attr, FDBType, rdoMaster->isChecked()).contains(p.SetType);
    item->setText(ccSetType, shown ? SetTypeText(p.SetType) : QString());
    item->setText(ccParam, shown ? ParameterText(p, *FModel) : QString());
}

void TfrmDataGenerate::RefreshAllTexts()
{
    for (qsizetype i = 0; i < FSettings.ColParams.size(); ++i)
        RefreshTexts(i);
}

// The index is returned only if it lies within the entries and the entry still has its column;
// otherwise -1. Callers depend on this and use Attr without testing it.
qsizetype TfrmDataGenerate::SelectedEntry() const
{
    QTreeWidgetItem *item = lstColumn->currentItem();
    if (!item)
        return -1;
    const qsizetype i = item->data(ccName, kEntryRole).toLongLong();
    return i >= 0 && i < FSettings.ColParams.size() && FSettings.ColParams.at(i).Attr ? i : -1;
}

// The pointer leads into FSettings.ColParams. Do not keep it past a point where that list is
// assigned anew or resized, as LoadSettings does.
TColParams *TfrmDataGenerate::Selected()
{
    const qsizetype i = SelectedEntry();
    return i < 0 ? nullptr : &FSettings.ColParams[i];
}

// Rebuilds the kinds offered for the newly selected column, then shows its entry. The kinds depend
// on the column, the database and on whether parent mode is on, which is why ModeClicked calls
// this too.
void TfrmDataGenerate::ColumnSelected()
{
    TColParams *p = Selected();
    for (const char *name : {"lblSetType"})
        findChild<QWidget *>(QLatin1String(name))->setEnabled(p != nullptr);
    cmbSetType->setEnabled(p != nullptr);
    {
        const QSignalBlocker block(cmbSetType);
        cmbSetType->clear();
        // The item's data is the number of the TSetType, and that is what is read back later. The
        // position in the list differs from column to column and means nothing.
        if (p)
            for (TSetType t : OfferedKinds(*p->Attr, FDBType, rdoMaster->isChecked()))
                cmbSetType->addItem(SetTypeText(t), int(t));
    }
    const bool nullable = p && !p->Attr->NotNull() && p->SetType != stNone && p->SetType != stVar &&
                          p->SetType != stIdentity && p->SetType != stAutoInc;
    findChild<QWidget *>(u"lblNull"_s)->setEnabled(nullable);
    updNull->setEnabled(nullable);
    ShowColumnSetting();
}

// Copies the selected entry into the controls: first each page is reset, then the page of the
// entry's kind is filled, and last SetTypeSelected adjusts what is shown. Nothing is stored on the
// way.
void TfrmDataGenerate::ShowColumnSetting()
{
    // Without this flag, clearing a control would call StoreColumnSetting, which resets the very
    // entry that is about to be read here. The guard lowers it on the early return as well.
    FChanging = true;
    const auto done = qScopeGuard([this] { FChanging = false; });
    // These controls send their signals for changes made by code too, so they are silenced on top
    // of the flag.
    const QSignalBlocker b1(updNull), b2(txtVariable), b3(dtpDateFrom), b4(dtpDateTo), b5(cmbLinkColumn);
    // Controls of the other kinds are emptied as well; otherwise, on a change of kind, the user
    // would find the values of the column shown before and they would be stored for this one.
    for (TkrNumEdit *e : {txtNumFrom, txtNumTo, txtMarume})
        e->clear();
    chkZeros->setChecked(false);
    txtVariable->clear();
    cmbColumn->setCurrentIndex(-1);
    cmbStrType->setCurrentIndex(0);
    chkStrFull->setChecked(false);
    txtStrDigit->clear();
    cmbDateType->setCurrentIndex(0);
    dtpDateFrom->setDate(QDate::currentDate());
    dtpDateTo->setDate(QDate::currentDate().addMonths(1));
    grdIn->SetRowCount(1);
    grdIn->SetCells(0, 0, QString());
    cmbTemplate1->setCurrentIndex(-1);
    cmbTemplate2->setCurrentIndex(-1);
    txtTemplateSep->clear();
    cmbLinkTable->setCurrentIndex(-1);
    cmbLinkColumn->clear();
    chkPrefix->setChecked(false);
    txtPrefix->clear();
    const TColParams *p = Selected();
    if (!p) {
        // Without a column the kind is -1, and SetTypeSelected answers that with the empty page
        // and a disabled NULL ratio.
        cmbSetType->setCurrentIndex(-1);
        updNull->setValue(0);
        SetTypeSelected();
        return;
    }
    // If the entry's kind is not offered, findData gives -1 and the box stays blank with the empty
    // page. The entry itself is left alone until the user makes a change.
    cmbSetType->setCurrentIndex(cmbSetType->findData(int(p->SetType)));
    const QString type = p->Attr->DataType();
    // A date that was never set is invalid; the picker then keeps the default given above, today
    // or a month from today.
    const auto setDates = [&] {
        if (p->DateFrom.isValid())
            dtpDateFrom->setDateTime(p->DateFrom);
        if (p->DateTo.isValid())
            dtpDateTo->setDateTime(p->DateTo);
    };
    switch (p->SetType) {
    case stSeqNum:
    case stRandNum:
        txtNumFrom->setText(NumberText(p->NumFrom));
        txtNumTo->setText(NumberText(p->NumTo));
        txtMarume->setText(NumberText(p->Marume));
        chkPrefix->setChecked(p->FlgPrefix);
        txtPrefix->setText(p->FlgPrefix ? p->StrPrefix : QString());
        chkZeros->setChecked(p->StrFull);
        chkZeros->setEnabled(!dgtypes::InZeroFillList(type));
        break;
    case stSeqDate:
        cmbDateType->setCurrentIndex(1);
        setDates();
        break;
    case stRandDate:
        // The choices can be fewer than when the setting was stored: with just 0 and 1 left, a
        // stored 2 selects 1 and not an empty box.
        cmbDateType->setCurrentIndex(std::min(p->DateType, cmbDateType->count() - 1));
        setDates();
        break;
    case stRandStr:
        cmbStrType->setCurrentIndex(p->StrType);
        chkStrFull->setChecked(p->StrFull);
        txtStrDigit->setText(p->StrDigit);
        break;
    case stIn: {
        const QStringList rows = p->Variable;
        // One row more than there are values: three values give four rows, and the last is emptied
        // explicitly because it is the row for the next entry.
        grdIn->SetRowCount(int(rows.size()) + 1);
        for (int r = 0; r < rows.size(); ++r)
            grdIn->SetCells(0, r, rows[r]);
        grdIn->SetCells(0, int(rows.size()), QString());
        break;
    }
    case stVar:
        // The entry holds the text line by line; StoreColumnSetting splits it in the same way, so
        // the line breaks survive the round trip.
        txtVariable->setText(p->Variable.join(u'\n'));
        break;
    case stTemplate:
        SelectByName(cmbTemplate1, p->TemplateName1);
        SelectByName(cmbTemplate2, p->TemplateName2);
        txtTemplateSep->setText(p->TemplateSep);
        break;
    case stLink:
        if (p->LinkTable)
            cmbLinkTable->setCurrentIndex(cmbLinkTable->findData(QVariant::fromValue(p->LinkTable->ID())));
        // Has to stand between the two selections: it fills the column box for the chosen table
        // and clears its index, so a column selected earlier would be lost.
        LinkTableSelected();
        if (p->LinkColumn)
            cmbLinkColumn->setCurrentIndex(cmbLinkColumn->findText(p->LinkColumn->ColumnName()));
        break;
    case stMaster:
        // Looks among the columns of the parent chosen now. If the stored column belongs to
        // another table, the box stays without a choice.
        if (p->LinkColumn)
            cmbColumn->setCurrentIndex(cmbColumn->findData(QVariant::fromValue(p->LinkColumn->ID())));
        break;
    default:
        break;
    }
    // Set before SetTypeSelected, which puts the ratio back to 0 for kinds that take none.
    updNull->setValue(p->NullPar);
    SetTypeSelected();
}

// Answers an empty name with index -1, not with the blank first item; both are stored as no name.
void TfrmDataGenerate::SelectByName(TkrComboBox *combo, const QString &name)
{
    // The file's own spelling first; settings of older files may differ in case.
    int found = name.isEmpty() ? -1 : combo->findData(name);
    for (int i = 0; i < combo->count() && found < 0 && !name.isEmpty(); ++i)
        if (combo->itemData(i).toString().compare(name, Qt::CaseInsensitive) == 0)
            found = i;
    combo->setCurrentIndex(found);
}

// Adapts the page to the kind in the box. It runs when the user picks a kind and also from
// ShowColumnSetting; in the second case FChanging makes the final store do nothing. Pages shared
// by two kinds must be set fully in each branch, since the other may have left controls hidden or
// disabled.
void TfrmDataGenerate::SetTypeSelected()
{
    auto *lblNull = findChild<QLabel *>(u"lblNull"_s);
    lblNull->setEnabled(true);
    const int kind = cmbSetType->currentIndex() < 0 ? -1 : cmbSetType->currentData().toInt();
    const TColParams *p = Selected();
    const QString type = p ? p->Attr->DataType() : QString();
    const bool oldType = FDBType == dtHiRDB || FDBType == dtSymfoware;
    switch (kind) {
    case stSeqNum:
        pagSetType->setCurrentWidget(tabNumber);
        // A sequence has a start and a step but no upper end; StoreColumnSetting writes 0 for it.
        txtNumTo->setEnabled(false);
        lblMarume->setText(u"増分値"_s);
        txtMarume->SetRequired(true);
        break;
    case stRandNum:
        pagSetType->setCurrentWidget(tabNumber);
        txtNumTo->setEnabled(true);
        lblMarume->setText(u"丸め単位"_s);
        txtMarume->SetRequired(false);
        break;
    case stSeqDate: {
        const QSignalBlocker block(cmbDateType);
        pagSetType->setCurrentWidget(tabDate);
        // A sequence of dates has choice 1 fixed, and ShowColumnSetting sets the same one. The
        // signal is blocked so that the change does not start a separate store.
        cmbDateType->setCurrentIndex(1);
        cmbDateType->setEnabled(false);
        dtpDateFrom->setEnabled(true);
        dtpDateTo->hide();
        break;
    }
    case stRandStr: {
        pagSetType->setCurrentWidget(tabStr);
        if (cmbStrType->currentIndex() < 0)
            cmbStrType->setCurrentIndex(0);
        // A column without a length gives no measure for filling up, so the option is hidden and a
        // digit count is required in its place. Without a column this counts as no length.
        const bool hasLength = p && ColumnHasLength(*FModel, FDBType, *p->Attr);
        chkStrFull->setVisible(hasLength);
        txtStrDigit->SetRequired(!hasLength);
        break;
    }
    case stRandDate:
        pagSetType->setCurrentWidget(tabDate);
        cmbDateType->setEnabled(true);
        // Needed after a sequence of dates, which hides this picker.
        dtpDateTo->show();
        dtpDateFrom->setEnabled(true);
        dtpDateTo->setEnabled(true);
        // On HiRDB and Symfoware the column type decides the choice: DATE takes 1 and TIME takes
        // 2, and the box is locked. Index 2 is there because BuildParameterPages keeps it for just
        // these databases. A time alone needs no date range, so both pickers are disabled too.
        if (oldType && type == u"DATE"_s) {
            cmbDateType->setCurrentIndex(1);
            cmbDateType->setEnabled(false);
        } else if (oldType && type == u"TIME"_s) {
            cmbDateType->setCurrentIndex(2);
            cmbDateType->setEnabled(false);
            dtpDateFrom->setEnabled(false);
            dtpDateTo->setEnabled(false);
        }
        break;
    case stIn:
        pagSetType->setCurrentWidget(tabIn);
        // One column as wide as the grid.
        grdIn->SetColWidths(0, std::max(40, pagSetType->width() - 24));
        break;
    case stVar: {
        // A fixed value, SELECT or function takes no NULL draw. The blocker keeps setValue from
        // storing before the rest of the page is ready.
        const QSignalBlocker block(updNull);
        pagSetType->setCurrentWidget(tabVariable);
        updNull->setValue(0);
        lblNull->setEnabled(false);
        break;
    }
    case stTemplate:
        pagSetType->setCurrentWidget(tabTemplate);
        break;
    case stLink:
        pagSetType->setCurrentWidget(tabLinkColumn);
        break;
    case stMaster:
        pagSetType->setCurrentWidget(tabMasterColumn);
        break;
    // Reached by the kinds without parameters as well as by -1, when no kind is chosen.
    default: {
        const QSignalBlocker block(updNull);
        updNull->setValue(0);
        lblNull->setEnabled(false);
        pagSetType->setCurrentWidget(tabNone);
        break;
    }
    }
    // Overrides whatever the kind allowed above: a primary key or NOT NULL column may not draw a
    // NULL.
    if (p && (p->Attr->IsPrimaryKey() || p->Attr->NotNull()))
        lblNull->setEnabled(false);
    if (!p)
        lblNull->setEnabled(false);
    // The label's state is carried over to the ratio, and StoreColumnSetting reads it: a disabled
    // ratio is stored as 0 whatever number it shows.
    updNull->setEnabled(lblNull->isEnabled());
    UpdateParameterControls();
    StoreColumnSetting();
}

// Shows, enables or clears the inputs that depend on other inputs: the prefix on its check box and
// the column type, the digit count on the string type and on the option to fill the full length.
// It stores nothing, so callers follow it with StoreColumnSetting.
void TfrmDataGenerate::UpdateParameterControls()
{
    const TColParams *p = Selected();
    const bool prefix = p && pagSetType->currentWidget() == tabNumber && !dgtypes::InPrefixList(p->Attr->DataType());
    chkPrefix->setVisible(prefix);
    txtPrefix->setVisible(prefix);
    txtPrefix->setEnabled(chkPrefix->isChecked());
    // Clearing is done with signals blocked, since the change would otherwise call this method
    // again through the edit's own handler.
    if (!txtPrefix->isEnabled() && !txtPrefix->text().isEmpty()) {
        const QSignalBlocker block(txtPrefix);
        txtPrefix->clear();
    }
    auto *lblStrDigit = findChild<QLabel *>(u"lblStrDigit"_s);
    // The string types at index 0 to 3 take a digit count; for the later ones the edit and its
    // label are hidden.
    const bool digits = cmbStrType->currentIndex() >= 0 && cmbStrType->currentIndex() < 4;
    lblStrDigit->setVisible(digits);
    txtStrDigit->setVisible(digits);
    // Asked relative to the page, so the answer holds even while another page is in front. A check
    // mark on a hidden box must not count.
    const bool free = !(chkStrFull->isVisibleTo(tabStr) && chkStrFull->isChecked());
    lblStrDigit->setEnabled(free);
    txtStrDigit->setEnabled(free);
    if (!free && !txtStrDigit->text().isEmpty()) {
        const QSignalBlocker block(txtStrDigit);
        txtStrDigit->clear();
    }
}

// Rebuilds the selected entry from the controls. It is reset first and then receives the fields of
// the chosen kind alone, so nothing of a former kind is left in it. Reset has to leave Attr in
// place, as it is used again below.
void TfrmDataGenerate::StoreColumnSetting()
{
    if (FChanging)
        return;
    const qsizetype entry = SelectedEntry();
    if (entry < 0)
        return;
    TColParams &p = FSettings.ColParams[entry];
    p.Reset();
    const int kind = cmbSetType->currentIndex() < 0 ? -1 : cmbSetType->currentData().toInt();
    switch (kind) {
    case stNone:
    case stIdentity:
    case stAutoInc:
        p.SetType = TSetType(kind);
        break;
    case stSeqNum:
    case stRandNum:
        p.SetType = TSetType(kind);
        p.NumFrom = txtNumFrom->ValueFloat();
        // The upper end is disabled for a sequence, so text left in it is not taken over.
        p.NumTo = kind == stRandNum ? txtNumTo->ValueFloat() : 0;
        p.Marume = txtMarume->ValueFloat();
        p.StrFull = chkZeros->isChecked();
        p.FlgPrefix = chkPrefix->isChecked();
        p.StrPrefix = p.FlgPrefix ? txtPrefix->text() : QString();
        chkZeros->setEnabled(!dgtypes::InPrefixList(p.Attr->DataType()));
        break;
    case stRandStr:
        p.SetType = stRandStr;
        p.StrType = cmbStrType->currentIndex();
        // The box may be checked but hidden, because the column has no length; then it does not
        // count.
        p.StrFull = chkStrFull->isVisibleTo(tabStr) && chkStrFull->isChecked();
        p.StrDigit = txtStrDigit->text();
        break;
    case stSeqDate:
    case stRandDate:
        p.SetType = TSetType(kind);
        p.DateType = cmbDateType->currentIndex();
        p.DateFrom = PickerValue(dtpDateFrom);
        p.DateTo = PickerValue(dtpDateTo);
        break;
    case stIn: {
        p.SetType = stIn;
        QStringList rows;
        for (int r = 0; r < grdIn->RowCount(); ++r)
            rows << grdIn->Cells(0, r);
        // Removes empty rows at the end only: "a", "", "b", "" becomes "a", "", "b", so an empty
        // value between others stays a choice.
        while (!rows.isEmpty() && rows.last().isEmpty())
            rows.removeLast();
        p.Variable = rows;
        break;
    }
    case stVar:
        p.SetType = stVar;
        // The two-character break is tried first, so "a\r\nb" gives two lines and not three.
        p.Variable = txtVariable->text().split(QRegularExpression(u"\r\n|\n|\r"_s));
        // Splitting an empty text still gives one empty line; it is dropped so that no input is
        // stored as an empty list.
        if (p.Variable.size() == 1 && p.Variable.first().isEmpty())
            p.Variable.clear();
        break;
    case stTemplate:
        p.SetType = stTemplate;
        // Takes the item's data, the file name in its own spelling, and not the capitals on show.
        // With no item chosen this is empty.
        p.TemplateName1 = cmbTemplate1->currentData().toString();
        p.TemplateName2 = cmbTemplate2->currentData().toString();
        p.TemplateSep = txtTemplateSep->text();
        break;
    case stMaster:
        p.SetType = stMaster;
        // A parent column stores its table too, taken from the parent selected for the whole run
        // and not from a box on this page.
        p.LinkTable = EntityOf(cmbMasterTable);
        p.LinkColumn = AttributeOf(cmbColumn);
        break;
    case stLink: {
        p.SetType = stLink;
        p.LinkTable = EntityOf(cmbLinkTable);
        // A typed name counts when the table has that column.
        p.LinkColumn = AttributeOf(cmbLinkColumn);
        if (!p.LinkColumn && p.LinkTable && !cmbLinkColumn->currentText().isEmpty())
            p.LinkColumn = p.LinkTable->Attributes().FindPName(cmbLinkColumn->currentText(), true);
        break;
    }
    default:
        break;
    }
    p.NullPar = updNull->isEnabled() ? updNull->value() : 0;
    // The row is written directly from what was just stored. With no kind chosen both texts are
    // empty, whatever kind Reset leaves in the entry.
    QTreeWidgetItem *item = ItemOf(entry);
    if (item) {
        item->setText(ccSetType, kind < 0 ? QString() : SetTypeText(p.SetType));
        item->setText(ccParam, kind < 0 ? QString() : ParameterText(p, *FModel));
    }
}

// Brings inputs, settings and column list into line with the chosen mode. Called on a click and
// once after the settings are loaded.
void TfrmDataGenerate::ModeClicked()
{
    const bool normal = rdoNormal->isChecked(), master = rdoMaster->isChecked(), update = rdoUpdate->isChecked();
    for (const char *name : {"lblCount"})
        findChild<QWidget *>(QLatin1String(name))->setEnabled(normal);
    txtCount->setEnabled(normal);
    for (const char *name : {"lblMaster", "lblCount2", "lblCount3"})
        findChild<QWidget *>(QLatin1String(name))->setEnabled(master);
    cmbMasterTable->setEnabled(master);
    txtCountFrom->setEnabled(master);
    txtCountTo->setEnabled(master);
    txtWhere->setEnabled(update);
    FSettings.Mode = master ? TDgMode::Master : update ? TDgMode::Update : TDgMode::Normal;
    // Parent values need a parent row.
    if (!master) {
        for (qsizetype i = 0; i < FSettings.ColParams.size(); ++i)
            if (FSettings.ColParams.at(i).SetType == stMaster) {
                // The setting is dropped for good: going back to parent mode does not restore it.
                // Other kinds keep their settings across a change of mode.
                FSettings.ColParams[i].Reset();
                if (QTreeWidgetItem *item = ItemOf(i)) {
                    item->setText(ccSetType, QString());
                    item->setText(ccParam, QString());
                }
            }
    }
    // The kinds on offer depend on the mode, so the box of the selected column has to be rebuilt.
    if (lstColumn->currentItem())
        ColumnSelected();
}

// Refills the box of parent columns for the chosen table and leaves it without a choice. With no
// table chosen the box ends up empty.
void TfrmDataGenerate::MasterTableSelected()
{
    const TkrEntityInstance *parent = EntityOf(cmbMasterTable);
    cmbColumn->clear();
    // Unlike link columns, a parent's logical columns are listed too.
    if (parent)
        FillAttributes(cmbColumn, parent, false);
    cmbColumn->setCurrentIndex(-1);
    if (lblMasterTableDBM->isVisibleTo(this) || IsSQLServerMultiDB(FModel->DBOption.DBType, FModel->DBOption.DBMulti))
        lblMasterTableDBM->setText(parent ? MappingText(parent) : QString());
}

void TfrmDataGenerate::LinkTableSelected()
{
    const TkrEntityInstance *t = EntityOf(cmbLinkTable);
    // The box is editable, so clearing and refilling change its text and would store a
    // half-changed setting; the caller stores when this is done.
    const QSignalBlocker block(cmbLinkColumn);
    cmbLinkColumn->clear();
    if (t)
        FillAttributes(cmbLinkColumn, t, true);
    cmbLinkColumn->setCurrentIndex(-1);
    if (IsSQLServerMultiDB(FModel->DBOption.DBType, FModel->DBOption.DBMulti))
        lblLinkTableDBM->setText(t ? MappingText(t) : QString());
}

// The ID kept with each item lets AttributeOf find the column again without the box holding a
// pointer that could go stale.
void TfrmDataGenerate::FillAttributes(TkrComboBox *combo, const TkrEntityInstance *e, bool physicalOnly)
{
    for (const TkrAttribute *a : e->Attributes())
        if (!physicalOnly || a->ColumnType() != stLogical)
            combo->addItem(a->ColumnName(), QVariant::fromValue(a->ID()));
}

// Gives the mapping's name with its database in brackets, such as "Main [SALES]". An entity with
// no mapping, or with an ID that no mapping of the model has, gets the text for an unset one.
QString TfrmDataGenerate::MappingText(const TkrEntityInstance *e) const
{
    if (e->DBMappingID() <= 0)
        return u"DBマッピング未設定"_s;
    for (const TkrDBMapping *m : FModel->DBMappings())
        if (m->ID() == e->DBMappingID())
            return m->Name() + u" ["_s + FModel->GetDBMapPName(e->DBMappingID()) + u']';
    return u"DBマッピング未設定"_s;
}

// Looks the entity up by ID at each call, so it works on the model as it is now. Null when nothing
// is selected or the item carries no ID.
const TkrEntityInstance *TfrmDataGenerate::EntityOf(const TkrComboBox *combo) const
{
    if (combo->currentIndex() < 0)
        return nullptr;
    const qint64 id = combo->currentData().toLongLong();
    return id ? FModel->FindID<TkrEntityInstance>(id) : nullptr;
}

// In the editable link box the index can still point to an old item while other text has been
// typed, so the item counts only if its text equals the text shown. The table searched depends on
// which box is asked.
const TkrAttribute *TfrmDataGenerate::AttributeOf(const TkrComboBox *combo) const
{
    const TkrEntityInstance *owner = EntityOf(combo == cmbColumn ? cmbMasterTable : cmbLinkTable);
    const int i = combo->currentIndex();
    if (!owner || i < 0 || combo->itemText(i) != combo->currentText())
        return nullptr;
    return owner->FindID<TkrAttribute>(combo->itemData(i).toLongLong());
}

TDgTable TfrmDataGenerate::Table() const
{
    TDgTable t;
    t.Model = FModel;
    t.Entity = FEntity.Get();
    t.DBType = FDBType;
    t.Schema = cmbSchema->text();
    t.Name = txtName->text();
    t.DataGenPath = FDataGenPath;
    t.StandInFor = FStandInFor;
    return t;
}

// For MySQL, settles which database gets the rows when the table's schema is not the connected
// one. Returns false only if the user cancels; if the connected database cannot be determined, the
// run goes on with the table as it is.
bool TfrmDataGenerate::AskTableDatabase(TDgTable &table)
{
    if (FDBType != dtMySQL)
        return true;
    TkrDbModule *module = CatalogueModuleFor(dtMySQL);
    TkrDbSession *session = module && module->Connected() ? module->Session() : nullptr;
    auto q = session ? session->open(u"SELECT DATABASE()"_s) : nullptr;
    if (!q || !q->next() || q->isNull(0))
        return true; // no database chosen: the table's own is the only one named
    const QString connected = q->value(0).toString();
    // Ends the query before the message box opens and before the run uses the same session.
    q.reset();
    table.ConnectionDatabase = connected;
    // One name goes in, so if anything comes back, its first element is the table's own schema.
    const QStringList others = ModelDatabasesOtherThan({table.Schema.trimmed()}, connected);
    if (others.isEmpty())
        return true;
    const QString doing = rdoUpdate->isChecked() ? u"のデータを更新"_s : u"にデータを作成"_s;
    // Yes redirects the run to the connected database, No keeps the schema the model gives, and
    // Cancel gives up the run.
    const int answer = MsgBox(StandInRunQuestion(others[0], connected, doing), MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL)
        return false;
    if (answer == IDYES) {
        // The window shows where the rows go.
        FStandInFor = others[0];
        cmbSchema->setText(connected);
        table.Schema = connected;
        table.StandInFor = FStandInFor;
    }
    return true;
}

// Collects the settings that concern the run as a whole. The column entries are not touched, as
// they were stored while being edited.
void TfrmDataGenerate::Gather(TDataGenSettings &s) const
{
    s.Mode = rdoMaster->isChecked() ? TDgMode::Master : rdoUpdate->isChecked() ? TDgMode::Update : TDgMode::Normal;
    s.Count = txtCount->ValueInt();
    s.MasterTable = cmbMasterTable->currentIndex() < 0 ? QString() : cmbMasterTable->currentText();
    s.CountFrom = txtCountFrom->ValueInt();
    s.CountTo = txtCountTo->ValueInt();
    s.Where = txtWhere->text();
}

// Leads the user to the input that was refused. Refusals without a column are told apart by their
// message, so these texts must match those of CheckSettings character for character; a changed
// wording would set no focus.
void TfrmDataGenerate::FocusRefusal(const TDgRefusal &r)
{
    pagGenerate->setCurrentIndex(0);
    if (r.Column >= 0) {
        if (QTreeWidgetItem *item = ItemOf(r.Column)) {
            lstColumn->setFocus();
            lstColumn->setCurrentItem(item);
        }
        return;
    }
    if (r.Message == u"作成件数を入力して下さい。"_s) {
        // In parent mode two counts can be at fault: the lower one gets the focus if it is below
        // 1, otherwise the upper one.
        TkrNumEdit *e = rdoNormal->isChecked()         ? txtCount
                        : txtCountFrom->ValueInt() < 1 ? txtCountFrom
                                                       : txtCountTo;
        e->setFocus();
    } else if (r.Message == u"親テーブルを指定して下さい。"_s) {
        cmbMasterTable->setFocus();
    } else if (r.Message == u"いずれかの項目に設定値を指定して下さい。"_s) {
        lstColumn->setFocus();
    }
}

// Carries a run from the last input to the start: store what is being edited, check, ask, save,
// then hand a job to Run. Each question can end it with nothing generated.
void TfrmDataGenerate::Execute()
{
    // Events are handled during a run, so a second click can arrive here and must not start
    // another one inside the first.
    if (FRunning || FGone)
        return;
    // Finishes input still open in an editor, such as a grid cell. It must precede
    // StoreColumnSetting, which reads the controls as they are.
    CommitActiveInput();
    StoreColumnSetting();
    Gather(FSettings);
    TDgTable table = Table();
    const TDgRefusal refusal = CheckSettings(FSettings, table, EntityOf(cmbMasterTable) != nullptr);
    if (refusal.isRefused()) {
        // A column's refusal names the column: the list may not show it.
        const QTreeWidgetItem *item = refusal.Column >= 0 ? ItemOf(refusal.Column) : nullptr;
        MsgBox(item ? u"列[ %1 ] : %2"_s.arg(item->text(ccName), refusal.Message) : refusal.Message,
               MB_OK | MB_ICONEXCLAMATION);
        FocusRefusal(refusal);
        return;
    }
    if (!AskTableDatabase(table))
        return;
    const bool update = FSettings.Mode == TDgMode::Update;
    if (MsgBox(update ? u"データを更新します。よろしいですか？"_s : u"データを生成します。よろしいですか？"_s,
               MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    const TkrEntityInstance *e = FEntity.Get();
    QString message;
    if (!SaveSettingsFile(SettingsFilePath(FDataGenPath, e->Schema(), e->PhysicalName()), FSettings, &message))
        AppendLog(message);
    pagGenerate->setCurrentIndex(1);
    TDataGenJob job;
    job.Table = table;
    job.Settings = FSettings;
    // The parent table is passed only in parent mode, even if the box still shows one from before.
    job.Master = FSettings.Mode == TDgMode::Master ? EntityOf(cmbMasterTable) : nullptr;
    job.ConnectedUser = FModel->DBOption.UserName;
    // An update run's log starts empty.
    if (update)
        txtLog->clear();
    Run(job);
}

// Connects the window to the generator: it finds the session, supplies the hooks for log,
// cancelling and questions, and holds the window in its running state until RunDataGen returns.
void TfrmDataGenerate::Run(TDataGenJob &job)
{
    // Azure has no module of its own here; its connection is held by the one for SQL Server.
    TkrDbModule *module = CatalogueModuleFor(FDBType == dtSQLAzure ? dtSQLServer : FDBType);
    TkrDbSession *session = module && module->Connected() ? module->Session() : nullptr;
    if (!session) {
        MsgBox(u"データベースに接続されていません。"_s, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    TDataGenHooks hooks;
    hooks.Log = [this](const QString &line) { AppendLog(line); };
    // Besides the user's stop request, the loss of the entity ends the run, because its columns
    // may not be used after that.
    hooks.Cancel = [this] { return FEscape.StopRequested() || FGone; };
    // A box in the middle of the run takes its input past the watch; the
    // pointer shows that it waits for an answer.
    const auto answered = [](const std::function<int()> &box) {
        // Takes the wait cursor off for the time of the box and puts it back. The two calls must
        // stay paired, or the count of override cursors would no longer match the one restored at
        // the end of the run.
        QApplication::restoreOverrideCursor();
        const int answer = box();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        return answer;
    };
    hooks.AskContinue = [answered](const QString &text, bool &ignore) {
        return answered([&] {
                   return MsgDlgCheck(text, MB_YESNO | MB_ICONQUESTION,
                                      {{u"以降のエラーを無視する"_s, &ignore}});
               }) == IDYES;
    };
    hooks.Error = [answered](const QString &text) {
        answered([&] { return MsgBox(text, MB_OK | MB_ICONSTOP); });
    };
    hooks.BeforeRow = BeforeRow;
    TkrDgRandom random = RandomSeed ? TkrDgRandom(RandomSeed) : TkrDgRandom();
    // From here on Execute, closeEvent and reject refuse to act, which keeps the window in place
    // while the generator calls back into it.
    FRunning = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FEscape.Start();
    // Undoes the three steps above however the run ends, an exception included; otherwise the
    // window could not be closed any more.
    const auto end = qScopeGuard([this] {
        FEscape.Finish();
        QApplication::restoreOverrideCursor();
        FRunning = false;
    });
    FLastResult = RunDataGen(*session, job, hooks, random);
}

void TfrmDataGenerate::AppendLog(const QString &line)
{
    const bool empty = txtLog->text().isEmpty();
    txtLog->append(empty ? line : u'\n' + line);
    const int last = std::max(0, txtLog->lines() - 1);
    txtLog->setCursorPosition(last, 0);
    txtLog->ensureLineVisible(last);
}

// Called by the model for an object about to be destroyed. It removes the dialog's references to
// it: column entries, list rows and combo box items. Losing the dialog's own entity is handled
// apart, as no work is possible without it.
void TfrmDataGenerate::ObjectGoing(const TkrModelObject *object)
{
    if (FGone)
        return;
    const qint64 id = object->ID();
    if (id == FEntity.ID()) {
        EntityGone();
        return;
    }
    // A column of the table goes: it leaves the list. A link or parent
    // column that goes leaves its settings unset.
    for (qsizetype i = 0; i < FSettings.ColParams.size(); ++i) {
        TColParams &p = FSettings.ColParams[i];
        if (p.Attr == object) {
            // Deleting the current row would make the view move to a neighbour and load its
            // setting in the middle of this clean-up, so the selection is taken away first.
            if (lstColumn->currentItem() == ItemOf(i))
                lstColumn->setCurrentItem(nullptr);
            delete ItemOf(i);
            p.Reset();
            // The entry stays in the list without a column. Removing it would shift the later
            // ones, and the indexes stored in the remaining rows would point to the wrong entries.
            p.Attr = nullptr;
            continue;
        }
        // A column belongs to its table, so when the table goes the column pointer has to go with
        // it.
        if (p.LinkTable == object) {
            p.LinkTable = nullptr;
            p.LinkColumn = nullptr;
            RefreshTexts(i);
        } else if (p.LinkColumn == object) {
            p.LinkColumn = nullptr;
            RefreshTexts(i);
        }
    }
    for (TkrComboBox *c : {cmbMasterTable, cmbLinkTable}) {
        const int at = c->findData(QVariant::fromValue(id));
        if (at >= 0)
            c->removeItem(at);
    }
    for (TkrComboBox *c : {cmbColumn, cmbLinkColumn}) {
        const int at = c->findData(QVariant::fromValue(id));
        if (at >= 0)
            c->removeItem(at);
    }
}

// Makes the window unusable once its table is gone, then says so and closes it.
void TfrmDataGenerate::EntityGone()
{
    // Set first: it stops a new Execute, ends a run through the Cancel hook and turns later calls
    // of ObjectGoing away.
    FGone = true;
    // Nothing may reach the table's columns any more.
    for (TColParams &p : FSettings.ColParams) {
        p.Reset();
        p.Attr = nullptr;
    }
    lstColumn->clear();
    btnExec->setEnabled(false);
    // Put off until control is back in the event loop: this runs in the middle of the entity's
    // destruction, and a message box here would handle events while the model is half changed.
    QTimer::singleShot(0, this, [this] {
        MsgBox(u"エンティティが削除されたため、データ生成ツールを終了します。"_s, MB_OK | MB_ICONEXCLAMATION);
        reject();
    });
}

// Closing is refused during a run, since the generator still writes to the log and asks questions
// through this window.
void TfrmDataGenerate::closeEvent(QCloseEvent *event)
{
    if (FRunning) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// The Esc key and the exit button arrive here without a close event, so the running state has to
// be tested in this place too.
void TfrmDataGenerate::reject()
{
    if (!FRunning)
        QDialog::reject();
}
