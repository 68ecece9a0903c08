#pragma once
// Memory cases run in a child process (a gtest death test) whose address
// space may grow by a fixed amount only: a load that would exhaust memory
// then fails there instead of succeeding on a large machine. The limit is
// counted from what the child already maps, since the sanitizers reserve
// terabytes of address space up front.

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace krtest {

constexpr long long kGiB = 1024LL * 1024 * 1024;

// Lets the calling process map at most `extra` more bytes.
inline bool limitAddressSpaceGrowth(long long extra)
{
    long long pages = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%lld", &pages) != 1)
            pages = 0;
        std::fclose(f);
    }
    if (pages <= 0)
        return false;
    const rlim_t limit = rlim_t(pages * sysconf(_SC_PAGESIZE) + extra);
    const rlimit rl{limit, limit};
    return setrlimit(RLIMIT_AS, &rl) == 0;
}

} // namespace krtest

// Runs check (a callable returning true on success) in a child process
// under the limit; the test fails unless the child returns true. Use within
// a TEST; what the child prints to stderr shows when it fails.
#define KR_EXPECT_WITHIN_MEMORY(extra, check)                                                            \
    EXPECT_EXIT(                                                                                         \
        {                                                                                                \
            if (!krtest::limitAddressSpaceGrowth(extra))                                                 \
                std::_Exit(3);                                                                           \
            const bool passed = (check)();                                                               \
            std::fflush(nullptr);                                                                        \
            std::_Exit(passed ? 0 : 1);                                                                  \
        },                                                                                               \
        ::testing::ExitedWithCode(0), "")
