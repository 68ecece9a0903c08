#pragma once
// Table tests of one dialect's statements: a script, the model it builds
// (scripttest::Dump, storage lines added by the caller) and no error.

#include <gtest/gtest.h>

#include <functional>

#include "forward/ddltestmodel.h"
#include "model/storage.h"
#include "reverse/scriptimport.h"
#include "reverse/scripttest.h"

namespace scripttest {

// Storage lines of the tables and indexes a dialect keeps, "" for none.
using StorageDump = std::function<QString(const QString &owner, const TkrStorage &)>;

inline QStringList StorageLines(const TkrModelInstance &m, const StorageDump &storage)
{
    QStringList out;
    if (!storage)
        return out;
    for (TkrEntityInstance *e : m.Entities()) {
        const QString t = storage(e->PhysicalName(), e->Storage());
        if (!t.isEmpty())
            out << u"S "_qs + t;
        for (TkrIndex *x : e->Indexes()) {
            const QString i = storage(e->PhysicalName() + u'.' + x->PhysicalName(), x->Storage());
            if (!i.isEmpty())
                out << u"S "_qs + i;
        }
    }
    return out;
}

inline QStringList DumpWithStorage(const TkrModelInstance &m, const StorageDump &storage)
{
    return Dump(m) + StorageLines(m, storage);
}

inline QStringList ImportDump(TkrDatabaseType type, const QString &script, ddlt::TestModel &m,
                              const StorageDump &storage = {}, int *errors = nullptr,
                              QStringList *log = nullptr)
{
    const QStringList model = Import(type, script, m, errors, log);
    return model + StorageLines(m.Root(), storage);
}

// A script of tests/fixtures/sql read as the file of a run.
inline QStringList ImportFixture(TkrDatabaseType type, const QString &name, ddlt::TestModel &m,
                                 const StorageDump &storage, int *errors, QStringList *log)
{
    TkrScriptImportOptions o;
    o.DBType = type;
    o.Files << qEnvironmentVariable("KR_TEST_FIXTURES") + u"/sql/"_qs + name;
    const TkrScriptImportResult r = RunScriptImport(m.Root(), o);
    *errors = r.ErrorCount + (r.LoadFailed ? 1 : 0);
    *log = r.Log;
    return DumpWithStorage(m.Root(), storage);
}

inline void RunCases(TkrDatabaseType type, std::initializer_list<Case> cases, const StorageDump &storage = {})
{
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rule);
        ddlt::TestModel m(type);
        int errors = -1;
        QStringList log;
        EXPECT_EQ(Text(ImportDump(type, c.script, m, storage, &errors, &log)), Text(c.model));
        EXPECT_EQ(errors, 0) << Text(log);
    }
}

// The batch fails with the message and leaves the model as the script before it left it.
inline void ExpectFailure(TkrDatabaseType type, const QString &before, const QString &statement,
                          const QString &message)
{
    SCOPED_TRACE(statement.toStdString());
    ddlt::TestModel m(type);
    const TkrScriptImportResult r0 = ImportScriptText(m.Root(), before, type);
    ASSERT_EQ(r0.ErrorCount, 0) << Text(r0.Log);
    const QStringList model = Dump(m.Root());
    const TkrScriptImportResult r = ImportScriptText(m.Root(), statement, type);
    EXPECT_EQ(r.ErrorCount, 1) << Text(r.Log);
    EXPECT_TRUE(r.Log.join(u'\n').contains(message)) << Text(r.Log);
    EXPECT_EQ(Text(Dump(m.Root())), Text(model));
}

// Each statement cut short after the script: the import gets over it and the
// model is the expected one (the one the script alone builds).
template <std::size_t N>
void ExpectCutShortKeeps(TkrDatabaseType type, const QString &before, const QString (&inputs)[N],
                         const std::string &model)
{
    for (const QString &in : inputs) {
        SCOPED_TRACE(in.toStdString());
        ddlt::TestModel m(type);
        ImportScriptText(m.Root(), before + u'\n' + in, type);
        EXPECT_EQ(Text(Dump(m.Root())), model);
    }
}

} // namespace scripttest
