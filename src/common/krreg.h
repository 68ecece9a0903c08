#pragma once
// Per-user settings store: keys and values below the product key, kept in
// the platform's native settings format.

#include <QDateTime>
#include <QHash>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <memory>

// Key paths use "\" between key names. "\Software\Zentavo\KRER20\GUI\MAIN"
// (or without the leading "\") and "GUI\MAIN" name the same key; an absolute
// path outside the product key cannot be opened.
// Value names ignore letter case, as they do in the registry the program was
// made for: writing "Foo" over an existing "FOO" keeps the stored spelling.
class TkrRegistry
{
public:
    TkrRegistry();
    ~TkrRegistry();
    TkrRegistry(const TkrRegistry &) = delete;
    TkrRegistry &operator=(const TkrRegistry &) = delete;

    // Makes path the current key. Without canCreate a key that holds no value
    // and no sub-key counts as missing and the call fails.
    bool OpenKey(const QString &path, bool canCreate);
    // Writes pending changes to disk and leaves no key current; false when
    // the store could not be written (see Sync).
    bool CloseKey();
    bool HasCurrentKey() const { return m_open; }
    QString CurrentPath() const;

    bool KeyExists(const QString &path) const;
    bool DeleteKey(const QString &path); // with everything below it
    bool ValueExists(const QString &name) const;
    bool DeleteValue(const QString &name);
    QStringList GetValueNames() const; // of the current key
    QStringList GetKeyNames() const;   // sub-keys of the current key

    void WriteInteger(const QString &name, int value);
    void WriteBool(const QString &name, bool value); // stored as 0 or 1
    void WriteString(const QString &name, const QString &value);
    void WriteFloat(const QString &name, double value);
    // Stored as days since 30 December 1899, the fraction being the time of day.
    void WriteDateTime(const QString &name, const QDateTime &value);
    // Stored as hexadecimal digits, two per byte, so the text store keeps any bytes.
    void WriteBinary(const QString &name, const QByteArray &value);

    // Getters never fail: a missing or unreadable value gives defaultValue.
    // Integers must be whole 32-bit decimals; Booleans read 0 as false and any
    // other integer as true; floats and date-times must read as numbers.
    bool GetBool(const QString &name, bool defaultValue) const;
    int GetInteger(const QString &name, int defaultValue) const;
    double GetFloat(const QString &name, double defaultValue) const;
    // A missing value and a value stored empty both give defaultValue.
    QString GetString(const QString &name, const QString &defaultValue) const;
    QDateTime GetDateTime(const QString &name, const QDateTime &defaultValue) const;
    QDateTime GetDate(const QString &name, const QDateTime &defaultValue) const; // time part dropped
    QDateTime GetTime(const QString &name, const QDateTime &defaultValue) const; // date part dropped
    // Currency: a 64-bit count of ten-thousandths.
    qint64 GetCurrency(const QString &name, qint64 defaultValue) const;
    // Binary data must read as pairs of hexadecimal digits; a value stored
    // empty is an empty byte array, not the default.
    QByteArray GetBinary(const QString &name, const QByteArray &defaultValue) const;

    // Like GetString, but a value stored empty stays empty: only a missing
    // value gives defaultValue. For settings that may be cleared on purpose.
    QString GetStoredString(const QString &name, const QString &defaultValue) const;

    // Flushes to disk; false when the store could not be written (its folder
    // cannot be made, the file is read-only, the disk is full). Changes that
    // did not reach the disk stay pending and every later sync retries them,
    // so true means the whole store is on disk.
    bool Sync();
    // The file that holds the store.
    QString FileName() const;
    // The message for a failed sync, naming the file.
    QString SaveErrorMessage() const;

private:
    // The stored text of a value of the current key; nullopt-like: ok false when missing.
    QString rawValue(const QString &name, bool *found) const;
    QString storedName(const QString &name) const;
    QString fullKey(const QString &storedValueName) const;
    void write(const QString &name, const QString &text);
    void loadNames();

    std::unique_ptr<QSettings> m_settings; // owned
    QString m_group;                       // "GUI/MAIN"; empty for the product key
    bool m_open = false;
    QHash<QString, QString> m_names; // folded value name -> stored spelling, for the current key
};

// The one instance; created by InitCommonServices, freed by DoneCommonServices.
extern TkrRegistry *gRegistry;

// Conversions of the stored date-time form (days since 30 December 1899).
double DateTimeToRegDays(const QDateTime &value);
QDateTime RegDaysToDateTime(double days);
