/*
 * Reads HiRDB statements on top of the shared script grammar and puts table and index options into
 * the storage of the object they belong to. ReadStatement chooses by the first words whether a
 * statement is read or skipped, and holds CREATE FIX in m_fix until ReadTableOptions stores it.
 * The option loops run to the end of the statement and pass over words they do not know. All
 * readers move the same cursor, m_at.
 */
#include "reverse/hirgrammar.h"

#include "model/attribute.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/storage.h"

using namespace Qt::StringLiterals;

void TkrHirScriptGrammar::ReadStatement()
{
    // Cleared for each statement, so that the FIX of one table does not reach the next.
    m_fix = false;
    if (Accept("CREATE")) {
        m_fix = Accept("FIX");
        if (Is("OR") && Is("REPLACE", 1))
            m_at += 2;
        if (!ReadCreateObject())
            SkipStatement(true);
    } else if (Is("COMMENT") && Is("ON", 1)) {
        // Passes COMMENT only; the cursor is left on ON for ReadCommentOn.
        ++m_at;
        ReadCommentOn();
    } else {
        // ALTER and every other statement leave the model as it is.
        SkipStatement(true);
    }
}

void TkrHirScriptGrammar::ReadDataType(TkrAttribute *a)
{
    a->SetDataType(SharedText(ReadTypeWords()));
    ReadTypeLength(a);
}

void TkrHirScriptGrammar::ReadPctFree(TkrStorage &s, bool table)
{
    Accept("=");
    const bool group = Accept("(");
    auto numberAhead = [this](size_t ahead) {
        return m_at + ahead < m_tokens->size() && (*m_tokens)[m_at + ahead].kind == TkrTokenKind::Number;
    };
    QStringList values;
    // "(10, 20)" gives both values and "10" just one. Outside parentheses a comma without a number
    // behind it ends the list and stays unread.
    for (;;) {
        if (!numberAhead(0))
            Fail(QStringLiteral("PCTFREE の値が読めません"));
        values << Text();
        ++m_at;
        // "(10,)" leaves the second value to the server; "10, 20" needs no parentheses.
        if (!Is(",") || (!group && !numberAhead(1)))
            break;
        ++m_at;
        if (group && Is(")"))
            break;
    }
    if (group)
        Expect(")");
    // value() gives an empty text for a missing entry: "(10,)" stores 10 and an empty second
    // value. For an index the second value is not stored at all.
    s.SetHiRPct(values.value(0));
    if (table)
        s.SetHiRPctUse(values.value(1));
}

void TkrHirScriptGrammar::ReadRDArea(TkrStorage &s)
{
    if (Is("("))
        SkipGroup(); // the RD areas of a partitioned table or index
    else
        s.SetHiRRDArea(ReadIdentifier());
}

void TkrHirScriptGrammar::ReadTableOptions(TkrEntityInstance *E)
{
    TkrStorage &s = E->Storage();
    if (m_fix)
        s.SetHiRFix(u"F"_s);
    while (!AtStatementEnd()) {
        if (Accept("IN")) {
            ReadRDArea(s);
        } else if (Accept("PCTFREE")) {
            ReadPctFree(s, true);
        } else if (Is("SEGMENT") && Is("REUSE", 1)) {
            m_at += 2;
            s.SetHiRReUse(u"Y"_s);
            if (!AtEnd() && (Tok().kind == TkrTokenKind::Number || Tok().kind == TkrTokenKind::Word)) {
                s.SetHiRSegMax(Text());
                ++m_at;
            }
        } else if (Accept("LOCK")) {
            // Any other word after LOCK stores nothing and is left to the next round of the loop.
            if (Accept("ROW"))
                s.SetHiRLock(u"0"_s);
            else if (Accept("PAGE"))
                s.SetHiRLock(u"1"_s);
        } else {
            SkipOptionWord();
        }
    }
}

void TkrHirScriptGrammar::ReadIndexOptions(TkrIndex *x)
{
    TkrStorage &s = x->Storage();
    while (!AtStatementEnd()) {
        if (Accept("IN"))
            ReadRDArea(s);
        else if (Accept("PCTFREE"))
            ReadPctFree(s, false);
        else
            SkipOptionWord();
    }
}

QString TkrHirScriptGrammar::CheckText(const QString &source) const
{
    return CheckWithoutParentheses(source);
}

void TkrHirScriptGrammar::AddCheck(TkrEntityInstance *E, TkrAttribute *column, const QString &name,
                                   const QString &expr)
{
    // A column's own rule goes into the table as CONSTRAINT CK_table_column,
    // the only form HiRDB takes inside CREATE TABLE: it comes back as that
    // column's rule, without the made-up name.
    const QString prefix = u"CK_"_s + E->PhysicalName() + u'_';
    // In table ORDERS, CK_ORDERS_QTY becomes the rule of column QTY if that column exists and has
    // no rule yet; otherwise it stays a table check under its name. The base class is named in the
    // calls because a plain AddCheck would enter this override again.
    if (column == nullptr && name.startsWith(prefix, Qt::CaseInsensitive))
        if (TkrAttribute *a = ColumnOf(E, name.mid(prefix.size()));
            a != nullptr && a->RuleValue().isEmpty()) {
            TkrScriptGrammar::AddCheck(E, a, QString(), expr);
            return;
        }
    TkrScriptGrammar::AddCheck(E, column, name, expr);
}
