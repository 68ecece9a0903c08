#pragma once
// Steps a user takes in the import windows: files picked from the folder
// list or dropped on the window, a row of the import list selected.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTreeWidget>
#include <QUrl>

namespace importtest {

template <class Form> void PickFiles(Form *f, const QStringList &names)
{
    f->lstFile->clearSelection();
    for (const QString &n : names) {
        const auto rows = f->lstFile->findItems(n, Qt::MatchExactly);
        ASSERT_EQ(rows.size(), 1) << n.toStdString();
        rows.first()->setSelected(true);
    }
    ASSERT_TRUE(f->btnSelect->isEnabled());
    f->btnSelect->click();
}

inline void DropFiles(QWidget *f, const QStringList &paths)
{
    QMimeData data;
    QList<QUrl> urls;
    for (const QString &p : paths)
        urls << QUrl::fromLocalFile(p);
    data.setUrls(urls);
    const QPoint at = f->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f, &drop);
}

inline void SelectRow(QListWidget *list, int row)
{
    list->clearSelection();
    list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
}

} // namespace importtest
