#pragma once
// Shared pieces of the live catalogue tests: a database of the test's own on
// a throw-away server, loading a fixture script with the server's client, a
// text image of a model to compare two reads, and running a DDL script.

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "common/krmisc.h"
#include "db/dbmodule.h"
#include "db/dmysql.h"
#include "db/dpgs.h"
#include "db/schemareader.h"
#include "forward/forwardscript.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "model/relationship.h"
#include "model/source.h"
#include "model/trigger.h"
#include "model/view.h"
#include "db/dbmodule.h"
#include "platform/dbsession_qtsql.h"
#include "platform/dbsession_replay.h"
#include "support/testenv.h"

namespace cattest {

using namespace Qt::StringLiterals;

inline QString FixturePath(const QString &name)
{
    return QString::fromLocal8Bit(qgetenv("KR_TEST_FIXTURES")) + u"/sql/"_s + name;
}

inline TkrDbConnectParams Params(const krtest::DbParams &db, const QString &driver, const QString &database)
{
    TkrDbConnectParams p;
    p.driver = driver;
    p.host = db.host;
    p.port = db.port;
    p.user = db.user;
    p.password = db.password;
    p.database = database;
    return p;
}

// A database name no parallel test uses.
inline QString UniqueDbName(const char *tag)
{
    static int counter = 0;
    return u"kr_%1_%2_%3"_s.arg(QLatin1String(tag)).arg(QCoreApplication::applicationPid()).arg(++counter);
}

// Runs a client program; answers its error output when it fails.
inline QString RunClient(const QString &program, const QStringList &args, const QString &inputFile = {},
                         const QStringList &env = {})
{
    QProcess p;
    if (!inputFile.isEmpty())
        p.setStandardInputFile(inputFile);
    if (!env.isEmpty()) {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        for (const QString &kv : env)
            e.insert(kv.section(u'=', 0, 0), kv.section(u'=', 1));
        p.setProcessEnvironment(e);
    }
    p.start(program, args);
    if (!p.waitForFinished(120000))
        return program + u" did not finish"_s;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString::fromLocal8Bit(p.readAllStandardError()) +
               QString::fromLocal8Bit(p.readAllStandardOutput());
    return {};
}

// Runs the script as the script runner splits it: an entry holding only the
// terminator ends a statement, a MySQL client's DELIMITER entry between
// statements sets the terminator. Answers the failures.
inline QStringList RunScript(TkrDbSession &session, const QStringList &script, const QString &terminatorLine)
{
    QString terminator = terminatorLine;
    QStringList failures, lines;
    auto flush = [&] {
        const QString sql = lines.join(u"\r\n"_s);
        lines.clear();
        if (sql.trimmed().isEmpty())
            return;
        if (!session.execute(sql))
            failures << sql + u"\n  -> "_s + session.lastError().text;
    };
    static const QRegularExpression delimiter(u"^\\s*DELIMITER\\s+(\\S+)\\s*$"_s,
                                              QRegularExpression::CaseInsensitiveOption);
    for (const QString &entry : script) {
        if (entry.trimmed().compare(terminator, Qt::CaseInsensitive) == 0)
            flush();
        else if (const QRegularExpressionMatch m = delimiter.match(entry); lines.isEmpty() && m.hasMatch())
            terminator = m.captured(1);
        else
            lines << entry;
    }
    flush();
    return failures;
}

// The script as the forward window saves it, in a file of the folder.
inline QString WriteScriptFile(const QString &folder, const QStringList &script)
{
    const QString path = folder + u"/forward.sql"_s;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(LinesText(script).toUtf8());
    return path;
}

// The rows of a query, each as its columns' texts joined by "|"; NULL as "<null>".
inline QStringList QueryRows(TkrDbSession &session, const QString &sql)
{
    QStringList out;
    auto q = session.open(sql);
    EXPECT_TRUE(q) << sql.toStdString() << "\n" << session.lastError().text.toStdString();
    if (!q)
        return out;
    while (q->next()) {
        QStringList cells;
        for (int i = 0; i < q->fieldCount(); ++i)
            cells << (q->isNull(i) ? u"<null>"_s : q->value(i).toString());
        out << cells.join(u'|');
    }
    return out;
}

// A replay session on tests/fixtures/replay/<name>, or on replies given as JSON, connected.
inline std::unique_ptr<TkrReplaySession> ReplayOf(const QString &name)
{
    auto s = std::make_unique<TkrReplaySession>();
    EXPECT_TRUE(s->loadFixture(QString::fromLocal8Bit(qgetenv("KR_TEST_FIXTURES")) + u"/replay/"_s + name))
        << s->lastError().text.toStdString();
    s->connect({});
    return s;
}
inline std::unique_ptr<TkrReplaySession> ReplayOfJson(const QByteArray &json)
{
    auto s = std::make_unique<TkrReplaySession>();
    EXPECT_TRUE(s->loadFixtureJson(json)) << s->lastError().text.toStdString();
    s->connect({});
    return s;
}

// read() must raise EkrDBError with exactly that text.
template <class Read> void ExpectDBError(Read read, const QString &text)
{
    try {
        read();
        ADD_FAILURE() << "no error for " << text.toStdString();
    } catch (const EkrDBError &e) {
        EXPECT_EQ(e.message(), text);
    }
}

// A model of the target type with the plain default options.
inline std::unique_ptr<TkrModelInstance> NewModel(TkrDatabaseType type)
{
    auto m = std::make_unique<TkrModelInstance>();
    static_cast<TkrModelDefaults &>(m->DBOption) = TkrModelDefaults{};
    m->DBOption.DBType = type;
    return m;
}

// The catalogue module of a live test server's type (PostgreSQL or MySQL).
inline std::unique_ptr<TkrDbModule> NewLiveModule(TkrDatabaseType type)
{
    if (type == dtPostgreSQL)
        return std::make_unique<TdmPostgreSQL>();
    return std::make_unique<TdmMySQL>();
}

// The schema a live test reads of a database: PostgreSQL's public, MySQL's database itself.
inline QString LiveSchema(TkrDatabaseType type, const QString &database)
{
    return type == dtPostgreSQL ? u"public"_s : database;
}

// The databases a test makes on one server, dropped when it ends.
class TestDatabases
{
public:
    // Connects to the server's own database; false with the reason in Failure().
    bool Open(const char *envName, const QString &driver)
    {
        m_driver = driver;
        db = krtest::dbParams(envName);
        if (!db.valid) {
            m_failure = QString::fromLatin1(envName) + u" is not set; start the servers with tools/test.sh"_s;
            return false;
        }
        if (!admin.connect(Params(db, driver, db.database))) {
            m_failure = admin.lastError().text;
            return false;
        }
        return true;
    }
    QString Failure() const { return m_failure; }

    QString Create(const char *tag, const QString &options = QString())
    {
        const QString d = UniqueDbName(tag);
        EXPECT_TRUE(admin.execute(u"CREATE DATABASE "_s + d + options))
            << admin.lastError().text.toStdString();
        m_names << d;
        return d;
    }
    TkrDbConnectParams ParamsFor(const QString &database) const { return Params(db, m_driver, database); }
    // Runs a fixture script through psql into the database; answers psql's error output.
    QString LoadPgFixture(const QString &database, const QString &fixture) const
    {
        return RunPgFile(database, FixturePath(fixture));
    }
    // Runs a script file through psql, stopping at the first error, the whole
    // file as one transaction when asked (--single-transaction); answers
    // psql's error output.
    QString RunPgFile(const QString &database, const QString &file, bool wholeTransaction = false) const
    {
        QStringList args = {u"-h"_s, db.host, u"-p"_s, QString::number(db.port), u"-U"_s, db.user, u"-d"_s, database,
                            u"-q"_s, u"-v"_s, u"ON_ERROR_STOP=1"_s, u"-f"_s, file};
        if (wholeTransaction)
            args << u"--single-transaction"_s;
        return RunClient(u"psql"_s, args, {}, {u"PGPASSWORD="_s + db.password, u"PGCLIENTENCODING=UTF8"_s});
    }
    // Runs a script file through the mariadb client, which stops at the first
    // error unless forced; answers its error output.
    QString RunMyFile(const QString &database, const QString &file, bool force = false) const
    {
        QStringList args = {u"--no-defaults"_s, u"-h"_s, db.host, u"-P"_s, QString::number(db.port),
                            u"-u"_s, db.user, u"-p"_s + db.password, u"--default-character-set=utf8mb4"_s};
        if (force)
            args << u"--force"_s;
        return RunClient(u"mariadb"_s, args << database, file);
    }

    ~TestDatabases()
    {
        const QString force = m_driver == u"QPSQL" ? u" WITH (FORCE)"_s : QString();
        for (const QString &d : std::as_const(m_names))
            admin.execute(u"DROP DATABASE IF EXISTS "_s + d + force);
    }

    krtest::DbParams db;
    TkrQtSqlSession admin;

private:
    QString m_driver;
    QString m_failure;
    QStringList m_names;
};

// A database read into a model, the model's whole DDL (triggers and programs
// too) and the run of it by the server's own client on a new empty database,
// which stops at the first error.
struct TForwardRun
{
    TkrReadSchemaResult read;
    QStringList script;
    QString error; // the client's error output; empty when the script ran
};
inline TForwardRun ReadWriteAndRun(TestDatabases &dbs, TkrDatabaseType type, const QString &source)
{
    TForwardRun out;
    const std::unique_ptr<TkrDbModule> module = NewLiveModule(type);
    module->Connect(dbs.ParamsFor(source));
    auto model = NewModel(type);
    out.read = ReadSchema(*module, *model, LiveSchema(type, source));
    module->Disconnect();
    TkrForwardSelection sel = TkrForwardSelection::AllObjects(*model, true, true);
    sel.Triggers = true;
    MakeForwardSQL(*model, sel, out.script);
    QTemporaryDir dir;
    const bool my = type == dtMySQL;
    const QString target = dbs.Create("fwd", my ? u" CHARACTER SET utf8mb4"_s : QString());
    const QString file = WriteScriptFile(dir.path(), out.script);
    out.error = my ? dbs.RunMyFile(target, file) : dbs.RunPgFile(target, file);
    return out;
}

// The run wrote every table and view the read gave, and the client ran it.
inline void ExpectWholeAndRun(const TForwardRun &run)
{
    static const QRegularExpression table(u"^CREATE (GLOBAL TEMPORARY )?TABLE "_s);
    static const QRegularExpression view(u"^CREATE (OR REPLACE )?(MATERIALIZED )?VIEW "_s);
    EXPECT_EQ(run.script.filter(table).size(), run.read.tables);
    EXPECT_EQ(run.script.filter(view).size(), run.read.views);
    EXPECT_TRUE(run.error.isEmpty()) << run.error.toStdString() << "\n--- read log:\n"
                                     << run.read.log.join(u'\n').toStdString();
}

inline QString Actions(const TkrRelationInstance *r)
{
    return u"%1/%2"_s.arg(int(r->ParentUpdate())).arg(int(r->ParentDelete()));
}

// Everything a read puts into the model, in a stable order, IDs and OIDs left
// out; schema names in texts become "<schema>".
inline QString Dump(const TkrModelInstance &m, const QString &schema = QString())
{
    QStringList out;
    auto norm = [&](QString s) {
        if (!schema.isEmpty())
            s.replace(schema, u"<schema>"_s);
        return s;
    };
    QList<TkrEntityInstance *> entities;
    for (TkrEntityInstance *e : m.Entities())
        entities << e;
    std::sort(entities.begin(), entities.end(),
              [](auto *a, auto *b) { return a->PhysicalName() < b->PhysicalName(); });
    for (const TkrEntityInstance *e : entities) {
        out << u"TABLE %1 [%2] def=%3 engine=%4"_s.arg(e->PhysicalName(), e->Name(), e->Definition(),
                                                       e->Engine());
        for (const TkrAttribute *a : e->Attributes())
            out << u"  COL %1 [%2] %3(%4,%5) nn=%6 pk=%7 default=%8 rule=%9 rulename=%10 def=%11"_s
                       .arg(a->ColumnName(), a->Name(), a->DataType())
                       .arg(a->DataLength())
                       .arg(a->DataScale())
                       .arg(a->NotNull())
                       .arg(a->IsPrimaryKey())
                       .arg(a->DefaultValue(), a->RuleValue(), a->RuleName(), a->Definition());
        QStringList indexes;
        for (const TkrIndex *x : e->Indexes()) {
            QStringList cols;
            for (const TkrAttribute *a : x->Columns())
                cols << a->ColumnName();
            indexes << u"  INDEX %1 type=%2 func=%3 [%4] cols=%5 deferrable=%6"_s.arg(x->PhysicalName())
                           .arg(int(x->IndexType()))
                           .arg(x->FuncIdx())
                           .arg(x->FuncIdxDefinition(), cols.join(u','))
                           .arg(x->Deferrable());
        }
        indexes.sort();
        out << indexes;
        for (qsizetype i = 0; i < e->Rules().Count(); ++i)
            out << u"  CHECK %1 %2"_s.arg(e->Rules().GetName(i), e->Rules().GetValue(i));
        QStringList triggers;
        for (const TkrTrigger *t : e->Triggers())
            triggers << u"  TRIGGER %1 %2"_s.arg(t->Name(), norm(t->DDL().join(u" | "_s)));
        triggers.sort();
        out << triggers;
    }
    QStringList relations;
    for (const TkrRelationInstance *r : m.Relations()) {
        QStringList pairs;
        for (const TkrAttribute *a : r->ChildEntity()->Attributes())
            for (qsizetype i = 0; i < a->FKItems().Count(); ++i)
                if (a->FKItems().GetRelation(i) == r && a->FKItems().GetAttr(i) != nullptr)
                    pairs << a->ColumnName() + u"->"_s + a->FKItems().GetAttr(i)->ColumnName();
        relations << u"REL %1 %2->%3 type=%4 notnulls=%5 actions=%6 key=%7 deferrable=%8 pairs=%9"_s
                         .arg(r->PhysicalName(), r->ParentEntity()->PhysicalName(),
                              r->ChildEntity()->PhysicalName())
                         .arg(int(r->RelationType()))
                         .arg(r->NotNulls())
                         .arg(Actions(r), r->Index() ? r->Index()->PhysicalName() : u"-"_s)
                         .arg(r->Deferrable())
                         .arg(pairs.join(u','));
    }
    relations.sort();
    out << relations;
    QStringList views;
    for (const TkrViewInstance *v : m.Views()) {
        QStringList cols;
        for (qsizetype i = 0; i < v->Columns().Count(); ++i)
            cols << v->Columns().GetAlias(i) + u'[' + v->Columns().GetName(i) + u'|' +
                        v->Columns().GetDefinition(i) + u']';
        views << u"VIEW %1 [%2] def=%3 ddl=%4 cols=%5"_s.arg(v->PhysicalName(), v->Name(), v->Definition(),
                                                             norm(v->DDL()), cols.join(u','));
    }
    views.sort();
    out << views;
    QStringList sources;
    for (const TkrSource *s : m.Sources())
        sources << u"SOURCE %1 type=%2 args=%3 ret=%4 ddl=%5"_s.arg(s->Name())
                       .arg(int(s->SType()))
                       .arg(s->ArgType(), s->FncType(), norm(s->DDL().join(u" | "_s)));
    sources.sort();
    out << sources;
    return out.join(u'\n');
}

} // namespace cattest
