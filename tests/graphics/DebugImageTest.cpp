// The debugger's images request reads a texture, or a surface's colour texture, back whole: the
// ids, the size, the byte count and the pixels; an image that is not there answers -1 alone.
#include "support/GraphicsFixture.h"

#include "Files/Debug/Debug_Link.h"
#include "Files/Debug/Debug_Wire.h"
#include "Files/Graphics/TextureTable.h"
#include "Files/Sprite/Surface_Table.h"

#include <cstring>

namespace {

using DebugImageTest = GraphicsFixture;

std::int32_t S32At(const DbgWriter& out, std::size_t at) {
    std::int32_t v;
    std::memcpy(&v, out.bytes.data() + at, 4);
    return v;
}

TEST_F(DebugImageTest, TexturesAndSurfacesAreReadBackWhole) {
    const std::uint32_t px[4] = {Word(255, 0, 0), Word(0, 255, 0), Word(0, 0, 255), Word(255, 255, 255)};
    const int texture = GR_Texture_CreateFromPixels(2, 2, px, sizeof px, kSurfaceRGBA8, 0);
    ASSERT_GE(texture, 0);
    DbgWriter out;
    Debug_WriteImage(out, texture, true);
    ASSERT_EQ(out.Size(), 20u + 16u);
    EXPECT_EQ(S32At(out, 0), texture);
    EXPECT_EQ(S32At(out, 4), -1); // no surface
    EXPECT_EQ(S32At(out, 8), 2);
    EXPECT_EQ(S32At(out, 12), 2);
    EXPECT_EQ(S32At(out, 16), 16);
    EXPECT_EQ(std::memcmp(out.bytes.data() + 20, px, 16), 0);
    GR_Texture_Free(texture);

    const int surface = Surface_Create(4, 3, -1, kSurfaceRGBA8);
    ASSERT_GE(surface, 0);
    ASSERT_TRUE(Surface_SetTarget(surface, -1));
    GR_D3D_Clear(Word(10, 20, 30), 1.0f, 0, 7);
    Surface_ResetTarget();
    DbgWriter s;
    Debug_WriteImage(s, surface, false);
    ASSERT_EQ(s.Size(), 20u + 48u);
    EXPECT_EQ(S32At(s, 0), Surface_GetTexture(surface));
    EXPECT_EQ(S32At(s, 4), surface);
    EXPECT_EQ(S32At(s, 8), 4);
    EXPECT_EQ(S32At(s, 12), 3);
    for (std::size_t k = 0; k < 12; ++k) EXPECT_EQ(std::memcmp(s.bytes.data() + 20 + 4 * k, "\x0a\x14\x1e\xff", 4), 0);
    Surface_Free(surface, true);

    // Freed, never made: not available.
    DbgWriter none;
    Debug_WriteImage(none, surface, false);
    Debug_WriteImage(none, 99999, true);
    Debug_WriteImage(none, -5, true);
    ASSERT_EQ(none.Size(), 12u);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(S32At(none, 4 * k), -1);
}

} // namespace
