#include "model/view.h"

#include "common/xmlwriter.h"

#include <algorithm>
#include <utility>

#include "model/entity.h"
#include "model/figureintf.h"
#include "model/modelxml.h"
#include "model/nameservices.h"

using namespace Qt::StringLiterals;

namespace {

bool IsTableKind(const TkrModelObject *o)
{
    return o != nullptr && (o->Kind() == okEntity || o->Kind() == okView);
}

} // namespace

// --- TkrViewTableList ---

TkrViewTableList::TkrViewTableList(TkrViewInstance *AOwner)
    : FOwner(AOwner)
{
}

TkrViewTableList::~TkrViewTableList()
{
    Clear();
}

// The view depends on each object once, however often it is listed: an
// object that still has an item must keep telling the view when it goes.
void TkrViewTableList::Attach(TkrModelObject *AObject)
{
    if (FOwner == nullptr || AObject == nullptr)
        return;
    if (FRefs[AObject]++ == 0)
        AObject->NotifyObject(FOwner, noInsert);
}

void TkrViewTableList::Detach(TkrModelObject *AObject)
{
    if (FOwner == nullptr || AObject == nullptr)
        return;
    auto it = FRefs.find(AObject);
    if (it == FRefs.end())
        return;
    if (--it.value() > 0)
        return;
    FRefs.erase(it);
    AObject->NotifyObject(FOwner, noRemove);
}

qsizetype TkrViewTableList::Add(TkrModelObject *ATable, const QString &ASubQuery, const QString &Alias,
                                qint64 AID)
{
    const qsizetype index = FList.size();
    Insert(index, ATable, ASubQuery, Alias, AID);
    return index;
}

void TkrViewTableList::Insert(qsizetype Index, TkrModelObject *ATable, const QString &ASubQuery,
                              const QString &Alias, qint64 AID)
{
    PrepareInsert(Index);
    FList.insert(Index, TViewTabItem{ATable, XmlSafeText(ASubQuery), XmlSafeText(Alias), AID});
    Attach(ATable);
}

void TkrViewTableList::Delete(qsizetype Index)
{
    CheckIndex(Index);
    TkrModelObject *table = FList.at(Index).FTable;
    FList.removeAt(Index);
    Detach(table);
}

void TkrViewTableList::Clear()
{
    while (!FList.isEmpty()) {
        TkrModelObject *table = FList.last().FTable;
        FList.removeLast();
        Detach(table);
    }
    ClearItems();
    FRefs.clear();
}

void TkrViewTableList::SetTable(qsizetype Index, TkrModelObject *AObject)
{
    CheckIndex(Index);
    TkrModelObject *old = FList.at(Index).FTable;
    FList[Index].FTable = AObject;
    // Attached first, so that the same object set again stays registered.
    Attach(AObject);
    Detach(old);
}

// --- TkrViewColumnList ---

qsizetype TkrViewColumnList::Add(const QString &AName, const QString &Value, const QString &Alias,
                                 const QString &Definition)
{
    const qsizetype index = FList.size();
    Insert(index, AName, Value, Alias, Definition);
    return index;
}

void TkrViewColumnList::Insert(qsizetype Index, const QString &AName, const QString &Value,
                               const QString &Alias, const QString &Definition)
{
    PrepareInsert(Index);
    FList.insert(Index, TViewColItem{XmlSafeText(AName), XmlSafeText(Value), XmlSafeText(Alias),
                                     XmlSafeText(Definition)});
}

void TkrViewColumnList::Delete(qsizetype Index)
{
    CheckIndex(Index);
    FList.removeAt(Index);
}

// --- TkrViewInstance ---

TkrViewInstance::TkrViewInstance(TkrModelObject *AOwner, qint64 AID)
    : TkrViewInstance(AOwner, AID, true)
{
}

TkrViewInstance::TkrViewInstance(TkrModelObject *AOwner, qint64 AID, bool DefaultNames)
    : TkrModelObject(RequireOwner(AOwner, okModel), AID, okView)
{
    if (DefaultNames) {
        // The root has filed this view already, so the count includes it.
        FName = CountedUniqueTableName(FModel, u"ビュー"_s, int(FModel->Views().Count()));
        FPhysicalName = FName;
    }
    CountTable(FModel, this, *this);
}

TkrViewInstance::~TkrViewInstance()
{
    UncountTable(FModel, this);
    ClearLineObject(nullptr);
    BeginDestroy();
    FColumns.Clear();
    FTables.Clear();
}

void TkrViewInstance::SetName(const QString &v)
{
    TkrTableRecount recount(FModel, this, *this);
    SetField(FName, v);
}

void TkrViewInstance::SetPhysicalName(const QString &v)
{
    TkrTableRecount recount(FModel, this, *this);
    SetField(FPhysicalName, v);
}

void TkrViewInstance::SetDBMappingID(qint64 v)
{
    TkrTableRecount recount(FModel, this, *this);
    SetField(FDBMappingID, v);
}

void TkrViewInstance::SetSchema(const QString &v)
{
    TkrTableRecount recount(FModel, this, *this);
    SetField(FSchema, v);
}

void TkrViewInstance::SetTableNames(const QString &ALName, const QString &APName)
{
    const QString AName = XmlSafeText(ALName);
    const QString APhysicalName = XmlSafeText(APName);
    TkrTableRecount recount(FModel, this, *this);
    FName = AName;
    FPhysicalName = APhysicalName;
}

void TkrViewInstance::SetShowType(TkrShowType v)
{
    if (!SetField(FShowType, v))
        return;
    ChangedModelType();
    for (qsizetype i = FLineObjects.size() - 1; i >= 0; --i)
        if (i < FLineObjects.size())
            FLineObjects.at(i)->ChangedModelType();
}

void TkrViewInstance::NotifyObject(TkrModelObject *AObject, std::uint8_t Operation)
{
    if (Operation == noRemove && IsTableKind(AObject)) {
        // The object may be in the middle of its destruction: only a class
        // that still reads as a table can give its name.
        QString name;
        if (const auto *t = dynamic_cast<const TkrTableNames *>(AObject))
            name = t->TablePName();
        for (qsizetype i = FTables.Count() - 1; i >= 0; --i) {
            if (FTables.GetTable(i) != AObject)
                continue;
            FTables.SetSubQuery(i, name);
            FTables.SetTable(i, nullptr);
        }
    }
    TkrModelObject::NotifyObject(AObject, Operation);
}

void TkrViewInstance::SetPointer(bool Recurse)
{
    for (qsizetype i = 0; i < FTables.Count(); ++i) {
        TkrModelObject *o = FModel ? FModel->FindID(FTables.GetTableID(i)) : nullptr;
        // Only an entity or a view tells the view when it goes; any other
        // object found by a stray ID would leave a dangling reference. A view
        // never reads itself.
        if (!IsTableKind(o) || o == this)
            o = nullptr;
        FTables.SetTable(i, o);
    }
    TkrModelObject::SetPointer(Recurse);
}

qsizetype TkrViewInstance::IndexOfName(const QString &ColName) const
{
    for (qsizetype i = 0; i < FColumns.Count(); ++i)
        if (FColumns.Item(i).FName == ColName)
            return i;
    return -1;
}

void TkrViewInstance::SaveToXML(TkrXmlWriter &w) const
{
    XmlBeginObject(w, u"VIEW"_s, ID());
    w.writeAttribute(u"L-NAME"_s, FName);
    w.writeAttribute(u"P-NAME"_s, FPhysicalName);
    w.writeAttribute(u"SCHEMA"_s, FSchema);
    XmlWriteInt(w, u"DBMAPPINGID"_s, FDBMappingID);
    w.writeAttribute(u"WHERE"_s, FWhere);
    w.writeAttribute(u"SQL"_s, FDDL);
    XmlWriteBool(w, u"DDLONLY"_s, FDDLOnly);
    w.writeAttribute(u"COMMENT"_s, FDefinition);
    XmlWriteInt(w, u"SHOWTYPE"_s, FShowType);
    w.writeAttribute(u"PRE-SQL"_s, FPreSQL);
    w.writeAttribute(u"POST-SQL"_s, FPostSQL);
    for (qsizetype i = 0; i < FTables.Count(); ++i) {
        const TViewTabItem &t = FTables.Item(i);
        t.FTableID = t.FTable ? t.FTable->ID() : 0;
        w.writeStartElement(u"ENTITY"_s);
        XmlWriteInt(w, u"ID"_s, t.FTableID);
        w.writeAttribute(u"SQL"_s, t.FSubQuery);
        w.writeAttribute(u"ALIAS"_s, t.FAlias);
        w.writeEndElement();
    }
    for (qsizetype i = 0; i < FColumns.Count(); ++i) {
        const TViewColItem &c = FColumns.Item(i);
        w.writeStartElement(u"COLUMN"_s);
        w.writeAttribute(u"NAME"_s, c.FName);
        w.writeAttribute(u"VALUE"_s, c.FValue);
        w.writeAttribute(u"ALIAS"_s, c.FAlias);
        w.writeAttribute(u"COMMENT"_s, c.FDefinition);
        w.writeEndElement();
    }
    w.writeEndElement();
}

TkrViewInstance *TkrViewInstance::LoadFromXML(TkrModelInstance *AOwner, const TkrXmlElement &Node, int IDSign)
{
    auto *v = new TkrViewInstance(AOwner, XmlReadObjectID(Node, IDSign), false);
    {
        TkrTableRecount recount(AOwner, v, *v);
        v->SetTableNames(XmlReadStr(Node, u"L-NAME"_s), XmlReadStr(Node, u"P-NAME"_s));
        v->FSchema = XmlReadStr(Node, u"SCHEMA"_s);
        v->FDBMappingID = XmlReadInt64(Node, u"DBMAPPINGID"_s);
    }
    v->FWhere = XmlReadStr(Node, u"WHERE"_s);
    v->FDDL = XmlReadStr(Node, u"SQL"_s);
    v->FDDLOnly = XmlReadBool(Node, u"DDLONLY"_s);
    v->FDefinition = XmlReadStr(Node, u"COMMENT"_s);
    const int show = XmlReadInt(Node, u"SHOWTYPE"_s);
    v->FShowType = show >= stAll && show <= stPhysical ? TkrShowType(show) : stAll;
    v->FPreSQL = XmlReadStr(Node, u"PRE-SQL"_s);
    v->FPostSQL = XmlReadStr(Node, u"POST-SQL"_s);
    XmlForEachChild(Node, [&](const TkrXmlElement &c) {
        const QString tag = c.tagName();
        if (tag == u"ENTITY")
            v->FTables.Add(nullptr, XmlReadStr(c, u"SQL"_s), XmlReadStr(c, u"ALIAS"_s),
                           XmlReadRefID(c, u"ID"_s, IDSign));
        else if (tag == u"COLUMN")
            v->FColumns.Add(XmlReadStr(c, u"NAME"_s), XmlReadStr(c, u"VALUE"_s), XmlReadStr(c, u"ALIAS"_s),
                            XmlReadStr(c, u"COMMENT"_s));
    });
    // Older files of SQL Server models hold the SELECT alone; the text of
    // such a model is the whole statement.
    if (AOwner->DBOption.DBType == dtSQLServer && v->FDDL.startsWith(u"SELECT")) {
        v->FDDL = v->DDLWithCreateHead();
    }
    return v;
}

// --- Link figures ---

void TkrViewInstance::AddLineObject(TkrDrawObjectIntf *AObject)
{
    if (AObject && !FLineObjects.contains(AObject))
        FLineObjects.append(AObject);
}

void TkrViewInstance::RemoveLineObject(TkrDrawObjectIntf *AObject)
{
    FLineObjects.removeOne(AObject);
    if (FLineObjects.isEmpty())
        FLineObjects.squeeze();
}

void TkrViewInstance::ClearLineObject(const TkrModelView *OwnerView)
{
    for (qsizetype i = FLineObjects.size() - 1; i >= 0; --i) {
        if (i >= FLineObjects.size())
            continue;
        TkrDrawObjectIntf *f = FLineObjects.at(i);
        if (OwnerView != nullptr && f->OwnerView() != OwnerView)
            continue;
        f->FreeFigure();
        // A figure that failed to unlink must not be freed twice.
        FLineObjects.removeOne(f);
    }
}

TkrDrawObjectIntf *TkrViewInstance::FindLineObject(const TkrDrawObjectIntf *ChildEntity) const
{
    for (TkrDrawObjectIntf *f : FLineObjects)
        if (f->GetChildItem() == ChildEntity)
            return f;
    return nullptr;
}

void TkrViewInstance::LinkBox(TkrDrawObjectIntf *box)
{
    TkrFigureFactory *factory = FigureFactory();
    TkrModelView *canvas = box->OwnerView();
    for (qsizetype i = 0; i < FTables.Count(); ++i) {
        TkrModelObject *o = FTables.GetTable(i);
        if (o == nullptr)
            continue;
        TkrDrawObjectIntf *child = o->FindDrawObject(canvas);
        if (child == nullptr || !child->IsRectObject() || FindLineObject(child) != nullptr)
            continue;
        if (factory)
            factory->CreateViewRelation(canvas, this, box, child);
    }
}

void TkrViewInstance::RefreshViewRelation(TkrDrawObjectIntf *AView)
{
    if (AView != nullptr) {
        ClearLineObject(AView->OwnerView());
        LinkBox(AView);
        return;
    }
    ClearLineObject(nullptr);
    const QList<TkrDrawObjectIntf *> boxes = DrawObjects();
    for (TkrDrawObjectIntf *box : boxes)
        if (box->IsViewBox())
            LinkBox(box);
}

// --- Lookups ---

TkrViewInstance *FindViewPName(const TkrViewInstanceList &list, const QString &ASchema, const QString &AName,
                               qint64 ADBMapID, const QString &ADBMapDBNm, const TkrDBMappingList *ADBMapLst,
                               qint64 ACondDBMapID, bool ADBMulti)
{
    return static_cast<TkrViewInstance *>(
        FindTablePName(list, ASchema, AName, ADBMapID, ADBMapDBNm, ADBMapLst, ACondDBMapID, ADBMulti));
}
