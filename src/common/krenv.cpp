#include "common/krenv.h"
#include "common/sanitizer.h"

#include "common/krutils.h"

#include "common/krmisc.h"
#include "common/kroption.h"
#include "common/reservedwords.h"
#include "common/krreg.h"

#ifdef __GLIBC__
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#include <cstddef>
#include <cstdint>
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

#if defined(__GLIBC__) && !KR_ADDRESS_SANITIZER
namespace {
// The kernel's large page; addresses rounded up or down to one.
constexpr std::uintptr_t kLargePage = std::uintptr_t(2) << 20;
std::uintptr_t LargeUp(const void *p)
{
    return (reinterpret_cast<std::uintptr_t>(p) + kLargePage - 1) & ~(kLargePage - 1);
}
std::uintptr_t LargeDown(const void *p)
{
    return reinterpret_cast<std::uintptr_t>(p) & ~(kLargePage - 1);
}

// Grows the heap by its reserve now and asks for large pages over it: the
// kernel marks the range, not what the heap grows by later.
void TakeHeapReserve()
{
    constexpr std::size_t reserve = std::size_t(1) << 30;
    mallopt(M_TOP_PAD, int(reserve));
    char *const before = static_cast<char *>(sbrk(0));
    if (before == reinterpret_cast<char *>(-1))
        return;
    // The heap grows by the reserve at its next growth: make it grow now,
    // with one block larger than all the heap holds free, so that it comes
    // from the top. Blocks that fit the holes a trim left would touch them
    // again, and in large pages each touch takes 2 MB back.
    const std::size_t ask = mallinfo2().fordblks + (std::size_t(1) << 20);
    mallopt(M_MMAP_MAX, 0);
    // Volatile: the compiler drops an unused malloc and free pair.
    void *volatile held = malloc(ask);
    mallopt(M_MMAP_MAX, 65536);
    free(held);
    char *const after = static_cast<char *>(sbrk(0));
    if (after - before < std::ptrdiff_t(reserve / 2)) {
        // Refused (a system that commits memory strictly): grow in modest
        // steps, or every later growth would ask for the whole reserve again.
        mallopt(M_TOP_PAD, 64 << 20);
        return;
    }
    const std::uintptr_t from = LargeUp(before);
    const std::uintptr_t to = LargeDown(after);
    if (to > from)
        madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
}
} // namespace
#endif

void krTuneAllocator()
{
#if defined(__GLIBC__) && !KR_ADDRESS_SANITIZER
    // The heap takes a large reserve at once, in large pages where the
    // kernel gives them on request. A first touch of a small page costs
    // microseconds on a virtual machine whose host takes back every free
    // block, and a model of thousands of tables touches tens of thousands of
    // them; a large page is one touch for 512. Untouched reserve costs no
    // memory.
    // Buffers up to this size (page recordings, a script's text) come from
    // the reserve too, not from mappings of their own in small pages.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    TakeHeapReserve();
#endif
}

void krTrimHeap()
{
#if defined(__GLIBC__) && !KR_ADDRESS_SANITIZER
    // The reserve keeps what a closed model freed: it goes back to the
    // system, and a fresh reserve is taken, untouched, for the next model.
    malloc_trim(0);
    TakeHeapReserve();
#endif
}

QString ExcelFileFilter()
{
    return QtFileFilter(gExcelFilter + QStringLiteral("|すべてのファイル(*.*)|*.*"));
}
