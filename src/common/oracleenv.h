#pragma once
// Finding the local Oracle client and the net service names of its tnsnames.ora.
//
// On Linux the client is found through PATH (a bin folder next to lib/libclntsh.so,
// or an Instant Client folder holding libclntsh.so), the homes recorded in the
// settings store under "Oracle" (as the registry holds them on the client's home
// system), and finally ORACLE_HOME. The library version comes from its file name
// (libclntsh.so.19.1), and TNS_ADMIN from the environment stands in for a
// registry value that is missing.

#include <QByteArray>
#include <QString>
#include <QStringList>

// Process-wide state; values found by an earlier call stay.
extern QString OraHomeKey;   // settings key of the chosen home ("Oracle\Home0"); empty when found otherwise
extern QString OraHome;      // folder of the chosen home
extern QString OraOciPath;   // path of the client library, or its bare name
extern bool OraLocalDB;      // the home's "PO8" is "YES": "<LOCAL>" is offered first
extern qint64 OraOciVersion; // five two-digit fields: 19.3.0.0.0 -> 1903000000
extern QString OraTnsNamesPath; // full path of the tnsnames.ora to read

// Fills list with "<LOCAL>" (when a local database exists) and the aliases of the
// names file. False when no client library was found: the list is then untouched.
// An unbalanced ")" shows "内部エラー($156)" and ends the scan (false).
bool LoadTnsNames(QStringList &list);
// Runs FindOracleHome, ReadOciVersion and FindTnsNamesFile; false when no client library exists.
bool InitOracleEnv();
void FindOracleHome();
// Tries one settings key as a home; false when the key does not exist.
bool TryOracleHomeKey(const QString &key);
// False when the client library does not exist.
bool ReadOciVersion();
void FindTnsNamesFile();

// "19.3.0.0.0" -> 1903000000; missing or non-numeric fields count 0.
qint64 ParseOracleVersion(const QString &text);
// Appends the top-level names of a tnsnames.ora text to names; false at an unbalanced ")".
bool ParseTnsNames(const QByteArray &bytes, QStringList &names);
