#pragma once
// How the test-data generator treats a column by its type name: which
// setting kinds it is offered, and the type lists the values follow. Type
// names are compared exactly and case-sensitively, as the model stores them.

#include <QList>
#include <QString>

#include "common/krtypes.h"

class TkrAttribute;
class TkrModelInstance;

// The setting kind of a column; the numbers are stored in settings files.
enum TSetType : std::uint8_t {
    stNone = 0,
    stSeqNum = 1,
    stSeqDate = 2,
    stRandNum = 3,
    stRandStr = 4,
    stRandDate = 5,
    stIn = 6,
    stVar = 7,
    stTemplate = 8,
    stLink = 9,
    stMaster = 10,
    stIdentity = 11,
    stAutoInc = 12,
};
constexpr int kSetTypeCount = 13;

// "未指定", "連番", ... : the kind's text in the kind list and the column list.
QString SetTypeText(TSetType type);
// The kind of a display text; -1 for an empty or unknown text.
int SetTypeOfText(const QString &text);
// Kinds whose column gets no statement parameter.
bool SetTypeHasParameter(TSetType type);

// "英字のみ" ... "郵便番号" and "日時 ( 時刻はランダムにセット )" ... "時刻のみ".
const QStringList &StrTypeTexts();
const QStringList &DateTypeTexts();

namespace dgtypes {

bool IsDateType(const QString &t);     // a date name, or begins with "TIMESTAMP"
bool IsNumeric(const QString &t);      // one of the numeric names
bool InPrefixList(const QString &t);   // numeric names without DOUBLE PRECISION, SMALLFLT, FLOAT8
bool InZeroFillList(const QString &t); // the prefix list and FLOAT8
bool NoGeneration(const QString &t);   // types that get no value, or names containing INTERVAL
bool NoRandomString(const QString &t); // names that never take a random string
// Column types of one target whose random numbers may carry decimal places
// when the column has no scale. Whole-number types never do: a fraction
// there fails the row or is rounded by the server.
bool IsFractionType(TkrDatabaseType db, const QString &t);
// The largest value a whole-number type without length holds (0: none known).
qint64 WholeTypeMax(const QString &t);
bool IsMoneyType(const QString &t);
// SQL Server types of unlimited length, and its national types.
bool IsSqlServerLongText(const QString &t);
bool IsSqlServerNational(const QString &t);

} // namespace dgtypes

// Columns whose values the server makes itself: an identity or an
// AUTO_INCREMENT column (stIdentity, stAutoInc) and a generated column
// (stNone: it takes no value at all); -1 for a column the run writes.
int ServerFilledKind(const TkrAttribute &attr);

// True for a column that holds JSON: of a JSON type, or (MariaDB, whose JSON
// is text) checked by json_valid(column) in a check of its table.
bool IsJsonColumn(const TkrAttribute &attr);

// The members of a MySQL ENUM or SET column as the model keeps them
// ("('a','b')"), each literal read as the server reads it; empty for other
// columns.
QStringList EnumMembers(const TkrAttribute &attr);

// The kinds a column is offered, in the order of the kind list. isKey: a
// primary-key column; masterMode: the parent mode is chosen.
// Whether random text is a value of the column's type: a PostgreSQL type
// the model's type table does not list (arrays, ranges, enums, domains,
// composites, times with a zone) has a form of its own, but for text, JSON,
// XML and text search.
bool TakesRandomText(const TkrAttribute &attr, TkrDatabaseType db);
QList<TSetType> OfferedKinds(const TkrAttribute &attr, TkrDatabaseType db, bool masterMode);

// Whether the column has a length by the model's data-type table of db:
// mandatory, or optional and given.
bool ColumnHasLength(const TkrModelInstance &model, TkrDatabaseType db, const TkrAttribute &attr);
