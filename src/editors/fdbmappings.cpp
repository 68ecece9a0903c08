/*
 * Lists the model's DB mappings with a colour bar and opens the mapping editor to add or change
 * one. TDBMappingRows turns each mapping into cells and caches its colour, while the list frame
 * that receives it calls back through the overridden methods. Import, export and delete work on
 * the model directly. Rows carry plain object pointers, so they must be refilled once a mapping
 * has been deleted.
 */
#include "editors/fdbmappings.h"

#include <QAction>
#include <QScrollBar>

#include "controls/modelhost.h"
#include "controls/krstdctl.h"
#include "diagram/model.h"
#include "editors/defforms.h"
#include "editors/fdbmapping.h"
#include "model/dbmapping.h"
#include "model/modelinstance.h"

using namespace Qt::StringLiterals;

namespace {

// Name, colour bar, database. The bar is read at refill, never at paint.
class TDBMappingRows : public TkrListRows
{
public:
    using TkrListRows::TkrListRows;
    // Must be set before the first refill, since ForEachObject dereferences it; NewMappingRows
    // does so before handing the rows out.
    TkrModelInstance *Model = nullptr;

    QList<TkrListColumn> MakeColumns() const override
    {
        return {{u"DBマッピング名称"_s, 140}, {u"背景色"_s, 60}, {u"データベース"_s, 150, false, true}};
    }
    // Entries are keyed by object address, so old ones must go: the address of a deleted mapping
    // could come back for a new one.
    void BeforeRefill() override { FColors.clear(); }
    void ForEachObject(const std::function<void(void *)> &add) const override
    {
        for (TkrDBMapping *m : Model->DBMappings())
            add(m);
    }
    QStringList CellsOf(const void *object) const override
    {
        const auto *m = static_cast<const TkrDBMapping *>(object);
        // Caches the colour while building the cells, which is why FColors is mutable. The empty
        // second cell belongs to the bar that data() supplies.
        FColors.insert(object, TColorToQColor(m->BackColor()));
        return {m->Name(), QString(), m->Database()};
    }
    QStringList FindNames(const void *object) const override
    {
        return {static_cast<const TkrDBMapping *>(object)->Name()};
    }
    int ImageOf(const void *) const override { return 106; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // The row is checked against Count() before ObjectAt() is asked for it; other roles and
        // columns go to the base class.
        if (role == SquareRole && index.column() == 1 && index.row() < Count())
            return QVariant::fromValue(FColors.value(ObjectAt(index.row())));
        return TkrListRows::data(index, role);
    }

private:
    mutable QHash<const void *, QColor> FColors;
};

TkrListFrameSetup DBMappingListSetup()
{
    TkrListFrameSetup s;
    s.ObjectName = "frmDBMappingList";
    s.Caption = u"DBマッピングリスト"_s;
    s.Key = u"DBMAPPINGLIST"_s;
    s.HelpContext = 15900;
    s.Icon = 106;
    s.ClientSize = {440, 335};
    s.HasAdd = true;
    s.DelBackup = false;
    s.Reselect = false; // a refill leaves no row selected
    s.OpenImage = 106;
    return s;
}

TDBMappingRows *NewMappingRows(TkrModelHost *owner)
{
    auto *rows = new TDBMappingRows;
    rows->Model = owner->Model()->Instance();
    return rows;
}

} // namespace

TfrmDBMappingList::TfrmDBMappingList(TkrModelHost *AOwner)
    : TfrmListFrame(AOwner, NewMappingRows(AOwner), DBMappingListSetup())
{
    AddPopupSeparator();
    AddCommand("actImport", u"読込(&I)"_s, u"インポート|XMLファイルからDBマッピング情報をインポートします。"_s, 29,
               nullptr, [this] { ImportExecute(); }, true, true);
    AddCommand("actExport", u"書出(&E)"_s, u"エクスポート|DBマッピング情報をXMLファイルにエクスポートします。"_s, 30,
               [this] { return Rows()->Count() > 0; }, [this] { ExportExecute(); }, true, true);
    const struct
    {
        const char16_t *action, *hint;
    } hints[] = {{u"actEdit", u"DBマッピング修正画面を開きます。"},
                 {u"actAdd", u"DBマッピングを追加します。"},
                 {u"actDelete", u"選択中のDBマッピングを削除します。"}};
    for (const auto &h : hints)
        if (QAction *a = Command(QString::fromUtf16(h.action)))
            a->setStatusTip(QString::fromUtf16(h.hint));
    UpdateActions();
}

void TfrmDBMappingList::ShowWindow(TkrModelHost *AOwner, TkrDBMapping *ADBMapping)
{
    TfrmDBMappingList f(AOwner);
    f.Execute([&f, ADBMapping] {
        // A null mapping, or one without a row, gives a negative row, and the selection is left as
        // it is.
        const int row = ADBMapping ? f.Rows()->RowOf(ADBMapping) : -1;
        if (row >= 0) {
            f.SelectOnly(row);
            f.List()->scrollTo(f.Rows()->index(row, 0), QAbstractItemView::PositionAtTop);
        }
    });
}

void TfrmDBMappingList::OpenObject(void *object)
{
    TfrmDBMapping::ShowWindow(Owner(), static_cast<TkrDBMapping *>(object));
}

void TfrmDBMappingList::AddObject()
{
    // Null makes the editor start with empty fields and its delete command disabled.
    TfrmDBMapping::ShowWindow(Owner(), nullptr);
}

QString TfrmDBMappingList::DeleteKind() const
{
    return u"DBマッピング"_s;
}

void TfrmDBMappingList::ImportExecute()
{
    // The tree is rebuilt and the list refilled whatever the file held.
    defforms::ImportCommand(this, Owner(), TkrDefFamily::DBMapping);
    Refill();
}

void TfrmDBMappingList::ExportExecute()
{
    // Repeats the command's own condition, because this method is public and can be called without
    // the command.
    if (Rows()->Count() > 0)
        defforms::ExportCommand(this, Owner(), TkrDefFamily::DBMapping);
}

void TfrmDBMappingList::FreeObjects(const QList<void *> &objects)
{
    // One batch covers the whole selection rather than one per mapping. In the loop the release
    // needs the mapping's ID, so the delete comes last.
    const TkrModelBatch batch(Model());
    for (void *o : objects) {
        auto *m = static_cast<TkrDBMapping *>(o);
        // Its users drop the mapping first.
        ReleaseDBMapping(*Model(), m->ID());
        delete m;
    }
    Owner()->Model()->SetModified(true);
}
