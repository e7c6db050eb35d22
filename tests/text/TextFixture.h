// Fonts built by the data-file builder from DejaVu (glyphs rasterised at build time), loaded as the
// runner loads a data file, on the test program's window; where a glyph's solid and empty texels
// land on screen, from the glyph table and the page the builder wrote.
#pragma once

#include "Files/Code/Error.h"
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Graphics/Graphics_Text.h"
#include "builder/Project.h"
#include "support/ChunkLoad.h"
#include "support/BuiltinByName.h"
#include "support/GraphicsFixture.h"
#include "support/TestConsole.h"

#include <string>

constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct TextFixture : GraphicsFixture {
    qfbuild::Project project;
    test_support::TestConsole console;
    tagIConsole* saved[2] = {};

    // The default font's texture goes with the device at the end of each suite.
    static void TearDownTestSuite() {
        Text_Shutdown();
        GraphicsFixture::TearDownTestSuite();
    }
    void SetUp() override {
        GraphicsFixture::SetUp();
        saved[0] = g_DebugConsole;
        saved[1] = g_OutputConsole;
        g_DebugConsole = g_OutputConsole = &console;
        Font_SetCurrent(-1);
        Text_SetHAlign(0);
        Text_SetVAlign(0);
        Draw_SetColour(0xFFFFFF);
        Draw_SetAlpha(1);
        GR_SetBlendMode(0);
    }
    void TearDown() override {
        GraphicsFixture::TearDown();
        // Loading frees every texture: the default font goes first, with its own.
        Text_Shutdown();
        test_support::ChunkLoad_Free();
        g_DebugConsole = saved[0];
        g_OutputConsole = saved[1];
    }

    // Builds and loads a project whose "fonts" are the given JSON array items.
    ::testing::AssertionResult LoadFonts(const std::string& fonts, int version = 17) {
        const std::string json = R"({ "header": { "project_name": "t" }, "fonts": [)" + fonts + "] }";
        project = qfbuild::Project();
        std::string error;
        if (!qfbuild::Project_Parse(json, "t.json", ".", project, error)) return ::testing::AssertionFailure() << error;
        project.header.version = std::uint8_t(version);
        if (!test_support::ChunkLoad_Run(qfbuild::Project_Build(project)))
            return ::testing::AssertionFailure() << "the data file did not load: " << console.text;
        return ::testing::AssertionSuccess();
    }
    static std::string DejaVu(const std::string& name, int size, const std::string& extra = "") {
        return R"({ "name": ")" + name + R"(", "file": ")" + kDejaVuSans + R"(", "size": )" + std::to_string(size) +
               extra + "}";
    }

    // The coverage of a texel of font f's page (0..255), from the builder's page of that font.
    int PageAlpha(int font, int x, int y) const {
        const qfbuild::TexturePageDesc& page = project.fontPages[std::size_t(font)];
        const std::size_t at = 16 + (std::size_t(y) * page.width + x) * 4;
        return page.blob[at + 3];
    }
    // A texel of glyph g whose coverage is full (want 255) or nothing (want 0), inside its box.
    bool FindTexel(int font, const FontGlyph* g, int want, int* tx, int* ty) const {
        for (int y = g->h / 4; y < g->h; ++y)
            for (int x = 0; x < g->w; ++x)
                if (PageAlpha(font, g->x + x, g->y + y) == want) {
                    *tx = x;
                    *ty = y;
                    return true;
                }
        return false;
    }
};

// Calls a font or text built-in by its registered name.
inline RValue CallText(const char* name, std::vector<RValue> args) {
    static bool registered = false;
    if (!registered) {
        Function_Text_RegisterFontQueries();
        Function_Text_RegisterFontTexture();
        Function_Text_RegisterSDF();
        Function_Text_RegisterText();
        registered = true;
    }
    RValue result = test_support::CallBuiltinByName(name, args);
    for (RValue& a : args) a.Release();
    return result;
}

inline RValue Str(const char* text) {
    RValue v;
    v.InitUndefined();
    v.SetString(text);
    return v;
}
