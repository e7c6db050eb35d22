// Files of the save area and the bundle: the folders and their resolution, the sandbox's link
// checks, whole-file reads and writes, and the file object of the file built-ins.
//
// Sections: resolution (folders kept, the bundle's names, link checks); access lists; folders;
// resolvers and whole files; the file object.
#include "Files/IO/LoadSave.h"

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Console.h"
#include "Files/IO/LaterWrites.h"
#include "Files/Run/Run_Frame.h"
#include "Host/Base/Text.h"
#include "Host/FS/FileSystem.h"
#include "Host/FS/Path.h"
#include "Host/FS/SafeWrite.h"
#include "Platform/JobManager.h"
#include "Platform/MemoryManager.h"
#include "Win32/QuillfenM.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

PathListEntry* g_ReadAccessList = nullptr;
PathListEntry* g_WriteAccessList = nullptr;

namespace {
std::string s_saveFolderOverride, s_bundleFolderOverride;
int s_sandboxMode = -1;

// The folder form of a path (system form, normalised, ending with "/"); true when the path names
// the working folder ("." in any spelling), which can change and so is never kept.
bool LoadSave_AsFolderInto(std::string& out, std::string_view path) {
    thread_local std::string sys;
    Host::Path::ToSystemInto(sys, path);
    Host::Path::NormaliseInto(out, sys);
    const bool working = out == ".";
    if (working) Host::FS().WorkingDirectoryInto(out);
    if (out.empty() || out.back() != '/') out += '/';
    return working;
}
// Every resolution asks for the save and bundle folders in this form: the last few forms are kept
// per thread, in buffers that are reused, so that a steady resolution asks for no memory. The
// answer holds until the next call.
const std::string& LoadSave_AsFolderKept(std::string_view path) {
    struct Kept {
        std::string in, out;
    };
    static thread_local Kept kept[4];
    static thread_local unsigned next = 0;
    thread_local std::string once;
    for (const Kept& k : kept)
        if (!k.out.empty() && k.in == path) return k.out;
    Kept& slot = kept[next++ % 4];
    if (LoadSave_AsFolderInto(slot.out, path)) {
        once.assign(slot.out);
        slot.out.clear();
        return once;
    }
    slot.in.assign(path);
    return slot.out;
}
std::string LoadSave_AsFolder(std::string_view path) {
    return LoadSave_AsFolderKept(path);
}

// True when path lies in folder (system forms; folder ends with "/"), on a component boundary;
// rest receives the part after the folder.
bool LoadSave_InFolder(const std::string& path, const std::string& folder, std::string* rest) {
    if (folder.empty()) return false;
    const std::size_t bare = folder.size() > 1 ? folder.size() - 1 : folder.size();
    if (path.size() == bare && path.compare(0, bare, folder, 0, bare) == 0) {
        if (rest) rest->clear();
        return true;
    }
    if (path.compare(0, folder.size(), folder) != 0) return false;
    if (rest) rest->assign(path, folder.size(), std::string::npos);
    return true;
}

int LoadSave_Result(char* out, std::size_t capacity, const std::string& path, int code) {
    if (!out || capacity == 0) return code;
    out[0] = 0;
    if (code != 0) return code;
    if (path.size() + 1 > capacity) return -1;
    std::memcpy(out, path.c_str(), path.size() + 1);
    return 0;
}

// A path whose longest existing prefix leaves the folder through a symbolic link. A path below the
// folder whose own components are no links stays in it: only such a path (the common case, one
// look per component) skips resolving the folder and the path through every component; `end`
// then tells what that walk found at the path.
// With `lastUnseen` only the components above the last are looked at: the caller opens the last
// one following no link (O_NOFOLLOW), which is that look done by the open itself; `end` is then
// Missing when a component above is missing, Unknown otherwise.
bool LoadSave_EscapesByLink(const std::string& path, const std::string& folder, Host::WalkEnd* end,
                            bool lastUnseen = false) {
    thread_local std::string rest;
    if (LoadSave_InFolder(path, folder, &rest)) {
        if (rest.empty()) return false;
        if (!lastUnseen) {
            if (Host::TakesNoLinkBelow(folder, rest, end)) return false;
        } else {
            const std::size_t cut = rest.rfind('/');
            if (cut == std::string::npos) return false;
            rest.resize(cut);
            if (Host::TakesNoLinkBelow(folder, rest, end)) {
                if (end && *end != Host::WalkEnd::Missing) *end = Host::WalkEnd::Unknown;
                return false;
            }
        }
    }
    const std::string realFolder = LoadSave_AsFolder(Host::RealPathOfPrefix(folder));
    const std::string realPath = Host::RealPathOfPrefix(path);
    return !LoadSave_InFolder(realPath, realFolder, nullptr);
}

const std::string& LoadSave_SaveFolderKept();
const std::string& LoadSave_BundleFolderKept();

// The names at the top of the bundle, kept so that a name asked for that is not among them needs
// no look at the disk (a check made for each of many folders looks in the bundle first). The list
// answers only while the folder is the one listed and unchanged since (its device, inode and
// change time, one stat a look); a folder changed within a moment of its listing may have changed
// again unseen in the same tick of its clock, so such a list answers nothing until it is taken
// again once the moment has passed. Forgotten when the folders are set.
struct BundleNames {
    std::mutex lock;
    std::string folder;
    bool listed = false;  // false: no listing could be taken, every look goes to the disk
    bool settled = false; // the folder had not changed for a moment when it was listed
    dev_t device = 0;
    ino_t inode = 0;
    timespec changed{};
    std::unordered_set<std::string> names;
};
// Changes closer together than this may share a change time on some file systems.
constexpr std::int64_t kBundleChangeTickNs = 2'000'000'000;
BundleNames& LoadSave_BundleNames() {
    static BundleNames* names = new BundleNames; // never destroyed: job threads may still ask
    return *names;
}
void LoadSave_ForgetBundleNames() {
    BundleNames& b = LoadSave_BundleNames();
    const std::lock_guard<std::mutex> hold(b.lock);
    b.folder.clear();
    b.listed = b.settled = false;
    b.names.clear();
}
std::int64_t LoadSave_Nanoseconds(const timespec& t) {
    return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}
void LoadSave_ListBundle(BundleNames& b, const std::string& bundle, const struct stat& st) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    b.folder = bundle;
    b.device = st.st_dev;
    b.inode = st.st_ino;
    b.changed = st.st_mtim;
    b.settled = LoadSave_Nanoseconds(now) - LoadSave_Nanoseconds(st.st_mtim) > kBundleChangeTickNs;
    b.names.clear();
    DIR* dir = ::opendir(bundle.c_str());
    b.listed = dir != nullptr;
    while (dir) {
        const dirent* e = ::readdir(dir);
        if (!e) break;
        b.names.emplace(e->d_name);
    }
    if (dir) ::closedir(dir);
}
// True when `rest`, a path below the bundle folder, is known not to be there: its first
// component is not among the bundle's names.
bool LoadSave_KnownMissingInBundle(const std::string& bundle, std::string_view rest) {
    const std::string_view first = rest.substr(0, rest.find('/'));
    if (first.empty() || first == "." || first == "..") return false;
    struct stat st {};
    if (::stat(bundle.c_str(), &st) != 0) return false;
    BundleNames& b = LoadSave_BundleNames();
    const std::lock_guard<std::mutex> hold(b.lock);
    const bool same = b.folder == bundle && b.device == st.st_dev && b.inode == st.st_ino &&
                      b.changed.tv_sec == st.st_mtim.tv_sec && b.changed.tv_nsec == st.st_mtim.tv_nsec;
    if (!same) {
        LoadSave_ListBundle(b, bundle, st);
    } else if (!b.settled) {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        if (LoadSave_Nanoseconds(now) - LoadSave_Nanoseconds(b.changed) > kBundleChangeTickNs)
            LoadSave_ListBundle(b, bundle, st);
    }
    if (!b.listed || !b.settled) return false;
    thread_local std::string key;
    key.assign(first);
    return b.names.count(key) == 0;
}

// The save-area resolution; quiet leaves out the refusal message (internal second looks). Its
// working texts are kept per thread: a file check made every few frames asks for no memory. When
// the link check walked the path, `end` says what it found there (Unknown otherwise).
int LoadSave_ResolveSaveNow(std::string& result, const char* name, bool quiet, Host::WalkEnd* end,
                            bool lastUnseen = false) {
    result.clear();
    if (end) *end = Host::WalkEnd::Unknown;
    // 1. A name is needed.
    if (!name || !*name) return -1;
    // 2. Canonical join under the save folder.
    struct Texts {
        std::string save, combined, sysName, rest, working;
    };
    thread_local Texts t;
    t.save.assign(LoadSave_SaveFolderKept());
    Host::Path::ToSystemInto(t.sysName, name);
    const std::string_view under = Host::Path::IsAbsolute(t.sysName) ? std::string_view() : std::string_view(t.save);
    if (!Host::Path::Join(t.combined, under, t.sysName)) return -1;
    // 3.-4. Listed paths; no sandbox, no judging.
    const bool listed = PathList_Match(g_WriteAccessList, t.combined.c_str());
    if (!LoadSave_SandboxOn()) {
        result.assign(t.combined);
        return 0;
    }
    // 5. The save folder is tested first, and prefixes end on a separator, so that a working
    // folder above the save folder does not move resolved paths again.
    bool inside = true;
    if (LoadSave_InFolder(t.combined, t.save, &t.rest)) {
        result.assign(t.combined);
    } else if (LoadSave_InFolder(t.combined, LoadSave_BundleFolderKept(), &t.rest)) {
        result.assign(t.save).append(t.rest);
    } else {
        Host::FS().WorkingDirectoryInto(t.working);
        inside = LoadSave_InFolder(t.combined, LoadSave_AsFolderKept(t.working), &t.rest);
        if (inside) result.assign(t.save).append(t.rest);
    }
    if (!inside) {
        if (listed) {
            result.assign(t.combined);
            return 0;
        }
        if (!quiet)
            g_OutputConsole->Output("Error! not allowing file operation with filename '%s'.\n", t.combined.c_str());
        return -1;
    }
    if (!listed && LoadSave_EscapesByLink(result, t.save, end, lastUnseen)) {
        if (!quiet) g_OutputConsole->Output("Error! not allowing file operation with filename '%s'.\n", result.c_str());
        result.clear();
        return -1;
    }
    if (listed) g_OutputConsole->Output("Warning! Save location - redirected to: '%s'\n", result.c_str());
    return 0;
}

// Whatever the caller does with the path next, it finds the bytes queued for it (or for the files
// below it) written.
int LoadSave_ResolveSave(std::string& result, const char* name, bool quiet, Host::WalkEnd* end = nullptr,
                         bool lastUnseen = false) {
    const int code = LoadSave_ResolveSaveNow(result, name, quiet, end, lastUnseen);
    // The link walk's verdict on the path's end (a missing file, say) was taken before the wait: a
    // queued write may have made the file since, so the caller looks again.
    if (code == 0 && LoadSave_BeforeSaveAccess(result) && end) *end = Host::WalkEnd::Unknown;
    return code;
}

int LoadSave_ResolveBundle(std::string& result, const char* name, Host::WalkEnd* end = nullptr) {
    result.clear();
    if (end) *end = Host::WalkEnd::Unknown;
    if (!name || !*name) return -1;
    struct Texts {
        std::string sys, full, bundle, rest, working;
    };
    thread_local Texts t;
    Host::Path::ToSystemInto(t.sys, name);
    Host::Path::FullPathInto(t.full, t.sys);
    t.bundle.assign(LoadSave_BundleFolderKept());
    if (LoadSave_InFolder(t.full, t.bundle, &t.rest)) {
        result.assign(t.full);
    } else {
        Host::FS().WorkingDirectoryInto(t.working);
        if (LoadSave_InFolder(t.full, LoadSave_AsFolderKept(t.working), &t.rest)) {
            result.assign(t.bundle).append(t.rest);
        } else if (!LoadSave_SandboxOn() || PathList_Match(g_ReadAccessList, t.full.c_str())) {
            result.assign(t.full);
            return 0;
        } else {
            return 0; // refused: an empty path, silently
        }
    }
    if (!LoadSave_SandboxOn() || PathList_Match(g_ReadAccessList, result.c_str())) return 0;
    // A caller that only asks whether the path is there learns it from the bundle's names when
    // they do not hold it (nothing is there, so no link can be followed). Not with case folding
    // (a missing name may still be found in another case), nor when the save area lies in the
    // bundle (the save area's files come and go).
    if (end && !Host::CaseFolding() && LoadSave_InFolder(result, t.bundle, &t.rest) && !t.rest.empty() &&
        !LoadSave_InFolder(LoadSave_SaveFolderKept(), t.bundle, nullptr) &&
        LoadSave_KnownMissingInBundle(t.bundle, t.rest)) {
        *end = Host::WalkEnd::Missing;
        return 0;
    }
    if (LoadSave_EscapesByLink(result, t.bundle, end)) result.clear();
    return 0;
}

bool LoadSave_IsFile(const std::string& path) {
    if (path.empty()) return false;
    const std::uint32_t a = Host::FS().Attributes(path);
    return a != Host::kNoAttributes && !(a & Host::kAttrDirectory);
}

bool LoadSave_IsFolder(const std::string& path) {
    return !path.empty() && Host::FS().IsDirectory(path);
}

// The same questions after a resolution whose link check walked the path: that walk's last look
// answers them. A missing path may still be found by case folding, which only a full look does.
bool LoadSave_IsKindAfter(const std::string& path, Host::WalkEnd end, bool folder) {
    if (path.empty()) return false;
    const Host::WalkEnd is = folder ? Host::WalkEnd::Folder : Host::WalkEnd::NotFolder;
    const Host::WalkEnd isNot = folder ? Host::WalkEnd::NotFolder : Host::WalkEnd::Folder;
    if (end == is) return true;
    if (end == isNot || (end == Host::WalkEnd::Missing && !Host::CaseFolding())) return false;
    return folder ? LoadSave_IsFolder(path) : LoadSave_IsFile(path);
}
bool LoadSave_IsFileAfter(const std::string& path, Host::WalkEnd end) {
    return LoadSave_IsKindAfter(path, end, false);
}
bool LoadSave_IsFolderAfter(const std::string& path, Host::WalkEnd end) {
    return LoadSave_IsKindAfter(path, end, true);
}

bool LoadSave_MatchEntry(const PathListEntry* e, const char* path) {
    // Code point by code point over the entry's length is byte by byte for valid UTF-8.
    const std::size_t n = std::strlen(e->path);
    return std::strncmp(path, e->path, n) == 0 && (e->prefix || path[n] == 0);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Access lists

const char* PathList_Add(PathListEntry** list, const char* path, bool prefix) {
    if (!list || !path) return nullptr;
    auto* e = static_cast<PathListEntry*>(QF_ALLOC(sizeof(PathListEntry)));
    const std::size_t n = std::strlen(path);
    char* copy = e ? static_cast<char*>(QF_ALLOC_RAW(n + 1)) : nullptr;
    if (!copy) { // refused (reported): the path is not listed
        QF_FREE(e);
        return nullptr;
    }
    e->path = copy;
    std::memcpy(e->path, path, n + 1);
    e->prefix = prefix;
    e->next = *list;
    *list = e;
    return e->path;
}

bool PathList_MatchPrefix(const PathListEntry* list, const char* path) {
    for (const PathListEntry* e = list; path && e; e = e->next)
        if (e->prefix && LoadSave_MatchEntry(e, path)) return true;
    return false;
}

bool PathList_Match(const PathListEntry* list, const char* path) {
    for (const PathListEntry* e = list; path && e; e = e->next)
        if (LoadSave_MatchEntry(e, path)) return true;
    return false;
}

namespace {
void LoadSave_Allow(PathListEntry** list, const char* path, bool prefix) {
    if (!path || !*path) return;
    // A folder given with its trailing separator keeps exactly one, so that only what lies inside
    // it matches (normalising keeps the separator already).
    std::string sys = Host::Path::Normalise(Host::Path::ToSystem(path));
    if (prefix && Host::Path::IsSeparator(path[std::strlen(path) - 1]) && sys.back() != '/') sys += '/';
    if (PathList_Match(*list, sys.c_str())) return;
    PathList_Add(list, sys.c_str(), prefix);
}
} // namespace

void LoadSave_AllowWritePrefix(const char* path) {
    LoadSave_Allow(&g_WriteAccessList, path, true);
}
void LoadSave_AllowWriteExact(const char* path) {
    LoadSave_Allow(&g_WriteAccessList, path, false);
}
void LoadSave_AllowReadExact(const char* path) {
    LoadSave_Allow(&g_ReadAccessList, path, false);
}
void LoadSave_AllowReadPrefix(const char* path) {
    LoadSave_Allow(&g_ReadAccessList, path, true);
}

// ---------------------------------------------------------------------------------------------
// Folders

void LoadSave_SetFolders(const char* saveFolder, const char* bundleFolder) {
    s_saveFolderOverride = saveFolder && *saveFolder ? LoadSave_AsFolder(saveFolder) : std::string();
    s_bundleFolderOverride = bundleFolder && *bundleFolder ? LoadSave_AsFolder(bundleFolder) : std::string();
    LoadSave_ForgetBundleNames();
}

void LoadSave_ForgetPrefix() {
    s_saveFolderOverride.clear();
}

void LoadSave_SetSandbox(int mode) {
    s_sandboxMode = mode;
}

bool LoadSave_SandboxOn() {
    if (g_RunWallpaperMode) return true;
    if (s_sandboxMode >= 0) return s_sandboxMode != 0;
    return !g_GameFileName.empty();
}

namespace {
const std::string& LoadSave_SaveFolderKept() {
    if (!s_saveFolderOverride.empty()) return s_saveFolderOverride;
    const std::string& save = Runner_GetSavePath();
    if (!save.empty()) return LoadSave_AsFolderKept(save);
    thread_local std::string working;
    Host::FS().WorkingDirectoryInto(working);
    return LoadSave_AsFolderKept(working);
}

const std::string& LoadSave_BundleFolderKept() {
    if (!s_bundleFolderOverride.empty()) return s_bundleFolderOverride;
    if (!g_GameFileName.empty()) {
        thread_local std::string sys, full;
        Host::Path::ToSystemInto(sys, g_GameFileName);
        Host::Path::FullPathInto(full, sys);
        const std::size_t cut = Host::Path::LastSeparator(full);
        return LoadSave_AsFolderKept(cut == std::string::npos ? std::string_view()
                                                              : std::string_view(full).substr(0, cut + 1));
    }
    return LoadSave_AsFolderKept(Host::Path::FolderOf(Host::Path::ToSystem(Runner_GetExePath())));
}
} // namespace

std::string LoadSave_SaveFolder() {
    return LoadSave_SaveFolderKept();
}

std::string LoadSave_BundleFolder() {
    return LoadSave_BundleFolderKept();
}

// ---------------------------------------------------------------------------------------------
// Resolvers and whole files

int LoadSave_SavePath(char* out, std::size_t capacity, const char* name) {
    thread_local std::string path;
    const int code = LoadSave_ResolveSave(path, name, false);
    return LoadSave_Result(out, capacity, path, code);
}

int LoadSave_BundlePath(char* out, std::size_t capacity, const char* name) {
    thread_local std::string path;
    const int code = LoadSave_ResolveBundle(path, name);
    return LoadSave_Result(out, capacity, path, code);
}

bool LoadSave_FileExists(const char* fullPath) {
    return fullPath && LoadSave_IsFile(fullPath);
}

bool LoadSave_FindSaveFile(const char* name, std::string& path) {
    Host::WalkEnd end;
    if (LoadSave_ResolveSave(path, name, true, &end) == 0 && LoadSave_IsFileAfter(path, end)) return true;
    path.clear();
    return false;
}

bool LoadSave_FindBundleFile(const char* name, std::string& path) {
    Host::WalkEnd end;
    if (LoadSave_ResolveBundle(path, name, &end) == 0 && LoadSave_IsFileAfter(path, end)) return true;
    path.clear();
    return false;
}

bool LoadSave_SaveFileExists(const char* name) {
    thread_local std::string path;
    return LoadSave_FindSaveFile(name, path);
}

bool LoadSave_BundleFileExists(const char* name) {
    thread_local std::string path;
    return LoadSave_FindBundleFile(name, path);
}

bool LoadSave_SaveFolderExists(const char* name) {
    thread_local std::string path;
    Host::WalkEnd end;
    return LoadSave_ResolveSave(path, name, true, &end) == 0 && LoadSave_IsFolderAfter(path, end);
}

bool LoadSave_BundleFolderExists(const char* name) {
    thread_local std::string path;
    Host::WalkEnd end;
    return LoadSave_ResolveBundle(path, name, &end) == 0 && LoadSave_IsFolderAfter(path, end);
}

namespace {
// The whole file at a path already known to name a file.
void* LoadSave_ReadFoundFile(const char* fullPath, std::size_t* outSize) {
    if (outSize) *outSize = 0;
    std::FILE* f = Host::FS().Open(fullPath, "rb");
    if (!f) return nullptr;
    char fileBuffer[32768];
    std::setvbuf(f, fileBuffer, _IOFBF, sizeof fileBuffer);
    // A regular file's length comes from one look at the open file; anything else is measured by
    // seeking to its end and back.
    long length = -1;
    struct stat info {};
    if (::fstat(::fileno(f), &info) == 0 && S_ISREG(info.st_mode)) {
        length = info.st_size < static_cast<off_t>(INT_MAX) ? static_cast<long>(info.st_size) : INT_MAX;
    } else {
        std::fseek(f, 0, SEEK_END);
        length = std::ftell(f);
        std::fseek(f, 0, SEEK_SET);
    }
    if (length < 0 || length >= INT_MAX) {
        std::fclose(f);
        return nullptr;
    }
    auto* block = static_cast<char*>(QF_ALLOC_RAW(static_cast<std::size_t>(length) + 1));
    if (!block) {
        std::fclose(f);
        return nullptr;
    }
    const std::size_t n = std::fread(block, 1, static_cast<std::size_t>(length), f);
    std::fclose(f);
    block[n] = 0;
    if (outSize) *outSize = n;
    return block;
}

enum class SaveRead { Read, NotThere, AskFully };
// A save-area file read in one open: the components above the last are checked for links, the
// last is opened following none, and the open file tells a file from a folder (a look at the last
// component before the open would make one call more per file). Read: the file was there (bytes
// null when it could not be read); AskFully: the open could not settle it (a link at the end, no
// right to read it, case folding), and the full resolution and read decide.
SaveRead LoadSave_ReadSaveFileOnce(const char* name, std::string& path, void** bytes, std::size_t* size) {
    *bytes = nullptr;
    *size = 0;
    Host::WalkEnd end;
    if (LoadSave_ResolveSave(path, name, true, &end, true) != 0) return SaveRead::NotThere;
    if (Host::CaseFolding()) return SaveRead::AskFully;
    if (end == Host::WalkEnd::Missing) return SaveRead::NotThere;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? SaveRead::NotThere : SaveRead::AskFully;
    // A folder is no file; anything but a plain file (a device, a pipe) is read the full way.
    struct stat info {};
    const bool plain = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (!plain || info.st_size >= static_cast<off_t>(INT_MAX)) {
        ::close(fd);
        return plain || !S_ISDIR(info.st_mode) ? SaveRead::AskFully : SaveRead::NotThere;
    }
    const std::size_t length = static_cast<std::size_t>(info.st_size);
    auto* block = static_cast<char*>(QF_ALLOC_RAW(length + 1));
    std::size_t n = 0;
    while (block && n < length) {
        const ssize_t got = ::read(fd, block + n, length - n);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        n += static_cast<std::size_t>(got);
    }
    ::close(fd);
    if (block) {
        block[n] = 0;
        *size = n;
    }
    *bytes = block;
    return SaveRead::Read;
}
} // namespace

void* LoadSave_ReadWholeFile(const char* fullPath, std::size_t* outSize) {
    if (outSize) *outSize = 0;
    if (!fullPath || !*fullPath || !LoadSave_IsFile(fullPath)) return nullptr;
    return LoadSave_ReadFoundFile(fullPath, outSize);
}

void* LoadSave_ReadSaveFile(const char* name, std::size_t* outSize, int) {
    std::string path;
    if (outSize) *outSize = 0;
    void* bytes = nullptr;
    std::size_t n = 0;
    switch (LoadSave_ReadSaveFileOnce(name, path, &bytes, &n)) {
        case SaveRead::Read:
            if (outSize) *outSize = n;
            return bytes;
        case SaveRead::NotThere:
            return nullptr;
        case SaveRead::AskFully:
            break;
    }
    if (!LoadSave_FindSaveFile(name, path)) return nullptr;
    return LoadSave_ReadFoundFile(path.c_str(), outSize);
}

void* LoadSave_ReadBundleFile(const char* name, std::size_t* outSize) {
    std::string path;
    if (outSize) *outSize = 0;
    if (!LoadSave_FindBundleFile(name, path)) return nullptr;
    return LoadSave_ReadFoundFile(path.c_str(), outSize);
}

namespace {
struct BundleReadJob {
    std::string path;
    LoadSaveReadCallback callback;
    void* userData;
};
void LoadSave_BundleReadJob(void* argument) {
    auto* job = static_cast<BundleReadJob*>(argument);
    std::size_t n = 0;
    void* data = LoadSave_ReadWholeFile(job->path.c_str(), &n);
    job->callback(data, n, job->userData);
    delete job;
}
} // namespace

bool LoadSave_ReadBundleFileAsync(const char* name, LoadSaveReadCallback callback, void* userData) {
    if (!name || !callback || !g_JobManager) return false;
    std::string path;
    LoadSave_ResolveBundle(path, name);
    auto* job = new BundleReadJob{path, callback, userData};
    if (g_JobManager->AddJob(&LoadSave_BundleReadJob, job, -1, nullptr, 0, false) < 0) {
        delete job;
        return false;
    }
    return true;
}

bool LoadSave_WriteSaveFile(const char* name, const void* bytes, std::size_t size) {
    std::string path;
    if (LoadSave_ResolveSave(path, name, false) != 0) return false;
    LoadSave_CreateFoldersForFile(path.c_str());
    if (Host::WriteFileReplacing(path, size ? bytes : "", size)) return true;
    g_OutputConsole->Output("Unable to write file %s (error code %d)\n", path.c_str(), Host::FS().LastError());
    return false;
}

bool LoadSave_DeleteSaveFile(const char* name) {
    std::string path;
    if (LoadSave_ResolveSave(path, name, false) != 0 || !LoadSave_IsFile(path)) return false;
    return Host::FS().Remove(path);
}

std::FILE* LoadSave_OpenFile(const char* fullPath, const char* mode) {
    if (!fullPath || !mode) return nullptr;
    return Host::FS().Open(fullPath, mode);
}

void LoadSave_CreateFoldersForFile(const char* path) {
    // 1. A path of at most 2,047 bytes.
    if (!path) return;
    const std::size_t n = std::strlen(path);
    if (n == 0 || n > 2047) return;
    // 2.-3. Every folder above the last separator.
    std::string text(path, n);
    const std::size_t cut = Host::Path::LastSeparator(text);
    if (cut == std::string::npos || cut == 0) return;
    const std::string folder = Host::Path::ToSystem(text.substr(0, cut));
    // Usually the folder is there already: one look instead of one per component (an archive of
    // many files unpacked into one folder asks for each of them).
    if (Host::FS().IsDirectory(folder)) return;
    std::string built = folder[0] == '/' ? "/" : "";
    std::size_t i = 0;
    while (i < folder.size()) {
        std::size_t j = folder.find('/', i);
        if (j == std::string::npos) j = folder.size();
        if (j > i) {
            built += folder.substr(i, j - i);
            if (!Host::FS().IsDirectory(built) && !Host::FS().MakeDirectory(built)) {
                g_DebugConsole->Output("Error creating directory %s (error code %u)\n", built.c_str(),
                                       static_cast<unsigned>(Host::FS().LastError()));
                return;
            }
            built += '/';
        }
        i = j + 1;
    }
}

// ---------------------------------------------------------------------------------------------
// The file object

namespace {
LoadSaveFile* LoadSaveFile_Make(const char* path, bool text, bool append, bool writes, void* bytes, std::size_t size) {
    auto* file = new LoadSaveFile;
    file->textMode = text;
    if (bytes) {
        file->buffer = new Buffer_Standard(static_cast<int>(size), buffer_grow, 1);
        if (size) std::memcpy(file->buffer->Data(), bytes, size);
        file->buffer->SetUsedSize(static_cast<int>(size));
        QF_FREE(bytes);
        if (text && size > 2 && !std::memcmp(file->buffer->Data(), "\xEF\xBB\xBF", 3)) file->buffer->Seek(0, 3);
    } else {
        file->buffer = new Buffer_Standard(0, buffer_grow, 1);
    }
    // 2. Files to be written back keep their path.
    if (writes) {
        if (append) file->buffer->Seek(0, file->buffer->UsedSize());
        const std::size_t n = std::strlen(path);
        file->fileName = static_cast<char*>(QF_ALLOC_RAW(n + 1));
        // Refused (reported): a file that cannot be written back is read only.
        if (file->fileName) {
            std::memcpy(file->fileName, path, n + 1);
            file->writable = 1;
        }
    }
    return file;
}
} // namespace

LoadSaveFile* LoadSaveFile_Open(const char* path, const char* mode) {
    if (!path || !mode) return nullptr;
    const bool text = std::strchr(mode, 't') != nullptr;
    const bool append = std::strchr(mode, 'a') != nullptr;
    const bool writes = std::strchr(mode, 'w') || append || std::strchr(mode, '+');
    // 1. Save area first, then the bundle.
    std::size_t size = 0;
    void* bytes = nullptr;
    if (std::strchr(mode, 'r') || append) {
        bytes = LoadSave_ReadSaveFile(path, &size);
        if (!bytes) bytes = LoadSave_ReadBundleFile(path, &size);
    }
    // 3. Reading a file that is not there.
    if (!bytes && !writes) return nullptr;
    return LoadSaveFile_Make(path, text, append, writes, bytes, size);
}

LoadSaveFile* LoadSaveFile_OpenFound(const char* fullPath, bool text) {
    if (!fullPath || !*fullPath) return nullptr;
    std::size_t size = 0;
    void* bytes = LoadSave_ReadFoundFile(fullPath, &size);
    return bytes ? LoadSaveFile_Make(fullPath, text, false, false, bytes, size) : nullptr;
}

LoadSaveFile* LoadSaveFile_OpenExisting(const char* name, bool text, std::string& path) {
    constexpr std::size_t kLongest = 2047;
    void* bytes = nullptr;
    std::size_t size = 0;
    switch (LoadSave_ReadSaveFileOnce(name, path, &bytes, &size)) {
        case SaveRead::Read:
            if (path.size() <= kLongest)
                return bytes ? LoadSaveFile_Make(path.c_str(), text, false, false, bytes, size) : nullptr;
            if (bytes) QF_FREE(bytes);
            break;
        case SaveRead::NotThere:
            break;
        case SaveRead::AskFully:
            if (LoadSave_FindSaveFile(name, path) && path.size() <= kLongest)
                return LoadSaveFile_OpenFound(path.c_str(), text);
            break;
    }
    if (LoadSave_FindBundleFile(name, path) && path.size() <= kLongest)
        return LoadSaveFile_OpenFound(path.c_str(), text);
    path.clear();
    return nullptr;
}

void LoadSaveFile_Discard(LoadSaveFile* file) {
    if (!file) return;
    delete file->buffer;
    if (file->fileName) QF_FREE(file->fileName);
    delete file;
}

bool LoadSaveFile_Close(LoadSaveFile* file) {
    if (!file) return false;
    bool written = false;
    if (file->writable && file->fileName) written = file->buffer->Save(file->fileName, 0, -1);
    LoadSaveFile_Discard(file);
    return written;
}

int LoadSaveFile_ReadByte(LoadSaveFile* file) {
    IBuffer* b = file->buffer;
    const int p = b->Position();
    b->SetPosition(p + 1);
    if (p < 0 || p >= b->UsedSize()) return -1;
    return b->Data()[p];
}

int LoadSaveFile_Read(LoadSaveFile* file, void* memory, int elementSize, int count) {
    return file->buffer->ReadBytes(memory, elementSize, count);
}

int LoadSaveFile_Write(LoadSaveFile* file, const void* memory, int elementSize, int count) {
    return file->buffer->WriteBytes(memory, elementSize, count);
}

int LoadSaveFile_WriteText(LoadSaveFile* file, const char* text) {
    if (!text) return 0;
    std::string out;
    out.reserve(std::strlen(text));
    for (const char* p = text; *p; ++p) {
        if (*p == '\n' && (p == text || p[-1] != '\r')) out += '\r';
        out += *p;
    }
    return file->buffer->WriteBytes(out.data(), 1, static_cast<int>(out.size()));
}

int LoadSaveFile_ReadReal(LoadSaveFile* file, double* out) {
    IBuffer* b = file->buffer;
    *out = 0;
    int p = std::max(b->Position(), 0);
    const int end = b->UsedSize();
    const int start = p;
    while (p < end && std::isspace(b->Data()[p])) ++p;
    // Only the file's bytes take part: a copy with a terminator.
    std::string rest(reinterpret_cast<const char*>(b->Data()) + std::min(p, end),
                     static_cast<std::size_t>(end - std::min(p, end)));
    char* stop = nullptr;
    const double v = std::strtod(rest.c_str(), &stop);
    if (stop == rest.c_str()) {
        b->SetPosition(p);
        return p - start;
    }
    *out = v;
    b->SetPosition(p + static_cast<int>(stop - rest.c_str()));
    return b->Position() - start;
}

int LoadSaveFile_Seek(LoadSaveFile* file, int offset, int mode) {
    IBuffer* b = file->buffer;
    switch (mode) {
        case 0:
            b->SetPosition(std::max(offset, 0));
            break;
        case 1:
            b->SetPosition(std::max(b->Position() + offset, 0));
            break;
        case 2:
            b->SetPosition(std::max(b->UsedSize() + offset, 0));
            break;
        default:
            break;
    }
    return b->Position();
}

int LoadSaveFile_Tell(LoadSaveFile* file) {
    return file->buffer->Position();
}

int LoadSaveFile_Size(LoadSaveFile* file) {
    return file->buffer->UsedSize();
}

bool LoadSaveFile_Eof(LoadSaveFile* file) {
    return file->buffer->Position() >= file->buffer->UsedSize();
}

bool LoadSaveFile_Eoln(LoadSaveFile* file) {
    if (LoadSaveFile_Eof(file)) return true;
    const std::uint8_t c = file->buffer->Data()[file->buffer->Position()];
    return c == '\r' || c == '\n';
}
