// The loaded data file image and the bounds-checked reads every chunk reader uses.
#pragma once

#include <cstdint>
#include <cstring>

// The data file image: read once per pass of the restart loop, lives until Runner_FreeGameData.
struct DataFileImage {
    std::uint8_t* base = nullptr;
    std::uint32_t size = 0;
    std::uint8_t* end() const { return base + size; }
};
extern DataFileImage g_DataFile;

// Chunk tags are compared as one little-endian word: "GEN8" is 0x384E4547.
constexpr std::uint32_t DataFile_Tag(const char (&text)[5]) {
    return std::uint32_t(std::uint8_t(text[0])) | std::uint32_t(std::uint8_t(text[1])) << 8 |
           std::uint32_t(std::uint8_t(text[2])) << 16 | std::uint32_t(std::uint8_t(text[3])) << 24;
}

inline std::uint32_t DataFile_U32(const std::uint8_t* at) {
    std::uint32_t v;
    std::memcpy(&v, at, 4);
    return v;
}
inline std::int32_t DataFile_I32(const std::uint8_t* at) {
    return std::int32_t(DataFile_U32(at));
}
inline std::uint64_t DataFile_U64(const std::uint8_t* at) {
    std::uint64_t v;
    std::memcpy(&v, at, 8);
    return v;
}
inline float DataFile_F32(const std::uint8_t* at) {
    float v;
    std::memcpy(&v, at, 4);
    return v;
}
inline void DataFile_PutU32(std::uint8_t* at, std::uint32_t v) {
    std::memcpy(at, &v, 4);
}

// True when [offset, offset + length) lies inside the loaded image.
bool DataFile_InImage(std::uint64_t offset, std::uint64_t length);
// The text a string field points at: null for offset 0, for an offset outside the image, or for
// text that is not NUL-terminated before the image ends.
const char* DataFile_String(std::uint32_t offset);
// The address of an absolute offset when length bytes from there lie inside the image, else null.
std::uint8_t* DataFile_At(std::uint32_t offset, std::uint32_t length);

// A view of one chunk's data with reads that never leave it: a read past the chunk answers
// false (or the fallback value) instead of touching memory beyond it.
struct ChunkView {
    std::uint8_t* data;
    std::uint32_t length;

    bool Has(std::uint64_t offset, std::uint64_t bytes) const { return offset + bytes <= length; }
    std::uint32_t U32(std::uint64_t offset, std::uint32_t fallback = 0) const {
        return Has(offset, 4) ? DataFile_U32(data + offset) : fallback;
    }
    std::int32_t I32(std::uint64_t offset, std::int32_t fallback = 0) const {
        return Has(offset, 4) ? DataFile_I32(data + offset) : fallback;
    }
    std::uint64_t U64(std::uint64_t offset, std::uint64_t fallback = 0) const {
        return Has(offset, 8) ? DataFile_U64(data + offset) : fallback;
    }
    float F32(std::uint64_t offset, float fallback = 0) const {
        return Has(offset, 4) ? DataFile_F32(data + offset) : fallback;
    }
    std::uint8_t U8(std::uint64_t offset, std::uint8_t fallback = 0) const {
        return Has(offset, 1) ? data[offset] : fallback;
    }
    const char* String(std::uint64_t offset) const { return Has(offset, 4) ? DataFile_String(U32(offset)) : nullptr; }
};

// The data of one chunk as a range of absolute offsets of the image it lies in: the entries that
// a chunk's offsets lead to must lie inside that chunk, and a list's count is bounded by what the
// rest of the chunk can hold, so that no damaged count makes a reader allocate or walk beyond it.
struct ChunkSpan {
    std::uint8_t* image = nullptr;
    std::uint64_t begin = 0, end = 0;
    // What the reader may still make from this chunk, counted in entries: one per word of the
    // chunk. Lists that several entries share (or that overlap) are read once for each of them,
    // so the bound on each list alone does not bound the sum; this does.
    mutable std::uint64_t budget = 0;
    mutable bool spent = false;

    ChunkSpan() = default;
    // The chunk's data inside the image (the image base may be null: the loaded image then).
    ChunkSpan(std::uint8_t* imageBase, std::uint8_t* chunk, std::uint32_t length);

    bool Holds(std::uint64_t offset, std::uint64_t bytes) const {
        return image && offset >= begin && offset <= end && bytes <= end - offset;
    }
    // The address of an absolute offset when bytes from there lie inside the chunk, else null.
    std::uint8_t* At(std::uint64_t offset, std::uint64_t bytes) const {
        return Holds(offset, bytes) ? image + offset : nullptr;
    }
    // The list at an absolute offset (a count, then count words): its count when the count and
    // all its words lie inside the chunk, with the address of the first word; false otherwise.
    bool List(std::uint32_t offset, std::uint32_t& count, const std::uint8_t*& words) const;
    // The most records of a size that could follow from offset to the chunk's end.
    std::uint64_t RoomFor(std::uint64_t offset, std::uint64_t recordSize) const {
        return offset >= begin && offset <= end && recordSize ? (end - offset) / recordSize : 0;
    }
    // Takes items from the budget: false (reported once as "Chunk <tag>: ...") when they are more
    // than the chunk has room for; the reader then makes none of them.
    bool Take(std::uint64_t items, const char* tag) const;
    // The text a string field points at: anywhere in the loaded image (strings live in their own
    // chunk), NUL-terminated before the image ends; null otherwise.
    const char* String(std::uint32_t offset) const;
};

// A texture page entry (TPAG): eleven 16-bit fields, the page index the last of them.
constexpr std::uint32_t kTexturePageEntrySize = 22;

// One line on the debug console about damaged chunk data: "Chunk ROOM: <what>\n".
void DataFile_ChunkProblem(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));

// A float of the file as an int32: truncated toward zero, NaN as 0, values beyond the range
// clamped to its ends (a plain conversion of such values is undefined).
inline std::int32_t DataFile_FloatToInt32(float v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0f) return 2147483647;
    if (v <= -2147483648.0f) return -2147483647 - 1;
    return static_cast<std::int32_t>(v);
}
