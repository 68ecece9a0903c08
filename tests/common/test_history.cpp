/*
 * Tests the rotating backups of a model file: naming, shifting on save, listing, and deleting with
 * renumbering. The fixture creates a temporary history folder and a model path, seeds generations
 * whose content tells their original number, and passes a writer that records the paths it was
 * asked to write. After a save or delete, the tests compare the content under each number, so they
 * see which file moved where. Generation 1 is the newest.
 */
#include <gtest/gtest.h>

#include "common/history.h"
#include "common/kroption.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// A history folder plus a model file in a folder of its own.
class HistoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("hist")));
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("work")));
        // Ends with a delimiter because some tests append plain file names to it. The model file
        // itself is never created; its path is enough to derive the history names.
        folder = root.filePath(QStringLiteral("hist")) + u'/';
        model = root.filePath(QStringLiteral("work/sales.zev"));
    }

    // An empty modelFile means the fixture's own model.
    QString gen(int n, const QString &modelFile = QString()) const
    {
        return HistoryFileName(folder, modelFile.isEmpty() ? model : modelFile, n);
    }

    static void put(const QString &path, const QByteArray &content)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << qPrintable(path);
        f.write(content);
    }

    static QByteArray content(const QString &path)
    {
        QFile f(path);
        // The marker keeps a file that can't be read apart from one that is empty.
        if (!f.open(QIODevice::ReadOnly))
            return QByteArray("<missing>");
        return f.readAll();
    }

    // Generations 1..count holding "g1".."gN".
    void seed(std::initializer_list<int> generations, const QString &modelFile = QString())
    {
        for (int g : generations)
            put(gen(g, modelFile), "g" + QByteArray::number(g));
    }

    // Builds the callback that SaveModelHistory uses to write the newest generation. It captures
    // the fixture, so it must not outlive the test.
    TkrHistoryWriter writer(const QByteArray &text)
    {
        return [this, text](const QString &path) {
            // Recorded before the file is opened, so attempts that fail are counted as well.
            written << path;
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly))
                return false;
            return f.write(text) == text.size();
        };
    }

    // Counts any file in the folder, strays included, so leftovers of a rotation show up.
    // Subfolders don't count.
    int fileCount() const { return int(QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot).size()); }

    QTemporaryDir root;
    QString folder;
    QString model;
    QStringList written;
};

} // namespace

TEST_F(HistoryTest, NameShape)
{
    const QString name = QFileInfo(gen(2)).fileName();
    const QRegularExpression shape(QStringLiteral("^hist002_[0-9a-f]{8}_sales\\.zev$"));
    EXPECT_TRUE(shape.match(name).hasMatch()) << qPrintable(name);
    EXPECT_EQ(QFileInfo(gen(2)).absolutePath(), QFileInfo(folder).absolutePath());
    // The name has room for three digits only, so generation 1000 gets the number 000.
    EXPECT_TRUE(QFileInfo(gen(1000)).fileName().startsWith(QStringLiteral("hist000_")));
    // The same folder, written differently, gives the same tag.
    const QString sameFolder = root.filePath(QStringLiteral("work/./x/../sales.zev"));
    // The folder x is never created, so the path has to be normalised as text and not looked up on
    // disk.
    EXPECT_EQ(HistoryFolderTag(model), HistoryFolderTag(sameFolder));
    EXPECT_NE(HistoryFolderTag(model), HistoryFolderTag(root.filePath(QStringLiteral("other/sales.zev"))));
    // A folder without a closing delimiter still holds the files.
    EXPECT_EQ(HistoryFileName(root.filePath(QStringLiteral("hist")), model, 1), gen(1));
}

TEST_F(HistoryTest, ShiftsThreeGenerations)
{
    seed({1, 2, 3});
    // With three kept, g3 drops out, g2 moves to 3, g1 moves to 2 and the new text becomes
    // generation 1.
    ASSERT_TRUE(SaveModelHistory(model, 3, folder, writer("new")));
    EXPECT_EQ(content(gen(1)), "new");
    EXPECT_EQ(content(gen(2)), "g1");
    EXPECT_EQ(content(gen(3)), "g2");
    EXPECT_FALSE(QFileInfo::exists(gen(4)));
    EXPECT_EQ(fileCount(), 3);
    EXPECT_EQ(written, QStringList{gen(1)});
}

TEST_F(HistoryTest, OneGenerationKeepsOnlyTheNewest)
{
    seed({1, 2});
    ASSERT_TRUE(SaveModelHistory(model, 1, folder, writer("new")));
    EXPECT_EQ(content(gen(1)), "new");
    EXPECT_EQ(fileCount(), 1);
}

TEST_F(HistoryTest, LoweringTheCountRemovesTheSurplus)
{
    seed({1, 2, 3, 4, 5});
    // Only g1 still fits behind the new file. g2 to g5 lie beyond the lowered count and are
    // removed, not just the one oldest file.
    ASSERT_TRUE(SaveModelHistory(model, 2, folder, writer("new")));
    EXPECT_EQ(content(gen(1)), "new");
    EXPECT_EQ(content(gen(2)), "g1");
    EXPECT_EQ(fileCount(), 2);
}

TEST_F(HistoryTest, AGapMovesUpWithTheFiles)
{
    struct Case {
        int count;
        QList<int> present; // generations left, besides the new first one
        QList<QByteArray> contents;
    };
    // Generations 1 and 3 shift to 2 and 4. With a count of 4 both stay and the gap is now at 3;
    // with a count of 3 the former g3 would land on 4 and is dropped.
    const Case cases[] = {{4, {2, 4}, {"g1", "g3"}}, {3, {2}, {"g1"}}};
    for (const Case &c : cases) {
        // SetUp runs once per test and not per case, so the folder is emptied here.
        for (const QString &f : QDir(folder).entryList(QDir::Files))
            QFile::remove(folder + f);
        seed({1, 3});
        ASSERT_TRUE(SaveModelHistory(model, c.count, folder, writer("new")));
        EXPECT_EQ(content(gen(1)), "new");
        for (int i = 0; i < c.present.size(); ++i)
            EXPECT_EQ(content(gen(c.present[i])), c.contents[i]) << "N=" << c.count;
        EXPECT_EQ(fileCount(), 1 + c.present.size()) << "N=" << c.count;
    }
}

TEST_F(HistoryTest, NothingHappensForCountZeroOrLess)
{
    seed({1, 2});
    for (int count : {0, -1}) {
        // Having nothing to do counts as success, so the call returns true and leaves the existing
        // generations alone.
        ASSERT_TRUE(SaveModelHistory(model, count, folder, writer("new")));
        EXPECT_EQ(content(gen(1)), "g1");
        EXPECT_EQ(fileCount(), 2);
    }
    EXPECT_TRUE(written.isEmpty());
}

TEST_F(HistoryTest, FullThreeDigitRangeLeavesNoTransientFile)
{
    for (int g = 1; g <= 999; ++g)
        put(gen(g), "g" + QByteArray::number(g));
    // Shifting 999 gives it the number 1000, whose name is hist000. That file must be gone when
    // the save returns.
    ASSERT_TRUE(SaveModelHistory(model, 999, folder, writer("new")));
    EXPECT_EQ(content(gen(1)), "new");
    EXPECT_EQ(content(gen(2)), "g1");
    EXPECT_EQ(content(gen(999)), "g998");
    EXPECT_FALSE(QFileInfo::exists(gen(1000)));
    EXPECT_EQ(fileCount(), 999);
}

TEST_F(HistoryTest, CountsBeyondThreeDigitsNeverWrapOntoTheNewest)
{
    // Too large a stored count, and a stray "000" file from an interrupted
    // rotation, must not delete the existing generations.
    for (int count : {5000, 999}) {
        for (const QString &f : QDir(folder).entryList(QDir::Files))
            QFile::remove(folder + f);
        seed({1, 2, 3});
        // Generation 1000 has the name with 000, which makes this the stray file.
        put(gen(1000), "stray");
        ASSERT_TRUE(SaveModelHistory(model, count, folder, writer("new")));
        EXPECT_EQ(content(gen(1)), "new") << count;
        EXPECT_EQ(content(gen(2)), "g1") << count;
        EXPECT_EQ(content(gen(3)), "g2") << count;
        EXPECT_EQ(content(gen(4)), "g3") << count;
        EXPECT_FALSE(QFileInfo::exists(gen(1000))) << count;
        // The new file plus g1 to g3. The stray one is gone and was not taken for a generation.
        EXPECT_EQ(fileCount(), 4) << count;
    }
}

TEST_F(HistoryTest, EqualFileNamesInOtherFoldersKeepTheirOwnHistory)
{
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("other")));
    const QString otherModel = root.filePath(QStringLiteral("other/sales.zev"));
    ASSERT_TRUE(SaveModelHistory(otherModel, 2, folder, writer("other")));
    // Three saves with two kept: mine0 drops out, mine1 ends as generation 2 and mine2 as
    // generation 1. The other model's file brings the total to three.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(SaveModelHistory(model, 2, folder, writer("mine" + QByteArray::number(i))));
    EXPECT_EQ(content(gen(1, otherModel)), "other");
    EXPECT_EQ(content(gen(1)), "mine2");
    EXPECT_EQ(content(gen(2)), "mine1");
    EXPECT_NE(gen(1), gen(1, otherModel));
    EXPECT_EQ(fileCount(), 3);
}

// A generation named without a folder tag could belong to any model of that
// file name: it is never listed, shifted or deleted as this model's.
TEST_F(HistoryTest, GenerationsWithoutAFolderTagAreLeftAlone)
{
    const QString plain = folder + QStringLiteral("hist001_sales.zev");
    put(plain, "unknown folder");
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(SaveModelHistory(model, 1, folder, writer("mine")));
    // Removes the generation just written, so the list is empty while the untagged file is still
    // there.
    DeleteModelHistory(folder, model, {1});
    EXPECT_TRUE(ListModelHistory(folder, model).isEmpty());
    EXPECT_EQ(content(plain), "unknown folder");
}

TEST_F(HistoryTest, AFailedRenameStopsBeforeWriting)
{
    seed({1, 2});
    // Generation 3 cannot be removed (a folder with content), so generation 2
    // cannot take its name.
    ASSERT_TRUE(QDir().mkpath(gen(3) + QStringLiteral("/inner")));
    QString error;
    EXPECT_FALSE(SaveModelHistory(model, 2, folder, writer("new"), &error));
    EXPECT_FALSE(error.isEmpty());
    // The writer must not run after a failed shift, because generation 1 still holds g1 and would
    // be overwritten.
    EXPECT_TRUE(written.isEmpty());
    EXPECT_EQ(content(gen(1)), "g1");
    EXPECT_EQ(content(gen(2)), "g2");
}

TEST_F(HistoryTest, AMissingFolderIsNotCreated)
{
    const QString missing = root.filePath(QStringLiteral("nohist/"));
    QString error;
    EXPECT_FALSE(SaveModelHistory(model, 3, missing, writer("new"), &error));
    EXPECT_FALSE(error.isEmpty());
    // The writer is called even though the folder is missing. Its failure to open the file makes
    // the save return false.
    EXPECT_EQ(written, QStringList{HistoryFileName(missing, model, 1)});
    EXPECT_FALSE(QFileInfo::exists(missing));
}

TEST_F(HistoryTest, OptionsDecide)
{
    // gOption is shared by the whole program, so it is copied here and put back at the end.
    const TkrOption saved = gOption;
    gOption.HistoryFolder = folder;
    gOption.HistoryCnt = 2;
    gOption.HistoryRec = false;
    // This overload takes the folder, the count and the on/off switch from gOption. Switched off,
    // it succeeds without writing.
    ASSERT_TRUE(SaveModelHistory(model, writer("off")));
    EXPECT_EQ(fileCount(), 0);

    gOption.HistoryRec = true;
    seed({1, 2});
    // Two are kept, so g1 moves to 2 and g2 drops out.
    ASSERT_TRUE(SaveModelHistory(model, writer("on")));
    EXPECT_EQ(content(gen(1)), "on");
    EXPECT_EQ(content(gen(2)), "g1");
    EXPECT_EQ(fileCount(), 2);
    gOption = saved;
}

namespace {

TEST_F(HistoryTest, ListShowsOnlyThisModelsGenerationsInOrder)
{
    // Seeded out of order, so the list has to sort by generation.
    seed({3, 1, 2});
    put(gen(1, root.filePath(QStringLiteral("other/sales.zev"))), "other folder");
    // Has the right tag and model name but no number, so it must not be listed. The next file
    // fails by its extra ending.
    put(folder + QStringLiteral("histABC_") + HistoryFolderTag(model) + QStringLiteral("_sales.zev"), "stray");
    put(gen(4) + QStringLiteral(".bak"), "stray");
    const QList<TkrHistoryEntry> list = ListModelHistory(folder, model);
    ASSERT_EQ(list.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list[i].Generation, i + 1);
        EXPECT_EQ(list[i].Path, gen(i + 1));
        // The seeded content, such as "g1", is two bytes long.
        EXPECT_EQ(list[i].Size, 2);
    }
    // A folder that doesn't exist gives an empty list.
    EXPECT_TRUE(ListModelHistory(root.filePath(QStringLiteral("none")), model).isEmpty());
}

TEST_F(HistoryTest, SizeTextIsWholeKilobytesPlusOne)
{
    // The size is divided by 1024 without remainder and one is added: 1023 gives 0 + 1, and 1024
    // gives 1 + 1.
    EXPECT_EQ(HistorySizeText(0), QStringLiteral("1KB"));
    EXPECT_EQ(HistorySizeText(1023), QStringLiteral("1KB"));
    EXPECT_EQ(HistorySizeText(1024), QStringLiteral("2KB"));
}

TEST_F(HistoryTest, DeleteRenumbersWithoutGaps)
{
    struct Case
    {
        // Generation numbers as they were before the call, not renumbered after each removal.
        // Removing 2 and 4 leaves g1, g3 and g5, which become 1, 2 and 3.
        QList<int> remove;
        QList<QByteArray> left; // contents of 001, 002 ... afterwards
    };
    const QList<Case> cases = {
        {{2, 4}, {"g1", "g3", "g5"}},
        {{1}, {"g2", "g3", "g4", "g5"}},
        {{5}, {"g1", "g2", "g3", "g4"}},
        {{1, 2, 3, 4, 5}, {}},
    };
    for (const Case &c : cases) {
        // Removes what the previous case left, so that seeding starts from an empty history.
        for (const TkrHistoryEntry &e : ListModelHistory(folder, model))
            QFile::remove(e.Path);
        seed({1, 2, 3, 4, 5});
        QStringList failed;
        DeleteModelHistory(folder, model, c.remove, &failed);
        EXPECT_TRUE(failed.isEmpty());
        const QList<TkrHistoryEntry> list = ListModelHistory(folder, model);
        ASSERT_EQ(list.size(), c.left.size());
        for (int i = 0; i < list.size(); ++i) {
            EXPECT_EQ(list[i].Generation, i + 1);
            EXPECT_EQ(content(list[i].Path), c.left[i]);
        }
    }
}

} // namespace
