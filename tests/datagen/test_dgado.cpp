// The HiRDB and Symfoware runs, whose dates go into the statement text as
// literals, checked as text on recorded replies.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "datagen/dgrun.h"
#include "dgtestmodel.h"
#include "platform/dbsession_replay.h"

namespace {

using namespace Qt::StringLiterals;

// The marked value sits at index 11 because :COL1 is a prefix of both :COL10 and :COL11. A
// replacement that matched on the bare prefix would damage the neighbouring placeholders, and the
// expected texts would show it. The cases also cover slashes turned into dashes, a one-digit hour
// padded as in 7:05:09 to 07:05:09, and the DATE, TIME and TIMESTAMP prefixes on Symfoware.
TEST(DataGenLiterals, MarkedValuesBecomeLiteralsOfTheirShape)
{
    struct Case
    {
        TkrDatabaseType db;
        QVariant value;
        QString sql;
    };
    const QList<Case> cases = {
        {dtHiRDB, u"2024/01/05 7:05:09"_s, u"V(:COL0, :COL1, :COL10, '2024-01-05 07:05:09')"_s},
        {dtHiRDB, u"7:05:09"_s, u"V(:COL0, :COL1, :COL10, '07:05:09')"_s},
        // Midnight stays midnight.
        {dtHiRDB, u"2024-01-05 00:00:00"_s, u"V(:COL0, :COL1, :COL10, '2024-01-05 00:00:00')"_s},
        {dtHiRDB, DgNull(), u"V(:COL0, :COL1, :COL10, NULL)"_s},
        {dtSymfoware, u"2024-01-05"_s, u"V(:COL0, :COL1, :COL10, DATE'2024-01-05')"_s},
        {dtSymfoware, u"0:00:00"_s, u"V(:COL0, :COL1, :COL10, TIME'00:00:00')"_s},
        {dtSymfoware, u"2024/01/05 00:00:00"_s, u"V(:COL0, :COL1, :COL10, TIMESTAMP'2024-01-05 00:00:00')"_s},
        {dtSymfoware, u"O'Brien"_s, u"V(:COL0, :COL1, :COL10, :COL11)"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        // Twelve entries, so that index 11 exists. The first eleven stay unmarked, and their
        // placeholders must come back unchanged.
        QList<TDgValue> values(12);
        values[11] = {c.value, true};
        const QString sql = WriteDateLiterals(u"V(:COL0, :COL1, :COL10, :COL11)"_s, values, c.db);
        EXPECT_EQ(sql, c.sql);
        // The mark must agree with the text afterwards. It stays true when a literal or NULL has
        // replaced :COL11, and is false for O'Brien, whose placeholder is still there and needs
        // its value bound.
        EXPECT_EQ(values.at(11).InText, !sql.contains(u":COL11"_s));
    }
}

// A replay session whose every statement answers; what ran is in executed().
std::unique_ptr<TkrReplaySession> Server(const QList<QJsonObject> &extra = {})
{
    auto s = std::make_unique<TkrReplaySession>();
    QJsonArray replies;
    for (const QJsonObject &o : extra)
        replies.append(o);
    // EXPECT and not ASSERT, since a fatal assertion returns without a value and this function
    // must return the session. With no replies the fixture is an empty array.
    EXPECT_TRUE(s->loadFixtureJson(QJsonDocument(replies).toJson()));
    s->connect({});
    return s;
}

struct RecordedRun
{
    QStringList log;
    TDataGenResult result;
};

// Only the Log hook is set, and the seed is fixed, so repeated runs of a job draw the same random
// numbers. The lambda writes into r by reference, which holds because the run ends before r is
// returned.
RecordedRun RunRecorded(TkrReplaySession &session, TDataGenJob &job)
{
    RecordedRun r;
    TDataGenHooks hooks;
    hooks.Log = [&](const QString &line) { r.log << line; };
    TkrDgRandom random(5);
    r.result = RunDataGen(session, job, hooks, random);
    return r;
}

QJsonObject Reply(const QString &sql, const QJsonValue &params = {}, const QJsonArray &columns = {},
                  const QJsonArray &rows = {})
{
    QJsonObject o{{u"sql"_s, sql}};
    if (!params.isUndefined())
        o.insert(u"params"_s, params);
    // Empty columns and rows leave their keys out of the reply, so the INSERT and UPDATE replies
    // carry neither.
    if (!columns.isEmpty())
        o.insert(u"columns"_s, columns);
    if (!rows.isEmpty())
        o.insert(u"rows"_s, rows);
    return o;
}

// The three ways a value reaches the server show in one statement: K and D are bound, TS is
// written as a literal, and the expression of F goes in as it stands. As the literal changes from
// row to row, the two rows have different statement texts and need a reply each.
TEST(DataGenAdoRuns, HiRDBInsertWritesTimestampsAsLiteralsAndDayNumbers)
{
    ddlt::TestModel m(dtHiRDB);
    auto t = m.Table(u"T"_s).Col(u"K"_s, u"INTEGER"_s).Key().Col(u"TS"_s, u"TIMESTAMP"_s).Col(u"D"_s, u"DATE"_s).Col(
        u"F"_s, u"VARCHAR"_s, 5);
    dgt::Gen g(m, t);
    g.Col(u"K"_s).SetType = stSeqNum;
    g.Col(u"K"_s).NumFrom = 1;
    g.Col(u"K"_s).Marume = 1;
    for (const QString c : {u"TS"_s, u"D"_s}) {
        g.Col(c).SetType = stSeqDate;
        // The start has a time of 9:00, yet the expected literal ends in 00:00:00 and the expected
        // day number is whole, so the time of day must not come through.
        g.Col(c).DateFrom = QDateTime(QDate(2024, 1, 30), QTime(9, 0));
    }
    g.Col(u"F"_s).SetType = stVar;
    g.Col(u"F"_s).Variable = {u"'x'"_s};
    g.settings.Count = 2;
    const QString tmpl = u"INSERT INTO T(K, TS, D, F) VALUES (:COL0, '%1 00:00:00', :COL2, 'x')"_s;
    // D is expected as a number of days, so the second row, 31 January, is simply day + 1.
    const qint64 day = OleDayNumber(QDate(2024, 1, 30));
    auto session = Server({Reply(tmpl.arg(u"2024-01-30"_s), QJsonObject{{u"COL0"_s, u"1"_s}, {u"COL2"_s, day}}),
                           Reply(tmpl.arg(u"2024-01-31"_s), QJsonObject{{u"COL0"_s, u"2"_s}, {u"COL2"_s, day + 1}})});
    TDataGenJob job{g.table, g.settings};
    const RecordedRun r = RunRecorded(*session, job);
    EXPECT_TRUE(r.result.Clean()) << r.log.join(u'\n').toStdString();
    EXPECT_EQ(r.result.Committed, 2);
    EXPECT_EQ(session->executed().size(), 2) << session->executed().join(u'\n').toStdString();
    // The whole log is compared, including the empty line before the closing one, so a change in
    // wording or order fails here.
    EXPECT_EQ(r.log, (QStringList{u"SQL 文の生成中..."_s, u"データ生成開始"_s, u"2 件のデータを確定"_s, u""_s,
                                  u"データ作成処理が終了しました。"_s}));
    EXPECT_FALSE(session->inTransaction());
}

TEST(DataGenAdoRuns, HiRDBParentWithoutSchemaIsReadInTheUsersOwnAndTheModelStays)
{
    ddlt::TestModel m(dtHiRDB);
    auto parent = m.Table(u"P"_s).Col(u"NAME"_s, u"VARCHAR"_s, 5).Col(u"PID"_s, u"INTEGER"_s).Key();
    auto child = m.Table(u"C"_s).Col(u"PID"_s, u"INTEGER"_s).Key().Col(u"SEQ"_s, u"INTEGER"_s).Key();
    dgt::Gen g(m, child);
    g.settings.Mode = TDgMode::Master;
    // One child row for a parent row: the two parents, 7 and 9, give two inserts, and SEQ is 1 in
    // both because it starts again for the second parent.
    g.settings.CountFrom = g.settings.CountTo = 1;
    g.Col(u"PID"_s).SetType = stMaster;
    g.Col(u"PID"_s).LinkTable = parent;
    g.Col(u"PID"_s).LinkColumn = parent.Attr(u"PID"_s);
    g.Col(u"SEQ"_s).SetType = stSeqNum;
    g.Col(u"SEQ"_s).Marume = 1;
    g.Col(u"SEQ"_s).NumFrom = 1;
    // Building the model may have marked it as changed. Clearing the flag here means that the
    // check after the run speaks of the run alone.
    m->SetModified(false);
    const QString insert = u"INSERT INTO C(PID, SEQ) VALUES (:COL0, :COL1)"_s;
    // The table's columns stand in another order than the model's attributes.
    auto session = Server({Reply(u"SELECT * FROM HIRUSER.P"_s, {}, {u"PID"_s, u"NAME"_s},
                                 {QJsonArray{7, u"a"_s}, QJsonArray{9, u"b"_s}}),
                           Reply(insert, QJsonObject{{u"COL0"_s, u"7"_s}, {u"COL1"_s, u"1"_s}}),
                           Reply(insert, QJsonObject{{u"COL0"_s, u"9"_s}, {u"COL1"_s, u"1"_s}})});
    // The last member names the schema that qualifies the SELECT on the parent, as HIRUSER.P. The
    // parent in the model must still have an empty schema after the run.
    TDataGenJob job{g.table, g.settings, parent, u"HIRUSER"_s};
    const RecordedRun r = RunRecorded(*session, job);
    EXPECT_TRUE(r.result.Clean()) << r.log.join(u'\n').toStdString();
    EXPECT_EQ(r.result.Committed, 2);
    EXPECT_TRUE(parent->Schema().isEmpty());
    EXPECT_FALSE(m->Modified());
}

TEST(DataGenAdoRuns, SymfowareUpdateLeavesNoTransactionOpen)
{
    ddlt::TestModel m(dtSymfoware);
    auto t = m.Table(u"T"_s).Col(u"K"_s, u"INTEGER"_s).Key().Col(u"TS"_s, u"TIMESTAMP"_s);
    dgt::Gen g(m, t);
    g.settings.Mode = TDgMode::Update;
    g.settings.Where = u"K > 0"_s;
    g.Col(u"TS"_s).SetType = stSeqDate;
    g.Col(u"TS"_s).DateFrom = QDateTime(QDate(2024, 1, 5), QTime(0, 0));
    // 50 rows: the commit after the 50th row, and nothing left open after it.
    const QString update = u"UPDATE T SET TS = :COL0 WHERE K = :KEY0"_s;
    QJsonArray keys;
    QList<QJsonObject> replies;
    // Keys and updates are built together so that they stay in step: key 1 gets 2024-01-05, and
    // key 50 gets the day 49 days later, 2024-02-23. Unlike in the HiRDB insert, the time stamp is
    // bound as :COL0.
    for (int k = 1; k <= 50; ++k) {
        keys.append(QJsonArray{k});
        const QString day = QDate(2024, 1, 5).addDays(k - 1).toString(Qt::ISODate);
        replies << Reply(update, QJsonObject{{u"COL0"_s, QString(day + u" 00:00:00"_s)}, {u"KEY0"_s, QString::number(k)}});
    }
    // The key SELECT goes in front, as the run has to read the keys before it can update by them.
    replies.prepend(Reply(u"SELECT K FROM T WHERE K > 0"_s, {}, {u"K"_s}, keys));
    auto session = Server(replies);
    TDataGenJob job{g.table, g.settings};
    const RecordedRun r = RunRecorded(*session, job);
    EXPECT_TRUE(r.result.Clean()) << r.log.join(u'\n').toStdString();
    EXPECT_EQ(r.result.Committed, 50);
    EXPECT_FALSE(session->inTransaction());
    EXPECT_EQ(r.log.last(), u"データ更新処理が終了しました。"_s);

    // A refused key SELECT: the box, no end line, no transaction left.
    auto refusing = Server({QJsonObject{{u"sql"_s, u"SELECT K FROM T WHERE K > 0"_s},
                                        {u"error"_s, QJsonObject{{u"text"_s, u"bad where"_s}}}}});
    QString box;
    TDataGenHooks hooks;
    QStringList log;
    hooks.Log = [&](const QString &line) { log << line; };
    hooks.Error = [&](const QString &text) { box = text; };
    TkrDgRandom random(1);
    // A new job from the same table and settings, so nothing the first run did to its job carries
    // over.
    TDataGenJob job2{g.table, g.settings};
    const TDataGenResult result = RunDataGen(*refusing, job2, hooks, random);
    EXPECT_TRUE(result.Failed);
    EXPECT_EQ(box, u"エラーが発生しました。WHERE句の指定に誤りがないかご確認ください。"_s);
    EXPECT_FALSE(log.contains(u"データ更新処理が終了しました。"_s));
    EXPECT_FALSE(refusing->inTransaction());
}

TEST(DataGenAdoRuns, SymfowareParentRunIsRefusedWithAMessage)
{
    ddlt::TestModel m(dtSymfoware);
    auto parent = m.Table(u"P"_s).Col(u"PID"_s, u"INTEGER"_s).Key();
    auto t = m.Table(u"T"_s).Col(u"K"_s, u"INTEGER"_s).Key();
    dgt::Gen g(m, t);
    g.settings.Mode = TDgMode::Master;
    g.settings.CountFrom = g.settings.CountTo = 1;
    g.Col(u"K"_s).SetType = stSeqNum;
    g.Col(u"K"_s).Marume = 1;
    // The server has no replies prepared, because the run must be refused before it sends a
    // statement, as the check on executed() confirms.
    auto session = Server();
    TDataGenJob job{g.table, g.settings, parent};
    const RecordedRun r = RunRecorded(*session, job);
    EXPECT_TRUE(r.result.Failed);
    EXPECT_TRUE(r.log.contains(u"Symfoware では親テーブルに従属するデータは作成できません。"_s));
    EXPECT_FALSE(r.log.contains(u"データ作成処理が終了しました。"_s));
    EXPECT_TRUE(session->executed().isEmpty());
}

} // namespace
