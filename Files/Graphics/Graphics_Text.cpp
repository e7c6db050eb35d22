// The script-facing text road: current font and alignment, line splitting with word wrap,
// measuring, and the line drawers that turn glyphs into textured quads of the vertex builder.
#include "Files/Graphics/Graphics_Text.h"

#include "Files/Code/Console.h"
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/NativeTexture.h"
#include "Files/Graphics/TextureTable.h"
#include "Files/Graphics/TexturedQuads.h"
#include "Files/Graphics/VertexBuilder.h"
#include "Files/Sprite/Draw_Colour.h"
#include "Files/Sprite/Draw_State.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Files/Support/Support_Text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

// Turns text into textured quads using the current font and alignment. The draw entry points at
// the end split the text into s_split, shift the block for vertical alignment, and hand the
// non-empty lines to a font line drawer, once more beforehand when the font wants a shadow. A line
// drawer sends sprite fonts to the sprite road; for other fonts it fills a LineStyle and goes
// through Text_DrawGlyphs, which walks the pen and writes quads through a GlyphRun. Measuring uses
// the same s_split, so its line pointers hold only until the next split.
std::int64_t g_TextGlyphQuads = 0;

namespace {
// Owned here: Font_Default makes it on first need and Text_Shutdown deletes it, after which a
// later call makes a new one.
CFontQF* s_defaultFont = nullptr;
// Reused between calls: splitting allocates only while texts grow.
TextLines s_split;

constexpr float kTextPi = 3.1415927f;

// The texture a font's glyph rectangles lie on, with the offset of its page entry.
struct GlyphTexture {
    NativeTexture* native = nullptr;
    // Factors that turn a texel position on the texture into a 0..1 texture coordinate.
    float texelW = 1, texelH = 1;
    float px = 0, py = 0;
    // True when the font has no page entry; px and py then stay 0 because glyph positions already
    // count from the texture's corner.
    bool own = false;
};
// False when the font has no texture id or the record has no native texture; the line is then not
// drawn. out is written only after both tests pass.
bool Text_FontTexture(const CFontQF* f, GlyphTexture* out) {
    const int id = f->TextureId();
    if (id < 0) return false;
    TextureRecord* r = GR_Texture_GetForDraw(f->pageEntry ? std::uint16_t(id) : id, false, false, false, true);
    if (!r || !r->native) return false;
    out->native = r->native;
    out->texelW = r->texelWidth;
    out->texelH = r->texelHeight;
    out->own = !f->pageEntry;
    if (f->pageEntry) {
        out->px = f->pageEntry->x;
        out->py = f->pageEntry->y;
    }
    return true;
}

// Writes one glyph quad into six reserved vertices: corners TL, TR, BR, BL as (0, 1, 2) and
// (2, 3, 0).
void Text_WriteQuad(Vertex24* v, const GlyphTexture& t, const FontGlyph* g, const float cx[4], const float cy[4],
                    const std::uint32_t colours[4], float z) {
    // The glyph rectangle is taken one texel larger on each side. With px 100, g->x 10 and g->w 8
    // it spans texels 109 to 119, ten wide. The corners passed in must be made from the same w + 2
    // and h + 2, or the glyph would be stretched.
    const float u0 = (t.px + float(g->x) - 1) * t.texelW, u1 = (t.px + float(g->x) - 1 + float(g->w) + 2) * t.texelW;
    const float v0 = (t.py + float(g->y) - 1) * t.texelH, v1 = (t.py + float(g->y) - 1 + float(g->h) + 2) * t.texelH;
    v[0] = {u0, v0, colours[0], cx[0], cy[0], z};
    v[1] = {u1, v0, colours[1], cx[1], cy[1], z};
    v[2] = {u1, v1, colours[2], cx[2], cy[2], z};
    v[3] = v[2];
    v[4] = {u0, v1, colours[3], cx[3], cy[3], z};
    v[5] = v[0];
    ++g_TextGlyphQuads;
}

// The vertices of a line's glyph quads. A font without a glyph cache renders nothing while its
// glyphs are looked up, so nothing between two quads can draw the pending batch: where the batch
// has room for a quad per character left, they are all reserved at once and the room not used is
// given back at the end. Otherwise (a glyph cache, whose rendering may draw the batch first, or a
// batch without room) each quad is reserved by itself, as the batch ends where it would have.
class GlyphRun {
public:
    GlyphRun(const CFontQF* f, NativeTexture* texture) : texture_(texture), whole_(!f->cells) {}
    ~GlyphRun() {
        // Runs on each way out of Text_DrawGlyphs. Of five characters with one space that has no
        // pixels, 30 vertices are reserved, four quads are used and the last 6 vertices go back.
        if (left_ > 0) VertexBuilder_Unreserve(6 * left_);
    }
    GlyphRun(const GlyphRun&) = delete;
    GlyphRun& operator=(const GlyphRun&) = delete;
    // Six vertices for the next quad, `count` characters (this one among them) at most still to
    // come; null when the batch cannot take them (the line stops).
    Vertex24* Next(int count) {
        if (left_ == 0 && whole_ && tries_ < 2) {
            // Before the first quad and once after it (which may have begun a new batch).
            ++tries_;
            // A single remaining character gains nothing from a bulk reserve. The room must cover
            // count quads, since a character takes at most one; a successful reserve therefore
            // lasts to the end of the line.
            if (count > 1 && VertexBuilder_QuadRoom(texture_, 24) >= count) {
                at_ = static_cast<Vertex24*>(VertexBuilder_AllocVertices(kPrimTriangleList, texture_, 24, 6 * count));
                if (at_) left_ = count;
            }
        }
        if (left_ > 0) {
            --left_;
            Vertex24* v = at_;
            at_ += 6;
            return v;
        }
        // Reached for fonts with a glyph cache, for a last single character, and when the bulk
        // reserve was not possible.
        return static_cast<Vertex24*>(VertexBuilder_AllocVertices(kPrimTriangleList, texture_, 24, 6));
    }

private:
    NativeTexture* texture_;
    Vertex24* at_ = nullptr;
    int left_ = 0, tries_ = 0;
    bool whole_;
};

// An outline glyph that did not fit the cache has no cell to draw from.
bool Text_Drawable(bool cached, const FontGlyph* g) {
    // An empty rectangle has nothing to draw either. The caller skips just the quad and still
    // moves the pen by the glyph's advance.
    return g->w * g->h > 0 && !(cached && g->x == -1 && g->y == -1);
}

// Alpha 0.5 gives 127.5, which becomes 128 when rounded and 127 when cut off. The callers differ
// in which they ask for.
std::uint32_t Text_AlphaByte(float alpha, bool rounded) {
    float a = alpha * 255.0f;
    // Written as a negated comparison so that a NaN also ends as 0 before the conversion to an
    // integer.
    if (!(a > 0.0f)) a = 0.0f;
    if (a > 255.0f) a = 255.0f;
    return std::uint32_t(rounded ? std::lround(a) : long(a));
}

// Writes code points without a terminating zero; the caller adds it. Null text leaves out empty.
void Text_Decode(const char* text, std::vector<std::uint32_t>& out, std::size_t extra) {
    out.clear();
    if (!text) return;
    // A code point takes at least one byte of UTF-8, so the byte length is an upper bound and the
    // added 1 leaves room for the caller's terminator.
    out.reserve(std::strlen(text) + 1 + extra);
    while (*text) {
        const auto b = static_cast<unsigned char>(*text);
        if (b < 0x80) {
            out.push_back(b);
            ++text;
        } else {
            out.push_back(Utf8_DecodeNext(text));
        }
    }
}

// Draws each line of the split with a per-pass offset; one pass per call.
template <typename DrawFn> void Text_Passes(CFontQF* f, DrawFn draw) {
    // The shadow pass goes first so that the text itself is drawn over it. For an SDF font each
    // pass has its own begin and end, as the begin call is told which of the two it is.
    if (Font_NeedsShadowPass(f, nullptr)) {
        if (f->sdfEnabled) Font_BeginSDF(f, true, nullptr);
        draw(f->effects.dropShadowOffsetX, f->effects.dropShadowOffsetY);
        if (f->sdfEnabled) Font_EndSDF();
    }
    if (f->sdfEnabled) Font_BeginSDF(f, false, nullptr);
    draw(0.0f, 0.0f);
    if (f->sdfEnabled) Font_EndSDF();
}
} // namespace

// ---------------------------------------------------------------------------------------------
// The current font and alignment

CFontQF* Font_Default() {
    if (!s_defaultFont) s_defaultFont = Font_CreateDefault();
    return s_defaultFont;
}

void Font_SetCurrent(int index) {
    if (Font_Exists(index)) {
        g_DrawFont = index;
        return;
    }
    // An unknown index selects -1, and the default font is made right away instead of at the first
    // draw.
    Font_Default();
    g_DrawFont = -1;
}

int Font_GetCurrent() {
    return g_DrawFont;
}

CFontQF* Font_ResolveCurrent() {
    // The index is looked up anew on each call, so a current font that no longer yields data falls
    // back to the default.
    if (CFontQF* f = Font_Data(g_DrawFont)) return f;
    return Font_Default();
}

void Text_SetHAlign(int align) {
    // Values other than 1 (centre) and 2 (right) are stored as 0, so the drawers can treat any
    // non-zero value as one that needs the line's width.
    g_DrawHAlign = (align == 1 || align == 2) ? align : 0;
}
void Text_SetVAlign(int align) {
    // Same rule as the horizontal setting: 1 is the middle, 2 the bottom, and anything else is
    // stored as 0, the top.
    g_DrawVAlign = (align == 1 || align == 2) ? align : 0;
}
int Text_GetHAlign() {
    return g_DrawHAlign;
}
int Text_GetVAlign() {
    return g_DrawVAlign;
}
void Draw_SetFont(int index) {
    Font_SetCurrent(index);
}
void Draw_SetHAlign(int align) {
    Text_SetHAlign(align);
}
void Draw_SetVAlign(int align) {
    Text_SetVAlign(align);
}

void Text_ResetState() {
    Draw_ResetTextState();
}

void Text_Shutdown() {
    delete s_defaultFont;
    s_defaultFont = nullptr;
    Text_ResetState();
}

int Utf32_Length(const std::uint32_t* text) {
    int n = 0;
    // Null counts as an empty text.
    if (text)
        while (text[n]) ++n;
    return n;
}

// ---------------------------------------------------------------------------------------------
// Splitting

bool Text_IsBreakable(std::uint32_t c) {
    switch (c) {
        case 0:
        case 9:
        case 10:
        case 11:
        case 12:
        case 13:
        case 32:
        case 133:
        case 5760:
        case 6158:
        case 8232:
        case 8233:
        case 8287:
        case 12288:
            return true;
        default:
            // 8199, the figure space, is left out of the ranges on purpose of its meaning: like
            // 160 and 8239 it is a space that does not allow a line break.
            return (c >= 8192 && c <= 8198) || (c >= 8200 && c <= 8205);
    }
}

// The lines are pointers into out.buffer, ended by zeros written over the break characters, so
// they become invalid when the buffer is filled again. A negative width turns wrapping off,
// leaving only newlines as breaks. Empty or null text gives no lines, and a newline at the very
// end opens no further empty line.
void Text_SplitLines(const char* text, int width, TextLines& out) {
    out.lines.clear();
    Text_Decode(text, out.buffer, 0);
    const int n = int(out.buffer.size());
    out.buffer.push_back(0);
    if (n == 0) return;
    std::uint32_t* T = out.buffer.data();
    const bool wrap = width >= 0;
    const int W = wrap ? width : 10000000;
    CFontQF* f = Font_ResolveCurrent();
    auto newline = [](std::uint32_t c) { return c == 10 || c == 13; };
    int start = 0, b = 0;
    // Seeded with the first character so that a text starting with a newline is not taken for the
    // second half of a pair: the two codes are equal, the pair test fails, and an empty first line
    // comes out.
    std::uint32_t lastBreak = T[0];
    int lastBreakAt = -1;
    while (start < n) {
        b = start;
        if (!wrap) {
            while (b < n && !newline(T[b])) ++b;
        } else {
            int sum = 0;
            std::int32_t prev = -1;
            // Leading spaces are measured first and count towards the width. prev is then reset,
            // so the first letter is not kerned against a space.
            while (b < n && T[b] == 32 && sum < W) {
                sum += f->GetKernedAdvance(prev, 32);
                prev = 32;
                ++b;
            }
            prev = -1;
            while (b < n && !newline(T[b]) && sum < W) {
                sum += f->GetKernedAdvance(prev, T[b]);
                prev = std::int32_t(T[b]);
                ++b;
            }
            // Both loops stop after the character that reaches or passes the width. With W 20 and
            // advances of 8 the sums are 8, 16, 24, so the third character is given back; with W
            // 24 it fits exactly and stays.
            if (sum > W) --b;
        }
        // CR LF and LF CR end one line.
        if (b == start && newline(T[start]) && lastBreakAt == start - 1 && newline(lastBreak) &&
            T[start] != lastBreak) {
            // Forgets the break so that one newline joins at most one pair. In "a CR LF CR LF b"
            // the first LF is skipped, the second CR then finds no break before it and gives an
            // empty line, and the second LF is skipped again: three lines.
            lastBreakAt = -2;
            start = start + 1;
            continue;
        }
        if (b < n && newline(T[b])) {
            // The code is remembered apart because its place in the buffer is overwritten with the
            // terminator just below, and the pair test needs it in the next round.
            lastBreak = T[b];
            lastBreakAt = b;
            T[b] = 0;
            out.lines.push_back(T + start);
            start = b + 1;
            continue;
        }
        if (wrap) {
            // Not even one character fits, as with width 0 or a first glyph wider than W. Going on
            // would make no progress, so splitting ends here and the lines found so far stay in
            // out.
            if (b == start) {
                std::string utf8 = text ? text : "";
                g_OutputConsole->Output("string \"%s\" with width %d - unable to fit\ncallstack - %s\n", utf8.c_str(),
                                        W, "");
                return;
            }
            if (b < n && !Text_IsBreakable(T[b])) {
                // The limit fell inside a word, so go back to the last break character. If "hello
                // world" is cut at index 8, k goes back to the space at 5, the line is "hello" and
                // the next one starts at 6. With no break after start, the word is not cut: b runs
                // on to its end and the line is wider than W.
                int k = b;
                while (k > start && !Text_IsBreakable(T[k])) --k;
                if (k > start) {
                    b = k;
                } else {
                    while (b < n && !Text_IsBreakable(T[b])) ++b;
                }
            }
            // Drops break characters at the end of a wrapped line so they do not count when it is
            // measured for alignment. A line made of nothing else becomes empty but still takes
            // its height.
            int e = b;
            while (e > start && Text_IsBreakable(T[e - 1])) --e;
            if (e < b) T[e] = 0;
        }
        if (b < n) {
            // Running on to the end of an overlong word can stop at a newline. It is recorded here
            // too, so that a CR LF after such a word still ends one line.
            if (newline(T[b])) {
                lastBreak = T[b];
                lastBreakAt = b;
            }
            T[b] = 0;
        }
        out.lines.push_back(T + start);
        // Skips the break character at b. When b is n this goes past the end and finishes the
        // loop; the zero added after the text ends that last line.
        start = b + 1;
    }
}

// ---------------------------------------------------------------------------------------------
// Measuring

int Text_GetWidth(const char* text, int width) {
    CFontQF* f = Font_ResolveCurrent();
    // Replaces the contents of s_split, as the other measuring and drawing calls do.
    Text_SplitLines(text, width, s_split);
    int widest = 0;
    for (const std::uint32_t* line : s_split.lines) widest = std::max(widest, f->GetLineWidth(line, 0));
    return widest;
}

int Text_GetHeight(const char* text, int separation, int width) {
    CFontQF* f = Font_ResolveCurrent();
    Text_SplitLines(text, width, s_split);
    const int n = int(s_split.lines.size());
    if (n == 0) return 0;
    const int lh = f->GetLineHeight();
    // Only a negative separation stands for the line height; 0 is used as given. With line height
    // 20, three lines are 80 high at separation 30 and 60 high at -1.
    if (separation < 0) separation = lh;
    return lh + separation * (n - 1);
}

// ---------------------------------------------------------------------------------------------
// Line drawers

namespace {
// What differs between the line drawers.
struct LineStyle {
    float xs = 1, ys = 1;        // glyph scale (the font's, times the call's for transformed text)
    float s = 0, c = 1;          // sine and cosine of the angle
    bool rotated = false;        // at or above 0.001 degrees
    bool unscaledOffset = false; // the colour drawer places the glyph at the unscaled offset
    bool ownScaleOne = false;    // ... and draws own-texture glyphs at scale 1
    bool forgetPrevious = false; // a missing glyph ends kerning against the one before
    bool scaledBorder = false;   // transformed text scales the one-pixel border with the glyph
    bool gradient = false;
    float spacing = 0, gap = 0; // text items: after every code point, and more after every space
    std::uint32_t colours[4] = {};
    std::uint32_t grad[4] = {}; // c1..c4 of the gradient
    std::uint32_t alphaBits = 0;
};

// Walks a pen from (x, y) along the text direction. Each glyph is kerned, placed relative to the
// pen and drawn if it has pixels, then the pen moves on by its advance. y grows downwards, so at
// 90 degrees (s 1, c 0) the pen moves up. The text must end with a zero.
void Text_DrawGlyphs(CFontQF* f, float x, float y, const std::uint32_t* text, const LineStyle& style) {
    GlyphTexture found;
    if (!Text_FontTexture(f, &found)) return;
    // Copies the loop can keep in registers: the vertex stores could alias anything it reads
    // through a pointer, which would be read again after every store.
    const GlyphTexture tex = found;
    const LineStyle st = style;
    const float t = f->sdfEnabled ? float(f->sdfSpread) : 0.0f;
    // The gradient's divisor, measured only when it is needed.
    const float W = st.gradient ? float(f->GetLineWidth(text, 0)) : 1.0f;
    const float z = Draw_GetCurrentDepth(), fontScaleX = f->scaleX;
    const bool cached = f->cells != nullptr;
    const float sx = st.ownScaleOne && tex.own ? 1.0f : st.xs, sy = st.ownScaleOne && tex.own ? 1.0f : st.ys;
    const std::uint32_t* end = text;
    while (*end) ++end;
    // Declared outside the loop so that its destructor returns unused vertices after the last
    // glyph or at an early return.
    GlyphRun run(f, tex.native);
    float sum = 0;
    const FontGlyph* prev = nullptr;
    for (const std::uint32_t* p = text; *p; ++p) {
        FontGlyph* g = f->FindGlyph(*p, true);
        if (g && prev && g->kerningCount > 0) {
            const float k = float(g->KerningFor(prev->ch)) * st.xs;
            x += k * st.c;
            y -= k * st.s;
        }
        if (!g) {
            // When set, the next glyph gets no kerning; otherwise it is kerned against the glyph
            // before the missing one.
            if (st.forgetPrevious) prev = nullptr;
            const float extra = st.spacing + (*p == 32 ? st.gap : 0.0f);
            x += extra * st.c;
            y -= extra * st.s;
            continue;
        }
        prev = g;
        const float advance = float(g->shift) * st.xs;
        if (Text_Drawable(cached, g)) {
            std::uint32_t colours[4];
            if (st.gradient) {
                const float l = sum / W, r = (sum + float(g->shift) * fontScaleX) / W;
                colours[0] = st.alphaBits | Colour_Merge(st.grad[0], st.grad[1], l);
                colours[1] = st.alphaBits | Colour_Merge(st.grad[0], st.grad[1], r);
                colours[2] = st.alphaBits | Colour_Merge(st.grad[3], st.grad[2], r);
                colours[3] = st.alphaBits | Colour_Merge(st.grad[3], st.grad[2], l);
                Draw_ApplyCornerIds(colours);
            } else {
                std::copy(st.colours, st.colours + 4, colours);
            }
            float lx0, ly0;
            // The three placements differ in what is scaled. With offset 3, no spread and scale 2,
            // the left edge lies at 2 for the unscaled offset, at 4 when the border scales along,
            // and at 5 when the border stays one pixel.
            if (st.unscaledOffset) {
                lx0 = float(g->offset) - t - 1;
                ly0 = float(g->yoffset) - t - 1;
            } else if (st.scaledBorder) {
                lx0 = (float(g->offset) - t - 1) * st.xs;
                ly0 = (float(g->yoffset) - t - 1) * st.ys;
            } else {
                lx0 = (float(g->offset) - t) * st.xs - 1;
                ly0 = (float(g->yoffset) - t) * st.ys - 1;
            }
            // The 2 matches the one-texel border that Text_WriteQuad adds on both sides.
            const float lx1 = lx0 + (float(g->w) + 2) * sx, ly1 = ly0 + (float(g->h) + 2) * sy;
            float cx[4], cy[4];
            if (st.rotated) {
                const float lx[4] = {lx0, lx1, lx1, lx0}, ly[4] = {ly0, ly0, ly1, ly1};
                // Turns the four corners about the pen, not about the glyph's own centre, so the
                // glyphs stay on one slanted line.
                for (int i = 0; i < 4; ++i) {
                    cx[i] = x + lx[i] * st.c + ly[i] * st.s;
                    cy[i] = y - lx[i] * st.s + ly[i] * st.c;
                }
            } else {
                cx[0] = cx[3] = x + lx0;
                cx[1] = cx[2] = x + lx1;
                cy[0] = cy[1] = y + ly0;
                cy[2] = cy[3] = y + ly1;
            }
            // The count runs from this character to the end, itself included: at the third of five
            // characters it is 3. Null ends the line with the quads written so far.
            Vertex24* v = run.Next(int(end - p));
            if (!v) return;
            Text_WriteQuad(v, tex, g, cx, cy, colours, z);
        }
        const float step = advance + st.spacing + (*p == 32 ? st.gap : 0.0f);
        x += step * st.c;
        y -= step * st.s;
        sum += float(g->shift) * fontScaleX;
    }
}

LineStyle Text_Style(const CFontQF* f, float xs, float ys, float angle) {
    LineStyle st;
    st.scaledBorder = true;
    st.xs = xs;
    st.ys = ys;
    // Below the limit s stays 0 and c stays 1, so the pen and the corners go through the upright
    // path without sine and cosine.
    if (std::fabs(angle) >= 0.001f) {
        const float a = angle * kTextPi / 180.0f;
        st.s = std::sin(a);
        st.c = std::cos(a);
        st.rotated = true;
    }
    (void)f;
    return st;
}

void Text_SetGradient(LineStyle& st, std::uint32_t c1, std::uint32_t c2, std::uint32_t c3, std::uint32_t c4,
                      std::uint32_t alphaBits) {
    // alphaBits must already be shifted into the top byte, since the glyph loop ORs it onto the
    // blended colours.
    st.gradient = true;
    st.grad[0] = c1;
    st.grad[1] = c2;
    st.grad[2] = c3;
    st.grad[3] = c4;
    st.alphaBits = alphaBits;
}
} // namespace

void CFontQF::DrawLine(float x, float y, const std::uint32_t* text, std::uint32_t colour, float alpha) {
    // Done before the font kinds part, so that sprite fonts and glyph fonts get the same shift.
    y -= float(ascenderOffset) * scaleY;
    if (spriteIndex >= 0) {
        // Sprite fonts draw their frames through the sprite table.
        Font_DrawSpriteLine(this, x, y, text, scaleX, scaleY, 0, colour, alpha);
        return;
    }
    LineStyle st = Text_Style(this, scaleX, scaleY, 0);
    st.scaledBorder = false;
    st.forgetPrevious = true;
    Draw_GetCornerColours(colour & 0xFFFFFF, alpha, st.colours);
    Text_DrawGlyphs(this, x, y, text, st);
}

void CFontQF::DrawLineLayout(float x, float y, const std::uint32_t* text, std::uint32_t colour, float alpha,
                             float spacing, float gap, bool baseline) {
    // Turns y from a baseline position into the top of the line. With line height 20, ascender 15
    // and ascender offset 2 at scale 1, y moves down by 3. Without the flag y is used as given.
    if (baseline) y += float(lineHeight - ascender - ascenderOffset) * scaleY;
    if (spriteIndex >= 0) {
        Font_DrawSpriteLine(this, x, y, text, scaleX, scaleY, 0, colour, alpha, spacing, true);
        return;
    }
    LineStyle st = Text_Style(this, scaleX, scaleY, 0);
    st.scaledBorder = false;
    st.forgetPrevious = true;
    st.spacing = spacing;
    st.gap = gap;
    Draw_GetCornerColours(colour & 0xFFFFFF, alpha, st.colours);
    Text_DrawGlyphs(this, x, y, text, st);
}

void CFontQF::DrawLineColour(float x, float y, const std::uint32_t* text, std::uint32_t c1, std::uint32_t c2,
                             std::uint32_t c3, std::uint32_t c4, float alpha) {
    y -= float(ascenderOffset) * scaleY;
    if (spriteIndex >= 0) {
        const std::uint32_t colours[4] = {c1, c2, c3, c4};
        Font_DrawSpriteLineColour(this, x, y, text, scaleX, scaleY, 0, colours, alpha, false);
        return;
    }
    LineStyle st = Text_Style(this, scaleX, scaleY, 0);
    st.scaledBorder = false;
    st.unscaledOffset = true;
    st.ownScaleOne = true;
    // The alpha is rounded for a font on a texture page and cut off for a font with its own
    // texture, so 0.5 gives 128 or 127.
    Text_SetGradient(st, c1, c2, c3, c4, Text_AlphaByte(alpha, pageEntry != nullptr) << 24);
    Text_DrawGlyphs(this, x, y, text, st);
}

void CFontQF::DrawLineTransformed(float x, float y, const std::uint32_t* text, float xs, float ys, float angle,
                                  std::uint32_t colour, float alpha) {
    LineStyle st = Text_Style(this, xs, ys, angle);
    // The ascender shift goes along the turned text's own upward direction: at 90 degrees it moves
    // the line left instead of up. The scales passed in already contain the font's scale, so it is
    // not applied again here.
    x -= float(ascenderOffset) * ys * st.s;
    y -= float(ascenderOffset) * ys * st.c;
    if (spriteIndex >= 0) {
        Font_DrawSpriteLine(this, x, y, text, xs, ys, angle, colour, alpha);
        return;
    }
    Draw_GetCornerColours(colour & 0xFFFFFF, alpha, st.colours);
    Text_DrawGlyphs(this, x, y, text, st);
}

void CFontQF::DrawLineTransformedColour(float x, float y, const std::uint32_t* text, float xs, float ys, float angle,
                                        std::uint32_t c1, std::uint32_t c2, std::uint32_t c3, std::uint32_t c4,
                                        float alpha) {
    LineStyle st = Text_Style(this, xs, ys, angle);
    x -= float(ascenderOffset) * ys * st.s;
    y -= float(ascenderOffset) * ys * st.c;
    if (spriteIndex >= 0) {
        const std::uint32_t colours[4] = {c1, c2, c3, c4};
        Font_DrawSpriteLineColour(this, x, y, text, xs, ys, angle, colours, alpha, true);
        return;
    }
    Text_SetGradient(st, c1, c2, c3, c4, Text_AlphaByte(alpha, true) << 24);
    Text_DrawGlyphs(this, x, y, text, st);
}

// ---------------------------------------------------------------------------------------------
// The draw_text family

namespace {
// Vertical alignment and separation of an upright text; the split is in s_split.
void Text_Upright(float x, float y, const char* text, int sep, int width, bool colourForm,
                  void (*line)(CFontQF*, float, float, const std::uint32_t*, const void*), const void* user) {
    CFontQF* f = Font_ResolveCurrent();
    Text_SplitLines(text, width, s_split);
    const int n = int(s_split.lines.size());
    const int lh = f->GetLineHeight();
    if (sep < 0) sep = lh;
    // The two forms differ once the separation is not the line height. For three lines of height
    // 20 with separation 30, centring moves the block up 45 in the colour form and 10 + 30 = 40 in
    // the plain one; bottom alignment moves it 90 and 80.
    if (colourForm) {
        if (g_DrawVAlign == 1) y -= float(int(n * sep / 2));
        if (g_DrawVAlign == 2) y -= float(n * sep);
    } else {
        if (g_DrawVAlign == 1) {
            y -= float(lh / 2);
            y -= float((n - 1) * sep / 2);
        }
        if (g_DrawVAlign == 2) y -= float(lh + (n - 1) * sep);
    }
    Text_Passes(f, [&](float ox, float oy) {
        for (int j = 0; j < n; ++j) {
            const std::uint32_t* l = s_split.lines[j];
            // An empty line draws nothing but keeps its place, because the y position comes from
            // j.
            if (!*l) continue;
            const int w = g_DrawHAlign != 0 ? f->GetLineWidth(l, 0) : 0;
            // Halved as an integer to keep whole-pixel offsets: a width of 15 moves the line left
            // by 7.
            const int dx = g_DrawHAlign == 1 ? -(w / 2) : g_DrawHAlign == 2 ? -w : 0;
            line(f, x + float(dx) + ox, y + float(j * sep) + oy, l, user);
        }
    });
}

struct ColourArgs {
    std::uint32_t c1, c2, c3, c4;
    float alpha;
};
struct TransformArgs {
    // The scales here are the call's own; Text_Rotated multiplies in the font's. The colours are
    // read only when colour is true.
    float xs, ys, angle;
    bool colour;
    ColourArgs colours;
};

void Text_Rotated(float x, float y, const char* text, int sep, int width, const TransformArgs& a) {
    CFontQF* f = Font_ResolveCurrent();
    Text_SplitLines(text, width, s_split);
    const int n = int(s_split.lines.size());
    if (sep < 0) sep = f->GetLineHeight();
    const float rad = a.angle * kTextPi / 180.0f;
    const float s = std::sin(rad), c = std::cos(rad);
    const float XS = a.xs * f->scaleX, YS = a.ys * f->scaleY;
    // The way from one line to the next, at right angles to the text. At 90 degrees with
    // separation 20 and scale 1 it is (20, 0), so the following lines stand to the right of the
    // first. It takes the call's vertical scale but not the font's.
    const float stepX = s * a.ys * float(sep), stepY = c * a.ys * float(sep);
    if (g_DrawVAlign == 1) {
        x -= float(n) * stepX / 2;
        y -= float(n) * stepY / 2;
    } else if (g_DrawVAlign == 2) {
        x -= float(n) * stepX;
        y -= float(n) * stepY;
    }
    const std::uint32_t colour = Draw_GetColour() & 0xFFFFFF;
    const float alpha = Draw_GetAlpha();
    Text_Passes(f, [&](float ox, float oy) {
        // The shadow offset is scaled and turned with the text, so the shadow keeps its place
        // relative to the letters. In the normal pass both offsets are 0 and the start point is
        // unchanged.
        const float H = XS * ox, I = YS * oy;
        const float sx = x + H * c + I * s, sy = y - H * s + I * c;
        for (int j = 0; j < n; ++j) {
            const std::uint32_t* l = s_split.lines[j];
            if (!*l) continue;
            const float w = g_DrawHAlign != 0 ? float(f->GetLineWidth(l, 0)) : 0.0f;
            // The alignment shift runs along the turned baseline, which is why it enters lx with
            // the cosine and ly with the sine.
            const float o = g_DrawHAlign == 1 ? -(w * a.xs / 2) : g_DrawHAlign == 2 ? -(w * a.xs) : 0.0f;
            const float lx = sx + float(j) * stepX + o * c, ly = sy + float(j) * stepY - o * s;
            if (a.colour)
                f->DrawLineTransformedColour(lx, ly, l, XS, YS, a.angle, a.colours.c1, a.colours.c2, a.colours.c3,
                                             a.colours.c4, a.colours.alpha);
            else
                f->DrawLineTransformed(lx, ly, l, XS, YS, a.angle, colour, alpha);
        }
    });
}
} // namespace

void Text_DrawString(float x, float y, const char* text, int separation, int width) {
    const std::uint32_t colour = Draw_GetColour() & 0xFFFFFF;
    const float alpha = Draw_GetAlpha();
    // Only c1 and alpha are read by the callback below. The struct can live on the stack because
    // Text_Upright finishes its drawing before it returns.
    const ColourArgs plain{colour, 0, 0, 0, alpha};
    Text_Upright(
        x, y, text, separation, width, false,
        [](CFontQF* f, float lx, float ly, const std::uint32_t* l, const void* u) {
            const auto* c = static_cast<const ColourArgs*>(u);
            f->DrawLine(lx, ly, l, c->c1, c->alpha);
        },
        &plain);
}

void Text_DrawColour(float x, float y, const char* text, int separation, int width, std::uint32_t c1, std::uint32_t c2,
                     std::uint32_t c3, std::uint32_t c4, float alpha) {
    // Colours and alpha come from the arguments alone; the current draw colour and alpha are not
    // consulted.
    const ColourArgs colours{c1, c2, c3, c4, alpha};
    Text_Upright(
        x, y, text, separation, width, true,
        [](CFontQF* f, float lx, float ly, const std::uint32_t* l, const void* u) {
            const auto* c = static_cast<const ColourArgs*>(u);
            f->DrawLineColour(lx, ly, l, c->c1, c->c2, c->c3, c->c4, c->alpha);
        },
        &colours);
}

void Text_DrawTransformed(float x, float y, const char* text, int separation, int width, float xscale, float yscale,
                          float angle) {
    // With colour false the empty colours are ignored, and Text_Rotated takes the current draw
    // colour and alpha instead.
    Text_Rotated(x, y, text, separation, width, {xscale, yscale, angle, false, {}});
}

void Text_DrawTransformedColour(float x, float y, const char* text, int separation, int width, float xscale,
                                float yscale, float angle, std::uint32_t c1, std::uint32_t c2, std::uint32_t c3,
                                std::uint32_t c4, float alpha) {
    Text_Rotated(x, y, text, separation, width, {xscale, yscale, angle, true, {c1, c2, c3, c4, alpha}});
}
