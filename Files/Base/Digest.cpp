/*
 * Computes MD5 and SHA-1 over data that may arrive in pieces of any size. A context goes through
 * its init, any number of updates and its final step; bytes that do not fill a 64-byte block wait
 * in the context, and each full block is folded into the chaining state. MD5 reads and writes
 * words low byte first and leaves its result in a separate digest array, while SHA-1 works high
 * byte first and leaves it in the state words. The text functions only format what is there, so
 * they belong after the final step.
 */
#include "Files/Base/Digest.h"

#include <cstdio>
#include <cstring>

namespace {
// A single 1 bit followed by zeros. 64 bytes are enough, because the longest padding, needed when
// the index is 56, is 120 - 56 = 64.
const std::uint8_t kMd5Padding[64] = {0x80};

// n must lie between 1 and 31: with 0 the right shift would be by 32, which is undefined for a
// 32-bit value.
inline std::uint32_t Rotl(std::uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

// Built byte by byte, so neither the host's byte order nor the alignment matters: 01 02 03 04
// gives 0x04030201.
void Md5_ReadWords(const std::uint8_t* bytes, std::uint32_t words[16]) {
    for (int i = 0; i < 16; ++i)
        words[i] = std::uint32_t(bytes[4 * i]) | std::uint32_t(bytes[4 * i + 1]) << 8 |
                   std::uint32_t(bytes[4 * i + 2]) << 16 | std::uint32_t(bytes[4 * i + 3]) << 24;
}
} // namespace

// The buffer needs no clearing: a zero bit count makes filling start at index 0, and a block is
// compressed only once all 64 bytes are written.
void MD5_Init(MD5Context* c) {
    c->bits[0] = c->bits[1] = 0;
    c->state[0] = 0x67452301u;
    c->state[1] = 0xefcdab89u;
    c->state[2] = 0x98badcfeu;
    c->state[3] = 0x10325476u;
}

void MD5_Update(MD5Context* c, const void* bytes, std::uint32_t count) {
    // 1. Buffer index before counting the new bytes.
    std::uint32_t index = (c->bits[0] >> 3) & 0x3F;
    // 2. Bit count with carry.
    const std::uint32_t before = c->bits[0];
    // count << 3 drops the top three bits of count, which count >> 29 adds to the high word below.
    // A sum smaller than the old value means the low word wrapped: 0xFFFFFFF8 plus one byte (8
    // bits) gives 0 and carries 1.
    c->bits[0] += count << 3;
    if (c->bits[0] < before) ++c->bits[1];
    c->bits[1] += count >> 29;
    // 3. Whole blocks are compressed as they fill.
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    for (std::uint32_t i = 0; i < count; ++i) {
        c->buffer[index++] = p[i];
        if (index == 64) {
            std::uint32_t words[16];
            Md5_ReadWords(c->buffer, words);
            MD5_Transform(c->state, words);
            index = 0;
        }
    }
}

// There is no finished flag here, so a second call would hash the padding as if it were data.
void MD5_Final(MD5Context* c) {
    // The length is saved before padding, because MD5_Update counts the padding bytes too.
    const std::uint32_t low = c->bits[0], high = c->bits[1];
    const std::uint32_t index = (low >> 3) & 0x3F;
    // Fills up to byte 56 of a block: index 3 takes 53 bytes; index 60 takes 60, of which 4
    // complete this block and 56 go into the next.
    MD5_Update(c, kMd5Padding, index < 56 ? 56 - index : 120 - index);
    std::uint32_t words[16];
    Md5_ReadWords(c->buffer, words);
    // The buffer's last 8 bytes are left over from earlier data; the message length takes their
    // place, low word first.
    words[14] = low;
    words[15] = high;
    MD5_Transform(c->state, words);
    for (int i = 0; i < 4; ++i)
        for (int b = 0; b < 4; ++b) c->digest[4 * i + b] = std::uint8_t(c->state[i] >> (8 * b));
}

// Four rounds of 16 steps, each with its own mixing function and its own order of reading the
// block's words. The & 15 wraps the word index: in the second round, steps 16, 17 and 18 read
// words 1, 6 and 11.
void MD5_Transform(std::uint32_t s[4], const std::uint32_t x[16]) {
    static const std::uint32_t k[64] = {
        0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
        0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
        0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
        0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
        0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
        0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
        0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
        0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
    static const int r[64] = {7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 5,  9,  14, 20, 5,  9,
                              14, 20, 5,  9,  14, 20, 5,  9,  14, 20, 4,  11, 16, 23, 4,  11, 16, 23, 4,  11, 16, 23,
                              4,  11, 16, 23, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21};
    std::uint32_t a = s[0], b = s[1], c = s[2], d = s[3];
    for (int i = 0; i < 64; ++i) {
        std::uint32_t f;
        int g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            g = (5 * i + 1) & 15;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) & 15;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) & 15;
        }
        const std::uint32_t t = d;
        d = c;
        c = b;
        b = b + Rotl(a + f + k[i] + x[g], r[i]);
        a = t;
    }
    // The block's result is added to the old state, not stored over it, which chains each block to
    // those before.
    s[0] += a, s[1] += b, s[2] += c, s[3] += d;
}

void SHA1_Init(SHA1Context* c) {
    c->state[0] = 0x67452301u;
    c->state[1] = 0xEFCDAB89u;
    c->state[2] = 0x98BADCFEu;
    c->state[3] = 0x10325476u;
    c->state[4] = 0xC3D2E1F0u;
    c->length[0] = c->length[1] = 0;
    c->index = 0;
    c->computed = c->corrupted = 0;
}

void SHA1_Update(SHA1Context* c, const void* bytes, std::size_t count) {
    // 1. Nothing to feed.
    if (count == 0) return;
    // 2. Data after the digest, or a length overflow, corrupts the context.
    if (c->computed || c->corrupted) {
        c->corrupted = 1;
        return;
    }
    // 3. Bytes into the block, length counted, full blocks compressed.
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    for (std::size_t i = 0; i < count && !c->corrupted; ++i) {
        c->block[c->index++] = p[i];
        c->length[0] += 8;
        // The high word is touched only when the low one wraps to 0; if it wraps as well, the
        // 64-bit length is exhausted and the loop stops.
        if (c->length[0] == 0 && ++c->length[1] == 0) c->corrupted = 1;
        if (c->index == 64) SHA1_ProcessBlock(c);
    }
}

int SHA1_Final(SHA1Context* c) {
    // 1. A corrupted or finished context.
    if (c->corrupted) return 0;
    // A repeated call succeeds without padding again, so the state words keep the digest.
    if (c->computed) return 1;
    // 2. Padding.
    const bool room = c->index < 56;
    // room was tested before this byte goes in. At index 55 the marker ends at 56 and the length
    // still fits; at index 56 the block is zero-filled and compressed, and the length goes into
    // another one.
    c->block[c->index++] = 0x80;
    if (room) {
        while (c->index < 56) c->block[c->index++] = 0;
    } else {
        while (c->index < 64) c->block[c->index++] = 0;
        // This also resets index to 0, which the next loop relies on to write 56 zeros.
        SHA1_ProcessBlock(c);
        while (c->index < 56) c->block[c->index++] = 0;
    }
    // 3. Length, high word first, big-endian.
    for (int i = 0; i < 4; ++i) c->block[56 + i] = std::uint8_t(c->length[1] >> (24 - 8 * i));
    for (int i = 0; i < 4; ++i) c->block[60 + i] = std::uint8_t(c->length[0] >> (24 - 8 * i));
    SHA1_ProcessBlock(c);
    c->computed = 1;
    return 1;
}

void SHA1_ProcessBlock(SHA1Context* c) {
    static const std::uint32_t k[4] = {0x5A827999u, 0x6ED9EBA1u, 0x8F1BBCDCu, 0xCA62C1D6u};
    std::uint32_t w[80];
    for (int t = 0; t < 16; ++t)
        w[t] = std::uint32_t(c->block[4 * t]) << 24 | std::uint32_t(c->block[4 * t + 1]) << 16 |
               std::uint32_t(c->block[4 * t + 2]) << 8 | std::uint32_t(c->block[4 * t + 3]);
    // The rotation by 1 sets SHA-1's message schedule apart from that of its predecessor, SHA-0.
    for (int t = 16; t < 80; ++t) w[t] = Rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    std::uint32_t a = c->state[0], b = c->state[1], cc = c->state[2], d = c->state[3], e = c->state[4];
    for (int t = 0; t < 80; ++t) {
        std::uint32_t f;
        if (t < 20)
            f = (b & cc) | (~b & d);
        else if (t < 40 || t >= 60)
            f = b ^ cc ^ d;
        else
            f = (b & cc) | (b & d) | (cc & d);
        // One constant serves 20 steps: t = 39 uses k[1], t = 40 uses k[2].
        const std::uint32_t temp = Rotl(a, 5) + f + e + w[t] + k[t / 20];
        e = d;
        d = cc;
        cc = Rotl(b, 30);
        b = a;
        a = temp;
    }
    c->state[0] += a, c->state[1] += b, c->state[2] += cc, c->state[3] += d, c->state[4] += e;
    c->index = 0;
}

std::string MD5_Text(const MD5Context& c) {
    char text[33];
    // Each call writes two digits and a terminator that the next call overwrites; the last
    // terminator lands in text[32], hence 33 bytes.
    for (int i = 0; i < 16; ++i) std::snprintf(text + 2 * i, 3, "%02x", c.digest[i]);
    return std::string(text, 32);
}

std::string SHA1_Text(const SHA1Context& c) {
    char text[41];
    for (int i = 0; i < 5; ++i) std::snprintf(text + 8 * i, 9, "%08x", c.state[i]);
    return std::string(text, 40);
}
