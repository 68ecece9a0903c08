/*
 * Produces starting text for stored procedures and functions and keeps the CREATE text in step
 * when the name or schema is edited. SourceTextAfterExit drives this: it fills a blank text from
 * SourceSkeleton, or has ParseSourceHeader locate the name and schema by offset and replaces just
 * those pieces. Both the header parser and the search for the closing label work on Tokens, which
 * skips comments and string literals so that words inside them are not mistaken for code.
 * CheckSourceInput takes no part in the rewriting and only judges the entered values.
 */
#include "editorrules/sourcerules.h"

#include "common/krutils.h"
#include "model/modelinstance.h"

using namespace Qt::StringLiterals;

// q goes in as it stands, so the caller quotes it first. Where the last line is END with the name,
// EndLabel can later find that label and have it renamed with the header. A type without a case
// gets an empty list.
QStringList SourceSkeleton(TkrDatabaseType type, TkrSourceType kind, const QString &q)
{
    const bool proc = kind == stProc;
    switch (type) {
    case dtOracle:
        if (proc)
            return {u"CREATE PROCEDURE "_s + q + u" /* (引数, 引数...) */"_s, u"IS"_s, u"BEGIN"_s, u"  NULL;"_s,
                    u"END "_s + q + u';'};
        return {u"CREATE FUNCTION "_s + q + u" /* (引数, 引数...) */"_s, u"RETURN -- 戻り値のデータ型"_s, u"IS"_s,
                u"BEGIN"_s, u"  NULL;"_s, u"END "_s + q + u';'};
    case dtSQLServer:
    case dtSQLAzure:
        if (proc)
            return {u"CREATE PROCEDURE "_s + q + u" /* (@引数, @引数...) */"_s, u"AS"_s, u"BEGIN"_s, u"  NULL;"_s,
                    u"END"_s};
        // A T-SQL body closes with a bare END.
        return {u"CREATE FUNCTION "_s + q + u" /* (@引数, @引数...) */"_s, u"RETURNS -- 戻り値のデータ型"_s, u"AS"_s,
                u"BEGIN"_s, u"  NULL;"_s, u"END"_s};
    case dtPostgreSQL:
        if (proc)
            return {u"CREATE PROCEDURE "_s + q + u" /* (引数, 引数...) */"_s, u"IS"_s, u"BEGIN"_s, u"  NULL;"_s,
                    u"END "_s + q + u';'};
        return {u"CREATE OR REPLACE FUNCTION "_s + q + u" () /* (引数, 引数...) */"_s,
                u"RETURNS -- 戻り値のデータ型"_s,
                u"LANGUAGE plpgsql"_s,
                u"AS $$"_s,
                u"BEGIN"_s,
                u"  NULL;"_s,
                u"END;"_s,
                u"$$ ;"_s};
    case dtMySQL:
        if (proc)
            return {u"CREATE PROCEDURE "_s + q + u" () /* (引数, 引数...) */"_s, u"BEGIN"_s, u"  SELECT CURDATE();"_s,
                    u"END; "_s};
        return {u"CREATE FUNCTION "_s + q + u" () /* (引数, 引数...) */"_s, u"RETURNS -- 戻り値のデータ型"_s,
                u"BEGIN"_s, u" SELECT CURDATE();"_s, u"END;"_s};
    case dtDB2:
        if (proc)
            return {u"CREATE PROCEDURE "_s + q + u" /* (引数, 引数...) */"_s, u"BEGIN"_s, u"  RETURN;"_s, u"END"_s};
        return {u"CREATE FUNCTION "_s + q + u" /* (引数, 引数...) */"_s, u"RETURNS -- 戻り値のデータ型"_s,
                u"BEGIN ATOMIC"_s, u"  RETURN NULL;"_s, u"END"_s};
    case dtHiRDB:
        if (proc)
            return {u"CREATE PROCEDURE "_s + q + u" () /* (引数, 引数...) */"_s, u"BEGIN"_s,
                    u"   DECLARE i   INTEGER;"_s, u"END"_s};
        return {u"CREATE FUNCTION "_s + q + u" () /* (引数, 引数...) */"_s, u"RETURNS INTEGER /* 戻り値のデータ型 */"_s,
                u"BEGIN "_s, u"  RETURN 1;"_s, u"END"_s};
    case dtSymfoware:
        if (proc)
            return {u"CREATE PROCEDURE "_s + q + u" () /* (引数, 引数...) */"_s, u"COMMENT 'コメント句'"_s,
                    u"BEGIN"_s, u"  NULL;"_s, u"END"_s};
        return {u"CREATE FUNCTION "_s + q + u" () /* (引数, 引数...) */"_s,
                u"RETURNS  戻り値のデータ型"_s,
                u"COMMENT 'コメント句'"_s,
                u"LANGUAGE 言語名"_s,
                u"NAME     シンボル名"_s,
                u"LIBRARY  ライブラリのパス"_s};
    }
    return {};
}

QStringList MemoLines(const QString &text)
{
    if (text.isEmpty())
        return {};
    // split gives an empty last item for a closing line break, so "a\nb\n" becomes two lines; only
    // one such item goes, and "a\n\n" keeps its empty second line.
    QStringList lines = text.split(u'\n');
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

namespace {

enum class TokKind { Word, Quoted, Symbol };
struct TTok
{
    TokKind Kind;
    int Start, Length;
};

bool IsIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#' || c == u'@';
}

// The tokens of the text outside comments and string literals: words,
// quoted identifiers and single symbols. Stops after Limit tokens (0: all).
QList<TTok> Tokens(const QString &s, int limit = 0)
{
    QList<TTok> out;
    const int n = int(s.size());
    int i = 0;
    while (i < n && (limit == 0 || out.size() < limit)) {
        const QChar c = s.at(i);
        if (c.isSpace() || c == QChar(0x3000)) {
            ++i;
        } else if (c == u'-' && i + 1 < n && s.at(i + 1) == u'-') {
            while (i < n && s.at(i) != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && s.at(i + 1) == u'*') {
            const int end = int(s.indexOf(u"*/"_s, i + 2));
            i = end < 0 ? n : end + 2;
        } else if (c == u'\'') {
            // A doubled quote needs no case of its own: 'it''s' is read as two literals side by
            // side, both skipped. An unclosed literal puts i past n and ends the loop.
            int j = i + 1;
            while (j < n && s.at(j) != u'\'')
                ++j;
            i = j + 1;
        } else if (c == u'"' || c == u'[' || c == u'`') {
            const QChar close = c == u'[' ? u']' : c;
            int j = i + 1;
            while (j < n && s.at(j) != close)
                ++j;
            if (j >= n)
                return out; // an open quote: nothing after it can be read
            // The length includes both quotes, so a replacement covers them: "AB" at offset 7
            // gives start 7 and length 4.
            out.append({TokKind::Quoted, i, j + 1 - i});
            i = j + 1;
        } else if (IsIdentChar(c)) {
            int j = i;
            while (j < n && IsIdentChar(s.at(j)))
                ++j;
            out.append({TokKind::Word, i, j - i});
            i = j;
        } else {
            out.append({TokKind::Symbol, i, 1});
            ++i;
        }
    }
    return out;
}

QString TokText(const QString &s, const TTok &t)
{
    return s.mid(t.Start, t.Length);
}

bool IsWord(const QString &s, const TTok &t, const char16_t *word)
{
    return t.Kind == TokKind::Word && FoldAZ(TokText(s, t)) == QStringView(word);
}

bool IsIdent(const TTok &t)
{
    return t.Kind == TokKind::Word || t.Kind == TokKind::Quoted;
}

// An identifier token equal to a name: quotes off, a-z folded.
bool SameIdent(const QString &s, const TTok &t, const QString &name)
{
    QString v = TokText(s, t);
    if (t.Kind == TokKind::Quoted)
        v = v.mid(1, v.size() - 2);
    return SameTextAZ(v, name);
}

} // namespace

TkrSourceHeader ParseSourceHeader(const QString &text)
{
    TkrSourceHeader h;
    // The header is at the start: CREATE, a few words, PROCEDURE or FUNCTION, the name.
    const QList<TTok> t = Tokens(text, 40);
    if (t.isEmpty() || !IsWord(text, t[0], u"CREATE"))
        return h;
    int i = 1;
    // Passes over words such as OR REPLACE. An opening bracket or semicolon before the keyword
    // means this is no routine header, and the result stays invalid.
    while (i < t.size() && !IsWord(text, t[i], u"PROCEDURE") && !IsWord(text, t[i], u"FUNCTION") &&
           !IsWord(text, t[i], u"PROC")) {
        const QString v = TokText(text, t[i]);
        if (v == u"(" || v == u";")
            return h;
        ++i;
    }
    if (i + 1 >= t.size() || !IsIdent(t[i + 1]))
        return h;
    const TTok first = t[i + 1];
    // A schema counts only when the dot touches both identifiers. In CREATE PROCEDURE S.P the
    // schema is at 17 and the name at 19, each of length 1; otherwise the first identifier is
    // taken as the name and the schema fields are not set.
    if (i + 3 < t.size() && TokText(text, t[i + 2]) == u"." && t[i + 2].Start == first.Start + first.Length &&
        IsIdent(t[i + 3]) && t[i + 3].Start == t[i + 2].Start + 1) {
        h.SchemaStart = first.Start;
        h.SchemaLength = first.Length;
        h.NameStart = t[i + 3].Start;
        h.NameLength = t[i + 3].Length;
    } else {
        h.NameStart = first.Start;
        h.NameLength = first.Length;
    }
    h.Valid = true;
    return h;
}

namespace {

// The "END name" label of the object at the end of its body: the last END
// followed by the old name; -1 when there is none.
TTok EndLabel(const QString &text, const QString &oldName)
{
    const QList<TTok> t = Tokens(text);
    // Starts at the last token but one, so t[i + 1] exists; with fewer than two tokens the loop
    // does not run. Going backwards meets the closing label before an earlier END with the same
    // name.
    for (qsizetype i = t.size() - 2; i >= 0; --i)
        if (IsWord(text, t[i], u"END") && IsIdent(t[i + 1]) && SameIdent(text, t[i + 1], oldName))
            return t[i + 1];
    return {TokKind::Symbol, -1, 0};
}

TTok HeaderTok(const QString &text, int start, int length)
{
    // The header keeps only offsets, so the kind is recovered from the first character; SameIdent
    // needs it to know whether to strip quotes.
    const QChar c = text.at(start);
    return {c == u'"' || c == u'[' || c == u'`' ? TokKind::Quoted : TokKind::Word, start, length};
}

bool IsBlank(const QString &text)
{
    // Counts only characters up to the ordinary space as blank, so a full-width space makes the
    // text non-blank here, unlike in CheckSourceInput.
    for (QChar c : text)
        if (c.unicode() > 32)
            return false;
    return true;
}

} // namespace

QString SourceHeaderUnreadableText()
{
    return u"定義のCREATE文から名称を読み取れないため、定義は変更していません。"_s;
}

TkrSourceTextResult SourceTextAfterExit(const TkrModelInstance &model, TkrSourceType kind, TkrSourceField field,
                                        const QString &oldValue, const QString &newValue, const QString &nameField,
                                        const QString &text)
{
    TkrSourceTextResult r{text, false};
    if (nameField.isEmpty() && text.isEmpty())
        return r;
    if (IsBlank(text)) {
        if (nameField.isEmpty())
            return r;
        // Blank lines already typed stay in front of the skeleton.
        QStringList lines = MemoLines(text);
        lines += SourceSkeleton(model.DBOption.DBType, kind, model.DQuote(nameField));
        r.Text = lines.join(u'\n');
        return r;
    }
    // Without an old name the header holds none to follow.
    if (oldValue == newValue || (field == TkrSourceField::Name && oldValue.isEmpty()))
        return r;
    const TkrSourceHeader h = ParseSourceHeader(text);
    if (!h.Valid) {
        r.Unreadable = true;
        return r;
    }
    if (field == TkrSourceField::Name) {
        // The header must still hold the old name. If it was edited by hand to another, replacing
        // it would overwrite that edit, so the text is left alone and reported as unreadable.
        if (!SameIdent(text, HeaderTok(text, h.NameStart, h.NameLength), oldValue)) {
            r.Unreadable = true;
            return r;
        }
        const QString quoted = model.DQuote(newValue);
        // The label lies after the header: replace it first, offsets stay valid.
        const TTok label = EndLabel(text, oldValue);
        // With no label, Start is -1 and the test fails. In CREATE PROCEDURE P IS BEGIN NULL; END
        // P; the label at 38 is replaced first, then the name at 17.
        if (label.Start > h.NameStart)
            r.Text.replace(label.Start, label.Length, quoted);
        r.Text.replace(h.NameStart, h.NameLength, quoted);
        return r;
    }
    if (h.SchemaStart >= 0) {
        // An empty old schema accepts whatever schema the header has, which is then replaced or
        // removed.
        if (!oldValue.isEmpty() && !SameIdent(text, HeaderTok(text, h.SchemaStart, h.SchemaLength), oldValue)) {
            r.Unreadable = true;
            return r;
        }
        if (newValue.isEmpty()) {
            // The schema and its dot go, with the blank an added schema
            // brought, but never the last blank before the name.
            auto blank = [&](int i) { return i >= 0 && (text.at(i) == u' ' || text.at(i) == u'\t'); };
            int from = h.SchemaStart;
            // Undoes the insertion below: with two blanks before S.P, S at 18 and P at 20, from
            // becomes 17 and three characters go, leaving one blank.
            if (blank(from - 1) && blank(from - 2))
                --from;
            r.Text.remove(from, h.NameStart - from);
        } else {
            r.Text.replace(h.SchemaStart, h.SchemaLength, model.DQuote(newValue));
        }
        return r;
    }
    if (!newValue.isEmpty())
        r.Text.insert(h.NameStart, u' ' + model.DQuote(newValue) + u'.');
    return r;
}

bool SourceTextChanged(const QString &baseline, const QString &text)
{
    return TrimBlank(baseline) != TrimBlank(text);
}

QStringList SourceLinesForEditor(QStringList lines)
{
    while (!lines.isEmpty() && lines.first().isEmpty())
        lines.removeFirst();
    return lines;
}

TkrSourceCheck CheckSourceInput(const TkrModelInstance &model, const TkrSource *source, TkrSourceType kind,
                                const QString &name, const QString &schema, const QString &text)
{
    if (name.isEmpty())
        return {u"名称が設定されていません。"_s, TkrSourceFocus::Name};
    // Full-width spaces become ordinary ones on a copy, so a text of only those is refused as
    // empty.
    QString plain = text;
    plain.replace(QChar(0x3000), u' ');
    if (plain.trimmed().isEmpty())
        return {u"定義入力欄が未入力です。"_s, TkrSourceFocus::DDL};
    // PostgreSQL tells functions apart by their arguments too, so a repeated name is allowed for
    // them.
    const bool pgFunction = model.DBOption.DBType == dtPostgreSQL && kind == stFunc;
    // A source that keeps its name and schema would find itself in the list, so the search is
    // skipped for it; with a null source nothing counts as unchanged.
    const bool unchanged = source && source->Name() == name && source->Schema() == schema;
    if (!pgFunction && !unchanged)
        for (const TkrSource *s : model.Sources())
            if (s->Name() == name && s->Schema() == schema)
                return {u"名称が重複しています。"_s, TkrSourceFocus::Name};
    return {};
}
