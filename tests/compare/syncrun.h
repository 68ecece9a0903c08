#pragma once

#include <functional>
// The comparison, its script and the run over a live database, as the
// comparison window does them, for the synchronisation tests.

#include <gtest/gtest.h>

#include "compare/syncscript.h"
#include "db/forwarddb.h"
#include "forward/scriptrunner.h"
#include "compare/livecompare.h"

namespace cmptest {

struct TSyncRun
{
    TkrSyncScript script;
    TkrScriptRun::Outcome outcome = TkrScriptRun::Outcome::Aborted;
    int ng = -1;
    QString log;
    std::string text; // the differences, the script and what it passed over, for the failure messages
};

// The database's side of every row; allObjects compares every object of
// the schema, not only the model's. The run goes on after errors outside the
// rebuilds, or stops at the first error as a user who answers so.
// beforeRun: what another connection changes after the script is written.
inline TSyncRun SyncAndRun(LiveCompare &live, bool stopAtError = false, bool allObjects = true,
                           const std::function<void()> &beforeRun = {})
{
    using namespace Qt::StringLiterals;
    TSyncRun out;
    const QStringList diff = live.Compare(allObjects, ddDatabase);
    EXPECT_FALSE(diff.isEmpty()) << "the change shows no difference";
    out.script = SyncScriptOf(live);
    out.text = QString(diff.join(u'\n') + u"\n---\n"_s + out.script.Lines.join(u'\n') + u"\n--- passed over\n"_s +
                       out.script.PassedOver.join(u'\n'))
                   .toStdString();
    if (beforeRun)
        beforeRun();
    const TScriptRunResult run = RunSyncScript(live, out.script, RunBy::Runner, {.stopAtError = stopAtError});
    out.outcome = run.outcome;
    out.ng = run.ng;
    out.log = run.log.join(u'\n');
    return out;
}

} // namespace cmptest
