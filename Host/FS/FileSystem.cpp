#include "Host/FS/FileSystem.h"

#include "Host/FS/Path.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Host {
namespace {

thread_local int t_fsLastError = 0;
FileSystem s_realFileSystem;
std::atomic<FileSystem*> s_fileSystem{nullptr};
std::atomic<bool> s_caseFolding{false};
// The working folder is asked once per thread and kept: every path resolution asks for it, and
// it changes only through SetWorkingDirectory, which moves the epoch on so that each thread asks
// again (a thread that asked while the folder moved holds the old epoch and asks again too).
std::atomic<unsigned> s_workingEpoch{1};
thread_local unsigned t_workingEpoch = 0;
thread_local std::string t_working;

std::string HostFS_Resolve(std::string_view path) {
    return ResolveSystemPath(path);
}

} // namespace

std::uint32_t FileSystem::Attributes(std::string_view path) {
    struct stat st {};
    // Asked for every file check: the system form goes into a kept buffer.
    thread_local std::string sys;
    ResolveSystemPathInto(sys, path);
    if (::stat(sys.c_str(), &st) != 0) {
        t_fsLastError = errno;
        return kNoAttributes;
    }
    std::uint32_t a = 0;
    if (S_ISDIR(st.st_mode)) a |= kAttrDirectory;
    if (S_ISREG(st.st_mode)) a |= kAttrArchive;
    if (!(st.st_mode & S_IWUSR)) a |= kAttrReadOnly;
    const std::size_t cut = Path::LastSeparator(sys);
    const std::string_view name =
        cut == std::string::npos ? std::string_view(sys) : std::string_view(sys).substr(cut + 1);
    if (!name.empty() && name[0] == '.' && name != "." && name != "..") a |= kAttrHidden;
    return a;
}

std::vector<DirEntry> FileSystem::List(std::string_view folder) {
    std::vector<DirEntry> out;
    std::string sys = HostFS_Resolve(folder.empty() ? std::string_view(".") : folder);
    DIR* d = ::opendir(sys.c_str());
    if (!d) {
        t_fsLastError = errno;
        return out;
    }
    if (!sys.empty() && sys.back() != '/') sys += '/';
    while (dirent* e = ::readdir(d)) {
        const std::string_view name = e->d_name;
        if (name == "." || name == "..") continue;
        DirEntry entry;
        entry.name = std::string(name);
        entry.attributes = Attributes(sys + entry.name);
        if (entry.attributes == kNoAttributes) continue; // vanished while listing
        out.push_back(std::move(entry));
    }
    ::closedir(d);
    return out;
}

bool FileSystem::MakeDirectory(std::string_view path) {
    const std::string sys = HostFS_Resolve(path);
    if (::mkdir(sys.c_str(), 0777) == 0) return true;
    t_fsLastError = errno;
    struct stat st {};
    return errno == EEXIST && ::stat(sys.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileSystem::MakeNewDirectory(std::string_view path) {
    const std::string sys = HostFS_Resolve(path);
    if (::mkdir(sys.c_str(), 0777) == 0) return true;
    t_fsLastError = errno;
    return false;
}

bool FileSystem::RenameNoReplace(std::string_view from, std::string_view to) {
    const std::string a = HostFS_Resolve(from);
    const std::string b = Path::ToSystem(to);
    if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) {
        t_fsLastError = errno;
        return false;
    }
    // File systems without RENAME_NOREPLACE: a hard link fails on an existing target.
    if (::link(a.c_str(), b.c_str()) != 0) {
        t_fsLastError = errno;
        return false;
    }
    ::unlink(a.c_str());
    return true;
}

bool FileSystem::Remove(std::string_view path) {
    const std::string sys = HostFS_Resolve(path);
    if (::remove(sys.c_str()) == 0) return true;
    t_fsLastError = errno;
    return false;
}

std::FILE* FileSystem::Open(std::string_view path, const char* mode) {
    const std::string sys = HostFS_Resolve(path);
    std::FILE* f = std::fopen(sys.c_str(), mode);
    if (!f) t_fsLastError = errno;
    return f;
}

std::string FileSystem::WorkingDirectory() {
    std::string out;
    WorkingDirectoryInto(out);
    return out;
}

void FileSystem::WorkingDirectoryInto(std::string& out) {
    const unsigned epoch = s_workingEpoch.load(std::memory_order_acquire);
    if (t_workingEpoch != epoch) {
        char buffer[PATH_MAX];
        if (!::getcwd(buffer, sizeof buffer)) {
            // Not kept: the next call asks again.
            t_fsLastError = errno;
            out.assign(".");
            return;
        }
        t_working.assign(buffer);
        t_workingEpoch = epoch;
    }
    out.assign(t_working);
}

bool SetWorkingDirectory(std::string_view path) {
    const std::string sys = Path::ToSystem(path);
    const bool changed = ::chdir(sys.c_str()) == 0;
    if (!changed) t_fsLastError = errno;
    ForgetWorkingDirectory();
    return changed;
}

void ForgetWorkingDirectory() {
    s_workingEpoch.fetch_add(1, std::memory_order_acq_rel);
}

int FileSystem::LastError() {
    return t_fsLastError;
}

FileSystem& FS() {
    FileSystem* fs = s_fileSystem.load(std::memory_order_acquire);
    return fs ? *fs : s_realFileSystem;
}

void SetFS(FileSystem* fs) {
    s_fileSystem.store(fs, std::memory_order_release);
}

void SetCaseFolding(bool on) {
    s_caseFolding.store(on);
}
bool CaseFolding() {
    return s_caseFolding.load();
}

void ResolveSystemPathInto(std::string& out, std::string_view path) {
    Path::ToSystemInto(out, path);
    if (!CaseFolding() || out.empty() || ::access(out.c_str(), F_OK) == 0) return;
    out = ResolveSystemPath(path);
}

std::string ResolveSystemPath(std::string_view path) {
    std::string sys = Path::ToSystem(path);
    if (!CaseFolding() || sys.empty() || ::access(sys.c_str(), F_OK) == 0) return sys;
    // Walk the components; replace each missing one by a case-insensitive match.
    std::string built = sys[0] == '/' ? "/" : "";
    std::size_t i = 0;
    while (i < sys.size()) {
        while (i < sys.size() && sys[i] == '/') ++i;
        std::size_t j = sys.find('/', i);
        if (j == std::string::npos) j = sys.size();
        std::string seg = sys.substr(i, j - i);
        i = j;
        if (seg.empty()) continue;
        std::string candidate = built + seg;
        if (::access(candidate.c_str(), F_OK) != 0) {
            DIR* d = ::opendir(built.empty() ? "." : built.c_str());
            if (d) {
                while (dirent* e = ::readdir(d)) {
                    if (::strcasecmp(e->d_name, seg.c_str()) == 0) {
                        seg = e->d_name;
                        break;
                    }
                }
                ::closedir(d);
            }
            candidate = built + seg;
        }
        built = candidate;
        if (i < sys.size()) built += '/';
    }
    return built;
}

} // namespace Host
