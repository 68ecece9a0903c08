#pragma once
// Parts the small editors share: the command bar of 登録, 削除, 戻す and 終了,
// a row of radio buttons whose ids are their positions, and the rules of a
// name field.

#include <QString>
#include <QStringList>
#include <functional>

#include "common/krtypes.h"
#include "editors/editorbar.h"

class QAction;
class QBoxLayout;
class QButtonGroup;
class QDialog;
class QWidget;
class TkrStrEdit;
class TkrToolBar;
class TkrModelView;

struct TkrEditorActions; // editors/editorbar.h

// 登録 and 戻す while edits wait to be registered, 削除 while the object exists.
void UpdateEditorActions(QAction *ok, QAction *refresh, QAction *remove, bool changed, bool exists);
// Adds the command bar "tolCmd" to layout; deleteHint is the delete button's.
TkrEditorActions AddEditorActions(QDialog *owner, QBoxLayout *layout, const QString &deleteHint);
// The pictures of a relationship and of a subtype link in the notation the
// page draws in (IE or IDEF1X; IDEF1X without a page).
int RelationImage(const TkrModelView *page);
int SubTypeImage(const TkrModelView *page);
// Radio buttons named prefix + position, added to layout.
QButtonGroup *RadioButtons(QWidget *parent, QBoxLayout *layout, const char *prefix, const QStringList &captions);
// Wires the bar: 登録 closes with OK when save succeeds, 戻す asks and shows
// the stored state again, 終了 closes with Cancel (through the dialog's own
// done, so its close question runs), 削除 runs remove.
void ConnectEditorActions(QDialog *owner, const TkrEditorActions &acts, const std::function<bool()> &save,
                          const std::function<void()> &show, const std::function<void()> &remove);
// A name field: typing stops at maxLength (0: no limit) and takes the
// option's letter case.
void SetNameRules(TkrStrEdit *edit, int maxLength, TEditCharCase letters);
