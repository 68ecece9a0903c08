#pragma once
#include <QSettings>
#include <QString>
#include <QStringList>
#include <memory>
#include <QTemporaryDir>

class TkrDbSession;

namespace krtest {

// Each catalogue question's rows, one text line each with its blanks folded,
// sorted: an image of a database two runs can compare whole.
QStringList CatalogueLines(TkrDbSession &s, const QStringList &questions);

// Points the settings store and the data folders at a private temporary
// folder and selects the offscreen platform, before the application exists.
void prepareEnvironment();

// Initialises GoogleTest and runs the tests. "--kr_source=FILE" runs only the
// tests defined in the source file named FILE, so ctest runs each file of a
// folder's test program as its own test; a file that defines none fails.
int runTests(int *argc, char **argv);

// The temporary root made by prepareEnvironment (lives for the whole run).
QString tempRoot();

// The program's settings store, read and written past the accessor, as a hand
// edit or an older run would; and a way to empty it between cases.
std::unique_ptr<QSettings> rawSettingsStore();
void clearSettingsStore();

// While it lives, settings stores made afterwards lie below a regular file,
// so no write can reach them, not even as root (which ignores permission
// bits). Unblock() turns the file into a folder: later writes get through.
// Make it before the accessor (InitCommonServices), drop it after the accessor.
class UnwritableSettingsStore
{
public:
    UnwritableSettingsStore();
    ~UnwritableSettingsStore();
    UnwritableSettingsStore(const UnwritableSettingsStore &) = delete;
    UnwritableSettingsStore &operator=(const UnwritableSettingsStore &) = delete;
    void Unblock();
    QString blocker() const { return m_blocker; }

private:
    QString m_blocker;
};

// Connection data of the throw-away servers that tools/test.sh starts, from
// KR_TEST_PG / KR_TEST_MYSQL ("host=... port=... user=... password=... dbname=...").
struct DbParams
{
    QString host;
    int port = 0;
    QString user;
    QString password;
    QString database;
    bool valid = false;
};
DbParams dbParams(const char *envName);

} // namespace krtest
