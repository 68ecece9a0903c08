#pragma once
// Catalogue dependency rows (this object depends on that one) of the schemas
// of a model's views, and the fill of the views' FROM lists from them. The
// reverse run parses each view's SELECT instead; this list serves callers
// that want the server's own account of what a view reads.

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TkrModelInstance;

struct TDependentItem
{
    QString FAOwner; // the dependent object
    QString FAName;
    QString FAType;  // "VIEW" for the rows the views look for
    QString FROwner; // the object it refers to
    QString FRName;
    QString FRType; // "TABLE" and "VIEW" are acted on
};

class TDependentTable
{
public:
    // Fills the rows for the schemas of Schema(); a module without a
    // dependency view passes none, and the list stays empty.
    using Loader = std::function<void(TDependentTable &)>;

    explicit TDependentTable(Loader loader = {});

    // The schemas whose rows are loaded, each once (a-z folded look-up).
    const QStringList &Schema() const { return FSchema; }
    bool HasSchema(const QString &s) const;
    void AddSchema(const QString &s);

    int Count() const { return int(FList.size()); }
    int Capacity() const { return FCapacity; }
    // Below Count the rows past the new size go.
    void SetCapacity(int v);

    int Add(const QString &AOwner, const QString &AName, const QString &AType, const QString &ROwner,
            const QString &RName, const QString &RType);
    // Index 0..Count; the rows from Index on move up.
    void Insert(int Index, const QString &AOwner, const QString &AName, const QString &AType,
                const QString &ROwner, const QString &RName, const QString &RType);
    void Delete(int Index);
    void Clear();

    QString GetAOwner(int Index) const { return At(Index).FAOwner; }
    QString GetAName(int Index) const { return At(Index).FAName; }
    QString GetAType(int Index) const { return At(Index).FAType; }
    QString GetROwner(int Index) const { return At(Index).FROwner; }
    QString GetRName(int Index) const { return At(Index).FRName; }
    QString GetRType(int Index) const { return At(Index).FRType; }
    void SetAOwner(int Index, const QString &v) { At(Index).FAOwner = v; }
    void SetAName(int Index, const QString &v) { At(Index).FAName = v; }
    void SetAType(int Index, const QString &v) { At(Index).FAType = v; }
    void SetROwner(int Index, const QString &v) { At(Index).FROwner = v; }
    void SetRName(int Index, const QString &v) { At(Index).FRName = v; }
    void SetRType(int Index, const QString &v) { At(Index).FRType = v; }

    // Clears the rows and loads those of Schema().
    void SelectData();
    // The next row after Index whose dependent owner, name and type equal
    // the arguments exactly: Index moves to it and the answer is true. Start
    // at -1 to walk every match.
    bool FetchData(const QString &AOwner, const QString &AName, const QString &AType, int &Index) const;

private:
    TDependentItem &At(int Index);
    const TDependentItem &At(int Index) const;

    QStringList FSchema;
    std::vector<TDependentItem> FList;
    int FCapacity = 0;
    Loader FLoader;
};

// Appends to each view's FROM list the tables and views of the model that
// the dependency rows name for it; rows naming objects outside the model, or
// of other kinds, add nothing. Nothing is asked when no view has a schema.
void ReverseViewDependent(TkrModelInstance &AModel, const TDependentTable::Loader &loader);
