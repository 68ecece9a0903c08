#include "common/krenv.h"

#include "common/krutils.h"

#include "common/krmisc.h"
#include "common/kroption.h"
#include "common/reservedwords.h"
#include "common/krreg.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <algorithm>

QStringList gRecentFiles;
TkrMacroList gMacroList;
QString gProgramFolder;
QString gDataFolder;
double gDocVersion = 0;
QString gExcelExt;
QString gExcelFilter;

namespace {

const QString kFilesKey = QStringLiteral("\\Software\\Zentavo\\KRER20\\FILES");

QString withDelimiter(const QString &folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

} // namespace

void InitCommonServices()
{
    gRecentFiles.clear();
    for (QStringList &list : gReserveWords)
        list.clear();
    gMacroList = TkrMacroList();

    gProgramFolder = withDelimiter(QCoreApplication::applicationDirPath());

    const QString common = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    gDataFolder = common.isEmpty() ? gProgramFolder : withDelimiter(common) + QStringLiteral("KRER20/");

    delete gRegistry;
    gRegistry = new TkrRegistry;

    InstallFontSubstitutions();
}

void DoneCommonServices()
{
    delete gRegistry;
    gRegistry = nullptr;
    gRecentFiles.clear();
    for (QStringList &list : gReserveWords)
        list.clear();
    gMacroList = TkrMacroList();
    gOption = TkrOption();
    gProgramFolder.clear();
    gDataFolder.clear();
    gExcelExt.clear();
    gExcelFilter.clear();
}

void SettleExcelExtension()
{
    gExcelExt = QStringLiteral(".xlsx");
    gExcelFilter = QStringLiteral("Excelファイル(*.xlsx)|*.xlsx");
}

void LoadRecentFiles()
{
    gRecentFiles.clear();
    if (!gRegistry->OpenKey(kFilesKey, true))
        return;
    QStringList names = gRegistry->GetValueNames();
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    for (const QString &name : std::as_const(names)) {
        const QString file = gRegistry->GetString(name, QString());
        if (!file.isEmpty())
            gRecentFiles.append(file);
    }
    gRegistry->CloseKey();
}

bool SaveRecentFiles()
{
    if (!gRegistry->OpenKey(kFilesKey, true))
        return false;
    // Write the new list first so a failing store never leaves it half-empty,
    // then drop the values the new list does not use.
    QSet<QString> written;
    for (qsizetype i = 0; i < gRecentFiles.size(); ++i) {
        const QString name = QString::number(i);
        gRegistry->WriteString(name, gRecentFiles.at(i));
        written.insert(name);
    }
    const QStringList names = gRegistry->GetValueNames();
    for (const QString &name : names) {
        if (!written.contains(name))
            gRegistry->DeleteValue(name);
    }
    return gRegistry->CloseKey();
}

void AddRecentFile(QStringList &list, const QString &fileName)
{
    const QString name = fileName.trimmed();
    if (name.isEmpty())
        return;
    const auto same = std::find_if(list.begin(), list.end(), [&](const QString &entry) {
        return entry.trimmed().compare(name, Qt::CaseInsensitive) == 0;
    });
    if (same != list.end())
        list.erase(same);
    else if (list.size() >= kMaxRecentFiles)
        list.erase(list.begin() + (kMaxRecentFiles - 1), list.end());
    list.prepend(name);
}

void krTuneAllocator()
{
#ifdef __GLIBC__
    // Untouched reserve costs no memory; it only spares the heap's growth.
    mallopt(M_TOP_PAD, 64 << 20);
#endif
}

QString ExcelFileFilter()
{
    return QtFileFilter(gExcelFilter + QStringLiteral("|すべてのファイル(*.*)|*.*"));
}
