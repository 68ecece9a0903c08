/*
 * Fills spreadsheet forms with the values of a data model and saves them as workbooks.
 * TkrReportOutput::Exec reads the definition and goes on to RunDocuments, which fills a sheet per
 * object through TDocuments, or to ExecObjectList, which fills a sheet per kind through FillList.
 * Both share what TRun offers: Prepare checks folder and form before output starts, and Finish
 * builds the message from the counts. A sheet is filled in a fixed order: repeat the form's block,
 * put the values while TkrRowFit notes the texts, size the rows, set the print area. Errors travel
 * as EkrError and end up in the result.
 */
#include "report/reportexec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <memory>
#include <type_traits>

#include "common/krenv.h"
#include "common/krmisc.h"
#include "common/kroption.h"
#include "common/krutils.h"
#include "model/dbmapping.h"
#include "model/definition.h"
#include "model/domain.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/source.h"
#include "model/trigger.h"
#include "model/view.h"
#include "platform/abort.h"
#include "platform/workbook.h"
#include "report/relationfacts.h"
#include "report/reportvalues.h"

using namespace Qt::StringLiterals;

namespace {

// The longest full path in UTF-16 units, folder and extension included. ReportOutputPath shortens
// the base name to keep to it and leaves the folder as it is.
constexpr int kPathLimit = 218;
// The longest file name in UTF-8 bytes, extension included. It is a limit of its own because a
// common kanji is one UTF-16 unit but three bytes.
constexpr int kNameBytes = 255;
// The form's columns a body block copy carries.
constexpr int kBlockColumns = 255;

// The extension of the workbooks written; the settled one, else ".xlsx".
QString ExcelExt()
{
    return gExcelExt.isEmpty() ? u".xlsx"_s : gExcelExt;
}

// An empty folder stays empty: a slash alone would name the root of the file system.
QString WithSlash(const QString &folder)
{
    return folder.isEmpty() || folder.endsWith(u'/') ? folder : folder + u'/';
}

// Cuts s to at most n UTF-16 units without splitting a surrogate pair: when the last unit kept
// would be the first half of a pair, the cut moves one unit to the left. A limit of zero or less,
// as a very long folder can leave, gives an empty text.
QString ExecCutUnits(const QString &s, qsizetype n)
{
    if (n <= 0)
        return {};
    if (s.size() <= n)
        return s;
    if (s.at(n - 1).isHighSurrogate())
        --n;
    return s.left(n);
}

// One body record: its position and the values of its items.
struct TRecord
{
    int Position = 0;
    std::function<QVariant(TkrRepData)> Value;
};

// The measures of the form's body, derived from the cells of a definition. A record covers
// RecordRows rows and a block BlockRows rows. Columns is the rightmost column used; the print area
// and the rows copied for the second body reach that far.
struct TLayout
{
    int RecordRows = 1;
    int Columns = 1;
    int BlockRows = 1;
};

// No measure falls below 1, even for a definition without cells. Body cell rows count from the top
// of the record, so the largest one is the record's height: with cells in rows 1 and 2 and a
// BodyCount of 20, RecordRows is 2 and BlockRows 40. Header rows are positions on the sheet, so
// header cells add to the columns alone.
TLayout LayoutOf(const TkrReportDefinition &def)
{
    TLayout l;
    for (const QList<TkrReportCell> *cells : {&def.BodyCells, &def.Body2Cells})
        for (const TkrReportCell &c : *cells) {
            l.RecordRows = std::max(l.RecordRows, c.Row);
            l.Columns = std::max(l.Columns, c.Col);
        }
    for (const TkrReportCell &c : def.HeaderCells)
        l.Columns = std::max(l.Columns, c.Col);
    l.BlockRows = std::max(1, def.BodyCount) * l.RecordRows;
    return l;
}

// Copies the pointers, so the model's own order stays as it is. cmp is three-way, negative when a
// comes before b, and objects that compare equal keep the order of the list.
template <class T> QList<T *> Sorted(const TkrTypedList<T> &list, const std::function<int(const T *, const T *)> &cmp)
{
    QList<T *> out;
    out.reserve(list.Count());
    for (T *o : list)
        out << o;
    std::stable_sort(out.begin(), out.end(), [&](const T *a, const T *b) { return cmp(a, b) < 0; });
    return out;
}

// Whether an index has something to show: columns, or a function definition in their place.
// RowCount and the index records must go by the same test, or blocks would be prepared for rows
// that are not written.
bool ListedIndex(const TkrIndex *x)
{
    return x->Columns().Count() > 0 || x->FuncIdx();
}

// Taken once per entity and handed to AttrItemValue with its attributes; the attribute rows of a
// domain's document pass 0 instead.
int MemoryFlag(const TkrEntityInstance *e)
{
    return e->InMemory().UsedCol() ? 1 : 0;
}

QString KindCaption(TkrObjectKind kind)
{
    switch (kind) {
    case okDomain: return u"ドメイン"_s;
    case okEntity: return u"エンティティ"_s;
    case okIndex: return u"インデックス"_s;
    case okView: return u"ビュー"_s;
    case okCodeDefine: return u"コード定義"_s;
    case okAttribute: return u"属性"_s;
    case okDefault: return u"デフォルト"_s;
    case okRule: return u"ルール"_s;
    case okRelation: return u"リレーションシップ"_s;
    case okTrigger: return u"トリガー"_s;
    case okSource: return u"ストアド"_s;
    default: return u"オブジェクト"_s;
    }
}

// The name used in messages, progress calls and sheet names. Kind() decides the cast, so an object
// must be of the class its kind stands for. An attribute is named with its entity, as in
// Order.Amount, when it has one; a kind not listed here gives an empty name.
QString ObjectName(const TkrModelObject *o)
{
    switch (o->Kind()) {
    case okDomain: return static_cast<const TkrDomain *>(o)->Name();
    case okEntity: return static_cast<const TkrEntityInstance *>(o)->Name();
    case okIndex: return static_cast<const TkrIndex *>(o)->Name();
    case okView: return static_cast<const TkrViewInstance *>(o)->Name();
    case okCodeDefine: return static_cast<const TkrCodeDefine *>(o)->Name();
    case okAttribute: {
        const auto *a = static_cast<const TkrAttribute *>(o);
        return (a->Entity() ? a->Entity()->Name() + u"."_s : QString()) + a->Name();
    }
    case okDefault: return static_cast<const TkrDefault *>(o)->Name();
    case okRule: return static_cast<const TkrRule *>(o)->Name();
    case okTrigger: return static_cast<const TkrTrigger *>(o)->Name();
    case okSource: return static_cast<const TkrSource *>(o)->Name();
    case okRelation: return RelationFacts(o).PhysicalName;
    default: return {};
    }
}

QString PassedOverLine(const TkrModelObject *o, const QString &why)
{
    return u"%1「%2」: %3"_s.arg(KindCaption(o->Kind()), ObjectName(o), why);
}

// okOther stands for a report kind without an object kind of its own, such as rtModel.
// RunDocuments tests for it separately, so that an object whose kind is okOther itself is not
// taken for a match.
TkrObjectKind KindOfReport(TkrRepData report)
{
    switch (report) {
    case rtDomain: return okDomain;
    case rtEntity: return okEntity;
    case rtIndex: return okIndex;
    case rtView: return okView;
    case rtCodeDefine: return okCodeDefine;
    default: return okOther;
    }
}

// The file name of an object's workbook, before it is made valid.
QString DocumentName(const QString &report, const TkrModelObject *o)
{
    // Entities and views carry both names: report name List, table ORDERS and entity Order give
    // ListORDERS(Order). Other kinds add the result of ObjectName straight to the report name.
    switch (o->Kind()) {
    case okEntity: {
        const auto *e = static_cast<const TkrEntityInstance *>(o);
        return report + e->PhysicalName() + u"("_s + e->Name() + u")"_s;
    }
    case okView: {
        const auto *v = static_cast<const TkrViewInstance *>(o);
        return report + v->PhysicalName() + u"("_s + v->Name() + u")"_s;
    }
    default: return report + ObjectName(o);
    }
}

// The text of a trigger's or stored program's first DDL line.
QString FirstLine(const QStringList &ddl)
{
    // The loop returns in its first pass, so the first list element alone is looked at. It is cut
    // at its line feed, and a carriage return left at the end goes too, so a text with Windows
    // line ends gives the same result.
    for (const QString &l : ddl) {
        QString s = l;
        const qsizetype cut = s.indexOf(u'\n');
        if (cut >= 0)
            s.truncate(cut);
        if (s.endsWith(u'\r'))
            s.chop(1);
        return s;
    }
    return {};
}

QString DBMappingNameOf(const TkrModelInstance *model, qint64 id)
{
    // Id 0 is taken as no mapping, and an object list may run without a model. Both give an empty
    // name, as does an id the model does not find.
    if (!model || id == 0)
        return {};
    const TkrDBMapping *m = model->DBMappings().FindID(id);
    return m ? m->Name() : QString();
}

// The texts written into a sheet, so that once it is full each row can be
// made as tall as its wrapped texts need: spreadsheet programs keep the
// height a row has and never fit a merged cell, so a text of several lines
// would print its first line alone.
class TkrRowFit
{
public:
    // Keeps the text for the next call of Size. A cell noted twice is measured by its later text,
    // and an empty text is left out since it needs no height.
    void Note(int row, int col, const QString &text)
    {
        if (text.isEmpty())
            return;
        texts[{row, col}] = text;
    }

    // Sizes the rows; a text taller than a row can be goes on in rows below
    // lastRow, after an empty one (readers of the sheet stop there), each
    // under a copy of the cell and its label. The last row used.
    int Apply(TkrWorksheet *sheet, int lastRow)
    {
        Size(sheet);
        return Spill(sheet, lastRow);
    }

    // Sizes the rows of the texts noted since the last call; what is taller
    // than a row can be waits for Spill.
    void Size(TkrWorksheet *sheet)
    {
        if (texts.isEmpty())
            return;
        // Merged ranges are looked up by their top left cell, where the value stands. A cell that
        // begins no merged range is treated as a range of one cell.
        QHash<std::pair<int, int>, TkrCellRange> mergedAt;
        for (const TkrCellRange &m : sheet->MergedCells())
            mergedAt.insert({m.Top, m.Left}, m);
        QMap<int, double> need;
        for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
            const auto [row, col] = it.key();
            const TkrWorksheet::TCellLook look = sheet->Look(row, col);
            const TkrCellRange range = mergedAt.value({row, col}, TkrCellRange{row, col, row, col});
            // A merged cell over several rows shares its height among them.
            if (range.Rows() > 1)
                continue;
            const QStringList lines = it.value().split(u'\n');
            // A single line that does not wrap cannot need more height. Line feeds in a text still
            // count without wrapping, one visual line each.
            if (!look.Wrap && lines.size() == 1)
                continue;
            double px = 0;
            // A column is taken as 7 pixels per unit of width and 5 more. A cell merged over two
            // columns of width 10 has 2 * 75 = 150 pixels, and 144 after the margin of 6. The
            // floor of 8 keeps the divisor in VisualLines well above zero when columns are hidden
            // or very narrow.
            for (int c = range.Left; c <= range.Right; ++c)
                px += sheet->ColumnWidth(c) * 7 + 5;
            px = std::max(8.0, px - 6);
            const double lineHeight = look.FontPoints * 1.5;
            const double room = TkrWorksheet::kMaxRowHeight - kRowPadding;
            double height = 0;
            int visual = 0;
            qsizetype shown = 0;
            for (; shown < lines.size(); ++shown) {
                const int n = look.Wrap ? VisualLines(lines[shown], look.FontPoints, px) : 1;
                // The first line is taken even when it alone is too tall; its height is capped
                // below. Otherwise the text stops before the first line that does not fit, and the
                // lines from there on go into over.
                if (height + n * lineHeight > room && shown > 0)
                    break;
                height += n * lineHeight;
                visual += n;
            }
            // One line fits the row as the form has it.
            if (visual > 1)
                need[row] = std::max(need.value(row), std::min(height + kRowPadding, TkrWorksheet::kMaxRowHeight));
            if (shown < lines.size())
                over << TOver{range, lines.mid(shown)};
        }
        // Rows can only grow here: one that the form has made taller keeps its height, and a need
        // within kPlainRow changes nothing. When several texts share a row, the tallest has
        // decided the need.
        for (auto it = need.cbegin(); it != need.cend(); ++it)
            if (it.value() > std::max(sheet->RowHeight(it.key()), kPlainRow))
                sheet->SetRowHeight(it.key(), std::ceil(it.value()));
        // The columns outlive the texts because Spill needs them later to tell written texts from
        // the form's labels. Clearing the texts lets Size be called again for rows added since,
        // without measuring the old ones twice.
        for (auto it = texts.cbegin(); it != texts.cend(); ++it)
            labels[it.key().first].insert(it.key().second);
        texts.clear();
    }

    // A row sized and moved to another place: its rest goes on from there.
    void Moved(int from, int to)
    {
        // Rests and labels are kept by row number, so both must follow when SecondBody shifts a
        // row down to make place for a heading. Otherwise Spill would copy the heading that now
        // stands in the old row.
        for (TOver &o : over)
            if (o.range.Top == from) {
                o.range.Bottom += to - from;
                o.range.Top = to;
            }
        if (labels.contains(from))
            labels.insert(to, labels.take(from));
    }

    // The rests of the texts sized, in rows below lastRow. The last row used.
    int Spill(TkrWorksheet *sheet, int lastRow)
    {
        Size(sheet);
        // The first row written is lastRow + 2, because row is raised before each use: with a last
        // row of 40 the first rest goes into row 42 and row 41 stays empty. Further rests follow
        // without a gap.
        int row = lastRow + 1;
        for (const TOver &o : std::as_const(over)) {
            const TkrWorksheet::TCellLook look = sheet->Look(o.range.Top, o.range.Left);
            double px = 0;
            for (int c = o.range.Left; c <= o.range.Right; ++c)
                px += sheet->ColumnWidth(c) * 7 + 5;
            px = std::max(8.0, px - 6);
            const double lineHeight = look.FontPoints * 1.5;
            qsizetype from = 0;
            while (from < o.rest.size()) {
                double height = 0;
                qsizetype to = from;
                // Takes as many lines as one row can hold, but at least one, so from advances with
                // each pass and the outer loop ends.
                for (; to < o.rest.size(); ++to) {
                    const double h = VisualLines(o.rest[to], look.FontPoints, px) * lineHeight;
                    if (height + h > TkrWorksheet::kMaxRowHeight - kRowPadding && to > from)
                        break;
                    height += h;
                }
                ++row;
                if (row > TkrWorksheet::kMaxRows)
                    throw EkrError(u"出力する行数がシートの行数を超えます。"_s);
                // The row of the cell from its first column: its label comes along.
                sheet->CopyRange({o.range.Top, 1, o.range.Top, o.range.Right}, row, 1);
                // The copied row brings the record's texts along with the form's labels. The cells
                // whose texts were noted are emptied, so the label stays and the texts do not
                // print a second time.
                for (int c = 1; c <= o.range.Right; ++c)
                    if (labels.value(o.range.Top).contains(c))
                        sheet->SetValue(row, c, QVariant());
                sheet->SetValue(row, o.range.Left, o.rest.mid(from, to - from).join(u'\n'));
                sheet->SetRowHeight(row, std::ceil(std::min(height + kRowPadding, TkrWorksheet::kMaxRowHeight)));
                from = to;
            }
        }
        // Without rests the caller's last row stands, and the empty row is not counted.
        const int used = over.isEmpty() ? lastRow : row;
        over.clear();
        return used;
    }

private:
    static constexpr double kRowPadding = 4;
    static constexpr double kPlainRow = 15;

    // The lines of a text that its row could not hold, with the cell they came from. The range
    // follows the row through Moved.
    struct TOver
    {
        TkrCellRange range;
        QStringList rest;
    };
    QList<TOver> over;
    QHash<int, QSet<int>> labels; // by row, the columns of the texts sized: a rest leaves them out

    // The lines a text takes in a wrapped cell of px pixels, counted
    // generously: a line cut short costs more than a row a little tall.
    static int VisualLines(const QString &line, double points, double px)
    {
        // The width is estimated in ems: 1 for East Asian letters, 0.75 for capitals and a few
        // wide signs, 0.6 for the rest. Points become pixels at 96 per inch, and a tenth is added.
        // 30 kanji at 11 points take 30 * 11 * 96 / 72 * 1.1 = 484 pixels, so a cell of 200 pixels
        // needs 3 lines. An empty line still counts as 1.
        double ems = 0;
        for (const QChar ch : line) {
            const char16_t u = ch.unicode();
            if (u >= 0x2E80 || (u >= 0x1100 && u <= 0x115F))
                ems += 1.0;
            else if ((u >= u'A' && u <= u'Z') || u == u'm' || u == u'w' || u == u'@' || u == u'%')
                ems += 0.75;
            else
                ems += 0.6;
        }
        const double width = ems * points * 96 / 72 * 1.1;
        return std::max(1, int(std::ceil(width / px)));
    }

    QMap<std::pair<int, int>, QString> texts;
};

// Where the printed pages of a sheet begin, its rows laid one after the
// other from the print area's top: a page takes rows while they fit under
// the rows every page repeats. Each page is filled short of what the paper
// holds, so that the program printing it never breaks a page before these.
class TkrPager
{
public:
    explicit TkrPager(TkrWorksheet *sheet)
        : sheet(sheet)
        , page(sheet->PrintedPage())
    {
        const QList<TkrCellRange> area = sheet->PrintArea();
        // Laying starts at the top of the first print range, or at row 1 when the sheet has none.
        // On the first page used begins at 0, since repeated rows inside the area are laid there
        // as ordinary rows; later pages begin with the height of titles already used.
        next = area.isEmpty() ? 1 : area.first().Top;
        const auto [first, last] = sheet->PrintTitleRows();
        // A first title row below 1 is read as no repeated rows, and the loop does not run.
        for (int r = std::max(first, 1); first >= 1 && r <= last; ++r)
            titles += Height(r);
        room = page.Room * kFill;
    }

    // The height the row prints at: its own, or the sheet's default.
    double Height(int row) const
    {
        const double h = sheet->RowHeight(row);
        return h > 0 ? h : page.DefaultRowHeight;
    }
    // Lays the rows up to last.
    void Lay(int last)
    {
        // next moves along, so a later call goes on where this one stopped and no row is counted
        // twice. The heights of the rows must be final before they are laid, as a change
        // afterwards would not move the breaks.
        for (; next <= last; ++next)
            Take(next, Height(next));
    }
    // Lays the rows up to last on one page, a new one if they do not fit
    // on this.
    void LayTogether(int last)
    {
        // The break goes before the first of the rows, not between them. With 60 points left and
        // rows of 20 and 50, the 70 together begin a new page although the first row alone would
        // fit. Rows too tall for one page together are still split by Lay.
        double h = 0;
        for (int r = next; r <= last; ++r)
            h += Height(r);
        if (!fresh && used + h > room)
            BreakBefore(next);
        Lay(last);
    }
    // Whether the row, the next to be laid, fits on the page begun.
    bool Fits(int row) const { return fresh || used + Height(row) <= room; }
    // A new page begins with the row, the next to be laid.
    void BreakBefore(int row)
    {
        breaks << row;
        // The new page starts with the repeated rows already on it. fresh lets the next row stay
        // whatever its height, because one more break would only leave a page without rows of its
        // own.
        used = titles;
        fresh = true;
    }
    const QList<int> &Breaks() const { return breaks; }

private:
    static constexpr double kFill = 0.9;

    void Take(int row, double h)
    {
        if (!fresh && used + h > room)
            BreakBefore(row);
        used += h;
        fresh = false;
    }

    TkrWorksheet *sheet;
    TkrWorksheet::TPrintedPage page;
    double titles = 0, used = 0, room = 0;
    bool fresh = true;
    int next = 1;
    QList<int> breaks;
};

// Texts pass through CellSafeText and are noted in that form, so the height is measured from what
// the cell was given. Other values go in with their own type and are not noted, so they have no
// effect on the row's height.
void Put(TkrWorksheet *sheet, int row, int col, const QVariant &value, TkrRowFit *fit = nullptr)
{
    if (value.typeId() == QMetaType::QString) {
        const QString text = CellSafeText(value.toString());
        sheet->SetValue(row, col, text);
        if (fit)
            fit->Note(row, col, text);
    } else {
        sheet->SetValue(row, col, value);
    }
}

// True when a form holds no value from row on: its print area may then end
// with what was written, and its empty rows print no pages of their own.
bool NothingBelowBlock(const TkrWorksheet *sheet, int row)
{
    // Values are what counts here, not borders or colours. The check must run before the sheet is
    // filled, since written values and copied blocks would answer it with false.
    const TkrCellRange used = sheet->UsedRange();
    for (; row <= used.Bottom; ++row)
        for (int col = used.Left; col <= used.Right; ++col)
            if (sheet->Value(row, col).isValid())
                return false;
    return true;
}

// Repeats the form's first body block below itself until blocks blocks stand.
void RepeatBlocks(TkrWorksheet *sheet, int top, int blockRows, int blocks)
{
    // Computed in 64 bits, so a large count cannot overflow before it is compared. With top 5,
    // blocks of 20 rows and 3 blocks the last row is 64, and the copies go to rows 25 and 45. For
    // 0 or 1 blocks nothing is copied.
    if (qint64(top) + qint64(blocks) * blockRows - 1 > TkrWorksheet::kMaxRows)
        throw EkrError(u"出力する行数がシートの行数を超えます。"_s);
    const TkrCellRange first{top, 1, top + blockRows - 1, kBlockColumns};
    for (int k = 1; k < blocks; ++k)
        sheet->CopyRange(first, top + k * blockRows, 1);
}

// What one run shares between the object documents and the object lists:
// the form read once, the output folder, the names used, the result.
class TRun
{
public:
    // Keeps references to the request and the definition, so both must outlive the run. The
    // request's output type wins over the definition's when it is 0 or more, and its report folder
    // over the one in gOption when it is not empty. Output type 0 means a workbook for each
    // document, any other value one workbook for all.
    TRun(const TkrReportExecRequest &r, const TkrReportDefinition &d) : req(r), def(d)
    {
        folder = WithSlash(r.SavePath);
        reportFolder = WithSlash(r.ReportFolder.isEmpty() ? gOption.ReportFolder : r.ReportFolder);
        outputType = r.OutputType >= 0 ? r.OutputType : d.OutputType;
    }

    const TkrReportExecRequest &req;
    const TkrReportDefinition &def;
    TkrReportExecResult result;
    QString folder;
    QString reportFolder;
    int outputType = 0;

    // False with the failure set when the folder cannot take the output or
    // the form cannot be read.
    bool Prepare()
    {
        const QFileInfo info(folder);
        if (req.SavePath.trimmed().isEmpty())
            return Fail(u"出力先フォルダが指定されていません。"_s);
        // A missing folder is created together with its parents. Something else of that name
        // standing in the way is a failure, as is a folder that cannot be made.
        if ((info.exists() && !info.isDir()) || (!info.exists() && !QDir().mkpath(folder)))
            return Fail(u"出力先フォルダ %1 を作成できません。"_s.arg(QDir::toNativeSeparators(folder)));
        if (!QFileInfo(folder).isWritable())
            return Fail(u"出力先フォルダ %1 に書き込めません。"_s.arg(QDir::toNativeSeparators(folder)));
        const TkrReportForm form = ResolveReportForm(def.Xls, reportFolder, ExcelExt());
        if (form.Path.isEmpty()) {
            // The wording of the warning decides between two outcomes: with this phrase in it the
            // run fails, while another warning is reported and the run goes on with an empty
            // workbook. The phrase must therefore stay in step with the texts of
            // ResolveReportForm.
            if (form.Warning.contains(u"読み込めない"_s))
                return Fail(form.Warning);
            if (!form.Warning.isEmpty())
                result.PassedOver << form.Warning + u" 空のブックに出力しました。"_s;
            return true;
        }
        QFile f(form.Path);
        if (!f.open(QIODevice::ReadOnly))
            return Fail(u"フォームファイル %1 を読み込めません。%2"_s.arg(QDir::toNativeSeparators(form.Path),
                                                                  f.errorString()));
        formBytes = f.readAll();
        formPath = form.Path;
        try {
            // Read once here, so that a form that is no workbook fails before
            // anything is written.
            TkrWorkbook::OpenBytes(formBytes);
        } catch (const EkrError &e) {
            return Fail(u"フォームファイル %1 はブックとして読み込めません。\n%2"_s.arg(
                QDir::toNativeSeparators(form.Path), e.message()));
        }
        return true;
    }

    std::unique_ptr<TkrWorkbook> NewBook() const
    {
        // Each workbook starts from the bytes read in Prepare, so a form file changed or removed
        // during the run makes no difference. No bytes means that no form was found.
        return formBytes.isEmpty() ? TkrWorkbook::Add() : TkrWorkbook::OpenBytes(formBytes);
    }

    // A name not yet written in this run: a second object of the same name
    // gets a number, so no document replaces another of the same run.
    QString OutputPath(const QString &name)
    {
        const QString valid = ValidFileName(name + ExcelExt());
        QString path = ReportOutputPath(folder, valid);
        const QString base = valid.left(valid.size() - ExcelExt().size());
        for (int n = 2; used.contains(path); ++n)
            path = ReportOutputPath(folder, base + u"(%1)"_s.arg(n) + ExcelExt());
        used.insert(path);
        return path;
    }

    void Save(TkrWorkbook &book, const QString &path)
    {
        // The path is added after SaveAs has returned, so a save that throws leaves no entry in
        // Files.
        book.SaveAs(path);
        result.Files << path;
    }

    bool StopAsked() const { return req.StopRequested && req.StopRequested(); }

    void Progress(const QString &name) const
    {
        if (req.Progress)
            req.Progress(result.Written, result.Total, name);
    }

    // Returns false so that Prepare can record a failure and leave in one statement. The reason
    // waits in failure until Finish puts it into the message.
    bool Fail(const QString &why)
    {
        result.Outcome = TkrReportExecResult::Failed;
        failure = why;
        return false;
    }

    // The message for the user; the output folder is remembered unless the
    // run failed.
    TkrReportExecResult Finish()
    {
        // The counts are read here, so Written, Total and PassedOver must be settled before the
        // call. The plain completion text appears when nothing was passed over; otherwise the
        // message lists the lines one below the other.
        const QString count = u"%1 件中 %2 件を出力しました。"_s.arg(result.Total).arg(result.Written);
        QStringList lines;
        switch (result.Outcome) {
        case TkrReportExecResult::Completed:
            if (result.PassedOver.isEmpty()) {
                result.Message = ReportCompletedText();
                break;
            }
            lines << u"レポート出力を終了しましたが、次の %1 件は出力されていません。"_s.arg(result.PassedOver.size())
                  << result.PassedOver << count;
            result.Message = lines.join(u'\n');
            break;
        case TkrReportExecResult::Stopped:
            lines << ReportStoppedText() << count;
            if (!result.PassedOver.isEmpty())
                lines << u"出力されていないもの:"_s << result.PassedOver;
            result.Message = lines.join(u'\n');
            break;
        case TkrReportExecResult::Failed:
            lines << u"レポートを出力できませんでした。"_s << failure;
            if (result.Total > 0)
                lines << count;
            if (!result.PassedOver.isEmpty())
                lines << u"出力されていないもの:"_s << result.PassedOver;
            result.Message = lines.join(u'\n');
            break;
        }
        if (result.Outcome != TkrReportExecResult::Failed)
            gOption.ERDFolder = folder;
        return result;
    }

    // The sheets of one workbook for count objects: the form's active sheet
    // and copies of it in front of it, in order; the form's other sheets (a
    // cover, lists) stay where they are.
    static QList<TkrWorksheet *> FormCopies(TkrWorkbook &book, int count)
    {
        // The copies are made before a sheet is filled, so each starts from the untouched form.
        // For 3 objects two copies go in front and the form itself becomes the third sheet, which
        // puts the list in the order of the objects. The form is returned in any case, so callers
        // ask for at least one sheet.
        TkrWorksheet *form = book.ActiveSheet();
        QList<TkrWorksheet *> sheets;
        for (int i = 1; i < count; ++i)
            sheets << form->Copy(form);
        sheets << form;
        return sheets;
    }

    // Names a sheet, numbering it when the name is refused (taken, also in
    // another letter case, or not a name a sheet can have).
    static void NameSheet(TkrWorksheet *sheet, const QString &name, int position)
    {
        // A sheet name can have 31 characters at most. When Orders is refused at position 2, the
        // next attempts are Orders2, Orders2_1, Orders2_2 and so on. The base is cut to make room
        // for the number, so the number itself is not lost. A refusal is learned from the
        // exception that SetName throws.
        const QString first = ValidFileName(ExecCutUnits(name, 31));
        try {
            sheet->SetName(first);
            return;
        } catch (const EkrError &) {
        }
        for (int n = 0; n < 100000; ++n) {
            const QString number = n == 0 ? QString::number(position) : u"%1_%2"_s.arg(position).arg(n);
            try {
                sheet->SetName(ExecCutUnits(first, 31 - number.size()) + number);
                return;
            } catch (const EkrError &) {
            }
        }
        throw EkrError(u"シート名 %1 を付けられません。"_s.arg(name));
    }

    // After a stop: the sheets prepared for objects not written go, so the
    // workbook holds exactly what was written.
    static void DropUnwritten(const QList<TkrWorksheet *> &sheets, int written)
    {
        // The list ends with the form's own sheet, so after a stop that one goes as well. The
        // callers come here with at least one written sheet or with an empty list, so the workbook
        // keeps a sheet.
        for (int i = sheets.size() - 1; i >= written; --i)
            sheets.at(i)->Delete();
    }

    // Stays empty when there is no form; NewBook goes by that.
    QByteArray formBytes;
    QString formPath;
    // The paths handed out in this run, entered before the file is written.
    QSet<QString> used;
    QString failure;
};

// --- Definition documents ---------------------------------------------------

class TDocuments
{
public:
    // One instance serves the whole run, since layout and selection hold for all its documents.
    // The selection is filled for a model report alone, where the chosen objects become body rows;
    // for other report kinds they are the documents themselves, and Selected is not asked.
    TDocuments(TRun &run) : r(run), def(run.def), layout(LayoutOf(run.def)), model(run.req.Model)
    {
        if (def.Header == rtModel)
            for (const TkrModelObject *o : run.req.Objects)
                selection.insert(o);
    }

    TRun &r;
    const TkrReportDefinition &def;
    const TLayout layout;
    const TkrModelInstance *model;
    QSet<const TkrModelObject *> selection;
    QSet<const TkrModelObject *> listed; // model report: what a body row took

    bool Selected(const TkrModelObject *o) const { return selection.contains(o); }

    // How many body rows to prepare, asked before the records are built. The number can be higher
    // than that of the records: an entity's columns left out by ColOutputType still count, and a
    // model report counts its whole selection although the body takes one kind. With 10 attributes
    // of which 2 are left out, blocks are made for 10 rows and 8 are filled.
    int RowCount(const TkrModelObject *o) const
    {
        const TkrRepData body = def.Body;
        switch (def.Header) {
        case rtModel: return int(selection.size());
        case rtDomain: {
            // The notify list can hold objects of other kinds, so attributes alone are counted, by
            // the same test that Records uses.
            int n = 0;
            if (body == rtAttr)
                for (const TkrModelObject *u : o->NotifyList().Items())
                    n += u->Kind() == okAttribute;
            return n;
        }
        case rtEntity: {
            const auto *e = static_cast<const TkrEntityInstance *>(o);
            int n = 0;
            switch (body) {
            case rtAttr: return int(e->Attributes().Count());
            case rtIndex:
                for (const TkrIndex *x : e->Indexes())
                    n += ListedIndex(x);
                return n;
            case rtIndexColumn:
                for (const TkrIndex *x : e->Indexes())
                    n += int(x->Columns().Count());
                return n;
            case rtEntityRule: return int(e->Rules().Count());
            default: return 0;
            }
        }
        case rtIndex: return body == rtIndexColumn ? int(static_cast<const TkrIndex *>(o)->Columns().Count()) : 0;
        case rtView: {
            const auto *v = static_cast<const TkrViewInstance *>(o);
            return body == rtViewTable ? int(v->Tables().Count()) : body == rtViewColumn ? int(v->Columns().Count()) : 0;
        }
        case rtCodeDefine: return int(static_cast<const TkrCodeDefine *>(o)->CodeList().size());
        default: return 0;
        }
    }

    // A record holds no values but a function that gives the value of an item when Fill asks for
    // it. The functions capture plain pointers into the model, so the records must be used while
    // the model's objects still stand; Fill drops them when it returns.
    QList<TRecord> Records(const TkrModelObject *o)
    {
        QList<TRecord> out;
        const TkrRepData body = def.Body;
        const bool logical = r.req.SortLogical;
        const TkrModelInstance *m = model;
        switch (def.Header) {
        case rtModel: ModelRecords(out, logical); break;
        case rtDomain:
            if (body == rtAttr) {
                int n = 0;
                for (TkrModelObject *u : o->NotifyList().Items())
                    if (u->Kind() == okAttribute) {
                        const auto *a = static_cast<const TkrAttribute *>(u);
                        out << TRecord{n, [a, n, m](TkrRepData i) { return AttrItemValue(a, n, i, m, 0); }};
                        ++n;
                    }
            }
            break;
        case rtEntity: EntityRecords(out, static_cast<const TkrEntityInstance *>(o)); break;
        case rtIndex:
            if (body == rtIndexColumn) {
                const auto *x = static_cast<const TkrIndex *>(o);
                int n = 0;
                for (const TkrAttribute *a : x->Columns()) {
                    out << TRecord{n, [a, x, n, m](TkrRepData i) { return IndexColumnItemValue(a, x, n, i, m); }};
                    ++n;
                }
            }
            break;
        case rtView: {
            const auto *v = static_cast<const TkrViewInstance *>(o);
            if (body == rtViewTable)
                for (int n = 0; n < v->Tables().Count(); ++n)
                    out << TRecord{n, [v, n, m](TkrRepData i) { return ViewTableItemValue(v, n, i, m); }};
            if (body == rtViewColumn)
                for (int n = 0; n < v->Columns().Count(); ++n)
                    out << TRecord{n, [v, n, m](TkrRepData i) { return ViewColumnItemValue(v, n, i, m); }};
            break;
        }
        case rtCodeDefine: {
            const auto *c = static_cast<const TkrCodeDefine *>(o);
            for (int n = 0; n < c->CodeList().size(); ++n)
                out << TRecord{n, [c, n](TkrRepData i) { return CodeItemValue(c, n, i); }};
            break;
        }
        default: break;
        }
        return out;
    }

    void EntityRecords(QList<TRecord> &out, const TkrEntityInstance *e) const
    {
        const TkrModelInstance *m = model;
        switch (def.Body) {
        case rtAttr: {
            const int flag = MemoryFlag(e);
            for (int n = 0; n < e->Attributes().Count(); ++n) {
                const TkrAttribute *a = e->Attributes()[n];
                // A ColOutputType of 1 leaves out the stPhysical columns, 2 the stLogical ones,
                // and another value keeps both. n stays the position in the full list, so of three
                // attributes with the second left out the others have 0 and 2.
                if ((def.ColOutputType == 1 && a->ColumnType() == stPhysical) ||
                    (def.ColOutputType == 2 && a->ColumnType() == stLogical))
                    continue;
                out << TRecord{n, [a, n, m, flag](TkrRepData i) { return AttrItemValue(a, n, i, m, flag); }};
            }
            break;
        }
        case rtIndex:
            for (int n = 0; n < e->Indexes().Count(); ++n) {
                const TkrIndex *x = e->Indexes()[n];
                if (ListedIndex(x))
                    out << TRecord{n, [x, n, m](TkrRepData i) { return IndexItemValue(x, n, i, m); }};
            }
            break;
        case rtIndexColumn:
            for (int n = 0; n < e->Indexes().Count(); ++n) {
                const TkrIndex *x = e->Indexes()[n];
                // Here n is the position of the index, shared by its columns. In the document of a
                // single index n counts the columns instead.
                for (const TkrAttribute *a : x->Columns())
                    out << TRecord{n, [a, x, n, m](TkrRepData i) { return IndexColumnItemValue(a, x, n, i, m); }};
            }
            break;
        case rtEntityRule:
            for (int n = 0; n < e->Rules().Count(); ++n)
                out << TRecord{n, [e, n](TkrRepData i) { return EntityRuleItemValue(e, n, i); }};
            break;
        default: break;
        }
    }

    void ModelRecords(QList<TRecord> &out, bool logical)
    {
        const TkrModelInstance *m = model;
        // Each object that gets a row is entered in listed. RunDocuments counts these as written
        // and reports the others as passed over, so a new body kind must add its records through
        // take as well.
        const auto take = [&](const TkrModelObject *o, int n, std::function<QVariant(TkrRepData)> f) {
            listed.insert(o);
            out << TRecord{n, std::move(f)};
        };
        const auto entities = [&] {
            return Sorted<TkrEntityInstance>(m->Entities(), [logical](const TkrEntityInstance *a, const TkrEntityInstance *b) {
                return CompareEntityName(a, b, logical);
            });
        };
        // The objects of a model list in the document's order, those chosen.
        const auto sorted = [&](const auto &source, auto cmp, auto value) {
            using T = std::remove_pointer_t<decltype(*source.begin())>;
            // n runs through the whole sorted list, not through the chosen objects, so an object
            // keeps its position whatever else is chosen. Of A, B and C with A and C chosen, the
            // positions are 0 and 2.
            const QList<T *> list = Sorted<T>(source, cmp);
            for (int n = 0; n < list.size(); ++n)
                if (const T *o = list[n]; Selected(o))
                    take(o, n, [o, n, value](TkrRepData i) { return value(o, n, i); });
        };
        switch (def.Body) {
        case rtDefault:
            sorted(m->Defaults(), CompareDefaultName, DefaultItemValue);
            break;
        case rtRule:
            sorted(m->Rules(), CompareRuleName, RuleItemValue);
            break;
        case rtDomain:
            sorted(
                m->Domains(), [logical](const TkrDomain *a, const TkrDomain *b) { return CompareDomainName(a, b, logical); },
                DomainItemValue);
            break;
        case rtEntity:
            sorted(
                m->Entities(),
                [logical](const TkrEntityInstance *a, const TkrEntityInstance *b) { return CompareEntityName(a, b, logical); },
                [m](const TkrEntityInstance *e, int n, TkrRepData i) { return EntityItemValue(e, n, i, m); });
            break;
        case rtAttr:
            for (const TkrEntityInstance *e : entities()) {
                const int flag = MemoryFlag(e);
                // The entities come sorted by name, but the attributes keep their own order within
                // the entity, and n begins at 0 again for each one.
                for (int n = 0; n < e->Attributes().Count(); ++n)
                    if (const TkrAttribute *a = e->Attributes()[n]; Selected(a))
                        take(a, n, [a, n, m, flag](TkrRepData i) { return AttrItemValue(a, n, i, m, flag); });
            }
            break;
        case rtIndex:
            for (const TkrEntityInstance *e : entities()) {
                const TkrIndexList &xs = e->Indexes();
                // The positions move down by one when the entity's first index is not chosen. Of
                // three indexes with the first left out, the other two get 0 and 1 instead of 1
                // and 2. An index left out further down still leaves its gap.
                const int shift = xs.Count() > 0 && !Selected(xs[0]) ? 1 : 0;
                for (int k = 0; k < xs.Count(); ++k) {
                    const TkrIndex *x = xs[k];
                    const int n = k - shift;
                    if (Selected(x) && ListedIndex(x))
                        take(x, n, [x, n, m](TkrRepData i) { return IndexItemValue(x, n, i, m); });
                }
            }
            break;
        case rtView:
            sorted(
                m->Views(),
                [logical](const TkrViewInstance *a, const TkrViewInstance *b) { return CompareViewName(a, b, logical); },
                [m](const TkrViewInstance *v, int n, TkrRepData i) { return ViewItemValue(v, n, i, m); });
            break;
        case rtRelation:
        case rtRelationList: {
            // The relations are taken as plain model objects, so the typed helper does not apply.
            // The pointers are copied and sorted in the same stable way, which leaves the model's
            // list untouched.
            QList<const TkrModelObject *> list(m->Relations().RawItems().cbegin(), m->Relations().RawItems().cend());
            std::stable_sort(list.begin(), list.end(), [logical](const TkrModelObject *a, const TkrModelObject *b) {
                return CompareRelationName(a, b, logical) < 0;
            });
            for (int n = 0; n < list.size(); ++n)
                if (const TkrModelObject *x = list[n]; Selected(x))
                    take(x, n, [x, n](TkrRepData i) { return RelationItemValue(x, n, i); });
            break;
        }
        default: break;
        }
    }

    // The casts rest on RunDocuments, which lets through objects of the report's kind alone. For a
    // model report the values come from the model and its file name, and o is not looked at.
    QVariant HeaderItem(const TkrModelObject *o, int position, TkrRepData item) const
    {
        const TkrModelInstance *m = model;
        switch (def.Header) {
        case rtModel: return ModelItemValue(m, item, r.req.ModelFileName);
        case rtDomain: return DomainItemValue(static_cast<const TkrDomain *>(o), position, item);
        case rtEntity: return EntityItemValue(static_cast<const TkrEntityInstance *>(o), position, item, m);
        case rtIndex: return IndexItemValue(static_cast<const TkrIndex *>(o), position, item, m);
        case rtView: return ViewItemValue(static_cast<const TkrViewInstance *>(o), position, item, m);
        case rtCodeDefine: return CodeDefineItemValue(static_cast<const TkrCodeDefine *>(o), position, item);
        default: return QString();
        }
    }

    // Writes one object's document into sheet: only the cells that receive
    // a value are touched, so the form's texts and formulas elsewhere stay.
    void Fill(TkrWorksheet *sheet, const TkrModelObject *o, int position)
    {
        const int rowCount = RowCount(o);
        const int bodyCount = std::max(1, def.BodyCount);
        const int top = std::max(1, def.BodyTop);
        // Must be asked before RepeatBlocks, whose copies would count as values below the block.
        const bool fitArea = FormHasNothingBelow(sheet, top);
        // The number of blocks is rounded up: 12 rows with a BodyCount of 5 need (12 + 4) / 5 = 3.
        // The copies are made before header and body values go in, so they carry the form's
        // content and not that of an object.
        if (rowCount > 0)
            RepeatBlocks(sheet, top, layout.BlockRows, (rowCount + bodyCount - 1) / bodyCount);
        TkrRowFit fit;
        for (const TkrReportCell &c : def.HeaderCells)
            if (c.Row >= 1 && c.Col >= 1)
                Put(sheet, c.Row, c.Col, ReportValueText(HeaderItem(o, position, c.Item)), &fit);
        const QList<TRecord> records = rowCount > 0 ? Records(o) : QList<TRecord>();
        int written = 0;
        for (const TkrReportCell &c : def.BodyCells) {
            if (c.Row < 1 || c.Col < 1)
                continue;
            for (int n = 0; n < records.size() && n < rowCount; ++n) {
                // With top 5, two rows per record and a cell in row 2, the third record (n = 2)
                // lands in row 5 + 2 - 1 + 4 = 10. written takes in the record's full height, even
                // if its last rows get no value.
                const int row = top + c.Row - 1 + n * layout.RecordRows;
                Put(sheet, row, c.Col, records[n].Value(c.Item), &fit);
                written = std::max(written, top + (n + 1) * layout.RecordRows - 1);
            }
        }
        // Without records the sheet ends just above the body, so that a fitted print area leaves
        // out the form's empty block.
        int last = std::max(top - 1, written);
        // The heading leaves one row empty after the records: with top 5 and 10 records of one
        // row, these end in row 14 and the heading goes into row 16. The next argument is the last
        // row of the form's blocks, row 24 for a BodyCount of 20. One block counts even without
        // records, since the form has it anyway.
        if (def.Header == rtEntity)
            last = std::max(last, SecondBody(sheet, static_cast<const TkrEntityInstance *>(o),
                                             top + rowCount * layout.RecordRows + 1,
                                             top + std::max(1, (rowCount + bodyCount - 1) / bodyCount) * layout.BlockRows - 1,
                                             fit));
        // Comes after everything else is written, because the rests of tall texts go below the
        // last row, and the row returned decides where the print area ends.
        last = fit.Apply(sheet, last);
        // The print area ends with what was written: the form's empty rows
        // below would print as pages of their own.
        if (fitArea)
            sheet->SetPrintAreaBottom(last, layout.Columns);
        else
            sheet->ExtendPrintArea(last, layout.Columns);
        sheet->AnchorPrintTitles();
    }

    bool FormHasNothingBelow(TkrWorksheet *sheet, int top)
    {
        // -1 stands for not asked yet. The first answer holds for the later sheets too, as they
        // all come from the same form.
        if (nothingBelow < 0)
            nothingBelow = NothingBelowBlock(sheet, top + layout.BlockRows) ? 1 : 0;
        return nothingBelow == 1;
    }
    int nothingBelow = -1; // of the form, asked once per run

    // The indexes of an entity below its body, under a heading row of their
    // own, one row each. The last row written; 0 when none.
    int SecondBody(TkrWorksheet *sheet, const TkrEntityInstance *e, int heading, int blocksEnd, TkrRowFit &fit) const
    {
        if (def.Body2Cells.isEmpty())
            return 0;
        // Counted first, so that no heading is written over an empty list. The 0 returned then
        // leaves the caller's last row as it is.
        int listed = 0;
        for (const TkrIndex *x : e->Indexes())
            listed += ListedIndex(x) ? 1 : 0;
        if (listed == 0)
            return 0;
        // Checked before a row is touched. Headings repeated at page breaks can add more rows, so
        // the loop below checks again for each one.
        if (qint64(heading) + e->Indexes().Count() > TkrWorksheet::kMaxRows)
            throw EkrError(u"出力する行数がシートの行数を超えます。"_s);
        // The heading looks as the form's heading of the body above it.
        const int formHeading = std::max(1, def.BodyTop) - 1;
        // A body that begins in row 1 has no heading above it to copy. The copy brings the texts
        // of that heading along, so the cells are emptied before the captions of the second body
        // go in.
        if (formHeading >= 1)
            sheet->CopyRange({formHeading, 1, formHeading, layout.Columns}, heading, 1);
        for (int col = 1; col <= layout.Columns; ++col)
            sheet->SetValue(heading, col, QVariant());
        for (const TkrReportCell &c : def.Body2Cells)
            if (c.Col >= 1)
                sheet->SetValue(heading, c.Col, c.Item == rtSeq ? u"No."_s : RepDataCaption(c.Item));
        const int formTop = std::max(1, def.BodyTop);
        // With these two databases the physical column list shows the definition of a function
        // index, with others the names of its columns. The logical list shows the definition in
        // both cases.
        const bool funcTarget =
            model && (model->DBOption.DBType == dtOracle || model->DBOption.DBType == dtPostgreSQL);
        // The rows above as tall as they print, to know where pages begin:
        // the sheet repeats the heading of the body above on every page, so
        // an index row beginning a page comes under a copy of its own.
        fit.Size(sheet);
        TkrPager pager(sheet);
        // Lays the rows above the heading. The heading itself waits, so that it can be placed
        // together with the first index row.
        pager.Lay(heading - 1);
        int last = heading;
        for (int k = 0; k < e->Indexes().Count(); ++k) {
            const TkrIndex *x = e->Indexes()[k];
            const bool hasColumns = x->Columns().Count() > 0;
            if (!hasColumns && !x->FuncIdx())
                continue;
            // One row after the other: an empty row would end the block for
            // whoever reads the sheet back.
            const int row = last + 1;
            last = row;
            if (row > TkrWorksheet::kMaxRows)
                throw EkrError(u"出力する行数がシートの行数を超えます。"_s);
            // The row is written and sized before the pager is asked, since its height decides
            // whether it still fits on the page.
            IndexRow(sheet, x, k, row, blocksEnd, formTop, funcTarget, fit);
            fit.Size(sheet);
            // Heading and first index row are laid as a pair, so that the heading does not stand
            // alone at the foot of a page.
            if (row == heading + 1) {
                pager.LayTogether(row);
            } else if (pager.Fits(row)) {
                pager.Lay(row);
            } else {
                if (row + 1 > TkrWorksheet::kMaxRows)
                    throw EkrError(u"出力する行数がシートの行数を超えます。"_s);
                // The row moves down by one and a copy of the heading takes its place at the top
                // of the new page. If row 60 does not fit, the index goes to row 61, the heading
                // to row 60, the break stands before row 60 and the next index begins in row 62.
                // The index must be copied first, or the heading would overwrite it.
                sheet->CopyRange({row, 1, row, layout.Columns}, row + 1, 1);
                sheet->SetRowHeight(row + 1, sheet->RowHeight(row));
                fit.Moved(row, row + 1);
                sheet->CopyRange({heading, 1, heading, layout.Columns}, row, 1);
                sheet->SetRowHeight(row, sheet->RowHeight(heading));
                pager.BreakBefore(row);
                pager.Lay(row + 1);
                last = row + 1;
            }
        }
        // Set once the last index is placed. The list includes the breaks among the rows above the
        // heading, as the pager has laid the sheet from the top of its print area.
        sheet->SetRowBreaks(pager.Breaks());
        return last;
    }

    // One index's row of the block below an entity's body.
    void IndexRow(TkrWorksheet *sheet, const TkrIndex *x, int k, int row, int blocksEnd, int formTop,
                  bool funcTarget, TkrRowFit &fit) const
    {
        // Below the form's blocks each row looks as a row of its body,
        // borders and wrapping included.
        if (row > blocksEnd) {
            // The row copied is the first of the body and brings its values along, so the cells
            // are emptied before the index is written. Rows up to blocksEnd have the form's look
            // already and keep its texts.
            sheet->CopyRange({formTop, 1, formTop, layout.Columns}, row, 1);
            for (int col = 1; col <= layout.Columns; ++col)
                sheet->SetValue(row, col, QVariant());
        }
        for (const TkrReportCell &c : def.Body2Cells) {
            if (c.Col < 1)
                continue;
            switch (c.Item) {
            // The number is the position in the entity's full index list, so an index that is not
            // listed leaves a gap: 1, 3.
            case rtSeq: sheet->SetValue(row, c.Col, k + 1); break;
            case rtIndexLName: Put(sheet, row, c.Col, x->Name(), &fit); break;
            case rtIndexPName: Put(sheet, row, c.Col, x->PhysicalName(), &fit); break;
            case rtIndexColsL:
            case rtIndexColsP: {
                const bool logical = c.Item == rtIndexColsL;
                if (x->FuncIdx() && (logical || funcTarget)) {
                    Put(sheet, row, c.Col, x->FuncIdxDefinition(), &fit);
                    break;
                }
                // The form's text in the cell stays in front of the names.
                QString text = sheet->Value(row, c.Col).toString();
                // Columns A and B give one text, A, B. An index without columns leaves the form's
                // text alone.
                for (const TkrAttribute *a : x->Columns()) {
                    const QString name = IndexListName(logical ? a->Name() : a->ColumnName());
                    text = text.isEmpty() ? name : text + u", "_s + name;
                }
                Put(sheet, row, c.Col, text, &fit);
                break;
            }
            default: break;
            }
        }
    }
};

TkrReportExecResult RunDocuments(TRun &run)
{
    TDocuments docs(run);
    const TkrReportDefinition &def = run.def;
    const TkrReportExecRequest &req = run.req;

    // What each document describes: the model itself, or the objects of the
    // report kind; any other object has no place in this definition.
    QList<const TkrModelObject *> objects;
    if (def.Header == rtModel) {
        // A model report makes a single document, in which the chosen objects are body rows. For
        // other report kinds each fitting object is a document of its own.
        objects << req.Model;
    } else {
        const TkrObjectKind kind = KindOfReport(def.Header);
        for (const TkrModelObject *o : req.Objects) {
            if (o && o->Kind() == kind && kind != okOther)
                objects << o;
            else if (o)
                run.result.PassedOver << PassedOverLine(
                    o, u"この定義書(%1)には出力できない種類です。"_s.arg(RepDataCaption(def.Header)));
        }
    }
    // Set before Prepare, so that the message of an early failure can already tell how many
    // objects were asked for.
    run.result.Total = int(req.Objects.size());
    if (!run.Prepare())
        return run.Finish();

    const bool oneBook = run.outputType != 0;
    std::unique_ptr<TkrWorkbook> book;
    QList<TkrWorksheet *> sheets;
    QString bookPath;
    int done = 0;
    try {
        if (oneBook) {
            // For one workbook the path, the book and a sheet per object stand ready before the
            // first is filled. Separate workbooks are opened, filled and saved one at a time in
            // the loop.
            bookPath = run.OutputPath(req.ReportName);
            book = run.NewBook();
            sheets = objects.isEmpty() ? QList<TkrWorksheet *>() : TRun::FormCopies(*book, int(objects.size()));
        }
        for (int i = 0; i < objects.size(); ++i) {
            // Asked between documents, so that a stop does not leave a sheet half filled.
            if (run.StopAsked()) {
                run.result.Outcome = TkrReportExecResult::Stopped;
                break;
            }
            const TkrModelObject *o = objects.at(i);
            if (oneBook) {
                // A model report has no name of its own: its sheet keeps the form's.
                if (def.Header != rtModel)
                    TRun::NameSheet(sheets.at(i), ObjectName(o), i);
                docs.Fill(sheets.at(i), o, i);
            } else {
                std::unique_ptr<TkrWorkbook> one = run.NewBook();
                docs.Fill(one->ActiveSheet(), o, i);
                const QString path = run.OutputPath(def.Header == rtModel ? req.ReportName : DocumentName(req.ReportName, o));
                run.Save(*one, path);
            }
            ++done;
            // Written counts what has been saved. With separate workbooks it follows each save;
            // with one workbook it waits for the save after the loop.
            if (!oneBook)
                run.result.Written = done;
            if (req.Progress && def.Header != rtModel)
                req.Progress(done, run.result.Total, ObjectName(o));
        }
        bool saved = !oneBook && done > 0;
        // After a stop the sheets finished so far are still saved, while a stop before the first
        // one saves nothing. An empty object list is different: the workbook is then saved as the
        // form has it.
        if (oneBook && (done > 0 || objects.isEmpty())) {
            TRun::DropUnwritten(sheets, done);
            run.Save(*book, bookPath);
            run.result.Written = done;
            saved = done > 0;
        }
        if (def.Header == rtModel) {
            // For a model report the objects with a body row count, not the document. With 50
            // distinct objects chosen and 48 of them taken by rows, 48 are written and 2 are
            // reported as passed over.
            run.result.Written = saved ? int(docs.listed.size()) : 0;
            if (saved)
                for (const TkrModelObject *o : req.Objects)
                    if (!docs.listed.contains(o))
                        run.result.PassedOver << PassedOverLine(
                            o, u"この定義書(%1)の本体には出力できません。"_s.arg(RepDataCaption(def.Body)));
            if (req.Progress && saved)
                req.Progress(run.result.Written, run.result.Total, req.ReportName);
        }
    } catch (const EkrError &e) {
        // One workbook is saved whole or not at all; of separate workbooks,
        // those saved before the failure stay.
        if (oneBook || def.Header == rtModel)
            run.result.Written = 0;
        run.Fail(e.message());
    }
    return run.Finish();
}

// --- Object lists --------------------------------------------------------------

struct TOutputRec
{
    QString PhysicalName;
    QString LogicalName;
    QString Schema;
    // For triggers and stored programs this is the first line of their DDL, for relations the
    // definition followed by the pairs of key columns.
    QString Definition;
    QString DBMapping;
};

// The kinds of an object list, in the order of their sheets and files.
const QString kListKinds[] = {u"エンティティ"_s, u"ビュー"_s,       u"インデックス"_s, u"トリガー"_s,
                              u"リレーションシップ"_s, u"プロシージャ"_s, u"ファンクション"_s};

// The position of the object's kind in kListKinds, so the two must be changed together; -1 for a
// kind that a list does not take. A stored program goes under functions when its type is stFunc,
// else under procedures.
int ListKind(const TkrModelObject *o)
{
    switch (o->Kind()) {
    case okEntity: return 0;
    case okView: return 1;
    case okIndex: return 2;
    case okTrigger: return 3;
    case okRelation: return 4;
    case okSource: return static_cast<const TkrSource *>(o)->SType() == stFunc ? 6 : 5;
    default: return -1;
    }
}

TOutputRec OutputRecOf(const TkrModelObject *o, const TkrModelInstance *model)
{
    TOutputRec r;
    switch (o->Kind()) {
    case okEntity: {
        const auto *e = static_cast<const TkrEntityInstance *>(o);
        r = {e->PhysicalName(), e->Name(), e->Schema(), e->Definition(), DBMappingNameOf(model, e->DBMappingID())};
        break;
    }
    case okView: {
        const auto *v = static_cast<const TkrViewInstance *>(o);
        r = {v->PhysicalName(), v->Name(), v->Schema(), v->Definition(), DBMappingNameOf(model, v->DBMappingID())};
        break;
    }
    case okIndex: {
        const auto *x = static_cast<const TkrIndex *>(o);
        r = {x->PhysicalName(), x->Name(), QString(), x->Definition(), QString()};
        break;
    }
    case okTrigger: {
        const auto *t = static_cast<const TkrTrigger *>(o);
        // A trigger has one name, which fills both the physical and the logical column. Stored
        // programs below are treated in the same way.
        r = {t->Name(), t->Name(), t->schema(), FirstLine(t->DDL()), DBMappingNameOf(model, t->DBMappingID())};
        break;
    }
    case okSource: {
        const auto *s = static_cast<const TkrSource *>(o);
        r = {s->Name(), s->Name(), s->Schema(), FirstLine(s->DDL()), DBMappingNameOf(model, s->DBMappingID())};
        break;
    }
    case okRelation: {
        const TkrRelationFacts f = RelationFacts(o);
        QString def = f.Definition;
        const QString p = f.Parent ? f.Parent->PhysicalName() : QString();
        const QString c = f.Child ? f.Child->PhysicalName() : QString();
        // Each pair is added as ( ORDERS.ID, LINES.ORDER_ID), the parent's column first. Without a
        // parent or child entity the part before the dot stays empty.
        for (const auto &[pc, cc] : f.KeyColumns)
            def += u"( "_s + p + u"."_s + pc + u", "_s + c + u"."_s + cc + u") "_s;
        r = {f.PhysicalName, f.PhysicalName, QString(), def, QString()};
        break;
    }
    default: break;
    }
    return r;
}

// answered turns false for an item that a list does not know. This is not the same as an empty
// value: FillList writes the empty value but leaves an unknown item's cell as the form has it. i
// counts from 0, the number shown from 1.
QVariant ListValue(const TOutputRec &r, int i, TkrRepData item, bool *answered)
{
    *answered = true;
    switch (item) {
    case rtSeq: return i + 1;
    case rtObjectLName: return r.LogicalName;
    case rtObjectPName: return r.PhysicalName;
    case rtObjectSchema: return r.Schema;
    case rtObjectDefine: return r.Definition;
    case rtObjectDBMap: return r.DBMapping;
    default: *answered = false; return {};
    }
}

// Fills the sheet of one kind, in the same order of steps as TDocuments::Fill. ExecObjectList
// calls it for kinds that have objects, so recs holds at least one record. The header cells
// receive the caption whatever item the definition gives them.
void FillList(TkrWorksheet *sheet, const TkrReportDefinition &def, const TLayout &layout, const QString &caption,
              const QList<TOutputRec> &recs)
{
    const int top = std::max(1, def.BodyTop);
    const int n = int(recs.size());
    const int b = std::max(1, def.BodyCount);
    const bool fitArea = NothingBelowBlock(sheet, top + layout.BlockRows);
    RepeatBlocks(sheet, top, layout.BlockRows, (n + b - 1) / b);
    TkrRowFit fit;
    for (const TkrReportCell &c : def.HeaderCells)
        if (c.Row >= 1 && c.Col >= 1)
            Put(sheet, c.Row, c.Col, caption, &fit);
    for (const TkrReportCell &c : def.BodyCells) {
        if (c.Row < 1 || c.Col < 1)
            continue;
        for (int i = 0; i < n; ++i) {
            bool answered = false;
            const QVariant v = ListValue(recs.at(i), i, c.Item, &answered);
            if (answered)
                Put(sheet, top + i * layout.RecordRows + c.Row - 1, c.Col, v, &fit);
        }
    }
    // With top 4, one row per record and 30 records the list ends in row 33; rests of tall texts
    // can move the end further down.
    const int last = fit.Apply(sheet, top + n * layout.RecordRows - 1);
    if (fitArea)
        sheet->SetPrintAreaBottom(std::max(last, top - 1), layout.Columns);
    else
        sheet->ExtendPrintArea(last, layout.Columns);
    sheet->AnchorPrintTitles();
}

} // namespace

QString ReportCompletedText()
{
    return u"レポート出力が完了しました。"_s;
}

QString ReportStoppedText()
{
    return u"レポート出力を中断しました。"_s;
}

QString ReportOutputPath(const QString &folder, const QString &fileName)
{
    // A dot in first place belongs to the name and does not begin an extension.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString ext = dot > 0 ? fileName.mid(dot) : QString();
    QString base = fileName.left(fileName.size() - ext.size());
    // With a folder of 200 units and the extension .xlsx the base keeps 218 - 200 - 5 = 13 units.
    if (folder.size() + fileName.size() > kPathLimit)
        base = ExecCutUnits(base, kPathLimit - folder.size() - ext.size());
    // Shortens the base a unit at a time, a surrogate pair as a whole, until the bytes fit. 90
    // common kanji with .xlsx take 275 bytes and are cut to 83, which take 254.
    while (!base.isEmpty() && (base + ext).toUtf8().size() > kNameBytes)
        base = ExecCutUnits(base, base.size() - 1);
    return folder + base + ext;
}

TkrReportExecResult TkrReportOutput::Exec(const TkrReportExecRequest &request)
{
    const QString folder = WithSlash(request.ReportFolder.isEmpty() ? gOption.ReportFolder : request.ReportFolder);
    const TkrReportFile file = ReadReportFile(ReportFilePath(folder, request.ReportName, TkrReportFileKind::Definition));
    TkrReportDefinition def;
    // When the file holds several definitions, the last one is used.
    if (file.Ok() && !file.Reports.isEmpty())
        def = file.Reports.last();
    // Created even when the file could not be read, because Finish builds the failure message. def
    // is then the default definition and is not used for output.
    TRun run(request, def);
    if (!file.Ok() || file.Reports.isEmpty()) {
        run.Fail(file.Error.isEmpty() ? u"指定されたファイルの形式を認識できません。"_s : file.Error);
        return run.Finish();
    }
    for (const QString &key : file.UnknownKeys)
        run.result.PassedOver << u"定義の項目 %1 は認識できないため「モデル」として読みました。"_s.arg(key);
    // Object lists branch off before the model is asked for: they can run without one and then
    // leave the mapping names empty.
    if (def.Header == rtObjectList) {
        TkrReportExecResult r = ExecObjectList(request, def);
        r.PassedOver = run.result.PassedOver + r.PassedOver;
        return r;
    }
    if (!request.Model) {
        run.Fail(u"モデルがありません。"_s);
        return run.Finish();
    }
    return RunDocuments(run);
}

TkrReportExecResult TkrReportOutput::ExecObjectList(const TkrReportExecRequest &request,
                                                    const TkrReportDefinition &definition)
{
    TRun run(request, definition);
    const TLayout layout = LayoutOf(definition);
    QList<const TkrModelObject *> sorted;
    for (const TkrModelObject *o : request.Objects) {
        if (!o)
            continue;
        // Other kinds must be sorted out here, because the number is used below as an index into
        // kinds, where -1 would fall outside the array.
        if (ListKind(o) < 0)
            run.result.PassedOver << PassedOverLine(o, u"オブジェクト一覧には出力できない種類です。"_s);
        else
            sorted << o;
    }
    const bool logical = request.SortLogical;
    // Sorted once over all kinds; splitting the list afterwards keeps this order within each kind.
    std::stable_sort(sorted.begin(), sorted.end(), [logical](const TkrModelObject *a, const TkrModelObject *b) {
        return CompareObjectName(a, b, logical) < 0;
    });
    QList<TOutputRec> kinds[std::size(kListKinds)];
    for (const TkrModelObject *o : sorted)
        kinds[ListKind(o)] << OutputRecOf(o, request.Model);
    // A kind without objects gets no sheet and no file. The others stand here in the order of
    // kListKinds, and the sheet at position i belongs to the kind at position i.
    QList<int> present;
    for (int k = 0; k < int(std::size(kListKinds)); ++k)
        if (!kinds[k].isEmpty())
            present << k;
    run.result.Total = int(request.Objects.size());
    if (!run.Prepare())
        return run.Finish();

    const bool oneBook = run.outputType != 0;
    std::unique_ptr<TkrWorkbook> book;
    QList<TkrWorksheet *> sheets;
    QString bookPath;
    int done = 0, objectsDone = 0;
    try {
        if (oneBook) {
            bookPath = run.OutputPath(request.ReportName);
            book = run.NewBook();
            if (!present.isEmpty())
                sheets = TRun::FormCopies(*book, int(present.size()));
        }
        for (int i = 0; i < present.size(); ++i) {
            // Asked between kinds, so that a list is written whole or not at all.
            if (run.StopAsked()) {
                run.result.Outcome = TkrReportExecResult::Stopped;
                break;
            }
            const QString &caption = kListKinds[present.at(i)];
            const QList<TOutputRec> &recs = kinds[present.at(i)];
            if (oneBook) {
                TRun::NameSheet(sheets.at(i), caption, i);
                FillList(sheets.at(i), definition, layout, caption, recs);
            } else {
                std::unique_ptr<TkrWorkbook> one = run.NewBook();
                FillList(one->ActiveSheet(), definition, layout, caption, recs);
                run.Save(*one, run.OutputPath(request.ReportName + caption));
                // Added after the save, so that a later failure keeps the count of the lists
                // already on disk.
                run.result.Written += int(recs.size());
            }
            ++done;
            objectsDone += int(recs.size());
            if (request.Progress)
                request.Progress(objectsDone, run.result.Total, caption);
        }
        // The finished lists are saved even after a stop. With no kind to list, the workbook is
        // saved as the form has it, and Written becomes 0.
        if (oneBook && (done > 0 || present.isEmpty())) {
            TRun::DropUnwritten(sheets, done);
            run.Save(*book, bookPath);
            run.result.Written = objectsDone;
        }
    } catch (const EkrError &e) {
        if (oneBook)
            run.result.Written = 0;
        run.Fail(e.message());
    }
    return run.Finish();
}
