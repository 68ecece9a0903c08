#include <gtest/gtest.h>

#include "app/fmain.h"
#include "common/krenv.h"
#include "common/kroption.h"
#include "common/krreg.h"

#include <QCloseEvent>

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

    gRecentFiles.clear();
    gOption = TkrOption();
    LoadRecentFiles();
    LoadOptions();
    EXPECT_EQ(gRecentFiles, (QStringList{QStringLiteral("/models/b.zev"), QStringLiteral("/models/a.zev")}));
    EXPECT_EQ(gOption.HistoryCnt, 3);
}
