// The help pages the build puts beside the program: every help context a
// window can ask for opens its own page through the help caller, the menu's
// pages open, and every link of every page leads to a page that is there.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QScreen>
#include <QTabBar>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QSet>
#include <QUrl>

#include <map>

#include "app/apptestutil.h"
#include "app/fcopyimage.h"
#include "app/ferd.h"
#include "app/fmain.h"
#include "app/frename.h"
#include "app/fstyleselect.h"
#include "app/helpmenu.h"
#include "common/ddbmanager.h"
#include "controls/krhelpviewer.h"
#include "controls/krhhelp.h"
#include "datagengui/fdatagen.h"
#include "diagram/modelview.h"
#include "diagramgui/modelviewwidget_gui.h"
#include "comparegui/fzevcompare.h"
#include "common/krmisc.h"
#include "diagram/shapes.h"
#include "editors/fdbmapping.h"
#include "editors/fdomain.h"
#include "editors/fentity.h"
#include "editors/findex.h"
#include "editors/finmemory.h"
#include "editors/ftbs.h"
#include "migrategui/fdatamig.h"
#include "editors/frelation.h"
#include "editors/fselfield.h"
#include "editors/fseldomain.h"
#include "editors/fshape.h"
#include "editors/fsource.h"
#include "editors/fsubtype.h"
#include "editors/ftrigger.h"
#include "editors/fview.h"
#include "migrategui/fdatamigdetail.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/relationship.h"
#include "model/subtype.h"
#include "model/trigger.h"
#include "model/view.h"

using namespace Qt::StringLiterals;

namespace {

QString ReadText(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(f.readAll());
}

// The help contexts the sources hand to the help caller, each with the
// files that name it: the forms' properties and buttons, the lists' and
// comparison windows' setups and the help menu's own topic.
std::map<int, QStringList> ContextsInSources(const QString &src)
{
    static const QRegularExpression forms[] = {
        QRegularExpression(uR"(ShowHelpContext\(\s*(\d+)\s*\))"_s),
        QRegularExpression(uR"(SetFormHelp\([^;]*?,\s*(\d+)\s*\))"_s),
        QRegularExpression(uR"(setProperty\("HelpContext",\s*(\d+)\))"_s),
        QRegularExpression(uR"(HelpContext\w*\s*=\s*(\d+))"_s),
        QRegularExpression(uR"(\bAddButtons\([^;]*?\b(\d{4,5})\s*[,)])"_s),
        QRegularExpression(uR"(StorageListSetup\([^;]*?,\s*(\d{4,5}),)"_s),
        QRegularExpression(uR"(\{u"[^"]*",\s*(\d{4,5}),)"_s), // the default and rule lists' table
        QRegularExpression(uR"(Topic\s*=\s*(\d+))"_s),
    };
    std::map<int, QStringList> out;
    QDirIterator it(src, {u"*.cpp"_s, u"*.h"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString text = ReadText(path);
        if (!text.contains(u"Help"_s) && !text.contains(u"Topic"_s))
            continue;
        for (const QRegularExpression &re : forms)
            for (const QRegularExpressionMatch &m : re.globalMatch(text)) {
                const int context = m.captured(1).toInt();
                if (context > 0)
                    out[context] << QDir(src).relativeFilePath(path);
            }
    }
    return out;
}

class HelpPages : public krtest::MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        help = qEnvironmentVariable("KR_TEST_HELP");
        ASSERT_FALSE(help.isEmpty()) << "KR_TEST_HELP is not set";
        ASSERT_TRUE(QFileInfo(help + u"/index.html"_s).isFile()) << "the build puts the pages in " << help.toStdString();
        // The help caller looks beside the help file the window names.
        main->hlpMain()->SetHelpFile(QFileInfo(help).absolutePath() + u"/krerano.chm"_s);
        main->hlpMain()->SetViewer({[this](const QUrl &u) {
                                        opened << u;
                                        return true;
                                    },
                                    nullptr});
    }
    QUrl Page(const QString &name) const { return QUrl::fromLocalFile(help + u'/' + name); }

    QString help;
    QList<QUrl> opened;
};

TEST_F(HelpPages, EveryContextTheWindowsCallOpensItsOwnPage)
{
    const QString src = QFileInfo(qEnvironmentVariable("KR_TEST_FIXTURES") + u"/../../src"_s).canonicalFilePath();
    ASSERT_FALSE(src.isEmpty());
    const std::map<int, QStringList> contexts = ContextsInSources(src);
    // The windows with a help button or F1 are about fifty.
    ASSERT_GT(contexts.size(), 40u);
    for (const auto &[context, files] : contexts) {
        SCOPED_TRACE(files.join(u' ').toStdString());
        opened.clear();
        boxes.seen.clear();
        ShowHelpContext(quintptr(context));
        EXPECT_TRUE(boxes.seen.isEmpty()) << context << ": " << boxes.seen.value(0).text.toStdString();
        ASSERT_EQ(opened.size(), 1) << context;
        EXPECT_EQ(opened[0], Page(u"%1.html"_s.arg(context)));
        // A page of its own: a title, and for a window what it is for and
        // its usual steps; the help menu's topic tells what is new.
        const QString text = ReadText(opened[0].toLocalFile());
        EXPECT_TRUE(text.contains(u"<h1>"_s)) << context;
        if (files.contains(u"app/helpmenu.cpp"_s)) {
            EXPECT_TRUE(text.contains(u"新機能"_s)) << context;
            continue;
        }
        EXPECT_TRUE(text.contains(u"この画面でできること"_s)) << context;
        EXPECT_TRUE(text.contains(u"操作の流れ"_s)) << context;
    }
}

TEST_F(HelpPages, TheHelpMenuOpensTheContentsWhatIsNewAndItsOwnPages)
{
    Trigger("actHelpContents");
    main->findChild<QAction *>(u"mnuNewFeatures"_s)->trigger();
    for (const TkrHomePage &p : HomePages())
        Trigger(p.Action);
    EXPECT_TRUE(boxes.seen.isEmpty()) << boxes.seen.value(0).text.toStdString();
    QList<QUrl> wanted = {Page(u"index.html"_s), Page(u"50.html"_s)};
    for (const TkrHomePage &p : HomePages())
        wanted << Page(p.Page);
    EXPECT_EQ(opened, wanted);
    // Fault reports and what is new are told by the program's own pages.
    EXPECT_TRUE(ReadText(help + u"/faq.html"_s).contains(u"不具合の報告"_s));
    EXPECT_TRUE(ReadText(help + u"/50.html"_s).contains(u"新機能"_s));
}

// Each link of each page leads to a file of the folder, none out of it;
// every page is reached from the contents.
TEST_F(HelpPages, EveryLinkLeadsToAPageThatIsThere)
{
    static const QRegularExpression link(uR"re((?:href|src)="([^"]*)")re"_s);
    const QStringList pages = QDir(help).entryList({u"*.html"_s}, QDir::Files);
    ASSERT_GT(pages.size(), 40);
    QSet<QString> reached{u"index.html"_s};
    for (const QString &page : pages) {
        const QString text = ReadText(help + u'/' + page);
        EXPECT_TRUE(text.contains(u"<meta charset=\"utf-8\">"_s)) << page.toStdString();
        for (const QRegularExpressionMatch &m : link.globalMatch(text)) {
            const QString target = m.captured(1).section(u'#', 0, 0);
            EXPECT_FALSE(target.contains(u':')) << page.toStdString() << " links out: " << target.toStdString();
            EXPECT_TRUE(QFileInfo(help + u'/' + target).isFile()) << page.toStdString() << " -> " << target.toStdString();
            reached.insert(target);
        }
    }
    for (const QString &page : pages)
        EXPECT_TRUE(reached.contains(page)) << page.toStdString() << " is linked from no page";
}

} // namespace

namespace {

// A caption as the page names it: without its key ("(&O)"), ellipsis,
// colon, trailing key hint ("(F3)") and spaces.
QString CaptionKey(QString s)
{
    static const QRegularExpression mnemonic(uR"(\(&.\))"_s);
    static const QRegularExpression hint(uR"([(（][^()（）]*[)）]$)"_s);
    static const QRegularExpression space(uR"([\s　]+)"_s);
    s.remove(mnemonic);
    s.remove(u'&');
    s.remove(space);
    for (const QString tail : {u"..."_s, u"…"_s, u"："_s, u":"_s})
        if (s.endsWith(tail))
            s.chop(tail.size());
    s.remove(hint);
    return s;
}

// Every caption a window shows: buttons, labels, frames, tabs, commands,
// menus and the headings of its lists.
QSet<QString> WindowCaptions(QWidget *w)
{
    QSet<QString> out;
    const auto add = [&out](const QString &text) {
        QString plain = text;
        if (Qt::mightBeRichText(plain)) {
            QTextDocument doc;
            doc.setHtml(plain);
            plain = doc.toPlainText();
        }
        for (const QString &line : plain.split(u'\n'))
            if (const QString key = CaptionKey(line); !key.isEmpty())
                out.insert(key);
    };
    add(w->windowTitle());
    for (QAbstractButton *b : w->findChildren<QAbstractButton *>())
        add(b->text());
    for (QLabel *l : w->findChildren<QLabel *>())
        add(l->text());
    for (QGroupBox *g : w->findChildren<QGroupBox *>())
        add(g->title());
    for (QTabBar *t : w->findChildren<QTabBar *>())
        for (int i = 0; i < t->count(); ++i)
            add(t->tabText(i));
    for (QAction *a : w->findChildren<QAction *>())
        add(a->text());
    for (QWidget *c : w->findChildren<QWidget *>())
        for (QAction *a : c->actions())
            add(a->text());
    for (QMenu *m : w->findChildren<QMenu *>())
        add(m->title());
    for (QAbstractItemView *v : w->findChildren<QAbstractItemView *>())
        if (QAbstractItemModel *m = v->model())
            for (int c = 0; c < m->columnCount(); ++c)
                add(m->headerData(c, Qt::Horizontal).toString());
    return out;
}

// The names a page gives its window's controls: each <dt> but those that
// describe an area ("class=area") and those of another window sharing the
// page (data-window="frmSource").
QStringList PageCaptions(const QString &text, const QString &window)
{
    static const QRegularExpression dt(uR"re(<dt(?: data-window="(\w+)")?>([^<]*)</dt>)re"_s);
    QStringList out;
    for (const QRegularExpressionMatch &m : dt.globalMatch(text)) {
        if (!m.captured(1).isEmpty() && m.captured(1) != window)
            continue;
        QTextDocument doc;
        doc.setHtml(m.captured(2));
        out << doc.toPlainText();
    }
    return out;
}

// A page's entry names captions of the window: itself one ("線・配色"), or each
// of its parts ("上に移動・下に移動"); "／" parts the forms a window shows in one
// mode or another ("キャンセル／OK").
bool NamesCaptions(const QString &entry, const QSet<QString> &captions)
{
    for (const QString &form : entry.split(u'／')) {
        if (captions.contains(CaptionKey(form)))
            return true;
        bool all = true;
        for (const QString &part : form.split(u'・'))
            all = all && captions.contains(CaptionKey(part));
        if (all)
            return true;
    }
    return false;
}

// One window of the program: its help context, how a user opens it, the
// name of the window an opener passes through and what is done there.
struct HelpWindowRow
{
    int Context;
    const char *Name; // objectName of the window
    std::function<void()> Open;
    std::function<void(QWidget *)> Via = {}; // acts on a window on the way
};

class EveryWindowHelp : public HelpPages
{
protected:
    void SetUp() override
    {
        HelpPages::SetUp();
        // The program's own help window, as users see it.
        main->hlpMain()->SetViewer({[](const QUrl &u) { return u.isLocalFile() && ShowHelpViewer(u); }, nullptr});
    }

    // The model window a command works on, made active as a click on it does.
    void Activate(TfrmERD *model)
    {
        main->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(model->parentWidget()));
        model->FormActivate();
    }

    // Closed as a user closes it: the next request makes the window anew.
    void HideViewer()
    {
        if (QWidget *v = HelpViewerWindow()) {
            v->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // The help window shows the window's page, whole on the window's screen.
    void ExpectPageShown(QWidget *w, int context, const char *how)
    {
        SCOPED_TRACE(how);
        QWidget *v = HelpViewerWindow();
        ASSERT_TRUE(v && v->isVisible()) << context << " " << how;
        auto *text = v->findChild<QTextBrowser *>(u"HelpText"_s);
        ASSERT_TRUE(text);
        EXPECT_EQ(text->source(), Page(u"%1.html"_s.arg(context)));
        const QRect room = (w->screen() ? w->screen() : QGuiApplication::primaryScreen())->availableGeometry();
        EXPECT_TRUE(room.contains(v->frameGeometry())) << context << " at " << v->frameGeometry().x() << ","
                                                      << v->frameGeometry().y();
        HideViewer();
    }

    void CheckWindow(QWidget *w, int context, bool fromFocus = true)
    {
        SCOPED_TRACE(w->objectName().toStdString() + " " + std::to_string(context));
        EXPECT_EQ(HelpContextOf(w), context);
        boxes.seen.clear();
        HideViewer();
        // F1 from the focused control.
        w->activateWindow();
        QApplication::processEvents();
        QWidget *focus = fromFocus && w->focusWidget() && w->isAncestorOf(w->focusWidget()) ? w->focusWidget() : w;
        QTest::keyClick(focus, Qt::Key_F1);
        ExpectPageShown(w, context, "F1");
        // Every ヘルプ button or command of the window.
        int helps = 0;
        for (QAbstractButton *b : w->findChildren<QAbstractButton *>())
            if (b->isVisible() && CaptionKey(b->text()) == u"ヘルプ"_s) {
                EXPECT_TRUE(b->isEnabled());
                ++helps;
                b->click();
                ExpectPageShown(w, context, "ヘルプ button");
            }
        if (helps == 0)
            for (QAction *a : w->findChildren<QAction *>())
                if (CaptionKey(a->text()) == u"ヘルプ"_s && a->isVisible() && !a->menu()) {
                    EXPECT_TRUE(a->isEnabled());
                    a->trigger();
                    ExpectPageShown(w, context, "ヘルプ command");
                }
        EXPECT_TRUE(boxes.seen.isEmpty()) << boxes.seen.value(0).text.toStdString();
        // The page names only what the window shows.
        const QSet<QString> captions = WindowCaptions(w);
        for (const QString &name : PageCaptions(ReadText(help + u"/%1.html"_s.arg(context)), w->objectName()))
            EXPECT_TRUE(NamesCaptions(name, captions))
                << context << ".html names " << name.toStdString() << ", which " << w->objectName().toStdString()
                << " does not show";
    }

    // Opens the window as the row does, checks it while it is open, closes it.
    void Walk(const HelpWindowRow &row)
    {
        SCOPED_TRACE(row.Name);
        bool checked = false;
        QPointer<QWidget> last;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget *d = QApplication::activeModalWidget();
            if (!d || qobject_cast<QProgressDialog *>(d) || qobject_cast<QMessageBox *>(d) || d == HelpViewerWindow())
                return;
            // Once checked, the windows opened on the way close too.
            if (checked) {
                if (auto *dlg = qobject_cast<QDialog *>(d))
                    dlg->reject();
                else
                    d->close();
                return;
            }
            if (d == last)
                return;
            last = d;
            if (d->objectName() != QLatin1String(row.Name)) {
                if (row.Via)
                    row.Via(d);
                else {
                    ADD_FAILURE() << "on the way: " << d->objectName().toStdString();
                    if (auto *dlg = qobject_cast<QDialog *>(d))
                        dlg->reject();
                }
                return;
            }
            checked = true;
            CheckWindow(d, row.Context);
            if (auto *dlg = qobject_cast<QDialog *>(d))
                dlg->reject();
            else
                d->close();
        });
        poll.start();
        row.Open();
        // A modeless window is checked once the opener returns.
        if (!checked)
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible() && w->objectName() == QLatin1String(row.Name)) {
                    checked = true;
                    CheckWindow(w, row.Context);
                    w->close();
                    break;
                }
        poll.stop();
        // Windows opened on the way close with the row.
        while (QWidget *d = QApplication::activeModalWidget()) {
            if (auto *dlg = qobject_cast<QDialog *>(d))
                dlg->reject();
            else
                d->close();
            QApplication::processEvents();
        }
        EXPECT_TRUE(checked) << row.Name << " did not open";
    }
};

// Presses the named command of a window on the way.
std::function<void(QWidget *)> Press(const char *action)
{
    return [action](QWidget *d) {
        if (auto *a = d->findChild<QAction *>(QLatin1String(action)))
            QTimer::singleShot(0, a, &QAction::trigger);
        else if (auto *b = d->findChild<QAbstractButton *>(QLatin1String(action)))
            QTimer::singleShot(0, b, &QAbstractButton::click);
        else
            ADD_FAILURE() << d->objectName().toStdString() << " has no " << action;
    };
}

TEST_F(EveryWindowHelp, F1AndTheHelpButtonOfEveryWindowOpenItsOwnPageOnScreenNamingOnlyItsControls)
{
    TfrmERD *defs = main->LoadFile(Copy(u"definitions.zev"_s, u"defs.zev"_s));
    ASSERT_TRUE(defs);
    TkrModelInstance *defRoot = defs->Model()->Instance();
    defRoot->DBOption.DBType = dtSQLServer;
    defRoot->DBOption.DBMulti = true;
    TfrmERD *w = main->LoadFile(Copy(u"sales.zev"_s, u"sales.zev"_s));
    ASSERT_TRUE(w);
    TkrModelInstance *root = w->Model()->Instance();
    ASSERT_GT(root->Relations().Count(), 0);
    ASSERT_GT(root->SubTypes().Count(), 0);
    ASSERT_GT(root->Views().Count(), 0);
    ASSERT_GT(defRoot->DBMappings().Count(), 0);
    TkrTrigger *trigger = nullptr;
    for (TkrEntityInstance *e : defRoot->Entities())
        if (!trigger && e->Triggers().Count() > 0)
            trigger = e->Triggers()[0];
    ASSERT_TRUE(trigger);
    ASSERT_GT(defRoot->Sources().Count(), 0);
    TkrEntityInstance *entity = root->Entities()[0];
    TkrIndex *index = nullptr;
    for (TkrEntityInstance *e : root->Entities())
        if (!index && e->Indexes().Count() > 0)
            index = e->Indexes()[0];
    ASSERT_TRUE(index);
    TfrmERD *shapes = main->LoadFile(Copy(u"modelfile_sample.zev"_s, u"shapes.zev"_s));
    ASSERT_TRUE(shapes);
    TkrShape *shape = nullptr;
    for (TkrDrawObject *f : shapes->ActivePage()->Shapes())
        if (!shape)
            shape = dynamic_cast<TkrShape *>(f);
    ASSERT_TRUE(shape);
    TfrmERD *ora = main->LoadFile(Copy(u"storage_oracle.zev"_s, u"ora.zev"_s));
    ASSERT_TRUE(ora);
    ASSERT_GT(ora->Model()->Instance()->TableSpaces().Count(), 0);
    TfrmERD *db2 = main->LoadFile(Copy(u"db2.zev"_s, u"db2.zev"_s));
    ASSERT_TRUE(db2);
    const QString zev1 = Copy(u"sales.zev"_s, u"zev1.zev"_s), zev2 = Copy(u"sales_work.zev"_s, u"zev2.zev"_s);
    const auto on = [this](TfrmERD *model, const char *name) {
        return [this, model, name] {
            Activate(model);
            Trigger(name);
        };
    };
    // Windows that read a database open after the logon, answered with the test server.
    const krtest::DbParams pg = krtest::dbParams("KR_TEST_PG");
    ASSERT_TRUE(pg.valid) << "KR_TEST_PG is not set";
    const std::function<void(QWidget *)> pgLogon = krtest::PgLogonStep(pg, pg.database);
    const auto act = [this, w](const char *name) {
        return [this, w, name] {
            Activate(w);
            Trigger(name);
        };
    };
    const auto defAct = [this, defs](const char *name) {
        return [this, defs, name] {
            Activate(defs);
            Trigger(name);
        };
    };

    // The main window and the model window are checked where they stand.
    CheckWindow(main.get(), 10100, false);
    CheckWindow(w, 10200);

    const HelpWindowRow rows[] = {
        {10300, "frmEntity", [&] { TfrmEntity::ShowWindow(w, nullptr, entity); }},
        {10400, "frmView", [&] { TfrmView::ShowWindow(w, nullptr, root->Views()[0]); }},
        {10500, "frmRelation", [&] { TfrmRelation::ShowWindow(w, nullptr, root->Relations()[0]); }},
        {10600, "frmSubType", [&] { TfrmSubType::ShowWindow(w, nullptr, root->SubTypes()[0]); }},
        {10700, "frmShape", [&] { TfrmShape::ShowWindow(shapes, shapes->ActivePage(), shape); }},
        {10800, "frmIndex", [&] { TfrmIndex::ShowWindow(w, index->Entity(), index); }},
        {10900, "frmDomain", [&] { TfrmDomain::ShowWindow(defs, nullptr, QString()); }},
        {11000, "frmDefault", defAct("actModelDefault")},
        {11100, "frmRule", defAct("actModelRule")},
        {11200, "frmEntityList", act("actModelEntity")},
        {11300, "frmViewList", act("actModelView")},
        {11400, "frmAttrList", act("actModelAttr")},
        {11500, "frmIndexList", act("actModelIndex")},
        {11600, "frmRelationList", act("actModelRelation")},
        {11700, "frmDomainList", defAct("actModelDomain")},
        {11800, "frmSubModel", act("actModelNewModel")},
        {11900, "frmSubModelList", act("actModelSubModel")},
        {12000, "frmPrint", act("actFilePrint")},
        {12100, "frmPreview", act("actFilePreview")},
        {12400, "frmCopyImage", act("actEditCopyImage")},
        {12500, "frmLogon", act("actDBLogon")},
        {12600, "frmReverseSetup", act("actDBReverse"), pgLogon},
        {12800, "frmForwardSetup", act("actDBForward")},
        {13300, "frmStyleSelect", [&] {
             Activate(w);
             Trigger("actEditSelectAll");
             Trigger("actColorChange");
         }},
        {13400, "frmStyleBase", act("actBaseStyle")},
        {13500, "frmNameTable", act("actNameTable")},
        {13600, "frmTypeTable", act("actTypeTable")},
        {13700, "frmModel", act("actModelProperty")},
        {13800, "frmOption", act("actOption")},
        {14000, "frmSelectDomain", [&] {
             TkrDomain *domain = nullptr;
             TfrmSelectDomain::ShowWindow(defRoot, domain, defs);
         }},
        {14100, "frmSelectField", [&] {
             QStringList attrs;
             TfrmSelectField::ShowWindow(w, entity, attrs);
         }},
        {14200, "frmSelectTable", [&] { TfrmView::ShowWindow(w, nullptr, root->Views()[0]); }, Press("actTableAdd")},
        {14300, "frmSubQuery", [&] { TfrmView::ShowWindow(w, nullptr, root->Views()[0]); }, Press("actQueryAdd")},
        {14400, "frmDomainGroup", [&] { TfrmDomainGroup::ShowWindow(defs, nullptr); }},
        {14500, "frmTBS", [&] {
             TfrmTBS::ShowWindow(ora, ora->Model(), ora->Model()->Instance()->TableSpaces()[0]);
         }},
        {14600, "frmTBSList", on(ora, "actModelTBS")},
        {14700, "frmZEVCompSetup", act("actToolZEVComp")},
        {14800, "frmZEVCompare", [&] { TfrmZEVCompare::ShowWindow(zev1, zev2); }},
        {14900, "frmRenameSetup", act("actToolRename")},
        {15100, "frmDBSize", act("actToolDBSize")},
        {15200, "frmEditorOption", act("actEditorOption")},
        {15300, "frmDataGenerate", [&] { TfrmDataGenerate::ShowWindow(w, entity); }, pgLogon},
        {15400, "frmScriptReverse", act("actScriptReverse")},
        {15500, "frmCodeDefineList", defAct("actModelCode")},
        {15600, "frmBufferPoolList", on(db2, "actModelBufferPool")},
        {15700, "frmInsertOutPut", act("actInsertOutPut"), pgLogon},
        {15800, "frmExcelReverse", act("actExcelReverse")},
        {15900, "frmDBMappingList", defAct("actModelDBMapping")},
        {16000, "frmDBMapping", [&] { TfrmDBMapping::ShowWindow(defs, defRoot->DBMappings()[0]); }},
        {16200, "frmDataMigration", [&] { TfrmDataMigration::ShowWindow(w); }},
        {16300, "frmModelValidation", act("actModelValidation")},
        {16400, "frmStoredList", defAct("actModelStored")},
        {16500, "frmTrigger", [&] { TfrmTrigger::ShowWindow(defs, trigger->Entity(), trigger); }},
        {16600, "frmDateTable", act("actDateTable")},
        {16700, "frmDefaultDateMapping", act("actDefaultDateMap")},
        {50900, "frmInmemory", [&] {
             GTIMPTInf inf{};
             TfrmInmemory::ShowWindow(w, 1, QString(), u"T"_s, QString(), QString(), true, inf);
         }},
    };
    for (const HelpWindowRow &row : rows)
        Walk(row);
    DisconnectAll();
    for (TfrmERD *m : main->ModelWindows())
        m->Model()->SetModified(false);
}

} // namespace
