// Buffers: a block of bytes with a read/write position, filled with typed values (integers,
// floats, strings), raw bytes, surface pixels or whole files. Five kinds, thirteen data types,
// an alignment rule, and the operations that scripts and other subsystems call.
#pragma once

#include "Files/Code/RValue.h"

#include <cstddef>
#include <cstdint>

enum BufferKind : int {
    buffer_fixed = 0,
    buffer_grow = 1,
    buffer_wrap = 2,
    buffer_fast = 3,
    buffer_vbuffer = 4,
};

enum BufferType : int {
    buffer_u8 = 1,
    buffer_s8 = 2,
    buffer_u16 = 3,
    buffer_s16 = 4,
    buffer_u32 = 5,
    buffer_s32 = 6,
    buffer_f16 = 7,
    buffer_f32 = 8,
    buffer_f64 = 9,
    buffer_bool = 10,
    buffer_string = 11,
    buffer_u64 = 12,
    buffer_text = 13,
};
// The names the saved formats use.
constexpr int BUFFER_U32 = buffer_u32;
constexpr int BUFFER_S32 = buffer_s32;
constexpr int BUFFER_F32 = buffer_f32;
constexpr int BUFFER_F64 = buffer_f64;
constexpr int BUFFER_U64 = buffer_u64;

// Result codes of the operations.
constexpr int BUFFER_OK = 0, BUFFER_BAD = -1, BUFFER_NO_ROOM = -2, BUFFER_FAST_TYPE = -4;

class IBuffer {
public:
    IBuffer(); // empty grow buffer, alignment 1
    IBuffer(int size, int kind, int alignment);
    IBuffer(void* data, int size, int kind, int alignment, bool owns);
    virtual ~IBuffer();
    IBuffer(const IBuffer&) = delete;
    IBuffer& operator=(const IBuffer&) = delete;

    // ---- Virtual operations, in slot order.
    virtual int Write(int type, const RValue& value);
    virtual int WriteRaw(int type, const void* memory, int count);
    virtual int Read(int type, RValue* out);
    virtual int Seek(int mode, int offset);
    virtual void Peek(int offset, int type, RValue* out);
    virtual void Poke(int offset, int type, const RValue& value);
    virtual bool Save(const char* name, int offset, int size);
    virtual bool Load(const char* name, int sourceOffset, int size, int destOffset);
    virtual void Base64Encode(RValue* out, int offset, int size);
    virtual bool Base64Decode(const char* text, int destOffset, int size);
    virtual void MD5(RValue* out, int offset, int size);
    virtual void SHA1(RValue* out, int offset, int size);
    virtual void CRC32(RValue* out, int offset, int size);
    virtual void Resize(int newSize);
    virtual void Copy(int sourceOffset, int size, IBuffer* dest, int destOffset, bool checkUsed);
    virtual void Fill(int offset, int size, int type, const RValue& value, int stride, bool zeroGaps);
    virtual void GetSurface(int surface);
    virtual bool GetSurfaceDepth(int surface);
    virtual void SetSurface(int surface, int offset);
    virtual bool SetSurfaceDepth(int surface, int offset);
    virtual void* Compress(int offset, int size, int* outSize);
    virtual void* Decompress(int* outSize);

    // ---- Raw access used by other subsystems (no alignment).
    int ReadBytes(void* dest, int elementSize, int count);
    int WriteBytes(const void* source, int elementSize, int count);
    // An owned copy (memory manager) of one string value, or null.
    char* ReadString();
    int WriteString(const char* text);

    // ---- Plain accessors.
    std::uint8_t* Data() const { return m_pData; }
    int Size() const { return m_size; }
    int UsedSize() const { return m_usedSize; }
    int Position() const { return m_position; }
    int Alignment() const { return m_alignment; }
    int Kind() const { return m_kind; }
    void SetUsedSize(int used) { m_usedSize = used < 0 ? 0 : (used > m_size ? m_size : used); }
    void SetPosition(int position) { m_position = position; }
    // Absolute position kept inside 0..size (the saved formats' use).
    void Seek(int position) { m_position = position < 0 ? 0 : (position > m_size ? m_size : position); }
    // Bytes written and not yet read.
    int Remaining() const { return m_usedSize > m_position ? m_usedSize - m_position : 0; }
    // Set by a read that found no value; the saved formats test it after reading.
    bool Overrun() const { return m_overrun; }

    int m_userCount = 0;

protected:
    void RaiseUsed(std::int64_t end);
    void AlignPosition();
    void WrapForward();
    int TypeBytes(int type, const RValue& value, std::uint8_t* small, const std::uint8_t** bytes, char** owned);
    void Decode(int type, const std::uint8_t* bytes, RValue* out);
    // The digest ranges: whole size, wrapping in wrap buffers; calls fn for each piece.
    template <class Fn> bool ForDigestRange(int offset, int size, Fn fn);
    bool UsedRange(int& offset, int& size) const;

    void* m_pRaw = nullptr;
    int m_allocated = 0;
    std::uint8_t* m_pData = nullptr;
    int m_size = 0;
    int m_alignment = 1;
    int m_kind = buffer_grow;
    int m_position = 0;
    int m_usedSize = 0;
    int m_wrapBase = 0;
    RValue m_scratch;
    bool m_ownsMemory = true;
    bool m_overrun = false;
};

class Buffer_Standard : public IBuffer {
public:
    using IBuffer::IBuffer;
    ~Buffer_Standard() override;
};

class Buffer_Fast : public IBuffer {
public:
    using IBuffer::IBuffer;
    ~Buffer_Fast() override;
    int Write(int type, const RValue& value) override;
    int Read(int type, RValue* out) override;
    void Peek(int offset, int type, RValue* out) override;
    void Poke(int offset, int type, const RValue& value) override;
};

int Buffer_TypeSize(int type);
// The largest output buffer_decompress makes (256 MiB unless set); a stream that inflates to more
// fails with a console line. Never above 2^31 - 2 bytes, since a buffer counts in 32 bits.
std::int64_t Buffer_DecompressLimit();
void Buffer_SetDecompressLimit(std::int64_t bytes);
std::uint16_t Half_FromFloat(double value);
float Half_ToFloat(std::uint16_t bits);

// Copies bytes into a buffer with the wrap and grow rules; the offset after the last byte, or -1.
int Buffer_CopyMemory(IBuffer* dest, const void* source, int sourceLength, int sourceOffset, int size, int destOffset,
                      bool growAllowed, bool destWraps, bool sourceWraps);
// The same between two plain memory rings.
int Surface_CopyFromBuffer(void* dest, int destLength, const void* source, int sourceLength, int sourceOffset, int size,
                           int destOffset, bool destWraps, bool sourceWraps);

// Hooks to the surface and texture services of the graphics areas (null until they are set):
// width, height, bytes per pixel; read-back (caller frees with MemoryManager_Free); upload.
struct BufferSurfaceHooks {
    bool (*describe)(int surface, bool depth, int* width, int* height, int* bytesPerPixel) = nullptr;
    void* (*readPixels)(int surface, bool depth) = nullptr;
    bool (*upload)(int surface, bool depth, const void* bytes) = nullptr;
};
extern BufferSurfaceHooks g_BufferSurfaceHooks;
