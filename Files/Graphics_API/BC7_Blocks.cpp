// BC7 blocks decoded on the CPU: the GL 3.3 core device is not sure to sample them, so pages in
// this format become RGBA8 pixels before they reach the device. A block is 128 bits, read from
// the least significant bit of byte 0 up; its mode is the number of zero bits before the first
// set bit (a block of eight zero bits first is reserved and decodes to transparent black).
#include "Files/Graphics_API/ImageCodecs.h"
#include "Platform/MemoryManager.h"

#include <cstring>
#include <utility>

namespace {

// Turns blocks of 4x4 texels into a tightly packed RGBA8 image. The image routine checks size and
// format, walks the blocks row by row, has each one decoded into a small texel buffer and copies
// out the texels that lie inside the image. A BC7 block is read strictly front to back through one
// bit reader: mode, partition, rotation, selector, endpoints, extra low bits, indices. The mode's
// table row gives each field's width, so reading a field out of order or with a wrong width shifts
// everything after it.
struct ModeInfo {
    int subsets, partitionBits, rotationBits, selectorBits, colourBits, alphaBits, endpointPBits, sharedPBits,
        indexBits, secondaryIndexBits;
};

// Indexed by mode; a width of 0 means the field is absent. Each row makes the block come to
// exactly 128 bits, which is what keeps the reader inside its 16 bytes. Mode 6, for example: 7
// mode bits, 42 colour, 14 alpha, 2 endpoint low bits and 16 * 4 - 1 = 63 index bits.
constexpr ModeInfo kModes[8] = {
    {3, 4, 0, 0, 4, 0, 1, 0, 3, 0}, {2, 6, 0, 0, 6, 0, 0, 1, 3, 0}, {3, 6, 0, 0, 5, 0, 0, 0, 2, 0},
    {2, 6, 0, 0, 7, 0, 1, 0, 2, 0}, {1, 0, 2, 1, 5, 6, 0, 0, 2, 3}, {1, 0, 2, 0, 7, 8, 0, 0, 2, 2},
    {1, 0, 0, 0, 7, 7, 1, 0, 4, 0}, {2, 6, 0, 0, 5, 5, 1, 0, 2, 0},
};

// Two-subset shapes: bit i is the subset of texel i.
constexpr std::uint16_t kShapes2[64] = {
    0xCCCC, 0x8888, 0xEEEE, 0xECC8, 0xC880, 0xFEEC, 0xFEC8, 0xEC80, 0xC800, 0xFFEC, 0xFE80, 0xE800, 0xFFE8,
    0xFF00, 0xFFF0, 0xF000, 0xF710, 0x008E, 0x7100, 0x08CE, 0x008C, 0x7310, 0x3100, 0x8CCE, 0x088C, 0x3110,
    0x6666, 0x366C, 0x17E8, 0x0FF0, 0x718E, 0x399C, 0xAAAA, 0xF0F0, 0x5A5A, 0x33CC, 0x3C3C, 0x55AA, 0x9696,
    0xA55A, 0x73CE, 0x13C8, 0x324C, 0x3BDC, 0x6996, 0xC33C, 0x9966, 0x0660, 0x0272, 0x04E4, 0x4E40, 0x2720,
    0xC936, 0x936C, 0x39C6, 0x639C, 0x9336, 0x9CC6, 0x817E, 0xE718, 0xCCF0, 0x0FCC, 0x7744, 0xEE22};

// Three-subset shapes: the subset of each texel.
constexpr std::uint8_t kShapes3[64][16] = {
    {0, 0, 1, 1, 0, 0, 1, 1, 0, 2, 2, 1, 2, 2, 2, 2}, {0, 0, 0, 1, 0, 0, 1, 1, 2, 2, 1, 1, 2, 2, 2, 1},
    {0, 0, 0, 0, 2, 0, 0, 1, 2, 2, 1, 1, 2, 2, 1, 1}, {0, 2, 2, 2, 0, 0, 2, 2, 0, 0, 1, 1, 0, 1, 1, 1},
    {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 2, 1, 1, 2, 2}, {0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 2, 2, 0, 0, 2, 2},
    {0, 0, 2, 2, 0, 0, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1}, {0, 0, 1, 1, 0, 0, 1, 1, 2, 2, 1, 1, 2, 2, 1, 1},
    {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2}, {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2},
    {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2}, {0, 0, 1, 2, 0, 0, 1, 2, 0, 0, 1, 2, 0, 0, 1, 2},
    {0, 1, 1, 2, 0, 1, 1, 2, 0, 1, 1, 2, 0, 1, 1, 2}, {0, 1, 2, 2, 0, 1, 2, 2, 0, 1, 2, 2, 0, 1, 2, 2},
    {0, 0, 1, 1, 0, 1, 1, 2, 1, 1, 2, 2, 1, 2, 2, 2}, {0, 0, 1, 1, 2, 0, 0, 1, 2, 2, 0, 0, 2, 2, 2, 0},
    {0, 0, 0, 1, 0, 0, 1, 1, 0, 1, 1, 2, 1, 1, 2, 2}, {0, 1, 1, 1, 0, 0, 1, 1, 2, 0, 0, 1, 2, 2, 0, 0},
    {0, 0, 0, 0, 1, 1, 2, 2, 1, 1, 2, 2, 1, 1, 2, 2}, {0, 0, 2, 2, 0, 0, 2, 2, 0, 0, 2, 2, 1, 1, 1, 1},
    {0, 1, 1, 1, 0, 1, 1, 1, 0, 2, 2, 2, 0, 2, 2, 2}, {0, 0, 0, 1, 0, 0, 0, 1, 2, 2, 2, 1, 2, 2, 2, 1},
    {0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 2, 2, 0, 1, 2, 2}, {0, 0, 0, 0, 1, 1, 0, 0, 2, 2, 1, 0, 2, 2, 1, 0},
    {0, 1, 2, 2, 0, 1, 2, 2, 0, 0, 1, 1, 0, 0, 0, 0}, {0, 0, 1, 2, 0, 0, 1, 2, 1, 1, 2, 2, 2, 2, 2, 2},
    {0, 1, 1, 0, 1, 2, 2, 1, 1, 2, 2, 1, 0, 1, 1, 0}, {0, 0, 0, 0, 0, 1, 1, 0, 1, 2, 2, 1, 1, 2, 2, 1},
    {0, 0, 2, 2, 1, 1, 0, 2, 1, 1, 0, 2, 0, 0, 2, 2}, {0, 1, 1, 0, 0, 1, 1, 0, 2, 0, 0, 2, 2, 2, 2, 2},
    {0, 0, 1, 1, 0, 1, 2, 2, 0, 1, 2, 2, 0, 0, 1, 1}, {0, 0, 0, 0, 2, 0, 0, 0, 2, 2, 1, 1, 2, 2, 2, 1},
    {0, 0, 0, 0, 0, 0, 0, 2, 1, 1, 2, 2, 1, 2, 2, 2}, {0, 2, 2, 2, 0, 0, 2, 2, 0, 0, 1, 2, 0, 0, 1, 1},
    {0, 0, 1, 1, 0, 0, 1, 2, 0, 0, 2, 2, 0, 2, 2, 2}, {0, 1, 2, 0, 0, 1, 2, 0, 0, 1, 2, 0, 0, 1, 2, 0},
    {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 0, 0, 0, 0}, {0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0},
    {0, 1, 2, 0, 2, 0, 1, 2, 1, 2, 0, 1, 0, 1, 2, 0}, {0, 0, 1, 1, 2, 2, 0, 0, 1, 1, 2, 2, 0, 0, 1, 1},
    {0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 0, 0, 0, 0, 1, 1}, {0, 1, 0, 1, 0, 1, 0, 1, 2, 2, 2, 2, 2, 2, 2, 2},
    {0, 0, 0, 0, 0, 0, 0, 0, 2, 1, 2, 1, 2, 1, 2, 1}, {0, 0, 2, 2, 1, 1, 2, 2, 0, 0, 2, 2, 1, 1, 2, 2},
    {0, 0, 2, 2, 0, 0, 1, 1, 0, 0, 2, 2, 0, 0, 1, 1}, {0, 2, 2, 0, 1, 2, 2, 1, 0, 2, 2, 0, 1, 2, 2, 1},
    {0, 1, 0, 1, 2, 2, 2, 2, 2, 2, 2, 2, 0, 1, 0, 1}, {0, 0, 0, 0, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1},
    {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 2, 2, 2, 2}, {0, 2, 2, 2, 0, 1, 1, 1, 0, 2, 2, 2, 0, 1, 1, 1},
    {0, 0, 0, 2, 1, 1, 1, 2, 0, 0, 0, 2, 1, 1, 1, 2}, {0, 0, 0, 0, 2, 1, 1, 2, 2, 1, 1, 2, 2, 1, 1, 2},
    {0, 2, 2, 2, 0, 1, 1, 1, 0, 1, 1, 1, 0, 2, 2, 2}, {0, 0, 0, 2, 1, 1, 1, 2, 1, 1, 1, 2, 0, 0, 0, 2},
    {0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 2, 2, 2, 2}, {0, 0, 0, 0, 0, 0, 0, 0, 2, 1, 1, 2, 2, 1, 1, 2},
    {0, 1, 1, 0, 0, 1, 1, 0, 2, 2, 2, 2, 2, 2, 2, 2}, {0, 0, 2, 2, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 2, 2},
    {0, 0, 2, 2, 1, 1, 2, 2, 1, 1, 2, 2, 0, 0, 2, 2}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 1, 1, 2},
    {0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1}, {0, 2, 2, 2, 1, 2, 2, 2, 0, 2, 2, 2, 1, 2, 2, 2},
    {0, 1, 0, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}, {0, 1, 1, 1, 2, 0, 1, 1, 2, 2, 0, 1, 2, 2, 2, 0}};

// The texel whose index drops its top bit, for the second subset of two and the second and third
// of three (the first subset's is always texel 0).
constexpr std::uint8_t kAnchor2[64] = {15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15,
                                       15, 2,  8,  2,  2,  8,  8,  15, 2,  8,  2,  2,  8,  8,  2,  2,
                                       15, 15, 6,  8,  2,  8,  15, 15, 2,  8,  2,  2,  2,  15, 15, 6,
                                       6,  2,  6,  8,  15, 15, 2,  2,  15, 15, 15, 15, 15, 2,  2,  15};
// Second subset here, third in the next table. For partition 0 these are texels 3 and 15, which
// kShapes3 puts in subsets 1 and 2.
constexpr std::uint8_t kAnchor3a[64] = {
    3, 3,  15, 15, 8, 3,  15, 15, 8,  8, 6,  6, 6,  5,  3,  3,  3, 3,  8, 15, 3, 3, 6, 10, 5, 8,  8, 6,  8,  5,  15, 15,
    8, 15, 3,  5,  6, 10, 8,  15, 15, 3, 15, 5, 15, 15, 15, 15, 3, 15, 5, 5,  5, 8, 5, 10, 5, 10, 8, 13, 15, 12, 3,  3};
constexpr std::uint8_t kAnchor3b[64] = {15, 8, 8,  3,  15, 15, 3,  8,  15, 15, 15, 15, 15, 15, 15, 8,
                                        15, 8, 15, 3,  15, 8,  15, 8,  3,  15, 6,  10, 15, 15, 10, 8,
                                        15, 3, 15, 10, 10, 8,  9,  10, 6,  15, 8,  15, 3,  6,  6,  8,
                                        15, 3, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 3,  15, 15, 8};

// Blend weights in 64ths for 2, 3 and 4-bit indices. Each table is symmetric (entry i and its
// mirror add up to 64), so swapping a subset's endpoints and inverting its indices gives the same
// colours; that is what lets an anchor's top bit be left out as zero.
constexpr int kWeights2[4] = {0, 21, 43, 64};
constexpr int kWeights3[8] = {0, 9, 18, 27, 37, 46, 55, 64};
constexpr int kWeights4[16] = {0, 4, 9, 13, 17, 21, 26, 30, 34, 38, 43, 47, 51, 55, 60, 64};

// Holds a position in bits and has no end check: the field widths in kModes bound how far it goes.
struct BitReader {
    const std::uint8_t* bytes;
    int at = 0;
    // The first bit read becomes the lowest bit of the result. With n = 0 it returns 0 and does
    // not move, so absent fields need no test at the call.
    unsigned Read(int n) {
        unsigned v = 0;
        // Bit 13, for example, is bit 5 of byte 1.
        for (int i = 0; i < n; ++i, ++at) v |= unsigned((bytes[at >> 3] >> (at & 7)) & 1) << i;
        return v;
    }
};

// The index must fit in the given bits, as it picks the table entry directly. The 32 rounds to
// nearest: endpoints 0 and 255 with 2-bit index 1 give (21 * 255 + 32) >> 6 = 84.
int Interpolate(int e0, int e1, int index, int bits) {
    const int w = bits == 2 ? kWeights2[index] : bits == 3 ? kWeights3[index] : kWeights4[index];
    return ((64 - w) * e0 + w * e1 + 32) >> 6;
}

// A quantised endpoint widened to 8 bits by repeating its top bits below.
int Widen(unsigned v, int bits) {
    // Five-bit 19 becomes 152, then 152 | 4 = 156; 31 becomes 255, so full scale stays full. An
    // 8-bit value passes unchanged. One repeat fills the low bits only for widths of 4 and up,
    // which the modes keep to.
    v <<= 8 - bits;
    return int(v | (v >> bits));
}

int SubsetOf(int subsets, int partition, int texel) {
    if (subsets == 2) return (kShapes2[partition] >> texel) & 1;
    if (subsets == 3) return kShapes3[partition][texel];
    return 0;
}

// Must agree with the encoder's choice for every texel: one wrong answer moves all later indices
// by a bit.
bool IsAnchor(int subsets, int partition, int texel) {
    if (texel == 0) return true;
    if (subsets == 2) return texel == kAnchor2[partition];
    if (subsets == 3) return texel == kAnchor3a[partition] || texel == kAnchor3b[partition];
    return false;
}

} // namespace

// Writes all 16 texels in row order, four bytes each, red first and alpha last.
void Image_DecodeBC7Block(const std::uint8_t block[16], std::uint8_t out[16][4]) {
    int mode = 0;
    while (mode < 8 && !((block[0] >> mode) & 1)) ++mode;
    if (mode == 8) {
        std::memset(out, 0, 64);
        return;
    }
    const ModeInfo& m = kModes[mode];
    BitReader bits{block};
    // Skips the zero bits and the set bit that ended them; in mode 6 the next field starts at bit
    // 7.
    bits.Read(mode + 1);
    // Mode 0 has only 4 partition bits, so it reaches just the first 16 three-subset shapes.
    const int partition = int(bits.Read(m.partitionBits));
    const int rotation = int(bits.Read(m.rotationBits));
    const int selector = int(bits.Read(m.selectorBits));
    // Endpoints: every channel's values for subset 0 (start, end), subset 1, ... then the next.
    const int endpoints = m.subsets * 2;
    // Six rows cover the largest case, three subsets with two endpoints each.
    unsigned raw[6][4] = {};
    for (int c = 0; c < 3; ++c)
        for (int e = 0; e < endpoints; ++e) raw[e][c] = bits.Read(m.colourBits);
    for (int e = 0; e < endpoints; ++e) raw[e][3] = m.alphaBits ? bits.Read(m.alphaBits) : 0;
    int colourBits = m.colourBits, alphaBits = m.alphaBits;
    // These low bits follow all the endpoint values in the block, so they can only be joined on
    // afterwards. A shared bit is read once a subset and serves both its endpoints.
    if (m.endpointPBits || m.sharedPBits) {
        unsigned p[6] = {};
        if (m.endpointPBits)
            for (int e = 0; e < endpoints; ++e) p[e] = bits.Read(1);
        else
            for (int s = 0; s < m.subsets; ++s) p[2 * s] = p[2 * s + 1] = bits.Read(1);
        // The extra bit goes in below the value: 4-bit 9 with a set bit becomes 5-bit 19. In modes
        // without alpha the fourth channel is changed too, but its width stays 0 and the value is
        // not used.
        for (int e = 0; e < endpoints; ++e)
            for (int c = 0; c < 4; ++c) raw[e][c] = (raw[e][c] << 1) | p[e];
        ++colourBits;
        if (alphaBits) ++alphaBits;
    }
    int ends[6][4];
    for (int e = 0; e < endpoints; ++e) {
        for (int c = 0; c < 3; ++c) ends[e][c] = Widen(raw[e][c], colourBits);
        // Modes that store no alpha are opaque.
        ends[e][3] = alphaBits ? Widen(raw[e][3], alphaBits) : 255;
    }
    // Indices: the first set for every texel, then (modes 4 and 5) the second; an anchor texel's
    // index has one bit fewer.
    int primary[16], secondary[16] = {};
    // Shortened indices still use the full-width weight table, with the missing top bit read as 0.
    // Mode 1 takes 16 * 3 - 2 = 46 bits here.
    for (int t = 0; t < 16; ++t) primary[t] = int(bits.Read(m.indexBits - (IsAnchor(m.subsets, partition, t) ? 1 : 0)));
    // Both modes with a second set have a single subset, so texel 0 is the only anchor.
    if (m.secondaryIndexBits)
        for (int t = 0; t < 16; ++t) secondary[t] = int(bits.Read(m.secondaryIndexBits - (t == 0 ? 1 : 0)));
    for (int t = 0; t < 16; ++t) {
        const int s = SubsetOf(m.subsets, partition, t);
        const int* e0 = ends[2 * s];
        const int* e1 = ends[2 * s + 1];
        int colourIndex = primary[t], colourWidth = m.indexBits;
        int alphaIndex = primary[t], alphaWidth = m.indexBits;
        // Colour normally follows the first set and alpha the second; the selector, present only
        // in mode 4, exchanges them. The widths must move along with the indices, since mode 4
        // pairs a 2-bit set with a 3-bit one.
        if (m.secondaryIndexBits) {
            alphaIndex = secondary[t];
            alphaWidth = m.secondaryIndexBits;
            if (selector) {
                std::swap(colourIndex, alphaIndex);
                std::swap(colourWidth, alphaWidth);
            }
        }
        int px[4];
        for (int c = 0; c < 3; ++c) px[c] = Interpolate(e0[c], e1[c], colourIndex, colourWidth);
        px[3] = Interpolate(e0[3], e1[3], alphaIndex, alphaWidth);
        // Rotation 1, 2 or 3 exchanges alpha with red, green or blue. It has to come after
        // interpolation, because the stored alpha endpoints and indices belong to the channel that
        // was moved there.
        if (rotation) std::swap(px[3], px[rotation - 1]);
        for (int c = 0; c < 4; ++c) out[t][c] = std::uint8_t(px[c]);
    }
}

// Format 16 goes to the BC7 decoder and 5 to the DXT5 one. The result is a new buffer of width *
// height * 4 bytes that passes to the caller; null means a refused size or format, too little
// data, or no memory.
std::uint8_t* Image_DecodeBlocks(const std::uint8_t* blocks, std::uint64_t length, int width, int height, int format) {
    if (width <= 0 || height <= 0 || width > kImageMaxSide || height > kImageMaxSide) return nullptr;
    if (format != 5 && format != 16) return nullptr;
    // Partly covered blocks count as whole ones: a width of 10 needs 3 blocks across.
    const std::uint64_t blocksX = (std::uint64_t(width) + 3) / 4, blocksY = (std::uint64_t(height) + 3) / 4;
    // Checked before anything is allocated or read; bytes beyond the needed blocks are ignored.
    if (blocksX * blocksY * 16 > length) return nullptr;
    auto* pixels = static_cast<std::uint8_t*>(Mem_AllocNoThrow(std::uint64_t(width) * std::uint64_t(height) * 4));
    if (!pixels) return nullptr;
    const std::uint8_t* block = blocks;
    std::uint8_t texels[16][4];
    for (std::uint64_t by = 0; by < blocksY; ++by)
        for (std::uint64_t bx = 0; bx < blocksX; ++bx, block += 16) {
            if (format == 16)
                Image_DecodeBC7Block(block, texels);
            else
                Image_DecodeDXT5Block(block, texels);
            for (int i = 0; i < 16; ++i) {
                const std::uint64_t x = bx * 4 + std::uint64_t(i & 3), y = by * 4 + std::uint64_t(i >> 2);
                // Blocks on the right and bottom edges can reach past the image. At width 10 the
                // third block covers x 8 to 11, and columns 10 and 11 are dropped rather than
                // spilling into the next row.
                if (x < std::uint64_t(width) && y < std::uint64_t(height))
                    std::memcpy(pixels + (y * std::uint64_t(width) + x) * 4, texels[i], 4);
            }
        }
    return pixels;
}
