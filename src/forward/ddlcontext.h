#pragma once
// What the DDL writers read of the program's state besides the model itself.
// The program sets it from the forward-engineering setup; tests set it directly.

struct TkrDDLContext
{
    // Whether trigger statements are written with the tables.
    bool TriggerForward = true;
};

// The context in force; a default one until someone sets it.
const TkrDDLContext &DDLContext();
void SetDDLContext(const TkrDDLContext &context);
