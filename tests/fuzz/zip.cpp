// Fuzz target of the zip reader: any bytes are read as an archive held in memory; every entry that
// comes out has a name and bytes, and a name that would leave the destination folder is told apart.
#include "Files/IO/Zip_Archive.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<ZipEntryData> entries;
    Zip_ReadMemory(data, size, entries, std::size_t(1) << 24);
    for (const ZipEntryData& e : entries) Unzip_IsInsideFolder("dest", "dest/" + e.name);
    return 0;
}
