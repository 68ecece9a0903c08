// The domain, domain-group and DB-mapping windows as a user meets them: from
// the model window's tree, from the entity editor's grid, and their pictures.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include "app/apptestutil.h"

#include "appcore/objecttree.h"
#include "controls/krgrid.h"
#include "controls/krgridedit.h"
#include "controls/krstdcombo.h"
#include "diagram/entitybox.h"
#include "diagram/model.h"
#include "diagram/modelview.h"
#include "diagramgui/modelviewwidget_gui.h"
#include "editorrules/entitygrid.h"
#include "editorrules/entityrows.h"
#include "editors/fdbmapping.h"
#include "editors/fdbmappings.h"
#include "editors/fdomain.h"
#include "editors/fentity.h"
#include "editors/fentitys.h"
#include "model/attribute.h"
#include "model/dbmapping.h"
#include "model/domain.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "support/cjkcheck.h"
#include "winparts/showoptionframe.h"

using namespace Qt::StringLiterals;

namespace {

// Each helper goes the way a user goes: a context menu item, text committed to a field, an action
// of the window, a cell of the grid. The tests then compare the model, the tree, the DDL or the
// picture with what was entered, so a value has to pass through the windows to reach the checks.
class DomainScenario : public krtest::MainWindowFixture
{
protected:
    void SetUp() override
    {
        krtest::MainWindowFixture::SetUp();
        // Name derivation is off, so a typed domain name leaves the column name alone and both can
        // be entered independently. The column name is still upper-cased: "qty" is stored as
        // "QTY".
        gOption.LNameSync = nsNone;
        gOption.PNameSync = nsNone;
        gOption.LNameCase = ecNormal;
        gOption.PNameCase = ecUpperCase;
    }
    // Runs a menu item of the tree on node, as its context menu does.
    static void TreeItem(TfrmERD *w, TkrObjectNode *node, const char *item)
    {
        // An ASSERT in a helper leaves only the helper, and the test goes on. That is why the
        // callers check the number of steps taken afterwards.
        ASSERT_TRUE(node);
        // BuildTreeMenu is given no node, so the current index has to be on the node before the
        // menu is built.
        w->TreeView()->setCurrentIndex(w->Tree()->IndexOf(node));
        // The menu is owned here and lives until the triggered action returns. For an item that
        // opens a modal window this is after that window has closed, so the callers set up their
        // ModalSteps before calling.
        std::unique_ptr<QMenu> menu(w->BuildTreeMenu());
        QAction *a = menu->findChild<QAction *>(QLatin1String(item));
        ASSERT_TRUE(a && a->isVisible() && a->isEnabled()) << item;
        a->trigger();
    }
    static void Type(QWidget *w, const QString &text)
    {
        auto *e = qobject_cast<QLineEdit *>(w);
        ASSERT_TRUE(e) << w->objectName().toStdString();
        e->setFocus();
        // The commit string replaces the selection. Without selecting everything first, the text
        // would be inserted into what the field already holds.
        e->selectAll();
        // Typed through the input method, as Japanese text is.
        QInputMethodEvent ev;
        ev.setCommitString(text);
        QApplication::sendEvent(e, &ev);
    }
    template <class T> static T *Child(QWidget *w, const char *name)
    {
        T *c = w->findChild<T *>(QLatin1String(name));
        // A function that returns a value cannot use ASSERT, so a missing child is recorded as a
        // failure and null is returned to the caller.
        EXPECT_TRUE(c) << name;
        return c;
    }
    static void Click(QWidget *w, const char *action)
    {
        QAction *a = w->findChild<QAction *>(QLatin1String(action));
        // Triggering a disabled action does nothing. The assertion turns that silent case into a
        // failure that names the action.
        ASSERT_TRUE(a && a->isEnabled()) << action;
        a->trigger();
    }
    static void TypeCell(TkrStringGrid *g, int col, int row, const QString &text)
    {
        g->setFocus();
        // The text is sent to the grid and not to an editor, because typing into the focused cell
        // is what must open the in-place editor. Return then goes to that editor to finish the
        // cell.
        g->FocusCell(col, row);
        QInputMethodEvent e;
        e.setCommitString(text);
        QApplication::sendEvent(g, &e);
        ASSERT_TRUE(g->InplaceEditor() && g->InplaceEditor()->isVisible()) << text.toStdString();
        QTest::keyClick(g->InplaceEditor(), Qt::Key_Return);
    }
    // Saves the window's picture in the build tree and checks its Japanese.
    static void Picture(QWidget *w, const QString &name, const QString &japanese)
    {
        // Lets pending layout and paint events run first, so that the picture shows the window
        // with the values just entered.
        QApplication::processEvents();
        const QImage img = w->grab().toImage();
        EXPECT_TRUE(img.save(QCoreApplication::applicationDirPath() + u"/krerano-"_s + name + u".png"_s));
        // The check uses the widget's own font, so a test that takes pictures registers the
        // Japanese font and makes it the application font before it opens a window.
        EXPECT_TRUE(krtest::drawnInJapaneseFont(japanese, w->font())) << name.toStdString();
        EXPECT_GT(krtest::inkIn(img, img.rect()).pixels, 0);
    }
    // The CREATE TABLE line of a column: its name, blanks, its type.
    static bool HasColumn(const QString &ddl, const QString &column, const QString &type)
    {
        // The type is escaped because its parentheses would otherwise form a group: "NUMBER(8,0)"
        // has to match literally. The word boundary keeps QUANTITY from matching inside a name
        // such as OLD_QUANTITY, since the underscore counts as a word character.
        return ddl.contains(QRegularExpression(u"\\b"_s + column + u"\\s+"_s + QRegularExpression::escape(type)));
    }
    static QString CreateSQL(TkrEntityInstance *e)
    {
        QStringList s;
        e->GetSQLCreate(s);
        return s.join(u'\n');
    }
};

TEST_F(DomainScenario, AGroupAndADomainFromTheTreeFollowedByThreeColumns)
{
    const QString family = krtest::registerNotoSansCjk();
    ASSERT_FALSE(family.isEmpty());
    QApplication::setFont(QFont(family, 9));
    TfrmERD *w = main->LoadFile(Copy(u"sales.zev"_s, u"domains.zev"_s));
    ASSERT_TRUE(w);
    TkrModelInstance *root = w->Model()->Instance();
    // The branch option is set before the tree is filled again, so that the folder looked up below
    // comes from a tree built with it.
    w->Tree()->Branches().AllModel = true;
    w->SetTreeAll();

    // ドメイングループの作成 on the domains folder.
    {
        // The steps must exist before the menu item is triggered, because the modal window runs
        // inside that call. The checks in the lambda count only if the window really appeared,
        // which the test on Taken confirms.
        krtest::ModalSteps steps({[&](QWidget *d) {
            auto *f = qobject_cast<TfrmDomainGroup *>(d);
            ASSERT_TRUE(f);
            EXPECT_FALSE(f->findChild<QAction *>(u"actOk"_s)->isEnabled());
            EXPECT_FALSE(f->findChild<QAction *>(u"actDelete"_s)->isEnabled());
            Type(Child<QWidget>(f, "txtGroup"), u"数量項目"_s);
            Type(Child<QWidget>(f, "txtDomainName"), u"数量"_s);
            Type(Child<QWidget>(f, "txtColumnName"), u"qty"_s);
            QComboBox *type = Child<QComboBox>(f, "cmbDataType");
            type->setFocus();
            type->lineEdit()->selectAll();
            // Real key strokes in lower case, unlike the committed text of the other fields: the
            // combo box has to turn "number" into "NUMBER" while it is typed.
            QTest::keyClicks(type->lineEdit(), u"number"_s);
            EXPECT_EQ(type->currentText(), u"NUMBER"_s);
            Type(Child<QWidget>(f, "txtLength"), u"8"_s);
            Picture(f, u"domaingroup"_s, u"ドメイングループ 省略値 グループ名"_s);
            Click(f, "actOk");
        }});
        TreeItem(w, w->Tree()->Folder(tkDomains), "mnuTreeNewDomain");
        EXPECT_EQ(steps.Taken, 1);
    }
    ASSERT_EQ(root->DomainGroups().Count(), 1);
    TkrDomainGroup *group = root->DomainGroups()[0];
    EXPECT_EQ(group->Name(), u"数量項目"_s);
    EXPECT_EQ(group->DomainName(), u"数量"_s);
    EXPECT_EQ(group->ColumnName(), u"QTY"_s);
    EXPECT_EQ(group->DataLength(), 8);
    ASSERT_EQ(w->Tree()->NodesOf(group).size(), 1);

    // 新規作成 on the group: the domain starts from the group's presets.
    {
        krtest::ModalSteps steps({[&](QWidget *d) {
            auto *f = qobject_cast<TfrmDomain *>(d);
            ASSERT_TRUE(f);
            // A new domain filled from its group counts as changed before anything is typed. A
            // stored domain opened later in this test starts unchanged.
            EXPECT_TRUE(f->Changed());
            EXPECT_EQ(Child<QLineEdit>(f, "txtDomainName")->text(), u"数量"_s);
            EXPECT_EQ(Child<QLineEdit>(f, "txtColumnName")->text(), u"QTY"_s);
            EXPECT_EQ(Child<QComboBox>(f, "cmbGroup")->currentText(), u"数量項目"_s);
            EXPECT_EQ(Child<QLineEdit>(f, "txtLength")->text(), u"8"_s);
            // A type without length clears and disables both numbers.
            QComboBox *type = Child<QComboBox>(f, "cmbDataType");
            // Going to DATE and back does not restore the 8 that came from the group. The length
            // is emptied, then filled with 10 for NUMBER, so the 8 has to be typed again after the
            // last change of type.
            type->setEditText(u"DATE"_s);
            EXPECT_FALSE(Child<QLineEdit>(f, "txtLength")->isEnabled());
            EXPECT_EQ(Child<QLineEdit>(f, "txtLength")->text(), u""_s);
            type->setEditText(u"NUMBER"_s);
            EXPECT_EQ(Child<QLineEdit>(f, "txtLength")->text(), u"10"_s); // the type's default
            Type(Child<QWidget>(f, "txtLength"), u"8"_s);
            Picture(f, u"domain"_s, u"ドメイン 全般 定義 利用 デフォルト値 制約"_s);
            Click(f, "actOk");
        }});
        TreeItem(w, w->Tree()->NodesOf(group).first(), "mnuTreeNew");
        EXPECT_EQ(steps.Taken, 1);
    }
    TkrDomain *qty = root->Domains().FindLName(u"数量"_s, true);
    ASSERT_TRUE(qty);
    EXPECT_EQ(qty->DomainGroup(), group);
    // Only the length 8 was typed; the scale of 0 appears in the type text all the same.
    EXPECT_EQ(qty->GetStrType(), u"NUMBER(8,0)"_s);
    ASSERT_EQ(w->Tree()->NodesOf(qty).size(), 1);

    // The entity editor's grid takes the domain into three rows.
    TkrEntityInstance *lines = root->Entities().FindLName(u"注文明細"_s, true);
    ASSERT_TRUE(lines);
    {
        krtest::ModalSteps steps({[&](QWidget *d) {
            auto *f = qobject_cast<TfrmEntity *>(d);
            ASSERT_TRUE(f);
            TkrStringGrid *g = f->AttrGrid();
            int lineNo = 0, quantity = 0;
            // The search starts at row 1, so 0 can stand for "not found" in both variables. The
            // trailing row is left out because it is the empty one where a new attribute is
            // entered.
            for (int r = 1; r < f->Rules()->TrailingRow(); ++r) {
                if (g->Cells(acLName, r) == u"明細番号")
                    lineNo = r;
                if (g->Cells(acLName, r) == u"数量")
                    quantity = r;
            }
            ASSERT_GT(lineNo, 0);
            ASSERT_GT(quantity, 0);
            // The row number is taken once, before typing. Asking again after the first cell could
            // give a different row, as the entry may move the trailing row on, and the two names
            // would then be split.
            const int fresh = f->Rules()->TrailingRow();
            TypeCell(g, acLName, fresh, u"返品数"_s);
            TypeCell(g, acPName, fresh, u"RETURNED"_s);
            // Two stored columns and the one just typed take the same domain by its name. Each
            // must show "8,0" at once, before the window is accepted.
            for (int r : {lineNo, quantity, fresh}) {
                TypeCell(g, acDomain, r, u"数量"_s);
                EXPECT_EQ(g->Cells(acLength, r), u"8,0"_s) << r;
            }
            Click(f, "actOk");
        }});
        TreeItem(w, w->Tree()->NodesOf(lines).first(), "mnuTreeOpen");
        EXPECT_EQ(steps.Taken, 1);
    }
    // The attributes are collected before the domain is edited and read again afterwards, so the
    // length of 12 is checked on the same objects and not on a new lookup.
    QList<TkrAttribute *> users = DomainUsers(*root, qty);
    ASSERT_EQ(users.size(), 3);
    EXPECT_TRUE(HasColumn(CreateSQL(lines), u"QUANTITY"_s, u"NUMBER(8,0)"_s)) << CreateSQL(lines).toStdString();

    // The domain's length changed once: the three columns and the DDL follow.
    {
        krtest::ModalSteps steps({[&](QWidget *d) {
            auto *f = qobject_cast<TfrmDomain *>(d);
            ASSERT_TRUE(f);
            // Opening a stored domain must not mark it as changed, although filling the form sets
            // the same fields that typing does.
            EXPECT_FALSE(f->Changed());
            auto *tabs = Child<QTabWidget>(f, "pagDefine");
            // The list of users is read with its page in front, and it must name the three
            // attributes. The first page is then brought back for the length field.
            tabs->setCurrentIndex(2);
            EXPECT_EQ(Child<QTreeWidget>(f, "lstAttr")->topLevelItemCount(), 3);
            tabs->setCurrentIndex(0);
            Type(Child<QWidget>(f, "txtLength"), u"12"_s);
            Click(f, "actOk");
        }});
        TreeItem(w, w->Tree()->NodesOf(qty).first(), "mnuTreeOpen");
        EXPECT_EQ(steps.Taken, 1);
    }
    for (const TkrAttribute *a : users)
        EXPECT_EQ(a->DataLength(), 12) << a->Name().toStdString();
    // The DDL is generated anew from the entity. The entity itself was not opened again, so the 12
    // can only have come through the domain.
    const QString ddl = CreateSQL(lines);
    EXPECT_TRUE(HasColumn(ddl, u"QUANTITY"_s, u"NUMBER(12,0)"_s)) << ddl.toStdString();
    EXPECT_TRUE(HasColumn(ddl, u"RETURNED"_s, u"NUMBER(12,0)"_s)) << ddl.toStdString();
    EXPECT_TRUE(HasColumn(ddl, u"LINE_NO"_s, u"NUMBER(12,0)"_s)) << ddl.toStdString();
    EXPECT_TRUE(w->Model()->Modified());
    // The whole path must run without a message box. Any that was recorded is reported with its
    // text.
    for (const TkrMsgRequest &r : boxes.seen)
        ADD_FAILURE() << "a message: " << r.text.toStdString();
}

TEST_F(DomainScenario, TheDomainEditorRefusesAndAsksBeforeItCloses)
{
    TfrmERD *w = main->LoadFile(Copy(u"sales.zev"_s, u"refuse.zev"_s));
    ASSERT_TRUE(w);
    TkrModelInstance *root = w->Model()->Instance();
    // No separate insertion follows: constructing the domain with the model as its parent is
    // enough for it to be counted in Domains() at the end. It is made before the tree is filled.
    auto *existing = new TkrDomain(root, root->MaxID());
    existing->SetName(u"Code"_s);
    existing->SetColumnName(u"CODE"_s);
    existing->SetDataType(u"VARCHAR2"_s);
    existing->SetDataLength(10);
    w->Tree()->Branches().AllModel = true;
    w->SetTreeAll();
    krtest::MsgBoxScript answers;
    // The answers are used up in the order the messages come: the duplicate name, the missing
    // length, Cancel at the first exit, No at the second.
    answers.answers = {IDOK, IDOK, IDCANCEL, IDNO};
    krtest::ModalSteps steps({[&](QWidget *d) {
        auto *f = qobject_cast<TfrmDomain *>(d);
        ASSERT_TRUE(f);
        Type(Child<QWidget>(f, "txtDomainName"), u"code"_s); // differs in case only
        Type(Child<QWidget>(f, "txtColumnName"), u"CODE2"_s);
        Child<QComboBox>(f, "cmbDataType")->setEditText(u"VARCHAR2"_s);
        Click(f, "actOk");
        EXPECT_TRUE(f->isVisible());
        // A refusal leaves the window open and puts the focus on the field at fault. The name is
        // at fault here, since "code" and "Code" count as the same name.
        EXPECT_EQ(f->focusWidget(), Child<QWidget>(f, "txtDomainName"));
        Type(Child<QWidget>(f, "txtDomainName"), u"コード2"_s);
        // The name is free by now, and the column name and type are still filled in, so the empty
        // length is the only reason left to refuse.
        Child<QLineEdit>(f, "txtLength")->clear();
        Click(f, "actOk");
        EXPECT_EQ(f->focusWidget(), Child<QWidget>(f, "txtLength"));
        Click(f, "actExit"); // Cancel keeps the window
        EXPECT_TRUE(f->isVisible());
        Click(f, "actExit"); // No closes it
    }});
    TreeItem(w, w->Tree()->Folder(tkDomains), "mnuTreeNew");
    EXPECT_EQ(steps.Taken, 1);
    // The last question appears twice because Cancel leaves the changes pending, and the second
    // exit has to ask again.
    EXPECT_EQ(answers.seen, (QStringList{u"同じドメイン名が既に存在しています。"_s, u"長さを入力して下さい。"_s,
                                         u"情報が変更されています。保存しますか？"_s,
                                         u"情報が変更されています。保存しますか？"_s}));
    // Only the domain made by the test remains: neither the refused attempts nor the exit with No
    // added one.
    EXPECT_EQ(root->Domains().Count(), 1);
}

// Filling the form does not run the name derivation: a group whose column
// name does not follow its domain name opens as stored and unchanged.
TEST_F(DomainScenario, AGroupOpensWithItsStoredPresetNames)
{
    // Turns on the derivation that SetUp switched off. With it off, the test could not tell a form
    // that fills quietly from one that derives names.
    gOption.LNameSync = nsAlSync;
    TfrmERD *w = main->LoadFile(Copy(u"definitions.zev"_s, u"groups.zev"_s));
    ASSERT_TRUE(w);
    TkrModelInstance *root = w->Model()->Instance();
    w->Tree()->Branches().AllModel = true;
    w->SetTreeAll();
    TkrDomainGroup *amount = root->DomainGroups().FindGName(u"金額"_s, false);
    ASSERT_TRUE(amount);
    krtest::MsgBoxScript answers;
    answers.answers = {IDNO};
    krtest::ModalSteps steps({[&](QWidget *d) {
        auto *f = qobject_cast<TfrmDomainGroup *>(d);
        ASSERT_TRUE(f);
        EXPECT_EQ(Child<QLineEdit>(f, "txtDomainName")->text(), u"金額"_s);
        EXPECT_EQ(Child<QLineEdit>(f, "txtColumnName")->text(), u"AMOUNT"_s);
        EXPECT_EQ(Child<QLineEdit>(f, "txtLength")->text(), u"12"_s);
        // This has to be checked before the typing below, which changes the form on purpose.
        EXPECT_FALSE(f->Changed());
        // Typing follows the option: the column name takes the domain name.
        Type(Child<QWidget>(f, "txtDomainName"), u"額x"_s);
        // Two options act together: the derivation copies the domain name, and the upper-case rule
        // for column names turns "額x" into "額X".
        EXPECT_EQ(Child<QLineEdit>(f, "txtColumnName")->text(), u"額X"_s);
        EXPECT_TRUE(f->Changed());
        Click(f, "actExit");
    }});
    TreeItem(w, w->Tree()->NodesOf(amount).first(), "mnuTreeOpen");
    EXPECT_EQ(steps.Taken, 1);
    EXPECT_EQ(answers.seen, QStringList{u"情報が変更されています。保存しますか？"_s});
    // The exit was answered with No, so the derived "額X" is dropped and the stored name stays. The
    // model must not count as modified either.
    EXPECT_EQ(amount->ColumnName(), u"AMOUNT"_s);
    EXPECT_FALSE(w->Model()->Modified());
}

// The target's name length limits what is typed; a stored name longer than
// that opens whole and is saved back unchanged.
TEST_F(DomainScenario, AStoredNameLongerThanTheTargetsLimitOpensWhole)
{
    TfrmERD *w = main->LoadFile(Copy(u"sales.zev"_s, u"longnames.zev"_s));
    ASSERT_TRUE(w);
    TkrModelInstance *root = w->Model()->Instance();
    const int limit = root->GetPNameSize();
    ASSERT_GT(limit, 0);
    // Ten characters over the limit, whatever the limit is: with a limit of 30 the name would have
    // 40. For the logical name the size is raised to at least 1 first, so a size of 0 still gives
    // a text of 11 characters.
    const QString longName = QString(limit + 10, u'N');
    const QString longLogical = QString(std::max(root->GetLNameSize(), 1) + 10, u'名');
    auto *domain = new TkrDomain(root, root->MaxID());
    domain->SetName(longLogical);
    domain->SetColumnName(longName);
    domain->SetDataType(u"CHAR"_s);
    domain->SetDataLength(1);
    w->Tree()->Branches().AllModel = true;
    w->SetTreeAll();
    krtest::MsgBoxScript answers;
    krtest::ModalSteps steps({[&](QWidget *d) {
        auto *f = qobject_cast<TfrmDomain *>(d);
        ASSERT_TRUE(f);
        EXPECT_EQ(Child<QLineEdit>(f, "txtColumnName")->text(), longName);
        EXPECT_EQ(Child<QLineEdit>(f, "txtDomainName")->text(), longLogical);
        EXPECT_FALSE(f->Changed());
        // Typed anew, the name takes the limit.
        auto *column = Child<QLineEdit>(f, "txtColumnName");
        column->setFocus();
        column->selectAll();
        // The stored long name is removed with a key stroke first, as a user would do. The text
        // committed next is five characters over the limit and must be cut to exactly the limit.
        QTest::keyClick(column, Qt::Key_Delete);
        Type(Child<QWidget>(f, "txtColumnName"), QString(limit + 5, u'T'));
        EXPECT_EQ(Child<QLineEdit>(f, "txtColumnName")->text().size(), limit);
        Click(f, "actExit");
    }});
    answers.answers = {IDNO};
    TreeItem(w, w->Tree()->NodesOf(domain).first(), "mnuTreeOpen");
    EXPECT_EQ(steps.Taken, 1);
    // Leaving with No must keep both names at full length, even though the field was limited while
    // the window was open.
    EXPECT_EQ(domain->ColumnName(), longName);
    EXPECT_EQ(domain->Name(), longLogical);
}

TEST_F(DomainScenario, TwoDBMappingsFromTheTreeOfAMultiDatabaseModel)
{
    const QString family = krtest::registerNotoSansCjk();
    ASSERT_FALSE(family.isEmpty());
    QApplication::setFont(QFont(family, 9));
    TfrmERD *w = main->LoadFile(Copy(u"sqlserver.zev"_s, u"multi.zev"_s));
    ASSERT_TRUE(w);
    TkrModelInstance *root = w->Model()->Instance();
    // The option is set before the tree is filled, and the assertion below makes sure that the
    // mappings folder is there. The steps that follow start from that folder.
    root->DBOption.DBMulti = true;
    w->Tree()->Branches().AllModel = true;
    w->SetTreeAll();
    ASSERT_TRUE(w->Tree()->Folder(tkDBMappings));

    struct Mapping
    {
        QString name, database;
        int colour; // entry of the colour list
    } mappings[] = {{u"販売"_s, u"SALES"_s, 4}, {u"会計"_s, u"ACCOUNTING"_s, 9}};
    QList<TColor> colours;
    for (const Mapping &m : mappings) {
        krtest::ModalSteps steps({[&](QWidget *d) {
            auto *f = qobject_cast<TfrmDBMapping *>(d);
            ASSERT_TRUE(f);
            // OK is disabled while the window is still empty and becomes usable after the entries
            // below; Click fails otherwise.
            EXPECT_FALSE(f->findChild<QAction *>(u"actOk"_s)->isEnabled());
            Type(Child<QWidget>(f, "txtDBMappingName"), m.name);
            auto *colour = Child<TkrColorCombo>(f, "cmbBackColor");
            colour->Combo()->setCurrentIndex(m.colour);
            // The colour is read while the window exists, and kept in the order of creation to be
            // compared with the stored mappings later.
            colours << colour->Color();
            Type(Child<QWidget>(f, "txtDB"), m.database);
            if (m.database == u"SALES")
                Picture(f, u"dbmapping"_s, u"DBマッピング名称 背景色 データベース"_s);
            Click(f, "actOk");
        }});
        TreeItem(w, w->Tree()->Folder(tkDBMappings), "mnuTreeNew");
        EXPECT_EQ(steps.Taken, 1);
    }
    ASSERT_EQ(root->DBMappings().Count(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(root->DBMappings()[i]->Name(), mappings[i].name);
        EXPECT_EQ(root->DBMappings()[i]->Database(), mappings[i].database);
        EXPECT_EQ(root->DBMappings()[i]->BackColor(), colours[i]);
        EXPECT_EQ(w->Tree()->NodesOf(root->DBMappings()[i]).size(), 1);
    }
    EXPECT_NE(colours[0], colours[1]);

    // A third of a taken name in another case is refused.
    krtest::MsgBoxScript answers;
    // OK closes the message about the taken name. No answers the question at the exit, which comes
    // because the typed name is still unsaved.
    answers.answers = {IDOK, IDNO};
    {
        krtest::ModalSteps steps({[&](QWidget *d) {
            Type(Child<QWidget>(d, "txtDBMappingName"), u"販売"_s);
            Click(d, "actOk");
            EXPECT_TRUE(d->isVisible());
            Click(d, "actExit");
        }});
        TreeItem(w, w->Tree()->Folder(tkDBMappings), "mnuTreeNew");
    }
    EXPECT_EQ(answers.seen, (QStringList{u"DBマッピング名称'販売'はすでに使用されています。"_s,
                                         u"情報が変更されています。保存しますか？"_s}));
    EXPECT_EQ(root->DBMappings().Count(), 2);

    // The picker: "(未設定)" first, then the mappings with their colours.
    TkrDBMapping *chosen = root->DBMappings()[0];
    {
        krtest::ModalSteps steps({[&](QWidget *d) {
            auto *f = qobject_cast<TfrmDBMapDlg *>(d);
            ASSERT_TRUE(f);
            TkrComboBoxTC *c = f->Combo();
            ASSERT_EQ(c->count(), 3);
            EXPECT_EQ(c->itemText(0), u"(未設定)"_s);
            // The picker starts on the unset entry even though the variable handed to it already
            // holds the first mapping.
            EXPECT_EQ(c->currentIndex(), 0);
            EXPECT_FALSE(c->ItemSwatch(0).has_value());
            EXPECT_TRUE(c->ItemSwatch(2).has_value());
            // Entry 0 is the unset one, so entry 2 is the second mapping, index 1 in the model.
            c->setCurrentIndex(2);
            Picture(f, u"dbmapdlg"_s, u"DBマッピング 変更 キャンセル"_s);
            Child<QWidget>(f, "btnOK")->setFocus();
            QTest::keyClick(Child<QWidget>(f, "btnOK"), Qt::Key_Space);
        }});
        // ShowWindow reports through both its result and its second argument: true with the
        // variable changed after OK, false with the variable untouched after a cancel, as the next
        // block checks.
        EXPECT_TRUE(TfrmDBMapDlg::ShowWindow(w, chosen));
        EXPECT_EQ(steps.Taken, 1);
    }
    EXPECT_EQ(chosen, root->DBMappings()[1]);
    {
        krtest::ModalSteps steps({[&](QWidget *d) { Child<QWidget>(d, "btnCancel")->setFocus(); qobject_cast<QDialog *>(d)->reject(); }});
        EXPECT_FALSE(TfrmDBMapDlg::ShowWindow(w, chosen));
    }
    EXPECT_EQ(chosen, root->DBMappings()[1]);

    // Deleting a mapping clears its users.
    TkrEntityInstance *e = root->Entities()[0];
    // The entity refers to the mapping by its ID, not by a pointer. Deleting the mapping has to
    // set this ID back to 0, which means no mapping.
    e->SetDBMappingID(root->DBMappings()[1]->ID());
    answers.answers = {IDYES};
    // The same script object is used again, so the messages seen earlier are cleared; the
    // comparison below expects the delete question alone.
    answers.seen.clear();
    {
        krtest::ModalSteps steps({[&](QWidget *d) { Click(d, "actDelete"); }});
        TreeItem(w, w->Tree()->NodesOf(root->DBMappings()[1]).first(), "mnuTreeOpen");
    }
    EXPECT_EQ(answers.seen, QStringList{u"このDBマッピングを削除しますか？"_s});
    EXPECT_EQ(root->DBMappings().Count(), 1);
    EXPECT_EQ(e->DBMappingID(), 0);
}

TEST_F(DomainScenario, TwoEntitiesMovedToAMappingShowItsColourOnTheDiagram)
{
    TfrmERD *w = main->LoadFile(Copy(u"diagram_pages.zev"_s, u"multi.zev"_s));
    ASSERT_TRUE(w);
    TkrModelInstance *root = w->Model()->Instance();
    root->DBOption.DBType = dtSQLServer;
    root->DBOption.DBMulti = true;
    // The actions are updated after both database options are set. A disabled action would do
    // nothing when triggered, the list would not open, and "shown" would stay false.
    main->UpdateActions();

    // Two mappings made with 追加 of the DB-mapping list.
    const struct
    {
        QString name, database;
        QString colour; // entry of the colour list, one the diagram does not use
    } mappings[] = {{u"販売"_s, u"SALES"_s, u"水色"_s}, {u"会計"_s, u"ACCOUNTING"_s, u"赤紫"_s}};
    QList<TColor> colours;
    bool shown = false;
    // The hook is static and its lambda refers to local variables of this test. It is therefore
    // cleared as soon as the triggered action returns, and the flag shows that it really ran.
    TfrmListFrame::OnShown = [&](TfrmListFrame *f) {
        shown = true;
        for (const auto &m : mappings) {
            krtest::ModalSteps steps({[&](QWidget *d) {
                ASSERT_TRUE(qobject_cast<TfrmDBMapping *>(d));
                Type(Child<QWidget>(d, "txtDBMappingName"), m.name);
                auto *colour = Child<TkrColorCombo>(d, "cmbBackColor");
                colour->Combo()->setCurrentIndex(colour->Combo()->findText(m.colour));
                colours << colour->Color();
                Type(Child<QWidget>(d, "txtDB"), m.database);
                Click(d, "actOk");
            }});
            Click(f, "actAdd");
            EXPECT_EQ(steps.Taken, 1);
        }
        EXPECT_EQ(f->Rows()->Count(), 2);
        // The list is modal, so it must be closed here for the trigger below to return.
        f->reject();
    };
    main->Action(u"actModelDBMapping"_s)->trigger();
    TfrmListFrame::OnShown = nullptr;
    ASSERT_TRUE(shown);
    ASSERT_EQ(root->DBMappings().Count(), 2);
    TkrDBMapping *accounting = root->DBMappings()[1];
    ASSERT_EQ(accounting->Name(), u"会計"_s);
    // value() gives a default colour if fewer than two were collected, where indexing would run
    // past the end of the list.
    const QColor colour = ColorToQColor(colours.value(1));

    // Two boxes of the first page (shown at 100 %), and one left as it was.
    w->Pages()->setCurrentIndex(0);
    TkrModelViewWidget *canvas = w->ActiveCanvas();
    ASSERT_TRUE(canvas);
    const QList<TkrEntity *> boxes = canvas->Page()->Entities().Items();
    ASSERT_GE(boxes.size(), 3);
    TkrEntity *moved[] = {boxes.at(0), boxes.at(1)};
    auto area = [](const TkrEntity *b) { return QRect(b->Left(), b->Top(), b->Width(), b->Height()); };
    // One clear of the two (their titles may reach a neighbour's rectangle).
    TkrEntity *kept = nullptr;
    // The margin of 40 on each side keeps clear of the moved boxes. A box with left 100 and width
    // 80 blocks x from 60 to 219. The first box that meets neither enlarged rectangle is taken.
    for (TkrEntity *b : boxes)
        if (b != moved[0] && b != moved[1] && !area(b).intersects(area(moved[0]).adjusted(-40, -40, 40, 40)) &&
            !area(b).intersects(area(moved[1]).adjusted(-40, -40, 40, 40))) {
            kept = b;
            break;
        }
    ASSERT_TRUE(kept);
    // Pixels of the colour inside a box, as the canvas draws it now.
    auto inkOf = [&](TkrEntity *box) {
        canvas->ScrollInView(box);
        QApplication::processEvents();
        const QImage img = canvas->viewport()->grab().toImage();
        // Box positions are in page coordinates and the picture starts at the scrolled view: a
        // left of 500 with the view at 400 lies at pixel 100. The loops stay inside the picture,
        // as a box may be only partly in view.
        const QRect r = area(box).translated(-canvas->ViewLeft(), -canvas->ViewTop());
        int n = 0;
        for (int y = std::max(0, r.top()); y <= std::min(img.height() - 1, r.bottom()); ++y)
            for (int x = std::max(0, r.left()); x <= std::min(img.width() - 1, r.right()); ++x)
                n += img.pixelColor(x, y) == colour;
        return n;
    };
    // The baseline: none of the three boxes contains the colour yet, so pixels counted after the
    // move must come from the mapping.
    for (TkrEntity *b : {moved[0], moved[1], kept})
        EXPECT_EQ(inkOf(b), 0) << b->Instance()->Name().toStdString();

    // The entity list moves the two with the picker.
    shown = false;
    TfrmEntityList::OnShown = [&](TfrmEntityList *f) {
        shown = true;
        QTreeView *v = f->List();
        // A Ctrl-click toggles a row. A row already selected would be switched off or counted as
        // well, so the selection is emptied first.
        v->selectionModel()->clearSelection();
        for (TkrEntity *b : moved) {
            const QModelIndex i = f->Rows()->index(f->Rows()->RowOf(b->Instance()), 0);
            // The row is scrolled into view before its rectangle is asked for, because the click
            // needs a position inside the viewport.
            v->scrollTo(i);
            QTest::mouseClick(v->viewport(), Qt::LeftButton, Qt::ControlModifier, v->visualRect(i).center());
        }
        EXPECT_EQ(f->SelectedCount(), 2);
        krtest::ModalSteps steps({[&](QWidget *d) {
            auto *picker = qobject_cast<TfrmDBMapDlg *>(d);
            ASSERT_TRUE(picker);
            ASSERT_EQ(picker->Combo()->count(), 3);
            picker->Combo()->setCurrentIndex(2);
            Child<QWidget>(d, "btnOK")->setFocus();
            QTest::keyClick(Child<QWidget>(d, "btnOK"), Qt::Key_Space);
        }});
        Click(f, "actChangeDBMapping");
        EXPECT_EQ(steps.Taken, 1);
        for (TkrEntity *b : moved)
            EXPECT_EQ(f->Rows()->Text(f->Rows()->RowOf(b->Instance()), f->EntityRows()->ColDBMapping()),
                      u"会計"_s);
        f->reject();
    };
    main->Action(u"actModelEntity"_s)->trigger();
    TfrmEntityList::OnShown = nullptr;
    ASSERT_TRUE(shown);
    for (TkrEntity *b : moved) {
        EXPECT_EQ(b->Instance()->DBMappingID(), accounting->ID());
        // The count scrolls to each box and grabs the canvas again, so this checks the redrawn
        // diagram and not only the stored ID. The threshold asks for an area of colour, not a few
        // stray pixels.
        EXPECT_GT(inkOf(b), 20) << b->Instance()->Name().toStdString();
    }
    // The box left out of the selection is the control: it keeps ID 0 and shows none of the
    // colour.
    EXPECT_EQ(kept->Instance()->DBMappingID(), 0);
    EXPECT_EQ(inkOf(kept), 0);
}

} // namespace
