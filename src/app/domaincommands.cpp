/*
 * Fills static function hooks on the list and domain windows so that they can open a mapping
 * picker or an editor, and gives the main window two menu commands. The hooks are class-wide, so
 * one run serves the windows of those classes that are opened later. The commands keep the main
 * window's pointer, which must stay valid as long as they can run.
 */
#include "app/domaincommands.h"

#include "app/ferd.h"
#include "app/fmain.h"
#include "editors/fdbmapping.h"
#include "editors/fdbmappings.h"
#include "editors/fdomains.h"
#include "editors/fcodedefine.h"
#include "model/definition.h"
#include "editors/fdefault.h"
#include "editors/fdomain.h"
#include "editors/fentitys.h"
#include "editors/findex.h"
#include "editors/findexs.h"
#include "editors/frelation.h"
#include "editors/frelations.h"
#include "editors/fstoreds.h"
#include "editors/fsubtype.h"
#include "editors/fviews.h"

void InstallDomainCommands(TfrmMain *main)
{
    // The lists move their objects to a mapping chosen here.
    TfrmEntityList::DBMapPicker = TfrmDBMapDlg::ShowWindow;
    TfrmStoredList::PickDBMapping = TfrmDBMapDlg::ShowWindow;
    TfrmViewList::DBMapPicker = TfrmDBMapDlg::ShowWindow;
    // The editors a list or a domain opens on its rows.
    TfrmIndexList::OpenIndexEditor = [](TkrModelHost *w, TkrEntityInstance *e, TkrIndex *x) {
        TfrmIndex::ShowWindow(w, e, x);
    };
    // A list row stands for the model's relationship, not for a figure on a page, so the figure
    // argument is null.
    TfrmRelationList::OpenRelationEditor = [](TkrModelHost *w, TkrRelationInstance *r) {
        TfrmRelation::ShowWindow(w, nullptr, r);
    };
    TfrmRelationList::OpenSubTypeEditor = [](TkrModelHost *w, TkrSubTypeInstance *s) {
        TfrmSubType::ShowWindow(w, nullptr, s);
    };
    // The hook hands over the base type. An object of another class, or null, becomes null in the
    // cast.
    TfrmDomainBase::DefaultEditor = [](TkrModelHost *w, TkrModelObject *o) {
        TfrmDefault::ShowWindow(w, dynamic_cast<TkrDefault *>(o));
    };
    TfrmDomainBase::RuleEditor = [](TkrModelHost *w, TkrModelObject *o) {
        TfrmRule::ShowWindow(w, dynamic_cast<TkrRule *>(o));
    };
    TfrmDomainBase::CodeDefineEditor = [](TkrModelHost *w, TkrModelObject *o) {
        TfrmCodeDefine::ShowWindow(w, dynamic_cast<TkrCodeDefine *>(o));
    };
    // The active window is looked up at each run because it changes; with none open the command
    // does nothing.
    main->SetCommand(QStringLiteral("actModelDomain"), [main] {
        if (TfrmERD *w = main->GetActiveWindow())
            TfrmDomainList::ShowWindow(w);
    });
    main->SetCommand(QStringLiteral("actModelDBMapping"), [main] {
        if (TfrmERD *w = main->GetActiveWindow())
            TfrmDBMappingList::ShowWindow(w, nullptr);
    });
}
