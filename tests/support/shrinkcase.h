#pragma once
// Shrinking of a failing randomized case: the first smaller case that still
// fails at the same step is taken, again and again, within the time given.

#include <QElapsedTimer>

#include <utility>

namespace krtest {

// smaller(c, f) answers the smaller cases of c, most promising first;
// run(c) answers a finding, false where the case passed, with its `step`.
// Answers the smallest case found and its finding.
template <typename Case, typename Finding, typename Smaller, typename Run>
std::pair<Case, Finding> ShrinkCase(Case c, Finding f, qint64 msecs, Smaller smaller, Run run)
{
    QElapsedTimer clock;
    clock.start();
    bool progress = true;
    while (progress && clock.elapsed() < msecs) {
        progress = false;
        for (const Case &s : smaller(c, f)) {
            if (clock.elapsed() >= msecs)
                break;
            const Finding g = run(s);
            if (g && g.step == f.step) {
                c = s;
                f = g;
                progress = true;
                break;
            }
        }
    }
    return {c, f};
}

} // namespace krtest
