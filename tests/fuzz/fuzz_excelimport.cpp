// Feeds arbitrary bytes to the import of definition workbooks, as an entity
// definition, an index list and a view definition workbook in turn, into a
// model that already holds tables. The run must end with its log, never with
// an exception or a crash; the model must hold together afterwards (keys and
// indexes of a table's own columns, key flags as the key says, relationships
// between tables that are there) and the tables there before must stay.
//
// Built with libFuzzer (KR_LIBFUZZER) it is an ordinary fuzz target. Otherwise
// its own main replays the workbooks named on the command line, each cut
// short and mutated in a fixed, repeatable way.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "model/attribute.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "model/relationship.h"
#include "model/view.h"
#include "platform/abort.h"
#include "report/reportdefaults.h"
#include "reverse/excelimport.h"
#include "fuzzmodel.h"

namespace {

using krfuzz::Fail;

void CheckModel(const TkrModelInstance &m)
{
    krfuzz::CheckModelHolds(m);
    for (TkrEntityInstance *e : m.Entities()) {
        QSet<const TkrAttribute *> key;
        if (e->PrimaryKey() != nullptr)
            for (TkrAttribute *a : e->PrimaryKey()->Columns())
                key.insert(a);
        for (TkrAttribute *a : e->Attributes())
            if (a->IsPrimaryKey() != key.contains(a))
                Fail("a key flag disagrees with the key:", a->ColumnName());
        if (e->PhysicalName() == QString(QChar(0x3000)))
            Fail("a table marked to go stayed:", e->Name());
    }
}

const QString &Reports()
{
    static QTemporaryDir dir;
    static const QString folder = [] {
        const QString f = dir.path() + QStringLiteral("/Report/");
        if (!InstallDefaultReports(f).Failed.isEmpty())
            Fail("cannot write the templates");
        return f;
    }();
    return folder;
}

void CheckOne(const QByteArray &bytes)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("input.xlsx"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            Fail("cannot write the input");
    }
    for (const TkrExcelKind kind : {TkrExcelKind::Entity, TkrExcelKind::Index, TkrExcelKind::View}) {
        TkrModelInstance m;
        m.DBOption.DBType = dtPostgreSQL;
        auto *keep = new TkrEntityInstance(&m, m.MaxID());
        keep->SetName(QStringLiteral("顧客"));
        keep->SetPhysicalName(QStringLiteral("CUSTOMER"));
        auto *id = new TkrAttribute(keep, m.MaxID());
        id->SetName(QStringLiteral("顧客ID"));
        id->SetColumnName(QStringLiteral("CUSTOMER_ID"));
        id->SetIsPrimaryKey(true);
        TkrExcelImportOptions o;
        o.ReportFolder = Reports();
        o.Choices.AddReverse = true;
        o.Choices.AddRevReplace = kind == TkrExcelKind::View;
        o.Choices.InferPK = true;
        o.Choices.InferFKIndex = true;
        o.Choices.InferFKName = true;
        (kind == TkrExcelKind::Entity ? o.EntityFiles : kind == TkrExcelKind::Index ? o.IndexFiles : o.ViewFiles)
            << path;
        try {
            RunExcelImport(m, o);
        } catch (const EkrError &e) {
            Fail("the run raised:", e.message());
        }
        CheckModel(m);
        // Adding without replace, or views with it, never removes a table.
        if (m.FindID<TkrEntityInstance>(keep->ID()) == nullptr)
            Fail("a table there before is gone");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    CheckOne(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    return 0;
}

#ifndef KR_LIBFUZZER

#include "fuzzreplay.h"

namespace {

const char *const kTokens[] = {"<c r=\"I3\" t=\"inlineStr\"><is><t>ORDER</t></is></c>",
                               "<c r=\"C8\" t=\"inlineStr\"><is><t>SELECT</t></is></c>",
                               "<c r=\"E8\" t=\"inlineStr\"><is><t>x</t></is></c>",
                               "<c r=\"A0\"><v>1</v></c>",
                               "<row r=\"9999\">",
                               "</row>",
                               "t=\"s\"",
                               "t=\"b\"",
                               "<v>-1</v>",
                               "<mergeCell ref=\"A1:J9\"/>",
                               "\"",
                               "&amp;",
                               "<"};

int Replay(const QByteArray &bytes)
{
    return krFuzzCountVariants(bytes, 10, 40, kTokens, CheckOne);
}

} // namespace

int main(int argc, char **argv)
{
    return krFuzzReplayMain(argc, argv, "fuzz_excelimport",
                            {QStringLiteral("seed-import-*.xlsx"), QStringLiteral("import-*.xlsx")}, Replay);
}

#endif
