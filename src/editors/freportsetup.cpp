/*
 * Edits the report definitions of the report folder, one tab per file, or the import templates
 * when gFlgCallExcel is set. A load resets the whole form, picks the kinds and then fills three
 * grids; a save gathers the form into one input value, has it checked and writes it. The order
 * matters, because choosing a header kind empties the body kinds and the grids. FChanged guards
 * unsaved edits at each way out, FLoading keeps programmatic changes from counting as edits, and
 * FTab remembers the tab whose data is in the form.
 */
#include "editors/freportsetup.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QRadioButton>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/krenv.h"
#include "common/kroption.h"
#include "common/krreg.h"
#include "common/krutils.h"
#include "controls/commitinput.h"
#include "controls/formgeometry.h"
#include "controls/krcomctrls.h"
#include "controls/krgrid.h"
#include "controls/krimagelist.h"
#include "controls/krstdcombo.h"
#include "controls/krstdctl.h"
#include "controls/mainhost.h"
#include "editors/editorbar.h"
#include "platform/abort.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

// Read through Kind() each time and not copied, so it has to be set before the window is
// constructed and left alone while the window is open.
bool gFlgCallExcel = false;

namespace {

const QString kReportSetupLayoutKey = u"GUI\\REPORTSETUP"_s;
const QString kChangedQuestion = u"情報が変更されています。保存しますか？"_s;
const QStringList kGridHeader = {u"行"_s, u"桁"_s, u"表示項目"_s};
// Prefixes of the stored column widths: HEADER0 to HEADER2 and BODY0 to BODY2. The second body
// grid has no prefix, so its widths are not kept.
const char *const kLayoutNames[] = {"HEADER", "BODY"};

TkrRepData KindOf(const TkrComboBox *box)
{
    return StrToRepData(box->currentText(), 0);
}

// Grid row 0 is the heading, so grid row r becomes entry r - 1. Only the last row is dropped, and
// only when all three cells are blank. With a row count of 4 and row 3 blank, two entries result.
// A blank row in the middle is kept, which ShowRefusal needs to find a grid row from an entry's
// index.
QList<TkrReportSetupRow> RowsOf(const TkrStringGrid *g)
{
    QList<TkrReportSetupRow> rows;
    for (int r = 1; r < g->RowCount(); ++r) {
        TkrReportSetupRow row{g->Cells(0, r), g->Cells(1, r), g->Cells(2, r)};
        if (r == g->RowCount() - 1 && row.Row.isEmpty() && row.Col.isEmpty() && row.Item.isEmpty())
            break;
        rows.append(row);
    }
    return rows;
}

} // namespace

// Replaceable, like a hook. Returns an empty string when the dialog is cancelled.
std::function<QString(QWidget *, const QString &, const QString &)> TfrmReportSetup::FormFileDialog =
    [](QWidget *parent, const QString &file, const QString &folder) {
        QFileDialog dlg(parent, u"フォームファイルの選択"_s, folder, ExcelFileFilter());
        dlg.setAcceptMode(QFileDialog::AcceptOpen);
        // The form may be made later; only its folder must be there.
        dlg.setFileMode(QFileDialog::AnyFile);
        // mid(1) drops the first character, so an extension written as .xlsx becomes xlsx.
        dlg.setDefaultSuffix(gExcelExt.mid(1));
        if (!file.isEmpty())
            dlg.selectFile(file);
        return dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty() ? dlg.selectedFiles().first()
                                                                                  : QString();
    };

// Builds the form, then the grids, then connects the inputs, and loads the definitions last.
// Loading touches the grids, the combos and the actions, so all of them must exist by then. The
// cut-down template form is applied after loading, by hiding and disabling widgets, so the loading
// code is the same for both kinds.
TfrmReportSetup::TfrmReportSetup(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"frmReportSetup"_s);
    setWindowTitle(u"レポート定義"_s);
    setWindowIcon(MainImage(93));
    resize(800, 640);
    auto *root = new QVBoxLayout(this);

    TkrToolBar *bar = NewEditorBar(this);
    actOk = AddEditorCommand(this, bar, "actOk", u"登録(&C)"_s, u"登録|レポート定義を登録します。"_s, 18);
    actAdd = AddEditorCommand(this, bar, "actAdd", u"追加(&A)"_s, u"追加|レポート定義を追加します。"_s, 22);
    actDelete = AddEditorCommand(this, bar, "actDelete", u"削除(&D)"_s, u"削除|レポート定義を削除します。"_s, 23);
    actRefresh = AddEditorCommand(this, bar, "actRefresh", u"戻す(&R)"_s, u"戻す|変更を取り消します。"_s, 20);
    actExit = AddEditorCommand(this, bar, "actExit", u"終了(&X)"_s, u"終了|レポート定義を終了します。"_s, 19);
    root->addWidget(bar);

    tabReport = new QTabBar(this);
    tabReport->setObjectName(u"tabReport"_s);
    tabReport->setExpanding(false);
    tabReport->setUsesScrollButtons(true);
    root->addWidget(tabReport);

    auto *page = new QWidget(this);
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(4, 4, 4, 4);
    root->addWidget(page, 1);

    pnlHeader = new QWidget(page);
    pnlHeader->setObjectName(u"pnlHeader"_s);
    auto *head = new QGridLayout(pnlHeader);
    head->setContentsMargins(0, 0, 0, 0);
    lblName = new QLabel(u"レポート定義名"_s, pnlHeader);
    txtName = new TkrStrEdit(pnlHeader);
    txtName->setObjectName(u"txtName"_s);
    txtName->SetRequired(true);
    lblXlsFile = new QLabel(u"フォームファイル"_s, pnlHeader);
    txtXlsFile = new TkrStrEdit(pnlHeader);
    txtXlsFile->setObjectName(u"txtXlsFile"_s);
    btnXLSFile = new QToolButton(pnlHeader);
    btnXLSFile->setObjectName(u"btnXLSFile"_s);
    btnXLSFile->setText(u"..."_s);
    auto *lblBodyTop = new QLabel(u"明細開始位置"_s, pnlHeader);
    txtBodyTop = new TkrNumEdit(pnlHeader);
    txtBodyTop->setObjectName(u"txtBodyTop"_s);
    txtBodyTop->SetRequired(true);
    lblBodyCount = new QLabel(u"明細行数"_s, pnlHeader);
    txtBodyCount = new TkrNumEdit(pnlHeader);
    txtBodyCount->setObjectName(u"txtBodyCount"_s);
    txtBodyCount->SetRequired(true);
    for (TkrNumEdit *e : {txtBodyTop, txtBodyCount})
        e->setMaximumWidth(80);
    lblName->setBuddy(txtName);
    lblXlsFile->setBuddy(txtXlsFile);
    lblBodyTop->setBuddy(txtBodyTop);
    lblBodyCount->setBuddy(txtBodyCount);
    head->addWidget(lblName, 0, 0);
    head->addWidget(txtName, 0, 1, 1, 3);
    head->addWidget(lblXlsFile, 1, 0);
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(txtXlsFile, 1);
    fileRow->addWidget(btnXLSFile);
    head->addLayout(fileRow, 1, 1, 1, 3);
    head->addWidget(lblBodyTop, 2, 0);
    head->addWidget(txtBodyTop, 2, 1);
    head->addWidget(lblBodyCount, 2, 2);
    head->addWidget(txtBodyCount, 2, 3, Qt::AlignLeft);

    // The button ids are the item positions, 0 upwards, and are stored as they are in the
    // definition's input; reordering the captions would change the meaning of saved values.
    auto radioGroup = [this](const QString &name, const QString &caption, const QStringList &items,
                             QButtonGroup *&buttons) {
        auto *box = new QGroupBox(caption, pnlHeader);
        box->setObjectName(name);
        auto *l = new QHBoxLayout(box);
        buttons = new QButtonGroup(box);
        for (int i = 0; i < items.size(); ++i) {
            auto *b = new QRadioButton(items.at(i), box);
            b->setObjectName(name + QString::number(i));
            buttons->addButton(b, i);
            l->addWidget(b);
        }
        // idClicked comes from the user's clicks, not from setChecked, so restoring a value does
        // not pass through here.
        connect(buttons, &QButtonGroup::idClicked, this, [this] { SetChanged(); });
        return box;
    };
    rdoOutputType = radioGroup(u"rdoOutputType"_s, u" 複数データ出力時 "_s, {u"別ファイル"_s, u"別シート"_s},
                               FOutputButtons);
    RdoColOutputType = radioGroup(u"RdoColOutputType"_s, u"属性出力制御"_s, {u"両方"_s, u"論理"_s, u"物理"_s},
                                  FColOutputButtons);
    head->addWidget(rdoOutputType, 0, 4, 2, 1);
    head->addWidget(RdoColOutputType, 0, 5, 2, 1);
    head->setColumnStretch(1, 1);
    head->setColumnStretch(3, 1);
    pageLayout->addWidget(pnlHeader);

    auto *parts = new QHBoxLayout;
    pageLayout->addLayout(parts, 1);
    // A grid's group: its caption, and for the header and first body the
    // kind's label and list above the grid.
    auto group = [](QWidget *parent, const QString &name, const QString &caption, const QString &label,
                    TkrComboBox **kind) {
        auto *box = new QGroupBox(caption, parent);
        box->setObjectName(name);
        auto *l = new QVBoxLayout(box);
        // Without a place for the combo the box gets only its layout, to which BuildGrid later
        // adds the tool bar and the grid.
        if (!kind)
            return box;
        auto *row = new QHBoxLayout;
        row->addWidget(new QLabel(label, box));
        *kind = new TkrComboBox(box);
        (*kind)->setObjectName(name == u"grpHeader" ? u"cmbHeader"_s : u"cmbBody"_s);
        (*kind)->setMaxVisibleItems(20);
        row->addWidget(*kind, 1);
        l->addLayout(row);
        return box;
    };
    grpHeader = group(page, u"grpHeader"_s, u" 見出部 "_s, u"見出情報"_s, &cmbHeader);
    parts->addWidget(grpHeader, 1);

    auto *pnlBody = new QWidget(page);
    pnlBody->setObjectName(u"pnlBody"_s);
    auto *bl = new QVBoxLayout(pnlBody);
    bl->setContentsMargins(0, 0, 0, 0);
    grpBody = group(pnlBody, u"grpBody"_s, u" 明細部1 "_s, u"明細情報"_s, &cmbBody);
    grpBody2 = group(pnlBody, u"grpBody2"_s, u" 明細部2 "_s, QString(), nullptr);
    bl->addWidget(grpBody, 1);
    bl->addWidget(grpBody2, 1);
    parts->addWidget(pnlBody, 1);

    BuildGrid(0, grpHeader, "grdHeaderCol", "tolHeader",
              {"actHeaderAdd", "actHeaderDelete", "actHeaderUp", "actHeaderDown"});
    BuildGrid(1, grpBody, "grdBodyCol", "tolBody", {"actBodyadd", "actBodyDelete", "actBodyUp", "actBodyDown"});
    BuildGrid(2, grpBody2, "grdBodyCol2", "tolBody2",
              {"actBodyAdd2", "actBodyDelete2", "actBodyUp2", "actBodyDown2"});
    // The second body grid has no stored widths, so this value holds at each opening.
    FGrids[2]->SetColWidths(2, 159);

    // The header kinds are the same for every definition and are filled once; the body kinds
    // depend on the header and are filled by HeaderSelected.
    for (TkrRepData k : RepReportKinds())
        cmbHeader->addItem(RepDataCaption(k));
    cmbHeader->setCurrentIndex(-1);

    for (TkrStrEdit *e : {txtName, txtXlsFile, static_cast<TkrStrEdit *>(txtBodyTop),
                          static_cast<TkrStrEdit *>(txtBodyCount)})
        connect(e, &TkrStrEdit::OnChange, this, [this] { SetChanged(); });
    // activated fires on the user's choice only. Code that sets a combo's index has to call
    // HeaderSelected or BodySelected itself, as ShowKinds and LoadReport do.
    connect(cmbHeader, &QComboBox::activated, this, [this] { HeaderSelected(); });
    connect(cmbBody, &QComboBox::activated, this, [this] { BodySelected(); });
    connect(btnXLSFile, &QToolButton::clicked, this, [this] { ChooseFormFile(); });
    connect(tabReport, &QTabBar::currentChanged, this, [this](int i) { TabChanged(i); });
    connect(actOk, &QAction::triggered, this, [this] { Ok(); });
    connect(actAdd, &QAction::triggered, this, [this] { Add(); });
    connect(actDelete, &QAction::triggered, this, [this] { Delete(); });
    connect(actRefresh, &QAction::triggered, this, [this] { Refresh(); });
    // Goes through done, so leaving by the command asks about unsaved changes just as closing the
    // window does.
    connect(actExit, &QAction::triggered, this, [this] { done(Rejected); });

    LoadLayout();
    GetReportList();

    if (Kind() == TkrReportFileKind::Template) {
        setWindowTitle(windowTitle() + u"(読込設定)"_s);
        for (QWidget *w : std::initializer_list<QWidget *>{lblName, txtName, lblXlsFile, txtXlsFile, btnXLSFile,
                                                            lblBodyCount, txtBodyCount, rdoOutputType,
                                                            RdoColOutputType, grpBody2})
            w->hide();
        // Templates can be edited but not added, deleted or renamed here, so both the buttons and
        // the actions behind them are hidden.
        bar->widgetForAction(actAdd)->hide();
        bar->widgetForAction(actDelete)->hide();
        actAdd->setVisible(false);
        actDelete->setVisible(false);
        grpBody->setTitle(u"明細部"_s);
        // A template's kinds are what the import reads by; they stay.
        cmbHeader->setEnabled(false);
        cmbBody->setEnabled(false);
    }
    UpdateActions();
}

TfrmReportSetup::~TfrmReportSetup() = default;

TkrReportFileKind TfrmReportSetup::Kind() const
{
    return gFlgCallExcel ? TkrReportFileKind::Template : TkrReportFileKind::Definition;
}

// The layout is saved after the modal loop, while the form is still alive, whatever the user
// answered about the changes.
void TfrmReportSetup::ShowWindow()
{
    TkrMainHost *main = TkrMainHost::Main();
    TfrmReportSetup form(main ? main->MainWidget() : nullptr);
    form.exec();
    form.SaveLayout();
}

// Adds the tool bar and grid of one part to a box that already has a layout. index selects the
// slot in FGrids and FGridActions and is captured by the callbacks, so it must be the same number
// the other methods use: 0 header, 1 first body, 2 second body.
void TfrmReportSetup::BuildGrid(int index, QWidget *box, const char *grid, const char *bar,
                                const std::array<const char *, 4> &actions)
{
    auto *tools = new TkrToolBar(box);
    tools->setObjectName(QLatin1String(bar));
    tools->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The positions in this table, in the slots below and in the names passed in must agree: 0
    // inserts, 1 deletes, 2 moves up, 3 moves down. RowAction and RowActionEnabled switch on the
    // same numbers.
    static const struct
    {
        const char16_t *Caption;
        int Image;
    } kActions[] = {{u"追加", 22}, {u"削除", 23}, {u"上に移動", 26}, {u"下に移動", 27}};
    QAction **slots[] = {&FGridActions[index].Add, &FGridActions[index].Delete, &FGridActions[index].Up,
                         &FGridActions[index].Down};
    for (int i = 0; i < 4; ++i) {
        auto *a = new QAction(QString::fromUtf16(kActions[i].Caption), this);
        a->setObjectName(QLatin1String(actions[i]));
        a->setToolTip(a->text());
        SetActionImage(a, kActions[i].Image);
        tools->addAction(a);
        connect(a, &QAction::triggered, this, [this, index, i] { RowAction(index, i); });
        *slots[i] = a;
    }
    box->layout()->addWidget(tools);

    auto *g = new TkrStringGrid(box);
    g->setObjectName(QLatin1String(grid));
    g->SetColCount(3);
    g->SetFixedRows(1);
    g->SetFixedCols(0);
    // The heading plus one blank row to type into, the smallest state a grid has here.
    g->SetRowCount(2);
    g->SetHeader(kGridHeader);
    g->SetColWidths(0, 50);
    g->SetColWidths(1, 50);
    g->SetColWidths(2, 160);
    g->SetEditStyles(2, geDropList);
    g->SetOptions(goEditing | goTabs | goColSizing);
    g->SetGridMode(gOption.GridMode);
    // Asked for when the grid needs the choices, so the list follows the kinds chosen at that
    // moment. Only the third column offers any.
    g->OnGetPickListitems = [this, index](int ACol, int, QStringList &items) {
        items = ACol == 2 ? PickList(index) : QStringList();
    };
    // Typing into the last row adds a new blank one below it: with 4 rows, text in row 3 makes the
    // count 5. The change mark is set only when the grid reports the cell as changed.
    g->OnSetEditText = [this, g](QObject *, int ACol, int ARow, const QString &Value) {
        // An empty row stays at the bottom for the next input.
        if (ARow == g->RowCount() - 1 && !Value.isEmpty())
            g->SetRowCount(ARow + 2);
        if (g->GetIsChangedCell(ACol, ARow))
            SetChanged();
        UpdateActions();
    };
    g->OnDataChanged = [this](QObject *) { SetChanged(); };
    // Which row commands are allowed depends on the current row, so moving the cursor is enough to
    // need an update.
    connect(g->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { UpdateActions(); });
    box->layout()->addWidget(g);
    FGrids[index] = g;
}

// Restores the window's geometry and the widths of the first two grids. The current width is the
// default for a missing value, so a partly filled key does no harm.
void TfrmReportSetup::LoadLayout()
{
    LoadFormGeometry(this, kReportSetupLayoutKey);
    TkrRegistry reg;
    if (!reg.KeyExists(kReportSetupLayoutKey) || !reg.OpenKey(kReportSetupLayoutKey, false))
        return;
    for (int g = 0; g < 2; ++g)
        for (int c = 0; c < 3; ++c)
            FGrids[g]->SetColWidths(
                c, reg.GetInteger(QLatin1String(kLayoutNames[g]) + QString::number(c), FGrids[g]->ColWidths(c)));
    reg.CloseKey();
}

void TfrmReportSetup::SaveLayout()
{
    SaveFormGeometry(this, kReportSetupLayoutKey);
    TkrRegistry reg;
    if (!reg.OpenKey(kReportSetupLayoutKey, true))
        return;
    for (int g = 0; g < 2; ++g)
        for (int c = 0; c < 3; ++c)
            reg.WriteInteger(QLatin1String(kLayoutNames[g]) + QString::number(c), FGrids[g]->ColWidths(c));
    reg.CloseKey();
}

// Empty both when no tab is current and for a tab just added, whose text is still blank. Callers
// treat the two alike: there is no file to read or delete.
QString TfrmReportSetup::SelectedName() const
{
    const int i = tabReport->currentIndex();
    return i < 0 ? QString() : tabReport->tabText(i);
}

// Rebuilds the tabs from the files in the folder and loads the one to show. With useSelect the
// given name is looked for, otherwise the tab that was current.
void TfrmReportSetup::GetReportList(const QString &select, bool useSelect)
{
    // Taken before the tabs are removed, since afterwards the current name is lost.
    const QString remembered = useSelect ? select : SelectedName();
    FLoading = true;
    {
        // Removing and adding tabs moves the current index, and without the blocker each move
        // would reach TabChanged and could load a definition in between.
        const QSignalBlocker block(tabReport);
        while (tabReport->count() > 0)
            tabReport->removeTab(0);
        for (const QString &name : ReportFileNames(gOption.ReportFolder, Kind()))
            tabReport->addTab(name);
        // The first tab is the fallback when the name is not found; -1 stands for an empty folder.
        // The comparison ignores case, so a name typed in other letters still finds its file.
        int at = tabReport->count() > 0 ? 0 : -1;
        for (int i = 0; i < tabReport->count(); ++i)
            if (tabReport->tabText(i).compare(remembered, Qt::CaseInsensitive) == 0) {
                at = i;
                break;
            }
        tabReport->setCurrentIndex(at);
        // Kept equal to the tab bar, because the blocked signal will not do it.
        FTab = at;
    }
    FLoading = false;
    LoadReport();
}

// The header must come first: HeaderSelected refills the body combo, and only then can the body's
// caption be found in it. A caption that is not listed gives index -1, that is, no choice.
void TfrmReportSetup::ShowKinds(TkrRepData header, TkrRepData body)
{
    cmbHeader->setCurrentIndex(cmbHeader->findText(RepDataCaption(header)));
    HeaderSelected();
    cmbBody->setCurrentIndex(cmbBody->findText(RepDataCaption(body)));
    BodySelected();
}

// First brings the form to the blank state of a new definition, then lays the file's values over
// it. For a tab without a name only the first half happens, which is what Add relies on.
void TfrmReportSetup::LoadReport()
{
    FLoading = true;
    txtName->setText(QString());
    txtXlsFile->setText(QString());
    // A new definition shows 0, which the checks refuse.
    txtBodyTop->setText(u"0"_s);
    txtBodyCount->setText(u"0"_s);
    // The first button of each group is the default and stays checked when the file holds an id
    // that no button has.
    FOutputButtons->button(0)->setChecked(true);
    FColOutputButtons->button(0)->setChecked(true);
    cmbHeader->setCurrentIndex(-1);
    HeaderSelected();
    cmbBody->setCurrentIndex(-1);
    BodySelected();
    // HeaderSelected and BodySelected return early when the kind was already blank, so the grids
    // are cleared here whatever those calls did.
    for (int g = 0; g < 3; ++g)
        ClearGrid(g);

    const QString name = SelectedName();
    if (!name.isEmpty()) {
        const QString path = ReportFilePath(gOption.ReportFolder, name, Kind());
        const TkrReportFile file = ReadReportFile(path);
        // The error is reported, but loading goes on with whatever Merged gives, so the tab still
        // shows a form.
        if (!file.Ok())
            MsgBox(file.Error, MB_OK | MB_ICONERROR);
        const TkrReportDefinition def = file.Merged();
        const TkrReportSetupInput in = ReportSetupInputOf(def, name);
        txtName->setText(in.Name);
        txtXlsFile->setText(in.Xls);
        txtBodyTop->SetValueInt(in.BodyTop);
        txtBodyCount->SetValueInt(in.BodyCount);
        if (QAbstractButton *b = FOutputButtons->button(in.OutputType))
            b->setChecked(true);
        if (QAbstractButton *b = FColOutputButtons->button(in.ColOutputType))
            b->setChecked(true);
        // Before the grids are filled, because both selection handlers clear them.
        ShowKinds(def.Header, def.Body);
        FillGrid(0, in.HeaderRows);
        FillGrid(1, in.BodyRows);
        FillGrid(2, in.Body2Rows);
        // What a save would not write back as it was read is said now, not
        // lost later.
        QStringList lost;
        if (!file.UnknownKeys.isEmpty())
            lost << u"次の項目キーは認識できないため、「%1」として読み込みました。\n%2"_s.arg(
                RepDataCaption(rtModel), file.UnknownKeys.join(u'\n'));
        if (file.Reports.size() > 1)
            lost << u"このファイルには %1 件のレポート定義があります。保存すると最後の定義の設定に全ての項目をまとめて1件で保存します。"_s
                        .arg(file.Reports.size());
        if (!lost.isEmpty())
            MsgBox(lost.join(u"\n\n"_s), MB_OK | MB_ICONWARNING);
    }
    const TkrRepData header = KindOf(cmbHeader);
    // Repeated here, since HeaderSelected skips this step when the kind has not changed.
    rdoOutputType->setEnabled(header != rtModel);
    RdoColOutputType->setEnabled(header == rtEntity);
    // Makes the loaded name the saved one. SaveReport passes it on as the name the definition had,
    // and TabChanged compares with it to notice a renaming.
    txtName->Save();
    FLoading = false;
    // Last, after all the setters have run; from here on a change counts as the user's.
    FChanged = false;
    UpdateActions();
}

// Back to the heading and one blank row. The heading is written again after Clear, and Save makes
// this state the one that later edits are compared with.
void TfrmReportSetup::ClearGrid(int index)
{
    TkrStringGrid *g = FGrids[index];
    g->Clear();
    g->SetHeader(kGridHeader);
    g->SetRowCount(2);
    g->Save();
}

void TfrmReportSetup::FillGrid(int index, const QList<TkrReportSetupRow> &rows)
{
    TkrStringGrid *g = FGrids[index];
    // Two more than the data: the heading and the blank input row. Three entries give five grid
    // rows, with the data in rows 1 to 3.
    g->SetRowCount(int(rows.size()) + 2);
    for (int i = 0; i < rows.size(); ++i) {
        g->SetCells(0, i + 1, rows.at(i).Row);
        g->SetCells(1, i + 1, rows.at(i).Col);
        g->SetCells(2, i + 1, rows.at(i).Item);
    }
    g->Save();
}

// Runs after the header kind was set, by the user or by code. Choosing the same kind again returns
// at once and so keeps the grids; another kind empties all three and offers a new set of body
// kinds.
void TfrmReportSetup::HeaderSelected()
{
    if (cmbHeader->currentText() == cmbHeader->SaveValue())
        return;
    SetChanged();
    // Items of another kind make no sense in any of the grids.
    for (int g = 0; g < 3; ++g)
        ClearGrid(g);
    cmbBody->clear();
    const TkrRepData kind = KindOf(cmbHeader);
    if (cmbHeader->currentIndex() >= 0)
        for (TkrRepData k : RepBodyKinds(kind))
            cmbBody->addItem(RepDataCaption(k));
    cmbBody->setCurrentIndex(-1);
    // Saving the emptied combo makes blank its known value, so the next body choice is seen as a
    // change.
    cmbBody->Save();
    // Only now is the new kind recorded; recording it before the comparison at the top would make
    // each choice look unchanged.
    cmbHeader->Save();
    rdoOutputType->setEnabled(kind != rtModel);
    RdoColOutputType->setEnabled(kind == rtEntity);
    UpdateActions();
}

// The counterpart for the body kind: it empties the two body grids and leaves the header grid,
// whose items do not depend on this choice.
void TfrmReportSetup::BodySelected()
{
    if (cmbBody->currentText() == cmbBody->SaveValue())
        return;
    SetChanged();
    ClearGrid(1);
    ClearGrid(2);
    cmbBody->Save();
    UpdateActions();
}

// The captions offered in a grid's third column. The second body grid takes its items from the
// header's kind, yet needs both kinds chosen. While a needed kind is missing the list is empty.
QStringList TfrmReportSetup::PickList(int index) const
{
    QList<TkrRepData> items;
    const bool header = cmbHeader->currentIndex() >= 0;
    const bool body = cmbBody->currentIndex() >= 0;
    if (index == 0 && header)
        items = RepCellItems(KindOf(cmbHeader));
    else if (index == 1 && body)
        items = RepCellItems(KindOf(cmbBody));
    else if (index == 2 && body && header)
        items = RepBody2Items(KindOf(cmbHeader));
    QStringList out;
    out.reserve(items.size());
    for (TkrRepData i : items)
        out << RepDataCaption(i);
    return out;
}

// Rows 1 to last - 1 hold data and the last is the blank input row, which must stay at the bottom.
// With 5 grid rows, insert and delete work on rows 1 to 3, moving up on 2 and 3, moving down on 1
// and 2. No current row, or the heading, allows nothing.
bool TfrmReportSetup::RowActionEnabled(int index, int action) const
{
    const TkrStringGrid *g = FGrids[index];
    const int r = g->Row();
    const int last = g->RowCount() - 1;
    if (r < 1)
        return false;
    switch (action) {
    case 0:
    case 1:
        return r < last;
    case 2:
        return r > 1 && r < last;
    default:
        return r < last - 1;
    }
}

// Carries out one of the four row commands and leaves the cursor on the row concerned, in the same
// column. The permission is checked again here, so a call that does not come from an enabled
// button cannot move the blank row.
void TfrmReportSetup::RowAction(int index, int action)
{
    if (!RowActionEnabled(index, action))
        return;
    TkrStringGrid *g = FGrids[index];
    // An open cell editor belongs to a position, so it is closed before the rows shift beneath it.
    if (g->EditorMode())
        g->HideEditor();
    const int r = g->Row();
    const int col = g->Col();
    switch (action) {
    case 0:
        g->InsertRow(r);
        g->FocusCell(col, r);
        break;
    case 1:
        g->DeleteRow(r);
        // The row that moved up takes the focus. Deleting row 3 of 5 leaves 4 rows, and the focus
        // lands on row 3, now the blank one.
        g->FocusCell(col, std::min(r, g->RowCount() - 1));
        break;
    case 2:
        g->MoveRow(r, r - 1);
        g->FocusCell(col, r - 1);
        break;
    default:
        g->MoveRow(r, r + 1);
        g->FocusCell(col, r + 1);
        break;
    }
    g->scrollTo(g->CellIndex(col, g->Row()));
    SetChanged();
}

// The single place where an edit becomes a change. While FLoading is set it does nothing, so the
// loading code can use the ordinary setters.
void TfrmReportSetup::SetChanged()
{
    if (FLoading)
        return;
    FChanged = true;
    UpdateActions();
}

// Saving and undoing need a change, adding and deleting need none, so a definition with open edits
// has to be saved or reverted first. Needs all three grids, because the row commands are worked
// out for each of them.
void TfrmReportSetup::UpdateActions()
{
    const bool selected = tabReport->currentIndex() >= 0;
    actOk->setEnabled(FChanged);
    actRefresh->setEnabled(FChanged);
    // A first definition can be added to an empty folder too.
    actAdd->setEnabled(!FChanged);
    actDelete->setEnabled(selected && !FChanged && !SelectedName().isEmpty());
    for (int g = 0; g < 3; ++g) {
        const TGridActions &a = FGridActions[g];
        QAction *all[] = {a.Add, a.Delete, a.Up, a.Down};
        for (int i = 0; i < 4; ++i)
            all[i]->setEnabled(RowActionEnabled(g, i));
    }
}

// Gathers the form as it stands, without checking it. Text still in an open editor is not sure to
// be included, which is why the callers commit the active input first.
TkrReportSetupInput TfrmReportSetup::Input() const
{
    TkrReportSetupInput in;
    in.Name = txtName->text();
    in.Xls = txtXlsFile->text();
    in.BodyTop = txtBodyTop->ValueInt();
    in.BodyCount = txtBodyCount->ValueInt();
    // checkedId is -1 when no button is checked; that becomes 0, the first choice.
    in.OutputType = std::max(0, FOutputButtons->checkedId());
    in.ColOutputType = std::max(0, FColOutputButtons->checkedId());
    // A combo without a choice gives an empty text, so the check can tell it from a real kind.
    in.Header = cmbHeader->currentIndex() >= 0 ? cmbHeader->currentText() : QString();
    in.Body = cmbBody->currentIndex() >= 0 ? cmbBody->currentText() : QString();
    in.HeaderRows = RowsOf(FGrids[0]);
    in.BodyRows = RowsOf(FGrids[1]);
    in.Body2Rows = RowsOf(FGrids[2]);
    return in;
}

// Shows the message and then puts the focus on the field that caused it, so the user can correct
// it right away.
void TfrmReportSetup::ShowRefusal(const TkrReportSetupRefusal &r)
{
    MsgBox(r.Message, MB_OK | MB_ICONEXCLAMATION);
    using F = TkrReportSetupField;
    switch (r.Field) {
    case F::Name:
        txtName->setFocus();
        break;
    case F::Header:
        cmbHeader->setFocus();
        break;
    case F::Body:
        cmbBody->setFocus();
        break;
    case F::BodyTop:
        txtBodyTop->setFocus();
        break;
    case F::BodyCount:
        txtBodyCount->setFocus();
        break;
    case F::Grid: {
        // The rows' list skips nothing, so its index is the grid's row less
        // the header.
        TkrStringGrid *g = FGrids[r.Grid];
        g->setFocus();
        // An entry index of 2 is grid row 3.
        g->FocusCell(r.Column, r.Row + 1);
        break;
    }
    }
}

// Returns true only when the file has been written. A refusal or an error leaves FChanged set, so
// the form keeps its edits and the callers stay where they are. A warning is shown but does not
// stop the save.
bool TfrmReportSetup::SaveReport()
{
    const TkrReportSetupInput in = Input();
    const TkrReportFileKind kind = Kind();
    if (auto r = CheckReportSetup(in, kind)) {
        ShowRefusal(*r);
        return false;
    }
    if (const QString warning = ReportSetupWarning(in, kind); !warning.isEmpty())
        MsgBox(warning, MB_OK | MB_ICONEXCLAMATION);
    try {
        // The saved name goes along with the new input, so the writer knows which definition is
        // being replaced when the name was edited.
        if (auto r = SaveReportSetup(gOption.ReportFolder, kind, in, txtName->SaveValue())) {
            ShowRefusal(*r);
            return false;
        }
    } catch (const EkrError &e) {
        MsgBox(e.message(), MB_OK | MB_ICONERROR);
        return false;
    }
    // After the write has succeeded: the name just stored is now the one a later save starts from.
    txtName->Save();
    TellReportsChanged();
    FChanged = false;
    UpdateActions();
    return true;
}

void TfrmReportSetup::Ok()
{
    if (!FChanged)
        return;
    // Brings a value still being typed into the form before SaveReport reads it.
    CommitActiveInput();
    if (!SaveReport())
        return;
    GetReportList();
}

// Opens a blank definition on a tab of its own. Nothing is written until it is saved, and
// rebuilding the tabs from the folder drops the blank tab again.
void TfrmReportSetup::Add()
{
    if (FChanged)
        return;
    FLoading = true;
    {
        // Blocked, because the new tab becoming current would otherwise run TabChanged and rebuild
        // the list, removing the tab at once.
        const QSignalBlocker block(tabReport);
        FTab = tabReport->addTab(QString());
        tabReport->setCurrentIndex(FTab);
    }
    FLoading = false;
    LoadReport();
    // Set after LoadReport, which clears it. A new definition counts as changed from the start, so
    // it can be saved and leaving it asks first.
    FChanged = true;
    UpdateActions();
    txtName->setFocus();
}

// Refused while there are unsaved edits. The question's default button is No.
void TfrmReportSetup::Delete()
{
    const QString name = SelectedName();
    if (FChanged || name.isEmpty())
        return;
    if (MsgBoxFmt(u"この%sを削除しますか？"_s, {u"レポート定義"_s}, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    const QString path = ReportFilePath(gOption.ReportFolder, name, Kind());
    // A file that is already gone counts as deleted: no message, and the list is simply read
    // again.
    if (QFileInfo::exists(path) && !QFile::remove(path)) {
        MsgBox(u"%1\nを削除できませんでした。"_s.arg(QDir::toNativeSeparators(path)), MB_OK | MB_ICONERROR);
        return;
    }
    TellReportsChanged();
    // The empty name matches no file, so the first remaining tab is shown.
    GetReportList(QString(), true);
}

// Undoing means reading the folder and the file again, so an added tab that was never saved
// disappears with its input.
void TfrmReportSetup::Refresh()
{
    if (!FChanged)
        return;
    if (MsgBox(u"全ての変更を取り消しますか？"_s, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    GetReportList();
}

// The tab bar has already moved when this runs, while the form still holds the data of FTab.
// Cancelling, or a save that fails, must therefore move the bar back. No simply goes on, and the
// reload throws the edits away.
void TfrmReportSetup::TabChanged(int index)
{
    if (FLoading)
        return;
    const int old = FTab;
    // Restores the old tab without another change signal, which would bring control back into this
    // method.
    auto stay = [this, old] {
        const QSignalBlocker block(tabReport);
        tabReport->setCurrentIndex(old);
        FTab = old;
    };
    if (FChanged) {
        CommitActiveInput();
        const int answer = MsgBox(kChangedQuestion, MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL) {
            stay();
            return;
        }
        if (answer == IDYES) {
            // Both names are read before saving, because SaveReport replaces the saved name with
            // the new one and the renaming could no longer be seen.
            const QString name = TrimBlank(txtName->text());
            const bool renamed = name != TrimBlank(txtName->SaveValue());
            // The bar shows the old tab during the save, so a refusal leaves the user at the right
            // definition with its edits intact.
            stay();
            if (!SaveReport())
                return;
            // A renamed definition stays shown, now under its file's name;
            // a stale tab would name a file that is gone.
            if (renamed) {
                GetReportList(name, true);
                return;
            }
            const QSignalBlocker block(tabReport);
            // The save went through under the same name, so the bar may now go where the user
            // wanted; GetReportList below picks up that tab's name.
            tabReport->setCurrentIndex(index);
        }
    }
    FTab = index;
    GetReportList();
}

// All ways of closing come through here. Returning without the base call keeps the window open,
// which happens on Cancel and when the save is refused. After the question the result follows the
// answer: Accepted for saved, Rejected for discarded.
void TfrmReportSetup::done(int r)
{
    // Must come before FChanged is tested, since committing a pending value may be what sets it.
    CommitActiveInput();
    if (FChanged) {
        const int answer = MsgBox(kChangedQuestion, MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL)
            return;
        if (answer == IDYES) {
            if (!SaveReport())
                return;
            r = Accepted;
        } else {
            r = Rejected;
        }
    }
    QDialog::done(r);
}

// Starts in the report folder with the current file preselected. The chosen path is stored
// absolute and with native separators; setting the text goes through OnChange and so marks the
// definition as changed.
void TfrmReportSetup::ChooseFormFile()
{
    const QString path = FormFileDialog(this, txtXlsFile->text(), gOption.ReportFolder);
    if (path.isEmpty())
        return;
    txtXlsFile->setText(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
}
