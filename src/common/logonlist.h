#pragma once
// The stored connection list both logon dialogs share: the entries under the
// settings key "DATABASE", their display order in "Sort", the last logon, and
// the matching of entries against what the dialog's fields hold. Headless;
// the dialogs copy the items into their list views.

#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>

class TkrRegistry;

// The list key, relative to the product key.
inline constexpr char16_t kLogonListKey[] = u"DATABASE";

// The field pages of the dialogs: SQL Server and Azure SQL Database share one.
enum TkrLogonPageIndex {
    lpOracle = 0,
    lpSQLServer,
    lpPostgreSQL,
    lpMySQL,
    lpDB2,
    lpHiRDB,
    lpSymfoware,
};
constexpr int kLogonPageCount = 7;
// The page of a type (0 to 7); -1 for any other number.
int LogonPageOf(int type);

// What one page of the dialog holds. Port is the number field's text.
struct TkrLogonPage
{
    QString server;
    QString database;
    QString port;
    QString comment;
};

// The dialog's fields, as the user left them.
struct TkrLogonFields
{
    int type = -1; // the type combo's index; -1 with none chosen
    QString user;
    QString password;
    bool windows = false; // "Windows認証" / "OS認証"
    int oraMode = 0;      // 0 NORMAL, 1 SYSDBA, 2 SYSOPER
    std::array<TkrLogonPage, kLogonPageCount> pages;

    TkrLogonPage &page(int t) { return pages[size_t(std::max(0, LogonPageOf(t)))]; }
    const TkrLogonPage &page(int t) const { return pages[size_t(std::max(0, LogonPageOf(t)))]; }
};

// One row of a connection list view: the caption is the user ID, the image
// index the stored type; sub-items 0 display text, 1 comment, 2 server,
// 3 database, 4 password in clear, 5 Oracle mode, 6 entry name, 7 port,
// 8 (SQL Server and DB2 only) the Windows flag.
struct TkrLogonItem
{
    QString caption;
    int imageIndex = 0;
    QStringList sub;

    QString Sub(int i) const { return i < sub.size() ? sub[i] : QString(); }
    QString EntryName() const { return Sub(6); }
};

// Trimmed of blanks and control characters at both ends, letters A to Z in
// either case; an empty text equals only an empty text.
bool SameLogonText(const QString &a, const QString &b);

// The display order: the lines of the order text that name a key (compared
// without case; a name listed twice keeps its last place; the key's own
// spelling is kept), then the keys it does not name, in their given order.
QStringList MergeLogonOrder(const QString &sortText, const QStringList &keyNames);

// The display text of sub-item 0 for a stored type and values.
QString LogonDisplayText(int type, const QString &server, const QString &database, const QString &port);
// The default port of PostgreSQL and MySQL; 0 for the other types.
int LogonDefaultPort(int type);
// The number field's value: the text's number rounded half to even; 0 when it is none.
int LogonPortValue(const QString &text);

// Reads the list key: the entries in display order. Entries whose key holds
// nothing are left out.
QList<TkrLogonItem> LoadLogonItems(TkrRegistry &reg);
// Whether an item equals the fields of the page of its own type.
bool LogonItemMatchesFields(const TkrLogonItem &item, const TkrLogonFields &fields);
// Copies password, comment (and the Oracle mode) of every item that matches
// into the fields; the last match wins. True when one matched.
bool ApplyLogonMatches(const QList<TkrLogonItem> &items, TkrLogonFields &fields);
// What selecting an item puts into the fields (type, user, password, the page).
void LoadItemIntoFields(const TkrLogonItem &item, TkrLogonFields &fields);

// The last logon into the fields; type becomes the stored type (defaultType
// when it is missing or out of range). False when there is no list key.
bool ReadLastLogon(TkrRegistry &reg, int defaultType, TkrLogonFields &fields);

// What SaveLogonList wrote; failed is set when the store could not be written.
struct TkrLogonSaveResult
{
    QString entryName; // the entry written; empty for none
    bool added = false;
    bool failed = false;
};
// Writes the order of the items, with afterLogon the last logon, and with
// saveEntry the entry that matches the fields (added only after a logon).
TkrLogonSaveResult SaveLogonList(TkrRegistry &reg, const QList<TkrLogonItem> &items,
                                 const TkrLogonFields &fields, bool afterLogon, bool saveEntry);
// The first "DB" + n that is neither a key nor in taken (compared without case).
QString FreeLogonEntryName(TkrRegistry &reg, const QStringList &taken = {});
// Deletes the entry's key with all below it at once; false when the store could not be written.
bool DeleteLogonEntry(TkrRegistry &reg, const QString &entryName);
