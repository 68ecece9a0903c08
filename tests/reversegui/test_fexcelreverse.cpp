// Importing definition workbooks as a user does it: the main window's
// command, the three lists filled from the file list and by drops, the
// question with its two boxes, the log with its errors marked, the end
// message, the lists after the run, and the model window with a box for
// every object read.
#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "app/fmaindb.h"
#include "appcore/objecttree.h"
#include "common/krreg.h"
#include "common/ddbmanager.h"
#include "common/reservedwords.h"
#include "controls/krmemo.h"
#include "controls/krstdctl.h"
#include "controls/krstsbar.h"
#include "db/dbmodule.h"
#include "diagram/entitybox.h"
#include "diagram/model.h"
#include "diagram/modelview.h"
#include "editors/freportsetup.h"
#include "model/domain.h"
#include "model/entity.h"
#include "model/attribute.h"
#include "model/modelinstance.h"
#include "model/view.h"
#include "platform/workbook.h"
#include "report/reportdefaults.h"
#include "report/reportexec.h"
#include "reversegui/fexcelreverse.h"
#include "reverse/excelrecreate.h"
#include "reversegui/freverseoption.h"
#include "support/cjkcheck.h"
#include "support/testenv.h"
#include "app/apptestutil.h"
#include "app/pagecheck.h"
#include "reversegui/importwindowtest.h"
#include "reversegui/relationtestutil.h"

using namespace Qt::StringLiterals;

namespace {

const QString kConfirm = u"EXCELファイルを取り込みますか？"_s;
const QString kDone = u"EXCELの取り込みを終了しました。"_s;

// Answers boxes from a script (then OK), records them, and lets a step act
// while a box is up (the check boxes, the user's Escape).
struct Answerer
{
    QList<int> answers;
    QList<TkrMsgRequest> seen;
    std::function<void(const TkrMsgRequest &)> onBox;
    TkrMsgBoxHandler previous = krSetMsgBoxHandler([this](const TkrMsgRequest &r) {
        seen << r;
        if (onBox)
            onBox(r);
        return answers.isEmpty() ? IDOK : answers.takeFirst();
    });
    ~Answerer() { krSetMsgBoxHandler(previous); }
    QStringList Texts() const
    {
        QStringList t;
        for (const TkrMsgRequest &r : seen)
            t << r.text;
        return t;
    }
};

TfrmExcelReverse *Form(QWidget *d)
{
    auto *f = qobject_cast<TfrmExcelReverse *>(d);
    EXPECT_TRUE(f);
    return f;
}

void ShowFolder(TfrmExcelReverse *f, const QString &folder)
{
    QLineEdit *e = f->cmbFolder->lineEdit();
    // Typed as an input method gives it: the path holds Japanese.
    e->setText(folder);
    QTest::keyClick(e, Qt::Key_Return);
    ASSERT_EQ(f->Folder(), QDir(folder).absolutePath());
}

// Shows the kind tab as the user clicks it.
void KindTab(TfrmExcelReverse *f, int tab)
{
    f->pagScript->setCurrentIndex(tab);
}

// Selects the named files of the folder shown and clicks "≪".
using importtest::DropFiles;
using importtest::PickFiles;
using importtest::SelectRow;

void SetAddMode(TfrmExcelReverse *f)
{
    f->pagReverse->setCurrentIndex(1);
    f->fraReverseOption->chkAddReverse->click();
    f->pagReverse->setCurrentIndex(0);
}

int MarkedRows(TfrmExcelReverse *f)
{
    int n = 0;
    for (int row = 0; row < f->txtLog->lines(); ++row)
        if (f->txtLog->markersAtLine(row) & (1 << TfrmExcelReverse::kErrorMarker))
            ++n;
    return n;
}

// Every entity and view of the model has a box on the main page, and no
// two boxes overlap.
void ExpectEveryObjectShown(TkrModel *doc)
{
    TkrModelView *page = doc->MainModel();
    ASSERT_TRUE(page);
    for (TkrEntityInstance *e : doc->Instance()->Entities())
        EXPECT_NE(e->FindDrawObject(page), nullptr) << e->PhysicalName().toStdString();
    for (TkrViewInstance *v : doc->Instance()->Views())
        EXPECT_NE(v->FindDrawObject(page), nullptr) << v->PhysicalName().toStdString();
    krtest::ExpectNoOverlap(page);
}

void SavePng(QWidget *w, const QString &name, const QString &text, const QFont &font)
{
    const QImage shot = w->grab().toImage();
    ASSERT_TRUE(shot.save(QCoreApplication::applicationDirPath() + u'/' + name));
    EXPECT_GT(krtest::inkIn(shot, shot.rect()).pixels, 200) << name.toStdString();
    EXPECT_TRUE(krtest::drawnInJapaneseFont(text, font)) << name.toStdString();
}

class ExcelImportWindow : public krtest::MainWindowFixture
{
protected:
    void SetUp() override
    {
        krtest::clearSettingsStore();
        MainWindowFixture::SetUp();
        gOption.DatabaseType = dtPostgreSQL;
        gOption.ExcelCompDel = false;
        gOption.ExcelErrStop = false;
        gOption.ExcelRevFolder.clear();
        gOption.ReportFolder = dir.path() + u"/Report/"_s;
        ASSERT_TRUE(InstallDefaultReports(gOption.ReportFolder).Failed.isEmpty());
        for (int t = 0; t < kDatabaseTypeCount; ++t)
            SetDefaultReserveWords(gReserveWords[t], TkrDatabaseType(t));
        folder = dir.path() + u"/設計書/取込用"_s;
        QDir().mkpath(folder);
        for (const QString name : {u"import-entities.xlsx"_s, u"import-entity-errors.xlsx"_s,
                                   u"import-indexes.xlsx"_s, u"import-views.xlsx"_s})
            ASSERT_TRUE(QFile::copy(qEnvironmentVariable("KR_TEST_FIXTURES") + u"/excelimport/"_s + name,
                                    folder + u'/' + name));
        entities = folder + u"/import-entities.xlsx"_s;
        errors = folder + u"/import-entity-errors.xlsx"_s;
        indexes = folder + u"/import-indexes.xlsx"_s;
        views = folder + u"/import-views.xlsx"_s;
    }
    void TearDown() override
    {
        for (QStringList &words : gReserveWords)
            words.clear();
        MainWindowFixture::TearDown();
    }
    // Runs the command with one step on its window, then closes it.
    void Run(const std::function<void(TfrmExcelReverse *)> &step)
    {
        krtest::ModalSteps steps({[&](QWidget *d) {
            TfrmExcelReverse *f = Form(d);
            if (f)
                step(f);
            if (auto *still = qobject_cast<TfrmExcelReverse *>(QApplication::activeModalWidget()))
                still->btnCancel->click();
        }});
        Trigger("actExcelReverse");
        ASSERT_EQ(steps.Taken, 1);
    }
    QString folder, entities, errors, indexes, views;
};

TEST_F(ExcelImportWindow, ANewUserImportsTheThreeKindsIntoANewModel)
{
    EXPECT_EQ(main->Action(u"actExcelReverse"_s)->text(), u"EXCEL取込(&E)"_s);
    Answerer box;
    box.answers = {IDYES};
    QString during;
    box.onBox = [&](const TkrMsgRequest &r) {
        if (r.checkDialog && !r.items.isEmpty()) {
            *r.items[0].value = true; // 正常終了したEXCELファイルをリストから削除する
            QTimer::singleShot(0, main.get(), [&] { during = MainStatusBar(main.get())->PanelText(1); });
        }
    };
    QStringList log;
    int marked = 0;
    QStringList entityList, indexList, viewList;
    Run([&](TfrmExcelReverse *f) {
        EXPECT_EQ(f->windowTitle(), u"EXCEL取込"_s);
        EXPECT_FALSE(f->btnOk->isEnabled());
        ShowFolder(f, folder);
        // The entity workbooks: one picked, one dropped.
        KindTab(f, 0);
        PickFiles(f, {u"import-entity-errors.xlsx"_s});
        DropFiles(f, {entities});
        ASSERT_EQ(TfrmExcelReverse::Files(f->lstScript), QStringList({errors, entities}));
        // The good one goes first.
        SelectRow(f->lstScript, 1);
        f->actUp->trigger();
        ASSERT_EQ(TfrmExcelReverse::Files(f->lstScript), QStringList({entities, errors}));
        KindTab(f, 1);
        PickFiles(f, {u"import-indexes.xlsx"_s});
        KindTab(f, 2);
        DropFiles(f, {views});
        EXPECT_EQ(TfrmExcelReverse::Files(f->lstScript2), QStringList({indexes}));
        EXPECT_EQ(TfrmExcelReverse::Files(f->lstScript3), QStringList({views}));
        ASSERT_TRUE(f->btnOk->isEnabled());
        f->btnOk->click();
        log = f->txtLog->text().split(u'\n');
        EXPECT_EQ(f->txtLog->marginWidth(0), 0) << "the log has no line numbers";
        marked = MarkedRows(f);
        entityList = TfrmExcelReverse::Files(f->lstScript);
        indexList = TfrmExcelReverse::Files(f->lstScript2);
        viewList = TfrmExcelReverse::Files(f->lstScript3);
        // The window on each of its tabs, the log written.
        const QFont font = f->txtLog->font();
        const char *kinds[] = {"entity", "index", "view"};
        for (int tab = 0; tab < 3; ++tab) {
            KindTab(f, tab);
            SavePng(f, u"krerano-excelreverse-%1.png"_s.arg(QLatin1String(kinds[tab])),
                    u"EXCEL取込 [ %1 ]"_s.arg(entities), font);
        }
        f->pagReverse->setCurrentIndex(1);
        SavePng(f, u"krerano-excelreverse-option.png"_s, f->fraReverseOption->chkAddReverse->text(),
                f->fraReverseOption->chkAddReverse->font());
    });

    // The question with its two boxes, then the end message with the errors.
    ASSERT_EQ(box.seen.size(), 2) << box.Texts().join(u'|').toStdString();
    EXPECT_TRUE(box.seen[0].checkDialog);
    EXPECT_TRUE(box.seen[0].text.startsWith(kConfirm));
    ASSERT_EQ(box.seen[0].items.size(), 2);
    EXPECT_EQ(box.seen[0].items[0].caption, u"正常終了したEXCELファイルをリストから削除する"_s);
    EXPECT_EQ(box.seen[0].items[1].caption, u"エラーが発生した時点で処理を中断する"_s);
    EXPECT_TRUE(gOption.ExcelCompDel);
    EXPECT_EQ(box.seen[1].text, kDone + u"\r\n( 3個のエラーが発生しました )"_s);

    // The log: a header per workbook, the three errors marked.
    EXPECT_TRUE(log.contains(u"EXCEL取込 [ %1 ]"_s.arg(entities))) << log.join(u'\n').toStdString();
    EXPECT_TRUE(log.contains(u"EXCEL取込 [ %1 ]"_s.arg(views)));
    EXPECT_EQ(log.count(u"《エラー》"_s), 3);
    EXPECT_EQ(marked, 3);
    // Only the workbook with errors stays listed.
    EXPECT_EQ(entityList, QStringList({errors}));
    EXPECT_TRUE(indexList.isEmpty());
    EXPECT_TRUE(viewList.isEmpty());
    EXPECT_EQ(gOption.ExcelRevFolder, QDir(folder).absolutePath());
    // The first of two entity workbooks with the Escape hint; the hint goes with the run.
    EXPECT_EQ(during, u"0 / 2 [ESC]キーを押すと処理を中断"_s);
    EXPECT_TRUE(MainStatusBar(main.get())->PanelText(1).isEmpty());

    // A new model window with the tables and the view, each in the tree
    // and on the main page.
    const QList<TfrmERD *> windows = main->ModelWindows();
    ASSERT_EQ(windows.size(), 1);
    TfrmERD *w = windows.first();
    TkrModelInstance *m = w->Model()->Instance();
    EXPECT_TRUE(w->Model()->Modified());
    QStringList names;
    for (TkrEntityInstance *e : m->Entities())
        names << e->PhysicalName();
    names.sort();
    EXPECT_EQ(names, QStringList({u"CUSTOMER"_s, u"ORDERS"_s, u"ORDER_ITEM"_s}));
    ASSERT_EQ(m->Views().Count(), 1);
    EXPECT_EQ(w->Model()->MainModel()->Caption(), u"メインモデル"_s);
    ExpectEveryObjectShown(w->Model());
    for (TkrEntityInstance *e : m->Entities())
        EXPECT_FALSE(w->Tree()->NodesOf(e).isEmpty()) << e->PhysicalName().toStdString();
}

TEST_F(ExcelImportWindow, EscapeReportsAnInterruptionAndKeepsTheLists)
{
    gOption.ExcelCompDel = true;
    Answerer box;
    box.answers = {IDYES};
    QStringList entityList, viewList;
    Run([&](TfrmExcelReverse *f) {
        f->AddFiles({entities, errors});
        KindTab(f, 2);
        f->AddFiles({views});
        // The user presses Escape as the run starts.
        box.onBox = [f](const TkrMsgRequest &r) {
            if (r.checkDialog)
                QCoreApplication::postEvent(f,
                                            new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        };
        f->btnOk->click();
        entityList = TfrmExcelReverse::Files(f->lstScript);
        viewList = TfrmExcelReverse::Files(f->lstScript3);
        EXPECT_TRUE(f->isVisible()) << "Escape stops the run, not the window";
    });
    ASSERT_EQ(box.seen.size(), 2);
    EXPECT_TRUE(box.seen[1].text.startsWith(u"EXCELの取り込みを中断しました。"_s))
        << box.seen[1].text.toStdString();
    EXPECT_NE(box.seen[1].text, kDone);
    // Nothing leaves the lists after a stop, read or not.
    EXPECT_EQ(entityList, QStringList({entities, errors}));
    EXPECT_EQ(viewList, QStringList({views}));
    // What was read before the stop is in the model, each with its box.
    const QList<TfrmERD *> windows = main->ModelWindows();
    ASSERT_EQ(windows.size(), 1);
    TkrModelInstance *m = windows.first()->Model()->Instance();
    EXPECT_GE(m->Entities().Count(), 1);
    EXPECT_LT(m->Entities().Count(), 3);
    EXPECT_EQ(m->Views().Count(), 0);
    ExpectEveryObjectShown(windows.first()->Model());
}

// A run that leaves no table and no view closes only a window it made.
TEST_F(ExcelImportWindow, ARunThatReadsNothingClosesOnlyItsOwnWindow)
{
    for (const bool adding : {false, true}) {
        SCOPED_TRACE(adding);
        TfrmERD *mine = main->NewModel();
        TkrModelInstance *m = mine->Model()->Instance();
        m->DBOption.DBType = dtPostgreSQL;
        auto *d = new TkrDomain(m, m->MaxID());
        d->SetName(u"金額"_s);
        mine->Model()->SetModified(false);
        Answerer box;
        box.answers = {IDYES};
        Run([&](TfrmExcelReverse *f) {
            f->AddFiles({errors}); // every sheet of it fails
            if (adding)
                SetAddMode(f);
            f->btnOk->click();
        });
        ASSERT_EQ(box.seen.size(), 2);
        EXPECT_EQ(box.seen[1].text, kDone + u"\r\n( 3個のエラーが発生しました )"_s);
        EXPECT_EQ(box.seen[1].flags & MB_ICONMASK, MB_ICONEXCLAMATION) << "errors are no information";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A window made for the run is gone; the user's stays as it was,
        // maximised as it was, not a small tile later windows would copy.
        ASSERT_EQ(main->ModelWindows(), QList<TfrmERD *>({mine}));
        EXPECT_TRUE(mine->parentWidget()->isMaximized());
        EXPECT_EQ(m->Domains().Count(), 1);
        EXPECT_EQ(m->Entities().Count(), 0);
        // Its objects are as they were; a window the run only looked at is untouched.
        if (!adding)
            EXPECT_FALSE(mine->Model()->Modified());
        mine->Model()->SetModified(false);
        delete mine->parentWidget();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(ExcelImportWindow, AddingGivesBoxesToExactlyTheNewObjects)
{
    TfrmERD *mine = main->NewModel();
    TkrModelInstance *m = mine->Model()->Instance();
    m->DBOption.DBType = dtPostgreSQL;
    auto *keep = new TkrEntityInstance(m, m->MaxID());
    keep->SetPhysicalName(u"KEEP"_s);
    keep->SetName(u"既存"_s);
    mine->Model()->SetModified(false);
    Answerer box;
    box.answers = {IDYES};
    Run([&](TfrmExcelReverse *f) {
        f->AddFiles({entities});
        KindTab(f, 2);
        f->AddFiles({views});
        SetAddMode(f);
        f->btnOk->click();
    });
    ASSERT_EQ(box.seen.size(), 2);
    EXPECT_EQ(box.seen[1].text, kDone);
    ASSERT_EQ(main->ModelWindows(), QList<TfrmERD *>({mine}));
    EXPECT_EQ(m->Entities().Count(), 4);
    EXPECT_EQ(m->Views().Count(), 1);
    TkrModelView *page = mine->Model()->MainModel();
    // The entity that was there keeps having no box; the new ones get one each.
    EXPECT_EQ(keep->FindDrawObject(page), nullptr);
    for (TkrEntityInstance *e : m->Entities())
        if (e != keep)
            EXPECT_NE(e->FindDrawObject(page), nullptr) << e->PhysicalName().toStdString();
    EXPECT_NE(m->Views()[0]->FindDrawObject(page), nullptr);
    krtest::ExpectNoOverlap(page);
    EXPECT_TRUE(mine->Model()->Modified());
}

// Overwriting existing entities says before the run what a re-creation
// removes; No leaves the model alone, Yes names what went and never ends
// with the plain message.
TEST_F(ExcelImportWindow, OverwritingSaysWhatGoesBeforeTheRunAndNamesItAfter)
{
    TfrmERD *mine = main->NewModel();
    TkrModelInstance *m = mine->Model()->Instance();
    m->DBOption.DBType = dtPostgreSQL;
    auto *customer = new TkrEntityInstance(m, m->MaxID());
    customer->SetPhysicalName(u"CUSTOMER"_s);
    customer->SetName(u"顧客"_s);
    customer->SetPostSQL(u"-- 顧客の後に"_s);
    const qint64 oldID = customer->ID();
    Answerer box;
    box.answers = {IDNO, IDYES};
    Run([&](TfrmExcelReverse *f) {
        f->AddFiles({entities});
        SetAddMode(f);
        f->pagReverse->setCurrentIndex(1);
        f->fraReverseOption->chkAddRevReplace->click();
        f->pagReverse->setCurrentIndex(0);
        f->btnOk->click();
        EXPECT_NE(m->FindID<TkrEntityInstance>(oldID), nullptr) << "No changes nothing";
        f->btnOk->click();
    });
    ASSERT_EQ(box.seen.size(), 3);
    EXPECT_TRUE(box.seen[0].text.startsWith(kConfirm));
    EXPECT_TRUE(box.seen[0].text.contains(RecreateWarningText()));
    // This run's own losses, by table, before the answer.
    EXPECT_TRUE(box.seen[0].text.contains(u"この取り込みで削除されるもの:\r\nCUSTOMER: 後SQL"_s))
        << box.seen[0].text.toStdString();
    EXPECT_EQ(m->FindID<TkrEntityInstance>(oldID), nullptr);
    EXPECT_NE(box.seen[2].text, kDone);
    EXPECT_TRUE(box.seen[2].text.contains(u"1件"_s)) << box.seen[2].text.toStdString();
}

// Overwriting keeps the relationships that carry no key columns (many to
// many, to a table of the run and to one outside it), and one whose key
// column the sheet drops is named in the question before it goes.
TEST_F(ExcelImportWindow, OverwritingKeepsRelationshipsWithoutKeyColumnsAndNamesTheOnesItRemoves)
{
    TfrmERD *mine = main->NewModel();
    TkrModelInstance *m = mine->Model()->Instance();
    m->DBOption.DBType = dtPostgreSQL;
    auto entity = [&](const QString &table, const QString &key) {
        auto *e = new TkrEntityInstance(m, m->MaxID());
        e->SetPhysicalName(table);
        e->SetName(table);
        auto *a = new TkrAttribute(e, m->MaxID());
        a->SetName(key);
        a->SetColumnName(key);
        a->SetDataType(u"integer"_s);
        a->SetIsPrimaryKey(true);
        return e;
    };
    TkrEntityInstance *customer = entity(u"CUSTOMER"_s, u"CUSTOMER_ID"_s);
    TkrEntityInstance *orders = entity(u"ORDERS"_s, u"ORDER_ID"_s);
    TkrEntityInstance *supplier = entity(u"SUPPLIER"_s, u"SUPPLIER_ID"_s);
    using importtest::TRelationKind;
    importtest::Relate(m, customer, orders, TRelationKind::ManyToMany, u"CUSTOMER_ORDERS"_s);
    importtest::Relate(m, customer, supplier, TRelationKind::ManyToMany, u"CUSTOMER_SUPPLIER"_s);
    // ORDERS' sheet has no SUPPLIER_ID: this one cannot stand again.
    importtest::Relate(m, supplier, orders, TRelationKind::NonIdentifying, u"FK_ORDERS_SUPPLIER"_s);
    ASSERT_NE(orders->Attributes().FindPName(u"SUPPLIER_ID"_s, true), nullptr);
    mine->Model()->SetModified(false);
    Answerer box;
    box.answers = {IDYES};
    Run([&](TfrmExcelReverse *f) {
        f->AddFiles({entities});
        SetAddMode(f);
        f->pagReverse->setCurrentIndex(1);
        f->fraReverseOption->chkAddRevReplace->click();
        f->pagReverse->setCurrentIndex(0);
        f->btnOk->click();
    });
    ASSERT_EQ(box.seen.size(), 2);
    const QString question = box.seen[0].text;
    EXPECT_TRUE(question.contains(u"リレーションシップ 1件（FK_ORDERS_SUPPLIER (SUPPLIER → ORDERS)）"_s))
        << question.toStdString();
    EXPECT_FALSE(question.contains(u"CUSTOMER_ORDERS"_s)) << question.toStdString();
    EXPECT_FALSE(question.contains(u"CUSTOMER_SUPPLIER"_s)) << question.toStdString();
    EXPECT_EQ(importtest::Relationships(m),
              (QStringList{u"CUSTOMER_ORDERS many-to-many CUSTOMER→ORDERS"_s,
                           u"CUSTOMER_SUPPLIER many-to-many CUSTOMER→SUPPLIER"_s}));
    EXPECT_NE(box.seen[1].text, kDone) << "the relationship that went is counted";
}

// The definition document the program wrote, a column typed into the blank
// row between the attributes and the index block, imported back with
// overwriting: the block's heading ends the attributes, so the table gets
// the one new column and no column named by the heading or an index, and
// the block still names the key, in the question and after the run.
TEST_F(ExcelImportWindow, AColumnTypedAboveTheIndexBlockIsOneNewColumnAndTheBlockStaysTheIndexes)
{
    TfrmERD *mine = main->NewModel();
    TkrModelInstance *m = mine->Model()->Instance();
    m->DBOption.DBType = dtPostgreSQL;
    auto *product = new TkrEntityInstance(m, m->MaxID());
    product->SetPhysicalName(u"PRODUCT"_s);
    product->SetName(u"商品"_s);
    struct Column
    {
        QString name, column, type;
        int length;
        bool key;
    };
    for (const Column &c : {Column{u"商品ID"_s, u"PRODUCT_ID"_s, u"integer"_s, 0, true},
                            Column{u"商品名"_s, u"PRODUCT_NAME"_s, u"varchar"_s, 80, false}}) {
        auto *a = new TkrAttribute(product, m->MaxID());
        a->SetName(c.name);
        a->SetColumnName(c.column);
        a->SetDataType(c.type);
        a->SetDataLength(c.length);
        a->SetNotNull(true);
        a->SetIsPrimaryKey(c.key);
    }
    ASSERT_TRUE(product->PrimaryKey());
    product->PrimaryKey()->SetName(u"商品PK"_s);
    product->PrimaryKey()->SetPhysicalName(u"PK_PRODUCT"_s);
    ASSERT_EQ(product->PrimaryKey()->Columns().Count(), 1);

    // The document as the report window writes it.
    TkrReportExecRequest request;
    request.ReportName = u"エンティティ定義書"_s;
    request.SavePath = dir.path() + u"/定義書/"_s;
    request.Model = m;
    request.Objects = {product};
    request.OutputType = 1;
    const TkrReportExecResult written = TkrReportOutput::Exec(request);
    ASSERT_EQ(written.Outcome, TkrReportExecResult::Completed) << written.Message.toStdString();
    ASSERT_EQ(written.Files.size(), 1);
    const QString book = written.Files.first();
    {
        std::unique_ptr<TkrWorkbook> wb = TkrWorkbook::Open(book);
        TkrWorksheet *sheet = wb->Sheets(1);
        // The column names stand in one column from the first record down.
        int nameCol = 0, first = 0;
        for (int row = 1; row <= 20 && nameCol == 0; ++row)
            for (int col = 1; col <= 12; ++col)
                if (sheet->Text(row, col) == u"PRODUCT_ID"_s) {
                    nameCol = col;
                    first = row;
                }
        ASSERT_GT(nameCol, 0);
        ASSERT_EQ(sheet->Text(first + 1, nameCol), u"PRODUCT_NAME"_s);
        const int gap = first + 2;
        ASSERT_TRUE(sheet->Text(gap, nameCol).isEmpty());
        ASSERT_FALSE(sheet->Text(gap + 1, nameCol).isEmpty()) << "the index block's heading right below";
        // What a user types into that row: the attribute and column names
        // and the type, beside the ones above.
        for (int col = 1; col <= 12; ++col) {
            const QString above = sheet->Text(first + 1, col);
            if (above == u"商品名"_s)
                sheet->SetValue(gap, col, u"在庫数"_s);
            else if (above == u"PRODUCT_NAME"_s)
                sheet->SetValue(gap, col, u"STOCK"_s);
            else if (above.compare(u"varchar"_s, Qt::CaseInsensitive) == 0)
                sheet->SetValue(gap, col, u"integer"_s);
            else if (above == u"Y"_s)
                sheet->SetValue(gap, col, u"Y"_s);
            else if (above == u"2"_s)
                sheet->SetValue(gap, col, 3);
        }
        wb->SaveAs(book);
    }

    Answerer box;
    box.answers = {IDYES};
    Run([&](TfrmExcelReverse *f) {
        f->AddFiles({book});
        SetAddMode(f);
        f->pagReverse->setCurrentIndex(1);
        f->fraReverseOption->chkAddRevReplace->click();
        f->pagReverse->setCurrentIndex(0);
        f->btnOk->click();
    });
    ASSERT_EQ(box.seen.size(), 2);
    EXPECT_FALSE(box.seen[0].text.contains(u"PK_PRODUCT"_s)) << box.seen[0].text.toStdString();
    TkrEntityInstance *again = m->Entities().FindPName(u"PRODUCT"_s, true);
    ASSERT_TRUE(again);
    QStringList columns;
    for (const TkrAttribute *a : again->Attributes())
        columns << a->ColumnName();
    EXPECT_EQ(columns, (QStringList{u"PRODUCT_ID"_s, u"PRODUCT_NAME"_s, u"STOCK"_s}));
    EXPECT_EQ(again->Attributes().FindPName(u"STOCK"_s, true)->Name(), u"在庫数"_s);
    ASSERT_TRUE(again->PrimaryKey());
    EXPECT_EQ(again->PrimaryKey()->PhysicalName(), u"PK_PRODUCT"_s);
    EXPECT_EQ(again->PrimaryKey()->Name(), u"商品PK"_s);
    EXPECT_EQ(box.seen[1].text, kDone) << box.seen[1].text.toStdString();
}

// A box the overwrite makes taller for the sheet's columns makes room: the
// box below it moves down instead of being covered, the grown one keeps its
// place, and no link runs through a box.
TEST_F(ExcelImportWindow, ABoxThatGrowsInTheOverwriteMakesRoomForItsNeighbours)
{
    TfrmERD *mine = main->NewModel();
    TkrModelInstance *m = mine->Model()->Instance();
    m->DBOption.DBType = dtPostgreSQL;
    TkrModelView *page = mine->Model()->MainModel();
    auto entity = [&](const QString &table, int top) {
        auto *e = new TkrEntityInstance(m, m->MaxID());
        e->SetPhysicalName(table);
        e->SetName(table);
        auto *a = new TkrAttribute(e, m->MaxID());
        a->SetName(table + u"_ID"_s);
        a->SetColumnName(table + u"_ID"_s);
        a->SetDataType(u"integer"_s);
        auto *box = new TkrEntity(page, e);
        box->SetOrgRect(Bounds(40, top, box->OrgWidth(), box->OrgHeight()));
        return box;
    };
    // Its sheet has four columns where the model has one.
    TkrEntity *orders = entity(u"ORDERS"_s, 40);
    // Right below its box, as the arrangement leaves them.
    TkrEntity *below = entity(u"MEMO"_s, orders->OrgRect().Bottom + 10);
    const TRect was = orders->OrgRect();
    const int belowTop = below->OrgTop();
    Answerer box;
    box.answers = {IDYES};
    Run([&](TfrmExcelReverse *f) {
        f->AddFiles({entities});
        SetAddMode(f);
        f->pagReverse->setCurrentIndex(1);
        f->fraReverseOption->chkAddRevReplace->click();
        f->pagReverse->setCurrentIndex(0);
        f->btnOk->click();
    });
    ASSERT_EQ(box.seen.size(), 2);
    auto *grown = dynamic_cast<TkrEntity *>(m->Entities().FindPName(u"ORDERS"_s, true)->FindDrawObject(page));
    ASSERT_TRUE(grown);
    EXPECT_EQ(grown->OrgLeft(), was.Left);
    EXPECT_EQ(grown->OrgTop(), was.Top);
    ASSERT_GT(grown->OrgRect().Bottom, was.Bottom) << "four columns where there was one";
    EXPECT_EQ(below->OrgTop() - belowTop, grown->OrgRect().Bottom - was.Bottom) << "moved down by what it grew";
    krtest::ExpectNoOverlap(page);
}

// A new model made while a database is connected is that database's: the
// import into a new model with MariaDB connected gives a MySQL model, and
// so does 新規作成; once disconnected, the option's type again.
TEST_F(ExcelImportWindow, ANewModelTakesTheTypeOfTheConnectedDatabase)
{
    const krtest::DbParams db = krtest::dbParams("KR_TEST_MYSQL");
    ASSERT_TRUE(db.valid) << "KR_TEST_MYSQL is not set; start the servers with tools/dbservers.sh";
    gOption.DatabaseType = dtOracle;
    TkrDbConnectParams p;
    p.driver = u"QMYSQL"_s;
    p.host = db.host;
    p.port = db.port;
    p.user = db.user;
    p.password = db.password;
    p.database = db.database;
    CatalogueModuleFor(dtMySQL)->Connect(p);
    const auto off = qScopeGuard([] { DisconnectAll(); });
    ASSERT_TRUE(IsAnyConnected());
    Answerer box;
    box.answers = {IDYES};
    Run([&](TfrmExcelReverse *f) {
        f->AddFiles({entities});
        f->btnOk->click();
    });
    ASSERT_EQ(main->ModelWindows().size(), 1);
    EXPECT_EQ(main->ModelWindows()[0]->Model()->Instance()->DBOption.DBType, dtMySQL);
    Trigger("actFileNew");
    ASSERT_EQ(main->ModelWindows().size(), 2);
    EXPECT_EQ(main->GetActiveWindow()->Model()->Instance()->DBOption.DBType, dtMySQL);
    DisconnectAll();
    Trigger("actFileNew");
    ASSERT_EQ(main->ModelWindows().size(), 3);
    EXPECT_EQ(main->GetActiveWindow()->Model()->Instance()->DBOption.DBType, dtOracle);
}

// The file browser offers workbooks (and folders to go into), and the
// lists gathered stay for the next opening, but for a workbook gone since.
TEST_F(ExcelImportWindow, TheBrowserListsWorkbooksAndTheListsStayForTheNextOpening)
{
    QFile note(folder + u"/メモ.txt"_s);
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.write("x");
    note.close();
    ASSERT_TRUE(QDir().mkpath(folder + u"/旧版"_s));
    const QString gone = folder + u"/消えるブック.xlsx"_s;
    ASSERT_TRUE(QFile::copy(views, gone));
    QStringList shown;
    Run([&](TfrmExcelReverse *f) {
        ShowFolder(f, folder);
        for (int i = 0; i < f->lstFile->topLevelItemCount(); ++i)
            shown << f->lstFile->topLevelItem(i)->text(0);
        f->AddFiles({entities});
        KindTab(f, 1);
        f->AddFiles({indexes});
        KindTab(f, 2);
        f->AddFiles({views, gone});
    });
    // The lists are in the settings file itself, so a restart finds them too.
    {
        QSettings disk(TkrRegistry().FileName(), QSettings::NativeFormat);
        QStringList kept;
        for (const QString &key : disk.allKeys())
            if (key.contains(u"EXCELREV/FILES"_s, Qt::CaseInsensitive) && !key.endsWith(u"Count"_s))
                kept << disk.value(key).toString();
        kept.sort();
        QStringList wanted{entities, indexes, views, gone};
        wanted.sort();
        EXPECT_EQ(kept, wanted);
    }
    shown.sort();
    EXPECT_EQ(shown, (QStringList{u".."_s, u"import-entities.xlsx"_s, u"import-entity-errors.xlsx"_s,
                                  u"import-indexes.xlsx"_s, u"import-views.xlsx"_s, u"旧版"_s,
                                  u"消えるブック.xlsx"_s}));
    ASSERT_TRUE(QFile::remove(gone));
    Run([&](TfrmExcelReverse *f) {
        EXPECT_EQ(TfrmExcelReverse::Files(f->lstScript), QStringList{entities});
        EXPECT_EQ(TfrmExcelReverse::Files(f->lstScript2), QStringList{indexes});
        EXPECT_EQ(TfrmExcelReverse::Files(f->lstScript3), QStringList{views});
        EXPECT_TRUE(f->btnOk->isEnabled());
        for (QListWidget *list : {f->lstScript, f->lstScript2, f->lstScript3})
            list->clear();
    });
}

// An import into the user's model, adding or overwriting, is taken back in
// one step by "削除前に戻る": tables, columns, keys, indexes, relationships
// and boxes as they were before the run (once the backup was never written,
// and a re-creation could not be taken back).
TEST_F(ExcelImportWindow, RestoreBeforeDeleteTakesAnImportBack)
{
    gOption.DelBackMode = true;
    for (const bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite ? "overwriting" : "adding");
        const QString file = Copy(u"sales.zev"_s, u"import-back.zev"_s);
        TfrmERD *mine = main->LoadFile(file);
        ASSERT_TRUE(mine);
        const QByteArray before = mine->Model()->DocumentBytes();
        const qsizetype relations = mine->Model()->Instance()->Relations().Count();
        Answerer box;
        box.answers = {IDYES};
        Run([&](TfrmExcelReverse *f) {
            f->AddFiles({entities});
            SetAddMode(f);
            if (overwrite) {
                f->pagReverse->setCurrentIndex(1);
                f->fraReverseOption->chkAddRevReplace->click();
                f->pagReverse->setCurrentIndex(0);
            }
            f->btnOk->click();
        });
        ASSERT_EQ(main->GetActiveWindow(), mine);
        TkrModelInstance *m = mine->Model()->Instance();
        QStringList tables;
        for (const TkrEntityInstance *e : m->Entities())
            tables << e->PhysicalName();
        ASSERT_TRUE(tables.contains(u"ORDER_ITEM"_s)) << "the import ran";
        if (overwrite)
            EXPECT_LT(m->Relations().Count(), relations) << "the re-creation took relationships along";
        ASSERT_NE(mine->Model()->DocumentBytes(), before);
        Trigger("actEditDelPaste");
        QApplication::processEvents();
        TfrmERD *back = main->GetActiveWindow();
        ASSERT_TRUE(back);
        EXPECT_NE(back, mine);
        EXPECT_EQ(back->Model()->DocumentBytes(), before);
        EXPECT_EQ(back->Model()->FileName(), file);
        for (TfrmERD *w : main->ModelWindows()) {
            w->Model()->SetModified(false);
            delete w->parentWidget();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(ExcelImportWindow, AnEntityListWithAnotherFileIsRefusedBeforeTheQuestion)
{
    const QString text = folder + u"/notes.txt"_s;
    QFile(text).open(QIODevice::WriteOnly);
    Answerer box;
    Run([&](TfrmExcelReverse *f) {
        f->AddFiles({entities, text});
        f->btnOk->click();
        EXPECT_EQ(TfrmExcelReverse::Files(f->lstScript), QStringList({entities, text}));
    });
    ASSERT_EQ(box.seen.size(), 1);
    EXPECT_EQ(box.seen[0].text, u"EXCEL以外のファイルがセットされています。"_s);
    EXPECT_TRUE(main->ModelWindows().isEmpty());
}

TEST_F(ExcelImportWindow, ReadSetupOpensTheTemplateEditor)
{
    bool setWhileOpen = false;
    TkrReportFileKind kind = TkrReportFileKind::Definition;
    QString title;
    bool clearedAfter = false;
    Run([&](TfrmExcelReverse *f) {
        // The editor is a modal window of its own: answered once it is up.
        std::function<void()> look = [&] {
            auto *setup = qobject_cast<TfrmReportSetup *>(QApplication::activeModalWidget());
            if (!setup) {
                QTimer::singleShot(20, look);
                return;
            }
            setWhileOpen = gFlgCallExcel;
            kind = setup->Kind();
            title = setup->windowTitle();
            setup->reject();
        };
        QTimer::singleShot(20, look);
        f->btnReadSetup->click();
        clearedAfter = !gFlgCallExcel;
    });
    EXPECT_TRUE(setWhileOpen);
    EXPECT_EQ(kind, TkrReportFileKind::Template);
    EXPECT_TRUE(title.endsWith(u"(読込設定)"_s)) << title.toStdString();
    EXPECT_TRUE(clearedAfter);
    EXPECT_FALSE(gFlgCallExcel);
}

TEST_F(ExcelImportWindow, ListActionsWorkOnTheActiveTabOnly)
{
    Answerer box;
    QStringList opened;
    const auto savedOpen = TfrmExcelReverse::OpenWorkbook;
    TfrmExcelReverse::OpenWorkbook = [&](const QString &path) { opened << path; };
    Run([&](TfrmExcelReverse *f) {
        KindTab(f, 1);
        DropFiles(f, {u"/c.xlsx"_s, u"/A.xlsx"_s, u"/b.xlsx"_s});
        EXPECT_EQ(TfrmExcelReverse::Files(f->lstScript2),
                  QStringList({u"/A.xlsx"_s, u"/b.xlsx"_s, u"/c.xlsx"_s}));
        EXPECT_EQ(f->lstScript->count(), 0);
        EXPECT_EQ(f->lstScript3->count(), 0);
        // The first entry does not go up.
        SelectRow(f->lstScript2, 0);
        f->actUp->trigger();
        f->actDown->trigger();
        EXPECT_EQ(TfrmExcelReverse::Files(f->lstScript2),
                  QStringList({u"/b.xlsx"_s, u"/A.xlsx"_s, u"/c.xlsx"_s}));
        // Two selected do not move.
        f->lstScript2->item(2)->setSelected(true);
        f->actDownExecute();
        EXPECT_EQ(TfrmExcelReverse::Files(f->lstScript2),
                  QStringList({u"/b.xlsx"_s, u"/A.xlsx"_s, u"/c.xlsx"_s}));
        // Enter opens the selected workbooks; Delete removes them.
        f->lstScript2->setFocus();
        QTest::keyClick(f->lstScript2, Qt::Key_Return);
        QTest::keyClick(f->lstScript2, Qt::Key_Delete);
        EXPECT_EQ(TfrmExcelReverse::Files(f->lstScript2), QStringList({u"/b.xlsx"_s}));
        EXPECT_FALSE(f->actUp->isEnabled());
        // Another tab: its own selection decides.
        KindTab(f, 0);
        EXPECT_FALSE(f->actDelete->isEnabled());
        EXPECT_TRUE(f->btnOk->isEnabled());
    });
    TfrmExcelReverse::OpenWorkbook = savedOpen;
    EXPECT_EQ(opened, QStringList({u"/A.xlsx"_s, u"/c.xlsx"_s}));
    ASSERT_EQ(box.seen.size(), 1);
    EXPECT_EQ(box.seen[0].text, u"同時に複数行を移動する事は出来ません。１行だけ選択して下さい。"_s);
}

TEST_F(ExcelImportWindow, TheOptionTabShowsTheActiveModelsChoices)
{
    struct Case
    {
        TkrNameType name;
        bool inferPK;
        int checked; // the entity-name button shown checked
    };
    const Case cases[] = {{ntNameTable, true, 1}, {ntComment, false, 0}, {ntPhysicalName, false, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.name));
        TfrmERD *mine = main->NewModel();
        mine->Model()->Instance()->DBOption.EntityNameType = c.name;
        mine->Model()->Instance()->DBOption.InferPK = c.inferPK;
        mine->Model()->Instance()->DBOption.AddReverse = true;
        Run([&](TfrmExcelReverse *f) {
            TfraReverseOption *o = f->fraReverseOption;
            EXPECT_TRUE(o->rdoEntityName[c.checked]->isChecked());
            EXPECT_EQ(o->chkInferPK->isChecked(), c.inferPK);
            EXPECT_FALSE(o->chkAddReverse->isChecked());
            f->pagReverse->setCurrentIndex(1);
            EXPECT_TRUE(o->rdoEntityName[0]->isVisible());
            EXPECT_FALSE(o->rdoEntityName[2]->isVisible());
            EXPECT_FALSE(o->rdoAttrName[2]->isVisible());
            EXPECT_FALSE(o->rdoEntityDefine[0]->isVisible());
            EXPECT_EQ(o->rdoEntityName[0]->text(), u"テーブル名をそのまま使用(未設定時)"_s);
            EXPECT_EQ(o->rdoAttrName[0]->text(), u"カラム名をそのまま使用(未設定時)"_s);
        });
        mine->Model()->SetModified(false);
        delete mine->parentWidget();
    }
}

TEST_F(ExcelImportWindow, TheWindowSharesItsSizeWithTheScriptImport)
{
    Run([](TfrmExcelReverse *f) { f->resize(1000, 760); });
    TkrRegistry reg;
    ASSERT_TRUE(reg.OpenKey(u"GUI\\SCRIPTREV"_s, false));
    EXPECT_EQ(reg.GetInteger(u"Width"_s, 0), 1000);
    EXPECT_EQ(reg.GetInteger(u"Height"_s, 0), 760);
    EXPECT_GT(reg.GetInteger(u"HeaderHeight"_s, 0), 0);
    EXPECT_GT(reg.GetInteger(u"ListWidth"_s, 0), 0);
    reg.WriteInteger(u"pnlScriptWidth"_s, 300);
    reg.CloseKey();
    QSize size;
    int panel = 0;
    Run([&](TfrmExcelReverse *f) {
        size = f->size();
        panel = f->findChild<QWidget *>(u"pnlScript"_s)->width();
    });
    EXPECT_EQ(size, QSize(1000, 760));
    EXPECT_NEAR(panel, 300, 2);
}

} // namespace
