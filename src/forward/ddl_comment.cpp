// Comment statements of a table and its columns.

#include "common/krmisc.h"
#include "common/krutils.h"
#include "common/mysqlliteral.h"
#include "common/sqltext.h"
#include "forward/ddl_tabletext.h"
#include "model/attribute.h"
#include "model/definition.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/nameservices.h"

using namespace Qt::StringLiterals;

namespace {

const QString kCRLF = u"\r\n"_s;

// Name and definition joined as the comment type asks; the code-set forms
// are column forms and give a table nothing.
QString CommentText(TkrCommentType Type, const QString &Separator, const QString &Name,
                    const QString &Definition, const TkrCodeDefine *Codes, bool IsColumn)
{
    const bool hasDef = !TrimBlank(Definition).isEmpty();
    switch (Type) {
    case ctDefinition:
        return Definition;
    case ctLogicalName:
        return Name;
    case ctBothCR:
        return hasDef ? Name + kCRLF + Definition : Name;
    case ctBothStr:
        return hasDef ? Name + Separator + Definition : Name;
    case ctCodeDefCR:
    case ctCodeDefStr:
        if (!IsColumn)
            return QString();
        if (Codes == nullptr)
            return Name;
        return Name + (Type == ctCodeDefCR ? kCRLF : Separator) +
               CodeDefineText(Codes->CodeList(), Codes->CodeNameList());
    case ctNone:
        break;
    }
    return QString();
}

// SQL Server addresses a table through its schema, dbo when none is shown.
QString SQLServerSchema(const TkrEntityInstance *E, const TkrDBOption &o)
{
    return E->Schema().isEmpty() || !o.ShowSchema ? u"dbo"_s : E->Schema();
}

// The owner level of the extended-property calls: SQL Server 2000 knows users only.
QString SQLServerLevel(const TkrDBOption &o)
{
    return o.DBVersion < 9 ? u"'user'"_s : u"'schema'"_s;
}

// Appends S as a string literal, quotes (and for MySQL backslashes)
// doubled, for MySQL a CR escaped, without the copies a literal built piece by piece makes: there is
// one per column comment.
void AppendLiteral(QString &Out, QStringView S, bool Backslashes)
{
    Out += u'\'';
    qsizetype from = 0;
    for (qsizetype i = 0; i < S.size(); ++i) {
        const QChar c = S[i];
        if (c == u'\'' || (Backslashes && c == u'\\')) {
            Out += S.mid(from, i + 1 - from);
            Out += c;
            from = i + 1;
        } else if (Backslashes && c == u'\r') {
            // The MySQL client drops a CR before a line break even here.
            Out += S.mid(from, i - from);
            Out += u"\\r";
            from = i + 1;
        }
    }
    Out += S.mid(from);
    Out += u'\'';
}

void AppendNLit(QString &Out, QStringView S)
{
    Out += u'N';
    AppendLiteral(Out, S, false);
}

QString NLit(const QString &S)
{
    QString lit;
    lit.reserve(S.size() + 3);
    AppendNLit(lit, S);
    return lit;
}

QString SQLServerTableTarget(const TkrEntityInstance *E, const TkrDBOption &o)
{
    return SQLServerLevel(o) + u", "_s + NLit(SQLServerSchema(E, o)) + u", 'table', "_s +
           NLit(E->PhysicalName());
}

// Text as pieces of one line each, joined by the characters of its line
// breaks: "N'a' + NCHAR(13) + NCHAR(10) + N'b'" (SQL Server), "'a' || CHR(10)
// || 'b'" (Oracle).
QString OneLinePieces(QStringView Text, bool SQLServer)
{
    QStringList parts;
    qsizetype from = 0;
    auto piece = [&](qsizetype to) {
        if (to == from)
            return;
        QString lit;
        if (SQLServer)
            AppendNLit(lit, Text.mid(from, to - from));
        else
            AppendLiteral(lit, Text.mid(from, to - from), false);
        parts << lit;
    };
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        piece(i);
        parts << (SQLServer ? u"NCHAR("_s : u"CHR("_s) + (c == u'\r' ? u"13)"_s : u"10)"_s);
        from = i + 1;
    }
    piece(Text.size());
    return parts.join(SQLServer ? u" + "_s : u" || "_s);
}

} // namespace

QStringList DDLCommentStatement(const QString &Head, const QString &Text, const QString &Tail,
                                TkrDatabaseType DBType)
{
    const bool sqlServer = DBType == dtSQLServer || DBType == dtSQLAzure;
    if (!HoldsClientCommandLine(Text, DBType)) {
        QString line;
        line.reserve(Head.size() + Text.size() + Tail.size() + 3);
        line += Head;
        if (sqlServer)
            AppendNLit(line, Text);
        else
            AppendLiteral(line, Text, DBType == dtMySQL);
        line += Tail;
        return {line};
    }
    // sqlcmd and SQL*Plus read a "go" or "/" line as their own command inside
    // a literal too: no literal may hold a line break. Neither server takes
    // an expression where the comment goes, so SQL Server gets it through a
    // variable and Oracle through EXECUTE IMMEDIATE.
    if (sqlServer)
        return {u"DECLARE @kr_comment sql_variant"_s, u"SET @kr_comment = "_s + OneLinePieces(Text, true),
                Head + u"@kr_comment"_s + Tail};
    QString statement = Head;
    AppendLiteral(statement, Text, false);
    statement += Tail;
    return {u"BEGIN"_s, u"EXECUTE IMMEDIATE "_s + OneLinePieces(statement, false) + u';', u"END;"_s};
}

QString DDLTableName(const TkrEntityInstance *E)
{
    const TkrModelInstance *m = E->OwnerModel();
    return m->GetSchema(E->Schema()) + m->DQuote(E->PhysicalName());
}

QString DDLTableCommentText(const TkrEntityInstance *E)
{
    const TkrDBOption &o = E->OwnerModel()->DBOption;
    return CommentText(o.TabCommentType, o.TabCommentStr, E->Name(), E->Definition(), nullptr, false);
}

QString DDLColumnCommentText(const TkrEntityInstance *E, const TkrAttribute *Attr)
{
    const TkrDBOption &o = E->OwnerModel()->DBOption;
    return CommentText(o.ColCommentType, o.ColCommentStr, Attr->Name(), Attr->Definition(),
                       Attr->CodeDefine<TkrCodeDefine>(), true);
}

bool DDLCommentCounts(const QString &Text, const QString &Separator)
{
    return !Text.isEmpty() && Text != kCRLF && Text != Separator;
}

QString DDLStringLiteral(const QString &Text, TkrDatabaseType DBType)
{
    QString lit;
    lit.reserve(Text.size() + 2);
    AppendLiteral(lit, Text, DBType == dtMySQL);
    return lit;
}

void TkrEntityInstance::GetSQLTABComment(QStringList &S, bool IsUpdate) const
{
    const TkrDBOption &o = FModel->DBOption;
    const QString term = GetTerminator(o.DBType);
    const QString text = DDLTableCommentText(this);
    const bool counts = DDLCommentCounts(text, o.TabCommentStr);
    // An update clears a comment the table no longer has: writing nothing
    // would leave the database's. Comments switched off write none.
    const bool clear = IsUpdate && !counts && o.TabCommentType != ctNone;
    const QString lit = DDLStringLiteral(counts ? text : QString(), o.DBType);

    if (o.DBType == dtSQLServer) {
        if (IsUpdate)
            S << u"exec sp_dropextendedproperty 'MS_Description', "_s + SQLServerTableTarget(this, o) << term;
        if (counts)
            S << DDLCommentStatement(u"exec sp_addextendedproperty 'MS_Description', "_s, text,
                                     u", "_s + SQLServerTableTarget(this, o), o.DBType)
              << term;
        return;
    }
    if (!counts && !clear)
        return;
    switch (o.DBType) {
    case dtOracle:
        S << DDLCommentStatement(u"COMMENT ON TABLE "_s + DDLTableName(this) + u" IS "_s,
                                 counts ? text : QString(), QString(), o.DBType)
          << term;
        break;
    case dtPostgreSQL:
    case dtDB2:
    case dtHiRDB:
        S << u"COMMENT ON TABLE "_s + DDLTableName(this) + u" IS "_s + lit << term;
        break;
    case dtMySQL:
        S << u"ALTER TABLE "_s + DDLTableName(this) + u" COMMENT = "_s + lit << term;
        break;
    case dtSymfoware:
        S << u"ALTER TABLE "_s + DDLTableName(this) + u" COMMENT "_s + lit << term;
        break;
    case dtSQLServer:
    case dtSQLAzure:
        break;
    }
}

TDDLTableNames DDLTableNames(const TkrEntityInstance *E)
{
    TDDLTableNames names;
    names.Table = DDLTableName(E);
    const TkrDBOption &o = E->OwnerModel()->DBOption;
    if (o.DBType == dtSQLServer)
        names.SQLServerTarget = SQLServerTableTarget(E, o);
    return names;
}

bool DDLColumnCommentWanted(const TkrEntityInstance *E, const QString &Text, bool isMySQL, bool isDBComp)
{
    return isMySQL || isDBComp || DDLCommentCounts(Text, E->OwnerModel()->DBOption.ColCommentStr);
}

void DDLColumnComment(const TkrEntityInstance *E, const TkrAttribute *Attr, QStringList &S, bool IsUpdate,
                      const QString &Text, const TDDLTableNames &Names, const QString &Column,
                      const QString *StrType)
{
    const TkrDBOption &o = E->OwnerModel()->DBOption;
    if (o.DBType == dtSQLAzure || o.DBType == dtSymfoware)
        return;
    const QString term = GetTerminator(o.DBType);

    switch (o.DBType) {
    case dtOracle:
        S << DDLCommentStatement(u"COMMENT ON COLUMN "_s + Names.Table + u'.' + Column + u" IS "_s, Text, QString(),
                                 o.DBType)
          << term;
        break;
    case dtPostgreSQL:
    case dtDB2:
    case dtHiRDB:
        S << u"COMMENT ON COLUMN "_s + Names.Table + u'.' + Column + u" IS "_s +
                 DDLStringLiteral(Text, o.DBType)
          << term;
        break;
    case dtSQLServer: {
        QString target;
        target.reserve(Names.SQLServerTarget.size() + Attr->ColumnName().size() + 16);
        target += Names.SQLServerTarget;
        target += u", 'column', ";
        AppendNLit(target, Attr->ColumnName());
        if (IsUpdate)
            S << u"exec sp_dropextendedproperty 'MS_Description', "_s + target << term;
        if (!Text.isEmpty())
            S << DDLCommentStatement(u"exec sp_addextendedproperty 'MS_Description', "_s, Text, u", "_s + target,
                                     o.DBType)
              << term;
        break;
    }
    case dtMySQL: {
        // MySQL keeps the comment in the column definition, so the whole
        // column is restated. A default holding AUTO_INCREMENT is a column
        // attribute, not a value, as in the CREATE TABLE text.
        QString def;
        const QString dv = MySQLClientText(Attr->DefaultValue());
        if (!dv.isEmpty())
            def = dv.toUpper().contains(u"AUTO_INCREMENT"_s) ? QString(u' ' + dv)
                                                             : QString(u" DEFAULT "_s + dv);
        const QString ownType = StrType != nullptr ? QString() : Attr->GetStrType();
        const QString &type = StrType != nullptr ? *StrType : ownType;
        QString line;
        line.reserve(Names.Table.size() + Column.size() + type.size() + def.size() + Text.size() + 48);
        line += u"ALTER TABLE ";
        line += Names.Table;
        line += u" MODIFY ";
        line += Column;
        line += u' ';
        line += type;
        // A column may name only its character set, as the table's DDL writes it.
        line += CollateClause(Attr->Collate(), dtMySQL);
        if (Attr->NotNull())
            line += u" NOT NULL ";
        line += def;
        line += u" COMMENT ";
        AppendLiteral(line, Text, true);
        S << line << term;
        break;
    }
    case dtSQLAzure:
    case dtSymfoware:
        break;
    }
}

void TkrEntityInstance::GetSQLColComment(const TkrAttribute *Attr, QStringList &S, bool IsUpdate,
                                         bool isMySQL, bool isDBComp) const
{
    const QString text = DDLColumnCommentText(this, Attr);
    if (!DDLColumnCommentWanted(this, text, isMySQL, isDBComp))
        return;
    const TkrDatabaseType db = FModel->DBOption.DBType;
    if (db == dtSQLAzure || db == dtSymfoware)
        return;
    DDLColumnComment(this, Attr, S, IsUpdate, text, DDLTableNames(this), FModel->DQuote(Attr->ColumnName()),
                     nullptr);
}
