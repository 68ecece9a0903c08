/*
 * Times two kinds of work on a model's conversion tables: converting the model to another database
 * type, and writing and reading the tables as files. RunConvertJob loads, switches the type,
 * converts and optionally saves. RunDictFilesJob first grows the name dictionary, then hands each
 * of five tables to TimeTable in three file formats. TimeTable gets the matching write and read
 * functions as lambdas, prints a line for each and compares the row counts.
 */
#include "krbench_dict.h"

#include <QDir>
#include <QElapsedTimer>

#include <cstdio>

#include "common/krmisc.h"
#include "dictrules/dictconvert.h"
#include "dictrules/dictfiles.h"
#include "editorrules/modelprops.h"
#include "krbench_ddl.h"
#include "model/attribute.h"
#include "model/datamap.h"
#include "model/datefunctable.h"
#include "model/datemap.h"
#include "model/entity.h"
#include "model/modelfile.h"
#include "model/nametable.h"
#include "model/typetable.h"

namespace {

void Report(const QString &job, double seconds, qint64 items)
{
    std::printf("job=%s seconds=%.3f items=%lld\n", qPrintable(job), seconds, static_cast<long long>(items));
}

// Writes then reads one table in one form; two lines, the rows as items.
template <class Table, class Write, class Read>
void TimeTable(const QString &name, const QString &dir, const QString &ext, const Table &table, Write write,
               Read read)
{
    const QString path = QDir(dir).filePath(name + QLatin1Char('.') + ext);
    QElapsedTimer t;
    t.start();
    write(path, table);
    Report(QStringLiteral("dictfiles-write-%1-%2").arg(name, ext), t.nsecsElapsed() / 1e9, table.Count());
    t.restart();
    const int n = read(path);
    Report(QStringLiteral("dictfiles-read-%1-%2").arg(name, ext), t.nsecsElapsed() / 1e9, n);
    // A lost or added row ends the whole job with an exception. The exception copies its text, so
    // the temporary string behind qPrintable may go afterwards.
    if (n != table.Count())
        throw std::runtime_error(qPrintable(QStringLiteral("%1 read back %2 of %3 rows").arg(path).arg(n).arg(table.Count())));
}

} // namespace

int RunConvertJob(const QString &file, const QString &typeName, const QString &out)
{
    TkrDatabaseType to{};
    if (!TypeFromName(typeName, to))
        return 2;
    TkrModelDocumentData doc = LoadModelDocument(file);
    TkrModelInstance &m = *doc.Model;
    // Must be read before DBType is overwritten, since both conversion steps below need the type
    // the model came from.
    const TkrDatabaseType from = m.DBOption.DBType;
    qint64 items = 0;
    for (TkrEntityInstance *e : m.Entities())
        items += e->Attributes().Count();
    QElapsedTimer t;
    t.start();
    // As the model-properties dialog converts: the types, the date defaults, the views.
    m.DBOption.DBType = to;
    // Both steps that follow find the new type already set in the model and get the old one as an
    // argument.
    m.ClearDBOption();
    const QString text = ConvertModelForType(m, from, true, true);
    const QString finish = FinishTypeChange(m, from);
    Report(QStringLiteral("convert"), t.nsecsElapsed() / 1e9, items);
    // What the conversion says beyond its completion line: unmapped types,
    // narrowings and every change.
    const qsizetype rest = text.indexOf(QStringLiteral("\n\n"));
    // The details follow the first blank line. indexOf gives -1 when there is none, and then
    // nothing is printed; the 2 skips the two line breaks.
    if (rest >= 0)
        std::fprintf(stderr, "%s\n", qPrintable(text.mid(rest + 2)));
    if (!finish.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(finish));
    // Saved after the time is reported, so writing the file is not part of the measurement.
    if (!out.isEmpty())
        SaveModelDocument(doc, out);
    return 0;
}

int RunDictFilesJob(const QString &file, const QString &dir)
{
    TkrModelDocumentData doc = LoadModelDocument(file);
    TkrModelInstance &m = *doc.Model;
    TkrNameTable &names = m.NameTable();
    const int kRows = 20000;
    // Each round goes through all attributes again. Round 0 uses the plain column names, later
    // rounds append their number: CODE, then CODE1, then CODE2. A dictionary that already has
    // 20000 rows is left as it is.
    for (int i = 0; names.Count() < kRows; ++i) {
        bool any = false;
        for (TkrEntityInstance *e : m.Entities()) {
            for (TkrAttribute *a : e->Attributes()) {
                // This leaves only the inner loop; the remaining entities then stop at their first
                // attribute in the same way.
                if (names.Count() >= kRows)
                    break;
                // The conversion type cycles through 0 to 3 with the number of rows present: at 5
                // rows the new one gets 5 % 4 = 1.
                names.Add(a->ColumnName() + (i ? QString::number(i) : QString()), a->Name(), TkrConvertType(names.Count() % 4));
                any = true;
            }
        }
        // A round that met no attribute would repeat forever, because the row count could not
        // grow.
        if (!any)
            throw std::runtime_error("the model has no attributes to grow the dictionary from");
    }
    // Fetched once, so each file is read in the encoding it was written in.
    const TkrTextEncoding enc = GetFileEncoding();
    for (const char *form : {"xml", "txt", "csv"}) {
        const QString ext = QLatin1String(form);
        TimeTable(QStringLiteral("names"), dir, ext, names,
                  [&](const QString &p, const TkrNameTable &t) { WriteNameTableFile(p, t, enc); },
                  [&](const QString &p) { TkrNameTable r; ReadNameTableFile(p, r, enc); return r.Count(); });
        // The table read into is cleared first, so that any rows it may start with do not enter
        // the count compared with the original.
        TimeTable(QStringLiteral("types"), dir, ext, m.TypeTable(),
                  [&](const QString &p, const TkrTypeTable &t) { WriteTypeTableFile(p, t, enc); },
                  [&](const QString &p) { TkrTypeTable r; r.Clear(); ReadTypeTableFile(p, r, enc); return r.Count(); });
        TimeTable(QStringLiteral("dates"), dir, ext, m.DateTable(),
                  [&](const QString &p, const TkrDateTable &t) { WriteDateTableFile(p, t, enc); },
                  [&](const QString &p) { TkrDateTable r; r.Clear(); ReadDateTableFile(p, r, enc); return r.Count(); });
        TimeTable(QStringLiteral("datamap"), dir, ext, m.DataMap(),
                  [&](const QString &p, const TkrDataMap &t) { WriteDataMapFile(p, t, enc); },
                  [&](const QString &p) { TkrDataMap r; r.Clear(); ReadDataMapFile(p, r, enc); return r.Count(); });
        TimeTable(QStringLiteral("datedefaults"), dir, ext, m.DefaultDateMap(),
                  [&](const QString &p, const TkrDefaultDateMap &t) { WriteDefaultDateMapFile(p, t, enc); },
                  [&](const QString &p) {
                      TkrDefaultDateMap r;
                      r.Clear();
                      ReadDefaultDateMapFile(p, r, enc);
                      return r.Count();
                  });
    }
    return 0;
}
