/*
 * Times four operations on a model document and its pages: opening, placing boxes, moving a
 * selection and pasting. RunDocJob checks the arguments and passes them to the function for the
 * job. Each function opens the file itself, prepares the main page outside the timing where
 * needed, and measures a single call, except that Open measures a plain load as well for
 * comparison.
 */
#include "krbench_doc.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

#include "diagram/entitybox.h"
#include "diagram/model.h"
#include "diagram/relationline.h"
#include "model/entity.h"
#include "model/modelfile.h"
#include "model/modelinstance.h"
#include "model/relationship.h"

namespace {

double Seconds(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e9;
}

int Open(const QString &file)
{
    QElapsedTimer t;
    t.start();
    const TkrModelDocumentData plain = LoadModelDocument(file);
    const double plainSeconds = Seconds(t);
    t.restart();
    TkrModel doc;
    doc.LoadFromFile(file);
    const double seconds = Seconds(t);
    qint64 figures = 0;
    // Boxes and lines of every page are counted, not just those of the main page.
    for (qsizetype i = 0; i < doc.ModelViewCount(); ++i)
        figures += doc.ModelView(i)->RItems().size() + doc.ModelView(i)->LItems().size();
    // The ratio is the full opening over the plain load: 3 seconds against 2 print ratio=1.50.
    std::printf("job=open seconds=%.3f items=%lld plain-load=%.3f ratio=%.2f\n", seconds,
                static_cast<long long>(figures), plainSeconds, seconds / plainSeconds);
    return 0;
}

int Place(const QString &file)
{
    TkrModel doc;
    doc.LoadFromFile(file);
    // The loop below ends only because deleting a box takes it out of RItems; last() is therefore
    // fetched anew on each pass.
    TkrModelView *main = doc.MainModel();
    // As an import leaves it: no box on the page.
    while (!main->RItems().isEmpty())
        delete main->RItems().last();
    QElapsedTimer t;
    t.start();
    doc.PlaceMissingFigures();
    std::printf("job=place seconds=%.3f items=%lld\n", Seconds(t),
                static_cast<long long>(main->RItems().size() + main->LItems().size()));
    return 0;
}

int Move(const QString &file, int n)
{
    TkrModel doc;
    doc.LoadFromFile(file);
    TkrModelView *main = doc.MainModel();
    for (TkrEntity *e : main->Entities()) {
        // The first n boxes in page order are taken. When the page has fewer, all of them are
        // moved, and the printed count shows the real number.
        if (main->Selection().Count() >= n)
            break;
        main->Selection().Add(e);
    }
    QElapsedTimer t;
    t.start();
    main->MoveSelection(16, 16);
    std::printf("job=move seconds=%.4f items=%lld\n", Seconds(t), static_cast<long long>(main->Selection().Count()));
    return 0;
}

int Paste(const QString &file, int n)
{
    TkrModel doc;
    doc.LoadFromFile(file);
    TkrModelView *main = doc.MainModel();
    // Holds the chosen boxes for quick lookup: a relationship joins the selection only when the
    // boxes at both its ends are in here.
    QSet<const TkrRectObject *> chosen;
    for (TkrEntity *e : main->Entities()) {
        if (chosen.size() >= n)
            break;
        main->Selection().Add(e);
        chosen.insert(e);
    }
    for (TkrLineObject *l : main->LItems())
        if (dynamic_cast<TkrRelation *>(l) && chosen.contains(l->ParentItem()) && chosen.contains(l->ChildItem()))
            main->Selection().Add(l);
    const QString text = main->CopyToText();
    // The result is measured as growth of the model, entities plus relationships, so it shows what
    // the paste really created and not what was selected.
    const qsizetype before = doc.Instance()->Entities().Count() + doc.Instance()->Relations().Count();
    QElapsedTimer t;
    t.start();
    main->PasteFromText(text);
    const qsizetype after = doc.Instance()->Entities().Count() + doc.Instance()->Relations().Count();
    std::printf("job=paste seconds=%.3f items=%lld\n", Seconds(t), static_cast<long long>(after - before));
    return 0;
}

} // namespace

int RunDocJob(const QString &job, const QStringList &args)
{
    // Stays true when no number is given, so the jobs that take only a file pass the check with n
    // = 0.
    bool ok = true;
    const int n = args.size() > 1 ? args[1].toInt(&ok) : 0;
    if (!ok || n < 0)
        return -1;
    if (job == u"open" && args.size() == 1)
        return Open(args[0]);
    if (job == u"place" && args.size() == 1)
        return Place(args[0]);
    if (job == u"move" && args.size() == 2)
        return Move(args[0], n);
    if (job == u"paste" && args.size() == 2)
        return Paste(args[0], n);
    // Reached for an unknown job name or a wrong number of arguments; -1, also returned for a bad
    // number, differs from the 0 of a job that ran.
    return -1;
}
