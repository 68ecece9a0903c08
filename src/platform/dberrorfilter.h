#pragma once
// The errors of the database-access layer that are dropped instead of raised.

#include <QString>

// Where an error arose. Only reading rows and closing a cursor may drop one
// of the known PostgreSQL errors: a statement the server refused is a failure
// the caller must hear of.
enum class TkrDbErrorPhase { Execute, Fetch, CloseCursor };

// True when the text holds both fragments of one of the four known pairs
// (invalid byte 0x00 in the client encoding; a cursor that is gone), in either
// wording and either order.
bool IsKnownPgErrorText(const QString &text);

// True when an error of the driver in that phase is to be dropped: the
// PostgreSQL driver only, in the fetch and cursor-close phases only.
bool DropDbError(const QString &driver, TkrDbErrorPhase phase, const QString &text);
