#pragma once
// The shared definitions without their windows: the export and import files
// of defaults, rules, code sets and DB mappings (XML, TAB text, comma text), the usage
// counts of the lists, the write-back of the defaults and rules dialogs and
// the checks of the code-set editor.
//
// A file is read and checked whole before anything reaches the model, so a
// broken file leaves the model as it was. Every failure raises EkrError with
// the text the user is shown.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

#include "common/krtypes.h"
#include "platform/textcodec.h"

class TkrModelInstance;
class TkrModelObject;
class TkrSharedDefinition;
class TkrCodeDefine;

enum class TkrDefFamily { Default, Rule, CodeDefine, DBMapping };

// "DEF", "RULE", "CODEDEFINE", "DBMAPPING": the XML element and the text forms' header.
QString DefFamilyElement(TkrDefFamily f);

// One object of a file.
struct TkrDefRecord
{
    QString Name;
    QString Value;        // defaults and rules
    bool Seiyaku = false; // code sets
    QStringList Codes;    // code sets, with CodeNames of the same length
    QStringList CodeNames;
    TColor BackColor = 0; // DB mappings, with Database
    QString Database;
};

// The file's objects in file order; the form follows the file name's
// extension (".txt" TAB, ".csv" comma, else XML). Line breaks inside values
// come back as CR LF.
std::vector<TkrDefRecord> ReadDefinitionFile(TkrDefFamily f, const QString &FileName, TkrTextEncoding Enc);
// Every object of the family in the model's list order.
void WriteDefinitionFile(TkrDefFamily f, const QString &FileName, const TkrModelInstance &model,
                         TkrTextEncoding Enc);

struct TkrDefImportResult
{
    int Created = 0;
    int Unnamed = 0; // records without a name, not taken
};
// Creates one new object per record, its name made unique against the list
// (ignoring case, the objects of this import included: ABC, ABC1, ABC2 ...).
TkrDefImportResult ImportDefinitionRecords(TkrDefFamily f, TkrModelInstance &model,
                                           const std::vector<TkrDefRecord> &records);
// "インポート操作が完了しました。", with a line on the records not taken.
QString DefImportDoneText(const TkrDefImportResult &r);

// The number of attributes, over all entities, whose default, rule or code
// set carries each name (exact names), counted in one pass.
QHash<QString, int> DefinitionUsage(const TkrModelInstance &model, TkrDefFamily f);

// A row of the defaults or rules dialog: the object it was loaded from (none
// for a row added there), its name and value.
struct TkrDefRow
{
    TkrSharedDefinition *Object = nullptr;
    QString Name;
    QString Value;
};
// Frees the family's objects no row holds (their users keep the value text),
// then writes every row's trimmed name and value, creating the objects of new
// rows; each row's Object is then the model's object.
void SaveDefinitionRows(TkrDefFamily f, TkrModelInstance &model, QList<TkrDefRow> &rows);
// The name as a row stores it: blanks and control characters cut at both ends.
QString TrimDefName(const QString &s);

// A failed check of the code-set editor: the message and where the focus goes.
struct TkrCodeSetCheck
{
    enum TFocus { fcNone, fcName, fcGrid };
    QString Message; // empty when the set is acceptable
    TFocus Focus = fcNone;
    int Row = 0; // grid row (1 = the first code), with Col, for fcGrid
    int Col = 0; // 0 code, 1 definition
};
// Rows are the grid's rows below the header, the trailing empty row included,
// each {code, definition}. Current is the code set edited (none for a new one).
TkrCodeSetCheck CheckCodeSet(const TkrModelInstance &model, const TkrCodeDefine *Current, const QString &Name,
                             const QList<QStringList> &Rows);
// Registers the checked grid: creates the code set when Current is none and
// writes name, flags and the codes (the trailing row left out).
TkrCodeDefine *SaveCodeSet(TkrModelInstance &model, TkrCodeDefine *Current, const QString &Name, bool Seiyaku,
                           bool ToEntity, const QList<QStringList> &Rows);
// "code:definition" pairs joined by ", ", as the code-set list shows them.
QString CodeSetText(const TkrCodeDefine &c);
