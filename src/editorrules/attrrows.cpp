/*
 * Turns the attributes of every entity into list rows and carries out the edits the list offers:
 * filtering, renaming, deleting and linking domains. ForEachObject supplies the objects and
 * CellsOf their texts, in the order that MakeColumns and the Col functions lay down, so these must
 * change together. Domain creation rests on a lazily built index of like attributes, keyed by
 * caption or column name plus type; a reset or data change of the rows makes it stale.
 * DeleteRefusal has to be asked before FreeAttributes, which checks nothing itself.
 */
#include "editorrules/attrrows.h"

#include "common/kroption.h"
#include "common/krutils.h"
#include "common/sqltext.h"
#include "model/attribute.h"
#include "model/definition.h"
#include "model/domain.h"
#include "model/entity.h"
#include "model/figureintf.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "model/nameservices.h"
#include "model/relationship.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

namespace {

// Maps a letter of either case to its group digit. The null QChar, given for vowels, H, W, Y and
// non-letters, tells Soundex that the character adds no digit.
QChar SoundexDigit(QChar c)
{
    switch (c.toUpper().unicode()) {
    case 'B': case 'F': case 'P': case 'V':
        return u'1';
    case 'C': case 'G': case 'J': case 'K': case 'Q': case 'S': case 'X': case 'Z':
        return u'2';
    case 'D': case 'T':
        return u'3';
    case 'L':
        return u'4';
    case 'M': case 'N':
        return u'5';
    case 'R':
        return u'6';
    default:
        return QChar();
    }
}

} // namespace

QString Soundex(const QString &text)
{
    if (text.isEmpty())
        return {};
    QChar first = text.at(0);
    // Raises just a to z, so another first character, such as a kanji, stands in the code as it
    // is.
    if (first >= u'a' && first <= u'z')
        first = first.toUpper();
    QString code(first);
    // The first letter's own digit counts as already written: in Pfister the f repeats the 1 of P
    // and is dropped, which gives P236.
    QChar previous = SoundexDigit(first);
    // Robert traces to R163: b gives 1, r gives 6 and t gives 3. The loop ends at four characters,
    // so later letters have no effect.
    for (qsizetype i = 1; i < text.size() && code.size() < 4; ++i) {
        const QChar c = text.at(i);
        const QChar d = SoundexDigit(c);
        // H and W reach neither branch, so previous survives them and equal digits on both sides
        // merge: in Ashcraft the s and c count once, giving A261.
        if (!d.isNull()) {
            if (d != previous)
                code += d;
            previous = d;
        } else if (c.toUpper() != u'H' && c.toUpper() != u'W') {
            previous = QChar(); // vowels and other characters separate equal digits
        }
    }
    while (code.size() < 4)
        code += u'0';
    return code;
}

TkrAttrRows::TkrAttrRows(TkrModelInstance *model, QObject *parent) : TkrListRows(parent), FModel(model)
{
    BuildColumns();
    // The like index is built from row texts and attribute types, so a reset or a changed cell
    // marks it stale; the rebuild waits until BuildLikeIndex is next called.
    connect(this, &QAbstractItemModel::modelReset, this, [this] { FLikeDirty = true; });
    connect(this, &QAbstractItemModel::dataChanged, this, [this] { FLikeDirty = true; });
}

bool TkrAttrRows::MultiDB() const
{
    return IsSQLServerMultiDB(FModel->DBOption.DBType, FModel->DBOption.DBMulti);
}

bool TkrAttrRows::HasCollate() const
{
    return FModel->DBOption.DBType == dtSQLServer || FModel->DBOption.DBType == dtSQLAzure;
}

QList<TkrListColumn> TkrAttrRows::MakeColumns() const
{
    QList<TkrListColumn> c{{u"属性名"_s, 120}, {u"カラム名"_s, 120}, {u"エンティティ名"_s, 120}};
    // This column moves the later ones right by one, which ColTable and the functions built on it
    // allow for.
    if (MultiDB())
        c.append({u"DBマッピング"_s, 120});
    c.append({{u"テーブル名"_s, 120},
              {u"ドメイン名"_s, 120},
              {u"データ型"_s, 80},
              {u"必須"_s, 46},
              {u"デフォルト値"_s, 120},
              {u"制約"_s, 120},
              {u"定義内容"_s, 120, false, true},
              {u"コード定義"_s, 120, false, true}});
    return c;
}

void TkrAttrRows::ForEachObject(const std::function<void(void *)> &add) const
{
    for (TkrEntityInstance *e : FModel->Entities())
        for (TkrAttribute *a : e->Attributes())
            add(a);
}

QStringList TkrAttrRows::CellsOf(const void *object) const
{
    const auto *a = static_cast<const TkrAttribute *>(object);
    const TkrEntityInstance *e = a->Entity();
    QStringList cells{a->Name(), a->ColumnName(), e->Name()};
    if (MultiDB())
        cells << FModel->GetDBMapNm(e->DBMappingID());
    cells << (e->HasSchema() ? e->Schema() + u'.' + e->PhysicalName() : e->PhysicalName());
    cells << (a->Domain() ? a->Domain()->Name() : QString());
    cells << a->GetStrType();
    cells << (a->NotNull() ? u"*"_s : QString());
    cells << ToOneLine(a->DefaultValue());
    cells << ToOneLine(a->RuleValue());
    cells << ToOneLine(a->Definition());
    cells << ToOneLine(a->CodeDefine() ? a->CodeDefine()->Name() : QString());
    // MakeColumns leaves the collation out, but its text is supplied here as the last cell, where
    // ColCollate looks for it: index 11 without the mapping column, 12 with it.
    if (HasCollate())
        cells << a->Collate();
    return cells;
}

QStringList TkrAttrRows::FindNames(const void *object) const
{
    const auto *a = static_cast<const TkrAttribute *>(object);
    return {a->Name(), a->ColumnName()};
}

bool TkrAttrRows::Passes(const void *object, const QString &find) const
{
    if (!FSimilar)
        return TkrListRows::Passes(object, find);
    // An empty text has an empty code, which would match just the attributes without a column
    // name, so it lets every row through instead.
    if (find.isEmpty())
        return true;
    return Soundex(static_cast<const TkrAttribute *>(object)->ColumnName().toUpper()) == Soundex(find);
}

int TkrAttrRows::ImageOf(const void *object) const
{
    return static_cast<const TkrAttribute *>(object)->IsPrimaryKey() ? 70 : -1;
}

TkrShowType TkrAttrRows::ShowTypeOf(const void *object) const
{
    return static_cast<const TkrAttribute *>(object)->ColumnType();
}

bool TkrAttrRows::Rename(void *object, const QString &text)
{
    auto *a = static_cast<TkrAttribute *>(object);
    const QString s = ApplyCharCase(text, gOption.LNameCase);
    // The new column name is worked out from the old pair before anything is stored, so a refusal
    // below leaves the attribute as it was.
    const QString p = FModel->LNameToPName(s, a->Name(), a->ColumnName());
    if (s.isEmpty()) {
        MsgBoxFmt(u"%sを入力して下さい。"_s, {u"属性名"_s}, MB_ICONEXCLAMATION);
        return false;
    }
    for (const TkrAttribute *other : a->Entity()->Attributes()) {
        // Skipping the attribute itself lets the user confirm an unchanged name.
        if (other == a)
            continue;
        if (other->Name() == s) {
            MsgBoxFmt(u"同じ%sが既に存在しています。"_s, {u"属性名"_s}, MB_ICONEXCLAMATION);
            return false;
        }
        if (other->ColumnName() == p) {
            MsgBoxFmt(u"同じ%sが既に存在しています。"_s, {u"カラム名"_s}, MB_ICONEXCLAMATION);
            return false;
        }
    }
    a->SetName(s);
    a->SetColumnName(p);
    return true;
}

QString TkrAttrRows::DeleteRefusal(const QList<TkrAttribute *> &attrs)
{
    // One attribute in use refuses the whole list, so a deletion is all or nothing.
    for (const TkrAttribute *a : attrs) {
        bool used = a->FKItems().Count() > 0;
        const TkrEntityInstance *e = a->Entity();
        for (qsizetype i = 0; !used && i < e->Indexes().Count(); ++i) {
            const TkrIndex *index = e->Indexes()[i];
            used = index != e->PrimaryKey() && index->Columns().Contains(a);
        }
        if (used)
            return u"外部キー、インデックスで使用しているため、削除できません。"_s;
    }
    return {};
}

void TkrAttrRows::FreeAttributes(TkrModelInstance *model, const QList<TkrAttribute *> &attrs)
{
    // Every attribute was checked before: nothing is refused half way, so
    // the foreign keys below are refreshed for every entity touched.
    QList<TkrEntityInstance *> touched;
    // The set answers membership quickly, while the list keeps the entities in the order they were
    // first met.
    QSet<TkrEntityInstance *> seen;
    for (TkrAttribute *a : attrs) {
        // Read before the delete, because the attribute cannot be asked afterwards. The pointers
        // in attrs dangle once this function returns.
        TkrEntityInstance *e = a->Entity();
        if (!seen.contains(e)) {
            seen.insert(e);
            touched.append(e);
        }
        delete a;
    }
    // Runs after all the deletes, so an entity that lost several attributes is refreshed and
    // redrawn once, in its final state.
    for (TkrEntityInstance *e : touched) {
        const TkrRelationInstanceList &rels = e->Relations();
        // Counting down means that a refresh which removed its relation from the list would not
        // make the loop skip another.
        for (qsizetype i = rels.Count() - 1; i >= 0; --i)
            if (rels[i]->ParentEntity() == e)
                rels[i]->RefreshForeignKey(false);
        for (TkrDrawObjectIntf *f : e->DrawObjects())
            f->CalcSize();
        e->Invalidate();
    }
    if (!touched.isEmpty())
        model->SetModified(true);
}

void TkrAttrRows::ApplyDomain(const QList<int> &rows, TkrDomain *domain)
{
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        ObjectAt<TkrAttribute>(*it)->SetDomain(domain);
        UpdateRow(*it);
    }
}

TkrAttrRows::TLikeKey TkrAttrRows::KeyOf(int row, int column) const
{
    const auto *a = ObjectAt<TkrAttribute>(row);
    return {Text(row, column), a->DataType(), a->DataLength(), a->DataScale()};
}

void TkrAttrRows::BuildLikeIndex() const
{
    if (!FLikeDirty)
        return;
    FByCaption.clear();
    FByColumn.clear();
    // Two like rows of entity A leave the holder at A and not mixed; a third one in entity B sets
    // Mixed. Entities are told apart by the name shown in the row.
    auto note = [](QHash<TLikeKey, TLikeHolders> &index, const TLikeKey &key, const QString &entity) {
        auto it = index.find(key);
        if (it == index.end())
            index.insert(key, {entity, false});
        else if (it->Entity != entity)
            it->Mixed = true;
    };
    for (int r = 0; r < Count(); ++r) {
        const QString entity = Text(r, ColEntity());
        note(FByCaption, KeyOf(r, 0), entity);
        note(FByColumn, KeyOf(r, ColColumnName()), entity);
    }
    FLikeDirty = false;
}

bool TkrAttrRows::HasLikeAttribute(int row) const
{
    BuildLikeIndex();
    const QString entity = Text(row, ColEntity());
    auto other = [&](const QHash<TLikeKey, TLikeHolders> &index, const TLikeKey &key) {
        const auto it = index.constFind(key);
        // The row itself is in the index, so finding its key proves nothing; another entity must
        // hold the key as well.
        return it != index.constEnd() && (it->Mixed || it->Entity != entity);
    };
    return other(FByCaption, KeyOf(row, 0)) || other(FByColumn, KeyOf(row, ColColumnName()));
}

// A single selected row just needs an empty domain cell. Of several rows, one with an empty cell
// and a like attribute elsewhere is enough.
bool TkrAttrRows::CanCreateDomain(const QList<int> &selected) const
{
    for (int r : selected)
        if (Text(r, ColDomain()).isEmpty() && (selected.size() == 1 || HasLikeAttribute(r)))
            return true;
    return false;
}

// Reuses a domain with the same names, type, length and scale when there is one, and then copies
// nothing from the attribute onto it. Otherwise a new domain is filled from the attribute.
TkrDomain *TkrAttrRows::DomainFor(TkrAttribute *a)
{
    TkrDomainList &domains = const_cast<TkrDomainList &>(FModel->Domains());
    if (TkrDomain *d = domains.SearchSameDomain(a->Name(), a->ColumnName(), a->DataType(), a->DataLength(),
                                                a->DataScale()))
        return d;
    auto *d = new TkrDomain(FModel, FModel->MaxID());
    // Each name stands in for the other when empty, so an attribute with just the column name
    // CUST_ID gives both domain names from CUST_ID.
    const QString lname = a->Name().isEmpty() ? a->ColumnName() : a->Name();
    const QString pname = a->ColumnName().isEmpty() ? a->Name() : a->ColumnName();
    d->SetName(domains.GetUniqueName(d, lname, 0));
    d->SetColumnName(domains.GetUniqueName(d, pname, 0));
    // The shared default and rule are linked by their own IDs.
    if (a->Default())
        d->SetDefaultID(a->Default()->ID());
    if (a->Rule())
        d->SetRuleID(a->Rule()->ID());
    d->SetDomainGroup(nullptr);
    d->SetDataType(a->DataType());
    d->SetDataLength(a->DataLength());
    d->SetDataScale(a->DataScale());
    d->SetNotNull(a->NotNull());
    d->SetDefault(a->Default());
    // Set after the shared default, so the attribute's own text has the last word; the rule below
    // follows the same order.
    d->SetDefaultValue(a->DefaultValue());
    d->SetRule(a->Rule());
    d->SetRuleValue(a->RuleValue());
    d->SetDefinition(a->Definition());
    d->SetCodeDefine(a->CodeDefine());
    return d;
}

int TkrAttrRows::CreateDomains(const QList<int> &selected)
{
    if (selected.isEmpty())
        return 0;
    BuildLikeIndex();
    // Which rows take part is decided on the list as it was; the rows each
    // new domain reaches are found through the selected rows' keys.
    QList<bool> takes;
    takes.reserve(selected.size());
    // A single row takes part without a like attribute, and its domain cell is not tested here,
    // just in CanCreateDomain.
    for (int r : selected)
        takes.append(selected.size() == 1 || (Text(r, ColDomain()).isEmpty() && HasLikeAttribute(r)));
    QHash<TLikeKey, QList<int>> byCaption, byColumn;
    // The groups are keyed before the first SetDomain, because a row's type is part of its key.
    for (int r : selected) {
        byCaption[KeyOf(r, 0)].append(r);
        byColumn[KeyOf(r, ColColumnName())].append(r);
    }
    int linked = 0;
    for (qsizetype k = 0; k < selected.size(); ++k) {
        const int r = selected.at(k);
        // A row a domain reached earlier in this run no longer takes part.
        if (!takes.at(k) || (selected.size() > 1 && !Text(r, ColDomain()).isEmpty()))
            continue;
        auto *a = ObjectAt<TkrAttribute>(r);
        TkrDomain *d = DomainFor(a);
        const TLikeKey caption = KeyOf(r, 0), column = KeyOf(r, ColColumnName());
        a->SetDomain(d);
        SetText(r, ColDomain(), d->Name());
        ++linked;
        // Links the alike rows further down, without asking their takes flag. A row found in both
        // groups is linked once, since the first pass fills its domain cell. With rows 2, 5 and 9
        // alike, row 2 links 5 and 9, linked reaches 3, and the outer loop then passes over both.
        for (const QList<int> *group : {&byCaption[caption], &byColumn[column]})
            for (int j : *group)
                if (j > r && Text(j, ColDomain()).isEmpty()) {
                    ObjectAt<TkrAttribute>(j)->SetDomain(d);
                    SetText(j, ColDomain(), d->Name());
                    ++linked;
                }
    }
    Q_EMIT DomainsChanged();
    return linked;
}
