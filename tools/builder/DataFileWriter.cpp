/*
 * Builds a file in memory, leaving a zero word wherever an absolute offset belongs until the whole
 * layout is known. The append methods return the position they wrote at, and String and Bind
 * record fix-ups against such positions. Finish gathers the texts, places the chunks, then patches
 * and copies them. Fix-ups hold plain pointers to their target, so a target must be a chunk of the
 * same writer, the only ones given a place.
 */
#include "builder/DataFileWriter.h"

#include <cstring>
#include <map>
#include <stdexcept>

namespace qfbuild {

Chunk::Chunk(const std::string& tag) : tag_(tag) {
    if (tag_.size() != 4) throw std::invalid_argument("chunk tag \"" + tag + "\" is not four characters");
}

// The source must not lie in this chunk's own data, since the insert may move it.
std::size_t Chunk::Bytes(const void* bytes, std::size_t count) {
    const std::size_t at = data_.size();
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    data_.insert(data_.end(), p, p + count);
    return at;
}
std::size_t Chunk::U8(std::uint8_t v) {
    return Bytes(&v, 1);
}
std::size_t Chunk::U16(std::uint16_t v) {
    // Shifting puts the low byte first whatever the host's byte order: 0x1234 is stored as 34 12.
    const std::uint8_t b[2] = {std::uint8_t(v), std::uint8_t(v >> 8)};
    return Bytes(b, 2);
}
std::size_t Chunk::U32(std::uint32_t v) {
    const std::uint8_t b[4] = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
    return Bytes(b, 4);
}
std::size_t Chunk::U64(std::uint64_t v) {
    const std::size_t at = U32(std::uint32_t(v));
    U32(std::uint32_t(v >> 32));
    return at;
}
std::size_t Chunk::F32(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return U32(bits);
}
std::size_t Chunk::Zeros(std::size_t count) {
    const std::size_t at = data_.size();
    data_.resize(data_.size() + count, 0);
    return at;
}
// Counts from the start of the chunk's data, and an alignment of 0 would divide by zero.
void Chunk::Align(std::size_t alignment) {
    while (data_.size() % alignment) data_.push_back(0);
}

std::size_t Chunk::String(const std::string& text) {
    const std::size_t at = U32(0);
    strings_.push_back({at, text});
    return at;
}

// The target position is checked only in Finish, so it may be bound before its bytes are written.
void Chunk::Bind(std::size_t position, const Chunk& target, std::size_t targetPos) {
    offsets_.push_back({position, &target, targetPos});
}

// A slot that is never bound keeps its 0, which is how an empty slot is stored.
std::vector<std::size_t> Chunk::List(std::size_t count) {
    U32(std::uint32_t(count));
    std::vector<std::size_t> slots;
    slots.reserve(count);
    for (std::size_t i = 0; i < count; ++i) slots.push_back(Offset());
    return slots;
}

void Chunk::PutU32(std::size_t position, std::uint32_t v) {
    if (position + 4 > data_.size()) throw std::out_of_range("field past the end of chunk " + tag_);
    const std::uint8_t b[4] = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
    std::memcpy(&data_[position], b, 4);
}

Chunk& DataFileWriter::Add(const std::string& tag) {
    return chunks_.emplace_back(tag);
}

Chunk* DataFileWriter::Find(const std::string& tag) {
    for (Chunk& c : chunks_)
        if (c.Tag() == tag) return &c;
    return nullptr;
}

std::size_t Chunk::BoundTarget(std::size_t position) const {
    for (const OffsetFix& f : offsets_)
        if (f.position == position) return f.targetPos;
    return std::string::npos;
}

// The search keeps the list free of duplicates; Finish numbers these texts first, so the position
// here is also the final table index.
int DataFileWriter::StringIndex(const std::string& text) {
    for (std::size_t i = 0; i < leading_.size(); ++i)
        if (leading_[i] == text) return int(i);
    leading_.push_back(text);
    return int(leading_.size() - 1);
}

std::vector<std::uint8_t> DataFileWriter::Finish(bool alwaysWriteStrings) {
    // The string table: every distinct text once, in the order of first use.
    std::vector<const std::string*> order;
    std::map<std::string, std::size_t> index;
    for (const std::string& text : leading_)
        if (index.emplace(text, order.size()).second) order.push_back(&text);
    for (const Chunk& chunk : chunks_)
        for (const Chunk::StringFix& fix : chunk.strings_)
            if (index.emplace(fix.text, order.size()).second) order.push_back(&fix.text);

    // A list slot points at an entry's length word, while string fields point at the characters
    // behind it. With the single text "ab", the slot is at 4, the length at 8 and textAt is 12.
    Chunk strings("STRG");
    std::vector<std::size_t> textAt(order.size());
    if (!order.empty() || alwaysWriteStrings) {
        const std::vector<std::size_t> slots = strings.List(order.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            strings.BindHere(slots[i]);
            strings.U32(std::uint32_t(order[i]->size()));
            textAt[i] = strings.Bytes(order[i]->data(), order[i]->size());
            strings.U8(0);
            strings.Align();
        }
    }

    std::vector<Chunk*> all;
    for (Chunk& chunk : chunks_) all.push_back(&chunk);
    if (strings.Size()) all.push_back(&strings);

    // The first 8 bytes are the file header, and each chunk has 8 of its own before its data. A
    // first chunk of 12 bytes has its data at 16, and the next chunk's data starts at 36. Padding
    // comes first so that the size includes it.
    std::uint64_t offset = 8;
    for (Chunk* chunk : all) {
        chunk->Align();
        chunk->placed_ = std::uint32_t(offset + 8);
        offset += 8 + chunk->Size();
        if (offset > 0xFFFFFFF0u) throw std::length_error("the data file would exceed 4 GiB");
    }

    std::vector<std::uint8_t> file;
    file.reserve(offset);
    auto put32 = [&file](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) file.push_back(std::uint8_t(v >> (8 * i)));
    };
    file.insert(file.end(), {'F', 'O', 'R', 'M'});
    put32(std::uint32_t(offset - 8));
    // Every chunk has its place by now, so a fix-up may point forwards as well as back. Patching
    // must precede the copy into the file.
    for (Chunk* chunk : all) {
        for (const Chunk::StringFix& fix : chunk->strings_)
            chunk->PutU32(fix.position, std::uint32_t(strings.placed_ + textAt[index.at(fix.text)]));
        for (const Chunk::OffsetFix& fix : chunk->offsets_) {
            if (fix.targetPos > fix.target->Size())
                throw std::out_of_range("offset past the end of chunk " + fix.target->Tag());
            chunk->PutU32(fix.position, std::uint32_t(fix.target->placed_ + fix.targetPos));
        }
        file.insert(file.end(), chunk->tag_.begin(), chunk->tag_.end());
        put32(std::uint32_t(chunk->Size()));
        file.insert(file.end(), chunk->data_.begin(), chunk->data_.end());
    }
    return file;
}

} // namespace qfbuild
