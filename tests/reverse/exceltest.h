#pragma once
// Shared pieces of the workbook import tests: the shipped templates in a
// folder of the test's own, workbooks written cell by cell in their layout,
// and a run over them.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QVariant>

#include <tuple>

#include "common/reservedwords.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "platform/workbook.h"
#include "report/reportdefaults.h"
#include "reverse/excelimport.h"

namespace xlt {

using namespace Qt::StringLiterals;

struct Cell
{
    int row;
    int col;
    QVariant value;
};
using Sheet = QList<Cell>;

// An entity definition sheet in the shipped layout: names in row 3, schema
// and mapping in row 4, the records from row 8 (name, column, type, length,
// scale, not null, key, default, definition in columns B to J).
inline Sheet EntitySheet(const QVariant &logical, const QVariant &table, const QList<QVariantList> &rows,
                         const QString &schema = QString())
{
    Sheet s{{3, 3, logical}, {3, 9, table}};
    if (!schema.isEmpty())
        s << Cell{4, 3, schema};
    for (qsizetype i = 0; i < rows.size(); ++i)
        for (qsizetype c = 0; c < rows[i].size(); ++c)
            s << Cell{int(8 + i), int(2 + c), rows[i][c]};
    return s;
}

// An index list in the shipped layout: records from row 6 (entity, table,
// logical name, physical name, type, logical columns, physical columns in
// columns B to H).
inline Sheet IndexSheet(const QList<QVariantList> &rows)
{
    Sheet s;
    for (qsizetype i = 0; i < rows.size(); ++i)
        for (qsizetype c = 0; c < rows[i].size(); ++c)
            s << Cell{int(6 + i), int(2 + c), rows[i][c]};
    return s;
}

// A view definition in the shipped layout: names in row 3, schema, comment,
// condition and statement in C4 to C7, records from row 10 (name,
// expression, alias, definition in columns B to E).
inline Sheet ViewSheet(const QVariant &logical, const QVariant &physical, const QList<QVariantList> &rows,
                       const QString &ddl = QString())
{
    Sheet s{{3, 3, logical}, {3, 5, physical}};
    if (!ddl.isEmpty())
        s << Cell{7, 3, ddl};
    for (qsizetype i = 0; i < rows.size(); ++i)
        for (qsizetype c = 0; c < rows[i].size(); ++c)
            s << Cell{int(10 + i), int(2 + c), rows[i][c]};
    return s;
}

class ExcelImportBase : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString reports;
    int books = 0;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        reports = dir.path() + u"/Report/"_s;
        ASSERT_TRUE(InstallDefaultReports(reports).Failed.isEmpty());
        for (int t = 0; t < kDatabaseTypeCount; ++t)
            SetDefaultReserveWords(gReserveWords[t], TkrDatabaseType(t));
    }

    void TearDown() override
    {
        for (QStringList &words : gReserveWords)
            words.clear();
    }

    // A workbook of the sheets in a file of its own.
    QString Book(const QList<Sheet> &sheets)
    {
        auto book = TkrWorkbook::Add();
        for (qsizetype i = 1; i < sheets.size(); ++i)
            book->AddSheet();
        for (qsizetype i = 0; i < sheets.size(); ++i) {
            TkrWorksheet *ws = book->Sheets(int(i + 1));
            ws->SetName(u"S%1"_s.arg(i + 1));
            for (const Cell &c : sheets[i])
                ws->SetValue(c.row, c.col, c.value);
        }
        const QString path = dir.filePath(u"book%1.xlsx"_s.arg(++books));
        book->SaveAs(path);
        return path;
    }

    TkrExcelImportOptions Options() const
    {
        TkrExcelImportOptions o;
        o.ReportFolder = reports;
        return o;
    }

    static QString Fixture(const QString &name)
    {
        return qEnvironmentVariable("KR_TEST_FIXTURES") + u"/excelimport/"_s + name;
    }
};

// The documents of a definition written for the objects into one workbook
// (test_excellayout.cpp: the report headers and the relationship header
// name an item alike, so no file includes both). Empty after a failure,
// which the function reports; what the run passed over must be passedOver.
QStringList WriteDocuments(const QString &reportFolder, const QString &report, const TkrModelInstance *model,
                           const QString &modelFile, const QList<const TkrModelObject *> &objects,
                           const QString &outFolder, const QStringList &passedOver = {});

template <class T> T *ByPName(const TkrTypedList<T> &list, const QString &name)
{
    for (T *o : list)
        if (o->PhysicalName() == name)
            return o;
    return nullptr;
}

} // namespace xlt
