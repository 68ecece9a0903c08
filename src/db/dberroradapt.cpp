/*
 * Reads server version texts into numbers or yes/no answers, and raises the error for a value the
 * driver could not map. A text that cannot be read gives 999999, 99 or true, so a test for "this
 * version or later" passes for an unknown server.
 */
#include "db/dberroradapt.h"

#include <QRegularExpression>

#include "platform/abort.h"

using namespace Qt::StringLiterals;

QString UnmappableTypeText()
{
    return u"扱うことのできないデータ型が含まれています"_s;
}

void CheckMappableValue(const QVariant &value, bool isNull)
{
    if (!isNull && !value.isValid())
        throw EkrError(UnmappableTypeText());
}

QString PgVersionString(const QString &versionText)
{
    // The word after the first blank, up to the next comma or blank.
    const qsizetype blank = versionText.indexOf(u' ');
    const qsizetype start = blank < 0 ? 0 : blank + 1;
    qsizetype end = start;
    while (end < versionText.size() && versionText.at(end) != u',' && versionText.at(end) != u' ')
        ++end;
    if (end >= versionText.size())
        return QString();
    QString v = versionText.mid(start, end - start);
    for (const QString &tag : {u"beta"_s, u"rc"_s}) {
        const qsizetype p = v.indexOf(tag);
        if (p < 0)
            continue;
        // The dot takes the tag's place, so p then marks the dot: "9.5beta2" becomes "9.5.2", then
        // "9.5." plus "0". "17beta1" gives "17.0", which has the two parts PgVersionFromText
        // needs.
        v.replace(tag, u"."_s);
        v = v.left(p + 1) + u'0';
    }
    // At most three parts.
    const QStringList parts = v.split(u'.');
    if (parts.size() > 3)
        v = parts.mid(0, 3).join(u'.');
    return v;
}

int PgVersionFromText(const QString &versionText, bool *enterpriseDB)
{
    if (enterpriseDB)
        *enterpriseDB = versionText.toLower().contains(u"enterprisedb"_s);
    const QStringList parts = PgVersionString(versionText).split(u'.');
    if (parts.size() < 2)
        return 999999;
    bool ok1 = false, ok2 = false, ok3 = true;
    const int major = parts.at(0).toInt(&ok1);
    const int minor = parts.at(1).toInt(&ok2);
    const int patch = parts.size() > 2 ? parts.at(2).toInt(&ok3) : 0;
    if (!ok1 || !ok2 || !ok3)
        return 999999;
    // "PostgreSQL 9.5.3, ..." gives 90503 and "14.2" gives 140200.
    return major * 10000 + minor * 100 + patch;
}

int MySqlMajorVersion(const QString &versionText)
{
    const qsizetype dot = versionText.indexOf(u'.');
    // 99 stands above real major versions, so it compares as a new server.
    if (dot < 0)
        return 99;
    bool ok = false;
    const int major = versionText.left(dot).toInt(&ok);
    return ok ? major : 99;
}

bool IsMariaDBVersion(const QString &versionText)
{
    return versionText.contains(u"MariaDB"_s, Qt::CaseInsensitive);
}

bool MySqlKeepsIndexOrder(const QString &versionText)
{
    QString text = versionText.trimmed();
    const bool mariaDB = IsMariaDBVersion(text);
    // A MariaDB version may come after the "5.5.5-" old clients expect.
    if (mariaDB && text.startsWith(u"5.5.5-"_s))
        text = text.mid(6);
    static const QRegularExpression head(u"^(\\d+)\\.(\\d+)"_s);
    const QRegularExpressionMatch m = head.match(text);
    if (!m.hasMatch())
        return true;
    const int major = m.captured(1).toInt();
    const int minor = m.captured(2).toInt();
    return mariaDB ? major > 10 || (major == 10 && minor >= 8) : major >= 8;
}
