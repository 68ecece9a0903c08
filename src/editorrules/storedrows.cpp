/*
 * Supplies the rows of a list of stored programs and triggers and carries out renames in it.
 * ForEachObject hands out each row as an untyped pointer, and the other methods turn that pointer
 * back into a source or a trigger before reading it. BeforeRefill must run before CellsOf and
 * SquareOf, which read the mapping names and colours it caches. The columns depend on the database
 * type, so MakeColumns and CellsOf branch on the same conditions.
 */
#include "editorrules/storedrows.h"

#include "common/kroption.h"
#include "common/krutils.h"
#include "common/sqltext.h"
#include "diagram/drawobject.h"
#include "model/dbmapping.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/nameservices.h"
#include "model/source.h"
#include "model/trigger.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

TkrStoredRows::TkrStoredRows(TkrModelInstance *model, QObject *parent) : TkrListRows(parent), FModel(model)
{
    BuildColumns();
}

TkrSource *TkrStoredRows::SourceOf(const void *object)
{
    // The pointer must have been a TkrModelObject * when it became void *, as ForEachObject
    // ensures; a derived pointer passed directly could hold a different address. The dynamic_cast
    // then gives null for a row of another class.
    return dynamic_cast<TkrSource *>(static_cast<TkrModelObject *>(const_cast<void *>(object)));
}

TkrTrigger *TkrStoredRows::TriggerOf(const void *object)
{
    return dynamic_cast<TkrTrigger *>(static_cast<TkrModelObject *>(const_cast<void *>(object)));
}

TkrStoredKind TkrStoredRows::KindOf(const void *object)
{
    if (const TkrSource *s = SourceOf(object))
        return s->SType() == stProc ? TkrStoredKind::Proc : TkrStoredKind::Func;
    // Whatever is not a source counts as a trigger, a null pointer included.
    return TkrStoredKind::Trigger;
}

bool TkrStoredRows::MultiDB() const
{
    return IsSQLServerMultiDB(FModel->DBOption.DBType, FModel->DBOption.DBMulti);
}

QList<TkrListColumn> TkrStoredRows::MakeColumns() const
{
    // CellsOf has to append its cells in this order, or texts land under the wrong heading.
    // Without mappings a PostgreSQL model gets seven columns, other types five.
    QList<TkrListColumn> c = {{u"名称"_s, 100}, {u"種類"_s, 100}, {u"スキーマ名"_s, 100}};
    if (MultiDB())
        c.append({u"DBマッピング"_s, 100});
    if (FModel->DBOption.DBType == dtPostgreSQL) {
        c.append({u"引数"_s, 100});
        c.append({u"戻り値"_s, 80});
    }
    c.append({u"定義情報"_s, 100});
    c.append({u"テーブル"_s, 100, false, true});
    return c;
}

void TkrStoredRows::ForEachObject(const std::function<void(void *)> &add) const
{
    for (TkrSource *s : FModel->Sources())
        if (s->SType() == stProc ? ShowPrc : ShowFnc)
            add(static_cast<TkrModelObject *>(s));
    if (ShowTrg)
        for (TkrEntityInstance *e : FModel->Entities())
            for (TkrTrigger *t : e->Triggers())
                add(static_cast<TkrModelObject *>(t));
}

QStringList TkrStoredRows::CellsOf(const void *object) const
{
    const TkrSource *s = SourceOf(object);
    const TkrTrigger *t = TriggerOf(object);
    QStringList cells;
    if (s) {
        cells << s->Name() << (s->SType() == stProc ? u"プロシージャ"_s : u"ファンクション"_s) << s->Schema();
        if (MultiDB())
            cells << FMappingNames.value(s->DBMappingID());
        if (FModel->DBOption.DBType == dtPostgreSQL)
            cells << s->ArgType() << s->FncType();
        // The empty last cell keeps the row as long as the column list, since a source has no
        // table to name.
        cells << ToOneLine(s->DDL().join(u"\r\n"_s)) << QString();
    } else if (t) {
        cells << t->Name() << u"トリガー"_s << t->schema();
        if (MultiDB())
            cells << FMappingNames.value(t->DBMappingID());
        if (FModel->DBOption.DBType == dtPostgreSQL)
            cells << QString() << QString();
        cells << ToOneLine(t->DDL().join(u"\r\n"_s)) << (t->Entity() ? t->Entity()->Name() : QString());
    }
    return cells;
}

QStringList TkrStoredRows::FindNames(const void *object) const
{
    if (const TkrSource *s = SourceOf(object))
        return {s->Name()};
    if (const TkrTrigger *t = TriggerOf(object))
        return {t->Name()};
    return {};
}

int TkrStoredRows::ImageOf(const void *object) const
{
    switch (KindOf(object)) {
    case TkrStoredKind::Proc:
        return 102;
    case TkrStoredKind::Func:
        return 103;
    case TkrStoredKind::Trigger:
        break;
    }
    return 104;
}

QColor TkrStoredRows::SquareOf(const QString &name) const
{
    // Colours are looked up by the upper-case name; an unknown name gives an invalid QColor.
    return FMappingColors.value(name.toUpper());
}

void TkrStoredRows::BeforeRefill()
{
    // Names and colours by ID once per refill, not per row.
    SetColourFirstColumnOnly(MultiDB());
    // Index 3 is the DBマッピング column, which follows the three fixed ones in MakeColumns.
    SetSquareColumn(MultiDB() ? 3 : -1);
    FMappingNames.clear();
    FMappingColors = MultiDB() ? DBMappingColors(*FModel) : QHash<QString, QColor>();
    if (!MultiDB())
        return;
    // When two mappings share an ID, the first one's name stays.
    for (const TkrDBMapping *m : FModel->DBMappings())
        if (!FMappingNames.contains(m->ID()))
            FMappingNames.insert(m->ID(), m->Name());
}

bool TkrStoredRows::Rename(void *object, const QString &text)
{
    // The letter case is applied first, so that the check and the object get the same text.
    const QString s = ApplyCharCase(text, gOption.LNameCase);
    const QString refusal = StoredRenameRefusal(*FModel, SourceOf(object), TriggerOf(object), s);
    if (!refusal.isEmpty()) {
        MsgBox(refusal, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    FNotice = RenameStoredObject(SourceOf(object), TriggerOf(object), s);
    return true;
}
