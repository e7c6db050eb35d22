// Files written in bulk by the planner's compiled code: while a batch lives, the files the
// built-ins write reach the disk together at its end instead of one flush each (an import of many
// files); each file still reads old or new, whole. And files written after the frame: the bytes are
// handed to the runner's writer thread, and whoever opens the file next finds them written.
#pragma once

#include "app/rt/qf.h"

#include "Files/IO/LaterWrites.h"
#include "Files/IO/LoadSave.h"
#include "Host/FS/SafeWrite.h"

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <utility>

namespace qf {

using FileSyncBatch = Host::SyncBatch;

// `bytes` as the whole save-area file `name`, written after the frame (old or new, whole, at any
// kill); false when the name does not resolve in the save area.
inline bool WriteFileLater(const V& name, std::string bytes) {
    return LoadSave_WriteSaveFileLater(name.text(), std::move(bytes));
}
// Waits until the files handed over so far are written.
inline void FinishLaterWrites() {
    LoadSave_FinishLaterWrites();
}
// The replacing writes begun on the calling thread so far: what a frame wrote itself.
inline std::uint64_t WritesOnThisThread() {
    return Host::ReplacingWritesOnThisThread();
}
// A file of the save area moved over another there, at once (Host::MoveFileReplacing); false, with
// nothing changed, when a path lies outside the save area or the move cannot be made.
inline bool MoveSaveFile(const V& from, const V& to) {
    char a[2048], b[2048];
    if (LoadSave_SavePath(a, sizeof a, from.text()) != 0 || LoadSave_SavePath(b, sizeof b, to.text()) != 0 || !a[0] ||
        !b[0])
        return false;
    return Host::MoveFileReplacing(a, b);
}

// What tells, without reading it, that a file still holds the bytes it held: its identity, size and
// last changes as the system keeps them (a replacing write makes a new file, a write in place moves
// its change time).
struct FileStamp {
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t changed = 0, modified = 0; // nanoseconds since the epoch
    bool operator==(const FileStamp&) const = default;
};
// The system path of a save-area file, for a caller that looks at it often ("" when the name does
// not resolve in the save area).
inline std::string SaveFileSystemPath(const V& name) {
    char path[2048];
    if (LoadSave_SavePath(path, sizeof path, name.text()) != 0) return "";
    return path;
}
// The stamp of the file at a system path; false when there is no file there.
inline bool StampOf(const std::string& path, FileStamp& out) {
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0) return false;
    out.device = static_cast<std::uint64_t>(info.st_dev), out.inode = static_cast<std::uint64_t>(info.st_ino);
    out.size = static_cast<std::uint64_t>(info.st_size);
    out.changed = static_cast<std::int64_t>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    out.modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return true;
}

} // namespace qf
