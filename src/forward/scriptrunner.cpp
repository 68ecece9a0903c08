#include "forward/scriptrunner.h"

#include <algorithm>
#include <exception>
#include <iterator>

#include <QRegularExpression>

#include "common/krutils.h"
#include "common/scriptlexer.h"
#include "common/sqltext.h"
#include "platform/abort.h"

using namespace Qt::StringLiterals;

namespace {

// Characters of a statement that ran kept in the list of what stays.
constexpr qsizetype kDoneWidth = 200;

bool IsSQLServerType(TkrDatabaseType t)
{
    return t == dtSQLServer || t == dtSQLAzure;
}

// Whether the words BEGIN ATOMIC stand in the text's code.
bool HoldsBeginAtomic(const QString &text)
{
    TkrScriptLexer lexer(text, ScriptSyntaxOf(dtPostgreSQL));
    TkrScriptToken tok;
    bool begin = false;
    while (lexer.Next(tok)) {
        const bool word = tok.kind == TkrTokenKind::Word;
        const QStringView w = QStringView(text).mid(tok.pos, tok.len);
        if (begin && word && SameWordNoCase(w, QLatin1StringView("ATOMIC")))
            return true;
        begin = word && SameWordNoCase(w, QLatin1StringView("BEGIN"));
    }
    return false;
}

// A line of the script as the log shows it: a CRLF file's CR is no text.
QString LogLine(const QString &line)
{
    return line.endsWith(u'\r') ? line.chopped(1) : line;
}

QString ExceptionText(const std::exception &e)
{
    if (const auto *kr = dynamic_cast<const EkrError *>(&e))
        return kr->message();
    return QString::fromUtf8(e.what());
}

} // namespace

QString InsertNoticeText()
{
    return u"INSERT処理を実行中・・・"_s;
}
QString ResultOkText()
{
    return u"《正常終了》"_s;
}
QString ResultErrorText()
{
    return u"《エラー》"_s;
}
QString OracleSelectText()
{
    return u"SELECT 文は処理対象外です。"_s;
}
QString ScriptDoneText()
{
    return u"スクリプト実行が完了しました。"_s;
}
QString ErrorCountText(int n)
{
    return u"エラー: %1 件"_s.arg(n);
}

QString ServerWarningText(const QString &warning)
{
    return u"《警告》 "_s + warning;
}

QString WarnedCountText(int n)
{
    return u"警告のあった文: %1 件"_s.arg(n);
}

QString SkippedAfterFailureText(int n)
{
    return u"失敗した処理の続きの %1 文は実行しません。"_s.arg(n);
}

QString UndoFailedText(const QString &sql)
{
    return u"元に戻す次の文を実行できませんでした。データベースに接続し直して実行してください: %1"_s.arg(sql);
}

bool IsTerminatorLine(const QString &line, const QString &terminator)
{
    // A file with CRLF line ends keeps its CRs in the entries.
    if (line.endsWith(u'\r'))
        return SameTextAZ(line.chopped(1), terminator);
    return SameTextAZ(line, terminator);
}

QString StatementHead(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].unicode() <= 32)
        ++i;
    return text.mid(i, 6).toUpper();
}

QString AlteredTableName(const QString &statement)
{
    qsizetype i = 0;
    const qsizetype n = statement.size();
    auto skipBlanks = [&] {
        while (i < n && statement[i].isSpace())
            ++i;
    };
    auto word = [&](QLatin1StringView w) {
        skipBlanks();
        if (statement.mid(i, w.size()).compare(w, Qt::CaseInsensitive) != 0)
            return false;
        i += w.size();
        return i >= n || statement[i].isSpace();
    };
    if (!word("ALTER"_L1) || !word("TABLE"_L1))
        return {};
    skipBlanks();
    const qsizetype start = i;
    bool quoted = false;
    while (i < n) {
        const QChar c = statement[i];
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && (c.isSpace() || c == u'(' || c == u';'))
            break;
        ++i;
    }
    return statement.mid(start, i - start);
}

TkrScriptRun::TkrScriptRun(TkrDatabaseType type, QStringList script, QString terminator)
    : m_type(type)
    , m_script(std::move(script))
    , m_terminator(std::move(terminator))
{
}

void TkrScriptRun::Append(const QString &entry, bool result)
{
    m_log << entry;
    if (OnLog)
        OnLog(entry, result);
}

void TkrScriptRun::AppendMessage(const QString &message)
{
    if (m_type == dtOracle && message.contains("SELECT-like commands"_L1)) {
        Append(OracleSelectText(), true);
    } else if (IsSQLServerType(m_type) && message.contains(u"メッセージを調べてください。"_s)) {
        Append(message, true);
    } else {
        QString text = message;
        text.replace(u"\r\n"_s, u"\n"_s);
        for (const QString &line : text.split(u'\n'))
            Append(line, true);
    }
}

QStringList TkrScriptRun::TakeStatement(qsizetype *first)
{
    if (!m_pieces.isEmpty()) {
        if (first)
            *first = m_piecesFirst;
        return m_pieces.takeFirst().split(u'\n');
    }
    QStringList lines;
    while (m_pos < m_script.size()) {
        const QString &entry = m_script[m_pos++];
        if (IsTerminatorLine(entry, m_terminator)) {
            if (lines.isEmpty())
                continue; // two terminators in a row
            break;
        }
        // The MySQL client's DELIMITER line between statements: the
        // terminator lines that follow are its own.
        if (lines.isEmpty() && m_type == dtMySQL) {
            static const QRegularExpression delimiter(u"^\\s*DELIMITER\\s+(\\S+)\\s*$"_s,
                                                      QRegularExpression::CaseInsensitiveOption);
            if (const QRegularExpressionMatch m = delimiter.match(entry); m.hasMatch()) {
                m_terminator = m.captured(1);
                continue;
            }
        }
        // SQL*Plus's own settings at a script's head reach no server.
        if (lines.isEmpty() && m_type == dtOracle && IsSqlPlusSettingLine(entry))
            continue;
        if (lines.isEmpty() && first)
            *first = m_pos - 1;
        lines << entry;
    }
    return SplitForServer(lines, first ? *first : -1);
}

QStringList TkrScriptRun::SplitForServer(const QStringList &lines, qsizetype first)
{
    // The servers read a ";" anywhere in code as a statement's end, where a
    // script written by hand puts it at its line ends: each such statement
    // goes alone, as the server would split the text, so that each one's
    // error is seen (a driver reads the first result of a text only). After
    // a MySQL DELIMITER line the text is one statement whatever it holds; a
    // PostgreSQL body of BEGIN ATOMIC holds its own ";".
    if ((m_type != dtMySQL && m_type != dtPostgreSQL) || m_terminator != u";"_s || lines.isEmpty())
        return lines;
    const QString text = lines.join(u'\n');
    if (m_type == dtPostgreSQL && HoldsBeginAtomic(text))
        return lines;
    const QList<QStringView> pieces = SplitAtStatementEnds(text, ScriptSyntaxOf(m_type));
    if (pieces.size() < 2)
        return lines;
    QStringList kept;
    for (QStringView p : pieces) {
        // Line breaks around a piece are no part of it; a CR inside stays.
        while (!p.isEmpty() && p.front().isSpace())
            p = p.mid(1);
        while (!p.isEmpty() && p.back().isSpace())
            p.chop(1);
        if (!p.isEmpty())
            kept << p.toString();
    }
    if (kept.isEmpty())
        return lines;
    m_piecesFirst = first;
    m_pieces = kept.mid(1);
    return kept.first().split(u'\n');
}

void TkrScriptRun::SetStopGroups(QList<TkrStopGroup> groups)
{
    // Sorted once, and their ranges merged, so each statement finds its
    // group by halving.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const TkrStopGroup &a, const TkrStopGroup &b) { return a.First < b.First; });
    groups.removeIf([](const TkrStopGroup &g) { return g.First >= g.End; });
    m_groups.clear();
    for (const TkrStopGroup &g : std::as_const(groups)) {
        if (!m_groups.isEmpty() && g.First <= m_groups.last().second)
            m_groups.last().second = std::max(m_groups.last().second, g.End);
        else
            m_groups.append({g.First, g.End});
    }
    m_stopGroups = std::move(groups);
    m_lastGroup = nullptr;
}

void TkrScriptRun::SetStopGroups(const QList<std::pair<qsizetype, qsizetype>> &groups)
{
    QList<TkrStopGroup> out;
    out.reserve(groups.size());
    for (const auto &g : groups)
        out.append({g.first, g.second, {}, {}});
    SetStopGroups(std::move(out));
}

const TkrStopGroup *TkrScriptRun::GroupOf(qsizetype entry) const
{
    // The last group that starts at or before the entry, when it still
    // holds it: the groups of a script never overlap.
    const auto it = std::upper_bound(m_stopGroups.cbegin(), m_stopGroups.cend(), entry,
                                     [](qsizetype e, const TkrStopGroup &g) { return e < g.First; });
    if (it == m_stopGroups.cbegin() || entry >= std::prev(it)->End)
        return nullptr;
    return &*std::prev(it);
}

void TkrScriptRun::RecoverGroup(TkrStatementExecutor &exec, const TkrStopGroup &group)
{
    QStringList left;
    for (qsizetype i = 0; i < group.Undo.size(); ++i) {
        const QString &sql = group.Undo[i];
        Append(sql);
        try {
            exec.Exec(sql);
            Append(ResultOkText(), true);
        } catch (const std::exception &e) {
            Append(ResultErrorText(), true);
            AppendMessage(ExceptionText(e));
            // What the undo did not take back stays in the database: said
            // where the note is read.
            const QString said = group.UndoFailed.value(i);
            left << (said.isEmpty() ? UndoFailedText(sql) : said);
        }
        Append(QString(), true);
    }
    if (!group.Note.isEmpty()) {
        AppendMessage(group.Note);
        m_notes << group.Note;
    }
    for (const QString &l : std::as_const(left)) {
        AppendMessage(l);
        m_notes << l;
    }
}

void TkrScriptRun::FailInGroup(TkrStatementExecutor &exec, const TkrStopGroup &group)
{
    if (group.Transaction) {
        m_undone += m_ok - m_okAtGroup;
        m_over = true;
    }
    // What the group made is taken back, or named by its note.
    m_done.resize(std::min(m_done.size(), m_doneAtGroup));
    RecoverGroup(exec, group);
    const qsizetype resume = std::min(group.Resume >= 0 ? group.Resume : group.End, m_script.size());
    int skipped = 0;
    bool inStatement = false;
    for (; m_pos < resume; ++m_pos) {
        if (!IsTerminatorLine(m_script[m_pos], m_terminator))
            inStatement = true;
        else if (std::exchange(inStatement, false))
            ++skipped;
    }
    if (inStatement)
        ++skipped;
    skipped += int(std::exchange(m_pieces, {}).size());
    if (skipped > 0)
        Append(SkippedAfterFailureText(skipped), true);
}

TkrScriptRun::Outcome TkrScriptRun::Aborting(TkrStatementExecutor &exec)
{
    // A stop inside a group would leave its transaction open or its table
    // half made: it is undone as after a failure.
    if (const TkrStopGroup *g = std::exchange(m_lastGroup, nullptr)) {
        qsizetype next = m_pos;
        while (next < m_script.size() && IsTerminatorLine(m_script[next], m_terminator))
            ++next;
        if (next < g->End) {
            if (g->Transaction)
                m_undone += m_ok - m_okAtGroup;
            m_done.resize(std::min(m_done.size(), m_doneAtGroup));
            RecoverGroup(exec, *g);
        }
    }
    return Outcome::Aborted;
}

bool TkrScriptRun::InStopGroup(qsizetype entry) const
{
    const auto after = std::upper_bound(m_groups.cbegin(), m_groups.cend(), entry,
                                        [](qsizetype e, const auto &g) { return e < g.first; });
    return after != m_groups.cbegin() && entry < std::prev(after)->second;
}

bool TkrScriptRun::Failed(const QString &message, bool stopOnError)
{
    Append(ResultErrorText(), true);
    AppendMessage(message);
    Append(QString(), true);
    ++m_ng;
    m_insertRun = false;
    return stopOnError;
}

TkrScriptRun::Outcome TkrScriptRun::Run(TkrStatementExecutor &exec, bool stopOnError)
{
    if (m_type == dtHiRDB) {
        try {
            exec.Exec(u"COMMIT"_s);
        } catch (const std::exception &) {
            // nothing open to end
        }
    }
    m_insertRun = false;
    while (!AtEnd()) {
        if (m_abort)
            return Aborting(exec);
        qsizetype first = -1;
        const QStringList lines = TakeStatement(&first);
        if (lines.isEmpty())
            break;
        const TkrStopGroup *group = GroupOf(first);
        if (group && group != m_lastGroup) {
            m_okAtGroup = m_ok;
            m_doneAtGroup = m_done.size();
        }
        m_lastGroup = group;
        const bool stopHere = stopOnError || InStopGroup(first);
        const QString text = lines.join(u'\n');
        // A statement of comments only is no query: servers refuse it empty,
        // their own clients pass it over. It is shown, neither run nor counted.
        if (IsCommentOnlySQL(text, m_type)) {
            for (const QString &l : lines)
                Append(LogLine(l));
            Append(QString(), true);
            m_insertRun = false;
            continue;
        }
        if (StatementHead(text) != "INSERT"_L1) {
            for (const QString &l : lines)
                Append(LogLine(l));
            m_insertRun = false;
        } else {
            if (!m_insertRun) {
                Append(InsertNoticeText());
                m_insertRun = true;
            }
            // The notice's result comes after the last INSERT of the run.
            qsizetype next = m_pos;
            while (next < m_script.size() && IsTerminatorLine(m_script[next], m_terminator))
                ++next;
            const QString nextHead = !m_pieces.isEmpty()       ? StatementHead(m_pieces.first())
                                     : next < m_script.size() ? StatementHead(m_script[next])
                                                               : QString();
            if (nextHead != "INSERT"_L1)
                m_insertRun = false;
        }
        try {
            if (IsSQLServerType(m_type)) {
                if (exec.InTransaction()) {
                    try {
                        exec.Commit();
                    } catch (const std::exception &) {
                        // what was open is not ours to report
                    }
                }
                exec.Exec(text);
                if (exec.InTransaction())
                    exec.Commit();
            } else {
                exec.Exec(text);
            }
        } catch (const std::exception &e) {
            if (Failed(ExceptionText(e), stopHere)) {
                if (group)
                    FailInGroup(exec, *group);
                return Outcome::Stopped;
            }
            continue;
        }
        if (const QStringList said = exec.Warnings(); !said.isEmpty()) {
            ++m_warned;
            const QString head = lines.first().trimmed();
            for (const QString &w : said) {
                Append(ServerWarningText(w), true);
                m_warnings << head + u": "_s + w;
            }
        }
        if (!m_insertRun) {
            Append(ResultOkText(), true);
            Append(QString(), true);
            ++m_ok;
        }
        // The whole statement on one line: its head alone ("ALTER TABLE t")
        // would not say what it changed. The session lines a script opens
        // with change no object.
        QString said = text.simplified();
        if (said.size() > kDoneWidth)
            said = said.left(kDoneWidth) + u" …"_s;
        if (!ScriptSessionHead(m_type).contains(text.trimmed()))
            m_done << said;
        if (m_type == dtDB2) {
            // Only a table needs reorganising, and only the table altered.
            const QString table = AlteredTableName(text);
            if (!table.isEmpty()) {
                try {
                    exec.Reorg(table);
                } catch (const std::exception &e) {
                    Append(u"REORG TABLE "_s + table);
                    if (Failed(ExceptionText(e), stopHere)) {
                        if (group)
                            FailInGroup(exec, *group);
                        return Outcome::Stopped;
                    }
                }
            }
        }
    }
    if (m_abort)
        return Aborting(exec);
    Append(ScriptDoneText(), true);
    Append(ErrorCountText(m_ng), true);
    if (m_warned > 0)
        Append(WarnedCountText(m_warned), true);
    return Outcome::Finished;
}
