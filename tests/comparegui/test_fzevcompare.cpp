// Merging two model files as a user does it: ZEVファイルの統合, the setup,
// the difference window with its priorities, search and difference list,
// 開始 and the merged file; the stop with Escape; the refusals.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include "../platform/xlsxtestutil.h"
#include "app/apptestutil.h"
#include "app/fmaindb.h"
#include "common/kroption.h"
#include "comparegui/fzevcompare.h"
#include "comparegui/fzevcompsetup.h"
#include "controls/krstsbar.h"
#include "diagram/entitybox.h"
#include "diagram/model.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "support/cjkcheck.h"

using namespace Qt::StringLiterals;

namespace {

using krtest::Child;
using krtest::SetText;

QByteArray Bytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ZevMerge : public krtest::MainWindowFixture
{
protected:
    void SetUp() override
    {
        krtest::clearSettingsStore();
        MainWindowFixture::SetUp();
        family = krtest::registerNotoSansCjk();
        ASSERT_FALSE(family.isEmpty());
        QApplication::setFont(QFont(family, 9));
        savedFile = TfrmZEVCompSetup::FileDialog;
        savedExcel = TfrmZEVCompare::ExcelDialog;
        savedSave = TfrmZEVCompare::SaveDialog;
        TfrmZEVCompare::ExcelDialog = [this](QWidget *, const QString &proposed) {
            proposals << proposed;
            return excelAnswer;
        };
        TfrmZEVCompare::SaveDialog = [this](QWidget *) {
            ++saveAsked;
            return saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst();
        };
        one = Copy(u"sales.zev"_s, u"one.zev"_s);
        // File 2: a second designer described customers and products anew
        // and added a warehouse.
        two = Edited(u"two.zev"_s, [](TkrModel &doc) {
            TkrModelInstance *m = doc.Instance();
            m->Entities().FindPName(u"CUSTOMER"_s, false)->SetDefinition(u"取引先 (全社)"_s);
            m->Entities().FindPName(u"PRODUCT"_s, false)->SetDefinition(u"販売する商品"_s);
            auto *e = new TkrEntityInstance(m, m->MaxID());
            e->SetName(u"倉庫"_s);
            e->SetPhysicalName(u"WAREHOUSE"_s);
            new TkrEntity(doc.MainModel(), e);
        });
        oneBytes = Bytes(one);
        twoBytes = Bytes(two);
    }
    void TearDown() override
    {
        TfrmZEVCompSetup::FileDialog = savedFile;
        TfrmZEVCompare::ExcelDialog = savedExcel;
        TfrmZEVCompare::SaveDialog = savedSave;
        MainWindowFixture::TearDown();
    }
    // A copy of the sales model changed and saved as a user would.
    QString Edited(const QString &as, const std::function<void(TkrModel &)> &edit)
    {
        const QString path = Copy(u"sales.zev"_s, as);
        TkrModel doc;
        doc.LoadFromFile(path);
        edit(doc);
        doc.SaveToFile(path);
        return path;
    }
    // The setup answered: the merge type, the two files picked with the
    // browse buttons, 開始.
    std::function<void(QWidget *)> SetupStep(int type, const QString &file1, const QString &file2)
    {
        return [type, file1, file2](QWidget *d) {
            Child<QRadioButton>(d, type == 0 ? "rdoMargeType0" : "rdoMargeType1")->click();
            QStringList picks{file1, file2};
            TfrmZEVCompSetup::FileDialog = [&picks](QWidget *, const QString &) { return picks.takeFirst(); };
            QTest::mouseClick(Child<QToolButton>(d, "btnSrcFile1"), Qt::LeftButton);
            QTest::mouseClick(Child<QToolButton>(d, "btnSrcFile2"), Qt::LeftButton);
            Child<QAbstractButton>(d, "btnOk")->click();
        };
    }
    static QTreeWidgetItem *Row(QTreeWidget *t, const QString &text)
    {
        QTreeWidgetItemIterator it(t);
        for (; *it; ++it)
            if ((*it)->text(0) == text)
                return *it;
        return nullptr;
    }
    static int Code(QTreeWidget *t, const QString &text)
    {
        QTreeWidgetItem *row = Row(t, text);
        EXPECT_TRUE(row) << text.toStdString();
        return row ? row->data(1, Qt::UserRole).toInt() : -99;
    }
    static void DoubleClick(QTreeWidget *t, QTreeWidgetItem *row)
    {
        t->scrollToItem(row);
        t->setCurrentItem(row);
        const QPoint at = t->visualItemRect(row).center();
        QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }
    static void ClickCommand(QWidget *d, const char *action)
    {
        auto *bar = Child<QToolBar>(d, "tolCmd");
        QWidget *button = bar->widgetForAction(Child<QAction>(d, action));
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    static QStringList Headers(QTreeWidget *t)
    {
        QStringList out;
        for (int c = 0; c < t->columnCount(); ++c)
            out << t->headerItem()->text(c);
        return out;
    }
    void Picture(QWidget *d, const QString &name, const QStringList &texts)
    {
        QApplication::processEvents();
        const QImage img = d->grab().toImage();
        EXPECT_TRUE(img.save(QCoreApplication::applicationDirPath() + u"/krerano-"_s + name + u".png"_s));
        EXPECT_GT(krtest::inkIn(img, img.rect()).pixels, 1000);
        for (const QString &text : texts)
            EXPECT_TRUE(krtest::drawnInJapaneseFont(text, d->font())) << text.toStdString();
    }

    QString family, one, two, excelAnswer;
    QByteArray oneBytes, twoBytes;
    QStringList proposals, saveAnswers;
    int saveAsked = 0;
    std::function<QString(QWidget *, const QString &)> savedFile, savedExcel;
    std::function<QString(QWidget *)> savedSave;
};

TEST_F(ZevMerge, ANewUserMergesTwoFilesIntoANewOne)
{
    gOption.ERDFolder = dir.path() + u'/';
    excelAnswer = dir.path() + u"/list/ZEV比較.xlsx"_s;
    const QString merged = dir.path() + u"/merged.zev"_s;
    saveAnswers = {QString(), merged}; // cancelled once, then chosen
    krtest::MsgBoxScript answers;
    bool shown = false;
    krtest::ModalSteps steps(
        {SetupStep(1, one, two), [&](QWidget *d) {
             shown = true;
             auto *f = qobject_cast<TfrmZEVCompare *>(d);
             ASSERT_TRUE(f);
             EXPECT_EQ(d->windowTitle(), u"ZEVファイルの統合"_s);
             QTreeWidget *t = f->List();
             EXPECT_EQ(Headers(t), (QStringList{u"項目"_s, u"優先"_s, u"ZEVファイル1"_s, u"ZEVファイル2"_s}));
             EXPECT_EQ(Child<QAction>(d, "actSrcFile1")->text(), u"ZEVファイル1優先"_s);
             EXPECT_EQ(Child<QAction>(d, "actSrcFile2")->text(), u"ZEVファイル2優先"_s);
             ASSERT_TRUE(Row(t, u"顧客"_s));
             ASSERT_TRUE(Row(t, u"商品"_s));
             ASSERT_TRUE(Row(t, u"倉庫"_s));
             // What only file 2 has is taken; the rest keeps file 1.
             EXPECT_EQ(Code(t, u"倉庫"_s), zpFile2);
             EXPECT_EQ(Code(t, u"顧客"_s), zpFile1);
             EXPECT_EQ(Code(t, u"エンティティ"_s), zpMixed);
             // Double click, Enter and Space toggle the object between the files.
             DoubleClick(t, Row(t, u"顧客"_s));
             EXPECT_EQ(Code(t, u"顧客"_s), zpFile2);
             t->setFocus();
             t->setCurrentItem(Row(t, u"顧客"_s));
             QTest::keyClick(t, Qt::Key_Return);
             EXPECT_EQ(Code(t, u"顧客"_s), zpFile1);
             QTest::keyClick(t, Qt::Key_Space);
             EXPECT_EQ(Code(t, u"顧客"_s), zpFile2);
             // A mixed row stays mixed.
             DoubleClick(t, Row(t, u"エンティティ"_s));
             EXPECT_EQ(Code(t, u"エンティティ"_s), zpMixed);
             t->setCurrentItem(Row(t, u"エンティティ"_s));
             QTest::keyClick(t, Qt::Key_Space);
             EXPECT_EQ(Code(t, u"エンティティ"_s), zpMixed);
             // Searching: trimmed from the top and forward.
             auto *search = Child<QLineEdit>(d, "txtSearch");
             search->setFocus();
             // Typed through the input method: the text arrives whole.
             search->insert(u" 倉 "_s);
             t->setCurrentItem(nullptr);
             QTest::keyClick(search, Qt::Key_Return);
             EXPECT_EQ(t->currentItem(), Row(t, u"倉庫"_s));
             search->clear();
             search->insert(u"顧"_s);
             QTest::keyClick(search, Qt::Key_Return, Qt::ShiftModifier);
             EXPECT_EQ(t->currentItem(), Row(t, u"顧客"_s)) << "backward from the warehouse";
             // The difference list.
             Child<QAbstractButton>(d, "btnExcel")->click();
             EXPECT_EQ(answers.seen.takeLast(), u"ファイルに出力しました。"_s);
             Picture(d, u"zevcompare-mode1"_s, {u"ZEVファイル1優先"_s, u"エンティティ"_s, u"顧客"_s});
             // Every filter and search button is shown, none pushed into an overflow.
             for (const auto &[bar, names] :
                  {std::pair{"tbrObjectFilter", QStringList{u"btnDefault"_s, u"btnSubModel"_s, u"btnTrigger"_s}},
                   std::pair{"tolSearch", QStringList{u"actSearch"_s, u"actSearchBackward"_s}}}) {
                 auto *b = Child<QToolBar>(d, bar);
                 for (const QString &name : names) {
                     QWidget *button = b->widgetForAction(d->findChild<QAction *>(name));
                     EXPECT_TRUE(button && button->isVisible()) << name.toStdString();
                 }
             }
             // 開始: the save dialog cancelled keeps the window open.
             Child<QAbstractButton>(d, "btnOk")->click();
             EXPECT_TRUE(d->isVisible());
             EXPECT_TRUE(answers.seen.isEmpty()) << answers.seen.join(u'\n').toStdString();
             Child<QAbstractButton>(d, "btnOk")->click();
         }});
    Trigger("actToolZEVComp");
    EXPECT_EQ(steps.Taken, 2);
    EXPECT_TRUE(shown);
    EXPECT_EQ(saveAsked, 2);
    EXPECT_EQ(answers.seen, QStringList{u"ZEVファイルの統合が完了しました。"_s});
    EXPECT_EQ(proposals, QStringList{dir.path() + u"/ZEV比較.xlsx"_s});
    EXPECT_EQ(gOption.ERDFolder, dir.path() + u"/list/"_s);
    // The list as a spreadsheet program reads it.
    const xlsxtest::Run check = xlsxtest::RunPython(
        uR"(import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
print([ws.cell(1, c).value for c in range(1, 5)])
# the stored widths carry the cell padding
print([int(ws.column_dimensions[c].width) for c in 'ABCD'])
for r in range(2, ws.max_row + 1):
    print(repr(ws.cell(r, 1).value), repr(ws.cell(r, 2).value))
)"_s,
        {excelAnswer});
    ASSERT_EQ(check.exitCode, 0) << check.err.toStdString();
    const QStringList lines = QString::fromUtf8(check.out).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], u"['項目', '優先', 'ZEVファイル1', 'ZEVファイル2']"_s);
    EXPECT_EQ(lines[1], u"[20, 5, 20, 20]"_s);
    EXPECT_TRUE(lines.contains(u"'エンティティ' '-'"_s)) << check.out.toStdString();
    EXPECT_TRUE(lines.contains(u"'  ┗顧客' '2'"_s)) << check.out.toStdString();
    EXPECT_TRUE(lines.contains(u"'  ┗商品' '1'"_s)) << check.out.toStdString();
    EXPECT_TRUE(lines.contains(u"'  ┗倉庫' '2'"_s)) << check.out.toStdString();
    // The merged file holds file 2's customers and warehouse, file 1's
    // products; both sources are as they were.
    TkrModel doc;
    doc.LoadFromFile(merged);
    TkrModelInstance *m = doc.Instance();
    EXPECT_EQ(m->Entities().FindPName(u"CUSTOMER"_s, false)->Definition(), u"取引先 (全社)"_s);
    EXPECT_EQ(m->Entities().FindPName(u"PRODUCT"_s, false)->Definition(), QString());
    EXPECT_TRUE(m->Entities().FindPName(u"WAREHOUSE"_s, false));
    EXPECT_EQ(Bytes(one), oneBytes);
    EXPECT_EQ(Bytes(two), twoBytes);
    EXPECT_FALSE(QFileInfo::exists(dir.path() + u"/one.bak"_s));
}

TEST_F(ZevMerge, TheMasterTakesTheWorkFileAfterAByteCopy)
{
    // A backup of an earlier merge is kept: the new one is numbered.
    QFile::copy(one, dir.path() + u"/one.bak"_s);
    krtest::MsgBoxScript answers;
    answers.answers = {IDNO, IDYES};
    krtest::ModalSteps steps(
        {SetupStep(0, one, two), [&](QWidget *d) {
             QTreeWidget *t = qobject_cast<TfrmZEVCompare *>(d)->List();
             EXPECT_EQ(Headers(t), (QStringList{u"項目"_s, u"優先"_s, u"マスターファイル"_s, u"作業ファイル"_s}));
             EXPECT_EQ(Child<QAction>(d, "actSrcFile1")->text(), u"変更を適用しない"_s);
             EXPECT_EQ(Child<QAction>(d, "actSrcFile2")->text(), u"変更を適用"_s);
             t->setCurrentItem(Row(t, u"商品"_s));
             ClickCommand(d, "actSrcFile2");
             EXPECT_EQ(Code(t, u"商品"_s), zpFile2);
             Picture(d, u"zevcompare-mode0"_s, {u"変更を適用"_s, u"マスターファイル"_s, u"作業ファイル"_s});
             // No keeps the window; Yes merges into the master.
             Child<QAbstractButton>(d, "btnOk")->click();
             EXPECT_TRUE(d->isVisible());
             Child<QAbstractButton>(d, "btnOk")->click();
         }});
    Trigger("actToolZEVComp");
    EXPECT_EQ(steps.Taken, 2);
    EXPECT_EQ(answers.seen, (QStringList{u"ZEVファイルを統合します。よろしいですか？"_s,
                                         u"ZEVファイルを統合します。よろしいですか？"_s,
                                         u"ZEVファイルの統合が完了しました。"_s}));
    EXPECT_EQ(Bytes(dir.path() + u"/one01.bak"_s), oneBytes) << "the master as it was, byte for byte";
    EXPECT_EQ(Bytes(two), twoBytes);
    TkrModel doc;
    doc.LoadFromFile(one);
    TkrModelInstance *m = doc.Instance();
    EXPECT_EQ(m->Entities().FindPName(u"PRODUCT"_s, false)->Definition(), u"販売する商品"_s);
    EXPECT_EQ(m->Entities().FindPName(u"CUSTOMER"_s, false)->Definition(), u"取引先"_s);
    EXPECT_TRUE(m->Entities().FindPName(u"WAREHOUSE"_s, false));
}

// Escape while the files load: the stop is said, no tree is shown and no
// file is touched.
TEST_F(ZevMerge, EscapeWhileLoadingStopsWithoutATree)
{
    krtest::MsgBoxScript answers;
    QTimer user;
    user.setInterval(0);
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (!MainStatusBar(main.get())->PanelText(1).contains(u"[ESC]"_s))
            return;
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(main.get(), &esc);
        user.stop();
    });
    user.start();
    krtest::ModalSteps steps({SetupStep(1, one, two), [](QWidget *d) { d->close(); }});
    Trigger("actToolZEVComp");
    EXPECT_EQ(steps.Taken, 1) << "no difference window";
    EXPECT_EQ(answers.seen, QStringList{kZevInterrupted});
    EXPECT_TRUE(MainStatusBar(main.get())->PanelText(1).isEmpty());
    EXPECT_EQ(Bytes(one), oneBytes);
    EXPECT_EQ(Bytes(two), twoBytes);
    // Nothing stays locked.
    TkrFileLock probe;
    EXPECT_EQ(probe.lock(one), TkrFileLock::Result::Locked);
}

// What the window refuses once the files are chosen: a file no model
// file, a single-database file with a multi-database one, the same model
// twice, a merged file that a model window has open.
TEST_F(ZevMerge, RefusalsLeaveEveryFileAsItWas)
{
    const QString multi = Edited(u"multi.zev"_s, [](TkrModel &doc) { doc.Instance()->DBOption.DBMulti = true; });
    const QString same = Copy(u"sales.zev"_s, u"same.zev"_s);
    ASSERT_TRUE(QDir(dir.path()).mkpath(u"sub"_s));
    const QString broken = dir.path() + u"/broken.zev"_s;
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<ERD");
    }
    const struct Case
    {
        const char *what;
        QString second;
        QString message;
    } cases[] = {
        {"single and multi", multi, kZevMixedDB},
        {"no difference", same, kZevNoDifference},
        {"the same file spelt otherwise", dir.path() + u"/sub/../one.zev"_s, kZevSameFile},
        {"not well formed", broken, u"指定されたファイルの形式を認識できません。"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray second = Bytes(c.second);
        krtest::MsgBoxScript answers;
        krtest::ModalSteps steps({SetupStep(1, one, c.second), [](QWidget *d) { d->close(); }});
        Trigger("actToolZEVComp");
        EXPECT_EQ(steps.Taken, 1) << "no difference window";
        ASSERT_FALSE(answers.seen.isEmpty());
        EXPECT_EQ(answers.seen.first(), c.message);
        EXPECT_EQ(Bytes(one), oneBytes);
        EXPECT_EQ(Bytes(c.second), second);
        TkrFileLock probe;
        EXPECT_EQ(probe.lock(c.second), TkrFileLock::Result::Locked) << "nothing stays locked";
    }
    // The merged file may not be one a model window holds.
    TfrmERD *held = main->NewModel();
    const QString heldFile = Copy(u"sales.zev"_s, u"held.zev"_s);
    held->Model()->LoadFromFile(heldFile);
    main->NewModel();
    const QByteArray heldBytes = Bytes(heldFile);
    saveAnswers = {heldFile};
    krtest::MsgBoxScript answers;
    krtest::ModalSteps steps({SetupStep(1, one, two), [&](QWidget *d) {
                                  Child<QAbstractButton>(d, "btnOk")->click();
                                  EXPECT_EQ(answers.seen, QStringList{kZevFileInUse});
                                  EXPECT_TRUE(d->isVisible());
                                  Child<QAbstractButton>(d, "btnCancel")->click();
                              }});
    Trigger("actToolZEVComp");
    EXPECT_EQ(steps.Taken, 2);
    EXPECT_EQ(Bytes(heldFile), heldBytes);
}

// A merged file that cannot be written: the failure is said, never the
// success, and both sources stay as they were.
TEST_F(ZevMerge, AFailedSaveIsSaidAndChangesNoSource)
{
    // A folder stands where the file would go.
    const QString blocked = dir.path() + u"/blocked.zev"_s;
    ASSERT_TRUE(QDir(dir.path()).mkpath(u"blocked.zev"_s));
    saveAnswers = {blocked};
    krtest::MsgBoxScript answers;
    krtest::ModalSteps steps({SetupStep(1, one, two), [](QWidget *d) {
                                  Child<QAbstractButton>(d, "btnOk")->click();
                              }});
    Trigger("actToolZEVComp");
    EXPECT_EQ(steps.Taken, 2);
    ASSERT_EQ(answers.seen.size(), 1) << answers.seen.join(u'\n').toStdString();
    EXPECT_NE(answers.seen.first(), kZevMergeDone);
    EXPECT_TRUE(QFileInfo(blocked).isDir());
    EXPECT_EQ(Bytes(one), oneBytes);
    EXPECT_EQ(Bytes(two), twoBytes);
    TkrFileLock probe;
    EXPECT_EQ(probe.lock(one), TkrFileLock::Result::Locked) << "nothing stays locked";
}

} // namespace
