#include "reverse/excelimport.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <climits>
#include <memory>
#include <optional>
#include <type_traits>

#include "common/kroption.h"
#include "common/krutils.h"
#include "db/reversehelpers.h"
#include "db/reverserun.h"
#include "diagram/importplace.h"
#include "model/attribute.h"
#include "model/dbmapping.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/nametable.h"
#include "model/objectref.h"
#include "model/storage.h"
#include "model/view.h"
#include "platform/abort.h"
#include "platform/workbook.h"
#include "report/repdata.h"
#include "report/reportfile.h"
#include "reverse/excelrecreate.h"
#include "common/scriptlexer.h"
#include "common/sqltext.h"

using namespace Qt::StringLiterals;

namespace {

// Stands for an empty name cell, and marks an object to drop at the end of its sheet.
const QString kBlank = QString(QChar(0x3000));
const QString kEndOk = u"《正常終了》"_s;
const QString kFailed = u"EXCELの取り込みに失敗しました。"_s;
constexpr int kMaxRecords = 10000;

// The stop-on-error option ends the run after the error was logged.
struct TStopRun
{
};

// The cells of one sheet. Cells outside the used range are empty without
// asking the sheet, so records past the data cost nothing. A cell that holds
// no value (a formula never calculated, an error value) reads as empty and is
// named through flawed.
class TSheetCells
{
public:
    TSheetCells(const TkrWorksheet *sheet, qint64 &reads, std::function<void(const QString &)> flawed)
        : m_sheet(sheet)
        , m_used(sheet->UsedRange())
        , m_reads(reads)
        , m_flawed(std::move(flawed))
    {
    }
    QString Text(int row, int col, bool *flawed = nullptr) const
    {
        if (flawed)
            *flawed = false;
        if (row >= 1 && col >= 1 && row <= TkrWorksheet::kMaxRows && col <= TkrWorksheet::kMaxColumns &&
            !m_used.Contains(row, col))
            return {};
        ++m_reads;
        QString text = m_sheet->Text(row, col); // refuses row or column 0 as a failure of the sheet
        if (!text.isEmpty() && !text.startsWith(u'#'))
            return text;
        const TkrWorksheet::TCellFlaw flaw = m_sheet->Flaw(row, col);
        if (flaw == TkrWorksheet::NoFlaw)
            return text;
        if (flawed)
            *flawed = true;
        if (m_flawed)
            m_flawed(
                flaw == TkrWorksheet::Uncalculated
                    ? u"シート[ %1 ] の %2行 %3列 の式には値がないため、空として読みました。"_s.arg(Name())
                          .arg(row)
                          .arg(col)
                    : u"シート[ %1 ] の %2行 %3列 はエラー値 '%4' のため、空として読みました。"_s.arg(Name())
                          .arg(row)
                          .arg(col)
                          .arg(text));
        return {};
    }
    bool Empty() const { return m_used == TkrCellRange{} && m_sheet->Text(1, 1).isEmpty(); }
    QString Name() const { return m_sheet->Name(); }

private:
    const TkrWorksheet *m_sheet;
    TkrCellRange m_used;
    qint64 &m_reads;
    std::function<void(const QString &)> m_flawed;
};

int ToInt(const QString &text, int row, int col)
{
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (ok)
        return n;
    const double d = text.trimmed().toDouble(&ok);
    if (ok && d == double(qint64(d)) && d >= INT_MIN && d <= INT_MAX)
        return int(d);
    throw EkrError(u"'%1' は整数ではありません。(%2行 %3列)"_s.arg(text).arg(row).arg(col));
}

bool ToBool(const QString &text, int row, int col)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.compare(u"False"_s, Qt::CaseInsensitive) == 0)
        return false;
    if (t.compare(u"True"_s, Qt::CaseInsensitive) == 0)
        return true;
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (ok)
        return d != 0;
    throw EkrError(u"'%1' は真偽値ではありません。(%2行 %3列)"_s.arg(text).arg(row).arg(col));
}

// A type cell goes into the DDL as it stands, so it must read as a type:
// words, a schema before a dot, lengths in parentheses and array brackets.
void CheckTypeCell(const QString &text, int row, int col)
{
    static const QRegularExpression type(
        uR"(^\s*[\p{L}_][\p{L}\p{N}_$#]*(\.[\p{L}_][\p{L}\p{N}_$#]*)?)"
        uR"((\s*\([\p{L}\p{N}_ ,+\-]*\)|\s+[\p{L}_][\p{L}\p{N}_$#]*)*(\s*\[\s*[0-9]*\s*\])*\s*$)"_s);
    // A line break would carry the rest of the cell onto a line of its own.
    if (!text.isEmpty() && (!type.match(text).hasMatch() || text.contains(u'\n') || text.contains(u'\r')))
        throw EkrError(u"'%1' はデータ型として読めません。(%2行 %3列)"_s.arg(text).arg(row).arg(col));
}

// Whether the token stands alone on its line, as a batch end ("/", GO) does.
bool AloneOnLine(const QString &text, const TkrScriptToken &tok)
{
    for (qsizetype i = tok.pos - 1; i >= 0 && text.at(i) != u'\n'; --i)
        if (!text.at(i).isSpace())
            return false;
    for (qsizetype i = tok.pos + tok.len; i < text.size() && text.at(i) != u'\n'; ++i)
        if (!text.at(i).isSpace())
            return false;
    return true;
}

// A line the target's client reads as its own command, inside a literal
// too: the script would be cut there.
void CheckClientCommandLines(const QString &text, TkrDatabaseType db, int row, int col)
{
    if (HoldsClientCommandLine(text, db))
        throw EkrError(u"'%1' はクライアントのコマンドとして読まれる行を含むため、取り込めません。(%2行 %3列)"_s.arg(text)
                           .arg(row)
                           .arg(col));
}

// A default or rule cell is an expression that goes into the DDL as it
// stands. Outside its literals and quoted names, as the target's scripts
// read them, it may hold no statement end, no comment and no client
// command: each would let the rest of the cell run on its own.
void CheckExpressionCell(const QString &text, TkrDatabaseType db, int row, int col)
{
    if (text.isEmpty())
        return;
    TkrScriptLexer lexer(text, ScriptSyntaxOf(db));
    TkrScriptToken tok;
    qsizetype end = 0;
    bool bad = false;
    auto gap = [&](qsizetype to) { // what the lexer passed over as blank or comment
        for (qsizetype i = end; i < to; ++i)
            if (!text.at(i).isSpace())
                return true;
        return false;
    };
    while (!bad && lexer.Next(tok)) {
        bad = gap(tok.pos) || tok.kind == TkrTokenKind::Error;
        if (tok.kind == TkrTokenKind::Symbol) {
            const QChar c = text.at(tok.pos);
            bad = bad || c == u';' || c == u'\\' ||
                  (c == u'/' && db == dtOracle && AloneOnLine(text, tok));
        } else if (tok.kind == TkrTokenKind::Word && (db == dtSQLServer || db == dtSQLAzure)) {
            bad = bad || (SameWordNoCase(QStringView(text).mid(tok.pos, tok.len), QLatin1StringView("GO")) &&
                          AloneOnLine(text, tok));
        }
        end = tok.pos + tok.len;
    }
    if (bad || gap(text.size()))
        throw EkrError(u"'%1' はリテラルの外に文の区切りかコメントを含むため、取り込めません。(%2行 %3列)"_s.arg(text)
                           .arg(row)
                           .arg(col));
    CheckClientCommandLines(text, db, row, col);
}

// A view's statement as written: comments may stay, and a ";" may end it;
// nothing may follow that ";", and no client command may stand in it.
void CheckStatementCell(const QString &text, TkrDatabaseType db, int row, int col)
{
    TkrScriptLexer lexer(text, ScriptSyntaxOf(db));
    TkrScriptToken tok;
    bool ended = false, bad = false;
    while (!bad && lexer.Next(tok)) {
        const QChar c = tok.kind == TkrTokenKind::Symbol ? text.at(tok.pos) : QChar();
        bad = ended || tok.kind == TkrTokenKind::Error || c == u'\\' ||
              (c == u'/' && db == dtOracle && AloneOnLine(text, tok)) ||
              (tok.kind == TkrTokenKind::Word && (db == dtSQLServer || db == dtSQLAzure) &&
               SameWordNoCase(QStringView(text).mid(tok.pos, tok.len), QLatin1StringView("GO")) &&
               AloneOnLine(text, tok));
        ended = c == u';';
    }
    if (bad)
        throw EkrError(u"'%1' はリテラルの外に文の区切りかコメントを含むため、取り込めません。(%2行 %3列)"_s.arg(text)
                           .arg(row)
                           .arg(col));
    CheckClientCommandLines(text, db, row, col);
}

// A key mark: a positive number (the key's sequence), a text with a digit
// in it, or YES. "0" is the usual "not a key".
bool IsKeyMark(const QString &text)
{
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    if (ok)
        return d > 0;
    static const QRegularExpression digit(u"[0-9]"_s);
    return text.contains(digit) || text.toUpper() == u"YES"_s;
}

std::optional<TkrStorageType> StorageTypeOf(const QString &text)
{
    for (int i = 0; i <= int(stTemporary); ++i)
        if (StorageTypeName(TkrStorageType(i)) == text)
            return TkrStorageType(i);
    return std::nullopt;
}

// A space or extent cell goes into the storage clause as it stands: it
// must be a whole number, 0 or more (MAXEXTENTS also UNLIMITED).
const QString &StorageNumberCell(const QString &text, int row, int col, bool unlimited = false)
{
    if (!text.isEmpty() && !IsStorageNumber(text, unlimited))
        throw EkrError((unlimited ? u"'%1' は 0 以上の整数でも UNLIMITED でもありません。(%2行 %3列)"_s
                                  : u"'%1' は 0 以上の整数ではありません。(%2行 %3列)"_s)
                           .arg(text)
                           .arg(row)
                           .arg(col));
    return text;
}

// One storage cell into s; false when the item is no storage item. A text
// that names no type, pool or commit mode goes into *unknown.
bool ApplyStorageItem(TkrStorage &s, TkrRepData item, const QString &text, int row, int col, QString *unknown)
{
    switch (item) {
    case rtStorageType:
        if (const auto t = StorageTypeOf(text))
            s.SetStorageType(*t);
        else if (!text.isEmpty())
            *unknown = u"領域タイプ"_s;
        return true;
    case rtTableSpace:
        s.SetTableSpace(text);
        return true;
    case rtLogging:
        s.SetLogging(ToBool(text, row, col));
        return true;
    case rtPctFree:
        s.SetPctFree(StorageNumberCell(text, row, col));
        return true;
    case rtPctUsed:
        s.SetPctUsed(StorageNumberCell(text, row, col));
        return true;
    case rtIniTrans:
        s.SetIniTrans(StorageNumberCell(text, row, col));
        return true;
    case rtMaxTrans:
        s.SetMaxTrans(StorageNumberCell(text, row, col));
        return true;
    case rtInitExtent:
        s.SetInitExtent(StorageNumberCell(text, row, col));
        return true;
    case rtNextExtent:
        s.SetNextExtent(StorageNumberCell(text, row, col));
        return true;
    case rtPctIncrease:
        s.SetPctIncrease(StorageNumberCell(text, row, col));
        return true;
    case rtMinExtent:
        s.SetMinExtent(StorageNumberCell(text, row, col));
        return true;
    case rtMaxExtent:
        s.SetMaxExtent(StorageNumberCell(text, row, col, true));
        return true;
    case rtFreeLists:
        s.SetFreeLists(StorageNumberCell(text, row, col));
        return true;
    case rtFreeGroup:
        s.SetFreeGroup(StorageNumberCell(text, row, col));
        return true;
    case rtBufferPool:
        if (text == u"DEFAULT"_s)
            s.SetBufferPool(bpDefault);
        else if (text == u"KEEP"_s)
            s.SetBufferPool(bpKeep);
        else if (text == u"RECYCLE"_s)
            s.SetBufferPool(bpRecycle);
        else if (!text.isEmpty())
            *unknown = u"BUFFER POOL"_s;
        return true;
    case rtCache:
        s.SetCache(ToBool(text, row, col));
        return true;
    case rtPartitionKey:
        s.SetPartitionKey(text);
        return true;
    case rtSubPartitionKey:
        s.SetSubPartitionKey(text);
        return true;
    case rtOnCommit:
        if (text == u"TRANSACTION"_s)
            s.SetOnCommit(ocTransaction);
        else if (text == u"SESSION"_s)
            s.SetOnCommit(ocSession);
        else if (!text.isEmpty())
            *unknown = u"ONCOMMIT"_s;
        return true;
    case rtFileGroup:
        s.SetFileGroup(text);
        return true;
    case rtPartitionScheme:
        s.SetPartitionScheme(text);
        return true;
    case rtPartitionColumn:
        s.SetPartitionColumn(text);
        return true;
    default:
        return false;
    }
}

// Whether the reader takes item as a storage setting; other items of a
// template (dates, authors) are not read at all.
bool IsStorageItem(TkrRepData item)
{
    TkrStorage scratch(nullptr);
    QString unknown;
    return ApplyStorageItem(scratch, item, QString(), 0, 0, &unknown);
}

struct TIndexTypeText
{
    const char16_t *text;
    TkrIndexType type;
    bool func;
};
constexpr TIndexTypeText kIndexTypes[] = {
    {u"主キー", itPrimary, false},
    {u"重複不可制約", itUniqueC, false},
    {u"重複不可キー", itUniqueK, false},
    {u"重複可能キー", itNonUnique, false},
    {u"重複不可キー(ファンクション索引)", itUniqueK, true},
    {u"重複可能キー(ファンクション索引)", itNonUnique, true},
};

// Items split at commas and blanks; a quoted item keeps both, "" stands for ".
QStringList SplitCommaText(const QString &text)
{
    QStringList out;
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto blank = [](QChar c) { return c.unicode() <= 0x20; };
    while (i < n && blank(text[i]))
        ++i;
    if (i >= n)
        return out;
    for (;;) {
        QString item;
        if (text[i] == u'"') {
            ++i;
            while (i < n) {
                if (text[i] == u'"') {
                    if (i + 1 < n && text[i + 1] == u'"') {
                        item += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
            while (i < n && text[i] != u',' && !blank(text[i]))
                item += text[i++];
        } else {
            while (i < n && text[i] != u',' && !blank(text[i]))
                item += text[i++];
        }
        out << item;
        while (i < n && blank(text[i]))
            ++i;
        if (i < n && text[i] == u',') {
            ++i;
            while (i < n && blank(text[i]))
                ++i;
            if (i >= n) {
                out << QString(); // a trailing comma ends with an empty item
                break;
            }
            continue;
        }
        if (i >= n)
            break;
    }
    return out;
}

bool IsIdentifier(const QString &s)
{
    static const QRegularExpression re(u"^[\\p{L}_][\\p{L}\\p{N}_$#@]*$"_s);
    return re.match(s).hasMatch();
}

// One record of an index list.
struct TIndexRow
{
    int Row = 0;
    QString LName, PName, Definition, FuncDefinition, Entity, Table;
    int FuncRow = 0, FuncCol = 0; // the cell FuncDefinition came from
    TkrIndexType Type = itNonUnique;
    bool Func = false;
    QString TypeText; // a type cell that named no type
    QStringList LColumns, PColumns;
    std::shared_ptr<TkrStorage> Storage = std::make_shared<TkrStorage>(nullptr);
    QStringList Unknown; // storage cells that named nothing
};

class TExcelRun : public TkrViewTableFinder
{
public:
    TExcelRun(TkrModelInstance &m, const TkrExcelImportOptions &o)
        : model(m)
        , options(o)
    {
    }

    TkrModelInstance &model;
    const TkrExcelImportOptions &options;
    TkrExcelImportResult result;
    TkrExcelLayout layout;
    bool fileOk = true;
    // Tables by schema and physical name (a-z folded): those of the model and
    // those read, for the add rules, the index rows and the FROM lists.
    QHash<QString, TkrEntityInstance *> entityByPlace;
    QHash<QString, TkrViewInstance *> viewByPlace;
    // Objects of this run whose logical name came from the physical name.
    QSet<TkrEntityInstance *> namedEntities;
    QSet<TkrAttribute *> namedAttributes;

    bool Adding() const { return model.DBOption.AddReverse; }
    bool Replacing() const { return model.DBOption.AddRevReplace; }

    void Index()
    {
        for (TkrEntityInstance *e : model.Entities())
            entityByPlace.insert(TableKey(e->Schema(), e->PhysicalName()), e);
        for (TkrViewInstance *v : model.Views())
            viewByPlace.insert(TableKey(v->Schema(), v->PhysicalName()), v);
    }

    TkrModelObject *FindTableOrView(const QString &schema, const QString &name) const override
    {
        const QString key = TableKey(schema, name);
        if (TkrEntityInstance *e = entityByPlace.value(key))
            return e;
        return viewByPlace.value(key);
    }

    void Line(const QString &text) { result.Log << text; }

    void PassOver(const QString &text)
    {
        result.Log << text;
        ++result.PassedOver;
    }

    // Logs an error; with stop-on-error the run ends here.
    void Error(const QString &message)
    {
        result.ErrorRows << int(result.Log.size());
        result.Log << u"《エラー》"_s;
        result.Log << message.split(u'\n');
        ++result.ErrorCount;
        fileOk = false;
        if (options.ErrStop)
            throw TStopRun();
    }

    // A failure that ended a sheet: logged as an error, unless it is the
    // silent abort's own.
    void Failure(const EkrError &e)
    {
        if (!e.message().contains(u"Abort"_s))
            Error(e.message());
        else if (options.ErrStop)
            throw TStopRun();
    }

    QString ImportName(TkrNameType type, const QString &physical) const
    {
        if (type != ntNameTable)
            return physical;
        bool changed = false;
        return model.NameTable().PNameToLName(physical, changed);
    }

    void Forget(TkrEntityInstance *e)
    {
        const QString key = TableKey(e->Schema(), e->PhysicalName());
        if (entityByPlace.value(key) == e)
            entityByPlace.remove(key);
        result.NewEntities.removeAll(e);
        namedEntities.remove(e);
        for (TkrAttribute *a : e->Attributes())
            namedAttributes.remove(a);
    }

    void Forget(TkrViewInstance *v)
    {
        const QString key = TableKey(v->Schema(), v->PhysicalName());
        if (viewByPlace.value(key) == v)
            viewByPlace.remove(key);
        result.NewViews.removeAll(v);
    }

    // The logical-name cell of an entity or view sheet ("　" when empty); the
    // object takes the name made free among the tables and views.
    template <class T> QString LogicalNameCell(T *o, const QString &cell)
    {
        const QString text = cell.isEmpty() ? kBlank : cell;
        o->SetName(model.GetUniqueName(o, text, 0));
        return text;
    }

    // The same for the physical name. A reserved word is taken as the sheet
    // gives it, as a script or a database read gives it: the model may hold
    // such a name (the documents print it), and the DDL quotes it.
    template <class T> void PhysicalNameCell(T *o, const QString &cell, QString &text)
    {
        text = cell.isEmpty() ? kBlank : cell;
        o->SetPhysicalName(model.GetUniqueName(o, text, 0));
    }

    // A name the sheet gives that another table or view already had is
    // numbered; the log names the change, as the script import does.
    void NoteRenamed(const QString &kind, const QString &item, const QString &sheet, const QString &taken)
    {
        if (sheet.isEmpty() || sheet == kBlank || taken == sheet)
            return;
        PassOver(u"%1の%2「%3」は既に使われているため、「%4」として取り込みました。"_s.arg(kind, item, sheet, taken));
    }

    // Adding to a model: the object there already is the one of the same
    // schema and physical name. Without replace the sheet adds nothing (false,
    // and the log says so); with it that object is to go (*replaced) once the
    // sheet was read whole. Else the sheet's name is free in its schema: a
    // namesake in another schema or a logical name elsewhere leaves it alone.
    template <class T>
    bool AddRule(T *o, const QHash<QString, T *> &byPlace, const QString &kind, const QString &logical,
                 const QString &physical, T **replaced)
    {
        T *existing = byPlace.value(TableKey(o->Schema(), physical));
        if (existing != nullptr && !Replacing()) {
            PassOver(u"%1[ %2 ] は既に存在するため取り込みませんでした。"_s.arg(
                kind, existing->Schema().isEmpty() ? physical : existing->Schema() + u'.' + physical));
            return false;
        }
        if (existing != nullptr) {
            *replaced = existing;
            o->SetName(logical);
        }
        o->SetPhysicalName(physical);
        return true;
    }

    // A table or view read whole joins the lookups and the run's list; the
    // one it replaces goes only now.
    template <class T> void Keep(T *o, T *replaced, QHash<QString, T *> &byPlace, QList<T *> &news)
    {
        QList<TkrKeptBox> boxes;
        if (replaced != nullptr) {
            if constexpr (std::is_same_v<T, TkrEntityInstance>) {
                // An index of the sheet's block is the old one of its name again.
                for (TkrIndex *x : o->Indexes())
                    if (untyped.contains(x->ID()))
                        if (const TkrIndex *was = replaced->Indexes().FindPName(x->PhysicalName(), false)) {
                            x->SetIndexType(was->IndexType());
                            x->SetDefinition(was->Definition());
                            x->Storage().Assign(was->Storage());
                            untyped.remove(x->ID());
                        }
                for (const QString &line : recreated.Keep(replaced, o, SheetCarries()))
                    PassOver(line);
            }
            // The new one stands where the old one stood, on each page, and
            // the views that read the old one read it.
            boxes = KeepBoxes(replaced);
            QList<std::pair<TkrViewInstance *, qsizetype>> readers;
            for (TkrModelObject *p : replaced->NotifyList().Items())
                if (auto *v = dynamic_cast<TkrViewInstance *>(p); v != nullptr && p != replaced)
                    for (qsizetype i = 0; i < v->Tables().Count(); ++i)
                        if (v->Tables().GetTable(i) == replaced)
                            readers.append({v, i});
            Forget(replaced);
            delete replaced;
            for (const auto &[v, i] : readers)
                if (v->Tables().GetTable(i) == nullptr && v->Tables().GetSubQuery(i) == o->PhysicalName()) {
                    v->Tables().SetTable(i, o);
                    v->Tables().SetSubQuery(i, QString());
                }
        }
        const QString key = TableKey(o->Schema(), o->PhysicalName());
        if (!byPlace.contains(key))
            byPlace.insert(key, o);
        news << o;
        RestoreBoxes(boxes, o, boxedPages);
        Line(kEndOk);
    }

    // What the entity sheets' body cells carry of a column.
    TkrRecreatedEntities::TSheetCarries SheetCarries() const
    {
        TkrRecreatedEntities::TSheetCarries carries;
        for (const TkrExcelCell &c : std::as_const(layout.Body)) {
            carries.NotNull |= c.Item == rtNotNull;
            carries.Default |= c.Item == rtDefaultValue;
            carries.Rule |= c.Item == rtRulevalue;
        }
        return carries;
    }

    // Pages that show a re-created table or view where the old one stood.
    TkrRestoredBoxes boxedPages;

    // Entities re-created for their sheets: what they had that no sheet carries.
    TkrRecreatedEntities recreated;

    void RestoreRecreated()
    {
        const TkrRecreatedEntities::TResult r =
            recreated.Restore(model, [this](const QString &schema, const QString &table) {
                return entityByPlace.value(TableKey(schema, table));
            });
        for (const QString &line : r.Restored)
            Line(line);
        for (const QString &line : r.Gone)
            PassOver(line);
    }

    // Records from BodyTop, BodyHeight rows each, until read answers false;
    // a sheet of more than 10,000 records fails.
    template <class F> void ForEachRecord(F &&read)
    {
        for (int count = 1, row = layout.BodyTop;; ++count, row += layout.BodyHeight) {
            if (count > kMaxRecords)
                throw EkrError(kFailed);
            if (!read(row))
                return;
        }
    }

    // An entity of this run that goes, with the DB mapping its sheet made.
    void Drop(TkrEntityInstance *&E, TkrDBMapping *&newMapping)
    {
        if (E != nullptr) {
            for (TkrAttribute *a : E->Attributes())
                namedAttributes.remove(a);
            namedEntities.remove(E);
        }
        delete E;
        E = nullptr;
        delete newMapping;
        newMapping = nullptr;
    }

    // --- entity definition sheets ---

    void ReadEntitySheet(const TSheetCells &cells)
    {
        auto *E = new TkrEntityInstance(&model, model.MaxID());
        TkrDBMapping *newMapping = nullptr;
        try {
            ReadEntityCells(cells, E, newMapping);
        } catch (const EkrError &e) {
            // Nothing of a sheet that failed stays.
            Drop(E, newMapping);
            Failure(e);
            return;
        } catch (...) {
            Drop(E, newMapping);
            throw;
        }
    }

    void ReadEntityCells(const TSheetCells &cells, TkrEntityInstance *&E, TkrDBMapping *&newMapping)
    {
        const QString kind = u"エンティティ"_s;
        QString entityText;
        QString tableText;
        bool hasTable = false;
        for (const TkrExcelCell &c : std::as_const(layout.Header)) {
            switch (c.Item) {
            case rtEntityName:
                entityText = LogicalNameCell(E, cells.Text(c.Row, c.Col));
                break;
            case rtTableName:
                hasTable = true;
                PhysicalNameCell(E, cells.Text(c.Row, c.Col), tableText);
                break;
            case rtTableSchema:
                E->SetSchema(cells.Text(c.Row, c.Col));
                break;
            case rtTableDBMap: {
                const QString text = cells.Text(c.Row, c.Col);
                if (text.isEmpty())
                    break;
                if (TkrDBMapping *m = model.DBMappings().FindName(text)) {
                    E->SetDBMappingID(m->ID());
                } else if (E->DBMappingID() == 0) {
                    newMapping = new TkrDBMapping(&model, model.MaxID());
                    newMapping->SetName(text);
                    newMapping->SetDatabase(text);
                    newMapping->SetBackColor(0xFFFFFF);
                    E->SetDBMappingID(newMapping->ID());
                }
                break;
            }
            case rtEntityDefine:
                E->SetDefinition(cells.Text(c.Row, c.Col));
                break;
            case rtStorageEngine:
                E->SetEngine(cells.Text(c.Row, c.Col));
                break;
            default: {
                if (!IsStorageItem(c.Item))
                    break;
                QString unknown;
                const QString text = cells.Text(c.Row, c.Col);
                if (ApplyStorageItem(E->Storage(), c.Item, text, c.Row, c.Col, &unknown) &&
                    !unknown.isEmpty())
                    PassOver(u"%1 の値 '%2' は取り込めません。(%3行 %4列)"_s.arg(unknown, text)
                                 .arg(c.Row)
                                 .arg(c.Col));
                break;
            }
            }
        }

        TkrEntityInstance *replaced = nullptr;
        if (Adding() && hasTable && tableText != kBlank &&
            !AddRule(E, entityByPlace, kind, entityText, tableText, &replaced)) {
            Drop(E, newMapping);
            return;
        }

        NoteRenamed(kind, u"論理名"_s, entityText, E->Name());
        if (hasTable)
            NoteRenamed(kind, u"物理名"_s, tableText, E->PhysicalName());
        if (E->Name() == kBlank) {
            E->SetName(ImportName(model.DBOption.EntityNameType, E->PhysicalName()));
            namedEntities.insert(E);
        }

        int recordsEnd = layout.BodyTop;
        int blockFrom = 0;
        ForEachRecord([&](int row) {
            bool go = true;
            recordsEnd = row;
            // A row typed into the gap above the index block leaves no blank
            // row: the block's heading ends the records.
            if (const int heading = BlockHeadingWithin(cells, row)) {
                blockFrom = heading;
                return false;
            }
            auto *a = new TkrAttribute(E, model.MaxID());
            for (const TkrExcelCell &c : std::as_const(layout.Body)) {
                const int r = row + c.Row - 1;
                switch (c.Item) {
                case rtAttrName:
                    a->SetName(cells.Text(r, c.Col));
                    break;
                case rtAttrNameFK:
                    a->SetName(cells.Text(r, c.Col).remove(u" (FK)"_s));
                    break;
                case rtAttrDefine:
                    a->SetDefinition(cells.Text(r, c.Col));
                    break;
                case rtIsPrimaryKey:
                    a->SetIsPrimaryKey(IsKeyMark(cells.Text(r, c.Col)));
                    break;
                case rtColumnName: {
                    bool flawed = false;
                    const QString text = cells.Text(r, c.Col, &flawed);
                    if (text.isEmpty()) {
                        // A name that is a formula without value ends no list:
                        // its row goes (named), the rows below are read.
                        go = flawed;
                        break;
                    }
                    a->SetColumnName(text);
                    break;
                }
                case rtDataType: {
                    const QString text = cells.Text(r, c.Col);
                    CheckTypeCell(text, r, c.Col);
                    a->SetDataType(text);
                    break;
                }
                case rtDataLength:
                    a->SetDataLength(ToInt(cells.Text(r, c.Col), r, c.Col));
                    break;
                case rtDataScale: {
                    const int v = ToInt(cells.Text(r, c.Col), r, c.Col);
                    if (v != 0)
                        a->SetDataScale(v);
                    break;
                }
                case rtNotNull: {
                    const QString text = cells.Text(r, c.Col);
                    a->SetNotNull(text == u"Y"_s || text.toUpper() == u"NOT NULL"_s);
                    break;
                }
                case rtDefaultValue: {
                    const QString text = cells.Text(r, c.Col);
                    CheckExpressionCell(text, model.DBOption.DBType, r, c.Col);
                    a->SetDefaultValue(text);
                    break;
                }
                case rtRulevalue: {
                    const QString text = cells.Text(r, c.Col);
                    CheckExpressionCell(text, model.DBOption.DBType, r, c.Col);
                    a->SetRuleValue(text);
                    break;
                }
                default:
                    break;
                }
                if (!go)
                    break;
            }
            if (a->ColumnName().isEmpty()) {
                delete a;
            } else if (a->Name().isEmpty()) {
                a->SetName(ImportName(model.DBOption.AttrNameType, a->ColumnName()));
                namedAttributes.insert(a);
            }
            return go;
        });

        if (E->PhysicalName() == kBlank) {
            if (!cells.Empty())
                PassOver(u"シート[ %1 ] にはテーブル名がないため取り込みませんでした。"_s.arg(cells.Name()));
            Drop(E, newMapping);
            Line(kEndOk);
            return;
        }
        ReadIndexBlock(cells, E, blockFrom > 0 ? blockFrom : recordsEnd + layout.BodyHeight - 1);
        Keep(E, replaced, entityByPlace, result.NewEntities);
    }

    // Indexes read from entity sheets whose type no cell gave: an index list
    // that names them sets it, else they are named at the end of the run.
    QList<TkrObjectRef<TkrIndex>> blockIndexes;
    QSet<qint64> fromBlock; // by ID: an index list's row of the name replaces them
    QSet<qint64> untyped;

    // The index block below the records: its heading row within the next
    // rows, then one index a row until a row without a name. The key is the
    // row whose columns are the key columns; the others are new indexes
    // unless the entity has one of that name.
    void ReadIndexBlock(const TSheetCells &cells, TkrEntityInstance *E, int from)
    {
        const int heading = BlockHeading(cells, from);
        if (heading == 0)
            return;
        QList<TkrAttribute *> key;
        if (E->PrimaryKey() != nullptr)
            for (TkrAttribute *a : E->PrimaryKey()->Columns())
                key << a;
        QHash<QString, TkrAttribute *> byColumn, byName;
        for (TkrAttribute *a : E->Attributes()) {
            byColumn.insert(a->ColumnName(), a);
            byName.insert(a->Name(), a);
        }
        bool keyTaken = false;
        for (int row = heading + 1; row <= TkrWorksheet::kMaxRows; ++row) {
            if (HeadingAgain(cells, row))
                continue;
            TIndexRow x;
            x.Row = row;
            QString columnText;
            for (const TkrExcelCell &c : std::as_const(layout.Body2)) {
                if (c.Col < 1)
                    continue;
                const QString text = cells.Text(row, c.Col);
                switch (c.Item) {
                case rtIndexLName: x.LName = text; break;
                case rtIndexPName: x.PName = text; break;
                case rtIndexColsL:
                case rtIndexColsP:
                    (c.Item == rtIndexColsL ? x.LColumns : x.PColumns) = SplitCommaText(text);
                    if (columnText.isEmpty())
                        columnText = text;
                    break;
                default: break;
                }
            }
            if (x.LName.isEmpty() && x.PName.isEmpty())
                break;
            // The columns as attributes; an expression names none of them.
            auto resolve = [](const QStringList &names, const QHash<QString, TkrAttribute *> &by) {
                QList<TkrAttribute *> out;
                for (const QString &n : names) {
                    TkrAttribute *a = by.value(n);
                    if (a == nullptr)
                        return QList<TkrAttribute *>();
                    out << a;
                }
                return out;
            };
            QList<TkrAttribute *> columns = resolve(x.PColumns, byColumn);
            if (columns.isEmpty())
                columns = resolve(x.LColumns, byName);
            const QString name = x.PName.isEmpty() ? x.LName : x.PName;
            if (!keyTaken && !key.isEmpty() && columns == key) {
                keyTaken = true;
                TkrIndex *pk = E->PrimaryKey();
                pk->SetName(x.LName.isEmpty() ? u"主キー"_s : x.LName);
                pk->SetPhysicalName(x.PName.isEmpty() && pk->Name() == u"主キー"_s ? QString() : name);
                continue;
            }
            if (columns.isEmpty() && !columnText.contains(u'(')) {
                PassOver(u"シート[ %1 ] の %2行 のインデックス[ %3 ] は列[ %4 ] がテーブルにないため取り込みませんでした。"_s
                             .arg(cells.Name())
                             .arg(row)
                             .arg(name, columnText));
                continue;
            }
            if (E->Indexes().FindPName(name, false) != nullptr) {
                PassOver(u"インデックス[ %1 ] はテーブル[ %2 ] に既に存在するため取り込みませんでした。"_s.arg(
                    name, E->PhysicalName()));
                continue;
            }
            auto *ix = new TkrIndex(E, model.MaxID());
            ix->SetName(E->GetUniqueIndexLName(E->Indexes(), x.LName.isEmpty() ? x.PName : x.LName, 1));
            ix->SetPhysicalName(E->GetUniqueIndexPName(E->Indexes(), name, 1));
            ix->SetIndexType(itNonUnique);
            if (columns.isEmpty()) {
                ix->SetFuncIdx(true);
                ix->SetFuncIdxDefinition(columnText);
            } else {
                for (TkrAttribute *a : std::as_const(columns)) {
                    ix->Columns().Add(a);
                    ix->IsDescending() << u"0"_s;
                }
            }
            blockIndexes << TkrObjectRef<TkrIndex>(ix);
            fromBlock.insert(ix->ID());
            untyped.insert(ix->ID());
        }
    }

    // The heading row of an entity sheet's index block within the rows from
    // from on; 0 when there is none.
    int BlockHeading(const TSheetCells &cells, int from) const
    {
        for (int row = from; row <= from + 2; ++row)
            for (const TkrExcelCell &c : std::as_const(layout.Body2)) {
                if (c.Col < 1)
                    continue;
                const QString text = cells.Text(row, c.Col);
                if (!text.isEmpty() && text == (c.Item == rtSeq ? u"No."_s : RepDataCaption(c.Item)))
                    return row;
            }
        return 0;
    }

    // The row of the record starting at row that is the index block's
    // heading; 0 when none is.
    int BlockHeadingWithin(const TSheetCells &cells, int row) const
    {
        if (layout.Body2.isEmpty())
            return 0;
        for (int r = row; r < row + layout.BodyHeight; ++r)
            if (HeadingAgain(cells, r))
                return r;
        return 0;
    }

    // A copy of the block's heading, where a printed page of the block
    // begins: every cell of the block holds its caption.
    bool HeadingAgain(const TSheetCells &cells, int row) const
    {
        bool any = false;
        for (const TkrExcelCell &c : std::as_const(layout.Body2)) {
            if (c.Col < 1)
                continue;
            if (cells.Text(row, c.Col) != (c.Item == rtSeq ? u"No."_s : RepDataCaption(c.Item)))
                return false;
            any = true;
        }
        return any;
    }

    // What the question before a run with re-creation names: per table of
    // the model that an entity sheet names, what goes with it.
    QStringList RecreatePreview()
    {
        // The tables to be made again, with the index names the sheets bring.
        QHash<TkrEntityInstance *, QSet<QString>> named;
        QList<TkrEntityInstance *> order;
        QHash<const TkrEntityInstance *, TkrSheetShape> shapes;
        if (!options.EntityFiles.isEmpty() && LoadLayout(options.EntityTemplate)) {
            for (const QString &file : options.EntityFiles) {
                std::unique_ptr<TkrWorkbook> book;
                try {
                    book = TkrWorkbook::Open(file);
                } catch (const EkrError &) {
                    continue; // the run says so
                }
                if (!EntityBook(*book))
                    continue;
                for (int n = 1; n <= book->SheetCount(); ++n) {
                    qint64 reads = 0;
                    const TSheetCells cells(book->Sheets(n), reads, {});
                    QString schema, table;
                    for (const TkrExcelCell &c : std::as_const(layout.Header)) {
                        if (c.Item == rtTableName)
                            table = cells.Text(c.Row, c.Col);
                        else if (c.Item == rtTableSchema)
                            schema = cells.Text(c.Row, c.Col);
                    }
                    TkrEntityInstance *old = table.isEmpty() ? nullptr : entityByPlace.value(TableKey(schema, table));
                    if (old == nullptr)
                        continue;
                    if (!named.contains(old))
                        order << old;
                    QSet<QString> &names = named[old];
                    int column = 0, columnRow = 1, keyCol = 0, keyRow = 1;
                    for (const TkrExcelCell &c : std::as_const(layout.Body)) {
                        if (c.Item == rtColumnName) {
                            column = c.Col;
                            columnRow = c.Row;
                        } else if (c.Item == rtIsPrimaryKey) {
                            keyCol = c.Col;
                            keyRow = c.Row;
                        }
                    }
                    // The columns and key the sheet gives the table: what its
                    // relationships are put together with again.
                    TkrSheetShape &shape = shapes[old];
                    shape = {};
                    int row = layout.BodyTop, blockFrom = 0;
                    while (column > 0 && row < TkrWorksheet::kMaxRows) {
                        if ((blockFrom = BlockHeadingWithin(cells, row)) != 0)
                            break;
                        const QString name = cells.Text(row + columnRow - 1, column);
                        if (name.isEmpty())
                            break;
                        shape.Columns.insert(name);
                        if (keyCol > 0 && IsKeyMark(cells.Text(row + keyRow - 1, keyCol)))
                            shape.Key.insert(name);
                        row += layout.BodyHeight;
                    }
                    const int heading = layout.Body2.isEmpty() ? 0
                                        : blockFrom > 0        ? blockFrom
                                                               : BlockHeading(cells, row);
                    if (heading > 0)
                        for (int r = heading + 1; r < TkrWorksheet::kMaxRows; ++r) {
                            if (HeadingAgain(cells, r))
                                continue;
                            QString l, p;
                            for (const TkrExcelCell &c : std::as_const(layout.Body2)) {
                                if (c.Item == rtIndexLName && c.Col >= 1)
                                    l = cells.Text(r, c.Col);
                                if (c.Item == rtIndexPName && c.Col >= 1)
                                    p = cells.Text(r, c.Col);
                            }
                            if (l.isEmpty() && p.isEmpty())
                                break;
                            names.insert(p.isEmpty() ? l : p);
                        }
                }
            }
        }
        if (order.isEmpty())
            return {};
        if (!options.IndexFiles.isEmpty() && LoadLayout(options.IndexTemplate)) {
            IndexForRows();
            for (const QString &file : options.IndexFiles) {
                std::unique_ptr<TkrWorkbook> book;
                try {
                    book = TkrWorkbook::Open(file);
                } catch (const EkrError &) {
                    continue;
                }
                for (int n = 1; n <= book->SheetCount(); ++n) {
                    qint64 reads = 0;
                    const TSheetCells cells(book->Sheets(n), reads, {});
                    QList<TIndexRow> rows;
                    try {
                        ReadIndexRows(cells, rows);
                    } catch (const EkrError &) {
                        continue;
                    }
                    for (const TIndexRow &r : std::as_const(rows))
                        if (TkrEntityInstance *e = FindSheetEntity(r.Entity, r.Table); named.contains(e))
                            named[e].insert(r.PName.isEmpty() ? r.LName : r.PName);
                }
            }
        }
        const QHash<const TkrEntityInstance *, QStringList> lostRelations = RecreateLostRelations(order, shapes);
        QStringList lines;
        for (TkrEntityInstance *old : std::as_const(order)) {
            QStringList what = RecreateLosses(old, named.value(old));
            if (const QStringList gone = lostRelations.value(old); !gone.isEmpty())
                what << u"リレーションシップ %1件（%2）"_s.arg(gone.size()).arg(gone.join(u", "_s));
            if (!what.isEmpty())
                lines << u"%1: %2"_s.arg(old->PhysicalName(), what.join(u"、"_s));
        }
        return lines;
    }

    // The indexes of entity sheets that neither an index list nor the table
    // they replace typed: taken as indexes that allow duplicates, and said so.
    void NameUntypedIndexes()
    {
        QMap<QString, int> perTable;
        for (const TkrObjectRef<TkrIndex> &ref : std::as_const(blockIndexes))
            if (const TkrIndex *x = ref.Get(); x != nullptr && untyped.contains(x->ID()))
                ++perTable[x->Entity()->PhysicalName()];
        for (auto it = perTable.cbegin(); it != perTable.cend(); ++it)
            PassOver(u"テーブル[ %1 ] のインデックス %2件 はエンティティ定義書に種類がないため、重複可能キーとして取り込みました。インデックス一覧で種類を指定できます。"_s
                         .arg(it.key())
                         .arg(it.value()));
        blockIndexes.clear();
        fromBlock.clear();
        untyped.clear();
    }

    // --- index lists ---

    void ReadIndexSheet(const TSheetCells &cells)
    {
        QList<TIndexRow> rows;
        try {
            ReadIndexRows(cells, rows);
        } catch (const EkrError &e) {
            // Rows are applied only once the sheet was read whole.
            Failure(e);
            return;
        }
        // A sheet that holds something but no index row is no index list
        // (an entity definition given here, say): named, not read.
        if (rows.isEmpty() && !cells.Empty()) {
            PassOver(
                u"シート[ %1 ] にはインデックスの行がないため取り込みませんでした。"_s.arg(cells.Name()));
            return;
        }
        for (const TIndexRow &r : std::as_const(rows))
            ApplyIndexRow(r);
        Line(kEndOk);
    }

    void ReadIndexRows(const TSheetCells &cells, QList<TIndexRow> &rows)
    {
        ForEachRecord([&](int row) {
            bool go = true;
            TIndexRow x;
            x.Row = row;
            for (const TkrExcelCell &c : std::as_const(layout.Body)) {
                const int r = row + c.Row - 1;
                switch (c.Item) {
                case rtIndexLName:
                    x.LName = cells.Text(r, c.Col);
                    break;
                case rtIndexPName:
                    x.PName = cells.Text(r, c.Col);
                    break;
                case rtIndexType: {
                    const QString text = cells.Text(r, c.Col);
                    bool known = false;
                    for (const TIndexTypeText &t : kIndexTypes)
                        if (text == QStringView(t.text)) {
                            x.Type = t.type;
                            x.Func = t.func;
                            known = true;
                            break;
                        }
                    if (!known && !text.isEmpty())
                        x.TypeText = text;
                    break;
                }
                case rtIndexDefine:
                    x.Definition = cells.Text(r, c.Col);
                    break;
                case rtIndexColsL:
                case rtIndexColsP: {
                    const QString text = cells.Text(r, c.Col);
                    (c.Item == rtIndexColsL ? x.LColumns : x.PColumns) = SplitCommaText(text);
                    if (x.FuncDefinition.isEmpty()) {
                        x.FuncDefinition = text;
                        x.FuncRow = r;
                        x.FuncCol = c.Col;
                    }
                    break;
                }
                case rtEntityName:
                case rtTableName: {
                    const QString text = cells.Text(r, c.Col);
                    if (text.isEmpty())
                        go = false;
                    else
                        (c.Item == rtEntityName ? x.Entity : x.Table) = text;
                    break;
                }
                default: {
                    if (!IsStorageItem(c.Item))
                        break;
                    QString unknown;
                    const QString text = cells.Text(r, c.Col);
                    if (ApplyStorageItem(*x.Storage, c.Item, text, r, c.Col, &unknown) && !unknown.isEmpty())
                        x.Unknown << u"%1 の値 '%2' は取り込めません。(%3行 %4列)"_s.arg(unknown, text)
                                         .arg(r)
                                         .arg(c.Col);
                    break;
                }
                }
                if (!go)
                    break;
            }
            // A function index's columns are its expression, written as they stand.
            if (x.Func && go)
                CheckExpressionCell(x.FuncDefinition, model.DBOption.DBType, x.FuncRow, x.FuncCol);
            if (!x.Entity.isEmpty() || !x.Table.isEmpty())
                rows << std::move(x);
            return go;
        });
    }

    // The entity an index row names: by table name in the schemas of the
    // model's entities, else by logical name.
    QHash<QString, TkrEntityInstance *> byLName;
    QStringList schemas;
    void IndexForRows()
    {
        byLName.clear();
        for (TkrEntityInstance *e : model.Entities()) {
            const QString key = FoldAZ(e->Name());
            if (!byLName.contains(key))
                byLName.insert(key, e);
        }
        schemas = EntitySchemas(model);
    }

    TkrEntityInstance *FindSheetEntity(const QString &entity, const QString &table) const
    {
        if (!table.isEmpty())
            for (const QString &s : schemas)
                if (TkrEntityInstance *e = entityByPlace.value(TableKey(s, table)))
                    return e;
        return byLName.value(FoldAZ(entity));
    }

    void ApplyIndexRow(const TIndexRow &r)
    {
        TkrEntityInstance *E = FindSheetEntity(r.Entity, r.Table);
        if (E == nullptr) {
            Error(u"インデックス[ %1 ] は作成できませんでした。テーブル[ %2 ] が存在しません。"_s.arg(
                r.PName, r.Entity.isEmpty() ? r.Table : r.Entity));
            return;
        }
        if (!r.TypeText.isEmpty())
            PassOver(u"インデックス[ %1 ] のタイプ '%2' は取り込めません。重複可能キーとしました。(%3行)"_s
                         .arg(r.PName, r.TypeText)
                         .arg(r.Row));
        for (const QString &u : r.Unknown)
            PassOver(u);
        TkrIndex *x = nullptr;
        const QString name = r.PName.isEmpty() ? r.LName : r.PName;
        TkrIndex *fromSheet = name.isEmpty() ? nullptr : E->Indexes().FindPName(name, false);
        if (r.Type != itPrimary && fromSheet != nullptr && fromBlock.contains(fromSheet->ID())) {
            // The entity sheet's row of this index: the list's row tells it whole.
            x = fromSheet;
            fromBlock.remove(x->ID());
            untyped.remove(x->ID());
            if (!r.LName.isEmpty() && r.LName != x->Name())
                x->SetName(E->GetUniqueIndexLName(E->Indexes(), r.LName, 1));
            x->SetFuncIdx(false);
            x->SetFuncIdxDefinition(QString());
        } else if (r.Type != itPrimary) {
            // The name it will have decides whether it is there already.
            if (!name.isEmpty() && E->Indexes().FindPName(name, false) != nullptr) {
                PassOver(
                    u"インデックス[ %1 ] はテーブル[ %2 ] に既に存在するため取り込みませんでした。"_s.arg(
                        name, E->PhysicalName()));
                return;
            }
            x = new TkrIndex(E, model.MaxID());
            x->SetName(E->GetUniqueIndexLName(E->Indexes(), r.LName.isEmpty() ? r.PName : r.LName, 1));
            x->SetPhysicalName(E->GetUniqueIndexPName(E->Indexes(), name, 1));
        } else {
            // The document's own name of the key comes back with it.
            x = E->PrimaryKey();
            x->SetName(r.LName.isEmpty() ? u"主キー"_s : r.LName);
            // A key without a constraint name of its own lists the fixed
            // logical name beside an empty physical one: it stays unnamed.
            x->SetPhysicalName(r.PName.isEmpty() && x->Name() == u"主キー"_s ? QString() : name);
        }
        x->SetIndexType(r.Type);
        x->SetDefinition(r.Definition);
        if (r.Func) {
            x->SetFuncIdx(true);
            x->SetFuncIdxDefinition(r.FuncDefinition);
        } else {
            SetIndexColumns(E, x, r);
        }
        x->Storage().Assign(*r.Storage);
    }

    void SetIndexColumns(TkrEntityInstance *E, TkrIndex *x, const TIndexRow &r)
    {
        // The listed names as attributes: by logical names, by column names.
        auto resolve = [&](bool logical, QStringList *missing) {
            const QStringList &names = logical ? r.LColumns : r.PColumns;
            QHash<QString, QList<TkrAttribute *>> attrs;
            for (TkrAttribute *a : E->Attributes())
                attrs[logical ? a->Name() : a->ColumnName()] << a;
            QList<TkrAttribute *> columns;
            QSet<TkrAttribute *> seen;
            for (const QString &n : names) {
                const auto it = attrs.constFind(n);
                if (it == attrs.cend()) {
                    *missing << n;
                    continue;
                }
                for (TkrAttribute *a : *it)
                    if (x->IndexType() != itPrimary || !seen.contains(a)) {
                        seen.insert(a);
                        columns << a;
                    }
            }
            return columns;
        };
        // The logical list first; where it names what the entity lacks (a
        // name split at its own comma in a list written elsewhere), the
        // physical list beside it, when that one names every column.
        QStringList missing;
        QList<TkrAttribute *> columns = resolve(!r.LColumns.isEmpty(), &missing);
        if (!missing.isEmpty() && !r.LColumns.isEmpty() && !r.PColumns.isEmpty()) {
            QStringList physicalMissing;
            const QList<TkrAttribute *> physical = resolve(false, &physicalMissing);
            if (physicalMissing.isEmpty()) {
                columns = physical;
                missing.clear();
            }
        }
        for (const QString &n : std::as_const(missing))
            PassOver(u"インデックス[ %1 ] の列[ %2 ] はテーブル[ %3 ] にありません。"_s.arg(
                x->PhysicalName(), n, E->PhysicalName()));
        x->Columns().Clear();
        x->IsDescending().clear();
        for (TkrAttribute *a : std::as_const(columns)) {
            x->Columns().Add(a);
            x->IsDescending() << u"0"_s;
        }
        // The key is exactly the listed columns, in the row's order: the
        // flags of the attributes follow it.
        if (x->IndexType() == itPrimary)
            E->RefreshPrimaryKey();
    }

    // --- view definition sheets ---

    void ReadViewSheet(const TSheetCells &cells)
    {
        auto *V = new TkrViewInstance(&model, model.MaxID());
        try {
            ReadViewCells(cells, V);
        } catch (const EkrError &e) {
            delete V;
            Failure(e);
        } catch (...) {
            delete V;
            throw;
        }
    }

    void ReadViewCells(const TSheetCells &cells, TkrViewInstance *&V)
    {
        const QString kind = u"ビュー"_s;
        QString viewText;
        QString physicalText;
        bool hasPhysical = false;
        for (const TkrExcelCell &c : std::as_const(layout.Header)) {
            switch (c.Item) {
            case rtViewLName:
                viewText = LogicalNameCell(V, cells.Text(c.Row, c.Col));
                break;
            case rtViewPName:
                hasPhysical = true;
                PhysicalNameCell(V, cells.Text(c.Row, c.Col), physicalText);
                break;
            case rtViewSchema:
                V->SetSchema(cells.Text(c.Row, c.Col));
                break;
            case rtViewDefine:
                V->SetDefinition(cells.Text(c.Row, c.Col));
                break;
            // Both go into the view's text as they stand.
            case rtWhere:
                CheckExpressionCell(cells.Text(c.Row, c.Col), model.DBOption.DBType, c.Row, c.Col);
                V->SetWhere(cells.Text(c.Row, c.Col));
                break;
            // The statement as written: quotes belong to its names and literals.
            case rtDDL:
                CheckStatementCell(cells.Text(c.Row, c.Col), model.DBOption.DBType, c.Row, c.Col);
                V->SetDDL(cells.Text(c.Row, c.Col));
                break;
            default:
                break;
            }
        }

        TkrViewInstance *replaced = nullptr;
        if (Adding() && hasPhysical && physicalText != kBlank &&
            !AddRule(V, viewByPlace, kind, viewText, physicalText, &replaced)) {
            delete V;
            V = nullptr;
            return;
        }
        NoteRenamed(kind, u"論理名"_s, viewText, V->Name());
        if (hasPhysical)
            NoteRenamed(kind, u"物理名"_s, physicalText, V->PhysicalName());
        if (V->Name() == kBlank)
            V->SetName(ImportName(model.DBOption.EntityNameType, V->PhysicalName()));

        QStringList tables;
        QSet<QString> seen;
        ForEachRecord([&](int row) {
            bool go = true;
            QString name, expr, alias, definition;
            for (const TkrExcelCell &c : std::as_const(layout.Body)) {
                const int r = row + c.Row - 1;
                switch (c.Item) {
                case rtColName:
                    name = cells.Text(r, c.Col);
                    break;
                case rtColValue: {
                    expr = cells.Text(r, c.Col);
                    if (expr.isEmpty()) {
                        go = false;
                        break;
                    }
                    CheckExpressionCell(expr, model.DBOption.DBType, r, c.Col);
                    // Only a name can be a table: "COUNT(a.x)" or "1" name none.
                    const QString table = SplitColumnExpr(QString(expr).remove(u'"')).first;
                    if (IsIdentifier(table) && !seen.contains(FoldAZ(table))) {
                        seen.insert(FoldAZ(table));
                        tables << table;
                    }
                    break;
                }
                case rtColAlias:
                    alias = cells.Text(r, c.Col);
                    CheckExpressionCell(alias, model.DBOption.DBType, r, c.Col);
                    break;
                case rtColDefine:
                    definition = cells.Text(r, c.Col);
                    break;
                default:
                    break;
                }
                if (!go)
                    break;
            }
            if (!expr.isEmpty())
                V->Columns().Add(name, expr, alias, definition);
            return go;
        });
        for (const QString &t : std::as_const(tables)) {
            if (TkrEntityInstance *e = entityByPlace.value(TableKey(V->Schema(), t)))
                V->Tables().Add(e, QString(), QString(), 0);
            else
                V->Tables().Add(nullptr, t, QString(), 0);
        }
        if (V->PhysicalName() == kBlank) {
            if (!cells.Empty())
                PassOver(u"シート[ %1 ] にはビュー名がないため取り込みませんでした。"_s.arg(cells.Name()));
            delete V;
            V = nullptr;
            Line(kEndOk);
            return;
        }
        // The sheet's statement is the view's text as written (comments,
        // quotes, a join the lists cannot express); the lists come from it.
        // Only a sheet without one gets its text from the lists.
        if (V->DDL().isEmpty())
            V->CreateDDL();
        else
            V->ParseDDL(this);
        Keep(V, replaced, viewByPlace, result.NewViews);
    }

    // --- the run ---

    bool LoadLayout(const QString &name)
    {
        QString folder = options.ReportFolder.isEmpty() ? gOption.ReportFolder : options.ReportFolder;
        QString error;
        if (!LoadExcelLayout(QDir(folder).filePath(name), layout, &error)) {
            result.TemplateError = error;
            Line(QString());
            Line(error + u' ' + name);
            return false;
        }
        return true;
    }

    // False when the run must end.
    bool ReadList(TkrExcelKind kind, const QStringList &files, const QString &templateName,
                  QList<bool> &completed, const std::function<bool()> &stop,
                  const std::function<void(TkrExcelKind, int, int)> &started)
    {
        if (files.isEmpty())
            return true;
        if (!LoadLayout(templateName))
            return false;
        if (kind == TkrExcelKind::Index)
            IndexForRows();
        for (qsizetype i = 0; i < files.size(); ++i) {
            if (started)
                started(kind, int(i), int(files.size()));
            std::unique_ptr<TkrWorkbook> book;
            try {
                book = TkrWorkbook::Open(files[i]);
            } catch (const EkrError &e) {
                result.OpenFailed = true;
                result.FailedFile = files[i];
                result.OpenError = e.message();
                Line(QString());
                Line(u"EXCEL取込 [ %1 ]"_s.arg(files[i]));
                Line(e.message().split(u'\n').join(u' '));
                return false;
            }
            Line(QString());
            Line(u"EXCEL取込 [ %1 ]"_s.arg(files[i]));
            fileOk = true;
            completed << false;
            if (kind == TkrExcelKind::Entity && !EntityBook(*book)) {
                // A sales sheet or a list given here: nothing of it is taken.
                const QString line =
                    u"ブック[ %1 ] はエンティティ定義書ではないため、取り込みませんでした。"_s.arg(QFileInfo(files[i]).fileName());
                PassOver(line);
                result.NotDocuments << line;
                continue;
            }
            const int sheets = book->SheetCount();
            for (int s = 1; s <= sheets; ++s) {
                std::optional<TSheetCells> sheet;
                try {
                    sheet.emplace(book->Sheets(s), result.CellReads,
                                  [this](const QString &why) { PassOver(why); });
                } catch (const EkrError &e) {
                    // A sheet the package cannot give is an error of that sheet.
                    Error(e.message());
                    continue;
                }
                const TSheetCells &cells = *sheet;
                TkrXmlTextLoss loss;
                switch (kind) {
                case TkrExcelKind::Entity:
                    Line(u"テーブル情報を読込中..."_s);
                    ReadEntitySheet(cells);
                    break;
                case TkrExcelKind::Index:
                    Line(u"インデックス情報を読込中..."_s);
                    ReadIndexSheet(cells);
                    break;
                case TkrExcelKind::View:
                    Line(u"ビュー情報を読込中..."_s);
                    ReadViewSheet(cells);
                    break;
                }
                if (const QString lost = loss.Take(); !lost.isEmpty())
                    PassOver(LostCharactersText(u"シート[ %1 ]"_s.arg(cells.Name()), lost));
                if (stop && stop()) {
                    result.Stopped = true;
                    completed.last() = fileOk && s == sheets;
                    return false;
                }
            }
            completed.last() = fileOk;
        }
        return true;
    }

    // A workbook is an entity definition document when a sheet names a
    // table where the template has its name: a text, not a number. One
    // whose sheets are all empty gives nothing either way.
    bool EntityBook(const TkrWorkbook &book) const
    {
        QList<const TkrExcelCell *> names;
        for (const TkrExcelCell &c : std::as_const(layout.Header))
            if (c.Item == rtTableName && c.Row >= 1 && c.Col >= 1)
                names << &c;
        if (names.isEmpty())
            return true;
        bool anything = false;
        for (int s = 1; s <= book.SheetCount(); ++s) {
            const TkrWorksheet *sheet = book.Sheets(s);
            const TkrCellRange used = sheet->UsedRange();
            if (used == TkrCellRange{} && sheet->Text(1, 1).isEmpty())
                continue;
            anything = true;
            for (const TkrExcelCell *c : std::as_const(names)) {
                if (!used.Contains(c->Row, c->Col))
                    continue;
                const QString text = sheet->Text(c->Row, c->Col).trimmed();
                bool number = false;
                text.toDouble(&number);
                if (!text.isEmpty() && !number && sheet->Flaw(c->Row, c->Col) == TkrWorksheet::NoFlaw)
                    return true;
            }
        }
        return !anything;
    }

    void Complete(const std::function<bool()> &stop)
    {
        const TkrDBOption &o = model.DBOption;
        if (o.InferPK)
            for (TkrEntityInstance *e : model.Entities()) {
                if (e->PrimaryKey() == nullptr || e->PrimaryKey()->Columns().Count() > 0)
                    continue;
                Line(u"主キーを推定中..."_s);
                InferPrimaryKey(model, e);
                Line(kEndOk);
            }
        if (o.InferFKIndex || o.InferFKName) {
            Line(u"リレーションを推定中..."_s);
            if (InferRelations(model, stop)) {
                Line(kEndOk);
            } else {
                result.Stopped = true;
                Line(u"リレーションの推定を中断しました。"_s);
            }
        }
        // Names through the dictionary only for what this run named from
        // physical names: names the sheets or the user gave stay.
        if (o.EntityNameType == ntNameTable)
            for (TkrEntityInstance *e : std::as_const(result.NewEntities))
                if (namedEntities.contains(e))
                    e->SetName(ImportName(ntNameTable, e->PhysicalName()));
        if (o.AttrNameType == ntNameTable)
            for (TkrEntityInstance *e : std::as_const(result.NewEntities))
                for (TkrAttribute *a : e->Attributes())
                    if (namedAttributes.contains(a))
                        a->SetName(ImportName(ntNameTable, a->ColumnName()));
        if (o.InferDomain && !result.Stopped) {
            Line(u"ドメイン情報を推定中..."_s);
            InferDomains(model);
            Line(kEndOk);
        }
    }
};

} // namespace

bool LoadExcelLayout(const QString &path, TkrExcelLayout &layout, QString *error)
{
    // Only what the import needs: BODYTOP and the cells. The attributes the
    // document output reads (XLS, BODYCOUNT...) may be missing here.
    layout = TkrExcelLayout();
    QString message;
    const TkrXmlElement root = LoadReportRoot(path, &message);
    if (root.isNull()) {
        if (error)
            *error = message;
        return false;
    }
    auto number = [](const TkrXmlElement &e, const QString &name, bool *ok) {
        const QString *v = e.findAttribute(name);
        *ok = false;
        return v ? v->toInt(ok) : 0;
    };
    for (TkrXmlElement rep = root.firstChildElement(u"REPORT"_s); !rep.isNull();
         rep = rep.nextSiblingElement(u"REPORT"_s)) {
        bool ok = false;
        layout.BodyTop = number(rep, u"BODYTOP"_s, &ok);
        if (!ok) {
            if (error) {
                const QString *v = rep.findAttribute(u"BODYTOP"_s);
                *error = v ? u"%1\nREPORT の BODYTOP=\"%2\" は有効な整数ではありません。"_s.arg(
                                 QDir::toNativeSeparators(path), *v)
                           : u"%1\nREPORT に BODYTOP がありません。"_s.arg(QDir::toNativeSeparators(path));
            }
            return false;
        }
        layout.Header.clear();
        layout.Body.clear();
        layout.Body2.clear();
        for (TkrXmlElement c = rep.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
            const QString tag = c.tagName();
            if (tag != u"HEADER"_s && tag != u"BODY"_s && tag != u"BODY2"_s)
                continue;
            bool rowOk = false, colOk = false;
            const int row = number(c, u"ROW"_s, &rowOk);
            const int col = number(c, u"COL"_s, &colOk);
            (tag == u"HEADER"_s ? layout.Header : tag == u"BODY"_s ? layout.Body : layout.Body2)
                << TkrExcelCell{StrToRepData(c.attribute(u"NAME"_s), 1), rowOk ? row : 0, colOk ? col : 0};
        }
    }
    layout.BodyHeight = 1;
    for (const TkrExcelCell &c : std::as_const(layout.Body))
        layout.BodyHeight = std::max(layout.BodyHeight, c.Row);
    return true;
}

std::pair<QString, QString> SplitColumnExpr(const QString &text)
{
    const qsizetype dot = text.indexOf(u'.');
    if (dot < 0)
        return {QString(), text};
    const QString rest = text.mid(dot + 1);
    const qsizetype second = rest.indexOf(u'.');
    if (second < 0)
        return {text.left(dot), rest};
    return {rest.left(second), rest.mid(second + 1)};
}

QString TkrExcelImportResult::EndMessage() const
{
    const QString passed =
        PassedOver > 0
            ? u"\r\n( %1件のシートや値を取り込みませんでした。ログを確認してください )"_s.arg(PassedOver)
            : QString();
    const QString done = u"EXCELの取り込みを終了しました。"_s;
    const QString stopped = u"EXCELの取り込みを中断しました。"_s;
    QString head;
    if (!TemplateError.isEmpty())
        head = TemplateError;
    else if (OpenFailed && ErrorCount == 0)
        return OpenError + u"\r\n"_s + FailedFile + passed;
    else
        head = Stopped ? stopped : done;
    for (const QString &line : NotDocuments)
        head += u"\r\n"_s + line;
    if (ErrorCount > 0)
        head += u"\r\n( %1個のエラーが発生しました )"_s.arg(ErrorCount);
    if (OpenFailed)
        head += u"\r\n"_s + OpenError.section(u'\n', 0, 0) + u' ' + FailedFile;
    return head + passed;
}

QStringList ExcelRecreatePreview(TkrModelInstance &model, const TkrExcelImportOptions &options)
{
    // Read only: the run's lookups over the model as it is, nothing written.
    TExcelRun run(model, options);
    run.Index();
    try {
        return run.RecreatePreview();
    } catch (const EkrError &) {
        return {};
    }
}

TkrExcelImportResult RunExcelImport(TkrModelInstance &model, const TkrExcelImportOptions &options,
                                    const std::function<bool()> &StopRequested,
                                    const std::function<void(TkrExcelKind, int, int)> &FileStarted)
{
    for (const QString &f : options.EntityFiles) {
        const QString ext = QFileInfo(f).suffix().toLower();
        if (QFileInfo(f).isDir() || (ext != u"xls"_s && ext != u"xlsx"_s))
            throw EkrError(u"EXCEL以外のファイルがセットされています。"_s);
    }
    const bool adding = options.Choices.AddReverse;
    if (options.NameTable != nullptr) {
        if (adding)
            MergeNameTable(model.NameTable(), *options.NameTable);
        else
            model.NameTable().Assign(*options.NameTable);
    }
    // The frame's choices and nothing else: the target type and the model's
    // other settings stay.
    TkrDBOption &d = model.DBOption;
    const TkrDBOption &c = options.Choices;
    d.EntityNameType = c.EntityNameType;
    d.EntityDefType = c.EntityDefType;
    d.TabCommentType = c.TabCommentType;
    d.TabCommentStr = c.TabCommentStr;
    d.AttrNameType = c.AttrNameType;
    d.AttrDefType = c.AttrDefType;
    d.ColCommentType = c.ColCommentType;
    d.ColCommentStr = c.ColCommentStr;
    d.InferDomain = c.InferDomain;
    d.InferPK = c.InferPK;
    d.InferFKIndex = c.InferFKIndex;
    d.InferFKName = c.InferFKName;
    d.AddReverse = c.AddReverse;
    d.AddRevReplace = c.AddRevReplace;

    TkrModelBatch batch(&model);
    TExcelRun run(model, options);
    run.Index();
    bool whole = true;
    try {
        whole = run.ReadList(TkrExcelKind::Entity, options.EntityFiles, options.EntityTemplate,
                             run.result.EntityFilesCompleted, StopRequested, FileStarted) &&
                run.ReadList(TkrExcelKind::Index, options.IndexFiles, options.IndexTemplate,
                             run.result.IndexFilesCompleted, StopRequested, FileStarted) &&
                run.ReadList(TkrExcelKind::View, options.ViewFiles, options.ViewTemplate,
                             run.result.ViewFilesCompleted, StopRequested, FileStarted);
    } catch (const TStopRun &) {
        run.result.Stopped = true;
        whole = false;
    }
    // Relationships of re-created entities stand again before anything is
    // inferred, also after a stop: what went is never left half done.
    run.RestoreRecreated();
    run.NameUntypedIndexes();
    // Whatever was read stays; the completion steps only after a whole run.
    if (whole)
        run.Complete(StopRequested);
    SettleRestoredPages(run.boxedPages);
    return std::move(run.result);
}
