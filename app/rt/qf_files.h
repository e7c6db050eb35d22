// Files written in bulk by the planner's compiled code: while a batch lives, the files the
// built-ins write reach the disk together at its end instead of one flush each (an import of many
// files); each file still reads old or new, whole.
#pragma once

#include "app/rt/qf.h"

#include "Files/IO/LoadSave.h"
#include "Host/FS/SafeWrite.h"

namespace qf {

using FileSyncBatch = Host::SyncBatch;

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
