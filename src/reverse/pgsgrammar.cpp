#include "reverse/pgsgrammar.h"

#include "model/attribute.h"
#include "model/entity.h"
#include "reverse/mssgrammar.h"
#include "reverse/mysgrammar.h"

TkrLexerSyntax TkrPgsScriptGrammar::Syntax() const
{
    TkrLexerSyntax s;
    s.dollarQuotes = true;
    s.nestedComments = true;
    return s;
}

void TkrPgsScriptGrammar::ReadStatement()
{
    if (Accept("CREATE")) {
        if (Is("OR") && Is("REPLACE", 1))
            m_at += 2;
        while (Accept("TEMPORARY") || Accept("TEMP") || Accept("UNLOGGED") || Accept("GLOBAL") ||
               Accept("LOCAL") || Accept("RECURSIVE")) {
        }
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
            m_at = m_tokens->size(); // functions, sequences, types...: not read
        }
    } else if (Is("ALTER") && Is("TABLE", 1)) {
        m_at += 2;
        ReadAlterTable();
    } else if (Is("COMMENT") && Is("ON", 1)) {
        ++m_at;
        ReadCommentOn();
    } else {
        m_at = m_tokens->size();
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
    const bool modify = Accept("MODIFY");
    if (!modify && !Accept("ALTER"))
        return false;
    if (!modify)
        Accept("COLUMN");
    const QString column = ReadIdentifier();
    TkrEntityInstance *E = TableOrFail(n);
    TkrAttribute *a = E->Attributes().FindPName(column, true);
    if (a == nullptr)
        Fail(QStringLiteral("列 %1 がありません").arg(column));
    while (!AtEnd() && !Is(",")) {
        if (Is("SET") && Is("DEFAULT", 1))
            ++m_at;
        if (Accept("DEFAULT")) {
            static const QStringList stops = {u"NOT"_qs, u"NULL"_qs, u"SET"_qs, u"DROP"_qs};
            const size_t from = m_at;
            SkipToListEnd(stops);
            if (m_at == from)
                Fail(QStringLiteral("DEFAULT の値がありません"));
            const QString value = SourceText(from, m_at);
            Later([a, value] { a->SetDefaultValue(value); });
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
        } else {
            SkipToListEnd();
            break;
        }
    }
    return true;
}

std::unique_ptr<TkrScriptGrammar> NewScriptGrammar(TkrDatabaseType type, TkrScriptTarget &target)
{
    if (type == dtPostgreSQL)
        return std::make_unique<TkrPgsScriptGrammar>(target);
    if (type == dtSQLServer || type == dtSQLAzure)
        return std::make_unique<TkrMssScriptGrammar>(target);
    if (type == dtMySQL)
        return std::make_unique<TkrMysScriptGrammar>(target);
    return nullptr;
}
