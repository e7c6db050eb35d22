// Files written in bulk by the planner's compiled code: while a batch lives, the files the
// built-ins write reach the disk together at its end instead of one flush each (an import of many
// files); each file still reads old or new, whole. And files written after the frame: the bytes are
// handed to the runner's writer thread, and whoever opens the file next finds them written.
#pragma once

#include "app/rt/qf.h"

#include "Files/IO/LaterWrites.h"
#include "Files/IO/LoadSave.h"
#include "Host/FS/SafeWrite.h"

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

} // namespace qf
