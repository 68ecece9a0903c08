/*
 * Times two model operations without their dialogs: building a submodel page from one entity, and
 * switching the model to another database type. Both load the file before the clock starts and
 * leave it unchanged, since nothing is saved.
 */
#include "krbench_submodel.h"

#include <QElapsedTimer>

#include <cstdio>

#include "diagram/model.h"
#include "diagram/modelview.h"
#include "editorrules/modelprops.h"
#include "editorrules/submodelrules.h"
#include "krbench_ddl.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/view.h"

namespace {

void Report(const char *job, double seconds, qint64 items)
{
    std::printf("job=%s seconds=%.3f items=%lld\n", job, seconds, static_cast<long long>(items));
}

} // namespace

int RunSubModelJob(const QString &file)
{
    TkrModel doc;
    doc.LoadFromFile(file);
    TkrModelInstance &m = *doc.Instance();
    if (m.Entities().Count() == 0)
        return 2;
    QElapsedTimer t;
    t.start();
    // Starts from the first entity alone, so an item count above 1 shows entities that
    // ApplySubModel brought in itself.
    TkrModelView *page = ApplySubModel(doc, nullptr, NewSubModelCaption(doc), {m.Entities().GetItem(0)}, true,
                                       doc.MainModel());
    Report("submodel", t.nsecsElapsed() / 1e9, page->Entities().Count());
    return 0;
}

int RunPropertiesJob(const QString &file, const QString &typeName)
{
    TkrDatabaseType to{};
    if (!TypeFromName(typeName, to))
        return 2;
    TkrModel doc;
    doc.LoadFromFile(file);
    TkrModelInstance &m = *doc.Instance();
    TkrModelView &page = *doc.MainModel();
    // Must be taken before WriteModelProps receives the new type, because the conversion and
    // FinishTypeChange both need the old one.
    const TkrDatabaseType from = m.DBOption.DBType;
    QElapsedTimer t;
    t.start();
    TkrModelProps p = ReadModelProps(m, page);
    p.DBType = to;
    WriteModelProps(m, page, p);
    m.ClearDBOption();
    const QString done = ConvertModelForType(m, from, true, true);
    // The dialog lays the page out again with the new types.
    page.SetModelType(page.ModelType() == mtLogical ? mtPhysical : mtLogical);
    // The second switch restores the page's type: logical goes to physical and back to logical.
    page.SetModelType(page.ModelType() == mtLogical ? mtPhysical : mtLogical);
    FinishTypeChange(m, from);
    // Views plus attributes, not tables: 2 views and 3 entities of 10 attributes give 32.
    qint64 items = m.Views().Count();
    for (TkrEntityInstance *e : m.Entities())
        items += e->Attributes().Count();
    Report("properties", t.nsecsElapsed() / 1e9, items);
    // Only a result of more than one line is printed; a one-line result is dropped.
    if (done.contains(QLatin1Char('\n')))
        std::fprintf(stderr, "%s\n", qPrintable(done));
    return 0;
}
