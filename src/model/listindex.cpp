#include "model/listindex.h"

namespace {
quint64 gListKeyEpoch = 1;
}

quint64 ListKeyEpoch()
{
    return gListKeyEpoch;
}

void BumpListKeyEpoch()
{
    ++gListKeyEpoch;
}
