// Walking the chunks of a "FORM" container and handing each to its reader.
#pragma once

#include <cstddef>
#include <cstdint>

// A chunk reader gets the chunk's data, its length and the image base.
using ChunkReaderFn = bool (*)(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image);

struct ChunkHandler {
    std::uint32_t tag;
    ChunkReaderFn read; // null: a known tag that this pass ignores
};
struct ChunkTable {
    const ChunkHandler* handlers;
    std::size_t count;
    const ChunkHandler* Find(std::uint32_t tag) const;
};

// The header pass's and the chunk pass's tables.
extern const ChunkTable g_HeaderPassChunks;
extern const ChunkTable g_ChunkPassChunks;

// True when the image holds the container header and its length word equals size - 8.
bool DataFile_FormLengthMatches(const std::uint8_t* image, std::uint32_t size);
// The tag as printable text (other bytes shown as '?').
void DataFile_TagText(std::uint32_t tag, char (&text)[5]);

// The header pass's walk: reports a wrong FORM length, then hands the chunks the table knows to
// their readers; tags it does not know are skipped. False when the FORM length is wrong or a chunk
// runs past the end of the image (the walk stops there).
bool Runner_WalkHeaderChunks(std::uint8_t* image, std::uint32_t size, const ChunkTable& table);
// The chunk pass's walk: logs each chunk, dispatches it, reports unknown tags and goes on. False
// when an unknown non-empty tag was met or a chunk runs past the end (the walk stops there). A
// wrong FORM length reads no chunks and answers false.
bool Runner_WalkChunks(std::uint8_t* image, std::uint32_t size, const ChunkTable& table);
