// The least binary buffer that saved values need: a growable byte block with typed writes and reads
// at a position. The buffer subsystem replaces it with its full buffer.
#pragma once

#include "Files/Code/RValue.h"

#include <cstdint>

// Buffer data types used by the saved formats.
constexpr int BUFFER_U32 = 5;
constexpr int BUFFER_S32 = 6;
constexpr int BUFFER_F32 = 8;
constexpr int BUFFER_F64 = 9;
constexpr int BUFFER_U64 = 12;

class IBuffer {
public:
    IBuffer() = default;
    virtual ~IBuffer();
    IBuffer(const IBuffer&) = delete;
    IBuffer& operator=(const IBuffer&) = delete;

    // Writes value (a number, int32 or int64 value) as the data type at the position.
    void Write(int type, const RValue& value);
    // Reads one value of the data type: u32 and u64 come back as int64, s32 as int32, f32 and f64 as
    // a number.
    // Reading past the end gives 0 and sets the overrun flag.
    void Read(int type, RValue* out);
    void WriteString(const char* text);
    // A copied text (memory-manager block), or null past the end.
    char* ReadString();
    void Seek(int position) { m_position = position < 0 ? 0 : (position > m_size ? m_size : position); }

    int Position() const { return m_position; }
    int Size() const { return m_size; }
    int Remaining() const { return m_size - m_position; }
    bool Overrun() const { return m_overrun; }
    const std::uint8_t* Data() const { return m_data; }

private:
    void WriteBytes(const void* bytes, int count);
    bool ReadBytes(void* bytes, int count);

    std::uint8_t* m_data = nullptr;
    int m_size = 0;
    int m_capacity = 0;
    int m_position = 0;
    bool m_overrun = false;
};
