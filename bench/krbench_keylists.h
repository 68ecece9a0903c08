#pragma once
// The key and relationship lists in the lists job of krbench.

class TkrModelInstance;

// The key and index list and the relationship list built (refill and
// sort), then the key list filtered by a substring; prints one line each.
void RunKeyListsJob(TkrModelInstance &m);
