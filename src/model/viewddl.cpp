// A view's SQL text: built from its lists, split back into them.

#include "model/view.h"

#include "common/krutils.h"
#include "common/sqltext.h"
#include "model/entity.h"
#include "model/source.h"
#include "model/sqlsplitter.h"

using namespace Qt::StringLiterals;

QString TkrViewInstance::RemoveQuote(const QString &S) const
{
    QChar open = u'"';
    QChar close = u'"';
    switch (FModel ? FModel->DBOption.DBType : dtOracle) {
    case dtMySQL:
        open = close = u'`';
        break;
    case dtSQLServer:
    case dtSQLAzure:
        open = u'[';
        close = u']';
        break;
    default:
        break;
    }
    // A quoted name keeps the quote characters it holds (written doubled).
    if (S.size() >= 2 && S.front() == open && S.back() == close) {
        QString inner = S.mid(1, S.size() - 2);
        inner.replace(QString(2, close), QString(close));
        return inner;
    }
    QString r = S;
    r.remove(open);
    r.remove(close);
    return r;
}

QString TkrViewInstance::ColumnSQLName(qsizetype Index) const
{
    const TViewColItem &c = FColumns.Item(Index);
    const QString name = SelectItemName(c.FValue, c.FAlias);
    if (name.isEmpty() || !TrimBlank(c.FAlias).isEmpty())
        return name;
    // A column's value is held without its quotes, so a name holding the
    // quote character itself (written doubled in the text) is read again
    // from the text the server gets.
    const TkrDatabaseType type = FModel->DBOption.DBType;
    const QString text = DDLStatementText(FDDL, GetTerminator(type));
    if (!text.contains(u"\"\""_s) && !text.contains(u"``"_s) && !text.contains(u"]]"_s))
        return name;
    qsizetype item = 0;
    for (qsizetype i = 0; i < Index; ++i)
        if (!TrimBlank(FColumns.GetAlias(i)).isEmpty() || !TrimBlank(FColumns.GetValue(i)).isEmpty())
            ++item;
    const QStringList fromText = ViewServerColumnNames(text, type);
    if (item < fromText.size() && fromText.at(item) != name && RemoveQuote(fromText.at(item)) == name)
        return fromText.at(item);
    return name;
}

void TkrViewInstance::GetSQLCreateClause(QStringList &S) const
{
    QString head;
    switch (FModel->DBOption.DBType) {
    case dtOracle:
    case dtPostgreSQL:
    case dtMySQL:
    case dtDB2:
        head = u"CREATE OR REPLACE VIEW "_s;
        break;
    default:
        head = u"CREATE VIEW "_s;
        break;
    }
    S << head + FModel->GetSchema(FSchema) + FModel->DQuote(FPhysicalName);

    // A column the list cannot name as the server does (an expression
    // without alias, "*") leaves the naming to the server for all of them.
    QStringList names;
    for (qsizetype i = 0; i < FColumns.Count(); ++i) {
        const TViewColItem &c = FColumns.Item(i);
        if (TrimBlank(c.FAlias).isEmpty() && TrimBlank(c.FValue).isEmpty())
            continue;
        const QString name = ColumnSQLName(i);
        if (name.isEmpty())
            return;
        names << FModel->DQuote(name);
    }
    if (names.isEmpty())
        return;
    QString line = u"    ("_s;
    for (qsizetype i = 0; i < names.size(); ++i) {
        line += names.at(i) + u',';
        if (line.size() > 70 && i + 1 < names.size()) {
            S << line;
            line = u"    "_s;
        }
    }
    line.back() = u')';
    S << line;
}

QString TkrViewInstance::DDLWithCreateHead() const
{
    QStringList lines;
    GetSQLCreateClause(lines);
    lines << u"AS"_s << FDDL;
    return LinesText(lines);
}

void TkrViewInstance::CreateDDL()
{
    const TkrDatabaseType db = FModel->DBOption.DBType;
    const QString as = db == dtPostgreSQL ? u" AS "_s : u" "_s;
    QStringList lines;
    if (db == dtSQLServer) {
        GetSQLCreateClause(lines);
        lines << u"AS"_s;
    }
    lines << u"SELECT"_s;
    for (qsizetype i = 0; i < FColumns.Count(); ++i) {
        const TViewColItem &c = FColumns.Item(i);
        QString line = c.FValue;
        if (!c.FAlias.isEmpty() && !SameTextAZ(c.FAlias, c.FValue))
            line += as + FModel->DQuote(c.FAlias);
        lines << line + u',';
    }
    if (FColumns.Count() > 0)
        lines.last().chop(1);

    // Items that add nothing are left out with their separators, and no FROM
    // line is written without items: either would be invalid SQL.
    QStringList items;
    for (qsizetype i = 0; i < FTables.Count(); ++i) {
        const TViewTabItem &t = FTables.Item(i);
        QString text;
        if (t.FTable != nullptr) {
            const auto *n = dynamic_cast<const TkrTableNames *>(t.FTable);
            if (n == nullptr)
                continue;
            // Qualified, when the model shows schemas, with the object's own
            // schema: the view's schema would name a different table.
            const QString name = n->TablePName();
            text = FModel->GetSchema(n->TableSchema()) + FModel->DQuote(name);
            if (!t.FAlias.isEmpty() && !SameTextAZ(t.FAlias, name))
                text += as + FModel->DQuote(t.FAlias);
        } else if (!t.FSubQuery.isEmpty()) {
            text = t.FSubQuery;
            if (!t.FAlias.isEmpty())
                text += as + FModel->DQuote(t.FAlias);
        }
        if (!text.isEmpty())
            items << text;
    }
    if (!items.isEmpty())
        lines << u"FROM "_s + items.join(u", "_s);

    FDDL = LinesText(lines) + FWhere;
}

namespace {

// The dot between schema and name, outside quoted names ("1.a" is one name).
qsizetype QualifierDotOf(const QString &N)
{
    QChar close;
    for (qsizetype i = 0; i < N.size(); ++i) {
        const QChar c = N.at(i);
        if (!close.isNull()) {
            if (c == close)
                close = QChar();
        } else if (c == u'"' || c == u'`') {
            close = c;
        } else if (c == u'[') {
            close = u']';
        } else if (c == u'.') {
            return i;
        }
    }
    return -1;
}

} // namespace

TkrModelObject *TkrViewInstance::LookUpTable(const QString &N, const TkrViewTableFinder *finder) const
{
    const qsizetype dot = QualifierDotOf(N);
    const bool qualified = dot >= 0;
    const QString S = qualified ? N.left(dot) : FSchema;
    const QString M = qualified ? N.mid(dot + 1) : N;
    const QString S2 = qualified ? RemoveQuote(S) : S;
    const QString M2 = RemoveQuote(M);

    const bool multi = FModel->DBOption.DBMulti;
    const qint64 mapID = multi ? FDBMappingID : 0;
    const QString mapDB = multi ? FModel->GetDBMapPName(FDBMappingID) : QString();
    const TkrDBMappingList *maps = multi ? &FModel->DBMappings() : nullptr;

    TkrModelObject *found = nullptr;
    if (finder != nullptr && !multi) {
        found = finder->FindTableOrView(S, M);
        if (!found)
            found = finder->FindTableOrView(S2, M2);
    } else {
        found = FindEntityPName(FModel->Entities(), S, M, mapID, mapDB, maps, 0, multi);
        if (!found)
            found = FindViewPName(FModel->Views(), S, M, mapID, mapDB, maps, 0, multi);
        if (!found)
            found = FindEntityPName(FModel->Entities(), S2, M2, mapID, mapDB, maps, 0, multi);
        if (!found)
            found = FindViewPName(FModel->Views(), S2, M2, mapID, mapDB, maps, 0, multi);
    }
    if (!found)
        return nullptr;

    // A view never reads itself. The name is an SQL name, so it is compared
    // with the physical name, case folded as the look-ups do.
    const bool namesSelf = (!qualified || SameTextAZ(S2, FSchema)) && SameTextAZ(M2, FPhysicalName);
    if (namesSelf || found == this)
        return nullptr;
    return found;
}

bool TkrViewInstance::ParseDDL(const TkrViewTableFinder *finder)
{
    const QString clean = RemoveComments(FDDL, FModel->DBOption.DBType);
    int P = int(clean.size());
    // Folded a-z only, so that positions stay those of the clean text.
    const int selectPos = PosSQLKeyword(FoldAZ(clean), u"SELECT"_s, FModel->DBOption.DBType);
    const QString Text = selectPos > 0 ? CopyRange(clean, selectPos, int(clean.size())) : QString();

    bool result = false;
    try {
        if (Text.isEmpty())
            throw ESQLParseError();
        TkrParseList cols;
        TkrParseList tabs;
        TkrParseList orderBy;
        QStringList where;
        QStringList groupBy;
        QStringList having;
        bool joined = false;
        if (ParseStatement(Text, cols, tabs, orderBy, where, groupBy, having, P, &joined,
                           FModel->DBOption.DBType) != skSelect)
            throw ESQLParseError();
        // A join is read for its columns and tables, but the builder cannot
        // write it back: the text stays authoritative.
        result = !joined;

        // Columns follow the new select list; a column's name and comment stay
        // with the alias they belonged to.
        const qsizetype n = cols.Count();
        for (qsizetype i = 0; i < FColumns.Count(); ++i)
            FColumns.SetValue(i, QString());
        while (FColumns.Count() <= n)
            FColumns.Add(QString(), QString(), QString(), QString());
        QStringList aliases;
        aliases.reserve(n);
        for (qsizetype k = 0; k < n; ++k)
            aliases << UnquotedSQLName(cols.GetAlias(k));
        for (qsizetype k = 0; k < n; ++k) {
            const QString &A = aliases.at(k);
            if (!A.isEmpty()) {
                for (qsizetype j = k + 1; j < FColumns.Count(); ++j) {
                    if (SameTextAZ(FColumns.GetAlias(j), A)) {
                        const TViewColItem c = FColumns.Item(j);
                        FColumns.Insert(k, c.FName, c.FValue, c.FAlias, c.FDefinition);
                        FColumns.Delete(j + 1);
                        break;
                    }
                }
            } else {
                // Only a column that had an alias can follow it elsewhere; a
                // column without one stays at its position with its name.
                const QString own = FColumns.GetAlias(k);
                if (!own.isEmpty()) {
                    for (qsizetype i = k + 1; i < n; ++i) {
                        if (SameTextAZ(aliases.at(i), own)) {
                            const TViewColItem c = FColumns.Item(k);
                            FColumns.Insert(i, c.FName, c.FValue, c.FAlias, c.FDefinition);
                            FColumns.SetValue(k, QString());
                            FColumns.SetDefinition(k, QString());
                            break;
                        }
                    }
                }
            }
            FColumns.SetAlias(k, A);
            FColumns.SetValue(k, RemoveQuote(cols.GetObjectName(k)));
        }
        for (qsizetype i = FColumns.Count() - 1; i >= 0; --i)
            if (FColumns.GetValue(i).isEmpty())
                FColumns.Delete(i);

        FTables.Clear();
        for (qsizetype k = 0; k < tabs.Count(); ++k) {
            const QString N = tabs.GetObjectName(k);
            const QString A = tabs.GetAlias(k);
            if (TkrModelObject *found = LookUpTable(N, finder))
                FTables.Add(found, QString(), A, 0);
            else
                FTables.Add(nullptr, N, A, 0);
        }

        if (joined) {
            FDDLOnly = true;
        } else {
            const QString rest = RemoveComments(Text, FModel->DBOption.DBType);
            SetWhere(CopyRange(rest, P, int(rest.size())));
            FDDLOnly = false;
        }
    } catch (...) {
        // The text stays authoritative; the lists must not claim otherwise.
        FTables.Clear();
        for (qsizetype i = 0; i < FColumns.Count(); ++i)
            FColumns.SetValue(i, QString());
        FDDLOnly = true;
        result = false;
    }
    return result;
}
