// The model document: model numbers, the model file with its checks and
// lock, atomic saves, the delete backup, and figures for objects without one.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

#include "common/krenv.h"
#include "common/kroption.h"
#include "diagram/entitybox.h"
#include "diagram/model.h"
#include "diagram/relationline.h"
#include "diagram/subtypebox.h"
#include "diagramtestutil.h"
#include "model/entity.h"
#include "model/modelfile.h"
#include "model/modelinstance.h"
#include "model/relationship.h"
#include "model/subtype.h"
#include "model/view.h"
#include "platform/abort.h"
#include "platform/filelock.h"
#include "support/msgboxrecorder.h"

using namespace Qt::StringLiterals;

namespace {

// Needs KR_TEST_FIXTURES to name the folder that holds models/. A fixture that cannot be opened is
// recorded as a failure, but the helper still returns, then with empty bytes, so the calling test
// goes on and later failures may only be a consequence.
QByteArray Fixture(const QString &name)
{
    QFile f(qEnvironmentVariable("KR_TEST_FIXTURES") + u"/models/"_s + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

// Returns void because ASSERT_TRUE needs that. A failed assertion leaves only this helper, not the
// test that called it. The file is flushed and closed when f goes out of scope, so the bytes can
// be read by path right after the call.
void Write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A file that cannot be opened reads as empty bytes, the same as an empty file. Tests that care
// about existence have to check it separately.
QByteArray Read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The first line where two texts differ, for a readable failure.
std::string FirstDifference(const QByteArray &a, const QByteArray &b)
{
    // Splitting keeps the empty piece after a final line break: "a\n" gives two pieces and "a"
    // gives one, so a lost last line break is reported as "line count". An empty result means the
    // texts are equal byte for byte.
    const QList<QByteArray> la = a.split('\n'), lb = b.split('\n');
    for (qsizetype i = 0; i < std::min(la.size(), lb.size()); ++i)
        if (la[i] != lb[i])
            return "line " + std::to_string(i + 1) + ":\n" + la[i].toStdString() + "\n" + lb[i].toStdString();
    return la.size() == lb.size() ? std::string() : "line count";
}

// Whether anyone holds the file's lock.
bool Locked(const QString &path)
{
    // Finds out by trying to take the lock itself, and only Busy counts as held; another kind of
    // failure reads as not locked. Most callers probe from the very process that holds the file,
    // so the lock must conflict between two objects of one process, which classic POSIX record
    // locks would not do.
    TkrFileLock probe;
    return probe.lock(path) == TkrFileLock::Result::Busy;
}

// Gives each test its own copy of the three-page sample in a temporary folder and a fresh model
// counter, and puts the process-wide counter and document version back afterwards, so the tests do
// not depend on the order they run in.
class ModelTest : public krtest::DiagramOptionsTest
{
protected:
    void SetUp() override
    {
        // Runs before the options are set below, so that nothing it does to gOption can undo them.
        krtest::DiagramOptionsTest::SetUp();
        savedVersion = gDocVersion;
        savedCounter = ModelCounter();
        // The numbering tests expect their first model to be 1, whatever ran before them in this
        // process.
        ModelCounter() = TkrModelCounter();
        gOption.TempFolder = dir.path() + u"/temp/"_s;
        gOption.DelBackMode = true;
        sample = dir.filePath(u"pages.zev"_s);
        Write(sample, Fixture(u"diagram_pages.zev"_s));
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp, the base class last.
        ModelCounter() = savedCounter;
        gDocVersion = savedVersion;
        krtest::DiagramOptionsTest::TearDown();
    }

    // Deletes the folder with the fixture object, after the test body has ended and the models
    // local to it, with their locks, are gone.
    QTemporaryDir dir;
    QString sample;
    double savedVersion = 0;
    TkrModelCounter savedCounter;
};

TEST_F(ModelTest, ModelNumbersAndTheDeleteBackupReload)
{
    TkrModel first;
    TkrModel second;
    EXPECT_EQ(first.ModelID(), 1);
    EXPECT_EQ(second.ModelID(), 2);
    EXPECT_FALSE(first.Modified());

    second.LoadFromFile(sample);
    // The backup's name joins "delbk_", the model number and the file's own name: model 2 with
    // pages.zev gives delbk_2pages.zev. The number keeps two models with equally named files
    // apart.
    const QString backup = second.DelFileName();
    EXPECT_TRUE(backup.endsWith(u"/delbk_2pages.zev"_s)) << backup.toStdString();
    second.SaveToDelFile(backup);
    EXPECT_TRUE(QFile::exists(backup));
    EXPECT_FALSE(second.Modified()) << "the backup leaves Modified alone";
    EXPECT_EQ(second.FileName(), sample);
    EXPECT_TRUE(Locked(sample));

    // While this is set, a new model takes the current number instead of the next one. The test
    // does not clear it, yet the third model below must get 3, so building or reloading the
    // restored model has to clear it.
    ModelCounter().FlgDelBK = true;
    TkrModel restored;
    EXPECT_EQ(ModelCounter().ModelID, 2) << "a reload does not advance the counter";
    // The restored model takes the lock on the same sample, so the old one has to let go first.
    // Its content stays in memory for the comparison below.
    second.ReleaseFile();
    // Only the backup's path is passed in, but the document must come back with the sample as its
    // file name and not the backup's, or the next save would go to the wrong file.
    restored.LoadFromDelFile(backup);
    EXPECT_EQ(restored.ModelID(), 2);
    EXPECT_EQ(restored.FileName(), sample);
    EXPECT_EQ(FirstDifference(restored.DocumentBytes(), second.DocumentBytes()), "");
    EXPECT_TRUE(Locked(sample)) << "the restored document holds the file again";
    TkrModel third;
    EXPECT_EQ(third.ModelID(), 3);
}

TEST_F(ModelTest, DeleteBackupOffWritesNothingAndLivesInThisInstancesFolder)
{
    TkrModel m;
    m.LoadFromFile(sample);
    gOption.DelBackMode = false;
    m.SaveToDelFile(m.DelFileName());
    EXPECT_FALSE(QFile::exists(m.DelFileName()));
    // The second argument overrides DelBackMode: the same call without it has just written
    // nothing.
    m.SaveToDelFile(m.DelFileName(), true);
    EXPECT_TRUE(QFile::exists(m.DelFileName()));
    // Another instance numbers its models from 1 as well: its backups must
    // never be ours.
    EXPECT_TRUE(m.DelFileName().contains(QString::number(QCoreApplication::applicationPid())));
}

TEST_F(ModelTest, ThreePagesReopenByteIdentical)
{
    TkrModel m;
    m.LoadFromFile(sample);
    ASSERT_EQ(m.ModelViewCount(), 3);
    // "ACTIVE-VIEW" names no page: the main page is active, and is named
    // by the save.
    EXPECT_EQ(m.ActiveModelView(), m.MainModel());
    EXPECT_FALSE(m.Modified());
    const QString out = dir.filePath(u"out.zev"_s);
    m.SaveToFile(out);
    // The one change allowed is the active page's name. The rest of the saved file, order and
    // spacing included, must match the bytes that were read.
    QByteArray expected = Read(sample);
    expected.replace("ACTIVE-VIEW=\"メイン\"", "ACTIVE-VIEW=\"全体図\"");
    EXPECT_EQ(FirstDifference(Read(out), expected), "");

    // This time there is nothing to replace: the first save has written the name of a real page,
    // so a second pass must change nothing at all. It saves to another path because the first
    // model still holds out.
    TkrModel again;
    again.LoadFromFile(out);
    const QString out2 = dir.filePath(u"out2.zev"_s);
    again.SaveToFile(out2);
    EXPECT_EQ(FirstDifference(Read(out2), Read(out)), "");
}

TEST_F(ModelTest, OpenErrorsGiveTheirTextsAndLockNothing)
{
    // An open fails in one of two ways. With abort set, the loader has already shown the text in a
    // message box and throws EAbort; otherwise it shows nothing and the EkrError carries the text.
    // Mixing them up would tell the user twice or not at all.
    struct Case
    {
        const char *what;
        QByteArray bytes; // empty: no file
        QString text;
        bool abort;
    } cases[] = {
        {"missing", {}, ModelFileMissingErrorText(), false},
        {"not well-formed", "<ERD ERD-VERSION=\"20\"><ENTITY", ModelFileFormatErrorText(), true},
        {"version 20.5", "<ERD ERD-VERSION=\"20.5\"/>", ModelFileVersionErrorText(), false},
        {"version 21", "<ERD ERD-VERSION=\"21\"/>", ModelFileVersionErrorText(), false},
        {"no version", "<ERD/>", ModelFileVersionErrorText(), false},
        {"other root", "<ZEV ERD-VERSION=\"20\"/>", ModelFileVersionErrorText(), false},
        {"object without ID", "<ERD ERD-VERSION=\"20\"><ENTITY L-NAME=\"x\"/></ERD>", ModelFileFormatErrorText(),
         true},
    };
    for (const Case &c : cases) {
        const QString path = dir.filePath(u"bad.zev"_s);
        // Takes away the file of the case before, so that a case with empty bytes really finds
        // none.
        QFile::remove(path);
        if (!c.bytes.isEmpty())
            Write(path, c.bytes);
        // A marker value that no case has as its version: if it is still there afterwards, the
        // failed open has left the global version alone. The last case matters here, as its
        // version is accepted and the failure comes later.
        gDocVersion = 7;
        krtest::MsgBoxRecorder boxes;
        TkrModel m;
        try {
            m.LoadFromFile(path);
            ADD_FAILURE() << c.what << ": opened";
        } catch (const EAbort &) {
            EXPECT_TRUE(c.abort) << c.what;
            ASSERT_EQ(boxes.seen.size(), 1) << c.what;
            EXPECT_EQ(boxes.seen[0].text, c.text) << c.what;
        } catch (const EkrError &e) {
            EXPECT_FALSE(c.abort) << c.what;
            EXPECT_EQ(e.message(), c.text) << c.what;
            EXPECT_TRUE(boxes.seen.isEmpty()) << c.what;
        }
        EXPECT_EQ(gDocVersion, 7) << c.what;
        EXPECT_FALSE(m.FileLock().isLocked()) << c.what;
        // The missing case is left out, as there is no file whose lock could be probed.
        if (!c.bytes.isEmpty())
            EXPECT_FALSE(Locked(path)) << c.what;
    }
}

TEST_F(ModelTest, OlderVersionsOpen)
{
    for (const char *name : {"modelfile_v18.zev", "modelfile_sample.zev"}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        Write(path, Fixture(QString::fromLatin1(name)));
        TkrModel m;
        m.LoadFromFile(path);
        // An older version is no reason to open read-only: the model must hold the lock as it does
        // for a current file.
        EXPECT_TRUE(m.FileLock().isLocked()) << name;
        ASSERT_NE(m.MainModel(), nullptr) << name;
    }
}

TEST_F(ModelTest, SecondProcessOpensReadOnlyAndCannotSaveOver)
{
    TkrModel holder;
    holder.LoadFromFile(sample);
    ASSERT_TRUE(holder.FileLock().isLocked());
    const QByteArray before = Read(sample);

    // The child gets a copy of holder but opens the file anew, as a second running program would.
    // Assertions failing in the child would not reach the parent's results, so each check sets a
    // bit of the exit code instead: 1 for the message, 2 for the read-only state, 4 for a save
    // that went through, 8 for a wrong error text, 16 for another exception. An exit code of 6
    // would mean 2 and 4.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int code = 0;
        try {
            krtest::MsgBoxRecorder boxes;
            TkrModel other;
            other.LoadFromFile(sample);
            // The size is tested first, so seen[0] is read only when there is exactly one message.
            if (boxes.seen.size() != 1 ||
                boxes.seen[0].text != u"読み取り専用であるか別のユーザーが展開しているため、読み取り専用で開きます。"_s)
                code |= 1;
            if (!other.ReadOnly() || other.FileLock().isLocked())
                code |= 2;
            try {
                other.SaveToFile(sample);
                code |= 4;
            } catch (const EkrError &e) {
                if (e.message() != u"そのファイルは他のユーザーが既に展開しています。"_s)
                    code |= 8;
            }
        } catch (...) {
            code |= 16;
        }
        // Ends the child at once, without destructors or exit handlers. Returning instead would
        // let it run the remaining tests a second time and delete the temporary folder that the
        // parent still uses.
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // False if the child was killed by a signal; its exit code would then mean nothing.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Read(sample), before);
}

TEST_F(ModelTest, SaveRelocksAndAFailedSaveKeepsEverything)
{
    TkrModel m;
    m.LoadFromFile(sample);
    m.SetModified(true);
    const QByteArray before = Read(sample);

    // A folder that is a regular file: no one, root included, writes there.
    const QString blocker = dir.filePath(u"blocker"_s);
    Write(blocker, "x");
    // The save fails after the model was modified and while it holds the sample. Modified flag,
    // file name, lock and the file's bytes must all be as before, so that the user can simply save
    // somewhere else.
    EXPECT_THROW(m.SaveToFile(blocker + u"/new.zev"_s), EkrError);
    EXPECT_TRUE(m.Modified());
    EXPECT_EQ(m.FileName(), sample);
    EXPECT_TRUE(m.FileLock().isLocked());
    EXPECT_TRUE(Locked(sample));
    EXPECT_EQ(Read(sample), before);

    // Save As moves the lock to the new file.
    const QString other = dir.filePath(u"other.zev"_s);
    m.SaveToFile(other);
    EXPECT_FALSE(m.Modified());
    EXPECT_EQ(m.FileName(), other);
    EXPECT_TRUE(Locked(other));
    EXPECT_FALSE(Locked(sample));

    // A plain save over the own, locked file works and keeps it locked.
    m.SetModified(true);
    // The model's own lock must not be taken for another user's, which is what makes the second
    // process's save fail in the test above.
    m.SaveToFile(other);
    EXPECT_TRUE(Locked(other));
}

TEST_F(ModelTest, ObjectsWithoutFiguresGetBoxesThatDoNotOverlap)
{
    TkrModelDocumentData doc;
    // The document is built without any page, so the loader has to make the main page and a figure
    // for each object itself.
    doc.Model = std::make_unique<TkrModelInstance>();
    TkrModelInstance &root = *doc.Model;
    QList<TkrEntityInstance *> entities;
    for (int i = 0; i < 60; ++i) {
        auto *e = new TkrEntityInstance(&root, root.MaxID());
        e->SetName(u"エンティティ%1"_s.arg(i));
        entities.append(e);
    }
    auto *r = new TkrRelationInstance(&root, root.MaxID(), entities[0], entities[1]);
    r->SetRelationType(rtNonIdentifying);
    const QString path = dir.filePath(u"imported.zev"_s);
    SaveModelDocument(doc, path);

    krtest::MsgBoxRecorder boxes;
    TkrModel m;
    m.LoadFromFile(path);
    ASSERT_EQ(m.ModelViewCount(), 1);
    TkrModelView *main = m.MainModel();
    EXPECT_EQ(main->Caption(), u"メインモデル"_s);
    ASSERT_EQ(main->Entities().Count(), 60);
    ASSERT_EQ(main->LItems().size(), 1);
    EXPECT_FALSE(main->LItems().first()->Line().OrgPoints().isEmpty()) << "the new line is routed";
    const QList<TkrRectObject *> &boxesOnPage = main->RItems();
    for (qsizetype i = 0; i < boxesOnPage.size(); ++i) {
        const TRect a = boxesOnPage[i]->OrgRect();
        EXPECT_GE(a.Left, 0);
        EXPECT_GE(a.Top, 0);
        // Starts at i + 1 to look at each pair once: 60 boxes make 60 * 59 / 2 = 1770 pairs.
        for (qsizetype j = i + 1; j < boxesOnPage.size(); ++j) {
            const TRect b = boxesOnPage[j]->OrgRect();
            // Boxes count as apart when a gap of more than 10 units lies between them on at least
            // one axis. With a right edge at 100, a left edge at 110 is still too near and 111
            // will do.
            const bool apart = a.Right + 10 < b.Left || b.Right + 10 < a.Left || a.Bottom + 10 < b.Top ||
                               b.Bottom + 10 < a.Top;
            EXPECT_TRUE(apart) << i << " and " << j;
        }
    }
    // The figures were made by the loader and not by the user, so closing right away must not ask
    // for a save.
    EXPECT_FALSE(m.Modified());
    EXPECT_TRUE(boxes.seen.isEmpty());
}

TEST_F(ModelTest, ObjectsWithoutFiguresGetJunctionsAndLinksClearOfBoxes)
{
    TkrModelDocumentData doc;
    doc.Model = std::make_unique<TkrModelInstance>();
    TkrModelInstance &root = *doc.Model;
    QList<TkrEntityInstance *> entities;
    for (int i = 0; i < 24; ++i) {
        auto *e = new TkrEntityInstance(&root, root.MaxID());
        e->SetName(u"エンティティ%1"_s.arg(i));
        entities.append(e);
    }
    // Links between boxes that land far apart, rows between them.
    for (const auto &[p, c] : {std::pair{0, 17}, std::pair{2, 21}, std::pair{9, 4}, std::pair{20, 1}}) {
        auto *r = new TkrRelationInstance(&root, root.MaxID(), entities[p], entities[c]);
        r->SetRelationType(rtNonIdentifying);
    }
    auto *st = new TkrSubTypeInstance(&root, root.MaxID());
    st->SetParentEntity(entities[5]);
    st->AddChildEntity(entities[13]);
    st->AddChildEntity(entities[22]);
    const QString path = dir.filePath(u"imported.zev"_s);
    SaveModelDocument(doc, path);

    krtest::MsgBoxRecorder boxes;
    TkrModel m;
    m.LoadFromFile(path);
    TkrModelView *main = m.MainModel();
    const TkrSubType *junction = nullptr;
    for (const TkrRectObject *b : main->RItems())
        if (auto *j = dynamic_cast<const TkrSubType *>(b))
            junction = j;
    ASSERT_TRUE(junction);
    // The junction's own count is checked first, because a link that was never made could not be
    // reported as being in the way below.
    EXPECT_EQ(junction->Connects().size(), 3) << "a link to the parent and one to each child";
    const QStringList faults = krtest::LinksAndJunctionsInTheWay(main);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    EXPECT_FALSE(m.Modified());
}

TEST_F(ModelTest, LoaderWarningsReachTheUserAsOneMessage)
{
    const QString path = dir.filePath(u"warn.zev"_s);
    // Entity 7 does not exist: relation 5 lacks its child and relation 6 its parent, so both ends
    // are covered and each relation gives one warning.
    Write(path, "<ERD ERD-VERSION=\"20\" MAXID=\"9\">"
                "<ENTITY ID=\"1\" L-NAME=\"A\" P-NAME=\"A\"/>"
                "<RELATION ID=\"5\" P-ENTITY=\"1\" C-ENTITY=\"7\" R-TYPE=\"1\"/>"
                "<RELATION ID=\"6\" P-ENTITY=\"7\" C-ENTITY=\"1\" R-TYPE=\"1\"/>"
                "</ERD>");
    krtest::MsgBoxRecorder boxes;
    TkrModel m;
    m.LoadFromFile(path);
    ASSERT_EQ(m.LoadWarnings().size(), 2);
    const QString text = m.LoadWarningsText();
    EXPECT_TRUE(text.contains(u"(ID: 5)"_s));
    EXPECT_TRUE(text.contains(u"(ID: 6)"_s));
    ASSERT_EQ(boxes.seen.size(), 1) << "one message for all of them";
    EXPECT_EQ(boxes.seen[0].text, text);

    // The counterpart: a file without faults leaves the warning text empty.
    TkrModel clean;
    clean.LoadFromFile(sample);
    EXPECT_TRUE(clean.LoadWarningsText().isEmpty());
}

TEST_F(ModelTest, DestroyingTheDocumentReleasesTheLock)
{
    {
        TkrModel m;
        m.LoadFromFile(sample);
        EXPECT_TRUE(Locked(sample));
    }
    EXPECT_FALSE(Locked(sample));
}

// The model window as the document sees it: tabs in an order of their own.
class FakeWindow : public TkrModelWindow
{
public:
    void PageAdded(TkrModelView *page) override { tabs.append(page); }
    // Takes the page out of the tabs only; the active page stays as it was set.
    void PageRemoving(TkrModelView *page) override { tabs.removeOne(page); }
    TkrModelView *ActivePage() const override { return active; }
    void SetActivePage(TkrModelView *page) override { active = page; }
    int PageIndex(const TkrModelView *page) const override
    {
        // The list holds non-const pointers, hence the cast, which changes nothing in the page. A
        // page without a tab gives -1.
        return int(tabs.indexOf(const_cast<TkrModelView *>(page)));
    }
    void SetTabVisible(bool value) override { tabsShown = value; }
    void TreeBeginUpdate() override
    {
        // treeHeld is the number of holds still open and must return to 0, while treeHolds only
        // grows and shows that a hold took place at all. Without the second, code that never held
        // the tree would pass too.
        ++treeHeld;
        ++treeHolds;
    }
    void TreeEndUpdate() override { --treeHeld; }

    QList<TkrModelView *> tabs;
    TkrModelView *active = nullptr;
    bool tabsShown = false;
    int treeHeld = 0;
    int treeHolds = 0;
};

TEST_F(ModelTest, MovingAPageKeepsTheMainPageFirstAndTheSaveFollows)
{
    TkrModel m;
    m.LoadFromFile(sample);
    ASSERT_EQ(m.ModelViewCount(), 3);
    TkrModelView *main = m.ModelView(0), *second = m.ModelView(1), *third = m.ModelView(2);
    // Refused: nothing moves and the model stays unmodified.
    const std::pair<qsizetype, qsizetype> refused[] = {{0, 1}, {2, 0}, {1, 1}, {1, 3}, {3, 1}, {-1, 2}};
    // With three pages the valid positions are 0 to 2. {0, 1} would move the main page away, {2,
    // 0} would put another page before it, {1, 1} moves nothing, and the last three have an end
    // out of range.
    for (const auto &[from, to] : refused) {
        EXPECT_FALSE(m.MoveModelView(from, to)) << from << " -> " << to;
        EXPECT_EQ(m.ModelView(0), main);
        EXPECT_EQ(m.ModelView(1), second);
        EXPECT_EQ(m.ModelView(2), third);
        EXPECT_FALSE(m.Modified());
    }
    // The order main, second, third becomes main, third, second.
    EXPECT_TRUE(m.MoveModelView(2, 1));
    EXPECT_EQ(m.ModelView(0), main);
    EXPECT_EQ(m.ModelView(1), third);
    EXPECT_EQ(m.ModelView(2), second);
    EXPECT_TRUE(m.Modified());
    EXPECT_TRUE(main->IsMainModel());
    EXPECT_FALSE(third->IsMainModel());

    const QString out = dir.filePath(u"moved.zev"_s);
    m.SaveToFile(out);
    TkrModel again;
    again.LoadFromFile(out);
    ASSERT_EQ(again.ModelViewCount(), 3);
    EXPECT_EQ(again.ModelView(0)->Caption(), main->Caption());
    EXPECT_EQ(again.ModelView(1)->Caption(), third->Caption());
    EXPECT_EQ(again.ModelView(2)->Caption(), second->Caption());
    // Moving back gives the original file again.
    EXPECT_TRUE(again.MoveModelView(1, 2));
    const QString back = dir.filePath(u"back.zev"_s);
    again.SaveToFile(back);
    QByteArray expected = Read(sample);
    expected.replace("ACTIVE-VIEW=\"メイン\"", "ACTIVE-VIEW=\"全体図\"");
    EXPECT_EQ(FirstDifference(Read(back), expected), "");
}

TEST_F(ModelTest, DeletingAPageMarksTheModelModified)
{
    TkrModel m;
    m.LoadFromFile(sample);
    // Makes sure that the flag seen below comes from the deletion and not from loading.
    ASSERT_FALSE(m.Modified());
    m.DeleteModelView(m.ModelView(2));
    EXPECT_EQ(m.ModelViewCount(), 2);
    EXPECT_TRUE(m.Modified());
}

TEST_F(ModelTest, TheWindowsTabsGiveThePageOrderAndTheActivePage)
{
    // Declared before the model, so it is destroyed after it: the model keeps using the pointer
    // until it is detached at the end.
    FakeWindow window;
    TkrModel m;
    m.SetWindow(&window);
    m.LoadFromFile(sample);
    EXPECT_EQ(window.tabs.size(), 3);
    EXPECT_EQ(window.treeHeld, 0);
    EXPECT_GE(window.treeHolds, 1) << "the tree waits while the file loads";
    EXPECT_EQ(m.ActiveModelView(), m.MainModel());

    // The user drags the last tab to the front: the save follows the tabs.
    window.tabs.move(2, 0);
    // After the drag the tabs stand as 2, 0, 1 by the model's own indexes, which do not change.
    // The file must therefore hold the pages in that order, page 2 becoming the main page on
    // reopening, and name page 1 as the active one although its tab is now last.
    window.SetActivePage(m.ModelView(1));
    const QString out = dir.filePath(u"tabs.zev"_s);
    m.SaveToFile(out);
    TkrModel again;
    again.LoadFromFile(out);
    ASSERT_EQ(again.ModelViewCount(), 3);
    EXPECT_EQ(again.MainModel()->Caption(), m.ModelView(2)->Caption());
    EXPECT_EQ(again.ModelView(1)->Caption(), m.ModelView(0)->Caption());
    EXPECT_EQ(again.ActiveModelView()->Caption(), m.ModelView(1)->Caption()) << "ACTIVE-VIEW";

    m.SetTabVisible(true);
    EXPECT_TRUE(window.tabsShown);
    EXPECT_EQ(window.active, m.ModelView(1)) << "the active tab stays";

    // Pasting and deleting must each hold the tree exactly once, however many objects they touch;
    // even the paste of an empty page counts.
    const int holds = window.treeHolds;
    m.MainModel()->PasteFromText(u"<ERD ERD-VERSION=\"20\"><MODELVIEW/></ERD>"_s);
    EXPECT_EQ(window.treeHolds, holds + 1);
    m.MainModel()->SetSelectItem(m.MainModel()->RItems().first());
    m.MainModel()->DeleteSelection(true);
    EXPECT_EQ(window.treeHolds, holds + 2);
    EXPECT_EQ(window.treeHeld, 0);
    m.SetWindow(nullptr);
}

} // namespace


// A box stored far outside the page (printing it ran for minutes and ran out
// of memory) is moved into the page as a move would put it; the user is told
// which figure.
TEST_F(ModelTest, FiguresStoredOutsideThePageAreMovedInWithAWarning)
{
    const QString path = dir.filePath(u"far.zev"_s);
    // Box 1 is far larger than the page, so it is cut to the page's size at 0, 0. The view starts
    // at the smallest 32-bit integer but is only 100 by 100, so it keeps its size and moves to 0,
    // 0. Box 2 lies inside and must neither move nor be warned about.
    Write(path, "<ERD ERD-VERSION=\"20\" MAXID=\"9\">"
                "<ENTITY ID=\"1\" L-NAME=\"遠い\" P-NAME=\"FAR\"/>"
                "<ENTITY ID=\"2\" L-NAME=\"近い\" P-NAME=\"NEAR\"/>"
                "<VIEW ID=\"3\" L-NAME=\"左上\" P-NAME=\"V\"/>"
                "<MODELVIEW L-NAME=\"メイン\">"
                "<ENTITY ID=\"1\" LEFT=\"100\" TOP=\"50\" RIGHT=\"1073741824\" BOTTOM=\"1073741824\"/>"
                "<ENTITY ID=\"2\" LEFT=\"10\" TOP=\"20\" RIGHT=\"110\" BOTTOM=\"80\"/>"
                "<VIEW ID=\"3\" LEFT=\"-2147483648\" TOP=\"-500\" RIGHT=\"-2147483548\" BOTTOM=\"-400\"/>"
                "</MODELVIEW></ERD>");
    krtest::MsgBoxRecorder boxes;
    TkrModel m;
    m.LoadFromFile(path);
    TkrModelView *page = m.MainModel();
    ASSERT_NE(page, nullptr);
    // Keyed by the object's name, so the checks do not rest on the order of the figures in the
    // page.
    QHash<QString, TRect> rects;
    for (TkrEntity *box : page->Entities())
        rects.insert(box->Instance()->Name(), box->OrgRect());
    for (TkrView *box : page->Views())
        rects.insert(box->Instance()->Name(), box->OrgRect());
    EXPECT_EQ(rects.value(u"遠い"_s), (TRect{0, 0, kPageSize, kPageSize}));
    EXPECT_EQ(rects.value(u"近い"_s), (TRect{10, 20, 110, 80})) << "a box in the page stays";
    EXPECT_EQ(rects.value(u"左上"_s), (TRect{0, 0, 100, 100}));
    ASSERT_EQ(m.LoadWarnings().size(), 2) << m.LoadWarningsText().toStdString();
    EXPECT_TRUE(m.LoadWarnings()[0].contains(u"エンティティ「遠い」"_s));
    EXPECT_TRUE(m.LoadWarnings()[1].contains(u"ビュー「左上」"_s));
    EXPECT_TRUE(m.LoadWarnings()[1].contains(u"メイン"_s));
    ASSERT_EQ(boxes.seen.size(), 1);
    // What the page now holds is what a save writes.
    const QString saved = dir.filePath(u"near.zev"_s);
    m.SaveToFile(saved);
    EXPECT_TRUE(Read(saved).contains("LEFT=\"0\" TOP=\"0\" RIGHT=\"16384\" BOTTOM=\"16384\""));
}

// A figure's coordinate or a page's zoom that does not fit was taken as 0
// (or the options' zoom) without a word.
TEST_F(ModelTest, FigureNumbersThatDoNotFitAreNamedInTheWarnings)
{
    const QString path = dir.filePath(u"range.zev"_s);
    // LEFT is one below the smallest 32-bit integer, -2147483648. "nan" is a text that number
    // parsers commonly accept, so a check for failed parsing alone would let it through as a zoom.
    Write(path, "<ERD ERD-VERSION=\"20\" MAXID=\"9\">"
                "<ENTITY ID=\"1\" L-NAME=\"E\" P-NAME=\"E\"/>"
                "<MODELVIEW L-NAME=\"メイン\" ZOOM=\"nan\">"
                "<ENTITY ID=\"1\" LEFT=\"-2147483649\" TOP=\"20\" RIGHT=\"110\" BOTTOM=\"80\"/>"
                "</MODELVIEW></ERD>");
    krtest::MsgBoxRecorder boxes;
    TkrModel m;
    m.LoadFromFile(path);
    const QString text = m.LoadWarningsText();
    EXPECT_TRUE(text.contains(u"LEFT の値「-2147483649」"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"ページ「メイン」の ZOOM の値「nan」"_s)) << text.toStdString();
}

// The document's own save streams to the file and writes an element kept
// for others as it was read, not indented again per level (which grew the
// file with the square of the depth).
TEST_F(ModelTest, DeepKeptElementSavesThroughTheDocumentAtItsSize)
{
    // 5000 levels take 5000 * 3 + 5000 * 4 = 35000 bytes. Indented by even one space per level,
    // the opening tags alone would add about 12.5 million, far beyond the limit of twice the input
    // checked below.
    QByteArray deep;
    for (int i = 0; i < 5000; ++i)
        deep += "<X>";
    for (int i = 0; i < 5000; ++i)
        deep += "</X>";
    QByteArray input = Fixture(u"diagram_pages.zev"_s);
    input.replace(QByteArray("</ERD>"), QByteArray(deep + "</ERD>"));
    const QString path = dir.filePath(u"deep.zev"_s);
    Write(path, input);
    const QString out = dir.filePath(u"deep-saved.zev"_s);
    TkrModel m;
    m.LoadFromFile(path);
    m.SaveToFile(out);
    const QByteArray saved = Read(out);
    EXPECT_LE(saved.size(), 2 * input.size());
    // Where it was read, without line breaks of its own.
    EXPECT_TRUE(saved.contains("\n    <X><X><X>"));
    EXPECT_TRUE(saved.endsWith("</X></X>\n</ERD>\n"));
    // The next model saves over the very file it loads. With the lock still held here it would
    // open read-only and the save would be refused.
    m.ReleaseFile();
    TkrModel back;
    back.LoadFromFile(out);
    back.SaveToFile(out);
    // Saving what was saved before must give the same bytes, or the kept element would change a
    // little with each save.
    EXPECT_EQ(Read(out), saved);
}
