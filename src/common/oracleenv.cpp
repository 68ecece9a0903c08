#include "common/oracleenv.h"

#include "common/krreg.h"
#include "platform/msgbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <limits>

QString OraHomeKey;
QString OraHome;
QString OraOciPath;
bool OraLocalDB = false;
qint64 OraOciVersion = 0;
QString OraTnsNamesPath;

namespace {

const QString kClientLib = QStringLiteral("libclntsh.so");
const QString kOracleKey = QStringLiteral("Oracle");

struct PathEntry
{
    QString folder;
    int rank;
};

// The home search of one FindOracleHome call.
struct HomeSearch
{
    QList<PathEntry> path;
    int bestRank = std::numeric_limits<int>::max();
};
HomeSearch *gSearch = nullptr; // only during FindOracleHome

QString withoutTrailingSlash(QString folder)
{
    if (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

QList<PathEntry> pathEntries()
{
    QList<PathEntry> entries;
    const QStringList parts = qEnvironmentVariable("PATH").split(QDir::listSeparator());
    int rank = 0;
    for (const QString &part : parts)
        entries.append({withoutTrailingSlash(part.trimmed()), rank++});
    return entries;
}

// The client library in folder: the plain name, else a versioned one.
QString clientLibIn(const QString &folder)
{
    if (folder.isEmpty())
        return {};
    const QString plain = folder + QLatin1Char('/') + kClientLib;
    if (QFileInfo(plain).isFile())
        return plain;
    const QStringList versioned =
        QDir(folder).entryList({kClientLib + QStringLiteral(".*")}, QDir::Files, QDir::Name);
    return versioned.isEmpty() ? QString() : folder + QLatin1Char('/') + versioned.first();
}

// A registry value of a key; missing values and missing keys read empty.
QString keyValue(const QString &key, const QString &name)
{
    if (key.isEmpty())
        return {};
    TkrRegistry reg;
    if (!reg.OpenKey(key, false))
        return {};
    return reg.GetString(name, QString());
}

QString folderValue(const QString &key, const QString &name)
{
    return withoutTrailingSlash(keyValue(key, name));
}

// A file below base whose later path parts are matched without regard to case,
// since client installations spell them differently. Falls back to the given spelling.
QString findCaseInsensitive(const QString &base, const QStringList &parts)
{
    QString current = base;
    bool found = true;
    for (const QString &part : parts) {
        QString next = current + QLatin1Char('/') + part;
        if (found && !QFileInfo::exists(next)) {
            found = false;
            const QStringList names =
                QDir(current).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
            for (const QString &name : names) {
                if (name.compare(part, Qt::CaseInsensitive) == 0) {
                    next = current + QLatin1Char('/') + name;
                    found = true;
                    break;
                }
            }
        }
        current = next;
    }
    return current;
}

QString resolveLibrary(const QString &lib)
{
    if (lib.contains(QLatin1Char('/')))
        return QFileInfo(lib).isFile() ? lib : QString();
    QStringList dirs =
        qEnvironmentVariable("LD_LIBRARY_PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts);
    dirs << QStringLiteral("/usr/lib/x86_64-linux-gnu") << QStringLiteral("/usr/lib64")
         << QStringLiteral("/usr/lib") << QStringLiteral("/usr/local/lib");
    for (const QString &dir : std::as_const(dirs)) {
        const QString candidate = dir + QLatin1Char('/') + lib;
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return {};
}

} // namespace

qint64 ParseOracleVersion(const QString &text)
{
    qint64 result = 0;
    QString rest = text;
    for (int i = 0; i < 5; ++i) {
        result *= 100;
        const qsizetype dot = rest.indexOf(QLatin1Char('.'));
        const QString part = (dot < 0 ? rest : rest.left(dot)).trimmed();
        bool ok = false;
        const qint64 value = part.toLongLong(&ok);
        if (ok)
            result += value;
        rest = dot < 0 ? QString() : rest.mid(dot + 1);
    }
    return result;
}

bool ParseTnsNames(const QByteArray &bytes, QStringList &names)
{
    const auto isNameStart = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    };
    const auto isNameChar = [&](char c) {
        return isNameStart(c) || c == '_' || c == '#' || c == '$' || c == '-' || c == '.';
    };
    bool inComment = false;
    bool inQuote = false;
    int depth = 0;
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        const char c = bytes.at(i);
        if (c == '\r' || c == '\n') {
            inComment = false;
        } else if (inComment) {
            // skipped
        } else if (c == '#' && !inQuote) {
            inComment = true;
        } else if (c == '\'') {
            inQuote = !inQuote;
        } else if (inQuote) {
            // skipped
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth < 0)
                return false;
        } else if (depth == 0 && isNameStart(c)) {
            const qsizetype start = i;
            while (i < size && isNameChar(bytes.at(i)))
                ++i;
            names.append(QString::fromLatin1(bytes.mid(start, i - start)));
            continue; // the character that ended the name is read next
        }
        ++i;
    }
    return true;
}

bool TryOracleHomeKey(const QString &key)
{
    TkrRegistry reg;
    if (!reg.OpenKey(key, false))
        return false;
    const QString home = withoutTrailingSlash(reg.GetString(QStringLiteral("ORACLE_HOME"), QString()));
    // Without a home folder "/bin" would match the system's own bin folder.
    if (home.isEmpty() || !gSearch)
        return true;
    const QString bin = home + QStringLiteral("/bin");
    for (const PathEntry &entry : std::as_const(gSearch->path)) {
        if (entry.folder != bin)
            continue;
        if (entry.rank < gSearch->bestRank) {
            gSearch->bestRank = entry.rank;
            OraHomeKey = key;
            OraHome = home;
            OraOciPath = reg.GetString(QStringLiteral("ORAOCI"), QString());
            OraLocalDB = reg.GetString(QStringLiteral("PO8"), QString())
                             .compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0;
        }
        break;
    }
    return true;
}

void FindOracleHome()
{
    HomeSearch search;
    search.path = pathEntries();
    gSearch = &search;

    if (OraHome.isEmpty()) {
        for (const PathEntry &entry : std::as_const(search.path)) {
            if (entry.folder.isEmpty())
                continue;
            // A full client puts bin on PATH and the library in lib; an Instant Client folder holds it
            // directly.
            QString lib;
            QString home;
            if (entry.folder.endsWith(QLatin1String("/bin"))) {
                home = entry.folder.chopped(4);
                lib = clientLibIn(home + QStringLiteral("/lib"));
            }
            if (lib.isEmpty()) {
                home = entry.folder;
                lib = clientLibIn(home);
            }
            if (!lib.isEmpty()) {
                OraOciPath = lib;
                OraHome = home;
                break;
            }
        }
    }

    if (OraHome.isEmpty() && TryOracleHomeKey(kOracleKey)) {
        TkrRegistry reg;
        if (reg.OpenKey(kOracleKey + QStringLiteral("\\All_Homes"), false)) {
            bool ok = false;
            int count = reg.GetString(QStringLiteral("HOME_COUNTER"), QString()).trimmed().toInt(&ok);
            if (!ok)
                count = 1;
            for (int i = 0; i < count; ++i)
                TryOracleHomeKey(kOracleKey + QStringLiteral("\\Home") + QString::number(i));
        }
        if (OraHome.isEmpty() && reg.OpenKey(kOracleKey, false)) {
            const QStringList subKeys = reg.GetKeyNames();
            for (const QString &name : subKeys)
                TryOracleHomeKey(kOracleKey + QLatin1Char('\\') + name);
        }
    }

    if (OraHome.isEmpty())
        OraHome = withoutTrailingSlash(qEnvironmentVariable("ORACLE_HOME"));

    if (OraOciPath.isEmpty()) {
        OraOciPath = clientLibIn(OraHome.isEmpty() ? QString() : OraHome + QStringLiteral("/lib"));
        if (OraOciPath.isEmpty())
            OraOciPath = clientLibIn(OraHome);
        if (OraOciPath.isEmpty())
            OraOciPath = kClientLib;
    }
    gSearch = nullptr;
}

bool ReadOciVersion()
{
    OraOciVersion = 0;
    const QString lib = resolveLibrary(OraOciPath);
    if (lib.isEmpty())
        return false;
    // The version sits in the real file's name: libclntsh.so -> libclntsh.so.19.1.
    static const QRegularExpression versioned(QStringLiteral("\\.so\\.(\\d+(?:\\.\\d+)*)$"));
    const QFileInfo info(lib);
    for (const QString &name : {info.canonicalFilePath(), info.fileName()}) {
        const QRegularExpressionMatch match = versioned.match(name);
        if (match.hasMatch()) {
            OraOciVersion = ParseOracleVersion(match.captured(1));
            break;
        }
    }
    return true;
}

void FindTnsNamesFile()
{
    const QString names = keyValue(OraHomeKey, QStringLiteral("TNS_NAMES"));
    if (!names.isEmpty()) {
        OraTnsNamesPath = names;
        return;
    }
    QString folder = folderValue(OraHomeKey, QStringLiteral("TNS_ADMIN"));
    if (folder.isEmpty())
        folder = withoutTrailingSlash(qEnvironmentVariable("TNS_ADMIN"));
    if (!folder.isEmpty()) {
        OraTnsNamesPath = findCaseInsensitive(folder, {QStringLiteral("tnsnames.ora")});
        return;
    }
    const bool before81 = OraOciVersion < 801000000;
    folder = folderValue(OraHomeKey, before81 ? QStringLiteral("NET80") : QStringLiteral("NETWORK"));
    if (folder.isEmpty())
        OraTnsNamesPath =
            findCaseInsensitive(OraHome, {before81 ? QStringLiteral("net80") : QStringLiteral("network"),
                                          QStringLiteral("admin"), QStringLiteral("tnsnames.ora")});
    else
        OraTnsNamesPath =
            findCaseInsensitive(folder, {QStringLiteral("admin"), QStringLiteral("tnsnames.ora")});
}

bool InitOracleEnv()
{
    FindOracleHome();
    if (!ReadOciVersion())
        return false;
    FindTnsNamesFile();
    return true;
}

bool LoadTnsNames(QStringList &list)
{
    if (!InitOracleEnv())
        return false;
    list.clear();
    if (OraLocalDB)
        list.append(QStringLiteral("<LOCAL>"));
    QFile file(OraTnsNamesPath);
    if (!file.open(QIODevice::ReadOnly))
        return true;
    if (!ParseTnsNames(file.readAll(), list)) {
        MsgBox(QStringLiteral("内部エラー($156)"), MB_ICONERROR);
        return false;
    }
    return true;
}
