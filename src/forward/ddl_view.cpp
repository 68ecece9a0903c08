// A view's statements: CREATE VIEW with its comments, DROP VIEW and the
// user's SQL before and after it.

#include <QRegularExpression>

#include "common/krutils.h"
#include "common/mysqlliteral.h"
#include "common/scriptlexer.h"
#include "common/sqltext.h"
#include "forward/ddl_tabletext.h"
#include "model/modelinstance.h"
#include "model/sqlsplitter.h"
#include "model/source.h"
#include "model/view.h"
#include "model/waitcursor.h"

using namespace Qt::StringLiterals;

namespace {

// The comment text of a view or column by the model's comment kind; the
// code-set kinds give none for views.
QString CommentText(TkrCommentType kind, const QString &name, const QString &definition,
                    const QString &separator)
{
    const bool noDefinition = TrimBlank(definition).isEmpty();
    switch (kind) {
    case ctDefinition:
        return definition;
    case ctLogicalName:
        return name;
    case ctBothCR:
        return noDefinition ? name : name + u"\r\n"_s + definition;
    case ctBothStr:
        return noDefinition ? name : name + separator + definition;
    default:
        return {};
    }
}

// Whether a comment text is worth a statement.
bool Counts(const QString &text, const QString &separator)
{
    return !text.isEmpty() && text != u"\r\n"_s && text != separator;
}

// The user's SQL as lines, closed by a terminator line unless it already
// ends with one. Text of blank lines only gives nothing: an empty statement
// would only fail.
void AppendUserSQL(QStringList &S, const QString &text, const QString &terminator)
{
    if (TrimBlank(text).isEmpty())
        return;
    QStringList lines = text.split(QRegularExpression(u"\r\n|\r|\n"_s));
    // A final line break ends the last line; it starts no new one.
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    // A closing terminator with blanks around it would not end the statement
    // for the script runner, which compares whole lines: it loses the blanks.
    if (TrimBlank(lines.last()).compare(terminator, Qt::CaseInsensitive) == 0)
        lines.last() = TrimBlank(lines.last());
    else
        lines << terminator;
    S << lines;
}

// The schema a SQL Server CREATE [OR ALTER] VIEW head names, as the server
// reads the name; empty when the text names none.
QString HeadSchema(const QString &text)
{
    TkrScriptLexer lexer(text, ScriptSyntaxOf(dtSQLServer));
    TkrScriptToken t;
    auto word = [&](QStringView w) { return t.kind == TkrTokenKind::Word && SameWordNoCase(QStringView(text).mid(t.pos, t.len), w); };
    while (lexer.Next(t) && !word(u"VIEW")) {
        if (word(u"AS") || word(u"SELECT"))
            return {};
    }
    QStringList parts;
    while (lexer.Next(t) && (t.kind == TkrTokenKind::Name || t.kind == TkrTokenKind::Word)) {
        const QStringView v = QStringView(text).mid(t.pos, t.len);
        if (t.kind == TkrTokenKind::Name) {
            const QChar close = v.back();
            parts << v.mid(1, v.size() - 2).toString().replace(QString(2, close), QString(close));
        } else {
            parts << v.toString();
        }
        if (!lexer.Next(t) || t.kind != TkrTokenKind::Symbol || text.at(t.pos) != u'.')
            break;
    }
    return parts.size() >= 2 ? parts.at(parts.size() - 2) : QString();
}

} // namespace

bool TkrViewInstance::HasStatement() const
{
    return !DDLStatementText(FDDL, GetTerminator(FModel->DBOption.DBType)).isEmpty();
}

void TkrViewInstance::GetSQLCreate(QStringList &S, bool IsAddVComment, bool IsAddCComment) const
{
    TkrSQLWaitCursor wait;
    const TkrDBOption &o = FModel->DBOption;
    const QString terminator = GetTerminator(o.DBType);
    // A view without its SELECT gets no statement: a bare head fails on
    // every server. The script's assembly names such views to the user.
    const QString body = DDLStatementText(FDDL, terminator);
    if (body.isEmpty())
        return;

    // A SQL Server view keeps its head in its text. A text the user wrote as
    // a whole CREATE VIEW statement is written as it stands: a second head in
    // front of it would fail on every server. (On Symfoware such a text
    // carries its own comment clause, if any.)
    const bool head = !StartsWithCreateView(body) && o.DBType != dtSQLServer;
    if (head)
        GetSQLCreateClause(S);
    if (head && o.DBType == dtSymfoware && IsAddVComment) {
        const QString text = CommentText(o.TabCommentType, FName, FDefinition, o.TabCommentStr);
        if (Counts(text, o.TabCommentStr))
            S << u"COMMENT "_s + QuoteSQLStr(text);
    }
    if (head)
        S << u"AS"_s;
    S << (o.DBType == dtMySQL ? MySQLClientText(body) : body) << terminator;

    if (IsAddVComment)
        GetSQLViewComment(S, false);
    if (IsAddCComment && o.DBType != dtHiRDB)
        for (qsizetype i = 0; i < FColumns.Count(); ++i)
            GetSQLColComment(S, i, false);
}

void TkrViewInstance::GetSQLDrop(QStringList &S) const
{
    TkrSQLWaitCursor wait;
    // A materialized view is read as its whole CREATE statement.
    static const QRegularExpression materialized(u"^\\s*CREATE\\s+MATERIALIZED\\s+VIEW\\b"_s,
                                                 QRegularExpression::CaseInsensitiveOption);
    const bool m = FModel->DBOption.DBType == dtPostgreSQL && materialized.match(FDDL).hasMatch();
    S << (m ? u"DROP MATERIALIZED VIEW "_s : u"DROP VIEW "_s) + FModel->GetSchema(FSchema) +
             FModel->DQuote(FPhysicalName);
    S << GetTerminator(FModel->DBOption.DBType);
}

void TkrViewInstance::GetSQLPre(QStringList &S) const
{
    TkrSQLWaitCursor wait;
    AppendUserSQL(S, FPreSQL, GetTerminator(FModel->DBOption.DBType));
}

void TkrViewInstance::GetSQLPost(QStringList &S) const
{
    TkrSQLWaitCursor wait;
    AppendUserSQL(S, FPostSQL, GetTerminator(FModel->DBOption.DBType));
}

void TkrViewInstance::GetSQLViewComment(QStringList &S, bool IsDBComp) const
{
    TkrSQLWaitCursor wait;
    const TkrModelInstance &m = *FModel;
    const TkrDBOption &o = m.DBOption;
    const QString text = CommentText(o.TabCommentType, FName, FDefinition, o.TabCommentStr);
    if (!IsDBComp && !Counts(text, o.TabCommentStr))
        return;
    const QString terminator = GetTerminator(o.DBType);
    const QString view = m.GetSchema(FSchema) + m.DQuote(FPhysicalName);
    switch (o.DBType) {
    case dtOracle:
        S << DDLCommentStatement(u"COMMENT ON TABLE "_s + view + u" IS "_s, text, QString(), o.DBType) << terminator;
        break;
    case dtDB2:
    case dtHiRDB:
        S << u"COMMENT ON TABLE "_s + view + u" IS "_s + QuoteSQLStr(text) << terminator;
        break;
    case dtPostgreSQL:
        S << u"COMMENT ON VIEW "_s + view + u" IS "_s + QuoteSQLStr(text) << terminator;
        break;
    case dtSQLServer: {
        // Names go to the procedures as string literals, never as identifiers.
        // The view's text holds its head: the schema it names there is the view's.
        QString schema = HeadSchema(FDDL);
        if (schema.isEmpty())
            schema = o.ShowSchema && !FSchema.isEmpty() ? FSchema : u"dbo"_s;
        const QString level = o.DBVersion < 9 ? u"'user'"_s : u"'schema'"_s;
        const QString target =
            u"N"_s + QuoteSQLStr(schema) + u", 'VIEW', "_s + u"N"_s + QuoteSQLStr(FPhysicalName);
        if (IsDBComp)
            S << u"exec sp_dropextendedproperty 'MS_Description', "_s + level + u", "_s + target
              << terminator;
        S << DDLCommentStatement(u"exec sp_addextendedproperty 'MS_Description', "_s, text,
                                 u", "_s + level + u", "_s + target, o.DBType)
          << terminator;
        break;
    }
    case dtMySQL:
    case dtSQLAzure:
    case dtSymfoware: // inside its CREATE VIEW
        break;
    }
}

void TkrViewInstance::GetSQLColComment(QStringList &S, qsizetype Index, bool IsDBComp) const
{
    TkrSQLWaitCursor wait;
    const TkrModelInstance &m = *FModel;
    const TkrDBOption &o = m.DBOption;
    if (o.DBType != dtOracle && o.DBType != dtPostgreSQL && o.DBType != dtDB2)
        return;
    const TViewColItem &c = FColumns.Item(Index);
    const QString text = CommentText(o.ColCommentType, c.FName, c.FDefinition, o.ColCommentStr);
    if (!IsDBComp && !Counts(text, o.ColCommentStr))
        return;
    // The column is named as the server names it; one without such a name
    // has none to comment on.
    const QString column = ColumnSQLName(Index);
    if (column.isEmpty())
        return;
    S << DDLCommentStatement(u"COMMENT ON COLUMN "_s + m.GetSchema(FSchema) + m.DQuote(FPhysicalName) + u'.' +
                                 m.DQuote(column) + u" IS "_s,
                             text, QString(), o.DBType)
      << GetTerminator(o.DBType);
}
