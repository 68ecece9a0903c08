/*
 * Asks where to save a script, writes it and reports a failure, and lets Space act on a whole
 * selection of ticked rows.
 */
#include "app/forwardgui.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTreeWidget>

#include "common/kroption.h"
#include "forward/forwardscript.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

std::function<QString(QWidget *, const QString &)> gForwardSaveDialog;

QString AskScriptFile(QWidget *parent, const QString &proposedName)
{
    // An installed hook answers in place of the dialog, and its result is returned unchecked.
    if (gForwardSaveDialog)
        return gForwardSaveDialog(parent, proposedName);
    QFileDialog dlg(parent, u"SQL文の保存"_s, gOption.ScriptFolder);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setNameFilters({u"SQLファイル(*.sql)"_s, u"すべてのファイル(*)"_s});
    // Added when the typed name has no suffix.
    dlg.setDefaultSuffix(u"SQL"_s);
    dlg.selectFile(proposedName);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return dlg.selectedFiles().first();
}

bool WriteScriptFile(const QString &path, const QStringList &lines)
{
    QString error;
    if (!SaveForwardScript(path, lines, &error)) {
        MsgBox(u"SQL文を保存できませんでした。\n"_s + QDir::toNativeSeparators(path) + u"\n"_s + error,
               MB_OK | MB_ICONERROR);
        return false;
    }
    gOption.ScriptFolder = QFileInfo(path).absolutePath() + u'/';
    return true;
}

QString ScriptSavedText()
{
    return u"SQL文の保存が完了しました。"_s;
}

void ToggleSelectedTicks(QTreeWidget *list, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent *>(event)->key() != Qt::Key_Space)
        return;
    // Rows flip one by one, so a mixed selection stays mixed. The current row is skipped, or its
    // two flips would cancel out.
    for (QTreeWidgetItem *item : list->selectedItems())
        if (item != list->currentItem())
            item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}
