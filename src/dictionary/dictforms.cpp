/*
 * Runs the command flows the table editors have in common: the question about pending edits, the
 * file steps, closing and the wiring of the buttons. The editor passes its own steps in as
 * functions, so the order of questions is kept here and the data stays with the editor. A store
 * that throws EAbort ends an export or import before its file dialog opens, while CloseAnswer
 * turns the same exception into staying open.
 */
#include "dictionary/dictforms.h"

#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>

#include <algorithm>

#include "controls/commitinput.h"
#include "controls/krgrid.h"
#include "platform/abort.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

namespace dictforms {

QString ImportFilters()
{
    return u"XMLファイル(*.xml);;KR/ERモデル(*.zev);;テキスト(タブ区切り)(*.txt);;"
           u"CSV(カンマ区切り)(*.csv);;すべてのファイル(*.*)"_s;
}

QString ExportFilters()
{
    return u"XMLファイル(*.xml);;テキスト(タブ区切り)(*.txt);;CSV(カンマ区切り)(*.csv);;すべてのファイル(*.*)"_s;
}

void ExportCommand(bool changed, const std::function<void()> &store, const std::function<QString()> &dialog,
                   const std::function<void(const QString &)> &write)
{
    if (changed) {
        if (MsgBox(u"情報が変更されています。保存しますか？"_s, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
            return;
        // Committed first, so that store also gets the text still being typed in a cell.
        CommitActiveInput();
        store();
    }
    const QString path = dialog();
    if (!path.isEmpty())
        write(path);
}

void ImportCommand(bool changed, const std::function<void()> &store, const std::function<QString()> &dialog,
                   const std::function<void(const QString &)> &read)
{
    if (changed) {
        const int a = MsgBox(u"情報が変更されています。保存しますか？"_s, MB_YESNOCANCEL | MB_ICONQUESTION);
        if (a == IDCANCEL)
            return;
        // No goes on to the open dialog with the edits left unregistered.
        if (a == IDYES)
            store();
    }
    const QString path = dialog();
    if (!path.isEmpty())
        read(path);
}

int CloseAnswer(bool changed, int result, const std::function<void()> &store)
{
    CommitActiveInput();
    if (!changed)
        return result;
    const int answer = MsgBox(u"情報が変更されています。保存しますか？"_s, MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL)
        return -1;
    if (answer == IDNO)
        return QDialog::Rejected;
    try {
        store();
    } catch (const EAbort &) {
        return -1;
    }
    return QDialog::Accepted;
}

QStringList DatabaseNames()
{
    return {u"ORACLE"_s, u"SQL Server"_s, u"PostgreSQL"_s, u"MySQL / Amazon Aurora"_s,
            u"DB2"_s,    u"Azure SQL Database"_s, u"HiRDB"_s, u"Symfoware"_s};
}

QString OtherRowsNote(int others, const QString &label)
{
    // With 3 and 変換元DB this gives 変換元DBが異なる 3 行は読み込みませんでした。; with 0 the empty string makes
    // RunFileStep show its done text alone.
    return others ? u"%1が異なる %2 行は読み込みませんでした。"_s.arg(label).arg(others) : QString();
}

QPushButton *AddButton(QWidget *owner, QBoxLayout *bar, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, owner);
    b->setObjectName(QLatin1String(name));
    // Buttons in a QDialog are auto-default otherwise, and Enter could then click one of them.
    b->setAutoDefault(false);
    b->setMinimumWidth(78);
    bar->addWidget(b);
    return b;
}

void RunFileStep(const std::function<QString()> &step, const QString &done)
{
    QString extra;
    try {
        extra = step();
    } catch (const EkrError &e) {
        MsgBox(e.message(), MB_OK | MB_ICONERROR);
        // The error has been shown, so the abort only keeps the caller from going on, for example
        // to reloading its grid.
        throw EAbort();
    }
    MsgBox(extra.isEmpty() ? done : done + u"\n\n"_s + extra, MB_OK | MB_ICONINFORMATION);
}

void ConnectGridCommands(QWidget *owner, TkrStringGrid *grid, QPushButton *refresh, QPushButton *imp,
                         QPushButton *exp, QPushButton *exit, QPushButton *add, QPushButton *del,
                         const TGridCommands &c)
{
    // Each handler copies c, since the caller may pass a temporary that is gone before the first
    // click.
    QObject::connect(refresh, &QPushButton::clicked, owner, [c] {
        if (MsgBox(u"全ての変更を取り消しますか？"_s, MB_YESNO | MB_ICONQUESTION) == IDYES)
            c.Show();
    });
    QObject::connect(imp, &QPushButton::clicked, owner,
                     [c] { ImportCommand(c.Changed(), c.Store, c.AskOpen, c.Import); });
    QObject::connect(exp, &QPushButton::clicked, owner,
                     [c] { ExportCommand(c.Changed(), c.Store, c.AskSave, c.Export); });
    QObject::connect(exit, &QPushButton::clicked, owner, [c] { c.Exit(); });
    QObject::connect(add, &QPushButton::clicked, owner, [grid, c] {
        // Row 0 is the header, so the new row never goes above row 1.
        const int row = std::max(1, grid->Row());
        grid->InsertRow(row);
        grid->FocusCell(grid->Col(), row);
        c.SetChanged(true);
    });
    QObject::connect(del, &QPushButton::clicked, owner, [grid, c] {
        const int row = grid->Row();
        // With 5 rows, only 1 to 3 can be deleted: 0 is the header and 4 the input row.
        if (row < 1 || row >= grid->RowCount() - 1)
            return;
        grid->DeleteRow(row);
        c.SetChanged(true);
    });
}

} // namespace dictforms
