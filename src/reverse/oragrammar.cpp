#include "reverse/oragrammar.h"

#include "model/attribute.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "model/typetable.h"

using namespace Qt::StringLiterals;

namespace {

// SQL*Plus commands: they end at their line, not at a ";".
const char *const kLineCommands[] = {"PROMPT", "REM",     "REMARK",  "SET",    "SPOOL",  "WHENEVER",
                                     "EXEC",   "EXECUTE", "CONNECT", "CONN",   "DEFINE", "UNDEFINE",
                                     "SHOW",   "COLUMN",  "TTITLE",  "BTITLE", "PAUSE",  "ACCEPT"};

// Words between CREATE [OR REPLACE] and the object kind.
const char *const kCreateWords[] = {"FORCE",      "NOFORCE",    "EDITIONABLE", "NONEDITIONABLE",
                                    "EDITIONING", "GLOBAL",     "PRIVATE",     "TEMPORARY",
                                    "SHARDED",    "DUPLICATED", "IMMUTABLE",   "BLOCKCHAIN"};

} // namespace

TkrLexerSyntax TkrOraScriptGrammar::Syntax() const
{
    return ScriptSyntaxOf(dtOracle);
}

void TkrOraScriptGrammar::ReadStatement()
{
    // SQL*Plus lines (and a "@file" call) before the statement.
    for (;;) {
        bool command = Is("@");
        for (const char *w : kLineCommands)
            command = command || Is(w);
        if (!command)
            break;
        const int line = Tok().line;
        while (!AtEnd() && Tok().line == line)
            ++m_at;
        if (AtEnd())
            return;
    }
    if (Accept("CREATE")) {
        if (Is("OR") && Is("REPLACE", 1))
            m_at += 2;
        for (bool more = true; more;) {
            more = false;
            for (const char *w : kCreateWords)
                if (Accept(w))
                    more = true;
            if (Is("NO") && Is("FORCE", 1)) {
                m_at += 2;
                more = true;
            }
        }
        if (Accept("BITMAP") || Accept("MULTIVALUE")) {
            Expect("INDEX");
            ReadCreateIndex(false);
        } else if (!ReadCreateObject()) {
            // PL/SQL: its own ";" do not end it, the batch does.
            SkipStatement(!AtEnd() && Tok().kind == TkrTokenKind::Word && IsProgramKind(Text()));
        }
    } else if (!ReadImmediateComment() && !ReadAlterOrComment()) {
        SkipStatement(Is("BEGIN") || Is("DECLARE"));
    }
}

bool TkrOraScriptGrammar::ReadImmediateComment()
{
    if (!(Is("BEGIN") && Is("EXECUTE", 1) && Is("IMMEDIATE", 2)))
        return false;
    const size_t start = m_at;
    m_at += 3;
    QString statement;
    bool read = ReadJoinedText(statement);
    read = read && Accept(";") && Accept("END");
    if (read)
        Accept(";");
    read = read && AtEnd();
    if (!read || !statement.trimmed().startsWith(u"COMMENT"_s, Qt::CaseInsensitive)) {
        m_at = start;
        return false;
    }
    // The statement it runs, read as one of the script's own.
    std::vector<TkrScriptToken> tokens;
    TkrScriptLexer lexer(statement, Syntax());
    for (TkrScriptToken t; lexer.Next(t);)
        tokens.push_back(t);
    struct TRestore
    {
        TkrOraScriptGrammar *g;
        QStringView text;
        const std::vector<TkrScriptToken> *tokens;
        ~TRestore()
        {
            g->m_text = text;
            g->m_tokens = tokens;
            g->m_at = g->m_tokens->size();
        }
    } restore{this, m_text, m_tokens};
    m_text = statement;
    m_tokens = &tokens;
    m_at = 0;
    if (!ReadAlterOrComment())
        SkipStatement();
    return true;
}

void TkrOraScriptGrammar::ReadDataType(TkrAttribute *a)
{
    // A virtual column may leave its type to its expression.
    if (Is("GENERATED") || (Is("AS") && Is("(", 1)))
        return;
    QString type = ReadIdentifier().toUpper();
    if (Is(".")) { // an object type of a schema
        ++m_at;
        type = ReadIdentifier().toUpper();
    }
    // Types of more than one word are joined, so they survive the trip.
    if (type == u"LONG" && Accept("RAW"))
        type = u"LONG RAW"_s;
    else if (type == u"DOUBLE" && Accept("PRECISION"))
        type = u"DOUBLE PRECISION"_s;
    else if (type == u"NATIONAL" && (Accept("CHARACTER") || Accept("CHAR")))
        type = Accept("VARYING") ? u"NVARCHAR2"_s : u"NCHAR"_s;
    else if ((type == u"CHARACTER" || type == u"CHAR") && Accept("VARYING"))
        type = u"VARCHAR2"_s;
    else if (type == u"CHARACTER")
        type = u"CHAR"_s;
    else if (type == u"INTERVAL" && (Is("YEAR") || Is("DAY")))
        type += u' ' + ReadIdentifier().toUpper();

    // The group: a precision or length with its BYTE or CHAR semantics, "*"
    // for the largest precision, and a scale that may be negative.
    int length = 0, scale = 0;
    bool group = false;
    QString groupText;
    if (Is("(")) {
        const size_t from = m_at;
        ++m_at;
        group = true;
        if (!Accept("*")) {
            if (AtEnd() || Tok().kind != TkrTokenKind::Number)
                Fail(u"型の長さが読めません"_s);
            length = Text().toInt();
            ++m_at;
        }
        if (!Accept("BYTE"))
            Accept("CHAR");
        if (Accept(",")) {
            const bool negative = Accept("-");
            if (AtEnd() || Tok().kind != TkrTokenKind::Number)
                Fail(u"型の桁数が読めません"_s);
            scale = negative ? -Text().toInt() : Text().toInt();
            ++m_at;
        }
        Expect(")");
        groupText = SourceText(from, m_at).remove(u' ');
    }
    // TIMESTAMP(6) WITH [LOCAL] TIME ZONE, INTERVAL DAY(2) TO SECOND(6).
    QString tail;
    if (type == u"TIMESTAMP" && Is("WITH")) {
        ++m_at;
        tail = Accept("LOCAL") ? u" WITH LOCAL TIME ZONE"_s : u" WITH TIME ZONE"_s;
        Expect("TIME");
        Expect("ZONE");
    } else if (type.startsWith(u"INTERVAL ") && Accept("TO")) {
        tail = u" TO "_s + ReadIdentifier().toUpper();
        if (Is("(")) {
            const size_t from = m_at;
            SkipGroup();
            tail += SourceText(from, m_at).remove(u' ');
        }
    }
    // Types the type table sizes keep length and scale apart; any other
    // keeps its group in the name, as the catalogue names them.
    const TTypeTableItem *known = m_target.model.TypeTable().FindType(dtOracle, type);
    if (tail.isEmpty() && known != nullptr && (known->FLengthType != ltNone || !group)) {
        a->SetDataType(SharedText(type));
        a->SetDataLength(length);
        a->SetDataScale(known->FScaleType == ltNone ? 0 : scale);
    } else {
        a->SetDataType(type + groupText + tail);
    }
}

void TkrOraScriptGrammar::ReadStorageOptions(TkrStorage &st)
{
    while (!AtStatementEnd()) {
        ReadPhysicalAttributes(st);
        if (Is(")"))
            Fail(u"括弧の対応が取れていません"_s);
        Accept(",");
    }
}

void TkrOraScriptGrammar::ReadTableOptions(TkrEntityInstance *E)
{
    ReadStorageOptions(E->Storage());
}

void TkrOraScriptGrammar::ReadKeyTail(TkrIndex *x)
{
    // The key's state words; any other word ends it, so that a column's own
    // options after its key stay the column's. The index storage after
    // USING INDEX ends at a state word or a column option.
    static const QStringList stops = {
        u"NOT"_s,        u"NULL"_s,       u"DEFERRABLE"_s, u"INITIALLY"_s, u"ENABLE"_s,     u"DISABLE"_s,
        u"VALIDATE"_s,   u"NOVALIDATE"_s, u"RELY"_s,       u"NORELY"_s,    u"EXCEPTIONS"_s, u"DEFAULT"_s,
        u"CONSTRAINT"_s, u"CHECK"_s,      u"REFERENCES"_s, u"PRIMARY"_s,   u"UNIQUE"_s,     u"COLLATE"_s};
    for (;;) {
        const size_t at = m_at;
        ReadKeyDeferral(x);
        if (m_at != at) {
        } else if (Accept("ENABLE") || Accept("DISABLE") || Accept("VALIDATE") || Accept("NOVALIDATE") ||
                   Accept("RELY") || Accept("NORELY")) {
        } else if (Is("USING") && Is("INDEX", 1)) {
            m_at += 2;
            ReadPhysicalAttributes(x->Storage(), stops);
        } else {
            return;
        }
    }
}

void TkrOraScriptGrammar::ReadIndexOptions(TkrIndex *x)
{
    ReadStorageOptions(x->Storage());
}

bool TkrOraScriptGrammar::ReadAlterAction(const TkrScriptName &n)
{
    if (Is("ADD") && Is("(", 1)) {
        // ADD (element, element ...): columns and constraints alike.
        m_at += 2;
        TkrEntityInstance *E = TableOrFail(n);
        for (;;) {
            ReadTableElement(E);
            if (Accept(")"))
                break;
            if (AtStatementEnd())
                Fail(u"括弧が閉じられていません"_s);
            Expect(",");
        }
        return true;
    }
    if (TkrScriptGrammar::ReadAlterAction(n))
        return true;
    if (!Accept("MODIFY"))
        return false;
    TkrEntityInstance *E = TableOrFail(n);
    if (Is("CONSTRAINT") || Is("PRIMARY") || Is("UNIQUE")) {
        SkipToListEnd(); // a constraint's state
    } else if (Accept("(")) {
        for (;;) {
            ReadModifyColumn(E);
            if (Accept(")"))
                break;
            if (AtStatementEnd())
                Fail(u"括弧が閉じられていません"_s);
            Expect(",");
        }
    } else {
        ReadModifyColumn(E);
    }
    return true;
}

void TkrOraScriptGrammar::ReadModifyColumn(TkrEntityInstance *E)
{
    const QString column = ReadIdentifier();
    TkrAttribute *a = ColumnOf(E, column);
    if (a == nullptr)
        Fail(u"列 %1 がありません"_s.arg(column));
    static const QStringList options = {u"DEFAULT"_s,   u"NOT"_s,       u"NULL"_s,    u"CONSTRAINT"_s,
                                        u"CHECK"_s,     u"ENABLE"_s,    u"DISABLE"_s, u"VISIBLE"_s,
                                        u"INVISIBLE"_s, u"GENERATED"_s, u"COLLATE"_s, u"ENCRYPT"_s,
                                        u"DECRYPT"_s,   u"PRIMARY"_s,   u"UNIQUE"_s,  u"REFERENCES"_s};
    // A new data type is read on the column itself: the table is kept
    // first, so a statement that fails puts the old type back.
    if (!AtStatementEnd() && Tok().kind == TkrTokenKind::Word && !options.contains(Text().toUpper())) {
        KeepTable(E);
        a->SetDataLength(0);
        a->SetDataScale(0);
        ReadDataType(a);
    }
    QString constraintName;
    while (!AtStatementEnd() && !Is(",") && !Is(")")) {
        if (Accept("DEFAULT")) {
            static const QStringList stops = {u"CONSTRAINT"_s, u"NOT"_s, u"NULL"_s, u"CHECK"_s, u"ENABLE"_s};
            Later([a, value = ReadDefaultValue(stops)] { a->SetDefaultValue(value); });
        } else if (Is("NOT") && Is("NULL", 1)) {
            m_at += 2;
            Later([a] { a->SetNotNull(true); });
        } else if (Accept("NULL")) {
            Later([a] { a->SetNotNull(false); });
        } else if (Accept("CONSTRAINT")) {
            constraintName = ReadIdentifier();
        } else if (Accept("CHECK")) {
            const size_t from = m_at;
            SkipGroup();
            const QString expr = SourceText(from, m_at);
            Later([this, E, a, constraintName, expr] { AddCheck(E, a, constraintName, expr); });
        } else if (Is("(")) {
            SkipGroup();
        } else {
            ++m_at;
        }
    }
}
