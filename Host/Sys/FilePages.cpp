#include "Host/Sys/FilePages.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace Host {

#if defined(__linux__)
namespace {
struct Range {
    std::uintptr_t first = 0, end = 0;
};

// The release runs while a frame loop sits idle, where nothing may allocate: its lists are fixed
// tables. A segment or mapping past a table's end is simply not released.
constexpr std::size_t kMaxRanges = 4096;

struct Walk {
    Range segments[kMaxRanges]; // the loaded segments of the program and of every library
    std::size_t segmentCount = 0;
    Range drop[kMaxRanges];
    std::size_t dropCount = 0;
    std::uint64_t released = 0;
};

int AddSegments(dl_phdr_info* info, std::size_t, void* data) {
    auto* walk = static_cast<Walk*>(data);
    for (int i = 0; i < info->dlpi_phnum && walk->segmentCount < kMaxRanges; ++i) {
        const ElfW(Phdr)& p = info->dlpi_phdr[i];
        if (p.p_type != PT_LOAD || p.p_memsz == 0) continue;
        const std::uintptr_t first = info->dlpi_addr + p.p_vaddr;
        walk->segments[walk->segmentCount++] = {first, first + p.p_memsz};
    }
    return 0;
}

bool InSegment(const Walk& walk, std::uintptr_t first, std::uintptr_t end) {
    for (std::size_t i = 0; i < walk.segmentCount; ++i)
        if (first < walk.segments[i].end && end > walk.segments[i].first) return true;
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

// Reads a file line by line with plain reads into a fixed buffer (a stdio stream would allocate
// its own). A line longer than the buffer is cut; smaps' lines are far shorter.
class LineReader {
public:
    explicit LineReader(const char* path) : m_fd(open(path, O_RDONLY | O_CLOEXEC)) {}
    ~LineReader() {
        if (m_fd >= 0) close(m_fd);
    }
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;
    bool ok() const { return m_fd >= 0; }
    // The next line without its newline, or null at the end.
    const char* next() {
        for (;;) {
            char* newline = static_cast<char*>(std::memchr(m_buf + m_pos, '\n', m_len - m_pos));
            if (newline) {
                *newline = 0;
                const char* line = m_buf + m_pos;
                m_pos = static_cast<std::size_t>(newline - m_buf) + 1;
                return line;
            }
            if (m_pos == 0 && m_len == sizeof m_buf - 1) { // a line too long: hand its first part out
                m_buf[m_len] = 0;
                m_len = 0;
                return m_buf;
            }
            std::memmove(m_buf, m_buf + m_pos, m_len - m_pos);
            m_len -= m_pos;
            m_pos = 0;
            const ssize_t got = m_fd >= 0 ? read(m_fd, m_buf + m_len, sizeof m_buf - 1 - m_len) : 0;
            if (got <= 0) {
                if (m_len == 0) return nullptr;
                m_buf[m_len] = 0; // the last line had no newline
                m_len = 0;
                return m_buf;
            }
            m_len += static_cast<std::size_t>(got);
        }
    }

private:
    int m_fd;
    char m_buf[8192];
    std::size_t m_len = 0, m_pos = 0;
};

// Runs with the dynamic loader's lock held (inside its walk of the loaded objects), so no library
// is loaded or unloaded between reading the mappings and dropping their pages: a range read as a
// library's code is still that code when it is dropped.
int ReleaseUnderLoaderLock(dl_phdr_info*, std::size_t, void* data) {
    auto* walk = static_cast<Walk*>(data);
    dl_iterate_phdr(AddSegments, walk); // the lock is recursive
    LineReader smaps("/proc/self/smaps");
    if (!smaps.ok()) return 1;
    Mapping m;
    bool inMapping = false;
    auto finish = [&] {
        if (inMapping && Droppable(*walk, m) && walk->dropCount < kMaxRanges) {
            walk->drop[walk->dropCount++] = m.range;
            walk->released += m.rss * 1024;
        }
        inMapping = false;
    };
    while (const char* line = smaps.next()) {
        // A mapping's first line starts with its address in lower-case hex digits, each of its
        // twenty-odd fields' lines with the field's capitalised name: only the first is scanned
        // (scanning every line cost some 20 M instructions a release).
        const char c = line[0];
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) {
            unsigned long first = 0, end = 0, offset = 0, inode = 0;
            char perms[5] = {};
            unsigned major = 0, minor = 0;
            if (std::sscanf(line, "%lx-%lx %4s %lx %x:%x %lu", &first, &end, perms, &offset, &major, &minor, &inode) ==
                7) {
                finish();
                m = Mapping{};
                m.range = {first, end};
                m.candidate = inode != 0 && perms[0] == 'r' && perms[1] == '-' && perms[3] == 'p';
                inMapping = true;
            }
            continue;
        }
        if (c == 'R') m.rss += Kilobytes(line, "Rss:");
        if (c == 'A') m.anonymous += Kilobytes(line, "Anonymous:");
        if (c == 'L') m.locked += Kilobytes(line, "Locked:");
    }
    finish();
    // A private file page that was never written is the file's: dropped, it is read back from the
    // page cache (or the file) when touched again.
    for (std::size_t i = 0; i < walk->dropCount; ++i)
        madvise(reinterpret_cast<void*>(walk->drop[i].first), walk->drop[i].end - walk->drop[i].first, MADV_DONTNEED);
    return 1; // once, under the first object's call
}
} // namespace

std::uint64_t ReleaseFilePages() {
    // Called from the frame loop's thread only; the tables are too large for a thread's stack.
    static Walk walk;
    walk.segmentCount = walk.dropCount = 0;
    walk.released = 0;
    dl_iterate_phdr(ReleaseUnderLoaderLock, &walk);
    return walk.released;
}

void PopulateForWriting(void* first, std::size_t bytes) {
#ifndef MADV_POPULATE_WRITE
    constexpr int MADV_POPULATE_WRITE = 23; // kernels from 5.14 on; older ones refuse it
#endif
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pageSize <= 0 || !first) return;
    const auto page = static_cast<std::uintptr_t>(pageSize);
    const auto at = reinterpret_cast<std::uintptr_t>(first);
    const std::uintptr_t begin = (at + page - 1) & ~(page - 1), end = (at + bytes) & ~(page - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
}
#else
std::uint64_t ReleaseFilePages() {
    return 0;
}

void PopulateForWriting(void*, std::size_t) {}
#endif

} // namespace Host
