/*
 * Reads the structure of a Symfoware database into the model by querying the RDBII_SYSTEM
 * dictionary and, for what the queries do not supply, running the rdbinf and rdbprt tools. An
 * object is found by schema and name, and the numeric codes in its row then select its columns,
 * keys and indexes. Read groups rows by their first column into per-schema cache slots that
 * ClearCache drops. From version 100000 on, routine text comes from the dictionary and space names
 * from rdbinf; below that both come from the rdbprt print. Rows are addressed by column position,
 * so a changed select list must be matched where its rows are read.
 */
#include "db/dsymfoware.h"

#include <QRegularExpression>
#include <QSet>

#include "common/krutils.h"
#include "common/sqltext.h"
#include "db/catalogrows.h"
#include "db/rebuildscript.h"
#include "db/reversehelpers.h"
#include "db/symfotool.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "model/source.h"
#include "model/storage.h"
#include "model/trigger.h"
#include "model/view.h"

using namespace Qt::StringLiterals;

namespace {

// Must stay above the queries that append it: globals in one file are initialised in order of
// definition, so a later position would append a string not yet built. The leading blank separates
// it from the condition before it.
const QString kNoLock = u" WITH OPTION LOCK_MODE(NO LOCK)"_s;

// Questions per database and schema; column 0 is the object's name or code.
const QString kTablesSql =
    u"SELECT TRIM(A.TABLE_NAME), C.COMMENT_VALUE, A.DB_CODE, A.SCHEMA_CODE, A.TABLE_CODE "
    u"FROM RDBII_SYSTEM.RDBII_TABLE A LEFT OUTER JOIN RDBII_SYSTEM.RDBII_COMMENT C ON A.DB_CODE = C.DB_CODE "
    u"AND A.SCHEMA_CODE = C.SCHEMA_CODE AND A.TABLE_CODE = C.TABLE_CODE AND C.COMMENT_TYPE = 'TV' "
    u"WHERE A.DB_NAME = ? AND A.SCHEMA_NAME = ?"_s +
    kNoLock;

// In column order: the dictionary gives no order of its own.
const QString kColumnsSql =
    u"SELECT A.TABLE_CODE, TRIM(A.COLUMN_NAME), A.DATA_TYPE, A.CHAR_MAX_LENGTH, A.NUMERIC_PRECISION, "
    u"A.NUMERIC_SCALE, TRIM(A.NULLABLE), A.DEFAULT_VALUE, B.COMMENT_VALUE, A.NUMERIC_RADIX, A.COLUMN_CODE "
    u"FROM RDBII_SYSTEM.RDBII_COLUMN A LEFT OUTER JOIN RDBII_SYSTEM.RDBII_COMMENT B ON A.DB_CODE = B.DB_CODE "
    u"AND A.SCHEMA_CODE = B.SCHEMA_CODE AND A.TABLE_CODE = B.TABLE_CODE AND A.COLUMN_CODE = B.COLUMN_CODE "
    u"AND B.INDEX_DSO_CODE = 0 AND B.COMMENT_TYPE = 'CL' WHERE A.DB_CODE = ? AND A.SCHEMA_CODE = ? "
    u"ORDER BY A.TABLE_CODE, A.COLUMN_CODE"_s +
    kNoLock;

// Usage rows of list type 'U' are narrowed to those whose constraint is a 'PK'. The position
// within the key is not asked for, because ReverseEntity turns the pairs of table and column code
// into a set of flags.
const QString kPrimarySql =
    u"SELECT A.TABLE_CODE, A.COLUMN_CODE FROM RDBII_SYSTEM.RDBII_COLUMN_USAGE A "
    u"WHERE A.DB_CODE = ? AND A.SCHEMA_CODE = ? AND A.LIST_TYPE = 'U' AND A.OBJECT_CODE IN "
    u"(SELECT B.CONSTRAINT_CODE FROM RDBII_SYSTEM.RDBII_CONSTRAINT B WHERE B.DB_CODE = A.DB_CODE "
    u"AND B.SCHEMA_CODE = A.SCHEMA_CODE AND B.TABLE_CODE = A.TABLE_CODE AND B.CONSTRAINT_TYPE = 'PK')"_s +
    kNoLock;

// The outer join keeps indexes that belong to no constraint; their type comes back null, and
// ReverseConstraints then makes them non-unique.
const QString kIndexesSql =
    u"SELECT I.TABLE_CODE, TRIM(I.INDEX_DSO_NAME), C.CONSTRAINT_TYPE, I.INDEX_DSO_CODE "
    u"FROM RDBII_SYSTEM.RDBII_INDEX I LEFT OUTER JOIN RDBII_SYSTEM.RDBII_CONSTRAINT C "
    u"ON I.DB_CODE = C.DB_CODE AND I.SCHEMA_CODE = C.SCHEMA_CODE AND I.CONSTRAINT_CODE = C.CONSTRAINT_CODE "
    u"WHERE I.DB_CODE = ? AND I.SCHEMA_CODE = ?"_s;

// ReverseConstraints appends the columns to each index in the order the rows arrive, so the sort
// by ORDINAL_POSITION is what gives an index its column order.
const QString kIndexColumnsSql =
    u"SELECT B.TABLE_CODE, B.OBJECT_CODE, TRIM(A.COLUMN_NAME) FROM RDBII_SYSTEM.RDBII_COLUMN A "
    u"INNER JOIN RDBII_SYSTEM.RDBII_COLUMN_USAGE B ON A.DB_CODE = B.DB_CODE AND A.SCHEMA_CODE = "
    u"B.OBJ_SCHEMA_CODE "
    u"AND A.TABLE_CODE = B.TABLE_CODE AND A.COLUMN_CODE = B.COLUMN_CODE AND B.LIST_TYPE = 'I' "
    u"WHERE B.DB_CODE = ? AND B.OBJ_SCHEMA_CODE = ? ORDER BY B.TABLE_CODE, B.OBJECT_CODE, B.ORDINAL_POSITION"_s;

// The conditions on B in the WHERE clause drop descriptions without a matching table row, in spite
// of the outer join. Columns 3 to 5 carry the codes with which ReverseView looks up the view's
// columns.
const QString kViewsSql =
    u"SELECT TRIM(B.TABLE_NAME), A.DESC_VALUE, C.COMMENT_VALUE, A.DB_CODE, A.SCHEMA_CODE, A.OBJECT_CODE "
    u"FROM RDBII_SYSTEM.RDBII_DESCRIPTION A LEFT OUTER JOIN RDBII_SYSTEM.RDBII_TABLE B ON A.DB_CODE = "
    u"B.DB_CODE "
    u"AND A.SCHEMA_CODE = B.SCHEMA_CODE AND A.OBJECT_CODE = B.TABLE_CODE "
    u"LEFT OUTER JOIN RDBII_SYSTEM.RDBII_COMMENT C ON A.DB_CODE = C.DB_CODE AND A.SCHEMA_CODE = "
    u"C.SCHEMA_CODE "
    u"AND A.OBJECT_CODE = C.TABLE_CODE AND C.COMMENT_TYPE = 'TV' "
    u"WHERE A.DESC_TYPE = 'V' AND B.DB_NAME = ? AND B.SCHEMA_NAME = ?"_s +
    kNoLock;

// The table name is selected twice on purpose: column 0 is the key Read groups by, column 6 goes
// into the ON clause. Columns 11 to 13 are the three parameters of kTriggerColumnsSql, in that
// order.
const QString kTriggersSql =
    u"SELECT TRIM(EVENT_OBJ_TBL_NAME), TRIM(TRIG_SCHEMA_NAME), TRIM(TRIG_NAME), TRIM(COND_TIMING), "
    u"TRIM(EVENT_MANIPURATION), TRIM(EVENT_OBJ_SCH_NAME), TRIM(EVENT_OBJ_TBL_NAME), ACTION_STMT_LIST, "
    u"TRIM(COND_REF_OLD_TABLE) REF_OLD, TRIM(COND_REF_NEW_TABLE) REF_NEW, TRIM(COL_LIST_IS_IMPLCT) IMPLCT, "
    u"TRIG_DB_CODE, TRIG_SCHEMA_CODE, TRIG_CODE FROM RDBII_SYSTEM.RDBII_TRIGGER "
    u"WHERE TRIG_DB_NAME = ? AND EVENT_OBJ_SCH_NAME = ?"_s;

// Run once for a trigger that names its columns, with the database, schema and trigger codes bound
// in that order.
const QString kTriggerColumnsSql =
    u"SELECT C.COLUMN_NAME FROM RDBII_SYSTEM.RDBII_COLUMN C, RDBII_SYSTEM.RDBII_TRIG_COLUMNS T "
    u"WHERE C.DB_CODE = T.TRIG_DB_CODE AND C.SCHEMA_CODE = T.TRIG_SCHEMA_CODE "
    u"AND C.TABLE_CODE = T.EVENT_OBJ_TBL_CODE AND C.COLUMN_CODE = T.EVENT_OBJ_COL_CODE "
    u"AND T.TRIG_DB_CODE = ? AND T.TRIG_SCHEMA_CODE = ? AND T.TRIG_CODE = ?"_s;

// The test on D.DESC_TYPE removes procedures that have no description row, so ReverseSource sees
// such a procedure as not found.
const QString kProceduresSql =
    u"SELECT TRIM(P.PROCEDURE_NAME), D.DESC_VALUE FROM RDBII_SYSTEM.RDBII_PROC P "
    u"LEFT OUTER JOIN RDBII_SYSTEM.RDBII_DESCRIPTION D ON P.DB_CODE = D.DB_CODE AND P.SCHEMA_CODE = "
    u"D.SCHEMA_CODE "
    u"AND D.OBJECT_CODE = P.PROCEDURE_CODE WHERE D.DESC_TYPE = 'P' AND P.DB_NAME = ? AND P.SCHEMA_NAME = ?"_s +
    kNoLock;

// Gives one row per parameter, with the routine name, library path and comment repeated, so
// ReverseSource takes those from the first row. A function without parameters still yields a row,
// with nulls in columns 3 to 8. The sort by ORDINAL_POSITION sets the order of the parameter list.
const QString kFunctionsSql =
    u"SELECT TRIM(A.PROCEDURE_NAME), A.ROUTINE_NAME, A.LIBRARY_PATH, B.COLUMN_TYPE, B.DATA_TYPE, B.NULLABLE, "
    u"B.CHAR_MAX_LENGTH, B.NUMERIC_PRECISION, B.NUMERIC_SCALE, C.COMMENT_VALUE FROM "
    u"RDBII_SYSTEM.RDBII_PROC_EX A "
    u"LEFT OUTER JOIN RDBII_SYSTEM.RDBII_PROC_COL B ON A.PROCEDURE_CODE = B.PROCEDURE_CODE "
    u"LEFT OUTER JOIN RDBII_SYSTEM.RDBII_COMMENT C ON A.DB_CODE = C.DB_CODE AND A.SCHEMA_CODE = "
    u"C.SCHEMA_CODE "
    u"AND A.PROCEDURE_CODE = C.TABLE_CODE WHERE A.PROCEDURE_TYPE = 2 AND TRIM(A.DB_NAME) = ? "
    u"AND A.SCHEMA_NAME = ? ORDER BY A.PROCEDURE_NAME, B.ORDINAL_POSITION"_s +
    kNoLock;

// Asks for the whole database rather than one schema, which is why the result is held in m_dsi and
// not in a schema's cache.
const QString kDsiSql =
    u"SELECT TRIM(TABLE_NAME), NAME FROM RDBII_SYSTEM.RDBII_DSI_STATUS WHERE DB_NAME = ?"_s;

// Codes serve as hash keys in text form, so 12 becomes "12". Storing and looking up must both go
// through this conversion, or the keys would not meet.
QString Code(const QVariantList &row, int i)
{
    return QString::number(RowInt(row, i));
}

QString CodeKey(const QVariantList &row, int i)
{
    return Code(row, i);
}

// Pairs a dictionary type code with its SQL name. Plain UTF-16 pointers keep the table constexpr.
struct TypeName
{
    const char16_t *code;
    const char16_t *type;
};
// The interval code IT is left out because its name depends on the radix and precision;
// SymfoDataType builds it separately.
constexpr TypeName kTypes[] = {
    {u"CH", u"CHAR"},          {u"CV", u"CHAR VARYING"},     {u"CN", u"NCHAR"},
    {u"NV", u"NCHAR VARYING"}, {u"NU", u"NUMERIC"},          {u"DE", u"DECIMAL"},
    {u"IN", u"INTEGER"},       {u"SI", u"SMALLINT"},         {u"FL", u"FLOAT"},
    {u"RE", u"REAL"},          {u"DP", u"DOUBLE PRECISION"}, {u"DT", u"DATE"},
    {u"TI", u"TIME"},          {u"TM", u"TIMESTAMP"},        {u"BL", u"BLOB"},
};

// Compares exact spellings, so the type tables of SymfoDataType and SymfoFunctionText have to
// write these four names the same way.
bool IsCharType(const QString &t)
{
    return t == u"CHAR" || t == u"CHAR VARYING" || t == u"NCHAR" || t == u"NCHAR VARYING";
}

// Interval types with a range, such as INTERVAL DAY(2) TO HOUR, are not listed: their precision is
// already part of the name.
bool IsSingleFieldLength(const QString &t)
{
    static const QStringList types = {u"FLOAT"_s,          u"INTERVAL YEAR"_s, u"INTERVAL MONTH"_s,
                                      u"INTERVAL DAY"_s,   u"INTERVAL HOUR"_s, u"INTERVAL MINUTE"_s,
                                      u"INTERVAL SECOND"_s};
    return types.contains(t);
}

QStringList SplitLines(const QString &text)
{
    // The two-character break stands first in the pattern; otherwise a CR LF pair would match as
    // two breaks and leave an empty line between.
    static const QRegularExpression breaks(u"\r\n|\n|\r"_s);
    return text.split(breaks);
}

// Takes the list by value, so the caller's lines stay as they were. Leading blanks are kept, which
// preserves the indentation of routine text.
QStringList RightTrimmed(QStringList lines)
{
    for (QString &l : lines) {
        qsizetype n = l.size();
        while (n > 0 && l.at(n - 1).isSpace())
            --n;
        l.truncate(n);
    }
    return lines;
}

QString DefinitionFailedText()
{
    return u"定義情報を読み込めませんでした。"_s;
}

// The text from a position (1-based) of a line, trimmed.
QString From(const QString &line, int pos)
{
    return line.mid(pos - 1).trimmed();
}

} // namespace

// Looks the code up in kTypes first and builds interval names from the radix. For IT, radix 2
// gives INTERVAL MONTH, while radix 8 with precision 2 picks ranged entry 1 and gives INTERVAL
// DAY(2) TO HOUR. An unknown code gives an empty string.
QString SymfoDataType(const QString &code, const QVariant &radix, const QVariant &precision)
{
    for (const TypeName &t : kTypes)
        if (code == QStringView(t.code))
            return QString::fromUtf16(t.type);
    if (code != u"IT")
        return {};
    const QString p = precision.isNull() ? QString() : precision.toString();
    static const char16_t *const single[] = {u" YEAR", u" MONTH", u" DAY", u" HOUR", u" MINUTE", u" SECOND"};
    static const std::pair<const char16_t *, const char16_t *> ranged[] = {
        {u" YEAR(", u") TO MONTH"},   {u" DAY(", u") TO HOUR"},    {u" DAY(", u") TO MINUTE"},
        {u" DAY(", u") TO SECOND"},   {u" HOUR(", u") TO MINUTE"}, {u" HOUR(", u") TO SECOND"},
        {u" MINUTE(", u") TO SECOND"}};
    bool ok = false;
    // A null or non-numeric radix leaves ok false, so both range tests fail and the plain word
    // INTERVAL is returned.
    const int r = radix.isNull() ? 0 : radix.toString().trimmed().toInt(&ok);
    if (ok && r >= 1 && r <= 6)
        return u"INTERVAL"_s + QString::fromUtf16(single[r - 1]);
    if (ok && r >= 7 && r <= 13)
        return u"INTERVAL"_s + QString::fromUtf16(ranged[r - 7].first) + p +
               QString::fromUtf16(ranged[r - 7].second);
    return u"INTERVAL"_s;
}

// Writes the outputs just for types that carry a length, and for numbers and single-field types
// just when the dictionary value is not null. In the other cases the caller's values survive, so
// both must be initialised before the call.
void SymfoLength(const QString &type, const QVariant &charLength, const QVariant &precision,
                 const QVariant &scale, int &dataLength, int &dataScale)
{
    if (IsCharType(type)) {
        dataLength = charLength.toInt();
        dataScale = 0;
    } else if (type == u"NUMERIC" || type == u"DECIMAL") {
        if (!precision.isNull()) {
            dataLength = precision.toInt();
            dataScale = scale.isNull() ? 0 : scale.toInt();
        }
    } else if (IsSingleFieldLength(type)) {
        if (!scale.isNull())
            dataLength = scale.toInt();
    }
}

// Builds the type as it is written in a column definition: DECIMAL with precision 10 and scale 2
// gives DECIMAL(10,2), and with scale 0 gives DECIMAL(10).
QString SymfoTypeText(const QString &code, const QVariant &radix, const QVariant &charLength,
                      const QVariant &precision, const QVariant &scale)
{
    const QString type = SymfoDataType(code, radix, precision);
    int length = 0;
    int dscale = 0;
    SymfoLength(type, charLength, precision, scale, length, dscale);
    // The length is still the initial 0 for types such as DATE, or where the dictionary gave null,
    // and then no parentheses are written.
    if (length == 0)
        return type;
    return dscale == 0 ? u"%1(%2)"_s.arg(type).arg(length) : u"%1(%2,%3)"_s.arg(type).arg(length).arg(dscale);
}

// Takes the second token of each line that mentions DBspace. A line reading DBspace : "My Space"
// splits into DBspace and the quoted name, and yields My Space without its quotes.
QStringList ExtractDBSpaceNames(const QStringList &lines)
{
    // Tokens at ":" and runs of blanks and control characters; a token in
    // double quotes keeps them.
    static const QRegularExpression token(u"\"[^\"]*\"|[^:\\s\\x00-\\x1F\"]+"_s);
    QStringList out;
    QSet<QString> seen;
    for (const QString &line : lines) {
        const QString t = line.trimmed();
        if (!t.contains(u"DBspace"_s))
            continue;
        QStringList tokens;
        for (auto it = token.globalMatch(t); it.hasNext();)
            tokens << it.next().captured();
        // A line with the word alone names no space.
        if (tokens.size() < 2)
            continue;
        QString name = tokens.at(1).trimmed();
        if (name.startsWith(u'"') && name.endsWith(u'"') && name.size() >= 2)
            name = name.mid(1, name.size() - 2);
        // Names are compared in upper case, but the spelling met first is the one returned.
        if (!seen.contains(name.toUpper())) {
            seen.insert(name.toUpper());
            out << name;
        }
    }
    return out;
}

// Collects the lines under the space heading, up to the first empty line. The heading is matched
// on its first 35 characters, which is the length of the marker, so text after it does not matter.
QStringList DefinitionDBSpaces(const QStringList &lines)
{
    QStringList out;
    const QString marker = u"Stand by Database space information"_s;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines.at(i).trimmed().left(35) != marker)
            continue;
        for (qsizetype j = i + 1; j < lines.size() - 1; ++j) {
            const QString t = lines.at(j).trimmed();
            if (t.isEmpty())
                break;
            // The column header of the block starts with No. and is not an entry. Entries are
            // returned whole, with their number; DatabaseSpaces strips that.
            if (!t.startsWith(u"No."))
                out << t;
        }
    }
    return out;
}

// Turns an rdbprt print into source lines. A procedure's text is cut out between two marker lines,
// whereas a function has no text in the print and its CREATE FUNCTION statement is put together
// from the labelled fields. A print that reports an abnormal end raises an error before anything
// is read from it.
QStringList ParseCommandSource(const QStringList &Source, const QString &ASchema, const QString &AName,
                               int AType)
{
    for (const QString &line : Source)
        if (line.contains(u"rdbprtが異常終了しました"_s))
            throw EkrError(DefinitionFailedText());
    if (AType == kObjTypeProcedure) {
        qsizetype start = -1;
        qsizetype end = -1;
        // The first occurrence of each marker counts, and the marker lines themselves are left
        // out. With the markers at indexes 3 and 9, start is 4 and end is 8, so five lines are
        // taken.
        for (qsizetype i = 0; i < Source.size(); ++i) {
            if (start < 0 && Source.at(i).contains(u"Routine text information"_s))
                start = i + 1;
            if (end < 0 && Source.at(i).contains(u"rdbprtが正常終了しました"_s))
                end = i - 1;
        }
        // Without its markers the print is no routine text: the tool's
        // report must not become the procedure.
        if (start <= 0 || end <= 0)
            throw EkrDBError(SourceNotFoundText(AName));
        // If the closing marker comes before the opening one, the text is empty and the error
        // below is raised.
        QString text = end < start ? QString() : Source.mid(start, end - start + 1).join(u"\r\n"_s);
        text = TrimBlank(text);
        if (text.isEmpty())
            throw EkrError(DefinitionFailedText());
        // The print keeps the routine's own lines; only a one-line text is broken up.
        if (!text.contains(u'\n'))
            BreakDDLLines(text);
        return SplitLines(text);
    }
    struct Pair
    {
        QString mode, type;
    };
    QList<Pair> pairs;
    QString comment, language, symbol, library;
    bool inComment = false;
    // A mode line opens a new parameter and the type line after it completes that one; a type line
    // before any mode is ignored. Values start right behind the dots: a parameter label fills 25
    // characters, so its value begins at position 26, and the shorter labels fill 20, so theirs
    // begins at 21.
    for (const QString &line : Source) {
        if (line.contains(u"    Parameter mode ......"_s))
            pairs << Pair{From(line, 26), QString()};
        else if (line.contains(u"    Parameter type ......"_s) && !pairs.isEmpty())
            pairs.last().type = From(line, 26);
        // The comment's value stands on the line after its label, so the flag carries over to the
        // next pass of the loop, which takes that line and clears it.
        if (line.contains(u"  Comment"_s)) {
            inComment = true;
            continue;
        }
        if (inComment) {
            comment = line.trimmed();
            inComment = false;
        }
        if (line.contains(u"    Language  ......"_s))
            language = From(line, 21);
        else if (line.contains(u"    Symbol    ......"_s))
            symbol = From(line, 21);
        else if (line.contains(u"    Library   ......"_s))
            library = From(line, 21);
    }
    QStringList out = {u"CREATE FUNCTION "_s + ASchema + u'.' + AName + u" ("_s};
    bool first = true;
    for (const Pair &p : std::as_const(pairs)) {
        // The return value is printed as one more parameter with mode RETURN. Its line also closes
        // the parameter list.
        if (p.mode == u"RETURN") {
            out << u")RETURNS "_s + p.type;
        } else {
            out << (first ? u"  "_s : u" ,"_s) + p.mode + u"  "_s + p.type;
            first = false;
        }
    }
    // The comment is a literal: a quote in it must not end the statement.
    out << u"COMMENT  "_s + QuoteSQLStr(comment) << u"LANGUAGE "_s + language
        << u"NAME     "_s + QuoteSQLStr(symbol) << u"LIBRARY  "_s + QuoteSQLStr(library);
    return out;
}

// OLD and NEW are the default names, in any letter case, and are left out. Old name O with new
// name NEW gives "REFERENCING OLD AS O" and a line break; with both at their defaults the result
// is empty and the trigger text gets no such line.
QString ReferencingClause(const QString &OldName, const QString &NewName)
{
    QString r;
    if (OldName.compare(u"OLD"_s, Qt::CaseInsensitive) != 0)
        r += u" OLD AS "_s + OldName;
    if (NewName.compare(u"NEW"_s, Qt::CaseInsensitive) != 0)
        r += u" NEW AS "_s + NewName;
    if (!r.isEmpty())
        r = u"REFERENCING"_s + r + u"\r\n"_s;
    return r;
}

// Builds the CREATE FUNCTION statement from dictionary rows, for versions where no print is
// parsed. Parameters are joined into one list, while the entry with mode 5 supplies the RETURNS
// clause instead.
QStringList SymfoFunctionText(const QString &ASchema, const QString &AName,
                              const QList<TkrSymfoParam> &params, const QString &routine,
                              const QString &library, const QString &comment)
{
    static const QHash<int, QString> modes = {
        {1, u"IN"_s}, {2, u"INOUT"_s}, {4, u"OUT"_s}, {5, u"RETURNS"_s}};
    static const QHash<int, QString> types = {{1, u"CHAR"_s},
                                              {2, u"CHAR VARYING"_s},
                                              {3, u"BLOB"_s},
                                              {4, u"NCHAR"_s},
                                              {5, u"NCHAR VARYING"_s},
                                              {6, u"INT"_s},
                                              {7, u"SMALLINT"_s},
                                              {8, u"NUMERIC"_s},
                                              {9, u"DECIMAL"_s},
                                              {10, u"FLOAT"_s},
                                              {11, u"DOUBLE PRECISION"_s},
                                              {12, u"REAL"_s},
                                              {13, u"TIMESTAMP"_s},
                                              {14, u"DATE"_s},
                                              {15, u"TIME"_s},
                                              {16, u"INTERVAL"_s}};
    QString mode, type, result, list;
    int modeCode = 0;
    for (const TkrSymfoParam &p : params) {
        // An unknown code keeps the word of the entry before.
        if (modes.contains(p.mode)) {
            mode = modes.value(p.mode);
            modeCode = p.mode;
        }
        if (types.contains(p.type))
            type = types.value(p.type);
        QString suffix;
        if (IsCharType(type))
            suffix = u'(' + p.length + u')';
        else if (type == u"NUMERIC" || type == u"DECIMAL") {
            // A scale is written just together with a precision: 10 and 2 give (10, 2), 10 alone
            // gives (10), and a scale alone gives no suffix.
            if (!p.precision.isEmpty() && !p.scale.isEmpty())
                suffix = u'(' + p.precision + u", "_s + p.scale + u')';
            else if (!p.precision.isEmpty())
                suffix = u'(' + p.precision + u')';
        } else if ((type == u"FLOAT" || type == u"INTERVAL") && !p.precision.isEmpty())
            suffix = u'(' + p.precision + u')';
        // Tests modeCode rather than p.mode, so an entry with an unknown mode that follows the
        // return entry is treated as a return entry too.
        if (modeCode == 5) {
            result = type + suffix;
            continue;
        }
        list += (list.isEmpty() ? mode : u", "_s + mode) + u' ' + type + suffix;
        if (!p.nullable)
            list += u" NOT NULL"_s;
    }
    QStringList out = {u"CREATE FUNCTION "_s + ASchema + u'.' + AName + u" ("_s + list + u')',
                       u"RETURNS  "_s + result};
    if (!comment.isEmpty())
        out << u"COMMENT  "_s + QuoteSQLStr(comment);
    out << u"LANGUAGE C"_s << u"NAME     "_s + QuoteSQLStr(routine) << u"LIBRARY  "_s + QuoteSQLStr(library);
    return out;
}

TdmSymfoware::TdmSymfoware()
    : TkrOdbcLogonModule(TkrCatalogueSlot::Symfoware, u"Symfoware"_s)
{
}

TdmSymfoware::~TdmSymfoware() = default;

// Drops both the per-schema results and the database-wide DSI list. References obtained from Read
// or TableRows must not be used after this call.
void TdmSymfoware::ClearCache()
{
    m_cache.clear();
    m_dsi = {};
}

QString TdmSymfoware::ConnectedText(const TkrDbConnectParams &) const
{
    // Passing both names to a single arg call replaces the markers in one pass, so a percent sign
    // followed by a digit in the user name is not replaced again.
    return u"%1 @ %2 に接続"_s.arg(UserName, DataBaseName);
}

// Derives the version from which dictionary objects exist, since no version number is queried.
// RDBII_TABLE_EX lifts the level from 90000 to 100000, and RDBII_LOGMNG lifts it to 110000. Each
// further question is asked just when the one before has raised the level. IsSymfoLE is set here
// as a side effect and is reset first, so a new connection does not inherit it.
int TdmSymfoware::GetDBVersion(int)
{
    IsSymfoLE = false;
    auto count = [this](const QString &sql) {
        auto q = Open(sql);
        return q->next() ? q->value(0).toLongLong() : 0;
    };
    try {
        int level = count(u"SELECT COUNT(*) TABLE_COUNT FROM RDBII_SYSTEM.RDBII_TABLE "
                          u"WHERE TRIM(TABLE_NAME) = 'RDBII_TABLE_EX'"_s) != 0
                        ? 100000
                        : 90000;
        if (level == 100000 &&
            count(u"SELECT COUNT(*) TABLE_COUNT FROM RDBII_SYSTEM.RDBII_TABLE "
                  u"WHERE DB_NAME = 'RDBII_DICTIONARY' AND TRIM(TABLE_NAME) = 'RDBII_LOGMNG'"_s) != 0)
            level = 110000;
        // A database that looks like 110000 but lacks this parameter is taken as the light edition
        // and counted as level 100000.
        if (level == 110000 && count(u"SELECT COUNT(*) TABLE_COUNT FROM RDBII_SYSTEM.RDBII_SYS_PRM "
                                     u"WHERE PARAMETER_NAME = 'CHOOSE_TID_UNION'"_s) == 0) {
            level = 100000;
            IsSymfoLE = true;
        }
        return level;
    } catch (const EkrError &) {
        // A failed question does not reach the caller as an error. The value returned lies above
        // the 100000 limit tested elsewhere, so it counts as a recent version there.
        return 999999;
    }
}

// Returns schema names, not login names: the rest of the module addresses objects by schema.
void TdmSymfoware::GetUsers(QStringList &S)
{
    S.clear();
    auto q = Open(u"SELECT TRIM(SCHEMA_NAME) FROM RDBII_SYSTEM.RDBII_SCHEMA WHERE DB_NAME = ? ORDER BY 1"_s,
                  {DataBaseName});
    while (q->next())
        S << q->value(0).toString().trimmed();
}

// Lists tables, views, procedures and functions in that order, sorted by name within each kind.
// Names are trimmed, as the reverse methods look them up among trimmed names.
QList<TkrDbObjectRef> TdmSymfoware::ListObjects(const QString &ASchema)
{
    QList<TkrDbObjectRef> out;
    auto append = [&](const QString &sql, TkrDbObjectRef::Kind kind) {
        auto q = Open(sql, {DataBaseName, ASchema});
        while (q->next())
            out << TkrDbObjectRef{kind, ASchema, q->value(0).toString().trimmed(), 0};
    };
    append(u"SELECT TRIM(TABLE_NAME) FROM RDBII_SYSTEM.RDBII_TABLE WHERE DB_NAME = ? AND SCHEMA_NAME = ? "
           u"AND TABLE_TYPE = 'BT' ORDER BY 1"_s,
           TkrDbObjectRef::Table);
    append(u"SELECT TRIM(TABLE_NAME) FROM RDBII_SYSTEM.RDBII_TABLE WHERE DB_NAME = ? AND SCHEMA_NAME = ? "
           u"AND TABLE_TYPE = 'VW' ORDER BY 1"_s,
           TkrDbObjectRef::View);
    append(u"SELECT TRIM(PROCEDURE_NAME) FROM RDBII_SYSTEM.RDBII_PROC WHERE DB_NAME = ? AND SCHEMA_NAME = ? "
           u"ORDER BY 1"_s,
           TkrDbObjectRef::Procedure);
    append(u"SELECT TRIM(PROCEDURE_NAME) FROM RDBII_SYSTEM.RDBII_PROC_EX WHERE TRIM(DB_NAME) = ? "
           u"AND SCHEMA_NAME = ? AND PROCEDURE_TYPE = 2 ORDER BY 1"_s,
           TkrDbObjectRef::Function);
    return out;
}

// Runs the query for one cache slot and groups its rows by column 0. The query must therefore put
// the table or object it is looked up by in the first column.
const TdmSymfoware::Rows &TdmSymfoware::Read(Kind &kind, const QString &sql, const TkrDbParams &params)
{
    return ReadOnce(kind, [&] {
        auto q = Open(sql, params);
        Rows rows;
        while (q->next()) {
            Row row = ReadCatalogueRow(*q);
            // A text value in column 0 is used as a name, anything else as a code turned into
            // text, so one method serves both kinds of query. The key is worked out before append
            // takes over the row, so moving the row does not disturb it.
            rows[row.value(0).typeId() == QMetaType::QString ? RowText(row, 0) : CodeKey(row, 0)].append(
                std::move(row));
        }
        return rows;
    });
}

// Returns a reference, to the cached list or to a shared empty one, so a missing table costs no
// exception here; ReverseEntity raises the error.
const QList<TdmSymfoware::Row> &TdmSymfoware::TableRows(const QString &schema, const QString &name)
{
    static const QList<Row> none;
    const Rows &rows = Read(Cache(schema).tables, kTablesSql, {DataBaseName, schema});
    const auto it = rows.constFind(name);
    return it == rows.constEnd() ? none : *it;
}

// Reads the columns of the whole schema and returns them keyed by table code. Of the row passed
// in, positions 2 and 3 are used, the database and schema codes.
const TdmSymfoware::Rows &TdmSymfoware::Columns(const QString &schema, const Row &table)
{
    return Read(Cache(schema).columns, kColumnsSql, {RowInt(table, 2), RowInt(table, 3)});
}

// Finds the spaces a table is stored in by running a tool and parsing its output. From version
// 100000 on, rdbinf is asked about each DSI of the table; below that, one rdbprt print of the
// table's definition is read. For a remote database or the light edition no tool is run and the
// list is empty.
QStringList TdmSymfoware::DatabaseSpaces(const TkrModelInstance &AModel, const QString &ASchema,
                                         const QString &AName)
{
    const TkrDBOption &o = AModel.DBOption;
    const bool runTools = !o.IsRemote && !o.IsSymfoLE;
    QStringList spaces;
    if (o.DBVersion >= 100000) {
        const Rows &dsis = ReadOnce(m_dsi, [&] {
            Rows rows;
            auto q = Open(kDsiSql, {DataBaseName});
            while (q->next()) {
                Row row = ReadCatalogueRow(*q);
                rows[RowText(row, 0)].append(std::move(row));
            }
            return rows;
        });
        // ExtractDBSpaceNames removes duplicates within one output; this set does so across the
        // DSIs, since several may share a space.
        QSet<QString> seen;
        for (const Row &dsi : dsis.value(AName)) {
            const QString cmd = u"rdbinf -i "_s + DataBaseName + u'.' + RowText(dsi, 1).trimmed();
            if (!runTools)
                continue;
            QStringList lines;
            // A DSI whose command fails is passed over, and the others still contribute their
            // spaces.
            if (!ExecCommand(cmd, lines, true))
                continue;
            for (const QString &name : ExtractDBSpaceNames(lines))
                if (!seen.contains(name.toUpper())) {
                    seen.insert(name.toUpper());
                    spaces << name;
                }
        }
    } else {
        const QString file =
            CreateParamFile(AName + u".rdbprt"_s, u"TABLE ("_s + ASchema + u'.' + AName + u')');
        if (runTools) {
            QStringList lines;
            ExecCommand(u"rdbprt -d "_s + DataBaseName + u" -m DEF -f "_s + file, lines, true);
            // A block line holds the space's number, then its name.
            for (const QString &line : DefinitionDBSpaces(lines)) {
                // An entry such as "1 SPACE1" gives SPACE1; an entry without a blank is taken
                // whole.
                const qsizetype blank = line.indexOf(u' ');
                spaces << (blank < 0 ? line : line.mid(blank).trimmed());
            }
        }
    }
    return spaces;
}

// Builds an entity from the table row, then its storage, key flags and columns, then indexes and
// triggers. The columns must exist before ReverseConstraints runs, because it finds them by name.
TkrEntityInstance *TdmSymfoware::ReverseEntity(TkrModelInstance *AModel, const QString &ASchema,
                                               const QString &AName, qint64 ADBMapID, const QString &ADBNm)
{
    const QList<Row> &tables = TableRows(ASchema, AName);
    if (tables.isEmpty())
        throw EkrDBError(EntityNotFoundText(ASchema, AName));
    const Row table = tables.first();
    auto *E = NewReversedEntity(*AModel, ASchema, AName, RowText(table, 1), ADBMapID);
    // Set up before the next query, which may throw while the entity is still incomplete. The
    // guard is handed on to KeepReversedEntity at the end.
    TkrPartialObjectGuard guard(E);

    const QStringList spaces = DatabaseSpaces(*AModel, ASchema, AName);
    E->Storage().SetStorageType(stDefault);
    if (!spaces.isEmpty())
        E->Storage().SetDBSP(spaces.first());

    SchemaCache &c = Cache(ASchema);
    QSet<QString> keyColumns;
    // Key columns are gathered as codes first, so that each attribute can be flagged while the
    // column loop runs.
    for (const Row &r :
         Read(c.primary, kPrimarySql, {RowInt(table, 2), RowInt(table, 3)}).value(Code(table, 4)))
        keyColumns.insert(Code(r, 1));
    for (const Row &row : Columns(ASchema, table).value(Code(table, 4))) {
        TkrAttribute *a = NewReversedAttribute(*AModel, E, RowText(row, 1), RowText(row, 8));
        const QString type = SymfoDataType(RowText(row, 2), row.value(9), row.value(4));
        a->SetDataType(type);
        // Read after SetDataType and passed on as starting values, because SymfoLength leaves them
        // alone for types without a length.
        int length = a->DataLength();
        int scale = a->DataScale();
        SymfoLength(type, row.value(3), row.value(4), row.value(5), length, scale);
        a->SetDataLength(length);
        a->SetDataScale(scale);
        a->SetNotNull(RowText(row, 6).trimmed() == u"NO");
        a->SetDefaultValue(RowText(row, 7));
        a->SetIsPrimaryKey(keyColumns.contains(Code(row, 10)));
    }
    Hook(u"entity-columns"_s);
    ReverseConstraints(AModel, E, table);
    if (DbProgramState().flgTrgReverse)
        ReverseTriggers(AModel, E, ADBMapID);
    return KeepReversedEntity(*AModel, E, guard, ADBNm, ASchema, AName);
}

// Adds the indexes to an entity whose attributes and key flags are already in place. An index of
// type PK goes into the entity's existing primary key object; the others become new TkrIndex
// objects.
void TdmSymfoware::ReverseConstraints(TkrModelInstance *AModel, TkrEntityInstance *AEntity, const Row &table)
{
    SchemaCache &c = Cache(AEntity->Schema());
    const TkrDbParams codes{RowInt(table, 2), RowInt(table, 3)};
    QHash<QString, TkrAttribute *> byColumn; // exact names, first of each
    for (TkrAttribute *a : AEntity->Attributes())
        if (!byColumn.contains(a->ColumnName()))
            byColumn.insert(a->ColumnName(), a);
    // The rows cover the whole table, already sorted by index and position, so appending them one
    // by one keeps the column order within an index.
    QHash<QString, QStringList> indexCols; // index code -> columns in order
    for (const Row &r : Read(c.indexColumns, kIndexColumnsSql, codes).value(Code(table, 4)))
        indexCols[Code(r, 1)] << RowText(r, 2);
    for (const Row &row : Read(c.indexes, kIndexesSql, codes).value(Code(table, 4))) {
        const QString name = RowText(row, 1);
        const bool primary = RowText(row, 2).trimmed() == u"PK";
        // The primary key object may already hold descending marks, so they are cleared below
        // before new ones are added.
        TkrIndex *x = primary ? AEntity->PrimaryKey() : new TkrIndex(AEntity, AModel->MaxID());
        x->SetName(name);
        x->SetPhysicalName(name);
        x->IsDescending().clear();
        if (!primary)
            x->SetIndexType(RowText(row, 2).trimmed() == u"UK" ? itUniqueC : itNonUnique);
        // A column name with no matching attribute is skipped together with its mark, so for a new
        // index the marks and the columns stay equal in number.
        for (const QString &col : indexCols.value(Code(row, 3))) {
            TkrAttribute *a = byColumn.value(col);
            if (a == nullptr)
                continue;
            // The key's columns come from the attributes' key flags.
            if (!primary)
                x->Columns().Add(a);
            x->IsDescending() << u"0"_s;
        }
    }
}

// Rebuilds each trigger's CREATE TRIGGER statement from the dictionary fields, clause by clause:
// timing and event, column list, table, REFERENCING, FOR EACH ROW and then the stored action.
void TdmSymfoware::ReverseTriggers(TkrModelInstance *AModel, TkrEntityInstance *AEntity, qint64 ADBMapID)
{
    const QString schema = AEntity->Schema();
    for (const Row &row :
         Read(Cache(schema).triggers, kTriggersSql, {DataBaseName, schema}).value(AEntity->PhysicalName())) {
        auto *t = new TkrTrigger(AEntity, AModel->MaxID());
        t->Setschema(RowText(row, 1));
        t->SetName(RowText(row, 2));
        t->SetDBMappingID(ADBMapID);
        QString T = u"CREATE TRIGGER "_s + RowText(row, 1) + u'.' + RowText(row, 2) + u"\r\n"_s;
        T += RowText(row, 3) + u' ' + RowText(row, 4) + u"\r\n"_s;
        // NO means the trigger names its columns explicitly. They are fetched and written as a
        // list, so columns A and B give "OF A,B".
        if (RowText(row, 10).compare(u"NO"_s, Qt::CaseInsensitive) == 0) {
            QString cols;
            auto q = Open(kTriggerColumnsSql, {RowInt(row, 11), RowInt(row, 12), RowInt(row, 13)});
            while (q->next())
                cols += (cols.isEmpty() ? u"OF "_s : u","_s) + q->value(0).toString();
            if (!cols.isEmpty())
                T += cols + u"\r\n"_s;
        }
        T += u"ON "_s + RowText(row, 5) + u'.' + RowText(row, 6) + u"\r\n"_s;
        T += ReferencingClause(RowText(row, 8), RowText(row, 9));
        T += u"FOR EACH ROW\r\n"_s;
        T += RowText(row, 7);
        t->SetDDL(SplitLines(T));
    }
}

// Creates the view with its SELECT text and its column names and comments. Columns come from the
// same per-schema result that tables use, found by the view's object code.
TkrViewInstance *TdmSymfoware::ReverseView(TkrModelInstance *AModel, const QString &ASchema,
                                           const QString &AName, qint64 ADBMapID, const QString &ADBNm)
{
    const QList<Row> rows = Read(Cache(ASchema).views, kViewsSql, {DataBaseName, ASchema}).value(AName);
    if (rows.isEmpty())
        throw EkrDBError(ViewNotFoundText(ASchema, AName));
    auto *V = NewReversedView(*AModel, ASchema, AName, RowText(rows.first(), 2), ADBMapID);
    TkrPartialObjectGuard guard(V);
    QString text;
    // The definition can be spread over several rows, so the pieces are joined without a separator
    // before ViewSelectPart sees the text.
    for (const Row &row : rows)
        text += RowText(row, 1);
    V->SetDDL(ViewSelectPart(text));
    // Columns expects a table row, so the view's database and schema codes are put at positions 2
    // and 3, where it reads them.
    const Row codes = {QVariant(), QVariant(), RowInt(rows.first(), 3), RowInt(rows.first(), 4)};
    for (const Row &row : Columns(ASchema, codes).value(Code(rows.first(), 5)))
        AddReversedViewColumn(*AModel, V, RowText(row, 1), RowText(row, 8));
    return KeepReversedView(*AModel, V, guard, ADBNm, ASchema, AName);
}

// No query here asks for foreign keys, so relations are left to InferRelations.
void TdmSymfoware::ReverseRelation(TkrModelInstance *AModel)
{
    InferRelations(*AModel);
}

// Gets the lines of a procedure or function and wraps them in a TkrSource; any other type raises
// the not-found error. The source object is created after the text has been checked, so a failure
// leaves nothing half-built in the model.
TkrSource *TdmSymfoware::ReverseSource(TkrModelInstance *AModel, const QString &ASchema, const QString &AName,
                                       int AType, qint64 ADBMapID, qint64)
{
    if (AType != kObjTypeProcedure && AType != kObjTypeFunction)
        throw EkrDBError(SourceNotFoundText(AName));
    const TkrDBOption &o = AModel->DBOption;
    const bool procedure = AType == kObjTypeProcedure;
    QStringList lines;
    // From this version on the dictionary supplies the text. Below it rdbprt must be run, which is
    // not done for a remote database, so there the call ends in the not-found error.
    if (o.DBVersion >= 100000) {
        SchemaCache &c = Cache(ASchema);
        if (procedure) {
            const QList<Row> rows = Read(c.procedures, kProceduresSql, {DataBaseName, ASchema}).value(AName);
            if (!rows.isEmpty()) {
                QString text = RowText(rows.first(), 1);
                BreakDDLLines(text);
                lines = RightTrimmed(SplitLines(text));
            }
        } else {
            const QList<Row> rows = Read(c.functions, kFunctionsSql, {DataBaseName, ASchema}).value(AName);
            if (!rows.isEmpty()) {
                QList<TkrSymfoParam> params;
                for (const Row &r : rows) {
                    if (RowIsNull(r, 3))
                        continue; // no parameter rows: the join gave nulls
                    params << TkrSymfoParam{
                        int(RowInt(r, 3)), int(RowInt(r, 4)), RowFlag(r, 5) || RowText(r, 5) == u"Y",
                        RowText(r, 6),     RowText(r, 7),     RowText(r, 8)};
                }
                lines = SymfoFunctionText(ASchema, AName, params, RowText(rows.first(), 1),
                                          RowText(rows.first(), 2), RowText(rows.first(), 9));
            }
        }
    } else if (!o.IsRemote) {
        const QString file =
            CreateParamFile(AName + u".rdbprt"_s, u"ROUTINE ("_s + ASchema + u'.' + AName + u')');
        QStringList printed;
        // The light edition has no tool for procedures; functions are asked all the same.
        if (!procedure || !o.IsSymfoLE)
            ExecCommand(u"rdbprt -d "_s + DataBaseName + u" -m DEF -f "_s + file, printed, true);
        if (!printed.isEmpty()) {
            lines = ParseCommandSource(printed, ASchema, AName, AType);
            if (procedure)
                lines = RightTrimmed(lines);
        }
    }
    // Gathers several failures into one error: no dictionary row, no print, or text that is
    // nothing but blanks.
    if (lines.isEmpty() || TrimBlank(lines.join(u"\r\n"_s)).isEmpty())
        throw EkrDBError(SourceNotFoundText(AName));
    auto *S = new TkrSource(AModel, AModel->MaxID());
    S->SetName(AName);
    S->SetSchema(ASchema);
    S->SetDBMappingID(ADBMapID);
    S->SetSType(procedure ? stProc : stFunc);
    S->SetDDL(lines);
    return S;
}

// Table spaces are not read for this database, so callers have to expect a null result.
TkrTableSpace *TdmSymfoware::ReverseTBS(TkrModelInstance *, const QString &)
{
    return nullptr;
}

// Collects the table's current column names and types and passes them to AppendBackupScript, which
// receives ASQL to add to. BKName works both ways: an empty name is replaced by a generated one
// that the caller gets back.
void TdmSymfoware::CreateBackupScript(TkrModelInstance *AModel, QStringList &ASQL, const QString &AOwner,
                                      const QString &AName, QString &BKName, const QString &BKDBSP)
{
    if (BKName.isEmpty())
        BKName = RebuildBackupName(AName, QDateTime::currentDateTime());
    // The questions of a reverse run, read afresh: the table may have changed since.
    auto entity = Open(kTablesSql, {DataBaseName, AOwner});
    QList<TkrBackupColumn> columns;
    while (entity->next()) {
        const Row t = ReadCatalogueRow(*entity);
        // The query returns the tables of the whole schema, so the wanted one is picked out by
        // name here, and its columns by table code in the inner loop.
        if (RowText(t, 0) != AName)
            continue;
        auto q = Open(kColumnsSql, {RowInt(t, 2), RowInt(t, 3)});
        while (q->next()) {
            const Row r = ReadCatalogueRow(*q);
            if (RowInt(r, 0) != RowInt(t, 4))
                continue;
            columns << TkrBackupColumn{
                RowText(r, 1), SymfoTypeText(RowText(r, 2), r.value(9), r.value(3), r.value(4), r.value(5))};
        }
    }
    // The ON clause is left out when no space is given or for the light edition. The edition flag
    // is the module's own, as set by GetDBVersion, not the one in the model's options.
    const QString on = !BKDBSP.isEmpty() && !IsSymfoLE ? u"ON "_s + BKDBSP : QString();
    AppendBackupScript(*AModel, ASQL, AOwner, AName, BKName, columns, on);
}

QString TdmSymfoware::AliveProbeSQL() const
{
    return u"SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_SCHEMA"_s;
}

// Uses the same catalogue slot as the constructor, so the two have to be changed together.
TdmSymfoware &dmSymfoware()
{
    return ProgramModule<TdmSymfoware>(TkrCatalogueSlot::Symfoware);
}
