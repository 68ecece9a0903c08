// Feeds arbitrary text to the DDL script import, as a script of every
// database type whose statements it reads. The run must end with its log,
// never with an exception or a crash, and leave a model whose keys, indexes
// and relationships point at its own columns; the same text read again gives
// the same model.
//
// Built with libFuzzer (KR_LIBFUZZER) it is an ordinary fuzz target. Otherwise
// its own main replays the scripts named on the command line, each cut short
// and mutated in a fixed, repeatable way.
#include <QByteArray>
#include <QSet>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "forward/ddltestmodel.h"
#include "platform/abort.h"
#include "model/modelinstance.h"
#include "reverse/scriptgrammar.h"
#include "reverse/scriptimport.h"
#include "support/roundtripmodel.h"
#include "fuzzmodel.h"

namespace {

using krfuzz::Fail;

// Adds to the shared check what only this import needs: it goes from each column through its
// foreign-key items to the relationships, so a link left on a column after its relationship
// changed is found from the column's side.
void CheckModel(const TkrModelInstance &m)
{
    // The returned set lets a parent table be looked up by address alone, so a pointer to a table
    // outside the model is caught without being followed.
    const QSet<const TkrEntityInstance *> entities = krfuzz::CheckModelHolds(m);
    for (TkrEntityInstance *e : m.Entities())
        for (TkrAttribute *a : e->Attributes())
            for (qsizetype i = 0; i < a->FKItems().Count(); ++i) {
                const auto *r = dynamic_cast<const TkrRelationInstance *>(a->FKItems().GetRelation(i));
                // The cast gives null for a missing relationship as well as for one of another
                // kind, so that test must come first. The child must be the very table that holds
                // the column, not just some table of the model.
                if (r == nullptr || r->ChildEntity() != e || !entities.contains(r->ParentEntity()))
                    Fail("a foreign-key column points outside its relationship:", a->ColumnName());
            }
}

// Imports into the caller's model and returns it as a text dump, which CheckOne compares. The
// model must be fresh, or earlier content would show up in the dump.
QStringList ReadInto(ddlt::TestModel &m, const QString &text, TkrDatabaseType type)
{
    TkrScriptImportResult r;
    try {
        r = ImportScriptText(m.Root(), text, type);
    } catch (const std::exception &e) {
        Fail("the import threw:", QString::fromLocal8Bit(e.what()));
    }
    // The count and the rows are kept apart in the result, so they can drift: a count of 2 with
    // one row fails here.
    if (r.ErrorRows.size() != r.ErrorCount)
        Fail("a failure without its log row");
    CheckModel(m.Root());
    return krtest::CanonicalDump(m.Root());
}

// Every database type the import has a grammar for.
const QList<TkrDatabaseType> &ReadTypes()
{
    // Filled on the first call and kept, so the grammars are not probed again for each input.
    static const QList<TkrDatabaseType> types = [] {
        QList<TkrDatabaseType> out;
        for (TkrDatabaseType t :
             {dtOracle, dtSQLServer, dtSQLAzure, dtPostgreSQL, dtMySQL, dtDB2, dtHiRDB, dtSymfoware}) {
            // A throwaway model, there only because a grammar is made for a target and a target
            // for a model. It is declared first so that it outlives the target.
            TkrModelInstance m;
            TkrScriptTarget target(m);
            if (NewScriptGrammar(t, target))
                out << t;
        }
        return out;
    }();
    return types;
}

// Reads the text twice for each type, each time into a new model, so nothing carries over between
// types and any difference in the dumps comes from the import itself.
void CheckOne(const QByteArray &bytes)
{
    // Bytes that are not valid UTF-8 do not end the run; they are decoded to replacement
    // characters and imported like other text.
    const QString text = QString::fromUtf8(bytes);
    for (TkrDatabaseType type : ReadTypes()) {
        ddlt::TestModel first(type), second(type);
        // The two calls may run in either order, which does not matter as each has its own model.
        if (ReadInto(first, text, type) != ReadInto(second, text, type))
            Fail("the same text gave two models");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // The array borrows the fuzzer's buffer without a copy, which holds because CheckOne decodes
    // it into its own string and keeps nothing.
    CheckOne(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    return 0;
}

#ifndef KR_LIBFUZZER

#include "fuzzreplay.h"

namespace {

// Many pieces leave a quote, bracket or comment open on purpose, to reach the paths for unfinished
// statements. The last two are raw bytes: one pair that is not valid UTF-8, and one three-byte
// character that is.
const char *const kTokens[] = {"(",
                               ")",
                               "'",
                               "\"",
                               ";",
                               ",",
                               "\n/\n",
                               "$$",
                               "$body$",
                               "/*",
                               "--",
                               "\\",
                               "CREATE TABLE t (",
                               "CONSTRAINT c ",
                               "PRIMARY KEY (",
                               " REFERENCES ",
                               "ON DELETE SET NULL ",
                               "DEFAULT ",
                               "VARCHAR2(20 BYTE)",
                               "NUMBER(*,0)",
                               "character varying(",
                               "STORAGE (INITIAL 1.5M ",
                               "ALTER TABLE ",
                               " ADD (",
                               " MODIFY (",
                               " DROP COLUMN ",
                               "COMMENT ON COLUMN ",
                               " IS '",
                               "CREATE VIEW v AS SELECT ",
                               "CREATE INDEX i ON ",
                               "CREATE FIX TABLE t (",
                               "PCTFREE = (",
                               " FOR BIT DATA",
                               "WITH DEFAULT ",
                               "GENERATED ALWAYS AS IDENTITY (",
                               "CLOB(1M)",
                               "CREATE DSO d INDEX ON ",
                               "CREATE DSI i INDEX DSO ",
                               " ALLOCATE BASE ON ",
                               " COMMENT '",
                               "[",
                               "`",
                               "\nGO\n",
                               " CLUSTERED ",
                               "\nDELIMITER //\n",
                               "/*!40101 ",
                               " ENGINE=InnoDB",
                               "CREATE OR REPLACE PROCEDURE p AS BEGIN ",
                               "\xff\xfe",
                               "\xe3\x81\x82"};

int Replay(const QByteArray &bytes)
{
    // CheckOne is handed over as the callback, so replayed variants meet the same checks as
    // libFuzzer's inputs.
    return krFuzzCountVariants(bytes, 30, 150, kTokens, CheckOne);
}

} // namespace

// Left out of the libFuzzer build, since that library brings its own main.
int main(int argc, char **argv)
{
    return krFuzzReplayMain(argc, argv, "fuzz_scriptimport", {QStringLiteral("*.sql")}, Replay);
}

#endif
