// One game window with the graphics device for the whole test program (offscreen driver), frames
// read back from the frame texture, pixel probes that save the image when a test fails, and
// filled rectangles written through the vertex builder as drawing code does.
#pragma once

#include "Files/Graphics/FramePresent.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/Matrices.h"
#include "Files/Graphics/NativeTexture.h"
#include "Files/Graphics/ReadBack.h"
#include "Files/Graphics/RenderStateManager.h"
#include "Files/Graphics/RenderTargets.h"
#include "Files/Graphics/TextureTable.h"
#include "Files/Graphics/VertexBuilder.h"
#include "Files/Graphics/ViewSetup.h"
#include "Files/Graphics/Win32/Graphics_WindowM.h"
#include "Files/Graphics_API/OpenGL/GL_Device.h"
#include "Files/Run/Run_SharedBlock.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Shader/Shader_Records.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Platform/MemoryManager.h"
#include "support/PngWriter.h"
#include "support/TestName.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace layer_gl {

constexpr int kW = 160, kH = 120;

struct Rgba {
    int r, g, b, a;
};
inline std::uint32_t Word(int r, int g, int b, int a = 255) {
    return std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16 | std::uint32_t(a) << 24;
}
constexpr Rgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255},
    kYellow{255, 255, 0, 255}, kBlack{0, 0, 0, 255};

struct Image {
    int w = 0, h = 0;
    std::vector<std::uint8_t> px;
    Rgba At(int x, int y) const {
        const std::uint8_t* p = px.data() + (std::size_t(y) * w + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
};

// The frame texture, top row first.
inline Image ReadFrame() {
    VertexBuilder_Flush();
    Image img;
    img.w = kW;
    img.h = kH;
    int format = 0;
    if (std::uint8_t* block = GR_D3D_ReadTargetPixels(0, 0, kW, kH, &format)) {
        img.px.assign(block, block + std::size_t(kW) * kH * 4);
        Mem_Free(block);
    }
    return img;
}

// A texture (a surface's, for one), top row first.
inline Image ReadTextureImage(NativeTexture* t) {
    VertexBuilder_Flush();
    Image img;
    if (!t) return img;
    img.w = t->width;
    img.h = t->height;
    if (std::uint8_t* block = GR_D3D_ReadPixels(t, 0, 0, t->width, t->height)) {
        img.px.assign(block, block + std::size_t(img.w) * img.h * 4);
        Mem_Free(block);
    }
    return img;
}

inline ::testing::AssertionResult PixelIs(const Image& img, int x, int y, Rgba want, int tolerance = 0) {
    if (img.px.empty()) return ::testing::AssertionFailure() << "no pixels were read back";
    const Rgba got = img.At(x, y);
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.b - want.b) <= tolerance && std::abs(got.a - want.a) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is (" << got.r << ", " << got.g << ", "
                                         << got.b << ", " << got.a << "), expected (" << want.r << ", " << want.g
                                         << ", " << want.b << ", " << want.a << ")";
}

inline void SavePng(const Image& img, const std::string& name) {
    const char* dir = std::getenv("QF_SCREENSHOT_DIR");
    WindowTestPng::Write(std::string(dir ? dir : ".") + "/" + name + ".png", img.w, img.h, img.px.data());
}

using test_support::CurrentTestName;

// A filled rectangle of the colour-only format at the current draw depth.
inline void FillRect(float x1, float y1, float x2, float y2, std::uint32_t colour) {
    struct V {
        float x, y, z;
        std::uint32_t c;
    };
    const float z = Draw_GetCurrentDepth();
    auto* v = static_cast<V*>(VertexBuilder_AllocVertices(kPrimTriangleList, nullptr, 16, 6));
    v[0] = {x1, y1, z, colour};
    v[1] = {x2, y1, z, colour};
    v[2] = {x2, y2, z, colour};
    v[3] = {x2, y2, z, colour};
    v[4] = {x1, y2, z, colour};
    v[5] = {x1, y1, z, colour};
}

// An 8 x 8 sprite, its left half white and its right half green, with its origin in its middle
// (backgrounds draw from the corner whatever the origin).
inline int HalvesSprite() {
    Sprite_Init();
    const int id = Sprite_New(nullptr);
    CSprite* s = Sprite_Data(id);
    std::vector<std::uint32_t> px(64);
    for (int k = 0; k < 64; ++k) px[std::size_t(k)] = k % 8 < 4 ? Word(255, 255, 255) : Word(0, 255, 0);
    s->width = s->height = 8;
    s->originX = s->originY = 4;
    s->frameCount = s->frameTextureCount = 1;
    s->frameTextures = static_cast<std::int32_t*>(QF_ALLOC(sizeof(std::int32_t)));
    s->frameTextures[0] = GR_Texture_CreateFromPixels(8, 8, px.data(), 256, kSurfaceRGBA8, 0);
    return id;
}

// The window and the device, made once for the program.
class Environment : public ::testing::Environment {
public:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        *g_RunnerBlock = SharedRunnerBlock_Default();
        g_RunnerBlockFresh = true;
        g_GameHeader.optionFlags = 0;
        ASSERT_TRUE(Window_Create(kW, kH));
        ASSERT_TRUE(GR_D3D_Init(Window_GetHandle(), kW, kH, 0));
    }
    void TearDown() override {
        GR_Texture_FreeAll();
        Shader_FreeAll();
        GR_Shutdown();
        if (Window_GetHandle()) Window_Destroy(Window_GetHandle());
    }
};

// Each test starts a frame with neutral states and ends it.
inline void BeginTestFrame() {
    g_RenderStateManager.Reset();
    g_RenderStateManager.ApplyAll();
    GR_SetBlendMode(0);
    GR_BeginFrame();
    GR_SetViewport(0, 0, kW, kH);
    GR_SetupView(0, 0, kW, kH, 0);
    float identity[16];
    Matrix_Identity(identity);
    Matrix_Set(kMatrixWorld, identity);
    Draw_SetAlpha(1.0f);
    Draw_SetColour(0xFFFFFF);
    Draw_SetCurrentDepth(0);
    GR_D3D_Clear(Word(0, 0, 0), 1.0f, 0, 7);
}
inline void EndTestFrame(bool failed) {
    VertexBuilder_Flush();
    if (failed) SavePng(ReadFrame(), "layers_" + CurrentTestName());
    while (GR_D3D_TargetLevel() > 0) GR_D3D_PopTarget();
    Shader_SetPending(nullptr);
    Shader_Apply();
    GR_EndFrame(false);
}

} // namespace layer_gl
