/*
 * Steps through the chunks of a data file image and hands each one's data to the reader its table
 * names. Both walks first require the length word to match the size, then start at offset 8 and
 * let ChunkWalk_Next check each header before anything is read from it. The header pass ignores
 * tags it does not know, while the chunk pass logs each chunk and turns an unknown non-empty one
 * into a failed result. Neither walk looks at what a reader returns.
 */
#include "Files/Runner/ChunkWalk.h"
#include "Files/Runner/StartupTrace.h"

#include "Files/Code/Console.h"
#include "Files/Code/Error.h"
#include "Files/Runner/DataFileImage.h"

// The first matching row wins. Null means an unknown tag, which differs from a row whose read is
// null: the chunk pass fails on the first and accepts the second.
const ChunkHandler* ChunkTable::Find(std::uint32_t tag) const {
    for (std::size_t i = 0; i < count; ++i)
        if (handlers[i].tag == tag) return &handlers[i];
    return nullptr;
}

// The size test comes first because it guards both the read at byte 4 and the subtraction. An
// image of 1000 bytes must carry 992.
bool DataFile_FormLengthMatches(const std::uint8_t* image, std::uint32_t size) {
    return image && size >= 8 && DataFile_U32(image + 4) == size - 8;
}

// The lowest byte is the first letter: 0x4E4C4D54 gives "TMLN".
void DataFile_TagText(std::uint32_t tag, char (&text)[5]) {
    for (int i = 0; i < 4; ++i) {
        const char c = char((tag >> (8 * i)) & 0xFF);
        text[i] = c >= 0x20 && c < 0x7F ? c : '?';
    }
    text[4] = 0;
}

namespace {
// The next chunk at offset: false (with a report) when its header or data runs past the end.
bool ChunkWalk_Next(std::uint8_t* image, std::uint32_t size, std::uint32_t offset, std::uint32_t& tag,
                    std::uint32_t& length) {
    // Both callers pass an offset below size, so this unsigned subtraction cannot wrap.
    if (size - offset < 8) {
        g_DebugConsole->Output("Chunk header at offset %u runs past the end of the file (%u bytes left)\n", offset,
                               size - offset);
        return false;
    }
    tag = DataFile_U32(image + offset);
    length = DataFile_U32(image + offset + 4);
    // Comparing with the bytes left avoids the sum offset + 8 + length, which could wrap. Once
    // this holds, the callers can add that sum to move on.
    if (length > size - offset - 8) {
        char text[5];
        DataFile_TagText(tag, text);
        g_DebugConsole->Output("Chunk %s at offset %u runs past the end of the file (length %u, %u bytes left)\n", text,
                               offset, length, size - offset - 8);
        return false;
    }
    return true;
}
} // namespace

bool Runner_WalkHeaderChunks(std::uint8_t* image, std::uint32_t size, const ChunkTable& table) {
    if (!DataFile_FormLengthMatches(image, size)) {
        Error_Report("Error attempting to load wad file with unexpected size %d szFORM %d\n", int(size),
                     image && size >= 8 ? int(DataFile_U32(image + 4)) : 0);
        return false;
    }
    for (std::uint32_t offset = 8; offset < size;) {
        std::uint32_t tag, length;
        if (!ChunkWalk_Next(image, size, offset, tag, length)) return false;
        if (length != 0) {
            const ChunkHandler* handler = table.Find(tag);
            if (handler && handler->read) handler->read(image + offset + 8, length, image);
        }
        // The next header follows the data directly, without padding: a chunk at 8 with 100 bytes
        // leads to 116.
        offset += 8 + length;
    }
    return true;
}

bool Runner_WalkChunks(std::uint8_t* image, std::uint32_t size, const ChunkTable& table) {
    if (!image) return false;
    if (!DataFile_FormLengthMatches(image, size)) return false;
    bool result = true;
    for (std::uint32_t offset = 8; offset < size;) {
        std::uint32_t tag, length;
        if (!ChunkWalk_Next(image, size, offset, tag, length)) return false;
        char text[5];
        DataFile_TagText(tag, text);
        g_StartupLogConsole->Output("Process Chunk: %s   %u  (%4.2fMB)\n", text, length,
                                    double(float(length) * (1.0f / 1048576.0f)));
        if (length != 0) {
            const ChunkHandler* handler = table.Find(tag);
            // Empty chunks never get here, so an unknown tag without data does not fail the load.
            if (!handler) {
                g_DebugConsole->Output("unknown Chunk %s:%d\n", text, int(tag));
                result = false;
            } else if (handler->read) {
                // A reader's own refusal is reported by that reader; only unknown tags fail the load.
                handler->read(image + offset + 8, length, image);
            }
        }
        Runner_StartupMark(tag == DataFile_Tag("FONT") ? "fonts" : "data file");
        offset += 8 + length;
    }
    return result;
}
