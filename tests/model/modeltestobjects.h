#pragma once
// Stand-ins for the model classes and figures, for the tests of the base.

#include <QSet>
#include <QStringList>

#include "model/figureintf.h"
#include "model/modelinstance.h"
#include "model/nameservices.h"

namespace mt {

// Every live test object, and the order in which objects were destroyed.
QSet<const TkrModelObject *> &Alive();
QStringList &DeathLog();
// True when every list of the root and every notify list reachable from it
// holds only live objects.
bool RootListsAlive(const TkrModelInstance &root);

// A plain model object of a given kind with names (entities and views use them
// as table names, DB mappings as mapping name and database).
class Obj : public TkrModelObject, public TkrTableNames, public TkrDBMapNames
{
public:
    Obj(TkrModelObject *owner, qint64 id, TkrObjectKind kind, const QString &tag = QString());
    ~Obj() override;

    QString Name() const { return FName; }
    QString PhysicalName() const { return FPName; }
    QString FTag;
    QString FName;
    QString FPName;
    QString FSchema;
    qint64 FDBMappingID = 0;
    QString FDatabase;
    // Objects visited by SetPointer, in order.
    static QStringList &PointerLog();
    void SetPointer(bool Recurse) override;

    QString TableLName() const override { return FName; }
    QString TablePName() const override { return FPName; }
    QString TableSchema() const override { return FSchema; }
    qint64 TableDBMappingID() const override { return FDBMappingID; }
    QString MappingName() const override { return FName; }
    QString MappingDatabase() const override { return FDatabase; }

    using TkrModelObject::MarkModified;
};

// An object that keeps a reference to another object and registers with it.
// Like an attribute it drops the reference when the target goes; like a
// relationship (freeWithTarget) it frees itself instead.
class Ref : public Obj
{
public:
    Ref(TkrModelObject *owner, qint64 id, TkrObjectKind kind, const QString &tag, bool freeWithTarget);
    ~Ref() override;
    void AddTarget(TkrModelObject *target);
    void NotifyObject(TkrModelObject *AObject, std::uint8_t Operation) override;
    QList<TkrModelObject *> FTargets; // registered with each
    bool FFreeWithTarget;
};

// A figure on a canvas; freeing it unlinks it, as the real figures do.
class Figure : public TkrDrawObjectIntf
{
public:
    Figure(TkrModelObject *object, TkrModelView *canvas, const QString &tag);
    ~Figure() override;
    TkrModelView *OwnerView() const override { return FCanvas; }
    void FreeFigure() override { delete this; }
    void ChangedModelType() override { Calls.append(FTag + u":type"); }
    void CalcSize() override { Calls.append(FTag + u":size"); }
    void Invalidate() override { Calls.append(FTag + u":paint"); }
    static QStringList Calls;
    TkrModelObject *FObject;
    TkrModelView *FCanvas;
    QString FTag;
};

// A distinct fake canvas address (never dereferenced).
TkrModelView *Canvas(int n);

} // namespace mt
