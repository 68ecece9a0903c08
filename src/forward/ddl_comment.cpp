// Comment statements of a table and its columns.

#include "common/krmisc.h"
#include "common/krutils.h"
#include "common/sqltext.h"
#include "forward/ddl_tabletext.h"
#include "model/attribute.h"
#include "model/definition.h"
#include "model/entity.h"
#include "model/modelinstance.h"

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

QString NLit(const QString &S)
{
    return u'N' + QuoteSQLStr(S);
}

QString SQLServerTableTarget(const TkrEntityInstance *E, const TkrDBOption &o)
{
    return SQLServerLevel(o) + u", "_s + NLit(SQLServerSchema(E, o)) + u", 'table', "_s +
           NLit(E->PhysicalName());
}

} // namespace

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
    if (DBType != dtMySQL)
        return QuoteSQLStr(Text);
    QString escaped = Text;
    escaped.replace(u'\\', u"\\\\"_s);
    return QuoteSQLStr(escaped);
}

void TkrEntityInstance::GetSQLTABComment(QStringList &S, bool IsUpdate) const
{
    const TkrDBOption &o = FModel->DBOption;
    const QString term = GetTerminator(o.DBType);
    const QString text = DDLTableCommentText(this);
    const QString lit = DDLStringLiteral(text, o.DBType);
    const bool counts = DDLCommentCounts(text, o.TabCommentStr);

    if (o.DBType == dtSQLServer) {
        if (IsUpdate)
            S << u"exec sp_dropextendedproperty 'MS_Description', "_s + SQLServerTableTarget(this, o) << term;
        if (counts)
            S << u"exec sp_addextendedproperty 'MS_Description', "_s + NLit(text) + u", "_s +
                     SQLServerTableTarget(this, o)
              << term;
        return;
    }
    if (!counts)
        return;
    switch (o.DBType) {
    case dtOracle:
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

void TkrEntityInstance::GetSQLColComment(const TkrAttribute *Attr, QStringList &S, bool IsUpdate,
                                         bool isMySQL, bool isDBComp) const
{
    const TkrDBOption &o = FModel->DBOption;
    const QString text = DDLColumnCommentText(this, Attr);
    if (!DDLCommentCounts(text, o.ColCommentStr) && !isMySQL && !isDBComp)
        return;
    const QString term = GetTerminator(o.DBType);
    const QString lit = DDLStringLiteral(text, o.DBType);
    const QString column = FModel->DQuote(Attr->ColumnName());

    switch (o.DBType) {
    case dtOracle:
    case dtPostgreSQL:
    case dtDB2:
    case dtHiRDB:
        S << u"COMMENT ON COLUMN "_s + DDLTableName(this) + u'.' + column + u" IS "_s + lit << term;
        break;
    case dtSQLServer: {
        const QString target = SQLServerTableTarget(this, o) + u", 'column', "_s + NLit(Attr->ColumnName());
        if (IsUpdate)
            S << u"exec sp_dropextendedproperty 'MS_Description', "_s + target << term;
        if (!text.isEmpty())
            S << u"exec sp_addextendedproperty 'MS_Description', "_s + NLit(text) + u", "_s + target << term;
        break;
    }
    case dtMySQL: {
        // MySQL keeps the comment in the column definition, so the whole
        // column is restated. A default holding AUTO_INCREMENT is a column
        // attribute, not a value, as in the CREATE TABLE text.
        QString def;
        const QString &dv = Attr->DefaultValue();
        if (!dv.isEmpty())
            def = dv.toUpper().contains(u"AUTO_INCREMENT"_s) ? QString(u' ' + dv)
                                                             : QString(u" DEFAULT "_s + dv);
        const QString head =
            u"ALTER TABLE "_s + DDLTableName(this) + u" MODIFY "_s + column + u' ' + Attr->GetStrType();
        if (Attr->NotNull())
            S << head + u" NOT NULL "_s + def + u" COMMENT "_s + lit << term;
        else
            S << head + def + u" COMMENT "_s + lit << term;
        break;
    }
    case dtSQLAzure:
    case dtSymfoware:
        break;
    }
}
