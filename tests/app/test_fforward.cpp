// The forward-engineering windows as a user works them: the setup's list,
// sort, preview and saves on a real model file, the run window with its
// close question, validation and bulk rename, and a picture of each window.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QTreeWidget>

#include "winparts/dboptionframe.h"
#include "app/ferd.h"
#include "app/fforwardsetup.h"
#include "app/fmain.h"
#include "app/fmodelvalidation.h"
#include "app/forwardgui.h"
#include "app/frename.h"
#include "app/fsqlexec.h"
#include "app/fsqlpreview.h"
#include "common/kroption.h"
#include "comparegui/fdbcompare.h"
#include "comparegui/fdbcompsetup.h"
#include "controls/krcomctrls.h"
#include "controls/krgrid.h"
#include "controls/krhhelp.h"
#include "controls/krmemo.h"
#include "controls/krstdctl.h"
#include "diagram/model.h"
#include "diagram/modelview.h"
#include "editors/fentity.h"
#include "editors/fseldomain.h"
#include "editors/findex.h"
#include "editors/fmodel.h"
#include "editors/frelation.h"
#include "editors/fview.h"
#include "forward/forwardconnect.h"
#include "forward/forwardscript.h"
#include "forward/scriptrunner.h"
#include "model/attribute.h"
#include "model/dbmapping.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "model/relationship.h"
#include "model/source.h"
#include "model/trigger.h"
#include "model/view.h"
#include "platform/abort.h"
#include "support/cjkcheck.h"
#include "support/msgboxrecorder.h"
#include "apptestutil.h"

using namespace Qt::StringLiterals;

namespace {

// Takes the place of a database connection in the run window tests: it writes down each statement
// instead of sending it, so a test can check what was run and in which order.
struct FakeExec : TkrStatementExecutor
{
    // Not owned. The list lives in the test, because the executor itself is handed over as a
    // unique_ptr and the log must still be readable once that is gone.
    QStringList *executed;
    std::function<void()> onExec;
    explicit FakeExec(QStringList *log) : executed(log) {}
    void Exec(const QString &sql) override
    {
        *executed << sql;
        // Called after the statement is logged, so a callback that looks at the log's size already
        // counts the statement now running: during the second one the size is 2.
        if (onExec)
            onExec();
    }
};

// Loads the sales sample into a main window for each test and replaces the file dialog with a
// queue of answers. The hooks it and the tests set are global, so TearDown has to clear them.
// Tests change the model through Root() and then open the window under test on the same diagram
// window.
class ForwardWindows : public krtest::MainWindowFixture
{
protected:
    void SetUp() override
    {
        // Must come first: the temporary folder and the main window used below belong to the base
        // fixture.
        MainWindowFixture::SetUp();
        // The trailing slash matters, as the tests build paths by appending a bare file name to
        // this folder.
        gOption.ScriptFolder = dir.path() + u"/scripts/"_s;
        QDir().mkpath(gOption.ScriptFolder);
        gOption.Encoding = 2; // UTF-8
        window = main->LoadFile(Copy(u"sales.zev"_s, u"sales.zev"_s));
        ASSERT_NE(window, nullptr);
        // Each request for a file name is logged in asked and answered from the front of answers.
        // With the queue empty it returns an empty string. A test that saves several files must
        // queue the names in the order the window asks for them.
        gForwardSaveDialog = [this](QWidget *, const QString &proposed) {
            asked << proposed;
            return answers.isEmpty() ? QString() : answers.takeFirst();
        };
    }
    void TearDown() override
    {
        // These hooks outlive the test object while their lambdas capture this or locals of a test
        // body. Left set, the next caller would reach into dead objects.
        gForwardSaveDialog = nullptr;
        SetForwardLogonHook({});
        TfrmSQLExec::ExecutorFor = nullptr;
        MainWindowFixture::TearDown();
    }
    // The live instance behind the diagram window, not a copy: what a test changes here is what a
    // window opened on that diagram reads.
    TkrModelInstance &Root() const { return *window->Model()->Instance(); }
    // Validation of object name lengths alone.
    static TkrValidationOptions NameLengthOnly()
    {
        TkrValidationOptions o;
        o.SetSchema = o.DataType = o.DefaultDate = o.Null = o.DataTypeLen = o.CharSetDataType = o.DataLength = false;
        // Oracle took names of up to 30 bytes before 12.2 and 128 bytes since. With this off, the
        // 44-character names built by the tests count as too long.
        o.Oracle12cR2 = false;
        o.ObjNameLen = true;
        return o;
    }
    static QPushButton *Button(QWidget *w, const char *name)
    {
        auto *b = w->findChild<QPushButton *>(QString::fromLatin1(name));
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and so cannot
        // stand in a function that returns a pointer.
        EXPECT_NE(b, nullptr) << name;
        return b;
    }
    static void Click(QWidget *w, const char *name) { QTest::mouseClick(Button(w, name), Qt::LeftButton); }
    // CREATE TABLE names in script order.
    static QStringList CreatedTables(const QString &text)
    {
        QStringList out;
        // The name ends at the first character that is not a capital, an underscore or a quote,
        // and the quotes are then removed: CREATE TABLE "ORDERS" ( gives ORDERS. A name with
        // digits or small letters would be cut short, so this fits only names like those of the
        // sample.
        static const QRegularExpression re(u"CREATE TABLE ([A-Z_\"]+)"_s);
        for (auto it = re.globalMatch(text); it.hasNext();)
            out << it.next().captured(1).remove(u'"');
        return out;
    }
    static QByteArray Read(const QString &path)
    {
        QFile f(path);
        // A file that cannot be opened reads as empty, just like an empty file. Callers that
        // depend on the content check for emptiness first.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    TfrmERD *window = nullptr;
    // asked holds the names the save dialog proposed, oldest first; answers holds the paths still
    // to be returned to it.
    QStringList asked, answers;
};

// The list as the user left it is the reference here. The ticked tables are read from it after
// sorting, and the preview, the single file and the separate table file must each create exactly
// those tables in exactly that order.
TEST_F(ForwardWindows, SetupSortsPreviewsAndSavesAsTheListShows)
{
    TfrmForwardSetup form(window);
    form.show();
    TkrListView *list = form.List();
    ASSERT_GE(list->topLevelItemCount(), 5);
    // Untick two tables, then sort by the table name, descending.
    QStringList unticked;
    // Unticked before the sort, so the test also shows that a tick stays with its object when the
    // rows move.
    for (int i = 0; i < 2; ++i) {
        list->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
        unticked << list->topLevelItem(i)->text(1);
    }
    list->header()->setSectionsClickable(true);
    // Five pixels right of the section's left edge, to land inside the header of column 1, which
    // holds the table name.
    const int pos = list->header()->sectionViewportPosition(1) + 5;
    // The first click sorts ascending and the second turns the order round.
    QTest::mouseClick(list->header()->viewport(), Qt::LeftButton, {}, QPoint(pos, 5));
    QTest::mouseClick(list->header()->viewport(), Qt::LeftButton, {}, QPoint(pos, 5));
    QStringList expected;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = list->topLevelItem(i);
        // The list also holds views, which have no CREATE TABLE, so only ticked rows of the entity
        // kind are expected in the script.
        if (item->checkState(0) == Qt::Checked && item->text(3) == u"エンティティ"_s)
            expected << item->text(1);
    }
    QStringList sorted = expected;
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    // Fatal on purpose: if the header clicks had not sorted the list, the order checks below would
    // only compare one unsorted order with another.
    ASSERT_EQ(expected, sorted) << "the list sorted by テーブル名";

    // The preview shows the script in that order; cancelling runs nothing.
    // The views without a SELECT are named before it.
    const qsizetype boxesBefore = boxes.seen.size();
    QString previewed;
    // The steps have to be in place before the click: the preview is modal, and Click does not
    // return until a step has closed it.
    krtest::ModalSteps steps({[&](QWidget *d) {
        auto *p = qobject_cast<TfrmSQLPreview *>(d);
        ASSERT_NE(p, nullptr);
        previewed = p->Memo()->text();
        EXPECT_TRUE(p->Memo()->isReadOnly());
        Click(p, "btnCancel");
    }});
    Click(&form, "btnPreview");
    ASSERT_EQ(boxes.seen.size(), boxesBefore + 1);
    EXPECT_TRUE(boxes.seen.last().text.startsWith(u"SELECT 文がないため、次のビュー 2 件"_s));
    EXPECT_EQ(CreatedTables(previewed), expected);
    // The line break after the name makes this a match on the whole name. Without it an unticked
    // ORDERS would also be found in CREATE TABLE ORDERS_OLD.
    for (const QString &t : unticked)
        EXPECT_FALSE(previewed.contains(u"CREATE TABLE "_s + t + u'\n')) << t.toStdString();

    // One file: UTF-8 without byte-order mark, CR LF after every line.
    const QString one = gOption.ScriptFolder + u"one.sql"_s;
    answers = {one};
    Click(&form, "btnSave");
    EXPECT_EQ(asked, QStringList{u"forward.sql"_s});
    const QByteArray bytes = Read(one);
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    // Equal counts mean that no line feed stands without a carriage return before it.
    EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n"));
    EXPECT_EQ(CreatedTables(QString::fromUtf8(bytes)), expected);
    // The two views without a SELECT are left out, in the list's order, and
    // the message says so.
    const QString leftOut = ForwardLeftOutText({u"V_LARGE_CUSTOMER"_s, u"V_CUSTOMER_ORDERS"_s});
    EXPECT_EQ(boxes.seen.last().text, ScriptSavedText() + u"\n"_s + leftOut);
    // The flags carry the button set as well, so the icon bits are masked out before comparing.
    EXPECT_EQ(boxes.seen.last().flags & MB_ICONMASK, MB_ICONWARNING);
    EXPECT_FALSE(QString::fromUtf8(bytes).contains(u"V_LARGE_CUSTOMER"_s));

    // Five files: only the kinds with text are offered.
    form.findChild<QCheckBox *>(u"chkSQLOutPut"_s)->setChecked(true);
    asked.clear();
    const QString table = gOption.ScriptFolder + u"t.sql"_s, view = gOption.ScriptFolder + u"v.sql"_s;
    answers = {table, view};
    Click(&form, "btnSave");
    QStringList offered;
    offered << u"forward_table.sql"_s;
    if (!Root().Views().IsEmpty())
        offered << u"forward_view.sql"_s;
    EXPECT_EQ(asked, offered);
    EXPECT_EQ(CreatedTables(QString::fromUtf8(Read(table))), expected);
    // In this mode the message is the list of left-out views alone, without the saved text that
    // comes before it for a single file.
    EXPECT_EQ(boxes.seen.last().text, leftOut);
}

// A table whose name the target cannot hold is not written: the saved
// script names it in a note and the end message counts it, as a warning.
TEST_F(ForwardWindows, SavingNamesATableWhoseNameTheTargetCannotHold)
{
    TkrEntityInstance *e = Root().Entities()[0];
    // 200 characters are beyond even the 128 bytes of newer Oracle releases, so the name is
    // refused whichever limit applies.
    const QString name = QString(200, u'X');
    e->SetPhysicalName(name);
    // Taken from the same function whose text must turn up in the script and in the message, so
    // the test does not repeat the wording. It is asked for after the rename, since the reason
    // depends on the new name.
    const QString why = UnholdableTableReason(e);
    // An empty reason would make the search for it in the message below match almost anything.
    ASSERT_FALSE(why.isEmpty());
    TfrmForwardSetup form(window);
    form.show();
    const QString one = gOption.ScriptFolder + u"refused.sql"_s;
    answers = {one};
    Click(&form, "btnSave");
    const QString text = QString::fromUtf8(Read(one));
    ASSERT_FALSE(text.isEmpty());
    EXPECT_FALSE(text.contains(u"CREATE TABLE "_s + name)) << "never written cut or broken";
    EXPECT_TRUE(text.contains(u"-- "_s + why + u"。DDL を出力しません。"_s));
    const QString shown = boxes.seen.last().text;
    EXPECT_TRUE(shown.startsWith(ScriptSavedText() + u"\n"_s)) << shown.toStdString();
    EXPECT_TRUE(shown.contains(u"データベースが持てない名前があるため、次のオブジェクト "_s)) << shown.toStdString();
    EXPECT_TRUE(shown.contains(u'\n' + why)) << shown.toStdString();
    EXPECT_EQ(boxes.seen.last().flags & MB_ICONMASK, MB_ICONWARNING);
}

// Checks the drawing itself: the list is grabbed as a picture and single pixels of the mapping
// column are compared with the mapping's colour, for rows with a mapping and rows without one.
TEST_F(ForwardWindows, SetupShowsTheMappingColourInMultiDatabaseModels)
{
    // Type and multi-database flag are set before the window is built, because they decide its
    // columns: column 3 is the mapping here, where the other tests find the kind of object.
    Root().DBOption.DBType = dtSQLServer;
    Root().DBOption.DBMulti = true;
    auto *map = new TkrDBMapping(&Root(), Root().MaxID());
    map->SetName(u"SALESDB"_s);
    // A TColor keeps blue in its high byte and red in its low one. This value has only the middle
    // byte set, so it is the same green, 192, read either way.
    map->SetBackColor(0x00C000); // green
    // Only the entities get the mapping. The views stay without one and supply the rows in which
    // no square may be drawn.
    for (TkrEntityInstance *e : Root().Entities())
        e->SetDBMappingID(map->ID());
    TfrmForwardSetup form(window);
    form.resize(900, 500);
    form.show();
    TkrListView *list = form.List();
    ASSERT_EQ(list->headerItem()->text(3), u"DBマッピング"_s);
    // The highlight of a selected row would change the pixels that are compared below.
    list->clearSelection();
    // The viewport is grabbed, not the whole list, because visualRect gives positions relative to
    // the viewport.
    const QImage img = list->viewport()->grab().toImage();
    const QColor green = TColorToQColor(map->BackColor());
    const QColor text = list->palette().color(QPalette::Text);
    int mapped = 0, unmapped = 0;
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        const QRect cell = list->visualRect(list->model()->index(row, 3));
        // Rows scrolled out of the picture have no pixels to read, so the loop ends at the first
        // one that does not fit completely.
        if (!cell.isValid() || cell.bottom() >= img.height())
            break;
        const int y = cell.center().y();
        // Ten pixels from the cell's left edge lies inside the colour square; four pixels, read
        // further down, lies on its frame.
        const QColor inside = img.pixelColor(cell.left() + 10, y);
        if (list->topLevelItem(row)->text(3) == u"SALESDB"_s) {
            ++mapped;
            EXPECT_EQ(inside, green) << row;
            EXPECT_EQ(img.pixelColor(cell.left() + 4, y), text) << "framed in the text colour, row " << row;
        } else {
            ++unmapped;
            EXPECT_NE(inside, green) << "no square without a mapping, row " << row;
        }
    }
    // The loop may end early, so this makes sure that it compared at least one mapped row.
    EXPECT_GT(mapped, 0);
    if (!Root().Views().IsEmpty())
        EXPECT_GT(unmapped, 0);
}

TEST_F(ForwardWindows, MessagesForNoRowMissingInsertFileAndUnwritableFolder)
{
    TfrmForwardSetup form(window);
    form.show();
    Click(&form, "btnClearAll");
    // From here on the messages are collected in this object, which is why the checks below read
    // script.seen and not the fixture's recorder.
    krtest::MsgBoxScript script;
    Click(&form, "btnPreview");
    Click(&form, "btnSave");
    EXPECT_EQ(script.seen, (QStringList{u"対象オブジェクトが選択されていません。"_s,
                                        u"対象オブジェクトが選択されていません。"_s}));
    // The missing selection is noticed before a file name is asked for.
    EXPECT_TRUE(asked.isEmpty());

    Click(&form, "btnSelectAll");
    form.findChild<QCheckBox *>(u"chkInsertexec"_s)->setChecked(true);
    form.findChild<QLineEdit *>(u"txtInsertexec"_s)->setText(dir.path() + u"/none.sql"_s);
    const QString out = gOption.ScriptFolder + u"x.sql"_s;
    answers = {out};
    Click(&form, "btnSave");
    EXPECT_EQ(script.seen.last(), u"Insert用ファイルが存在しません。"_s);
    // The answer was queued, yet nothing may be written when the insert file named in the options
    // is missing.
    EXPECT_FALSE(QFile::exists(out));

    // A folder that is a regular file: refused with a message, no file left.
    form.findChild<QCheckBox *>(u"chkInsertexec"_s)->setChecked(false);
    // A path below a regular file cannot be created by any user, whereas a write-protected folder
    // would not stop an administrator.
    const QString blocker = dir.path() + u"/blocker"_s;
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    answers = {blocker + u"/forward.sql"_s};
    Click(&form, "btnSave");
    EXPECT_TRUE(script.seen.last().startsWith(u"SQL文を保存できませんでした。"_s)) << script.seen.last().toStdString();
    EXPECT_FALSE(QFile::exists(blocker + u"/forward.sql"_s));
    EXPECT_EQ(Read(blocker), QByteArray());
}

// Some options do not apply to every database type. The stored values are chosen as the opposite
// of what the window shows for Symfoware, so that after SaveOptions it is clear which boxes were
// written back and which were left alone.
TEST_F(ForwardWindows, OptionsAreWrittenBackPerType)
{
    Root().DBOption.DBType = dtSymfoware;
    Root().DBOption.ShowFK = true;
    Root().DBOption.ShowExtent = false;
    TfrmForwardSetup form(window);
    auto *fk = form.findChild<QCheckBox *>(u"chkFK"_s);
    auto *extent = form.findChild<QCheckBox *>(u"chkExtent"_s);
    EXPECT_FALSE(fk->isEnabled());
    EXPECT_FALSE(fk->isChecked());
    EXPECT_TRUE(extent->isChecked());
    EXPECT_FALSE(extent->isEnabled());
    EXPECT_FALSE(form.findChild<QCheckBox *>(u"chkCreateTBS"_s)->isEnabled());
    form.SaveOptions();
    // The box was shown unticked and disabled, and that state replaces the stored true. The extent
    // box below was shown ticked, but its stored false is kept.
    EXPECT_FALSE(Root().DBOption.ShowFK);
    EXPECT_FALSE(Root().DBOption.ShowExtent); // not stored for Symfoware

    Root().DBOption.DBType = dtOracle;
    // A second window is needed for the new type, since the first was set up for Symfoware.
    TfrmForwardSetup oracle(window);
    oracle.findChild<QCheckBox *>(u"chkExtent"_s)->setChecked(true);
    oracle.findChild<QCheckBox *>(u"chkCreateTBS"_s)->setChecked(true);
    oracle.findChild<QRadioButton *>(u"rdoAttrDefine4"_s)->setChecked(true);
    oracle.SaveOptions();
    EXPECT_TRUE(Root().DBOption.ShowExtent);
    EXPECT_TRUE(Root().DBOption.CreateTBS);
    EXPECT_EQ(Root().DBOption.ColCommentType, ctNone);
}

// "セットしない" chosen in the model properties stays off in the forward
// window: no table comment in the preview, and the stored kind is kept.
// A 6 (the forward window's own "none") shows as "セットしない" in the
// properties and survives their OK.
TEST_F(ForwardWindows, NoTableCommentKeepsItsKindAcrossPropertiesAndForwardWindow)
{
    TkrEntityInstance *first = Root().Entities().GetItem(0);
    // Both the table and one column get a definition, so that each kind of comment has a text to
    // write when it is switched on.
    first->SetDefinition(u"得意先の台帳"_s);
    first->Attributes().GetItem(0)->SetDefinition(u"台帳の番号"_s);
    // Opens the model properties, optionally picks an entry, confirms with OK and returns the
    // index that was shown before the choice. A negative argument only looks and confirms, which
    // tests whether OK by itself changes the stored kind.
    auto properties = [&](int choose) {
        // No combo box reports -2 (nothing selected is -1), so a dialog that did not come up
        // cannot pass for a real index.
        int shown = -2;
        krtest::ModalSteps steps({[&](QWidget *d) {
            auto *f = qobject_cast<TfrmModel *>(d);
            ASSERT_TRUE(f);
            QComboBox *kind = f->DBFrame()->cmbEntityDefine;
            shown = kind->currentIndex();
            EXPECT_EQ(kind->currentText(), kind->itemText(shown));
            if (choose >= 0)
                kind->setCurrentIndex(choose);
            QTest::mouseClick(f->findChild<QPushButton *>(u"btnOk"_s), Qt::LeftButton);
        }});
        krtest::MsgBoxScript script;
        EXPECT_TRUE(TfrmModel::ShowWindow(window, 2));
        return shown;
    };
    // Returns the script as previewed and then cancels. Pressing the preview button also stores
    // the options the window shows, which the checks on the stored kind rely on.
    auto preview = [&](TfrmForwardSetup &form) {
        QString text;
        krtest::ModalSteps steps({[&](QWidget *d) {
            text = qobject_cast<TfrmSQLPreview *>(d)->Memo()->text();
            Click(d, "btnCancel");
        }});
        Click(&form, "btnPreview");
        return text;
    };

    // The counter-check: with definitions switched on the comment does appear, so its absence
    // further down is caused by the setting and not by a model without comments.
    Root().DBOption.TabCommentType = ctDefinition;
    {
        TfrmForwardSetup form(window);
        form.show();
        EXPECT_TRUE(preview(form).contains(u"COMMENT ON TABLE"_s)) << "the fixture has a table comment";
    }
    properties(4); // "セットしない", the last entry
    EXPECT_EQ(int(Root().DBOption.TabCommentType), 4);
    {
        TfrmForwardSetup form(window);
        form.show();
        EXPECT_TRUE(form.findChild<QRadioButton *>(u"rdoEntityDefine4"_s)->isChecked());
        const QString text = preview(form);
        EXPECT_FALSE(text.contains(u"COMMENT ON TABLE"_s)) << text.toStdString();
        // Column comments have their own setting and must not vanish together with the table
        // comments.
        EXPECT_TRUE(text.contains(u"COMMENT ON COLUMN"_s));
        EXPECT_EQ(int(Root().DBOption.TabCommentType), 4) << "the preview writes back what it shows";
    }

    Root().DBOption.TabCommentType = ctNone;
    // ctNone has no entry of its own in the properties: it is shown as index 4, and the next line
    // checks that OK does not turn it into a stored 4.
    EXPECT_EQ(properties(-1), 4);
    EXPECT_EQ(Root().DBOption.TabCommentType, ctNone);
    {
        TfrmForwardSetup form(window);
        form.show();
        EXPECT_TRUE(form.findChild<QRadioButton *>(u"rdoEntityDefine4"_s)->isChecked());
        EXPECT_FALSE(preview(form).contains(u"COMMENT ON TABLE"_s));
        EXPECT_EQ(Root().DBOption.TabCommentType, ctNone);
        // Another choice in the forward window reads the same in the properties.
        form.findChild<QRadioButton *>(u"rdoEntityDefine1"_s)->setChecked(true);
        form.SaveOptions();
    }
    EXPECT_EQ(Root().DBOption.TabCommentType, ctLogicalName);
    // Button 1 in the forward window, ctLogicalName in the model and entry 1 in the properties all
    // stand for the same choice.
    EXPECT_EQ(properties(-1), 1);
    window->Model()->SetModified(false);
}

// A script previewed for one type never runs on a connection of another.
TEST_F(ForwardWindows, PreviewedScriptIsNotRunOnAnotherTypesConnection)
{
    QStringList executed;
    // A statement that did get through would show up in this log, so an empty log proves that
    // nothing was run.
    TfrmSQLExec::ExecutorFor = [&](TkrDatabaseType) { return std::make_unique<FakeExec>(&executed); };
    // Plays a user who switches to PostgreSQL in the logon and confirms, while the script was made
    // for the model's type, Oracle.
    SetForwardLogonHook([](TkrForwardLogon &l) {
        l.DBType = dtPostgreSQL;
        return true;
    });
    TfrmForwardSetup form(window);
    form.show();
    // The preview is confirmed this time, which leads on to the logon and the type check.
    krtest::ModalSteps steps({[&](QWidget *d) { Click(d, "btnOK"); }});
    krtest::MsgBoxScript script;
    Click(&form, "btnPreview");
    EXPECT_TRUE(executed.isEmpty());
    ASSERT_FALSE(script.seen.isEmpty());
    EXPECT_EQ(script.seen.last(), u"スクリプトはORACLE用に作成されています。PostgreSQLの接続では実行できません。"_s);
    // The type picked in the logon belongs to the connection and must not alter the model.
    EXPECT_EQ(Root().DBOption.DBType, dtOracle);
    EXPECT_EQ(TfrmSQLExec::Current(), nullptr);
}

// The close request arrives from inside a running statement. The window has to ask first, and
// after a yes it lets that statement end but does not start the next one.
TEST_F(ForwardWindows, RunWindowLogsAndAsksBeforeClosingMidRun)
{
    QStringList executed;
    // The close box clicked while the second statement runs.
    TfrmSQLExec::ExecutorFor = [&](TkrDatabaseType) {
        auto e = std::make_unique<FakeExec>(&executed);
        e->onExec = [&] {
            // A makes the log size 1 and B makes it 2, so the window is closed during B and C must
            // stay out of the log.
            if (executed.size() == 2)
                TfrmSQLExec::Current()->close();
        };
        return e;
    };
    SetForwardLogonHook([](TkrForwardLogon &) { return true; });
    krtest::MsgBoxScript script;
    script.answers = {IDYES};
    TkrForwardLogon logon{dtPostgreSQL, {}, {}, {}, 0};
    // Statements and separators alternate in this list. The separators are not executed, so six
    // entries mean three statements.
    const auto r = TfrmSQLExec::ShowWindow({u"A"_s, u";"_s, u"B"_s, u";"_s, u"C"_s, u";"_s}, dtPostgreSQL, logon,
                                           main.get());
    EXPECT_EQ(r, TfrmSQLExec::Result::Aborted);
    EXPECT_EQ(executed, (QStringList{u"A"_s, u"B"_s}));
    EXPECT_EQ(script.seen, QStringList{u"処理を中断しますか？"_s});
    // The window is freed through a deferred delete. With no event loop running in the test, those
    // events have to be delivered by hand before Current() can be checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(TfrmSQLExec::Current(), nullptr);
    EXPECT_TRUE(main->gbSQLexitFlg);
}

// With stopping on errors in force, ShowWindow returns at the failing statement but leaves the
// window open. Its button then carries on with the rest, and closing it after the end needs no
// answer.
TEST_F(ForwardWindows, RunWindowStopsAtErrorContinuesAndFinishes)
{
    struct Failing : FakeExec
    {
        using FakeExec::FakeExec;
        void Exec(const QString &sql) override
        {
            // Logged before throwing, so the failing statement is in the log as well, and a second
            // attempt at it would be visible.
            FakeExec::Exec(sql);
            if (sql == u"BAD"_s)
                throw EkrError(u"bad statement"_s);
        }
    };
    QStringList executed;
    TfrmSQLExec::ExecutorFor = [&](TkrDatabaseType) { return std::make_unique<Failing>(&executed); };
    SetForwardLogonHook([](TkrForwardLogon &) { return true; });
    TkrForwardLogon logon{dtMySQL, {}, {}, {}, 0};
    const auto r = TfrmSQLExec::ShowWindow({u"A"_s, u";"_s, u"BAD"_s, u";"_s, u"C"_s, u";"_s}, dtMySQL, logon,
                                           main.get());
    EXPECT_EQ(r, TfrmSQLExec::Result::Stopped);
    TfrmSQLExec *w = TfrmSQLExec::Current();
    ASSERT_NE(w, nullptr);
    QPushButton *cont = Button(w, "btnOK");
    EXPECT_TRUE(cont->isEnabled());
    QTest::mouseClick(cont, Qt::LeftButton);
    // BAD appears once: continuing resumes with the statement after the failed one and does not
    // repeat it.
    EXPECT_EQ(executed, (QStringList{u"A"_s, u"BAD"_s, u"C"_s}));
    EXPECT_TRUE(w->Log()->text().contains(u"エラー: 1 件"_s));
    // The cancel button changes its caption once there is nothing left to interrupt.
    EXPECT_EQ(Button(w, "btnCancel")->text(), u"終了"_s);
    const QImage img = w->grab().toImage();
    ASSERT_TRUE(img.save(QCoreApplication::applicationDirPath() + u"/krerano-sqlexec.png"_s));
    EXPECT_TRUE(krtest::drawnInJapaneseFont(u"エラー発生時に処理を中断する"_s, w->font()));
    // Closing after the end asks nothing.
    krtest::MsgBoxScript script;
    w->close();
    EXPECT_TRUE(script.seen.isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(TfrmSQLExec::Current(), nullptr);
}

// Goes through the validation window in order: no check ticked, rows for missing schemas, a jump
// from a view row to its editor, and finally a model with nothing to report.
TEST_F(ForwardWindows, ValidationMessagesRowsAndDetails)
{
    TfrmModelValidation form(window);
    form.show();
    TkrValidationOptions none;
    none.SetSchema = none.DataType = none.DefaultDate = none.ObjNameLen = none.Null = none.DataTypeLen =
        none.CharSetDataType = none.DataLength = false;
    form.SetOptions(none);
    krtest::MsgBoxScript script;
    Click(&form, "btnOk");
    EXPECT_EQ(script.seen, QStringList{u"検証内容が一つもチェックされていません。"_s});
    TkrValidationOptions schema = none;
    schema.SetSchema = true;
    form.SetOptions(schema);
    Click(&form, "btnOk");
    ASSERT_GT(form.List()->topLevelItemCount(), 0);
    EXPECT_EQ(form.List()->topLevelItem(0)->text(3), u"スキーマ設定"_s);
    EXPECT_TRUE(Button(&form, "btnObject")->isEnabled());
    // Every picture a row can carry has its place in the editor table.
    for (int image : {kValImageRelation, kValImageEntity, kValImageView, kValImageIndex, kValImageColumn,
                      kValImageProcedure, kValImageFunction, kValImageTrigger})
        EXPECT_NE(ValidationEditorFor(image), nullptr) << image;
    // A view row opens the view editor on its view.
    int viewRow = -1;
    // Rows() and the list share their numbering, so an index found in one can be used to pick the
    // item in the other.
    for (int i = 0; i < form.Rows().size() && viewRow < 0; ++i)
        if (form.Rows()[i].Image == kValImageView)
            viewRow = i;
    ASSERT_GE(viewRow, 0);
    form.List()->setCurrentItem(form.List()->topLevelItem(viewRow));
    TkrViewInstance *openedView = nullptr;
    // Set before the click, because the editor is modal: Click returns only after the hook has
    // hidden it. It is cleared right afterwards, since the lambda refers to locals of this test.
    TfrmView::OnShown = [&](TfrmView *f) {
        openedView = f->Instance();
        f->hide(); // ends the modal loop
    };
    Click(&form, "btnObject");
    TfrmView::OnShown = nullptr;
    EXPECT_EQ(openedView, form.Rows()[viewRow].Object.Get());
    const QImage img = form.grab().toImage();
    ASSERT_TRUE(img.save(QCoreApplication::applicationDirPath() + u"/krerano-modelvalidation.png"_s));
    EXPECT_TRUE(krtest::drawnInJapaneseFont(u"検証結果"_s, form.List()->font()));

    // The sample's two views without a SELECT are flagged whatever is ticked.
    QStringList noSelect;
    // Only the schema check is ticked at this point, yet rows of this other check must be present.
    for (const TkrValidationRow &row : form.Rows())
        if (row.Check == u"SELECT 文"_s)
            noSelect << row.Caption;
    EXPECT_EQ(noSelect, (QStringList{u"V_CUSTOMER_ORDERS"_s, u"V_LARGE_CUSTOMER"_s}));

    // Everything with a schema and a SELECT: nothing found.
    for (TkrEntityInstance *e : Root().Entities())
        e->SetSchema(u"S"_s);
    // Views that already have a SELECT keep it; only the empty ones get a minimal statement, as an
    // empty one would be reported again.
    for (TkrViewInstance *v : Root().Views()) {
        v->SetSchema(u"S"_s);
        if (v->DDL().isEmpty())
            v->SetDDL(u"SELECT 1 FROM DUAL"_s);
    }
    for (TkrSource *s : Root().Sources())
        s->SetSchema(u"S"_s);
    Click(&form, "btnOk");
    EXPECT_EQ(script.seen.last(), u"抽出事項はありませんでした。"_s);
    EXPECT_FALSE(Button(&form, "btnObject")->isEnabled());
}

// Runs the bulk rename from the forward setup window and checks that the model, the open list and
// the stored rename options all follow.
TEST_F(ForwardWindows, RenameFromTheSetupRefillsTheList)
{
    TfrmForwardSetup form(window);
    form.show();
    TkrEntityInstance *e = Root().Entities()[0];
    // The name is put in small letters so that converting to capitals has something to change.
    e->SetPhysicalName(e->PhysicalName().toLower());
    // The name was changed directly in the model after the list had been filled, so the list has
    // to be read again.
    form.RefreshList();
    QImage setupImage, previewImage;
    // One step for each dialog, in the order they open: choose the conversion, confirm the rows,
    // then cancel the one that follows. The count checked after the click shows that all three
    // came up.
    krtest::ModalSteps steps({[&](QWidget *d) {
                                  setupImage = d->grab().toImage();
                                  d->findChild<QRadioButton *>(u"rdoUpperCase"_s)->setChecked(true);
                                  Click(d, "btnOk");
                              },
                              [&](QWidget *d) {
                                  previewImage = d->grab().toImage();
                                  Click(d, "btnOk");
                              },
                              [&](QWidget *d) { Click(d, "btnCancel"); }});
    Click(&form, "btnRename");
    EXPECT_EQ(steps.Taken, 3);
    EXPECT_EQ(e->PhysicalName(), e->PhysicalName().toUpper());
    bool shown = false;
    for (int i = 0; i < form.List()->topLevelItemCount(); ++i)
        shown |= form.List()->topLevelItem(i)->text(1) == e->PhysicalName();
    EXPECT_TRUE(shown) << "the list shows the new name";
    EXPECT_TRUE(boxes.seen.last().text == RenameDoneText());
    // The chosen conversion is stored as well, so loading the options afterwards gives it back.
    EXPECT_EQ(LoadRenameOption().RenameMode, rmUpperCase);
    ASSERT_FALSE(setupImage.isNull());
    ASSERT_FALSE(previewImage.isNull());
    EXPECT_TRUE(setupImage.save(QCoreApplication::applicationDirPath() + u"/krerano-renamesetup.png"_s));
    EXPECT_TRUE(previewImage.save(QCoreApplication::applicationDirPath() + u"/krerano-rename.png"_s));
    EXPECT_TRUE(krtest::drawnInJapaneseFont(u"英大文字に変換"_s, form.font()));
    const QImage img = form.grab().toImage();
    EXPECT_TRUE(img.save(QCoreApplication::applicationDirPath() + u"/krerano-forwardsetup.png"_s));
}

// A row marked as not usable may still be ticked in the list, so the check has to happen on OK:
// the tick is taken away, the message appears and the window stays open.
TEST_F(ForwardWindows, RenamePreviewRefusesWhenOnlyClashRowsAreTicked)
{
    TfrmRename preview(window);
    TkrRenameRow red;
    red.Caption = u"emp"_s;
    red.Property = u"論理名"_s;
    red.OldValue = u"emp"_s;
    red.NewValue = u"EMP"_s;
    // Given to the preview ready-made, so no clashing name has to be set up in the model. Such a
    // row starts unticked and is drawn in red.
    red.Usable = false;
    red.Checked = false;
    preview.Fill({red});
    preview.show();
    QTreeWidgetItem *item = preview.List()->topLevelItem(0);
    EXPECT_EQ(item->checkState(0), Qt::Unchecked);
    EXPECT_EQ(item->foreground(0).color(), QColor(Qt::red));
    // Stands for the user ticking the red row in spite of its colour.
    item->setCheckState(0, Qt::Checked);
    krtest::MsgBoxScript script;
    Click(&preview, "btnOk");
    EXPECT_EQ(script.seen, QStringList{u"変更オブジェクトが指定されていません。"_s});
    EXPECT_TRUE(preview.isVisible());
    EXPECT_EQ(item->checkState(0), Qt::Unchecked);
}

TEST_F(ForwardWindows, ValidationDetailsOpenTheEntityEditorOnTheRow)
{
    // One table, one of its columns and one of its triggers with names too
    // long for Oracle: a row each.
    Root().DBOption.DBType = dtOracle;
    TkrEntityInstance *table = nullptr;
    for (TkrEntityInstance *e : Root().Entities())
        if (e->ShowType() != stLogical && e->Attributes().Count() > 1) {
            table = e;
            break;
        }
    ASSERT_NE(table, nullptr);
    // With the suffixes added below each name has 44 characters, and the different endings let
    // every row be found by its caption.
    const QString longName = QString(40, u'X');
    TkrAttribute *column = table->Attributes().GetItem(1);
    column->SetColumnName(longName + u"_COL"_s);
    auto *trigger = new TkrTrigger(table, Root().MaxID());
    trigger->SetName(longName + u"_TRG"_s);
    table->SetPhysicalName(longName + u"_TBL"_s);

    TfrmModelValidation form(window);
    form.show();
    form.SetOptions(NameLengthOnly());
    Click(&form, "btnOk");

    struct Case
    {
        QString caption;
        int image;
        TkrAttribute *focused; // the attribute of the grid row the editor starts on; null: any
    };
    // Table, column and trigger rows all lead to the editor of the same table. Only the column row
    // also demands that the cursor starts on a certain grid line.
    const Case cases[] = {
        {longName + u"_TBL"_s, kValImageEntity, nullptr},
        {longName + u"_COL"_s, kValImageColumn, column},
        {longName + u"_TRG"_s, kValImageTrigger, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        const QList<QTreeWidgetItem *> found = form.List()->findItems(c.caption, Qt::MatchExactly, 0);
        // Exactly one row per name: a second would mean that the same object had been reported
        // twice.
        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(form.Rows()[form.List()->indexOfTopLevelItem(found[0])].Image, c.image);
        form.List()->clearSelection();
        form.List()->setCurrentItem(found[0]);
        TkrEntityInstance *opened = nullptr;
        TkrAttribute *focused = nullptr;
        TfrmEntity::OnShown = [&](TfrmEntity *f) {
            opened = f->Instance();
            // Read inside the hook, while the editor is open, since the cursor row cannot be
            // counted on after the modal loop has ended.
            focused = f->GetRowAttribute(f->AttrGrid()->Row());
            f->hide(); // ends the modal loop
        };
        Click(&form, "btnObject");
        TfrmEntity::OnShown = nullptr;
        EXPECT_EQ(opened, table);
        if (c.focused)
            EXPECT_EQ(focused, c.focused);
    }
    // A double click on a row opens it too.
    const QList<QTreeWidgetItem *> col = form.List()->findItems(longName + u"_COL"_s, Qt::MatchExactly, 0);
    ASSERT_EQ(col.size(), 1);
    form.List()->setCurrentItem(col[0]);
    TkrAttribute *focused = nullptr;
    TfrmEntity::OnShown = [&](TfrmEntity *f) {
        focused = f->GetRowAttribute(f->AttrGrid()->Row());
        f->hide();
    };
    // visualItemRect is relative to the viewport, so the mouse events are sent to the viewport and
    // not to the list.
    const QRect r = form.List()->visualItemRect(col[0]);
    // As a mouse sends it: a click, then the second press as a double click.
    QTest::mouseClick(form.List()->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(form.List()->viewport(), Qt::LeftButton, {}, r.center());
    TfrmEntity::OnShown = nullptr;
    EXPECT_EQ(focused, column);
}

// The index and the relationship come from the same foreign key, but each row must open its own
// editor on its own object.
TEST_F(ForwardWindows, ValidationDetailOpensTheKeyAndRelationshipEditors)
{
    TkrRelationInstance *rel = nullptr;
    for (TkrRelationInstance *r : Root().Relations())
        if (r->PhysicalName() == u"FK_ORDERS_CUSTOMER")
            rel = r;
    ASSERT_NE(rel, nullptr);
    TkrIndex *key = rel->Index();
    ASSERT_NE(key, nullptr);
    // Over-long names give both objects a row in the name length check and captions that can be
    // searched for.
    const QString longName = QString(40, u'Y');
    key->SetPhysicalName(longName + u"_IDX"_s);
    rel->SetPhysicalName(longName + u"_REL"_s);

    TfrmModelValidation form(window);
    form.show();
    form.SetOptions(NameLengthOnly());
    Click(&form, "btnOk");
    auto choose = [&](const QString &caption) {
        const QList<QTreeWidgetItem *> found = form.List()->findItems(caption, Qt::MatchExactly, 0);
        // A fatal failure leaves only this lambda, not the test, so the clicks after a failed
        // choice would still be carried out.
        ASSERT_FALSE(found.isEmpty()) << caption.toStdString();
        form.List()->clearSelection();
        form.List()->setCurrentItem(found[0]);
    };
    TkrIndex *openedIndex = nullptr;
    TfrmIndex::OnShown = [&](TfrmIndex *f) {
        openedIndex = f->Index();
        f->hide();
    };
    choose(longName + u"_IDX"_s);
    Click(&form, "btnObject");
    TfrmIndex::OnShown = nullptr;
    EXPECT_EQ(openedIndex, key);
    TkrRelationInstance *openedRelation = nullptr;
    TfrmRelation::OnShown = [&](TfrmRelation *f) {
        openedRelation = f->Instance();
        f->hide();
    };
    choose(longName + u"_REL"_s);
    Click(&form, "btnObject");
    TfrmRelation::OnShown = nullptr;
    EXPECT_EQ(openedRelation, rel);
}

TEST_F(ForwardWindows, PreviewPicture)
{
    TfrmSQLPreview p({u"CREATE TABLE 顧客 (ID INT)"_s, u"/"_s}, u"フォワードエンジニアリング － 実行スクリプトの確認"_s,
                     main.get());
    p.show();
    const QImage img = p.grab().toImage();
    ASSERT_TRUE(img.save(QCoreApplication::applicationDirPath() + u"/krerano-sqlpreview.png"_s));
    // The window must have drawn something: an empty picture would have no ink to count.
    EXPECT_GT(krtest::inkIn(img, img.rect()).pixels, 200);
    EXPECT_TRUE(krtest::drawnInJapaneseFont(u"開始"_s, p.font()));
}

TEST_F(ForwardWindows, MainWindowCommandsOpenTheWindows)
{
    int seen = 0;
    // The steps are used up one per dialog, so their order has to be the order of the Trigger
    // calls below. Each adds 1 only if the dialog is of the expected class, which makes 3 the full
    // score.
    krtest::ModalSteps steps({[&](QWidget *d) {
                                  seen += qobject_cast<TfrmForwardSetup *>(d) != nullptr;
                                  Click(d, "btnCancel");
                              },
                              [&](QWidget *d) {
                                  seen += qobject_cast<TfrmModelValidation *>(d) != nullptr;
                                  Click(d, "btnCancel");
                              },
                              [&](QWidget *d) {
                                  seen += qobject_cast<TfrmRenameSetup *>(d) != nullptr;
                                  Click(d, "btnCancel");
                              }});
    Trigger("actDBForward");
    Trigger("actModelValidation");
    Trigger("actToolRename");
    EXPECT_EQ(seen, 3);
}

// Each window carries a help number, and its help button must open the page of that number and
// leave the window itself open.
TEST_F(ForwardWindows, HelpButtonsShowTheTopicOfTheirWindow)
{
    QTemporaryDir helpDir;
    ASSERT_TRUE(QDir(helpDir.path()).mkpath(u"help"_s));
    // None of the windows is handed this object, yet their buttons reach it, so it has to live as
    // long as the loop below.
    THTMLHelp help;
    // The file itself is not created. Only its folder counts here: the pages are looked up in the
    // help folder beside it.
    help.SetHelpFile(helpDir.filePath(u"app.chm"_s));
    QList<QUrl> opened;
    help.SetViewer({[&](const QUrl &url) {
                        opened << url;
                        return true;
                    },
                    {}});
    // Functions instead of ready-made windows, so that each window is built in its own turn and
    // destroyed before the next one.
    const struct
    {
        const char *window;
        int context;
        std::function<std::unique_ptr<QWidget>()> open;
    } cases[] = {
        {"forward setup", 12800, [&] { return std::make_unique<TfrmForwardSetup>(window); }},
        {"model validation", 16300, [&] { return std::make_unique<TfrmModelValidation>(window); }},
        {"rename setup", 14900, [&] { return std::make_unique<TfrmRenameSetup>(window); }},
        {"rename preview", 15000, [&] { return std::make_unique<TfrmRename>(window); }},
        {"domain picker", 14000, [&] { return std::make_unique<TfrmSelectDomain>(&Root(), window); }},
        {"database comparison setup", 13100, [&] { return std::make_unique<TfrmDBCompSetup>(window); }},
        {"database differences", 13200, [&] { return std::make_unique<TfrmDBCompare>(window, ddModel, window); }},
    };
    for (const auto &c : cases) {
        // The number becomes the file name: 12800 leads to help/12800.html. An empty file is
        // enough, because the viewer set above only records the address.
        const QString page = helpDir.filePath(u"help/%1.html"_s.arg(c.context));
        QFile topic(page);
        ASSERT_TRUE(topic.open(QIODevice::WriteOnly));
        topic.close();
        opened.clear();
        std::unique_ptr<QWidget> w = c.open();
        w->show();
        EXPECT_EQ(w->property("HelpContext").toInt(), c.context) << c.window;
        Click(w.get(), "btnHelp");
        // Compares the whole list, so a page opened twice would fail as well as a wrong one.
        EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(page)}) << c.window;
        EXPECT_TRUE(w->isVisible()) << c.window << ": help leaves the window open";
    }
}

} // namespace
