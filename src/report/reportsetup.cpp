/*
 * Checks what was typed in the report definition editor, converts it to a definition and back, and
 * saves it under its name. SaveReportSetup runs CheckReportSetup before ReportSetupDefinition, and
 * the conversion counts on that order: it drops rows with an unknown item without telling anyone.
 * Wrong input comes back as a refusal with the field to focus, while a failed write or delete is
 * raised as an exception. Hooks for changed reports live in one map shared by the whole program;
 * saving does not call them, so the caller follows a save with TellReportsChanged.
 */
#include "report/reportsetup.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>

#include "common/krutils.h"
#include "platform/abort.h"

using namespace Qt::StringLiterals;

namespace {

const QString kNameCaption = u"レポート定義名"_s;

// A name the file system would take as a path or a special entry.
bool NameLeavesTheFolder(const QString &name)
{
    // Two dots are refused wherever they stand, so "a..b" fails as well as "..". A single dot
    // inside a name, as in "v1.2", passes.
    if (name.contains(u'/') || name.contains(u'\\') || name.contains(u".."_s))
        return true;
    // Tabs, line breaks and the null character belong to this category.
    for (QChar c : name)
        if (c.category() == QChar::Other_Control)
            return true;
    return name == u"."_s;
}

// A cell's number: 0 when the text is no integer.
int CellInt(const QString &text)
{
    bool ok = false;
    // " 12 " gives 12; an empty text or "abc" gives 0, which CheckRows then refuses together with
    // negative numbers in the first two grids.
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 0;
}

std::optional<TkrReportSetupRefusal> CheckRows(const QList<TkrReportSetupRow> &rows, int grid)
{
    for (int i = 0; i < rows.size(); ++i) {
        const TkrReportSetupRow &r = rows.at(i);
        // A row without an item passes whatever its numbers say. Cells uses the same test, so a
        // row left unchecked here is not written either.
        if (TrimBlank(r.Item).isEmpty())
            continue;
        // The second body's cells may be 0; its items must still be items.
        if (grid == 2 && !FindRepData(r.Item, 0))
            return TkrReportSetupRefusal{u"表示項目の入力が不正です。"_s, TkrReportSetupField::Grid, grid, i, 2};
        if (grid == 2)
            continue;
        // Within a row the cells are checked from left to right, so the refusal points at the
        // leftmost wrong one.
        if (CellInt(r.Row) <= 0)
            return TkrReportSetupRefusal{u"行の入力が不正です。"_s, TkrReportSetupField::Grid, grid, i, 0};
        if (CellInt(r.Col) <= 0)
            return TkrReportSetupRefusal{u"桁の入力が不正です。"_s, TkrReportSetupField::Grid, grid, i, 1};
        // A pasted text that names no item would be written as the model kind.
        if (!FindRepData(r.Item, 0))
            return TkrReportSetupRefusal{u"表示項目の入力が不正です。"_s, TkrReportSetupField::Grid, grid, i, 2};
    }
    return std::nullopt;
}

QList<TkrReportCell> Cells(const QList<TkrReportSetupRow> &rows)
{
    QList<TkrReportCell> out;
    for (const TkrReportSetupRow &r : rows) {
        if (TrimBlank(r.Item).isEmpty())
            continue;
        const std::optional<TkrRepData> item = FindRepData(r.Item, 0);
        if (!item)
            continue;
        // Numbers of the second body were not checked, so an empty or unreadable one is stored as
        // 0.
        out.append({*item, CellInt(r.Row), CellInt(r.Col)});
    }
    return out;
}

QList<TkrReportSetupRow> Rows(const QList<TkrReportCell> &cells)
{
    QList<TkrReportSetupRow> out;
    out.reserve(cells.size());
    // The reverse of Cells: a cell at row 3 and column 5 becomes the texts "3" and "5" with the
    // item's caption, which FindRepData with 0 reads back.
    for (const TkrReportCell &c : cells)
        out.append({QString::number(c.Row), QString::number(c.Col), RepDataCaption(c.Item)});
    return out;
}

QMap<int, std::function<void()>> &Hooks()
{
    // Built at the first call, so it exists however early a hook is added. The map is ordered by
    // id and ids only grow, so hooks run in the order of their registration.
    static QMap<int, std::function<void()>> hooks;
    return hooks;
}

} // namespace

std::optional<TkrReportSetupRefusal> CheckReportSetup(const TkrReportSetupInput &input, TkrReportFileKind kind)
{
    using F = TkrReportSetupField;
    const QString name = TrimBlank(input.Name);
    if (name.isEmpty())
        return TkrReportSetupRefusal{u"%1を入力して下さい。"_s.arg(kNameCaption), F::Name};
    // The name becomes a file name in the report folder and must stay there.
    if (NameLeavesTheFolder(name))
        return TkrReportSetupRefusal{u"%1の入力が不正です。"_s.arg(kNameCaption), F::Name};
    if (!FindRepData(input.Header, 0))
        return TkrReportSetupRefusal{u"%1を入力して下さい。"_s.arg(u"見出情報"_s), F::Header};
    if (!FindRepData(input.Body, 0))
        return TkrReportSetupRefusal{u"%1を入力して下さい。"_s.arg(u"明細情報"_s), F::Body};
    if (input.BodyTop <= 0)
        return TkrReportSetupRefusal{u"行の入力が不正です。"_s, F::BodyTop};
    // A template's count passes unchecked but is still copied into the definition by
    // ReportSetupDefinition.
    if (kind == TkrReportFileKind::Definition && input.BodyCount <= 0)
        return TkrReportSetupRefusal{u"行の入力が不正です。"_s, F::BodyCount};
    if (auto r = CheckRows(input.HeaderRows, 0))
        return r;
    if (auto r = CheckRows(input.BodyRows, 1))
        return r;
    return CheckRows(input.Body2Rows, 2);
}

QString ReportSetupWarning(const TkrReportSetupInput &input, TkrReportFileKind kind)
{
    // FindRepData gives an optional, and an empty one differs from rtView, so an unknown or empty
    // caption also ends here without a warning.
    if (kind != TkrReportFileKind::Template || FindRepData(input.Header, 0) != rtView)
        return {};
    for (const TkrReportSetupRow &r : input.BodyRows)
        if (FindRepData(r.Item, 0) == rtColValue)
            return {};
    return u"ビュー列式は必須です。"_s;
}

TkrReportDefinition ReportSetupDefinition(const TkrReportSetupInput &input)
{
    // Expects input that CheckReportSetup has accepted, so that the header and body captions are
    // known ones.
    TkrReportDefinition def;
    def.Xls = input.Xls;
    def.BodyTop = input.BodyTop;
    def.BodyCount = input.BodyCount;
    def.OutputType = input.OutputType;
    def.ColOutputType = input.ColOutputType;
    def.Header = StrToRepData(input.Header, 0);
    def.Body = StrToRepData(input.Body, 0);
    def.HeaderCells = Cells(input.HeaderRows);
    def.BodyCells = Cells(input.BodyRows);
    def.Body2Cells = Cells(input.Body2Rows);
    return def;
}

TkrReportSetupInput ReportSetupInputOf(const TkrReportDefinition &def, const QString &name)
{
    TkrReportSetupInput in;
    // The definition does not hold its own name, which lives only in the file name; the caller has
    // to supply it.
    in.Name = name;
    in.Xls = def.Xls;
    in.BodyTop = def.BodyTop;
    in.BodyCount = def.BodyCount;
    in.OutputType = def.OutputType;
    in.ColOutputType = def.ColOutputType;
    in.Header = RepDataCaption(def.Header);
    in.Body = RepDataCaption(def.Body);
    in.HeaderRows = Rows(def.HeaderCells);
    in.BodyRows = Rows(def.BodyCells);
    in.Body2Rows = Rows(def.Body2Cells);
    return in;
}

std::optional<TkrReportSetupRefusal> SaveReportSetup(const QString &folder, TkrReportFileKind kind,
                                                    const TkrReportSetupInput &input, const QString &oldName)
{
    if (auto r = CheckReportSetup(input, kind))
        return r;
    const QString name = TrimBlank(input.Name);
    const QString old = TrimBlank(oldName);
    const QString path = ReportFilePath(folder, name, kind);
    // Only another name is a rename: the same name after trimming is the same
    // file, and deleting "the old one" would delete what was just written.
    const bool renamed = !old.isEmpty() && old != name;
    // A new definition and a rename must not overwrite another file. With the old name "A" and " A
    // " typed, neither case holds and the file is simply overwritten.
    if ((renamed || old.isEmpty()) && QFileInfo::exists(path))
        return TkrReportSetupRefusal{u"同じ%1が既に存在しています。"_s.arg(u"レポート定義"_s),
                                     TkrReportSetupField::Name};
    WriteReportFile(path, ReportSetupDefinition(input));
    if (renamed) {
        // The new file is on disk by now, so when the removal fails both files exist and the
        // exception tells of the old one. An old file that is already gone is no error.
        const QString oldPath = ReportFilePath(folder, old, kind);
        if (QFileInfo::exists(oldPath) && !QFile::remove(oldPath))
            throw EkrError(u"%1\nを削除できませんでした。"_s.arg(oldPath));
    }
    return std::nullopt;
}

int AddReportsChangedHook(std::function<void()> hook)
{
    // The first id handed out is 1, and an id is not used again after its hook is removed.
    static int next = 0;
    Hooks().insert(++next, std::move(hook));
    return next;
}

void RemoveReportsChangedHook(int id)
{
    // An id that is not in the map is ignored, so removing a hook twice does no harm.
    Hooks().remove(id);
}

void TellReportsChanged()
{
    // A hook may remove itself or another while the list is walked.
    const QMap<int, std::function<void()>> hooks = Hooks();
    // The copy keeps a callable alive while it runs, even if it removes itself. The lookup in the
    // live map skips a hook that an earlier one has just removed; a hook added during the walk is
    // first called the next time.
    for (auto it = hooks.cbegin(); it != hooks.cend(); ++it)
        if (Hooks().contains(it.key()))
            it.value()();
}
