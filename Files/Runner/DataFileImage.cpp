/*
 * Guards reads of the loaded image, so that a bad offset or count yields null or false instead of
 * a stray pointer. DataFile_InImage tests against the whole image, and the address and text
 * lookups rest on it. ChunkSpan narrows the test to one chunk and also caps the entries a reader
 * makes from it in total, reporting the first overrun of that cap.
 */
#include "Files/Runner/DataFileImage.h"

#include "Files/Code/Console.h"

#include <cstdarg>
#include <cstdio>

DataFileImage g_DataFile;

bool DataFile_InImage(std::uint64_t offset, std::uint64_t length) {
    // Subtracting after offset is known not to exceed size cannot wrap: with size 100, offset 96
    // takes length 4 but not 5.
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

ChunkSpan::ChunkSpan(std::uint8_t* imageBase, std::uint8_t* chunk, std::uint32_t length) {
    image = imageBase ? imageBase : g_DataFile.base;
    if (!image || !chunk || chunk < image) {
        image = nullptr;
        return;
    }
    begin = std::uint64_t(chunk - image);
    end = begin + length;
    // A 40-byte chunk gets 11, ten words and one spare.
    budget = length / 4 + 1;
}

bool ChunkSpan::Take(std::uint64_t items, const char* tag) const {
    // A refused request takes nothing from the budget, so a later, smaller one can still pass.
    if (items <= budget) {
        budget -= items;
        return true;
    }
    if (!spent)
        DataFile_ChunkProblem(tag, "its lists hold more entries than its %u bytes have room for; the rest is dropped",
                              unsigned(end - begin));
    spent = true;
    return false;
}

bool ChunkSpan::List(std::uint32_t offset, std::uint32_t& count, const std::uint8_t*& words) const {
    count = 0;
    words = nullptr;
    if (!Holds(offset, 4)) return false;
    const std::uint32_t n = DataFile_U32(image + offset);
    // The outputs are set only after this test, so a failed call leaves 0 and null.
    if (RoomFor(std::uint64_t(offset) + 4, 4) < n) return false;
    count = n;
    words = image + offset + 4;
    return true;
}

const char* ChunkSpan::String(std::uint32_t offset) const {
    if (image == g_DataFile.base) return DataFile_String(offset);
    // An image handed in beside the loaded one (a test's own) has no known size: taken as it is.
    return offset && image ? reinterpret_cast<const char*>(image + offset) : nullptr;
}

void DataFile_ChunkProblem(const char* tag, const char* format, ...) {
    char text[512];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    g_DebugConsole->Output("Chunk %s: %s\n", tag, text);
}
