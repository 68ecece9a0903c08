#pragma once
// A new model's conversion tables from the default files of the options.

class TkrModelInstance;

// Reads the files the options DefTypeTable, DefDataMap and DefDateMap name
// (each only when set) into M's tables. A file that cannot be read leaves its
// table with the built-in rows and is told once per program run, so a broken
// default file never keeps a model window from opening.
void FillDefaultTables(TkrModelInstance &M);
