// Test builds only: every synchronisation script any caller writes is kept
// as a file when KR_SYNC_SCRIPT_DUMP names a folder, one file per script,
// named by the running test and the script's number within it.
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "compare/syncscript.h"

// Stands between the callers of the script writer and the writer itself by way of the linker's
// wrap option, which sends calls of the mangled name to the __wrap_ function. That one gets the
// script from the __real_ function, writes a copy if asked to and returns the script unchanged.
// Both names embed the mangled signature, so they must change with its parameter types.
extern "C" TkrSyncScript __real__Z16CreateSyncScriptRK11TkrDiffTreeR16TkrModelInstanceS3_RK14TkrSyncOptions(
    const TkrDiffTree &, TkrModelInstance &, TkrModelInstance &, const TkrSyncOptions &);

extern "C" TkrSyncScript __wrap__Z16CreateSyncScriptRK11TkrDiffTreeR16TkrModelInstanceS3_RK14TkrSyncOptions(
    const TkrDiffTree &tree, TkrModelInstance &model, TkrModelInstance &db, const TkrSyncOptions &options)
{
    TkrSyncScript s =
        __real__Z16CreateSyncScriptRK11TkrDiffTreeR16TkrModelInstanceS3_RK14TkrSyncOptions(tree, model, db, options);
    const QString dir = qEnvironmentVariable("KR_SYNC_SCRIPT_DUMP");
    if (dir.isEmpty())
        return s;
    const ::testing::TestInfo *t = ::testing::UnitTest::GetInstance()->current_test_info();
    QString name = t ? QString::fromUtf8(t->test_suite_name()) + u'.' + QString::fromUtf8(t->name())
                     : QStringLiteral("none");
    // The slashes in names of parameterised tests would read as folders: "A/Suite.Case/0" becomes
    // "A_Suite.Case_0".
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("_"));
    // Counted by the replaced name, so tests whose names become equal share one count and do not
    // overwrite each other's files.
    static QHash<QString, int> counts;
    const int n = ++counts[name];
    QDir().mkpath(dir);
    QFile f(dir + u'/' + name + u'-' + QString::number(n) + QStringLiteral(".sql"));
    if (f.open(QIODevice::WriteOnly)) {
        QString text = s.Lines.join(u'\n');
        text += QStringLiteral("\n-- passed over\n") + s.PassedOver.join(u'\n');
        text += QStringLiteral("\n-- backup tables\n") + s.BackupTables.join(u'\n');
        text += QStringLiteral("\n-- stop groups\n");
        // The three texts go into one arg() call, so a "%1" inside an undo statement is not taken
        // for a place marker.
        for (const TkrStopGroup &g : s.StopGroups)
            text += QStringLiteral("%1 %2 %3 %4 | %5 | %6 | %7\n")
                        .arg(g.First)
                        .arg(g.End)
                        .arg(g.Resume)
                        .arg(g.Transaction)
                        .arg(g.Undo.join(u'\x1f'), g.Note, g.UndoFailed.join(u'\x1f'));
        text += QStringLiteral("-- backup %1\n").arg(s.BackupTable);
        f.write(text.toUtf8());
    }
    return s;
}
