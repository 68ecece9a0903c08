#pragma once
// The domain jobs on a model: the domain list's refill with its use counts,
// a domain rename handed on to its attributes, and an import of 5,000
// domains from a domain file the job writes first. A model without domains
// gets 1,000 in 100 groups first, its attributes linked round robin.

#include <QList>
#include <QString>

class TkrDomain;
class TkrModelInstance;

// count domains "ドメインN" (column "DOM_N", dataType, length 10 + N %
// lengthSpread) spread over groups new groups "グループG".
QList<TkrDomain *> AddDomains(TkrModelInstance &model, int count, int groups, const QString &dataType,
                              int lengthSpread);

// Prints one "job=..." line per step; the file goes to workDir.
int RunDomainJobs(TkrModelInstance &model, const QString &workDir);
// krbench domains FILE.zev
int RunDomainJob(const QString &file);
