#pragma once
// A stored procedure or function of the model: its CREATE text as lines and
// what a catalogue reader learnt about it. The model keeps the text as given
// and never parses it.

#include "common/xmlelement.h"
#include <QString>
#include <QStringList>

#include "common/krtypes.h"
#include "common/krutils.h"
#include "model/listindex.h"
#include "model/modelobject.h"

class TkrModelInstance;

enum TkrSourceType : std::uint8_t { stProc = 0, stFunc = 1 };

// The "DDL" attribute of sources and triggers: the text of the lines without
// blanks, line breaks and control characters at both ends.
QString DDLAttributeText(const QStringList &lines);
// A stored DDL text as the one statement a script holds: lines at its end
// that hold only the terminator (any letter case, blanks around it) are cut,
// since the script adds its own. Such a line inside the text stays: it is
// part of the body (a procedure's inner statements), and cutting there would
// leave two broken statements. Empty when what is left is blank.
QString DDLStatementText(const QString &text, const QString &terminator);
// DDLStatementText as one entry followed by a terminator line; nothing for a
// blank text.
void AppendDDLStatement(QStringList &S, const QString &text, const QString &terminator);
// The same with the terminator of type. A MySQL text that holds a ";" of its
// own (a BEGIN ... END body) goes between DELIMITER lines, under a delimiter
// the text does not hold, so the MySQL client sends it whole; the script
// runner reads the same lines.
void AppendDDLStatement(QStringList &S, const QString &text, TkrDatabaseType type);

class TkrSource : public TkrModelObject
{
public:
    // AOwner must be the model root.
    TkrSource(TkrModelObject *AOwner, qint64 AID);

    static TkrSource *LoadFromXML(TkrModelInstance *AOwner, const TkrXmlElement &Node);
    void SaveToXML(TkrXmlWriter &writer) const override;

    // The CREATE text as one entry (AppendDDLStatement), then the target's
    // terminator line; nothing for a blank text.
    void GetSQLCreate(QStringList &S) const;
    // The DROP statement for the target, then the terminator line; nothing
    // when there is no name, or for a HiRDB function without its stored DROP.
    void GetSQLDrop(QStringList &S) const;

    const QString &Name() const { return FName; }
    void SetName(const QString &v);
    qint64 DBMappingID() const { return FDBMappingID; }
    void SetDBMappingID(qint64 v) { SetField(FDBMappingID, v); }
    const QString &Schema() const { return FSchema; }
    void SetSchema(const QString &v);
    // The lines are held by value: the setter copies.
    const QStringList &DDL() const { return FDDL; }
    void SetDDL(const QStringList &v) { SetField(FDDL, v); }
    const QString &HiRFuncDrop() const { return FHiRFuncDrop; }
    void SetHiRFuncDrop(const QString &v) { SetField(FHiRFuncDrop, v); }
    TkrSourceType SType() const { return FSType; }
    void SetSType(TkrSourceType v) { SetField(FSType, v); }
    // Catalogue data: plain writes, the model is not marked.
    int OID() const { return FOID; }
    void SetOID(int v);
    const QString &ArgType() const { return FArgType; }
    void SetArgType(const QString &v) { FArgType = XmlSafeText(v); }
    const QString &FncType() const { return FFncType; }
    void SetFncType(const QString &v) { FFncType = XmlSafeText(v); }

private:
    QString FName;
    qint64 FDBMappingID = 0;
    QString FSchema;
    QStringList FDDL;
    QString FHiRFuncDrop;
    TkrSourceType FSType = stProc;
    int FOID = 0;
    QString FArgType;
    QString FFncType;
};

// The root's sources, in order of creation. Never frees its items.
class TkrSourceList : public TkrTypedList<TkrSource>
{
public:
    // The first source whose schema and name both match with a-z folded; none.
    TkrSource *FindName(const QString &ASchema, const QString &AName) const;
    // The first source with that catalogue ID; none.
    TkrSource *FindOID(int AOID) const;
    // Compares names only, not schemas.
    QString GetUniqueName(const TkrSource *ASource, const QString &AName, int StartNumber) const;
    void AddToStrings(TkrNamedItems<TkrSource> &S) const;

private:
    TkrListIndex<std::pair<QString, QString>> FByName;
    TkrListIndex<int> FByOID;
};
