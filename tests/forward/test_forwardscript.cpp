// The forward-engineering script: which statements, in which order, from
// which objects, and the script files. Expected scripts are put together from
// the objects' own statements, so these cases pin the assembly, not the
// dialects (the writers have golden tests of their own).

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <type_traits>

#include <gtest/gtest.h>

#include "common/kroption.h"
#include "common/sqltext.h"
#include "forward/ddlgolden.h"
#include "forward/ddltestmodel.h"
#include "forward/forwardscript.h"
#include "model/bufferpool.h"
#include "model/modelfile.h"
#include "model/tablespace.h"
#include "platform/abort.h"
#include "platform/msgbox.h"
#include "platform/textcodec.h"

using namespace Qt::StringLiterals;
using ddlt::TestModel;

namespace {

// A parent, a child with an identifying and a grandchild with a
// non-identifying relationship, a logical-only table, a view, a trigger,
// a procedure and a function.
// A script or file without the session lines each one opens with.
QStringList Body(const QStringList &S, TkrDatabaseType type)
{
    const QStringList head = ScriptSessionHead(type);
    if (S.isEmpty())
        return S;
    EXPECT_EQ(S.mid(0, head.size()), head);
    return S.mid(head.size());
}

struct Fixture
{
    explicit Fixture(TkrDatabaseType type)
        : m(type)
    {
        dept = m.Table(u"DEPT"_s)
                   .Col(u"DEPT_ID"_s, u"integer"_s)
                   .Key()
                   .Col(u"NAME"_s, u"varchar"_s, 40)
                   .Pre(u"-- before dept"_s)
                   .Post(u"-- after dept"_s)
                   .Trigger(u"TR_DEPT"_s, {u"CREATE TRIGGER TR_DEPT"_s, u"BODY"_s})
                   .Get();
        emp = m.Table(u"EMP"_s).Col(u"EMP_NO"_s, u"integer"_s).Key().Get();
        task = m.Table(u"TASK"_s).Col(u"TASK_ID"_s, u"integer"_s).Key().Get();
        note = m.Table(u"NOTE"_s).Col(u"NOTE_ID"_s, u"integer"_s).Key().Show(stLogical).Get();
        idRel = m.Relate(dept, emp, rtIdentifying, u"FK_EMP_DEPT"_s);
        nonIdRel = m.Relate(emp, task, rtNonIdentifying, u"FK_TASK_EMP"_s, raCascade);
        logicalRel = m.Relate(dept, note, rtNonIdentifying, u"FK_NOTE_DEPT"_s);
        view = m.View(u"V_DEPT"_s, {{dept, QString()}}, {{u"DEPT.NAME"_s}});
        proc = m.Source(u"P1"_s, stProc, {u"CREATE PROCEDURE P1"_s});
        func = m.Source(u"F1"_s, stFunc, {u"CREATE FUNCTION F1"_s});
    }

    TkrForwardSelection All(bool triggers = true) const
    {
        TkrForwardSelection sel = TkrForwardSelection::AllObjects(m.Root(), true, true);
        sel.Triggers = triggers;
        return sel;
    }

    QStringList Script(const TkrForwardSelection &sel) const
    {
        QStringList S{u"left over"_s};
        MakeForwardSQL(m.Root(), sel, S);
        return Body(S, m->DBOption.DBType);
    }

    TestModel m;
    TkrEntityInstance *dept, *emp, *task, *note;
    TkrRelationInstance *idRel, *nonIdRel, *logicalRel;
    TkrViewInstance *view;
    TkrSource *proc, *func;
};

// The statements of one table as the script writes it.
QStringList TableBlock(TkrEntityInstance *e, bool drop, bool prePost)
{
    QStringList S;
    if (drop)
        e->GetSQLDrop(S);
    if (prePost)
        e->GetSQLPre(S);
    e->GetSQLCreate(S);
    if (prePost)
        e->GetSQLPost(S);
    return S;
}

QStringList ViewBlock(TkrViewInstance *v, bool drop, bool prePost)
{
    QStringList S;
    if (drop)
        v->GetSQLDrop(S);
    if (prePost)
        v->GetSQLPre(S);
    v->GetSQLCreate(S, true, true);
    if (prePost)
        v->GetSQLPost(S);
    return S;
}

QStringList FK(TkrRelationInstance *r)
{
    QStringList S;
    r->GetSQLCreate(S);
    return S;
}

QStringList ScriptCreate(const TkrModelObject *o)
{
    QStringList S;
    if (auto *t = dynamic_cast<const TkrTrigger *>(o))
        t->GetSQLCreate(S);
    else if (auto *s = dynamic_cast<const TkrSource *>(o))
        s->GetSQLCreate(S);
    return S;
}

QStringList ScriptDrop(const TkrSource *s)
{
    QStringList S;
    s->GetSQLDrop(S);
    return S;
}

struct MsgRecorder
{
    MsgRecorder()
    {
        saved = krSetMsgBoxHandler([this](const TkrMsgRequest &r) {
            texts << r.text;
            flags << r.flags;
            return IDOK;
        });
    }
    ~MsgRecorder() { krSetMsgBoxHandler(saved); }
    TkrMsgBoxHandler saved;
    QStringList texts;
    QList<int> flags;
};

} // namespace

TEST(ForwardScript, NineStepOrderWithDropAndPrePost)
{
    for (bool drop : {false, true}) {
        for (bool prePost : {false, true}) {
            Fixture f(dtPostgreSQL);
            f.m.Options().DropSQL = drop;
            f.m.Options().PrePostSQL = prePost;
            QStringList expected;
            // Every drop first: the view, the tables children first, the programs.
            if (drop) {
                f.view->GetSQLDrop(expected);
                f.task->GetSQLDrop(expected);
                f.emp->GetSQLDrop(expected);
                f.dept->GetSQLDrop(expected);
                expected << ScriptDrop(f.proc) << ScriptDrop(f.func);
            }
            expected << TableBlock(f.dept, false, prePost) << TableBlock(f.emp, false, prePost)
                     << TableBlock(f.task, false, prePost);
            expected << FK(f.idRel) << FK(f.nonIdRel);
            // Programs before views: a view may call them.
            expected << ScriptCreate(f.proc) << ScriptCreate(f.func);
            expected << ViewBlock(f.view, false, prePost);
            // Triggers last: they call the procedures and functions.
            expected << ScriptCreate(f.dept->Triggers()[0]);
            EXPECT_EQ(f.Script(f.All()), expected) << "drop " << drop << " prepost " << prePost;
        }
    }
}

// Which table names the drops of a script name, in order.
QStringList DroppedTables(const QStringList &S)
{
    QStringList names;
    for (const QString &line : S)
        if (line.startsWith(u"DROP TABLE "_s))
            names << line.mid(11).section(u' ', 0, 0);
    return names;
}

TEST(ForwardScript, TablesAreDroppedChildrenFirstBeforeAnyCreate)
{
    // Parents listed before their children, an unrelated table in between,
    // a self-reference, a relationship to an unselected table and a cycle.
    struct Case
    {
        const char *name;
        QStringList list;                     // selected tables, in list order
        QList<std::pair<int, int>> relations; // parent, child (positions in names)
        QStringList expected;                 // drop order
    };
    const QStringList names{u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s, u"X"_s};
    const Case cases[] = {
        {"chain", {u"A"_s, u"B"_s, u"C"_s}, {{0, 1}, {1, 2}}, {u"C"_s, u"B"_s, u"A"_s}},
        {"independent keep list order", {u"C"_s, u"A"_s, u"B"_s}, {}, {u"C"_s, u"A"_s, u"B"_s}},
        {"parent first in list, free table between",
         {u"A"_s, u"D"_s, u"B"_s, u"C"_s},
         {{0, 2}, {0, 3}},
         {u"D"_s, u"B"_s, u"C"_s, u"A"_s}},
        {"two parents", {u"A"_s, u"B"_s, u"C"_s}, {{0, 2}, {1, 2}}, {u"C"_s, u"A"_s, u"B"_s}},
        {"self reference and unselected parent",
         {u"B"_s, u"A"_s},
         {{0, 0}, {5, 0}, {0, 1}},
         {u"B"_s, u"A"_s}},
        {"cycle keeps list order",
         {u"A"_s, u"B"_s, u"C"_s},
         {{0, 1}, {1, 0}, {1, 2}},
         {u"C"_s, u"A"_s, u"B"_s}},
        // D refers to A of the cycle: the cycle is broken, not D dropped early.
        {"cycle behind a child",
         {u"D"_s, u"A"_s, u"B"_s, u"E"_s},
         {{0, 1}, {1, 0}, {3, 0}},
         {u"E"_s, u"A"_s, u"D"_s, u"B"_s}},
    };
    for (const Case &c : cases) {
        TestModel m(dtMySQL);
        m.Options().DropSQL = true;
        QHash<QString, TkrEntityInstance *> byName;
        for (const QString &n : names)
            byName.insert(n, m.Table(n).Col(u"ID"_s, u"INT"_s).Key().Get());
        for (const auto &[p, ch] : c.relations)
            m.Relate(byName.value(names.at(p)), byName.value(names.at(ch)), rtNonIdentifying,
                     u"FK_%1_%2"_s.arg(names.at(ch), names.at(p)));
        TkrForwardSelection sel;
        for (const QString &n : c.list)
            sel.Tables << byName.value(n);
        QStringList S;
        MakeForwardSQL(m.Root(), sel, S);
        EXPECT_EQ(DroppedTables(S), c.expected) << c.name;
        // Every drop before the first CREATE, and each table created in list order.
        qsizetype firstCreate = 0;
        while (firstCreate < S.size() && !S.at(firstCreate).startsWith(u"CREATE "_s))
            ++firstCreate;
        ASSERT_LT(firstCreate, S.size()) << c.name;
        EXPECT_EQ(DroppedTables(S.mid(0, firstCreate)).size(), c.list.size()) << c.name;
        QStringList created;
        for (const QString &line : S)
            if (line.startsWith(u"CREATE TABLE "_s))
                created << line.mid(13).section(u' ', 0, 0).remove(u'(');
        EXPECT_EQ(created, c.list) << c.name;
    }
}

// A script with drops for every target, as the files hold it.
TEST(ForwardScript, DropScriptGolden)
{
    for (TkrDatabaseType type : ddlt::kAllTargets) {
        Fixture f(type);
        f.m.Options().DropSQL = true;
        f.m.Options().PrePostSQL = false;
        TkrForwardSelection sel = f.All();
        // The child listed first: the create order follows the list, the drop order the keys.
        std::reverse(sel.Tables.begin(), sel.Tables.end());
        ddlt::ExpectGolden(u"forward_drop"_s, type, f.Script(sel));
    }
}

TEST(ForwardScript, ForeignKeysOnlyBetweenWrittenTables)
{
    Fixture f(dtPostgreSQL);
    const QStringList idFK = FK(f.idRel), nonIdFK = FK(f.nonIdRel);
    ASSERT_FALSE(idFK.isEmpty());
    ASSERT_FALSE(FK(f.logicalRel).isEmpty());

    TkrForwardSelection sel = f.All();
    // The logical-only child never enters the list, so its foreign key stays out.
    EXPECT_FALSE(sel.Tables.contains(f.note));
    QStringList S = f.Script(sel);
    EXPECT_GE(S.indexOf(idFK.first()), 0);
    EXPECT_TRUE(S.join(u'\n').contains(nonIdFK.join(u'\n')));
    EXPECT_FALSE(S.join(u'\n').contains(FK(f.logicalRel).join(u'\n')));

    // Child unticked: no foreign key from its parent either.
    sel.Tables.removeAll(f.emp);
    S = f.Script(sel);
    EXPECT_FALSE(S.join(u'\n').contains(idFK.join(u'\n')));
    EXPECT_FALSE(S.join(u'\n').contains(nonIdFK.join(u'\n')));

    // A logical-only relationship between written tables gives none.
    sel = f.All();
    f.nonIdRel->SetShowType(stLogical);
    S = f.Script(sel);
    EXPECT_FALSE(S.join(u'\n').contains(nonIdFK.join(u'\n')));
    EXPECT_TRUE(S.join(u'\n').contains(idFK.join(u'\n')));

    // A logical-only table a caller hands in is not written, nor its keys.
    sel.Tables << f.note;
    S = f.Script(sel);
    EXPECT_EQ(S, f.Script(f.All()));
}

TEST(ForwardScript, HiRDBGetsNoForeignKeys)
{
    Fixture f(dtHiRDB);
    const QStringList S = f.Script(f.All());
    QStringList expected;
    expected << TableBlock(f.dept, false, true) << TableBlock(f.emp, false, true)
             << TableBlock(f.task, false, true) << ScriptCreate(f.proc) << ScriptCreate(f.func)
             << ViewBlock(f.view, false, true) << ScriptCreate(f.dept->Triggers()[0]);
    EXPECT_EQ(S, expected);
    TkrForwardFiles files;
    MakeForwardSQLFiles(f.m.Root(), f.All(), files);
    EXPECT_EQ(Body(files.Tables, dtHiRDB), TableBlock(f.dept, false, true) + TableBlock(f.emp, false, true) +
                                               TableBlock(f.task, false, true));
}

TEST(ForwardScript, ListOrderDrivesStatementOrder)
{
    Fixture f(dtMySQL);
    TkrForwardSelection sel = f.All(false);
    std::reverse(sel.Tables.begin(), sel.Tables.end());
    QStringList expected;
    expected << TableBlock(f.task, false, true) << TableBlock(f.emp, false, true)
             << TableBlock(f.dept, false, true);
    // Foreign keys keep the model's order.
    expected << FK(f.idRel) << FK(f.nonIdRel) << ScriptCreate(f.proc) << ScriptCreate(f.func)
             << ViewBlock(f.view, false, true);
    EXPECT_EQ(f.Script(sel), expected);
}

// The names of the views and programs a script creates, in order.
QStringList CreatedPrograms(const QStringList &S)
{
    static const QRegularExpression head(u"^CREATE (OR REPLACE )?(VIEW|FUNCTION|PROCEDURE) (?:\\w+\\.)?(\\w+)"_s);
    QStringList names;
    for (const QString &entry : S)
        if (const auto m = head.match(entry); m.hasMatch())
            names << m.captured(3);
    return names;
}

TEST(ForwardScript, ProgramsAndViewsFollowWhatTheirTextsName)
{
    // Name order is the wrong order everywhere: a function calling another,
    // a view calling a function, a view on a view, a SQL function reading a
    // view, a procedure calling that function. Overloads name each other
    // without ordering themselves; two views naming each other keep list order.
    TestModel m(dtPostgreSQL);
    m.Table(u"T"_s).Col(u"ID"_s, u"integer"_s).Key();
    auto fn = [&](const QString &name, TkrSourceType type, const QString &body) {
        return m.Source(name, type,
                        {u"CREATE OR REPLACE %1 public.%2()"_s.arg(type == stProc ? u"PROCEDURE"_s : u"FUNCTION"_s,
                                                                    name),
                         u"AS $$ "_s + body + u" $$"_s});
    };
    auto view = [&](const QString &name, const QString &select) {
        auto *v = m.View(name, {}, {});
        v->SetDDL(select);
        return v;
    };
    fn(u"p_close"_s, stProc, u"BEGIN PERFORM c_count(); END"_s);
    fn(u"a_gross"_s, stFunc, u"SELECT Z_NET(1) * 1.1"_s);
    fn(u"c_count"_s, stFunc, u"SELECT count(*) FROM \"a_big\""_s);
    fn(u"z_net"_s, stFunc, u"SELECT 1"_s);
    fn(u"z_net"_s, stFunc, u"SELECT z_net() + 1"_s);
    view(u"a_big"_s, u"SELECT * FROM b_gross WHERE gross > 100"_s);
    view(u"b_gross"_s, u"SELECT a_gross() AS gross FROM T"_s);
    view(u"c_loop"_s, u"SELECT * FROM d_loop"_s);
    view(u"d_loop"_s, u"SELECT * FROM c_loop"_s);
    const QStringList expected = {u"z_net"_s, u"z_net"_s, u"a_gross"_s, u"b_gross"_s, u"a_big"_s,
                                  u"c_count"_s, u"p_close"_s, u"c_loop"_s, u"d_loop"_s};
    TkrForwardSelection sel = TkrForwardSelection::AllObjects(m.Root(), true, true);
    QStringList S;
    MakeForwardSQL(m.Root(), sel, S);
    EXPECT_EQ(CreatedPrograms(S), expected);
    // Each file keeps that order within its kind.
    TkrForwardFiles files;
    MakeForwardSQLFiles(m.Root(), sel, files);
    EXPECT_EQ(CreatedPrograms(files.Views), (QStringList{u"b_gross"_s, u"a_big"_s, u"c_loop"_s, u"d_loop"_s}));
    EXPECT_EQ(CreatedPrograms(files.Functions), (QStringList{u"z_net"_s, u"z_net"_s, u"a_gross"_s, u"c_count"_s}));
    // A view is dropped before the view it reads.
    m.Options().DropSQL = true;
    MakeForwardSQL(m.Root(), sel, S);
    QStringList dropped;
    for (const QString &line : S)
        if (line.startsWith(u"DROP VIEW "_s))
            dropped << line.mid(10);
    EXPECT_EQ(dropped, (QStringList{u"d_loop"_s, u"c_loop"_s, u"a_big"_s, u"b_gross"_s}));
}

TEST(ForwardScript, TriggersOnlyWhenAskedAndOnlyOfWrittenTables)
{
    Fixture f(dtPostgreSQL);
    const QStringList trigger = ScriptCreate(f.dept->Triggers()[0]);
    EXPECT_FALSE(f.Script(f.All(false)).join(u'\n').contains(trigger.first()));
    TkrForwardSelection sel = f.All(true);
    EXPECT_TRUE(f.Script(sel).join(u'\n').contains(trigger.first()));
    sel.Tables.removeAll(f.dept);
    EXPECT_FALSE(f.Script(sel).join(u'\n').contains(trigger.first()));
}

TEST(ForwardScript, SelectionFollowsShowTypeAndDBMapping)
{
    Fixture f(dtSQLServer);
    f.emp->SetDBMappingID(77);
    f.view->SetDBMappingID(77);
    f.proc->SetDBMappingID(77);
    TkrForwardSelection all = TkrForwardSelection::AllObjects(f.m.Root(), true, true);
    EXPECT_EQ(all.Tables, (QList<TkrEntityInstance *>{f.dept, f.emp, f.task}));
    EXPECT_EQ(all.Views.size(), 1);
    EXPECT_EQ(all.Procedures, QList<TkrSource *>{f.proc});
    EXPECT_EQ(all.Functions, QList<TkrSource *>{f.func});

    TkrForwardSelection mapped = TkrForwardSelection::AllObjects(f.m.Root(), true, false, 77);
    EXPECT_EQ(mapped.Tables, QList<TkrEntityInstance *>{f.emp});
    EXPECT_EQ(mapped.Views.size(), 1);
    EXPECT_EQ(mapped.Procedures, QList<TkrSource *>{f.proc});
    EXPECT_TRUE(mapped.Functions.isEmpty());
    // The filtered-out parent takes the foreign key with it.
    EXPECT_FALSE(f.Script(mapped).join(u'\n').contains(FK(f.idRel).join(u'\n')));

    f.view->SetShowType(stLogical);
    EXPECT_TRUE(TkrForwardSelection::AllObjects(f.m.Root(), false, false).Views.isEmpty());
}

TEST(ForwardScript, TablespacesAndBufferPoolsByTargetType)
{
    struct Case
    {
        TkrDatabaseType type;
        bool pools, spaces;
    };
    const Case cases[] = {{dtOracle, false, true},    {dtSQLServer, false, true},   {dtDB2, true, true},
                          {dtSQLAzure, false, false}, {dtPostgreSQL, false, false}, {dtMySQL, false, false},
                          {dtHiRDB, false, false}};
    for (const Case &c : cases) {
        for (bool drop : {false, true}) {
            TestModel m(c.type);
            m.Options().DropSQL = drop;
            auto *ts = new TkrTableSpace(&m.Root(), m->MaxID());
            ts->SetName(u"TS1"_s);
            auto *bp = new TkrDB2BufferPool(&m.Root(), m->MaxID());
            bp->SetName(u"BP1"_s);
            bp->SetSize(1000);
            TkrEntityInstance *t = m.Table(u"T1"_s).Col(u"ID"_s, u"INTEGER"_s).Key().Get();

            // Tablespaces are dropped once their tables are gone, buffer
            // pools once their tablespaces are.
            QStringList expected;
            if (drop) {
                t->GetSQLDrop(expected);
                if (c.spaces)
                    ts->GetSQLDrop(expected);
                if (c.pools)
                    bp->GetSQLDrop(expected);
            }
            if (c.pools)
                bp->GetSQLCreate(expected);
            if (c.spaces)
                ts->GetSQLCreate(expected);
            expected << TableBlock(t, false, true);

            TkrForwardSelection sel = TkrForwardSelection::AllObjects(m.Root(), false, false);
            sel.CreateTBS = true;
            QStringList S;
            MakeForwardSQL(m.Root(), sel, S);
            EXPECT_EQ(Body(S, c.type), expected) << int(c.type) << " drop " << drop;
            // Without the box: tables only.
            sel.CreateTBS = false;
            MakeForwardSQL(m.Root(), sel, S);
            EXPECT_EQ(Body(S, c.type), TableBlock(t, drop, true)) << int(c.type);
        }
    }
}

TEST(ForwardScript, InsertFileAfterTablesBeforeForeignKeys)
{
    ddlt::OptionGuard guard;
    QTemporaryDir dir;
    const QString path = dir.filePath(u"insert.sql"_s);
    // Read in the options' encoding, lines kept as they are, final break dropped.
    gOption.Encoding = 3;
    ASSERT_TRUE(krWriteTextFile(path, u"INSERT INTO DEPT VALUES (1, '営業');\r\n;\nlast\r\n"_s,
                                TkrTextEncoding::UTF16LE, false));
    Fixture f(dtPostgreSQL);
    TkrForwardSelection sel = f.All(false);
    sel.InsertExec = true;
    sel.InsertFile = path;
    QStringList expected;
    expected << TableBlock(f.dept, false, true) << TableBlock(f.emp, false, true)
             << TableBlock(f.task, false, true);
    expected << u"INSERT INTO DEPT VALUES (1, '営業');"_s << u";"_s << u"last"_s;
    expected << FK(f.idRel) << FK(f.nonIdRel) << ScriptCreate(f.proc) << ScriptCreate(f.func)
             << ViewBlock(f.view, false, true);
    EXPECT_EQ(f.Script(sel), expected);

    TkrForwardFiles files;
    sel.Tables.clear();
    sel.Views.clear();
    MakeForwardSQLFiles(f.m.Root(), sel, files);
    // The INSERT file alone fills the table script.
    EXPECT_EQ(Body(files.Tables, dtPostgreSQL),
              (QStringList{u"INSERT INTO DEPT VALUES (1, '営業');"_s, u";"_s, u"last"_s}));
    EXPECT_TRUE(files.Views.isEmpty());
}

TEST(ForwardScript, MissingInsertFileStopsWithMessageAndNoScript)
{
    Fixture f(dtPostgreSQL);
    QTemporaryDir dir;
    TkrForwardSelection sel = f.All();
    sel.InsertExec = true;
    sel.InsertFile = dir.filePath(u"none.sql"_s);
    MsgRecorder msgs;
    QStringList S{u"old"_s};
    EXPECT_THROW(MakeForwardSQL(f.m.Root(), sel, S), EAbort);
    EXPECT_TRUE(S.isEmpty());
    EXPECT_EQ(msgs.texts, QStringList{u"Insert用ファイルが存在しません。"_s});
    EXPECT_EQ(msgs.flags, QList<int>{MB_ICONEXCLAMATION});

    // A folder of that name is no file either.
    sel.InsertFile = dir.path();
    EXPECT_THROW(MakeForwardSQL(f.m.Root(), sel, S), EAbort);
    // Unticked, the path is not looked at.
    sel.InsertExec = false;
    EXPECT_NO_THROW(MakeForwardSQL(f.m.Root(), sel, S));
}

TEST(ForwardScript, FilesSplitByKindAndMakeTheWholeScript)
{
    for (TkrDatabaseType type : {dtOracle, dtSQLServer, dtPostgreSQL, dtMySQL, dtDB2, dtSQLAzure, dtHiRDB}) {
        Fixture f(type);
        f.m.Options().DropSQL = true;
        TkrForwardFiles files;
        files.Views << u"stale"_s;
        MakeForwardSQLFiles(f.m.Root(), f.All(), files);
        EXPECT_EQ(files.DBType, type);
        // Each file opens with its own drops.
        QStringList tableDrops;
        f.task->GetSQLDrop(tableDrops);
        f.emp->GetSQLDrop(tableDrops);
        f.dept->GetSQLDrop(tableDrops);
        const QStringList tables = Body(files.Tables, type);
        EXPECT_EQ(tables.mid(0, tableDrops.size()), tableDrops) << int(type);
        EXPECT_EQ(tables.mid(tableDrops.size()).join(u'\n').indexOf(u"DROP "_s), -1) << int(type);
        EXPECT_EQ(Body(files.Views, type), ViewBlock(f.view, true, true));
        EXPECT_EQ(Body(files.Triggers, type), ScriptCreate(f.dept->Triggers()[0]));
        EXPECT_EQ(Body(files.Procedures, type), ScriptDrop(f.proc) + ScriptCreate(f.proc));
        EXPECT_EQ(Body(files.Functions, type), ScriptDrop(f.func) + ScriptCreate(f.func));
        // The same statements as the whole script, and without drops the same order.
        QStringList all = Body(files.All(), type), whole = f.Script(f.All());
        std::sort(all.begin(), all.end());
        std::sort(whole.begin(), whole.end());
        EXPECT_EQ(all, whole) << int(type);
        f.m.Options().DropSQL = false;
        MakeForwardSQLFiles(f.m.Root(), f.All(), files);
        EXPECT_EQ(Body(files.All(), type), f.Script(f.All())) << int(type);
    }
    // Only a view ticked: the other four scripts are empty (and not offered).
    Fixture f(dtPostgreSQL);
    TkrForwardSelection sel;
    sel.Views << f.view;
    sel.Triggers = true;
    TkrForwardFiles files;
    MakeForwardSQLFiles(f.m.Root(), sel, files);
    EXPECT_TRUE(files.Tables.isEmpty());
    EXPECT_TRUE(files.Triggers.isEmpty());
    EXPECT_TRUE(files.Procedures.isEmpty());
    EXPECT_TRUE(files.Functions.isEmpty());
    EXPECT_FALSE(files.Views.isEmpty());
    EXPECT_EQ(ForwardPartFileNames(),
              (QStringList{u"forward_table.sql"_s, u"forward_view.sql"_s, u"forward_trig.sql"_s,
                           u"forward_proc.sql"_s, u"forward_func.sql"_s}));
    EXPECT_EQ(ForwardFileName(), u"forward.sql"_s);
}

TEST(ForwardScript, ScriptFileEncodingsWithoutBomAndWithCrLf)
{
    ddlt::OptionGuard guard;
    QTemporaryDir dir;
    const QStringList S{u"CREATE TABLE \"表\""_s, u";"_s, u"BODY1\r\nBODY2\r\n"_s, u"/"_s};
    const QString text = u"CREATE TABLE \"表\"\r\n;\r\nBODY1\r\nBODY2\r\n\r\n/\r\n"_s;
    EXPECT_EQ(ForwardScriptText(S), text);
    for (int enc = 0; enc <= 4; ++enc) {
        gOption.Encoding = enc;
        const QString path = dir.filePath(u"forward%1.sql"_s.arg(enc));
        QString error;
        ASSERT_TRUE(SaveForwardScript(path, S, &error)) << qPrintable(error);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const TkrTextEncoding e = krTextEncodingFromOption(enc);
        EXPECT_EQ(bytes, krEncodeText(text, e, false)) << enc;
        EXPECT_FALSE(krDetectBom(bytes).has_value()) << enc;
        EXPECT_EQ(krDecodeText(bytes, e), text) << enc;
    }
}

// A script the file form (Shift-JIS) cannot hold is not saved with "?" in
// place of its characters: the old file stays and the error names them.
TEST(ForwardScript, AScriptShiftJisCannotHoldIsRefusedAndNamed)
{
    ddlt::OptionGuard guard;
    QTemporaryDir dir;
    const QString path = dir.filePath(u"forward.sql"_s);
    gOption.Encoding = 0;
    ASSERT_TRUE(SaveForwardScript(path, {u"old"_s, u";"_s}));
    QString error;
    EXPECT_FALSE(SaveForwardScript(path, {u"COMMENT ON TABLE t IS '絵😀文字'"_s, u";"_s}, &error));
    EXPECT_TRUE(error.contains(u"😀 (U+1F600)"_s)) << qPrintable(error);
    QString text;
    ASSERT_TRUE(krReadTextFile(path, TkrTextEncoding::ShiftJIS, text));
    EXPECT_EQ(text, u"old\r\n;\r\n"_s);
    gOption.Encoding = 2;
    EXPECT_TRUE(SaveForwardScript(path, {u"COMMENT ON TABLE t IS '絵😀文字'"_s, u";"_s}, &error)) << qPrintable(error);
}

TEST(ForwardScript, FailedSaveKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"forward.sql"_s);
    ASSERT_TRUE(SaveForwardScript(path, {u"old"_s, u";"_s}));
    // A folder where the temporary file cannot be made.
    QString error;
    EXPECT_FALSE(SaveForwardScript(dir.filePath(u"missing/forward.sql"_s), {u"x"_s}, &error));
    EXPECT_FALSE(error.isEmpty());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("old\r\n;\r\n"));
}

TEST(ForwardScript, ViewTextFollowsASwitchToAndFromSQLServer)
{
    TestModel m(dtOracle);
    TkrEntityInstance *t = m.Table(u"T"_s).Col(u"A"_s, u"NUMBER"_s).Key().Get();
    TkrViewInstance *v = m.View(u"V1"_s, {{t, QString()}}, {{u"T.A"_s}});
    const QString select = u"/* select list */\r\nselect T.A\r\nFROM T"_s;
    v->SetDDL(select);
    TkrViewInstance *plain = m.View(u"V2"_s, {{t, QString()}}, {{u"T.A"_s}});
    plain->SetDDL(u"no query here"_s);

    m.Options().DBType = dtSQLServer;
    m->SetModified(false);
    RewriteViewDDLForType(m.Root(), dtOracle);
    QStringList head;
    v->GetSQLCreateClause(head);
    EXPECT_EQ(v->DDL(), ForwardScriptText(head + QStringList{u"AS"_s, select}));
    EXPECT_TRUE(m->Modified());

    // Back from SQL Server: cut at the first SELECT outside comments.
    m.Options().DBType = dtPostgreSQL;
    RewriteViewDDLForType(m.Root(), dtSQLServer);
    EXPECT_EQ(v->DDL(), u"select T.A\r\nFROM T\r\n"_s);
    // No SELECT at all: the whole text stays.
    EXPECT_TRUE(plain->DDL().startsWith(u"CREATE VIEW"_s));

    // Azure SQL Database is not SQL Server here, and an unchanged type is no switch.
    const QString before = v->DDL();
    m.Options().DBType = dtSQLAzure;
    RewriteViewDDLForType(m.Root(), dtPostgreSQL);
    EXPECT_EQ(v->DDL(), before);
    RewriteViewDDLForType(m.Root(), dtSQLAzure);
    EXPECT_EQ(v->DDL(), before);
}

// A view whose text is a whole statement keeps it through a switch to SQL
// Server instead of gaining a second head.
TEST(ForwardScript, AViewTextWithItsOwnHeadKeepsItOnASwitchToSQLServer)
{
    TestModel m(dtOracle);
    TkrEntityInstance *t = m.Table(u"T"_s).Col(u"A"_s, u"NUMBER"_s).Key().Get();
    TkrViewInstance *v = m.View(u"V1"_s, {{t, QString()}}, {{u"T.A"_s}});
    const QString whole = u"-- V1\r\ncreate view V1 as\r\nselect T.A from T"_s;
    v->SetDDL(whole);
    m.Options().DBType = dtSQLServer;
    RewriteViewDDLForType(m.Root(), dtOracle);
    EXPECT_EQ(v->DDL(), whole);
}

// The sample model's DDL-only view holds its whole CREATE VIEW statement:
// the script writes it once, with the terminator.
TEST(ForwardScript, TheSampleModelsWholeStatementViewHasOneHead)
{
    TkrModelDocumentData doc =
        LoadModelDocument(QString::fromLocal8Bit(qgetenv("KR_TEST_FIXTURES")) + u"/models/sales.zev"_s);
    ASSERT_TRUE(doc.Model);
    const TkrModelInstance &m = *doc.Model;
    const TkrViewInstance *v = m.Views().FindPName(u"V_PRODUCT"_s, false);
    ASSERT_TRUE(v && v->DDLOnly());
    ASSERT_EQ(m.DBOption.DBType, dtOracle);
    QStringList S;
    MakeForwardSQL(m, TkrForwardSelection::AllObjects(m, true, true), S);
    const QString script = S.join(u"\n"_s);
    static const QRegularExpression head(u"CREATE\\s+(OR\\s+REPLACE\\s+)?VIEW\\s+V_PRODUCT\\b"_s);
    EXPECT_EQ(script.count(head), 1) << script.toStdString();
    const qsizetype at = S.indexOf(v->DDL());
    ASSERT_GE(at, 1) << script.toStdString();
    EXPECT_NE(S.at(at - 1), u"AS"_s);
    ASSERT_LT(at + 1, S.size());
    EXPECT_EQ(S.at(at + 1), u"/"_s);
}

// A table without a physical column cannot be created, so the script leaves
// it out altogether: no drop, no pre or post text, no note, no trigger, no
// foreign key to or from it.
TEST(ForwardScript, TableWithoutPhysicalColumnsIsLeftOutThroughout)
{
    for (TkrDatabaseType type : {dtPostgreSQL, dtOracle, dtHiRDB, dtSymfoware}) {
        Fixture f(type);
        f.m.Options().DropSQL = true;
        f.m.Options().PrePostSQL = true;
        TkrEntityInstance *hollow = f.m.Table(u"HOLLOW"_s)
                                        .Definition(u"論理だけの表"_s)
                                        .Col(u"H_ID"_s, u"integer"_s)
                                        .Key()
                                        .ColumnShow(stLogical)
                                        .Col(u"H_NOTE"_s, u"varchar"_s, 10)
                                        .Comment(u"メモ"_s)
                                        .ColumnShow(stLogical)
                                        .Pre(u"-- before HOLLOW"_s)
                                        .Post(u"-- after HOLLOW"_s)
                                        .Trigger(u"TR_HOLLOW"_s, {u"CREATE TRIGGER TR_HOLLOW"_s})
                                        .Index(u"IX_HOLLOW"_s, {u"H_NOTE"_s})
                                        .Get();
        TkrEntityInstance *user = f.m.Table(u"ASSIGNMENT"_s).Col(u"A_ID"_s, u"integer"_s).Key().Get();
        f.m.Relate(f.dept, hollow, rtNonIdentifying, u"FK_H_DEPT"_s);
        f.m.Relate(hollow, user, rtNonIdentifying, u"FK_ASSIGN_H"_s);
        for (TkrAttribute *a : hollow->Attributes())
            a->SetColumnType(stLogical);

        const TkrForwardSelection all = f.All();
        ASSERT_TRUE(all.Tables.contains(hollow));
        TkrForwardSelection without = all;
        without.Tables.removeAll(hollow);
        const QStringList S = f.Script(all);
        EXPECT_EQ(S, f.Script(without)) << qPrintable(ddlt::TargetFileName(type));
        EXPECT_FALSE(S.join(u'\n').contains(u"HOLLOW"_s)) << qPrintable(S.join(u'\n'));

        TkrForwardFiles files;
        MakeForwardSQLFiles(f.m.Root(), all, files);
        EXPECT_FALSE(files.All().join(u'\n').contains(u"HOLLOW"_s));
    }
}

TEST(ForwardScript, AfterSQLNamingALaterTableOrAViewGoesAfterIt)
{
    // A rule read from a partitioned parent inserts into its partitions,
    // which come later in the list; a grant names a view; a view's own
    // after-text names a later view. Texts naming nothing later stay put.
    TestModel m(dtPostgreSQL);
    m.Options().PrePostSQL = true;
    auto *parent =
        m.Table(u"payment"_s)
            .Col(u"id"_s, u"integer"_s)
            .Post(u"CREATE RULE r1 AS ON INSERT TO payment DO INSTEAD INSERT INTO payment_p1 VALUES "
                  u"(NEW.*);"_s)
            .Get();
    auto *part = m.Table(u"payment_p1"_s).Col(u"id"_s, u"integer"_s).Post(u"-- after payment_p1"_s).Get();
    auto *granted =
        m.Table(u"staff"_s).Col(u"id"_s, u"integer"_s).Post(u"GRANT SELECT ON v_b TO PUBLIC;"_s).Get();
    auto view = [&](const QString &name, const QString &select, const QString &post) {
        auto *v = m.View(name, {}, {});
        v->SetDDL(select);
        v->SetPostSQL(post);
        return v;
    };
    auto *va = view(u"v_a"_s, u"SELECT id FROM payment"_s, u"GRANT SELECT ON v_b TO PUBLIC;"_s);
    auto *vb = view(u"v_b"_s, u"SELECT id FROM staff"_s, u"-- after v_b"_s);

    QStringList S;
    MakeForwardSQL(m.Root(), TkrForwardSelection::AllObjects(m.Root(), false, false), S);
    auto block = [](auto *o, bool create, bool post) {
        QStringList b;
        if (create) {
            if constexpr (std::is_same_v<decltype(o), TkrViewInstance *>)
                o->GetSQLCreate(b, true, true);
            else
                o->GetSQLCreate(b);
        }
        if (post)
            o->GetSQLPost(b);
        return b;
    };
    const QStringList expected = block(parent, true, false) + block(part, true, true) +
                                 block(granted, true, false) + block(parent, false, true) +
                                 block(va, true, false) + block(vb, true, true) +
                                 block(granted, false, true) + block(va, false, true);
    EXPECT_EQ(Body(S, m->DBOption.DBType), expected);
}

TEST(ForwardScript, AViewWithoutSelectIsLeftOutAndNamed)
{
    for (TkrDatabaseType type : {dtPostgreSQL, dtOracle, dtSQLServer, dtMySQL}) {
        SCOPED_TRACE(int(type));
        TestModel m(type);
        m.Options().PrePostSQL = true;
        m.Options().DropSQL = true;
        auto *t = m.Table(u"T1"_s).Col(u"ID"_s, u"integer"_s).Get();
        auto *empty = m.View(u"V_EMPTY"_s, {}, {});
        empty->SetDDL(u"  \r\n"_s);
        empty->SetPreSQL(u"-- before V_EMPTY"_s);
        auto *full = m.View(u"V_FULL"_s, {{t, QString()}}, {{u"T1.ID"_s}});

        QStringList S, leftOut;
        MakeForwardSQL(m.Root(), TkrForwardSelection::AllObjects(m.Root(), false, false), S, &leftOut);
        EXPECT_EQ(leftOut, QStringList{u"V_EMPTY"_s});
        EXPECT_FALSE(S.join(u'\n').contains(u"V_EMPTY"_s)) << S.join(u'\n').toStdString();
        EXPECT_TRUE(S.join(u'\n').contains(u"V_FULL"_s));
        QStringList own;
        empty->GetSQLCreate(own, true, true);
        EXPECT_TRUE(own.isEmpty());
        EXPECT_FALSE(empty->HasStatement());
        EXPECT_TRUE(full->HasStatement());

        TkrForwardFiles files;
        MakeForwardSQLFiles(m.Root(), TkrForwardSelection::AllObjects(m.Root(), false, false), files);
        EXPECT_EQ(files.LeftOut, QStringList{u"V_EMPTY"_s});
    }
    EXPECT_EQ(ForwardLeftOutText({u"A"_s, u"B"_s}),
              u"SELECT 文がないため、次のビュー 2 件は出力しませんでした。\nA, B"_s);
}

// A table, view or foreign key whose name the target cannot hold, even
// quoted, is refused whole: a note names it in the script and to the
// caller, nothing of it is written, and what refers to it goes with it.
TEST(ForwardScript, ObjectsWhoseNamesTheTargetCannotHoldAreRefusedAndNamed)
{
    const QString longPg = QString(22, QChar(0x9867)); // 66 bytes
    const struct
    {
        TkrDatabaseType type;
        QString table, column, index, view, key;
        QStringList refused;
    } cases[] = {
        {dtPostgreSQL, longPg, u"id"_s, u"ix_ok"_s, u"v_ok"_s, u"fk_ok"_s,
         {u"テーブル "_s + longPg + u": 名前が 66 バイトで、63 バイトを超えています"_s,
          u"ビュー v_ok: 出力しない "_s + longPg + u" を読みます"_s}},
        {dtOracle, u"T_OK"_s, u"A\"B"_s, u"IX_OK"_s, u"V_OK"_s, u"FK_OK"_s,
         {u"テーブル T_OK の列 A\"B: 名前に二重引用符 (\") があります"_s,
          u"ビュー V_OK: 出力しない T_OK を読みます"_s}},
        {dtMySQL, u"t_ok"_s, u"id"_s, QString(65, u'i'), u"v_ok"_s, u"fk_ok"_s,
         {u"テーブル t_ok のインデックス "_s + QString(65, u'i') + u": 名前が 65 文字で、64 文字を超えています"_s,
          u"ビュー v_ok: 出力しない t_ok を読みます"_s}},
        {dtSQLServer, u"t_ok"_s, u"id"_s, u"ix_ok"_s, QString(129, u'v'), u"fk_ok"_s,
         {u"ビュー "_s + QString(129, u'v') + u": 名前が 129 文字で、128 文字を超えています"_s}},
        {dtMySQL, u"t_ok"_s, u"id"_s, u"ix_ok"_s, u"v_ok"_s, QString(65, u'k'),
         {u"外部キー "_s + QString(65, u'k') + u": 名前が 65 文字で、64 文字を超えています"_s}},
        // MySQL servers keep a table or view in a file named after it, which
        // its name must fit; an index's or key's name need not.
        {dtMySQL, u"t_ok"_s, u"id"_s, u"ix_ok"_s, QString(64, u']'), u"fk_ok"_s,
         {u"ビュー "_s + QString(64, u']') + u": サーバーがファイル名にすると 320 文字になり、250 文字を超えています"_s}},
        {dtMySQL, QString(51, QChar(0x9867)), u"id"_s, QString(64, u']'), u"v_ok"_s, QString(64, u']'),
         {u"テーブル "_s + QString(51, QChar(0x9867)) +
              u": サーバーがファイル名にすると 255 文字になり、250 文字を超えています"_s,
          u"ビュー v_ok: 出力しない "_s + QString(51, QChar(0x9867)) + u" を読みます"_s}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.refused.join(u'|').toStdString());
        TestModel m(c.type);
        m.Options().DropSQL = true;
        auto *parent = m.Table(u"PARENT"_s).Col(u"P_ID"_s, u"integer"_s).Key().Get();
        auto *t = m.Table(c.table)
                      .Col(c.column, u"integer"_s)
                      .Key()
                      .Col(u"NOTE"_s, u"varchar"_s, 10)
                      .Index(c.index, {u"NOTE"_s})
                      .Get();
        m.Relate(parent, t, rtNonIdentifying, c.key);
        m.View(c.view, {{t, QString()}}, {{u"NOTE"_s, u"NOTE"_s}});
        const TkrForwardSelection all = TkrForwardSelection::AllObjects(m.Root(), false, false);
        QStringList S, leftOut, refused;
        MakeForwardSQL(m.Root(), all, S, &leftOut, &refused);
        EXPECT_EQ(refused, c.refused);
        EXPECT_TRUE(leftOut.isEmpty());
        const QString text = S.join(u'\n');
        EXPECT_TRUE(text.contains(u"-- "_s + SQLCommentText(c.refused.first()) + u"。DDL を出力しません。"_s))
            << text.toStdString();
        // Nothing of the refused object, nor a statement that names it.
        QStringList statements;
        for (const QString &line : S)
            if (!line.startsWith(u"--"_s))
                statements << line;
        const QString written = statements.join(u'\n');
        if (c.refused.first().startsWith(u"テーブル"_s)) {
            EXPECT_FALSE(written.contains(m->DQuote(c.table) + u'\n') || written.contains(u"TABLE "_s + m->DQuote(c.table)))
                << written.toStdString();
            EXPECT_FALSE(written.contains(u"VIEW"_s)) << "the view reads the refused table";
            EXPECT_FALSE(written.contains(u"FOREIGN KEY"_s));
        } else if (c.refused.first().startsWith(u"ビュー"_s)) {
            EXPECT_FALSE(written.contains(u"VIEW"_s)) << written.toStdString();
            EXPECT_TRUE(written.contains(u"FOREIGN KEY"_s));
        } else {
            EXPECT_FALSE(written.contains(u"FOREIGN KEY"_s)) << written.toStdString();
            EXPECT_TRUE(written.contains(u"VIEW"_s));
        }
        EXPECT_TRUE(written.contains(u"PARENT"_s));

        TkrForwardFiles files;
        MakeForwardSQLFiles(m.Root(), all, files);
        EXPECT_EQ(files.Refused, c.refused);
    }
    EXPECT_EQ(ForwardRefusedText({u"A"_s, u"B"_s}),
              u"データベースが持てない名前があるため、次のオブジェクト 2 件は出力しませんでした。\nA\nB"_s);
}

TEST(ForwardScript, TheSalesModelsViewsWithoutTextAreLeftOut)
{
    TkrModelDocumentData doc =
        LoadModelDocument(QString::fromLocal8Bit(qgetenv("KR_TEST_FIXTURES")) + u"/models/sales.zev"_s);
    ASSERT_TRUE(doc.Model);
    const TkrModelInstance &m = *doc.Model;
    QStringList S, leftOut;
    MakeForwardSQL(m, TkrForwardSelection::AllObjects(m, false, false), S, &leftOut);
    EXPECT_EQ(leftOut, (QStringList{u"V_CUSTOMER_ORDERS"_s, u"V_LARGE_CUSTOMER"_s}))
        << leftOut.join(u' ').toStdString();
    for (qsizetype i = 0; i + 1 < S.size(); ++i)
        if (S.at(i) == u"AS"_s)
            EXPECT_NE(S.at(i + 1), GetTerminator(dtOracle)) << "a head without its SELECT";
}
