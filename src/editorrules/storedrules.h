#pragma once
// The stored-program list's rules without its window: the in-place rename of
// a procedure, function or trigger, and which kinds the list shows.

#include <QString>

class TkrModelInstance;
class TkrSource;
class TkrTrigger;

enum class TkrStoredKind { Proc, Func, Trigger };

// The kind named in the list's messages: "プロシージャ", "ファンクション", "トリガー".
QString StoredKindText(TkrStoredKind kind);

// The rename of a row to text (after the letter case of LNameCase): the
// refusal ("%sを入力して下さい。", "同じ%sが既に存在しています。" filled in),
// empty when it may go through. A procedure may not take the name of another
// source of its schema, a trigger that of another trigger of its schema; a
// function is not checked. Letter case counts.
QString StoredRenameRefusal(const TkrModelInstance &model, const TkrSource *source, const TkrTrigger *trigger,
                            const QString &text);

// Renames the object; the notice the user reads afterwards (the text of the
// object still names the old name).
QString RenameStoredObject(TkrSource *source, TkrTrigger *trigger, const QString &text);
