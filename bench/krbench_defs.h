#pragma once
// krbench gen ... --definitions K: K defaults, K rules, K/4 code sets and K
// domains in K/10 groups, the model's attributes linked to the domains,
// defaults, rules and code sets round robin.
// krbench defs FILE.zev: the defaults and rules dialogs and the code-set list
// rows filled with their usage counts, imports of 10,000 defaults from a
// .xml, .txt and .csv file the job writes first, then the domain jobs (list,
// rename handed to the attributes, 5,000 domains imported).

#include <QString>

class TkrModelInstance;

void GenerateDefinitions(TkrModelInstance &m, int k);
int RunDefsJob(const QString &file);
