/*
 * Runs command-line tools as child processes, turns their output into lines and decides from the
 * return-code line whether they succeeded. ExecCommand and ExecCommandNM share Run and Judge; the
 * first reports in a message box, the second expands variables and stays silent. Timeout and
 * encoding are read from the one object behind SymfoToolSettings at the time of the run, so a
 * change there counts from the next use. SplitReportColumns makes a table of the lines, in which
 * fncRemoteJudge looks for a database name.
 */
#include "db/symfotool.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include "common/kroption.h"
#include "common/krutils.h"
#include "platform/abort.h"
#include "platform/msgbox.h"
#include "platform/textcodec.h"

using namespace Qt::StringLiterals;

namespace {

// The shorter text is contained in the longer one: Judge finds the line by the first and tests its
// result by the second.
const QString kReturnCode = u"復帰コード"_s;
const QString kReturnCodeOk = u"復帰コード 00"_s;

TkrSymfoToolSettings InitialSettings()
{
    TkrSymfoToolSettings s;
    // LC_ALL outranks LANG, as in the POSIX locale rules. With LC_ALL unset and LANG=ja_JP.eucJP
    // the text contains "euc" and the encoding becomes EucJP.
    const QByteArray lang = qgetenv("LC_ALL").isEmpty() ? qgetenv("LANG") : qgetenv("LC_ALL");
    if (lang.toLower().contains("euc"))
        s.encoding = TkrSymfoToolSettings::EucJP;
    return s;
}

QString Decode(const QByteArray &bytes)
{
    return SymfoToolSettings().encoding == TkrSymfoToolSettings::EucJP ? krDecodeEucJp(bytes)
                                                                       : krDecodeAnsi(bytes);
}

// Lines at CR LF (or a lone LF, which Unix tools print); a last line without
// a break is kept, so a return-code line at the very end is not lost.
QStringList SplitPrinted(const QString &text)
{
    // Text ending in a break splits into one empty piece too many: "a\r\nb\r\n" gives a, b and "",
    // and the last is dropped. Empty output likewise ends as an empty list, which Judge relies on
    // for ResCheck.
    static const QRegularExpression breaks(u"\r?\n"_s);
    QStringList lines = text.split(breaks);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Both flags false means that the command was empty or did not start in time. Judge accepts only
// started without timedOut.
struct RunResult
{
    bool started = false;
    bool timedOut = false;
};

RunResult Run(const QString &CMD, QStringList &ResultStrings)
{
    RunResult r;
    // No shell is involved: the command is split at spaces outside double quotes, so redirections
    // and variables in it have no effect.
    QStringList args = QProcess::splitCommand(CMD);
    if (args.isEmpty())
        return r;
    const QString program = args.takeFirst();
    QProcess p;
    // A tool that asks for input reads end of file at once instead of waiting for an answer until
    // the timeout.
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, args);
    if (!p.waitForStarted(SymfoToolSettings().timeoutMs))
        return r;
    r.started = true;
    if (!p.waitForFinished(SymfoToolSettings().timeoutMs)) {
        // A tool that hangs must not hold the program: end it.
        r.timedOut = true;
        p.kill();
        // Gives the killed process up to five seconds to end. What it printed before that is still
        // read and appended below.
        p.waitForFinished(5000);
    }
    // All of the output, decoded at once, so a double-byte character split
    // between two reads stays whole.
    ResultStrings << SplitPrinted(Decode(p.readAllStandardOutput()));
    ResultStrings << SplitPrinted(Decode(p.readAllStandardError()));
    return r;
}

// The result after the run: the first line with the return code decides.
bool Judge(const RunResult &r, const QStringList &lines, bool ResCheck, QString *failLine)
{
    bool ok = r.started && !r.timedOut;
    // With ResCheck, silence counts as failure even if the process ended normally.
    if (ResCheck && lines.isEmpty())
        ok = false;
    for (const QString &line : lines) {
        if (!line.contains(kReturnCode))
            continue;
        // A line such as "復帰コード 04" fails the run and is handed back for the message. Later
        // return-code lines are not looked at, and without one the result so far stands.
        if (!line.contains(kReturnCodeOk)) {
            ok = false;
            *failLine = line;
        }
        break;
    }
    return ok;
}

// Replaces variables in a single pass over the original text, so a value that itself contains
// $NAME is not expanded again. An unknown $NAME or ${NAME} becomes empty while an unknown %NAME%
// stays: with neither set, "a $X %Y%" gives "a  %Y%".
QString ExpandEnvironment(const QString &text)
{
    static const QRegularExpression vars(u"\\$\\{(\\w+)\\}|\\$(\\w+)|%(\\w+)%"_s);
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QString out;
    qsizetype last = 0;
    for (auto it = vars.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString name = !m.captured(1).isEmpty()   ? m.captured(1)
                             : !m.captured(2).isEmpty() ? m.captured(2)
                                                        : m.captured(3);
        out += text.mid(last, m.capturedStart() - last);
        // An unknown %NAME% stays as written, as the shell would leave it.
        out += env.contains(name) ? env.value(name) : (m.captured(3).isEmpty() ? QString() : m.captured());
        last = m.capturedEnd();
    }
    return out + text.mid(last);
}

} // namespace

// The environment is looked at once, on the first call. Callers share the returned object and may
// change it.
TkrSymfoToolSettings &SymfoToolSettings()
{
    static TkrSymfoToolSettings settings = InitialSettings();
    return settings;
}

QString SymfoRunFailedText(const QString &line)
{
    return u"コマンドの実行に失敗しました。\r\n"_s + line;
}

QString SymfoTimedOutText(const QString &command, int seconds)
{
    return SymfoRunFailedText(u"%1 が %2 秒以内に終了しませんでした。"_s.arg(command).arg(seconds));
}

bool ExecCommand(const QString &CMD, QStringList &ResultStrings, bool ResCheck)
{
    // The list may already hold lines of earlier runs. Only those from this index on are judged,
    // or an old return code would decide the new result.
    const qsizetype first = ResultStrings.size();
    const RunResult r = Run(CMD, ResultStrings);
    QString failLine;
    const bool ok = Judge(r, ResultStrings.mid(first), ResCheck, &failLine);
    // The timeout comes first, since a killed tool may also have printed a return code.
    // Milliseconds are rounded up to seconds: 1500 gives (1500 + 999) / 1000 = 2.
    if (r.timedOut)
        MsgBox(SymfoTimedOutText(CMD, (SymfoToolSettings().timeoutMs + 999) / 1000), MB_ICONERROR);
    else if (!failLine.isEmpty())
        MsgBox(SymfoRunFailedText(failLine), MB_ICONERROR);
    return ok;
}

bool ExecCommandNM(const QString &CMD, QStringList &ResultStrings, bool ResCheck)
{
    const qsizetype first = ResultStrings.size();
    // Variables are expanded before Run splits the command, so a value with spaces becomes several
    // arguments unless the command quotes it.
    const RunResult r = Run(ExpandEnvironment(CMD.trimmed()), ResultStrings);
    QString failLine;
    return Judge(r, ResultStrings.mid(first), ResCheck, &failLine);
}

QString CreateParamFile(const QString &FileName, const QString &Param)
{
    QString folder = gOption.TempFolder;
    if (folder.isEmpty())
        folder = QDir::tempPath();
    const QString path = QDir(folder).filePath(FileName);
    // Creates the folder of the final path, so FileName may itself contain a subfolder.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw EkrError(u"フォルダを作成できません。( %1 )"_s.arg(QFileInfo(path).absolutePath()));
    QString error;
    if (!krWriteTextFile(path, Param + u"\r\n"_s, TkrTextEncoding::ShiftJIS, false, &error))
        throw EkrError(error);
    // The quotes keep a path with spaces together as one argument when Run splits the command.
    return DQuotedStr(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
}

QList<QStringList> SplitReportColumns(const QStringList &Lines, const QString &Delimiter, int HeaderLines)
{
    QList<QStringList> rows;
    int width = 1;
    rows.reserve(Lines.size());
    for (qsizetype i = 0; i < Lines.size(); ++i) {
        QStringList row;
        // Header lines, and every line when there is no delimiter, become a single cell.
        if (i < HeaderLines || Delimiter.isEmpty()) {
            row << Lines.at(i).trimmed();
        } else {
            for (const QString &piece : Lines.at(i).split(Delimiter)) {
                const QString t = piece.trimmed();
                // Dropping empty pieces makes a run of blanks one separator: " 1  DB1   x" cut at
                // a blank gives 1, DB1, x. A column left blank in the report therefore moves the
                // later ones to the left.
                if (!t.isEmpty())
                    row << t;
            }
            if (row.isEmpty())
                row << QString();
        }
        width = qMax(width, int(row.size()));
        rows << row;
    }
    // Pads the short rows, so that any row can be indexed up to the common width, header lines
    // included.
    for (QStringList &row : rows)
        while (row.size() < width)
            row << QString();
    return rows;
}

bool fncRemoteJudge(const QString &i_sDbName)
{
    try {
        QStringList lines;
        // ExecCommandNM also accepts output without a return code; here an explicit 00 is required
        // before the list is believed.
        if (!ExecCommandNM(u"rdbprt -m DB"_s, lines, false) || !lines.join(u"\r\n"_s).contains(kReturnCodeOk))
            return true;
        const QString wanted = i_sDbName.toUpper();
        // Skips nothing but treats the first two lines as headers, whose padded cells cannot match
        // a name. In a row "1 SALES", cell 1 is the name compared with the upper-cased one.
        for (const QStringList &row : SplitReportColumns(lines, u" "_s, 2))
            if (row.size() > 1 && row.at(1).trimmed() == wanted)
                return false;
    } catch (...) {
    }
    // Reached when the name is not listed and after any exception.
    return true;
}
