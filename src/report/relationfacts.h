#pragma once
// What the documents print of a relationship, read in a unit of its own: the
// relationship's type enumeration and the report items share a name, so no
// unit can include both headers.

#include <QList>
#include <QPair>
#include <QString>

class TkrModelObject;
class TkrEntityInstance;

struct TkrRelationFacts
{
    const TkrEntityInstance *Parent = nullptr;
    const TkrEntityInstance *Child = nullptr;
    QString PhysicalName;
    QString Definition;
    QString VerbPtoC;
    QString VerbCtoP;
    int RelationType = 0; // TkrRelationType
    int Cardinality = 0;  // TkrCardinality
    int CardinalityConst = 0;
    bool NotNulls = false;
    int ShowType = 0; // TkrShowType
    // Parent insert, update, delete, then child insert, update, delete.
    int Actions[6] = {};
    // Parent and child column name of each key pair, in the parent's
    // attribute order.
    QList<QPair<QString, QString>> KeyColumns;
};

// relation must be a relationship (Kind() okRelation).
TkrRelationFacts RelationFacts(const TkrModelObject *relation);
