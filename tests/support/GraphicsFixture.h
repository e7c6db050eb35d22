// One game window with the graphics device for the whole test program (offscreen driver), frames
// drawn into the frame texture, and pixel probes that write the image as a PNG when a test fails.
#pragma once

#include "support/BuiltinByName.h"
#include "support/TestName.h"

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"
#include "Files/Graphics/FramePresent.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Matrices.h"
#include "Files/Graphics/NativeTexture.h"
#include "Files/Graphics/ReadBack.h"
#include "Files/Graphics/RenderStateManager.h"
#include "Files/Graphics/RenderTargets.h"
#include "Files/Graphics/TextureTable.h"
#include "Files/Graphics/TexturedQuads.h"
#include "Files/Graphics/VertexBuilder.h"
#include "Files/Graphics/VertexFormat.h"
#include "Files/Graphics/ViewSetup.h"
#include "Files/Graphics/Win32/Graphics_WindowM.h"
#include "Files/Graphics_API/OpenGL/GL_Device.h"
#include "Files/Run/Run_SharedBlock.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Shader/Shader_Records.h"
#include "Platform/MemoryManager.h"
#include "support/PngWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

constexpr int kGfxW = 160, kGfxH = 120;

struct Rgba {
    int r, g, b, a;
};

inline std::uint32_t Word(int r, int g, int b, int a = 255) {
    return std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16 | std::uint32_t(a) << 24;
}

// A top-row-first RGBA image read back from a texture.
struct Image {
    int w = 0, h = 0;
    std::vector<std::uint8_t> px;
    Rgba At(int x, int y) const {
        const std::uint8_t* p = px.data() + (std::size_t(y) * w + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
};

inline Image ReadTexture(NativeTexture* t) {
    Image img;
    img.w = t->width;
    img.h = t->height;
    std::uint8_t* block = GR_D3D_ReadPixels(t, 0, 0, t->width, t->height);
    if (block) {
        img.px.assign(block, block + std::size_t(img.w) * img.h * 4);
        Mem_Free(block);
    }
    return img;
}

inline Image ReadFrame() {
    Image img;
    img.w = kGfxW;
    img.h = kGfxH;
    int format = 0;
    std::uint8_t* block = GR_D3D_ReadTargetPixels(0, 0, kGfxW, kGfxH, &format);
    if (block) {
        img.px.assign(block, block + std::size_t(kGfxW) * kGfxH * 4);
        Mem_Free(block);
    }
    return img;
}

inline void SavePng(const Image& img, const std::string& name) {
    const char* dir = std::getenv("QF_SCREENSHOT_DIR");
    WindowTestPng::Write(std::string(dir ? dir : ".") + "/" + name + ".png", img.w, img.h, img.px.data());
}

// The batch drawn and the frame read back; kept as name.png when QF_SCREENSHOT_DIR is set.
inline Image FlushAndReadFrame(const std::string& name) {
    VertexBuilder_Flush();
    Image img = ReadFrame();
    if (std::getenv("QF_SCREENSHOT_DIR")) SavePng(img, name);
    return img;
}

// Exact for solid fills (tolerance 0), small for blending and filtering.
inline ::testing::AssertionResult PixelIs(const Image& img, int x, int y, Rgba want, int tolerance = 0) {
    if (img.px.empty()) return ::testing::AssertionFailure() << "no pixels were read back";
    const Rgba got = img.At(x, y);
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.b - want.b) <= tolerance && std::abs(got.a - want.a) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is (" << got.r << ", " << got.g << ", "
                                         << got.b << ", " << got.a << "), expected (" << want.r << ", " << want.g
                                         << ", " << want.b << ", " << want.a << ") +- " << tolerance;
}

struct GraphicsFixture : ::testing::Test {
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        *g_RunnerBlock = SharedRunnerBlock_Default();
        g_RunnerBlockFresh = true;
        g_GameHeader.optionFlags = 0;
        ASSERT_TRUE(Window_Create(kGfxW, kGfxH));
        ASSERT_TRUE(GR_D3D_Init(Window_GetHandle(), kGfxW, kGfxH, 0));
        // The batch only grows: a warm one holds a few shapes without flushing for room.
        VertexBuilder_AllocVertices(kPrimTriangleList, nullptr, 16, 6000);
        VertexBuilder_Unreserve(6000);
        VertexBuilder_Flush();
    }
    static void TearDownTestSuite() {
        GR_Texture_FreeAll();
        Shader_FreeAll();
        VertexFormat_FreeAll();
        GR_Shutdown();
        if (Window_GetHandle()) Window_Destroy(Window_GetHandle());
    }
    void SetUp() override {
        g_RenderStateManager.Reset();
        g_RenderStateManager.ApplyAll();
        GR_SetBlendMode(0);
        GR_BeginFrame();
        GR_SetViewport(0, 0, kGfxW, kGfxH);
        GR_SetupView(0, 0, kGfxW, kGfxH, 0);
        float identity[16];
        Matrix_Identity(identity);
        Matrix_Set(kMatrixWorld, identity);
        Draw_SetAlpha(1.0f);
        GR_D3D_Clear(Word(0, 0, 0), 1.0f, 0, 7);
    }
    void TearDown() override {
        VertexBuilder_Flush();
        if (HasFailure()) SavePng(ReadFrame(), std::string("gfx_") + test_support::CurrentTestName());
        while (GR_D3D_TargetLevel() > 0) GR_D3D_PopTarget();
        Shader_SetPending(nullptr);
        Shader_Apply();
        GR_EndFrame(false);
    }

    // Whether the call raised a runtime error (reports only mark it here).
    static bool Refused(const std::function<void()>& f) {
        g_ErrorSuppress = true;
        g_ErrorRaised = false;
        f();
        g_ErrorSuppress = false;
        const bool raised = g_ErrorRaised;
        g_ErrorRaised = false;
        return raised;
    }

    // A filled rectangle of the colour-only format (two triangles).
    static void FillRect(float x1, float y1, float x2, float y2, std::uint32_t colour) {
        struct V {
            float x, y, z;
            std::uint32_t c;
        };
        auto* v = static_cast<V*>(VertexBuilder_AllocVertices(kPrimTriangleList, nullptr, 16, 6));
        v[0] = {x1, y1, 0, colour};
        v[1] = {x2, y1, 0, colour};
        v[2] = {x2, y2, 0, colour};
        v[3] = {x2, y2, 0, colour};
        v[4] = {x1, y2, 0, colour};
        v[5] = {x1, y1, 0, colour};
    }

    // An 8 x 8 texture with four solid quadrants: red TL, green TR, blue BL, white BR.
    static int QuadrantTexture() {
        std::vector<std::uint32_t> px(64);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                px[y * 8 + x] = y < 4 ? (x < 4 ? Word(255, 0, 0) : Word(0, 255, 0))
                                      : (x < 4 ? Word(0, 0, 255) : Word(255, 255, 255));
        return GR_Texture_CreateFromPixels(8, 8, px.data(), 256, kSurfaceRGBA8, 0);
    }
};

// The graphics area's built-ins, registered once for the test program.
inline void RegisterGraphicsBuiltins() {
    static bool registered = false;
    if (registered) return;
    Function_Shader_Register();
    Function_VertexFormat_Register();
    Function_3D_Register();
    Function_VertexBuffer_Register();
    Function_Buffer_Register();
    registered = true;
}

// Calls a built-in of the graphics area by its registered name.
inline RValue CallBuiltin(const char* name, std::vector<RValue> args) {
    RegisterGraphicsBuiltins();
    return test_support::CallBuiltinByName(name, args);
}

inline RValue Num(double d) {
    RValue v;
    v.InitNumber(d);
    return v;
}
