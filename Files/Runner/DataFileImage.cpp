#include "Files/Runner/DataFileImage.h"

DataFileImage g_DataFile;

bool DataFile_InImage(std::uint64_t offset, std::uint64_t length) {
    return g_DataFile.base && offset <= g_DataFile.size && length <= g_DataFile.size - offset;
}

std::uint8_t* DataFile_At(std::uint32_t offset, std::uint32_t length) {
    return DataFile_InImage(offset, length) ? g_DataFile.base + offset : nullptr;
}

const char* DataFile_String(std::uint32_t offset) {
    if (offset == 0 || !DataFile_InImage(offset, 1)) return nullptr;
    const void* nul = std::memchr(g_DataFile.base + offset, 0, g_DataFile.size - offset);
    return nul ? reinterpret_cast<const char*>(g_DataFile.base + offset) : nullptr;
}
