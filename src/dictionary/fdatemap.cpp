/*
 * Supplies the date-default side of the shared column-map editor. The constructor sorts the
 * model's date functions into one list per database type, and PickList answers from those lists
 * without going back to the model. Copying, conversion, import and export act on FMap, cast to
 * TkrDefaultDateMap, so the constructor and NewMap must keep supplying that class. ShowWindow,
 * AutoExecute and OpenTable need a model window and end by EAbort without one, whereas the
 * constructor accepts null and leaves the lists empty.
 */
#include "dictionary/fdatemap.h"
#include "controls/formgeometry.h"

#include <QFileDialog>

#include "controls/modelhost.h"
#include "diagram/model.h"
#include "common/krmisc.h"
#include "diagram/modelview.h"
#include "dictrules/dictconvert.h"
#include "dictrules/dictfiles.h"
#include "dictionary/dictforms.h"
#include "dictionary/fdatetbl.h"
#include "model/datefunctable.h"
#include "model/datemap.h"
#include "model/modelinstance.h"
#include "platform/abort.h"

using namespace Qt::StringLiterals;

namespace {

const TfrmColumnMapping::TTexts kDateTexts = {
    u"frmDefaultDateMapping",
    u"日付型関数一括変換",
    u"grdDefaultDateMap",
    "actDateTable",
    u"日付型関数テーブル(&T)",
    u"日付型関数が設定されていません。",
    u"日付型関数が重複しています。",
    u"日付型関数変換を実行します。よろしいですか？",
    u"日付型デフォルト関数変換が終了しました。",
};

} // namespace

std::function<QString(QWidget *)> TfrmDefaultDateMapping::OpenDialog = [](QWidget *parent) {
    return QFileDialog::getOpenFileName(parent, u"日付型関数変換のインポート"_s, u"defaultdatemapping.xml"_s,
                                        dictforms::ImportFilters());
};
std::function<QString(QWidget *)> TfrmDefaultDateMapping::SaveDialog = [](QWidget *parent) {
    return QFileDialog::getSaveFileName(parent, u"日付型関数変換のエクスポート"_s, u"defaultdatemapping.xml"_s,
                                        dictforms::ExportFilters());
};

TfrmDefaultDateMapping::TfrmDefaultDateMapping(TkrDefaultDateMap *ADefaultDateMap, TkrDatabaseType DBType,
                                               TkrModelHost *Window, QWidget *parent)
    : TfrmColumnMapping(
          ADefaultDateMap, ADefaultDateMap ? nullptr : std::make_unique<TkrDefaultDateMap>(nullptr),
          [](TkrDBColumnMap &m) { static_cast<TkrDefaultDateMap &>(m).Init(); }, kDateTexts, DBType, Window,
          parent)
{
    setProperty("HelpContext", 16700);
    // Names added to the date-function table later are offered when the
    // editor opens again.
    if (FWindow) {
        // One pass shares the names out by database type and keeps the table's order within each
        // list. The array has kDatabaseTypeCount entries, so a row whose type is at or above that
        // number is skipped instead of being written past the end.
        const TkrDateTable &t = FWindow->Model()->Instance()->DateTable();
        for (int i = 0; i < t.Count(); ++i)
            if (int(t.GetDBType(i)) < kDatabaseTypeCount)
                FLists[t.GetDBType(i)] << t.GetName(i);
    }
}

void TfrmDefaultDateMapping::ShowWindow(TkrDefaultDateMap *ADefaultDateMap, TkrDatabaseType DBType,
                                        TkrModelHost *Window, QWidget *parent)
{
    // Tested before the form is built, because the constructor would accept null and the editor
    // would open with empty lists.
    if (!Window)
        throw EAbort();
    TfrmDefaultDateMapping form(ADefaultDateMap, DBType, Window, parent);
    ExecWithLayout(form, form.Grid(), u"GUI\\DEFAULTDATEMAP"_s);
}

void TfrmDefaultDateMapping::AutoExecute(TkrModelHost *Window, TkrDefaultDateMap *ADefaultDateMap,
                                         TkrDatabaseType oldDBType, TkrDatabaseType DBType)
{
    if (!Window)
        throw EAbort();
    DefaultDateMapAutoExecute(*Window->Model()->Instance(), ADefaultDateMap, oldDBType, DBType);
}

QStringList TfrmDefaultDateMapping::PickList(int column) const
{
    // A column that is no database type, such as -1 or kDatabaseTypeCount itself, gets an empty
    // list rather than a read outside the array.
    return column >= 0 && column < kDatabaseTypeCount ? FLists[column] : QStringList();
}

std::unique_ptr<TkrDBColumnMap> TfrmDefaultDateMapping::NewMap() const
{
    return std::make_unique<TkrDefaultDateMap>(nullptr);
}

void TfrmDefaultDateMapping::AssignMap(const TkrDBColumnMap &Source)
{
    static_cast<TkrDefaultDateMap *>(FMap)->Assign(static_cast<const TkrDefaultDateMap &>(Source));
}

QString TfrmDefaultDateMapping::Convert(TkrModelInstance &M, TkrDatabaseType From, TkrDatabaseType To)
{
    // The result of the conversion goes straight into the text for the caller; the form keeps
    // nothing of it.
    return DateRowsKeptText(ConvertDateDefaults(M, *static_cast<TkrDefaultDateMap *>(FMap), From, To));
}

int TfrmDefaultDateMapping::ImportRowsOf(TkrDatabaseType DBType, const QString &path)
{
    return ImportDefaultDateMapRowsOf(DBType, path, *static_cast<TkrDefaultDateMap *>(FMap));
}

void TfrmDefaultDateMapping::WriteFile(const QString &path)
{
    WriteDefaultDateMapFile(path, *static_cast<TkrDefaultDateMap *>(FMap), GetFileEncoding());
}

void TfrmDefaultDateMapping::OpenTable(TkrDatabaseType DBType)
{
    if (!FWindow)
        throw EAbort();
    // The model's own table is handed over by address, so names stored there change the model at
    // once, whether or not the map edited here is stored afterwards.
    TfrmDateTable::ShowWindow(&FWindow->Model()->Instance()->DateTable(), DBType, this);
}
