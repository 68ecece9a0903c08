#pragma once
// The rows of the attribute list: one per attribute of every entity, the
// substring and the similar-name (Soundex) filters, the rename checks, the
// delete rules and the domain change and creation, without widgets.

#include <QSet>

#include "editorrules/listrows.h"

class TkrAttribute;
class TkrDomain;
class TkrEntityInstance;

// The 4-character Soundex code of a text; empty for an empty text.
QString Soundex(const QString &text);

class TkrAttrRows : public TkrListRows
{
    Q_OBJECT

public:
    explicit TkrAttrRows(TkrModelInstance *model, QObject *parent = nullptr);

    TkrModelInstance *Model() const { return FModel; }
    bool MultiDB() const;
    // Column positions (0 = caption).
    int ColColumnName() const { return 1; }
    int ColEntity() const { return 2; }
    int ColDBMapping() const { return MultiDB() ? 3 : -1; }
    int ColTable() const { return MultiDB() ? 4 : 3; }
    int ColDomain() const { return ColTable() + 1; }
    int ColDataType() const { return ColTable() + 2; }
    int ColCollate() const { return ColTable() + 8; }
    // The collation column of SQL Server and Azure SQL Database models,
    // added after the layout is restored; false for other types.
    bool HasCollate() const;
    static TkrListColumn CollateColumn() { return {QStringLiteral("照合順序"), 250}; }

    // "類似名称で検索": the Soundex filter on the column name instead of
    // the substring filter.
    bool Similar() const { return FSimilar; }
    void SetSimilar(bool v) { FSimilar = v; }

    QList<TkrListColumn> MakeColumns() const override;
    void ForEachObject(const std::function<void(void *)> &add) const override;
    QStringList CellsOf(const void *object) const override;
    QStringList FindNames(const void *object) const override;
    bool Passes(const void *object, const QString &find) const override;
    int ImageOf(const void *object) const override;
    TkrShowType ShowTypeOf(const void *object) const override;
    bool CanRename() const override { return true; }
    // Case by LNameCase, the column name by the name synchronisation;
    // refuses an empty name and a name or column name another attribute of
    // the entity has (exact compare).
    bool Rename(void *object, const QString &text) override;

    // --- Delete ---
    // The refusal text when an attribute is a foreign-key column or a
    // column of a key or index other than the primary key; empty: all may go.
    static QString DeleteRefusal(const QList<TkrAttribute *> &attrs);
    // Frees the attributes (checked first), then, for each entity touched,
    // refreshes the foreign keys of the relationships it is parent of,
    // resizes its figures and rebuilds its tree nodes (tree may be null).
    static void FreeAttributes(TkrModelInstance *model, const QList<TkrAttribute *> &attrs);

    // --- Domains ---
    // Gives the attributes of rows (last first) the domain (null: none) and
    // rewrites their rows.
    void ApplyDomain(const QList<int> &rows, TkrDomain *domain);
    // Whether a row has a like attribute in another entity: the same caption
    // or column name and the same type, length and scale.
    bool HasLikeAttribute(int row) const;
    // The enable rule of the domain creation for the selected rows.
    bool CanCreateDomain(const QList<int> &selected) const;
    // Creates (or finds) the domains for the selected rows (list order) and
    // links the like selected rows below each; returns how many attributes
    // got a domain.
    int CreateDomains(const QList<int> &selected);

Q_SIGNALS:
    void DomainsChanged();

private:
    struct TLikeKey
    {
        QString Text;
        QString DataType;
        int Length;
        int Scale;
        bool operator==(const TLikeKey &) const = default;
    };
    friend size_t qHash(const TLikeKey &k, size_t seed) { return qHashMulti(seed, k.Text, k.DataType, k.Length, k.Scale); }
    // Which entities hold rows of a key: the first entity's name and
    // whether another one holds one too.
    struct TLikeHolders
    {
        QString Entity;
        bool Mixed = false;
    };
    TLikeKey KeyOf(int row, int column) const;
    void BuildLikeIndex() const;
    TkrDomain *DomainFor(TkrAttribute *a);

    TkrModelInstance *FModel; // not owned
    bool FSimilar = false;
    mutable bool FLikeDirty = true;
    mutable QHash<TLikeKey, TLikeHolders> FByCaption, FByColumn;
};
