#pragma once
// The difference tree of a comparison of a model with its database: one row
// per compared object, group or differing property, each with the model
// value, the database value and the sync code that says which side wins.
// Rows refer to the objects of both models through guarded references, so a
// row never outlives what it shows.

#include <QString>

#include <memory>
#include <vector>

#include "model/objectref.h"

// The direction a new row starts with.
enum TCompDefault { ddModel, ddDatabase, ddNone };

// Sync codes: 0 ignore, 1 change the model, 2 change the database, 3 mixed.
enum TkrSyncCode { scNone = 0, scModel = 1, scDatabase = 2, scMixed = 3 };

// "(存在しません)": the side has no value or no object.
extern const QString kNotExists;

struct TkrDiffNode
{
    QString Text;
    TkrObjectRef<TkrModelObject> Data;  // the model's object; empty on folders and property rows
    TkrObjectRef<TkrModelObject> Data2; // the database side's object
    // Storages, partitions and the like are parts of an object, not objects:
    // the row says what it stands for.
    // The file comparison adds sub-partitions, figures (Data holds the object
    // the figure shows) and pages (Position holds the page's index).
    enum TKind { nkFolder, nkObject, nkGroup, nkProperty, nkStorage, nkPartition, nkSubPartition, nkFigure, nkPage };
    TKind Kind = nkProperty;
    // The file comparison's priority code: 1 file 1, 2 file 2, 3 mixed, -1 none.
    int State = -1;
    int Image = -1;
    // A partition or sub-partition row: its position in the model's and in
    // the database's list (-1 for none); the storage is its owner's.
    qsizetype Position = -1, Position2 = -1;
    QString SubItems[3]; // model value, sync code as text, database value
    // A row only a choice of its own changes (a table a rebuild left as its
    // copy): a choice made on a folder above it passes it by.
    bool OwnChoiceOnly = false;
    TkrDiffNode *Parent = nullptr;
    std::vector<std::unique_ptr<TkrDiffNode>> Children;

    int Code() const;
    bool HasChildren() const { return !Children.empty(); }
    qsizetype Count() const { return qsizetype(Children.size()); }
    TkrDiffNode *Child(qsizetype i) const { return Children.at(size_t(i)).get(); }
};

class TkrDiffTree
{
public:
    explicit TkrDiffTree(TCompDefault def = ddModel);

    TCompDefault Default() const { return FDefault; }
    // The code a new row starts with, as text.
    QString DefaultCode() const;

    // The invisible root; the folders are its children.
    TkrDiffNode *Root() { return &FRoot; }
    const TkrDiffNode *Root() const { return &FRoot; }
    void Clear();

    // A row under parent with empty values and the default code.
    TkrDiffNode *Add(TkrDiffNode *parent, const QString &text, TkrDiffNode::TKind kind, int image,
                     TkrModelObject *data = nullptr, TkrModelObject *data2 = nullptr);
    // A row with both values: kNotExists stands for a value blank after
    // trimming; a non-blank value is kept as it is.
    TkrDiffNode *AddValues(TkrDiffNode *parent, const QString &text, TkrDiffNode::TKind kind, int image,
                           TkrModelObject *data, TkrModelObject *data2, const QString &model,
                           const QString &db);
    // A property row when the two texts differ (exactly); null when equal.
    TkrDiffNode *AddDiffNode(TkrDiffNode *parent, const QString &caption, const QString &model, const QString &db);
    // Deletes a node without children (null), else gives it the combined code
    // of its descendants.
    TkrDiffNode *Close(TkrDiffNode *node);
    void Remove(TkrDiffNode *node);

    // The combined code of the node's descendants, not the node itself: 0
    // when all are 0, 1 or 2 when every non-zero one has that code, else 3.
    static int GetChildSyncCode(const TkrDiffNode *node);
    // Sets the code on what the node stands for (see the .cpp) and
    // refreshes every ancestor.
    void SetSyncDirection(TkrDiffNode *node, int code);

private:
    TCompDefault FDefault;
    TkrDiffNode FRoot;
};

QString BoolToText(bool b);
