// A file flushed to the disk in the background while it is written: what
// is written, rewound and committed arrives whole, flushes or not.

#include <gtest/gtest.h>

#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include "platform/savefile.h"

using namespace Qt::StringLiterals;

TEST(BackgroundFlush, AFileFlushedWhileWrittenAndRewoundCommitsWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"out.sql"_s);
    QSaveFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray expected;
    {
        // Every write due for a flush; most find one still under way.
        TkrBackgroundFlush flush(1);
        for (int i = 0; i < 200; ++i) {
            const QByteArray chunk = QByteArray(4096, char('a' + i % 26));
            const qint64 at = file.pos();
            ASSERT_EQ(file.write(chunk), chunk.size());
            expected += chunk;
            flush.Written(file, at, chunk.size());
            if (i == 120) {
                // A part dropped again, as a table that failed half way.
                flush.Finish();
                const qint64 mark = 100 * 4096;
                ASSERT_TRUE(file.resize(mark) && file.seek(mark));
                expected.truncate(mark);
            }
        }
        flush.Finish();
        flush.Finish(); // nothing under way: returns
        ASSERT_TRUE(file.commit());
    }
    QFile back(path);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), expected);
}
