/*
 * Supplies the data-type side of the shared column-map editor: the base class drives the grid and
 * calls the overrides here for pick lists, empty maps, copying, conversion, import, export and the
 * type-table editor. The map being edited sits in FMap as a TkrDBColumnMap, and the overrides cast
 * it to TkrDataMap, so the constructor and NewMap must keep supplying that class. The model is
 * reached through FWindow when a step needs it. AutoExecute takes another path and converts
 * without building a form.
 */
#include "dictionary/fdatamap.h"
#include "controls/formgeometry.h"

#include <QFileDialog>

#include <algorithm>

#include "controls/modelhost.h"
#include "diagram/model.h"
#include "common/krmisc.h"
#include "diagram/modelview.h"
#include "dictrules/dictconvert.h"
#include "dictrules/dictfiles.h"
#include "dictionary/dictforms.h"
#include "dictionary/ftypetbl.h"
#include "model/datamap.h"
#include "model/modelinstance.h"
#include "model/typetable.h"
#include "platform/abort.h"

using namespace Qt::StringLiterals;

namespace {

const TfrmColumnMapping::TTexts kTexts = {
    u"frmDataMapping", u"データ型一括変換", u"grdDataMap", "actTypeTable", u"データ型テーブル(&T)",
    u"データ型が設定されていません。", u"データ型が重複しています。", u"データ型変換を実行します。よろしいですか？",
    u"データ型変換が終了しました。",
};

} // namespace

std::function<QString(QWidget *)> TfrmDataMapping::OpenDialog = [](QWidget *parent) {
    return QFileDialog::getOpenFileName(parent, u"データ型変換のインポート"_s, u"datamapping.xml"_s, dictforms::ImportFilters());
};
std::function<QString(QWidget *)> TfrmDataMapping::SaveDialog = [](QWidget *parent) {
    return QFileDialog::getSaveFileName(parent, u"データ型変換のエクスポート"_s, u"datamapping.xml"_s, dictforms::ExportFilters());
};

// With a null ADataMap the second argument hands the base a new map to own; otherwise it is null
// and the caller's map is edited in place. The lambda lets the base run Init on a map it knows
// only as TkrDBColumnMap.
TfrmDataMapping::TfrmDataMapping(TkrDataMap *ADataMap, TkrDatabaseType DBType, TkrModelHost *Window, QWidget *parent)
    : TfrmColumnMapping(ADataMap, ADataMap ? nullptr : std::make_unique<TkrDataMap>(nullptr),
                        [](TkrDBColumnMap &m) { static_cast<TkrDataMap &>(m).Init(); }, kTexts, DBType, Window,
                        parent)
{
}

void TfrmDataMapping::ShowWindow(TkrDataMap *ADataMap, TkrDatabaseType DBType, TkrModelHost *Window, QWidget *parent)
{
    TfrmDataMapping form(ADataMap, DBType, Window, parent);
    ExecWithLayout(form, form.Grid(), u"GUI\\DATAMAP"_s);
}

QStringList TfrmDataMapping::AutoExecute(TkrModelHost *Window, TkrDataMap *ADataMap, TkrDatabaseType oldDBType,
                                         TkrDatabaseType DBType)
{
    if (!Window)
        throw EAbort();
    return DataMapAutoExecute(*Window->Model()->Instance(), ADataMap, oldDBType, DBType);
}

QStringList TfrmDataMapping::PickList(int column) const
{
    if (!FWindow)
        return {};
    // The table is read on each call, so names added through OpenTable turn up the next time a
    // list is asked for. The column number is compared directly with the database type: column 2
    // lists the names whose type is 2.
    const TkrTypeTable &t = FWindow->Model()->Instance()->TypeTable();
    QStringList names;
    for (int i = 0; i < t.Count(); ++i)
        if (t.GetDBType(i) == column)
            names << t.GetName(i);
    // Sorted without regard to case; names that differ only in case compare as equal, and
    // std::sort leaves their order open.
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

std::unique_ptr<TkrDBColumnMap> TfrmDataMapping::NewMap() const
{
    return std::make_unique<TkrDataMap>(nullptr);
}

void TfrmDataMapping::AssignMap(const TkrDBColumnMap &Source)
{
    static_cast<TkrDataMap *>(FMap)->Assign(static_cast<const TkrDataMap &>(Source));
}

QString TfrmDataMapping::Convert(TkrModelInstance &M, TkrDatabaseType From, TkrDatabaseType To)
{
    TkrTypeChangeLog changes;
    // The conversion reports in two ways, by the returned list and by the log filled through the
    // pointer; the text needs both.
    const QStringList unmapped = ConvertDataTypes(M, *static_cast<TkrDataMap *>(FMap), From, To, &changes);
    return TypeChangeText(unmapped, changes);
}

int TfrmDataMapping::ImportRowsOf(TkrDatabaseType DBType, const QString &path)
{
    return ImportDataMapRowsOf(DBType, path, *static_cast<TkrDataMap *>(FMap));
}

void TfrmDataMapping::WriteFile(const QString &path)
{
    WriteDataMapFile(path, *static_cast<TkrDataMap *>(FMap), GetFileEncoding());
}

void TfrmDataMapping::OpenTable(TkrDatabaseType DBType)
{
    if (!FWindow)
        throw EAbort();
    TfrmTypeTable::ShowWindow(&FWindow->Model()->Instance()->TypeTable(), DBType, this);
}
