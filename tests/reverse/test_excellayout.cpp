// Where the import finds the cells: the templates and their edge cases.

#include <gtest/gtest.h>

#include "report/reportdefaults.h"
#include "report/reportexec.h"
#include "report/reportfile.h"
#include "reverse/exceltest.h"
#include "reverse/excelimport.h"

#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// Lookup from inside gtest's templates would not find an operator in this unnamed namespace, so
// the tests write EXPECT_TRUE(a == b) instead of EXPECT_EQ.
bool operator==(const TkrExcelCell &a, const TkrExcelCell &b)
{
    return a.Item == b.Item && a.Row == b.Row && a.Col == b.Col;
}

TEST(ExcelLayoutTest, LayoutFromTemplate)
{
    QTemporaryDir dir;
    // The closing slash matters: file names are appended to this path directly.
    const QString reports = dir.path() + u"/Report/"_s;
    ASSERT_TRUE(InstallDefaultReports(reports).Failed.isEmpty());
    TkrExcelLayout l;
    QString error;
    ASSERT_TRUE(LoadExcelLayout(reports + u"エンティティ定義書.epd"_s, l, &error)) << error.toStdString();
    EXPECT_EQ(l.BodyTop, 8);
    EXPECT_EQ(l.BodyHeight, 1);
    EXPECT_TRUE(l.Header.first() == (TkrExcelCell{rtEntityName, 3, 3}));
    // The index and view templates place the items their readers need.
    ASSERT_TRUE(LoadExcelLayout(reports + u"インデックス一覧.epd"_s, l, &error));
    EXPECT_EQ(l.BodyTop, 6);
    // A body cell's row counts from 1 within its record, not from the top of the sheet.
    EXPECT_TRUE(l.Body[1] == (TkrExcelCell{rtEntityName, 1, 2}));
    ASSERT_TRUE(LoadExcelLayout(reports + u"ビュー定義書.epd"_s, l, &error));
    EXPECT_EQ(l.BodyTop, 10);
    // Records of several rows; a cell of no item reads as the model item and
    // is passed over by every reader.
    TkrReportDefinition def;
    def.BodyTop = 4;
    // The rows come as 1, 3, 2, so the height of 3 has to follow the largest row, not the last
    // item cell or the number of cells.
    def.BodyCells = {{rtColumnName, 1, 2}, {rtDataType, 3, 2}, {rtAttrName, 2, 2}, {rtModel, 0, 0}};
    WriteReportFile(reports + u"tall.epd"_s, def);
    ASSERT_TRUE(LoadExcelLayout(reports + u"tall.epd"_s, l, &error));
    EXPECT_EQ(l.BodyTop, 4);
    EXPECT_EQ(l.BodyHeight, 3);
    // The same layout object held the entity template's header cells earlier, so a load must
    // replace old contents, not add to them.
    EXPECT_TRUE(l.Header.isEmpty());
    EXPECT_FALSE(LoadExcelLayout(reports + u"none.epd"_s, l, &error));
    EXPECT_EQ(error, u"指定されたファイルの形式を認識できません。"_s);
}

} // namespace

namespace xlt {

// A function returning a value cannot use ASSERT_*, so a failed run is recorded and gives an empty
// list; callers check the size before indexing. The names passed over must match in order too.
QStringList WriteDocuments(const QString &reportFolder, const QString &report, const TkrModelInstance *model,
                           const QString &modelFile, const QList<const TkrModelObject *> &objects,
                           const QString &outFolder, const QStringList &passedOver)
{
    TkrReportExecRequest req;
    req.ReportName = report;
    req.ReportFolder = reportFolder;
    req.SavePath = outFolder;
    req.Model = model;
    req.ModelFileName = modelFile;
    req.Objects = objects;
    req.OutputType = 1;
    const TkrReportExecResult r = TkrReportOutput::Exec(req);
    EXPECT_EQ(r.Outcome, TkrReportExecResult::Completed) << r.Message.toStdString();
    EXPECT_EQ(r.PassedOver, passedOver) << r.PassedOver.join(u'\n').toStdString();
    return r.Outcome == TkrReportExecResult::Completed ? r.Files : QStringList();
}

} // namespace xlt
