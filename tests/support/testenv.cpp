/*
 * Gives a test program its surroundings: a temporary root that settings and data paths point into,
 * a run that can be narrowed to one source file, and helpers for settings and databases. The root
 * is the shared state: prepareEnvironment makes it, and the settings helpers build their paths on
 * it, so it has to run before them.
 */
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "platform/dbsession.h"

namespace krtest {

static QTemporaryDir *gTempRoot = nullptr;

void prepareEnvironment()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!gTempRoot) {
        gTempRoot = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/krtest-XXXXXX"));
        gTempRoot->setAutoRemove(true);
        // Runs at normal exit and deletes the folder with its contents; a process that aborts
        // leaves it behind. The pointer is cleared so that tempRoot() then answers an empty
        // string.
        std::atexit([] {
            delete gTempRoot;
            gTempRoot = nullptr;
        });
    }
    const QString root = gTempRoot->path();
    QDir().mkpath(root + QStringLiteral("/config"));
    QDir().mkpath(root + QStringLiteral("/data"));
    qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (root + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_DATA_DIRS", (root + QStringLiteral("/data")).toLocal8Bit());
    qputenv("HOME", root.toLocal8Bit());
}

int runTests(int *argc, char **argv)
{
    ::testing::InitGoogleTest(argc, argv);
    static const char kSource[] = "--kr_source=";
    const char *source = nullptr;
    // GoogleTest leaves arguments it does not know in argv, so the option is still there. If it is
    // given twice, the last one counts.
    for (int i = 1; i < *argc; ++i)
        if (std::strncmp(argv[i], kSource, sizeof kSource - 1) == 0)
            source = argv[i] + sizeof kSource - 1;
    if (source) {
        // Parameterised tests are registered by InitGoogleTest, so the list
        // is complete here.
        const ::testing::UnitTest &all = *::testing::UnitTest::GetInstance();
        std::string filter;
        for (int s = 0; s < all.total_test_suite_count(); ++s) {
            const ::testing::TestSuite &suite = *all.GetTestSuite(s);
            for (int t = 0; t < suite.total_test_count(); ++t) {
                const ::testing::TestInfo &info = *suite.GetTestInfo(t);
                // Only the bare file name is compared, so the option must come without a folder:
                // "a_test.cpp" matches, "tests/a_test.cpp" does not.
                if (QFileInfo(QString::fromUtf8(info.file())).fileName() != QString::fromUtf8(source))
                    continue;
                if (!filter.empty())
                    filter += ':';
                filter += std::string(info.test_suite_name()) + '.' + info.name();
            }
        }
        if (filter.empty()) {
            std::fprintf(stderr, "no tests are defined in %s\n", source);
            return 1;
        }
        // Full names joined by colons, as in "Suite.A:Suite.B"; this replaces a filter given on
        // the command line.
        GTEST_FLAG_SET(filter, filter);
    }
    return RUN_ALL_TESTS();
}

QString tempRoot()
{
    return gTempRoot ? gTempRoot->path() : QString();
}

std::unique_ptr<QSettings> rawSettingsStore()
{
    auto s = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                         QStringLiteral("Zentavo"), QStringLiteral("KRER20"));
    // Without this, a key missing here would be looked up in the organisation-wide and system-wide
    // settings too.
    s->setFallbacksEnabled(false);
    return s;
}

void clearSettingsStore()
{
    auto s = rawSettingsStore();
    s->clear();
    s->sync();
}

namespace {

int gBlockerCount = 0;

// Affects only QSettings objects made afterwards; those already open keep their file.
void setUserSettingsPath(const QString &path)
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, path);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, path);
}

} // namespace

// A fresh name each time: the settings store caches files by name.
UnwritableSettingsStore::UnwritableSettingsStore()
    : m_blocker(tempRoot() + QStringLiteral("/settings-blocker-%1").arg(++gBlockerCount))
{
    QDir(m_blocker).removeRecursively();
    QFile::remove(m_blocker);
    QFile file(m_blocker);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    setUserSettingsPath(m_blocker + QStringLiteral("/config"));
}

UnwritableSettingsStore::~UnwritableSettingsStore()
{
    // The path goes back to the folder prepareEnvironment set up. The blocker is a folder after
    // Unblock() and a file otherwise, hence both ways of removing it.
    setUserSettingsPath(tempRoot() + QStringLiteral("/config"));
    QDir(m_blocker).removeRecursively();
    QFile::remove(m_blocker);
}

void UnwritableSettingsStore::Unblock()
{
    QFile::remove(m_blocker);
    EXPECT_TRUE(QDir().mkpath(m_blocker + QStringLiteral("/config")));
}

DbParams dbParams(const char *envName)
{
    DbParams p;
    const QString text = qEnvironmentVariable(envName);
    if (text.isEmpty())
        return p;
    const auto parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        // Split at the first equals sign, so "password=a=b" gives "a=b"; a value cannot hold a
        // blank, since blanks separate the pairs.
        const int eq = part.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = part.left(eq);
        const QString value = part.mid(eq + 1);
        if (key == QLatin1String("host"))
            p.host = value;
        else if (key == QLatin1String("port"))
            p.port = value.toInt();
        else if (key == QLatin1String("user"))
            p.user = value;
        else if (key == QLatin1String("password"))
            p.password = value;
        else if (key == QLatin1String("dbname"))
            p.database = value;
    }
    // Password and database may be missing. A port that is not a number becomes 0 and so makes the
    // result invalid.
    p.valid = !p.host.isEmpty() && p.port > 0 && !p.user.isEmpty();
    return p;
}

} // namespace krtest

namespace krtest {

QStringList CatalogueLines(TkrDbSession &s, const QStringList &questions)
{
    QStringList lines;
    for (const QString &sql : questions) {
        auto q = s.open(sql);
        EXPECT_TRUE(q) << s.lastError().text.toStdString() << "\n" << sql.toStdString();
        // Only the first column is read, so a question must put all it wants compared into it. A
        // question that fails is reported and adds no lines, and the rest still run.
        while (q && q->next())
            lines << q->value(0).toString().simplified();
    }
    lines.sort();
    return lines;
}

} // namespace krtest
