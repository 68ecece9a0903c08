/*
 * Supplies the entity list with columns, cell texts, colours and renaming, laid out by the model's
 * database type. Multi-database SQL Server has a mapping and a storage column, PostgreSQL has
 * neither, and the others have storage only. The position methods, MakeColumns and CellsOf each
 * work out that layout for themselves, so a change of columns has to be made in all of them in the
 * same order. ForEachObject hands out entities as void pointers, and the other methods cast them
 * back.
 */
#include "editorrules/entityrows.h"

#include "common/kroption.h"
#include "common/krutils.h"
#include "common/sqltext.h"
#include "diagram/drawobject.h"
#include "model/dbmapping.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/nameservices.h"
#include "model/storage.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

TkrEntityRows::TkrEntityRows(TkrModelInstance *model, QObject *parent) : TkrListRows(parent), FModel(model)
{
    // Has to wait until FModel is set, since MakeColumns reads the database type through it.
    BuildColumns();
}

bool TkrEntityRows::MultiDB() const
{
    return IsSQLServerMultiDB(FModel->DBOption.DBType, FModel->DBOption.DBMulti);
}

int TkrEntityRows::ColDBMapping() const
{
    return MultiDB() ? 3 : -1;
}

// Name, table and schema take 0 to 2, so storage stands at 3, or at 4 behind the mapping column.
// PostgreSQL has none, and its definition moves up to 3.
int TkrEntityRows::ColStorage() const
{
    if (MultiDB())
        return 4;
    return FModel->DBOption.DBType == dtPostgreSQL ? -1 : 3;
}

int TkrEntityRows::ColDefinition() const
{
    if (MultiDB())
        return 5;
    return FModel->DBOption.DBType == dtPostgreSQL ? 3 : 4;
}

QString TkrEntityRows::StorageCaption(TkrDatabaseType type)
{
    switch (type) {
    case dtOracle:
        return u"表領域名"_s;
    case dtSQLServer:
    case dtSQLAzure:
        return u"ファイルグループ名"_s;
    case dtMySQL:
        return u"ストレージエンジン"_s;
    case dtPostgreSQL:
        return {};
    default:
        return u"表領域"_s;
    }
}

QList<TkrListColumn> TkrEntityRows::MakeColumns() const
{
    QList<TkrListColumn> c{{u"エンティティ名"_s, 160}, {u"テーブル名"_s, 160}, {u"スキーマ名"_s, 100}};
    if (MultiDB())
        c.append({u"DBマッピング"_s, 160});
    // The caption must be empty for just those types where ColStorage gives -1, or captions and
    // cells would shift against each other.
    const QString storage = StorageCaption(FModel->DBOption.DBType);
    if (!storage.isEmpty())
        c.append({storage, 200});
    c.append({u"定義情報"_s, 50, false, true});
    return c;
}

void TkrEntityRows::ForEachObject(const std::function<void(void *)> &add) const
{
    for (TkrEntityInstance *e : FModel->Entities())
        add(e);
}

namespace {

// What the storage column shows for the model's type; DB2, HiRDB and
// Symfoware show where the table is stored.
QString StorageText(const TkrEntityInstance &e, TkrDatabaseType type)
{
    const TkrStorage &s = e.Storage();
    switch (type) {
    case dtOracle:
        return s.TableSpace();
    case dtSQLServer:
        return s.FileGroup();
    case dtMySQL:
        return e.Engine();
    case dtDB2:
        return s.DB2TableSpace();
    case dtHiRDB:
        return s.HiRRDArea();
    case dtSymfoware:
        return s.DBSP();
    default:
        return {};
    }
}

} // namespace

QStringList TkrEntityRows::CellsOf(const void *object) const
{
    const auto *e = static_cast<const TkrEntityInstance *>(object);
    QStringList cells{e->Name(), e->PhysicalName(), e->Schema()};
    if (MultiDB())
        cells << FModel->GetDBMapNm(e->DBMappingID());
    // The cell is added even when its text is empty, which keeps the definition at ColDefinition.
    if (ColStorage() >= 0)
        cells << ToOneLine(StorageText(*e, FModel->DBOption.DBType));
    cells << ToOneLine(e->Definition());
    return cells;
}

QStringList TkrEntityRows::FindNames(const void *object) const
{
    const auto *e = static_cast<const TkrEntityInstance *>(object);
    return {e->Name(), e->PhysicalName()};
}

TkrShowType TkrEntityRows::ShowTypeOf(const void *object) const
{
    return static_cast<const TkrEntityInstance *>(object)->ShowType();
}

// Outside the multi-database layout the square column is -1 and the colour table is emptied, so no
// colours of an earlier layout remain.
void TkrEntityRows::BeforeRefill()
{
    SetColourFirstColumnOnly(MultiDB());
    SetSquareColumn(ColDBMapping());
    FMappingColors = MultiDB() ? DBMappingColors(*FModel) : QHash<QString, QColor>();
}

// The table's keys are upper-cased, hence the folding here. An unknown name gives an invalid
// QColor.
QColor TkrEntityRows::SquareOf(const QString &name) const
{
    return FMappingColors.value(name.toUpper());
}

bool TkrEntityRows::Rename(void *object, const QString &text)
{
    auto *e = static_cast<TkrEntityInstance *>(object);
    const QString s = ApplyCharCase(text, gOption.LNameCase);
    // Derived from the old pair of names, so it has to come before SetName. Nothing is written
    // until all three checks have passed, and a refused rename leaves both names as they were.
    const QString p = FModel->LNameToPName(s, e->Name(), e->PhysicalName());
    if (s.isEmpty()) {
        MsgBoxFmt(u"%sを入力して下さい。"_s, {u"エンティティ名"_s}, MB_ICONEXCLAMATION);
        return false;
    }
    if (!FModel->CheckUniqueLName(e, s, false)) {
        MsgBoxFmt(u"同じ%sが既に存在しています。"_s, {u"エンティティ名"_s}, MB_ICONEXCLAMATION);
        return false;
    }
    if (!FModel->CheckUniquePName(e, e->Schema(), p, false, e->DBMappingID())) {
        MsgBoxFmt(u"同じ%sが既に存在しています。"_s, {u"テーブル名"_s}, MB_ICONEXCLAMATION);
        return false;
    }
    e->SetName(s);
    e->SetPhysicalName(p);
    return true;
}
