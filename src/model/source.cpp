/*
 * Holds stored procedures and functions and turns their kept text into script entries, a statement
 * followed by its terminator line. CREATE text passes through DDLStatementText, which cuts
 * terminators already at its end, before the target's own is added; DROP is built from schema and
 * name, or taken from the stored text for a HiRDB function. Name, schema and OID are also lookup
 * keys of the source list, so each path that changes them bumps the list key epoch.
 */
#include "model/source.h"

#include "common/xmlwriter.h"

#include "common/krutils.h"
#include "common/mysqlliteral.h"
#include "common/sqltext.h"
#include "model/modelinstance.h"
#include "model/modelxml.h"
#include "model/nameservices.h"
#include "model/waitcursor.h"

using namespace Qt::StringLiterals;

QString DDLAttributeText(const QStringList &lines)
{
    return TrimCtl(LinesText(lines));
}

// Works on offsets, so the kept part comes back with its own line breaks. With terminator "/", the
// lines "END;", "/", blank and "/" are walked from the bottom: keep moves to the last "/", the
// blank line is passed, keep moves to the first "/", and "END;" stops the walk. The result ends
// with the break after "END;".
QString DDLStatementText(const QString &text, const QString &terminator)
{
    // Where each line starts and where its text ends, before its break.
    struct Line
    {
        qsizetype start, end;
    };
    QList<Line> lines;
    const qsizetype n = text.size();
    for (qsizetype lineStart = 0; lineStart < n;) {
        qsizetype lineEnd = lineStart;
        while (lineEnd < n && text.at(lineEnd) != u'\r' && text.at(lineEnd) != u'\n')
            ++lineEnd;
        lines.append({lineStart, lineEnd});
        // CR LF counts as one break and a lone CR or LF as one too, so next always moves past
        // lineEnd unless the text has ended.
        qsizetype next = lineEnd;
        if (next < n && text.at(next) == u'\r')
            ++next;
        if (next < n && text.at(next) == u'\n')
            ++next;
        lineStart = next;
    }
    // Only terminator lines at the very end go (blank lines between them
    // too); one inside the text belongs to the body. An empty terminator
    // would make every empty line one.
    const QString term = TrimBlank(terminator);
    qsizetype keep = n;
    if (!term.isEmpty()) {
        for (qsizetype i = lines.size() - 1; i >= 0; --i) {
            const QString line = TrimBlank(text.mid(lines.at(i).start, lines.at(i).end - lines.at(i).start));
            if (line.compare(term, Qt::CaseInsensitive) == 0)
                keep = lines.at(i).start;
            else if (!line.isEmpty())
                break;
        }
    }
    const QString body = text.left(keep);
    return TrimBlank(body).isEmpty() ? QString() : body;
}

void AppendDDLStatement(QStringList &S, const QString &text, const QString &terminator)
{
    const QString body = DDLStatementText(text, terminator);
    if (body.isEmpty())
        return;
    S.append(body);
    S.append(terminator);
}

// Targets other than MySQL take the plain form. For MySQL only a ";" in a code piece makes the
// text compound; one inside a literal or comment does not call for DELIMITER lines.
void AppendDDLStatement(QStringList &S, const QString &text, TkrDatabaseType type)
{
    const QString terminator = GetTerminator(type);
    if (type != dtMySQL) {
        AppendDDLStatement(S, text, terminator);
        return;
    }
    const QString body = MySQLClientText(DDLStatementText(text, terminator));
    if (body.isEmpty())
        return;
    bool compound = false;
    for (const TkrSqlPiece &p : SplitSQLPieces(body, type))
        compound = compound || (p.kind == TkrSqlPiece::Code && QStringView(body).mid(p.start, p.length).contains(u';'));
    if (!compound) {
        S << body << terminator;
        return;
    }
    // Grows until the body does not hold it: a body with "//" but no "///" gets "///". The closing
    // DELIMITER line puts the usual terminator back for the statements that follow.
    QString delimiter = u"//"_s;
    while (body.contains(delimiter))
        delimiter += u'/';
    S << u"DELIMITER "_s + delimiter << body << delimiter << u"DELIMITER "_s + terminator;
}

TkrSource::TkrSource(TkrModelObject *AOwner, qint64 AID)
    : TkrModelObject(RequireOwner(AOwner, okModel), AID, okSource)
{
}

// The name is a key of TkrSourceList::FindName, so a real change has to bump the epoch; an equal
// value leaves it alone.
void TkrSource::SetName(const QString &v)
{
    if (SetField(FName, v))
        BumpListKeyEpoch();
}

void TkrSource::SetSchema(const QString &v)
{
    if (SetField(FSchema, v))
        BumpListKeyEpoch();
}

void TkrSource::SetOID(int v)
{
    if (FOID == v)
        return;
    FOID = v;
    BumpListKeyEpoch();
}

// Fills the fields directly, past the setters, so it has to bump the key epoch itself once the
// keys are in place.
TkrSource *TkrSource::LoadFromXML(TkrModelInstance *AOwner, const TkrXmlElement &Node)
{
    auto *s = new TkrSource(AOwner, XmlReadObjectID(Node, 1));
    s->FName = XmlReadStr(Node, u"NAME"_s);
    s->FSchema = XmlReadStr(Node, u"SCHEMA"_s);
    s->FDBMappingID = XmlReadInt64(Node, u"DBMAPPINGID"_s);
    // The whole text is one entry, inner line breaks included; its text with
    // a final CR LF writes back to the same attribute.
    s->FDDL = QStringList{XmlReadStr(Node, u"DDL"_s)};
    s->FHiRFuncDrop = XmlReadStr(Node, u"HiRFUNCDROP"_s);
    // A stored value other than stFunc, a missing one included, reads as a procedure.
    s->FSType = XmlReadInt(Node, u"STYPE"_s) == stFunc ? stFunc : stProc;
    s->FOID = XmlReadInt(Node, u"OID"_s);
    s->FArgType = XmlReadStr(Node, u"ARGTYPE"_s);
    s->FFncType = XmlReadStr(Node, u"FNCTYPE"_s);
    BumpListKeyEpoch();
    return s;
}

void TkrSource::SaveToXML(TkrXmlWriter &w) const
{
    XmlBeginObject(w, u"SOURCE"_s, ID());
    w.writeAttribute(u"NAME"_s, FName);
    w.writeAttribute(u"SCHEMA"_s, FSchema);
    XmlWriteInt(w, u"DBMAPPINGID"_s, FDBMappingID);
    w.writeAttribute(u"DDL"_s, DDLAttributeText(FDDL));
    w.writeAttribute(u"HiRFUNCDROP"_s, FHiRFuncDrop);
    XmlWriteInt(w, u"STYPE"_s, FSType);
    XmlWriteInt(w, u"OID"_s, FOID);
    w.writeAttribute(u"ARGTYPE"_s, FArgType);
    w.writeAttribute(u"FNCTYPE"_s, FFncType);
    w.writeEndElement();
}

void TkrSource::GetSQLCreate(QStringList &S) const
{
    TkrSQLWaitCursor wait;
    AppendDDLStatement(S, LinesText(FDDL), FModel->DBOption.DBType);
}

// A HiRDB function leaves through the first branch, so the HiRDB code further down deals with
// procedures only. Each path that returns early adds neither a statement nor a terminator.
void TkrSource::GetSQLDrop(QStringList &S) const
{
    TkrSQLWaitCursor wait;
    const TkrDatabaseType dbType = FModel->DBOption.DBType;
    if (dbType == dtHiRDB && FSType == stFunc) {
        // A HiRDB function is dropped by its signature, which only the stored
        // statement knows; without one an empty statement would be sent.
        if (TrimBlank(FHiRFuncDrop).isEmpty())
            return;
        S.append(FHiRFuncDrop);
        S.append(GetTerminator(dbType));
        return;
    }
    if (TrimBlank(FName).isEmpty())
        return;
    const QString name = FModel->DQuote(FName);
    const QString qualified = FSchema.isEmpty() ? name : QString(FModel->DQuote(FSchema) + u'.' + name);
    if (dbType == dtHiRDB) {
        // PUBLIC is part of the statement here and not a qualifier, so the name goes out without
        // its schema. The comparison is exact: "public" takes the qualified form.
        if (FSchema == u"PUBLIC")
            S.append(u"DROP PUBLIC PROCEDURE "_s + name + u"  WITH PROGRAM"_s);
        else
            S.append(u"DROP PROCEDURE "_s + qualified + u" WITH PROGRAM"_s);
    } else {
        S.append((FSType == stFunc ? u"DROP FUNCTION "_s : u"DROP PROCEDURE "_s) + qualified);
    }
    S.append(GetTerminator(dbType));
}

// --- List ---

TkrSource *TkrSourceList::FindName(const QString &ASchema, const QString &AName) const
{
    // The wanted pair and the key made from each source are folded alike, so "Dbo" and "DBO" meet.
    // Both sides must keep the same folding.
    return static_cast<TkrSource *>(
        FByName.Find(FItems, std::pair{FoldAZ(ASchema), FoldAZ(AName)}, [](TkrModelObject *p) {
            const auto *s = static_cast<TkrSource *>(p);
            return std::pair{FoldAZ(s->Schema()), FoldAZ(s->Name())};
        }));
}

TkrSource *TkrSourceList::FindOID(int AOID) const
{
    return static_cast<TkrSource *>(
        FByOID.Find(FItems, AOID, [](TkrModelObject *p) { return static_cast<TkrSource *>(p)->OID(); }));
}

QString TkrSourceList::GetUniqueName(const TkrSource *ASource, const QString &AName, int StartNumber) const
{
    return UniqueListName<TkrSource>(FItems, ASource, AName, StartNumber,
                                     [](const TkrSource *p) { return p->Name(); });
}

void TkrSourceList::AddToStrings(TkrNamedItems<TkrSource> &S) const
{
    AppendSortedNames<TkrSource>(FItems, S, [](const TkrSource *p) { return p->Name(); });
}
