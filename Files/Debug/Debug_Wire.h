// The byte forms of the debugger's protocol: a reply writer (little-endian fields, strings as
// u32 length + 1, the text and its zero byte, counts patched once known) and a bounded reader of
// requests that never reads past its block: a short read yields zeros and marks the reader failed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

constexpr std::uint32_t kDebugMagic = 0xBE11C0DEu;

class DbgWriter {
public:
    std::vector<std::uint8_t> bytes;

    void U8(std::uint8_t v) { bytes.push_back(v); }
    void U16(std::uint16_t v) { Raw(&v, 2); }
    void U32(std::uint32_t v) { Raw(&v, 4); }
    void S32(std::int32_t v) { Raw(&v, 4); }
    void F32(float v) { Raw(&v, 4); }
    void F64(double v) { Raw(&v, 8); }
    void U64(std::uint64_t v) { Raw(&v, 8); }
    // u32 length + 1, the text, a zero byte; "<null>" for no text.
    void String(const char* text) {
        if (!text) text = "<null>";
        const std::size_t n = std::strlen(text);
        U32(std::uint32_t(n + 1));
        Raw(text, n + 1);
    }
    void Raw(const void* p, std::size_t n) {
        const auto* b = static_cast<const std::uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
    }
    std::size_t Size() const { return bytes.size(); }
    // A u32 whose value is written later.
    std::size_t Placeholder() {
        U32(0);
        return bytes.size() - 4;
    }
    void Patch(std::size_t at, std::uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); }
    // Magic, size 0 (patched by Finish) and, unless negative, the command word.
    void Header(std::int64_t command) {
        U32(kDebugMagic);
        U32(0);
        if (command >= 0) U32(std::uint32_t(command));
    }
    void Finish() { Patch(4, std::uint32_t(bytes.size())); }
};

class DbgReader {
public:
    DbgReader(const std::uint8_t* data, std::size_t length) : m_data(data), m_length(data ? length : 0) {}

    std::uint8_t U8() { return Take<std::uint8_t>(); }
    std::uint32_t U32() { return Take<std::uint32_t>(); }
    std::int32_t S32() { return Take<std::int32_t>(); }
    std::uint64_t U64() { return Take<std::uint64_t>(); }
    double F64() { return Take<double>(); }
    // u32 n, then n bytes taken as the text (up to its first zero byte).
    std::string String() {
        const std::uint32_t n = U32();
        if (!Has(n)) {
            m_failed = true;
            m_at = m_length;
            return std::string();
        }
        const char* p = reinterpret_cast<const char*>(m_data + m_at);
        m_at += n;
        return std::string(p, strnlen(p, n));
    }
    // n bytes in place, or null (reader failed) when the block is shorter.
    const std::uint8_t* Bytes(std::uint32_t n) {
        if (!Has(n)) {
            m_failed = true;
            m_at = m_length;
            return nullptr;
        }
        const std::uint8_t* p = m_data + m_at;
        m_at += n;
        return p;
    }
    bool Has(std::uint64_t n) const { return n <= m_length - m_at; }
    void Skip(std::size_t n) { Bytes(std::uint32_t(n > 0xFFFFFFFFu ? 0xFFFFFFFFu : n)); }
    bool Failed() const { return m_failed; }
    std::size_t Left() const { return m_length - m_at; }
    std::size_t Position() const { return m_at; }

private:
    template <typename T> T Take() {
        T v{};
        if (!Has(sizeof(T))) {
            m_failed = true;
            m_at = m_length;
            return v;
        }
        std::memcpy(&v, m_data + m_at, sizeof(T));
        m_at += sizeof(T);
        return v;
    }
    const std::uint8_t* m_data;
    std::size_t m_length;
    std::size_t m_at = 0;
    bool m_failed = false;
};
