// The domain list and the DB-mapping list as a user meets them: from the
// main window's model menu, with their copies, files and pictures.

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include "app/apptestutil.h"

#include "appcore/objecttree.h"
#include "controls/krcomctrls.h"
#include "controls/krstdctl.h"
#include "diagram/model.h"
#include "editorrules/domainedit.h"
#include "editors/defforms.h"
#include "editorrules/domainfiles.h"
#include "editors/fdbmappings.h"
#include "editors/fdomain.h"
#include "editors/fdomains.h"
#include "editorrules/listrows.h"
#include "model/dbmapping.h"
#include "model/domain.h"
#include "model/entity.h"
#include "model/modelfile.h"
#include "model/modelinstance.h"
#include "support/cjkcheck.h"

using namespace Qt::StringLiterals;

namespace {

// Runs the domain list and the DB-mapping list inside a real main window, against a copied model
// file or a new model. A test puts its body in the static hook TfrmListFrame::OnShown, opens the
// list, and the body works on the frame and ends with reject(); the flag "shown" then proves that
// the hook ran at all. File dialogs are replaced by functions returning fileName, so a test sets
// that member before it triggers an import or export. Message boxes are answered by a
// MsgBoxScript, whose "seen" list is compared afterwards. Results are then checked in the model,
// not just in the list.
class DomainListScenario : public krtest::MainWindowFixture
{
protected:
    // The dialog hooks are statics shared by the whole test program, so their former values are
    // kept for TearDown. The replacements capture this and must not outlive the test.
    void SetUp() override
    {
        krtest::MainWindowFixture::SetUp();
        savedImport = TfrmDomainList::ImportDialog;
        savedExport = TfrmDomainList::ExportDialog;
        // fileName is read when the command runs, not here, so a test can change it between two
        // commands of one open list.
        TfrmDomainList::ImportDialog = [this](QWidget *) { return fileName; };
        TfrmDomainList::ExportDialog = [this](QWidget *) { return fileName; };
        savedDialog = defforms::FileDialog;
        // Each call leaves one line in dialogs made of the mode, the title and the proposed name,
        // for instance "save DBマッピング情報のエクスポート dbmappings".
        defforms::FileDialog = [this](QWidget *, bool save, const QString &title, const QString &proposed) {
            dialogs << (save ? u"save "_s : u"open "_s) + title + u' ' + proposed;
            return fileName;
        };
    }
    // The hooks go back before the base fixture is torn down, since the replacements still point
    // at this object.
    void TearDown() override
    {
        defforms::FileDialog = savedDialog;
        TfrmDomainList::ImportDialog = savedImport;
        TfrmDomainList::ExportDialog = savedExport;
        krtest::MainWindowFixture::TearDown();
    }
    // Takes column 0 of the rows listed at the moment, so with a group selected it returns that
    // group's rows alone. Compare the result with Sorted() or with a literal already in QString
    // order, such as 単価 before 単価1.
    static QStringList Captions(TfrmListFrame *f)
    {
        QStringList out;
        for (int r = 0; r < f->Rows()->Count(); ++r)
            out << f->Rows()->Text(r, 0);
        out.sort(); // the list's own order is the collation's
        return out;
    }
    // Orders an expected list just as Captions orders the shown one; the argument is a copy, so
    // the caller's list stays as it is.
    static QStringList Sorted(QStringList l)
    {
        l.sort();
        return l;
    }
    // Saves a picture of the widget beside the test program, for instance krerano-domainlist.png.
    // The check for a Japanese font works on the given text and the widget's font, not on the
    // picture; the picture itself only has to contain some ink.
    static void Picture(QWidget *w, const QString &name, const QString &japanese)
    {
        // Pending layout and paint events are worked off first, so that the grab shows the state
        // the test has just set up.
        QApplication::processEvents();
        const QImage img = w->grab().toImage();
        EXPECT_TRUE(img.save(QCoreApplication::applicationDirPath() + u"/krerano-"_s + name + u".png"_s));
        EXPECT_TRUE(krtest::drawnInJapaneseFont(japanese, w->font())) << name.toStdString();
        EXPECT_GT(krtest::inkIn(img, img.rect()).pixels, 0);
    }

    std::function<QString(QWidget *)> savedImport, savedExport;
    decltype(defforms::FileDialog) savedDialog;
    QStringList dialogs;
    // The path the replaced dialogs hand back; it is empty until a test sets it.
    QString fileName;
};

TEST_F(DomainListScenario, CopyExportAndImportIntoANewModel)
{
    // The font is registered and made the application's before the list is built, because Picture
    // asks whether the widget's own font draws the Japanese text.
    const QString family = krtest::registerNotoSansCjk();
    ASSERT_FALSE(family.isEmpty());
    QApplication::setFont(QFont(family, 9));
    TfrmERD *w = main->LoadFile(Copy(u"definitions.zev"_s, u"list.zev"_s));
    ASSERT_TRUE(w);
    TkrModelInstance *root = w->Model()->Instance();
    fileName = dir.path() + u"/domains.xml"_s;
    krtest::MsgBoxScript answers;
    // One answer per box, in the order the boxes come: Yes to the copy question, OK to the message
    // that ends the export.
    answers.answers = {IDYES, IDOK};

    bool shown = false;
    // An ASSERT inside this function leaves only the function, not the test. What must hold for
    // the steps after it is therefore asserted again outside.
    TfrmListFrame::OnShown = [&](TfrmListFrame *frame) {
        shown = true;
        auto *f = qobject_cast<TfrmDomainList *>(frame);
        ASSERT_TRUE(f);
        EXPECT_EQ(Captions(f), Sorted({u"割引率"_s, u"性別区分"_s, u"単価"_s, u"登録日"_s}));
        // A group node shows its domains only.
        QTreeWidget *groups = f->GroupTree();
        ASSERT_EQ(groups->topLevelItem(0)->childCount(), 2);
        groups->setCurrentItem(groups->topLevelItem(0)->child(0));
        EXPECT_EQ(Captions(f), QStringList{u"単価"_s});
        Picture(f, u"domainlist"_s, u"ドメインリスト ドメイン名 カラム名 グループ 使用数"_s);
        // The list shows its columns, so its rows can be selected.
        EXPECT_EQ(f->List()->header()->count(), 9);
        // コピーの作成 of the rows selected with the keyboard.
        f->List()->setFocus();
        // Ctrl+A takes just the rows listed now. The group holds one domain, so one row is
        // selected, one question is asked and one copy is made.
        QTest::keyClick(f->List(), Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(f->SelectedCount(), 1);
        f->CopyExecute();
        EXPECT_EQ(Captions(f), (QStringList{u"単価"_s, u"単価1"_s}));
        // Back to the top node before the export: the file must hold the four domains of the model
        // and the new copy, which makes the five the import below counts.
        groups->setCurrentItem(groups->topLevelItem(0));
        f->Command(u"actExport"_s)->trigger();
        f->reject();
    };
    // Qt ignores trigger() on a disabled action, so the enabled state is refreshed first;
    // otherwise the list might not open and the hook would not run.
    main->UpdateActions();
    main->Action(u"actModelDomain"_s)->trigger();
    // The hook refers to local variables of this test and is taken out as soon as the list is
    // closed.
    TfrmListFrame::OnShown = nullptr;
    ASSERT_TRUE(shown);
    EXPECT_EQ(answers.seen, (QStringList{u"ドメインのコピーを作成しますか？"_s, u"エクスポート操作が完了しました。"_s}));
    TkrDomain *copy = root->Domains().FindLName(u"単価1"_s, true);
    ASSERT_TRUE(copy);
    // Both names of the copy get the number: 単価 becomes 単価1 and UNIT_PRICE becomes UNIT_PRICE1.
    EXPECT_EQ(copy->ColumnName(), u"UNIT_PRICE1"_s);
    EXPECT_EQ(copy->DomainGroup(), root->Domains().FindLName(u"単価"_s, true)->DomainGroup());
    EXPECT_EQ(w->Tree()->NodesOf(copy).size(), 1);

    // Into a new model: five domains and two groups come in.
    TfrmERD *fresh = main->NewModel();
    ASSERT_TRUE(fresh);
    // The script object is used again, so the recorded texts are cleared along with the new
    // answer; otherwise the comparison below would also see the two texts of the first list.
    answers.answers = {IDOK};
    answers.seen.clear();
    shown = false;
    TfrmListFrame::OnShown = [&](TfrmListFrame *frame) {
        shown = true;
        auto *f = qobject_cast<TfrmDomainList *>(frame);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->Rows()->Count(), 0);
        EXPECT_FALSE(f->Command(u"actExport"_s)->isEnabled());
        f->Command(u"actImport"_s)->trigger();
        EXPECT_EQ(f->Rows()->Count(), 5);
        EXPECT_EQ(f->GroupTree()->topLevelItem(0)->childCount(), 2);
        f->reject();
    };
    main->UpdateActions();
    main->Action(u"actModelDomain"_s)->trigger();
    TfrmListFrame::OnShown = nullptr;
    ASSERT_TRUE(shown);
    EXPECT_EQ(answers.seen, QStringList{DomainImportDoneText()});
    TkrModelInstance *other = fresh->Model()->Instance();
    EXPECT_EQ(other->Domains().Count(), 5);
    EXPECT_EQ(other->DomainGroups().Count(), 2);
    // The link from a domain to its group must survive the file: the copy made above is found
    // again in 金額.
    EXPECT_EQ(other->Domains().FindLName(u"単価1"_s, true)->DomainGroup()->Name(), u"金額"_s);
    EXPECT_TRUE(fresh->Model()->Modified());
}

TEST_F(DomainListScenario, TheDBMappingListShowsColoursAndDeletesWithoutABackup)
{
    const QString family = krtest::registerNotoSansCjk();
    ASSERT_FALSE(family.isEmpty());
    QApplication::setFont(QFont(family, 9));
    TfrmERD *w = main->LoadFile(Copy(u"definitions.zev"_s, u"maps.zev"_s));
    ASSERT_TRUE(w);
    TkrModelInstance *root = w->Model()->Instance();
    root->DBOption.DBMulti = true; // the command is offered on multi-database models
    krtest::MsgBoxScript answers;
    answers.answers = {IDYES};
    bool shown = false;
    TfrmListFrame::OnShown = [&](TfrmListFrame *frame) {
        shown = true;
        auto *f = qobject_cast<TfrmDBMappingList *>(frame);
        ASSERT_TRUE(f);
        EXPECT_EQ(Captions(f), Sorted({u"会計"_s, u"販売"_s}));
        // The row is looked up through the mapping itself, as its place depends on the order of
        // the list.
        const int sales = f->Rows()->RowOf(root->DBMappings().FindName(u"販売"_s));
        EXPECT_EQ(f->Rows()->Text(sales, 2), u"SALES"_s);
        EXPECT_TRUE(f->Rows()->data(f->Rows()->index(sales, 1), TkrListRows::SquareRole).value<QColor>().isValid());
        Picture(f, u"dbmappinglist"_s, u"DBマッピングリスト 背景色 データベース"_s);
        // Every command of the bar is on show, 終了 at its end.
        for (const char *name : {"actEdit", "actAdd", "actDelete", "actImport", "actExport", "actExit"}) {
            QWidget *button = f->CommandBar()->widgetForAction(f->Command(QLatin1String(name)));
            EXPECT_TRUE(button && button->isVisible()) << name;
        }
        // The colour runs across its column, well past a square's width.
        QTreeView *v = f->List();
        // A selected row would be painted in the highlight colour and hide the colour that is
        // measured below.
        v->clearSelection();
        const QImage img = v->viewport()->grab().toImage();
        const QRect cell = v->visualRect(f->Rows()->index(sales, 1));
        // Makes the sample below meaningful: in a cell 41 pixels wide it lies 34 pixels from the
        // left edge, clear of a small square drawn there.
        ASSERT_GT(cell.width(), 40);
        EXPECT_EQ(img.pixelColor(cell.right() - 6, cell.top() + 8),
                  TColorToQColor(root->DBMappings().FindName(u"販売"_s)->BackColor()));
        // DeleteExecute works on the selection, so exactly the row to be deleted is selected
        // first.
        f->SelectOnly(sales);
        f->DeleteExecute();
        EXPECT_EQ(Captions(f), QStringList{u"会計"_s});
        EXPECT_EQ(f->SelectedCount(), 0) << "a refill selects no row";
        f->reject();
    };
    TfrmDBMappingList::ShowWindow(w, nullptr);
    TfrmListFrame::OnShown = nullptr;
    ASSERT_TRUE(shown);
    EXPECT_EQ(answers.seen, QStringList{u"このDBマッピングを削除しますか？"_s});
    EXPECT_EQ(root->DBMappings().Count(), 1);
    // Its entity lost the mapping; no delete backup was written.
    EXPECT_EQ(root->Entities().FindLName(u"会員"_s, true)->DBMappingID(), 0);
    EXPECT_FALSE(QFile::exists(w->Model()->DelFileName()));
}

TEST_F(DomainListScenario, TheDBMappingListWritesAndReadsItsFiles)
{
    TfrmERD *w = main->LoadFile(Copy(u"definitions.zev"_s, u"maps.zev"_s));
    ASSERT_TRUE(w);
    TkrModelInstance *root = w->Model()->Instance();
    root->DBOption.DBMulti = true;
    krtest::MsgBoxScript answers;
    bool shown = false;
    TfrmListFrame::OnShown = [&](TfrmListFrame *f) {
        shown = true;
        for (const QString &name : {u"maps.csv"_s, u"maps.xml"_s}) {
            fileName = dir.path() + u'/' + name;
            f->Command(u"actExport"_s)->trigger();
        }
        f->reject();
    };
    TfrmDBMappingList::ShowWindow(w, nullptr);
    TfrmListFrame::OnShown = nullptr;
    ASSERT_TRUE(shown);
    // Two equal entries, one per file: the proposed name for saving has no extension, while the
    // one for opening, checked further down, ends in .xml.
    EXPECT_EQ(dialogs, QStringList(2, u"save DBマッピング情報のエクスポート dbmappings"_s));
    EXPECT_EQ(answers.seen, QStringList(2, u"エクスポート操作が完了しました。"_s));

    // Into a new model: both files, then two refused ones.
    TfrmERD *fresh = main->NewModel();
    ASSERT_TRUE(fresh);
    TkrModelInstance *other = fresh->Model()->Instance();
    other->DBOption.DBMulti = true;
    // The branches are switched on before the import, because the last loop wants one tree node
    // for each mapping that came in.
    fresh->Tree()->Branches().AllModel = true;
    fresh->SetTreeAll();
    dialogs.clear();
    answers.seen.clear();
    const QString done = u"インポート操作が完了しました。"_s;
    shown = false;
    TfrmListFrame::OnShown = [&](TfrmListFrame *f) {
        shown = true;
        EXPECT_FALSE(f->Command(u"actExport"_s)->isEnabled());
        // The order matters for the names: the CSV file brings 会計 and 販売, then the XML file brings
        // the same two again and they become 会計1 and 販売1.
        for (const QString &name : {u"maps.csv"_s, u"maps.xml"_s}) {
            fileName = dir.path() + u'/' + name;
            f->Command(u"actImport"_s)->trigger();
        }
        EXPECT_EQ(Captions(f), Sorted({u"会計"_s, u"会計1"_s, u"販売"_s, u"販売1"_s}));
        EXPECT_TRUE(f->Command(u"actExport"_s)->isEnabled());
        // The CSV file has a good row before the bad one, so a reader that stores rows as it goes
        // would leave A behind. The XML text ends in the middle of a tag.
        const struct
        {
            const char *name;
            QByteArray bytes;
        } bad[] = {{"colour.csv", "DBMAPPING\r\n1,A,255,DA\r\n2,B,red,DB\r\n"},
                   {"broken.xml", "<ERD ERD-VERSION=\"1\"><DBMAPPING NAME=\"A\""}};
        for (const auto &b : bad) {
            fileName = dir.path() + u'/' + QString::fromLatin1(b.name);
            QFile file(fileName);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(b.bytes);
            file.close();
            // The whole model is written out before and after, so anything a refused file left in
            // it would show, not only an additional mapping.
            const QByteArray before = ModelXmlBytes([&](TkrXmlWriter &x) { other->SaveToXML(x); });
            f->Command(u"actImport"_s)->trigger();
            EXPECT_EQ(ModelXmlBytes([&](TkrXmlWriter &x) { other->SaveToXML(x); }), before) << b.name;
            EXPECT_EQ(f->Rows()->Count(), 4);
        }
        f->reject();
    };
    TfrmDBMappingList::ShowWindow(fresh, nullptr);
    TfrmListFrame::OnShown = nullptr;
    ASSERT_TRUE(shown);
    EXPECT_EQ(dialogs, QStringList(4, u"open DBマッピング情報のインポート dbmappings.xml"_s));
    EXPECT_EQ(answers.seen, (QStringList{done, done,
                                         u"ファイル内容が正しくありません。\n3 行目: 'red' は正しい値ではありません。"_s,
                                         u"指定されたファイルの形式を認識できません。"_s}));
    ASSERT_EQ(other->DBMappings().Count(), 4);
    // The four mappings are the two sources taken twice: i = 0 and 1 keep their names, while i = 2
    // and 3 go back to sources 0 and 1 and carry the 1 at the end.
    for (int i = 0; i < 4; ++i) {
        const TkrDBMapping *from = root->DBMappings()[i % 2];
        const TkrDBMapping *to = other->DBMappings()[i];
        EXPECT_EQ(to->Name(), i < 2 ? from->Name() : from->Name() + u'1');
        EXPECT_EQ(to->BackColor(), from->BackColor());
        EXPECT_EQ(to->Database(), from->Database());
        EXPECT_EQ(fresh->Tree()->NodesOf(to).size(), 1);
    }
    EXPECT_TRUE(fresh->Model()->Modified());
}

} // namespace
