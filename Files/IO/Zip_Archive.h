// Zip archives through libzip: extraction into the save area (refusing entry paths that leave the
// destination), reading an archive held in memory, and the zip built-ins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <climits>
#include <string>
#include <vector>

struct ZipEntryData {
    std::string name;
    std::vector<std::uint8_t> bytes;
};

// Reads every entry of an archive in memory; false (with the entries read so far) when the bytes
// are not a readable archive. An entry larger than maxEntryBytes, more than maxTotalBytes in all
// (counted as they inflate) or more than maxEntries entries stop the read.
bool Zip_ReadMemory(const void* bytes, std::size_t size, std::vector<ZipEntryData>& out,
                    std::size_t maxEntryBytes = std::size_t(1) << 31, std::size_t maxTotalBytes = SIZE_MAX,
                    std::size_t maxEntries = SIZE_MAX, bool* overBounds = nullptr);
// Builds an archive of the entries (deflate, level 9) in memory; empty on failure.
std::vector<std::uint8_t> Zip_BuildMemory(const std::vector<ZipEntryData>& entries);
// True when the full path lies inside the folder: it goes on past the folder's text with a
// separator, begins with the folder (letter case aside) and has no ".." component after it.
bool Unzip_IsInsideFolder(const std::string& folder, const std::string& fullPath);
// The bounds of one extraction: entries, and bytes written counted as they inflate.
constexpr std::size_t kUnzipMostEntries = 10000;
constexpr std::size_t kUnzipMostBytes = std::size_t(256) << 20;
// Extracts an archive file into a save-area folder; the number of entries in the archive, 0 when
// it cannot be opened, -1 when it is over the bounds (what fits is written, the rest skipped).
int Command_Unzip(const char* archivePath, const char* destination);
int Command_UnzipAsync(const char* archivePath, const char* destination);
