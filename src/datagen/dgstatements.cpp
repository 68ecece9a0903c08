/*
 * Turns the settings of the data generator into the SQL of a run. Classification gives each column
 * of the table a first setting from its keys, default and type; the check then answers with the
 * first setting a run could not use, and the builders write one INSERT or UPDATE with numbered
 * placeholders. The settings record carries the state between these steps: the builders also write
 * to it, since template words are loaded into the column entries while the statement is built.
 * Word lists are text files in the DATAGEN folder under the data path. The text helpers at the end
 * convert to full width and count Shift_JIS bytes.
 */
#include "datagen/dgstatements.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QRegularExpression>
#include <QStringDecoder>
#include <cmath>

#include "model/attribute.h"
#include "model/definition.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "model/relationship.h"
#include "model/standin.h"
#include "model/typetable.h"
#include "platform/savefile.h"

using namespace Qt::StringLiterals;

// The result holds positions in ColParams, not attributes, so a caller can index the settings with
// it directly. Entries without a column are passed over, and the positions may therefore have
// gaps.
QList<qsizetype> TDgTable::Columns(const TDataGenSettings &s) const
{
    QList<qsizetype> out;
    for (qsizetype i = 0; i < s.ColParams.size(); ++i)
        if (s.ColParams.at(i).Attr)
            out << i;
    return out;
}

// The order is that of the entity's attributes. BuildUpdateSQL numbers its :KEY placeholders by
// it, and an empty answer, also given without an entity, makes CheckSettings refuse an update run.
QStringList TDgTable::PrimaryKey() const
{
    QStringList out;
    if (Entity)
        for (const TkrAttribute *a : Entity->Attributes())
            if (a->ColumnType() != stLogical && a->IsPrimaryKey())
                out << a->ColumnName();
    return out;
}

namespace {

// The parent column a foreign-key column refers to, of a physical relation
// and parent; none for other columns.
const TkrAttribute *ReferencedColumn(const TkrAttribute &a)
{
    // One column can serve several relations. A relation that is logical, has no parent or is of
    // another kind is skipped rather than ending the search, so the first usable one decides.
    const TkrFKList &fk = a.FKItems();
    for (qsizetype i = 0; i < fk.Count(); ++i) {
        const TkrRelationInstance *r = fk.Relation(i);
        const TkrAttribute *parent = fk.GetAttr(i);
        if (!r || !parent || r->ShowType() == stLogical || r->ParentEntity() == nullptr ||
            r->ParentEntity()->ShowType() == stLogical || parent->ColumnType() == stLogical)
            continue;
        if (r->RelationType() != rtIdentifying && r->RelationType() != rtNonIdentifying)
            continue;
        return parent;
    }
    return nullptr;
}

bool IsBooleanType(const QString &t)
{
    // The comparison is exact, so it relies on type names arriving in upper case.
    return t == u"BOOLEAN"_s || t == u"BOOL"_s;
}

// PostgreSQL: arrays and the database's own types are not in the model's table.
bool KnownType(const TDgTable &table, const QString &t)
{
    // Other databases, and a table without a model, count as knowing the type, so only PostgreSQL
    // columns can be held back from random text here.
    return table.DBType != dtPostgreSQL || !table.Model || table.Model->TypeTable().FindType(table.DBType, t);
}

} // namespace

// The table name as SQL writes it, quoted, with the schema in front when there is one. Model must
// be set, because the quoting comes from it; a schema of blanks counts as none.
QString TDgTable::Place(const QString &schema, const QString &name) const
{
    QString s = schema.trimmed();
    if (DBType == dtMySQL)
        s = StandInSchema(s, StandInFor, ConnectionDatabase);
    const QString table = Model->DQuote(name);
    return s.isEmpty() ? table : Model->DQuote(s) + u'.' + table;
}

// Replaces each column's setting by a fresh one. The chain of cases is a ranking: parent of a
// master run, value filled by the server, foreign key, default, enum members, boolean, key or
// unique, NOT NULL, nullable. A foreign key that is also part of the primary key thus links to its
// parent instead of being numbered. A nullable column that fits no case keeps the initial setting.
void ClassifyColumns(TDataGenSettings &s, const TDgTable &table, const TkrEntityInstance *master,
                     const QDateTime &now)
{
    const bool masterMode = s.Mode == TDgMode::Master && master;
    const TkrRelationInstance *relation = nullptr;
    // Only the first relation between the two tables is followed. Columns of a second relation to
    // the same parent can still match by name or be linked as ordinary foreign keys.
    if (masterMode && table.Entity)
        for (const TkrRelationInstance *r : table.Entity->Relations())
            if (r->ParentEntity() == master && r->ChildEntity() == table.Entity) {
                relation = r;
                break;
            }
    const QDateTime today(now.date(), QTime(0, 0));
    // Columns of a unique index or constraint: random values would collide,
    // so they are numbered as the key's are.
    QSet<const TkrAttribute *> unique;
    if (table.Entity)
        for (const TkrIndex *x : table.Entity->Indexes())
            if (x->IndexType() == itUniqueC || x->IndexType() == itUniqueK)
                for (const TkrAttribute *a : x->Columns())
                    unique.insert(a);
    for (TColParams &p : s.ColParams) {
        if (!p.Attr)
            continue;
        const TkrAttribute &a = *p.Attr;
        const QString &t = a.DataType();
        // The old setting must go first: the cases below fill only the fields they need, and
        // leftovers such as choices or dates would otherwise survive.
        p.Reset();
        const TkrAttribute *parentKey = relation ? a.FKItems().IndexOf(relation) : nullptr;
        const TkrAttribute *sameName = masterMode ? master->Attributes().FindPName(a.ColumnName(), false) : nullptr;
        // The update rule of a MySQL default is no value.
        static const QRegularExpression onUpdate(u"\\s+ON\\s+UPDATE\\s.*$"_s,
                                                 QRegularExpression::CaseInsensitiveOption |
                                                     QRegularExpression::DotMatchesEverythingOption);
        // A default of "CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP" leaves "CURRENT_TIMESTAMP",
        // which can stand as a value in an INSERT.
        const QString def = QString(a.DefaultValue()).remove(onUpdate);
        const int server = ServerFilledKind(a);
        // The foreign key is looked up only if neither the master nor the server supplies the
        // value, so those two keep their precedence.
        const TkrAttribute *linked = parentKey || sameName || server >= 0 ? nullptr : ReferencedColumn(a);
        if (parentKey || sameName) {
            p.SetType = stMaster;
            p.LinkTable = master;
            p.LinkColumn = parentKey ? parentKey : sameName;
        } else if (server >= 0) {
            p.SetType = TSetType(server);
        } else if (linked) {
            // A foreign key takes the values its parent holds.
            p.SetType = stLink;
            p.LinkTable = linked->Entity();
            p.LinkColumn = linked;
        } else if (!def.trimmed().isEmpty()) {
            p.SetType = stVar;
            p.Variable = def.split(QRegularExpression(u"\r\n|\n|\r"_s));
        } else if (!EnumMembers(a).isEmpty()) {
            // Members only, in a key too: a number is no member. The run
            // draws combinations the key does not hold yet.
            p.SetType = stIn;
            p.Variable = EnumMembers(a);
        } else if (IsBooleanType(t)) {
            // Two values, in a key too: a number is no value of it. A key of
            // one takes both and no more.
            p.SetType = stIn;
            p.Variable = {u"true"_s, u"false"_s};
        } else if (a.IsPrimaryKey() || unique.contains(&a)) {
            if (dgtypes::IsDateType(t)) {
                p.SetType = stSeqDate;
                p.DateType = 1;
                p.DateFrom = now;
            } else {
                // Numbers run 1, 2, 3 and so on. For a type that is not numeric the sequence is
                // padded with zeros.
                p.SetType = stSeqNum;
                p.NumFrom = 1;
                p.Marume = 1;
                p.StrFull = !dgtypes::IsNumeric(t);
            }
        } else if (a.NotNull()) {
            if (dgtypes::IsNumeric(t) || t == u"BLOB"_s)
                p.SetType = stRandNum;
            else if (dgtypes::IsDateType(t))
                p.SetType = stRandDate;
            else
                p.SetType = stRandStr;
        } else if (!dgtypes::NoRandomString(t) && KnownType(table, t)) {
            // A type the model's table does not know (arrays, types of the
            // database's own) takes no random text: its NULL goes in.
            p.SetType = stRandStr;
        }
        // MySQL's YEAR takes 1901 to 2155, so an unbounded random number would mostly miss it.
        if (t == u"YEAR"_s && p.SetType == stRandNum) {
            p.NumFrom = 1901;
            p.NumTo = 2155;
        }
        // Text without a length still needs a bound for its random strings.
        if (p.SetType == stRandStr && table.Model && !ColumnHasLength(*table.Model, table.DBType, a))
            p.StrDigit = u"10"_s;
        // Runs after the chain on purpose: a code set wins over whatever kind was chosen above,
        // and its codes replace the choices.
        if (a.CodeDefine()) {
            p.SetType = stIn;
            p.Variable = a.CodeDefine()->CodeList();
        }
        // The date pickers of a new setting show today and a month on.
        if (p.SetType == stSeqDate || p.SetType == stRandDate) {
            // A date key already starts at the current moment from the chain above; only dates
            // still null are filled here.
            if (!p.DateFrom.isValid())
                p.DateFrom = today;
            if (!p.DateTo.isValid())
                p.DateTo = today.addMonths(1);
        }
    }
    // Has to be last, since it corrects the finished kinds for the database, including those the
    // code set has just changed.
    NormaliseColParams(s, table.DBType);
}

namespace {

// Ten to the power of the digits before the point: the first value the column cannot hold.
double NumberBound(const TkrAttribute &a)
{
    // A length of 4 with a scale of 4 gives 10^0 = 1, so only numbers between -1 and 1, both
    // excluded, pass.
    return std::pow(10.0, a.DataLength() - a.DataScale());
}

} // namespace

// Stops at the first fault. A refusal about one column carries its position in ColParams; one
// about the run as a whole carries only the message, and an empty refusal means the run may start.
// The mode is judged before the columns because the number of rows depends on it.
TDgRefusal CheckSettings(const TDataGenSettings &s, const TDgTable &table, bool masterSelected)
{
    switch (s.Mode) {
    case TDgMode::Normal:
        if (s.Count < 1)
            return {u"作成件数を入力して下さい。"_s};
        break;
    case TDgMode::Master:
        if (table.DBType == dtSymfoware)
            return {u"Symfoware では親テーブルに従属するデータは作成できません。"_s};
        if (!masterSelected)
            return {u"親テーブルを指定して下さい。"_s};
        if (s.CountFrom < 1 || s.CountTo < 1)
            return {u"作成件数を入力して下さい。"_s};
        break;
    case TDgMode::Update:
        if (table.PrimaryKey().isEmpty())
            return {u"主キーのないテーブルのUPDATEは行えません。"_s};
        break;
    }
    // Rows of one sequence: the count, or the most children of one parent row.
    const int rows = s.Mode == TDgMode::Normal ? s.Count : s.Mode == TDgMode::Master ? s.CountTo : 0;
    bool anySet = false;
    for (const qsizetype i : table.Columns(s)) {
        const TColParams &p = s.ColParams.at(i);
        const TkrAttribute &a = *p.Attr;
        // Key columns of an update only pick the row and are not set, so their settings do not
        // matter.
        if (s.Mode == TDgMode::Update && a.IsPrimaryKey())
            continue;
        // Kinds without a parameter have nothing to check and do not count as a setting either: a
        // table with only such columns is refused at the end.
        if (!SetTypeHasParameter(p.SetType) && p.SetType != stVar)
            continue;
        auto refuse = [&](const QString &m) { return TDgRefusal{m, i}; };
        // A column without a declared length has no bound to compare with, so its numbers go
        // unchecked.
        const bool bounded = a.DataLength() > 0 && (p.SetType == stSeqNum || p.SetType == stRandNum);
        // A column NUMBER(5,2) holds at most 999.99: 1000 no longer fits.
        if (bounded && std::abs(p.NumFrom) >= NumberBound(a))
            return refuse(u"開始値の値が大きすぎます。"_s);
        if (bounded && p.SetType == stRandNum && std::abs(p.NumTo) >= NumberBound(a))
            return refuse(u"終了値の値が大きすぎます。"_s);
        if (p.SetType == stSeqNum && p.Marume == 0)
            return refuse(u"増分値が指定されていません。"_s);
        // The start was tested above and the sequence is linear, so testing its last value covers
        // the rest. In a two-digit column, 1 with increment 1 over 100 rows ends at 1 + 99 = 100,
        // which is refused; 99 rows end at 99 and pass. An update run has rows 0 and skips this.
        if (bounded && p.SetType == stSeqNum && rows > 0 &&
            std::abs(p.NumFrom + double(rows - 1) * p.Marume) >= NumberBound(a))
            return refuse(u"連番の最終値が列の桁数を超えます。"_s);
        if ((p.SetType == stSeqNum || p.SetType == stRandNum) && p.FlgPrefix && p.StrPrefix.isEmpty())
            return refuse(u"接頭句が指定されていません。"_s);
        // Equal dates pass, and a missing date on either side leaves the range open.
        if (p.SetType == stRandDate && p.DateFrom.isValid() && p.DateTo.isValid() && p.DateFrom > p.DateTo)
            return refuse(u"From ＞ To の指定はできません。"_s);
        if (p.SetType == stRandStr) {
            if (p.StrType < 0)
                return refuse(u"設定内容が指定されていません。"_s);
            // Blank or non-numeric text gives 0. That is refused only for a column without a
            // length; elsewhere the column's own length can serve as the limit.
            const int digits = p.StrDigit.trimmed().toInt();
            const bool hasLength = table.Model && ColumnHasLength(*table.Model, table.DBType, a);
            if (!hasLength && digits < 1)
                return refuse(u"最大桁数が指定されていません。"_s);
            if (hasLength && digits > a.DataLength())
                return refuse(u"指定した長さが列の長さを超えています。"_s);
        }
        if (p.SetType == stIn && p.Variable.isEmpty())
            return refuse(u"選択値が指定されていません。"_s);
        if (p.SetType == stVar && p.Variable.isEmpty())
            return refuse(u"固定値が指定されていません。"_s);
        if (p.SetType == stTemplate && p.TemplateName1.isEmpty() && p.TemplateName2.isEmpty())
            return refuse(u"テンプレートファイルが指定されていません。"_s);
        if (p.SetType == stLink && !p.LinkTable)
            return refuse(u"リンクテーブルが指定されていません。"_s);
        if (p.SetType == stLink && !p.LinkColumn)
            return refuse(u"リンクテーブル列が指定されていません。"_s);
        if (p.SetType == stMaster && !p.LinkColumn)
            return refuse(u"マスターテーブル列が指定されていません。"_s);
        anySet = true;
    }
    if (!anySet)
        return {u"いずれかの項目に設定値を指定して下さい。"_s};
    return {};
}

namespace {

// A quoted character literal, 'x' or 'it''s': the only fixed value that
// takes the national prefix on SQL Server.
bool IsQuotedLiteral(const QString &s)
{
    // A quote inside must be doubled, so 'a' || 'b' does not match although it begins and ends
    // with a quote: it is an expression, not one literal.
    static const QRegularExpression re(u"^'(?:[^']|'')*'$"_s);
    return re.match(s).hasMatch();
}

bool NationalFixed(const TDgTable &table, const TkrAttribute &a)
{
    return (table.DBType == dtHiRDB || table.DBType == dtSymfoware) &&
           (a.DataType() == u"NCHAR"_s || a.DataType() == u"NCHAR VARYING"_s);
}

// Full width inside the quoted literals only: the quotes stay SQL.
QString FullWidthLiterals(const QString &sql)
{
    QString out;
    qsizetype start = -1; // inside a literal since
    // In 'ab' || x the opening quote sets start to 1 and the closing one at 3 converts the two
    // characters between them; the operator and x are copied unchanged.
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (c != u'\'') {
            if (start < 0)
                out += c;
            continue;
        }
        if (start < 0) {
            start = i + 1;
        } else if (i + 1 < sql.size() && sql.at(i + 1) == u'\'') {
            ++i; // a doubled quote inside
            continue;
        } else {
            out += u'\'' + ToFullWidth(sql.mid(start, i - start)) + u'\'';
            start = -1;
            continue;
        }
    }
    // A literal that never closes is given back as typed, without conversion, so no text is lost.
    if (start >= 0)
        out += u'\'' + sql.mid(start);
    return out;
}

void LoadTemplates(TColParams &p, const QString &dataGenPath)
{
    if (!p.TemplateName1.isEmpty() && !LoadWordList(dataGenPath, p.TemplateName1, p.Template1))
        return;
    if (!p.TemplateName2.isEmpty())
        LoadWordList(dataGenPath, p.TemplateName2, p.Template2);
}

// The rows go where the window says: into the schema it shows.
QString TableText(const TDgTable &table)
{
    return table.Place();
}

} // namespace

// Builds the same row twice: as Sql with placeholders, and as RowPieces, the fixed text around the
// parameters. RowPieces has one entry more than ParamColumns, so a row is piece, value, piece,
// value, piece. A parameter, a fixed 5 and another parameter give "(", ", 5, " and ")", while Sql
// ends in VALUES (:COL0, 5, :COL1).
TDgStatement BuildInsertSQL(TDataGenSettings &s, const TDgTable &table)
{
    TDgStatement out;
    QStringList names, values;
    out.RowPieces = QStringList{u"("_s};
    for (const qsizetype i : table.Columns(s)) {
        TColParams &p = s.ColParams[i];
        // Leaving the column out of the list lets the database supply its default or its own
        // number.
        if (p.SetType == stNone || p.SetType == stIdentity || p.SetType == stAutoInc)
            continue;
        names << table.Model->DQuote(p.Attr->ColumnName());
        // The comma belongs to the piece before the value, whether fixed text or a parameter
        // follows.
        if (!values.isEmpty())
            out.RowPieces.last() += u", "_s;
        if (p.SetType == stVar) {
            const QString fixed = ParameterText(p, *table.Model);
            if (NationalFixed(table, *p.Attr))
                values << FullWidthLiterals(fixed);
            else if ((table.DBType == dtSQLServer || table.DBType == dtSQLAzure) && IsQuotedLiteral(fixed))
                values << u'N' + fixed;
            else
                values << fixed;
            out.RowPieces.last() += values.last();
            out.Fixed = true;
            continue;
        }
        if (p.SetType == stTemplate)
            LoadTemplates(p, table.DataGenPath);
        // The number is read before the position is appended, so :COLn belongs to ParamColumns[n].
        // With parameters at positions 0 and 3 the placeholders are :COL0 and :COL1. Changing this
        // order would shift each value to the wrong column.
        values << u":COL"_s + QString::number(out.ParamColumns.size());
        out.RowPieces << QString();
        out.ParamColumns << i;
    }
    out.RowPieces.last() += u')';
    out.Into = TableText(table) + u'(' + names.join(u", "_s) + u')';
    out.Head = u"INSERT INTO "_s + out.Into + u" VALUES "_s;
    out.Sql = out.Head + u'(' + values.join(u", "_s) + u')';
    return out;
}

// Writes a statement for one row, found by its whole primary key; the Where text of the settings
// is not part of it. Values bind by ParamColumns as in the INSERT, key values by KeyColumns, where
// :KEYn belongs to entry n. CheckSettings must have passed first: without a key or a column to
// set, the text would be incomplete SQL.
TDgStatement BuildUpdateSQL(TDataGenSettings &s, const TDgTable &table)
{
    TDgStatement out;
    QStringList sets;
    for (const qsizetype i : table.Columns(s)) {
        TColParams &p = s.ColParams[i];
        if (p.Attr->IsPrimaryKey() || p.SetType == stNone || p.SetType == stIdentity || p.SetType == stAutoInc)
            continue;
        const QString name = table.Model->DQuote(p.Attr->ColumnName());
        if (p.SetType == stVar) {
            const QString fixed = ParameterText(p, *table.Model);
            sets << name + u" = "_s + (NationalFixed(table, *p.Attr) ? FullWidthLiterals(fixed) : fixed);
            continue;
        }
        if (p.SetType == stTemplate)
            LoadTemplates(p, table.DataGenPath);
        sets << name + u" = :COL"_s + QString::number(out.ParamColumns.size());
        out.ParamColumns << i;
    }
    QStringList keys;
    out.KeyColumns = table.PrimaryKey();
    for (qsizetype k = 0; k < out.KeyColumns.size(); ++k)
        keys << table.Model->DQuote(out.KeyColumns.at(k)) + u" = :KEY"_s + QString::number(k);
    out.Sql = u"UPDATE "_s + TableText(table) + u" SET "_s + sets.join(u", "_s) + u"\r\nWHERE "_s +
              keys.join(u" AND "_s);
    return out;
}

// Answers false if the list is missing, cannot be opened or is not valid UTF-8; words is assigned
// only after these tests and keeps its old content then.
bool LoadWordList(const QString &dataGenPath, const QString &name, QStringList &words)
{
    const QDir dir(QDir(dataGenPath).filePath(u"DATAGEN"_s));
    QString file;
    // Comparing with the folder's entries ignores case even where the file system does not, and a
    // name containing a path matches no entry. The four characters cut off are the extension.
    for (const QString &entry : dir.entryList({u"*.txt"_s}, QDir::Files))
        if (entry.chopped(4).compare(name, Qt::CaseInsensitive) == 0) {
            file = dir.filePath(entry);
            break;
        }
    QFile f(file);
    if (file.isEmpty() || !f.open(QIODevice::ReadOnly))
        return false;
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(f.readAll());
    // Must follow the conversion, because the decoder learns of bad bytes only while converting.
    if (utf8.hasError())
        return false;
    // A byte order mark left in the text would become part of the first word.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    words = text.split(QRegularExpression(u"\r\n|\n|\r"_s));
    // A final line break is no extra word: "a", "b" and a closing break split into three parts,
    // the last of them empty. Only that one goes; blank lines further up stay as empty words, and
    // an empty file gives an empty list.
    if (!words.isEmpty() && words.last().isEmpty())
        words.removeLast();
    return true;
}

// Copies the shipped lists into the DATAGEN folder, leaving lists already there untouched, so a
// user's edits survive. A failed copy adds one message and the loop goes on with the next list.
QStringList InstallWordLists(const QString &dataGenPath)
{
    // The resources live in a static library: naming the init function keeps them.
    static const bool init = [] {
        Q_INIT_RESOURCE(datagen);
        return true;
    }();
    Q_UNUSED(init);
    QStringList errors;
    const QString folder = QDir(dataGenPath).filePath(u"DATAGEN"_s);
    const QStringList present = WordListNames(dataGenPath);
    for (const QFileInfo &shipped : QDir(u":/datagen"_s).entryInfoList({u"*.txt"_s}, QDir::Files)) {
        const QString name = shipped.completeBaseName();
        if (present.contains(name, Qt::CaseInsensitive))
            continue;
        QFile in(shipped.filePath());
        const QString path = QDir(folder).filePath(shipped.fileName());
        QSaveFile out(path);
        // The order matters: the folder must exist before the target is opened, and the commit
        // that puts the file in place comes last. If a step fails, the rest is skipped and no
        // half-written list appears.
        if (!QDir().mkpath(folder) || !in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly) ||
            out.write(in.readAll()) < 0 || !out.commit())
            errors << krSaveFailedText(path, out);
    }
    return errors;
}

// Names come sorted and without extension, in the form LoadWordList takes. A missing folder gives
// an empty list.
QStringList WordListNames(const QString &dataGenPath)
{
    QStringList names;
    const QDir dir(QDir(dataGenPath).filePath(u"DATAGEN"_s));
    for (const QString &entry : dir.entryList({u"*.txt"_s}, QDir::Files, QDir::Name))
        names << entry.chopped(4);
    return names;
}

namespace {

// Half-width katakana U+FF61..U+FF9F in full width.
const char16_t kHalfKana[] = u"。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン゛゜";

} // namespace

QString ToFullWidth(const QString &s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s.at(i).unicode();
        if (c == u' ') {
            out += QChar(0x3000);
        } else if (c >= 0x21 && c <= 0x7E) {
            // Printable ASCII has full-width twins in the same order: "A", 0x41, becomes 0xFF21.
            // The space is not in that block and is handled above.
            out += QChar(char16_t(c - 0x21 + 0xFF01));
        } else if (c >= 0xFF61 && c <= 0xFF9F) {
            char16_t full = kHalfKana[c - 0xFF61];
            // Half-width text writes a voiced sound as two characters, base and mark, which become
            // one here. At the end of the string 0 stands for the next character and matches
            // neither mark.
            const char16_t next = i + 1 < s.size() ? s.at(i + 1).unicode() : 0;
            // ヴ does not follow ウ in Unicode as ガ follows カ, so it needs a case of its own.
            if (next == 0xFF9E && full == u'ウ') {
                full = u'ヴ';
                ++i;
            } else if (next == 0xFF9E && ((full >= u'カ' && full <= u'ト') || (full >= u'ハ' && full <= u'ホ'))) {
                // カ is U+30AB and ガ U+30AC. The mark is consumed with its base; a mark that fits
                // no base is converted by itself on the next pass.
                full = char16_t(full + 1);
                ++i;
            } else if (next == 0xFF9F && full >= u'ハ' && full <= u'ホ') {
                // In the ハ row the third form comes two places on: ハ U+30CF, バ U+30D0, パ U+30D1.
                full = char16_t(full + 2);
                ++i;
            }
            out += QChar(full);
        } else {
            out += QChar(c);
        }
    }
    return out;
}

// Counts by character range without converting: ASCII and half-width katakana take one byte, the
// rest two, even characters Shift_JIS does not have. "Aｱ亜" gives 1 + 1 + 2 = 4.
int SjisByteCount(const QString &s)
{
    int n = 0;
    for (const QChar c : s) {
        // A surrogate pair is one character: its high half has already counted two.
        if (c.isLowSurrogate())
            continue;
        n += c.unicode() < 0x80 || (c.unicode() >= 0xFF61 && c.unicode() <= 0xFF9F) ? 1 : 2;
    }
    return n;
}
