#pragma once
// Bulk rename: the values one rule (upper case, lower case, replacement)
// would change, with the rows whose new name would clash, and the applying of
// the chosen rows through the objects' setters. No widgets.

#include <QList>
#include <QString>

#include <cstdint>

class TkrModelInstance;
class TkrModelObject;

enum TkrRenameMode : std::uint8_t { rmUpperCase = 0, rmLowerCase = 1, rmReplace = 2 };

struct TkrRenameOption
{
    TkrRenameMode RenameMode = rmReplace;
    QString PreString;
    QString PostString;
    bool CaseCompare = false;
    bool FullCompare = false;
    bool ObjDomain = true, ObjGroup = true, ObjEntity = true, ObjAttr = true, ObjIndex = true,
         ObjRelation = true, ObjView = true;
    bool ObjProc = false, ObjFunc = false;
    bool PropLName = true, PropPName = true, PropSchema = false, PropComment = false, PropDefault = false,
         PropDataType = false;
};

// "OPTION\RENAME" under the program's key; the key is made when missing.
TkrRenameOption LoadRenameOption();
void SaveRenameOption(const TkrRenameOption &o);

enum class TkrRenameKind : std::uint8_t { Domain, Group, Entity, Attribute, Index, Relation, View };
enum class TkrRenameProp : std::uint8_t { LName, PName, Schema, Comment, Default, DataType };

struct TkrRenameRow
{
    TkrModelObject *Object = nullptr;
    TkrRenameKind Kind = TkrRenameKind::Entity;
    TkrRenameProp Prop = TkrRenameProp::LName;
    QString Caption;
    int Image = 0;
    QString Property; // "論理名" ...
    QString OldValue;
    QString NewValue;
    bool Usable = true; // false: the new name clashes
    bool Checked = true;
};

// What the rule makes of one value.
QString RenameValue(const TkrRenameOption &o, const QString &value, bool examined = true);

// Every value the rule changes, kinds and properties in the fixed order. A
// new name clashes with the names the model has and with the new names of
// the other rows, so applying every usable row never makes two alike.
QList<TkrRenameRow> BuildRenamePreview(const TkrModelInstance &model, const TkrRenameOption &o);

// Applies the checked usable rows in order; answers how many changed the model.
int ApplyRenameRows(TkrModelInstance &model, const QList<TkrRenameRow> &rows);

QString RenameCaption();          // "オブジェクト名一括変換"
QString RenameNothingText();      // "相違点がありませんでした。"
QString RenameNoRowText();        // "変更オブジェクトが指定されていません。"
QString RenameDoneText();         // "オブジェクト名を変更しました。"
