// COPY's text form of each kind of value: what the server reads back must be
// the value, whatever characters it holds.

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>

#include "platform/dbsession.h"
#include "platform/pgcopy.h"

namespace {

using namespace Qt::StringLiterals;

TEST(PgCopy, EveryValueKindInCopyTextForm)
{
    // \N stands for NULL, with or without a type on the QVariant, while QString() gives an empty
    // text. 9007199254740993 is 2^53 + 1, which a double cannot hold, so it must not pass through
    // one. 0.1 needs 17 digits to read back as the same double. Backslashes are doubled because
    // COPY removes one level: the bytes arrive as \x00ff10, the hex form of bytea. The explicit
    // length 3 keeps the leading zero byte.
    const struct
    {
        QVariant value;
        QByteArray text;
    } cases[] = {
        {QVariant(), "\\N"},
        {QVariant(QMetaType::fromType<int>()), "\\N"},
        {QVariant(42), "42"},
        {QVariant(qint64(9007199254740993)), "9007199254740993"},
        {QVariant(u"12345.6700"_s), "12345.6700"},
        {QVariant(0.1), "0.10000000000000001"},
        {QVariant(true), "t"},
        {QVariant(QByteArray("\x00\xff\x10", 3)), "\\\\x00ff10"},
        {QVariant(u"a\\b\tc\nd\re"_s), "a\\\\b\\tc\\nd\\re"},
        {QVariant(u"山田 \\N"_s), "山田 \\\\N"},
        {QVariant(QString()), ""},
        {QVariant(QDate(2024, 2, 29)), "2024-02-29"},
        {QVariant(QDateTime(QDate(2024, 3, 10), QTime(2, 30, 0, 123), Qt::UTC)), "2024-03-10 02:30:00.123+00"},
    };
    for (const auto &c : cases) {
        // A new buffer for each case, so the comparison sees the text of this value alone.
        QByteArray out;
        krPgCopyText(c.value, out);
        EXPECT_EQ(out, c.text) << c.value.toString().toStdString();
    }
}

TEST(PgCopy, OnlyALivePostgreSqlSessionCopies)
{
    // A session that is never connected and fails each request, so the test needs no server.
    class NoSession : public TkrDbSession
    {
    public:
        bool connect(const TkrDbConnectParams &) override { return false; }
        void disconnect() override {}
        bool connected() const override { return false; }
        bool execute(const QString &, const TkrDbParams &) override { return false; }
        std::unique_ptr<TkrDbQuery> open(const QString &, const TkrDbParams &) override { return nullptr; }
        std::unique_ptr<TkrDbStatement> prepare(const QString &) override { return nullptr; }
        std::unique_ptr<TkrDbQuery> callProcedure(const QString &, const QVariantList &) override { return nullptr; }
        bool beginTransaction() override { return false; }
        bool commit() override { return false; }
        bool rollback() override { return false; }
        bool inTransaction() const override { return false; }
        TkrDbError lastError() const override { return {}; }
        QString serverVersion() const override { return {}; }
    } none;
    EXPECT_FALSE(krPgCanCopy(none));
    QString error;
    // A refused copy must return false and also give a reason in error.
    EXPECT_FALSE(krPgCopyIn(none, u"COPY t FROM STDIN"_s, {{1}}, error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
