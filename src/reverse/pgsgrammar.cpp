#include "reverse/pgsgrammar.h"

#include "model/attribute.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "reverse/db2grammar.h"
#include "reverse/hirgrammar.h"
#include "reverse/mssgrammar.h"
#include "reverse/mysgrammar.h"
#include "reverse/oragrammar.h"
#include "reverse/symgrammar.h"

TkrLexerSyntax TkrPgsScriptGrammar::Syntax() const
{
    return ScriptSyntaxOf(dtPostgreSQL);
}

void TkrPgsScriptGrammar::ReadStatement()
{
    // psql commands (\connect, \restrict ...) end at their line.
    while (Is("\\")) {
        const int line = Tok().line;
        while (!AtEnd() && Tok().line == line)
            ++m_at;
        if (AtEnd())
            return;
        m_statementStart = m_at;
    }
    if (Accept("CREATE")) {
        if (Is("OR") && Is("REPLACE", 1))
            m_at += 2;
        m_unlogged = false;
        for (;;) {
            if (Accept("UNLOGGED"))
                m_unlogged = true;
            else if (!Accept("TEMPORARY") && !Accept("TEMP") && !Accept("GLOBAL") && !Accept("LOCAL") &&
                     !Accept("RECURSIVE"))
                break;
        }
        if (Is("DOMAIN") || Is("TYPE") || Is("SEQUENCE")) {
            // Made before the first table that uses it, as the catalogue does.
            const QString kind = Text().toUpper();
            ++m_at;
            if (Is("IF") && Is("NOT", 1) && Is("EXISTS", 2))
                m_at += 3;
            const TkrScriptName n = ReadObjectName();
            m_target.pendingObjects.insert(n.name.toLower(),
                                           {kind, n.name, SourceText(m_statementStart, m_tokens->size())});
            m_at = m_tokens->size();
        } else if (Is("RULE")) {
            ReadRule();
        } else if (Is("MATERIALIZED") && Is("VIEW", 1)) {
            // The model has no materialized view: a view whose text is the whole statement.
            m_at += 2;
            const size_t at = m_at;
            const QString name = ReadObjectName().name;
            m_at = at;
            m_viewHead = QStringLiteral("MATERIALIZED ");
            ReadCreateView();
            PassOver(QStringLiteral("%1: マテリアライズドビューはモデルに持てないため、CREATE MATERIALIZED VIEW 文を"
                                    "ビューの定義として読みました。")
                         .arg(name));
        } else if (!ReadCreateObject()) {
            SkipStatement(); // functions and the like: not read
        }
    } else if (!ReadAlterOrComment()) {
        NoteSearchPath();
        SkipStatement();
    }
}

void TkrPgsScriptGrammar::NoteSearchPath()
{
    // The first schema of the path that is no user's own.
    auto first = [](const QStringList &path) {
        for (QString s : path) {
            s = s.trimmed();
            if (s.startsWith(u'"') && s.endsWith(u'"') && s.size() >= 2)
                s = s.mid(1, s.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
            else
                s = s.toLower();
            if (s != u"$user")
                return s;
        }
        return QString();
    };
    const size_t at = m_at;
    if (Accept("SET")) {
        if (!Accept("SESSION"))
            Accept("LOCAL");
        const bool schema = Accept("SCHEMA");
        if (schema || (Is("SEARCH_PATH") && (Is("TO", 1) || Is("=", 1)))) {
            if (!schema)
                m_at += 2;
            QStringList path;
            for (; !AtStatementEnd(); ++m_at) {
                const TkrScriptToken &t = Tok();
                if (t.kind == TkrTokenKind::String)
                    path << u'"' + LiteralText(t).replace(u'"', QStringLiteral("\"\"")) + u'"';
                else if (t.kind == TkrTokenKind::Name || t.kind == TkrTokenKind::Word)
                    path << (Is("DEFAULT") ? QStringLiteral("public") : Text());
            }
            m_target.currentSchema = first(path);
            m_target.TablesChanged();
        }
    } else if (Accept("SELECT")) {
        if (Is("PG_CATALOG") && Is(".", 1))
            m_at += 2;
        if (Is("SET_CONFIG") && Is("(", 1) && !AtEnd() && m_at + 4 < m_tokens->size() &&
            Tok(2).kind == TkrTokenKind::String &&
            LiteralText(Tok(2)).compare(u"search_path", Qt::CaseInsensitive) == 0 && Is(",", 3) &&
            Tok(4).kind == TkrTokenKind::String) {
            m_target.currentSchema = first(LiteralText(Tok(4)).split(u','));
            m_target.TablesChanged();
        }
    }
    m_at = at;
}

void TkrPgsScriptGrammar::ReadDataType(TkrAttribute *a)
{
    // Types of more than one word are joined; the catalogue's short names
    // stand for the long ones so that both roads give the same model.
    // A quoted name (a domain or type of the script) keeps its quotes and letter case.
    auto name = [this] {
        const bool quoted = Tok().kind == TkrTokenKind::Name;
        QString n = ReadIdentifier();
        return quoted ? u'"' + n + u'"' : UpperName(std::move(n));
    };
    using L1 = QLatin1StringView;
    QString type = name();
    if (Is(".")) { // a schema-qualified type
        ++m_at;
        type = name();
    }
    if (type == L1("DOUBLE") && Accept("PRECISION"))
        type = QStringLiteral("DOUBLE PRECISION");
    else if ((type == L1("CHARACTER") || type == L1("CHAR")) && Accept("VARYING"))
        type = QStringLiteral("VARCHAR");
    else if (type == L1("CHARACTER"))
        type = QStringLiteral("CHAR");
    else if (type == L1("BIT") && Accept("VARYING"))
        type = QStringLiteral("VARBIT");
    a->SetDataType(SharedText(type));
    if (Is("("))
        ReadLengthAndScale(a);
    if ((type == L1("TIMESTAMP") || type == L1("TIME")) && (Is("WITH") || Is("WITHOUT")) && Is("TIME", 1) &&
        Is("ZONE", 2)) {
        if (Is("WITH"))
            a->SetDataType(SharedText(type + u"TZ"));
        m_at += 3;
    }
    while (Is("[")) { // arrays
        ++m_at;
        if (!AtEnd() && Tok().kind == TkrTokenKind::Number)
            ++m_at;
        Expect("]");
        a->SetDataType(a->DataType() + u"[]");
    }
}

bool TkrPgsScriptGrammar::ReadColumnOption(TkrAttribute *a)
{
    if (Accept("COLLATE")) {
        // As written (pg_catalog."C"): the DDL writes it back after the type.
        const size_t from = m_at;
        ReadQualifiedName();
        a->SetCollate(SourceText(from, m_at).simplified());
        return true;
    }
    return Is("GENERATED") && ReadGeneration(a);
}

bool TkrPgsScriptGrammar::ReadTableOption(TkrEntityInstance *E)
{
    if (Is("WITH") && Is("(", 1)) {
        // Storage parameters: the model's tables have none, the table gets them after it is made.
        ++m_at;
        const size_t from = m_at;
        SkipGroup();
        AddPostStatement(E, E->PhysicalName() + QStringLiteral(": 格納パラメータ"),
                         QStringLiteral("ALTER TABLE ") + TableText(E) + QStringLiteral(" SET ") +
                             SourceText(from, m_at));
        return true;
    }
    if (Accept("INHERITS")) {
        SkipGroup(); // its columns were taken before the table's own
        return true;
    }
    if (Is("PARTITION") && Is("BY", 1)) {
        const size_t from = m_at;
        m_at += 2;
        while (!AtStatementEnd() && !Is("("))
            ++m_at;
        if (Is("("))
            SkipGroup();
        PassOver(QStringLiteral("%1: パーティション分割 (%2) はモデルに持てないため、親テーブルだけを通常のテーブル"
                                "として読みました。")
                     .arg(E->PhysicalName(), SourceText(from, m_at).simplified()));
        return true;
    }
    return false;
}

void TkrPgsScriptGrammar::BeforeTableElements(TkrEntityInstance *E)
{
    if (m_unlogged) {
        m_unlogged = false;
        AddPostStatement(E, E->PhysicalName() + QStringLiteral(": UNLOGGED"),
                         QStringLiteral("ALTER TABLE ") + TableText(E) + QStringLiteral(" SET UNLOGGED"));
    }
    // INHERITS (p, ...) after the element list: the parents' columns come
    // first, as the server puts them; the inheritance itself is not kept.
    auto symbol = [this](size_t i, QChar c) {
        const TkrScriptToken &t = (*m_tokens)[i];
        return t.kind == TkrTokenKind::Symbol && m_text[t.pos] == c;
    };
    size_t close = m_at;
    for (int depth = 0; close < m_tokens->size(); ++close) {
        if (symbol(close, u'('))
            ++depth;
        else if (symbol(close, u')') && --depth == 0)
            break;
    }
    if (!WordAt(close + 1, "INHERITS"))
        return;
    const size_t at = m_at;
    m_at = close + 2;
    Expect("(");
    QList<TkrEntityInstance *> parents;
    QStringList names;
    for (;;) {
        const TkrScriptName p = ReadObjectName();
        parents << TableOrFail(p);
        names << p.name;
        if (Accept(")"))
            break;
        Expect(",");
    }
    m_at = at;
    TkrModelInstance &M = m_target.model;
    for (TkrEntityInstance *P : std::as_const(parents))
        for (const TkrAttribute *pa : P->Attributes()) {
            if (ColumnOf(E, pa->ColumnName()) != nullptr)
                continue; // a column of two parents is one column
            auto *a = new TkrAttribute(E, M.MaxID());
            Created(a);
            a->SetName(pa->Name());
            a->SetColumnName(pa->ColumnName());
            a->SetDataType(pa->DataType());
            a->SetDataLength(pa->DataLength());
            a->SetDataScale(pa->DataScale());
            a->SetNotNull(pa->NotNull());
            a->SetDefaultValue(pa->DefaultValue());
            // The child holds the parent's checks as its own.
            if (!pa->RuleValue().isEmpty()) {
                a->SetRuleValue(pa->RuleValue());
                a->SetRuleName(pa->RuleName());
            }
        }
    for (const TkrEntityInstance *P : std::as_const(parents)) {
        const TkrTabRuleList &rules = P->Rules();
        for (qsizetype i = 0; i < rules.Count(); ++i)
            if (rules.GetName(i).isEmpty() || E->Rules().IndexOf(rules.GetName(i)) < 0)
                E->Rules().Add(rules.GetName(i), rules.GetValue(i), rules.GetDeferrable(i));
    }
    PassOver(
        QStringLiteral("%1: 継承 (INHERITS %2) はモデルに持てないため、親の列を写して通常のテーブルとして"
                       "読みました。")
            .arg(E->PhysicalName(), names.join(QStringLiteral(", "))));
}

namespace {

QString PgKeyLabel(const TkrIndex *x)
{
    const QString table = x->Entity()->PhysicalName();
    return x->PhysicalName().isEmpty() ? table : table + u'.' + x->PhysicalName();
}

} // namespace

void TkrPgsScriptGrammar::ReadKeyHead(TkrIndex *x)
{
    // NULLS NOT DISTINCT lets one NULL in where the model's key lets any number.
    if (!Is("NULLS"))
        return;
    const bool notDistinct = Is("NOT", 1);
    m_at += notDistinct ? 3 : 2;
    if (notDistinct)
        PassOver(QStringLiteral("%1: NULLS NOT DISTINCT はモデルに持てないため、読みませんでした。")
                     .arg(PgKeyLabel(x)));
}

void TkrPgsScriptGrammar::ReadKeyTail(TkrIndex *x)
{
    ReadKeyDeferral(x);
    if (Is("INCLUDE") && Is("(", 1)) {
        const size_t from = m_at++;
        SkipGroup();
        PassOver(QStringLiteral("%1: %2 はモデルに持てないため、読みませんでした。")
                     .arg(PgKeyLabel(x), SourceText(from, m_at).simplified()));
    }
}

void TkrPgsScriptGrammar::ReadIndexOptions(TkrIndex *x)
{
    // INCLUDE columns, storage parameters and a WHERE part: kept as the
    // catalogue keeps them, the text from the column list on, which the
    // DDL writes back between the index's parentheses.
    const size_t from = m_at;
    size_t where = from;
    for (int depth = 0; where < m_tokens->size() && !(depth == 0 && WordAt(where, "WHERE")); ++where) {
        const TkrScriptToken &t = (*m_tokens)[where];
        if (t.kind == TkrTokenKind::Symbol && m_text[t.pos] == u';' && depth == 0)
            break;
        if (t.kind == TkrTokenKind::Symbol && m_text[t.pos] == u'(')
            ++depth;
        else if (t.kind == TkrTokenKind::Symbol && m_text[t.pos] == u')')
            --depth;
    }
    SkipBalancedToStatementEnd();
    if (m_at == from)
        return;
    size_t middleEnd = std::min(where, m_at);
    if (where >= m_at) {
        // Without a WHERE part the text must end at a ")", for the DDL
        // closes the column list after it: what follows the last one
        // (TABLESPACE x, NULLS NOT DISTINCT) cannot go there.
        size_t close = middleEnd;
        while (close > from && !((*m_tokens)[close - 1].kind == TkrTokenKind::Symbol &&
                                 m_text[(*m_tokens)[close - 1].pos] == u')'))
            --close;
        if (close < middleEnd) {
            PassOver(QStringLiteral("%1: %2 はモデルに持てないため、読みませんでした。")
                         .arg(PgKeyLabel(x), SourceText(close, middleEnd).simplified()));
            middleEnd = close;
        }
    }
    QString middle = middleEnd > from ? SourceText(from, middleEnd) : QString();
    QString text = (x->FuncIdx() ? x->FuncIdxDefinition() : m_indexList) + u')';
    if (!middle.isEmpty())
        text += u' ' + middle;
    if (where < m_at)
        // The DDL puts the predicate in parentheses: its own outer pair goes.
        text += QStringLiteral(" WHERE (") + CheckWithoutParentheses(SourceText(where + 1, m_at));
    else if (text.endsWith(u')'))
        text.chop(1);
    x->SetFuncIdx(true);
    x->SetFuncIdxDefinition(text);
}

void TkrPgsScriptGrammar::ReadRule()
{
    // CREATE [OR REPLACE] RULE r AS ON event TO table ...: made after the table.
    ++m_at;
    const QString rule = ReadIdentifier();
    Expect("AS");
    Expect("ON");
    ++m_at; // SELECT, INSERT, UPDATE or DELETE
    Expect("TO");
    const TkrScriptName n = ReadObjectName();
    TkrEntityInstance *E = m_target.FindTable(n.schema, n.name);
    if (E == nullptr) {
        SkipStatement();
        return;
    }
    SkipBalancedToStatementEnd();
    AddPostStatement(E, E->PhysicalName() + u'.' + rule, SourceText(m_statementStart, m_at));
}

bool TkrPgsScriptGrammar::ReadAlterAction(const TkrScriptName &n)
{
    if (TkrScriptGrammar::ReadAlterAction(n))
        return true;
    if (Is("ATTACH") && Is("PARTITION", 1)) {
        // A partition pg_dump wrote as a table of its own becomes part of its
        // parent, as the catalogue reads it: the table goes.
        m_at += 2;
        const TkrScriptName part = ReadObjectName();
        SkipToListEnd();
        TkrEntityInstance *C = m_target.FindTable(part.schema, part.name);
        const QString parent = n.name;
        if (C != nullptr && m_target.newEntities.contains(C))
            Later([this, C, part, parent] {
                m_target.RemoveTable(C);
                m_target.newEntities.removeAll(C);
                delete C;
                m_target.partitions.insert(TableKey(part.schema, part.name));
            });
        else
            m_target.partitions.insert(TableKey(part.schema, part.name));
        PassOver(QStringLiteral("%1: %2 のパーティションはモデルに持てないため、テーブルとして読みませんでした。")
                     .arg(part.name, parent));
        return true;
    }
    if (Accept("OWNER")) {
        Expect("TO");
        ReadIdentifier();
        return true;
    }
    return ReadAlterColumn(n);
}

std::unique_ptr<TkrScriptGrammar> NewScriptGrammar(TkrDatabaseType type, TkrScriptTarget &target)
{
    if (type == dtPostgreSQL)
        return std::make_unique<TkrPgsScriptGrammar>(target);
    if (type == dtOracle)
        return std::make_unique<TkrOraScriptGrammar>(target);
    if (type == dtDB2)
        return std::make_unique<TkrDb2ScriptGrammar>(target);
    if (type == dtHiRDB)
        return std::make_unique<TkrHirScriptGrammar>(target);
    if (type == dtSymfoware)
        return std::make_unique<TkrSymScriptGrammar>(target);
    if (type == dtSQLServer || type == dtSQLAzure)
        return std::make_unique<TkrMssScriptGrammar>(target);
    if (type == dtMySQL)
        return std::make_unique<TkrMysScriptGrammar>(target);
    return nullptr;
}
