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

#include <sys/mman.h>
#include <unistd.h>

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

// A buffer about to be read into is backed at once: only the whole pages inside the range (its
// partial first and last pages are the neighbours' too), and what they held stays.
TEST(FilePages, PopulatingBacksTheWholePagesInsideTheRangeAndKeepsTheirBytes) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void* map = mmap(nullptr, 5 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(map, MAP_FAILED);
    auto* bytes = static_cast<unsigned char*>(map);
    if (madvise(bytes + 4 * page, page, 23 /* MADV_POPULATE_WRITE */) != 0) {
        munmap(map, 5 * page);
        GTEST_SKIP() << "the system cannot populate pages";
    }
    bytes[page + 7] = 0x5A;
    Host::PopulateForWriting(bytes + 1, 3 * page);
    unsigned char resident[4] = {};
    ASSERT_EQ(mincore(map, 4 * page, resident), 0);
    EXPECT_EQ(resident[0] & 1, 0);
    EXPECT_EQ(resident[1] & 1, 1);
    EXPECT_EQ(resident[2] & 1, 1);
    EXPECT_EQ(resident[3] & 1, 0);
    EXPECT_EQ(bytes[page + 7], 0x5A);
    EXPECT_EQ(bytes[2 * page], 0);
    Host::PopulateForWriting(bytes + 1, page - 2); // no whole page inside
    Host::PopulateForWriting(nullptr, 0);
    ASSERT_EQ(mincore(map, 4 * page, resident), 0);
    EXPECT_EQ(resident[0] & 1, 0);
    munmap(map, 5 * page);
}

} // namespace
