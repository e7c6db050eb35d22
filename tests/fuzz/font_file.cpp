// Fuzz target of the outline font loader: the bytes are a font file opened through FreeType at a
// size the first byte chooses; a face that opens has its glyph table, kerning and cache built, and
// every glyph of the range is measured and rendered into the cache.
#include "Files/Code/Console.h"
#include "Files/Code/Error.h"
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/NativeTexture.h"
#include "Files/Graphics/TextureTable.h"
#include "Files/Sprite/Sprite_Services.h"

#include <cstddef>
#include <cstdint>

namespace {
DummyConsole s_fuzzConsole;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 1u << 20) return 0;
    tagIConsole* saved[2] = {g_DebugConsole, g_OutputConsole};
    g_DebugConsole = g_OutputConsole = &s_fuzzConsole;
    g_ErrorSuppress = true;
    static bool started = false;
    if (!started) {
        // The FreeType library stays for the process.
        Font_Init();
        started = true;
    }
    const float points = float(4 + data[0] % 60);
    CFontQF* f = Font_CreateFromBytes("fuzz.ttf", data + 1, size - 1, points, 32, 127);
    double sum = 0; // a damaged face's metrics may sit at the int limits: no int sum of them
    if (f->valid) {
        const std::uint32_t text[] = {'A', 'V', 'a', 'g', 0x25AF, 0x4E2D, 0};
        sum += double(f->GetLineWidth(text, 1.0f)) + f->GetLineHeight();
        for (std::uint32_t c = 32; c < 128; ++c)
            if (const FontGlyph* g = f->FindGlyph(c, true)) sum += double(g->w) + g->h;
    }
    delete f;
    // Nothing else holds textures here: the table the cache texture was put in goes too.
    GR_Texture_ClearTable();
    g_ErrorSuppress = false;
    g_DebugConsole = saved[0];
    g_OutputConsole = saved[1];
    return sum == -1 ? 1 : 0;
}
