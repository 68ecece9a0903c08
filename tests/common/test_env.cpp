/*
 * Covers the start and end of the common services, the recent file list with its settings group
 * "FILES", and the return of heap memory to the system. The fixture clears the settings store and
 * starts the services before each of its tests, then stops them. Helpers write and read the store
 * directly, so loading and saving are checked against the stored values and not against each other
 * alone. The heap test stands apart and measures the resident size of the process.
 */
#include "common/krenv.h"
#include "common/krreg.h"
#include "common/sanitizer.h"

#include <gtest/gtest.h>

#include "support/testenv.h"

#include <QCoreApplication>
#include <QSettings>

#include <cstdio>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <cstring>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

class EnvTest : public ::testing::Test
{
protected:
    // The store is cleared first, so the services start without recent files left by an earlier
    // test.
    void SetUp() override
    {
        krtest::clearSettingsStore();
        InitCommonServices();
    }
    void TearDown() override { DoneCommonServices(); }

    // Fills "FILES" past the accessor, as another program run or a hand edit would.
    static void putFiles(const QList<std::pair<QString, QString>> &values)
    {
        auto store = krtest::rawSettingsStore();
        QSettings &s = *store;
        for (const auto &[name, text] : values)
            s.setValue(QStringLiteral("FILES/") + name, text);
        // Writes the values out, so that the separate settings object used by the code under test
        // can see them.
        s.sync();
    }
    static QStringList storedNames()
    {
        auto store = krtest::rawSettingsStore();
        QSettings &s = *store;
        s.beginGroup(QStringLiteral("FILES"));
        QStringList names = s.childKeys();
        // Sorting makes the comparison independent of the order in which the settings backend
        // returns its keys.
        names.sort();
        return names;
    }
};

TEST_F(EnvTest, FoldersEndWithADelimiterAndTheDataFolderIsBelowTheDataLocation)
{
    EXPECT_EQ(gProgramFolder, QCoreApplication::applicationDirPath() + u'/');
    EXPECT_EQ(gDataFolder, qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/KRER20/"));
    ASSERT_NE(gRegistry, nullptr);
    EXPECT_TRUE(gRecentFiles.isEmpty());
    EXPECT_EQ(gDocVersion, 0.0);
    DoneCommonServices();
    EXPECT_EQ(gRegistry, nullptr);
    EXPECT_TRUE(gDataFolder.isEmpty());
    // Starts the services again, because TearDown stops them once more.
    InitCommonServices();
}

TEST_F(EnvTest, AddRecentFileKeepsTenNewestFirstWithoutCaseDuplicates)
{
    QStringList list;
    // Adds f0 to f11. With room for ten, f0 and f1 fall out, which leaves f11 first and f2 last.
    for (int i = 0; i < 12; ++i)
        AddRecentFile(list, QStringLiteral("/m/f%1.erd").arg(i));
    ASSERT_EQ(list.size(), 10);
    EXPECT_EQ(list.first(), u"/m/f11.erd");
    EXPECT_EQ(list.last(), u"/m/f2.erd");

    // An existing entry moves to the top instead of pushing the oldest out.
    AddRecentFile(list, QStringLiteral("  /M/F5.ERD \t"));
    // Blanks and the tab are trimmed and case is ignored in the comparison, so this replaces
    // /m/f5.erd. The size stays ten, and the newer spelling is the one kept.
    ASSERT_EQ(list.size(), 10);
    EXPECT_EQ(list.first(), u"/M/F5.ERD");
    EXPECT_EQ(list.count(QStringLiteral("/m/f5.erd")), 0);
    EXPECT_EQ(list.last(), u"/m/f2.erd");

    // A name of blanks only is ignored and does not become an empty entry.
    AddRecentFile(list, QStringLiteral("   "));
    EXPECT_EQ(list.first(), u"/M/F5.ERD");
    EXPECT_EQ(list.size(), 10);
}

TEST_F(EnvTest, LoadOrdersByValueNameAndSkipsEmptyTexts)
{
    putFiles({{QStringLiteral("2"), QStringLiteral("B")},
              {QStringLiteral("1"), QString()},
              {QStringLiteral("0"), QStringLiteral("A")}});
    LoadRecentFiles();
    EXPECT_EQ(gRecentFiles, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));

    // Overwrites the three values of the first round. "2" becomes empty, so the former "B" must
    // not show up again.
    putFiles({{QStringLiteral("1"), QStringLiteral("X")},
              {QStringLiteral("0"), QStringLiteral("Y")},
              {QStringLiteral("2"), QString()}});
    LoadRecentFiles();
    EXPECT_EQ(gRecentFiles, (QStringList{QStringLiteral("Y"), QStringLiteral("X")}));
}

TEST_F(EnvTest, ElevenValuesLoadInTextOrderOfTheirNames)
{
    QList<std::pair<QString, QString>> values;
    // Fills in descending order, so a load that merely kept the order of insertion would fail.
    // Sorted as text, "10" comes between "1" and "2", which puts F10 third.
    for (int i = 10; i >= 0; --i)
        values.append({QString::number(i), QStringLiteral("F%1").arg(i)});
    putFiles(values);
    LoadRecentFiles();
    const QStringList want = {QStringLiteral("F0"), QStringLiteral("F1"), QStringLiteral("F10"),
                              QStringLiteral("F2"), QStringLiteral("F3"), QStringLiteral("F4"),
                              QStringLiteral("F5"), QStringLiteral("F6"), QStringLiteral("F7"),
                              QStringLiteral("F8"), QStringLiteral("F9")};
    EXPECT_EQ(gRecentFiles, want);
}

TEST_F(EnvTest, SaveLeavesExactlyTheListAndDropsStaleValues)
{
    // "7" and "foo" lie outside the new list's names 0 and 1, so saving has to remove them and not
    // just overwrite "0".
    putFiles({{QStringLiteral("7"), QStringLiteral("old")},
              {QStringLiteral("foo"), QStringLiteral("bar")},
              {QStringLiteral("0"), QStringLiteral("older")}});
    gRecentFiles = {QStringLiteral("/a/One.erd"), QStringLiteral(u"/a/二.erd")};
    SaveRecentFiles();
    EXPECT_EQ(storedNames(), (QStringList{QStringLiteral("0"), QStringLiteral("1")}));

    // Emptied first, so the result can only come from the store.
    gRecentFiles.clear();
    LoadRecentFiles();
    EXPECT_EQ(gRecentFiles, (QStringList{QStringLiteral("/a/One.erd"), QStringLiteral(u"/a/二.erd")}));

    gRecentFiles.clear();
    SaveRecentFiles();
    EXPECT_TRUE(storedNames().isEmpty());
}

} // namespace

namespace {
// Resident memory of this process in bytes.
qint64 ResidentBytes()
{
    long pages = 0, resident = 0;
    // The first two fields of statm are the total and the resident size in pages. If the file
    // can't be opened or parsed, the result is 0.
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return qint64(resident) * sysconf(_SC_PAGESIZE);
}
} // namespace

TEST(HeapTrim, WhatAClosedModelFreedLeavesTheProcess)
{
#if KR_ADDRESS_SANITIZER
    GTEST_SKIP() << "the sanitizer's heap is its own";
#else
    // Tuning comes before the baseline, so its own effect on the resident size is not counted as
    // growth.
    krTuneAllocator();
    const qint64 before = ResidentBytes();
    // What outlives the model (caches, the window's own objects) stays
    // scattered over the heap and leaves holes of a few megabytes.
    std::vector<std::unique_ptr<char[]>> kept;
    {
        // Many small objects, as a model is: 200 MB touched, then freed.
        std::vector<std::unique_ptr<char[]>> objects;
        objects.reserve(100000);
        for (int i = 0; i < 100000; ++i) {
            objects.emplace_back(new char[2000]);
            // Writing to the memory makes its pages resident. An allocation alone might not raise
            // the measured size.
            std::memset(objects.back().get(), 1, 2000);
            // Keeps one object in a thousand: 100 blocks of 2000 bytes, spread over the heap,
            // survive the scope below. The moved-from pointers are null and free nothing.
            if (i % 1000 == 999)
                kept.push_back(std::move(objects.back()));
        }
        // Proves that the memory was really in use: 100000 * 2000 is 200,000,000 bytes, against a
        // limit of 157,286,400. Without this the check after trimming could pass trivially.
        ASSERT_GT(ResidentBytes() - before, qint64(150) << 20);
    }
    krTrimHeap();
    EXPECT_LT(ResidentBytes() - before, qint64(20) << 20);
    // The next model finds the reserve again, untouched.
    EXPECT_GE(mallinfo2().fordblks, std::size_t(512) << 20);
#endif
}
