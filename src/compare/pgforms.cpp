/*
 * Turns the wording of PostgreSQL enums, domains, checks and defaults into the form the server
 * itself would report, so that two spellings of one definition can be compared. PgTypeStatements
 * cuts the type statements out of a pre-SQL text, and Made and Held give the written and the
 * existing types as the same structure, matched by PgTypeKey. Made (for a domain) and Table create
 * scratch objects on the server, read back what the catalog holds and undo them. Both do this
 * between Enter and Leave, which open a transaction per call or share one for a whole round. A
 * shared transaction stays open after Leave, until EndRound rolls it back.
 */
#include "compare/pgforms.h"

#include <QRegularExpression>

#include "common/krutils.h"
#include "common/sqlstatements.h"
#include "common/sqltext.h"
#include "db/dbmodule.h"
#include "platform/dbsession.h"

using namespace Qt::StringLiterals;

// Reduces a type's text to its bare name: array marks, arguments and schema go, and an unquoted
// name is lowered as the server folds it. For example, numeric(10,2)[] gives numeric.
QString PgTypeKey(QString t)
{
    t = t.trimmed();
    while (t.endsWith(u"[]"_s))
        t = t.chopped(2).trimmed();
    if (t.endsWith(u')'))
        t = t.section(u'(', 0, 0).trimmed();
    if (t.endsWith(u'"')) {
        const qsizetype open = t.lastIndexOf(u'"', t.size() - 2);
        // Doubled quotes inside: the opening one has no quote before it.
        qsizetype at = open;
        // Walks back over pairs of doubled quotes. In public."My""Type" the first quote found
        // follows another quote, so the search moves on to the one after the dot, and the result
        // is My"Type.
        while (at > 0 && t.at(at - 1) == u'"')
            at = t.lastIndexOf(u'"', at - 2);
        return t.mid(at + 1, t.size() - at - 2).replace(u"\"\""_s, u"\""_s);
    }
    return t.section(u'.', -1).toLower();
}

// Reading starts at the first parenthesis, so quotes ahead of the list are not taken for labels.
// ('a', 'it''s') gives a and it's, in the written order, which is also the enum's sort order.
QStringList PgEnumLabels(const QString &definition)
{
    static const QRegularExpression label(u"'((?:[^']|'')*)'"_s);
    QStringList out;
    const qsizetype open = definition.indexOf(u'(');
    for (auto it = label.globalMatch(definition, open < 0 ? 0 : open); it.hasNext();)
        out << it.next().captured(1).replace(u"''"_s, u"'"_s);
    return out;
}

QString PgTypeRowCaption(bool isEnum, const QString &name)
{
    return (isEnum ? u"列挙型 "_s : u"ドメイン "_s) + name;
}

// Undoes PgTypeRowCaption, so the two prefixes must stay the same in both. An empty result means
// the caption is not a type's row.
QString PgTypeRowName(const QString &caption)
{
    for (const QString &head : {u"列挙型 "_s, u"ドメイン "_s})
        if (caption.startsWith(head))
            return caption.mid(head.size());
    return {};
}

namespace {

// Capture 1 is the kind, TYPE or DOMAIN, and capture 2 the name with its schema and quotes as
// written. Made relies on the position of capture 2 to swap the name, and on the end of the match
// to skip the head.
const QRegularExpression &TypeHead()
{
    static const QRegularExpression head(
        u"^\\s*CREATE\\s+(TYPE|DOMAIN)\\s+((?:\"(?:[^\"]|\"\")*\"|[^\\s.\"]+)(?:\\.(?:\"(?:[^\"]|\"\")*\"|[^\\s.\"(]+))?)\\s"_s,
        QRegularExpression::CaseInsensitiveOption);
    return head;
}

// A name always quoted, as the server holds it.
QString Quoted(const QString &name)
{
    return u'"' + QString(name).replace(u'"', u"\"\""_s) + u'"';
}

// A name as quote_ident writes it: bare when it may stand so.
QString AsIdent(const QString &name)
{
    static const QRegularExpression plain(u"^[a-z_][a-z0-9_$]*$"_s);
    return plain.match(name).hasMatch() ? name : Quoted(name);
}

bool Flag(const QVariant &v)
{
    const QString t = v.toString();
    return t == u"t"_s || t == u"true"_s || t == u"1"_s;
}

// The parts of a domain or enum, by oid or by a condition on t.
QString TypeQuestion(const QString &where)
{
    // TypeOf reads these columns by position, so a change of order here needs one there. Checks
    // are joined by character 31, which keeps commas and spaces within a check from splitting it.
    // The collation is given only when it differs from the base type's own.
    return u"select format_type(t.oid, null), t.typtype, format_type(t.typbasetype, t.typtypmod), t.typnotnull, "
           u"t.typdefault, (select string_agg('CONSTRAINT ' || quote_ident(c.conname) || ' ' || "
           u"pg_get_constraintdef(c.oid), chr(31) order by c.conname) from pg_constraint c where c.contypid = t.oid), "
           u"(select string_agg(quote_literal(e.enumlabel), ', ' order by e.enumsortorder) from pg_enum e "
           u"where e.enumtypid = t.oid), "
           u"case when t.typcollation <> 0 and t.typcollation <> bt.typcollation then (select quote_ident(cn.nspname) "
           u"|| '.' || quote_ident(co.collname) from pg_collation co inner join pg_namespace cn "
           u"on cn.oid = co.collnamespace where co.oid = t.typcollation) end "
           u"from pg_type t inner join pg_namespace n on n.oid = t.typnamespace "
           u"left outer join pg_type bt on bt.oid = t.typbasetype where "_s +
           where;
}

TkrPgUserType TypeOf(const TkrDbQuery &q)
{
    TkrPgUserType t;
    t.Name = q.value(0).toString();
    t.Enum = q.value(1).toString() == u"e"_s;
    if (t.Enum) {
        // The server's list comes without parentheses; they are added so that one parser reads
        // both this and a written statement.
        t.Labels = PgEnumLabels(u"("_s + q.value(6).toString() + u')');
        return t;
    }
    t.Base = q.value(2).toString();
    t.NotNull = Flag(q.value(3));
    t.Default = q.isNull(4) ? QString() : q.value(4).toString();
    if (!q.isNull(5))
        t.Checks = q.value(5).toString().split(QChar(31));
    // Sorted here by the program's own string order, since the server's order by follows its
    // collation and could differ from one database to another.
    t.Checks.sort();
    t.Collation = q.isNull(7) ? QString() : q.value(7).toString();
    return t;
}

} // namespace

QList<TkrPgTypeStatement> PgTypeStatements(const QString &preSQL, const QString &terminator)
{
    QList<TkrPgTypeStatement> out;
    if (preSQL.isEmpty())
        return out;
    for (const TkrSqlStatement &st : SplitSQLStatements(preSQL, terminator, dtPostgreSQL))
        if (const QRegularExpressionMatch m = TypeHead().match(st.Text); m.hasMatch()) {
            const QString name = m.captured(2);
            out.append({PgTypeKey(name), name, st.Text,
                        m.captured(1).compare(u"TYPE"_s, Qt::CaseInsensitive) == 0 &&
                            st.Text.contains(u" ENUM"_s, Qt::CaseInsensitive),
                        st.First, st.End});
        }
    return out;
}

// Replaces the first statement with that key and leaves the text around it as it is; without a
// match the text comes back unchanged. First is the statement's first line and End the line after
// its last.
QString PgReplaceTypeStatement(const QString &preSQL, const QString &terminator, const QString &key,
                               const QString &statement)
{
    for (const TkrPgTypeStatement &st : PgTypeStatements(preSQL, terminator)) {
        if (st.Key != key)
            continue;
        QStringList lines = preSQL.split(u'\n');
        const bool crlf = preSQL.contains(u"\r\n"_s);
        // The terminator stays as it was written.
        QStringList made = statement.split(u'\n');
        const QString last = QString(lines[st.End - 1]).remove(u'\r').trimmed();
        // A terminator on a line of its own stays on its own line, one at the end of the statement
        // is put back there, and a statement without one gets none.
        if (last == terminator)
            made << terminator;
        else if (last.endsWith(terminator))
            made.last() += terminator;
        const bool lastLine = st.End == lines.size();
        // The split was on the line feed alone, so the other lines still hold their carriage
        // return and the new ones need theirs. The text's very last line has no line break after
        // it and so gets none.
        for (qsizetype i = 0; i < made.size(); ++i)
            if (crlf && (i + 1 < made.size() || !lastLine))
                made[i] += u'\r';
        lines.remove(st.First, st.End - st.First);
        for (qsizetype i = 0; i < made.size(); ++i)
            lines.insert(st.First + i, made[i]);
        return lines.join(u'\n');
    }
    return preSQL;
}

// Each check already holds its whole CONSTRAINT name CHECK (...) text. A type without a name gives
// an empty statement, which is what Made's result yields when the server could not be asked.
QString TkrPgUserType::Statement() const
{
    if (Name.isEmpty())
        return {};
    if (Enum) {
        QStringList quoted;
        for (const QString &l : Labels)
            quoted << QuoteSQLStr(l);
        return u"CREATE TYPE "_s + Name + u" AS ENUM ("_s + quoted.join(u", "_s) + u')';
    }
    QString s = u"CREATE DOMAIN "_s + Name + u" AS "_s + Base;
    if (!Collation.isEmpty())
        s += u" COLLATE "_s + Collation;
    if (!Default.isEmpty())
        s += u" DEFAULT "_s + Default;
    if (NotNull)
        s += u" NOT NULL"_s;
    for (const QString &c : Checks)
        s += u' ' + c;
    return s;
}

TkrDbSession *TkrPgForms::Session() const
{
    return FModule ? FModule->Session() : nullptr;
}

bool TkrPgForms::Enter(TkrDbSession *session)
{
    // Outside a round the call needs a transaction of its own. One already open is refused,
    // because Leave's rollback would throw away the work in it.
    if (!FRound)
        return !session->inTransaction() && session->beginTransaction();
    if (FOpen && FOpen != session)
        EndRound(); // a new connection since the round began
    if (!FOpen) {
        if (session->inTransaction() || !session->beginTransaction())
            return false;
        FOpen = session;
        FRound = true; // EndRound above ended it
    }
    // Within a round each call works behind this savepoint, so its scratch objects can be undone
    // while the transaction stays open for the next call.
    return session->execute(u"SAVEPOINT kr_form_round"_s);
}

// Call it only after Enter returned true. Rolling back to a savepoint keeps the savepoint itself,
// so it is released as well, or they would pile up over a round.
void TkrPgForms::Leave(TkrDbSession *session)
{
    if (!FOpen) {
        session->rollback();
        return;
    }
    if (!session->execute(u"ROLLBACK TO SAVEPOINT kr_form_round"_s) ||
        !session->execute(u"RELEASE SAVEPOINT kr_form_round"_s))
        EndRound(); // the round's transaction is of no more use
}

void TkrPgForms::EndRound()
{
    // Only a session the module still holds: a new connection freed the old.
    if (FOpen && FOpen == Session() && FOpen->inTransaction())
        FOpen->rollback();
    FOpen = nullptr;
    FRound = false;
}

const QHash<QString, TkrPgUserType> &TkrPgForms::Held()
{
    TkrDbSession *const session = Session();
    if (FRead || !session)
        return FHeld;
    // Set before the question is asked, so a failed one is not repeated. Without a session it
    // stays unset and a later call can still read.
    FRead = true;
    auto q = session->open(
        TypeQuestion(u"t.typtype in ('d', 'e') and n.nspname not in ('pg_catalog', 'information_schema')"_s));
    while (q && q->next()) {
        const TkrPgUserType t = TypeOf(*q);
        // A name in two schemas: the one the search path finds is written bare.
        const QString key = PgTypeKey(t.Name);
        // public.amount and amount share the key amount: the bare one replaces the qualified one,
        // whichever is read first.
        if (!FHeld.contains(key) || !t.Name.contains(u'.'))
            FHeld.insert(key, t);
    }
    return FHeld;
}

// Results are kept by the statement's full text, failures included, so the server sees each text
// once. An enum needs no server, as its labels are plain in the text.
TkrPgUserType TkrPgForms::Made(const TkrPgTypeStatement &st)
{
    TkrDbSession *const session = Session();
    if (const auto it = FMade.constFind(st.Statement); it != FMade.cend())
        return *it;
    TkrPgUserType t;
    if (st.Enum) {
        t.Name = st.Name;
        t.Enum = true;
        t.Labels = PgEnumLabels(st.Statement.mid(TypeHead().match(st.Statement).capturedEnd()));
        FMade.insert(st.Statement, t);
        return t;
    }
    // The domain made under a name of its own in a transaction rolled back:
    // the server's text of its base type, default and checks.
    const QRegularExpressionMatch m = TypeHead().match(st.Statement);
    // A comparison changes nothing: a text that would end the statement it
    // is sent in stays unasked (and is compared as written).
    if (!session || !m.hasMatch() || HoldsStatementEnd(st.Statement, dtPostgreSQL)) {
        FMade.insert(st.Statement, t);
        return t;
    }
    static const QString scratch = u"kr_form_domain"_s;
    // CREATE DOMAIN public.amount AS numeric becomes CREATE DOMAIN pg_temp.kr_form_domain AS
    // numeric, which cannot clash with the real type.
    const QString made = st.Statement.left(m.capturedStart(2)) + u"pg_temp."_s + scratch + u' ' +
                         st.Statement.mid(m.capturedEnd(2));
    if (Enter(session)) {
        if (session->execute(made)) {
            auto q = session->open(TypeQuestion(u"t.oid = 'pg_temp."_s + scratch + u"'::regtype"_s));
            if (q && q->next()) {
                t = TypeOf(*q);
                t.Name = st.Name;
                // A check the statement did not name takes the type's name.
                QString bare = st.Name.section(u'.', -1);
                bare = bare.startsWith(u'"') ? bare.mid(1, bare.size() - 2).replace(u"\"\""_s, u"\""_s)
                                             : bare.toLower();
                // CONSTRAINT kr_form_domain_check1 CHECK (...) on the domain amount becomes
                // CONSTRAINT amount_check1 CHECK (...): 11 is the length of the word CONSTRAINT
                // and its space. The new names can change the order, hence the second sort.
                for (QString &c : t.Checks)
                    if (c.startsWith(u"CONSTRAINT "_s + scratch + u"_check"_s))
                        c = u"CONSTRAINT "_s + AsIdent(bare + c.mid(11 + scratch.size()).section(u' ', 0, 0)) +
                            u' ' + c.section(u' ', 2);
                t.Checks.sort();
            }
        }
        Leave(session);
    }
    FMade.insert(st.Statement, t);
    return t;
}

// Both results have the size of their inputs, entry for entry. An entry stays empty where the
// server refused the text or was not asked, so the caller must allow for empty ones.
void TkrPgForms::Table(const QList<TkrPgFormColumn> &columns, const QStringList &checks,
                       const QList<std::pair<QString, QString>> &defaults, QStringList &checkForms,
                       QStringList &defaultForms)
{
    TkrDbSession *const session = Session();
    checkForms = QStringList(checks.size());
    defaultForms = QStringList(defaults.size());
    if (!session || columns.isEmpty() || (checks.isEmpty() && defaults.isEmpty()))
        return;
    QStringList cols;
    for (const TkrPgFormColumn &c : columns) {
        if (HoldsStatementEnd(c.Type, dtPostgreSQL))
            return; // see Made
        cols << Quoted(c.Name) + u' ' + c.Type;
    }
    if (!Enter(session))
        return;
    if (session->execute(u"CREATE TEMPORARY TABLE kr_form ("_s + cols.join(u", "_s) + u')')) {
        // Each text alone: one the server refuses leaves the others.
        auto tryOne = [&](const QString &sql) {
            // After an error PostgreSQL refuses everything in the transaction until a rollback, so
            // each text gets a savepoint inside the one Enter set.
            if (HoldsStatementEnd(sql, dtPostgreSQL) || !session->execute(u"SAVEPOINT kr_form_one"_s))
                return false;
            if (session->execute(sql))
                return session->execute(u"RELEASE SAVEPOINT kr_form_one"_s);
            session->execute(u"ROLLBACK TO SAVEPOINT kr_form_one"_s);
            return false;
        };
        for (qsizetype i = 0; i < checks.size(); ++i)
            tryOne(u"ALTER TABLE kr_form ADD CONSTRAINT "_s + Quoted(u"kr_c%1"_s.arg(i)) + u" CHECK ("_s +
                   checks[i] + u')');
        // Each default is read back at once, before a later entry for the same column could
        // overwrite it.
        for (qsizetype i = 0; i < defaults.size(); ++i)
            if (tryOne(u"ALTER TABLE kr_form ALTER COLUMN "_s + Quoted(defaults[i].first) +
                       u" SET DEFAULT "_s + defaults[i].second))
                if (auto q = session->open(u"select pg_get_expr(d.adbin, d.adrelid) from pg_attrdef d join "
                                            u"pg_attribute a on a.attrelid = d.adrelid and a.attnum = d.adnum "
                                            u"where d.adrelid = 'kr_form'::regclass and a.attname = "_s +
                                            QuoteSQLStr(defaults[i].first));
                    q && q->next())
                    defaultForms[i] = q->value(0).toString();
        if (!checks.isEmpty())
            if (auto q = session->open(u"select conname, pg_get_expr(conbin, conrelid) from pg_constraint "
                                        u"where conrelid = 'kr_form'::regclass and contype = 'c'"_s))
                while (q->next()) {
                    bool ok = false;
                    // The constraint's name carries the index of its check: kr_c12 gives 12. The
                    // rows can therefore come in any order, and refused checks simply have no row.
                    const int at = q->value(0).toString().mid(4).toInt(&ok);
                    if (ok && at >= 0 && at < checks.size())
                        checkForms[at] = q->value(1).toString();
                }
    }
    Leave(session);
}
