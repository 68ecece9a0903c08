#pragma once
// Expected scripts kept as readable files in tests/fixtures/ddl/, compared
// exactly. Files use LF line ends: every list entry is one line, and the
// CR LF inside a multi-line entry (a stored program text) becomes LF.
//
// With KR_UPDATE_GOLDEN=1 in the environment, a mismatch rewrites the file
// instead of failing, so a changed writer is reviewed as a diff.

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>

#include "common/krtypes.h"

// Readable texts in failure messages.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace ddlt {

inline QString TargetFileName(TkrDatabaseType db)
{
    static const char *const names[] = {"oracle", "sqlserver", "postgresql", "mysql",
                                        "db2",    "azure",     "hirdb",      "symfoware"};
    return QString::fromLatin1(names[db]);
}

constexpr TkrDatabaseType kAllTargets[] = {dtOracle, dtSQLServer, dtSQLAzure, dtPostgreSQL,
                                           dtMySQL,  dtDB2,       dtHiRDB,    dtSymfoware};

// The script text of a list of lines as the golden files hold it.
inline QString GoldenText(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines) {
        QString l = line;
        l.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text += l + u'\n';
    }
    return text;
}

// Compares lines with tests/fixtures/ddl/<name>.<target>.sql.
inline void ExpectGolden(const QString &name, TkrDatabaseType db, const QStringList &lines)
{
    const QString dir = qEnvironmentVariable("KR_TEST_FIXTURES") + QStringLiteral("/ddl");
    const QString path = dir + u'/' + name + u'.' + TargetFileName(db) + QStringLiteral(".sql");
    const QString actual = GoldenText(lines);
    QFile f(path);
    QString expected;
    if (f.open(QIODevice::ReadOnly))
        expected = QString::fromUtf8(f.readAll());
    f.close();
    if (expected == actual)
        return;
    if (qEnvironmentVariableIntValue("KR_UPDATE_GOLDEN") == 1) {
        QDir().mkpath(dir);
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(path);
        out.write(actual.toUtf8());
        return;
    }
    ADD_FAILURE() << "golden file differs: " << qPrintable(path) << "\n--- actual ---\n"
                  << qPrintable(actual);
}

} // namespace ddlt
