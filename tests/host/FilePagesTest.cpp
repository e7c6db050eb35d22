// Giving back the pages that files hold: the program's own code leaves the resident set and reads
// the same afterwards, and the relocated tables (which are not the file's bytes) are kept, or the
// calls after it through them would crash.
#include "Host/Sys/FilePages.h"
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace {

// The program's own code, where `address` lies: its mapping's bounds and resident kilobytes.
struct Mapping {
    std::uintptr_t first = 0, end = 0;
    long resident = -1;
};
Mapping MappingAround(const void* address) {
    Mapping found;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> smaps(std::fopen("/proc/self/smaps", "r"), &std::fclose);
    if (!smaps) return found;
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    bool inside = false;
    char line[512];
    while (std::fgets(line, sizeof line, smaps.get())) {
        unsigned long first = 0, end = 0;
        char dash = 0;
        if (std::sscanf(line, "%lx%c%lx ", &first, &dash, &end) == 3 && dash == '-') {
            inside = at >= first && at < end;
            if (inside) found.first = first, found.end = end;
            continue;
        }
        if (inside && std::string(line).rfind("Rss:", 0) == 0) found.resident = std::atol(line + 4);
    }
    return found;
}

// Reads every page of the range (code is readable) and sums it.
std::uint64_t Sum(const Mapping& m) {
    std::uint64_t sum = 0;
    for (std::uintptr_t a = m.first; a < m.end; a += 64) sum += *reinterpret_cast<const volatile std::uint8_t*>(a);
    return sum;
}

TEST(FilePages, CodeLeavesTheResidentSetAndReadsTheSame) {
    const Mapping code = MappingAround(reinterpret_cast<const void*>(&MappingAround));
    ASSERT_GT(code.end, code.first);
    const std::uint64_t sum = Sum(code); // every page of the program's code touched
    const long before = MappingAround(reinterpret_cast<const void*>(&MappingAround)).resident;
    ASSERT_GE(before, 256) << "the code is not resident after reading it";
    EXPECT_GT(Host::ReleaseFilePages(), std::uint64_t(before) * 1024 / 2);
    const long after = MappingAround(reinterpret_cast<const void*>(&MappingAround)).resident;
    EXPECT_LE(after, before / 2) << "the code's pages are still counted";
    // Read back from the file; and what the loader relocated is still in place (it is not the
    // file's bytes): calls through the libraries' tables and a virtual call keep working.
    EXPECT_EQ(Sum(code), sum);
    std::function<std::string(int)> call = [](int n) { return std::to_string(n); };
    EXPECT_EQ(call(42), "42");
}

// The release runs in the middle of an idle frame loop, whose frames allocate nothing.
TEST(FilePages, TheReleaseAllocatesNothing) {
    Host::ReleaseFilePages(); // whatever a first call of the system's functions sets up
    const std::int64_t before = MemoryManager_ThreadRequests();
    EXPECT_GT(Host::ReleaseFilePages(), 0u);
    EXPECT_EQ(MemoryManager_ThreadRequests(), before);
}

} // namespace
