#include "common/krenv.h"
#include "common/sanitizer.h"

#include "common/krutils.h"

#include "common/krmisc.h"
#include "common/kroption.h"
#include "common/reservedwords.h"
#include "common/krreg.h"

#ifdef __GLIBC__
#include <malloc.h>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <atomic>
#include <thread>
#include <vector>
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
    // memory. Freed memory stays in the reserve for the next model rather
    // than going back to the system.
    constexpr std::size_t reserve = std::size_t(1) << 30;
    mallopt(M_TOP_PAD, int(reserve));
    // Buffers up to this size (page recordings, a script's text) come from
    // the reserve too, not from mappings of their own in small pages.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    char *const before = static_cast<char *>(sbrk(0));
    if (before == reinterpret_cast<char *>(-1))
        return;
    // The heap grows by the reserve at its next growth: make it grow now.
    void *held[64];
    int n = 0;
    while (n < 64 && sbrk(0) == before)
        held[n++] = malloc(1 << 20);
    for (int i = 0; i < n; ++i)
        free(held[i]);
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
#endif
}

#if defined(__GLIBC__) && !KR_ADDRESS_SANITIZER && defined(MADV_POPULATE_WRITE)
namespace {
// Threads a warmer takes beside the reader: the cores this process may run
// on (a pinned run has fewer) but one, at most three.
int SpareThreads()
{
    cpu_set_t set;
    const int cores = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set)
                                                                  : int(std::thread::hardware_concurrency());
    return std::clamp(cores - 1, 1, 3);
}
} // namespace
#endif

struct TkrHeapWarmer::State
{
    std::atomic<bool> Stop{false};
    std::vector<std::thread> Threads;
};

TkrHeapWarmer::TkrHeapWarmer(std::size_t bytes)
{
#if defined(__GLIBC__) && !KR_ADDRESS_SANITIZER && defined(MADV_POPULATE_WRITE)
    // The top chunk runs from the heap's end back by what could be trimmed.
    const struct mallinfo2 info = mallinfo2();
    char *const end = static_cast<char *>(sbrk(0));
    if (end == reinterpret_cast<char *>(-1) || info.keepcost < (std::size_t(4) << 20))
        return;
    const std::uintptr_t from = LargeUp(end - info.keepcost);
    const std::uintptr_t to = std::min(LargeDown(end), from + bytes);
    if (to <= from)
        return;
    // Only pages: what malloc hands out of them is still its own to write.
    // The host serves first touches on several threads at once, so each
    // thread takes every n-th large page and the front moves n times as fast.
    FState = std::make_unique<State>();
    State *const state = FState.get();
    const int n = SpareThreads();
    for (int k = 0; k < n; ++k)
        state->Threads.emplace_back([state, from, to, k, n] {
            for (std::uintptr_t p = from + std::uintptr_t(k) * kLargePage;
                 p < to && !state->Stop.load(std::memory_order_relaxed); p += std::uintptr_t(n) * kLargePage)
                madvise(reinterpret_cast<void *>(p), kLargePage, MADV_POPULATE_WRITE);
        });
#else
    Q_UNUSED(bytes);
#endif
}

TkrHeapWarmer::~TkrHeapWarmer()
{
    if (FState) {
        FState->Stop = true;
        for (std::thread &t : FState->Threads)
            t.join();
    }
}

QString ExcelFileFilter()
{
    return QtFileFilter(gExcelFilter + QStringLiteral("|すべてのファイル(*.*)|*.*"));
}
