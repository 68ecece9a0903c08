#include <gtest/gtest.h>

#include "app/fmain.h"
#include "common/krenv.h"
#include "common/kroption.h"
#include "common/krreg.h"
#include "platform/msgbox.h"
#include "support/msgboxrecorder.h"
#include "support/testenv.h"

#include <QCloseEvent>
#include <QDir>

class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override { InitCommonServices(); }
    void TearDown() override { DoneCommonServices(); }
};

// The main window loads the stored options and recent files when it is made
// and stores them again when it closes.
TEST_F(MainWindowTest, LoadsAndSavesSettings)
{
    ASSERT_TRUE(gRegistry->OpenKey(QStringLiteral("\\Software\\Zentavo\\KRER20\\FILES"), true));
    gRegistry->WriteString(QStringLiteral("0"), QStringLiteral("/models/a.zev"));
    gRegistry->CloseKey();
    ASSERT_TRUE(gRegistry->OpenKey(QStringLiteral("\\Software\\Zentavo\\KRER20\\OPTION"), true));
    gRegistry->WriteInteger(QStringLiteral("HistoryCnt"), 7);
    gRegistry->CloseKey();

    krtest::MsgBoxRecorder boxes;
    {
        TfrmMain window;
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Krerano"));
        EXPECT_EQ(gOption.HistoryCnt, 7);
        ASSERT_EQ(gRecentFiles.size(), 1);
        EXPECT_EQ(gRecentFiles.first(), QStringLiteral("/models/a.zev"));

        AddRecentFile(gRecentFiles, QStringLiteral("/models/b.zev"));
        gOption.HistoryCnt = 3;
        window.close();
    }
    EXPECT_TRUE(boxes.seen.isEmpty());

    gRecentFiles.clear();
    gOption = TkrOption();
    LoadRecentFiles();
    LoadOptions();
    EXPECT_EQ(gRecentFiles, (QStringList{QStringLiteral("/models/b.zev"), QStringLiteral("/models/a.zev")}));
    EXPECT_EQ(gOption.HistoryCnt, 3);
}

// Settings that cannot be stored are reported when the window closes, once,
// with the file that could not be written.
TEST(MainWindowSettings, AStoreThatCannotBeWrittenIsReportedOnceAtClose)
{
    krtest::UnwritableSettingsStore blocked;
    InitCommonServices();
    krtest::MsgBoxRecorder boxes;
    {
        TfrmMain window;
        AddRecentFile(gRecentFiles, QStringLiteral("/models/c.zev"));
        window.close();
        window.close();
    }
    ASSERT_EQ(boxes.seen.size(), 1);
    const TkrMsgRequest &box = boxes.seen.first();
    EXPECT_TRUE(box.text.startsWith(QStringLiteral(u"設定を保存できませんでした。")))
        << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(QDir::toNativeSeparators(gRegistry->FileName())));
    EXPECT_EQ(box.flags & MB_ICONMASK, MB_ICONERROR);
    DoneCommonServices();
}
