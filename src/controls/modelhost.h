#pragma once
// What the editors, lists and dictionaries need of the model window they
// serve: the document, its active page and canvas, the window their dialogs
// sit on, and the window's caption. The model window implements it; windows
// below app/ hold this and never the window class, so nothing of theirs
// includes app/. The object tree follows the model itself; a bulk read may
// still have it built again whole.

#include <QStringList>

class QWidget;
class TkrModel;
class TkrModelView;
class TkrModelViewWidget;

class TkrModelHost
{
public:
    virtual ~TkrModelHost() = default;

    virtual TkrModel *Model() const = 0;
    // The page of the active tab and its canvas; null when none.
    virtual TkrModelView *ActivePage() const = 0;
    virtual TkrModelViewWidget *ActiveCanvas() const = 0;
    // The window: the parent of the dialogs opened for it.
    virtual QWidget *HostWidget() = 0;
    // Caption and page tabs again, as an activation shows them.
    virtual void FormActivate() = 0;
    // The caption from the file name and the active page.
    virtual void SetCaption() = 0;
    // The canvas goes back to the arrow tool (a page was re-filled).
    virtual void RequestArrow() = 0;
    // The object tree built again from the model.
    virtual void RebuildTree() = 0;

    // The logical names of the entities a list opens the entity editor on:
    // one editor tab each. The list fills it before and empties it after.
    inline static QStringList SelectEntityName;
};
