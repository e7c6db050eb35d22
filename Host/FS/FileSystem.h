// Files and folders. Paths are runner paths (Host/Host.h, D1). The runner reaches the file
// system only through Host::FS(), so a test can put a fake in its place.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace Host {

// Windows attribute bits, emulated: read-only = no owner write bit, hidden = name starting
// with ".", system = never, folder = a directory, archive = a regular file.
enum FileAttribute : std::uint32_t {
    kAttrReadOnly = 0x1,
    kAttrHidden = 0x2,
    kAttrSystem = 0x4,
    kAttrDirectory = 0x10,
    kAttrArchive = 0x20,
};
constexpr std::uint32_t kNoAttributes = 0xFFFFFFFFu; // the path does not exist

struct DirEntry {
    std::string name;
    std::uint32_t attributes = 0;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;
    virtual std::uint32_t Attributes(std::string_view path);
    bool Exists(std::string_view path) { return Attributes(path) != kNoAttributes; }
    bool IsDirectory(std::string_view path) {
        const std::uint32_t a = Attributes(path);
        return a != kNoAttributes && (a & kAttrDirectory);
    }
    // The entries of a folder ("." and ".." left out), in the order the system gives them.
    virtual std::vector<DirEntry> List(std::string_view folder);
    // Creates one folder level; a folder that exists already is success.
    virtual bool MakeDirectory(std::string_view path);
    // Creates one folder level that must be new: anything already there under that name fails
    // (last error EEXIST), so of two callers racing for one name only one gets the folder.
    virtual bool MakeNewDirectory(std::string_view path);
    // Moves a file; fails (last error EEXIST) when the target exists, as a Windows move does.
    virtual bool RenameNoReplace(std::string_view from, std::string_view to);
    virtual bool Remove(std::string_view path);
    // fopen of the system form of the path; null on failure.
    virtual std::FILE* Open(std::string_view path, const char* mode);
    // The working folder in system form, without a trailing separator.
    virtual std::string WorkingDirectory();
    // The same into out, whose storage is reused (the form the path resolvers ask for each call).
    virtual void WorkingDirectoryInto(std::string& out);
    // errno of the last failed operation of this thread.
    virtual int LastError();
};

// Changes the working folder (chdir); false, with the last error set, when it cannot. The real
// file system keeps the working folder it was told: a change made any other way (a bare chdir,
// std::filesystem::current_path) must be followed by ForgetWorkingDirectory.
bool SetWorkingDirectory(std::string_view path);
void ForgetWorkingDirectory();

// The file system in use; SetFS(nullptr) restores the real one.
FileSystem& FS();
void SetFS(FileSystem* fs);

// D2: case-insensitive fallback lookup of each path component (off by default).
void SetCaseFolding(bool on);
bool CaseFolding();
// The system form of a runner path; with case folding on and the path missing, each missing
// component is replaced by the first entry of its folder that matches it ignoring case.
std::string ResolveSystemPath(std::string_view path);
// The same into out, whose storage is reused (path must not lie inside out).
void ResolveSystemPathInto(std::string& out, std::string_view path);

} // namespace Host
