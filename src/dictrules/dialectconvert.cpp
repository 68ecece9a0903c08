/*
 * Rewrites the SQL fragments of a model when its database type changes, and reads the user types
 * that PostgreSQL pre-SQL declares. LeaveOldDialect drives the conversion: it walks entities,
 * sources, domains and views, adapts texts or takes them out, and notes the outcome in a
 * TkrDialectChanges, whose removals and renames DialectChangeText puts into words. Several helpers
 * search a masked copy from DialectCodeOnly and cut the result from the original at the same
 * positions, so the two must stay equally long. View texts are handled as tokens instead, because
 * the operands of || have to be found.
 */
#include "dictrules/dialectconvert.h"

#include <QRegularExpression>
#include <QSet>

#include "common/krutils.h"
#include "common/sqlstatements.h"
#include "common/sqltext.h"
#include "model/attribute.h"
#include "model/datemap.h"
#include "model/domain.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "model/source.h"
#include "model/trigger.h"
#include "model/view.h"

using namespace Qt::StringLiterals;

namespace {

// The text with every literal, quoted name and comment blanked out (the
// length kept), so that words are searched for in the code alone.
QString DialectCodeOnly(const QString &text, TkrDatabaseType type)
{
    // Only characters are replaced, none added or removed: a = 'x(y' becomes a = _____, so a
    // position found in the mask is valid in the text.
    QString masked = text;
    for (const TkrSqlPiece &p : SplitSQLPieces(text, type))
        if (p.kind != TkrSqlPiece::Code)
            for (qsizetype i = p.start; i < p.start + p.length && i < masked.size(); ++i)
                masked[i] = u'_';
    return masked;
}

// The position of the ")" that closes the "(" at open; -1 when none does.
qsizetype DialectClosingParen(const QString &code, qsizetype open)
{
    // Expects code[open] to be the "(" itself. In "(a(b)c)" the depth runs 1, 2, 1, 0 and the
    // result is 6. Callers pass masked text, so a parenthesis inside a literal does not count.
    int depth = 0;
    for (qsizetype i = open; i < code.size(); ++i) {
        if (code[i] == u'(')
            ++depth;
        else if (code[i] == u')' && --depth == 0)
            return i;
    }
    return -1;
}

// A user type's name as it is looked up: quotes off, a-z folded.
QString UserTypeKey(const QString &name)
{
    // Quotes and letter case are ignored on both storing and looking up, so "Mood" in quotes and
    // mood share one key.
    QString n = TrimBlank(name);
    n.remove(u'"');
    return FoldAZ(n);
}

// Files a type under its full name and also under the part after the last dot, so that an
// unqualified column type finds it. The full key overwrites, the short one does not: after
// sales.mood and then hr.mood, mood still means sales.mood.
void AddUserType(QHash<QString, TkrPreSQLUserType> &types, const QString &name, const TkrPreSQLUserType &t)
{
    const QString key = UserTypeKey(name);
    types.insert(key, t);
    const qsizetype dot = key.lastIndexOf(u'.');
    if (dot > 0 && !types.contains(key.mid(dot + 1)))
        types.insert(key.mid(dot + 1), t);
}

// "CREATE DOMAIN name AS type [COLLATE c] [DEFAULT d] [NOT NULL] [CONSTRAINT n] CHECK (...)"
// and "CREATE TYPE name AS ENUM (...)", as the catalogue reading writes them.
void ReadUserTypeStatement(QHash<QString, TkrPreSQLUserType> &types, const QString &statement)
{
    // Matched against the masked code, where a quoted name is one run of underscores; a name with
    // a blank inside is therefore still taken as a single word.
    static const QRegularExpression head(
        u"^\\s*CREATE\\s+(DOMAIN|TYPE)\\s+((?:\"(?:[^\"]|\"\")*\"|[^\\s\"])+)\\s+AS\\s+"_s,
        QRegularExpression::CaseInsensitiveOption);
    const QString code = DialectCodeOnly(statement, dtPostgreSQL);
    const QRegularExpressionMatch m = head.match(code);
    if (!m.hasMatch())
        return;
    // The mask has lost the quoted name, so the name is cut from the statement itself.
    const QString name = statement.mid(m.capturedStart(2), m.capturedLength(2));
    const qsizetype rest = m.capturedEnd(0);
    TkrPreSQLUserType t;
    if (m.captured(1).compare(u"TYPE"_s, Qt::CaseInsensitive) == 0) {
        // \G ties ENUM to the position right after AS. A type of another form ends here without an
        // entry.
        static const QRegularExpression isEnum(u"\\GENUM\\s*\\("_s, QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch e = isEnum.match(code, rest);
        if (!e.hasMatch())
            return;
        // The match ends just past the "(", so one back is the parenthesis that
        // DialectClosingParen must start from.
        const qsizetype open = e.capturedEnd(0) - 1;
        const qsizetype close = DialectClosingParen(code, open);
        if (close < 0)
            return;
        t.Enum = true;
        t.Members = statement.mid(open + 1, close - open - 1).trimmed();
        AddUserType(types, name, t);
        return;
    }
    // COLLATE, CONSTRAINT and a lone NULL store nothing, but they are listed because each ends the
    // clause before it. Without them a default would swallow the text that follows.
    static const QRegularExpression clause(u"\\s(COLLATE|DEFAULT|NOT\\s+NULL|NULL|CONSTRAINT|CHECK)\\b"_s,
                                           QRegularExpression::CaseInsensitiveOption);
    // The clauses at the outer level, in order.
    QList<QPair<QString, qsizetype>> at; // word, start of the word
    for (auto it = clause.globalMatch(code, rest); it.hasNext();) {
        const QRegularExpressionMatch c = it.next();
        // The depth is counted from the start of the type up to the hit. The NOT NULL in CHECK
        // (VALUE IS NOT NULL) stands at depth 1 and is skipped, so it does not make the domain NOT
        // NULL.
        int depth = 0;
        for (qsizetype i = rest; i < c.capturedStart(0); ++i)
            depth += code[i] == u'(' ? 1 : code[i] == u')' ? -1 : 0;
        if (depth == 0)
            at.append({c.captured(1).toUpper().simplified(), c.capturedStart(1)});
    }
    // The base type runs to the first clause or to the end. From "varchar(10) DEFAULT 'a' NOT
    // NULL" come Base varchar(10), Default 'a' and NotNull true.
    t.Base = statement.mid(rest, (at.isEmpty() ? code.size() : at.first().second) - rest).trimmed();
    for (qsizetype i = 0; i < at.size(); ++i) {
        const QString &word = at[i].first;
        // The stored word has its blanks squeezed, so its size may differ from the text for NOT
        // NULL. That does no harm, as from is used only by the one-word clauses DEFAULT and CHECK.
        const qsizetype from = at[i].second + word.size();
        const qsizetype to = i + 1 < at.size() ? at[i + 1].second : code.size();
        if (word == u"DEFAULT") {
            t.Default = statement.mid(from, to - from).trimmed();
        } else if (word == u"NOT NULL") {
            t.NotNull = true;
        } else if (word == u"CHECK") {
            // A domain may have several CHECK clauses; each adds its inner text without the outer
            // parentheses. One that never closes is passed over.
            const qsizetype open = code.indexOf(u'(', from);
            const qsizetype close = open < 0 ? -1 : DialectClosingParen(code, open);
            if (close > open)
                t.Checks << statement.mid(open + 1, close - open - 1).trimmed();
        }
    }
    AddUserType(types, name, t);
}

// Used to name a statement in the change report, so it keeps the first line and at most 60
// characters before the ellipsis.
QString PreSQLStatementHead(const QString &text)
{
    QString line = text.section(u'\n', 0, 0).trimmed();
    if (line.size() > 60)
        line = line.left(60) + u"…"_s;
    return line;
}

// Each statement of a pre- or post-SQL by its first line.
QStringList PreSQLStatementHeads(const QString &text, TkrDatabaseType type)
{
    // The type must be the dialect the text is written in, since it decides both the terminator
    // and how literals are recognised.
    QStringList heads;
    for (const TkrSqlStatement &s : SplitSQLStatements(text, GetTerminator(type), type))
        if (!s.Text.isEmpty())
            heads << PreSQLStatementHead(s.Text);
    return heads;
}

// The current-date functions the date-default maps give the target, folded
// and without their parentheses: what a converted default may call.
QSet<QString> DateFunctionsOf(const TkrModelInstance &M, TkrDatabaseType type)
{
    QSet<QString> names;
    // The built-in map is read beside the model's own, so a function stays known even when its row
    // was taken out of the model's map.
    TkrDefaultDateMap builtIn(nullptr);
    builtIn.Init();
    for (const TkrDefaultDateMap *map : std::initializer_list<const TkrDefaultDateMap *>{&builtIn, &M.DefaultDateMap()})
        for (int i = 0; i < map->Count(); ++i) {
            QString f = FoldAZ(TrimBlank(map->GetColumn(i, type)));
            // "now()" is cut at 3 to "now". An entry without parentheses is kept whole.
            if (const qsizetype open = f.indexOf(u'('); open >= 0)
                f = f.left(open).trimmed();
            if (!f.isEmpty())
                names.insert(f);
        }
    return names;
}

// A MySQL default that calls a function: a new target's own where one holds
// the same values, else the default is taken out and named.
QString MySQLDefaultFor(const QString &dv, TkrDatabaseType now, const QSet<QString> &dateFunctions,
                        const QString &column, TkrDialectChanges &done)
{
    // The pattern wants a name with a "(" after it, so a plain literal or a bare CURRENT_TIMESTAMP
    // is returned unchanged.
    static const QRegularExpression call(u"([A-Za-z_][A-Za-z_0-9]*)\\s*\\("_s);
    static const QRegularExpression uuid(u"^\\s*uuid\\s*\\(\\s*\\)\\s*$"_s, QRegularExpression::CaseInsensitiveOption);
    // Only a default that is uuid() and nothing else is translated. On other targets it goes on to
    // the loop and is judged like any other call.
    if (uuid.match(dv).hasMatch()) {
        if (now == dtPostgreSQL)
            return u"gen_random_uuid()"_s;
        if (now == dtSQLServer || now == dtSQLAzure)
            return u"NEWID()"_s;
    }
    const QString code = DialectCodeOnly(dv, dtMySQL);
    // One unknown call is enough to drop the whole default, since part of an expression would mean
    // something else. The search runs on the mask, so 'f(x)' in a literal is not a call.
    for (auto it = call.globalMatch(code); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (!dateFunctions.contains(FoldAZ(m.captured(1)))) {
            done.LeftOut << column + u": DEFAULT "_s + dv;
            return QString();
        }
    }
    return dv;
}

// False for the targets where an index name has to be unique only within its table.
// LeaveOldDialect renames only when it goes from such a target to one of the others.
bool NamesOnePerSchema(TkrDatabaseType type)
{
    return type != dtMySQL && type != dtSQLServer && type != dtSQLAzure;
}

// --- PostgreSQL view texts ---

struct TViewToken
{
    // Atom is a literal or a quoted name, and Space is a run of blanks or a comment. Each token
    // keeps its exact text, because PgViewTextFor builds its result by joining them.
    enum Kind { Word, Atom, Open, Close, Comma, Op, Space };
    Kind kind;
    QString text;
};

// The text as tokens: literals, quoted names and comments whole; words with
// their dots; each parenthesis and comma; runs of operator characters.
QList<TViewToken> ViewTokens(const QString &text)
{
    QList<TViewToken> tokens;
    for (const TkrSqlPiece &p : SplitSQLPieces(text, dtPostgreSQL)) {
        const QString piece = text.mid(p.start, p.length);
        // Comments count as blanks, so ViewSkip steps over them when a neighbour or an operand is
        // looked for.
        if (p.kind == TkrSqlPiece::LineComment || p.kind == TkrSqlPiece::BlockComment) {
            tokens.append({TViewToken::Space, piece});
            continue;
        }
        if (p.kind != TkrSqlPiece::Code) {
            tokens.append({TViewToken::Atom, piece});
            continue;
        }
        for (qsizetype i = 0; i < piece.size();) {
            const QChar c = piece[i];
            const auto run = [&](auto &&in) {
                qsizetype j = i;
                while (j < piece.size() && in(piece[j]))
                    ++j;
                return j;
            };
            qsizetype j = i + 1;
            TViewToken::Kind kind = TViewToken::Op;
            if (c.isSpace()) {
                kind = TViewToken::Space;
                j = run([](QChar x) { return x.isSpace(); });
            } else if (c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'.') {
                // Dots and digits belong to the word: t.col and 1.5 are one token each, and the
                // keyword tests therefore never match the end part of t.end.
                kind = TViewToken::Word;
                j = run([](QChar x) { return x.isLetterOrNumber() || x == u'_' || x == u'$' || x == u'.'; });
            } else if (c == u'(') {
                kind = TViewToken::Open;
            } else if (c == u')') {
                kind = TViewToken::Close;
            } else if (c == u',') {
                kind = TViewToken::Comma;
            } else if (c != u';') {
                j = run([](QChar x) { return QStringView(u"+-*/<>=~!@#%^&|`?").contains(x); });
            }
            tokens.append({kind, piece.mid(i, j - i)});
            i = j;
        }
    }
    return tokens;
}

// Compares the whole token and accepts only Word, so a quoted name that reads like a keyword is
// not one.
bool IsViewKeyword(const TViewToken &t, std::initializer_list<const char16_t *> words)
{
    if (t.kind != TViewToken::Word)
        return false;
    for (const char16_t *w : words)
        if (t.text.compare(QStringView(w), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// These bind more loosely than ||, so a concatenation may stand directly beside one without its
// extent being in doubt.
bool IsComparison(const TViewToken &t)
{
    static const QSet<QString> ops = {u"="_s, u"<>"_s, u"!="_s, u"<"_s, u">"_s, u"<="_s, u">="_s};
    return t.kind == TViewToken::Op && ops.contains(t.text);
}

// The index of the next token that is not a blank from i in the direction
// step; -1 or the count when none is.
qsizetype ViewSkip(const QList<TViewToken> &t, qsizetype i, int step)
{
    while (i >= 0 && i < t.size() && t[i].kind == TViewToken::Space)
        i += step;
    return i;
}

// The first token of the operand that ends at end (a word, a literal, a
// parenthesised group or a call); -1 when there is none.
qsizetype OperandStart(const QList<TViewToken> &t, qsizetype end)
{
    // ViewSkip may have run off the front and returned -1; that is passed on as "no operand".
    if (end < 0 || end >= t.size())
        return -1;
    // The listed words can end or open a construct but are no value. For END this means a CASE
    // expression on the left is not traced back, and the caller gives up.
    if (t[end].kind == TViewToken::Word || t[end].kind == TViewToken::Atom)
        return IsViewKeyword(t[end], {u"END", u"THEN", u"ELSE", u"AND", u"OR", u"NOT", u"SELECT"}) ? -1 : end;
    if (t[end].kind != TViewToken::Close)
        return -1;
    int depth = 0;
    for (qsizetype i = end; i >= 0; --i) {
        if (t[i].kind == TViewToken::Close)
            ++depth;
        else if (t[i].kind == TViewToken::Open && --depth == 0) {
            const qsizetype name = ViewSkip(t, i - 1, -1);
            return name >= 0 && t[name].kind == TViewToken::Word && !IsViewKeyword(t[name], {u"IN", u"AS"})
                       ? name
                       : i;
        }
    }
    return -1;
}

// The token after the operand that starts at start; -1 when there is none.
qsizetype OperandEnd(const QList<TViewToken> &t, qsizetype start)
{
    if (start < 0 || start >= t.size())
        return -1;
    qsizetype i = start;
    if (t[i].kind == TViewToken::Word) {
        // CASE has no extent that can be found by counting parentheses, so it is refused here as
        // it is on the left side.
        if (IsViewKeyword(t[i], {u"CASE", u"NOT", u"SELECT", u"AND", u"OR"}))
            return -1;
        // A word alone is a complete operand. With a "(" after it, blanks allowed, it is a call,
        // and the operand reaches to the matching ")".
        const qsizetype next = ViewSkip(t, i + 1, 1);
        if (next >= t.size() || t[next].kind != TViewToken::Open)
            return i + 1;
        i = next;
    } else if (t[i].kind == TViewToken::Atom) {
        return i + 1;
    } else if (t[i].kind != TViewToken::Open) {
        return -1;
    }
    int depth = 0;
    for (; i < t.size(); ++i) {
        if (t[i].kind == TViewToken::Open)
            ++depth;
        else if (t[i].kind == TViewToken::Close && --depth == 0)
            return i + 1;
    }
    return -1;
}

// PostgreSQL's "a || b || c" as MySQL's CONCAT(a, b, c), which is NULL
// where one of them is, as the operator is. False when an operand's extent
// is not plain (an operator of another precedence next to it).
bool ConcatForMySQL(QList<TViewToken> &t)
{
    // Each pass replaces the leftmost chain by a single token and searches again from the start,
    // because the replacement shifts the indexes. The loop ends when no operator token || is left
    // or an operand is not plain.
    for (;;) {
        qsizetype bar = -1;
        for (qsizetype i = 0; i < t.size() && bar < 0; ++i)
            if (t[i].kind == TViewToken::Op && t[i].text == u"||")
                bar = i;
        if (bar < 0)
            return true;
        const qsizetype first = OperandStart(t, ViewSkip(t, bar - 1, -1));
        if (first < 0)
            return false;
        // What stands before the chain must be nothing, an opening, a comma, a comparison or one
        // of these words. In a + b || c only b would be taken as the first operand although
        // PostgreSQL adds first, so the "+" makes it fail.
        const qsizetype before = ViewSkip(t, first - 1, -1);
        if (before >= 0 && t[before].kind != TViewToken::Open && t[before].kind != TViewToken::Comma &&
            !IsComparison(t[before]) &&
            !IsViewKeyword(t[before], {u"SELECT", u"WHERE", u"AND", u"OR", u"NOT", u"WHEN", u"THEN", u"ELSE", u"ON",
                                       u"HAVING", u"BY", u"DISTINCT"}))
            return false;
        // The first round takes the tokens from first up to the bar, and each later round the
        // operand found after the next ||. For a || b || c the list grows to a, b, c.
        QStringList operands;
        qsizetype end = bar, from = first;
        for (;;) {
            QString text;
            for (qsizetype k = from; k < end; ++k)
                text += t[k].text;
            operands << text.trimmed();
            if (end >= t.size() || t[end].text != u"||")
                break;
            from = ViewSkip(t, end + 1, 1);
            const qsizetype stop = OperandEnd(t, from);
            if (stop < 0)
                return false;
            // Looks past blanks for another ||. If something else follows, end goes back to stop,
            // so the blank before it stays outside the replaced range and the next word is not
            // joined to the ")".
            end = ViewSkip(t, stop, 1);
            if (end < t.size() && t[end].text != u"||")
                end = stop;
        }
        // The same test on the right: in a || b * c the "*" belongs to b, and closing CONCAT
        // before it would change the value.
        const qsizetype after = ViewSkip(t, end, 1);
        if (after < t.size() && t[after].kind != TViewToken::Close && t[after].kind != TViewToken::Comma &&
            !IsComparison(t[after]) && t[after].text != u";" &&
            !IsViewKeyword(t[after], {u"AS", u"FROM", u"WHERE", u"THEN", u"ELSE", u"END", u"AND", u"OR", u"WHEN",
                                      u"GROUP", u"ORDER", u"HAVING", u"LIMIT", u"IS", u"NOT", u"LIKE", u"IN",
                                      u"BETWEEN", u"ON", u"JOIN", u"UNION"}))
            return false;
        // For a || b the five tokens, two of them blanks, shrink to one Word with the text
        // CONCAT(a, b). As a Word it can serve as an operand in the next pass.
        t.remove(first, end - first);
        t.insert(first, {TViewToken::Word, u"CONCAT("_s + operands.join(u", "_s) + u')'});
    }
}

} // namespace

QString PgViewTextFor(const QString &Text, TkrDatabaseType Target, bool *Ok)
{
    *Ok = true;
    // Casts go first so that operands next to || are plain: 'a'::text || b is read as 'a' || b.
    QList<TViewToken> t = ViewTokens(StripPgCasts(Text));
    for (TViewToken &k : t) {
        if (k.kind != TViewToken::Op)
            continue;
        // The operators PostgreSQL writes for LIKE; ILIKE's has no match elsewhere.
        if (k.text == u"~~")
            k.text = u"LIKE"_s;
        else if (k.text == u"!~~")
            k.text = u"NOT LIKE"_s;
        else if (k.text == u"~~*" || k.text == u"!~~*")
            *Ok = false;
    }
    // MySQL reads || as OR by default, so a chain left in place would change the result without an
    // error.
    if (Target == dtMySQL && !ConcatForMySQL(t))
        *Ok = false;
    // The tokens may be half converted at this point. A failure therefore returns the original
    // text, casts included, which lets the caller keep the view as it was.
    if (!*Ok)
        return Text;
    QString out;
    for (const TViewToken &k : std::as_const(t))
        out += k.text;
    return out;
}

// Takes the types from the pre-SQL of all entities, in model order, which decides which of two
// equal short names wins. Call it before LeaveOldDialect, which empties those texts.
QHash<QString, TkrPreSQLUserType> PgUserTypes(const TkrModelInstance &M)
{
    QHash<QString, TkrPreSQLUserType> types;
    for (const TkrEntityInstance *e : M.Entities()) {
        if (TrimBlank(e->PreSQL()).isEmpty())
            continue;
        for (const TkrSqlStatement &s : SplitSQLStatements(e->PreSQL(), u";"_s, dtPostgreSQL))
            ReadUserTypeStatement(types, s.Text);
    }
    return types;
}

// The pointer leads into Types, so it must not be used after the hash is changed or gone. Null
// means that no such type was declared.
const TkrPreSQLUserType *FindPgUserType(const QHash<QString, TkrPreSQLUserType> &Types, const QString &TypeName)
{
    if (Types.isEmpty())
        return nullptr;
    const auto it = Types.constFind(UserTypeKey(TypeName));
    return it == Types.constEnd() ? nullptr : &it.value();
}

TkrNamedType PgModelType(const QString &ServerType)
{
    // The first group is lazy so that a time zone suffix falls to the fourth group and not to the
    // name. "double precision" still matches, as the group grows over the blank when it must.
    static const QRegularExpression form(u"^([a-z_ ]*?[a-z_0-9]*)\\s*(?:\\((\\d+)(?:\\s*,\\s*(\\d+))?\\))?"
                                         u"(\\s+with(?:out)? time zone)?\\s*$"_s,
                                         QRegularExpression::CaseInsensitiveOption);
    const QString t = TrimBlank(ServerType);
    // A form the pattern does not cover, such as integer[], comes back whole in upper case, with
    // no length split off.
    const QRegularExpressionMatch m = form.match(t);
    if (!m.hasMatch())
        return {t.toUpper()};
    const QString base = m.captured(1).toLower().simplified();
    // "without" is tested first, and a missing suffix counts the same: a plain timestamp is one
    // without a zone.
    const bool zone = m.captured(4).contains(u"without"_s, Qt::CaseInsensitive) ? false : !m.captured(4).isEmpty();
    // numeric(10,2) gives NUMERIC, 10 and 2. For character varying(20) the scale group is empty,
    // which toInt turns into 0. A base that is not in the table below keeps this upper-case name.
    TkrNamedType r{base.toUpper(), m.captured(2).toInt(), m.captured(3).toInt()};
    static const QHash<QString, QString> names = {
        {u"character varying"_s, u"VARCHAR"_s}, {u"character"_s, u"CHAR"_s},   {u"bpchar"_s, u"CHAR"_s},
        {u"integer"_s, u"INTEGER"_s},           {u"int"_s, u"INTEGER"_s},        {u"int4"_s, u"INTEGER"_s},
        {u"int2"_s, u"SMALLINT"_s},             {u"int8"_s, u"BIGINT"_s},        {u"double precision"_s, u"FLOAT8"_s},
        {u"float4"_s, u"REAL"_s},               {u"boolean"_s, u"BOOL"_s},       {u"bit varying"_s, u"VARBIT"_s},
        {u"decimal"_s, u"NUMERIC"_s},
    };
    if (const auto it = names.constFind(base); it != names.constEnd())
        r.Type = it.value();
    // These two are not in the table because the suffix decides: timestamp(3) with time zone
    // becomes TIMESTAMPTZ with length 3.
    if (base == u"timestamp")
        r.Type = zone ? u"TIMESTAMPTZ"_s : u"TIMESTAMP"_s;
    else if (base == u"time")
        r.Type = zone ? u"TIMETZ"_s : u"TIME"_s;
    return r;
}

QString StripPgCasts(const QString &Expression)
{
    if (!Expression.contains(u"::"_s))
        return Expression;
    // The size may stand in two places, hence two optional groups: right after the name as in
    // timestamp(3) without time zone, or after the second word as in character varying(20). Array
    // brackets at the end go too.
    static const QRegularExpression cast(
        u"::\\s*(?:[A-Za-z_][A-Za-z_0-9$]*\\.)?[A-Za-z_][A-Za-z_0-9$]*(?:\\s*\\(\\s*\\d+(?:\\s*,\\s*\\d+)?\\s*\\))?"
        u"(?:\\s+(?:varying|precision|without\\s+time\\s+zone|with\\s+time\\s+zone))?"
        u"(?:\\s*\\(\\s*\\d+(?:\\s*,\\s*\\d+)?\\s*\\))?(?:\\s*\\[\\s*\\d*\\s*\\])*"_s,
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression quotedCast(u"::\\s*$"_s);
    QString out;
    const QList<TkrSqlPiece> pieces = SplitSQLPieces(Expression, dtPostgreSQL);
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const TkrSqlPiece &p = pieces[i];
        QString text = Expression.mid(p.start, p.length);
        // Works piece by piece, so a :: inside a literal is left as it is.
        if (p.kind == TkrSqlPiece::Code) {
            text.remove(cast);
            // A cast to a quoted type name: the name goes with it.
            if (text.contains(quotedCast) && i + 1 < pieces.size() && pieces[i + 1].kind == TkrSqlPiece::QuotedName) {
                text.remove(quotedCast);
                ++i;
                if (i + 1 < pieces.size() && pieces[i + 1].kind == TkrSqlPiece::Code) {
                    static const QRegularExpression brackets(u"^(?:\\s*\\[\\s*\\d*\\s*\\])+"_s);
                    QString next = Expression.mid(pieces[i + 1].start, pieces[i + 1].length);
                    next.remove(brackets);
                    next.remove(cast);
                    out += text + next;
                    ++i;
                    continue;
                }
            }
        }
        out += text;
    }
    return out;
}

// Turns a domain's check into one for a column: VALUE > 0 AND VALUE < 10 with the column price
// becomes price > 0 AND price < 10. The hits come from the mask, so a literal 'VALUE' is
// untouched.
QString PgDomainCheckFor(const QString &Check, const QString &Column)
{
    static const QRegularExpression value(u"\\bVALUE\\b"_s, QRegularExpression::CaseInsensitiveOption);
    const QString code = DialectCodeOnly(Check, dtPostgreSQL);
    QString out = Check;
    QList<QRegularExpressionMatch> hits;
    for (auto it = value.globalMatch(code); it.hasNext();)
        hits << it.next();
    // From right to left, because Column may differ in length from VALUE. With hits at 0 and 14,
    // replacing 14 first leaves position 0 valid.
    for (qsizetype i = hits.size() - 1; i >= 0; --i)
        out.replace(hits[i].capturedStart(0), hits[i].capturedLength(0), Column);
    return out;
}

// Reads ('a', 'b') as the labels a and b. An empty result means either no labels or a text that is
// not a plain list; a partial list is never returned.
QStringList MemberLabels(const QString &List, TkrDatabaseType Type)
{
    QStringList labels;
    for (const TkrSqlPiece &p : SplitSQLPieces(List, Type)) {
        if (p.kind == TkrSqlPiece::Literal) {
            if (!p.closed)
                return {};
            labels << p.value;
        } else if (p.kind == TkrSqlPiece::Code) {
            // Only the list's own marks stand between the labels.
            const QString code = List.mid(p.start, p.length);
            // E is let through for PostgreSQL's E'...' literals, whose prefix can stand outside
            // the literal.
            for (QChar c : code)
                if (!c.isSpace() && c != u',' && c != u'(' && c != u')' && c != u'E' && c != u'e')
                    return {};
        } else {
            return {};
        }
    }
    return labels;
}

// Everything from ON UPDATE to the end goes into Clause: CURRENT_TIMESTAMP ON UPDATE
// CURRENT_TIMESTAMP returns the first word and hands out the rest. Clause may be null, and it is
// not touched when there is no such clause, so callers start with an empty string.
QString WithoutOnUpdate(const QString &Default, QString *Clause)
{
    static const QRegularExpression onUpdate(u"\\s*\\bON\\s+UPDATE\\b"_s, QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = onUpdate.match(DialectCodeOnly(Default, dtMySQL));
    if (!m.hasMatch())
        return Default;
    if (Clause)
        *Clause = Default.mid(m.capturedStart(0)).trimmed();
    const QString rest = Default.left(m.capturedStart(0)).trimmed();
    // The reading writes NULL before the clause of a column without a default.
    return rest.compare(u"NULL"_s, Qt::CaseInsensitive) == 0 ? QString() : rest;
}

// M.DBOption.DBType must already hold the new type; AOld is the one the texts are still written
// in. With both equal the model is left alone. The steps build on each other: indexes are removed
// and primary keys renamed before names are compared at the end.
TkrDialectChanges LeaveOldDialect(TkrModelInstance &M, TkrDatabaseType AOld)
{
    TkrDialectChanges done;
    const TkrDatabaseType now = M.DBOption.DBType;
    if (AOld == now)
        return done;
    const bool fromPg = AOld == dtPostgreSQL, fromMy = AOld == dtMySQL;
    const QSet<QString> dateFunctions = fromMy ? DateFunctionsOf(M, now) : QSet<QString>();
    auto leave = [&done](const QString &what, const QString &text) {
        done.LeftOut << what + u": "_s + text;
    };
    for (TkrEntityInstance *e : M.Entities()) {
        const QString table = e->PhysicalName();
        for (TkrAttribute *a : e->Attributes()) {
            const QString column = u"列 "_s + table + u'.' + a->ColumnName();
            QString dv = a->DefaultValue();
            if (fromMy && now != dtMySQL) {
                QString clause;
                // The clause goes first, so that the tests below see the default alone.
                dv = WithoutOnUpdate(dv, &clause);
                if (!clause.isEmpty())
                    leave(column, clause);
                if (TrimBlank(dv).compare(u"AUTO_INCREMENT"_s, Qt::CaseInsensitive) == 0) {
                    leave(column, u"AUTO_INCREMENT"_s);
                    dv.clear();
                }
                // A default cleared above is empty here and passes through unchanged, so
                // AUTO_INCREMENT is not reported twice.
                dv = MySQLDefaultFor(dv, now, dateFunctions, column, done);
            }
            // A sequence of the old target's pre-SQL numbers nothing on the new one.
            if ((fromPg || fromMy) && dv.contains(u"nextval("_s, Qt::CaseInsensitive)) {
                // Comes before the casts are stripped, so the report shows the default as it
                // stood, for example nextval('s'::regclass).
                leave(column, u"DEFAULT "_s + dv);
                dv.clear();
            }
            if (fromPg) {
                dv = StripPgCasts(dv);
                const QString rule = StripPgCasts(a->RuleValue());
                if (rule != a->RuleValue())
                    a->SetRuleValue(rule);
            }
            if (dv != a->DefaultValue())
                a->SetDefaultValue(dv);
            // Applies to every change of type, not just from PostgreSQL or MySQL, since collation
            // names differ from server to server.
            if (!TrimBlank(a->Collate()).isEmpty()) {
                leave(column, u"COLLATE "_s + a->Collate());
                a->SetCollate(QString());
            }
        }
        if (fromPg) {
            TkrTabRuleList &rules = e->Rules();
            for (qsizetype i = 0; i < rules.Count(); ++i)
                if (const QString v = StripPgCasts(rules.GetValue(i)); v != rules.GetValue(i))
                    rules.SetValue(i, v);
        }
        // The statements are listed before the texts are emptied further down, and split by AOld
        // because that is their dialect. After this the report is where their first lines can
        // still be seen.
        for (const QString &h : PreSQLStatementHeads(e->PreSQL(), AOld))
            leave(u"テーブル "_s + table + u" の前SQL"_s, h);
        for (const QString &h : PreSQLStatementHeads(e->PostSQL(), AOld))
            leave(u"テーブル "_s + table + u" の後SQL"_s, h);
        if (!e->PreSQL().isEmpty())
            e->SetPreSQL(QString());
        if (!e->PostSQL().isEmpty())
            e->SetPostSQL(QString());
        for (TkrTrigger *t : e->Triggers()) {
            // Only the body is emptied; the trigger itself stays in the model under its name. One
            // without a body is skipped, so the report does not mention it.
            if (t->DDL().join(QString()).trimmed().isEmpty())
                continue;
            leave(u"トリガー "_s + table + u'.' + t->Name(), u"本文"_s);
            t->SetDDL({});
        }
        // An index of expressions or of PostgreSQL's methods is written in the old target's SQL.
        if (fromPg) {
            // Collected first and deleted after the loop, so that Indexes() is not being walked
            // while its objects go away. The primary key is never among them.
            QList<TkrIndex *> gone;
            for (TkrIndex *x : e->Indexes())
                if (x->FuncIdx() && x->IndexType() != itPrimary) {
                    leave(u"インデックス "_s + table + u'.' + x->PhysicalName(), x->FuncIdxDefinition());
                    gone << x;
                }
            for (TkrIndex *x : gone)
                delete x;
        }
        // MySQL's own index kinds and key parts have no form on other targets.
        if (fromMy) {
            QList<TkrIndex *> gone;
            for (TkrIndex *x : e->Indexes()) {
                if (!x->FuncIdx())
                    continue;
                // These two kinds are removed as a whole because reducing them to their columns
                // would give an ordinary index with another purpose.
                const QString def = TrimBlank(x->FuncIdxDefinition());
                if (def.startsWith(u"FULLTEXT"_s, Qt::CaseInsensitive) ||
                    def.startsWith(u"SPATIAL"_s, Qt::CaseInsensitive)) {
                    leave(u"インデックス "_s + table + u'.' + x->PhysicalName(), def);
                    gone << x;
                } else if (x->Columns().Count() > 0) {
                    // Its columns alone, without the prefix lengths.
                    x->SetFuncIdx(false);
                    x->SetFuncIdxDefinition(QString());
                }
            }
            for (TkrIndex *x : gone)
                delete x;
        }
    }
    // As with triggers, the procedure or function stays listed and loses only its body.
    for (TkrSource *s : M.Sources()) {
        if (s->DDL().join(QString()).trimmed().isEmpty())
            continue;
        leave((s->SType() == stProc ? u"プロシージャ "_s : u"ファンクション "_s) + s->Name(), u"本文"_s);
        s->SetDDL({});
    }
    for (TkrDomain *d : M.Domains()) {
        if (fromPg) {
            if (const QString v = StripPgCasts(d->DefaultValue()); v != d->DefaultValue())
                d->SetDefaultValue(v);
            if (const QString v = StripPgCasts(d->RuleValue()); v != d->RuleValue())
                d->SetRuleValue(v);
        }
        if (fromMy && now != dtMySQL) {
            QString clause;
            const QString v = WithoutOnUpdate(d->DefaultValue(), &clause);
            // Without a clause WithoutOnUpdate returns the default as it was, so there is nothing
            // to write.
            if (!clause.isEmpty()) {
                leave(u"ドメイン "_s + d->Name(), clause);
                d->SetDefaultValue(v);
            }
        }
    }

    // A view's text as the server wrote it: its casts, LIKE operators and
    // concatenations as the new target reads them, or the whole text kept and named.
    if (fromPg)
        for (TkrViewInstance *v : M.Views()) {
            bool ok = true;
            const QString ddl = PgViewTextFor(v->DDL(), now, &ok);
            TkrViewColumnList &cols = v->Columns();
            QStringList values;
            // Must stop at the first failure: PgViewTextFor sets ok to true at its start, so
            // converting another column would hide the earlier false. The values are gathered
            // before anything is written, so a view is changed as a whole or not at all.
            for (qsizetype i = 0; ok && i < cols.Count(); ++i)
                values << PgViewTextFor(cols.GetValue(i), now, &ok);
            if (!ok) {
                done.Kept << u"ビュー "_s + v->PhysicalName();
                continue;
            }
            if (ddl != v->DDL())
                v->SetDDL(ddl);
            // Reached only when ok stayed true, so values has an entry for each column.
            for (qsizetype i = 0; i < cols.Count(); ++i)
                if (cols.GetValue(i) != values.at(i))
                    cols.SetValue(i, values.at(i));
        }
    // MySQL names every primary key PRIMARY; elsewhere the server names an unnamed one.
    if (fromMy)
        for (TkrEntityInstance *e : M.Entities()) {
            TkrIndex *pk = e->PrimaryKey();
            // The new name is the one the renaming below passes over for primary keys. Left as
            // PRIMARY, the keys of all tables in a schema would collide there.
            if (pk && pk->PhysicalName().compare(u"PRIMARY"_s, Qt::CaseInsensitive) == 0) {
                pk->SetName(u"主キー"_s);
                pk->SetPhysicalName(u"主キー"_s);
            }
        }
    // Index names that the new target holds once per schema, made unique by their table's name.
    if (NamesOnePerSchema(now) && !NamesOnePerSchema(AOld)) {
        // taken holds the table names and seen the index names given out so far. All tables are
        // gathered before the first index is judged, so an index also gives way to a table that
        // comes later in the model.
        QSet<QString> taken;
        QList<QPair<TkrEntityInstance *, TkrIndex *>> named;
        for (TkrEntityInstance *e : M.Entities()) {
            taken.insert(FoldAZ(e->Schema() + u'.' + e->PhysicalName()));
            for (TkrIndex *x : e->Indexes()) {
                if (x->IndexType() == itPrimary &&
                    (x->PhysicalName() == u"主キー"_s || TrimBlank(x->PhysicalName()).isEmpty()))
                    continue;
                if (!TrimBlank(x->PhysicalName()).isEmpty())
                    named.append({e, x});
            }
        }
        QSet<QString> seen;
        for (const auto &[e, x] : std::as_const(named)) {
            // Schema and name are folded together: names that differ only in case collide, and
            // equal names in different schemas do not. The first index to claim a name keeps it.
            const QString key = FoldAZ(e->Schema() + u'.' + x->PhysicalName());
            if (!seen.contains(key) && !taken.contains(key)) {
                seen.insert(key);
                continue;
            }
            // If orders and items both have idx_date, the second becomes items_idx_date, or
            // items_idx_date2, then 3, while that is in use. A later index that already bears such
            // a name is then renamed in its turn.
            QString name = e->PhysicalName() + u'_' + x->PhysicalName();
            for (int n = 2; seen.contains(FoldAZ(e->Schema() + u'.' + name)) ||
                            taken.contains(FoldAZ(e->Schema() + u'.' + name));
                 ++n)
                name = e->PhysicalName() + u'_' + x->PhysicalName() + QString::number(n);
            seen.insert(FoldAZ(e->Schema() + u'.' + name));
            done.Renamed << e->PhysicalName() + u'.' + x->PhysicalName() + u" → "_s + name;
            // The logical name follows only where it was the same as the physical one. The
            // comparison and the report line both need the old physical name, so it is set last.
            if (x->Name() == x->PhysicalName())
                x->SetName(name);
            x->SetPhysicalName(name);
        }
    }
    return done;
}

// Covers LeftOut and Renamed but not Kept, and returns an empty text when both lists are empty.
QString DialectChangeText(const TkrDialectChanges &Changes)
{
    QString text;
    // The list is appended after arg has filled in the count, so a % sign in a reported SQL text
    // is not taken for a place marker.
    if (!Changes.LeftOut.isEmpty())
        text += u"新しいデータベースの DDL には書けないため、モデルから外した句・文・本文 %1 件:\n"_s.arg(
                    Changes.LeftOut.size()) +
                Changes.LeftOut.join(u'\n');
    if (!Changes.Renamed.isEmpty())
        text += (text.isEmpty() ? QString() : u"\n\n"_s) +
                u"新しいデータベースでは名前が重なるため、名前を付け直したキー・インデックス %1 件:\n"_s.arg(
                    Changes.Renamed.size()) +
                Changes.Renamed.join(u'\n');
    return text;
}
