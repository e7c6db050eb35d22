/*
 * Converts text between encodings and computes checksums over plain memory, with no state except a
 * CRC table built on first use. The UTF-8 readers all go through one decoder that reports how many
 * bytes it used, and stepping, white-space tests, comparisons and the backward search are built on
 * it. The decoder reports zero bytes at the terminator, so stepping again from the end stays at
 * the end. The CRC entry points meet in one byte loop, while the base64 routines work in groups of
 * three bytes to four characters and never write past the size they are given.
 */
#include "Files/Support/Support_Text.h"

#include "Files/Code/Error.h"
#include "Platform/MemoryManager.h"

#include <atomic>
#include <cstring>
#include <cwctype>

namespace {
std::uint32_t s_crcTable[256];
std::atomic<bool> s_crcBuilt{false};

// Decodes one character of `bytes` lead-byte length; a NUL inside ends it early.
std::uint32_t DecodeAt(const char* text, int* consumed) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const unsigned char b = p[0];
    // The length comes from the lead byte alone. The bytes after it are tested only for zero, not
    // for being continuation bytes, so malformed text still yields some value.
    const int n = Utf8_CharBytes(b);
    if (n == 1) {
        *consumed = b ? 1 : 0;
        return b;
    }
    // This scan must come before the switch below, which reads up to p[3] and would otherwise run
    // past the end of a truncated text.
    for (int k = 1; k < n; ++k)
        if (p[k] == 0) {
            // A character cut short by the terminator: take what is there, stop at the NUL.
            *consumed = k;
            return 0xFFFD;
        }
    *consumed = n;
    switch (n) {
        case 2:
            return ((b & 0x1Fu) << 6) | (p[1] & 0x3Fu);
        case 3:
            // For E2 82 AC this is 2 << 12, 2 << 6 and 0x2C, together 0x20AC.
            return ((b & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
        default:
            return ((b & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
    }
}

int Base64_Index(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    // The padding character '=' lands here too, which is how the decoder and the size calculation
    // recognise the end of the data.
    return -1;
}
} // namespace

std::uint32_t Utf8_Decode(const char* text) {
    int n = 0;
    return DecodeAt(text, &n);
}

std::uint32_t Utf8_DecodeNext(const char*& text) {
    int n = 0;
    const std::uint32_t cp = DecodeAt(text, &n);
    text += n;
    return cp;
}

void Utf8_Encode(char*& cursor, std::uint32_t cp) {
    cursor += Utf8_EncodeToBuffer(cursor, cp);
}

// The caller must have room for four bytes; no terminator is written. The result is the number of
// bytes used, by which Utf8_Encode moves its cursor. For 0x20AC the bytes are E2 82 AC and the
// result is 3.
int Utf8_EncodeToBuffer(char* out, std::uint32_t cp) {
    auto* p = reinterpret_cast<unsigned char*>(out);
    if (cp < 0x80) {
        p[0] = static_cast<unsigned char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        p[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
        p[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        p[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
        p[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
        p[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        return 3;
    }
    p[0] = static_cast<unsigned char>(0xF0 | ((cp >> 18) & 0x07));
    p[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
    p[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
    p[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    return 4;
}

int Utf8_Length(const char* text) {
    if (!text) return 0;
    // The length first (the library's scan stays inside the text), then the continuation bytes
    // counted a word at a time.
    const std::size_t n = std::strlen(text);
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    std::size_t i = 0;
    std::size_t continuation = 0;
    // Shifting the word left by one puts each byte's bit 6 under its own bit 7, so the mask leaves
    // one set bit per continuation byte, whatever the byte order. C3 A9 has one such byte (A9), so
    // its length is 2 - 1 = 1.
    for (; i + 4 <= n; i += 4) {
        std::uint32_t w;
        std::memcpy(&w, p + i, 4);
        // A continuation byte has bit 7 set and bit 6 clear.
        continuation += static_cast<std::size_t>(__builtin_popcount(w & ~(w << 1) & 0x80808080u));
    }
    for (; i < n; ++i) continuation += (p[i] & 0xC0) == 0x80;
    return static_cast<int>(n - continuation);
}

bool Utf8_IsWhitespaceCode(std::uint32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || c == 0x180E ||
           (c >= 0x2000 && c <= 0x200D) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x2060 ||
           c == 0x3000 || c == 0xFEFF;
}

bool Utf8_IsWhitespace(const char* text) {
    return Utf8_IsWhitespaceCode(Utf8_Decode(text));
}

int Utf8_CompareNoCase(const char* a, const char* b) {
    for (;;) {
        const std::uint32_t ca = Utf8_DecodeNext(a);
        const std::uint32_t cb = Utf8_DecodeNext(b);
        const auto la = static_cast<std::uint32_t>(std::towlower(static_cast<wint_t>(ca & 0xFFFF)));
        const auto lb = static_cast<std::uint32_t>(std::towlower(static_cast<wint_t>(cb & 0xFFFF)));
        // Lower case only decides whether the walk goes on; the difference returned is that of the
        // unfolded code points. "Ab" against "aB" passes both letters and returns 0 at the
        // terminators.
        if (la != lb || ca == 0) return static_cast<int>(ca) - static_cast<int>(cb);
    }
}

int Utf8_CompareN(const char* a, const char* b, int n) {
    for (;;) {
        const std::uint32_t ca = Utf8_DecodeNext(a);
        const std::uint32_t cb = Utf8_DecodeNext(b);
        if (ca != cb || n <= 1) return static_cast<int>(ca) - static_cast<int>(cb);
        --n;
        if (ca == 0) return 0;
    }
}

const char* Utf8_FindLastOf(const char* text, char c1, char c2) {
    if (!text) return nullptr;
    const char* p = text + std::strlen(text);
    // A zero as either wanted character matches the terminator, so the end of the text is the
    // answer.
    if (c1 == 0 || c2 == 0) return p;
    while (p > text) {
        --p;
        while (p > text && (static_cast<unsigned char>(*p) & 0xC0) == 0x80) --p;
        const std::uint32_t cp = Utf8_Decode(p);
        // The decoded value is compared, not the raw byte, so a byte inside a longer character
        // cannot match.
        if (cp == static_cast<unsigned char>(c1) || cp == static_cast<unsigned char>(c2)) return p;
    }
    return nullptr;
}

// Orders by unit value and reads exactly count units unless a difference comes first; a zero unit
// does not stop it.
int Utf16_Compare(const std::uint16_t* a, const std::uint16_t* b, int count) {
    for (int i = 0; i < count; ++i)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
}

char* String_WideToNarrow(const std::uint16_t* text) {
    std::size_t n = 0;
    if (text)
        while (text[n]) ++n;
    // A null text leaves n at 0 and gives an allocated empty string, so a null result means only
    // that the allocation failed.
    auto* out = static_cast<char*>(QF_ALLOC(n + 1));
    if (!out) return nullptr; // refused (reported)
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char>(text[i] & 0xFF);
    out[n] = 0;
    return out;
}

void CRC32_InitTable() {
    if (s_crcBuilt.load(std::memory_order_acquire)) return;
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        s_crcTable[i] = c;
    }
    // The release store pairs with the acquire load above: a thread that sees true also sees the
    // finished table. Setting the flag before the loop would expose partly filled entries.
    s_crcBuilt.store(true, std::memory_order_release);
}

std::uint32_t CRC32_Bytes(const void* data, std::size_t size) {
    CRC32_InitTable();
    std::uint32_t crc = 0xFFFFFFFFu;
    const auto* p = static_cast<const std::uint8_t*>(data);
    // The low byte of the running value, mixed with the input byte, picks the table entry that
    // stands for eight single-bit steps.
    for (std::size_t i = 0; i < size; ++i) crc = s_crcTable[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

std::uint32_t CRC32_Buffer(const void* bytes, int length) {
    if (!bytes || length <= 0) return 0xFFFFFFFFu;
    return CRC32_Bytes(bytes, static_cast<std::size_t>(length));
}

std::uint32_t CRC32_String(const char* text) {
    if (!text) return 0xFFFFFFFFu;
    return CRC32_Bytes(text, std::strlen(text));
}

void Base64_Encode(const void* bytes, int length, char* out, int outSize) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    if (length < 0) length = 0;
    // Each started group of three bytes takes four characters: 4 bytes give (4 + 2) / 3 * 4 = 8,
    // and the buffer needs 9 with the terminator.
    const int encoded = (length + 2) / 3 * 4;
    if (outSize < encoded + 1) {
        Error_Report("base64_encode:: error too small a buffer passed in to base64_encode, encoded size %d, buffer "
                     "size %d\n",
                     encoded, outSize);
        if (outSize > 0) out[0] = 0;
        return;
    }
    const auto* p = static_cast<const unsigned char*>(bytes);
    int o = 0;
    int i = 0;
    for (; i + 3 <= length; i += 3) {
        const std::uint32_t v = (p[i] << 16) | (p[i + 1] << 8) | p[i + 2];
        out[o++] = alphabet[(v >> 18) & 63];
        out[o++] = alphabet[(v >> 12) & 63];
        out[o++] = alphabet[(v >> 6) & 63];
        out[o++] = alphabet[v & 63];
    }
    const int rest = length - i;
    if (rest > 0) {
        // One or two bytes are left, with the missing ones taken as zero. "Ma" gives the indices
        // 19, 22 and 4, hence "TWE" and one '='; a single byte gets two.
        const std::uint32_t v = (p[i] << 16) | (rest == 2 ? p[i + 1] << 8 : 0);
        out[o++] = alphabet[(v >> 18) & 63];
        out[o++] = alphabet[(v >> 12) & 63];
        out[o++] = rest == 2 ? alphabet[(v >> 6) & 63] : '=';
        out[o++] = '=';
    }
    out[o] = 0;
}

void Base64_Decode(const char* text, int outSize, void* out, bool terminate) {
    auto* dst = static_cast<unsigned char*>(out);
    int written = 0;
    // Room for the terminator is kept when one is asked for.
    const int limit = terminate ? outSize - 1 : outSize;
    auto put = [&](unsigned v) {
        // Bytes beyond the limit are dropped silently. The cast keeps the low eight bits, which
        // removes bits of the previous byte left over from the shifts in the callers.
        if (written < limit) dst[written++] = static_cast<unsigned char>(v);
    };
    int group[4];
    int n = 0;
    for (const auto* p = reinterpret_cast<const unsigned char*>(text); p && *p; ++p) {
        const int s = Base64_Index(*p);
        if (s < 0) break;
        group[n++] = s;
        if (n == 4) {
            put((group[0] << 2) | (group[1] >> 4));
            put((group[1] << 4) | (group[2] >> 2));
            put((group[2] << 6) | group[3]);
            n = 0;
        }
    }
    // An unfinished group of two characters holds one byte and one of three holds two; a lone
    // character holds too few bits for a byte. "TWE=" stops at '=' with n at 3 and gives "Ma".
    if (n >= 2) put((group[0] << 2) | (group[1] >> 4));
    if (n == 3) put((group[1] << 4) | (group[2] >> 2));
    if (terminate && outSize > 0) dst[written] = 0;
}

int Base64_DecodedSize(const char* text) {
    const int length = text ? static_cast<int>(std::strlen(text)) : 0;
    if (length == 0) return 0;
    // Full groups before the last count three bytes each. The last group is then examined from its
    // second character, each valid one adding a byte: for "TWE=" q is 4, size starts at 0, and 'W'
    // and 'E' make it 2. The terminator is not included.
    const int q = (length + 3) / 4 * 4;
    int size = (q - 4) / 4 * 3;
    for (int i = q - 3; i <= length; ++i) {
        if (i < 0 || i >= length) break;
        if (Base64_Index(static_cast<unsigned char>(text[i])) < 0) break;
        ++size;
    }
    return size;
}

