/*
 * Turns the tokens of one T-SQL statement into changes to the target model. ReadStatement picks a
 * reader by the leading words, and the readers move one shared cursor, m_at, so a reader that only
 * looks ahead must put it back. Columns, keys and table options arrive through the overridden
 * hooks, while ALTER TABLE, CREATE INDEX, text variables and extended properties have readers of
 * their own. Many changes are passed to Later as closures that capture their values. Two things
 * outlive a single step: m_adding, which carries ADD over a comma, and m_textVariables, which a
 * DECLARE must fill before the EXEC that uses it.
 */
#include "reverse/mssgrammar.h"

#include "model/attribute.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/storage.h"
#include "model/view.h"

TkrLexerSyntax TkrMssScriptGrammar::Syntax() const
{
    return ScriptSyntaxOf(dtSQLServer);
}

// Asks the target model's type, not Dialect(), which is dtSQLServer for this grammar whatever the
// model is. ReadStatement tests the same condition before it stores a view's statement, so the two
// must change together.
bool TkrMssScriptGrammar::KeepsWholeViewStatement() const
{
    return m_target.model.DBOption.DBType == dtSQLServer;
}

void TkrMssScriptGrammar::ReadStatement()
{
    // An ADD in one ALTER TABLE must not make the first action of the next one look like another
    // added item.
    m_adding = false;
    if (Accept("CREATE")) {
        if (Is("OR") && (Is("ALTER", 1) || Is("REPLACE", 1)))
            m_at += 2;
        if (Accept("TABLE")) {
            ReadCreateTable();
        } else if (Accept("VIEW")) {
            ReadCreateView();
            // A SQL Server model keeps a view's whole statement as its text
            // (its DDL writes it as it stands); Azure keeps the query.
            if (m_target.model.DBOption.DBType == dtSQLServer) {
                // The range starts at token 0, not at the cursor, so the text includes CREATE and
                // the words already accepted.
                const QString statement = SourceText(0, m_tokens->size());
                // The closure finds the view as the last of newViews when it runs, so it has to be
                // queued right after ReadCreateView and before another view is read.
                Later([this, statement] {
                    if (!m_target.newViews.isEmpty())
                        m_target.newViews.last()->SetDDL(statement + u' ');
                });
            }
        } else {
            const bool unique = Accept("UNIQUE");
            // ReadIndex reads the CLUSTERED word itself. The word is passed here only to see
            // whether INDEX follows, and the cursor then goes back so that the word is not lost.
            const size_t head = m_at;
            ReadClusteredWord();
            if (Is("INDEX")) {
                m_at = head;
                ReadIndex(unique);
            } else {
                SkipStatement(true); // procedures, columnstore and XML indexes...: not read
            }
        }
    } else if (Is("ALTER") && Is("TABLE", 1)) {
        m_at += 2;
        ReadAlterTable();
    } else if (Is("EXEC") || Is("EXECUTE")) {
        ++m_at;
        ReadExtendedProperty();
    } else if (Is("DECLARE")) {
        ReadTextVariable();
    } else {
        SkipStatement(true);
    }
}

// Takes the "@" either as a token of its own or as the first character of the name. The result is
// lower case without the "@", so @Txt and @TXT both give "txt" and find the same entry in
// m_textVariables.
QString TkrMssScriptGrammar::ReadVariableName()
{
    if (Accept("@"))
        return ReadIdentifier().toLower();
    QString name = ReadIdentifier().toLower();
    return name.startsWith(u'@') ? name.mid(1) : name;
}

// Keeps a variable only if the whole statement has the form DECLARE @v type SET @v = text. With
// anything else the cursor returns to DECLARE and the statement is skipped, so half-read text
// never gets into a comment.
void TkrMssScriptGrammar::ReadTextVariable()
{
    const size_t start = m_at;
    ++m_at;
    const QString name = ReadVariableName();
    // Passes over the type, such as nvarchar(max), unread. StartsStatement does not count SET as a
    // beginning, so SET can stand in the same statement as its DECLARE.
    while (!AtEnd() && !Is("SET"))
        ++m_at;
    QString text;
    // The order matters: each test moves the cursor for the next, and the first that fails stops
    // the rest.
    const bool read = Accept("SET") && ReadVariableName() == name && Accept("=") && ReadJoinedText(text);
    if (!read || !AtStatementEnd()) {
        m_at = start;
        SkipStatement(true);
        return;
    }
    // A later DECLARE of the same name replaces the text.
    m_textVariables.insert(name, text);
}

bool TkrMssScriptGrammar::StartsStatement(size_t i) const
{
    // T-SQL needs no ";": CREATE TABLE a (...) CREATE TABLE b (...) are two.
    // ALTER and DROP start one only before an object kind, not in ALTER TABLE ... DROP COLUMN.
    static const char *const kinds[] = {"TABLE", "VIEW",  "INDEX",  "PROCEDURE", "PROC",    "FUNCTION",
                                        "TRIGGER", "SCHEMA", "SYNONYM", "TYPE",      "DATABASE"};
    if (i > 0 && WordAt(i - 1, "OR")) // CREATE OR ALTER
        return false;
    // INSERT needs INTO after it, because the bare word also stands in a trigger's head, as in
    // AFTER INSERT, and would cut that statement in two.
    if (WordAt(i, "CREATE") || WordAt(i, "EXEC") || WordAt(i, "EXECUTE") || WordAt(i, "GRANT") ||
        WordAt(i, "USE") || WordAt(i, "PRINT") || (WordAt(i, "INSERT") && WordAt(i + 1, "INTO")))
        return true;
    if (WordAt(i, "ALTER") || WordAt(i, "DROP"))
        for (const char *k : kinds)
            if (WordAt(i + 1, k))
                return true;
    return false;
}

int TkrMssScriptGrammar::ReadClusteredWord()
{
    if (Accept("CLUSTERED"))
        return 1;
    if (Accept("NONCLUSTERED"))
        return 0;
    return -1;
}

void TkrMssScriptGrammar::ReadDataType(TkrAttribute *a)
{
    // A computed column has no type of its own: its expression stands for it.
    if (Is("AS") && ReadGeneration(a))
        return;
    QString type = ReadIdentifier();
    // Only the last part of a qualified type is kept: dbo.Phone becomes PHONE.
    while (Is(".")) { // a type of a schema
        ++m_at;
        type = ReadIdentifier();
    }
    type = type.toUpper();
    if (type == u"DOUBLE" && Accept("PRECISION"))
        type = QStringLiteral("DOUBLE PRECISION");
    // MAX stays part of the type's name, so nvarchar(max) becomes NVARCHAR(MAX). A number, as in
    // decimal(10,2), goes to ReadLengthAndScale and the name stays DECIMAL.
    if (Is("(")) {
        if (Is("MAX", 1) && Is(")", 2)) {
            m_at += 3;
            type += QStringLiteral("(MAX)");
        } else if (Tok(1).kind == TkrTokenKind::Number) {
            ReadLengthAndScale(a);
        } else {
            SkipGroup(); // xml(CONTENT schema collection)
        }
    }
    a->SetDataType(SharedText(type));
}

TkrIndex *TkrMssScriptGrammar::KeyBefore(TkrEntityInstance *E) const
{
    size_t j = m_at;
    while (j > 0) {
        --j;
        const TkrScriptToken &t = (*m_tokens)[j];
        const QStringView w = m_text.mid(t.pos, t.len);
        if (w.compare(u"CLUSTERED", Qt::CaseInsensitive) == 0 ||
            w.compare(u"NONCLUSTERED", Qt::CaseInsensitive) == 0)
            continue;
        if (w.compare(u"KEY", Qt::CaseInsensitive) == 0)
            return E->PrimaryKey();
        if (w.compare(u"UNIQUE", Qt::CaseInsensitive) == 0) {
            TkrIndex *last = nullptr;
            for (TkrIndex *x : E->Indexes())
                if (x->IndexType() == itUniqueC)
                    last = x;
            return last;
        }
        return nullptr;
    }
    return nullptr;
}

// The model holds an identity as the column's default value: IDENTITY (100, 5) becomes the text
// "IDENTITY(100,5)". A collation's name is read only to get past it. False means that no token was
// taken.
bool TkrMssScriptGrammar::ReadColumnOption(TkrAttribute *a)
{
    if (Accept("IDENTITY")) {
        // IDENTITY alone means a seed and increment of one.
        QString args = QStringLiteral("1,1");
        if (Is("(")) {
            const size_t from = m_at;
            SkipGroup();
            // The token range leaves out both parentheses, since SkipGroup has moved the cursor
            // behind the closing one. Blanks go so that differently spaced scripts give the same
            // text.
            args = SourceText(from + 1, m_at - 1).remove(u' ').remove(u'\t').remove(u'\n').remove(u'\r');
        }
        a->SetDefaultValue(QStringLiteral("IDENTITY(%1)").arg(args));
        return true;
    }
    if (Accept("COLLATE")) {
        ReadIdentifier();
        return true;
    }
    return false;
}

// Without either word the index keeps the clustered setting it has, because -1 queues no change.
void TkrMssScriptGrammar::ReadKeyHead(TkrIndex *x)
{
    const int clustered = ReadClusteredWord();
    if (clustered >= 0)
        Later([x, clustered] { x->SetClustered(clustered == 1); });
}

// Loops because WITH (...) and ON group may both follow a key. ON DELETE and ON UPDATE are left
// alone: they belong to a foreign key's reference, and DELETE would otherwise be taken for a file
// group.
void TkrMssScriptGrammar::ReadKeyTail(TkrIndex *x)
{
    for (;;) {
        if (Is("WITH") && Is("(", 1)) {
            ++m_at;
            SkipGroup();
        } else if (Is("ON") && !Is("DELETE", 1) && !Is("UPDATE", 1)) {
            ++m_at;
            const QString group = ReadIdentifier();
            if (Is("("))
                SkipGroup(); // a partition scheme's column
            Later([x, group] { x->Storage().SetFileGroup(group); });
        } else {
            return;
        }
    }
}

bool TkrMssScriptGrammar::ReadDialectElement(TkrEntityInstance *E)
{
    // An index declared inside the table.
    if (!Is("INDEX"))
        return false;
    ++m_at;
    const QString name = ReadIdentifier();
    const bool unique = Accept("UNIQUE");
    auto *x = new TkrIndex(E, m_target.model.MaxID());
    Created(x);
    x->SetName(name);
    x->SetPhysicalName(name);
    // An index declared in the table is itUniqueK when unique, not the itUniqueC used for UNIQUE
    // constraints.
    x->SetIndexType(unique ? itUniqueK : itNonUnique);
    ReadKeyHead(x);
    QStringList desc;
    const QStringList cols = ReadColumnList(&desc);
    SetKeyColumns(E, x, cols, desc);
    ReadKeyTail(x);
    // Passes what ReadKeyTail does not know, such as a WHERE filter, so that the next table
    // element starts at the right place.
    SkipToListEnd();
    return true;
}

// For ON scheme(column) the partition scheme's name is stored as the file group and its column is
// dropped.
bool TkrMssScriptGrammar::ReadTableOption(TkrEntityInstance *E)
{
    if (Accept("ON")) {
        const QString group = ReadIdentifier();
        if (Is("("))
            SkipGroup();
        Later([E, group] { E->Storage().SetFileGroup(group); });
        return true;
    }
    if (Accept("TEXTIMAGE_ON") || Accept("FILESTREAM_ON")) {
        ReadIdentifier();
        return true;
    }
    return false;
}

QString TkrMssScriptGrammar::DefaultText(const QString &text) const
{
    // The catalogue writes defaults inside parentheses, ((0)) for 0 and
    // (getdate()) for getdate(): every pair that encloses the whole text
    // goes, so that the DDL written from the model reads back the same.
    QString t = text;
    // Repeats until a pass changes nothing, so ((0)) ends as 0 even if a pass takes off only one
    // pair.
    for (QString inner = CheckWithoutParentheses(t); inner != t; inner = CheckWithoutParentheses(t))
        t = inner;
    return t;
}

// Reads one action of an ALTER TABLE and returns whether it was understood. In ADD a int, b int
// the second action comes without the word ADD, and m_adding is what sends it to ReadAddItem.
bool TkrMssScriptGrammar::ReadAlterAction(const TkrScriptName &n)
{
    // WITH CHECK / WITH NOCHECK say whether rows already there are checked.
    if (Is("WITH") && (Is("CHECK", 1) || Is("NOCHECK", 1)))
        m_at += 2;
    if ((Is("CHECK") || Is("NOCHECK")) && Is("CONSTRAINT", 1)) {
        // Enabling a constraint is what the model means anyway; a disabled one it cannot keep.
        if (Is("NOCHECK"))
            SkipStatement(true);
        // Goes to the end because a list of constraint names may follow, and its commas must not
        // start new actions.
        m_at = m_tokens->size();
        return true;
    }
    if (Accept("ADD")) {
        m_adding = true;
        return ReadAddItem(n);
    }
    if (Is("ALTER") && Is("COLUMN", 1)) {
        // ALTER COLUMN c type [COLLATE x] [NULL | NOT NULL]: the column's new definition.
        m_at += 2;
        const QString column = ReadIdentifier();
        TkrEntityInstance *E = TableOrFail(n);
        TkrAttribute *a = ColumnOrFail(E, column);
        ReadNewType(E, a);
        if (Accept("COLLATE"))
            ReadIdentifier();
        // A definition without NOT NULL makes the column nullable, as leaving the word out does
        // not keep the old rule. Primary key columns are exempt, and the closure checks for that
        // when it runs.
        const bool notNull = Is("NOT") && Is("NULL", 1);
        m_at += notNull ? 2 : Is("NULL") ? 1 : 0;
        Later([a, notNull] {
            if (!a->IsPrimaryKey())
                a->SetNotNull(notNull);
        });
        m_adding = false;
        // Words left over before the comma or the end mean the definition was not fully
        // understood, so the action is reported as unread.
        return AtStatementEnd() || Is(",");
    }
    if (m_adding && !Is("ALTER") && !Is("DROP"))
        return ReadAddItem(n);
    m_adding = false;
    return false;
}

// Looks past an optional CONSTRAINT name for DEFAULT, the one form ReadTableElement is not given.
// For anything else the cursor goes back to the start, so that ReadTableElement sees the
// constraint's name too.
bool TkrMssScriptGrammar::ReadAddItem(const TkrScriptName &n)
{
    const size_t start = m_at;
    if (Accept("CONSTRAINT"))
        ReadIdentifier();
    if (Accept("DEFAULT")) {
        // ADD [CONSTRAINT name] DEFAULT value FOR column
        static const QStringList stops = {u"FOR"_qs};
        // FOR is the stop word. Without it the value would run on into the column's name.
        const QString value = DefaultText(ReadDefaultValue(stops));
        Expect("FOR");
        const QString column = ReadIdentifier();
        TkrEntityInstance *E = TableOrFail(n);
        if (TkrAttribute *a = ColumnOf(E, column))
            Later([a, value] { a->SetDefaultValue(value); });
        else
            Fail(QStringLiteral("列 %1 がありません").arg(column));
        return true;
    }
    m_at = start;
    ReadTableElement(TableOrFail(n));
    return true;
}

// Goes over the statement three times: first to learn the table's name, then from the same place
// through ReadCreateIndex, which makes the index, and last to look for the file group. The table
// is needed by name because the new index is found as the last one of that table.
void TkrMssScriptGrammar::ReadIndex(bool unique)
{
    // Cursor on [CLUSTERED|NONCLUSTERED] INDEX.
    const int clustered = ReadClusteredWord();
    Expect("INDEX");
    const size_t head = m_at;
    ReadQualifiedName();
    Expect("ON");
    const TkrScriptName table = ReadQualifiedName();
    m_at = head;
    ReadCreateIndex(unique);
    TkrEntityInstance *E = m_target.FindTable(table.schema, table.name);
    if (E == nullptr || E->Indexes().Count() == 0)
        return;
    TkrIndex *x = nullptr;
    for (TkrIndex *i : E->Indexes())
        x = i; // the one just made
    // The file group: the ON at the outer level after the one naming the table.
    QString group;
    // In CREATE INDEX i ON t (a) WITH (PAD_INDEX = ON) ON fg, the first ON names t, the one in
    // parentheses is at depth 1 and not counted, and the second counted one gives fg.
    int depth = 0;
    int ons = 0;
    for (size_t i = head; i < m_tokens->size(); ++i) {
        const TkrScriptToken &t = (*m_tokens)[i];
        const QStringView w = m_text.mid(t.pos, t.len);
        if (t.kind == TkrTokenKind::Symbol && w == u"(")
            ++depth;
        else if (t.kind == TkrTokenKind::Symbol && w == u")")
            --depth;
        else if (depth == 0 && t.kind == TkrTokenKind::Word && w.compare(u"ON", Qt::CaseInsensitive) == 0 &&
                 ++ons == 2 && i + 1 < m_tokens->size()) {
            m_at = i + 1;
            group = ReadIdentifier();
            break;
        }
    }
    m_at = m_tokens->size();
    Later([x, clustered, group] {
        if (clustered >= 0)
            x->SetClustered(clustered == 1);
        if (!group.isEmpty())
            x->Storage().SetFileGroup(group);
    });
}

// Expects the cursor behind EXEC. Arguments are first collected by parameter name, whether written
// by name or by position, and only then is the table, view or column looked up, since named ones
// may come in a different order.
void TkrMssScriptGrammar::ReadExtendedProperty()
{
    const QString proc = ReadQualifiedName().name;
    // Only a comment that is set counts; dropping one leaves the names alone.
    if (proc.compare(u"sp_addextendedproperty", Qt::CaseInsensitive) != 0 &&
        proc.compare(u"sp_updateextendedproperty", Qt::CaseInsensitive) != 0) {
        SkipStatement(true);
        return;
    }
    Log(krscript::kReadingComment);
    static const QStringList order = {u"name"_qs,       u"value"_qs,      u"level0type"_qs, u"level0name"_qs,
                                      u"level1type"_qs, u"level1name"_qs, u"level2type"_qs, u"level2name"_qs};
    QHash<QString, QString> args;
    QHash<QString, size_t> at; // where each value stands, for the log
    int position = 0;
    while (!AtEnd() && !Is(";")) {
        // The position gives the name of an unnamed argument: the third value is level0type.
        // Calling value() instead of indexing keeps a ninth argument from reading past the list.
        QString key = order.value(position);
        QString value;
        // A variable a statement before set: the value.
        const bool variable = Is("@") ? !Is("=", 2) : Text().startsWith(u'@') && !Is("=", 1);
        if (variable) {
            at.insert(key, m_at);
            const QString name = ReadVariableName();
            // The text is unknown if no DECLARE read before gave it, so the whole property is
            // skipped rather than storing an empty comment.
            if (!m_textVariables.contains(name)) {
                SkipStatement(true);
                return;
            }
            args.insert(key, m_textVariables.value(name));
            ++position;
            if (!Accept(","))
                break;
            continue;
        }
        if (Is("@")) {
            ++m_at;
            key = ReadIdentifier().toLower();
            Expect("=");
        }
        // The N of N'text' can be a token of its own. It is passed only when a string follows
        // directly, so an argument that is just N is still read as a word.
        if (Is("N") && m_at + 1 < m_tokens->size() && (*m_tokens)[m_at + 1].kind == TkrTokenKind::String)
            ++m_at;
        at.insert(key, m_at);
        if (Tok().kind == TkrTokenKind::String) {
            value = LiteralText(Tok());
            ++m_at;
        } else if (Accept("NULL")) {
        } else {
            value = ReadIdentifier();
        }
        // NULL leaves the value empty, so @level2type = NULL has the same effect as leaving the
        // argument out: the comment goes to the table or view itself.
        args.insert(key, value);
        ++position;
        if (!Accept(","))
            break;
    }
    // Other properties, and descriptions of what the model keeps none for,
    // are named as not read.
    if (args.value(u"name"_qs).compare(u"MS_Description", Qt::CaseInsensitive) != 0) {
        SkipStatement(true);
        return;
    }
    const QString kind0 = args.value(u"level0type"_qs).toUpper();
    const QString schema =
        kind0 == u"SCHEMA" || kind0 == u"USER" ? args.value(u"level0name"_qs) : DefaultSchema();
    const QString kind1 = args.value(u"level1type"_qs).toUpper();
    const QString name = args.value(u"level1name"_qs);
    const QString kind2 = args.value(u"level2type"_qs).toUpper();
    const QString text = args.value(u"value"_qs);
    // A view is looked up also when the script says TABLE, but only after no table of that name
    // was found.
    TkrEntityInstance *E = kind1 == u"TABLE" ? m_target.FindTable(schema, name) : nullptr;
    TkrViewInstance *V =
        E == nullptr && (kind1 == u"VIEW" || kind1 == u"TABLE") ? m_target.FindView(schema, name) : nullptr;
    if ((kind1 == u"TABLE" || kind1 == u"VIEW") && E == nullptr && V == nullptr) {
        // The comment would be lost unseen.
        m_at = at.value(u"level1name"_qs, m_at);
        Fail(krscript::kTableNotFound);
    }
    // Descriptions of other objects, such as a procedure, find neither table nor view, and a level
    // 2 kind such as INDEX or CONSTRAINT is no column. Both are skipped without failing the
    // import.
    if ((E == nullptr && V == nullptr) || (!kind2.isEmpty() && kind2 != u"COLUMN")) {
        SkipStatement(true);
    } else if (kind2.isEmpty()) {
        CommentTable(E, V, text);
    } else if (E != nullptr) {
        // A comment on a column the table or view lacks would be lost unseen.
        CommentColumn(ColumnOrFail(E, args.value(u"level2name"_qs)), text);
    } else {
        CommentViewColumn(V, args.value(u"level2name"_qs), text);
    }
}
