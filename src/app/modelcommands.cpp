#include "app/modelcommands.h"

#include "app/ferd.h"
#include "app/fmain.h"
#include "app/foption.h"
#include "diagramgui/modelviewwidget_gui.h"
#include "editors/fmodel.h"
#include "editors/fstoreds.h"
#include "editors/fsubmodel.h"
#include "editors/fsubmodels.h"
#include "model/modelinstance.h"
#include "diagram/model.h"

namespace {

// The properties of the active model at a page; the tree and the page show
// the result, and the SQL editors colour the reserved words of its type.
void ModelProperties(TfrmMain *main, int page)
{
    TfrmERD *w = main->GetActiveWindow();
    if (!w || !TfrmModel::ShowWindow(w, page))
        return;
    Q_EMIT w->Activated(w);
    w->SetTreeAll();
    if (TkrModelViewWidget *c = w->ActiveCanvas())
        c->update();
}

} // namespace

void InstallModelCommands(TfrmMain *main)
{
    main->SetCommand(QStringLiteral("actModelNewModel"), [main] {
        if (TfrmERD *w = main->GetActiveWindow())
            TfrmSubModel::ShowWindow(w, nullptr);
    });
    main->SetCommand(QStringLiteral("actModelSubModel"), [main] {
        if (TfrmERD *w = main->GetActiveWindow())
            TfrmSubModelList::ShowSubModelList(w, nullptr);
    });
    main->SetCommand(QStringLiteral("actModelStored"), [main] {
        if (TfrmERD *w = main->GetActiveWindow())
            TfrmStoredList::ShowWindow(w, nullptr, nullptr, TSelType::None);
    });
    main->SetCommand(QStringLiteral("actModelProperty"), [main] { ModelProperties(main, 0); });
    TfrmOption::ModelProperties = [](TfrmMain *m, int page) { ModelProperties(m, page); };
}
