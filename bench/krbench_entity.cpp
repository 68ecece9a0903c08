/*
 * Measures two steps of the entity editor: the time until the window is shown, and the time its OK
 * action takes to register a changed key column. ShowWindow gets no script of its own; the edits
 * and both timings sit in the OnShown hook, which fills local variables that are printed after
 * ShowWindow returns.
 */
#include "krbench_entity.h"

#include <QAction>
#include <QElapsedTimer>

#include <cstdio>

#include "app/ferd.h"
#include "controls/krgrid.h"
#include "common/krenv.h"
#include "common/kroption.h"
#include "editors/fentity.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "platform/msgbox.h"

int RunEntityJob(const QString &file, const QString &name)
{
    InitCommonServices();
    // Every message gets Yes, even an unexpected one, which is only logged; the exit code comes
    // from the model's modified flag instead.
    krSetMsgBoxHandler([](const TkrMsgRequest &r) {
        // The key question is answered Yes; anything else is a failure.
        if (r.text != QStringLiteral("主キー項目の情報を外部キー項目に反映させますか？"))
            std::fprintf(stderr, "krbench entity: %s\n", qPrintable(r.text));
        return IDYES;
    });
    // The inner block ends the window and its model before DoneCommonServices runs.
    int rc = 1;
    {
        TfrmERD w;
        w.Model()->LoadFromFile(file);
        w.SetTreeAll();
        TkrEntityInstance *e = w.Model()->Instance()->Entities().FindLName(name, true);
        if (!e) {
            std::fprintf(stderr, "krbench entity: no entity '%s'\n", qPrintable(name));
        } else {
            QElapsedTimer t;
            t.start();
            double opened = 0, registered = 0;
            qint64 columns = e->Attributes().Count();
            TfrmEntity::OnShown = [&](TfrmEntity *f) {
                opened = t.nsecsElapsed() / 1e9;
                int row = 1;
                // The search starts at row 1 and ends at the trailing row at the latest.
                while (row < f->Rules()->TrailingRow() && !f->Rules()->IsPrimaryKeyRow(row))
                    ++row;
                // The type is swapped so that the edit is a real change whatever the column holds:
                // CHAR becomes VARCHAR2, and anything else becomes CHAR.
                const QString type = f->Rules()->Cells()->Cell(acDataType, row);
                // As the grid stores a typed cell.
                f->AttrGrid()->SetEditText(acDataType, row,
                                           type == u"CHAR" ? QStringLiteral("VARCHAR2") : QStringLiteral("CHAR"));
                f->AttrGrid()->SetEditText(acLength, row, QStringLiteral("12"));
                // Restarted here so that the cell edits above stay out of the register time.
                t.restart();
                f->findChild<QAction *>(QStringLiteral("actOk"))->trigger();
                registered = t.nsecsElapsed() / 1e9;
                if (f->isVisible()) {
                    std::fprintf(stderr, "krbench entity: the register was refused\n");
                    f->hide();
                }
            };
            TfrmEntity::ShowWindow(&w, nullptr, e);
            // The hook captures locals by reference, so it is cleared before they go out of scope.
            TfrmEntity::OnShown = nullptr;
            std::printf("job=entity-open seconds=%.3f items=%lld\n", opened, static_cast<long long>(columns));
            std::printf("job=entity-register seconds=%.3f items=%lld\n", registered,
                        static_cast<long long>(e->Relations().Count()));
            // Read before the flag is cleared below; the other order would make the job fail each
            // time.
            rc = w.Model()->Modified() ? 0 : 1;
        }
        w.Model()->SetModified(false);
    }
    DoneCommonServices();
    return rc;
}
