/*
 * Lists and reads files compiled into the program as Qt resources and copies them out to a folder.
 * InstallDefaultReports decides which groups are wanted, takes the names from DefaultReportFiles
 * and the bytes from DefaultReportFile, and writes them through CopyOut. The outcome gathers in a
 * TkrReportInstall, which ReportInstallFailureText turns into a message. Both readers register the
 * resources first, since nothing can be found under their root before that.
 */
#include "report/reportdefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "platform/savefile.h"
#include "report/reportfile.h"

using namespace Qt::StringLiterals;

// The resources live in a static library: naming the init function keeps
// them in every program that installs them.
static void InitReportResources()
{
    static const bool done = [] {
        // Qt does not allow this macro inside a namespace, so the function stays out of the
        // anonymous one below. The static makes the registration run once per process.
        Q_INIT_RESOURCE(reports);
        return true;
    }();
    Q_UNUSED(done);
}

namespace {

const QString kRoot = u":/reports/"_s;

// Writes through a temporary file, so a failed copy leaves nothing behind;
// the reason when it fails.
QString CopyOut(const QByteArray &bytes, const QString &path)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return krSaveFailedText(path, f);
    if (f.write(bytes) != bytes.size() || !f.commit()) {
        const QString text = krSaveFailedText(path, f);
        f.cancelWriting();
        return text;
    }
    return {};
}

} // namespace

QStringList DefaultReportFiles()
{
    InitReportResources();
    return QDir(kRoot).entryList(QDir::Files, QDir::Name);
}

QByteArray DefaultReportFile(const QString &name)
{
    InitReportResources();
    if (name.contains(u'/'))
        return {};
    QFile f(kRoot + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TkrReportInstall InstallDefaultReports(const QString &folder)
{
    TkrReportInstall out;
    if (folder.isEmpty())
        return out;
    // Both groups are judged before anything is copied, since a file copied here would make its
    // own group look present. A folder with a definition but no template gets the templates alone.
    const bool definitions = ReportFileNames(folder, TkrReportFileKind::Definition).isEmpty();
    const bool templates = ReportFileNames(folder, TkrReportFileKind::Template).isEmpty();
    if (!definitions && !templates)
        return out;
    QString dir = folder;
    if (!dir.endsWith(u'/'))
        dir += u'/';
    QStringList wanted;
    for (const QString &name : DefaultReportFiles()) {
        const bool isTemplate = name.endsWith(ReportFileExt(TkrReportFileKind::Template));
        if (isTemplate ? templates : definitions)
            wanted << name;
    }
    if (!QDir().mkpath(dir)) {
        // Every file is named, so none goes missing unseen.
        for (const QString &name : wanted)
            out.Failed << u"%1: フォルダを作成できません。"_s.arg(QDir::toNativeSeparators(dir + name));
        return out;
    }
    for (const QString &name : wanted) {
        const QString path = dir + name;
        // A file already there counts neither as copied nor as failed.
        if (QFileInfo::exists(path))
            continue;
        const QString error = CopyOut(DefaultReportFile(name), path);
        if (error.isEmpty())
            out.Copied << name;
        else
            out.Failed << error;
    }
    return out;
}

QString ReportInstallFailureText(const TkrReportInstall &result)
{
    if (result.Failed.isEmpty())
        return {};
    return u"次のレポート定義ファイルをレポートフォルダにコピーできませんでした。\n%1"_s.arg(
        result.Failed.join(u'\n'));
}
