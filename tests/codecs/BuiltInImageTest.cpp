// The built-in image block: its layout, the pointer test that keeps texture sources in it from
// being freed, the shapes by name, and decoding on request.
#include "Files/Graphics/EmbeddedImageTable.h"
#include "Files/Graphics/NativeTexture.h"
#include "Files/Graphics_API/ImageCodecs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Checks the block of built-in images both as raw bytes and through the functions that read it.
// The block starts with a count, followed by a size and an offset for each image, and the images
// lie behind that header. The fixture selects the block before each test, since the readers work
// on whichever table was set last. U32 reads the header fields by copying bytes, so the address
// needs no alignment.
std::uint32_t U32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

class BuiltInImages : public ::testing::Test {
protected:
    void SetUp() override {
        table = EmbeddedImage_BuiltInTable();
        EmbeddedImage_SetTable(table);
    }
    // Alpha of pixel (x, y) of a raw 64 x 64 image.
    int Alpha(int n, int x, int y) {
        std::uint32_t size = 0;
        const std::uint8_t* p = EmbeddedImage_Data(n, &size);
        // Pixels start after a 16-byte image header, row by row at four bytes each, with alpha as
        // the fourth byte.
        return p[16 + (y * 64 + x) * 4 + 3];
    }
    const std::uint8_t* table = nullptr;
};

TEST_F(BuiltInImages, LayoutHasSeventeenImagesOnBoundariesAfterTheHeader) {
    ASSERT_EQ(U32(table), 17u);
    std::uint32_t end = 0;
    for (int n = 0; n < 17; ++n) {
        // Entry n holds its size at 4 + 8n and its offset at 8 + 8n, so 17 entries end at byte
        // 140; the bytes from there to 256 must be zero.
        const std::uint32_t size = U32(table + 4 + 8 * n), offset = U32(table + 8 + 8 * n);
        if (n == 0) {
            EXPECT_EQ(offset, 256u);
        }
        EXPECT_EQ(offset % 128, 0u) << n;
        EXPECT_GE(offset, end) << n;
        // The gap after an image must be under 128 bytes, so padding is never more than alignment
        // needs. The first image has no predecessor (end is 0) and gets 256 more to allow for the
        // header.
        EXPECT_LT(offset, end + 128 + (n == 0 ? 256 : 0)) << n;
        // 16400 is 16 + 64 * 64 * 4 and 131088 is 16 + 256 * 128 * 4. The size of image 16, a PNG,
        // is left open by comparing it with itself.
        EXPECT_EQ(size, n < 15 ? 16400u : n == 15 ? 131088u : size) << n;
        end = offset + size;
    }
    // The soft disc is a PNG placed right after the overlay's image.
    EXPECT_EQ(U32(table + 8 + 8 * 16), 379136u);
    EXPECT_EQ(EmbeddedImage_TableExtent(), end);
    for (int i = 140; i < 256; ++i) ASSERT_EQ(table[i], 0) << i;
    EXPECT_EQ(EmbeddedImage_BuiltInTable(), table);
}

TEST_F(BuiltInImages, ContainsCoversStartToTheEndOfTheLastImage) {
    const std::uint32_t extent = EmbeddedImage_TableExtent();
    EXPECT_TRUE(EmbeddedImage_Contains(table));
    EXPECT_TRUE(EmbeddedImage_Contains(table + extent - 1));
    // The range is half open: the first byte past the last image is already outside.
    EXPECT_FALSE(EmbeddedImage_Contains(table + extent));
    EXPECT_FALSE(EmbeddedImage_Contains(nullptr));
    int local = 0;
    EXPECT_FALSE(EmbeddedImage_Contains(&local));
}

// The shell records the block without laying it out; each reader, called first, answers as it
// does for the block recorded after it was made.
TEST_F(BuiltInImages, RecordedBeforeItIsMadeEachReaderAnswersAsForTheMadeBlock) {
    // The expected values must be taken while the made block is selected. Each UseBuiltInTable
    // call below then returns to the merely recorded state, so that every reader in turn is the
    // first to need the block.
    const std::uint32_t extent = EmbeddedImage_TableExtent();
    std::uint32_t discSize = 0;
    const std::uint8_t* disc = EmbeddedImage_Data(16, &discSize);
    ASSERT_NE(disc, nullptr);
    EmbeddedImage_UseBuiltInTable();
    EXPECT_TRUE(EmbeddedImage_Contains(table + extent - 1));
    EmbeddedImage_UseBuiltInTable();
    EXPECT_FALSE(EmbeddedImage_Contains(table + extent));
    EmbeddedImage_UseBuiltInTable();
    EXPECT_EQ(EmbeddedImage_TableExtent(), extent);
    EmbeddedImage_UseBuiltInTable();
    std::uint32_t size = 0;
    EXPECT_EQ(EmbeddedImage_Data(16, &size), disc);
    EXPECT_EQ(size, discSize);
}

TEST_F(BuiltInImages, ShapesAreFoundByTheirNames) {
    const struct {
        const char* name;
        int image;
    } cases[] = {{"pt_shape_pixel", 1}, {"pt_shape_disk", 2}, {"pt_shape_star", 5},
                 {"pt_shape_snow", 14}, {"shape_disk", -1},   {"PT_SHAPE_DISK", -1}};
    // The whole name must match, prefix and case included. Not found is -1 because 0 is itself a
    // valid image number.
    for (const auto& c : cases) EXPECT_EQ(EmbeddedImage_FindBuiltIn(c.name), c.image) << c.name;
    EXPECT_EQ(EmbeddedImage_FindBuiltIn(nullptr), -1);
}

TEST_F(BuiltInImages, ShapesAreWhiteWithTheShapeInAlphaCentred) {
    std::uint32_t size = 0;
    for (int n = 1; n <= 14; ++n) {
        const std::uint8_t* p = EmbeddedImage_Data(n, &size);
        ASSERT_EQ(std::memcmp(p, "RAW ", 4), 0);
        EXPECT_EQ(U32(p + 4), 64u);
        EXPECT_EQ(U32(p + 8), 64u);
        EXPECT_EQ(U32(p + 12), 0u);
        // Colour must be white even where alpha is 0; the shape is in the alpha alone.
        for (int i = 0; i < 64 * 64; ++i)
            ASSERT_TRUE(p[16 + i * 4] == 0xFF && p[17 + i * 4] == 0xFF && p[18 + i * 4] == 0xFF) << n;
        // Nothing reaches the corners.
        EXPECT_EQ(Alpha(n, 0, 0), 0) << n;
        EXPECT_EQ(Alpha(n, 63, 63), 0) << n;
    }
    const int disk = EmbeddedImage_FindBuiltIn("pt_shape_disk");
    EXPECT_EQ(Alpha(disk, 32, 32), 255);
    EXPECT_EQ(Alpha(disk, 32, 1), 0);   // just outside radius 30
    EXPECT_EQ(Alpha(disk, 32, 4), 255); // inside
    const int line = EmbeddedImage_FindBuiltIn("pt_shape_line");
    EXPECT_EQ(Alpha(line, 10, 31), 255);
    EXPECT_EQ(Alpha(line, 32, 20), 0);
    // Image 0 is left out of the loop above because it has no shape: its alpha is 0 everywhere.
    for (int i = 0; i < 64 * 64; ++i) ASSERT_EQ(EmbeddedImage_Data(0, &size)[16 + i * 4 + 3], 0);
}

TEST_F(BuiltInImages, ImagesDecodeOnRequestAndOutsideTheTableGiveNothing) {
    EXPECT_EQ(EmbeddedImage_Load(17), nullptr);
    EXPECT_EQ(EmbeddedImage_Load(-1), nullptr);
    NativeTexture* overlay = EmbeddedImage_Load(15);
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->width, 256);
    EXPECT_EQ(overlay->height, 128);
    GR_D3D_FreeTexture(overlay);

    std::uint32_t size = 0;
    const std::uint8_t* png = EmbeddedImage_Data(16, &size);
    const std::uint8_t* pixels = nullptr;
    int w = 0, h = 0;
    ASSERT_TRUE(GR_ImageDecode(png, size, false, &pixels, &w, &h));
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 64);
    // The disc has a soft edge, so its centre is only required to be nearly opaque, while the
    // corner must be fully clear.
    EXPECT_GT(pixels[(32 * 64 + 32) * 4 + 3], 240);
    EXPECT_EQ(pixels[3], 0);
    GR_ImageFree(pixels);
}

TEST_F(BuiltInImages, FreeingADecodedTextureLeavesTheTableUntouched) {
    std::uint32_t size = 0;
    const std::uint8_t* image = EmbeddedImage_Data(3, &size);
    // A copy is needed here, as image points into the table itself and would show the same bytes
    // as any damage.
    const std::vector<std::uint8_t> before(image, image + size);
    NativeTexture* t = EmbeddedImage_Load(3);
    ASSERT_NE(t, nullptr);
    // The texture refers to the table's own bytes and not to a duplicate, so freeing it must leave
    // its source alone.
    EXPECT_EQ(t->sourceBlob, image);
    EXPECT_TRUE(GR_D3D_FreeTexture(t));
    EXPECT_EQ(std::vector<std::uint8_t>(image, image + size), before);
}

} // namespace
