// The least binary buffer of the saved formats.
#include "Files/Code/BufferLink.h"

#include "Platform/MemoryManager.h"

#include <cstring>

// Holds a growable byte block with one position that writes and reads share, and turns values and
// texts into bytes and back. Write and WriteString go through WriteBytes, which grows the block
// and raises the used size; Read goes through ReadBytes, which hands out zeros once too few bytes
// remain. Running short moves the position to the end and sets the overrun flag, which the code
// here does not clear, so a caller can check once after many reads. The object owns the block and
// frees it here.
IBuffer::~IBuffer() {
    QF_FREE(m_data);
}

// Capacity starts at 64 and doubles until the write fits: at position 60 with 64 bytes, a write of
// 8 needs 68 and grows to 128.
void IBuffer::WriteBytes(const void* bytes, int count) {
    if (m_position + count > m_capacity) {
        int capacity = m_capacity ? m_capacity : 64;
        while (capacity < m_position + count) capacity *= 2;
        m_data = static_cast<std::uint8_t*>(QF_REALLOC(m_data, static_cast<unsigned>(capacity)));
        m_capacity = capacity;
    }
    std::memcpy(m_data + m_position, bytes, static_cast<unsigned>(count));
    m_position += count;
    // Writing over earlier bytes leaves the size alone; it rises only when the position passes it.
    if (m_position > m_size) m_size = m_position;
}

bool IBuffer::ReadBytes(void* bytes, int count) {
    // A short read is all or nothing: with 2 bytes left, a read of 4 gives four zeros and uses up
    // the 2.
    if (count > m_size - m_position) {
        std::memset(bytes, 0, static_cast<unsigned>(count));
        m_position = m_size;
        m_overrun = true;
        return false;
    }
    std::memcpy(bytes, m_data + m_position, static_cast<unsigned>(count));
    m_position += count;
    return true;
}

void IBuffer::Write(int type, const RValue& value) {
    // Two forms are prepared because a double cannot hold every 64-bit integer; integer types take
    // the exact form, float types the other.
    double real = value.Kind() == VALUE_INT32   ? value.v32
                  : value.Kind() == VALUE_INT64 ? static_cast<double>(value.v64)
                                                : value.val;
    std::int64_t integer = value.Kind() == VALUE_INT32   ? value.v32
                           : value.Kind() == VALUE_INT64 ? value.v64
                                                         : static_cast<std::int64_t>(value.val);
    switch (type) {
        case BUFFER_U32: {
            // Keeps the low 32 bits, so -1 is stored as 4294967295.
            auto v = static_cast<std::uint32_t>(integer);
            WriteBytes(&v, 4);
            break;
        }
        case BUFFER_S32: {
            auto v = static_cast<std::int32_t>(integer);
            WriteBytes(&v, 4);
            break;
        }
        case BUFFER_U64: {
            auto v = static_cast<std::uint64_t>(integer);
            WriteBytes(&v, 8);
            break;
        }
        case BUFFER_F32: {
            auto v = static_cast<float>(real);
            WriteBytes(&v, 4);
            break;
        }
        case BUFFER_F64:
        default:
            WriteBytes(&real, 8);
            break;
    }
}

void IBuffer::Read(int type, RValue* out) {
    out->flags = 0;
    switch (type) {
        case BUFFER_U32: {
            std::uint32_t v = 0;
            ReadBytes(&v, 4);
            out->v64 = v;
            // Returned as int64 because an int32 cannot hold values above 2147483647.
            out->kind = VALUE_INT64;
            break;
        }
        case BUFFER_S32: {
            std::int32_t v = 0;
            ReadBytes(&v, 4);
            // Clears all eight bytes first, since only v32 is set next.
            out->v64 = 0;
            out->v32 = v;
            out->kind = VALUE_INT32;
            break;
        }
        case BUFFER_U64: {
            std::uint64_t v = 0;
            ReadBytes(&v, 8);
            out->v64 = static_cast<std::int64_t>(v);
            out->kind = VALUE_INT64;
            break;
        }
        case BUFFER_F32: {
            float v = 0;
            ReadBytes(&v, 4);
            out->val = v;
            out->kind = VALUE_REAL;
            break;
        }
        case BUFFER_F64:
        default: {
            double v = 0;
            ReadBytes(&v, 8);
            out->val = v;
            out->kind = VALUE_REAL;
            break;
        }
    }
}

void IBuffer::WriteString(const char* text) {
    // Null is stored like an empty text, as a lone zero byte.
    if (!text) text = "";
    WriteBytes(text, static_cast<int>(std::strlen(text)) + 1);
}

char* IBuffer::ReadString() {
    // The search stops at the used size, so a text without its zero byte counts as an overrun.
    const void* end =
        m_position < m_size ? std::memchr(m_data + m_position, 0, static_cast<unsigned>(m_size - m_position)) : nullptr;
    if (!end) {
        m_position = m_size;
        m_overrun = true;
        return nullptr;
    }
    int length = static_cast<int>(static_cast<const std::uint8_t*>(end) - (m_data + m_position));
    char* text = static_cast<char*>(QF_ALLOC(static_cast<unsigned>(length) + 1));
    std::memcpy(text, m_data + m_position, static_cast<unsigned>(length));
    // Steps over the zero byte too: "abc" moves the position by 4.
    m_position += length + 1;
    return text;
}
