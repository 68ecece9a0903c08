// The reserved-word editor: words in and out, reset to the built-in list,
// and the search.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include "app/freserve.h"
#include "common/krreg.h"
#include "common/reservedwords.h"
#include "controls/krmemo.h"
#include "support/cjkcheck.h"
#include "support/msgboxrecorder.h"
#include "support/testenv.h"

using namespace Qt::StringLiterals;

namespace {

// Drives the dialog from outside, either built directly or opened through ShowWindow, and reads
// results back through Words(), the memo or the recorded message boxes. The settings store is
// cleared before each test, so a test can't depend on what an earlier one saved.
class ReserveTest : public ::testing::Test
{
protected:
    void SetUp() override { krtest::clearSettingsStore(); }
};

TEST_F(ReserveTest, WordsRoundTripTrimmedWithoutBlankLines)
{
    TfrmReserve w(dtOracle, {u"ALPHA"_s, u"BETA"_s});
    EXPECT_EQ(w.Words(), (QStringList{u"ALPHA"_s, u"BETA"_s}));
    // Mixes an empty line, padding around GAMMA, a CR LF ending and a final newline. Three words
    // must come out in typed order, since Words() doesn't sort.
    w.Memo()->setText(u"ALPHA\n\n  GAMMA \r\nBETA\n"_s);
    EXPECT_EQ(w.Words(), (QStringList{u"ALPHA"_s, u"GAMMA"_s, u"BETA"_s}));
    w.Memo()->setText(QString());
    EXPECT_TRUE(w.Words().isEmpty());
}

TEST_F(ReserveTest, ResetFillsTheSortedBuiltInWordsOnlyOnYes)
{
    struct Case
    {
        const char *what;
        TkrDatabaseType type;
        TkrDatabaseType sameAs;
    };
    // The second case expects the SQL Server list for the Azure type, so the two must share their
    // built-in words.
    for (const Case &c :
         {Case{"HiRDB", dtHiRDB, dtHiRDB}, Case{"Azure as SQL Server", dtSQLAzure, dtSQLServer}}) {
        TfrmReserve w(c.type, {u"MINE"_s});
        {
            // The inner block ends the No script before the Yes script starts, so the later check
            // of boxes.seen covers one question only.
            krtest::MsgBoxScript boxes;
            boxes.answers = {IDNO};
            w.findChild<QPushButton *>(u"btnReset"_s)->click();
            EXPECT_EQ(w.Words(), QStringList{u"MINE"_s}) << c.what;
        }
        krtest::MsgBoxScript boxes;
        boxes.answers = {IDYES};
        w.findChild<QPushButton *>(u"btnReset"_s)->click();
        EXPECT_EQ(boxes.seen, QStringList{u"予約語を初期値に戻しますか？"_s});
        QStringList expected;
        SetDefaultReserveWords(expected, c.sameAs);
        // The comparison is order-sensitive, so the expected list has to be sorted as well.
        expected.sort();
        EXPECT_EQ(w.Words(), expected) << c.what;
    }
}

TEST_F(ReserveTest, CancelKeepsTheListOkReplacesIt)
{
    // Types into the modal dialog and closes it with the given button.
    auto typeAndClose = [](const char *button) {
        // ShowWindow blocks until the dialog closes, so the typing is queued beforehand and runs
        // once the modal event loop is turning.
        QTimer::singleShot(0, [button] {
            auto *w = qobject_cast<TfrmReserve *>(QApplication::activeModalWidget());
            ASSERT_TRUE(w);
            w->Memo()->setText(u"NEW\nWORDS"_s);
            w->findChild<QPushButton *>(QString::fromLatin1(button))->click();
        });
    };
    QStringList words{u"KEEP"_s};
    typeAndClose("btnCancel");
    EXPECT_EQ(TfrmReserve::ShowWindow(dtOracle, words), int(QDialog::Rejected));
    // NEW and WORDS were typed before Cancel, yet the caller's list must still hold KEEP.
    EXPECT_EQ(words, QStringList{u"KEEP"_s});
    typeAndClose("btnOk");
    EXPECT_EQ(TfrmReserve::ShowWindow(dtOracle, words), int(QDialog::Accepted));
    EXPECT_EQ(words, (QStringList{u"NEW"_s, u"WORDS"_s}));
    // The window's place is kept for the next opening.
    TkrRegistry reg;
    ASSERT_TRUE(reg.OpenKey(u"GUI\\RESERVE"_s, false));
    for (const QString &name : {u"Left"_s, u"Top"_s, u"Width"_s, u"Height"_s})
        EXPECT_TRUE(reg.ValueExists(name)) << name.toStdString();
}

TEST_F(ReserveTest, FindSaysWhenAWordIsMissing)
{
    TfrmReserve w(dtOracle, {u"SELECT"_s, u"FROM"_s, u"WHERE"_s});
    krtest::MsgBoxScript boxes;
    // An empty search counts as success and shows no box; the final check of boxes.seen allows
    // only the UPDATE message.
    EXPECT_TRUE(w.FindNext(QString()));
    EXPECT_TRUE(w.FindNext(u"FROM"_s));
    EXPECT_EQ(w.Memo()->selectedText(), u"FROM"_s);
    EXPECT_FALSE(w.FindNext(u"UPDATE"_s));
    EXPECT_EQ(boxes.seen, QStringList{u"検索文字列 UPDATE は見つかりませんでした。"_s});
}

TEST_F(ReserveTest, RendersNotBlank)
{
    TfrmReserve w(dtOracle, {u"SELECT"_s, u"FROM"_s});
    w.show();
    const QImage img = w.grab().toImage();
    ASSERT_TRUE(img.save(QCoreApplication::applicationDirPath() + u"/krerano-reserve.png"_s));
    // A minimum ink count catches an empty rendering without tying the test to exact pixels.
    EXPECT_GT(krtest::inkIn(img, img.rect()).pixels, 200);
    EXPECT_TRUE(krtest::drawnInJapaneseFont(u"※設定は次回起動時から反映されます。"_s, w.font()));
}

} // namespace
