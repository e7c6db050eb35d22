// Files written in bulk by the planner's compiled code: while a batch lives, the files the
// built-ins write reach the disk together at its end instead of one flush each (an import of many
// files); each file still reads old or new, whole. And files written after the frame: the bytes are
// handed to the runner's writer thread, and whoever opens the file next finds them written.
#pragma once

#include "app/rt/qf.h"

#include "Files/IO/LaterWrites.h"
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

} // namespace qf
