/*
 * Turns the tokens of a DDL script into tables, views, indexes and foreign-key rows of a model.
 * ReadBatch takes one lexed batch, ReadEachStatement cuts it into statements, and the dialect's
 * ReadStatement calls back the shared readers here, which move m_at through m_tokens. A reader
 * makes new objects at once and notes them with Created, while steps that other statements would
 * see wait in Later. Commit runs those after each statement; when a reader throws, Rollback frees
 * the new objects and restores tables noted by KeepTable. TkrScriptTarget outlives the statements
 * and holds the name maps that later ones look up.
 */
#include "reverse/scriptgrammar.h"

#include "common/kroption.h"
#include "common/krutils.h"
#include "common/sqltext.h"
#include "diagram/importplace.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "model/nameservices.h"
#include "model/relationship.h"
#include "model/storage.h"
#include "model/sqlsplitter.h"
#include "model/view.h"
#include "platform/abort.h"
#include "reverse/pgsgrammar.h"

#include <QRegularExpression>
#include <QSet>
#include <QVarLengthArray>

#include <limits>

namespace {

// The zero character keeps the two parts apart: without it schema "A" with name "BC" and schema
// "AB" with name "C" would give one key. Letter case is kept, so "T" and "t" are two entries.
QString ExactKey(const QString &schema, const QString &name)
{
    return schema + QChar(0) + name;
}

// A new table or view takes a free name, or in add mode with overwrite the
// name of the object it replaces once the statement was read. True then.
template <class T> bool NameNewObject(TkrScriptTarget &target, T *obj, T *old, const TkrScriptName &n)
{
    // Names obj, which is already in the model, but leaves old untouched: a replaced object is
    // deleted later by ReplaceNamesake. The caller must keep the returned flag for that step,
    // since it can't be worked out again once old is gone.
    TkrModelInstance &M = target.model;
    obj->SetSchema(n.schema);
    const bool replace = old != nullptr && M.DBOption.AddReverse && M.DBOption.AddRevReplace;
    // The model's own search looks at every table; it is asked only when the name may be taken.
    const bool free = !target.names.contains(FoldAZ(n.name));
    // A replacing object takes the written name although the old one still holds it;
    // ReplaceNamesake sets it again after the old one is deleted. With a name that is not yet in
    // names the model's search is saved, which matters for scripts of many tables.
    const QString name = replace || free ? n.name : M.GetUniqueName(obj, n.name, 0);
    if (old != nullptr && !replace) {
        // The server would refuse the second CREATE; the model keeps both.
        target.log << QStringLiteral("%1 は既に作成されているため、%2 という名前で読み込みました").arg(n.name, name);
        ++target.passedOver;
    }
    obj->SetName(name);
    // The physical name is the database's own: a namesake in another schema
    // (ADMIN.EMP beside HR.EMP) changes only the logical name.
    obj->SetPhysicalName(old == nullptr ? n.name : name);
    // Entered at once, not through Later. The set decides only whether GetUniqueName is asked, so
    // an entry left behind by a statement that is rolled back costs one more search later on.
    target.names.insert(FoldAZ(name));
    return replace;
}

// The order matters: old leaves the created list before it is freed, so that the list keeps no
// dangling pointer, and its boxes are copied while it still exists. The name is given again after
// the delete, when nothing else holds it, and the boxes are restored last, for the object under
// its final name.
template <class T>
void ReplaceNamesake(TkrScriptTarget &target, QList<T *> &created, T *old, T *obj, const QString &name)
{
    created.removeAll(old);
    // The new one stands where the old one stood, on each page.
    const QList<TkrKeptBox> boxes = KeepBoxes(old);
    delete old; // with what depends on it
    obj->SetName(name);
    obj->SetPhysicalName(name);
    RestoreBoxes(boxes, obj, target.boxedPages);
}

} // namespace

// A model that already holds objects is indexed first, so that the script's ALTER, COMMENT and
// REFERENCES find them. Both the logical and the physical name go into names, because a new
// object's name may clash with either.
TkrScriptTarget::TkrScriptTarget(TkrModelInstance &m)
    : model(m)
{
    for (TkrEntityInstance *e : model.Entities()) {
        AddTable(e);
        names << FoldAZ(e->Name()) << FoldAZ(e->PhysicalName());
    }
    for (TkrViewInstance *v : model.Views()) {
        views.insert(TableKey(v->Schema(), v->PhysicalName()), v);
        names << FoldAZ(v->Name()) << FoldAZ(v->PhysicalName());
    }
}

// Gives the second schema under which a name may be kept. With the current schema "public", an
// empty schema gives "public", "PUBLIC" gives an empty one, and "hr" returns false. An empty other
// is thus a real answer: callers must test the returned flag, not the string.
bool TkrScriptTarget::OtherSchema(const QString &schema, QString &other) const
{
    if (currentSchema.isEmpty())
        return false;
    if (schema.isEmpty())
        other = currentSchema;
    else if (SameTextAZ(schema, currentSchema))
        other = QString();
    else
        return false;
    return true;
}

// Looks from the strictest match to the loosest: the last hit, the exact spelling, the folded key,
// and then the same two again under the schema that OtherSchema gives. A table written with
// another letter case is therefore found only when none has the exact name.
TkrEntityInstance *TkrScriptTarget::FindTable(const QString &schema, const QString &name) const
{
    // Scripts tend to name one table many times in a row, as in a run of comments, so the last hit
    // is tried first. It is a bare pointer: code that changes the maps or the current schema calls
    // TablesChanged, or an outdated answer could come back.
    if (m_lastTable != nullptr && name == m_lastName && schema == m_lastSchema)
        return m_lastTable;
    TkrEntityInstance *e = m_exactTables.value(ExactKey(schema, name));
    if (e == nullptr)
        e = tables.value(TableKey(schema, name));
    if (QString other; e == nullptr && OtherSchema(schema, other)) {
        e = m_exactTables.value(ExactKey(other, name));
        if (e == nullptr)
            e = tables.value(TableKey(other, name));
    }
    // Misses are not kept, so a table made after a failed search is found by the next one.
    if (e != nullptr) {
        m_lastSchema = schema;
        m_lastName = name;
        m_lastTable = e;
    }
    return e;
}

// Gives the CREATE DOMAIN, TYPE and SEQUENCE statements put aside during reading to the first new
// table that uses them, as SQL run before that table. It looks through newEntities, so it has to
// run after the tables are read and committed. What no new table uses is logged as skipped.
void TkrScriptTarget::PlacePendingObjects()
{
    if (pendingObjects.isEmpty())
        return;
    // The name a column type or a nextval('...') default gives, as the key.
    auto key = [](QString name) {
        // Traced for public."Mood"[]: the part after the last dot is "Mood"[], without quotes
        // Mood[], without the array sign Mood, and in lower case mood. The grammar stores
        // pendingObjects under lower-case names, so both sides must fold alike.
        if (const qsizetype dot = name.lastIndexOf(u'.'); dot >= 0)
            name = name.mid(dot + 1);
        name.remove(u'"');
        if (name.endsWith(QStringLiteral("[]")))
            name.chop(2);
        return name.toLower();
    };
    // From the default nextval('public.emp_id_seq'::regclass) this captures public.emp_id_seq,
    // which key() cuts to emp_id_seq.
    static const QRegularExpression nextval(QStringLiteral("nextval\\('([^']+)'"),
                                            QRegularExpression::CaseInsensitiveOption);
    for (TkrEntityInstance *E : std::as_const(newEntities)) {
        QStringList pre;
        auto place = [&](const QString &k) {
            auto it = pendingObjects.find(k);
            if (it == pendingObjects.end())
                return;
            pre << it->statement << GetTerminator(model.DBOption.DBType);
            log << QStringLiteral("%1: モデルに持てないため、CREATE %2 文をテーブル %3 の前SQLに置きました。")
                       .arg(model.DQuote(it->name), it->kind, model.DQuote(E->PhysicalName()));
            ++passedOver;
            // Taken out once placed, so a second table using the same type does not create it
            // again. The iterator is not used after this.
            pendingObjects.erase(it);
        };
        for (TkrAttribute *a : E->Attributes()) {
            // Only the first word of the type is looked up, since a generation clause may follow
            // it after a blank, as in "mood GENERATED ...".
            place(key(a->DataType().section(u' ', 0, 0)));
            if (const QRegularExpressionMatch m = nextval.match(a->DefaultValue()); m.hasMatch())
                place(key(m.captured(1)));
        }
        // SQL the table already has before it stays in front; the new statements follow, each with
        // its terminator on a line of its own.
        if (!pre.isEmpty())
            E->SetPreSQL((E->PreSQL().isEmpty() ? QString() : E->PreSQL() + QStringLiteral("\r\n")) +
                         pre.join(QStringLiteral("\r\n")));
    }
    // The rest belongs to no new table. It is logged up to its first "(" and counted as passed
    // over, so that the loss shows.
    for (const Pending &p : std::as_const(pendingObjects)) {
        log << krscript::kSkipped.arg(ShortText(p.statement.section(u'(', 0, 0)));
        ++passedOver;
    }
    pendingObjects.clear();
}

// Like FindTable but without the folded lookup and the remembered hit. NewTable asks it for quoted
// names, where "T" must not count as a namesake of t.
TkrEntityInstance *TkrScriptTarget::FindExactTable(const QString &schema, const QString &name) const
{
    TkrEntityInstance *e = m_exactTables.value(ExactKey(schema, name));
    if (QString other; e == nullptr && OtherSchema(schema, other))
        e = m_exactTables.value(ExactKey(other, name));
    return e;
}

// The keys are taken from the schema and physical name as they are now. To rename a table, call
// RemoveTable before the change and AddTable after it; otherwise the maps keep an entry under the
// old name.
void TkrScriptTarget::AddTable(TkrEntityInstance *e)
{
    tables.insert(TableKey(e->Schema(), e->PhysicalName()), e);
    m_exactTables.insert(ExactKey(e->Schema(), e->PhysicalName()), e);
    TablesChanged();
}

void TkrScriptTarget::RemoveTable(TkrEntityInstance *e)
{
    // Two tables whose names differ only in letter case can share one key in tables, where the
    // later one has taken the entry. The check on the value keeps that entry when the earlier
    // table is removed.
    const QString key = TableKey(e->Schema(), e->PhysicalName());
    if (tables.value(key) == e)
        tables.remove(key);
    const QString exact = ExactKey(e->Schema(), e->PhysicalName());
    if (m_exactTables.value(exact) == e)
        m_exactTables.remove(exact);
    TablesChanged();
}

// Views have no map of exact spellings, so this tries one key in the schema as written and then
// one in the other schema.
TkrViewInstance *TkrScriptTarget::FindView(const QString &schema, const QString &name) const
{
    TkrViewInstance *v = views.value(TableKey(schema, name));
    if (QString other; v == nullptr && OtherSchema(schema, other))
        v = views.value(TableKey(other, name));
    return v;
}

// Within one schema a table wins over a view, but a view in the schema as written wins over a
// table in the other schema. Null is returned when neither schema has the name.
TkrModelObject *TkrScriptTarget::FindTableOrView(const QString &schema, const QString &name) const
{
    const QString key = TableKey(schema, name);
    if (TkrEntityInstance *e = tables.value(key))
        return e;
    if (TkrViewInstance *v = views.value(key))
        return v;
    if (QString other; OtherSchema(schema, other)) {
        const QString otherKey = TableKey(other, name);
        if (TkrEntityInstance *e = tables.value(otherKey))
            return e;
        return views.value(otherKey);
    }
    return nullptr;
}

TkrScriptGrammar::TkrScriptGrammar(TkrScriptTarget &target)
    : m_target(target)
{
}

// Reads one batch and keeps what its good statements made. When a statement throws, only that one
// is undone, for ReadEachStatement commits after each, and the exception goes on to the caller.
// The text and the batch are held by reference, so both must live until this returns.
void TkrScriptGrammar::ReadBatch(QStringView text, const TkrScriptBatch &batch)
{
    m_text = text;
    m_tokens = &batch.tokens;
    m_at = 0;
    Commit(); // nothing pending; the model's ID counter noted
    try {
        // Broken tokens are looked for before the first statement is read, so a batch with an
        // unclosed quote or comment changes nothing in the model.
        for (const TkrScriptToken &t : batch.tokens)
            if (t.kind == TkrTokenKind::Error) {
                const QChar c = text[t.pos];
                // Fail reports the token at m_at, so the position is moved to the broken one
                // first.
                m_at = size_t(&t - batch.tokens.data());
                Fail(c == u'/' ? QStringLiteral("コメントが閉じられていません")
                               : QStringLiteral("引用符が閉じられていません"));
            }
        ReadEachStatement();
    } catch (...) {
        Rollback();
        throw;
    }
    Commit();
}

// Runs the deferred steps in the order they were added, then forgets how to undo the statement.
// From here on Rollback no longer reaches these objects.
void TkrScriptGrammar::Commit()
{
    for (auto &f : m_later)
        f();
    m_later.clear();
    m_created.clear();
    m_createdSet.clear();
    m_restore.clear();
    m_kept.clear();
    // Noted after the deferred steps, so that IDs they may have taken count as used.
    m_maxID = m_target.model.CurrentMaxID();
}

// Undoes the statement being read. The deferred steps are dropped first, since they hold pointers
// to objects that the next loop frees; the saved states of older tables are put back last.
void TkrScriptGrammar::Rollback()
{
    m_later.clear();
    // Newest first: an index goes before the table that owns it.
    for (auto it = m_created.rbegin(); it != m_created.rend(); ++it)
        delete *it;
    m_created.clear();
    m_createdSet.clear();
    // After the new columns are gone, whose key flags rebuild the key.
    for (auto it = m_restore.rbegin(); it != m_restore.rend(); ++it)
        (*it)();
    m_restore.clear();
    m_kept.clear();
    // The IDs of the freed objects are given again.
    m_target.model.SetMaxIDCounter(m_maxID);
}

// Saves the state of an older table so that Rollback can put it back. Call it before the first
// change a reader makes directly, not through Later. A second call in the same statement does
// nothing, because the first copy is the one that shows the table as it was.
void TkrScriptGrammar::KeepTable(TkrEntityInstance *E)
{
    // A table the statement made is freed as a whole, and so are its new columns.
    if (m_kept.contains(E) || m_createdSet.contains(E))
        return;
    m_kept.insert(E);
    struct Column
    {
        TkrAttribute *a;
        bool key, notNull;
        QString type, ruleName, ruleValue;
        int length, scale;
    };
    QList<Column> columns;
    columns.reserve(E->Attributes().Count());
    // Columns made by this statement are left out: Rollback has already deleted them when the
    // saved state is put back, so a pointer to one would dangle.
    for (TkrAttribute *a : E->Attributes())
        if (!m_createdSet.contains(a))
            columns << Column{a,
                              a->IsPrimaryKey(),
                              a->NotNull(),
                              a->DataType(),
                              a->RuleName(),
                              a->RuleValue(),
                              a->DataLength(),
                              a->DataScale()};
    TkrIndex *pk = E->PrimaryKey();
    QList<TkrAttribute *> keyColumns;
    for (TkrAttribute *a : pk->Columns())
        if (!m_createdSet.contains(a))
            keyColumns << a;
    // A copy, since the key's own storage is about to be changed. The closure keeps it alive
    // through the shared pointer for as long as it may be needed.
    auto storage = std::make_shared<TkrStorage>(pk);
    storage->Assign(pk->Storage());
    m_restore.push_back([E, pk, columns, keyColumns, storage, rules = E->Rules(), name = pk->Name(),
                         physicalName = pk->PhysicalName(), descending = pk->IsDescending(),
                         deferrable = pk->Deferrable(), immediate = pk->InitiallyImmediate(),
                         clustered = pk->Clustered()] {
        // The key flags of the columns are set first and the key's own list is rebuilt after them,
        // so the saved column order wins over whatever the flags left in the key.
        for (const Column &c : columns) {
            c.a->ApplyKeyMembership(c.key);
            c.a->SetNotNull(c.notNull);
            c.a->SetDataType(c.type);
            c.a->SetDataLength(c.length);
            c.a->SetDataScale(c.scale);
            c.a->SetRuleValue(c.ruleValue);
            c.a->SetRuleName(c.ruleName);
        }
        E->Rules() = rules;
        pk->Columns().Clear();
        for (TkrAttribute *a : keyColumns)
            pk->Columns().Add(a);
        pk->IsDescending() = descending;
        pk->SetName(name);
        pk->SetPhysicalName(physicalName);
        pk->SetDeferrable(deferrable);
        pk->SetInitiallyImmediate(immediate);
        pk->SetClustered(clustered);
        pk->Storage().Assign(*storage);
    });
}

// Readers that change the key take it from here, not from E->PrimaryKey(), so that the table is
// saved before the change. ReadColumn calls it for this effect alone.
TkrIndex *TkrScriptGrammar::PrimaryKeyToChange(TkrEntityInstance *E)
{
    KeepTable(E);
    return E->PrimaryKey();
}

// Throws when the position lies past the last token, so the result needs no check. Where the end
// is a legal place to stand, ask AtEnd first or use Is, which answers false there.
const TkrScriptToken &TkrScriptGrammar::Tok(size_t ahead) const
{
    if (m_at + ahead >= m_tokens->size())
        Fail(QStringLiteral("文が途中で終わっています"));
    return (*m_tokens)[m_at + ahead];
}

QString TkrScriptGrammar::Text(size_t ahead) const
{
    const TkrScriptToken &t = Tok(ahead);
    return m_text.mid(t.pos, t.len).toString();
}

QStringView TkrScriptGrammar::TextView(size_t ahead) const
{
    const TkrScriptToken &t = Tok(ahead);
    return m_text.mid(t.pos, t.len);
}

// Many columns have the same few types. Returning the string kept in the set lets them share one
// buffer through QString's implicit sharing, where a text cut from the script for each would take
// its own.
QString TkrScriptGrammar::SharedText(const QString &text)
{
    const auto it = m_shared.constFind(text);
    return it != m_shared.constEnd() ? *it : *m_shared.insert(text);
}

QString TkrScriptGrammar::UpperName(QString name)
{
    // Other scripts' letters fold by their own rules; ASCII folds a-z only.
    for (const QChar c : std::as_const(name))
        if (c.unicode() >= 0x80)
            return std::move(name).toUpper();
    return FoldAZ(name);
}

int TkrScriptGrammar::NumberValue(QStringView text)
{
    // Lengths and scales are short runs of digits.
    if (text.isEmpty() || text.size() > 9)
        return text.toInt();
    int n = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return text.toInt();
        n = n * 10 + (c.unicode() - u'0');
    }
    return n;
}

// Compares without regard to letter case, and only words and symbols can match. A quoted name
// never does, so a column written "check" is not taken for the keyword. Past the end the answer is
// false, which lets callers look ahead freely.
bool TkrScriptGrammar::Is(const char *word, size_t ahead) const
{
    if (m_at + ahead >= m_tokens->size())
        return false;
    const TkrScriptToken &t = (*m_tokens)[m_at + ahead];
    if (t.kind != TkrTokenKind::Word && t.kind != TkrTokenKind::Symbol)
        return false;
    // Most words asked about are not the token: the first letter tells at once.
    const char16_t c = m_text[t.pos].unicode();
    // Setting bit 0x20 folds the case of ASCII letters. For symbols it can make two different
    // characters look equal, which does no harm because the full comparison below decides; letters
    // beyond ASCII go there directly.
    if (c < 0x80 && (c | 0x20) != (static_cast<unsigned char>(word[0]) | 0x20))
        return false;
    return SameWordNoCase(m_text.mid(t.pos, t.len), QLatin1StringView(word));
}

bool TkrScriptGrammar::Accept(const char *word)
{
    if (!Is(word))
        return false;
    ++m_at;
    return true;
}

void TkrScriptGrammar::Expect(const char *word)
{
    if (!Accept(word))
        Fail(AtEnd() ? QStringLiteral("文が途中で終わっています")
                     : QStringLiteral("%1 がありません").arg(QLatin1StringView(word)));
}

void TkrScriptGrammar::Fail(const QString &detail) const
{
    int line = 0;
    QString near;
    if (!m_tokens->empty()) {
        const TkrScriptToken &t = (*m_tokens)[std::min(m_at, m_tokens->size() - 1)];
        line = t.line;
        near = m_text.mid(t.pos, std::min<qsizetype>(t.len, 40)).toString();
    }
    throw EkrError(krscript::kFailed + u'\n' +
                   QStringLiteral("（%1行目 %2: %3）").arg(line).arg(near, detail));
}

// Returns a name as the rest of the reader compares it: a quoted one with its letter case kept, an
// unquoted one folded as the dialect folds it. Reading it in any other way would make two
// spellings of one object differ.
QString TkrScriptGrammar::ReadIdentifier()
{
    const TkrScriptToken &t = Tok();
    if (t.kind == TkrTokenKind::Name) {
        ++m_at;
        // The closing quote is taken from the token itself, so one rule serves different quote
        // characters: "a""b" gives a"b, and [a]]b] gives a]b.
        const QChar close = m_text[t.pos + t.len - 1];
        QString s = m_text.mid(t.pos + 1, t.len - 2).toString();
        s.replace(QString(2, close), QString(close));
        // The DDL made from the model writes it quoted where a bare name
        // would fold to another.
        m_target.model.KeepQuotedName(s);
        return s;
    }
    if (t.kind != TkrTokenKind::Word)
        Fail(QStringLiteral("名前がありません"));
    ++m_at;
    // Statements that name it later, in any case, and the DDL made from the
    // model then mean the same object as the script did.
    return FoldUnquotedName(m_text.mid(t.pos, t.len), Dialect());
}

TkrScriptName TkrScriptGrammar::ReadObjectName()
{
    // database.schema.table names a table, not a column.
    TkrScriptName n = ReadQualifiedName();
    // Three parts were read as schema, table and column. For db.hr.emp that gives schema db, name
    // hr and column emp; moving each one place makes it schema hr, name emp, and the database part
    // is dropped.
    if (!n.column.isEmpty())
        n = {n.name, n.column, QString(), n.quoted};
    return n;
}

// Reads up to four parts joined by dots. A single part gets the default schema, two are schema and
// name, and the meaning of three or four depends on the dialect. ReadObjectName corrects the
// reading where no column can be meant.
TkrScriptName TkrScriptGrammar::ReadQualifiedName()
{
    bool quoted = Tok().kind == TkrTokenKind::Name;
    QVarLengthArray<QString, 4> parts{ReadIdentifier()};
    while (Is(".") && parts.size() < 4) {
        ++m_at;
        // The flag describes the last part read. NewTable uses it to decide whether the table's
        // name must match exactly.
        quoted = !AtEnd() && Tok().kind == TkrTokenKind::Name;
        parts.append(ReadIdentifier());
    }
    TkrScriptName n;
    n.quoted = quoted;
    if (parts.size() == 1) {
        n.schema = DefaultSchema();
        n.name = parts[0];
    } else if (parts.size() == 2) {
        n.schema = parts[0];
        n.name = parts[1];
    } else if (DatabaseQualifiedNames()) {
        n.schema = parts[parts.size() - 2];
        n.name = parts.back();
    } else {
        // database.schema.table, or schema.table.column for COMMENT ON COLUMN
        n.schema = parts[parts.size() - 3];
        n.name = parts[parts.size() - 2];
        n.column = parts.back();
    }
    return n;
}

// Steps over a balanced group and leaves m_at just behind its ")". For (a (b) c) the depth goes 1,
// 2, 1, 0. Parentheses inside string literals do not count, for Is looks at words and symbols
// only.
void TkrScriptGrammar::SkipGroup()
{
    Expect("(");
    int depth = 1;
    while (depth > 0) {
        if (AtEnd())
            Fail(QStringLiteral("括弧が閉じられていません"));
        if (Is("("))
            ++depth;
        else if (Is(")"))
            --depth;
        ++m_at;
    }
}

// Moves forward by at least one token or throws, which is what ends the loops built on it. Callers
// check for the end of the statement first. A ")" without its "(" is an error and not an option.
void TkrScriptGrammar::SkipOptionWord()
{
    if (Is("("))
        SkipGroup();
    else if (Is(")"))
        Fail(QStringLiteral("括弧の対応が取れていません"));
    else
        ++m_at;
}

// Stops in front of the comma, ")" or stop word and leaves it for the caller. Commas within
// parentheses are passed over with their group. The stop words must be given in upper case, and a
// quoted name that is spelled like one does not stop the loop.
void TkrScriptGrammar::SkipToListEnd(const QStringList &stops)
{
    while (!AtStatementEnd() && !Is(",") && !Is(")")) {
        if (Is("(")) {
            SkipGroup();
            continue;
        }
        const TkrScriptToken &t = Tok();
        if (t.kind == TkrTokenKind::Word && stops.contains(Text().toUpper()))
            return;
        ++m_at;
    }
}

// The text from token from up to but not including token to, exactly as in the script, with the
// blanks and comments between them. An empty range gives an empty string.
QString TkrScriptGrammar::SourceText(size_t from, size_t to) const
{
    if (to <= from)
        return {};
    const TkrScriptToken &a = (*m_tokens)[from];
    const TkrScriptToken &b = (*m_tokens)[to - 1];
    return m_text.mid(a.pos, b.pos + b.len - a.pos).toString();
}

namespace {

// The text of a PostgreSQL E'...' literal's body, its escapes read as the
// server reads them.
QString EscapeStringText(QStringView body)
{
    QString out;
    out.reserve(body.size());
    auto digit = [](QChar d) {
        const char16_t u = d.unicode();
        return u >= u'0' && u <= u'9' ? int(u - u'0')
               : u >= u'a' && u <= u'f' ? int(u - u'a' + 10)
               : u >= u'A' && u <= u'F' ? int(u - u'A' + 10)
                                        : -1;
    };
    // Reads up to most hex digits and leaves i on the last one used, so that the outer loop's ++i
    // goes on behind it. For \x41 it gives 4 * 16 + 1 = 65, the letter A.
    auto hex = [&](qsizetype &i, int most) {
        uint v = 0;
        for (int n = 0; n < most && i + 1 < body.size() && digit(body[i + 1]) >= 0; ++n)
            v = v * 16 + uint(digit(body[++i]));
        return v;
    };
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body[i];
        if (c == u'\'' && i + 1 < body.size() && body[i + 1] == u'\'') {
            out += c;
            ++i;
            continue;
        }
        // A backslash that is the last character has nothing to escape and stands for itself.
        if (c != u'\\' || i + 1 >= body.size()) {
            out += c;
            continue;
        }
        const QChar e = body[++i];
        switch (e.unicode()) {
        case u'b': out += QChar(u'\b'); break;
        case u'f': out += QChar(u'\f'); break;
        case u'n': out += QChar(u'\n'); break;
        case u'r': out += QChar(u'\r'); break;
        case u't': out += QChar(u'\t'); break;
        case u'x': out += QChar(char16_t(hex(i, 2))); break;
        case u'u':
        case u'U': {
            const uint code = hex(i, e == u'u' ? 4 : 8);
            // Codes above 0xFFFF need two UTF-16 units, which fromUcs4 makes; a plain QChar could
            // not hold them.
            out += QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1);
            break;
        }
        default:
            if (e >= u'0' && e <= u'7') {
                // Up to three octal digits, the first already taken: \101 gives 1, then 1 * 8 + 0
                // = 8, then 8 * 8 + 1 = 65.
                uint v = e.unicode() - u'0';
                for (int n = 1; n < 3 && i + 1 < body.size() && body[i + 1] >= u'0' && body[i + 1] <= u'7'; ++n)
                    v = v * 8 + (body[++i].unicode() - u'0');
                out += QChar(char16_t(v));
            } else {
                out += e; // \\, \' and any other character stand for themselves
            }
        }
    }
    return out;
}

} // namespace

QString TkrScriptGrammar::LiteralText(const TkrScriptToken &t) const
{
    // A literal that does not begin with an apostrophe is taken as E'...'. Its body starts after
    // two characters and is three shorter than the token: E'ab' has 5 characters, of which 2 are
    // the body.
    if (m_text[t.pos] != u'\'')
        return EscapeStringText(m_text.mid(t.pos + 2, t.len - 3));
    QString s = m_text.mid(t.pos + 1, t.len - 2).toString();
    // Within the quotes an apostrophe is always a doubled one.
    if (s.contains(u'\''))
        s.replace(QStringLiteral("''"), QStringLiteral("'"));
    return s;
}

// The strict form: anything but one number, or two with a comma, between the parentheses throws.
// NUMERIC(10,2) gives length 10 and scale 2; without a comma the scale stays as it was.
void TkrScriptGrammar::ReadLengthAndScale(TkrAttribute *a)
{
    Expect("(");
    if (Tok().kind != TkrTokenKind::Number)
        Fail(QStringLiteral("型の長さが読めません"));
    a->SetDataLength(NumberValue(TextView()));
    ++m_at;
    if (Accept(",")) {
        if (Tok().kind != TkrTokenKind::Number)
            Fail(QStringLiteral("型の長さが読めません"));
        a->SetDataScale(NumberValue(TextView()));
        ++m_at;
    }
    Expect(")");
}

// Reads plain column names with their sort words; an expression fails at the missing comma or ")".
// When descending is given it gets one "1" or "0" for each column, so the two lists stay in step,
// as SetKeyColumns needs.
QStringList TkrScriptGrammar::ReadColumnList(QStringList *descending)
{
    Expect("(");
    QStringList cols;
    for (;;) {
        cols << ReadIdentifier();
        bool desc = false;
        for (;;) {
            if (Accept("DESC"))
                desc = true;
            else if (Accept("ASC"))
                desc = false;
            else
                break;
        }
        if (descending)
            *descending << (desc ? QStringLiteral("1") : QStringLiteral("0"));
        if (Accept(")"))
            return cols;
        Expect(",");
    }
}

// Joins the words of a type into one name with single blanks and leaves any length to
// ReadTypeLength. LONG VARCHAR takes two words, NATIONAL CHARACTER VARYING three; a LONG that
// stands alone stays as it is.
QString TkrScriptGrammar::ReadTypeWords()
{
    QString type = UpperName(ReadIdentifier());
    auto join = [&] {
        type += u' ' + UpperName(Text());
        ++m_at;
    };
    if (type == u"LONG" && (Is("VARCHAR") || Is("VARGRAPHIC") || Is("RAW")))
        join();
    if (type == u"NATIONAL" && (Is("CHARACTER") || Is("CHAR")))
        join();
    if (type == u"INTERVAL") {
        static const char *units[] = {"YEAR", "MONTH", "DAY", "HOUR", "MINUTE", "SECOND"};
        for (const char *u : units)
            if (Is(u)) {
                join();
                break;
            }
        // For INTERVAL DAY TO SECOND the type already holds INTERVAL DAY here. The unit after TO
        // is checked before anything is taken, and then the two joins add TO and SECOND.
        if (Is("TO"))
            for (const char *u : units)
                if (Is(u, 1)) {
                    join();
                    join();
                    break;
                }
    }
    if (Is("VARYING") || Is("PRECISION"))
        join();
    return type;
}

// Reads an optional length, so a type without "(" is left as it is. 64K gives 64 * 1024 = 65536,
// and units such as CHAR behind the number are passed over.
void TkrScriptGrammar::ReadTypeLength(TkrAttribute *a)
{
    if (!Accept("("))
        return;
    auto number = [this]() -> qint64 {
        if (AtEnd() || Tok().kind != TkrTokenKind::Number)
            Fail(QStringLiteral("型の長さが読めません"));
        bool ok = false;
        qint64 n = TextView().toLongLong(&ok);
        if (!ok)
            Fail(QStringLiteral("型の長さが読めません"));
        ++m_at;
        // A LOB size in kilo-, mega- or gigabytes counts its bytes.
        if (Accept("K"))
            n *= 1024;
        else if (Accept("M"))
            n *= 1024 * 1024;
        else if (Accept("G"))
            n *= 1024 * 1024 * 1024;
        // Checked in 64 bits, before the cast to int that would cut a larger value to a wrong one.
        if (n > std::numeric_limits<int>::max())
            Fail(QStringLiteral("型の長さが大きすぎます"));
        return n;
    };
    a->SetDataLength(int(number()));
    if (Accept(","))
        a->SetDataScale(int(number()));
    // Length units (OCTETS, CODEUNITS32, BYTE, CHAR) name how the length counts.
    while (!AtEnd() && Tok().kind == TkrTokenKind::Word)
        ++m_at;
    Expect(")");
}

// The general reading of a type for dialects that do not have their own: one word, then length and
// scale if they are numbers. Whatever else stands between the parentheses is passed over and does
// not fail.
void TkrScriptGrammar::ReadDataType(TkrAttribute *a)
{
    a->SetDataType(SharedText(UpperName(ReadIdentifier())));
    if (Is("(")) {
        ++m_at;
        if (Tok().kind == TkrTokenKind::Number) {
            a->SetDataLength(NumberValue(TextView()));
            ++m_at;
            if (Accept(",")) {
                if (Tok().kind == TkrTokenKind::Number)
                    a->SetDataScale(NumberValue(TextView()));
                ++m_at;
            }
        }
        // Goes on to the matching ")". In VARCHAR2(20 CHAR) the length 20 is already set and CHAR
        // is skipped here; inner groups are taken whole, so their ")" does not end the loop.
        while (!Accept(")")) {
            if (AtEnd())
                Fail(QStringLiteral("括弧が閉じられていません"));
            if (Is("("))
                SkipGroup();
            else
                ++m_at;
        }
    }
}

TkrEntityInstance *TkrScriptGrammar::TableOrFail(const TkrScriptName &n) const
{
    TkrEntityInstance *E = m_target.FindTable(n.schema, n.name);
    if (E == nullptr)
        throw EkrError(krscript::kTableNotFound);
    return E;
}

// The table joins the model at once so that its columns can be read into it, but it enters the
// target's maps only at Commit. A statement that fails halfway therefore leaves no entry that
// would point to a freed table.
TkrEntityInstance *TkrScriptGrammar::NewTable(const TkrScriptName &n)
{
    TkrModelInstance &M = m_target.model;
    auto *E = new TkrEntityInstance(&M, M.MaxID());
    Created(E);
    // "T" quoted is another table than t; unquoted names fold. MySQL keeps
    // a name as written: a script that creates both came from a server that
    // tells them apart.
    const bool exact = n.quoted || Dialect() == dtMySQL;
    TkrEntityInstance *old = exact ? m_target.FindExactTable(n.schema, n.name) : m_target.FindTable(n.schema, n.name);
    const bool replace = NameNewObject(m_target, E, old, n);
    // The old table leaves the maps while its names can still be read, is then replaced and freed,
    // and only after that is the new one added, since AddTable takes its keys from the final name.
    // Until this runs, a search for the name gives the old table or none.
    Later([this, E, old, replace, n] {
        if (replace) {
            m_target.RemoveTable(old);
            ReplaceNamesake(m_target, m_target.newEntities, old, E, n.name);
        }
        m_target.AddTable(E);
        m_target.newEntities << E;
    });
    return E;
}

// False means that no token was taken, so the dialect can try its own statements from the same
// place.
bool TkrScriptGrammar::ReadAlterOrComment()
{
    if (Is("ALTER") && Is("TABLE", 1)) {
        m_at += 2;
        ReadAlterTable();
    } else if (Is("COMMENT") && Is("ON", 1)) {
        ++m_at;
        ReadCommentOn();
    } else {
        return false;
    }
    return true;
}

// Expects CREATE and its modifiers to be read already. It returns false without moving when the
// object is not a table, index or view, and the dialect then decides whether to skip the
// statement.
bool TkrScriptGrammar::ReadCreateObject()
{
    if (Accept("TABLE")) {
        ReadCreateTable();
    } else if (Accept("UNIQUE")) {
        Expect("INDEX");
        ReadCreateIndex(true);
    } else if (Accept("INDEX")) {
        ReadCreateIndex(false);
    } else if (Accept("VIEW")) {
        ReadCreateView();
    } else {
        return false;
    }
    return true;
}

// Reads from the table's name to the end of its options. Each element reader must leave m_at on
// the comma or the closing parenthesis, for this loop takes nothing else.
void TkrScriptGrammar::ReadCreateTable()
{
    Log(krscript::kReadingTable);
    if (Is("IF") && Is("NOT", 1) && Is("EXISTS", 2))
        m_at += 3;
    const TkrScriptName n = ReadObjectName();
    if (Is("PARTITION") && Is("OF", 1)) {
        // As the catalogue reads them: a partition is part of its parent, no table of the model.
        m_target.partitions.insert(TableKey(n.schema, n.name));
        SkipStatement();
        return;
    }
    if (Is("AS") || Is("PARTITION") || Is("OF")) {
        Fail(QStringLiteral("この形の CREATE TABLE は読めません"));
    }
    TkrEntityInstance *E = NewTable(n);
    // Called while m_at is still on the "(", so a dialect can look ahead and add columns that come
    // before the table's own, as PostgreSQL does for INHERITS. It must put m_at back.
    BeforeTableElements(E);
    Expect("(");
    if (!Accept(")")) {
        for (;;) {
            ReadTableElement(E);
            if (Accept(")"))
                break;
            if (AtEnd())
                Fail(QStringLiteral("括弧が閉じられていません"));
            Expect(",");
            // In (a INT, b INT,) the last comma is followed by the closing parenthesis. Dialects
            // that allow it end the list here; in the others it is an error.
            if (Is(")")) {
                if (!TrailingCommaInTable())
                    Fail(QStringLiteral("\",\" の後に列の定義がありません"));
                ++m_at;
                break;
            }
        }
    }
    ReadTableOptions(E);
}

void TkrScriptGrammar::ReadTableOptions(TkrEntityInstance *E)
{
    // Storage and other options after the element list change nothing here
    // unless the dialect reads them.
    while (!AtStatementEnd())
        if (!ReadTableOption(E))
            SkipOptionWord();
}

void TkrScriptGrammar::SkipBalancedToStatementEnd()
{
    while (!AtStatementEnd())
        SkipOptionWord();
}

void TkrScriptGrammar::ReadKeyOptions(TkrIndex *x)
{
    // ReadKeyTail is offered each place in turn, and where it takes nothing one option is skipped,
    // so the loop moves on in either case. ADD and ALTER end it because some dialects write the
    // next ALTER TABLE clause without a comma.
    while (!AtStatementEnd() && !Is(",") && !Is(")") && !Is("ADD") && !Is("ALTER")) {
        const size_t at = m_at;
        ReadKeyTail(x);
        if (m_at == at)
            SkipOptionWord();
    }
}

// Reads one clause per call and returns whether there was one, so callers repeat it until false.
// The two flags come in with their present values and are changed only by the clause that was
// read.
bool TkrScriptGrammar::ReadDeferral(bool &deferrable, bool &deferred)
{
    if (Accept("DEFERRABLE")) {
        deferrable = true;
    } else if (Is("NOT") && Is("DEFERRABLE", 1)) {
        m_at += 2;
        deferrable = false;
    } else if (Accept("INITIALLY")) {
        // INITIALLY DEFERRED makes the constraint deferrable even when that word is not written.
        // INITIALLY IMMEDIATE only takes back the deferred start and leaves the other flag alone.
        deferred = Accept("DEFERRED");
        if (deferred)
            deferrable = true;
        else
            Accept("IMMEDIATE");
    } else {
        return false;
    }
    return true;
}

void TkrScriptGrammar::ReadKeyDeferral(TkrIndex *x)
{
    // Starts from the key's present state, so a clause read on a second call adds to the first. A
    // key without such a clause returns below and is not touched. DEFERRABLE INITIALLY DEFERRED
    // ends as deferrable and not initially immediate; NOT DEFERRABLE clears both.
    bool deferrable = x->Deferrable(), deferred = deferrable && !x->InitiallyImmediate();
    if (!ReadDeferral(deferrable, deferred))
        return;
    while (ReadDeferral(deferrable, deferred)) {
    }
    x->SetDeferrable(deferrable);
    x->SetInitiallyImmediate(deferrable && !deferred);
}

void TkrScriptGrammar::ReadIndexOptions(TkrIndex *)
{
    SkipBalancedToStatementEnd();
}

namespace {

// An extent size as written (65536, 64K, 1.5M, 2G) in kilobytes, as the
// model keeps it; bytes are cut to whole kilobytes like the catalogue's.
QString ExtentKB(const QString &value, const QString &unit)
{
    // Examples: 65536 gives 64, 64K gives 64, 1.5M gives 1536 and 2G gives 2097152. Fewer than
    // 1024 bytes give 0, as the fraction is cut. A value that is no number is returned as written.
    bool ok = false;
    const double n = value.toDouble(&ok);
    if (!ok)
        return value;
    const QString u = unit.toUpper();
    const double kb = u == u"K"   ? n
                      : u == u"M" ? n * 1024
                      : u == u"G" ? n * 1024 * 1024
                      : u == u"T" ? n * 1024 * 1024 * 1024
                                  : n / 1024;
    return QString::number(qint64(kb));
}

} // namespace

// Reads storage words into st until the statement ends or something follows that belongs to the
// caller: a comma, ")", ADD, ALTER or one of the stop words, none of which is taken. Unknown words
// and groups are skipped without a message.
void TkrScriptGrammar::ReadPhysicalAttributes(TkrStorage &st, const QStringList &stops)
{
    // A value: one word or number; a size may carry its unit letter.
    auto value = [this]() -> QString {
        // A missing value throws here; otherwise the comma or parenthesis that follows would be
        // stored as the value.
        if (AtStatementEnd() || Is(",") || Is("(") || Is(")"))
            Fail(QStringLiteral("値がありません"));
        if (Tok().kind == TkrTokenKind::Name)
            return ReadIdentifier();
        const QString v = Text();
        ++m_at;
        return v;
    };
    auto size = [this]() -> QString {
        if (AtStatementEnd() || Tok().kind != TkrTokenKind::Number)
            Fail(QStringLiteral("大きさが読めません"));
        const TkrScriptToken &t = Tok();
        const QString n = Text();
        ++m_at;
        QString unit;
        // The unit counts only as a single letter that touches the number. 64K is read as 64 with
        // K; in "64 K" the letter stays behind and is later skipped as an unknown word.
        if (!AtEnd() && Tok().kind == TkrTokenKind::Word && Tok().pos == t.pos + t.len && Tok().len == 1) {
            unit = Text();
            ++m_at;
        }
        return ExtentKB(n, unit);
    };
    // Words whose value is kept as written, outside and inside STORAGE ( ).
    using Setter = void (TkrStorage::*)(const QString &);
    // Pairs a word with the setter that takes its value, so an option whose value is kept as
    // written needs just one more line in a table below.
    struct Word
    {
        const char *word;
        Setter set;
    };
    static const Word outside[] = {{"PCTFREE", &TkrStorage::SetPctFree},
                                   {"PCTUSED", &TkrStorage::SetPctUsed},
                                   {"INITRANS", &TkrStorage::SetIniTrans},
                                   {"MAXTRANS", &TkrStorage::SetMaxTrans},
                                   {"TABLESPACE", &TkrStorage::SetTableSpace}};
    static const Word inside[] = {{"MINEXTENTS", &TkrStorage::SetMinExtent},
                                  {"PCTINCREASE", &TkrStorage::SetPctIncrease},
                                  {"FREELISTS", &TkrStorage::SetFreeLists}};
    // Takes the word and its value together and returns true when one matched. The empty branches
    // below are meant: the work is done within their conditions.
    auto valueOf = [&](const auto &words) {
        for (const Word &w : words)
            if (Accept(w.word)) {
                (st.*w.set)(value());
                return true;
            }
        return false;
    };
    while (!AtStatementEnd() && !Is(",") && !Is(")") && !Is("ADD") && !Is("ALTER")) {
        if (!stops.isEmpty() && Tok().kind == TkrTokenKind::Word && stops.contains(Text().toUpper()))
            return;
        if (valueOf(outside)) {
        } else if (Is("CACHE") || Is("NOCACHE")) {
            st.SetCache(Is("CACHE"));
            ++m_at;
        } else if (Is("LOGGING") || Is("NOLOGGING")) {
            st.SetLogging(Is("LOGGING"));
            ++m_at;
        } else if (Is("STORAGE") && Is("(", 1)) {
            m_at += 2;
            while (!Accept(")")) {
                if (AtStatementEnd())
                    Fail(QStringLiteral("括弧が閉じられていません"));
                if (valueOf(inside)) {
                } else if (Accept("INITIAL")) {
                    st.SetInitExtent(size());
                } else if (Accept("NEXT")) {
                    st.SetNextExtent(size());
                } else if (Accept("MAXEXTENTS")) {
                    // Unlike the two extent sizes this may be a word, such as UNLIMITED, so it
                    // goes through value() and is not turned into kilobytes.
                    st.SetMaxExtent(value().toUpper());
                } else if (Is("FREELIST") && Is("GROUPS", 1)) {
                    m_at += 2;
                    st.SetFreeGroup(value());
                } else if (Accept("BUFFER_POOL")) {
                    st.SetBufferPool(StrToBufferPool(value().toUpper()));
                } else if (Is("(")) {
                    SkipGroup();
                } else {
                    ++m_at;
                }
            }
        } else if (Is("(")) {
            SkipGroup(); // partitions, LOB storage and the like
        } else {
            ++m_at;
        }
    }
}

// Reads a text built from pieces, such as 'a' || CHR(10) || 'b', and appends it to text. False
// means that a piece was something else: text then holds the pieces before it and m_at stands on
// it, so a caller that goes on must put both back.
bool TkrScriptGrammar::ReadJoinedText(QString &text)
{
    for (;;) {
        if (Is("N") && m_at + 1 < m_tokens->size() && Tok(1).kind == TkrTokenKind::String)
            ++m_at;
        if (!AtEnd() && Tok().kind == TkrTokenKind::String) {
            text += LiteralText(Tok());
            ++m_at;
        } else if ((Is("CHR") || Is("CHAR") || Is("NCHAR")) && Is("(", 1) && Is(")", 3) &&
                   Tok(2).kind == TkrTokenKind::Number) {
            // CHR(10) is four tokens, with the number at place 2, and gives the character with
            // that code.
            text += QChar(char16_t(NumberValue(TextView(2))));
            m_at += 4;
        } else {
            return false;
        }
        if (Is("|") && Is("|", 1))
            m_at += 2;
        else if (!Accept("+") && !Accept("||"))
            return true;
    }
}

// Passes over a statement nothing else reads and logs its beginning. With toBatchEnd the rest of
// the batch goes too, for text in which a ";" does not end the statement.
void TkrScriptGrammar::SkipStatement(bool toBatchEnd)
{
    if (m_tokens->empty())
        return;
    // The log names the statement by its first line, up to a "(".
    const size_t from = std::min(m_statementStart, m_tokens->size() - 1);
    // At most 12 tokens of the first line are named, so INSERT INTO emp VALUES (1) is logged as
    // INSERT INTO emp VALUES. A string literal ends the text as well, which keeps data out of the
    // log.
    size_t to = from;
    while (to < m_tokens->size() && (*m_tokens)[to].line == (*m_tokens)[from].line && to < from + 12) {
        const TkrScriptToken &t = (*m_tokens)[to];
        if (t.kind == TkrTokenKind::Symbol && (m_text[t.pos] == u';' || m_text[t.pos] == u'('))
            break;
        if (t.kind != TkrTokenKind::Word && t.kind != TkrTokenKind::Name && t.kind != TkrTokenKind::Symbol &&
            t.kind != TkrTokenKind::Number)
            break;
        ++to;
    }
    // The session settings the program's own scripts open with carry
    // nothing of a model.
    auto word = [&](size_t i, QLatin1StringView w) {
        return i < m_tokens->size() && (*m_tokens)[i].kind == TkrTokenKind::Word &&
               SameWordNoCase(m_text.mid((*m_tokens)[i].pos, (*m_tokens)[i].len), w);
    };
    const bool sessionHead = word(from, QLatin1StringView("SET")) && (word(from + 1, QLatin1StringView("standard_conforming_strings")) ||
                                                      (word(from + 1, QLatin1StringView("SESSION")) && word(from + 2, QLatin1StringView("sql_mode"))));
    if (!sessionHead)
        PassOver(krscript::kSkipped.arg(ShortText(SourceText(from, to))));
    if (toBatchEnd) {
        m_at = m_tokens->size();
        return;
    }
    while (!AtStatementEnd())
        ++m_at;
}

void TkrScriptGrammar::ReadTableElement(TkrEntityInstance *E)
{
    // The dialect looks first, so it can claim elements that would read as a column. After that
    // the constraint words are tested before a column is assumed; a column with such a name must
    // be quoted, and then Is does not match it.
    if (ReadDialectElement(E))
        return;
    if (Accept("CONSTRAINT")) {
        const QString name = ReadIdentifier();
        ReadTableConstraint(E, name);
    } else if (Is("PRIMARY") || Is("UNIQUE") || Is("CHECK") || Is("FOREIGN") || Is("EXCLUDE")) {
        ReadTableConstraint(E, QString());
    } else if (Is("LIKE")) {
        SkipToListEnd();
    } else {
        ReadColumn(E);
    }
}

// Reads one column up to the comma or ")" behind it. The column is made before its type is read,
// so a failure leaves it to Rollback. Options are taken in whatever order they come.
void TkrScriptGrammar::ReadColumn(TkrEntityInstance *E)
{
    TkrModelInstance &M = m_target.model;
    const QString name = ReadIdentifier();
    auto *a = new TkrAttribute(E, M.MaxID());
    Created(a);
    a->SetName(name);
    a->SetColumnName(name);
    ReadDataType(a);
    QString constraintName;
    while (!AtEnd() && !Is(",") && !Is(")")) {
        if (Accept("CONSTRAINT")) {
            // Kept until the key, check or reference that it names is read. Those branches clear
            // it, so that a second constraint of the column does not get the same name.
            constraintName = ReadIdentifier();
        } else if (Is("NOT") && Is("NULL", 1)) {
            m_at += 2;
            a->SetNotNull(true);
        } else if (Accept("NULL")) {
            a->SetNotNull(false);
        } else if (Is("PRIMARY") && Is("KEY", 1)) {
            m_at += 2;
            PrimaryKeyToChange(E);
            NamePrimaryKey(E, constraintName, constraintName.isEmpty() ? UnnamedKeysByOption() : true);
            // The flag is set and the key refreshed before its options are read, because
            // ReadKeyHead and ReadKeyTail work on the finished key.
            a->SetIsPrimaryKey(true);
            E->RefreshPrimaryKey();
            constraintName.clear();
            ReadKeyHead(E->PrimaryKey());
            ReadKeyTail(E->PrimaryKey());
        } else if (Accept("UNIQUE")) {
            TkrIndex *x = NewUniqueKey(E, constraintName, constraintName.isEmpty() ? UnnamedKeysByOption() : true);
            x->Columns().Add(a);
            // IsDescending runs parallel to Columns, one entry for each column, so the two are
            // added together.
            x->IsDescending() << QStringLiteral("0");
            constraintName.clear();
            ReadKeyHead(x);
            ReadKeyTail(x);
        } else if (Accept("CHECK")) {
            // from is the "(" of the check, and from - 1 the word CHECK: NoInheritCheck needs the
            // whole clause, AddCheck only the expression.
            const size_t from = m_at;
            SkipGroup();
            if (!NoInheritCheck(E, constraintName, from - 1))
                AddCheck(E, a, constraintName, SourceText(from, m_at));
            ReadNotEnforced(E, constraintName);
            constraintName.clear();
        } else if (Accept("DEFAULT")) {
            if (Is("ON") && Is("NULL", 1)) // Oracle: the default also stands in for an explicit NULL
                m_at += 2;
            // An expression has no end mark of its own, so these words end it: in DEFAULT 'x' NOT
            // NULL the value is 'x' and the loop goes on at NOT.
            static const QStringList stops = {u"CONSTRAINT"_qs, u"NOT"_qs,     u"NULL"_qs,
                                              u"PRIMARY"_qs,    u"UNIQUE"_qs,  u"CHECK"_qs,
                                              u"REFERENCES"_qs, u"COLLATE"_qs, u"GENERATED"_qs,
                                              u"ON"_qs,         u"COMMENT"_qs, u"AUTO_INCREMENT"_qs};
            const size_t from = m_at;
            // NULL is itself a stop word and would give an empty value, so it is taken by hand.
            if (Is("NULL"))
                ++m_at; // DEFAULT NULL
            else
                SkipToListEnd(stops);
            if (m_at == from)
                Fail(QStringLiteral("DEFAULT の値がありません"));
            a->SetDefaultValue(DefaultText(SourceText(from, m_at)));
        } else if (Is("GENERATED")) {
            // GENERATED {ALWAYS | BY DEFAULT [ON NULL]} AS {IDENTITY [(...)] | (expression) ...}:
            // its DEFAULT is no default value, unless the dialect keeps the clause.
            if (!ReadColumnOption(a)) {
                // No dialect reader took the clause, so it is passed over here. Left to the main
                // loop, its BY DEFAULT would be read as a default value.
                ++m_at;
                if (Is("BY") && Is("DEFAULT", 1))
                    m_at += 2;
                if (Is("ON") && Is("NULL", 1))
                    m_at += 2;
                Accept("ALWAYS");
                Expect("AS");
                Accept("IDENTITY");
                if (Is("("))
                    SkipGroup();
            }
        } else if (Accept("REFERENCES")) {
            // Goes back one token, since ReadReferences expects to read REFERENCES itself.
            --m_at;
            ReadReferences(E, {name}, constraintName);
            ReadNotEnforced(E, constraintName);
            constraintName.clear();
        } else if (!ReadColumnOption(a)) {
            // An option that nobody knows is passed over word by word or as a whole group. A comma
            // within its parentheses thus does not end the column.
            if (Is("("))
                SkipGroup();
            else
                ++m_at;
        }
    }
}

// Keeps a generation clause as part of the type's text. INTEGER followed by GENERATED ALWAYS AS
// IDENTITY becomes the type INTEGER GENERATED ALWAYS AS IDENTITY. False means that there is no
// such clause and m_at has not moved.
bool TkrScriptGrammar::ReadGeneration(TkrAttribute *a)
{
    const bool generated = Is("GENERATED");
    if (!generated && !(Is("AS") && Is("(", 1)))
        return false;
    const size_t from = m_at;
    bool identity = false;
    if (generated) {
        ++m_at;
        if (Is("BY") && Is("DEFAULT", 1)) {
            m_at += 2;
            if (Is("ON") && Is("NULL", 1))
                m_at += 2;
        } else {
            Accept("ALWAYS");
        }
    }
    // When AS is followed by something other than IDENTITY, the AS has still been taken. The next
    // branch then finds the "(" of the expression, and m_at > from tells it that a word came
    // before.
    if (Accept("AS") && Accept("IDENTITY")) {
        identity = true;
        if (Is("("))
            SkipGroup();
    } else if (Is("(") && m_at > from) {
        SkipGroup();
        if (!Accept("STORED") && !Accept("VIRTUAL"))
            Accept("PERSISTED");
    } else {
        // Row times and the like (DB2, SQL Server): the clause up to the
        // next column option.
        SkipToListEnd({u"CONSTRAINT"_qs, u"NOT"_qs, u"NULL"_qs, u"PRIMARY"_qs, u"UNIQUE"_qs, u"CHECK"_qs,
                       u"REFERENCES"_qs});
    }
    const QString clause = SourceText(from, m_at).simplified();
    // GetStrType gives the type with its length, so it has to be read before length and scale are
    // cleared below; clearing them keeps the length from being written a second time after the
    // clause. A column without a type gets the clause alone.
    a->SetDataType(a->DataType().isEmpty() ? clause : a->GetStrType() + u' ' + clause);
    a->SetDataLength(0);
    a->SetDataScale(0);
    if (!identity)
        PassOver(QStringLiteral("%1.%2: 生成列はモデルに持てないため、生成式をデータ型の記述に残しました。")
                     .arg(a->Entity()->PhysicalName(), a->ColumnName()));
    return true;
}

namespace {

// A key name made from the table's: cut to the model's name size, as the
// model makes them, and empty (the key unnamed, as the script wrote it) where
// the target still cannot hold it, which would leave the table out.
QString MadeKeyName(const TkrModelInstance &M, const QString &name)
{
    const QString cut = CutUnits(name, M.GetPNameSize());
    return UnholdableNameReason(cut, M.DBOption.DBType).isEmpty() ? cut : QString();
}

} // namespace

// Without byOption the key gets the constraint's name as it is, even an empty one. With it the
// option decides: kind 0 puts the value in front, kind 1 behind, so PK_ and EMP give PK_EMP, or
// _PK gives EMP_PK. Other kinds change nothing.
void TkrScriptGrammar::NamePrimaryKey(TkrEntityInstance *E, const QString &constraintName, bool byOption)
{
    TkrIndex *pk = E->PrimaryKey();
    if (!byOption) {
        pk->SetName(constraintName);
        pk->SetPhysicalName(constraintName);
        return;
    }
    const TkrModelInstance &M = m_target.model;
    const int kind = gOption.PKeyType;
    const QString &v = gOption.PKeyValue;
    if (kind != 0 && kind != 1)
        return;
    if (!constraintName.isEmpty()) {
        pk->SetName(constraintName);
        pk->SetPhysicalName(constraintName);
    } else if (const QString made = MadeKeyName(M, kind == 0 ? v + E->PhysicalName() : E->PhysicalName() + v);
               !made.isEmpty()) {
        // The logical name is built from the table's logical name and is not cut; the physical one
        // comes cut from MadeKeyName. If no usable name could be made, both stay as they were.
        pk->SetName(kind == 0 ? v + E->Name() : E->Name() + v);
        pk->SetPhysicalName(made);
    }
}

// Makes an empty unique constraint of the table; the caller adds its columns and sort flags. It
// differs from CREATE UNIQUE INDEX, which uses itUniqueK.
TkrIndex *TkrScriptGrammar::NewUniqueKey(TkrEntityInstance *E, const QString &constraintName, bool byOption)
{
    TkrModelInstance &M = m_target.model;
    auto *x = new TkrIndex(E, M.MaxID());
    Created(x);
    x->SetIndexType(itUniqueC);
    x->IsDescending().clear();
    if (!byOption) {
        x->SetName(constraintName);
        x->SetPhysicalName(constraintName);
        return x;
    }
    const int kind = gOption.IndexType;
    const QString &v = gOption.IndexValue;
    if (kind != 0 && kind != 1)
        return x;
    const QString made = !constraintName.isEmpty()
                             ? constraintName
                             : MadeKeyName(M, kind == 0 ? v + E->PhysicalName() : E->PhysicalName() + v);
    if (!made.isEmpty()) {
        // With byOption the logical name follows the option even where the script's constraint
        // name gives the physical one.
        x->SetName(kind == 0 ? v + E->Name() : E->Name() + v);
        x->SetPhysicalName(made);
    }
    return x;
}

// Gives the key a new set of columns: the old flags are cleared, setColumns fills the key, and
// RefreshPrimaryKey brings the table in line with it. Call KeepTable before it, unless it runs
// from Later, since it changes columns directly.
void TkrScriptGrammar::ReplacePrimaryKey(TkrEntityInstance *E,
                                         const std::function<void(TkrIndex *)> &setColumns)
{
    for (TkrAttribute *a : E->Attributes())
        if (a->IsPrimaryKey())
            a->SetIsPrimaryKey(false);
    TkrIndex *pk = E->PrimaryKey();
    setColumns(pk);
    // The columns of a primary key cannot be null, whatever their own definitions say.
    for (TkrAttribute *a : pk->Columns())
        a->SetNotNull(true);
    E->RefreshPrimaryKey();
}

// The exact spelling is tried over all columns before another letter case is. With columns "Id"
// and id in one table, each is then found by its own name. Null is returned when neither search
// finds one.
TkrAttribute *TkrScriptGrammar::ColumnOf(const TkrEntityInstance *E, const QString &name)
{
    TkrAttribute *a = E->Attributes().FindPName(name, true); // true: exact
    return a != nullptr ? a : E->Attributes().FindPName(name, false);
}

TkrAttribute *TkrScriptGrammar::ColumnOrFail(const TkrEntityInstance *E, const QString &name) const
{
    TkrAttribute *a = ColumnOf(E, name);
    if (a == nullptr)
        Fail(QStringLiteral("列 %1 がありません").arg(name));
    return a;
}

// Length and scale are cleared first because ReadDataType sets them only when they are written:
// going from VARCHAR(20) to TEXT would otherwise leave the 20. The change is made at once and not
// in Later, hence KeepTable.
void TkrScriptGrammar::ReadNewType(TkrEntityInstance *E, TkrAttribute *a)
{
    KeepTable(E);
    a->SetDataLength(0);
    a->SetDataScale(0);
    ReadDataType(a);
}

// Replaces the columns and sort flags of x. Names are looked up as ColumnOf does, and an unknown
// one throws. Where descending is shorter than columns the missing flags are "0", so both lists of
// the key end up equally long.
void TkrScriptGrammar::SetKeyColumns(TkrEntityInstance *E, TkrIndex *x, const QStringList &columns,
                                     const QStringList &descending)
{
    x->Columns().Clear();
    x->IsDescending().clear();
    for (qsizetype i = 0; i < columns.size(); ++i) {
        TkrAttribute *a = ColumnOf(E, columns.at(i));
        if (a == nullptr)
            Fail(QStringLiteral("列 %1 がありません").arg(columns.at(i)));
        x->Columns().Add(a);
        x->IsDescending() << descending.value(i, QStringLiteral("0"));
    }
}

// Stores a check either as the rule of one column or as a rule of the table. A null column means
// that it was written as a table constraint, and then the expression itself is searched for the
// column it concerns.
void TkrScriptGrammar::AddCheck(TkrEntityInstance *E, TkrAttribute *column, const QString &name,
                                const QString &source)
{
    KeepTable(E);
    const QString expr = CheckText(source);
    if (column == nullptr) {
        // A table check on exactly one column, unnamed, is that column's rule.
        TkrAttribute *only = nullptr;
        int hits = 0;
        // Unnamed, CHECK (age > 0) names one column and becomes the rule of age. CHECK (lo < hi)
        // names two and stays with the table. A named check stays there too, which keeps its name
        // as the table's constraint.
        const QSet<QString> words = ExpressionWords(expr);
        for (TkrAttribute *a : E->Attributes())
            if (words.contains(a->ColumnName().toLower())) {
                only = a;
                ++hits;
            }
        if (hits == 1 && name.isEmpty())
            column = only;
    }
    // A column has room for one rule, so a second check on it goes to the table. So does an
    // expression for which HoldsRulePlaceholder is true.
    if (column != nullptr && column->RuleValue().isEmpty() && !HoldsRulePlaceholder(expr)) {
        column->SetRuleValue(expr);
        if (!name.isEmpty())
            column->SetRuleName(name);
    } else {
        E->Rules().Add(name, expr, false);
    }
}

// Reads what follows CONSTRAINT name, or the bare constraint when name is empty. The key branches
// return by themselves because ReadKeyOptions has already read their options; a kept check and a
// foreign key go on to ReadConstraintTail.
void TkrScriptGrammar::ReadTableConstraint(TkrEntityInstance *E, const QString &name)
{
    if (Is("PRIMARY") && Is("KEY", 1)) {
        m_at += 2;
        TkrIndex *pk = PrimaryKeyToChange(E);
        ReadKeyHead(pk);
        QStringList desc;
        const QStringList cols = ReadColumnList(&desc);
        if (!name.isEmpty() || UnnamedKeysByOption())
            NamePrimaryKey(E, name, name.isEmpty());
        // The columns are set from within ReplacePrimaryKey, after it has cleared the flags of the
        // former key columns. Set earlier, clearing those flags could take them out of the key
        // again.
        ReplacePrimaryKey(E, [&](TkrIndex *x) { SetKeyColumns(E, x, cols, desc); });
        ReadKeyOptions(pk);
        return;
    } else if (Accept("UNIQUE")) {
        TkrIndex *x = NewUniqueKey(E, name, name.isEmpty() && UnnamedKeysByOption());
        ReadKeyHead(x);
        QStringList desc;
        const QStringList cols = ReadColumnList(&desc);
        SetKeyColumns(E, x, cols, desc);
        ReadKeyOptions(x);
        return;
    } else if (Accept("CHECK")) {
        const size_t from = m_at;
        SkipGroup();
        if (NoInheritCheck(E, name, from - 1))
            return;
        AddCheck(E, nullptr, name, SourceText(from, m_at));
    } else if (Is("FOREIGN") && Is("KEY", 1)) {
        m_at += 2;
        const QStringList cols = ReadColumnList();
        ReadReferences(E, cols, name);
    } else if (Is("EXCLUDE")) {
        // No model object holds an exclusion constraint: it is added after the table.
        const size_t from = m_at;
        // Also stops at ADD and ALTER, for another clause of the same ALTER TABLE may follow
        // without a comma.
        SkipToListEnd({u"ADD"_qs, u"ALTER"_qs});
        const QString constraint =
            name.isEmpty() ? QString() : QStringLiteral("CONSTRAINT ") + m_target.model.DQuote(name) + u' ';
        const QString clause = SourceText(from, m_at);
        AddPostStatement(E,
                         (name.isEmpty() ? E->PhysicalName() : E->PhysicalName() + u'.' + name) +
                             QStringLiteral(": ") + clause.simplified(),
                         QStringLiteral("ALTER TABLE ") + TableText(E) + QStringLiteral(" ADD ") +
                             constraint + clause);
        return;
    } else {
        SkipToListEnd();
        return;
    }
    ReadConstraintTail(E, name);
}

bool TkrScriptGrammar::ReadNotEnforced(TkrEntityInstance *E, const QString &name)
{
    // A constraint the server does not check (MySQL, DB2): the model's is checked.
    if (!Is("NOT") || !Is("ENFORCED", 1))
        return false;
    m_at += 2;
    PassOver(QStringLiteral("%1: NOT ENFORCED はモデルに持てないため、検証する制約として読みました。")
                 .arg(name.isEmpty() ? E->PhysicalName() : E->PhysicalName() + u'.' + name));
    return true;
}

// Looks ahead without moving m_at until it has found NO INHERIT. On false the position is
// unchanged, so NOT VALID can still be read and logged by the caller. checkAt is the place of the
// word CHECK, where the kept clause begins.
bool TkrScriptGrammar::NoInheritCheck(TkrEntityInstance *E, const QString &name, size_t checkAt)
{
    // NO INHERIT may stand before or after NOT VALID.
    size_t at = m_at;
    bool noInherit = false;
    // Goes by pairs of words. For NOT VALID NO INHERIT the first round only passes, the second
    // sets the flag and the third stops.
    for (;; at += 2) {
        if (WordAt(at, "NO") && WordAt(at + 1, "INHERIT"))
            noInherit = true;
        else if (!WordAt(at, "NOT") || !WordAt(at + 1, "VALID"))
            break;
    }
    if (!noInherit)
        return false;
    // The model's checks go to every table that inherits them: this one is
    // added after its own table, as written.
    const QString clause = SourceText(checkAt, at);
    m_at = at;
    const QString constraint =
        name.isEmpty() ? QString() : QStringLiteral("CONSTRAINT ") + m_target.model.DQuote(name) + u' ';
    AddPostStatement(E,
                     (name.isEmpty() ? E->PhysicalName() : E->PhysicalName() + u'.' + name) +
                         QStringLiteral(": ") + clause.simplified(),
                     QStringLiteral("ALTER TABLE ") + TableText(E) + QStringLiteral(" ADD ") + constraint +
                         clause);
    return true;
}

// Keeps a statement the model has no object for as SQL run after the table. The text is appended
// in Later, so a failed statement leaves an older table's SQL as it was; several statements stay
// in script order, each followed by its terminator.
void TkrScriptGrammar::AddPostStatement(TkrEntityInstance *E, const QString &object, const QString &statement)
{
    const QString terminator = GetTerminator(m_target.model.DBOption.DBType);
    Later([E, statement, terminator] {
        E->SetPostSQL((E->PostSQL().isEmpty() ? QString() : E->PostSQL() + QStringLiteral("\r\n")) + statement +
                      QStringLiteral("\r\n") + terminator);
    });
    PassOver(object + QStringLiteral(": モデルに持てないため、テーブルの後SQLに置きました。"));
}

QString TkrScriptGrammar::TableText(const TkrEntityInstance *E) const
{
    const TkrModelInstance &M = m_target.model;
    return M.GetSchema(E->Schema()) + M.DQuote(E->PhysicalName());
}

void TkrScriptGrammar::ReadConstraintTail(TkrEntityInstance *E, const QString &name)
{
    // DEFERRABLE, USING INDEX TABLESPACE and the like, up to the next
    // clause of an ALTER TABLE that writes no comma between its clauses.
    // NOT VALID leaves the rows unchecked: the model's constraint is checked.
    while (!AtStatementEnd() && !Is(",") && !Is(")") && !Is("ADD") && !Is("ALTER")) {
        if (Is("NOT") && Is("VALID", 1)) {
            m_at += 2;
            PassOver(QStringLiteral("%1: NOT VALID はモデルに持てないため、検証する制約として読みました。")
                         .arg(name.isEmpty() ? E->PhysicalName() : E->PhysicalName() + u'.' + name));
        } else if (!ReadNotEnforced(E, name)) {
            SkipOptionWord();
        }
    }
}

// Keeps the foreign key as a row of names and makes no relationship yet, so the parent table may
// be missing at this point. E supplies the child side, and columns is the single column of an
// inline REFERENCES or the list of FOREIGN KEY.
void TkrScriptGrammar::ReadReferences(TkrEntityInstance *E, const QStringList &columns, const QString &name)
{
    Expect("REFERENCES");
    const TkrScriptName parent = ReadObjectName();
    TkrForeignKeyRow row;
    row.name = name;
    row.childSchema = E->Schema();
    row.childTable = E->PhysicalName();
    row.parentSchema = parent.schema;
    row.parentTable = parent.name;
    // Written with the current schema or without, as the table is kept.
    if (const TkrEntityInstance *P = m_target.FindTable(parent.schema, parent.name))
        row.parentSchema = P->Schema();
    row.childColumns = columns;
    // Without a list the parent columns stay empty.
    if (Is("("))
        row.parentColumns = ReadColumnList();
    // Reads the action behind ON DELETE or ON UPDATE into out; part is only for the message. A
    // word that is no action throws, since guessing one would change what the key does.
    auto action = [this, &name, E](TkrRIAction &out, const char16_t *part) {
        if (Is("SET") && Is("NULL", 1)) {
            m_at += 2;
            out = raSetNull;
        } else if (Is("SET") && Is("DEFAULT", 1)) {
            // The model has no "set default" action; no action is the nearest that changes no data.
            m_at += 2;
            out = raNone;
            PassOver(QStringLiteral("%1: %2 SET DEFAULT はモデルに持てないため、NO ACTION として読みました。")
                         .arg(name.isEmpty() ? E->PhysicalName() : E->PhysicalName() + u'.' + name,
                              QStringView(part)));
        } else if (Accept("CASCADE")) {
            out = raCascade;
        } else if (Accept("RESTRICT")) {
            out = raRestrict;
        } else if (Is("NO") && Is("ACTION", 1)) {
            m_at += 2;
            out = raNone;
        } else {
            Fail(QStringLiteral("参照動作が読めません"));
        }
    };
    bool deferred = false;
    // The clauses may come in any order. The first word that belongs to none of them ends the loop
    // and is left for the caller, such as NOT ENFORCED.
    for (;;) {
        if (Accept("MATCH")) {
            // MySQL reads MATCH and ignores it; PostgreSQL's MATCH FULL changes
            // which rows the key checks.
            if (Dialect() == dtPostgreSQL && Is("FULL"))
                PassOver(QStringLiteral("%1: MATCH FULL はモデルに持てないため、読みませんでした。")
                             .arg(name.isEmpty() ? E->PhysicalName() : E->PhysicalName() + u'.' + name));
            ++m_at;
        } else if (Is("ON") && Is("DELETE", 1)) {
            m_at += 2;
            row.hasDelete = true;
            action(row.remove, u"ON DELETE");
        } else if (Is("ON") && Is("UPDATE", 1)) {
            m_at += 2;
            row.hasUpdate = true;
            action(row.update, u"ON UPDATE");
        } else if (!ReadDeferral(row.deferrable, deferred)) {
            break;
        }
    }
    // A key that is not deferrable gets false here; DEFERRABLE alone gives true, and INITIALLY
    // DEFERRED false again.
    row.initiallyImmediate = row.deferrable && !deferred;
    CompleteForeignKey(row);
    Later([this, row, E] {
        TkrForeignKeyRow r = row;
        r.childTable = E->PhysicalName(); // the final name after a replacement
        m_target.foreignKeys << r;
    });
}

// Reads an index on a table into the model. Three kinds take another way: those on a partition are
// skipped, those on a view go after the view, and those with an access method other than btree go
// after the table.
void TkrScriptGrammar::ReadCreateIndex(bool unique)
{
    Log(krscript::kReadingIndex);
    Accept("CONCURRENTLY");
    if (Is("IF") && Is("NOT", 1) && Is("EXISTS", 2))
        m_at += 3;
    QString name;
    // The name may be missing, as in CREATE INDEX ON emp (sal); ON is then the next word.
    if (!Is("ON"))
        name = ReadQualifiedName().name;
    Expect("ON");
    Accept("ONLY");
    const TkrScriptName tn = ReadObjectName();
    if (PassedPartition(tn))
        return;
    // A view is looked for only when no table has the name, so a table of that name keeps its
    // index.
    if (TkrViewInstance *V = m_target.FindTable(tn.schema, tn.name) == nullptr
                                 ? m_target.FindView(tn.schema, tn.name)
                                 : nullptr) {
        // An index of a materialized view, which the model keeps as a view: made after it.
        SkipBalancedToStatementEnd();
        const QString statement = SourceText(m_statementStart, m_at);
        const QString terminator = GetTerminator(m_target.model.DBOption.DBType);
        Later([V, statement, terminator] {
            V->SetPostSQL((V->PostSQL().isEmpty() ? QString() : V->PostSQL() + QStringLiteral("\r\n")) +
                          statement + QStringLiteral("\r\n") + terminator);
        });
        PassOver(QStringLiteral("%1.%2: モデルに持てないため、ビューの後SQLに置きました。").arg(tn.name, name));
        return;
    }
    TkrEntityInstance *E = TableOrFail(tn);
    if (Accept("USING") && ReadIdentifier().compare(u"btree", Qt::CaseInsensitive) != 0) {
        // As the catalogue keeps it: the model's indexes have no access
        // method, so the statement is made after the table.
        SkipBalancedToStatementEnd();
        AddPostStatement(E, E->PhysicalName() + u'.' + name, SourceText(m_statementStart, m_at));
        return;
    }
    Expect("(");
    QList<TkrAttribute *> cols;
    QStringList desc;
    bool expression = false;
    const size_t listFrom = m_at;
    for (;;) {
        // A plain column, with its sort words and operator class; anything
        // else makes an expression index.
        TkrAttribute *a = nullptr;
        // A word with "(" behind it is a function call, as in lower(name), so no column is looked
        // up and the entry counts as an expression.
        if ((Tok().kind == TkrTokenKind::Word || Tok().kind == TkrTokenKind::Name) && !Is("(", 1)) {
            const QString column = ReadIdentifier();
            a = ColumnOf(E, column);
            // A name alone is a column, never an expression: the table must have it.
            if (a == nullptr && (Is(",") || Is(")") || Is("ASC") || Is("DESC") || Is("NULLS") || Is("COLLATE")))
                Fail(QStringLiteral("列 %1 がありません").arg(column));
        }
        bool plain = a != nullptr;
        bool descending = false;
        while (!AtEnd() && !Is(",") && !Is(")")) {
            if (Is("(")) {
                SkipGroup();
                plain = false;
            } else if (Accept("DESC")) {
                descending = true;
            } else if (Accept("NULLS")) {
                // Nulls where the order puts them anyway say nothing more; the
                // other way round only the list's own text keeps them.
                const bool first = Accept("FIRST");
                if (!first)
                    Accept("LAST");
                // The default order puts nulls first for DESC and last for ASC. So a DESC NULLS
                // FIRST stays a plain column, while a NULLS FIRST makes first true and descending
                // false, and the list is kept as text.
                plain = plain && first == descending;
            } else if (Accept("ASC")) {
            } else if (Accept("COLLATE")) {
                ReadQualifiedName();
            } else {
                // A further word, such as an operator class, leaves the column plain; an operator
                // or a number makes the entry an expression.
                plain = plain && Tok().kind == TkrTokenKind::Word;
                ++m_at;
            }
        }
        if (plain) {
            cols << a;
            desc << (descending ? QStringLiteral("1") : QStringLiteral("0"));
        } else {
            // One such entry is enough to keep the whole list as text. For (lower(name), id DESC)
            // the plain columns hold only id, and the definition holds both entries.
            expression = true;
        }
        if (Accept(")"))
            break;
        if (AtEnd())
            Fail(QStringLiteral("括弧が閉じられていません"));
        Expect(",");
    }
    // m_at stands behind the ")", so m_at - 1 leaves it out of the text.
    const QString listText = SourceText(listFrom, m_at - 1);
    // Kept for the dialect's ReadIndexOptions: PostgreSQL's puts this list in front of an INCLUDE
    // or WHERE part when the index has no definition text yet.
    m_indexList = listText;
    if (listText.trimmed().isEmpty())
        Fail(QStringLiteral("索引の列がありません"));
    auto *x = new TkrIndex(E, m_target.model.MaxID());
    Created(x);
    x->SetName(name);
    x->SetPhysicalName(name);
    x->SetIndexType(unique ? itUniqueK : itNonUnique);
    x->IsDescending().clear();
    for (TkrAttribute *a : cols)
        x->Columns().Add(a);
    x->IsDescending() = desc;
    if (expression) {
        x->SetFuncIdx(true);
        x->SetFuncIdxDefinition(listText);
    }
    ReadIndexOptions(x);
}

QString TkrScriptGrammar::CheckText(const QString &source) const
{
    return CheckWithoutParentheses(source);
}

QString CheckWithoutParentheses(const QString &source)
{
    // Removes one outer pair and no more: ((a > 0)) becomes (a > 0). Text without such a pair
    // comes back trimmed. In (a > 0) AND (b > 0) the depth is already 0 at index 6, before the
    // end, so the text stays whole.
    const QString s = source.trimmed();
    if (!s.startsWith(u'(') || !s.endsWith(u')'))
        return s;
    // Only when the first "(" closes at the very end: (a > 0) AND (b > 0) keeps its own.
    int depth = 0;
    bool quoted = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        // A doubled apostrophe flips the flag twice and so leaves it as it was. Parentheses within
        // quotes are not counted.
        if (c == u'\'')
            quoted = !quoted;
        if (quoted)
            continue;
        if (c == u'(')
            ++depth;
        else if (c == u')' && --depth == 0 && i != s.size() - 1)
            return s;
    }
    return s.mid(1, s.size() - 2).trimmed();
}

// Finds the parts of the statement by token ranges: name and options up to asAt, the query from
// from to to, and closing clauses from to to end. The view is made now, but its text is parsed in
// Later, when the tables it reads are in place.
void TkrScriptGrammar::ReadCreateView()
{
    Log(krscript::kReadingView);
    TkrModelInstance &M = m_target.model;
    const size_t nameFrom = m_at;
    const TkrScriptName n = ReadObjectName();
    const TkrDatabaseType type = Dialect();
    // Asked exactly once per view: PostgreSQL's version hands its words over and clears them, so
    // that they do not reach the next view.
    const QString headWords = ViewHeadWords();
    QStringList names; // of the view's column list, as the server names them
    if (Accept("(")) {
        for (;;) {
            if (AtEnd() || (Tok().kind != TkrTokenKind::Word && Tok().kind != TkrTokenKind::Name))
                Fail(QStringLiteral("名前がありません"));
            names << ServerIdentifier(Text(), type);
            ++m_at;
            if (Accept(")"))
                break;
            Expect(",");
        }
    }
    bool options = false; // WITH (check_option = ..., security_barrier) before AS
    if (ViewCommentBeforeAs() && Is("COMMENT") && m_at + 1 < m_tokens->size() &&
        (*m_tokens)[m_at + 1].kind == TkrTokenKind::String)
        m_at += 2;
    const size_t optionsFrom = m_at;
    // Groups are skipped whole, so an AS inside the options' parentheses is not taken for the one
    // before the query.
    while (!AtEnd() && !Is("AS")) {
        options = options || Is("WITH");
        if (Is("("))
            SkipGroup();
        else
            ++m_at;
    }
    const size_t asAt = m_at;
    Expect("AS");
    const size_t from = m_at;
    size_t to = from;
    while (to < m_tokens->size() &&
           !((*m_tokens)[to].kind == TkrTokenKind::Symbol && m_text.mid((*m_tokens)[to].pos, 1) == u";"))
        ++to;
    const size_t end = to;
    while (to > from && (*m_tokens)[to - 1].kind == TkrTokenKind::Symbol &&
           m_text.mid((*m_tokens)[to - 1].pos, 1) == u";")
        --to;
    // WITH READ ONLY and WITH CHECK OPTION belong to the view, not to its query.
    for (size_t i = from, level = 0; i + 1 < to; ++i) {
        const TkrScriptToken &t = (*m_tokens)[i];
        const QStringView s = m_text.mid(t.pos, t.len);
        if (t.kind == TkrTokenKind::Symbol && s == u"(")
            ++level;
        else if (t.kind == TkrTokenKind::Symbol && s == u")" && level > 0)
            --level;
        else if (level == 0 && i > from && t.kind == TkrTokenKind::Word &&
                 s.compare(u"WITH", Qt::CaseInsensitive) == 0) {
            // A WITH at the very start opens common table expressions and is excluded above by i >
            // from. Later ones count outside parentheses and with one of these words behind them.
            // Setting to ends the search, as the loop runs up to to.
            const TkrScriptToken &u = (*m_tokens)[i + 1];
            const QStringView w = m_text.mid(u.pos, u.len);
            for (const char16_t *k : {u"READ", u"CHECK", u"CASCADED", u"LOCAL", u"NO", u"DATA"})
                if (w.compare(QStringView(k), Qt::CaseInsensitive) == 0)
                    to = i;
        }
    }
    if (to == from)
        Fail(QStringLiteral("ビューの問い合わせがありません"));
    int depth = 0;
    // The query is checked for balanced parentheses before a view is made from it. A depth below 0
    // means a ")" came too early, which the count at the end alone might not show.
    for (size_t i = from; i < to; ++i) {
        const QStringView s = m_text.mid((*m_tokens)[i].pos, (*m_tokens)[i].len);
        if ((*m_tokens)[i].kind == TkrTokenKind::Symbol && s == u"(")
            ++depth;
        else if ((*m_tokens)[i].kind == TkrTokenKind::Symbol && s == u")" && --depth < 0)
            Fail(QStringLiteral("括弧の対応が取れていません"));
    }
    if (depth != 0)
        Fail(QStringLiteral("括弧が閉じられていません"));
    const QString ddl = SourceText(from, to);
    // What the view holds besides its query (its check option, the rights it
    // runs with, its options) stays in its text, which then is the whole
    // statement, written back as it stands.
    const QString tail = SourceText(to, end).trimmed();
    // Filled only for dialects that keep view clauses, and only when there is something besides
    // the query to keep. Left empty, the view's text is the query alone, with after behind it in
    // the other dialects.
    QString whole;
    if (KeepsViewClauses() && (!tail.isEmpty() || !headWords.isEmpty() || options))
        whole = QStringLiteral("CREATE ") + headWords + QStringLiteral("VIEW ") + SourceText(nameFrom, asAt) +
                QStringLiteral(" AS ") + ddl + (tail.isEmpty() ? QString() : u' ' + tail);
    // Elsewhere the clause after the query (WITH READ ONLY, WITH CHECK
    // OPTION) stays after it in the text, where the DDL writes it back; what
    // stands before AS has no place and is named.
    const QString after = KeepsViewClauses() ? QString() : tail;
    if (const QString head = SourceText(optionsFrom, asAt).simplified();
        !KeepsViewClauses() && !KeepsWholeViewStatement() && !head.isEmpty())
        PassOver(QStringLiteral("%1: ビューのオプション %2 はモデルに持てないため、読みませんでした。")
                     .arg(n.name, head));
    m_at = end;
    auto *V = new TkrViewInstance(&M, M.MaxID());
    Created(V);
    TkrViewInstance *old = m_target.FindView(n.schema, n.name);
    const bool replace = NameNewObject(m_target, V, old, n);
    V->SetDDL(ddl + u' '); // the view text ends with a blank, as the view parser reads it
    Later([this, V, old, replace, n, names, type, whole, after] {
        if (replace)
            ReplaceNamesake(m_target, m_target.newViews, old, V, n.name);
        // In the index first: the entry of a view it replaced is gone.
        m_target.views.insert(TableKey(V->Schema(), V->PhysicalName()), V);
        // The text is parsed against the tables as they are after the statement.
        V->ParseDDL(&m_target);
        // Each column as the server names it, by the column list or else by
        // the select item as written (the lists lose its quotes). An alias
        // carries a name the item would not give; a name that the server
        // folds is written as folded, which means the same to it.
        TkrViewColumnList &c = V->Columns();
        // The written list is trusted only when it has as many names as the parsed view has
        // columns. Otherwise the names the server would give the select items are compared.
        const bool byList = !names.isEmpty() && names.size() == c.Count();
        const QStringList items = ViewServerColumnNames(V->DDL(), type);
        const QStringList &server = byList ? names : items;
        for (qsizetype i = 0; i < names.size() && i < c.Count(); ++i)
            c.SetName(i, names[i]);
        for (qsizetype i = 0; i < server.size() && i < c.Count(); ++i) {
            const QString &s = server[i];
            // now is the name the parsed item gives at present, and s the one the server gives.
            // Where they agree, or the server gives none, nothing is changed.
            const QString value = c.GetValue(i), alias = c.GetAlias(i), now = SelectItemName(value, alias);
            if (s.isEmpty() || now == s)
                continue;
            // Only the letter case differs and the item itself gives the name, so no alias is
            // needed. For the value e.name and the server name NAME, the last 4 characters are
            // replaced and the result is e.NAME.
            if (i < items.size() && items[i] == s && (alias.isEmpty() || SameTextAZ(alias, value)) &&
                SameTextAZ(now, s) && value.endsWith(now))
                c.SetValue(i, value.left(value.size() - now.size()) + s);
            else
                c.SetAlias(i, s);
        }
        // A column's logical name is the name the server gives it, as a
        // table's column gets its own; a nameless column shows no text in
        // the logical model's box.
        const TkrDBOption &o = m_target.model.DBOption;
        for (qsizetype i = 0; i < c.Count(); ++i)
            if (c.GetName(i).isEmpty())
                c.SetName(i, LogicalNameFromComment(o.AttrNameType, o.AttrDefType, m_target.model.NameTable(),
                                                    o.ColCommentStr, SelectItemName(c.GetValue(i), c.GetAlias(i)),
                                                    QString()));
        // Done last: ParseDDL and ViewServerColumnNames above must see the bare query, without the
        // statement head or the closing clause.
        if (!whole.isEmpty())
            V->SetDDL(whole);
        else if (!after.isEmpty())
            V->SetDDL(V->DDL() + after + u' ');
        m_target.newViews << V;
    });
}

void TkrScriptGrammar::CommentViewColumn(TkrViewInstance *V, const QString &column, const QString &text)
{
    // A view column is known by the name the server gives it, exactly so
    // first, then in another letter case; a comment on a column the view
    // lacks would be lost unseen.
    const TkrViewColumnList &c = V->Columns();
    // The first pass goes over all columns for the exact name before the second ignores letter
    // case. With columns "Id" and ID, each gets its own comment.
    qsizetype at = -1;
    for (int pass = 0; pass < 2 && at < 0; ++pass)
        for (qsizetype i = 0; i < c.Count() && at < 0; ++i) {
            const QString name = SelectItemName(c.GetValue(i), c.GetAlias(i));
            if (pass == 0 ? name == column : name.compare(column, Qt::CaseInsensitive) == 0)
                at = i;
        }
    if (at < 0)
        Fail(QStringLiteral("列 %1 がありません").arg(column));
    TkrModelInstance &M = m_target.model;
    const TkrDBOption &o = M.DBOption;
    // The column is held by its index, and the list is fetched again when this runs. M and o are
    // references into the target's model, which outlives the statement.
    Later([&M, &o, V, at, text] {
        // Named from the comment as a table's column is, when the options say so.
        TkrViewColumnList &c = V->Columns();
        c.SetName(at, LogicalNameFromComment(o.AttrNameType, o.AttrDefType, M.NameTable(), o.ColCommentStr,
                                             SelectItemName(c.GetValue(at), c.GetAlias(at)), text));
        c.SetDefinition(at, DefinitionFromComment(o.AttrDefType, o.ColCommentStr, text));
    });
}

// Reads the names and the text, then finds the object before anything is written. Comments on
// other kinds of object are skipped with a log entry; one on an unknown table or column throws.
void TkrScriptGrammar::ReadCommentOn()
{
    Log(krscript::kReadingComment);
    Expect("ON");
    enum { Table, View, Column, Other } kind = Other;
    if (Accept("TABLE"))
        kind = Table;
    else if (Accept("VIEW"))
        kind = View;
    else if (Accept("COLUMN"))
        kind = Column;
    if (kind == Other) {
        SkipStatement();
        return;
    }
    TkrScriptName n = ReadQualifiedName();
    // With two parts the reader could not know that a column was meant: emp.sal came back as
    // schema emp and name sal. The parts move one place, and the empty schema lets FindTable try
    // the current one.
    if (kind == Column && n.column.isEmpty()) {
        n.column = n.name;
        n.name = n.schema;
        n.schema.clear();
    }
    Expect("IS");
    QString text;
    if (Accept("NULL")) {
        // IS NULL removes a comment, so it is read as an empty text.
        text.clear();
    } else {
        const TkrScriptToken &t = Tok();
        if (t.kind == TkrTokenKind::String) {
            text = LiteralText(t); // E'...' with its escapes read
        } else {
            Fail(QStringLiteral("コメントの文字列がありません"));
        }
        ++m_at;
    }
    if (kind == Column) {
        TkrEntityInstance *E = m_target.FindTable(n.schema, n.name);
        if (E == nullptr && m_target.FindView(n.schema, n.name) == nullptr)
            throw EkrError(krscript::kTableNotFound); // the comment would be lost unseen
        TkrAttribute *a = E ? ColumnOf(E, n.column) : nullptr;
        if (a == nullptr) {
            // A table's column that is missing would lose the comment unseen.
            if (E != nullptr)
                Fail(QStringLiteral("列 %1 がありません").arg(n.column));
            // A view's column comment is that column's definition.
            CommentViewColumn(m_target.FindView(n.schema, n.name), n.column, text);
            return;
        }
        CommentColumn(a, text);
        return;
    }
    // ON TABLE falls back to a view of that name, for some scripts comment views this way. ON VIEW
    // does not look at tables.
    TkrEntityInstance *E = kind == Table ? m_target.FindTable(n.schema, n.name) : nullptr;
    TkrViewInstance *V = E == nullptr ? m_target.FindView(n.schema, n.name) : nullptr;
    if (E == nullptr && V == nullptr)
        throw EkrError(krscript::kTableNotFound);
    CommentTable(E, V, text);
}

void TkrScriptGrammar::CommentColumn(TkrAttribute *a, const QString &text)
{
    TkrModelInstance &M = m_target.model;
    const TkrDBOption &o = M.DBOption;
    // The logical name and the definition are both worked out from the one comment, by the options
    // for columns. It waits for Commit because KeepTable does not save these two fields.
    Later([&M, &o, a, text] {
        a->SetName(LogicalNameFromComment(o.AttrNameType, o.AttrDefType, M.NameTable(), o.ColCommentStr,
                                          a->ColumnName(), text));
        a->SetDefinition(DefinitionFromComment(o.AttrDefType, o.ColCommentStr, text));
    });
}

// Takes a table or a view; the table is used when both are given. The physical name is read when
// the step runs, so it is the one the object has by then.
void TkrScriptGrammar::CommentTable(TkrEntityInstance *E, TkrViewInstance *V, const QString &text)
{
    TkrModelInstance &M = m_target.model;
    const TkrDBOption &o = M.DBOption;
    Later([this, &M, &o, E, V, text] {
        const QString pname = E ? E->PhysicalName() : V ? V->PhysicalName() : QString();
        const QString lname = LogicalNameFromComment(o.EntityNameType, o.EntityDefType, M.NameTable(),
                                                     o.TabCommentStr, pname, text);
        const QString def = DefinitionFromComment(o.EntityDefType, o.TabCommentStr, text);
        // The logical name is now taken as well, so that NameNewObject asks the model's search
        // when a later object wants it.
        m_target.names.insert(FoldAZ(lname));
        if (E) {
            E->SetName(lname);
            E->SetDefinition(def);
        } else if (V) {
            V->SetName(lname);
            V->SetDefinition(def);
        }
    });
}

// Reads the clauses one after the other, each through the dialect's ReadAlterAction. A clause that
// no reader knows is skipped and logged, and the others still take effect.
void TkrScriptGrammar::ReadAlterTable()
{
    Log(krscript::kReadingAlter);
    if (Is("IF") && Is("EXISTS", 1))
        m_at += 2;
    Accept("ONLY");
    const TkrScriptName n = ReadObjectName();
    if (PassedPartition(n))
        return;
    for (;;) {
        const size_t from = m_at;
        if (!ReadAlterAction(n)) {
            // A reader may have moved before it gave up, so the position goes back to the start of
            // the clause. The log then shows all of it.
            m_at = from;
            SkipToListEnd();
            PassOver(krscript::kClauseSkipped.arg(ShortText(SourceText(from, m_at))));
        }
        if (AtStatementEnd())
            break;
        if (Is(")"))
            Fail(QStringLiteral("括弧の対応が取れていません"));
        // Some dialects write one clause after the other without a comma.
        if (!Is("ALTER") && !Is("ADD"))
            Expect(",");
    }
}

// Handles a new name for the table or for a column. False comes back with m_at unmoved, also for
// constraints and indexes.
bool TkrScriptGrammar::ReadRename(const TkrScriptName &n)
{
    if (!Is("RENAME"))
        return false;
    if (Is("TO", 1) || Is("AS", 1)) {
        m_at += 2;
        TkrEntityInstance *E = TableOrFail(n);
        const QString to = ReadObjectName().name;
        // Deferred, so that further clauses of the same ALTER TABLE still find the table by the
        // name they were written with.
        Later([this, E, to] {
            const QString from = E->PhysicalName();
            // The maps are keyed by the physical name: the table must leave them under the old
            // name before it is changed, and come back under the new one.
            m_target.RemoveTable(E);
            // A logical name that was equal to the physical one follows it. One that differs, for
            // example because it came from a comment, stays.
            if (E->Name() == from)
                E->SetName(to);
            E->SetPhysicalName(to);
            m_target.AddTable(E);
            m_target.names.insert(FoldAZ(to));
            // Foreign keys read so far name the table as it was.
            for (TkrForeignKeyRow &r : m_target.foreignKeys) {
                if (r.childSchema == E->Schema() && r.childTable == from)
                    r.childTable = to;
                if (r.parentSchema == E->Schema() && r.parentTable == from)
                    r.parentTable = to;
            }
        });
        return true;
    }
    const size_t at = m_at;
    ++m_at;
    const bool column = Accept("COLUMN");
    if (!column && (Is("CONSTRAINT") || Is("INDEX") || Is("KEY"))) {
        m_at = at;
        return false;
    }
    const QString from = ReadIdentifier();
    Expect("TO");
    const QString to = ReadIdentifier();
    TkrEntityInstance *E = TableOrFail(n);
    TkrAttribute *a = ColumnOrFail(E, from);
    // The old name is read when the step runs and before RenameColumn changes it, because the
    // foreign-key rows are compared with it.
    Later([this, E, a, to] {
        const QString old = a->ColumnName();
        RenameColumn(a, to);
        // Foreign keys read so far name the column as it was, on either side.
        for (TkrForeignKeyRow &r : m_target.foreignKeys) {
            if (r.childSchema == E->Schema() && r.childTable == E->PhysicalName())
                RenameIn(r.childColumns, E, a, old, to);
            if (r.parentSchema == E->Schema() && r.parentTable == E->PhysicalName())
                RenameIn(r.parentColumns, E, a, old, to);
        }
    });
    return true;
}

bool TkrScriptGrammar::NamesColumn(const TkrEntityInstance *E, const TkrAttribute *a, const QString &written,
                                   const QString &current)
{
    // As ColumnOf finds it: the exact name, else one in another letter case
    // that no other column has exactly.
    if (written == current)
        return true;
    if (written.compare(current, Qt::CaseInsensitive) != 0)
        return false;
    // With columns "Id" and id, the text id is no name for "Id", since another column has it
    // exactly; ID, which neither has, would be accepted for both.
    const TkrAttribute *exact = E->Attributes().FindPName(written, true);
    return exact == nullptr || exact == a;
}

// Tests both sides of the row, so a key from a table to itself is found through either list.
// Schema and table are compared exactly, as the rows hold them.
bool TkrScriptGrammar::KeyUsesColumn(const TkrForeignKeyRow &r, const TkrEntityInstance *E,
                                     const TkrAttribute *a, const QString &current)
{
    auto uses = [&](const QStringList &list) {
        for (const QString &w : list)
            if (NamesColumn(E, a, w, current))
                return true;
        return false;
    };
    return (r.childSchema == E->Schema() && r.childTable == E->PhysicalName() && uses(r.childColumns)) ||
           (r.parentSchema == E->Schema() && r.parentTable == E->PhysicalName() && uses(r.parentColumns));
}

// Changes the entries that mean this column and leaves the rest. old is passed in because the
// column already has its new name when this is called.
void TkrScriptGrammar::RenameIn(QStringList &columns, const TkrEntityInstance *E, const TkrAttribute *a,
                                const QString &old, const QString &to)
{
    for (QString &c : columns)
        if (NamesColumn(E, a, c, old))
            c = to;
}

// The logical name goes along only while it equals the physical one, so a name given by a comment
// is not overwritten.
void RenameColumn(TkrAttribute *a, const QString &to)
{
    if (a->Name() == a->ColumnName())
        a->SetName(to);
    a->SetColumnName(to);
}

QString ShortText(const QString &source)
{
    // A logged statement is cut: a data statement may run to megabytes.
    const QString s = source.simplified();
    return s.size() <= 200 ? s : s.left(200) + QStringLiteral("...");
}

// The clauses that the dialects share: dropping columns, renaming, and adding constraints or
// columns. A dialect's override can try this first and then its own; on false the caller puts the
// position back.
bool TkrScriptGrammar::ReadAlterAction(const TkrScriptName &n)
{
    if (Is("DROP") && ReadDropColumns(n))
        return true;
    if (ReadRename(n))
        return true;
    if (Accept("ADD")) {
        if (Accept("CONSTRAINT")) {
            const QString name = ReadIdentifier();
            TkrEntityInstance *E = TableOrFail(n);
            ReadTableConstraint(E, name);
            return true;
        }
        if (Is("PRIMARY") || Is("UNIQUE") || Is("CHECK") || Is("FOREIGN")) {
            ReadTableConstraint(TableOrFail(n), QString());
            return true;
        }
        Accept("COLUMN");
        if (Is("IF") && Is("NOT", 1) && Is("EXISTS", 2))
            m_at += 3;
        TkrEntityInstance *E = TableOrFail(n);
        // ReadColumn makes the new column in the existing table at once. Rollback deletes it if
        // the statement fails, so KeepTable is needed only where the column also changes the
        // primary key.
        ReadColumn(E);
        return true;
    }
    return false;
}

// One clause may hold several changes to the same column, and the loop reads them until a comma or
// the next clause. Type changes are made at once, after KeepTable; the others wait in Later.
bool TkrScriptGrammar::ReadAlterColumn(const TkrScriptName &n)
{
    const bool modify = Accept("MODIFY");
    if (!modify && !Accept("ALTER"))
        return false;
    if (!modify)
        Accept("COLUMN");
    const QString column = ReadIdentifier();
    TkrEntityInstance *E = TableOrFail(n);
    TkrAttribute *a = ColumnOf(E, column);
    if (a == nullptr)
        Fail(QStringLiteral("列 %1 がありません").arg(column));
    // ADD starts a new clause except as ADD GENERATED, which still belongs to this column.
    while (!AtStatementEnd() && !Is(",") && !Is("ALTER") && !(Is("ADD") && !Is("GENERATED", 1))) {
        // SET is stepped over so that SET DEFAULT and a bare DEFAULT go through the same branch.
        if (Is("SET") && Is("DEFAULT", 1))
            ++m_at;
        if (Accept("DEFAULT")) {
            static const QStringList stops = {u"NOT"_qs,  u"NULL"_qs,  u"SET"_qs,
                                              u"DROP"_qs, u"ALTER"_qs, u"ADD"_qs};
            // The value is read while the closure is built, so the tokens are taken now and just
            // the assignment is deferred.
            Later([a, value = ReadDefaultValue(stops)] { a->SetDefaultValue(value); });
        } else if (Is("SET") && Is("NOT", 1) && Is("NULL", 2)) {
            m_at += 3;
            Later([a] { a->SetNotNull(true); });
        } else if (Is("NOT") && Is("NULL", 1)) {
            m_at += 2;
            Later([a] { a->SetNotNull(true); });
        } else if (Is("DROP") && Is("NOT", 1) && Is("NULL", 2)) {
            m_at += 3;
            Later([a] { a->SetNotNull(false); });
        } else if (Is("DROP") && Is("DEFAULT", 1)) {
            m_at += 2;
            Later([a] { a->SetDefaultValue(QString()); });
        } else if (Is("ADD") && Is("GENERATED", 1)) {
            // ADD GENERATED ... AS IDENTITY [(sequence options)]: kept with the
            // type, as the catalogue keeps it; the options only where they differ.
            const size_t from = ++m_at;
            // GENERATED BY DEFAULT has three words and GENERATED ALWAYS two; AS must follow in
            // both cases.
            m_at += Is("BY", 1) ? 3 : 2;
            Expect("AS");
            Expect("IDENTITY");
            const QString clause = SourceText(from, m_at).simplified();
            // 1 and 1 are the values when nothing is written, and then no options are kept. START
            // WITH 100 alone gives " (START WITH 100 INCREMENT BY 1)". Other sequence options are
            // passed over.
            QString start = QStringLiteral("1"), step = QStringLiteral("1");
            if (Accept("(")) {
                while (!AtEnd() && !Is(")")) {
                    if (Is("START") && Is("WITH", 1) && !AtEnd()) {
                        m_at += 2;
                        start = Text();
                    } else if (Is("INCREMENT") && Is("BY", 1)) {
                        m_at += 2;
                        step = Text();
                    }
                    ++m_at;
                }
                Expect(")");
            }
            QString type = clause;
            if (start != u"1" || step != u"1")
                type += QStringLiteral(" (START WITH %1 INCREMENT BY %2)").arg(start, step);
            // The type is changed directly and not in Later, so the table is saved first.
            // GetStrType must run before the length is cleared, as it puts the length into the
            // text.
            KeepTable(E);
            a->SetDataType(a->GetStrType() + u' ' + type);
            a->SetDataLength(0);
            a->SetDataScale(0);
        } else if (!modify && (Is("TYPE") || (Is("SET") && Is("DATA", 1) && Is("TYPE", 2)))) {
            m_at += Is("TYPE") ? 1 : 3;
            ReadNewType(E, a);
            if (Accept("COLLATE")) {
                const size_t from = m_at;
                ReadQualifiedName();
                Later([a, collate = SourceText(from, m_at).simplified()] { a->SetCollate(collate); });
            } else {
                Later([a] { a->SetCollate(QString()); }); // a new type takes its own collation
            }
            if (Accept("USING")) // how rows are converted: nothing of the model
                SkipToListEnd({u"ALTER"_qs, u"ADD"_qs});
        } else {
            // An unknown change ends the clause: the rest up to the comma is skipped and logged
            // with the column's name, while the changes read before it stay.
            const size_t from = m_at;
            SkipToListEnd();
            PassOver(krscript::kClauseSkipped.arg(ShortText(column + u' ' + SourceText(from, m_at))));
            break;
        }
    }
    return true;
}

// The text is taken as written in the script. An empty value means that the clause stopped right
// at a stop word or comma, which is an error.
QString TkrScriptGrammar::ReadDefaultValue(const QStringList &stops)
{
    const size_t from = m_at;
    SkipToListEnd(stops);
    if (m_at == from)
        Fail(QStringLiteral("DEFAULT の値がありません"));
    return SourceText(from, m_at);
}

// Checks every column named before it queues a drop for it, and leaves the work to DropColumn at
// Commit. On false the position is back on DROP, so a dialect can read DROP CONSTRAINT and the
// like itself.
bool TkrScriptGrammar::ReadDropColumns(const TkrScriptName &n)
{
    // DROP [COLUMN] [IF EXISTS] c, and DROP (c, ...); DROP CONSTRAINT and the
    // like are no columns.
    static const QStringList notColumns = {
        u"CONSTRAINT"_qs, u"PRIMARY"_qs,      u"UNIQUE"_qs,       u"FOREIGN"_qs,
        u"CHECK"_qs,      u"PARTITION"_qs,    u"SUBPARTITION"_qs, u"INDEX"_qs,
        u"KEY"_qs,        u"SUPPLEMENTAL"_qs, u"PERIOD"_qs,       u"IDENTITY"_qs,
        u"DEFAULT"_qs,    u"NOT"_qs,          u"EXPRESSION"_qs,   u"UNUSED"_qs};
    const size_t at = m_at;
    ++m_at; // DROP
    QStringList columns;
    bool ifExists = false;
    if (Accept("COLUMN")) {
        if (Is("IF") && Is("EXISTS", 1)) {
            m_at += 2;
            ifExists = true;
        }
        columns << ReadIdentifier();
    } else if (Is("(")) {
        columns = ReadColumnList();
    } else if (!AtEnd() && (Tok().kind == TkrTokenKind::Name ||
                            (Tok().kind == TkrTokenKind::Word && !notColumns.contains(Text().toUpper())))) {
        if (Is("IF") && Is("EXISTS", 1)) {
            m_at += 2;
            ifExists = true;
        }
        columns << ReadIdentifier();
    } else {
        m_at = at;
        return false;
    }
    // The table is looked up after the names are read, so a DROP that is not about columns has
    // already returned and does not fail on an unknown table.
    TkrEntityInstance *E = TableOrFail(n);
    for (const QString &c : std::as_const(columns)) {
        TkrAttribute *a = ColumnOf(E, c);
        if (a == nullptr && !ifExists)
            Fail(QStringLiteral("列 %1 がありません").arg(c));
        if (a == nullptr)
            continue;
        // In dialects where dropping a column shortens its indexes, the server refuses to drop one
        // that a foreign key uses. The drop therefore fails here, before anything has changed; in
        // the others DropColumn removes such keys.
        if (DropShortensIndexes()) {
            for (const TkrForeignKeyRow &r : std::as_const(m_target.foreignKeys))
                if (KeyUsesColumn(r, E, a, a->ColumnName()))
                    Fail(QStringLiteral("列 %1 は外部キー %2 が使っているため、削除できません").arg(c, r.name));
            // The model's own relationships are foreign keys of the database too.
            if (const QList<TkrRelationInstance *> used = RelationsUsing(E, a); !used.isEmpty())
                Fail(QStringLiteral("列 %1 はリレーション %2 が使っているため、削除できません")
                         .arg(c, RelationText(used.first())));
            // The server takes a column out of a key, but not out of an expression.
            const QString folded = a->ColumnName().toLower();
            for (TkrIndex *x : E->Indexes()) {
                QString rest;
                // A definition that is only a list of key parts can lose the column and raises no
                // error. Where KeyPartsWithout cannot take the text apart and the column is
                // mentioned in it, the drop is refused.
                if (x->FuncIdx() && !KeyPartsWithout(x->FuncIdxDefinition(), a->ColumnName(), rest) &&
                    ExpressionWords(x->FuncIdxDefinition()).contains(folded))
                    Fail(QStringLiteral("列 %1 は関数インデックス %2 が使っているため、削除できません")
                             .arg(c, x->PhysicalName()));
            }
        }
        // Deferred because it deletes the column and what hangs on it, which Rollback could not
        // bring back.
        Later([this, E, a] { DropColumn(E, a); });
    }
    SkipToListEnd(); // CASCADE, CASCADE CONSTRAINTS ...
    return true;
}

// Lexes the text in the dialect's own syntax, so a column's name inside a string literal is no
// hit: status = 'age' does not mention age. The words are in lower case without quotes and include
// keywords, so callers look up a column's lower-case name.
QSet<QString> TkrScriptGrammar::ExpressionWords(const QString &text) const
{
    QSet<QString> words;
    TkrScriptLexer lx(text, Syntax());
    TkrScriptToken t;
    const QChar open = Syntax().openQuote, close = Syntax().closeQuote;
    while (lx.Next(t))
        if (t.kind == TkrTokenKind::Word || t.kind == TkrTokenKind::Name)
            words.insert(QStringView(text).mid(t.pos, t.len).toString().remove(open).remove(close).toLower());
    return words;
}

// Takes a column out together with what depends on it, in a fixed order: relationships, indexes
// and keys, foreign-key rows, checks, and the column last. It cannot be undone and so is run from
// Later.
void TkrScriptGrammar::DropColumn(TkrEntityInstance *E, TkrAttribute *a)
{
    // Copied before anything is deleted; the messages and comparisons below go by this name.
    const QString column = a->ColumnName();
    const QString folded = column.toLower();
    const bool shorten = DropShortensIndexes();
    auto mentions = [&](const QString &text) { return ExpressionWords(text).contains(folded); };
    // The model's relationships on it go as their foreign keys do, first,
    // before a key change carries anything; the other columns stay, as the
    // server keeps them.
    for (TkrRelationInstance *r : RelationsUsing(E, a)) {
        for (TkrAttribute *c : r->ChildEntity()->Attributes()) {
            // Goes from the last entry to the first, since each delete moves the entries behind
            // it.
            TkrFKList &fk = c->FKItems();
            for (qsizetype j = fk.Count() - 1; j >= 0; --j)
                if (fk.GetRelation(j) == r)
                    fk.Delete(j);
        }
        Log(QStringLiteral("%1.%2: 列の削除に伴い、リレーション %3 を削除しました。")
                .arg(E->PhysicalName(), column, RelationText(r)));
        delete r;
    }
    // Indexes and keys on the column: the server drops them whole, or takes
    // the column out and drops only what is left without a column.
    QList<TkrIndex *> gone;
    // Indexes to be dropped are collected first and deleted after the loop, as deleting one here
    // would change the list being walked.
    for (TkrIndex *x : E->Indexes()) {
        const bool on = x->Columns().IndexOf(a) >= 0 || (x->FuncIdx() && mentions(x->FuncIdxDefinition()));
        if (!on)
            continue;
        QString rest;
        // The primary key object belongs to the table for good: it is emptied here and not put
        // among those to be deleted.
        if (x == E->PrimaryKey()) {
            if (!shorten)
                ReplacePrimaryKey(E, [](TkrIndex *pk) { pk->Columns().Clear(); });
        } else if (shorten && x->FuncIdx() && KeyPartsWithout(x->FuncIdxDefinition(), column, rest) &&
                   !rest.isEmpty()) {
            x->SetFuncIdxDefinition(rest); // a full-text key keeps its other columns
        } else if (!shorten || x->FuncIdx() || x->Columns().Count() == 1) {
            // When indexes are shortened, one on columns a, b stays with b after a is dropped, but
            // one on a alone has nothing left and goes. Otherwise every index on the column goes.
            gone << x;
        }
    }
    for (TkrIndex *x : std::as_const(gone))
        delete x;
    // Foreign keys read so far that name the column, on either side.
    m_target.foreignKeys.removeIf([&](const TkrForeignKeyRow &r) { return KeyUsesColumn(r, E, a, column); });
    // Table checks that read it.
    if (!shorten)
        for (qsizetype i = E->Rules().Count() - 1; i >= 0; --i)
            if (mentions(E->Rules().GetValue(i)))
                E->Rules().Delete(i);
    // Last, because the steps above still compare with the column and look it up in the keys.
    delete a;
}

// Finds the relationships in which the column takes part on either side. On the child side its own
// foreign-key entries name the relationship; on the parent side the child's columns must be
// searched for an entry that points to this column.
QList<TkrRelationInstance *> TkrScriptGrammar::RelationsUsing(const TkrEntityInstance *E,
                                                              const TkrAttribute *a)
{
    QList<TkrRelationInstance *> out;
    for (TkrRelationInstance *r : E->Relations()) {
        bool uses = false;
        if (r->ChildEntity() == E)
            for (qsizetype j = 0; j < a->FKItems().Count() && !uses; ++j)
                uses = a->FKItems().GetRelation(j) == r;
        if (!uses && r->ParentEntity() == E)
            for (const TkrAttribute *c : r->ChildEntity()->Attributes()) {
                const TkrFKList &fk = c->FKItems();
                for (qsizetype j = 0; j < fk.Count() && !uses; ++j)
                    uses = fk.GetRelation(j) == r && fk.GetAttr(j) == a;
                if (uses)
                    break;
            }
        // A table related to itself may list the relationship twice; the caller deletes what it
        // gets, so each must appear once.
        if (uses && !out.contains(r))
            out << r;
    }
    return out;
}

// For messages: the physical name, or parent → child for a relationship that has none.
QString TkrScriptGrammar::RelationText(const TkrRelationInstance *r)
{
    return r->PhysicalName().isEmpty() ? QStringLiteral("%1 → %2").arg(r->ParentEntity()->PhysicalName(),
                                                                       r->ChildEntity()->PhysicalName())
                                       : r->PhysicalName();
}

// For statements about a table that was read as a partition and is not in the model. On true the
// statement has been skipped and logged, and the caller must return. The name is also tried under
// the other schema, as FindTable does.
bool TkrScriptGrammar::PassedPartition(const TkrScriptName &n)
{
    if (m_target.partitions.isEmpty())
        return false;
    if (QString other;
        !m_target.partitions.contains(TableKey(n.schema, n.name)) &&
        !(m_target.OtherSchema(n.schema, other) && m_target.partitions.contains(TableKey(other, n.name))))
        return false;
    SkipStatement();
    return true;
}

// Takes an absolute index where Is counts from m_at, and matches words only, not symbols or quoted
// names. Past the end it answers false, so callers can look ahead without a check.
bool TkrScriptGrammar::WordAt(size_t i, const char *word) const
{
    if (i >= m_tokens->size())
        return false;
    const TkrScriptToken &t = (*m_tokens)[i];
    return t.kind == TkrTokenKind::Word && SameWordNoCase(m_text.mid(t.pos, t.len), QLatin1StringView(word));
}

// Cuts the batch into statements at semicolons outside parentheses, or where StartsStatement sees
// a new one begin. Each part is read as if it were the whole batch, so readers may take the end of
// m_tokens as the end of their statement.
void TkrScriptGrammar::ReadEachStatement()
{
    const std::vector<TkrScriptToken> *all = m_tokens;
    // The batch's tokens come back whatever a statement raises.
    struct Restore
    {
        TkrScriptGrammar *g;
        const std::vector<TkrScriptToken> *all;
        ~Restore() { g->m_tokens = all; }
    } restore{this, all};
    auto word = [this](size_t i, const char *w) { return WordAt(i, w); }; // on the whole batch
    const bool blocks = Syntax().programBlocks;
    size_t from = 0;
    while (from < all->size()) {
        size_t to = from;
        // A routine's body has semicolons of its own, so the rest of the batch is taken as one
        // statement.
        bool routine = blocks && (word(from, "BEGIN") || word(from, "DECLARE"));
        for (size_t i = from; !routine && i < all->size() && i < from + 12 && word(from, "CREATE"); ++i) {
            // The kind of object is looked for among the first 12 tokens, enough to pass words
            // such as OR REPLACE. A table, view or index, or the word AS, ends the search, so that
            // later words in such a statement are not taken for a routine.
            const TkrScriptToken &t = (*all)[i];
            if (t.kind == TkrTokenKind::Word && IsProgramKind(m_text.mid(t.pos, t.len)))
                routine = true;
            else if (word(i, "TABLE") || word(i, "VIEW") || word(i, "INDEX") || word(i, "AS"))
                break;
        }
        size_t next = 0; // where the next statement starts
        if (routine) {
            to = all->size();
        } else {
            int depth = 0;
            for (; to < all->size(); ++to) {
                const TkrScriptToken &t = (*all)[to];
                // to > from keeps the first token of a statement from ending it at once, and the
                // depth keeps a word inside parentheses from starting a new one.
                if (depth <= 0 && to > from && StartsStatement(to)) {
                    next = to;
                    break;
                }
                if (t.kind != TkrTokenKind::Symbol)
                    continue;
                const QChar c = m_text[t.pos];
                if (c == u'(')
                    ++depth;
                else if (c == u')')
                    --depth;
                else if (c == u';' && depth <= 0)
                    break;
            }
        }
        if (to > from) {
            // A batch of one statement is read as it stands.
            std::vector<TkrScriptToken> part;
            // Only the tokens are copied. Their positions still refer to the text of the whole
            // batch, so SourceText and line numbers stay right, while m_at counts from the start
            // of the part.
            if (from > 0 || to < all->size()) {
                part.assign(all->begin() + qsizetype(from), all->begin() + qsizetype(to));
                m_tokens = &part;
            }
            m_at = 0;
            m_statementStart = 0;
            ReadStatement();
            // Each statement is kept once read, so the next one finds its tables.
            Commit();
            m_tokens = all;
        }
        // With next set, the new statement starts at that very token. Otherwise to is at the ";"
        // and is stepped over. Two semicolons in a row give an empty range, which is not read.
        from = next > from ? next : to + 1;
    }
    m_at = all->size();
}
