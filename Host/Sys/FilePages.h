// Pages of the process that a file holds as well: the code and constant data of the program and
// of its libraries. Start-up touches much of them once (the GL driver's compiler above all) and an
// idle program never again; they stay counted in its resident set until the system wants the
// memory. Giving them back costs nothing but a fault from the page cache on the next touch.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Host {
// Drops this process's pages of every private, read-only file mapping that holds exactly the
// file's contents (no page of it written since the mapping was made, as a relocated table is);
// every other mapping is left alone. Returns the bytes that were resident in them (0 when the
// system does not list its mappings).
std::uint64_t ReleaseFilePages();

// Backs the whole pages inside [first, first + bytes) with memory at once, keeping what they hold,
// for a buffer about to be written whole: one system call instead of a fault for every page the
// writing reaches first. Where the system cannot, the pages are left to fault in as before.
void PopulateForWriting(void* first, std::size_t bytes);
} // namespace Host
