#include "platform/filelock.h"


#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

TkrFileLock::~TkrFileLock()
{
    unlock();
}

TkrFileLock::Result TkrFileLock::lock(const QString &path)
{
    // The file held already stays held: letting go to take it again would
    // leave a moment in which another holder gets it. A file renamed over
    // the held one is another file, and is locked anew.
    if (m_fd >= 0 && !path.isEmpty()) {
        struct stat held {}, named {};
        const QByteArray target = QFile::encodeName(path);
        if (::fstat(m_fd, &held) == 0 && ::stat(target.constData(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino)
            return Result::Locked;
    }
    unlock();
    m_error.clear();
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty()) {
        m_error = QStringLiteral("No file name");
        return Result::Error;
    }
    // Read-only is enough for the lock, and works on files we may not write.
    int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return Result::Error;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK)
            return Result::Busy;
        m_error = QString::fromLocal8Bit(std::strerror(err));
        return Result::Error;
    }
    m_fd = fd;
    m_path = path;
    return Result::Locked;
}

bool krProcessRunning(qint64 pid)
{
    if (pid <= 0)
        return false;
    // Signal 0 only asks; EPERM means it runs under another user.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

void TkrFileLock::swap(TkrFileLock &other) noexcept
{
    std::swap(m_fd, other.m_fd);
    m_path.swap(other.m_path);
    m_error.swap(other.m_error);
}

void TkrFileLock::unlock()
{
    if (m_fd < 0)
        return;
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}
