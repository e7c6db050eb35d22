// Text: the current font and alignment, splitting a UTF-8 text into lines (at new lines and by
// word wrap to a width), measuring it, and drawing it plain, with a four-colour gradient, scaled
// and rotated; the layout of text items (spacing, justification, frames) and its drawing.
#pragma once

#include <cstdint>
#include <vector>

class CFontQF;
struct FontEffectParams;

void Font_SetCurrent(int index);
int Font_GetCurrent();
// The font the running text operation uses: the current one, else the default font.
CFontQF* Font_ResolveCurrent();
// The built-in default font (made on first use).
CFontQF* Font_Default();

void Text_SetHAlign(int align);
void Text_SetVAlign(int align);
int Text_GetHAlign();
int Text_GetVAlign();
void Draw_SetFont(int index);
void Draw_SetHAlign(int align);
void Draw_SetVAlign(int align);

// A split text: the code points (lines cut in place by 0) and the first code point of each line.
struct TextLines {
    std::vector<std::uint32_t> buffer;
    std::vector<std::uint32_t*> lines;
};
void Text_SplitLines(const char* text, int width, TextLines& out);
bool Text_IsBreakable(std::uint32_t c);

void Text_DrawString(float x, float y, const char* text, int separation, int width);
void Text_DrawColour(float x, float y, const char* text, int separation, int width, std::uint32_t c1, std::uint32_t c2,
                     std::uint32_t c3, std::uint32_t c4, float alpha);
void Text_DrawTransformed(float x, float y, const char* text, int separation, int width, float xscale, float yscale,
                          float angle);
void Text_DrawTransformedColour(float x, float y, const char* text, int separation, int width, float xscale,
                                float yscale, float angle, std::uint32_t c1, std::uint32_t c2, std::uint32_t c3,
                                std::uint32_t c4, float alpha);
int Text_GetWidth(const char* text, int width);
int Text_GetHeight(const char* text, int separation, int width);
int Utf32_Length(const std::uint32_t* text);

// Text items: a laid-out text.
struct TextLayoutLine {
    std::uint32_t* text = nullptr;
    float x = 0, y = 0;
    float gap = 0;
    float width = 0;
    bool last = false;
    int words = 0;
};
struct TextLayout {
    std::vector<std::uint32_t> buffer;
    std::vector<TextLayoutLine> lines;
};
void Text_LayoutLines(const char* text, TextLayout& out, int frameWidth, int frameHeight, int alignment, bool wrap,
                      int breakMode, float charSpacing, float lineSpacing, float paragraphSpacing, float* outWidth,
                      float* outHeight);
void Text_MeasureWithFont(const char* text, int font, float charSpacing, float lineSpacing, float paragraphSpacing,
                          float* outWidth, float* outHeight);
void Text_MeasureExt(const char* text, int font, int frameWidth, bool wrap, int breakMode, float charSpacing,
                     float lineSpacing, float paragraphSpacing, float* outWidth, float* outHeight);
void Text_DrawLayout(float x, float y, const TextLayout& layout, float charSpacing, const FontEffectParams* effects,
                     bool baseline);

// Statistics: glyph quads written since start.
extern std::int64_t g_TextGlyphQuads;
