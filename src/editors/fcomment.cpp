/*
 * Edits a text in a modal window with a memo, an OK and a cancel button. ShowWindow copies the
 * caller's string into the memo and writes it back only after OK. EditGridCell builds on it for a
 * single grid cell and answers true only if the cell was given a different text.
 */
#include "editors/fcomment.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/kroption.h"
#include "controls/formgeometry.h"
#include "controls/krgrid.h"
#include "controls/krimagelist.h"
#include "controls/krmemo.h"
#include "controls/krmisc_gui.h"

using namespace Qt::StringLiterals;

std::function<void(TfrmComment *)> TfrmComment::OnShown;

namespace {

const QString kCommentLayoutKey = u"GUI\\COMMENT"_s;

QWidget *Panel(QWidget *parent, const char *name)
{
    auto *p = new QWidget(parent);
    p->setObjectName(QLatin1String(name));
    return p;
}

} // namespace

TfrmComment::TfrmComment(QWidget *parent) : QDialog(parent)
{
    setObjectName(u"frmComment"_s);
    setWindowTitle(u"文字列の編集"_s);
    // System menu only: no help or size buttons besides the close box.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowIcon(MainImage(28));
    resize(392, 266);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    QWidget *pnlTop = Panel(this, "pnlTop");
    pnlTop->setFixedHeight(5);
    root->addWidget(pnlTop);
    auto *middle = new QHBoxLayout;
    middle->setSpacing(0);
    QWidget *pnlLeft = Panel(this, "pnlLeft");
    pnlLeft->setFixedWidth(5);
    QWidget *pnlRight = Panel(this, "pnlRight");
    pnlRight->setFixedWidth(5);
    txtComment = new TkrMemo(this);
    txtComment->setObjectName(u"txtComment"_s);
    // The program's SQL editor settings (font included); lines never wrap,
    // so each line is one line of the cell's text.
    SetupMemo(txtComment, TkrMemoProp(gOption.Editor));
    // Set after SetupMemo, so a wrap mode coming from the editor settings does not stay in force.
    txtComment->setWrapMode(QsciScintilla::WrapNone);
    middle->addWidget(pnlLeft);
    middle->addWidget(txtComment, 1);
    middle->addWidget(pnlRight);
    root->addLayout(middle, 1);

    QWidget *pnlButtom = Panel(this, "pnlButtom");
    pnlButtom->setFixedHeight(37);
    auto *bottom = new QHBoxLayout(pnlButtom);
    bottom->setContentsMargins(0, 0, 0, 0);
    QWidget *pnlButtons = Panel(pnlButtom, "pnlButtons");
    auto *buttons = new QHBoxLayout(pnlButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    auto button = [&](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, pnlButtons);
        b->setObjectName(QLatin1String(name));
        b->setFixedSize(75, 25);
        // Enter belongs to the memo, never to a default button.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    btnOk = button("btnOk", u"OK"_s);
    btnCancel = button("btnCancel", u"キャンセル"_s);
    // The stretches on both sides keep the buttons centred when the window is widened.
    bottom->addStretch();
    bottom->addWidget(pnlButtons);
    bottom->addStretch();
    root->addWidget(pnlButtom);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    txtComment->setFocus();
}

int TfrmComment::ShowWindow(QWidget *parent, QString &AComment)
{
    TfrmComment f(parent);
    // The centre of the main window unless a stored place says otherwise.
    const QWidget *main = parent ? parent->window() : nullptr;
    // A visible main window takes precedence over the parent's window; if there are several, the
    // last one in the list is used.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow *>(w) && w->isVisible())
            main = w;
    // Half the dialog's size is taken off the centre to get its corner: for a centre of 800, 500
    // and the initial 392 by 266 the corner is 605, 368. This has to precede LoadFormGeometry, or
    // it would override the stored place.
    if (main)
        f.move(main->geometry().center() - f.rect().center());
    LoadFormGeometry(&f, kCommentLayoutKey);
    f.txtComment->setText(AComment);
    // Posted before exec, so it is delivered once the modal loop runs, with the text already in
    // the memo.
    if (OnShown)
        QMetaObject::invokeMethod(&f, [&f] { OnShown(&f); }, Qt::QueuedConnection);
    const int result = f.exec();
    // After a cancel the caller's string keeps its old value, while the window's place is stored
    // either way.
    if (result == QDialog::Accepted)
        AComment = f.txtComment->text();
    SaveFormGeometry(&f, kCommentLayoutKey);
    return result;
}

bool TfrmComment::EditGridCell(QWidget *parent, TkrStringGrid *grid, int col, int row)
{
    // Header rows and rows outside the grid open no editor: with 1 fixed row of 5, rows 1 to 4 are
    // accepted. The column is not checked, so the caller must pass a valid one.
    if (row < grid->FixedRows() || row >= grid->RowCount())
        return false;
    QString text = grid->Cells(col, row);
    // The order matters: ShowWindow changes text, and only then is it compared with the cell. OK
    // without an edit counts as no change, so the grid is not written and the caller gets false.
    if (ShowWindow(parent, text) != QDialog::Accepted || text == grid->Cells(col, row))
        return false;
    grid->SetEditText(col, row, text);
    return true;
}
