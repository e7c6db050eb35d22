// Writes a "FORM" data file chunk by chunk: every chunk is built as bytes with fix-ups for
// string fields and for offsets of other entries; Finish lays the chunks out (4-aligned), puts
// the string table (STRG) last and turns every fix-up into an absolute file offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace qfbuild {

class Chunk {
public:
    explicit Chunk(const std::string& tag);

    const std::string& Tag() const { return tag_; }
    std::size_t Size() const { return data_.size(); }
    const std::vector<std::uint8_t>& Data() const { return data_; }

    std::size_t U8(std::uint8_t v);
    std::size_t U16(std::uint16_t v);
    std::size_t I16(std::int16_t v) { return U16(std::uint16_t(v)); }
    std::size_t U32(std::uint32_t v);
    std::size_t I32(std::int32_t v) { return U32(std::uint32_t(v)); }
    std::size_t U64(std::uint64_t v);
    std::size_t F32(float v);
    std::size_t Bytes(const void* bytes, std::size_t count);
    std::size_t Zeros(std::size_t count);
    void Align(std::size_t alignment = 4);

    // A string field: the absolute offset of the text's characters in the string table.
    std::size_t String(const std::string& text);
    // A string field that names nothing (offset 0).
    std::size_t NoString() { return U32(0); }
    // An offset field bound later with Bind; answers its position.
    std::size_t Offset() { return U32(0); }
    // Makes the offset field at position point at position targetPos of the target chunk's data.
    void Bind(std::size_t position, const Chunk& target, std::size_t targetPos);
    void BindHere(std::size_t position) { Bind(position, *this, Size()); }
    // A resource list: count, then count offset fields; answers their positions.
    std::vector<std::size_t> List(std::size_t count);

    void PutU32(std::size_t position, std::uint32_t v);
    // Where the offset field at position was bound in its target chunk (for lists of entries that
    // another chunk points into); npos when it is not bound.
    std::size_t BoundTarget(std::size_t position) const;

private:
    friend class DataFileWriter;
    struct StringFix {
        std::size_t position;
        std::string text;
    };
    struct OffsetFix {
        std::size_t position;
        const Chunk* target;
        std::size_t targetPos;
    };
    std::string tag_;
    std::vector<std::uint8_t> data_;
    std::vector<StringFix> strings_;
    std::vector<OffsetFix> offsets_;
    std::uint32_t placed_ = 0; // absolute offset of the data once laid out
};

class DataFileWriter {
public:
    // Chunks are written in the order they are added; the reference stays valid.
    Chunk& Add(const std::string& tag);
    // The first chunk of a tag written so far, or null.
    Chunk* Find(const std::string& tag);
    // The whole file. A string table is appended when any chunk has string fields (or always,
    // when asked).
    std::vector<std::uint8_t> Finish(bool alwaysWriteStrings = false);
    // The index in the string table of a text that byte code pushes: such texts come first, in the
    // order they are asked for.
    int StringIndex(const std::string& text);

private:
    std::deque<Chunk> chunks_;
    std::vector<std::string> leading_;
};

} // namespace qfbuild
