// The buffer object and its operations.
// Sections: data-type sizes and half floats; construction; positions; typed values (write, read,
// seek, peek, poke, raw writes); raw bytes; ranges, files, digests, resizing, copies, fills,
// surfaces and compression; fast buffers; copies between memory and buffers.
#include "Files/Buffer/IBuffer.h"

#include "Files/Base/Digest.h"
#include "Files/Code/Console.h"
#include "Files/Code/Convert.h"
#include "Files/Extension/Extension_Chunk.h"
#include "Files/Function/Function_Services.h"
#include "Files/IO/LoadSave.h"
#include "Files/Run/Run_Frame.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <zlib.h>

BufferSurfaceHooks g_BufferSurfaceHooks;

namespace {
int Buffer_EffectiveAlignment(int requested) {
    int a = 1;
    while (a < requested && a < 1024) a <<= 1;
    return a;
}

std::int64_t Buffer_Mod(std::int64_t a, std::int64_t m) {
    const std::int64_t r = a % m;
    return r < 0 ? r + m : r;
}
} // namespace

int Buffer_TypeSize(int type) {
    switch (type) {
        case buffer_u8:
        case buffer_s8:
        case buffer_bool:
            return 1;
        case buffer_u16:
        case buffer_s16:
        case buffer_f16:
            return 2;
        case buffer_u32:
        case buffer_s32:
        case buffer_f32:
            return 4;
        case buffer_f64:
        case buffer_u64:
            return 8;
        default:
            return 0;
    }
}

std::uint16_t Half_FromFloat(double value) {
    const float f = static_cast<float>(value);
    std::uint32_t x;
    std::memcpy(&x, &f, 4);
    const std::uint16_t sign = static_cast<std::uint16_t>((x >> 16) & 0x8000);
    const std::uint32_t exponent = (x >> 23) & 0xFF;
    std::uint32_t mantissa = x & 0x7FFFFF;
    if (exponent == 0xFF)
        return mantissa ? static_cast<std::uint16_t>(sign | 0x7E00) : static_cast<std::uint16_t>(sign | 0x7C00);
    const int e = static_cast<int>(exponent) - 127 + 15;
    if (e >= 31) return static_cast<std::uint16_t>(sign | 0x7C00);
    if (e <= 0) {
        // Subnormal or zero: shift the full mantissa (with its hidden bit) into place, rounding half up.
        if (e < -10) return sign;
        mantissa |= 0x800000;
        const int shift = 14 - e;
        std::uint32_t half = mantissa >> shift;
        if ((mantissa >> (shift - 1)) & 1) ++half;
        return static_cast<std::uint16_t>(sign | half);
    }
    std::uint32_t half = (static_cast<std::uint32_t>(e) << 10) | (mantissa >> 13);
    if (mantissa & 0x1000) ++half; // a carry into the exponent is kept
    if (half >= 0x7C00) half = 0x7C00;
    return static_cast<std::uint16_t>(sign | half);
}

float Half_ToFloat(std::uint16_t h) {
    const std::uint32_t sign = static_cast<std::uint32_t>(h & 0x8000) << 16;
    const std::uint32_t exponent = (h >> 10) & 0x1F;
    const std::uint32_t mantissa = h & 0x3FF;
    float out;
    if (exponent == 0) {
        out = std::ldexp(static_cast<float>(mantissa), -24);
        return sign ? -out : out;
    }
    std::uint32_t x;
    if (exponent == 31)
        x = sign | 0x7F800000u | (mantissa << 13);
    else
        x = sign | ((exponent - 15 + 127) << 23) | (mantissa << 13);
    std::memcpy(&out, &x, 4);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Construction

IBuffer::IBuffer() {
    m_scratch.InitUndefined();
}

IBuffer::IBuffer(int size, int kind, int alignment) {
    m_scratch.InitUndefined();
    m_kind = kind;
    m_alignment = Buffer_EffectiveAlignment(alignment);
    if (size < 0) size = 0;
    m_pRaw = QF_ALLOC(static_cast<std::uint64_t>(size) + m_alignment);
    if (!m_pRaw) return;
    m_allocated = size + m_alignment;
    const auto address = reinterpret_cast<std::uintptr_t>(m_pRaw);
    m_pData = reinterpret_cast<std::uint8_t*>((address + m_alignment - 1) & ~std::uintptr_t(m_alignment - 1));
    m_size = size;
}

IBuffer::IBuffer(void* data, int size, int kind, int alignment, bool owns) {
    m_scratch.InitUndefined();
    m_kind = kind;
    m_alignment = Buffer_EffectiveAlignment(alignment);
    m_pRaw = data;
    m_pData = static_cast<std::uint8_t*>(data);
    m_size = data ? size : 0;
    m_allocated = m_size;
    m_ownsMemory = owns;
}

IBuffer::~IBuffer() {
    if (m_ownsMemory && m_pRaw) {
        if (g_RunWallpaperMode && m_allocated > 0) std::memset(m_pRaw, 0, static_cast<std::size_t>(m_allocated));
        QF_FREE(m_pRaw);
    }
    m_pRaw = nullptr;
    m_scratch.Release();
}

Buffer_Standard::~Buffer_Standard() = default;
Buffer_Fast::~Buffer_Fast() = default;

// ---------------------------------------------------------------------------------------------
// Positions

void IBuffer::RaiseUsed(std::int64_t end) {
    if (end > m_usedSize) m_usedSize = static_cast<int>(std::min<std::int64_t>(end, m_size));
}

void IBuffer::AlignPosition() {
    if (m_alignment <= 1) return;
    const std::int64_t p = static_cast<std::int64_t>(m_position) + m_wrapBase;
    m_position = static_cast<int>(((p + m_alignment - 1) & ~std::int64_t(m_alignment - 1)) - m_wrapBase);
}

void IBuffer::WrapForward() {
    while (m_size > 0 && m_position >= m_size) {
        m_position -= m_size;
        m_wrapBase = (m_wrapBase + m_size) % m_alignment;
    }
}

// The stored bytes of a value: small types into `small`, texts point at the value's text.
int IBuffer::TypeBytes(int type, const RValue& value, std::uint8_t* small, const std::uint8_t** bytes, char**) {
    *bytes = small;
    // Plain numbers, the common case, skip the general argument conversions.
    if (value.Kind() == VALUE_REAL && std::isfinite(value.val) && std::fabs(value.val) < 2147483648.0) {
        const double d = value.val;
        switch (type) {
            case buffer_u8:
            case buffer_s8:
                small[0] = static_cast<std::uint8_t>(static_cast<std::int32_t>(d));
                return 1;
            case buffer_bool:
                small[0] = d > 0.5 ? 1 : 0;
                return 1;
            case buffer_s16:
            case buffer_u16: {
                const auto v = static_cast<std::uint16_t>(static_cast<std::int32_t>(d));
                std::memcpy(small, &v, 2);
                return 2;
            }
            case buffer_s32: {
                const auto v = static_cast<std::int32_t>(d);
                std::memcpy(small, &v, 4);
                return 4;
            }
            case buffer_f32: {
                const auto v = static_cast<float>(d);
                std::memcpy(small, &v, 4);
                return 4;
            }
            case buffer_f64:
                std::memcpy(small, &d, 8);
                return 8;
            default:
                break;
        }
    }
    RValue arg = value; // bit copy for the argument getters; nothing is released
    switch (type) {
        case buffer_u8:
        case buffer_s8:
            small[0] = static_cast<std::uint8_t>(Arg_GetInt32(&arg, 0));
            return 1;
        case buffer_u16: {
            const auto v = static_cast<std::uint16_t>(Arg_GetUInt32(&arg, 0));
            std::memcpy(small, &v, 2);
            return 2;
        }
        case buffer_s16: {
            const auto v = static_cast<std::uint16_t>(Arg_GetInt32(&arg, 0));
            std::memcpy(small, &v, 2);
            return 2;
        }
        case buffer_u32: {
            const std::uint32_t v = Arg_GetUInt32(&arg, 0);
            std::memcpy(small, &v, 4);
            return 4;
        }
        case buffer_s32: {
            const std::int32_t v = Arg_GetInt32(&arg, 0);
            std::memcpy(small, &v, 4);
            return 4;
        }
        case buffer_f16: {
            const std::uint16_t v = Half_FromFloat(Arg_GetReal(&arg, 0));
            std::memcpy(small, &v, 2);
            return 2;
        }
        case buffer_f32: {
            const float v = Arg_GetFloat(&arg, 0);
            std::memcpy(small, &v, 4);
            return 4;
        }
        case buffer_f64: {
            const double v = Arg_GetReal(&arg, 0);
            std::memcpy(small, &v, 8);
            return 8;
        }
        case buffer_bool:
            small[0] = Arg_GetBool(&arg, 0) ? 1 : 0;
            return 1;
        case buffer_u64: {
            const std::int64_t v = Arg_GetInt64(&arg, 0);
            std::memcpy(small, &v, 8);
            return 8;
        }
        case buffer_string:
        case buffer_text: {
            const char* text = Arg_GetString(&arg, 0);
            *bytes = reinterpret_cast<const std::uint8_t*>(text);
            return static_cast<int>(std::strlen(text)) + (type == buffer_string ? 1 : 0);
        }
        default:
            return -1;
    }
}

void IBuffer::Decode(int type, const std::uint8_t* b, RValue* out) {
    out->Release();
    switch (type) {
        case buffer_u8:
            out->InitInt32(b[0]);
            break;
        case buffer_s8:
            out->InitInt32(static_cast<std::int8_t>(b[0]));
            break;
        case buffer_u16: {
            std::uint16_t v;
            std::memcpy(&v, b, 2);
            out->InitInt32(v);
            break;
        }
        case buffer_s16: {
            std::int16_t v;
            std::memcpy(&v, b, 2);
            out->InitInt32(v);
            break;
        }
        case buffer_u32: {
            std::uint32_t v;
            std::memcpy(&v, b, 4);
            out->InitInt64(v);
            break;
        }
        case buffer_s32: {
            std::int32_t v;
            std::memcpy(&v, b, 4);
            out->InitInt32(v);
            break;
        }
        case buffer_f16: {
            std::uint16_t v;
            std::memcpy(&v, b, 2);
            out->InitNumber(Half_ToFloat(v));
            break;
        }
        case buffer_f32: {
            float v;
            std::memcpy(&v, b, 4);
            out->InitNumber(v);
            break;
        }
        case buffer_f64: {
            double v;
            std::memcpy(&v, b, 8);
            out->InitNumber(v);
            break;
        }
        case buffer_bool:
            out->InitInt32(b[0]);
            break;
        case buffer_u64: {
            std::int64_t v;
            std::memcpy(&v, b, 8);
            out->InitInt64(v);
            break;
        }
        default:
            out->InitNumber(0);
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// Typed values

int IBuffer::Write(int type, const RValue& value) {
    // 1. Round; past the end a wrap buffer wraps, a grow buffer grows below, others have no room.
    AlignPosition();
    if (m_position >= m_size) {
        if (m_kind == buffer_wrap && m_size > 0)
            WrapForward();
        else if (m_kind != buffer_grow)
            return BUFFER_NO_ROOM;
    }
    // 2.-3. Type check and the value's bytes.
    if (type < 1 || type > 13) return BUFFER_BAD;
    std::uint8_t small[8];
    const std::uint8_t* bytes = nullptr;
    const int n = TypeBytes(type, value, small, &bytes, nullptr);
    if (n < 0) return BUFFER_BAD;
    // 4. Room: grow, wrap or refuse.
    const std::int64_t end = static_cast<std::int64_t>(m_position) + n;
    if (end > m_size) {
        if (m_kind == buffer_grow) {
            if (end > INT_MAX) return BUFFER_BAD;
            std::int64_t grown = m_size > 0 ? m_size : 4;
            while (grown < end) grown *= 2;
            if (grown > INT_MAX) grown = INT_MAX;
            Resize(static_cast<int>(grown));
            if (m_size < end) return BUFFER_BAD;
        } else if (m_kind != buffer_wrap || m_size == 0) {
            return BUFFER_NO_ROOM;
        }
    }
    // 5. Copy, advance, used size.
    if (m_kind == buffer_wrap && end > m_size) {
        for (int i = 0; i < n; ++i) m_pData[(m_position + i) % m_size] = bytes[i];
        m_usedSize = m_size;
        m_position += n;
        WrapForward();
        return BUFFER_OK;
    }
    if (n > 0) std::memcpy(m_pData + m_position, bytes, static_cast<std::size_t>(n));
    m_position += n;
    RaiseUsed(m_position);
    if (m_kind == buffer_wrap) WrapForward();
    return BUFFER_OK;
}

int IBuffer::Read(int type, RValue* out) {
    // 1. Preset, round, the end of the data.
    out->Release();
    out->InitNumber(0);
    AlignPosition();
    if (m_position >= m_size || m_position < 0) {
        if (m_kind == buffer_wrap && m_size > 0 && m_position >= 0) {
            WrapForward();
        } else {
            out->InitNumber(-3);
            m_overrun = true;
            return BUFFER_BAD;
        }
    }
    // 2. Texts never wrap.
    if (type == buffer_string || type == buffer_text) {
        const auto* start = m_pData + m_position;
        const void* nul = std::memchr(start, 0, static_cast<std::size_t>(m_size - m_position));
        const int length = nul ? static_cast<int>(static_cast<const std::uint8_t*>(nul) - start) : m_size - m_position;
        std::string text(reinterpret_cast<const char*>(start), static_cast<std::size_t>(length));
        out->SetString(text.c_str());
        m_position += length + 1;
        return BUFFER_OK;
    }
    // 3. Fixed-size values.
    const int n = Buffer_TypeSize(type);
    if (n == 0) return BUFFER_BAD;
    std::uint8_t bytes[8];
    if (m_kind == buffer_wrap && m_size > 0) {
        for (int i = 0; i < n; ++i) bytes[i] = m_pData[(m_position + i) % m_size];
        m_position += n;
        WrapForward();
    } else {
        if (m_position + n > m_size) {
            out->InitNumber(-3);
            m_overrun = true;
            return BUFFER_BAD;
        }
        std::memcpy(bytes, m_pData + m_position, static_cast<std::size_t>(n));
        m_position += n;
    }
    Decode(type, bytes, out);
    return BUFFER_OK;
}

int IBuffer::Seek(int mode, int offset) {
    if (offset < 0 && mode != 1) offset = 0;
    switch (mode) {
        case 0:
            m_position = offset;
            m_wrapBase = 0;
            break;
        case 1: {
            std::int64_t p = static_cast<std::int64_t>(m_position) + offset;
            if (m_kind == buffer_wrap && m_size > 0) {
                while (p >= m_size) {
                    p -= m_size;
                    m_wrapBase = (m_wrapBase + m_size) % m_alignment;
                }
                while (p < 0) {
                    p += m_size;
                    m_wrapBase = (m_alignment + m_wrapBase - m_size % m_alignment) % m_alignment;
                }
            } else if (p < 0) {
                p = 0;
            }
            m_position = static_cast<int>(std::min<std::int64_t>(p, INT_MAX));
            break;
        }
        case 2:
            m_position = m_size - std::min(m_size, offset);
            m_wrapBase = 0;
            break;
        default:
            break;
    }
    return m_position;
}

void IBuffer::Peek(int offset, int type, RValue* out) {
    if (offset < 0) return;
    const bool wraps = m_kind == buffer_wrap && m_size > 0;
    if (wraps)
        offset %= m_size;
    else if (static_cast<std::int64_t>(offset) + Buffer_TypeSize(type) > m_size)
        return;
    if (type == buffer_string || type == buffer_text) {
        const auto* start = m_pData + offset;
        const void* nul = std::memchr(start, 0, static_cast<std::size_t>(m_size - offset));
        const std::size_t length = nul ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - start)
                                       : static_cast<std::size_t>(m_size - offset);
        std::string text(reinterpret_cast<const char*>(start), length);
        out->Release();
        out->InitUndefined();
        out->SetString(text.c_str());
        return;
    }
    const int n = Buffer_TypeSize(type);
    if (n == 0) {
        out->Release();
        out->InitNumber(0);
        return;
    }
    std::uint8_t bytes[8];
    for (int i = 0; i < n; ++i) bytes[i] = m_pData[wraps ? (offset + i) % m_size : offset + i];
    Decode(type, bytes, out);
}

void IBuffer::Poke(int offset, int type, const RValue& value) {
    if (offset < 0 || type < 1 || type > 13) return;
    std::uint8_t small[8];
    const std::uint8_t* bytes = nullptr;
    const int n = TypeBytes(type, value, small, &bytes, nullptr);
    if (n < 0) return;
    if (m_kind == buffer_wrap && m_size > 0) {
        offset %= m_size;
        for (int i = 0; i < n; ++i) m_pData[(offset + i) % m_size] = bytes[i];
        RaiseUsed(static_cast<std::int64_t>(offset) + n);
        return;
    }
    if (static_cast<std::int64_t>(offset) + n > m_size) return;
    if (n > 0) std::memcpy(m_pData + offset, bytes, static_cast<std::size_t>(n));
    RaiseUsed(static_cast<std::int64_t>(offset) + n);
}

int IBuffer::WriteRaw(int type, const void* memory, int count) {
    if (type != buffer_u8) return BUFFER_FAST_TYPE;
    if (count <= 0) return BUFFER_OK;
    const std::int64_t end = static_cast<std::int64_t>(m_position) + count;
    if (end > m_size) {
        if (m_kind != buffer_grow || end > INT_MAX) return BUFFER_NO_ROOM;
        Resize(static_cast<int>(std::max<std::int64_t>(2 * static_cast<std::int64_t>(m_size), end)));
        if (end > m_size) return BUFFER_NO_ROOM;
    }
    std::memcpy(m_pData + m_position, memory, static_cast<std::size_t>(count));
    m_position += count;
    RaiseUsed(m_position);
    return BUFFER_OK;
}

// ---------------------------------------------------------------------------------------------
// Raw bytes

int IBuffer::ReadBytes(void* dest, int elementSize, int count) {
    const std::int64_t want = static_cast<std::int64_t>(elementSize) * count;
    if (want <= 0 || want > INT_MAX) return 0;
    int n = static_cast<int>(want);
    auto* out = static_cast<std::uint8_t*>(dest);
    if (m_kind == buffer_wrap && m_size > 0) {
        if (m_position < 0) m_position = static_cast<int>(Buffer_Mod(m_position, m_size));
        WrapForward();
        for (int i = 0; i < n; ++i) out[i] = m_pData[(static_cast<std::int64_t>(m_position) + i) % m_size];
        m_position = static_cast<int>((static_cast<std::int64_t>(m_position) + n) % m_size);
        return n;
    }
    if (m_position < 0 || m_position >= m_size) return 0;
    n = std::min(n, m_size - m_position);
    std::memcpy(out, m_pData + m_position, static_cast<std::size_t>(n));
    m_position += n;
    return n;
}

int IBuffer::WriteBytes(const void* source, int elementSize, int count) {
    const std::int64_t want = static_cast<std::int64_t>(elementSize) * count;
    if (want <= 0 || want > INT_MAX || m_position < 0) return 0;
    int n = static_cast<int>(want);
    const auto* in = static_cast<const std::uint8_t*>(source);
    const std::int64_t end = static_cast<std::int64_t>(m_position) + n;
    if (m_kind == buffer_grow) {
        if (end > INT_MAX) return 0;
        if (end > m_size) Resize(static_cast<int>(end));
        if (end > m_size) return 0;
    } else if (m_kind == buffer_wrap && m_size > 0) {
        WrapForward();
        for (int i = 0; i < n; ++i) m_pData[(static_cast<std::int64_t>(m_position) + i) % m_size] = in[i];
        RaiseUsed(static_cast<std::int64_t>(m_position) + n);
        m_position = static_cast<int>((static_cast<std::int64_t>(m_position) + n) % m_size);
        return n;
    } else {
        if (m_position >= m_size) return 0;
        n = std::min(n, m_size - m_position);
    }
    std::memcpy(m_pData + m_position, in, static_cast<std::size_t>(n));
    m_position += n;
    RaiseUsed(m_position);
    return n;
}

char* IBuffer::ReadString() {
    if (Read(buffer_string, &m_scratch) != BUFFER_OK || m_scratch.Kind() != VALUE_STRING) return nullptr;
    const char* text = m_scratch.GetStringOrEmpty();
    const std::size_t n = std::strlen(text);
    auto* copy = static_cast<char*>(QF_ALLOC_RAW(n + 1));
    if (copy) std::memcpy(copy, text, n + 1);
    return copy;
}

int IBuffer::WriteString(const char* text) {
    RValue value;
    value.InitUndefined();
    value.SetString(text ? text : "\x04");
    const int code = Write(buffer_string, value);
    value.Release();
    return code;
}

// ---------------------------------------------------------------------------------------------
// Ranges, files, digests

bool IBuffer::UsedRange(int& offset, int& size) const {
    if (m_usedSize <= 0) {
        offset = size = 0;
        return false;
    }
    offset = std::clamp(offset, 0, m_usedSize - 1);
    if (size < 0 || size > m_usedSize - offset) size = m_usedSize - offset;
    return size > 0;
}

bool IBuffer::Save(const char* name, int offset, int size) {
    UsedRange(offset, size);
    return LoadSave_WriteSaveFile(name, size > 0 ? m_pData + offset : nullptr, static_cast<std::size_t>(size));
}

bool IBuffer::Load(const char* name, int sourceOffset, int size, int destOffset) {
    // 1. Addresses are not files.
    if (!name || !std::strncmp(name, "http://", 7) || !std::strncmp(name, "https://", 8)) return false;
    // 2. Save area first, then the bundle.
    std::size_t length = 0;
    void* file = nullptr;
    if (LoadSave_SaveFileExists(name))
        file = LoadSave_ReadSaveFile(name, &length);
    else if (LoadSave_BundleFileExists(name))
        file = LoadSave_ReadBundleFile(name, &length);
    if (!file) return false;
    // 3.-5. Ranges clipped and copied by kind.
    const std::int64_t L = static_cast<std::int64_t>(std::min<std::size_t>(length, INT_MAX));
    if (sourceOffset < 0) sourceOffset = 0;
    if (L > 0 && sourceOffset < L) {
        std::int64_t count = size < 0 ? L : size;
        count = std::min<std::int64_t>(count, L - sourceOffset);
        if (destOffset < 0) destOffset = 0;
        const auto* src = static_cast<const std::uint8_t*>(file) + sourceOffset;
        if (m_kind == buffer_grow) {
            if (destOffset + count > m_size && destOffset + count <= INT_MAX)
                Resize(static_cast<int>(destOffset + count));
            count = std::min<std::int64_t>(count, std::max(0, m_size - destOffset));
            if (count > 0) std::memcpy(m_pData + destOffset, src, static_cast<std::size_t>(count));
            RaiseUsed(destOffset + count);
        } else if (m_size > 0 && m_kind == buffer_wrap) {
            std::int64_t d = Buffer_Mod(destOffset, m_size);
            for (std::int64_t i = 0; i < count; ++i) m_pData[(d + i) % m_size] = src[i];
            RaiseUsed(d + count);
        } else if (m_size > 0 && destOffset < m_size) {
            count = std::min<std::int64_t>(count, m_size - destOffset);
            std::memcpy(m_pData + destOffset, src, static_cast<std::size_t>(count));
            RaiseUsed(destOffset + count);
        }
    }
    QF_FREE(file);
    return true;
}

void IBuffer::Base64Encode(RValue* out, int offset, int size) {
    UsedRange(offset, size);
    std::string text(static_cast<std::size_t>(size) * 4 / 3 + 4, '\0');
    if (size > 0) Base64_Encode(m_pData + offset, static_cast<std::size_t>(size), text.data());
    out->Release();
    out->InitUndefined();
    out->SetString(text.c_str());
}

bool IBuffer::Base64Decode(const char* text, int destOffset, int) {
    if (!text) return false;
    const std::size_t room = std::strlen(text) * 3 / 4 + 4;
    auto* bytes = static_cast<std::uint8_t*>(QF_ALLOC_RAW(room));
    if (!bytes) return false;
    const std::size_t n = Base64_Decode(text, bytes, room);
    if (n > 0)
        Buffer_CopyMemory(this, bytes, static_cast<int>(n), 0, -1, destOffset, m_kind == buffer_grow,
                          m_kind == buffer_wrap, false);
    QF_FREE(bytes);
    return n > 0;
}

template <class Fn> bool IBuffer::ForDigestRange(int offset, int size, Fn fn) {
    if (m_size <= 0) return false;
    if (size < 0) size = m_size;
    if (m_kind == buffer_wrap) {
        std::int64_t at = Buffer_Mod(offset, m_size);
        std::int64_t left = size;
        while (left > 0) {
            const std::int64_t piece = std::min<std::int64_t>(left, m_size - at);
            fn(m_pData + at, static_cast<std::uint32_t>(piece));
            left -= piece;
            at = 0;
        }
        return true;
    }
    offset = std::clamp(offset, 0, m_size - 1);
    size = std::min(size, m_size - offset);
    if (size > 0) fn(m_pData + offset, static_cast<std::uint32_t>(size));
    return true;
}

void IBuffer::MD5(RValue* out, int offset, int size) {
    MD5Context c;
    MD5_Init(&c);
    if (!ForDigestRange(offset, size, [&](const std::uint8_t* p, std::uint32_t n) { MD5_Update(&c, p, n); })) return;
    MD5_Final(&c);
    out->Release();
    out->InitUndefined();
    out->SetString(MD5_Text(c).c_str());
}

void IBuffer::SHA1(RValue* out, int offset, int size) {
    SHA1Context c;
    SHA1_Init(&c);
    if (!ForDigestRange(offset, size, [&](const std::uint8_t* p, std::uint32_t n) { SHA1_Update(&c, p, n); })) return;
    SHA1_Final(&c);
    out->Release();
    out->InitUndefined();
    out->SetString(SHA1_Text(c).c_str());
}

void IBuffer::CRC32(RValue* out, int offset, int size) {
    // The runner's CRC-32 has no final inversion; zlib's crc32 has it, so it is undone.
    std::uint32_t crc = 0;
    bool any = false;
    ForDigestRange(offset, size, [&](const std::uint8_t* p, std::uint32_t n) {
        crc = static_cast<std::uint32_t>(::crc32(crc, p, n));
        any = true;
    });
    out->Release();
    out->InitNumber(static_cast<double>(any ? crc ^ 0xFFFFFFFFu : 0xFFFFFFFFu));
}

void IBuffer::Resize(int newSize) {
    if (newSize < 0) return;
    void* raw = QF_ALLOC_RAW(static_cast<std::uint64_t>(newSize) + m_alignment);
    if (!raw) return;
    const auto address = reinterpret_cast<std::uintptr_t>(raw);
    auto* data = reinterpret_cast<std::uint8_t*>((address + m_alignment - 1) & ~std::uintptr_t(m_alignment - 1));
    const int keep = std::min(m_size, newSize);
    if (keep > 0) std::memcpy(data, m_pData, static_cast<std::size_t>(keep));
    if (newSize > keep) std::memset(data + keep, 0, static_cast<std::size_t>(newSize - keep));
    if (m_ownsMemory && m_pRaw) QF_FREE(m_pRaw);
    m_pRaw = raw;
    m_pData = data;
    m_allocated = newSize + m_alignment;
    m_ownsMemory = true;
    m_size = newSize;
    if (m_position >= newSize) {
        m_position = 0;
        m_wrapBase = 0;
    }
    m_usedSize = std::min(std::max(m_usedSize, m_position), newSize);
}

void IBuffer::Copy(int sourceOffset, int size, IBuffer* dest, int destOffset, bool checkUsed) {
    if (!dest) return;
    if (checkUsed && std::min(size, m_usedSize - std::min(sourceOffset, m_usedSize)) == 0) return;
    Buffer_CopyMemory(dest, m_pData, m_size, sourceOffset, size, destOffset, dest->m_kind == buffer_grow,
                      dest->m_kind == buffer_wrap, m_kind == buffer_wrap);
}

void IBuffer::Fill(int offset, int size, int type, const RValue& value, int, bool) {
    if (m_size <= 0 || type < 1 || type > 13) return;
    std::uint8_t small[8];
    const std::uint8_t* bytes = nullptr;
    const int n = TypeBytes(type, value, small, &bytes, nullptr);
    if (n <= 0) return;
    std::string held(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(n));
    const bool wraps = m_kind == buffer_wrap;
    if (size < 0) size = m_size;
    if (wraps) {
        offset = static_cast<int>(Buffer_Mod(offset, m_size));
    } else {
        if (offset < 0 || offset >= m_size) return;
        size = std::min(size, m_size - offset);
    }
    std::int64_t at = offset;
    const std::int64_t end = static_cast<std::int64_t>(offset) + size;
    auto put = [&](std::int64_t where, std::uint8_t b) { m_pData[wraps ? where % m_size : where] = b; };
    while (end - at >= n) {
        if (at % m_alignment == 0) {
            for (int i = 0; i < n; ++i) put(at + i, static_cast<std::uint8_t>(held[static_cast<std::size_t>(i)]));
            at += n;
        } else {
            std::int64_t next = (at / m_alignment + 1) * m_alignment;
            if (next > end) next = end;
            for (; at < next; ++at) put(at, 0);
        }
    }
    RaiseUsed(wraps && at > m_size ? m_size : at);
}

void IBuffer::GetSurface(int surface) {
    int w = 0, h = 0, b = 0;
    if (!g_BufferSurfaceHooks.describe || !g_BufferSurfaceHooks.describe(surface, false, &w, &h, &b)) return;
    void* pixels = g_BufferSurfaceHooks.readPixels ? g_BufferSurfaceHooks.readPixels(surface, false) : nullptr;
    if (!pixels) return;
    for (int row = 0; row < h; ++row) WriteRaw(buffer_u8, static_cast<std::uint8_t*>(pixels) + row * w * b, w * b);
    QF_FREE(pixels);
}

bool IBuffer::GetSurfaceDepth(int surface) {
    int w = 0, h = 0, b = 0;
    if (!g_BufferSurfaceHooks.describe || !g_BufferSurfaceHooks.describe(surface, true, &w, &h, &b)) return false;
    void* pixels = g_BufferSurfaceHooks.readPixels ? g_BufferSurfaceHooks.readPixels(surface, true) : nullptr;
    if (!pixels) return false;
    for (int row = 0; row < h; ++row) WriteRaw(buffer_u8, static_cast<std::uint8_t*>(pixels) + row * w * b, w * b);
    QF_FREE(pixels);
    return true;
}

namespace {
// Uploads the bytes from the offset into the surface's colour or depth texture when they are all there.
bool Buffer_UploadSurface(const IBuffer& buffer, int surface, int offset, bool depth) {
    int w = 0, h = 0, b = 0;
    if (!g_BufferSurfaceHooks.describe || !g_BufferSurfaceHooks.describe(surface, depth, &w, &h, &b)) return false;
    if (offset < 0 || static_cast<std::int64_t>(offset) + std::int64_t(w) * h * b > buffer.Size()) return false;
    return g_BufferSurfaceHooks.upload && g_BufferSurfaceHooks.upload(surface, depth, buffer.Data() + offset);
}
} // namespace

void IBuffer::SetSurface(int surface, int offset) {
    Buffer_UploadSurface(*this, surface, offset, false);
}

bool IBuffer::SetSurfaceDepth(int surface, int offset) {
    return Buffer_UploadSurface(*this, surface, offset, true);
}

void* IBuffer::Compress(int offset, int size, int* outSize) {
    if (outSize) *outSize = 0;
    if (!UsedRange(offset, size)) return nullptr;
    uLongf length = compressBound(static_cast<uLong>(size));
    auto* out = static_cast<Bytef*>(QF_ALLOC_RAW(length));
    if (!out) return nullptr;
    if (::compress(out, &length, m_pData + offset, static_cast<uLong>(size)) != Z_OK) {
        QF_FREE(out);
        return nullptr;
    }
    void* shrunk = QF_REALLOC(out, length);
    if (outSize) *outSize = static_cast<int>(length);
    return shrunk ? shrunk : out;
}

namespace {
constexpr std::int64_t kDecompressLimitMax = 0x7FFFFFFE;
std::int64_t s_decompressLimit = std::int64_t{256} << 20;
} // namespace

std::int64_t Buffer_DecompressLimit() {
    return s_decompressLimit;
}

void Buffer_SetDecompressLimit(std::int64_t bytes) {
    s_decompressLimit = std::clamp<std::int64_t>(bytes, 0, kDecompressLimitMax);
}

void* IBuffer::Decompress(int* outSize) {
    if (outSize) *outSize = 0;
    z_stream s{};
    int rc = inflateInit(&s);
    if (rc != Z_OK) {
        g_DebugConsole->Output("inflateInit failed with error:%d\n", rc);
        return nullptr;
    }
    // The output doubles as it fills (linear time however far the stream inflates), up to one byte
    // past the limit, which tells a stream that is over it.
    const std::size_t ceiling = static_cast<std::size_t>(s_decompressLimit) + 1;
    std::size_t capacity =
        std::min(ceiling, std::max<std::size_t>(8192, 2 * static_cast<std::size_t>(std::max(m_usedSize, 0))));
    auto* out = static_cast<Bytef*>(QF_ALLOC_RAW(capacity));
    s.next_in = m_pData;
    s.avail_in = static_cast<uInt>(std::max(m_usedSize, 0));
    while (out) {
        s.next_out = out + s.total_out;
        s.avail_out = static_cast<uInt>(capacity - s.total_out);
        rc = inflate(&s, Z_NO_FLUSH);
        if (s.total_out >= ceiling) {
            g_DebugConsole->Output("inflate failed: the output is over the limit of %lld bytes\n",
                                   static_cast<long long>(s_decompressLimit));
            QF_FREE(out);
            inflateEnd(&s);
            return nullptr;
        }
        if (rc == Z_STREAM_END) break;
        // Input that ends before the stream does makes the next call find nothing to do (Z_BUF_ERROR).
        if (rc != Z_OK) {
            g_DebugConsole->Output("inflate failed with error:%d %s\n", rc, s.msg ? s.msg : "");
            QF_FREE(out);
            inflateEnd(&s);
            return nullptr;
        }
        // Full, and below the ceiling (it would have been over the limit otherwise).
        if (s.avail_out == 0) {
            capacity = std::min(ceiling, capacity * 2);
            auto* grown = static_cast<Bytef*>(QF_REALLOC(out, capacity));
            if (!grown) QF_FREE(out); // refused (reported): nothing is inflated
            out = grown;
        }
    }
    inflateEnd(&s);
    if (outSize) *outSize = static_cast<int>(s.total_out);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Fast buffers: bytes only, no alignment, no wrap.

int Buffer_Fast::Write(int type, const RValue& value) {
    if (type != buffer_u8) return BUFFER_FAST_TYPE;
    if (m_position < 0 || m_position >= m_size) return BUFFER_NO_ROOM;
    RValue arg = value;
    m_pData[m_position++] = static_cast<std::uint8_t>(Arg_GetInt32(&arg, 0));
    if (m_position > m_usedSize) m_usedSize = m_position;
    return BUFFER_OK;
}

int Buffer_Fast::Read(int type, RValue* out) {
    if (type != buffer_u8) return BUFFER_FAST_TYPE;
    if (m_position < 0 || m_position >= m_size) return BUFFER_NO_ROOM;
    out->Release();
    out->InitNumber(m_pData[m_position++]);
    return BUFFER_OK;
}

void Buffer_Fast::Peek(int offset, int type, RValue* out) {
    out->Release();
    out->InitNumber(type == buffer_u8 && offset >= 0 && offset < m_size ? m_pData[offset] : 0);
}

void Buffer_Fast::Poke(int offset, int type, const RValue& value) {
    if (type != buffer_u8 || offset < 0 || offset >= m_size) return;
    RValue arg = value;
    m_pData[offset] = static_cast<std::uint8_t>(Arg_GetInt32(&arg, 0));
    if (offset + 1 > m_usedSize) m_usedSize = offset + 1;
}

// ---------------------------------------------------------------------------------------------
// Copies between memory and buffers

int Buffer_CopyMemory(IBuffer* dest, const void* source, int sourceLength, int sourceOffset, int size, int destOffset,
                      bool growAllowed, bool destWraps, bool sourceWraps) {
    // 1. Nothing to copy from.
    if (!dest || !source || sourceLength <= 0 || sourceOffset >= sourceLength) return -1;
    // 2. The count.
    std::int64_t count = size < 0 ? sourceLength : size;
    // 3. The source range.
    bool wrapSource = false;
    if (sourceWraps) {
        sourceOffset = static_cast<int>(Buffer_Mod(sourceOffset, sourceLength));
        wrapSource = sourceOffset + count > sourceLength;
    } else {
        sourceOffset = std::clamp(sourceOffset, 0, sourceLength - 1);
        count = std::min<std::int64_t>(count, sourceLength - sourceOffset);
    }
    // 4. The destination: grow, wrap or clip.
    bool wrapDest = false;
    if (growAllowed && dest->Kind() == buffer_grow) {
        if (destOffset < 0) destOffset = 0;
        if (destOffset + count > dest->Size()) {
            if (destOffset + count > INT_MAX) return -1;
            dest->Resize(static_cast<int>(destOffset + count));
            if (dest->Size() < destOffset + count) return -1;
        }
    } else {
        if (dest->Size() <= 0) return -1;
        if (destWraps) {
            destOffset = static_cast<int>(Buffer_Mod(destOffset, dest->Size()));
            wrapDest = destOffset + count > dest->Size();
        } else {
            if (destOffset < 0) destOffset = 0;
            if (destOffset >= dest->Size()) return -1;
            count = std::min<std::int64_t>(count, dest->Size() - destOffset);
        }
    }
    // 5. The copy, in pieces when a ring wraps.
    const auto* src = static_cast<const std::uint8_t*>(source);
    std::uint8_t* out = dest->Data();
    if (!wrapSource && !wrapDest) {
        if (count > 0) std::memmove(out + destOffset, src + sourceOffset, static_cast<std::size_t>(count));
        const int end = static_cast<int>(destOffset + count);
        if (end > dest->UsedSize()) dest->SetUsedSize(end);
        return end;
    }
    std::int64_t s = sourceOffset, d = destOffset, left = count;
    while (left > 0) {
        const std::int64_t piece =
            std::min({left, static_cast<std::int64_t>(dest->Size()) - d, static_cast<std::int64_t>(sourceLength) - s});
        std::memmove(out + d, src + s, static_cast<std::size_t>(piece));
        left -= piece;
        d += piece;
        s += piece;
        if (d > dest->UsedSize()) dest->SetUsedSize(static_cast<int>(d));
        if (d >= dest->Size()) d = 0;
        if (s >= sourceLength) s = 0;
    }
    return static_cast<int>(d);
}

int Surface_CopyFromBuffer(void* dest, int destLength, const void* source, int sourceLength, int sourceOffset, int size,
                           int destOffset, bool destWraps, bool sourceWraps) {
    if (!dest || !source || sourceLength <= 0 || destLength <= 0 || sourceOffset >= sourceLength) return -1;
    std::int64_t count = size < 0 ? sourceLength : size;
    if (sourceWraps)
        sourceOffset = static_cast<int>(Buffer_Mod(sourceOffset, sourceLength));
    else {
        sourceOffset = std::clamp(sourceOffset, 0, sourceLength - 1);
        count = std::min<std::int64_t>(count, sourceLength - sourceOffset);
    }
    if (destWraps)
        destOffset = static_cast<int>(Buffer_Mod(destOffset, destLength));
    else {
        if (destOffset < 0) destOffset = 0;
        if (destOffset >= destLength) return -1;
        count = std::min<std::int64_t>(count, destLength - destOffset);
    }
    auto* out = static_cast<std::uint8_t*>(dest);
    const auto* src = static_cast<const std::uint8_t*>(source);
    std::int64_t s = sourceOffset, d = destOffset, left = count;
    while (left > 0) {
        const std::int64_t piece =
            std::min({left, static_cast<std::int64_t>(destLength) - d, static_cast<std::int64_t>(sourceLength) - s});
        std::memmove(out + d, src + s, static_cast<std::size_t>(piece));
        left -= piece, d += piece, s += piece;
        if (d >= destLength) d = 0;
        if (s >= sourceLength) s = 0;
    }
    return static_cast<int>(d);
}
