// Files written in bulk by the planner's compiled code: while a batch lives, the files the
// built-ins write reach the disk together at its end instead of one flush each (an import of many
// files); each file still reads old or new, whole.
#pragma once

#include "app/rt/qf.h"

#include "Host/FS/SafeWrite.h"

namespace qf {

using FileSyncBatch = Host::SyncBatch;

} // namespace qf
