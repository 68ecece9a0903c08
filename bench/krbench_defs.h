#pragma once
// krbench gen ... --definitions K: K defaults, K rules, K/4 code sets and K
// domains in K/10 groups, the model's attributes linked to the defaults, rules
// and code sets round robin.
// krbench defs FILE.zev: the defaults and rules dialogs and the code-set list
// rows filled with their usage counts, and imports of 10,000 defaults from a
// .xml, .txt and .csv file the job writes first.

#include <QString>

class TkrModelInstance;

void GenerateDefinitions(TkrModelInstance &m, int k);
int RunDefsJob(const QString &file);
