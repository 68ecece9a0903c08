#pragma once
// The trigger editor's text rules without its window: keeping the DDL text in
// step with the name, and the name checks of a register.

#include <QString>

class TkrEntityInstance;
class TkrModelInstance;
class TkrTrigger;

// The DDL text after the name changed from OldName to NewName, the entity's
// schema being Schema (as shown). An empty text gets the first two lines of a
// CREATE TRIGGER statement; otherwise the old name is replaced where it stands
// as a whole name, in the first line that holds it, so that a short name such
// as "TR" never eats into a keyword. A text without the old name stays.
QString TriggerDDLForName(const TkrModelInstance &model, const TkrEntityInstance &entity, const QString &Schema,
                          const QString &OldName, const QString &NewName, const QString &DDL);

// The refusal text of a register, empty when the name may be stored. Names
// are compared ignoring case unless the model quotes identifiers, since an
// unquoted name is folded by every database.
QString CheckTriggerName(const TkrModelInstance &model, const TkrTrigger *trigger, const QString &Name);
