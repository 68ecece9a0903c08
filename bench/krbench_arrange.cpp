#include "krbench_arrange.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

#include "diagram/arrange.h"
#include "diagram/model.h"
#include "diagram/modelview.h"
#include "diagram/showtype.h"
#include "model/modelinstance.h"
#include "model/relationship.h"

int RunArrangeJob(const QString &file)
{
    TkrModel doc;
    doc.LoadFromFile(file);
    TkrModelView *main = doc.MainModel();
    main->SetAjustGrid(false);
    QElapsedTimer t;
    t.start();
    ArrangeAllBoxes(main);
    std::printf("job=arrange seconds=%.3f items=%lld\n", t.nsecsElapsed() / 1e9,
                static_cast<long long>(main->Entities().Count() + main->Views().Count()));
    return 0;
}

int RunShowTypeJob(const QString &file)
{
    TkrModel doc;
    doc.LoadFromFile(file);
    TkrModelInstance *model = doc.Instance();
    // A run takes milliseconds: the best of twenty keeps cache and allocator
    // noise out of the figure.
    double best = 1e9;
    for (int round = 0; round < 20; ++round) {
        for (TkrRelationInstance *r : model->Relations())
            r->SetPhysicalName(QString());
        QElapsedTimer t;
        t.start();
        ChangeRelationShowType(model);
        best = std::min(best, t.nsecsElapsed() / 1e9);
    }
    std::printf("job=showtype seconds=%.4f items=%lld\n", best,
                static_cast<long long>(model->Relations().Count()));
    return 0;
}
