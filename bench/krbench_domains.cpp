/*
 * Creates domains for benchmark models and times the domain list, a rename and an import.
 * RunDomainJobs is the common core: it works on a model given by the caller and a directory for
 * its file, while RunDomainJob supplies both from a file name. AddDomains serves to fill the model
 * under test when it has no domains, and to build the source of the import.
 */
#include "krbench_domains.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

#include "diagram/model.h"
#include "editorrules/domainedit.h"
#include "editorrules/domainfiles.h"
#include "model/attribute.h"
#include "model/domain.h"
#include "model/entity.h"
#include "model/modelinstance.h"

namespace {

// Takes the running timer and reads it here, so it has to be called directly after the work being
// measured.
void Report(const char *job, const QElapsedTimer &t, qint64 items)
{
    std::printf("job=%s seconds=%.3f items=%lld\n", job, t.nsecsElapsed() / 1e9, static_cast<long long>(items));
}

} // namespace

QList<TkrDomain *> AddDomains(TkrModelInstance &model, int count, int groups, const QString &dataType, int lengthSpread)
{
    QList<TkrDomainGroup *> made;
    for (int g = 0; g < groups; ++g) {
        auto *group = new TkrDomainGroup(&model, model.MaxID());
        group->SetName(QStringLiteral("グループ%1").arg(g));
        made << group;
    }
    QList<TkrDomain *> domains;
    for (int i = 0; i < count; ++i) {
        auto *d = new TkrDomain(&model, model.MaxID());
        d->SetName(QStringLiteral("ドメイン%1").arg(i));
        d->SetColumnName(QStringLiteral("DOM_%1").arg(i));
        d->SetDataType(dataType);
        // Lengths run from 10 to 10 + lengthSpread - 1: a spread of 90 gives 10 to 99, a spread of
        // 1 always 10. The spread must not be 0, as it is a divisor.
        d->SetDataLength(10 + i % lengthSpread);
        if (!made.isEmpty())
            d->SetDomainGroup(made[i % made.size()]);
        domains << d;
    }
    return domains;
}

namespace {

// A model without domains gets 1,000 in 100 groups, its attributes linked
// round robin.
void AddLinkedDomains(TkrModelInstance &model)
{
    const QList<TkrDomain *> domains = AddDomains(model, 1000, 100, QStringLiteral("VARCHAR2"), 90);
    int next = 0;
    for (TkrEntityInstance *e : model.Entities())
        for (TkrAttribute *a : e->Attributes())
            if (!a->DomainObject() && !domains.isEmpty())
                a->SetDomainObject(domains[next++ % domains.size()]);
}

} // namespace

int RunDomainJobs(TkrModelInstance &model, const QString &workDir)
{
    // Also makes sure there are domains to list, because the search for the busiest one starts
    // from the first row.
    if (model.Domains().IsEmpty())
        AddLinkedDomains(model);

    QElapsedTimer t;
    t.start();
    const QList<TkrDomainRow> rows = DomainListRows(model, {}, {});
    Report("domain-list", t, rows.size());

    // The domain with the most users is renamed.
    const TkrDomainRow *busiest = &rows.first();
    // The comparison is strict, so among equals the first row wins: uses of 3, 7 and 7 pick the
    // second.
    for (const TkrDomainRow &r : rows)
        if (r.Uses > busiest->Uses)
            busiest = &r;
    TkrDomain *d = busiest->Domain;
    TkrDomainFields f = LoadDomainFields(model, d, {});
    f.Name += QStringLiteral("改");
    // Restarted after the fields are loaded; the rename's time covers the check and the save.
    t.restart();
    // A refused name ends the job here with 1, and the import is not run.
    if (!CheckDomainFields(model, d, f).Passed())
        return 1;
    SaveDomainFields(model, d, f);
    Report("domain-rename", t, busiest->Uses);

    // 5,000 domains written by one model and read into another.
    TkrModel source;
    AddDomains(*source.Instance(), 5000, 500, QStringLiteral("VARCHAR2"), 90);
    const QString path = workDir + QStringLiteral("/domains.xml");
    ExportDomainFile(*source.Instance(), path);
    TkrModel target;
    t.restart();
    const TkrDomainImport r = ImportDomainFile(*target.Instance(), path);
    Report("domain-import", t, r.Domains);
    // Success means that every one of the 5000 exported domains was counted as imported.
    return r.Domains == 5000 ? 0 : 1;
}

int RunDomainJob(const QString &file)
{
    TkrModel doc;
    doc.LoadFromFile(file);
    // The directory is removed with its contents when this object is destroyed, so it has to live
    // until the jobs have returned.
    QTemporaryDir dir;
    return RunDomainJobs(*doc.Instance(), dir.path());
}
