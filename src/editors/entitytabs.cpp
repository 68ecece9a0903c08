/*
 * Lets the entity editor's tabs be dragged to a new place, closed from a menu and tied to their
 * entities. The strip handles the mouse itself and reports a finished move through OnMoved. Tabs,
 * the records in FTabs and the entities are matched by name, so a rename has to change tab text
 * and record together. Code that moves or removes tabs blocks the strip's signals and then does
 * the follow-up itself. The grid widths are kept in the registry and corrected for the database
 * type after loading.
 */
#include "editors/entitytabs.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalBlocker>

#include "common/krreg.h"
#include "controls/commitinput.h"
#include "controls/formgeometry.h"
#include "controls/krgrid.h"
#include "editors/fentity.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "platform/abort.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

TkrEntityTabBar::TkrEntityTabBar(QWidget *parent)
    : QTabBar(parent)
{
}

void TkrEntityTabBar::mousePressEvent(QMouseEvent *e)
{
    // The press changes the tab first; its question may take the button up.
    QTabBar::mousePressEvent(e);
    FDragging = false;
    // A drag needs a second tab to trade places with, and DragBlocked is asked after the base
    // class has handled the press, so it sees the state that press left.
    FPressed = e->button() == Qt::LeftButton && count() > 1 && !(DragBlocked && DragBlocked());
    FPressPos = e->position().toPoint();
}

void TkrEntityTabBar::mouseMoveEvent(QMouseEvent *e)
{
    // A move without the left button means its release went elsewhere, so the pending drag is
    // dropped here.
    if (!FPressed || !(e->buttons() & Qt::LeftButton)) {
        EndDrag();
        QTabBar::mouseMoveEvent(e);
        return;
    }
    const QPoint pos = e->position().toPoint();
    // Small movements stay a click: with a start distance of 10, a move by 4 and 5 pixels counts 9
    // and starts nothing.
    if (!FDragging && (pos - FPressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    FDragging = true;
    // Only the strip itself takes the drop.
    setCursor(rect().contains(pos) ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
}

void TkrEntityTabBar::mouseReleaseEvent(QMouseEvent *e)
{
    if (!FDragging) {
        EndDrag();
        QTabBar::mouseReleaseEvent(e);
        return;
    }
    // The press has already made the dragged tab the current one, so the current index is the
    // source.
    const int from = currentIndex();
    // tabAt gives -1 outside the tabs, and such a drop changes nothing.
    const int to = tabAt(e->position().toPoint());
    EndDrag();
    if (from < 0 || to < 0 || to == from)
        return;
    {
        // Moving tab 0 to 2 also changes the current index; unblocked, the strip would announce
        // that as a switch to another tab.
        QSignalBlocker b(this);
        moveTab(from, to);
    }
    if (OnMoved)
        OnMoved();
}

void TkrEntityTabBar::EndDrag()
{
    if (FDragging)
        unsetCursor();
    FPressed = false;
    FDragging = false;
}

// --- The editor's side of the strip ---

namespace {

const QString kEntityTabsLayoutKey = u"GUI\\ENTITY"_s;
constexpr int kCollateDefaultWidth = 250;
constexpr int kDeferrableWidth = 70;

} // namespace

void TfrmEntity::BuildTabStrip()
{
    auto *strip = new TkrEntityTabBar(this);
    strip->setObjectName(u"PagEntityNames"_s);
    strip->setDrawBase(false);
    strip->setExpanding(false);
    strip->DragBlocked = [this] { return FlgTabChange; };
    PagEntityNames = strip;

    popTask = new QMenu(this);
    popTask->setObjectName(u"popTask"_s);
    actCloseTab = new QAction(u"閉じる"_s, this);
    actCloseTab->setObjectName(u"mnuClose"_s);
    actCloseTab->setProperty("Hint", u"閉じる|選択中のウィンドウを閉じます。"_s);
    actCloseTab->setToolTip(u"閉じる"_s);
    actCloseTab->setStatusTip(u"選択中のウィンドウを閉じます。"_s);
    popTask->addAction(actCloseTab);
    connect(popTask, &QMenu::aboutToShow, this,
            [this] { actCloseTab->setEnabled(PagEntityNames->count() >= 2); });
    connect(actCloseTab, &QAction::triggered, this, &TfrmEntity::CloseTabExecute);
    strip->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(strip, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { popTask->exec(PagEntityNames->mapToGlobal(pos)); });
    // A moved tab keeps being the active one; the index it is known by follows.
    strip->OnMoved = [this] { PagEntityNames->setProperty("current", PagEntityNames->currentIndex()); };
}

// The pointer leads into FTabs and holds only until that list changes. Null means no tabs or no
// record under the caption.
TRecTabInfo *TfrmEntity::ActiveTabInfo()
{
    if (PagEntityNames->count() == 0)
        return nullptr;
    const QString caption = PagEntityNames->tabText(PagEntityNames->currentIndex());
    for (TRecTabInfo &t : FTabs)
        if (t.TabName == caption)
            return &t;
    return nullptr;
}

void TfrmEntity::StoreTabPosition()
{
    if (TRecTabInfo *t = ActiveTabInfo()) {
        t->AttrRow = grdAttr->Row();
        t->AttrCol = grdAttr->Col();
    }
}

void TfrmEntity::RenameActiveTab()
{
    if (!FInstance || PagEntityNames->count() == 0)
        return;
    const int index = PagEntityNames->currentIndex();
    const QString old = PagEntityNames->tabText(index);
    if (old == FInstance->Name())
        return;
    // The record is renamed along with the tab text, or ActiveTabInfo would no longer find it.
    for (TRecTabInfo &t : FTabs)
        if (t.TabName == old)
            t.TabName = FInstance->Name();
    PagEntityNames->setTabText(index, FInstance->Name());
}

void TfrmEntity::CloseTabExecute()
{
    const int index = PagEntityNames->currentIndex();
    if (PagEntityNames->count() < 2 || index < 0)
        return;
    // A cell still being typed counts as an edit.
    CommitActiveInput();
    if (FChanged) {
        // Only a register lets the tab go; No and Cancel keep it as it is.
        if (MsgBox(u"情報が変更されています。保存しますか？"_s, MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
            return;
        try {
            // A refused or aborted register keeps the tab and its record.
            if (!RegisterEntity())
                return;
        } catch (const EAbort &) {
            return;
        }
        RenameActiveTab();
    }
    // Records are found by name: the closed tab's goes with it.
    const QString closed = PagEntityNames->tabText(index);
    FTabs.removeIf([&closed](const TRecTabInfo &t) { return t.TabName == closed; });
    // The count is still the one before the removal. Of three tabs, closing index 2 gives min(2,
    // 1) = 1, the new last tab; closing 0 gives 0, the former second tab.
    const int next = std::min(index, PagEntityNames->count() - 2);
    {
        // With signals blocked the removal starts no tab change of its own, and LoadTabEntity
        // loads the neighbour once.
        QSignalBlocker b(PagEntityNames);
        PagEntityNames->removeTab(index);
        PagEntityNames->setCurrentIndex(next);
    }
    LoadTabEntity(next);
}

void TfrmEntity::LoadTabEntity(int index)
{
    PagEntityNames->setProperty("current", index);
    const QString name = PagEntityNames->tabText(index);
    // FInstance stays null when no entity bears the tab's name, and LoadEntity runs in that case
    // too.
    FInstance = nullptr;
    for (TkrEntityInstance *e : FModel->Entities())
        if (e->Name() == name)
            FInstance = e;
    LoadEntity();
}

void TfrmEntity::LoadLayout()
{
    LoadFormGeometry(this, kEntityTabsLayoutKey);
    TkrRegistry reg;
    if (reg.KeyExists(kEntityTabsLayoutKey) && reg.OpenKey(kEntityTabsLayoutKey, false)) {
        const int find = reg.GetInteger(u"cmbFindIndex"_s, 0);
        // A stored index other than 0 or 1 falls back to 0.
        CmbFindList->setCurrentIndex(find == 0 || find == 1 ? find : 0);
        for (int c = 0; c < grdAttr->ColCount(); ++c) {
            int w = reg.GetInteger(u"ATTR%1"_s.arg(c), grdAttr->ColWidths(c));
            // A hidden collation column from a model of another type opens wide.
            if (FRules->HasCollation() && c == acCollate && w < 0)
                w = kCollateDefaultWidth;
            grdAttr->SetColWidths(c, w);
        }
        for (int c = 0; c < grdRule->ColCount(); ++c)
            grdRule->SetColWidths(c, reg.GetInteger(u"CONST%1"_s.arg(c), grdRule->ColWidths(c)));
        reg.CloseKey();
    }
    // These widths are set last, and also without a stored key, because the stored ones may come
    // from a model of another type: a -1 saved under HiRDB becomes 70 elsewhere.
    grdAttr->SetColWidths(FRules->TypeCol(), -1);
    grdRule->SetColWidths(2, FModel->DBOption.DBType == dtHiRDB ? -1 : kDeferrableWidth);
}

void TfrmEntity::SaveLayout()
{
    SaveFormGeometry(this, kEntityTabsLayoutKey);
    TkrRegistry reg;
    if (!reg.OpenKey(kEntityTabsLayoutKey, true))
        return;
    reg.WriteInteger(u"cmbFindIndex"_s, CmbFindList->currentIndex());
    // Hidden columns are stored with their negative width, which is why LoadLayout corrects some
    // columns after reading.
    for (int c = 0; c < grdAttr->ColCount(); ++c)
        reg.WriteInteger(u"ATTR%1"_s.arg(c), grdAttr->ColWidths(c));
    for (int c = 0; c < grdRule->ColCount(); ++c)
        reg.WriteInteger(u"CONST%1"_s.arg(c), grdRule->ColWidths(c));
    reg.CloseKey();
}
