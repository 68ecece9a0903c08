/*
 * Keeps the saved connections and the values of the last logon below one list key, with a subkey
 * for each entry and a Sort text for their order. LoadLogonItems merges that order with the keys
 * present and builds the items; the matching functions tie items to the logon fields, and
 * SaveLogonList writes order, last logon and entry back. The type number decides which values an
 * entry has and which page of the fields they belong to. The functions use one registry object in
 * turn, so each key opened must be closed before the next is opened.
 */
#include "common/logonlist.h"

#include "common/krreg.h"
#include "common/krutils.h"
#include "common/scramble.h"

#include <QHash>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

const QString kListKey = QString::fromUtf16(kLogonListKey);

QString EntryKey(const QString &name)
{
    return kListKey + u'\\' + name;
}

// Blanks and control characters off both ends.
QString TrimControls(const QString &s)
{
    // The second loop stops at b, so a text of blanks alone gives empty text. An ideographic
    // blank, U+3000, lies above 0x20 and stays.
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 0x20)
        ++b;
    while (e > b && s[e - 1].unicode() <= 0x20)
        --e;
    return s.mid(b, e - b);
}

// This test and the two after it steer reading, writing and matching alike. A new type needs a
// place in them, in LogonPageOf and in LogonDisplayText.
bool HasServer(int type)
{
    return type >= 1 && type <= 5;
}

bool HasPort(int type)
{
    return type == 2 || type == 3;
}

bool HasWindows(int type)
{
    return type == 1 || type == 4 || type == 5;
}

// The values of one entry of the chosen type, in the stored order.
void WriteEntryValues(TkrRegistry &reg, const TkrLogonFields &f)
{
    const TkrLogonPage &p = f.page(f.type);
    reg.WriteInteger(u"DatabaseType"_s, f.type);
    reg.WriteString(u"UserName"_s, f.user);
    if (HasServer(f.type))
        reg.WriteString(u"Server"_s, p.server);
    reg.WriteString(u"Database"_s, p.database);
    if (HasPort(f.type))
        reg.WriteInteger(u"Port"_s, LogonPortValue(p.port));
    reg.WriteString(u"Password"_s, ScramblePassword(f.password));
    // The flag is stored as text, "-1" for on and "0" for off; LoadItemIntoFields takes anything
    // but "0" as on.
    if (HasWindows(f.type))
        reg.WriteString(u"Windows"_s, f.windows ? u"-1"_s : u"0"_s);
    if (f.type == 0)
        reg.WriteInteger(u"Mode"_s, f.oraMode);
    reg.WriteString(u"Comment"_s, p.comment);
}

// Password, comment and mode are not stored with the last logon; ApplyLogonMatches can fill them
// in from a matching entry.
void WriteLastLogonValues(TkrRegistry &reg, const TkrLogonFields &f)
{
    const TkrLogonPage &p = f.page(f.type);
    reg.WriteInteger(u"DatabaseType"_s, f.type);
    reg.WriteString(u"UserName"_s, f.user);
    reg.WriteString(u"Database"_s, p.database);
    if (HasServer(f.type))
        reg.WriteString(u"Server"_s, p.server);
    if (HasPort(f.type))
        reg.WriteInteger(u"Port"_s, LogonPortValue(p.port));
    if (HasWindows(f.type))
        reg.WriteString(u"Windows"_s, f.windows ? u"-1"_s : u"0"_s);
}

// Whether the item is the entry of the fields when they are saved.
bool SaveMatches(const TkrLogonItem &item, const TkrLogonFields &f)
{
    const int t = f.type;
    const int it = item.imageIndex;
    // Types 1 and 5 count as one here, so saving type 5 fields over a matching type 1 entry
    // rewrites that entry with type 5 instead of adding a second.
    const bool sameType = (t == 1 || t == 5) ? (it == 1 || it == 5) : it == t;
    if (!sameType)
        return false;
    // LogonItemMatchesFields picks page and rules by the item's own type, so a copy carrying the
    // chosen type is compared.
    TkrLogonItem asChosen = item;
    asChosen.imageIndex = t;
    return LogonItemMatchesFields(asChosen, f);
}

} // namespace

int LogonPageOf(int type)
{
    static const int kPages[] = {lpOracle, lpSQLServer, lpPostgreSQL, lpMySQL,
                                 lpDB2,    lpSQLServer, lpHiRDB,      lpSymfoware};
    // The -1 doubles as the test for an unknown type; callers check for it before they use a page.
    return type >= 0 && type <= 7 ? kPages[type] : -1;
}

bool SameLogonText(const QString &a, const QString &b)
{
    return FoldAZ(TrimControls(a)) == FoldAZ(TrimControls(b));
}


QStringList MergeLogonOrder(const QString &sortText, const QStringList &keyNames)
{
    QHash<QString, QString> left; // folded name -> the key's spelling
    left.reserve(keyNames.size());
    for (const QString &k : keyNames)
        left.insert(k.toCaseFolded(), k);
    static const QRegularExpression kLineEnd(u"\r\n|\r|\n"_s);
    const QStringList lines = sortText.split(kLineEnd);
    QStringList kept;
    // Running from the end lets the last of repeated lines win: DB1, DB0, DB1 gives DB0, DB1.
    // Erasing each name once used drops the earlier repeats, and lines without a key, such as the
    // empty one after the final line break, find nothing.
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        const auto it = left.find(lines[i].toCaseFolded());
        if (it == left.end())
            continue;
        kept.prepend(it.value());
        left.erase(it);
    }
    // Keys the order does not name go to the end, so an entry missing from Sort still shows up.
    for (const QString &k : keyNames)
        if (left.contains(k.toCaseFolded()))
            kept << k;
    return kept;
}

int LogonDefaultPort(int type)
{
    return type == 2 ? 5432 : type == 3 ? 3306 : 0;
}

int LogonPortValue(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    // Written as a negated range so that NaN, which fails both comparisons, also gives 0.
    if (!ok || !(v > -2147483648.0 && v < 2147483648.0))
        return 0;
    // A half goes to the even neighbour, so "5432.5" gives 5432.
    return int(KrRound(v));
}

QString LogonDisplayText(int type, const QString &server, const QString &database, const QString &port)
{
    switch (type) {
    case 0:
    case 6:
    case 7:
        return database;
    case 1:
    case 4:
    case 5:
        return server + u'.' + database;
    case 2:
    case 3:
        return server + u':' + port;
    default:
        return {};
    }
}

QList<TkrLogonItem> LoadLogonItems(TkrRegistry &reg)
{
    QStringList keys;
    QString sort;
    if (reg.OpenKey(kListKey, false)) {
        keys = reg.GetKeyNames();
        // Without a Sort value the key names themselves serve as the order.
        sort = reg.GetString(u"Sort"_s, keys.join(u"\r\n"_s));
        reg.CloseKey();
    }
    QList<TkrLogonItem> items;
    for (const QString &name : MergeLogonOrder(sort, keys)) {
        if (!reg.OpenKey(EntryKey(name), false))
            continue;
        const int stored = reg.GetInteger(u"DatabaseType"_s, 0);
        // Only the low byte selects the values to read, while imageIndex keeps the whole number. A
        // stored 258 is read as type 2, but LogonPageOf(258) is -1, so the item matches no fields.
        const int type = stored & 0xFF;
        TkrLogonItem item;
        item.caption = reg.GetString(u"UserName"_s, {});
        item.imageIndex = stored;
        const QString server = reg.GetString(u"Server"_s, {});
        const QString database = reg.GetString(u"DataBase"_s, {});
        const QString port = HasPort(type) ? QString::number(reg.GetInteger(u"Port"_s, LogonDefaultPort(type)))
                                           : QString();
        item.sub << LogonDisplayText(type, server, database, port) << reg.GetString(u"Comment"_s, {}) << server
                 << database << UnscramblePassword(reg.GetString(u"Password"_s, {}))
                 << (type == 0 ? QString::number(reg.GetInteger(u"Mode"_s, 0)) : u"0"_s) << name << port;
        if (type == 1 || type == 4)
            item.sub << reg.GetString(u"Windows"_s, u"0"_s);
        reg.CloseKey();
        items << item;
    }
    return items;
}

bool LogonItemMatchesFields(const TkrLogonItem &item, const TkrLogonFields &f)
{
    // The item's type counts, not f.type, so an item can match the page of a type that is not
    // chosen at the moment.
    const int type = item.imageIndex;
    if (LogonPageOf(type) < 0 || !SameLogonText(item.caption, f.user))
        return false;
    const TkrLogonPage &p = f.page(type);
    if (!SameLogonText(item.Sub(3), p.database))
        return false;
    if (HasServer(type) && !SameLogonText(item.Sub(2), p.server))
        return false;
    // Ports are compared as text: "5432" and "05432" differ.
    return !HasPort(type) || SameLogonText(item.Sub(7), p.port);
}

bool ApplyLogonMatches(const QList<TkrLogonItem> &items, TkrLogonFields &fields)
{
    bool any = false;
    // There is no stop at the first match. Comments go to the page of each item's type, but the
    // password is shared, so the last matching item decides it.
    for (const TkrLogonItem &item : items) {
        if (!LogonItemMatchesFields(item, fields))
            continue;
        any = true;
        fields.password = item.Sub(4);
        fields.page(item.imageIndex).comment = item.Sub(1);
        if (item.imageIndex == 0)
            fields.oraMode = item.Sub(5).toInt();
    }
    return any;
}

void LoadItemIntoFields(const TkrLogonItem &item, TkrLogonFields &fields)
{
    const int type = item.imageIndex;
    // An unknown type leaves -1 and sets only user and password, because there is no page to fill.
    fields.type = LogonPageOf(type) < 0 ? -1 : type;
    fields.user = item.caption;
    fields.password = item.Sub(4);
    if (fields.type < 0)
        return;
    TkrLogonPage &p = fields.page(type);
    p.database = item.Sub(3);
    p.comment = item.Sub(1);
    if (HasServer(type))
        p.server = item.Sub(2);
    if (HasPort(type)) {
        bool ok = false;
        const int port = item.Sub(7).toInt(&ok);
        p.port = QString::number(ok ? port : LogonDefaultPort(type));
    }
    if (type == 0) {
        const int mode = item.Sub(5).toInt();
        fields.oraMode = mode >= 0 && mode <= 2 ? mode : 0;
    }
    // An Azure entry leaves the box as it is: it plays no part there.
    if (type == 1 || type == 4)
        fields.windows = item.Sub(8) != u"0";
}

bool ReadLastLogon(TkrRegistry &reg, int defaultType, TkrLogonFields &fields)
{
    if (!reg.OpenKey(kListKey, false))
        return false;
    // defaultType must itself be a known type: it replaces an unknown stored number and then
    // selects the page without a further check.
    int type = reg.GetInteger(u"DatabaseType"_s, defaultType);
    if (LogonPageOf(type) < 0)
        type = defaultType;
    fields.type = type;
    fields.user = reg.GetString(u"UserName"_s, {});
    TkrLogonPage &p = fields.page(type);
    p.database = reg.GetString(u"Database"_s, {});
    if (HasServer(type))
        p.server = reg.GetString(u"Server"_s, {});
    if (HasPort(type))
        p.port = QString::number(reg.GetInteger(u"Port"_s, LogonDefaultPort(type)));
    const QString windows = reg.GetString(u"Windows"_s, u"0"_s);
    // Type 5 enters this branch but leaves fields.windows as it was.
    if (type == 1 || type == 5) {
        if (type == 1)
            fields.windows = windows != u"0";
    } else if (type == 4) {
        // "-1" and any other non-zero number are true; words read as false.
        bool ok = false;
        const qint64 v = windows.trimmed().toLongLong(&ok);
        // One word is an exception: "true" in any case reads as true, while empty text or "yes"
        // gives false.
        fields.windows = ok ? v != 0 : windows.trimmed().compare(u"true"_s, Qt::CaseInsensitive) == 0;
    }
    reg.CloseKey();
    return true;
}

QString FreeLogonEntryName(TkrRegistry &reg, const QStringList &taken)
{
    QHash<QString, bool> used;
    for (const QString &t : taken)
        used.insert(t.toCaseFolded(), true);
    // Takes the lowest free number, so with DB0 and DB2 in use the answer is DB1. Names in taken
    // count even without a key, and existing keys count even when taken omits them.
    for (int n = 0;; ++n) {
        const QString name = u"DB"_s + QString::number(n);
        if (!used.contains(name.toCaseFolded()) && !reg.KeyExists(EntryKey(name)))
            return name;
    }
}

TkrLogonSaveResult SaveLogonList(TkrRegistry &reg, const QList<TkrLogonItem> &items,
                                 const TkrLogonFields &fields, bool afterLogon, bool saveEntry)
{
    TkrLogonSaveResult r;
    if (LogonPageOf(fields.type) < 0)
        return r;
    // Built before a new entry gets its name, so an entry added below is not in Sort;
    // MergeLogonOrder puts it at the end on the next load.
    QString sort;
    for (const TkrLogonItem &item : items)
        sort += item.EntryName() + u"\r\n"_s;
    if (reg.OpenKey(kListKey, true)) {
        if (afterLogon)
            WriteLastLogonValues(reg, fields);
        reg.WriteString(u"Sort"_s, sort);
        r.failed = !reg.CloseKey();
    } else {
        // A failure here is only noted; the entry itself is still tried.
        r.failed = true;
    }
    if (!saveEntry)
        return r;
    for (const TkrLogonItem &item : items) {
        if (!SaveMatches(item, fields))
            continue;
        r.entryName = item.EntryName();
        break;
    }
    if (r.entryName.isEmpty()) {
        // Outside a logon only an existing entry is updated, never a new one made.
        if (!afterLogon)
            return r;
        r.entryName = FreeLogonEntryName(reg);
        r.added = true;
    }
    if (!reg.OpenKey(EntryKey(r.entryName), true)) {
        // entryName and added keep their values here, so they do not show that the entry was
        // written; failed has to be looked at too.
        r.failed = true;
        return r;
    }
    WriteEntryValues(reg, fields);
    if (!reg.CloseKey())
        r.failed = true;
    return r;
}

bool DeleteLogonEntry(TkrRegistry &reg, const QString &entryName)
{
    // An empty name would give a path with nothing after the list key, so it is refused before
    // anything is deleted.
    if (entryName.isEmpty() || !reg.OpenKey(kListKey, true))
        return false;
    // Sort keeps the deleted name until the next save; MergeLogonOrder ignores it because its key
    // is gone.
    reg.DeleteKey(EntryKey(entryName));
    return reg.CloseKey();
}
