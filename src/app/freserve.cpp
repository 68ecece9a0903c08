/*
 * Edits a list of reserved words as plain text in a modal dialog, one word per line. ShowWindow
 * fills the memo from the caller's list, runs the dialog and, when it is accepted, writes the
 * result of Words back into that list. The reset button only replaces the memo's text, so it too
 * takes effect through OK. The search actions and the find dialog's signal lead to FindNext, which
 * works from the memo's caret or selection.
 */
#include "app/freserve.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/findtext.h"
#include "app/fmain.h"
#include "common/reservedwords.h"
#include "controls/formgeometry.h"
#include "controls/krimagelist.h"
#include "controls/krmemo.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

namespace {

const QString kReserveLayoutKey = u"GUI/RESERVE"_s;

} // namespace

TfrmReserve::TfrmReserve(TkrDatabaseType dbType, const QStringList &words, QWidget *parent)
    : QDialog(parent)
    , FDBType(dbType)
{
    setObjectName(u"frmReserve"_s);
    setWindowTitle(u"予約語"_s);
    setWindowIcon(MainImage(imgProgram));
    resize(392, 266);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(u"※設定は次回起動時から反映されます。"_s, this));
    txtReserve = new TkrMemo(this);
    txtReserve->setObjectName(u"txtReserve"_s);
    txtReserve->setWrapMode(QsciScintilla::WrapNone);
    txtReserve->setMarginWidth(0, 0);
    txtReserve->setText(words.join(u'\n'));
    // The edit menu of every SQL editor.
    if (frmMain)
        txtReserve->SetPopupMenu(frmMain->popEdit());
    layout->addWidget(txtReserve, 1);
    auto *buttons = new QHBoxLayout;
    auto button = [this, buttons](const char *name, const QString &caption) {
        return AddNamedButton(this, buttons, name, caption);
    };
    QPushButton *reset = button("btnReset", u"初期化"_s);
    buttons->addStretch();
    QPushButton *ok = button("btnOk", u"OK"_s);
    QPushButton *cancel = button("btnCancel", u"キャンセル"_s);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(reset, &QPushButton::clicked, this, &TfrmReserve::btnResetClick);
    dlgFind = new TkrFindDialog(this);
    // A search started in the dialog runs forward, exactly like F3.
    connect(dlgFind, &TkrFindDialog::Find, this, &TfrmReserve::actEditFindNextExecute);
    // The find commands answer only while the memo has the focus.
    const struct
    {
        const char *name;
        const char16_t *caption;
        QKeySequence keys;
        void (TfrmReserve::*run)();
    } commands[] = {
        {"actEditFind", u"検索(&F)", QKeySequence(Qt::CTRL | Qt::Key_F), &TfrmReserve::actEditFindExecute},
        {"actEditFindNext", u"次を検索(&S)", QKeySequence(Qt::Key_F3), &TfrmReserve::actEditFindNextExecute},
        {"actEditFindPrev", u"前を検索(&P)", QKeySequence(Qt::SHIFT | Qt::Key_F3),
         &TfrmReserve::actEditFindPrevExecute},
    };
    for (const auto &c : commands) {
        auto *a = new QAction(QString::fromUtf16(c.caption), txtReserve);
        a->setObjectName(QString::fromLatin1(c.name));
        a->setShortcut(c.keys);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // A shortcut works only for an action that belongs to a widget, so the memo has to be
        // given each one.
        txtReserve->addAction(a);
        connect(a, &QAction::triggered, this, c.run);
    }
    LoadLayout();
}

int TfrmReserve::ShowWindow(TkrDatabaseType dbType, QStringList &words, QWidget *parent)
{
    TfrmReserve form(dbType, words, parent);
    const int result = form.exec();
    // On cancel the caller's list stays untouched, even after a reset; the layout is saved either
    // way.
    if (result == QDialog::Accepted)
        words = form.Words();
    form.SaveLayout();
    return result;
}

QStringList TfrmReserve::Words() const
{
    // Stored as registry value names: a blank or padded line would become a
    // nameless or unmatched word.
    QStringList out;
    // Trimming also removes a carriage return left by splitting at line feeds. The lines "  select
    // ", an empty one and "FROM" give select and FROM; case, order and duplicates are kept.
    for (const QString &line : txtReserve->text().split(u'\n')) {
        const QString w = line.trimmed();
        if (!w.isEmpty())
            out << w;
    }
    return out;
}

void TfrmReserve::btnResetClick()
{
    if (MsgBox(u"予約語を初期値に戻しますか？"_s, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    QStringList words;
    SetDefaultReserveWords(words, FDBType);
    words.sort();
    txtReserve->setText(words.join(u'\n'));
}

bool TfrmReserve::FindNext(const QString &text, bool forward, bool matchCase)
{
    // Reported as success, so that no not-found message appears.
    if (text.isEmpty())
        return true;
    int line = 0, index = 0;
    txtReserve->getCursorPosition(&line, &index);
    // After a match the caret may stand at its end, and a backward search from there would find
    // the same match again. Starting at the selection's start avoids that: with columns 4 to 7
    // selected, the search begins at 4.
    if (!forward && txtReserve->hasSelectedText()) {
        int l2 = 0, i2 = 0;
        txtReserve->getSelection(&line, &index, &l2, &i2);
    }
    // The text is taken literally, parts of words match, and the search stops at the end or start
    // of the memo instead of wrapping around.
    if (txtReserve->findFirst(text, false, matchCase, false, false, forward, line, index))
        return true;
    MsgBox(u"検索文字列 "_s + text + u" は見つかりませんでした。"_s, MB_ICONEXCLAMATION);
    return false;
}

void TfrmReserve::actEditFindExecute()
{
    // With nothing selected this hands the dialog an empty find text.
    dlgFind->SetFindText(txtReserve->selectedText());
    dlgFind->Execute();
}

void TfrmReserve::actEditFindNextExecute()
{
    FindNext(dlgFind->FindText(), true, dlgFind->MatchCase());
}

void TfrmReserve::actEditFindPrevExecute()
{
    FindNext(dlgFind->FindText(), false, dlgFind->MatchCase());
}

void TfrmReserve::LoadLayout()
{
    LoadFormGeometry(this, kReserveLayoutKey);
}

void TfrmReserve::SaveLayout() const
{
    SaveFormGeometry(this, kReserveLayoutKey);
}
