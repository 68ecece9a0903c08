/*
 * Words the message for a failed save and pushes a growing file to disk in the background. The
 * message part looks up the system's error text among known errno texts and puts a Japanese reason
 * beside the path. The flush part starts write-back after each write and now and then runs
 * fdatasync on a thread, which Finish() or the destructor joins.
 */
#include "platform/savefile.h"

#include <QDir>
#include <QFileDevice>

#include <cerrno>

#if defined(Q_OS_LINUX)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

struct Reason
{
    int Errno;
    const char16_t *Text;
};

// The reasons a save meets in practice; the system words them in its own
// language (Qt's own words for some of them).
const Reason kReasons[] = {
    {ENOSPC, u"ディスクの空き容量が足りません。"},
#ifdef EDQUOT
    {EDQUOT, u"ディスクの使用量の上限を超えています。"},
#endif
    {EACCES, u"書き込む権限がありません。"},
    {EPERM, u"書き込む権限がありません。"},
    {EROFS, u"読み取り専用の場所には書き込めません。"},
    {ENOENT, u"フォルダーが見つかりません。"},
    {ENOTDIR, u"フォルダーが見つかりません。"},
    {EISDIR, u"同じ名前のフォルダーがあります。"},
    {ENAMETOOLONG, u"ファイル名が長すぎます。"},
    {EFBIG, u"ファイルが大きすぎます。"},
    {EIO, u"ディスクの読み書きでエラーが発生しました。"},
    {EMFILE, u"開いているファイルが多すぎます。"},
    {ENFILE, u"開いているファイルが多すぎます。"},
    {EBUSY, u"ファイルが使用中です。"},
    {ETXTBSY, u"ファイルが使用中です。"},
};

// Only the error's text is available, so each errno is put into words again and compared. The text
// for ENOSPC thus gives "ディスクの空き容量が足りません。". Text that matches nothing is passed on trimmed.
QString ReasonText(const QString &systemText)
{
    const QString text = systemText.trimmed();
    for (const Reason &r : kReasons)
        if (text == qt_error_string(r.Errno))
            return QString::fromUtf16(r.Text);
    // QSaveFile's own refusals.
    if (text.startsWith(u"Existing file") && text.endsWith(u"is not writable"))
        return QString::fromUtf16(u"書き込む権限がありません。");
    if (text == u"Filename refers to a directory")
        return QString::fromUtf16(u"同じ名前のフォルダーがあります。");
    if (text.isEmpty() || text == u"Unknown error")
        return QStringLiteral("書き込みが途中で失敗しました。");
    return text;
}

} // namespace

QString krSaveFailedText(const QString &path, const QString &systemText)
{
    // Both arguments go into one arg() call, so a "%2" within the path is not replaced.
    return QStringLiteral("%1 を保存できませんでした。\n%2")
        .arg(QDir::toNativeSeparators(path), ReasonText(systemText));
}

QString krSaveFailedText(const QString &path, const QFileDevice &file)
{
    return krSaveFailedText(path, file.errorString());
}

TkrBackgroundFlush::TkrBackgroundFlush(qint64 every)
    : m_every(every)
{
}

TkrBackgroundFlush::~TkrBackgroundFlush()
{
    Finish();
}

void TkrBackgroundFlush::Written(QFileDevice &file, qint64 from, qint64 bytes)
{
#if defined(Q_OS_LINUX)
    // Qt's buffer must reach the system first, or the write-back would miss the newest bytes.
    if (!file.flush())
        return;
    const int fd = file.handle();
    if (fd < 0 || from < 0)
        return;
    ::sync_file_range(fd, off64_t(from), 0, SYNC_FILE_RANGE_WRITE); // a hint: its failure changes nothing
    m_since += bytes;
    // With the default of 2 MiB, the fourth write of 512 KiB starts a flush. While one is running
    // the count keeps growing, so a later write starts the next.
    if (m_since < m_every || m_running.load())
        return;
    std::lock_guard lock(m_mutex);
    // A finished thread still has to be joined, since assigning over a joinable std::thread ends
    // the program.
    if (m_thread.joinable())
        m_thread.join();
    m_since = 0;
    // Set before the thread exists; set afterwards, it could overwrite the thread's own false and
    // block further flushes.
    m_running = true;
    // A hint like the write-back: the commit's own flush reports a failure.
    m_thread = std::thread([this, fd] {
        ::fdatasync(fd);
        m_running = false;
    });
#else
    Q_UNUSED(file);
    Q_UNUSED(from);
    Q_UNUSED(bytes);
#endif
}

// The thread uses the bare descriptor, which must stay open until this returns. Calling it again
// does nothing.
void TkrBackgroundFlush::Finish()
{
    std::lock_guard lock(m_mutex);
    if (m_thread.joinable())
        m_thread.join();
}
