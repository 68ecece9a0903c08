#pragma once
// An advisory lock on a file that stays open while the lock is held.
//
// The lock is flock(LOCK_EX) on our own descriptor, so it conflicts with any
// other holder, in another process or through another TkrFileLock of this one,
// and it goes away with the descriptor even when the program dies. Programs
// that do not ask for the lock are not kept out.

#include <QString>

// Whether a process of that id is running (in any user's name).
bool krProcessRunning(qint64 pid);

class TkrFileLock
{
public:
    enum class Result { Locked, Busy, Error };

    TkrFileLock() = default;
    ~TkrFileLock();
    TkrFileLock(const TkrFileLock &) = delete;
    TkrFileLock &operator=(const TkrFileLock &) = delete;

    // Opens an existing file and locks it; never creates one. Busy when
    // another holder has it. A lock held before on another file is released;
    // one on the same file is kept.
    Result lock(const QString &path);
    void unlock();
    // Hands the lock (or its absence) over to other without a moment unlocked.
    void swap(TkrFileLock &other) noexcept;

    bool isLocked() const { return m_fd >= 0; }
    QString path() const { return m_path; }
    QString errorString() const { return m_error; }

private:
    int m_fd = -1;
    QString m_path;
    QString m_error;
};
