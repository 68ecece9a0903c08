/*
 * Checks that a TkrFileLock keeps other holders off the same path, both within this process and
 * from a forked child. The tests lock real files in a temporary directory and compare the result
 * with what a second lock object, or lockInChild, then gets. Release is covered by unlock, by
 * destruction and by locking another file.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/filelock.h"

#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QString makeFile(const QTemporaryDir &dir, const QString &name)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    return path;
}

// The lock result seen by another process.
int lockInChild(const QString &path)
{
    const pid_t pid = ::fork();
    // The child hands its Result back as the exit status, which carries only 8 bits. _exit skips
    // destructors and exit handlers, so the child cannot remove the parent's temporary directory.
    if (pid == 0) {
        TkrFileLock lock;
        const auto r = lock.lock(path);
        ::_exit(static_cast<int>(r));
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(FileLock, SecondHolderIsRefusedUntilUnlock)
{
    QTemporaryDir dir;
    const QString path = makeFile(dir, QStringLiteral("model.zev"));
    TkrFileLock first, second;
    EXPECT_EQ(first.lock(path), TkrFileLock::Result::Locked);
    EXPECT_TRUE(first.isLocked());
    EXPECT_EQ(first.path(), path);
    // Refusal is needed between two objects of one process too, so a lock owned by the process as
    // a whole would fail here.
    EXPECT_EQ(second.lock(path), TkrFileLock::Result::Busy);
    EXPECT_FALSE(second.isLocked());
    first.unlock();
    EXPECT_FALSE(first.isLocked());
    EXPECT_EQ(second.lock(path), TkrFileLock::Result::Locked);
}

TEST(FileLock, OtherProcessSeesTheLock)
{
    QTemporaryDir dir;
    const QString path = makeFile(dir, QStringLiteral("m.zev"));
    {
        TkrFileLock lock;
        ASSERT_EQ(lock.lock(path), TkrFileLock::Result::Locked);
        EXPECT_EQ(lockInChild(path), static_cast<int>(TkrFileLock::Result::Busy));
    }
    // Released by the destructor.
    EXPECT_EQ(lockInChild(path), static_cast<int>(TkrFileLock::Result::Locked));
}

TEST(FileLock, MissingFileIsAnErrorAndNotCreated)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("none.zev"));
    TkrFileLock lock;
    EXPECT_EQ(lock.lock(path), TkrFileLock::Result::Error);
    EXPECT_FALSE(lock.errorString().isEmpty());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(lock.lock(QString()), TkrFileLock::Result::Error);
}

TEST(FileLock, LockingAnotherFileReleasesTheFirst)
{
    QTemporaryDir dir;
    const QString a = makeFile(dir, QStringLiteral("a.zev"));
    const QString b = makeFile(dir, QStringLiteral("b.zev"));
    TkrFileLock lock, other;
    ASSERT_EQ(lock.lock(a), TkrFileLock::Result::Locked);
    ASSERT_EQ(lock.lock(b), TkrFileLock::Result::Locked);
    EXPECT_EQ(other.lock(a), TkrFileLock::Result::Locked);
    EXPECT_EQ(other.lock(b), TkrFileLock::Result::Busy);
}

// Locking the held file again keeps it held without a gap; a file renamed
// over it is a new file and gets the lock.
TEST(FileLock, LockingTheHeldFileAgainKeepsIt)
{
    QTemporaryDir dir;
    const QString a = makeFile(dir, QStringLiteral("a.zev"));
    TkrFileLock lock;
    ASSERT_EQ(lock.lock(a), TkrFileLock::Result::Locked);
    ASSERT_EQ(lock.lock(a), TkrFileLock::Result::Locked);
    EXPECT_EQ(lockInChild(a), static_cast<int>(TkrFileLock::Result::Busy));
    const QString fresh = makeFile(dir, QStringLiteral("fresh.zev"));
    // rename puts another file under the name a, while the lock stays on the old file, which has
    // lost its name. The child therefore gets Locked, and the next lock.lock(a) may not conclude
    // from the unchanged path that it already holds the file.
    ASSERT_EQ(::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(a).constData()), 0);
    EXPECT_EQ(lockInChild(a), static_cast<int>(TkrFileLock::Result::Locked));
    ASSERT_EQ(lock.lock(a), TkrFileLock::Result::Locked);
    EXPECT_EQ(lockInChild(a), static_cast<int>(TkrFileLock::Result::Busy));
}
