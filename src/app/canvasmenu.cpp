/*
 * Keeps the canvas's context menu as a flat table and builds the nested menu from it.
 * FillCanvasMenu walks the rows once, and the first character of a name decides whether the row is
 * a separator, opens or closes a sub-menu, goes to the caller's special function or names a
 * command. A stack of open menus tells where the next row belongs.
 */
#include "app/canvasmenu.h"

#include <QAction>
#include <QMenu>

// The order here is the order on screen. Each "[" row needs a caption and a matching "]" further
// down; without it the rows that follow would land in the sub-menu.
const QList<TkrCanvasMenuRow> kCanvasMenu = {
    {"actEditOpen"},
    {"actDiagramArrow"},
    {"actDiagramAttribute"},
    {"[mnuInsert", u"挿入(&I)", u"挿入"},
    {"actDiagramEntity"},
    {"actDiagramView"},
    {"actDiagramSubtype"},
    {"actDiagramRelationI"},
    {"actDiagramRelationN"},
    {"actDiagramRelationM"},
    {"-"},
    {"actShapeRectangle"},
    {"actShapeRoundRect"},
    {"actShapeEllipse"},
    {"actShapeLine"},
    {"actShapeConnect"},
    {"actShapeText"},
    {"]"},
    {"-"},
    {"actEditUndo"},
    {"actEditRedo"},
    {"-"},
    {"actEditCut"},
    {"actEditCopy"},
    {"actEditPaste"},
    {"actEditDelete"},
    {"actEditDelPaste"},
    {"-"},
    {"[mnuZOrder", u"順序(&R)"},
    {"actZOrderFrontAll"},
    {"actZOrderFront"},
    {"actZOrderBack"},
    {"actZOrderBackAll"},
    {"]"},
    {"[mnuAlign", u"オブジェクトの整列(&A)"},
    {"actAlignLeft"},
    {"actAlignHCenter"},
    {"actAlignRight"},
    {"-"},
    {"actAlignTop"},
    {"actAlignVCenter"},
    {"actAlignBottom"},
    {"-"},
    {"actIntervalHorz"},
    {"actIntervalVert"},
    {"]"},
    {"[mnuShowModel", u"対象モデルの変更(&M)", u"対象モデルの変更"},
    {"actShowAll"},
    {"actShowLogical"},
    {"actShowPhysical"},
    {"]"},
    {"[mnuShowModelAttr", u"対象モデルの変更(属性)(&N)", u"対象モデルの変更(属性)"},
    {"actShowAllAttr"},
    {"actShowLogicalAttr"},
    {"actShowPhysicalAttr"},
    {"]"},
    {"actCalcSize"},
    {"actColorChange"},
    {"-"},
    {"@mnuReport"},
    {"actModelNewModel"},
    {"@mnuAddModel"},
};

void FillCanvasMenu(QMenu *menu, const std::function<QAction *(const QString &)> &command,
                    const std::function<void(QMenu *, const QString &)> &special)
{
    // The last entry is the menu being filled. The caller's menu stays at the bottom, so a "]"
    // without its "[" would take it away and leave nothing for the next row.
    QList<QMenu *> open{menu};
    for (const TkrCanvasMenuRow &row : kCanvasMenu) {
        const QString name = QString::fromLatin1(row.Name);
        QMenu *into = open.last();
        if (name == u"-") {
            into->addSeparator();
        } else if (name.startsWith(u'[')) {
            QMenu *sub = into->addMenu(QString::fromUtf16(row.Caption));
            // The bracket is cut off, so "[mnuAlign" gives the name mnuAlign to both the sub-menu
            // and the action that opens it.
            sub->setObjectName(name.mid(1));
            sub->menuAction()->setObjectName(name.mid(1));
            const QString hint = row.Hint ? QString::fromUtf16(row.Hint) : QString();
            sub->menuAction()->setToolTip(hint);
            sub->menuAction()->setStatusTip(hint);
            open << sub;
        } else if (name == u"]") {
            open.removeLast();
        } else if (name.startsWith(u'@')) {
            if (special)
                special(into, name.mid(1));
        } else if (QAction *a = command ? command(name) : nullptr) {
            // QMenu does not take ownership of an action added this way: it stays the one command
            // gave, with its own text and enabled state.
            into->addAction(a);
        }
    }
}
