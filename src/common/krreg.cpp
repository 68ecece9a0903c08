/*
 * Stores settings as text in a per-user QSettings store and reads them back with a default for
 * whatever is missing or unreadable. OpenKey turns a path into a settings group and builds an
 * index from case-folded value names to stored spellings. The typed writers convert to text and
 * meet in write, while the typed getters fetch text through rawValue and parse it. Both depend on
 * the current key and its index, so a key must be open first; KeyExists and DeleteKey take their
 * own path instead. Changes reach the disk through Sync, which CloseKey and the destructor also
 * run.
 */
#include "common/krreg.h"

#include <QDir>
#include <QFile>

#include <QDate>
#include <QTime>

#include <algorithm>
#include <cctype>
#include <cmath>

TkrRegistry *gRegistry = nullptr;

namespace {

// Day 0 of the stored form, so 1 January 1900 is day 2.
const QDate kDayZero(1899, 12, 30);
constexpr qint64 kMsPerDay = 86400000;

// Turns a key path into a settings group; false for a path outside the product key.
bool toGroup(const QString &path, QString *group)
{
    // Either slash separates key names, and empty parts vanish, so doubled or trailing separators
    // do no harm. The full product path followed by "\GUI\MAIN" and the relative "GUI\MAIN" both
    // give "GUI/MAIN".
    QString p = path;
    p.replace(u'/', u'\\');
    const bool absolute = p.startsWith(u'\\');
    QStringList parts = p.split(u'\\', Qt::SkipEmptyParts);
    static const QString kProduct[] = {QStringLiteral("Software"), QStringLiteral("Zentavo"),
                                       QStringLiteral("KRER20")};
    // A path shorter than three names cannot start with the product key. The product path alone
    // leaves no parts, which gives the empty group: the product key itself.
    bool underProduct = parts.size() >= 3;
    for (int i = 0; underProduct && i < 3; ++i)
        underProduct = parts[i].compare(kProduct[i], Qt::CaseInsensitive) == 0;
    if (underProduct)
        parts.remove(0, 3);
    else if (absolute)
        return false;
    *group = parts.join(u'/');
    return true;
}

// The settings store splits keys at "/" and "\", and "%" is our escape.
QString encodeName(const QString &name)
{
    // "a/b%" becomes "a%2Fb%25". Escaping "%" too is what lets decodeName tell an escape from a
    // literal percent sign.
    QString out;
    out.reserve(name.size());
    for (QChar c : name) {
        if (c == u'%')
            out += QStringLiteral("%25");
        else if (c == u'/')
            out += QStringLiteral("%2F");
        else if (c == u'\\')
            out += QStringLiteral("%5C");
        else
            out += c;
    }
    return out;
}

QString decodeName(const QString &stored)
{
    if (!stored.contains(u'%'))
        return stored;
    // One pass from left to right, so decoded text is not decoded again: "%252F" gives "%2F", not
    // "/". A "%" that starts none of the three escapes is kept as it stands.
    QString out;
    out.reserve(stored.size());
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const QStringView rest = QStringView(stored).mid(i, 3);
        if (rest.compare(u"%25", Qt::CaseInsensitive) == 0) {
            out += u'%';
            // Together with the loop's own step this passes the three characters of the escape.
            i += 2;
        } else if (rest.compare(u"%2F", Qt::CaseInsensitive) == 0) {
            out += u'/';
            i += 2;
        } else if (rest.compare(u"%5C", Qt::CaseInsensitive) == 0) {
            out += u'\\';
            i += 2;
        } else {
            out += stored[i];
        }
    }
    return out;
}

QString fold(const QString &name)
{
    return name.toCaseFolded();
}

} // namespace

// 1 January 1900 06:00 gives 2.25. 29 December 1899 06:00 gives -1.25: the sign belongs to the
// day, and the fraction is still a quarter of a day after midnight.
double DateTimeToRegDays(const QDateTime &value)
{
    const double days = static_cast<double>(kDayZero.daysTo(value.date()));
    const double frac = static_cast<double>(value.time().msecsSinceStartOfDay()) / kMsPerDay;
    // Before day zero the fraction still counts forward from midnight.
    return days >= 0 ? days + frac : days - frac;
}

QDateTime RegDaysToDateTime(double days)
{
    // An invalid result makes GetDateTime fall back to its default. The bound also keeps the day
    // count well inside the integer range for the cast below.
    if (!std::isfinite(days) || std::fabs(days) > 3.0e6)
        return {};
    // Truncating toward zero and taking the fraction without its sign mirrors DateTimeToRegDays:
    // -1.25 splits into day -1 and 0.25, which is 06:00.
    const double whole = std::trunc(days);
    qint64 ms = qRound64(std::fabs(days - whole) * kMsPerDay);
    // A fraction just below 1 can round up to a full day, which is no valid time of day; it
    // becomes 23:59:59.999 of the same date.
    if (ms >= kMsPerDay)
        ms = kMsPerDay - 1;
    return QDateTime(kDayZero.addDays(static_cast<qint64>(whole)),
                     QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

TkrRegistry::TkrRegistry()
    : m_settings(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                             QStringLiteral("Zentavo"), QStringLiteral("KRER20")))
{
    // Only the user's own store counts, as with a per-user registry hive.
    m_settings->setFallbacksEnabled(false);
}

TkrRegistry::~TkrRegistry()
{
    // The result is lost here, so a caller that must report a failed write has to call CloseKey or
    // Sync beforehand.
    CloseKey();
}

// With no key open the group is empty and the product key's path comes back; HasCurrentKey tells
// the two cases apart.
QString TkrRegistry::CurrentPath() const
{
    QString p = m_group;
    p.replace(u'/', u'\\');
    return QStringLiteral("\\Software\\Zentavo\\KRER20") + (p.isEmpty() ? QString() : u'\\' + p);
}

// Creating a key writes nothing: it begins to exist for KeyExists once a value is written below
// it.
bool TkrRegistry::OpenKey(const QString &path, bool canCreate)
{
    QString group;
    if (!toGroup(path, &group))
        return false;
    // Both refusals come before CloseKey, so a failed call leaves the previous key current with
    // its index intact.
    if (!canCreate && !KeyExists(path))
        return false;
    CloseKey();
    m_group = group;
    m_open = true;
    // Reads m_group, so it must follow the assignment above.
    loadNames();
    return true;
}

bool TkrRegistry::CloseKey()
{
    if (!m_open)
        return true;
    // The key is closed even when this fails; the caller learns of it from the return value.
    const bool stored = Sync();
    m_open = false;
    m_group.clear();
    m_names.clear();
    return stored;
}

bool TkrRegistry::KeyExists(const QString &path) const
{
    QString group;
    if (!toGroup(path, &group))
        return false;
    // A group has no existence of its own in the store, only through the values and sub-groups in
    // it.
    m_settings->beginGroup(group);
    const bool exists = !m_settings->childKeys().isEmpty() || !m_settings->childGroups().isEmpty();
    // Each beginGroup needs its endGroup, because the prefix stays on the shared settings object
    // and would shift the full keys that write and rawValue use.
    m_settings->endGroup();
    return exists;
}

bool TkrRegistry::DeleteKey(const QString &path)
{
    QString group;
    // The empty group is refused because QSettings takes remove("") as an order to clear
    // everything.
    if (!toGroup(path, &group) || group.isEmpty())
        return false;
    const bool existed = KeyExists(path);
    m_settings->remove(group);
    // The current key may be the deleted one or lie below it, and its index would then name values
    // that are gone. The added "/" keeps deleting "GUI" from matching "GUIX". The key itself stays
    // open.
    if (m_open && (m_group == group || m_group.startsWith(group + u'/')))
        loadNames();
    return existed;
}

void TkrRegistry::loadNames()
{
    // If the store holds two spellings that differ only in case, the later one in the list wins
    // the index entry.
    m_names.clear();
    m_settings->beginGroup(m_group);
    const QStringList keys = m_settings->childKeys();
    m_settings->endGroup();
    m_names.reserve(keys.size());
    for (const QString &stored : keys)
        m_names.insert(fold(decodeName(stored)), stored);
}

QString TkrRegistry::storedName(const QString &name) const
{
    // Gives an empty string for a name that is not in the index.
    return m_names.value(fold(name));
}

QString TkrRegistry::fullKey(const QString &storedValueName) const
{
    // In the product key there is no group, and the name must stand without a leading "/".
    return m_group.isEmpty() ? storedValueName : m_group + u'/' + storedValueName;
}

bool TkrRegistry::ValueExists(const QString &name) const
{
    return m_open && !name.isEmpty() && m_names.contains(fold(name));
}

bool TkrRegistry::DeleteValue(const QString &name)
{
    if (!ValueExists(name))
        return false;
    // take gives the stored spelling and drops the index entry in one step, so a later write of
    // this name starts with its new spelling.
    m_settings->remove(fullKey(m_names.take(fold(name))));
    return true;
}

QStringList TkrRegistry::GetValueNames() const
{
    QStringList names;
    if (!m_open)
        return names;
    // Read from the store and not from m_names, whose keys have lost their letter case.
    m_settings->beginGroup(m_group);
    const QStringList keys = m_settings->childKeys();
    m_settings->endGroup();
    names.reserve(keys.size());
    for (const QString &stored : keys)
        names.append(decodeName(stored));
    return names;
}

QStringList TkrRegistry::GetKeyNames() const
{
    if (!m_open)
        return {};
    m_settings->beginGroup(m_group);
    const QStringList groups = m_settings->childGroups();
    m_settings->endGroup();
    // Returned undecoded, as toGroup does not encode key names either.
    return groups;
}

void TkrRegistry::write(const QString &name, const QString &text)
{
    // Without an open key or a name the write is dropped silently.
    if (!m_open || name.isEmpty())
        return;
    // A known name keeps its stored spelling. A new one is escaped and entered in the index at
    // once, so getters find it without a reload.
    const QString key = fold(name);
    QString stored = m_names.value(key);
    if (stored.isEmpty()) {
        stored = encodeName(name);
        m_names.insert(key, stored);
    }
    m_settings->setValue(fullKey(stored), text);
}

void TkrRegistry::WriteInteger(const QString &name, int value)
{
    write(name, QString::number(value));
}

void TkrRegistry::WriteBool(const QString &name, bool value)
{
    write(name, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TkrRegistry::WriteString(const QString &name, const QString &value)
{
    write(name, value);
}

void TkrRegistry::WriteFloat(const QString &name, double value)
{
    // The shortest text that reads back to the same double: 0.1 is stored as "0.1".
    write(name, QString::number(value, 'g', QLocale::FloatingPointShortest));
}

void TkrRegistry::WriteDateTime(const QString &name, const QDateTime &value)
{
    write(name, QString::number(DateTimeToRegDays(value), 'g', QLocale::FloatingPointShortest));
}

void TkrRegistry::WriteBinary(const QString &name, const QByteArray &value)
{
    write(name, QString::fromLatin1(value.toHex()));
}

// found separates a value stored empty from a missing one; both return empty text.
QString TkrRegistry::rawValue(const QString &name, bool *found) const
{
    *found = false;
    if (!ValueExists(name))
        return {};
    const QVariant v = m_settings->value(fullKey(storedName(name)));
    if (!v.isValid())
        return {};
    // A hand-written "a, b" reads back as a list.
    if (v.typeId() == QMetaType::QStringList) {
        *found = true;
        // The spacing after the commas is not kept: "a,b" also comes back as "a, b".
        return v.toStringList().join(QStringLiteral(", "));
    }
    if (!v.canConvert<QString>())
        return {};
    *found = true;
    return v.toString();
}

namespace {

// A stored text that must read as T; a missing or unreadable value gives the default.
template <typename T, typename Parse> T parsedOr(bool found, const QString &text, T defaultValue, Parse parse)
{
    // parse must set ok itself; whatever it returns with ok false is discarded.
    if (!found)
        return defaultValue;
    bool ok = false;
    const T value = parse(text, &ok);
    return ok ? value : defaultValue;
}

} // namespace

bool TkrRegistry::GetBool(const QString &name, bool defaultValue) const
{
    bool found = false;
    const QString text = rawValue(name, &found);
    // Any 32-bit value, signed or not, reads; only 0 is false.
    return parsedOr(found, text, defaultValue, [](const QString &t, bool *ok) {
        // Parsed as 64 bits so that both 32-bit ranges fit: "4294967295" reads as true, while
        // "4294967296" and "true" give the default.
        const qint64 v = t.toLongLong(ok);
        *ok = *ok && v >= -2147483648LL && v <= 4294967295LL;
        return v != 0;
    });
}

int TkrRegistry::GetInteger(const QString &name, int defaultValue) const
{
    bool found = false;
    const QString text = rawValue(name, &found);
    // toInt rejects overflow as well as stray text, so "2147483648" and "12.5" both give the
    // default.
    return parsedOr(found, text, defaultValue, [](const QString &t, bool *ok) { return t.toInt(ok); });
}

double TkrRegistry::GetFloat(const QString &name, double defaultValue) const
{
    bool found = false;
    const QString text = rawValue(name, &found);
    return parsedOr(found, text, defaultValue, [](const QString &t, bool *ok) { return t.toDouble(ok); });
}

QString TkrRegistry::GetString(const QString &name, const QString &defaultValue) const
{
    bool found = false;
    const QString text = rawValue(name, &found);
    return found && !text.isEmpty() ? text : defaultValue;
}

QString TkrRegistry::GetStoredString(const QString &name, const QString &defaultValue) const
{
    bool found = false;
    const QString text = rawValue(name, &found);
    return found ? text : defaultValue;
}

QDateTime TkrRegistry::GetDateTime(const QString &name, const QDateTime &defaultValue) const
{
    bool found = false;
    const QString text = rawValue(name, &found);
    // The inner default is an invalid date-time, so unreadable text and a number out of range end
    // the same way and are replaced together below.
    const QDateTime dt = parsedOr(found, text, QDateTime(), [](const QString &t, bool *ok) {
        const double days = t.toDouble(ok);
        return *ok ? RegDaysToDateTime(days) : QDateTime();
    });
    return dt.isValid() ? dt : defaultValue;
}

QDateTime TkrRegistry::GetDate(const QString &name, const QDateTime &defaultValue) const
{
    // Asking with an invalid default shows whether a value was found; the caller's default is then
    // returned whole, time part included.
    const QDateTime dt = GetDateTime(name, QDateTime());
    return dt.isValid() ? QDateTime(dt.date(), QTime(0, 0)) : defaultValue;
}

QDateTime TkrRegistry::GetTime(const QString &name, const QDateTime &defaultValue) const
{
    const QDateTime dt = GetDateTime(name, QDateTime());
    // The time is placed on day zero: a stored 2.25 gives 30 December 1899 06:00.
    return dt.isValid() ? QDateTime(kDayZero, dt.time()) : defaultValue;
}

qint64 TkrRegistry::GetCurrency(const QString &name, qint64 defaultValue) const
{
    bool found = false;
    const QString text = rawValue(name, &found);
    // The stored text is the scaled count, so "12345" stands for 1.2345.
    return parsedOr(found, text, defaultValue, [](const QString &t, bool *ok) { return t.toLongLong(ok); });
}

QByteArray TkrRegistry::GetBinary(const QString &name, const QByteArray &defaultValue) const
{
    bool found = false;
    const QString text = rawValue(name, &found);
    // "0aff" gives two bytes; "0af" has an odd digit and gives the default. Limiting the code to
    // below 128 comes first because isxdigit is defined only for values of an unsigned char.
    return parsedOr(found, text, defaultValue, [](const QString &t, bool *ok) {
        // fromHex skips what is not a digit, so check the text first.
        const auto hexDigit = [](QChar c) { return c.unicode() < 128 && std::isxdigit(c.unicode()); };
        *ok = t.size() % 2 == 0 && std::all_of(t.cbegin(), t.cend(), hexDigit);
        return *ok ? QByteArray::fromHex(t.toLatin1()) : QByteArray();
    });
}

QString TkrRegistry::FileName() const
{
    return m_settings->fileName();
}

QString TkrRegistry::SaveErrorMessage() const
{
    return QStringLiteral(u"設定を保存できませんでした。\r\n%1\r\n"
                          u"このフォルダーに書き込めるか、ディスクに空きがあるかを確認してください。")
        .arg(QDir::toNativeSeparators(FileName()));
}

bool TkrRegistry::Sync()
{
    // Also takes in changes that other programs have made to the same store.
    m_settings->sync();
    const QString fileName = m_settings->fileName();
    // A settings object keeps its first error for good. Once it has one, ask a
    // fresh object on the same file: it shares the pending changes, writes
    // them again and tells whether this attempt got through.
    bool stored = m_settings->status() == QSettings::NoError;
    if (!stored) {
        QSettings retry(fileName, QSettings::IniFormat);
        retry.sync();
        stored = retry.status() == QSettings::NoError;
    }
    // The store holds scrambled connection passwords, which are only
    // obfuscated: keep the file readable by its owner alone.
    if (stored && QFile::exists(fileName))
        QFile::setPermissions(fileName, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return stored;
}
