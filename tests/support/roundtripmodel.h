#pragma once
// The model the DDL tests share: six groups of five related tables (keys of
// one to three columns, identifying and non-identifying references with
// their actions, indexes, unique keys, comments with quotes), a gallery of
// every built-in type of the target, a view with column comments and, for
// PostgreSQL and MySQL, a trigger with its function and a procedure.
// The live DDL test runs it on the servers; the script import tests read our
// DDL of it back and compare CanonicalDump of both models.

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

#include "common/krtypes.h"

class TkrModelInstance;
class TkrEntityInstance;
class TkrRelationInstance;
struct TTypeTableItem;

namespace ddlt {
class TestModel;
}

namespace krtest {

// A column type of the fixed tables: name and length (0 for none).
struct RoundTripType
{
    QString name;
    int length = 0;
};
// The plain types the fixed tables use on a target.
struct RoundTripTypes
{
    RoundTripType integer, small, decimal, timestamp, varchar, fixedChar;
};
RoundTripTypes RoundTripTypesFor(TkrDatabaseType type);

// A length and scale that a type of the gallery accepts, by its rules.
std::pair<int, int> GallerySize(const TTypeTableItem &t);

struct RoundTripModel
{
    QList<TkrEntityInstance *> tables; // the groups, then the gallery tables; owned by the model
    QStringList galleryTypes;          // type names, in gallery order
    QString triggerTable;              // physical name of the table with the trigger
};

// Builds the shared model into m (of m's target type, with its DQuote option
// set, which the view text follows); names are upper case and start with
// "KRD_".
RoundTripModel BuildRoundTripModel(ddlt::TestModel &m);

struct DumpOptions
{
    bool foldCase = false;     // names compared upper-cased (a target that folds unquoted names)
    bool logicalNames = false; // logical names of tables and columns (when comments carry them)
    bool sources = false;      // stored programs and triggers by name
    bool descending = true;    // index column order (a target whose DDL carries it)
    bool updateActions = true; // ON UPDATE actions (a target that has them)

    // What a target's scripts can say at all.
    bool comments = true;           // of tables, columns and views
    bool viewComments = true;       // of views
    bool viewColumnComments = true; // of view columns
    bool primaryKeyNames = true;    // a target that keeps them
    bool restrict = true;           // a target with RESTRICT, else it is NO ACTION
};

// A canonical text of a model: one line per table, column, key, index, rule,
// relationship and view, sorted, without IDs, so that two models built in
// different ways compare as equal when they describe the same database.
// View texts are compared with their white space collapsed.
QStringList CanonicalDump(const TkrModelInstance &m, const DumpOptions &options = {});

// A relationship's column pairs "child=parent", in the child's column order.
QStringList ColumnPairs(const TkrRelationInstance *r);

// Lines of a that b lacks (prefixed "-") and of b that a lacks ("+"), for a
// readable failure.
QString DumpDifference(const QStringList &a, const QStringList &b);

} // namespace krtest
