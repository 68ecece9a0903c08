#pragma once
// What the root's name services read of the objects they compare. Entities
// and views share one name space and implement TkrTableNames; DB mappings
// implement TkrDBMapNames. The operations themselves are members of
// TkrModelInstance (modelinstance.h).

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "common/krtypes.h"

class TkrModelInstance;
class TkrModelObject;
class TkrObjectListBase;

// A name in the letter case an option asks for (ecNormal: as it is).
QString ApplyCharCase(const QString &s, TEditCharCase c);

// The name a server of type holds for a name written without quotes: a
// name in the one case it does not keep is folded, a mixed-case name (made
// quoted) is held as written.
QString StoredSpelling(const QString &name, TkrDatabaseType type);

// The name the server holds for one a model's DDL makes: as written when
// quoted (every name with quoteAll, or one kept quoted), else as the server
// folds a bare name.
QString HeldName(const TkrModelInstance &m, const QString &name, bool quoteAll);
QString HeldName(const TkrModelInstance &m, const QString &name); // the model's own quoting

// Where a server keeps names apart: tables and views share one space, the
// columns, indexes, keys and checks of a table another.
enum class TkrNameSpace { Tables, Inner };

// How a server tells the names it holds apart: by their exact spelling, or
// without regard to letter case (MySQL columns and indexes, its tables under
// lower_case_table_names, SQL Server). The one rule every pairing of a
// model's names with a server's follows.
struct TkrNameRule
{
    TkrDatabaseType Type = dtPostgreSQL;
    bool TablesFold = false; // MySQL: lower_case_table_names is 1 or 2
    bool Folds(TkrNameSpace space) const;
    // Two held names are one object when their keys are equal.
    QString Key(const QString &held, TkrNameSpace space) const;
};

// For each wanted name (as the server holds it), the index in held of the
// name it pairs with, or -1; each held name pairs once. The same key under
// the rule pairs first; a name left over then pairs with the only held name
// left that differs from it in letter case alone (a model that lost a
// name's quoting, another server's folding). Two held names that differ
// only in case never pair with a third spelling.
QList<qsizetype> PairHeldNames(const QStringList &wanted, const QStringList &held, const TkrNameRule &rule,
                               TkrNameSpace space);

class TkrTableNames
{
public:
    virtual ~TkrTableNames() = default;
    virtual QString TableLName() const = 0;
    virtual QString TablePName() const = 0;
    // The object's own schema text, empty when none is set.
    virtual QString TableSchema() const = 0;
    virtual qint64 TableDBMappingID() const = 0;
};

class TkrDBMapNames
{
public:
    virtual ~TkrDBMapNames() = default;
    virtual QString MappingName() const = 0;
    virtual QString MappingDatabase() const = 0;
};

// The folded logical and physical names of each model's entities and views,
// and their physical names by schema and DB mapping, counted, so that a table
// finds a free name without reading every table (reading or creating
// thousands of tables must not be quadratic). A table is counted from its
// construction to its destruction; every change of its names, schema or DB
// mapping happens inside a TkrTableRecount.
void CountTable(const TkrModelObject *AModel, const TkrModelObject *AObject, const TkrTableNames &ATable);
void UncountTable(const TkrModelObject *AModel, const TkrModelObject *AObject);
// Takes the table out of the counts for the life of the guard and counts it
// again as it is then.
class TkrTableRecount
{
public:
    TkrTableRecount(const TkrModelObject *AModel, const TkrModelObject *AObject, const TkrTableNames &ATable)
        : m_model(AModel), m_object(AObject), m_table(ATable)
    {
        UncountTable(m_model, m_object);
    }
    ~TkrTableRecount() { CountTable(m_model, m_object, m_table); }
    TkrTableRecount(const TkrTableRecount &) = delete;
    TkrTableRecount &operator=(const TkrTableRecount &) = delete;

private:
    const TkrModelObject *m_model;
    const TkrModelObject *m_object;
    const TkrTableNames &m_table;
};
// The root's GetUniqueName for a table whose own names are not counted yet,
// read from the counts.
QString CountedUniqueTableName(const TkrModelObject *AModel, const QString &AName, int StartNumber);

// Whether a table other than AObject has exactly this physical name (its
// letter case counted) in a schema of that name (a-z folded).
bool ExactTablePNameTaken(const TkrModelObject *AModel, const TkrModelObject *AObject, const QString &ASchema,
                          const QString &APName);

// The first table of Tables (entities or views) whose physical name and schema
// match (a-z folded). In a multi-database model it is filtered by the
// database its DB mapping names (ADBMapID > 0 with ADBMapLst: it must be
// ADBMapDBNm) and by the mapping itself (ACondDBMapID > 0).
TkrModelObject *FindTablePName(const TkrObjectListBase &Tables, const QString &ASchema, const QString &AName,
                               qint64 ADBMapID, const QString &ADBMapDBNm, const TkrObjectListBase *ADBMapLst,
                               qint64 ACondDBMapID, bool ADBMulti);

// Quotes an identifier for a target type unless it is a plain identifier
// there (see reservedwords.h for the words that are not). quoteAll is the
// model option that quotes every name.
QString DQuoteFor(const QString &S, TkrDatabaseType DBType, bool quoteAll);

// A text that by nature names one object of the target (a collation, a
// storage engine, a tablespace, a file group, a database space): as it
// stands while it reads as such a name there, words and names quoted by
// the target's rule joined by dots; any other text is quoted whole as one
// name, so that nothing in it reaches a script as SQL.
QString NameTextFor(const QString &text, TkrDatabaseType DBType);

// The clause a column's collation gives, with its leading blank:
// " COLLATE <name>", on MySQL " CHARACTER SET <name>" for a character set
// alone (optionally followed by its collation). Empty when there is none.
QString CollateClause(const QString &collate, TkrDatabaseType DBType);

// The longest name a target holds: in bytes of UTF-8 on PostgreSQL, which
// cuts a longer name without an error, in characters elsewhere.
int TargetNameLimit(TkrDatabaseType type);

// Why the target cannot hold the name even quoted, empty when it can: an
// empty name, a character no quoting carries (NUL everywhere, a double quote
// on Oracle, a character outside the Basic Multilingual Plane on MySQL, and
// there a CR LF, whose CR the mysql client drops) or a name past
// TargetNameLimit. Such a name is never written into a script.
QString UnholdableNameReason(const QString &name, TkrDatabaseType type);

// As UnholdableNameReason, for the name of a table or view itself. MySQL
// servers keep such an object in files named after it, spelling each
// character other than an ASCII letter, digit or "_" as "@" and two or four
// more: a name whose file name passes what the file system holds is refused
// by the server however short it is.
QString UnholdableObjectNameReason(const QString &name, TkrDatabaseType type);

// Strips blanks and control characters (up to U+0020) at both ends.
QString TrimCtl(const QString &s);

// The first n UTF-16 units of s, never ending in half a surrogate pair.
QString CutUnits(const QString &s, int n);
