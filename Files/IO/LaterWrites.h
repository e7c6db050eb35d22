// Whole files of the save area written after the frame. The caller hands over the bytes and goes on;
// one writer thread writes them in order through the replacing write (Host/FS/SafeWrite.h), so a
// killed program still leaves each file old or new, whole. A file queued again before its write
// began has its waiting bytes replaced: a file saved every frame is written as often as the disk
// keeps up, with the newest bytes.
//
// Nobody sees a file older than its queued bytes: every save-area resolution (LoadSave.h) on any
// other thread first waits for the queued writes of that path (or of the files below it, for a
// folder), so whoever reads, lists, copies, renames or writes it afterwards finds the new bytes. The room change, the
// game's end and the runner's shutdown wait too, so nothing queued is lost at a normal exit.
#pragma once

#include <cstdint>
#include <string>

// Queues `bytes` as the whole of the save-area file `name` (resolved now, on the caller's thread,
// without waiting for earlier queued writes). False, with nothing queued, when the name does not
// resolve in the save area.
bool LoadSave_WriteSaveFileLater(const char* name, std::string bytes);
// Waits until every queued write has ended; writes that failed are reported on the console here.
void LoadSave_FinishLaterWrites();
// Whether writes are queued or under way.
bool LoadSave_LaterWritesPending();
// Later writes ended (written or failed) in this run.
std::uint64_t LoadSave_LaterWritesDone();
// Called by the save-area resolver with the path it resolved: waits for the queued writes of the
// path and of the files below it, unless this is the writer thread or a queueing call resolving its
// own name. True when writes were queued or under way then (what the resolver found on the disk
// before the wait may be out of date).
bool LoadSave_BeforeSaveAccess(const std::string& path);
