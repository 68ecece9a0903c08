/*
 * Builds the frame around a grid that a derived class supplies, and runs the commands that work
 * the same for each table. The constructor makes the bars; the derived constructor then creates
 * its grid and passes it to SetGrid, which wires the buttons to ShowTable, StoreTable, Import and
 * Export. SetChanged is the one place where the change flag is set, and it keeps the buttons and
 * the combo in step with it. Commands that cannot go on leave by EAbort.
 */
#include "dictionary/fdbtable.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "controls/commitinput.h"
#include "controls/krgrid.h"
#include "controls/krgridedit.h"
#include "dictionary/dictforms.h"
#include "platform/abort.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

std::function<QString(QWidget *, const QString &, const QString &)> TfrmDBTable::OpenDialog =
    [](QWidget *form, const QString &title, const QString &fileName) {
        return QFileDialog::getOpenFileName(form, title, fileName, dictforms::ImportFilters());
    };
std::function<QString(QWidget *, const QString &, const QString &)> TfrmDBTable::SaveDialog =
    [](QWidget *form, const QString &title, const QString &fileName) {
        return QFileDialog::getSaveFileName(form, title, fileName, dictforms::ExportFilters());
    };

TfrmDBTable::TfrmDBTable(const QString &ObjectName, const QString &Caption, const QString &FileName,
                         bool NoInstance, QWidget *parent)
    : QDialog(parent), FFileName(FileName), FNoInstance(NoInstance)
{
    setObjectName(ObjectName);
    setWindowTitle(Caption);
    resize(432, 366);
    FRoot = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    btnOk = dictforms::AddButton(this, bar, "actOk", u"登録(&C)"_s);
    btnRefresh = dictforms::AddButton(this, bar, "actRefresh", u"戻す(&R)"_s);
    btnImport = dictforms::AddButton(this, bar, "actImport", u"読込(&I)"_s);
    btnExport = dictforms::AddButton(this, bar, "actExport", u"書出(&E)"_s);
    btnExit = dictforms::AddButton(this, bar, "actExit", u"終了(&X)"_s);
    bar->addStretch();
    FRoot->addLayout(bar);
    auto *rows = new QHBoxLayout;
    btnAdd = dictforms::AddButton(this, rows, "actAdd", u"追加(&A)"_s);
    btnAdd->setToolTip(u"追加"_s);
    btnDelete = dictforms::AddButton(this, rows, "actDelete", u"削除(&D)"_s);
    btnDelete->setToolTip(u"削除"_s);
    rows->addWidget(new QLabel(u" データベース"_s, this));
    cmbDatabaseType = new QComboBox(this);
    cmbDatabaseType->setObjectName(u"cmbDatabaseType"_s);
    cmbDatabaseType->addItems(dictforms::DatabaseNames());
    rows->addWidget(cmbDatabaseType);
    rows->addStretch();
    FRoot->addLayout(rows);
}

TfrmDBTable::~TfrmDBTable() = default;

void TfrmDBTable::SetGrid(TkrStringGrid *Grid, TkrDatabaseType DBType)
{
    FGrid = Grid;
    FRoot->addWidget(FGrid, 1);
    cmbDatabaseType->setCurrentIndex(DBType);
    connect(btnOk, &QPushButton::clicked, this, [this] {
        // Text still in an open input is committed first, so that StoreTable sees it. If
        // StoreTable refuses a row, its exception skips the next step and the dialog stays open.
        // QDialog::done is called directly to pass by the closing question in the override.
        CommitActiveInput();
        StoreTable();
        QDialog::done(Accepted);
    });
    dictforms::ConnectGridCommands(this, FGrid, btnRefresh, btnImport, btnExport, btnExit, btnAdd, btnDelete,
                                   {[this] { return FChanged; }, [this](bool v) { SetChanged(v); },
                                    [this] { ShowTable(); }, [this] { StoreTable(); },
                                    [this] { done(Rejected); }, [this] { return AskOpen(); },
                                    [this] { return AskSave(); }, [this](const QString &p) { Import(p); },
                                    [this](const QString &p) { Export(p); }});
    // This signal comes only from a choice by the user, so the setCurrentIndex above cannot start
    // a ShowTable before the derived class is ready.
    connect(cmbDatabaseType, &QComboBox::activated, this, [this] { ShowTable(); });
}

TkrDatabaseType TfrmDBTable::DBType() const
{
    // The index is cast straight to the type, so the names in the combo must stand in the order of
    // TkrDatabaseType.
    return TkrDatabaseType(cmbDatabaseType->currentIndex());
}

QString TfrmDBTable::AskOpen()
{
    return OpenDialog(this, windowTitle() + u"のインポート"_s, FFileName);
}

QString TfrmDBTable::AskSave()
{
    return SaveDialog(this, windowTitle() + u"のエクスポート"_s, FFileName);
}

void TfrmDBTable::ClearGrid(const QStringList &Header)
{
    // An editor opened before the rows are filled would write its stale text back.
    if (TkrInplaceEditor *e = FGrid->InplaceEditor())
        e->hide();
    FGrid->HideEditor();
    FGrid->Clear();
    FGrid->SetHeader(Header);
}

void TfrmDBTable::SetChanged(bool value)
{
    FChanged = value;
    // The grid holds the rows of one type only. Changing the type refills it and would drop
    // pending edits, so the combo stays locked until they are stored or undone.
    cmbDatabaseType->setEnabled(!FChanged);
    btnOk->setEnabled(!FNoInstance && FChanged);
    btnRefresh->setEnabled(FChanged);
    // The last row is the blank one for typing and cannot be deleted: with 3 rows, row 1 can and
    // row 2 cannot. FGrid is null until SetGrid has run.
    btnDelete->setEnabled(FGrid && FGrid->Row() < FGrid->RowCount() - 1);
}

void TfrmDBTable::Refuse(const QString &text, int col, int row)
{
    // The message comes first, so the focus is set after the box has closed and stays on the
    // offending cell.
    MsgBox(text, MB_OK | MB_ICONEXCLAMATION);
    FGrid->setFocus();
    FGrid->FocusCell(col, row);
    throw EAbort();
}

void TfrmDBTable::ImportRows(const std::function<int(TkrDatabaseType)> &read)
{
    // The type is read from the combo when the step runs, and the count returned by read becomes
    // the note about rows of other types.
    dictforms::RunFileStep([&] { return dictforms::OtherRowsNote(read(DBType()), u"データベース"_s); },
                           u"インポート操作が完了しました。"_s);
    ShowTable();
}

void TfrmDBTable::ExportRows(const std::function<void()> &write)
{
    dictforms::RunFileStep(
        [&] {
            // Writing has nothing to add to the closing message, so the step answers an empty
            // note.
            write();
            return QString();
        },
        u"エクスポート操作が完了しました。"_s);
}

void TfrmDBTable::done(int r)
{
    // A negative answer keeps the dialog open; any other value is the result code to close with.
    // StoreTable is passed along so that pending edits can be stored before closing.
    const int answer = dictforms::CloseAnswer(FChanged, r, [this] { StoreTable(); });
    if (answer >= 0)
        QDialog::done(answer);
}
