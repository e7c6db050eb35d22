#include "Host/FS/SafeWrite.h"

#include "Host/FS/FileSystem.h"
#include "Host/FS/Path.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Host {

bool IsReplacingWriteTemp(std::string_view name) {
    if (name.size() < 9 || name[0] != '.' || name[name.size() - 7] != '.') return false;
    for (char c : name.substr(name.size() - 6))
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

namespace {
std::atomic<std::uint64_t> s_syncs{0};
// The open batches of this thread, and the folders their writes went to.
thread_local int t_batchDepth = 0;
thread_local std::set<std::string>* t_batchFolders = nullptr;
// The replacing writes begun on this thread.
thread_local std::uint64_t t_writes = 0;

bool Flush(int fd) {
    s_syncs.fetch_add(1, std::memory_order_relaxed);
    return ::fsync(fd) == 0;
}

// A writer holds a lock on its temporary file from the moment it makes it, and the system drops the
// lock when the writer dies: a temporary file whose lock can be taken is one a killed writer left.
// Each folder is swept once per run, on its first write, so a folder of many files does not pay a
// listing per write.
void RemoveLeftoverTemps(const std::string& folder) {
    static std::mutex mutex;
    static std::set<std::string> swept;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!swept.insert(folder).second) return;
    }
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return;
    while (const dirent* e = ::readdir(dir)) {
        if (!IsReplacingWriteTemp(e->d_name)) continue;
        const std::string path = folder + e->d_name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat info {};
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.c_str());
        ::close(fd);
    }
    ::closedir(dir);
}

// A new temporary file beside `target`, locked, and still under its name (a sweep between its making
// and its lock would have removed it: then another is made).
int MakeLockedTemp(const std::string& folder, const std::string& name, std::string& temp) {
    for (int tries = 0; tries < 4; ++tries) {
        temp = folder + "." + name + ".XXXXXX";
        const int fd = ::mkstemp(temp.data());
        if (fd < 0) return -1;
        struct stat mine {
        }, named{};
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &mine) == 0 && ::stat(temp.c_str(), &named) == 0 &&
            mine.st_ino == named.st_ino && mine.st_dev == named.st_dev)
            return fd;
        ::close(fd);
    }
    errno = EAGAIN;
    return -1;
}
} // namespace

bool WriteFileReplacing(std::string_view path, const void* bytes, std::size_t size) {
    ++t_writes;
    const std::string target = ResolveSystemPath(path);
    const std::size_t cut = target.rfind('/');
    const std::string name = cut == std::string::npos ? target : target.substr(cut + 1);
    const std::string folder = cut == std::string::npos ? std::string() : target.substr(0, cut + 1);
    RemoveLeftoverTemps(folder);
    std::string temp;
    const int fd = MakeLockedTemp(folder, name, temp);
    if (fd < 0) return false;
    // mkstemp makes the file 0600; a saved file gets the usual permissions.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    const auto* p = static_cast<const char*>(bytes);
    std::size_t left = size;
    bool ok = true;
    while (ok && left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // In a batch the flush waits for the batch's end, after every file of it.
    if (t_batchDepth > 0)
        t_batchFolders->insert(folder);
    else
        ok = ok && Flush(fd);
    const int savedErrno = errno;
    ok = (::close(fd) == 0) && ok;
    // The data is on the disk before the rename, so whichever name the folder holds after a crash
    // names a whole file; the folder itself is not flushed (that would only make the new name
    // durable sooner, at twice the cost).
    if (ok && ::rename(temp.c_str(), target.c_str()) == 0) return true;
    errno = ok ? errno : savedErrno;
    const int keep = errno;
    ::unlink(temp.c_str());
    errno = keep;
    return false;
}

namespace {
std::string FolderOf(const std::string& path) {
    const std::size_t cut = path.rfind('/');
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}
bool FlushFolder(const std::string& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = Flush(fd);
    ::close(fd);
    return ok;
}
} // namespace

bool MoveFileReplacing(const std::string& from, const std::string& to) {
    struct stat info {};
    if (::lstat(from.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    if (t_batchDepth == 0) {
        const int fd = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return false;
        const bool flushed = Flush(fd);
        ::close(fd);
        if (!flushed) return false;
    }
    if (::rename(from.c_str(), to.c_str()) != 0) return false;
    if (t_batchDepth > 0) {
        t_batchFolders->insert(FolderOf(to));
        t_batchFolders->insert(FolderOf(from));
        return true;
    }
    // The move is done whatever the flush answers: the file is under its new name.
    FlushFolder(FolderOf(to));
    if (FolderOf(from) != FolderOf(to)) FlushFolder(FolderOf(from));
    return true;
}

SyncBatch::SyncBatch() {
    if (t_batchDepth++ == 0) t_batchFolders = new std::set<std::string>;
}

SyncBatch::~SyncBatch() {
    if (--t_batchDepth > 0) return;
    std::set<std::string>* folders = t_batchFolders;
    t_batchFolders = nullptr;
    std::set<dev_t> flushed;
    for (const std::string& folder : *folders) {
        const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat info {};
        // The data of every file written on that file system, then the folder's names.
        if (::fstat(fd, &info) == 0 && flushed.insert(info.st_dev).second) {
            s_syncs.fetch_add(1, std::memory_order_relaxed);
            ::syncfs(fd);
        }
        Flush(fd);
        ::close(fd);
    }
    delete folders;
}

std::uint64_t ReplacingWritesOnThisThread() {
    return t_writes;
}

std::uint64_t SyncCount() {
    return s_syncs.load(std::memory_order_relaxed);
}

std::string RealPathOfPrefix(std::string_view path) {
    std::string sys = Path::Normalise(Path::ToSystem(path));
    std::string rest;
    while (!sys.empty()) {
        char buffer[PATH_MAX];
        if (::realpath(sys.c_str(), buffer)) {
            std::string out = buffer;
            if (!rest.empty()) out += (out.size() > 1 ? "/" : "") + rest;
            return out;
        }
        const std::size_t cut = sys.find_last_of('/');
        if (cut == std::string::npos) return path.empty() ? std::string() : Path::Normalise(Path::ToSystem(path));
        const std::string segment = sys.substr(cut + 1);
        rest = rest.empty() ? segment : segment + "/" + rest;
        sys = cut == 0 ? "/" : sys.substr(0, cut);
        if (sys == "/" && ::realpath("/", buffer)) return "/" + rest;
    }
    return std::string(path);
}

bool TakesNoLinkBelow(const std::string& folder, std::string_view rest, WalkEnd* end) {
    if (end) *end = WalkEnd::Unknown;
    if (folder.empty() || folder.back() != '/') return false;
    // Asked for every file operation in the save area: the walk's path is a kept buffer.
    thread_local std::string at;
    at.assign(folder);
    while (!rest.empty()) {
        const std::size_t cut = rest.find('/');
        const std::string_view part = rest.substr(0, cut);
        if (part.empty() || part == "." || part == "..") return false;
        at.append(part.data(), part.size());
        struct stat info {};
        if (::lstat(at.c_str(), &info) != 0) {
            // Nothing below it exists to follow, and so nothing at the path either.
            if (errno != ENOENT) return false;
            if (end) *end = WalkEnd::Missing;
            return true;
        }
        if (S_ISLNK(info.st_mode)) return false;
        if (cut == std::string_view::npos) {
            // The last component is no link: what lstat saw is what a look through it would see.
            if (end) *end = S_ISDIR(info.st_mode) ? WalkEnd::Folder : WalkEnd::NotFolder;
            break;
        }
        rest.remove_prefix(cut + 1);
        at += '/';
    }
    return true;
}

} // namespace Host
