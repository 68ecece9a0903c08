/*
 * Finds connections saved by older versions and copies the ones the current list lacks into it.
 * ScanOldConnections opens one settings store per version and turns each group below DATABASE into
 * a row of eleven texts. ImportOldConnections takes such rows, skips those SameConnection finds
 * among the items, and writes a key for each of the others. The two halves share only the
 * positions inside the row, so a change of that order must reach all the code that reads it by
 * number. The Sort text is written last, once the new names are known.
 */
#include "common/logonimport.h"

#include "common/krreg.h"
#include "common/scramble.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSettings>

using namespace Qt::StringLiterals;

namespace {

// Indexed by the result of OldConnectionType, which lies between 0 and 7, so the order must follow
// the type numbers and there must be eight names.
const char *const kOldTypeNames[] = {"ORACLE", "SQL Server", "PostgreSQL", "MySQL",
                                     "DB2",    "SQL Azure",  "HiRDB",      "Symfoware"};

std::unique_ptr<QSettings> OldStore(int version)
{
    auto s = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, u"Zentavo"_s,
                                         u"KRER"_s + QString::number(version));
    // With fallbacks on, a value missing here would be answered from organisation-wide or
    // system-wide settings and pass for one of this version's.
    s->setFallbacksEnabled(false);
    return s;
}

// The values of one older entry, names without regard to case as the store
// they came from had them.
class OldEntry
{
public:
    OldEntry(QSettings &s, const QString &group)
    {
        s.beginGroup(group);
        for (const QString &k : s.childKeys())
            FValues.insert(k.toCaseFolded(), s.value(k));
        s.endGroup();
    }
    QString String(const char *name, const QString &def) const
    {
        const QVariant v = FValues.value(QString::fromLatin1(name).toCaseFolded());
        // A variant holding a list of several texts gives empty text from toString, so a list is
        // joined again with a comma and a blank.
        const QString t = v.typeId() == QMetaType::QStringList ? v.toStringList().join(u", "_s) : v.toString();
        return t.isEmpty() ? def : t;
    }
    int Integer(const char *name, int def) const
    {
        bool ok = false;
        const int v = String(name, {}).toInt(&ok);
        return ok ? v : def;
    }

private:
    QHash<QString, QVariant> FValues;
};

bool HasWindowsFlag(int type)
{
    return type == 1 || type == 4 || type == 5;
}

// The fields the duplicate test compares for the row's type and version.
bool SameConnection(const TkrOldConnection &row, const TkrLogonItem &item)
{
    const int type = OldConnectionType(row.sub.value(9).toInt());
    if (row.sub.value(1) != item.caption || row.sub.value(2) != item.Sub(3))
        return false;
    // Type 4 rows from versions below 8 are matched without the server: one from version 7 equals
    // an item with the same user and database whatever its server is.
    const bool server = type == 1 || type == 5 || type == 2 || type == 3 || (type == 4 && row.version >= 8);
    if (server && row.sub.value(4) != item.Sub(2))
        return false;
    return !(type == 2 || type == 3) || row.sub.value(5) == item.Sub(7);
}

} // namespace

const QList<int> &OldLogonVersions()
{
    // In a scan's rows lower versions come first, so when the same connection exists in 5 and 9,
    // the import keeps the one from 5.
    static const QList<int> kVersions = {3, 4, 5, 6, 7, 8, 9, 18};
    return kVersions;
}

bool OldVersionInstalled(int version)
{
    return QFile::exists(OldStore(version)->fileName());
}

int OldConnectionType(int stored)
{
    return stored >= 1 && stored <= 7 ? stored : 0;
}

QList<TkrOldConnection> ScanOldConnections()
{
    QList<TkrOldConnection> rows;
    for (const int version : OldLogonVersions()) {
        if (!OldVersionInstalled(version))
            continue;
        auto store = OldStore(version);
        store->beginGroup(u"DATABASE"_s);
        const QStringList names = store->childGroups();
        for (const QString &name : names) {
            const OldEntry e(*store, name);
            // The raw number is kept for storing and for comparing with an item's imageIndex; the
            // folded one chooses names, defaults and fields. A stored 9 is handled as type 0 but
            // written back as 9.
            const int stored = e.Integer("DatabaseType", 0);
            const int type = OldConnectionType(stored);
            const bool oldSqlServer = type == 1 && version < 6;
            const QString windows = e.String("Windows", u"0"_s);
            TkrOldConnection row;
            row.code = u"KRER"_s + QString::number(version);
            row.version = version;
            QString port = u"0"_s;
            if (type == 2 || type == 3)
                port = QString::number(e.Integer("Port", type == 2 ? 5432 : 3306));
            // Types without the flag keep the dash. For type 1 with Windows "-1", version 5 gives
            // the cross and a flag of "0", while version 6 gives the circle and "-1".
            QString mark = u"－"_s;
            if (HasWindowsFlag(type))
                mark = !oldSqlServer && windows != u"0" ? u"○"_s : u"×"_s;
            row.sub << QString::fromLatin1(kOldTypeNames[type]) << e.String("UserName", {})
                    << e.String("Database", {}) << (version >= 9 ? e.String("Comment", {}) : QString())
                    << (type >= 1 && type <= 5 ? e.String("Server", {}) : QString()) << port << mark
                    << UnscramblePassword(e.String("Password", {})) << QString::number(e.Integer("Mode", 0))
                    << QString::number(stored)
                    << (HasWindowsFlag(type) ? (oldSqlServer ? u"0"_s : windows) : QString());
            rows << row;
        }
        store->endGroup();
    }
    return rows;
}

bool ImportOldConnections(TkrRegistry &reg, const QList<TkrOldConnection> &rows, QList<TkrLogonItem> &items)
{
    const QString listKey = QString::fromUtf16(kLogonListKey);
    QStringList order;
    if (reg.OpenKey(listKey, false)) {
        static const QRegularExpression kLineEnd(u"\r\n|\r|\n"_s);
        for (const QString &line : reg.GetString(u"Sort"_s, {}).split(kLineEnd))
            if (!line.isEmpty())
                order << line;
        reg.CloseKey();
    }
    bool stored = true;
    for (const TkrOldConnection &row : rows) {
        const int storedType = row.sub.value(9).toInt();
        const int type = OldConnectionType(storedType);
        bool duplicate = false;
        // The raw numbers must agree as well, so a row stored as 9 does not match an item stored
        // as 0, though both count as type 0.
        for (const TkrLogonItem &item : std::as_const(items))
            if (item.imageIndex == storedType && SameConnection(row, item)) {
                duplicate = true;
                break;
            }
        if (duplicate)
            continue;
        // Not in the order and no key of that name: an entry the order does
        // not name yet (another run's, or one that did not load) stays intact.
        const QString name = FreeLogonEntryName(reg, order);
        // A row whose key does not open is left out of both the order and the items; the remaining
        // rows are still tried and the result becomes false.
        if (!reg.OpenKey(listKey + u'\\' + name, true)) {
            stored = false;
            continue;
        }
        const QString port = type == 2 || type == 3 ? row.sub.value(5) : QString();
        reg.WriteString(u"Database"_s, row.sub.value(2));
        reg.WriteInteger(u"DatabaseType"_s, storedType);
        reg.WriteString(u"Comment"_s, row.sub.value(3));
        if (type == 0)
            reg.WriteInteger(u"Mode"_s, row.sub.value(8).toInt());
        if (type == 2 || type == 3) {
            bool ok = false;
            const int p = port.toInt(&ok);
            reg.WriteInteger(u"Port"_s, ok ? p : LogonDefaultPort(type));
        }
        reg.WriteString(u"Password"_s, ScramblePassword(row.sub.value(7)));
        if (type >= 1 && type <= 5)
            reg.WriteString(u"Server"_s, row.sub.value(4));
        reg.WriteString(u"UserName"_s, row.sub.value(1));
        if (HasWindowsFlag(type))
            reg.WriteString(u"Windows"_s, row.sub.value(10));
        // CloseKey stands first so that it runs even after an earlier failure; behind the && it
        // would be skipped and the key left open.
        stored = reg.CloseKey() && stored;
        order << name;

        TkrLogonItem item;
        item.caption = row.sub.value(1);
        item.imageIndex = storedType;
        // These positions must agree with LoadLogonItems, not with the row: server moves from 4 to
        // 2, database from 2 to 3, password from 7 to 4 and port from 5 to 7.
        item.sub << LogonDisplayText(type, row.sub.value(4), row.sub.value(2), port) << row.sub.value(3)
                 << row.sub.value(4) << row.sub.value(2) << row.sub.value(7)
                 << (type == 0 ? row.sub.value(8) : u"0"_s) << name << port;
        if (type == 1 || type == 4)
            item.sub << row.sub.value(10);
        items << item;
    }
    QString sort;
    for (const QString &n : std::as_const(order))
        sort += n + u"\r\n"_s;
    if (reg.OpenKey(listKey, true)) {
        reg.WriteString(u"Sort"_s, sort);
        stored = reg.CloseKey() && stored;
    } else {
        stored = false;
    }
    return stored;
}
