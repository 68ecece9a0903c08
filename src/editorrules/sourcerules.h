#pragma once
// The procedure and function editor's text rules without its window: the
// CREATE skeletons, keeping the name and schema in the CREATE header in step
// with the fields, change tracking and the checks of a register.

#include <QString>
#include <QStringList>

#include "common/krtypes.h"
#include "model/source.h"

class TkrModelInstance;

// The skeleton of a new procedure or function of the target type, the name
// already quoted; no lines for a type outside the eight.
QStringList SourceSkeleton(TkrDatabaseType type, TkrSourceType kind, const QString &quotedName);

// The memo's text as lines, as a memo counts them: a text ending in a line
// break has no empty last line.
QStringList MemoLines(const QString &text);

// Where the CREATE header names the object: offsets into the text, -1 for
// no schema. Valid is false when the text holds no readable header.
struct TkrSourceHeader
{
    bool Valid = false;
    int SchemaStart = -1, SchemaLength = 0;
    int NameStart = -1, NameLength = 0;
};
TkrSourceHeader ParseSourceHeader(const QString &text);

enum class TkrSourceField { Name, Schema };

struct TkrSourceTextResult
{
    QString Text;
    // The header could not be read or names another object: the text is
    // returned unchanged and the user is told.
    bool Unreadable = false;
};

// The text after the user left the name or the schema field. An empty text
// (blank, no name) gets the skeleton; otherwise the schema or name is
// replaced as a whole token of the CREATE header, and a renamed object's
// "END name" label follows.
TkrSourceTextResult SourceTextAfterExit(const TkrModelInstance &model, TkrSourceType kind, TkrSourceField field,
                                        const QString &oldValue, const QString &newValue, const QString &nameField,
                                        const QString &text);

// The notice shown when the text was left unchanged.
QString SourceHeaderUnreadableText();

// Whether the memo differs from the text last loaded, blanks, tabs and line
// breaks at both ends not counting.
bool SourceTextChanged(const QString &baseline, const QString &text);

// The stored lines as the editor shows them: leading empty lines dropped.
QStringList SourceLinesForEditor(QStringList lines);

enum class TkrSourceFocus { None, Name, DDL };
struct TkrSourceCheck
{
    QString Message; // empty: the input may be stored
    TkrSourceFocus Focus = TkrSourceFocus::None;
};
// The refusal of a register, in the order the editor checks.
TkrSourceCheck CheckSourceInput(const TkrModelInstance &model, const TkrSource *source, TkrSourceType kind,
                                const QString &name, const QString &schema, const QString &text);
