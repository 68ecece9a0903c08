#include "reverse/db2grammar.h"

#include "model/attribute.h"
#include "model/entity.h"

using namespace Qt::StringLiterals;

void TkrDb2ScriptGrammar::ReadStatement()
{
    if (Accept("CREATE")) {
        if (Is("OR") && Is("REPLACE", 1))
            m_at += 2;
        // Table spaces, buffer pools, aliases, triggers, routines...: not
        // model objects here, and none of their words may start one.
        if (!ReadCreateObject())
            SkipStatement(true);
    } else if (!ReadAlterOrComment()) {
        SkipStatement(true);
    }
}

void TkrDb2ScriptGrammar::ReadDataType(TkrAttribute *a)
{
    QString type = ReadTypeWords();
    // Synonyms become the names the model's type list has.
    if (type == u"CHARACTER VARYING" || type == u"CHAR VARYING")
        type = u"VARCHAR"_s;
    else if (type == u"DOUBLE PRECISION")
        type = u"DOUBLE"_s;
    else if (type == u"INT")
        type = u"INTEGER"_s;
    else if (type == u"DEC")
        type = u"DECIMAL"_s;
    a->SetDataType(SharedText(type));
    ReadTypeLength(a);
    if (Is("FOR") && Is("BIT", 1) && Is("DATA", 2))
        m_at += 3;
}

bool TkrDb2ScriptGrammar::ReadColumnOption(TkrAttribute *a)
{
    static const QStringList stops = {u"CONSTRAINT"_s, u"NOT"_s,    u"NULL"_s,       u"PRIMARY"_s,
                                      u"UNIQUE"_s,     u"CHECK"_s,  u"REFERENCES"_s, u"GENERATED"_s,
                                      u"INLINE"_s,     u"LOGGED"_s, u"COMPACT"_s,    u"IMPLICITLY"_s,
                                      u"COMPRESS"_s};
    if (Is("WITH") && Is("DEFAULT", 1)) {
        // WITH DEFAULT alone takes the type's own default: no value to keep.
        m_at += 2;
        const size_t from = m_at;
        SkipToListEnd(stops);
        if (m_at > from)
            a->SetDefaultValue(SourceText(from, m_at));
        return true;
    }
    if (Is("GENERATED"))
        return ReadGeneration(a);
    if (Is("INLINE") && Is("LENGTH", 1)) {
        m_at += 3;
        return true;
    }
    return false;
}

QString TkrDb2ScriptGrammar::CheckText(const QString &source) const
{
    return CheckWithoutParentheses(source);
}

bool TkrDb2ScriptGrammar::ReadAlterAction(const TkrScriptName &n)
{
    TableOrFail(n); // also for a clause that changes nothing here
    if (TkrScriptGrammar::ReadAlterAction(n))
        return true;
    return ReadAlterColumn(n);
}
