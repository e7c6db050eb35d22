/*
 * Makes bitmap fonts for the data file and the shaders that draw distance-field ones.
 * Font_Rasterise renders a font file through FreeType and packs the glyphs on one page, while
 * Font_Solid fills the same three outputs with plain boxes and reads no file. Both write their
 * outputs only after the last check that can fail, so false leaves them as they were, with the
 * reason in the error text. The page entry covers the whole page; its page index and the font's
 * pageEntry are left for the caller to set. Font_DistanceFieldShaders pairs each GLSL text with a
 * hand-kept table of its uniforms.
 */
#include "builder/Fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

#include <algorithm>
#include <cstring>

namespace qfbuild {

namespace {
constexpr std::uint32_t kFallbackChar = 9647;
constexpr int kPad = 2; // blank pixels around every glyph: quads sample one pixel beyond it

// Rounds a 26.6 fixed-point value, 64 units to the pixel, up to whole pixels: 64 gives 1 and 65
// gives 2.
int Ceil26(FT_Pos v) {
    return int((v + 63) >> 6);
}

// One glyph between rendering and packing. The alpha bytes are rows times cols without padding,
// and both stay 0 for a glyph with no picture. The face's glyph index is kept for the kerning
// lookups.
struct Rendered {
    FontGlyphDesc glyph;
    int rows = 0, cols = 0;
    std::vector<std::uint8_t> alpha;
    FT_UInt index = 0;
};
} // namespace

bool Font_Rasterise(const FontSourceDesc& src, const std::string& path, FontDesc& out, TexturePageDesc& page,
                    TexturePageEntryDesc& entry, std::string& error) {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib)) {
        error = "FreeType cannot start";
        return false;
    }
    struct Done {
        FT_Library lib;
        ~Done() { FT_Done_FreeType(lib); }
    } done{lib};
    FT_Face face = nullptr;
    if (FT_Error e = FT_New_Face(lib, path.c_str(), 0, &face)) {
        error = "\"" + src.file + "\" is not a font file FreeType can read (error " + std::to_string(int(e)) + ")";
        return false;
    }
    // Locals are destroyed in reverse order, so the face is released before the library that owns
    // it. Swapping the two guards would release the face twice.
    struct FaceDone {
        FT_Face face;
        ~FaceDone() { FT_Done_Face(face); }
    } faceDone{face};
    // A size past the largest would not fit the page, and past the 26.6 format's range its
    // conversion would overflow.
    if (!(src.size > 0 && src.size <= kFontMaxPoints) || FT_Set_Char_Size(face, 0, FT_F26Dot6(src.size * 64), 96, 96) ||
        FT_Select_Charmap(face, FT_ENCODING_UNICODE)) {
        error = "\"" + src.file + "\" cannot be set to " + std::to_string(src.size) + " points with a Unicode map";
        return false;
    }
    // The spread is a setting of the library's renderer, so it must be set before the first glyph
    // is rendered.
    if (src.sdfSpread > 0) {
        FT_Int spread = src.sdfSpread;
        FT_Property_Set(lib, "sdf", "spread", &spread);
    }
    // These metrics follow from the size set above at 96 dots per inch: 12 points make 16 pixels
    // to the em.
    const FT_Size_Metrics& m = face->size->metrics;
    const int ascender = Ceil26(m.ascender);

    // 1. Every character of the range that the face maps, and the fallback character.
    std::vector<std::uint32_t> chars;
    // The cap at 0xFFFF keeps characters within the 16-bit glyph field and ends the loop even when
    // the last character is the largest 32-bit value. Space is taken even if the face does not map
    // it.
    for (std::uint32_t c = src.first; c <= src.last && c <= 0xFFFF; ++c)
        if (c == 32 || FT_Get_Char_Index(face, c)) chars.push_back(c);
    // The search prevents a second record when the range already holds the fallback character.
    if (FT_Get_Char_Index(face, kFallbackChar) && std::find(chars.begin(), chars.end(), kFallbackChar) == chars.end())
        chars.push_back(kFallbackChar);
    std::vector<Rendered> glyphs;
    for (std::uint32_t c : chars) {
        Rendered r;
        r.index = FT_Get_Char_Index(face, c);
        r.glyph.ch = std::uint16_t(c);
        // A glyph that fails to load still gets a record, with no picture and an advance of 0.
        if (FT_Load_Glyph(face, r.index, FT_LOAD_DEFAULT) == 0) {
            // A distance field takes precedence over the antialias setting.
            FT_Render_Mode mode = src.sdfSpread > 0 ? FT_RENDER_MODE_SDF
                                  : src.antialias   ? FT_RENDER_MODE_NORMAL
                                                    : FT_RENDER_MODE_MONO;
            // Set before the outline test, so that a space, which has no outline, still moves the
            // pen.
            r.glyph.shift = std::int16_t(Ceil26(face->glyph->advance.x));
            if (face->glyph->outline.n_points > 0 && FT_Render_Glyph(face->glyph, mode) == 0) {
                const FT_Bitmap& bm = face->glyph->bitmap;
                r.cols = int(bm.width);
                r.rows = int(bm.rows);
                r.alpha.resize(std::size_t(r.cols) * r.rows);
                for (int y = 0; y < r.rows; ++y)
                    for (int x = 0; x < r.cols; ++x) {
                        // Rows lie pitch bytes apart, which can differ from the width because rows
                        // may be padded.
                        const unsigned char* row = bm.buffer + std::ptrdiff_t(y) * bm.pitch;
                        // Monochrome rows pack eight pixels to a byte, leftmost in the high bit:
                        // pixel 10 is byte 1, mask 0x20. They are widened to 0 or 255 so that
                        // later steps see one format.
                        r.alpha[std::size_t(y) * r.cols + x] = bm.pixel_mode == FT_PIXEL_MODE_MONO
                                                                   ? ((row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0)
                                                                   : row[x];
                    }
                // Distance fields reach the spread beyond the glyph's box; the runner moves their
                // quads back by it, so the offsets are those of the box.
                const int spread = src.sdfSpread > 0 ? src.sdfSpread : 0;
                // With a spread of 8, a box starting 1 pixel right of the pen has a bitmap_left of
                // -7, and adding the spread gives 1 again.
                r.glyph.offset = std::int16_t(face->glyph->bitmap_left + spread);
                // FreeType measures up from the baseline, the font down from the top of the line:
                // an ascender of 15 and a top of 12 give 3 without a spread.
                r.glyph.yoffset = std::int16_t(ascender - face->glyph->bitmap_top + spread);
            }
        }
        // For a distance field this size includes the border of the spread, unlike the offsets.
        r.glyph.w = std::int16_t(r.cols);
        r.glyph.h = std::int16_t(r.rows);
        glyphs.push_back(std::move(r));
    }

    // 2. Kerning of every pair of characters of the font.
    if (FT_HAS_KERNING(face))
        for (Rendered& right : glyphs)
            for (const Rendered& left : glyphs) {
                // A pair is stored with its right-hand glyph and names the left one. Amounts are
                // rounded to the nearest pixel, so -70 units become -1, and pairs with no kerning
                // are left out.
                FT_Vector k;
                if (FT_Get_Kerning(face, left.index, right.index, FT_KERNING_DEFAULT, &k) == 0 && k.x != 0)
                    right.glyph.kerning.push_back({std::int16_t(left.glyph.ch), std::int16_t((k.x + 32) >> 6)});
            }

    // 3. Shelves on a page 256 pixels wide or more, as tall as needed (a power of two).
    int width = 256;
    // Places the glyphs in list order and returns the height used. Each call overwrites all
    // positions, so those of the last width tried are the ones that count. At width 256, cells of
    // 100 pixels go two to a shelf, as a third would end at 300.
    auto layout = [&](int w) {
        int x = 0, y = 0, shelf = 0;
        for (Rendered& r : glyphs) {
            const int cw = r.cols + 2 * kPad, ch = r.rows + 2 * kPad;
            if (x + cw > w) {
                x = 0;
                y += shelf;
                shelf = 0;
            }
            r.glyph.x = std::int16_t(x + kPad);
            r.glyph.y = std::int16_t(y + kPad);
            x += cw;
            shelf = std::max(shelf, ch);
        }
        return y + shelf;
    };
    // The width doubles until the page is no taller than it is wide or reaches 4096.
    int height = layout(width);
    while (height > width && width < 4096) height = layout(width *= 2);
    // A height of 350 becomes 512; with no glyphs at all the height is 0 and the page one pixel
    // tall.
    int pageHeight = 1;
    while (pageHeight < height) pageHeight *= 2;
    // Must come before the pixels are written, because a much taller layout would not fit the
    // 16-bit glyph positions.
    if (width > 4096 || pageHeight > 4096) {
        error = "the glyphs of \"" + src.file + "\" do not fit one 4096 x 4096 page";
        return false;
    }
    // Colour is white everywhere and only alpha varies, so filtering at a glyph's edge cannot mix
    // in a dark colour.
    std::vector<std::uint32_t> pixels(std::size_t(width) * pageHeight, 0x00FFFFFFu);
    for (const Rendered& r : glyphs)
        for (int y = 0; y < r.rows; ++y)
            for (int x = 0; x < r.cols; ++x)
                pixels[std::size_t(r.glyph.y + y) * width + r.glyph.x + x] =
                    0x00FFFFFFu | std::uint32_t(r.alpha[std::size_t(y) * r.cols + x]) << 24;
    page.width = std::uint32_t(width);
    page.height = std::uint32_t(pageHeight);
    page.blob = RawPageBlob(page.width, page.height, pixels);
    const std::int16_t w16 = std::int16_t(width), h16 = std::int16_t(pageHeight);
    // x, y, page size, offsets, drawn size, frame size, page index (set by the caller).
    const std::int16_t fields[11] = {0, 0, w16, h16, 0, 0, w16, h16, w16, h16, 0};
    std::memcpy(entry.fields, fields, sizeof fields);

    // Resets whatever the caller passed in, including the page entry, which returns to -1.
    out = FontDesc();
    out.name = src.name;
    // A face may carry no family name, and the pointer is then null.
    out.faceName = face->family_name ? face->family_name : src.name;
    out.size = src.size;
    out.bold = src.bold;
    out.italic = src.italic;
    // The range is stored as asked for: characters within it may have no glyph, and the fallback
    // glyph may lie outside it.
    out.first = src.first;
    out.last = src.last;
    out.charset = 1;
    out.antialias = src.antialias ? 2 : 0;
    out.scaleX = src.scaleX;
    out.scaleY = src.scaleY;
    out.ascenderOffset = src.ascenderOffset;
    // The same rounded value the glyphs' yoffset was measured from; changing one alone would shift
    // the text vertically.
    out.ascender = ascender;
    out.spread = src.sdfSpread;
    out.lineHeight = Ceil26(m.height);
    for (const Rendered& r : glyphs) out.glyphs.push_back(r.glyph);
    return true;
}

// Gives every character of the range the same advance and box, so text measures can be worked out
// by hand: five characters at an advance of 8 are 40 pixels wide.
bool Font_Solid(const FontSourceDesc& src, int advance, int lineHeight, int inkHeight, FontDesc& out,
                TexturePageDesc& page, TexturePageEntryDesc& entry, std::string& error) {
    // The limits also bound the page: the widest box, 256 plus 4 pixels of padding, needs a side
    // of 512.
    if (advance < 1 || advance > 256 || lineHeight < 1 || lineHeight > 256 || inkHeight < 0 || inkHeight > lineHeight) {
        error = "a solid font needs an advance and a line height of 1 to 256 and an ink height of 0 to the line height";
        return false;
    }
    // One inked box on the page serves every glyph but the space, which has none.
    int side = 1;
    while (side < advance + 2 * kPad || side < inkHeight + 2 * kPad) side *= 2;
    // An advance of 8 with ink 16 high needs 12 by 20 pixels with padding, which gives a side of
    // 32. With no ink the page stays fully transparent.
    std::vector<std::uint32_t> pixels(std::size_t(side) * side, 0x00FFFFFFu);
    for (int y = 0; y < inkHeight; ++y)
        for (int x = 0; x < advance; ++x) pixels[std::size_t(y + kPad) * side + x + kPad] = 0xFFFFFFFFu;
    page.width = page.height = std::uint32_t(side);
    page.blob = RawPageBlob(page.width, page.height, pixels);
    const std::int16_t s16 = std::int16_t(side);
    const std::int16_t fields[11] = {0, 0, s16, s16, 0, 0, s16, s16, s16, s16, 0};
    std::memcpy(entry.fields, fields, sizeof fields);
    out = FontDesc();
    out.name = out.faceName = src.name;
    out.size = float(lineHeight);
    out.first = src.first;
    out.last = src.last;
    out.charset = 1;
    out.antialias = 0;
    out.ascender = lineHeight;
    out.lineHeight = lineHeight;
    // No face is consulted, so each character up to 0xFFFF gets a record, and no fallback
    // character is added.
    for (std::uint32_t c = src.first; c <= src.last && c <= 0xFFFF; ++c) {
        FontGlyphDesc g;
        g.ch = std::uint16_t(c);
        g.shift = std::int16_t(advance);
        // The space, or every glyph when there is no ink, keeps an empty box but still advances.
        // The yoffset stays 0, so ink starts at the top of the line.
        if (c != 32 && inkHeight > 0) {
            g.x = g.y = std::int16_t(kPad);
            g.w = std::int16_t(advance);
            g.h = std::int16_t(inkHeight);
        }
        out.glyphs.push_back(g);
    }
    return true;
}

namespace {
// The uniform block and input names here must match the tables built in Font_DistanceFieldShaders.
// The raw string opens directly before #version because GLSL allows no other statement ahead of
// it.
const char* const kSdfVertex = R"(#version 330 core
layout(std140) uniform Globals { mat4 qf_Matrices[5]; };
in vec3 in_POSITION0;
in vec4 in_COLOR0;
in vec2 in_TEXCOORD0;
out vec2 v_uv;
out vec4 v_colour;
void main() {
    gl_Position = qf_Matrices[4] * vec4(in_POSITION0, 1.0);
    v_uv = in_TEXCOORD0;
    v_colour = in_COLOR0;
}
)";

// The distance lies in alpha, 0.5 on the outline; the smoothing band is one screen pixel wide,
// from how fast the texture coordinates change scaled to the distance range.
const char* const kSdfPixel = R"(#version 330 core
layout(std140) uniform SDF { vec2 qf_SDF_Dist_UV; };
uniform sampler2D qf_BaseTexture;
in vec2 v_uv;
in vec4 v_colour;
out vec4 o_colour;
void main() {
    float d = texture(qf_BaseTexture, v_uv).a;
    float s = max(length(fwidth(v_uv) * qf_SDF_Dist_UV), 0.001);
    o_colour = vec4(v_colour.rgb, v_colour.a * smoothstep(0.5 - s, 0.5 + s, d));
}
)";

// Lays glow, outline and core over one another in that order. Each layer adds its coverage to what
// still shows below: 0.5 over an alpha of 0.4 gives 0.7. The vertex colour tints the core alone.
// Reordering the block's members changes their offsets, which are listed by hand below.
const char* const kSdfEffectPixel = R"(#version 330 core
layout(std140) uniform SDFEffect {
    vec2 qf_SDF_Dist_UV;
    float qf_SDF_DrawGlow;
    float qf_SDF_DrawOutline;
    vec2 qf_SDF_Glow_MinMax;
    float qf_SDF_Outline_Thresh;
    float qf_SDF_Core_Thresh;
    vec4 qf_SDF_Glow_Col;
    vec4 qf_SDF_Outline_Col;
    vec4 qf_SDF_Core_Col;
};
uniform sampler2D qf_BaseTexture;
in vec2 v_uv;
in vec4 v_colour;
out vec4 o_colour;
void main() {
    float d = texture(qf_BaseTexture, v_uv).a;
    float s = max(length(fwidth(v_uv) * qf_SDF_Dist_UV), 0.001);
    vec4 c = vec4(qf_SDF_Glow_Col.rgb, 0.0);
    if (qf_SDF_DrawGlow > 0.5) c.a = qf_SDF_Glow_Col.a * smoothstep(qf_SDF_Glow_MinMax.x, qf_SDF_Glow_MinMax.y, d);
    if (qf_SDF_DrawOutline > 0.5) {
        float o = smoothstep(qf_SDF_Outline_Thresh - s, qf_SDF_Outline_Thresh + s, d) * qf_SDF_Outline_Col.a;
        c = vec4(mix(c.rgb, qf_SDF_Outline_Col.rgb, o), o + c.a * (1.0 - o));
    }
    vec4 core = qf_SDF_Core_Col * v_colour;
    float k = smoothstep(qf_SDF_Core_Thresh - s, qf_SDF_Core_Thresh + s, d) * core.a;
    o_colour = vec4(mix(c.rgb, core.rgb, k), k + c.a * (1.0 - k));
}
)";

// Draws one soft layer whose alpha rises between the two distances. Only the alpha of the vertex
// colour is used.
const char* const kSdfBlurPixel = R"(#version 330 core
layout(std140) uniform SDFBlur { vec2 qf_SDF_Blur_MinMax; vec4 qf_SDF_Blur_Col; };
uniform sampler2D qf_BaseTexture;
in vec2 v_uv;
in vec4 v_colour;
out vec4 o_colour;
void main() {
    float d = texture(qf_BaseTexture, v_uv).a;
    float a = smoothstep(qf_SDF_Blur_MinMax.x, qf_SDF_Blur_MinMax.y, d);
    o_colour = vec4(qf_SDF_Blur_Col.rgb, qf_SDF_Blur_Col.a * a * v_colour.a);
}
)";

// Builds a pixel stage with one uniform block and one texture, both at slot 0. The size is that of
// the whole std140 block, rounded up to a multiple of 16. Inputs stay empty, as only the vertex
// stage lists them.
ShaderStageDesc SdfStage(const char* glsl, const char* block, std::uint32_t size,
                         std::vector<ShaderStageDesc::Uniform> uniforms) {
    ShaderStageDesc s;
    s.glsl = glsl;
    s.buffers = {{block, 0, size}};
    s.uniforms = std::move(uniforms);
    s.samplers = {{"qf_BaseTexture", 0}};
    return s;
}
} // namespace

std::vector<ShaderDesc> Font_DistanceFieldShaders() {
    ShaderStageDesc vertex;
    vertex.glsl = kSdfVertex;
    // Five matrices of 64 bytes each make 320.
    vertex.buffers = {{"Globals", 0, 320}};
    vertex.uniforms = {{"qf_Matrices", 0, 0, 320, 5, 4, 4, 5}};
    vertex.inputs = {{"POSITION", 0}, {"COLOR", 0}, {"TEXCOORD", 0}};
    // (name, block, offset, size, type 3 = float, columns, rows, elements), std140 offsets.
    auto f = [](const char* name, std::int32_t offset, std::int32_t columns) {
        // All these uniforms are floats in the stage's only block, so the size is 4 bytes a
        // column: a vec2 takes 8, a vec4 16.
        return ShaderStageDesc::Uniform{name, 0, offset, 4 * columns, 3, columns, 1, 0};
    };
    // Each name is "in_" with the semantic and index of the vertex input in the same position, and
    // matches an input of the vertex text.
    const std::vector<std::string> attributes = {"in_POSITION0", "in_COLOR0", "in_TEXCOORD0"};
    std::vector<ShaderDesc> out;
    // The block holds 8 bytes, which std140 rounds up to 16.
    out.push_back({"__zd_sdf_shader", 2, vertex, SdfStage(kSdfPixel, "SDF", 16, {f("qf_SDF_Dist_UV", 0, 2)}),
                   std::nullopt, 0, attributes});
    // The vec2 and two floats fill bytes 0 to 15, the next vec2 and two floats 16 to 31, and the
    // three vec4 colours end at 80. Nothing checks these numbers against the GLSL text, so both
    // must change together.
    out.push_back(
        {"__zd_sdf_effect_shader", 2, vertex,
         SdfStage(kSdfEffectPixel, "SDFEffect", 80,
                  {f("qf_SDF_Dist_UV", 0, 2), f("qf_SDF_DrawGlow", 8, 1), f("qf_SDF_DrawOutline", 12, 1),
                   f("qf_SDF_Glow_MinMax", 16, 2), f("qf_SDF_Outline_Thresh", 24, 1), f("qf_SDF_Core_Thresh", 28, 1),
                   f("qf_SDF_Glow_Col", 32, 4), f("qf_SDF_Outline_Col", 48, 4), f("qf_SDF_Core_Col", 64, 4)}),
         std::nullopt, 0, attributes});
    // A vec4 must start at a multiple of 16, so bytes 8 to 15 are left unused after the vec2 and
    // the block ends at 32.
    out.push_back({"__zd_sdf_blur_shader", 2, vertex,
                   SdfStage(kSdfBlurPixel, "SDFBlur", 32, {f("qf_SDF_Blur_MinMax", 0, 2), f("qf_SDF_Blur_Col", 16, 4)}),
                   std::nullopt, 0, attributes});
    return out;
}

} // namespace qfbuild
