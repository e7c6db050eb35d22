// Whole-file writes that never lose the old contents: the bytes go to a temporary file in the same
// folder, are flushed to the disk, and the temporary file is renamed over the target, so a reader
// (or a crash at any moment) sees either the old file or the new one, whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Host {

// While one lives on a thread, the replacing writes of that thread leave out their own flush and
// note their folder; the end of the outermost one flushes them together: the file system of each
// folder once, then each folder (its new names). Many small files (an archive unpacked, an account
// imported) then cost a few flushes instead of one each. A killed program still leaves each file
// old or new and whole (the system keeps what was written); a crash of the whole system before the
// end may find a file of the batch empty, never a file written outside it.
class SyncBatch {
public:
    SyncBatch();
    ~SyncBatch();
    SyncBatch(const SyncBatch&) = delete;
    SyncBatch& operator=(const SyncBatch&) = delete;
};
// The flushes to the disk that replacing writes and batches have made in this run.
std::uint64_t SyncCount();
// The replacing writes begun on the calling thread in this run (written or not): what a frame wrote.
std::uint64_t ReplacingWritesOnThisThread();

// True when the target holds exactly the bytes afterwards; on failure the target is untouched and
// the temporary file is removed (errno of the failing step in FS().LastError()). The first write
// into a folder in a run also removes the temporary files that killed writers left there.
bool WriteFileReplacing(std::string_view path, const void* bytes, std::size_t size);
// Moves a whole regular file over `to` (system paths) at once: a reader, a kill or a crash finds
// the old target or the moved file, never a part. Outside a batch the file's data reaches the disk
// before its new name, and the new name before the answer; in a batch the move is flushed with the
// batch's folders at its end (a file moved there should have reached the disk before, e.g. in an
// earlier batch). False, with nothing changed, when `from` is no regular file or the system
// refuses (another file system among them): a caller then copies instead.
bool MoveFileReplacing(const std::string& from, const std::string& to);
// A name of the temporary files of those writes: "." + the target's name + "." + six letters or
// digits. Listings leave them out.
bool IsReplacingWriteTemp(std::string_view name);
// The canonical form of a path through symbolic links, for the longest prefix that exists, with
// the rest appended lexically (system form).
std::string RealPathOfPrefix(std::string_view path);
// True when `rest`, a relative path of plain names below `folder` (system forms; the folder ends
// with "/"), takes no symbolic link: each of its components that exists is no link, so the path
// lies in the folder wherever the folder itself resolves to. False for a link, a "." or ".."
// component, an empty one, or a component that cannot be examined; a caller then resolves the
// whole path. One look per component below the folder, where resolving costs one per component
// of the whole path, twice.
// When it answers true, `end` (if given) tells what the walk found at the path itself, so that a
// caller asking whether a file or folder is there needs no further look.
enum class WalkEnd { Unknown, Missing, Folder, NotFolder };
bool TakesNoLinkBelow(const std::string& folder, std::string_view rest, WalkEnd* end = nullptr);

} // namespace Host
