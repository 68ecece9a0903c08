// The statements the ALTER script needs of the Oracle catalogue when it
// rebuilds a table or re-creates a view: its grants and its triggers.

#include "db/doracle.h"

#include "db/catalogrows.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/trigger.h"

using namespace Qt::StringLiterals;

void TdmOracle::GetGrantSQL(TkrModelInstance *AModel, const QString &ASchema, const QString &AName,
                            QStringList &ASQL)
{
    // Exact names: a pattern would copy the grants of look-alike tables; and
    // the whole privilege, since "QUERY REWRITE" cut to ten letters is no privilege.
    auto q = Open(u"SELECT GRANTEE, PRIVILEGE, GRANTABLE FROM ALL_TAB_PRIVS WHERE TABLE_SCHEMA = ? "
                  u"AND TABLE_NAME = ? ORDER BY GRANTEE, PRIVILEGE"_s,
                  {ASchema, AName});
    const QString object = AModel->DQuote(ASchema) + u'.' + AModel->DQuote(AName);
    while (q->next()) {
        const TkrCatalogueRow row = ReadCatalogueRow(*q);
        QString line = u"GRANT "_s + RowText(row, 1).trimmed().leftJustified(10) + u" ON "_s + object +
                       u" TO "_s + AModel->DQuote(RowText(row, 0));
        if (RowText(row, 2) == u"YES")
            line += u" WITH GRANT OPTION"_s;
        ASQL << line << u"/"_s;
    }
}

void TdmOracle::GetTriggerSQL(TkrModelInstance *AModel, const QString &ASchema, const QString &AName,
                              QStringList &ASQL)
{
    if (!m_sqlSet)
        SetSQL();
    // The triggers are rebuilt as a reverse run reads them, on a stand-in
    // entity of a scratch model, so the text has one writer.
    TkrModelInstance scratch;
    scratch.DBOption = AModel->DBOption;
    auto *E = new TkrEntityInstance(&scratch, scratch.MaxID());
    E->SetSchema(ASchema);
    E->SetPhysicalName(AName);
    ReverseTriggers(&scratch, E, 0);
    for (const TkrTrigger *t : E->Triggers())
        ASQL << t->DDL() << u"/"_s;
}
