// Fonts of a project: glyphs rasterised from a font file with FreeType onto a texture page of
// their own, with the kerning pairs of the face, as FONT entries the runner reads.
#pragma once

#include "builder/Chunks.h"

#include <string>
#include <vector>

namespace qfbuild {

// The largest size a font may have: a glyph of it fills a whole 4096-pixel page at 96 dpi.
constexpr double kFontMaxPoints = 3072;

struct FontSourceDesc {
    std::string name; // the resource name
    std::string file; // the font file (relative to the description's folder, or absolute)
    float size = 12;  // points, at 96 dpi
    bool bold = false, italic = false;
    std::uint32_t first = 32, last = 127;
    bool antialias = true;      // grey levels (else one bit per pixel)
    std::int32_t sdfSpread = 0; // above 0: glyphs are signed-distance fields of that spread
    float scaleX = 1, scaleY = 1;
    std::int32_t ascenderOffset = 0;
};

// Renders the font's characters (first..last, and U+25AF when the face has it) onto one page.
// False, with the reason, when the file is not a font FreeType can read at that size.
bool Font_Rasterise(const FontSourceDesc& source, const std::string& path, FontDesc& out, TexturePageDesc& page,
                    TexturePageEntryDesc& entry, std::string& error);

// A font of boxes, for tests that need fixed metrics: every character of first..last advances
// `advance` pixels on lines `lineHeight` high, and all but the space are inked as one solid box,
// the full advance wide and `inkHeight` high from the top of the line.
bool Font_Solid(const FontSourceDesc& source, int advance, int lineHeight, int inkHeight, FontDesc& out,
                TexturePageDesc& page, TexturePageEntryDesc& entry, std::string& error);

// The three shaders that draw distance-field glyphs ("__zd_sdf_shader", "__zd_sdf_effect_shader",
// "__zd_sdf_blur_shader"), written into the data file of a project with such a font.
std::vector<ShaderDesc> Font_DistanceFieldShaders();

} // namespace qfbuild
