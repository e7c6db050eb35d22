#include "Host/Sys/FilePages.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__linux__)
#include <link.h>
#include <sys/mman.h>
#endif

namespace Host {

#if defined(__linux__)
namespace {
struct Range {
    std::uintptr_t first = 0, end = 0;
};

struct Walk {
    std::vector<Range> segments; // the loaded segments of the program and of every library
    std::uint64_t released = 0;
};

int AddSegments(dl_phdr_info* info, std::size_t, void* data) {
    auto* walk = static_cast<Walk*>(data);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& p = info->dlpi_phdr[i];
        if (p.p_type != PT_LOAD || p.p_memsz == 0) continue;
        const std::uintptr_t first = info->dlpi_addr + p.p_vaddr;
        walk->segments.push_back({first, first + p.p_memsz});
    }
    return 0;
}

bool InSegment(const Walk& walk, std::uintptr_t first, std::uintptr_t end) {
    for (const Range& s : walk.segments)
        if (first < s.end && end > s.first) return true;
    return false;
}

// One mapping as /proc/self/smaps lists it, with the figures that decide about it.
struct Mapping {
    Range range;
    bool candidate = false; // private, not writable, backed by a file
    // A written page of a private mapping is the process's own (anonymous); a page the system
    // still has to write to the file (a program just built) is dirty but the file's.
    std::uint64_t rss = 0, anonymous = 0, locked = 0;
};

bool Droppable(const Walk& walk, const Mapping& m) {
    return m.candidate && m.rss > 0 && m.anonymous == 0 && m.locked == 0 && InSegment(walk, m.range.first, m.range.end);
}

std::uint64_t Kilobytes(const char* line, const char* field) {
    const std::size_t n = std::strlen(field);
    return std::strncmp(line, field, n) == 0 ? std::strtoull(line + n, nullptr, 10) : 0;
}

// Runs with the dynamic loader's lock held (inside its walk of the loaded objects), so no library
// is loaded or unloaded between reading the mappings and dropping their pages: a range read as a
// library's code is still that code when it is dropped.
int ReleaseUnderLoaderLock(dl_phdr_info*, std::size_t, void* data) {
    auto* walk = static_cast<Walk*>(data);
    dl_iterate_phdr(AddSegments, walk); // the lock is recursive
    std::FILE* smaps = std::fopen("/proc/self/smaps", "re");
    if (!smaps) return 1;
    std::vector<Range> drop;
    Mapping m;
    bool open = false;
    auto close = [&] {
        if (open && Droppable(*walk, m)) {
            drop.push_back(m.range);
            walk->released += m.rss * 1024;
        }
        open = false;
    };
    char line[512];
    while (std::fgets(line, sizeof line, smaps)) {
        unsigned long first = 0, end = 0, offset = 0, inode = 0;
        char perms[5] = {};
        unsigned major = 0, minor = 0;
        if (std::sscanf(line, "%lx-%lx %4s %lx %x:%x %lu", &first, &end, perms, &offset, &major, &minor, &inode) == 7) {
            close();
            m = Mapping{};
            m.range = {first, end};
            m.candidate = inode != 0 && perms[0] == 'r' && perms[1] == '-' && perms[3] == 'p';
            open = true;
            continue;
        }
        m.rss += Kilobytes(line, "Rss:");
        m.anonymous += Kilobytes(line, "Anonymous:");
        m.locked += Kilobytes(line, "Locked:");
    }
    close();
    std::fclose(smaps);
    // A private file page that was never written is the file's: dropped, it is read back from the
    // page cache (or the file) when touched again.
    for (const Range& r : drop) madvise(reinterpret_cast<void*>(r.first), r.end - r.first, MADV_DONTNEED);
    return 1; // once, under the first object's call
}
} // namespace

std::uint64_t ReleaseFilePages() {
    Walk walk;
    dl_iterate_phdr(ReleaseUnderLoaderLock, &walk);
    return walk.released;
}
#else
std::uint64_t ReleaseFilePages() {
    return 0;
}
#endif

} // namespace Host
