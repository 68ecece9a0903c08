#pragma once
// The message of a file write that failed, in the user's language, with the
// file's name and the system's reason: the system's own text is often English
// ("No space left on device") or says nothing ("Unknown error").

#include <QString>

#include <atomic>
#include <mutex>
#include <thread>

class QFileDevice;

// "%1 を保存できませんでした。" and, on a second line, why.
QString krSaveFailedText(const QString &path, const QString &systemText);
// The same with the reason the device gives.
QString krSaveFailedText(const QString &path, const QFileDevice &file);

// Gets a file that is still being written to the disk while it grows: the
// bytes of each write are handed to the disk at once, without waiting, and
// each time another `every` bytes went in the file is flushed on a thread of
// its own, one flush at a time. The flush of its commit then waits for the
// last part only, where one flush of the whole file at the end holds up the
// save for tens of milliseconds. Nothing where the system offers no such
// request. Finish() before the file is committed, resized or closed.
class TkrBackgroundFlush
{
public:
    explicit TkrBackgroundFlush(qint64 every = qint64(2) << 20);
    TkrBackgroundFlush(const TkrBackgroundFlush &) = delete;
    TkrBackgroundFlush &operator=(const TkrBackgroundFlush &) = delete;
    ~TkrBackgroundFlush();
    // After `bytes` more were written to the file at `from`.
    void Written(QFileDevice &file, qint64 from, qint64 bytes);
    // Waits for a flush under way.
    void Finish();

private:
    qint64 m_every;
    qint64 m_since = 0;
    std::mutex m_mutex;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
};
