/*
 * Builds the logon dialog in code and runs one logon from start to finish. Run fills the fields
 * from the caller or the last logon, loads the stored list, and may answer at once when a
 * connection is already open. Otherwise the dialog is shown, and OK checks the fields and opens
 * the connection while the form is still up, so an accepted dialog means a successful connect.
 * Field values travel as one TkrLogonFields between ReadFields and WriteFields, list entries as
 * TkrLogonItem between the view rows and the store. Moved rows exist only in the view until
 * SaveLogonList runs, while a deletion goes to the store at once.
 */
#include "dbgui/flogon.h"

#include "dbgui/fconnection.h"
#include "common/krreg.h"
#include "common/kroption.h"
#include "common/oracleenv.h"
#include "controls/krcomctrls.h"
#include "controls/krimagelist.h"
#include "controls/krstdcombo.h"
#include "controls/krstdctl.h"
#include "platform/abort.h"
#include "platformgui/krapplication.h"
#include "platform/msgbox.h"
#include "platform/odbcsources.h"

#include <QAction>
#include <QApplication>
#include <QCompleter>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>


using namespace Qt::StringLiterals;

namespace {

// One stored size serves the main and the migration dialog alike.
const QString kLogonSizeKey = u"GUI\\LOGON"_s;
// The position in this list is the database type: the combo index is cast to TkrDatabaseType and
// compared with the dt constants. The order has to follow that enum, and a new name also needs the
// 0 to 7 range in WriteFields widened.
const char *const kTypeNames[] = {"ORACLE", "SQL Server", "PostgreSQL", "MySQL / Amazon Aurora",
                                  "DB2",    "Azure SQL Database", "HiRDB", "Symfoware"};

// The object name matters beyond styling: actOkExecute finds the field to focus by it after a
// refused check.
TkrStrEdit *NewEdit(QWidget *parent, const char *name, bool required)
{
    auto *e = new TkrStrEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(255);
    e->SetRequired(required);
    return e;
}

TkrComboBox *NewDatabaseCombo(QWidget *parent, const char *name)
{
    auto *c = new TkrComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    // Has to come before the lines below, since QComboBox has neither a line edit nor a completer
    // until it is editable.
    c->setEditable(true);
    c->SetRequired(true);
    c->lineEdit()->setMaxLength(255);
    // Net service names and data sources are written in upper case.
    QObject::connect(c->lineEdit(), &QLineEdit::textEdited, c, [c](const QString &t) {
        // textEdited reports typing and not setText, so the change made here does not call this
        // handler again, and texts set by code keep their case.
        const QString up = t.toUpper();
        if (up != t) {
            // setText moves the cursor to the end. Typing "b" after "OR" in "ORCL" gives "ORbCL"
            // with the cursor at 3; the new text "ORBCL" would leave it at 5, so 3 is put back.
            const int pos = c->lineEdit()->cursorPosition();
            c->lineEdit()->setText(up);
            c->lineEdit()->setCursorPosition(pos);
        }
    });
    c->completer()->setCompletionMode(QCompleter::InlineCompletion);
    return c;
}

// Packs an entry into a row that ItemOf can turn back into the same entry. The caption goes to
// column 0 and sub[s] to column s + 1; texts past the three headed columns stay in the item
// without being shown. The caller owns the row until it is added to a view.
QTreeWidgetItem *NewViewItem(const TkrLogonItem &item)
{
    auto *i = new QTreeWidgetItem;
    i->setText(0, item.caption);
    i->setData(0, Qt::UserRole, item.imageIndex);
    for (qsizetype s = 0; s < item.sub.size(); ++s)
        i->setText(int(s) + 1, item.sub[s]);
    // An empty text and a missing one look alike in a column, so the count is kept for ItemOf to
    // restore the list at its exact length.
    i->setData(0, Qt::UserRole + 1, int(item.sub.size()));
    return i;
}

TkrLogonItem ItemOf(const QTreeWidgetItem *i)
{
    TkrLogonItem item;
    item.caption = i->text(0);
    item.imageIndex = i->data(0, Qt::UserRole).toInt();
    const int count = i->data(0, Qt::UserRole + 1).toInt();
    for (int s = 0; s < count; ++s)
        item.sub << i->text(s + 1);
    return item;
}

void ReportStoreFailure()
{
    MsgBox(gRegistry->SaveErrorMessage(), MB_OK | MB_ICONERROR);
}

} // namespace

TkrLogonDialog::TkrLogonDialog(TkrLogonSide side, QWidget *parent)
    : QDialog(parent)
    , FSide(side)
{
    setObjectName(side == TkrLogonSide::General ? u"frmLogon"_s : u"frmLogonMig"_s);
    setWindowTitle(u"ログオン"_s);
    setProperty("HelpContext", 12500);
    BuildForm();
    // Starting size; LoadFormSize hands the current width and height to the store as the fallback
    // values.
    resize(372, 480);
    setMinimumHeight(480);
}

// Creates the widgets first and connects the signals last, so filling the combos here does not
// reach handlers that use widgets not yet built.
void TkrLogonDialog::BuildForm()
{
    auto *root = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *listColumn = new QVBoxLayout;
    auto *lblList = new QLabel(u"接続先リスト"_s, this);
    lblList->setObjectName(u"lblLogon"_s);
    listColumn->addWidget(lblList);
    lstLogon = new TkrListView(this);
    lstLogon->setObjectName(u"lstLogon"_s);
    lstLogon->setRootIsDecorated(false);
    lstLogon->setSelectionMode(QAbstractItemView::SingleSelection);
    lstLogon->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstLogon->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstLogon->setHeaderLabels({u"ユーザーID"_s, u"データベース"_s, u"コメント"_s});
    lstLogon->header()->resizeSection(0, 85);
    lstLogon->header()->resizeSection(1, 100);
    lstLogon->header()->setStretchLastSection(true);
    // Lets eventFilter see the keys before the list does.
    lstLogon->installEventFilter(this);
    listColumn->addWidget(lstLogon);
    top->addLayout(listColumn, 1);

    auto makeAction = [this](const char *name, const QString &caption, int image) {
        auto *a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(caption);
        if (image >= 0)
            a->setIcon(MainImage(image));
        return a;
    };
    actOk = makeAction("actOk", u"接続"_s, -1);
    actCancel = makeAction("actCancel", u"キャンセル"_s, -1);
    actUp = makeAction("actUp", u"上へ移動"_s, 26);
    actDown = makeAction("actDown", u"下へ移動"_s, 27);
    actDel = makeAction("actDel", u"削除"_s, 21);
    actImport = makeAction("actImport", u"接続先リストの取込"_s, 49);
    auto *tools = new QVBoxLayout;
    tools->addSpacing(lblList->sizeHint().height() + 6);
    for (QAction *a : {actImport, actUp, actDown, actDel}) {
        auto *b = new QToolButton(this);
        // Drops the "act" prefix: actUp gives btnUp.
        b->setObjectName(u"btn"_s + a->objectName().mid(3));
        // The button follows its action's enabled state, so UpdateActions need not know the
        // buttons.
        b->setDefaultAction(a);
        tools->addWidget(b);
        if (a == actImport)
            tools->addSpacing(25);
    }
    tools->addStretch();
    top->addLayout(tools);
    root->addLayout(top, 1);

    auto *bottom = new QWidget(this);
    bottom->setObjectName(u"pnlBottom"_s);
    // With this height fixed, extra dialog height goes to the connection list.
    bottom->setFixedHeight(256);
    auto *form = new QFormLayout(bottom);
    form->setContentsMargins(0, 0, 0, 0);
    cmbDatabaseType = new TkrComboBox(bottom);
    cmbDatabaseType->setObjectName(u"cmbDatabaseType"_s);
    for (const char *n : kTypeNames)
        cmbDatabaseType->addItem(QString::fromUtf8(n));
    // No type is chosen until WriteFields sets one.
    cmbDatabaseType->setCurrentIndex(-1);
    chkSQLWindow = new TkrCheckBox(bottom);
    chkSQLWindow->setObjectName(u"chkSQLWindow"_s);
    auto *typeRow = new QHBoxLayout;
    typeRow->addWidget(cmbDatabaseType, 1);
    typeRow->addWidget(chkSQLWindow);
    form->addRow(u"データベースタイプ"_s, typeRow);
    txtUserName = NewEdit(bottom, "txtUserName", true);
    form->addRow(u"ユーザーＩＤ"_s, txtUserName);
    txtPassword = NewEdit(bottom, "txtPassword", true);
    txtPassword->setEchoMode(QLineEdit::Password);
    form->addRow(u"パスワード"_s, txtPassword);

    pagLogon = new QStackedWidget(bottom);
    pagLogon->setObjectName(u"pagLogon"_s);
    struct PageDef
    {
        const char *name, *server, *database, *port, *comment;
    };
    // The row number is the page number, used for the lp constants, the stacked widget and the
    // FServer, FDatabase, FPort and FComment arrays, so the order must match those constants. A
    // null name marks a field that the loop does not build from this table. Eight types share
    // these seven pages, with LogonPageOf choosing the page.
    static const PageDef kPages[kLogonPageCount] = {
        {"tabOracle", nullptr, nullptr, nullptr, "txtOraComment"},
        {"tabSQLServer", "txtSQLServer", "txtSQLDatabase", nullptr, "txtSQLComment"},
        {"tabPostgreSQL", "txtPGSServer", "txtPGSDB", "txtPGSPort", "txtPGSComment"},
        {"tabMySQL", "txtMySServer", "txtMySDB", "txtMySPort", "txtMySComment"},
        {"TabDB2", "txtDB2Server", "txtDB2DB", nullptr, "txtDB2Comment"},
        {"TabHiRDB", nullptr, nullptr, nullptr, "txtHiRComment"},
        {"TabSymfoware", nullptr, nullptr, nullptr, "txtSfwComment"},
    };
    for (int p = 0; p < kLogonPageCount; ++p) {
        const PageDef &d = kPages[p];
        auto *page = new QWidget(pagLogon);
        page->setObjectName(QString::fromLatin1(d.name));
        auto *pf = new QFormLayout(page);
        pf->setContentsMargins(0, 0, 0, 0);
        // The Oracle, HiRDB and Symfoware pages hold their database in a combo box. Their FServer,
        // FDatabase and FPort entries stay null, which ReadFields and WriteFields test for.
        if (p == lpOracle) {
            cmbOraDatabase = NewDatabaseCombo(page, "cmbOraDatabase");
            pf->addRow(u"データベース"_s, cmbOraDatabase);
            cmbOraMode = new TkrComboBox(page);
            cmbOraMode->setObjectName(u"cmbOraMode"_s);
            cmbOraMode->addItems({u"NORMAL"_s, u"SYSDBA"_s, u"SYSOPER"_s});
            pf->addRow(u"接続モード"_s, cmbOraMode);
        } else if (p == lpHiRDB || p == lpSymfoware) {
            TkrComboBox *c = NewDatabaseCombo(page, p == lpHiRDB ? "cmbHiRDatabase" : "cmbSfwDatabase");
            (p == lpHiRDB ? cmbHiRDatabase : cmbSfwDatabase) = c;
            pf->addRow(u"データベース"_s, c);
        } else {
            FServer[p] = NewEdit(page, d.server, true);
            pf->addRow(u"サーバー"_s, FServer[p]);
            FDatabase[p] = NewEdit(page, d.database, true);
            pf->addRow(u"データベース"_s, FDatabase[p]);
            if (d.port) {
                auto *port = new TkrNumEdit(page);
                port->setObjectName(QString::fromLatin1(d.port));
                port->SetRequired(true);
                // Usual server ports, 5432 for PostgreSQL and 3306 for MySQL; they stay until
                // WriteFields puts in another value.
                port->setText(p == lpPostgreSQL ? u"5432"_s : u"3306"_s);
                FPort[p] = port;
                pf->addRow(u"ポート"_s, port);
            }
        }
        FComment[p] = NewEdit(page, d.comment, false);
        pf->addRow(u"コメント"_s, FComment[p]);
        pagLogon->addWidget(page);
    }
    form->addRow(pagLogon);
    chkSave = new TkrCheckBox(u"接続先リストに登録する"_s, bottom);
    chkSave->setObjectName(u"chkSave"_s);
    // The stored form drops blanks at both ends of a password.
    chkSave->setToolTip(u"登録したパスワードの前後の空白は保存されません。"_s);
    form->addRow(chkSave);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *btnOk = new QPushButton(u"接続"_s, bottom);
    btnOk->setObjectName(u"btnOk"_s);
    btnOk->setDefault(true);
    auto *btnCancel = new QPushButton(u"キャンセル"_s, bottom);
    btnCancel->setObjectName(u"btnCancel"_s);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    form->addRow(buttons);
    root->addWidget(bottom);

    // Buttons, keys and the double click all go through the actions, so each command has a single
    // route and a disabled action blocks them all.
    connect(btnOk, &QPushButton::clicked, actOk, &QAction::trigger);
    connect(btnCancel, &QPushButton::clicked, actCancel, &QAction::trigger);
    connect(actOk, &QAction::triggered, this, &TkrLogonDialog::actOkExecute);
    connect(actCancel, &QAction::triggered, this, &QDialog::reject);
    connect(actUp, &QAction::triggered, this, &TkrLogonDialog::actUpExecute);
    connect(actDown, &QAction::triggered, this, &TkrLogonDialog::actDownExecute);
    connect(actDel, &QAction::triggered, this, &TkrLogonDialog::actDelExecute);
    connect(actImport, &QAction::triggered, this, &TkrLogonDialog::actImportExecute);
    connect(cmbDatabaseType, &QComboBox::currentIndexChanged, this, &TkrLogonDialog::cmbDatabaseTypeChange);
    connect(chkSQLWindow, &QCheckBox::stateChanged, this, &TkrLogonDialog::chkSQLWindowClick);
    connect(lstLogon, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        // A row can be current without being selected, and the item is null when the list empties;
        // in both cases the fields stay as they are.
        if (item && item->isSelected())
            lstLogonSelectItem(item);
    });
    // An emptied selection leaves the fields alone but still refreshes the move and delete
    // actions.
    connect(lstLogon, &QTreeWidget::itemSelectionChanged, this, [this] {
        const QList<QTreeWidgetItem *> sel = lstLogon->selectedItems();
        if (!sel.isEmpty())
            lstLogonSelectItem(sel.first());
        UpdateActions();
    });
    connect(lstLogon, &QTreeWidget::itemDoubleClicked, this, [this] { actOk->trigger(); });
    UpdateActions();
}

// Return connects and Delete removes the selected entry. Answering true consumes the key;
// otherwise Return could also reach the dialog's default button and start a second logon. Delete
// without a selection does nothing, because actDel is then disabled and ignores the trigger.
bool TkrLogonDialog::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == lstLogon && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            actOk->trigger();
            return true;
        }
        if (key == Qt::Key_Delete) {
            actDel->trigger();
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void TkrLogonDialog::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
}

void TkrLogonDialog::UpdateActions()
{
    const QList<QTreeWidgetItem *> sel = lstLogon->selectedItems();
    // Row -1 stands for no selection and turns all three actions off. With three rows, row 0
    // allows only down (0 < 2), row 2 only up; a single row allows neither.
    const int row = sel.isEmpty() ? -1 : lstLogon->indexOfTopLevelItem(sel.first());
    actUp->setEnabled(row > 0);
    actDown->setEnabled(row >= 0 && row < lstLogon->topLevelItemCount() - 1);
    actDel->setEnabled(row >= 0);
}

// Reads all pages, not just the visible one, so values typed for another database type survive a
// trip through WriteFields.
TkrLogonFields TkrLogonDialog::ReadFields() const
{
    TkrLogonFields f;
    f.type = cmbDatabaseType->currentIndex();
    f.user = txtUserName->text();
    f.password = txtPassword->text();
    f.windows = chkSQLWindow->isChecked();
    // A combo without a selection gives -1, which is read as 0, the NORMAL mode.
    f.oraMode = std::max(0, cmbOraMode->currentIndex());
    for (int p = 0; p < kLogonPageCount; ++p) {
        TkrLogonPage &page = f.pages[size_t(p)];
        if (FServer[p])
            page.server = FServer[p]->text();
        if (FDatabase[p])
            page.database = FDatabase[p]->text();
        if (FPort[p])
            page.port = FPort[p]->text();
        page.comment = FComment[p]->text();
    }
    // The text is taken instead of the index, because a name that is not in the drop-down list may
    // be typed.
    f.pages[lpOracle].database = cmbOraDatabase->currentText();
    f.pages[lpHiRDB].database = cmbHiRDatabase->currentText();
    f.pages[lpSymfoware].database = cmbSfwDatabase->currentText();
    return f;
}

void TkrLogonDialog::WriteFields(const TkrLogonFields &f)
{
    // A type outside 0 to 7 clears the choice; the page last shown then stays in front.
    cmbDatabaseType->setCurrentIndex(f.type >= 0 && f.type <= 7 ? f.type : -1);
    // Called directly because the combo sends no signal when the index stays the same, and the
    // page and the authentication box must be right even then.
    cmbDatabaseTypeChange();
    // A changed state runs chkSQLWindowClick, which decides whether user and password are enabled.
    // The checks at the end of this method depend on that having happened.
    chkSQLWindow->setChecked(f.windows);
    cmbOraMode->setCurrentIndex(f.oraMode);
    for (int p = 0; p < kLogonPageCount; ++p) {
        const TkrLogonPage &page = f.pages[size_t(p)];
        if (FServer[p])
            FServer[p]->setText(page.server);
        if (FDatabase[p])
            FDatabase[p]->setText(page.database);
        if (FPort[p])
            FPort[p]->setText(page.port);
        FComment[p]->setText(page.comment);
    }
    cmbOraDatabase->setEditText(f.pages[lpOracle].database);
    cmbHiRDatabase->setEditText(f.pages[lpHiRDB].database);
    cmbSfwDatabase->setEditText(f.pages[lpSymfoware].database);
    // User and password last: the box may have emptied them.
    if (txtUserName->isEnabled())
        txtUserName->setText(f.user);
    if (txtPassword->isEnabled())
        txtPassword->setText(f.password);
}

void TkrLogonDialog::cmbDatabaseTypeChange()
{
    const int type = cmbDatabaseType->currentIndex();
    if (type < 0) {
        chkSQLWindow->setVisible(false);
        return;
    }
    pagLogon->setCurrentIndex(LogonPageOf(type));
    // Only these two types offer logon through the operating system account; the box keeps its
    // tick while hidden.
    chkSQLWindow->setVisible(type == dtSQLServer || type == dtDB2);
    chkSQLWindow->setText(type == dtDB2 ? u"OS認証"_s : u"Windows認証"_s);
    // The type alone can change what the tick means: going from SQL Server with the box ticked to
    // ORACLE must enable user and password again, although the box itself did not change.
    chkSQLWindowClick();
}

// Disables user and password while the box is ticked and the type supports it. They are emptied
// first, so ReadFields then returns blanks for both; unticking enables them but does not bring the
// old texts back.
void TkrLogonDialog::chkSQLWindowClick()
{
    const int type = cmbDatabaseType->currentIndex();
    const bool off = (type == dtSQLServer || type == dtDB2) && chkSQLWindow->isChecked();
    for (TkrStrEdit *e : {txtUserName, txtPassword}) {
        if (off)
            e->clear();
        e->setEnabled(!off);
    }
}

void TkrLogonDialog::lstLogonSelectItem(QTreeWidgetItem *item)
{
    // Starts from the form's present values, so whatever LoadItemIntoFields leaves alone is
    // written back unchanged.
    TkrLogonFields f = ReadFields();
    const TkrLogonItem entry = ItemOf(item);
    LoadItemIntoFields(entry, f);
    cmbDatabaseType->setCurrentIndex(f.type);
    cmbDatabaseTypeChange();
    WriteFields(f);
}

// Row order is the order handed to the store, which is how moved entries are saved.
QList<TkrLogonItem> TkrLogonDialog::ViewItems() const
{
    QList<TkrLogonItem> items;
    for (int i = 0; i < lstLogon->topLevelItemCount(); ++i)
        items << ItemOf(lstLogon->topLevelItem(i));
    return items;
}

// Rebuilds the Oracle names and the list from their sources. Row moves not yet saved are lost, so
// actImportExecute saves before calling this.
void TkrLogonDialog::LoadLogonList()
{
    QStringList names;
    // Net service names are a help; an unreadable names file leaves the list as far as it got.
    try {
        LoadTnsNames(names);
    } catch (const EkrError &) {
    }
    // clear empties the edit text and filling an empty combo selects its first name, so the text
    // is kept here and put back afterwards.
    const QString text = cmbOraDatabase->currentText();
    cmbOraDatabase->clear();
    cmbOraDatabase->addItems(names);
    cmbOraDatabase->setEditText(text);

    const QList<TkrLogonItem> items = LoadLogonItems(*gRegistry);
    lstLogon->setUpdatesEnabled(false);
    {
        // Without this, clearing the rows could send selection signals to lstLogonSelectItem and
        // overwrite the fields from a row about to go.
        const QSignalBlocker block(lstLogon);
        lstLogon->clear();
        for (const TkrLogonItem &item : items)
            lstLogon->addTopLevelItem(NewViewItem(item));
    }
    lstLogon->setUpdatesEnabled(true);
    // Matches the stored entries against what the form holds now, so the fields must be filled
    // before this method is called. Unless ApplyLogonMatches answers true, they are not rewritten.
    TkrLogonFields f = ReadFields();
    if (ApplyLogonMatches(items, f))
        WriteFields(f);
    // Needed by hand, as the blocked signals did not update the actions.
    UpdateActions();
}

bool TkrLogonDialog::SaveLogonList(bool afterLogon)
{
    // The leading :: selects the free function; the plain name would find this member.
    const TkrLogonSaveResult r =
        ::SaveLogonList(*gRegistry, ViewItems(), ReadFields(), afterLogon, chkSave->isChecked());
    if (r.failed)
        ReportStoreFailure();
    return !r.failed;
}

void TkrLogonDialog::actOkExecute()
{
    TkrLogonFields f = ReadFields();
    // The check also trims texts inside f. They are written back before the refusal is looked at,
    // so the form shows them even when the logon is refused.
    const auto refusal = CheckLogonFields(f, FSide != TkrLogonSide::General);
    if (f.type != dtHiRDB && f.type != dtSymfoware) {
        // The trimmed texts go back into their fields.
        if (txtUserName->isEnabled())
            txtUserName->setText(f.user);
        cmbOraDatabase->setEditText(f.pages[lpOracle].database);
    }
    if (refusal) {
        MsgBox(refusal->text, MB_OK | MB_ICONEXCLAMATION);
        // focus holds an object name, so renaming a field in BuildForm breaks this lookup without
        // a compile error.
        if (auto *w = findChild<QWidget *>(refusal->focus)) {
            // A field on a hidden page cannot take the focus. Its parent is the page itself, which
            // is brought to the front first.
            if (!w->isVisible())
                pagLogon->setCurrentWidget(w->parentWidget());
            w->setFocus();
        }
        return;
    }
    // Override cursors stack, so each way out below has to restore exactly once, and before a
    // message is shown.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // An EAbort ends the attempt silently, other exceptions are shown. Both return without accept,
    // so the dialog stays open with its fields for another try.
    try {
        if (FSide == TkrLogonSide::General)
            OpenLogonConnection(f);
        else
            OpenMigConnection(f, FSide == TkrLogonSide::MigTo ? TkrMigSide::To : TkrMigSide::From);
    } catch (const EAbort &) {
        QGuiApplication::restoreOverrideCursor();
        return;
    } catch (const std::exception &e) {
        QGuiApplication::restoreOverrideCursor();
        TkrApplication::ShowException(e);
        return;
    }
    QGuiApplication::restoreOverrideCursor();
    accept();
}

// Moves the selected row by delta, -1 for up and 1 for down; a target outside the list is ignored.
void TkrLogonDialog::MoveSelected(int delta)
{
    const QList<QTreeWidgetItem *> sel = lstLogon->selectedItems();
    if (sel.isEmpty())
        return;
    const int row = lstLogon->indexOfTopLevelItem(sel.first());
    const int to = row + delta;
    if (to < 0 || to >= lstLogon->topLevelItemCount())
        return;
    // The target index counts rows after the removal. Moving A down in A, B, C: taking row 0
    // leaves B, C, and inserting at 1 gives B, A, C. Between the two calls the item belongs to
    // this method.
    QTreeWidgetItem *item = lstLogon->takeTopLevelItem(row);
    lstLogon->insertTopLevelItem(to, item);
    // Taking the row out can pass the selection to a neighbour and load that entry into the
    // fields. Selecting the moved row again brings its own entry back.
    lstLogon->clearSelection();
    lstLogon->setCurrentItem(item);
    item->setSelected(true);
    UpdateActions();
}

void TkrLogonDialog::actUpExecute()
{
    MoveSelected(-1);
}

void TkrLogonDialog::actDownExecute()
{
    MoveSelected(1);
}

void TkrLogonDialog::actDelExecute()
{
    const QList<QTreeWidgetItem *> sel = lstLogon->selectedItems();
    if (sel.isEmpty())
        return;
    QTreeWidgetItem *item = sel.first();
    // The name is read from the row before delete frees it. The removal is stored right away, so
    // cancelling the dialog does not undo it.
    const bool stored = DeleteLogonEntry(*gRegistry, ItemOf(item).EntryName());
    delete item;
    UpdateActions();
    if (!stored)
        ReportStoreFailure();
}

void TkrLogonDialog::actImportExecute()
{
    // The tick is set just for this save, so the logon on the form is passed on for storing too,
    // then the user's choice returns.
    const bool save = chkSave->isChecked();
    chkSave->setChecked(true);
    SaveLogonList(false);
    chkSave->setChecked(save);
    // Shows the import the list as stored; a second load follows if the import ran.
    LoadLogonList();
    if (TfrmConnection::ShowWindow(lstLogon))
        LoadLogonList();
}

void TkrLogonDialog::GetDataSource(QStringList &list)
{
    OdbcDataSources(u"HiRDB"_s, list);
}

void TkrLogonDialog::GetSfwDataSource(QStringList &list)
{
    OdbcDataSources(u"Symfoware"_s, list);
}

void TkrLogonDialog::LoadFormSize()
{
    if (!gRegistry->OpenKey(kLogonSizeKey, true))
        return;
    // The minimum height still holds: a stored height of 300 gives 480.
    resize(gRegistry->GetInteger(u"Width"_s, width()), gRegistry->GetInteger(u"Height"_s, height()));
    gRegistry->CloseKey();
}

// Run calls this after an accepted dialog only, so a cancel does not keep a new size.
void TkrLogonDialog::SaveFormSize()
{
    if (!gRegistry->OpenKey(kLogonSizeKey, true))
        return;
    gRegistry->WriteInteger(u"Width"_s, width());
    gRegistry->WriteInteger(u"Height"_s, height());
    gRegistry->CloseKey();
}

// Fills the form, tries to answer without showing it, and otherwise runs it. The order matters:
// fields first, then the list that is matched against them, then the test for an open connection,
// which reads the finished form.
bool TkrLogonDialog::Run(TkrLogonRequest &req, TkrLogonSide side, int flgFromTo)
{
    QWidget *owner = QApplication::activeWindow();
    TkrLogonDialog dlg(side, owner);
    if (!gOption.OracleHome.trimmed().isEmpty())
        OraHome = gOption.OracleHome.trimmed();
    QStringList sources;
    GetDataSource(sources);
    dlg.cmbHiRDatabase->addItems(sources);
    sources.clear();
    GetSfwDataSource(sources);
    dlg.cmbSfwDatabase->addItems(sources);

    // Starting from the new form keeps what BuildForm put in, such as the default ports, wherever
    // nothing below replaces it.
    TkrLogonFields f = dlg.ReadFields();
    f.password.clear();
    f.oraMode = 0;
    f.type = req.DBType;
    // The caller's own values win over the last logon; with neither, only the type is taken from
    // the request.
    if (PrefillFromCaller(req, side, flgFromTo)) {
        PrefillFromRequest(req, f);
    } else if (ReadLastLogon(*gRegistry, req.DBType, f)) {
        // The last logon may be of another type. Asked for ORACLE after a PostgreSQL logon, the
        // dialog opens on ORACLE with KeepType; without it, on PostgreSQL, and the request takes
        // that type too.
        if (req.KeepType)
            f.type = req.DBType;
        else
            req.DBType = TkrDatabaseType(f.type);
    }
    StripAzureServer(f);
    dlg.WriteFields(f);
    dlg.LoadLogonList();
    // The side cannot show a wrong number, since TfrmLogonMig turns every value except 2 into
    // MigFrom, so the number itself is tested.
    if (side != TkrLogonSide::General && flgFromTo != 1 && flgFromTo != 2)
        return false;
    // With Ask set the test is skipped and the dialog is shown even if a connection is open.
    if (const auto connected = req.Ask ? std::nullopt : AlreadyConnected(dlg.ReadFields(), side, req)) {
        req = *connected;
        return true;
    }
    dlg.LoadFormSize();
    if (dlg.exec() != QDialog::Accepted)
        return false;
    dlg.SaveFormSize();
    // The connection is open whatever the store says; a failed write is reported.
    dlg.SaveLogonList(true);
    TkrLogonFields done = dlg.ReadFields();
    req = LogonResult(done, req);
    return true;
}

namespace {

// The by-reference arguments of both dialogs' ShowWindow: written back after
// an OK, the type also after a cancel (it may have come from the last logon).
bool RunLogon(TkrDatabaseType &DBType, QString &UserID, QString &Server, QString &Database, int &Port,
              TkrLogonSide side, int flgFromTo, bool keepType, bool ask)
{
    // Filled by position: user, server and database are all strings, so swapping them or the
    // struct's members would still compile.
    TkrLogonRequest req{DBType, UserID, Server, Database, Port, keepType, ask};
    const bool ok = TkrLogonDialog::Run(req, side, flgFromTo);
    DBType = req.DBType;
    if (ok) {
        UserID = req.UserID;
        Server = req.Server;
        Database = req.Database;
        Port = req.Port;
    }
    return ok;
}

} // namespace

bool TfrmLogon::ShowWindow(TkrDatabaseType &DBType, QString &UserID, QString &Server, QString &Database,
                           int &Port, bool keepType, bool ask)
{
    return RunLogon(DBType, UserID, Server, Database, Port, TkrLogonSide::General, 0, keepType, ask);
}

bool TfrmLogonMig::ShowWindow(TkrDatabaseType &DBType, QString &UserID, QString &Server, QString &Database,
                              int &Port, int FlgFromTo, bool keepType, bool ask)
{
    return RunLogon(DBType, UserID, Server, Database, Port,
                    FlgFromTo == 2 ? TkrLogonSide::MigTo : TkrLogonSide::MigFrom, FlgFromTo, keepType, ask);
}
