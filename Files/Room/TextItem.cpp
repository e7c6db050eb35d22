// Text items: transform, layout through the text code, and the stencil clip of overflowing
// wrapped text.
#include "Files/Room/TextItem.h"

#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/Matrices.h"
#include "Files/Graphics/RenderStateManager.h"
#include "Files/Graphics/VertexBuilder.h"
#include "Files/Room/Layer_Draw.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Sprite/Draw_State.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Platform/MemoryManager.h"

#include <cstring>
#include <vector>

namespace {

// A state of the nine that is left alone.
constexpr std::uint32_t kStateUnset = 0xCAFEBABE;
// Comparisons and stencil operations.
constexpr std::uint32_t kCmpLessEqual = 4, kCmpGreater = 5;
constexpr std::uint32_t kOpZero = 2, kOpReplace = 3, kOpIncrement = 7;

enum ClipState : int { cRef, cEnable, cFunc, cPass, cColourWrite, cZWrite, cAlphaTest, cAlphaRef, cAlphaFunc, cCount };
constexpr int kClipStateIds[cCount] = {kRsStencilRef,      kRsStencilEnable,     kRsStencilFunc,
                                       kRsStencilPass,     kRsColourWriteEnable, kRsZWriteEnable,
                                       kRsAlphaTestEnable, kRsAlphaRef,          kRsAlphaFunc};

struct ClipEntry {
    std::uint32_t v[cCount];
    ClipEntry() {
        for (auto& x : v) x = kStateUnset;
    }
};
std::vector<ClipEntry> s_clips;
ClipEntry s_saved;

void Set(int state, std::uint32_t value) {
    g_RenderStateManager.SetRenderState(kClipStateIds[state], value);
}
void Apply(const ClipEntry& e) {
    for (int k = 0; k < cCount; ++k)
        if (e.v[k] != kStateUnset) Set(k, e.v[k]);
}

// The frame quad: untextured white at the current depth.
void FrameQuad(int w, int h) {
    struct V {
        float x, y, z;
        std::uint32_t c;
    };
    const float z = Draw_GetCurrentDepth(), x2 = float(w + 1), y2 = float(h + 1);
    auto* v = static_cast<V*>(VertexBuilder_AllocVertices(kPrimTriangleStrip, nullptr, 16, 4));
    if (v) {
        v[0] = {0, 0, z, 0xFFFFFFFFu};
        v[1] = {x2, 0, z, 0xFFFFFFFFu};
        v[2] = {0, y2, z, 0xFFFFFFFFu};
        v[3] = {x2, y2, z, 0xFFFFFFFFu};
    }
    VertexBuilder_Flush();
}

void CoverageOnly() {
    // Only pixels that are covered count towards the stencil.
    Set(cAlphaTest, 1);
    Set(cAlphaRef, 0);
    Set(cAlphaFunc, kCmpGreater);
}

void Translate(float m[16], float x, float y) {
    Matrix_Identity(m);
    m[12] = x;
    m[13] = y;
}

} // namespace

void* BlockList_Append(BlockList* list, std::size_t payloadBytes) {
    auto* b = static_cast<BlockList::Block*>(QF_ALLOC(sizeof(BlockList::Block) + payloadBytes));
    if (!b) return nullptr; // refused (reported): the list as it was
    b->next = nullptr;
    if (list->last)
        list->last->next = b;
    else
        list->first = b;
    list->last = b;
    ++list->count;
    return b + 1;
}

void* BlockList_Side(BlockList* list, std::size_t bytes) {
    if (bytes > list->sideBytes) {
        if (list->side) QF_FREE(list->side);
        list->side = QF_ALLOC(bytes);
        list->sideBytes = list->side ? bytes : 0; // refused (reported): null
    }
    return list->side;
}

void BlockList_Free(BlockList* list) {
    if (!list) return;
    for (BlockList::Block* b = list->first; b;) {
        BlockList::Block* next = b->next;
        QF_FREE(b);
        b = next;
    }
    list->first = list->last = nullptr;
    list->count = 0;
    if (list->side) QF_FREE(list->side);
    list->side = nullptr;
    list->sideBytes = 0;
}

int TextClip_Depth() {
    return int(s_clips.size());
}

void TextClip_Begin(int frameWidth, int frameHeight) {
    // 3.2 The states of before, and the stencil test on.
    if (s_clips.empty()) {
        for (int k = 0; k < cCount; ++k) s_saved.v[k] = g_RenderStateManager.GetRenderState(kClipStateIds[k]);
        Set(cEnable, 1);
    }
    // 3.3 The frame writes this level's reference and nothing else.
    ClipEntry e;
    e.v[cRef] = std::uint32_t(s_clips.size() + 1);
    e.v[cFunc] = kCmpGreater;
    e.v[cPass] = kOpReplace;
    e.v[cColourWrite] = 0;
    e.v[cZWrite] = 0;
    s_clips.push_back(e);
    Apply(e);
    // 3.4-3.5
    if (s_saved.v[cAlphaTest] == 0) CoverageOnly();
    FrameQuad(frameWidth, frameHeight);
    // 3.6 Text draws where the frame is.
    Set(cPass, kOpIncrement);
    Set(cFunc, kCmpLessEqual);
    Set(cColourWrite, s_saved.v[cColourWrite]);
    Set(cZWrite, s_saved.v[cZWrite]);
    if (s_saved.v[cAlphaTest] == 0) {
        Set(cAlphaTest, s_saved.v[cAlphaTest]);
        Set(cAlphaRef, s_saved.v[cAlphaRef]);
        Set(cAlphaFunc, s_saved.v[cAlphaFunc]);
    }
}

void TextClip_End(int frameWidth, int frameHeight) {
    if (s_clips.empty()) return;
    // 5.1-5.2 The frame back to 0: every pixel whose stencil is at least the reference, so that
    // the glyph pixels (reference + 1) are cleared too and cannot pass a later frame's test.
    if (s_saved.v[cAlphaTest] == 0) CoverageOnly();
    Set(cPass, kOpZero);
    Set(cFunc, kCmpLessEqual);
    Set(cColourWrite, 0);
    Set(cZWrite, 0);
    FrameQuad(frameWidth, frameHeight);
    // 5.3 The level goes; the outer level draws on, or every state comes back.
    s_clips.pop_back();
    if (s_clips.empty()) {
        Apply(s_saved);
    } else {
        Apply(s_clips.back());
        Set(cPass, kOpIncrement);
        Set(cFunc, kCmpLessEqual);
        Set(cColourWrite, s_saved.v[cColourWrite]);
        Set(cZWrite, s_saved.v[cZWrite]);
    }
}

void TextItem_Render(const char* text, int font, std::uint32_t colour, float alpha, int frameWidth, int frameHeight,
                     std::uint32_t alignment, bool wrap, int wrapMode, float charSpacing, float lineSpacing,
                     float paragraphSpacing, const void* effect, int flag) {
    // 1. Font, colour and alpha of the item.
    const int savedFont = g_DrawFont;
    const std::uint32_t savedColour = Draw_GetColour();
    const float savedAlpha = Draw_GetAlpha();
    g_DrawFont = font;
    Draw_SetColour(colour);
    Draw_SetAlpha(alpha);
    // 2. The lines in the frame (the layout resolves the font).
    TextLayout lines;
    float w = 0, h = 0;
    Text_LayoutLines(text, lines, frameWidth, frameHeight, int(alignment), wrap, wrapMode, charSpacing, lineSpacing,
                     paragraphSpacing, &w, &h);
    // 3. Clipped when wrapped text overflows the frame.
    const bool clip = wrap && (w > float(frameWidth) + 2 || h > float(frameHeight) + 2);
    if (clip) TextClip_Begin(frameWidth, frameHeight);
    // 4. The lines
    Text_DrawLayout(0, 0, lines, charSpacing, static_cast<const FontEffectParams*>(effect), flag != 0);
    // 5. The frame cleared
    if (clip) TextClip_End(frameWidth, frameHeight);
    // 6. Font, colour and alpha of before
    g_DrawFont = savedFont;
    Draw_SetColour(savedColour);
    Draw_SetAlpha(savedAlpha);
}

void TextItem_Draw(const LayerRect&, CLayer*, CLayerTextElement* e) {
    if (!e || !e->text) return;
    // 1. The origin moved by the anchor over the frame (wrapped) or the text's own size.
    float xo = e->xorigin, yo = e->yorigin;
    const int anchor = e->origin;
    if (anchor != 0) {
        float bw = 0, bh = 0;
        if (e->wrap) {
            bw = float(int(e->frameWidth));
            bh = float(int(e->frameHeight));
        } else {
            // The text's own size: laid out unwrapped in its font in an unbounded frame.
            const int savedFont = g_DrawFont;
            g_DrawFont = e->font;
            TextLayout measured;
            Text_LayoutLines(e->text, measured, 0x7FFFFFFF, 0x7FFFFFFF, 0, false, 0, e->charSpacing, e->lineSpacing,
                             e->paragraphSpacing, &bw, &bh);
            g_DrawFont = savedFont;
        }
        xo += float(anchor % 3) * bw * 0.5f;
        yo += float(anchor / 3) * bh * 0.5f;
    }
    // 2. Origin, scale, rotation, position: only the parts that do something.
    float m[16], part[16], tmp[16];
    Matrix_Identity(m);
    bool any = false;
    auto then = [&](const float p[16]) {
        Matrix_Multiply(tmp, m, p);
        std::memcpy(m, tmp, sizeof m);
        any = true;
    };
    if (xo != 0 || yo != 0) {
        Translate(part, -xo, -yo);
        then(part);
    }
    if (e->xscale != 1 || e->yscale != 1) {
        Matrix_Identity(part);
        part[0] = e->xscale;
        part[5] = e->yscale;
        then(part);
    }
    if (e->angle != 0) {
        Matrix_BuildRotationZ(part, e->angle);
        then(part);
    }
    if (e->x != 0 || e->y != 0) {
        Translate(part, e->x, e->y);
        then(part);
    }
    // 3.-5. Drawn in that transform, which is undone after
    float saved[16];
    if (any) {
        Matrix_Get(kMatrixWorld, saved);
        Matrix_Multiply(tmp, m, saved);
        Matrix_Set(kMatrixWorld, tmp);
    }
    TextItem_Render(e->text, e->font, e->blend, e->alpha, int(e->frameWidth), int(e->frameHeight), e->alignment,
                    e->wrap, e->wrapMode, e->charSpacing, e->lineSpacing, e->paragraphSpacing, nullptr, 0);
    if (any) Matrix_Set(kMatrixWorld, saved);
}
