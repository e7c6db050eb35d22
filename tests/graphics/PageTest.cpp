// Texture pages and page entries read from a data file the builder writes (a raw page and entries
// on it), drawn through the item forms of the textured quads.
#include "support/GraphicsFixture.h"

#include "Files/Runner/DataFile.h"
#include "Files/Runner/DataFileImage.h"
#include "builder/Chunks.h"
#include "builder/DataFileWriter.h"
#include "builder/Images.h"
#include "Files/Graphics_API/ImageCodecs.h"
#include "support/ImageFiles.h"

namespace {

// Builds small data files in memory, loads their page chunks into the runner's global state, draws
// from the pages and checks single pixels of the finished frame. Each test keeps the built file in
// `image`, points `g_DataFile` at it, finds chunks by tag and hands them to the loaders, which
// fill `g_DataFileState`. The globals and the entry pointers refer to bytes inside `image`, so it
// must not be resized or replaced while they are in use. TearDown undoes that global state, so
// that the next test starts without pages or entries.
struct PageTest : GraphicsFixture {
    std::vector<std::uint8_t> image;
    // Walks the chunks from byte 8 on. Each has a 4-byte tag, a 4-byte length and then its
    // payload, so a payload of 20 bytes puts the next chunk 28 bytes further on. The result points
    // at the payload, inside `image`. When no tag matches it is null, and `length` then holds the
    // last chunk's length, so test the pointer first.
    std::uint8_t* Chunk(const char* tag, std::uint32_t* length) {
        for (std::uint32_t at = 8; at + 8 <= image.size();) {
            std::memcpy(length, image.data() + at + 4, 4);
            if (std::memcmp(image.data() + at, tag, 4) == 0) return image.data() + at + 8;
            at += 8 + *length;
        }
        return nullptr;
    }
    // The base fixture is torn down first, then the page textures are freed through their ids,
    // which must happen before the list is cleared. The entry pointers and `g_DataFile` are reset
    // because `image` is destroyed with the fixture, and they would otherwise point at released
    // memory.
    void TearDown() override {
        GraphicsFixture::TearDown();
        for (int id : g_DataFileState.texturePageIds) GR_Texture_Free(id);
        g_DataFileState.texturePageIds.clear();
        g_DataFileState.texturePageEntries = nullptr;
        GR_Texture_SetEntryRange(nullptr, nullptr);
        g_DataFile = DataFileImage{};
    }
};

TEST_F(PageTest, EntriesOnARawPageDrawTheirRectangles) {
    std::vector<std::uint32_t> px(64);
    // Top left quarter red, top right green, bottom half blue, so a wrong source rectangle shows
    // as a wrong colour.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            px[y * 8 + x] = y < 4 ? (x < 4 ? Word(255, 0, 0) : Word(0, 255, 0)) : Word(0, 0, 255);
    qfbuild::DataFileWriter writer;
    qfbuild::TexturePageEntryDesc tr, bottom;
    // Source x, y, width and height on the page, then the offset, the drawn size, the whole size
    // before trimming, and the page's index. This one takes the green quarter untrimmed.
    const std::int16_t trFields[11] = {4, 0, 4, 4, 0, 0, 4, 4, 4, 4, 0};
    const std::int16_t bottomFields[11] = {0, 4, 8, 4, 1, 2, 8, 4, 10, 8, 0}; // trimmed: 1 left, 2 above
    std::memcpy(tr.fields, trFields, sizeof trFields);
    std::memcpy(bottom.fields, bottomFields, sizeof bottomFields);
    qfbuild::WriteTexturePageEntries(writer, {tr, bottom});
    qfbuild::TexturePageDesc page;
    page.width = page.height = 8;
    page.blob = qfbuild::RawPageBlob(8, 8, px);
    qfbuild::TexturePageDesc external; // loaded on demand: no blob
    external.width = 64;
    external.height = 32;
    qfbuild::WriteTexturePages(writer, {page, external});
    image = writer.Finish(true);
    g_DataFile.base = image.data();
    g_DataFile.size = std::uint32_t(image.size());
    std::uint32_t length = 0;
    std::uint8_t* tpag = Chunk("TPAG", &length);
    ASSERT_NE(tpag, nullptr);
    ASSERT_TRUE(DataFile_TexturePageEntryChunk(tpag, length, image.data()));
    std::uint8_t* txtr = Chunk("TXTR", &length);
    ASSERT_NE(txtr, nullptr);
    ASSERT_TRUE(TXTR_Load(txtr, length, image.data()));
    ASSERT_EQ(g_DataFileState.texturePageIds.size(), 2u);

    const TextureRecord* pageRecord = GR_Texture_GetRecord(g_DataFileState.texturePageIds[0]);
    ASSERT_NE(pageRecord, nullptr);
    EXPECT_EQ(pageRecord->pageIndex, 0);
    const TextureRecord* ext = GR_Texture_GetRecord(g_DataFileState.texturePageIds[1]);
    ASSERT_NE(ext, nullptr);
    EXPECT_EQ(ext->native, nullptr);
    EXPECT_EQ(ext->width, 64);
    EXPECT_FLOAT_EQ(ext->texelHeight, 1.0f / 32);

    std::uint32_t first = 0, second = 0;
    // The offsets of the entries follow the payload's first 4 bytes and count from the start of
    // the file image, not from the chunk.
    std::memcpy(&first, tpag + 4, 4);
    std::memcpy(&second, tpag + 8, 4);
    auto* entryTR = reinterpret_cast<TexturePageEntry*>(image.data() + first);
    auto* entryBottom = reinterpret_cast<TexturePageEntry*>(image.data() + second);
    // The entry was written with page index 0; after both loads the same field holds the texture
    // id of that page.
    EXPECT_EQ(entryTR->texture, std::int16_t(g_DataFileState.texturePageIds[0]));
    // A script value pointing at an entry names it; a plain number never does.
    EXPECT_EQ(GR_Texture_EntryFromValue(std::int64_t(reinterpret_cast<std::uintptr_t>(entryTR))), entryTR);
    EXPECT_EQ(GR_Texture_EntryFromValue(20000), nullptr);

    // Without interpolation the enlarged texels keep their exact colours up to the edges, which
    // the exact comparisons below need.
    GR_SetTextureInterpolation(false);
    EXPECT_TRUE(GR_Texture_DrawItem(entryTR, 0, 0, 10, 10, 4, 4, 0, 0xFFFFFF, 1));
    // The trimmed entry lands 1 x 4 right and 2 x 4 below its position.
    EXPECT_TRUE(GR_Texture_DrawItem(entryBottom, 0, 0, 60, 10, 4, 4, 0, 0xFFFFFF, 1));
    // The page that is not in memory has no placeholder: nothing is drawn.
    TexturePageEntry onExternal{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, std::int16_t(g_DataFileState.texturePageIds[1])};
    EXPECT_FALSE(GR_Texture_DrawItem(&onExternal, 0, 0, 100, 100, 1, 1, 0, 0xFFFFFF, 1));
    VertexBuilder_Flush();
    const Image img = ReadFrame();
    // The green quad covers 10 to 26 both ways, 4 texels at scale 4, so 25 is inside and 27
    // outside. The blue one starts at 60 + 4 = 64 across and 10 + 8 = 18 down: (65, 19) is inside,
    // (62, 19) left of it and (65, 16) above it.
    EXPECT_TRUE(PixelIs(img, 12, 12, {0, 255, 0, 255}));
    EXPECT_TRUE(PixelIs(img, 25, 25, {0, 255, 0, 255}));
    EXPECT_TRUE(PixelIs(img, 27, 12, {0, 0, 0, 255}));
    EXPECT_TRUE(PixelIs(img, 65, 19, {0, 0, 255, 255}));
    EXPECT_TRUE(PixelIs(img, 62, 19, {0, 0, 0, 255}));
    EXPECT_TRUE(PixelIs(img, 65, 16, {0, 0, 0, 255}));
}

// Each stored form of a page: its record takes the image's size at load with nothing decoded,
// and drawn it shows the pixels its decoder gives.
TEST_F(PageTest, PagesInEveryStoredFormDrawTheirDecodedPixels) {
    constexpr int kSide = 8;
    std::vector<std::uint8_t> rgba, rgb;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const std::uint8_t r = std::uint8_t(x < 4 ? 230 : 20), g = std::uint8_t(y < 4 ? 40 : 210),
                               b = std::uint8_t((x + y) % 2 ? 180 : 60);
            rgba.insert(rgba.end(), {r, g, b, 255});
            rgb.insert(rgb.end(), {r, g, b});
        }
    ImageFiles::GifSpec gif;
    gif.screenWidth = gif.screenHeight = gif.frameWidth = gif.frameHeight = kSide;
    gif.colours = {{230, 40, 60}, {20, 210, 180}, {90, 90, 90}, {255, 255, 0}};
    for (int i = 0; i < kSide * kSide; ++i) gif.indices.push_back(GifByteType((i / 3 + i % 5) % 4));
    std::vector<std::uint8_t> dxtBlock = {255, 255, 0, 0, 0, 0, 0, 0, 0x00, 0xF8, 0x1F, 0x00, 0x44, 0x44, 0x44, 0x44};
    std::vector<std::uint8_t> dxt;
    // A block covers 4 by 4 texels in 16 bytes, so an 8 by 8 page takes four.
    for (int i = 0; i < 4; ++i) dxt.insert(dxt.end(), dxtBlock.begin(), dxtBlock.end());
    // An opaque BC7 block (mode 6): a ramp from one colour to another over the texels.
    ImageFiles::Bc7Block ramp;
    ramp.Mode(6).Put(100, 7).Put(20, 7).Put(10, 7).Put(90, 7).Put(60, 7).Put(60, 7).Put(127, 7).Put(127, 7);
    // The two shared low bits turn each 7-bit end value v into 2v + 1: alpha 127 becomes 255, and
    // red runs from 201 to 41. The first texel's index has 3 bits because its top bit is implied
    // zero, which makes the block exactly 128 bits.
    ramp.Put(1, 1).Put(1, 1).Put(0, 3);
    for (std::uint32_t t = 1; t < 16; ++t) ramp.Put(t, 4);
    std::vector<std::uint8_t> bc7;
    for (int i = 0; i < 4; ++i) bc7.insert(bc7.end(), ramp.bytes, ramp.bytes + 16);
    const struct {
        const char* name;
        std::vector<std::uint8_t> blob;
    } forms[] = {
        {"PNG", ImageFiles::PngRgba(kSide, kSide, rgba)},
        {"JPEG", ImageFiles::Jpeg(kSide, kSide, 3, rgb, 90)},
        {"GIF", ImageFiles::Gif(gif)},
        {"compact", qfbuild::CompactImageBlob(rgba.data(), kSide, kSide, false)},
        {"packed compact", qfbuild::CompactImageBlob(rgba.data(), kSide, kSide, true)},
        {"DDS", ImageFiles::DdsDxt5(kSide, kSide, dxt)},
        {"BC7 DDS", ImageFiles::DdsBc7(kSide, kSide, bc7)},
        {"packed DDS", ImageFiles::DdsPacked(kSide, kSide, 16, bc7)},
    };
    qfbuild::DataFileWriter writer;
    // The entry list can stay empty, as this test draws the pages by texture id.
    qfbuild::WriteTexturePageEntries(writer, {});
    std::vector<qfbuild::TexturePageDesc> pages;
    for (const auto& f : forms) {
        qfbuild::TexturePageDesc page;
        page.width = page.height = kSide;
        page.blob = f.blob;
        pages.push_back(page);
    }
    qfbuild::WriteTexturePages(writer, pages);
    image = writer.Finish(true);
    g_DataFile.base = image.data();
    g_DataFile.size = std::uint32_t(image.size());
    std::uint32_t length = 0;
    std::uint8_t* txtr = Chunk("TXTR", &length);
    ASSERT_NE(txtr, nullptr);
    ASSERT_TRUE(TXTR_Load(txtr, length, image.data()));
    ASSERT_EQ(g_DataFileState.texturePageIds.size(), std::size(forms));

    GR_SetTextureInterpolation(false);
    // Four pages a row.
    constexpr int kScale = 3, kStep = kSide * kScale + 2;
    // A step is 8 * 3 + 2 = 26 pixels, leaving a gap of 2 between pages. Form 5 lands at 26 across
    // and 10 + 26 = 36 down.
    const auto left = [](std::size_t i) { return int(i % 4) * kStep; };
    const auto top = [](std::size_t i) { return 10 + int(i / 4) * kStep; };
    for (std::size_t i = 0; i < std::size(forms); ++i) {
        SCOPED_TRACE(forms[i].name);
        const TextureRecord* r = GR_Texture_GetRecord(g_DataFileState.texturePageIds[i]);
        ASSERT_NE(r, nullptr);
        ASSERT_NE(r->native, nullptr);
        EXPECT_EQ(r->width, kSide);
        EXPECT_EQ(r->height, kSide);
        // This has to be checked ahead of the draw below, the first use of the page's pixels.
        EXPECT_EQ(r->native->device, nullptr) << "decoded at load";
        EXPECT_TRUE(GR_Texture_Draw(g_DataFileState.texturePageIds[i], 0, 0, float(left(i)), float(top(i)), kScale,
                                    kScale, 0, 0xFFFFFF, 1));
    }
    VertexBuilder_Flush();
    const Image img = ReadFrame();
    for (std::size_t i = 0; i < std::size(forms); ++i) {
        SCOPED_TRACE(forms[i].name);
        const std::uint8_t* px = nullptr;
        int w = 0, h = 0;
        // The expected pixels come from decoding the same blob, not from the source arrays, since
        // JPEG does not keep its input exactly. The decoded buffer is released at the end of each
        // pass.
        ASSERT_TRUE(GR_ImageDecode(forms[i].blob.data(), std::uint32_t(forms[i].blob.size()), false, &px, &w, &h));
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const std::uint8_t* p = px + (y * w + x) * 4;
                // Samples the middle of each 3 by 3 block: texel 2 covers pixels 6 to 8 from the
                // page's left, and 7 is read.
                EXPECT_TRUE(PixelIs(img, left(i) + x * kScale + 1, top(i) + y * kScale + 1, {p[0], p[1], p[2], 255}));
            }
        GR_ImageFree(px);
    }
}

} // namespace
