#pragma once
// Runs a DDL script statement by statement and keeps its log: the splitting at
// the target type's terminator lines, the notices and results, the counts and
// the stop at an error. No widgets: the run window, the benchmark and the
// tests drive it.

#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

#include "common/krtypes.h"

// Carries one statement to the database. Exec raises (EkrError or any other
// std::exception) when the statement fails.
class TkrStatementExecutor
{
public:
    virtual ~TkrStatementExecutor() = default;
    virtual void Exec(const QString &sql) = 0;
    // Reorganises a table after an ALTER TABLE (DB2).
    virtual void Reorg(const QString &table) { (void)table; }
    virtual bool InTransaction() const { return false; }
    virtual void Commit() {}
    // What the server noted on the statement run last, one line each
    // (MariaDB/MySQL: its warnings and notes, a value cut or rounded among
    // them); none where the server keeps no such list.
    virtual QStringList Warnings() { return {}; }
};


// Texts of the log.
QString InsertNoticeText();   // "INSERT処理を実行中・・・"
QString ResultOkText();       // "《正常終了》"
QString ResultErrorText();    // "《エラー》"
QString OracleSelectText();   // "SELECT 文は処理対象外です。"
QString ScriptDoneText();     // "スクリプト実行が完了しました。"
QString ErrorCountText(int n); // "エラー: n 件"
// A warning the server gave on a statement that ran, and the count of such
// statements at the end of the run.
QString ServerWarningText(const QString &warning);
QString WarnedCountText(int n);
// The statements a failed group leaves unrun.
QString SkippedAfterFailureText(int n);
// An undo statement of a failed group that failed too: it must be run by hand.
QString UndoFailedText(const QString &sql);

// A terminator line equals the terminator apart from the case of ASCII
// letters; nothing is trimmed but the CR of a CRLF line end, so "go " is no
// terminator. An empty terminator
// (the DB2 option left empty) makes every empty line one.
bool IsTerminatorLine(const QString &line, const QString &terminator);
// Leading blanks and control characters removed, six characters, upper case.
QString StatementHead(const QString &text);
// The table an ALTER TABLE statement names: the first word after "ALTER
// TABLE" (quoted parts kept whole); empty when the statement alters no table.
QString AlteredTableName(const QString &statement);

// Entries [First, End) of a script in which a failed statement stops the run
// whatever the stop box says: the steps of a table rebuilt through a copy,
// where going on would replace the table after a failed copy.
struct TkrStopGroup
{
    qsizetype First = 0, End = 0;
    // Sent when a statement of the group fails, before the run stops: what
    // puts the database back as it was (the ROLLBACK of the group's
    // transaction, the drop of a table half made).
    QStringList Undo;
    // Logged after the failure: where the table's rows are now.
    QString Note;
    // Where a run continued after a failure in the group goes on; -1 for
    // the group's end. The steps of one rebuild that follow a failed one
    // must never run: a drop after a failed backup would lose the rows.
    qsizetype Resume = -1;
    // The group is one transaction: its undo takes back every statement of
    // it that ran, and nothing of it is left to continue.
    bool Transaction = false;
    // Logged and kept with the notes when the undo statement of the same
    // place fails (a lost connection): what it left and what the user must
    // do. An undo statement without one is named as it stands.
    QStringList UndoFailed;
};

class TkrScriptRun
{
public:
    enum class Outcome { Finished, Stopped, Aborted };

    // script: the entries as the assembly writes them; every statement is
    // followed by an entry holding the terminator.
    TkrScriptRun(TkrDatabaseType type, QStringList script, QString terminator);

    // Each log entry as it is appended; result says whether it is a result
    // line (the window then lets events through).
    std::function<void(const QString &entry, bool result)> OnLog;

    // Runs from the next statement until the script ends, a failure stops it
    // (stopOnError) or Abort is seen before a statement. A statement of
    // comments and blanks only is logged but neither run nor counted.
    Outcome Run(TkrStatementExecutor &exec, bool stopOnError);
    // The script's stop groups, in any order.
    void SetStopGroups(QList<TkrStopGroup> groups);
    // Groups without undo or note, as entry ranges [first, end).
    void SetStopGroups(const QList<std::pair<qsizetype, qsizetype>> &groups);
    // Ends the run before its next statement; the statements left are not
    // run, and a stop group begun is undone.
    void Abort() { m_abort = true; }
    bool Aborted() const { return m_abort; }

    bool AtEnd() const { return m_pos >= m_script.size() && m_pieces.isEmpty(); }
    int OK() const { return m_ok; }
    int NG() const { return m_ng; }
    // Statements that ran, counted in OK, on which the server gave a
    // warning or a note, and each such warning headed by its statement's
    // first line: the server may have changed a value without an error.
    int Warned() const { return m_warned; }
    const QStringList &Warnings() const { return m_warnings; }
    // Statements that ran without error and were then taken back with their
    // transaction: counted in OK, but nothing of them stays.
    int Undone() const { return m_undone; }
    // Each statement that ran and stays, on one line, in the order run:
    // a server without transactions for DDL keeps them after a failure.
    const QStringList &Done() const { return m_done; }
    // A failure took back the transaction the rest of the script belonged
    // to: the run is over, with nothing left to continue.
    bool Over() const { return m_over; }
    // The statements the next Run would take, in entries.
    qsizetype Remaining() const { return m_script.size() - m_pos; }
    const QStringList &Log() const { return m_log; }
    // The notes of the stop groups that failed, in the order met: where
    // each rebuilt table's rows are now.
    const QStringList &Notes() const { return m_notes; }
    TkrDatabaseType DBType() const { return m_type; }

private:
    void Append(const QString &entry, bool result = false);
    void AppendMessage(const QString &message);
    // The next statement's entries; empty at the end.
    QStringList TakeStatement(qsizetype *first = nullptr);
    // The lines of the statement to run now; the further statements the
    // server reads in them wait in m_pieces.
    QStringList SplitForServer(const QStringList &lines, qsizetype first);
    bool InStopGroup(qsizetype entry) const;
    // The group the entry lies in; null outside every group.
    const TkrStopGroup *GroupOf(qsizetype entry) const;
    // Undoes what the failed group did and says where its rows are.
    void RecoverGroup(TkrStatementExecutor &exec, const TkrStopGroup &group);
    // Whether the statement's failure stops the run.
    bool Failed(const QString &message, bool stopOnError);
    // Ends the run on Abort; a group it stops half way is undone first.
    Outcome Aborting(TkrStatementExecutor &exec);
    // A failure inside the group: undone, and the rest of the group passed
    // over so that a continued run never takes up its steps.
    void FailInGroup(TkrStatementExecutor &exec, const TkrStopGroup &group);

    TkrDatabaseType m_type;
    QStringList m_script;
    QString m_terminator;
    qsizetype m_pos = 0; // the script's head; entries before it are gone
    int m_ok = 0;
    int m_ng = 0;
    int m_warned = 0;
    QStringList m_warnings;
    int m_undone = 0;
    int m_okAtGroup = 0; // m_ok when the group of the last statement began
    QStringList m_done;
    qsizetype m_doneAtGroup = 0; // m_done's size when that group began
    bool m_over = false;
    bool m_abort = false;
    bool m_insertRun = false;
    QStringList m_log;
    QStringList m_notes;
    QStringList m_pieces;        // statements of the entries taken last, not yet run
    qsizetype m_piecesFirst = 0; // the first of those entries
    QList<std::pair<qsizetype, qsizetype>> m_groups; // sorted, none overlapping
    QList<TkrStopGroup> m_stopGroups;                // as given, sorted by their first entry
    const TkrStopGroup *m_lastGroup = nullptr;       // that of the statement run last
};
