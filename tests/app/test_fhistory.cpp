// The save history window: the list of generations, delete with
// renumbering, roll-back with its questions, and the compare command with
// the comparison of the open model's file and its generations.

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QStatusBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

#include "app/apptestutil.h"
#include "app/fhistory.h"
#include "common/history.h"
#include "common/krreg.h"
#include "comparegui/fzevcompare.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "controls/krcomctrls.h"
#include "platform/msgbox.h"
#include "support/cjkcheck.h"
#include "support/msgboxrecorder.h"
#include "support/picturecheck.h"
#include "support/testenv.h"

using namespace Qt::StringLiterals;

namespace {

using Answerer = krtest::MsgBoxScript;

class HistoryWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        krtest::clearSettingsStore();
        ASSERT_TRUE(QDir(root.path()).mkpath(u"hist"_s));
        folder = root.filePath(u"hist"_s) + u'/';
        model = root.filePath(u"販売.zev"_s);
        host.FileName = model;
        host.IsModified = [this] { return modified; };
        host.RollBack = [this](const QString &path) { rolledBackFrom << path; };
        for (int g = 1; g <= 5; ++g) {
            QFile f(HistoryFileName(folder, model, g));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("g" + QByteArray::number(g));
        }
    }
    void TearDown() override { SetZevCompareHandler({}); }
    void Select(TfrmHistory &w, std::initializer_list<int> rows)
    {
        w.List()->clearSelection();
        for (int r : rows)
            w.List()->topLevelItem(r)->setSelected(true);
    }
    QAction *Action(TfrmHistory &w, const char *name)
    {
        return w.findChild<QAction *>(QString::fromLatin1(name));
    }
    QStringList Numbers(TfrmHistory &w)
    {
        QStringList out;
        for (int i = 0; i < w.List()->topLevelItemCount(); ++i)
            out << w.List()->topLevelItem(i)->text(0);
        return out;
    }

    QTemporaryDir root;
    QString folder, model;
    bool modified = false;
    QStringList rolledBackFrom;
    TkrHistoryHost host;
};

TEST_F(HistoryWindowTest, ListsGenerationsWithSizes)
{
    TfrmHistory w(host, folder);
    EXPECT_EQ(Numbers(w), (QStringList{u"001"_s, u"002"_s, u"003"_s, u"004"_s, u"005"_s}));
    EXPECT_EQ(w.List()->topLevelItem(0)->text(2), u"1KB"_s);
    EXPECT_EQ(w.windowTitle(), u"ZEVファイルの保存履歴"_s);
    for (const char *name :
         {"tolCmd", "btnComp", "btnDelete", "btnRollBack", "btnClose", "lstZevList", "stsMain"})
        EXPECT_TRUE(w.findChild<QWidget *>(QString::fromLatin1(name))) << name;
}

TEST_F(HistoryWindowTest, CommandsShowTheirPicturesBesideTheCaptions)
{
    const krtest::ProgramImages images;
    TfrmHistory w(host, folder);
    const struct
    {
        const char *Button;
        int Image;
    } buttons[] = {{"btnComp", 54}, {"btnDelete", 21}, {"btnRollBack", 20}, {"btnClose", 19}};
    for (const auto &b : buttons) {
        auto *button = w.findChild<QToolButton *>(QString::fromLatin1(b.Button));
        ASSERT_TRUE(button) << b.Button;
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextBesideIcon) << b.Button;
        EXPECT_TRUE(krtest::samePicture(button->icon(), images.button.Icon(b.Image), 20)) << b.Button;
    }
    // The pop-up menu shares the actions and so their pictures.
    EXPECT_FALSE(Action(w, "actComp")->icon().isNull());
}

TEST_F(HistoryWindowTest, CommandsFollowTheSelection)
{
    TfrmHistory w(host, folder);
    struct Case
    {
        std::initializer_list<int> rows;
        bool rollBack, del;
    };
    for (const Case &c : {Case{{}, false, false}, Case{{0}, true, true}, Case{{0, 2}, false, true}}) {
        Select(w, c.rows);
        EXPECT_EQ(Action(w, "actRollBack")->isEnabled(), c.rollBack);
        EXPECT_EQ(Action(w, "actDelete")->isEnabled(), c.del);
        // No comparison yet: present, but disabled.
        ASSERT_TRUE(Action(w, "actComp"));
        EXPECT_FALSE(Action(w, "actComp")->isEnabled());
    }
}

TEST_F(HistoryWindowTest, CompareGoesToTheOneDispatchPoint)
{
    QList<QStringList> calls;
    SetZevCompareHandler([&calls](const QString &a, const QString &b, bool h) {
        calls << QStringList{a, b, h ? u"history"_s : u""_s};
    });
    TfrmHistory w(host, folder);
    Select(w, {1});
    ASSERT_TRUE(Action(w, "actComp")->isEnabled());
    Action(w, "actComp")->trigger();
    Select(w, {0, 2});
    Action(w, "actComp")->trigger();
    Select(w, {0, 1, 2});
    EXPECT_FALSE(Action(w, "actComp")->isEnabled());
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0], (QStringList{model, HistoryFileName(folder, model, 2), u"history"_s}));
    EXPECT_EQ(calls[1], (QStringList{HistoryFileName(folder, model, 1), HistoryFileName(folder, model, 3),
                                     u"history"_s}));
    // A modified model is not compared with its file.
    modified = true;
    Answerer a;
    Select(w, {0});
    Action(w, "actComp")->trigger();
    EXPECT_EQ(calls.size(), 2);
    EXPECT_EQ(
        a.seen,
        QStringList{u"展開中のファイルは変更されています。ファイルを保存後、比較を行なってください。"_s});
}

TEST_F(HistoryWindowTest, DeleteRenumbersAndRefills)
{
    TfrmHistory w(host, folder);
    Select(w, {1, 3});
    {
        Answerer a;
        a.answers = {IDNO};
        Action(w, "actDelete")->trigger();
    }
    EXPECT_EQ(Numbers(w).size(), 5);
    Select(w, {1, 3});
    Answerer a;
    a.answers = {IDYES, IDOK};
    Action(w, "actDelete")->trigger();
    EXPECT_EQ(a.seen, (QStringList{u"履歴を削除します。よろしいですか？"_s, u"削除が完了しました。"_s}));
    EXPECT_EQ(Numbers(w), (QStringList{u"001"_s, u"002"_s, u"003"_s}));
    QFile f(HistoryFileName(folder, model, 3));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "g5");
}

TEST_F(HistoryWindowTest, RollBackAsksAndAsksAgainWhenModified)
{
    TfrmHistory w(host, folder);
    Select(w, {2});
    struct Case
    {
        const char *what;
        bool modified;
        QList<int> answers;
        bool rolledBack;
        int questions;
    };
    const QList<Case> cases = {
        {"declined", false, {IDNO}, false, 1},
        {"confirmed", false, {IDYES, IDOK}, true, 2},
        {"modified, keep the edits", true, {IDYES, IDNO}, false, 2},
        {"modified, discard them", true, {IDYES, IDYES, IDOK}, true, 3},
    };
    for (const Case &c : cases) {
        rolledBackFrom.clear();
        modified = c.modified;
        Answerer a;
        a.answers = c.answers;
        Action(w, "actRollBack")->trigger();
        EXPECT_EQ(rolledBackFrom.size(), c.rolledBack ? 1 : 0) << c.what;
        if (c.rolledBack) {
            EXPECT_EQ(rolledBackFrom.first(), HistoryFileName(folder, model, 3)) << c.what;
            EXPECT_EQ(a.seen.last(), u"ロールバックが完了しました。"_s) << c.what;
        }
        EXPECT_EQ(a.seen.size(), c.questions) << c.what;
    }
}

TEST_F(HistoryWindowTest, RendersNotBlank)
{
    TfrmHistory w(host, folder);
    w.show();
    const QImage img = w.grab().toImage();
    ASSERT_TRUE(img.save(QCoreApplication::applicationDirPath() + u"/krerano-history.png"_s));
    EXPECT_GT(krtest::inkIn(img, img.rect()).pixels, 200);
    // The Japanese captions come out in a font that has their glyphs.
    EXPECT_TRUE(krtest::drawnInJapaneseFont(u"保存日時"_s, w.List()->font()));
}

// The hint under the list and the texts of the columns are shown whole, also
// when a stored layout made a column narrower than its text.
TEST_F(HistoryWindowTest, HintAndColumnTextsAreNotCutOff)
{
    {
        TkrRegistry reg;
        ASSERT_TRUE(reg.OpenKey(u"GUI/HISTORY"_s, true));
        reg.WriteInteger(u"COL0"_s, 12);
        reg.WriteInteger(u"COL1"_s, 30);
        reg.CloseKey();
    }
    TfrmHistory w(host, folder);
    w.show();
    QCoreApplication::processEvents();
    auto *status = w.findChild<QStatusBar *>(u"stsMain"_s);
    const QString hint = status->currentMessage();
    ASSERT_FALSE(hint.isEmpty());
    const int grip = status->style()->pixelMetric(QStyle::PM_SizeGripSize);
    EXPECT_LE(status->fontMetrics().horizontalAdvance(hint), status->width() - grip) << "the hint is cut off";
    for (int c = 0; c < 2; ++c) {
        const int shown = w.List()->columnWidth(c);
        w.List()->resizeColumnToContents(c);
        EXPECT_GE(shown, w.List()->columnWidth(c)) << "column " << c << " is cut off";
    }
}

// From the model window's history: the open file with a generation, then
// two generations, only compared. The model window lends its file's lock to
// the comparison and holds it again afterwards, also when it fails.
class HistoryCompare : public krtest::MainWindowFixture
{
protected:
    void SetUp() override
    {
        krtest::clearSettingsStore();
        MainWindowFixture::SetUp();
        gOption.HistoryFolder = dir.path() + u"/hist/"_s;
        ASSERT_TRUE(QDir().mkpath(gOption.HistoryFolder));
        model = Copy(u"sales.zev"_s, u"販売.zev"_s);
    }
    // A generation: the model as it was saved with an edit.
    void Generation(int g, const std::function<void(TkrModelInstance &)> &edit)
    {
        const QString from = Copy(u"sales.zev"_s, u"edit.zev"_s);
        TkrModel doc;
        doc.LoadFromFile(from);
        edit(*doc.Instance());
        doc.SaveToFile(HistoryFileName(gOption.HistoryFolder, model, g));
    }
    static void SelectLater(QWidget *history, std::initializer_list<int> rows)
    {
        auto *h = qobject_cast<TfrmHistory *>(history);
        ASSERT_TRUE(h);
        h->List()->clearSelection();
        for (int r : rows)
            h->List()->topLevelItem(r)->setSelected(true);
        QAction *compare = h->findChild<QAction *>(u"actComp"_s);
        ASSERT_TRUE(compare && compare->isEnabled());
        QTimer::singleShot(0, compare, [compare] { compare->trigger(); });
    }
    // Another holder asking for the file's lock.
    TkrFileLock::Result Probe() const
    {
        TkrFileLock probe;
        return probe.lock(model);
    }

    QString model;
};

TEST_F(HistoryCompare, TheOpenFileIsComparedWithAGenerationAndKeepsItsLock)
{
    Generation(1, [](TkrModelInstance &m) {
        auto *e = new TkrEntityInstance(&m, m.MaxID());
        e->SetName(u"倉庫"_s);
        e->SetPhysicalName(u"WAREHOUSE"_s);
    });
    Generation(2, [](TkrModelInstance &m) {
        m.Entities().FindPName(u"CUSTOMER"_s, false)->SetDefinition(u"取引先 (全社)"_s);
    });
    {
        QFile broken(HistoryFileName(gOption.HistoryFolder, model, 3));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("<ERD");
    }
    openName = model;
    Trigger("actFileOpen");
    TfrmERD *w = main->GetActiveWindow();
    ASSERT_TRUE(w);
    ASSERT_EQ(w->Model()->FileName(), model);
    ASSERT_TRUE(w->Model()->FileLock().isLocked());
    const QByteArray before = [this] {
        QFile f(model);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    krtest::MsgBoxScript answers;
    QStringList captions;
    krtest::ModalSteps steps({
        [&](QWidget *d) { SelectLater(d, {0}); },
        [&](QWidget *d) {
            auto *f = qobject_cast<TfrmZEVCompare *>(d);
            ASSERT_TRUE(f);
            EXPECT_EQ(d->windowTitle(), u"ZEVファイルの比較"_s);
            QTreeWidget *t = f->List();
            captions << t->headerItem()->text(2) + u" / "_s + t->headerItem()->text(3);
            // The comparison holds the file for the model window.
            EXPECT_FALSE(w->Model()->FileLock().isLocked());
            EXPECT_EQ(Probe(), TkrFileLock::Result::Busy);
            // Nothing to choose: the rows stay as they are.
            QTreeWidgetItemIterator it(t);
            QTreeWidgetItem *row = nullptr;
            for (; *it && !row; ++it)
                if ((*it)->text(0) == u"倉庫"_s)
                    row = *it;
            ASSERT_TRUE(row);
            const int code = row->data(1, Qt::UserRole).toInt();
            t->setCurrentItem(row);
            const QPoint at = t->visualItemRect(row).center();
            QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            QTest::mouseDClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            QTest::keyClick(t, Qt::Key_Space);
            EXPECT_EQ(row->data(1, Qt::UserRole).toInt(), code);
            EXPECT_FALSE(d->findChild<QWidget *>(u"btnOk"_s)->isVisible());
            auto *close = d->findChild<QAbstractButton *>(u"btnCancel"_s);
            EXPECT_EQ(close->text(), u"OK"_s);
            close->click();
        },
        [&](QWidget *d) {
            EXPECT_TRUE(w->Model()->FileLock().isLocked()) << "the lock came back";
            // A generation that is no model file: told, and the lock stays.
            auto *h = qobject_cast<TfrmHistory *>(d);
            h->List()->clearSelection();
            h->List()->topLevelItem(2)->setSelected(true);
            h->findChild<QAction *>(u"actComp"_s)->trigger();
            EXPECT_EQ(answers.seen, QStringList{u"指定されたファイルの形式を認識できません。"_s});
            EXPECT_TRUE(w->Model()->FileLock().isLocked());
            EXPECT_EQ(Probe(), TkrFileLock::Result::Busy);
            SelectLater(d, {0, 1});
        },
        [&](QWidget *d) {
            QTreeWidget *t = qobject_cast<TfrmZEVCompare *>(d)->List();
            captions << t->headerItem()->text(2) + u" / "_s + t->headerItem()->text(3);
            d->findChild<QAbstractButton *>(u"btnCancel"_s)->click();
        },
        [&](QWidget *d) { d->close(); },
    });
    Trigger("actHistory");
    EXPECT_EQ(steps.Taken, 5);
    EXPECT_EQ(captions, (QStringList{u"現在のファイル / 履歴ファイルNo.001"_s,
                                     u"履歴ファイルNo.001 / 履歴ファイルNo.002"_s}));
    EXPECT_EQ(answers.seen.size(), 1) << answers.seen.join(u'\n').toStdString();
    // The model window holds its file as before; nothing was written.
    EXPECT_TRUE(w->Model()->FileLock().isLocked());
    EXPECT_FALSE(w->Model()->ReadOnly());
    EXPECT_EQ(Probe(), TkrFileLock::Result::Busy);
    EXPECT_FALSE(w->Model()->Modified());
    QFile f(model);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

} // namespace
