/*
 * Reads Symfoware DDL for the script import. ReadStatement looks at the leading words and passes
 * the statement to a reader, or skips it when it has no use for it. CREATE DSO and the older
 * CREATE INDEX form both end in NameKeyIndex, which gives a name to a matching key or makes a new
 * index. It also records the DSO in m_dso, where a later CREATE DSI finds the index whose database
 * space it sets. Many changes are queued through Later instead of being made during parsing, so
 * the queued code captures copies of what it needs.
 */
#include "reverse/symgrammar.h"

#include "common/krutils.h"
#include "db/reversehelpers.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "model/storage.h"
#include "model/view.h"
#include "platform/abort.h"

using namespace Qt::StringLiterals;

namespace {
const QString kDsoNotFound = QStringLiteral("対応するDSOが見つかりませんでした");
}

// Accept moves past a word when it matches, while Is only looks, with an optional distance ahead.
// A branch entered through Is must therefore move m_at itself.
void TkrSymScriptGrammar::ReadStatement()
{
    if (Accept("CREATE")) {
        if (Accept("TABLE")) {
            ReadCreateTable();
        } else if (Accept("DSO")) {
            ReadCreateDSO();
        } else if (Accept("DSI")) {
            ReadCreateDSI();
        } else if (Accept("INDEX")) {
            ReadCreateIndexKey();
        } else if (Is("VIEW") || (Is("OR") && Is("REPLACE", 1) && Is("VIEW", 2))) {
            // Steps over OR REPLACE if present. The condition above has already seen VIEW, so the
            // loop ends.
            while (!Accept("VIEW"))
                ++m_at;
            // The view's comment stands between its column list and AS.
            QString comment;
            bool commented = false;
            // Looks ahead with its own index and leaves m_at alone, because ReadCreateView still
            // has to read the same tokens. The bound keeps the look at token i + 1 inside the
            // list.
            for (size_t i = m_at; i + 1 < m_tokens->size(); ++i) {
                const TkrScriptToken &t = (*m_tokens)[i];
                const QStringView word = m_text.mid(t.pos, t.len);
                // Nothing after AS counts: there the query begins, and a word COMMENT in it is not
                // the view's comment.
                if (t.kind == TkrTokenKind::Word && word.compare(u"AS"_s, Qt::CaseInsensitive) == 0)
                    break;
                if (t.kind == TkrTokenKind::Word && word.compare(u"COMMENT"_s, Qt::CaseInsensitive) == 0 &&
                    (*m_tokens)[i + 1].kind == TkrTokenKind::String) {
                    comment = LiteralText((*m_tokens)[i + 1]);
                    // Kept apart from the text, since an empty literal is still a comment that was
                    // given.
                    commented = true;
                }
            }
            ReadCreateView();
            // Queued after ReadCreateView has run, because the code relies on the new view being
            // the last in newViews.
            if (commented)
                Later([this, comment] {
                    // The view the statement made, named and replaced by now.
                    TkrViewInstance *V = m_target.newViews.last();
                    const TkrDBOption &o = m_target.model.DBOption;
                    V->SetName(LogicalNameFromComment(o.EntityNameType, o.EntityDefType,
                                                      m_target.model.NameTable(), o.TabCommentStr,
                                                      V->PhysicalName(), comment));
                    V->SetDefinition(DefinitionFromComment(o.EntityDefType, o.TabCommentStr, comment));
                    m_target.names.insert(FoldAZ(V->Name()));
                });
        } else {
            SkipStatement(true);
        }
    } else if (Is("ALTER") && Is("TABLE", 1)) {
        // Is did not consume ALTER TABLE, so both words are passed here.
        m_at += 2;
        ReadAlterComment();
    } else {
        SkipStatement(true);
    }
}

void TkrSymScriptGrammar::ReadDataType(TkrAttribute *a)
{
    // Types as written, words joined: CHARACTER VARYING stays what it is.
    QString type = ReadTypeWords();
    a->SetDataType(SharedText(type));
    ReadTypeLength(a);
}

// Gives the string at the current position and moves past it. Anything else, the end of the tokens
// included, fails the statement.
QString TkrSymScriptGrammar::ReadCommentLiteral()
{
    if (AtEnd() || Tok().kind != TkrTokenKind::String)
        Fail(QStringLiteral("コメントの文字列がありません"));
    const QString text = LiteralText(Tok());
    ++m_at;
    return text;
}

bool TkrSymScriptGrammar::ReadColumnOption(TkrAttribute *a)
{
    // False leaves the position unchanged, so the caller can try the word as some other option.
    if (!Accept("COMMENT"))
        return false;
    const QString text = ReadCommentLiteral();
    const TkrDBOption &o = m_target.model.DBOption;
    a->SetName(LogicalNameFromComment(o.AttrNameType, o.AttrDefType, m_target.model.NameTable(),
                                      o.ColCommentStr, a->ColumnName(), text));
    a->SetDefinition(DefinitionFromComment(o.AttrDefType, o.ColCommentStr, text));
    return true;
}

// Takes the database space from ON and passes over the other options up to the end of the
// statement. If ON occurs twice, the later one wins.
void TkrSymScriptGrammar::ReadTableOptions(TkrEntityInstance *E)
{
    while (!AtStatementEnd()) {
        if (Accept("ON"))
            E->Storage().SetDBSP(ReadIdentifier());
        else
            SkipOptionWord();
    }
}

QString TkrSymScriptGrammar::CheckText(const QString &source) const
{
    return CheckWithoutParentheses(source);
}

// Finds the key or index with exactly these columns and gives it the name, or makes a new index if
// there is none. An empty dbsp means the statement named no database space, and the one already
// set stays.
void TkrSymScriptGrammar::NameKeyIndex(TkrEntityInstance *E, const QString &name, const QStringList &columns,
                                       const QString &dbsp)
{
    Log(krscript::kReadingIndex);
    // The columns are all looked up before anything is changed, so one unknown column fails the
    // statement with no index half built.
    QList<TkrAttribute *> attrs;
    for (const QString &c : columns) {
        TkrAttribute *a = ColumnOf(E, c);
        if (a == nullptr)
            Fail(QStringLiteral("列 %1 がありません").arg(c));
        attrs << a;
    }
    // Order counts as well as content: (A, B) does not match an index on (B, A).
    auto same = [&attrs](TkrIndex *x) {
        if (x->Columns().Count() != attrs.size())
            return false;
        for (qsizetype i = 0; i < attrs.size(); ++i)
            if (x->Columns().GetItem(i) != attrs[i])
                return false;
        return true;
    };
    // The primary key first, then a constraint or index still without a
    // name, then one this name was given before (the script read again).
    TkrIndex *target = nullptr;
    TkrIndex *pk = E->PrimaryKey();
    if (pk != nullptr && same(pk))
        target = pk;
    // An index with the same columns but another name is left alone. If IX1 on (A) is there and
    // the statement names IX2 on (A), neither pass matches and IX2 is made as a new index.
    for (int pass = 0; pass < 2 && target == nullptr; ++pass)
        for (TkrIndex *x : E->Indexes())
            if (x != pk && same(x) &&
                (pass == 0 ? x->PhysicalName().isEmpty()
                           : x->PhysicalName().compare(name, Qt::CaseInsensitive) == 0)) {
                target = x;
                break;
            }
    if (target == nullptr) {
        auto *x = new TkrIndex(E, m_target.model.MaxID());
        Created(x);
        x->SetIndexType(itNonUnique);
        // Runs parallel to the columns, one entry for each, so it is emptied before the loop adds
        // its own.
        x->IsDescending().clear();
        for (TkrAttribute *a : attrs) {
            x->Columns().Add(a);
            x->IsDescending() << u"0"_s;
        }
        x->SetName(name);
        x->SetPhysicalName(name);
        if (!dbsp.isEmpty())
            x->Storage().SetDBSP(dbsp);
    } else {
        Later([target, name, dbsp] {
            target->SetName(name);
            target->SetPhysicalName(name);
            if (!dbsp.isEmpty())
                target->Storage().SetDBSP(dbsp);
        });
    }
    // Kept as names and not as a pointer; ReadCreateDSI looks up the table and the index again.
    const DsoRef ref{E->Schema(), E->PhysicalName(), name};
    Later([this, ref] { m_dso.insert(FoldAZ(ref.index), ref); });
}

void TkrSymScriptGrammar::ReadCreateDSO()
{
    const QString name = ReadIdentifier();
    if (!Accept("INDEX")) {
        SkipStatement(true); // the DSO of a table's data: its storage is not kept
        return;
    }
    Expect("ON");
    TkrEntityInstance *E = TableOrFail(ReadObjectName());
    // KEY may be left out, so the result is not checked.
    Accept("KEY");
    const QStringList columns = ReadColumnList();
    while (!AtStatementEnd()) // TYPE BTREE(...) and the like
        SkipOptionWord();
    // A DSO carries no database space of its own here; it comes with the DSI.
    NameKeyIndex(E, name, columns, QString());
}

void TkrSymScriptGrammar::ReadCreateIndexKey()
{
    // CREATE INDEX schema.table.key KEY (columns) [ON dbsp], the form before DSOs.
    const TkrScriptName n = ReadQualifiedName();
    // The three-part reader calls the last part a column. S.T.K gives schema S, table T and key K.
    // With T.K the last slot is empty and the parts sit one place too far left, so T is taken from
    // the schema slot and K from the name slot.
    TkrScriptName table{n.schema, n.name, {}};
    QString key = n.column;
    if (key.isEmpty()) {
        table = {QString(), n.schema, {}};
        key = n.name;
    }
    TkrEntityInstance *E = TableOrFail(table);
    Expect("KEY");
    const QStringList columns = ReadColumnList();
    QString dbsp;
    if (Accept("ON"))
        dbsp = ReadIdentifier();
    while (!AtStatementEnd())
        ++m_at;
    NameKeyIndex(E, key, columns, dbsp);
}

void TkrSymScriptGrammar::ReadCreateDSI()
{
    Log(QStringLiteral("インデックス情報(DSI)を読込中..."));
    // The DSI's own name is read only to get past it.
    ReadIdentifier();
    if (!Accept("INDEX")) {
        SkipStatement(true); // the DSI of a table's data
        return;
    }
    Expect("DSO");
    const QString dso = ReadIdentifier();
    // The index the DSO named in this run; else any index of the model with that name.
    TkrIndex *x = nullptr;
    if (auto it = m_dso.constFind(FoldAZ(dso)); it != m_dso.constEnd())
        if (TkrEntityInstance *E = m_target.FindTable(it->schema, it->table))
            for (TkrIndex *i : E->Indexes())
                if (i->PhysicalName().compare(it->index, Qt::CaseInsensitive) == 0)
                    x = i;
    // Covers a DSO that this run did not read. The first index of that name in the model is taken.
    if (x == nullptr)
        for (TkrEntityInstance *E : m_target.model.Entities())
            for (TkrIndex *i : E->Indexes())
                if (x == nullptr && i->PhysicalName().compare(dso, Qt::CaseInsensitive) == 0)
                    x = i;
    if (x == nullptr)
        throw EkrError(kDsoNotFound);
    QString dbsp;
    while (!AtStatementEnd()) {
        // Only ALLOCATE BASE ON names the space for the index; other words are passed one at a
        // time. Without it the index keeps its storage.
        if (Is("ALLOCATE") && Is("BASE", 1) && Is("ON", 2)) {
            m_at += 3;
            dbsp = ReadIdentifier();
        } else {
            ++m_at;
        }
    }
    if (!dbsp.isEmpty())
        Later([x, dbsp] { x->Storage().SetDBSP(dbsp); });
}

void TkrSymScriptGrammar::ReadAlterComment()
{
    Log(krscript::kReadingAlter);
    const TkrScriptName n = ReadQualifiedName();
    TkrEntityInstance *E = TableOrFail(n);
    if (!Accept("COMMENT")) {
        SkipStatement(true);
        return;
    }
    Log(krscript::kReadingComment);
    const QString text = ReadCommentLiteral();
    // Checked before the change is queued, so a statement with words left over changes nothing.
    if (!AtStatementEnd())
        Fail(QStringLiteral("文の終わりがありません"));
    Later([this, E, text] {
        const TkrDBOption &o = m_target.model.DBOption;
        E->SetName(LogicalNameFromComment(o.EntityNameType, o.EntityDefType, m_target.model.NameTable(),
                                          o.TabCommentStr, E->PhysicalName(), text));
        E->SetDefinition(DefinitionFromComment(o.EntityDefType, o.TabCommentStr, text));
        m_target.names.insert(FoldAZ(E->Name()));
    });
}
