/*
 * Keeps the text of a trigger statement in step with the trigger's name, and decides whether a
 * name may be registered. TriggerDDLForName builds a short header when the text is blank, else
 * swaps the old name for the new one in a single line. CheckTriggerName compares the name with the
 * triggers of every entity in the model.
 */
#include "editorrules/triggerrules.h"

#include <QStringList>

#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/trigger.h"

using namespace Qt::StringLiterals;

namespace {

bool IdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#';
}

// The first place of token in line where it stands as a whole name; -1.
qsizetype FindToken(const QString &line, const QString &token, Qt::CaseSensitivity cs)
{
    for (qsizetype at = line.indexOf(token, 0, cs); at >= 0; at = line.indexOf(token, at + 1, cs)) {
        const qsizetype end = at + token.size();
        const bool before = at == 0 || !IdentChar(line[at - 1]) || !IdentChar(token.front());
        const bool after = end >= line.size() || !IdentChar(line[end]) || !IdentChar(token.back());
        if (before && after)
            return at;
    }
    return -1;
}

} // namespace

QString TriggerDDLForName(const TkrModelInstance &model, const TkrEntityInstance &entity, const QString &Schema,
                          const QString &OldName, const QString &NewName, const QString &DDL)
{
    const bool pg = model.DBOption.DBType == dtPostgreSQL;
    if (NewName.isEmpty() && DDL.isEmpty())
        return DDL;
    if (!DDL.trimmed().isEmpty()) {
        // On PostgreSQL the header built below names the trigger without a schema, so the dotted
        // token searched for next would not fit it.
        if (OldName.isEmpty() || (!Schema.isEmpty() && pg))
            return DDL;
        const QString prefix = Schema.isEmpty() ? QString() : u"."_s;
        // With a schema the dot belongs to the token: dbo.TR is found, a bare TR is not.
        const QString oldToken = prefix + model.DQuote(OldName);
        const QString newToken = prefix + model.DQuote(NewName);
        QStringList lines = DDL.split(u'\n');
        for (QString &line : lines) {
            if (FindToken(line, oldToken, Qt::CaseSensitive) < 0)
                continue;
            const qsizetype at = FindToken(line, oldToken, Qt::CaseInsensitive);
            line.replace(at, oldToken.size(), newToken);
            return lines.join(u'\n');
        }
        return DDL;
    }
    QString head, on;
    if (!Schema.isEmpty()) {
        // PostgreSQL accepts no schema on a trigger's name; the trigger takes that of its table,
        // given in the ON line.
        head = pg ? QString(u"CREATE TRIGGER "_s + model.DQuote(NewName))
                  : QString(u"CREATE TRIGGER "_s + model.DQuote(Schema) + u'.' + model.DQuote(NewName));
        on = u"ON "_s + model.DQuote(entity.Schema()) + u'.' + model.DQuote(entity.PhysicalName());
    } else {
        head = u"CREATE TRIGGER "_s + model.DQuote(NewName);
        on = u"ON "_s + model.DQuote(entity.PhysicalName());
    }
    return head + u'\n' + on;
}

QString CheckTriggerName(const TkrModelInstance &model, const TkrTrigger *trigger, const QString &Name)
{
    if (Name.isEmpty())
        return u"名称が設定されていません。"_s;
    const Qt::CaseSensitivity cs = model.DBOption.DQuote ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // An unchanged name passes before the search, so a duplicate already in the model does not
    // block storing the trigger.
    if (trigger && trigger->Name().compare(Name, cs) == 0)
        return {};
    for (TkrEntityInstance *e : model.Entities())
        for (TkrTrigger *t : e->Triggers())
            if (t != trigger && t->Name().compare(Name, cs) == 0)
                return u"名称が重複しています。"_s;
    return {};
}
