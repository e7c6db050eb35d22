// The compact image format: each operation on a fresh decoder state, the packed form, refusals,
// and round trips through the builder's encoder.
#include "Files/Graphics_API/ImageCodecs.h"
#include "builder/Images.h"

#include <gtest/gtest.h>

#include <bzlib.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Drives the image decoder with hand-made operation bytes, with damaged blobs and with the output
// of the builder's encoder. Plain puts a 12-byte header before the operations, Packed compresses
// such a blob behind a header of its own, and DecodeAll turns the decoder's result into a vector
// that is empty on failure. Plain stores width and height low byte first and leaves the last four
// header bytes zero; the decoder accepts that.
Bytes Plain(int w, int h, const Bytes& ops) {
    Bytes b(12 + ops.size(), 0);
    const std::uint8_t head[8] = {
        'f', 'i', 'o', 'q', std::uint8_t(w), std::uint8_t(w >> 8), std::uint8_t(h), std::uint8_t(h >> 8)};
    std::copy(head, head + 8, b.begin());
    std::copy(ops.begin(), ops.end(), b.begin() + 12);
    return b;
}

Bytes Packed(int outerW, int outerH, const Bytes& plain) {
    // bzip2 can enlarge small input, so the buffer leaves ample room. The variable is the capacity
    // going in and the compressed length coming out, which the resize then uses.
    unsigned int size = unsigned(plain.size() * 2 + 600);
    Bytes out(12 + size);
    EXPECT_EQ(BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data() + 12), &size,
                                       const_cast<char*>(reinterpret_cast<const char*>(plain.data())),
                                       unsigned(plain.size()), 9, 0, 0),
              BZ_OK);
    out.resize(12 + size);
    const std::uint32_t n = std::uint32_t(plain.size());
    // The outer width and height have one byte each here, so they must stay below 256. They are
    // given separately from the inner ones so that a test can make them disagree. The last four
    // bytes are the unpacked length.
    const Bytes header = {'2',
                          'z',
                          'o',
                          'q',
                          std::uint8_t(outerW),
                          0,
                          std::uint8_t(outerH),
                          0,
                          std::uint8_t(n),
                          std::uint8_t(n >> 8),
                          std::uint8_t(n >> 16),
                          std::uint8_t(n >> 24)};
    std::memcpy(out.data(), header.data(), 12);
    return out;
}

Bytes DecodeAll(const Bytes& blob, int* w, int* h) {
    // The decoder allocates the pixels, and they must go back through Image_FreePixels once
    // copied.
    std::uint8_t* px = Image_DecodeQOI(blob.data(), std::uint32_t(blob.size()), w, h);
    if (!px) return {};
    Bytes out(px, px + std::size_t(*w) * *h * 4);
    Image_FreePixels(px);
    return out;
}

struct OpCase {
    const char* name;
    int w;
    Bytes ops;
    Bytes want; // the pixels, or empty: the decode fails
};

// A fresh decoder starts from pixel (0, 0, 0, 255) and an index of zeros. Deltas are two's
// complement and wrap at a byte: 0xB0 holds red bits 11, or -1, giving 255. In 0xCF 0x8F red is
// 01111 (15), green 1000 (-8, so 248) and blue 1111 (-1, so 255). The low bits of 0xFA announce
// red and blue only, and the pixel is stored in slot (9 ^ 0 ^ 200 ^ 255) & 63 = 62. 0x5F asks for
// 32 pixels but stops at 3.
TEST(CompactImage, OperationsOnAFreshState) {
    const OpCase cases[] = {
        {"a run repeats the initial pixel and leaves the index alone", 2, {0x40, 0x00}, {0, 0, 0, 255, 0, 0, 0, 0}},
        {"a small delta wraps red below 0", 1, {0xB0}, {255, 0, 0, 255}},
        {"a small delta adds one to each colour", 1, {0x95}, {1, 1, 1, 255}},
        {"medium delta", 1, {0xC0 | 0x0F, 0x8F}, {15, 248, 255, 255}},
        {"large delta with alpha", 1, {0xE0 | 0x07, 0xFC, 0xF0}, {15, 255, 7, 255 - 16}},
        {"channels given whole, then the index finds it",
         2,
         {0xFA, 9, 200, 0x00 | ((9 ^ 0 ^ 200 ^ 255) & 63)},
         {9, 0, 200, 255, 9, 0, 200, 255}},
        {"0xF0 repeats and stores the pixel", 2, {0xF0, 0x00 | ((0 ^ 0 ^ 0 ^ 255) & 63)}, {0, 0, 0, 255, 0, 0, 0, 255}},
        {"a run longer than what is left stops at the end", 3, {0x5F}, {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255}},
        {"data ending early fails", 2, {0x40 & 0x40}, {}},
        {"a medium delta missing its byte fails", 1, {0xC0}, {}},
    };
    for (const OpCase& c : cases) {
        SCOPED_TRACE(c.name);
        int w = 0, h = 0;
        EXPECT_EQ(DecodeAll(Plain(c.w, 1, c.ops), &w, &h), c.want);
        if (!c.want.empty()) {
            EXPECT_EQ(w, c.w);
        }
    }
}

TEST(CompactImage, ALongRunWritesEightThousandPixels) {
    int w = 0, h = 0;
    // The two bytes carry a 13-bit length of 8191, and a long run starts at 33 pixels, where the
    // one-byte run ends: 8191 + 33 = 8224. One pixel more leaves the image unfinished, and the
    // decode fails.
    const Bytes px = DecodeAll(Plain(8224, 1, {0x7F, 0xFF}), &w, &h);
    ASSERT_EQ(px.size(), 8224u * 4);
    EXPECT_EQ(px[8223 * 4 + 3], 255);
    EXPECT_EQ(DecodeAll(Plain(8225, 1, {0x7F, 0xFF}), &w, &h), Bytes{});
}

TEST(CompactImage, PackedImagesAndTheirRefusals) {
    // 0xF8 sets only red, to 7, and 0x42 repeats that pixel three times, which fills the four
    // pixels. Byte 12 is the red of the last one.
    const Bytes inner = Plain(2, 2, {0xF8, 7, 0x42});
    int w = 0, h = 0;
    const Bytes px = DecodeAll(Packed(2, 2, inner), &w, &h);
    ASSERT_EQ(px.size(), 16u);
    EXPECT_EQ(px[12], 7);
    // Only the 12 header bytes are offered, so the size must come from the outer header without
    // unpacking.
    EXPECT_TRUE(Image_GetQOISize(Packed(2, 2, inner).data(), 12, &w, &h));
    EXPECT_EQ(w, 2);
    const struct {
        const char* name;
        Bytes blob;
    } bad[] = {
        {"inner size differs", Packed(2, 2, Plain(4, 4, Bytes(1, 0x7F)))},
        {"inner magic wrong", Packed(2, 2,
                                     [] {
                                         Bytes b = Plain(2, 2, {0x43});
                                         b[0] = 'x';
                                         return b;
                                     }())},
        {"stream damaged",
         [&] {
             Bytes b = Packed(2, 2, inner);
             // Byte 20 is the ninth byte of the bzip2 stream, inside the signature of its first
             // block, so unpacking fails.
             b[20] ^= 0x55;
             return b;
         }()},
        {"zero width", Plain(0, 2, {0x41})},
        {"short blob", Bytes{'f', 'i', 'o', 'q', 1, 0}},
        {"unknown magic",
         [] {
             Bytes b = Plain(1, 1, {0x40});
             b[1] = 'x';
             return b;
         }()},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Image_DecodeQOI(c.blob.data(), std::uint32_t(c.blob.size()), &w, &h), nullptr);
        // A refusal also sets the width to -1, overwriting the 2 left by the good image.
        EXPECT_EQ(w, -1);
    }
}

TEST(CompactImage, TheBuildersEncodingDecodesToTheSamePixels) {
    // The fixed seed gives the same noise in every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int kind = 0; kind < 3; ++kind) {
        const int w = 37, h = 11;
        Bytes px(std::size_t(w) * h * 4);
        for (std::size_t i = 0; i < px.size(); i += 4) {
            // Noise, gentle gradients with runs, and a few colours repeated (the index).
            if (kind == 0)
                for (int c = 0; c < 4; ++c) px[i + c] = std::uint8_t(random());
            else if (kind == 1)
                for (int c = 0; c < 4; ++c) px[i + c] = std::uint8_t((i / 4 / 5) * (c + 1));
            else
                for (int c = 0; c < 4; ++c) px[i + c] = std::uint8_t((random() % 3) * 60 + c);
        }
        for (bool packed : {false, true}) {
            SCOPED_TRACE(std::to_string(kind) + (packed ? " packed" : " plain"));
            const Bytes blob = qfbuild::CompactImageBlob(px.data(), w, h, packed);
            int dw = 0, dh = 0;
            // The format loses nothing, so every byte must match, alpha included. A failed decode
            // would give an empty vector and fail here too.
            EXPECT_EQ(DecodeAll(blob, &dw, &dh), px);
            EXPECT_EQ(dw, w);
            EXPECT_EQ(dh, h);
        }
    }
}

} // namespace
