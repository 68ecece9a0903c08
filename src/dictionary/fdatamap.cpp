#include "dictionary/fdatamap.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/ferd.h"
#include "common/krmisc.h"
#include "common/kroption.h"
#include "common/krutils.h"
#include "controls/commitinput.h"
#include "controls/krgrid.h"
#include "diagram/modelview.h"
#include "dictionary/dictconvert.h"
#include "dictionary/dictfiles.h"
#include "dictionary/dictforms.h"
#include "model/datamap.h"
#include "model/modelinstance.h"
#include "model/typetable.h"
#include "platform/abort.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

namespace {

const QStringList kHeaders = {u"ORACLE"_s, u"SQLServer"_s, u"PostgreSQL"_s, u"MySQL/Aurora"_s,
                              u"DB2"_s,    u"Azure SQL Database"_s, u"HiRDB"_s, u"Symfoware"_s};
const QStringList kDbNames = {u"ORACLE"_s, u"SQL Server"_s, u"PostgreSQL"_s, u"MySQL / Aurora"_s,
                              u"DB2"_s,    u"Azure SQL Database"_s, u"HiRDB"_s, u"Symfoware"_s};

bool Blank(const QString &s)
{
    return TrimBlank(s).isEmpty();
}

} // namespace

std::function<QString(QWidget *)> TfrmDataMapping::OpenDialog = [](QWidget *parent) {
    return QFileDialog::getOpenFileName(parent, u"データ型変換のインポート"_s, u"datamapping.xml"_s, dictforms::ImportFilters());
};
std::function<QString(QWidget *)> TfrmDataMapping::SaveDialog = [](QWidget *parent) {
    return QFileDialog::getSaveFileName(parent, u"データ型変換のエクスポート"_s, u"datamapping.xml"_s, dictforms::ExportFilters());
};

TfrmDataMapping::TfrmDataMapping(TkrDataMap *ADataMap, TkrDatabaseType DBType, TfrmERD *Window, QWidget *parent)
    : QDialog(parent), FDataMap(ADataMap), FWindow(Window)
{
    if (!FDataMap) {
        FOwn = std::make_unique<TkrDataMap>(nullptr);
        FDataMap = FOwn.get();
    }
    if (FDataMap->Count() == 0)
        FDataMap->Init();
    setObjectName(u"frmDataMapping"_s);
    setWindowTitle(u"データ型一括変換"_s);
    resize(901, 400);
    auto *root = new QVBoxLayout(this);
    auto button = [&](QHBoxLayout *l, const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        b->setMinimumWidth(78);
        l->addWidget(b);
        return b;
    };
    auto *bar = new QHBoxLayout;
    btnOk = button(bar, "actOk", u"登録(&C)"_s);
    btnRefresh = button(bar, "actRefresh", u"戻す(&R)"_s);
    QPushButton *imp = button(bar, "actImport", u"読込(&I)"_s);
    btnExport = button(bar, "actExport", u"書出(&E)"_s);
    QPushButton *exit = button(bar, "actExit", u"終了(&X)"_s);
    bar->addStretch();
    root->addLayout(bar);
    auto *rows = new QHBoxLayout;
    QPushButton *add = button(rows, "actAdd", u"追加(&A)"_s);
    add->setToolTip(u"追加"_s);
    QPushButton *del = button(rows, "actDelete", u"削除(&D)"_s);
    del->setToolTip(u"削除"_s);
    rows->addStretch();
    root->addLayout(rows);

    grdDataMap = new TkrStringGrid(this);
    grdDataMap->setObjectName(u"grdDataMap"_s);
    grdDataMap->SetColCount(kDatabaseTypeCount);
    grdDataMap->SetRowCount(2);
    grdDataMap->SetFixedRows(1);
    grdDataMap->SetFixedCols(0);
    grdDataMap->SetHeader(kHeaders);
    for (int c = 0; c < kDatabaseTypeCount; ++c) {
        grdDataMap->SetColWidths(c, c >= dtHiRDB ? 120 : 108);
        grdDataMap->SetEditStyles(c, geDropList);
    }
    grdDataMap->SetOptions(goEditing | goTabs | goRangeSelect | goColSizing);
    grdDataMap->SetGridMode(gOption.GridMode);
    grdDataMap->OnGetPickListitems = [this](int ACol, int, QStringList &items) { items = TypesOf(ACol); };
    grdDataMap->OnShowEditor = [this](TkrStringGrid *, int ACol, int ARow, TkrInplaceEditor *) {
        FEditBack = grdDataMap->Cells(ACol, ARow);
    };
    grdDataMap->OnSetEditText = [this](QObject *, int ACol, int ARow, const QString &Value) {
        // A type the model's type table does not list for the column is not
        // taken: the cell gets back the text it had.
        if (!Value.isEmpty() && !TypesOf(ACol).contains(Value)) {
            grdDataMap->SetCells(ACol, ARow, FEditBack);
            return;
        }
        if (ARow == grdDataMap->RowCount() - 1 && !Value.isEmpty())
            grdDataMap->SetRowCount(ARow + 2);
        SetChanged(grdDataMap->IsChanged());
    };
    grdDataMap->OnDataChanged = [this](QObject *) { SetChanged(grdDataMap->IsChanged()); };
    root->addWidget(grdDataMap, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(u"　変換元DB"_s, this));
    cmbOriDbType = new QComboBox(this);
    cmbOriDbType->setObjectName(u"cmbOriDbType"_s);
    cmbOriDbType->addItems(kDbNames);
    cmbOriDbType->setStyleSheet(u"QComboBox { background: #C9E0FF; }"_s);
    bottom->addWidget(cmbOriDbType);
    bottom->addWidget(new QLabel(u"→"_s, this));
    bottom->addWidget(new QLabel(u"　変換先DB"_s, this));
    cmbAheDbType = new QComboBox(this);
    cmbAheDbType->setObjectName(u"cmbAheDbType"_s);
    cmbAheDbType->addItems(kDbNames);
    cmbAheDbType->setStyleSheet(u"QComboBox { background: #FFFFCC; }"_s);
    bottom->addWidget(cmbAheDbType);
    QPushButton *conv = button(bottom, "actConvExec", u"実行(&U)"_s);
    bottom->addStretch();
    root->addLayout(bottom);
    cmbOriDbType->setCurrentIndex(DBType);
    cmbAheDbType->setCurrentIndex(DBType == dtSymfoware ? 0 : DBType + 1);

    connect(btnOk, &QPushButton::clicked, this, [this] {
        CommitActiveInput();
        StoreTable();
    });
    connect(btnRefresh, &QPushButton::clicked, this, [this] {
        if (MsgBox(u"全ての変更を取り消しますか？"_s, MB_YESNO | MB_ICONQUESTION) == IDYES)
            ShowTable();
    });
    connect(imp, &QPushButton::clicked, this, [this] {
        if (FChanged) {
            const int a = MsgBox(u"情報が変更されています。保存しますか？"_s, MB_YESNOCANCEL | MB_ICONQUESTION);
            if (a == IDCANCEL)
                return;
            if (a == IDYES)
                StoreTable();
        }
        const QString path = OpenDialog(this);
        if (!path.isEmpty())
            Import(path);
    });
    connect(btnExport, &QPushButton::clicked, this, [this] {
        dictforms::ExportCommand(
            FChanged, [this] { StoreTable(); }, [this] { return SaveDialog(this); },
            [this](const QString &path) { Export(path); });
    });
    connect(exit, &QPushButton::clicked, this, [this] { done(Rejected); });
    connect(add, &QPushButton::clicked, this, [this] {
        const int row = std::max(1, grdDataMap->Row());
        grdDataMap->InsertRow(row);
        grdDataMap->FocusCell(grdDataMap->Col(), row);
        SetChanged(true);
    });
    connect(del, &QPushButton::clicked, this, [this] {
        const int row = grdDataMap->Row();
        if (row < 1 || row >= grdDataMap->RowCount() - 1)
            return;
        grdDataMap->DeleteRow(row);
        SetChanged(true);
    });
    connect(conv, &QPushButton::clicked, this, [this] { actConvExecute(); });
    connect(cmbOriDbType, &QComboBox::activated, this, [this] { ShowTable(); });
    // A new target drops unregistered edits, as the colours follow the columns.
    connect(cmbAheDbType, &QComboBox::currentIndexChanged, this, [this] { ShowTable(); });
    ShowTable();
}

TfrmDataMapping::~TfrmDataMapping() = default;

void TfrmDataMapping::ShowWindow(TkrDataMap *ADataMap, TkrDatabaseType DBType, TfrmERD *Window, QWidget *parent)
{
    TfrmDataMapping form(ADataMap, DBType, Window, parent);
    form.exec();
}

QStringList TfrmDataMapping::AutoExecute(TfrmERD *Window, TkrDataMap *ADataMap, TkrDatabaseType oldDBType,
                                         TkrDatabaseType DBType)
{
    if (!Window)
        throw EAbort();
    return DataMapAutoExecute(*Window->Model()->Instance(), ADataMap, oldDBType, DBType);
}

QStringList TfrmDataMapping::TypesOf(int column) const
{
    if (!FWindow)
        return {};
    const TkrTypeTable &t = FWindow->Model()->Instance()->TypeTable();
    QStringList names;
    for (int i = 0; i < t.Count(); ++i)
        if (t.GetDBType(i) == column)
            names << t.GetName(i);
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

void TfrmDataMapping::SetChanged(bool value)
{
    FChanged = value;
    cmbOriDbType->setEnabled(!FChanged);
    btnOk->setEnabled(!FOwn && FChanged);
    btnRefresh->setEnabled(FChanged);
    btnExport->setEnabled(grdDataMap->RowCount() > 2);
}

void TfrmDataMapping::ShowTable()
{
    const auto source = TkrDatabaseType(cmbOriDbType->currentIndex());
    grdDataMap->Clear();
    grdDataMap->SetHeader(kHeaders);
    grdDataMap->SetRowCount(FDataMap->Count() + 2);
    int row = 1;
    for (int i = 0; i < FDataMap->Count(); ++i) {
        if (FDataMap->GetDBType(i) != source)
            continue;
        for (int c = 0; c < kDatabaseTypeCount; ++c)
            grdDataMap->SetCells(c, row, FDataMap->GetColumn(i, TkrDatabaseType(c)));
        ++row;
    }
    grdDataMap->SetRowCount(row + 1);
    for (int c = 0; c < kDatabaseTypeCount; ++c)
        grdDataMap->SetCells(c, row, QString());
    grdDataMap->Save();
    SetChanged(false);
}

void TfrmDataMapping::StoreTable()
{
    const int s = cmbOriDbType->currentIndex();
    const int t = cmbAheDbType->currentIndex();
    const int last = grdDataMap->RowCount() - 1;
    for (int r = 1; r < last; ++r) {
        if (!Blank(grdDataMap->Cells(s, r)) && !Blank(grdDataMap->Cells(t, r)))
            continue;
        MsgBox(u"データ型が設定されていません。"_s, MB_OK | MB_ICONEXCLAMATION);
        int col = grdDataMap->Col();
        for (int c : {0, 1, 2, 4, 3, 5, 6, 7})
            if (grdDataMap->Cells(c, r).isEmpty()) {
                col = c;
                break;
            }
        grdDataMap->setFocus();
        grdDataMap->FocusCell(col, r);
        throw EAbort();
    }
    QHash<QString, int> lastRowOf;
    for (int r = 1; r < last; ++r)
        lastRowOf[grdDataMap->Cells(s, r)] = r;
    for (int r = 1; r < last; ++r) {
        const int other = lastRowOf.value(grdDataMap->Cells(s, r));
        if (other != r) {
            MsgBox(u"データ型が重複しています。"_s, MB_OK | MB_ICONEXCLAMATION);
            grdDataMap->setFocus();
            grdDataMap->FocusCell(s, other);
            throw EAbort();
        }
    }
    TkrDataMap kept(nullptr);
    kept.Clear();
    for (int i = 0; i < FDataMap->Count(); ++i) {
        if (FDataMap->GetDBType(i) == s)
            continue;
        kept.Add(FDataMap->GetDBType(i), FDataMap->GetColumn(i, dtOracle), FDataMap->GetColumn(i, dtSQLServer),
                 FDataMap->GetColumn(i, dtPostgreSQL), FDataMap->GetColumn(i, dtMySQL),
                 FDataMap->GetColumn(i, dtDB2), FDataMap->GetColumn(i, dtSQLAzure),
                 FDataMap->GetColumn(i, dtHiRDB), FDataMap->GetColumn(i, dtSymfoware));
    }
    for (int r = 1; r < last; ++r) {
        QStringList c;
        for (int k = 0; k < kDatabaseTypeCount; ++k)
            c << TrimBlank(grdDataMap->Cells(k, r));
        kept.Add(TkrDatabaseType(s), c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
    }
    FDataMap->Assign(kept);
    grdDataMap->Save();
    SetChanged(false);
}

void TfrmDataMapping::actConvExecute()
{
    const auto from = TkrDatabaseType(cmbOriDbType->currentIndex());
    const auto to = TkrDatabaseType(cmbAheDbType->currentIndex());
    if (from == to) {
        MsgBox(u"変換元と変換先のDBが同一です。"_s, MB_OK | MB_ICONSTOP);
        cmbAheDbType->setFocus();
        return;
    }
    CommitActiveInput();
    if (FChanged && MsgBox(u"情報が変更されています。保存しますか？"_s, MB_YESNO | MB_ICONQUESTION) == IDYES)
        StoreTable();
    if (MsgBox(u"データ型変換を実行します。よろしいですか？"_s, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    if (!FWindow)
        throw EAbort();
    TkrModelInstance &m = *FWindow->Model()->Instance();
    QStringList unmapped;
    try {
        // The type rules are looked up for the new target type.
        const TkrDatabaseType before = m.DBOption.DBType;
        m.DBOption.DBType = to;
        try {
            unmapped = ConvertDataTypes(m, *FDataMap, from, to);
        } catch (...) {
            m.DBOption.DBType = before;
            throw;
        }
        m.ClearDBOption();
    } catch (const EkrError &e) {
        MsgBox(e.message(), MB_OK | MB_ICONERROR);
        return;
    }
    FWindow->SetTreeAll();
    if (TkrModelView *v = FWindow->ActivePage())
        v->Repaint();
    QString text = u"データ型変換が終了しました。"_s;
    if (!unmapped.isEmpty())
        text += u"\n\n変換表にないため、そのままにしたデータ型:\n"_s + unmapped.join(u'\n');
    MsgBox(text, MB_OK | MB_ICONINFORMATION);
}

void TfrmDataMapping::Import(const QString &path)
{
    dictforms::RunFileStep(
        [&] {
            const int others = ImportDataMapRowsOf(TkrDatabaseType(cmbOriDbType->currentIndex()), path, *FDataMap);
            return others ? u"変換元DBが異なる %1 行は読み込みませんでした。"_s.arg(others) : QString();
        },
        u"インポート操作が完了しました。"_s);
    ShowTable();
}

void TfrmDataMapping::Export(const QString &path)
{
    dictforms::RunFileStep(
        [&] {
            WriteDataMapFile(path, *FDataMap, GetFileEncoding());
            return QString();
        },
        u"エクスポート操作が完了しました。"_s);
}

void TfrmDataMapping::done(int r)
{
    CommitActiveInput();
    if (FChanged) {
        const int answer = MsgBox(u"情報が変更されています。保存しますか？"_s, MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL)
            return;
        if (answer == IDYES) {
            try {
                StoreTable();
            } catch (const EAbort &) {
                return;
            }
            r = Accepted;
        } else {
            r = Rejected;
        }
    }
    QDialog::done(r);
}
