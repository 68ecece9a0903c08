#include "reverse/pgsgrammar.h"

#include "model/attribute.h"
#include "model/entity.h"
#include "reverse/db2grammar.h"
#include "reverse/hirgrammar.h"
#include "reverse/mssgrammar.h"
#include "reverse/mysgrammar.h"
#include "reverse/oragrammar.h"
#include "reverse/symgrammar.h"

TkrLexerSyntax TkrPgsScriptGrammar::Syntax() const
{
    TkrLexerSyntax s;
    s.dollarQuotes = true;
    s.nestedComments = true;
    return s;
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
        while (Accept("TEMPORARY") || Accept("TEMP") || Accept("UNLOGGED") || Accept("GLOBAL") ||
               Accept("LOCAL") || Accept("RECURSIVE")) {
        }
        if (!ReadCreateObject())
            SkipStatement(); // functions, sequences, types...: not read
    } else if (!ReadAlterOrComment()) {
        SkipStatement();
    }
}

void TkrPgsScriptGrammar::ReadDataType(TkrAttribute *a)
{
    // Types of more than one word are joined; the catalogue's short names
    // stand for the long ones so that both roads give the same model.
    QString type = ReadIdentifier().toUpper();
    if (Is(".")) { // a schema-qualified type
        ++m_at;
        type = ReadIdentifier().toUpper();
    }
    if (type == u"DOUBLE" && Accept("PRECISION"))
        type = QStringLiteral("DOUBLE PRECISION");
    else if ((type == u"CHARACTER" || type == u"CHAR") && Accept("VARYING"))
        type = QStringLiteral("VARCHAR");
    else if (type == u"CHARACTER")
        type = QStringLiteral("CHAR");
    else if (type == u"BIT" && Accept("VARYING"))
        type = QStringLiteral("VARBIT");
    a->SetDataType(type);
    if (Is("("))
        ReadLengthAndScale(a);
    if ((type == u"TIMESTAMP" || type == u"TIME") && (Is("WITH") || Is("WITHOUT")) && Is("TIME", 1) &&
        Is("ZONE", 2)) {
        if (Is("WITH"))
            a->SetDataType(type + u"TZ");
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

bool TkrPgsScriptGrammar::ReadAlterAction(const TkrScriptName &n)
{
    if (TkrScriptGrammar::ReadAlterAction(n))
        return true;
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
