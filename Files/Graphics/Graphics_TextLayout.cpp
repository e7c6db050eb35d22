// The layout of text items: paragraphs, spacing between characters, lines and paragraphs, word wrap
// to a frame with an optional break inside over-long words, alignment with justification, and the
// drawing of a laid-out text.
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Support/Support_Text.h"

#include <algorithm>
#include <cstring>

namespace {
struct Para {
    int start, end; // the paragraph's code points, end at its terminating 0
};
// start is an index into the buffer, not a pointer, because inserting and erasing code points
// during word wrap can move the storage. Unwrapped lines keep words at 0.
struct Record {
    int start;
    float y, width;
    int words;
    bool last;
};

bool IsNewline(std::uint32_t c) {
    return c == 10 || c == 13;
}
} // namespace

// Works in place on out.buffer: line ends become 0, records collect the lines by index, and
// pointers are made only once the buffer has stopped changing. Those pointers lead into
// out.buffer, so a copied TextLayout would still point into the original's buffer.
void Text_LayoutLines(const char* text, TextLayout& out, int frameWidth, int frameHeight, int alignment, bool wrap,
                      int breakMode, float cs, float ls, float ps, float* outWidth, float* outHeight) {
    // 1. The text.
    out.lines.clear();
    std::vector<std::uint32_t>& T = out.buffer;
    T.clear();
    if (text) {
        // A code point takes at least one byte, and breaking inside words adds at most one 0 per
        // character, hence the doubling.
        T.reserve(std::strlen(text) * (wrap && breakMode == 1 ? 2 : 1) + 1);
        while (*text) T.push_back(Utf8_DecodeNext(text));
    }
    const int n = int(T.size());
    T.push_back(0);
    // 2. Paragraphs: CR LF and LF CR end one.
    std::vector<Para> paras;
    int s = 0;
    for (int i = 0; i < n; ++i) {
        if (!IsNewline(T[i])) continue;
        const std::uint32_t c = T[i];
        T[i] = 0;
        paras.push_back({s, i});
        // Only two different newline characters pair up: 13 10 ends one paragraph, while 10 10
        // ends two, the second empty.
        if (i + 1 < n && IsNewline(T[i + 1]) && T[i + 1] != c) T[++i] = 0;
        s = i + 1;
    }
    // Text after the last newline forms a paragraph of its own; a newline at the very end adds no
    // empty one.
    if (s < n) paras.push_back({s, n});
    // 3. Metrics.
    CFontQF* f = Font_ResolveCurrent();
    const float lh = float(f->lineHeight);
    // The full step of a space: with an advance of 10, a scale of 0.5 and cs 2 it is 7.
    const float sp = float(f->GetAdvance(32)) * f->scaleX + cs;
    const float FW = float(frameWidth);
    float y = 0, mw = 0;
    std::vector<Record> records;
    auto shiftAfter = [&](std::size_t p, int delta) {
        for (std::size_t q = p + 1; q < paras.size(); ++q) {
            paras[q].start += delta;
            paras[q].end += delta;
        }
    };
    auto add = [&](int start, float width, int words) {
        records.push_back({start, y, width, words, false});
        mw = std::max(mw, width);
        y += lh + ls;
    };
    if (!wrap) {
        // 4. One line per paragraph.
        for (std::size_t p = 0; p < paras.size(); ++p) {
            add(paras[p].start, float(f->GetLineWidth(T.data() + paras[p].start, cs)), 0);
            if (p + 1 == paras.size()) {
                records.back().last = true;
                // Cancels the ps taken off in step 8, so three lines of height 20 with ls 4
                // measure 68.
                y += ps;
            }
        }
    } else {
        // 5. Word wrap, paragraph by paragraph.
        for (std::size_t p = 0; p < paras.size(); ++p) {
            int i = paras[p].start;
            while (i < paras[p].end && T[i] == 32) ++i;
            // A blank paragraph takes up height but makes no record.
            if (i >= paras[p].end) {
                y += lh + ls + ps;
                continue;
            }
            const std::size_t firstRecord = records.size();
            // The open line runs from lineStart to lineEnd, with k words and a width of G so far.
            int lineStart = i, lineEnd = i, k = 0;
            float G = 0;
            while (i < paras[p].end) {
                int j = i;
                while (j < paras[p].end && T[j] != 32) ++j;
                const float L = f->MeasureRun(T.data() + i, j - i, cs);
                // The test counts the space without its cs, but G then takes the full sp: with G
                // 60, L 34, a space of 5 and cs 2, the test sees 99 and G becomes 101.
                const bool fits = k == 0 ? L + G <= FW : L + G + (sp - cs) <= FW;
                if (fits) {
                    G += L + (k > 0 ? sp : 0.0f);
                    ++k;
                    lineEnd = j;
                } else if (L > FW && breakMode == 1) {
                    if (k > 0) {
                        T[lineEnd] = 0;
                        add(lineStart, G, k);
                    }
                    // Pieces of at least one character that stay within the frame.
                    int piece = i;
                    for (;;) {
                        float width = 0;
                        std::int32_t prev = -1;
                        int m = piece;
                        while (m < j) {
                            // Each step is cut to a whole number, and kerning starts afresh with
                            // each piece because prev goes back to -1.
                            const float a = float(int(float(f->GetKernedAdvance(prev, T[m])) * f->scaleX + cs));
                            // The first character is taken even when it is wider than the frame;
                            // otherwise the piece would stay empty and the loop would never
                            // advance.
                            if (m > piece && width + a > FW) break;
                            width += a;
                            prev = std::int32_t(T[m]);
                            ++m;
                        }
                        if (m < j) {
                            // The 0 pushes the rest of the word along by one, so j, this
                            // paragraph's end and all later paragraphs must follow. Earlier
                            // records start before m and stay valid. A word at 5 to 12 broken at 8
                            // continues at 9, with j now 13.
                            T.insert(T.begin() + m, 0u);
                            ++j;
                            ++paras[p].end;
                            shiftAfter(p, 1);
                            add(piece, width, 1);
                            piece = m + 1;
                            continue;
                        }
                        // The remainder becomes the open line, so following words can still join
                        // it.
                        lineStart = piece;
                        G = width;
                        k = 1;
                        lineEnd = j;
                        break;
                    }
                } else if (k > 0) {
                    // Overwrites the space after the last word that fitted, which ends the line
                    // there.
                    T[lineEnd] = 0;
                    add(lineStart, G, k);
                    lineStart = i;
                    G = L;
                    k = 1;
                    lineEnd = j;
                } else {
                    // A word wider than the frame on a line of its own.
                    if (j < paras[p].end) T[j] = 0;
                    add(i, L, 1);
                    lineStart = lineEnd = j + 1;
                    G = 0;
                    k = 0;
                }
                // Words are separated by exactly one space.
                if (j < paras[p].end) {
                    int q = j + 1;
                    while (q < paras[p].end && T[q] == 32) ++q;
                    const int extra = q - (j + 1);
                    if (extra > 0) {
                        // Leaves one space, so the next word always starts at j + 1.
                        T.erase(T.begin() + j + 1, T.begin() + q);
                        paras[p].end -= extra;
                        shiftAfter(p, -extra);
                    }
                }
                i = j < paras[p].end ? j + 1 : paras[p].end;
            }
            // The closing line is measured again as one run up to the paragraph's end, including a
            // space left there.
            if (k > 0) add(lineStart, f->MeasureRun(T.data() + lineStart, paras[p].end - lineStart, cs), k);
            if (records.size() > firstRecord) records.back().last = true;
            y += ps;
        }
        // 6. Vertical alignment in the frame.
        const float r = float(frameHeight) - (y - ls - ps);
        // The low byte of alignment is horizontal and the next one vertical: 0x0102 means
        // right-aligned and vertically centred.
        const int v = (alignment >> 8) & 0xFF;
        const float move = v == 1 ? r * 0.5f : v == 2 ? r : 0.0f;
        if (move != 0)
            for (Record& rec : records) rec.y += move;
    }
    // 7. Horizontal alignment.
    const int h = alignment & 0xFF;
    out.lines.reserve(records.size());
    for (const Record& rec : records) {
        TextLayoutLine line;
        line.text = T.data() + rec.start;
        line.y = rec.y;
        line.width = rec.width;
        line.words = rec.words;
        line.last = rec.last;
        // Without wrap there is no frame to align to, so the widest line serves as one.
        const float free = (wrap ? FW : mw) - rec.width;
        if (h == 2) line.x = free;
        if (h == 1) line.x = free * 0.5f;
        // The free width is shared among the gaps between words: 30 left over with 4 words gives
        // 10 each. A paragraph's last line stays unstretched.
        if (h == 3 && !rec.last && rec.words > 1) line.gap = free / float(rec.words - 1);
        out.lines.push_back(line);
    }
    // 8. The size.
    if (outWidth) *outWidth = mw;
    if (outHeight) *outHeight = y - ls - ps;
}

void Text_MeasureExt(const char* text, int font, int frameWidth, bool wrap, int breakMode, float cs, float ls, float ps,
                     float* outWidth, float* outHeight) {
    // The layout reads the current font, so it is switched for the call and put back afterwards.
    const int saved = Font_GetCurrent();
    Font_SetCurrent(font);
    TextLayout layout;
    Text_LayoutLines(text, layout, frameWidth, 0x7FFFFFFF, 0, wrap, breakMode, cs, ls, ps, outWidth, outHeight);
    Font_SetCurrent(saved);
}

void Text_MeasureWithFont(const char* text, int font, float cs, float ls, float ps, float* outWidth, float* outHeight) {
    Text_MeasureExt(text, font, 0x7FFFFFFF, false, 0, cs, ls, ps, outWidth, outHeight);
}

// The current font and cs should match those of the layout, since its positions were computed from
// them.
void Text_DrawLayout(float x, float y, const TextLayout& layout, float cs, const FontEffectParams* effects,
                     bool baseline) {
    CFontQF* f = Font_ResolveCurrent();
    const FontEffectParams& e = effects ? *effects : f->effects;
    const std::uint32_t colour = Draw_GetColour() & 0xFFFFFF;
    const float alpha = Draw_GetAlpha();
    auto pass = [&](bool shadow, float ox, float oy) {
        if (f->sdfEnabled) Font_BeginSDF(f, shadow, effects);
        for (const TextLayoutLine& line : layout.lines)
            if (line.text && *line.text)
                f->DrawLineLayout(x + line.x + ox, y + line.y + oy, line.text, colour, alpha, cs, line.gap, baseline);
        if (f->sdfEnabled) Font_EndSDF();
    };
    // The shadow goes first so that the text is drawn over it.
    if (Font_NeedsShadowPass(f, effects)) pass(true, e.dropShadowOffsetX, e.dropShadowOffsetY);
    pass(false, 0, 0);
}
