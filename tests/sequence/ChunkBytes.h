// A data image written word by word for the chunk readers' tests: 8 bytes of header first, then
// what a test writes, then the texts its string fields point at (added by Finish).
#pragma once

#include "Files/Runner/DataFileImage.h"

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

class ChunkBytes {
public:
    ChunkBytes() { Reset(); }
    void Reset() {
        bytes.assign(8, 0);
        m_strings.clear();
    }
    std::uint32_t Here() const { return std::uint32_t(bytes.size()); }
    void U32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(std::uint8_t(v >> (8 * i)));
    }
    void F32(float f) {
        std::uint32_t v;
        std::memcpy(&v, &f, 4);
        U32(v);
    }
    // A string field: 0 for null, else the offset of the text, which Finish adds.
    void Str(const char* text) {
        if (text) m_strings.push_back({Here(), text});
        U32(0);
    }
    void Align() {
        while (bytes.size() % 4) bytes.push_back(0);
    }
    void Patch(std::uint32_t at, std::uint32_t v) { DataFile_PutU32(bytes.data() + at, v); }
    // Adds the texts and makes the image the loaded one; the chunk body is [8, chunkEnd).
    std::uint8_t* Finish() {
        for (const auto& [field, text] : m_strings) {
            Patch(field, Here());
            for (const char* c = text; *c; ++c) bytes.push_back(std::uint8_t(*c));
            bytes.push_back(0);
        }
        m_strings.clear();
        g_DataFile.base = bytes.data();
        g_DataFile.size = Here();
        return bytes.data();
    }

    std::vector<std::uint8_t> bytes;

private:
    std::vector<std::pair<std::uint32_t, const char*>> m_strings;
};
