// Nine-slice settings and drawing. The settings are a collected object with six accessor
// properties for scripts; a sprite that holds one keeps it alive through its pinned proxy. Drawing
// cuts a frame by the four borders into a 3 x 3 grid whose corners keep their pixel size while the
// edges and the centre fill the drawn size. When every region stretches, the nine cells go
// straight into one reservation; when any region tiles (repeat, mirror, one copy, hidden), the
// tiles are laid out once into the settings' cache and replayed until the settings, the size, the
// frame or the sprite change.
#include "Files/Sprite/Sprite_Class.h"

#include "Files/Code/Array.h"
#include "Files/Code/CompiledCall.h"
#include "Files/Code/Console.h"
#include "Files/Code/Error.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/ObjectKinds.h"
#include "Files/Function/Function_Array.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/TextureTable.h"
#include "Files/Graphics/TexturedQuads.h"
#include "Files/Graphics/VertexBuilder.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cmath>

std::int64_t NineSliceTileCache::s_builds = 0;

// ---- The settings object and its properties.

namespace {
constexpr std::int64_t kNineSliceNoIndex = std::int32_t(0x80000000u);
ZDObjectBase* s_nineSlicePrototype = nullptr;

CNineSliceData* NineSliceSelf(CInstance* self) {
    return static_cast<CNineSliceData*>(reinterpret_cast<ZDObjectBase*>(self));
}
std::int64_t NineSliceIndex(int argc, RValue** argv, int at) {
    return argc > at && argv[at] ? argv[at]->v64 : kNineSliceNoIndex;
}

// left, top, right, bottom and enabled are plain numbers: no index.
template <int kField> RValue& NineSliceGetField(CInstance* self, CInstance*, RValue& result, int argc, RValue** argv) {
    if (NineSliceIndex(argc, argv, 0) != kNineSliceNoIndex) {
        Error_Report("trying to index a property which is not an array");
        return result;
    }
    const CNineSliceData* n = NineSliceSelf(self);
    const std::int32_t fields[5] = {n->left, n->top, n->right, n->bottom, n->enabled ? 1 : 0};
    result.Release();
    result.InitNumber(fields[kField]);
    return result;
}
template <int kField> RValue& NineSliceSetField(CInstance* self, CInstance*, RValue& result, int, RValue** argv) {
    if (argv[1] && argv[1]->v64 != kNineSliceNoIndex) {
        Error_Report("trying to index a property which is not an array");
        return result;
    }
    CNineSliceData* n = NineSliceSelf(self);
    if constexpr (kField == 4) {
        n->enabled = argv[0]->ToBool(); // the switch does not change the geometry
    } else {
        std::int32_t* fields[4] = {&n->left, &n->top, &n->right, &n->bottom};
        *fields[kField] = argv[0]->ToInt32();
        n->Changed();
    }
    return result;
}

bool NineSliceModeIndex(std::int64_t index) {
    if (index >= 0 && index < 5) return true;
    Error_Report("trying to access index %d from an array with %d elements", int(index), 5);
    return false;
}

RValue& NineSliceGetModes(CInstance* self, CInstance*, RValue& result, int argc, RValue** argv) {
    const CNineSliceData* n = NineSliceSelf(self);
    const std::int64_t index = NineSliceIndex(argc, argv, 0);
    if (index != kNineSliceNoIndex) {
        if (NineSliceModeIndex(index)) {
            result.Release();
            result.InitNumber(n->tileModes[index]);
        }
        return result;
    }
    result.Release();
    result.InitUndefined();
    Array_NewValue(result);
    for (int i = 4; i >= 0; --i) {
        RValue e;
        e.InitNumber(n->tileModes[i]);
        Array_StoreElement(result, e, nullptr, i);
    }
    return result;
}
RValue& NineSliceSetModes(CInstance* self, CInstance*, RValue& result, int, RValue** argv) {
    CNineSliceData* n = NineSliceSelf(self);
    const std::int64_t index = argv[1] ? argv[1]->v64 : kNineSliceNoIndex;
    const RValue& value = *argv[0];
    if (index != kNineSliceNoIndex) {
        if (NineSliceModeIndex(index)) {
            n->tileModes[index] = value.ToInt32(); // stored as given; a value that is no mode draws one copy
            n->Changed();
        }
        return result;
    }
    if (value.Kind() != VALUE_ARRAY) return result;
    const ArrayPayload* a = value.pArray;
    const int length = ArrayPayload::Length(a);
    if (length > 0 && !a->items) {
        Error_Report("Invalid array passed to tilemode property");
        return result;
    }
    if (length < 5) {
        Error_Report("Array passed to tilemode property is too small - should have %d elements", 5);
        return result;
    }
    for (int i = 0; i < 5; ++i) {
        std::int32_t mode = a->items[i].ToInt32();
        if (mode < kNineSliceStretch || mode > kNineSliceHidden) {
            g_DebugConsole->Output(
                "Invalid mode (%d) passed to tilemode property in nineslice, defaulting to stretch mode\n", mode);
            mode = kNineSliceStretch;
        }
        n->tileModes[i] = mode;
    }
    n->Changed();
    return result;
}

const ObjectMethodEntry kNineSliceProperties[] = {
    {"left", NineSliceGetField<0>, NineSliceSetField<0>},    {"top", NineSliceGetField<1>, NineSliceSetField<1>},
    {"right", NineSliceGetField<2>, NineSliceSetField<2>},   {"bottom", NineSliceGetField<3>, NineSliceSetField<3>},
    {"enabled", NineSliceGetField<4>, NineSliceSetField<4>}, {"tilemode", NineSliceGetModes, NineSliceSetModes},
};
} // namespace

CNineSliceData::CNineSliceData() : ZDObjectBase(0, VALUE_UNSET) {
    m_objectKind = OBJECT_KIND_NINESLICE;
    RegisterWithCollector();
    // The shared prototype stays pinned for as long as the collector that made it runs; one that a
    // collector shut down has taken along is made again.
    if (s_nineSlicePrototype && !GC_IsPinned(s_nineSlicePrototype)) s_nineSlicePrototype = nullptr;
    SetupPrototype(&s_nineSlicePrototype, "NineSlice", "NineSlicePrototype", kNineSliceProperties, 6);
}

void CNineSliceData::Free(bool keepSmallMap) {
    ZDObjectBase::Free(keepSmallMap);
    delete this;
}

void CNineSliceData::FreeDeferred(bool keepSmallMap, GCDeferredContext* context) {
    FreeDeferredBody(keepSmallMap, context);
    delete this;
}

CNineSliceData* CNineSliceData::Copy() const {
    auto* n = new CNineSliceData();
    n->left = left, n->top = top, n->right = right, n->bottom = bottom, n->enabled = enabled;
    for (int i = 0; i < 5; ++i) n->tileModes[i] = tileModes[i];
    return n;
}

Sprite_GCProxy::Sprite_GCProxy(CSprite* owner) : ZDObjectBase(0, VALUE_UNSET), sprite(owner) {
    m_objectKind = OBJECT_KIND_CONTAINER;
    RegisterWithCollector();
}

bool Sprite_GCProxy::GCMark(std::uint32_t* markBits, std::uint32_t markBitCount) {
    if (!ZDObjectBase::GCMark(markBits, markBitCount)) return false;
    if (sprite && sprite->nineSlice) GC_QueueMark(sprite->nineSlice, false, this);
    return true;
}

void Sprite_GCProxy::Free(bool keepSmallMap) {
    ZDObjectBase::Free(keepSmallMap);
    delete this;
}

void Sprite_GCProxy::FreeDeferred(bool keepSmallMap, GCDeferredContext* context) {
    FreeDeferredBody(keepSmallMap, context);
    delete this;
}

void CSprite::SetNineSlice(CNineSliceData* settings) {
    // 1. The previous object is dropped; the collector frees it once nothing refers to it.
    nineSlice = settings;
    if (settings) {
        // 2. The pinned proxy makes the settings reachable for as long as the sprite holds them.
        if (!nineSliceProxy) {
            nineSliceProxy = new Sprite_GCProxy(this);
            GC_PinObject(nineSliceProxy);
        }
        GC_WriteBarrier(nineSliceProxy, settings);
    } else if (nineSliceProxy) {
        // 3. Detached: the proxy lets go and is left to the collector.
        nineSliceProxy->sprite = nullptr;
        GC_UnpinObject(nineSliceProxy);
        nineSliceProxy = nullptr;
    }
}

NineSliceTileCache::~NineSliceTileCache() {
    QF_FREE(positions);
    QF_FREE(uvs);
}

void NineSliceTileCache::AddVertex(float x, float y, float u, float v) {
    if (count == capacity) {
        // Each array grows on its own; one refused (reported) leaves the vertex out.
        const int grown = capacity ? capacity * 2 : 1;
        auto* morePositions = static_cast<float*>(QF_REALLOC(positions, std::size_t(grown) * 2 * sizeof(float)));
        if (!morePositions) return;
        positions = morePositions;
        auto* moreUvs = static_cast<float*>(QF_REALLOC(uvs, std::size_t(grown) * 2 * sizeof(float)));
        if (!moreUvs) return;
        uvs = moreUvs;
        capacity = grown;
    }
    positions[2 * count] = x, positions[2 * count + 1] = y;
    uvs[2 * count] = u, uvs[2 * count + 1] = v;
    ++count;
}

namespace {
constexpr int kModeStretch = kNineSliceStretch, kModeRepeat = kNineSliceRepeat, kModeMirror = kNineSliceMirror,
              kModeHidden = kNineSliceHidden;
// The region whose tile mode a cell follows: -1 for the corners (always drawn once), else 0 left
// edge, 1 top edge, 2 right edge, 3 bottom edge, 4 centre.
constexpr double kMaxTilesPerCell = 1 << 20;
constexpr int kCellRegion[3][3] = {{-1, 1, -1}, {0, 4, 2}, {-1, 3, -1}};
// Corner order of a rectangle's two triangles (0 top-left, 1 top-right, 2 bottom-left, 3
// bottom-right); a picture mirrored on one axis turns the other way round.
constexpr int kCornerOrder[2][6] = {{0, 1, 2, 2, 1, 3}, {2, 1, 0, 3, 1, 2}};

float NineSliceRadians(float degrees) {
    return degrees * 3.1415927f / 180.0f;
}

std::uint32_t NineSliceColourWord(std::uint32_t colour, float alpha) {
    const float scaled = alpha * 255.0f;
    std::uint32_t a = 0;
    if (scaled > 255.0f)
        a = 255;
    else if (scaled > 0.0f)
        a = std::uint32_t(scaled);
    return (a << 24) | (colour & 0xFFFFFFu);
}

// Where a frame lies on its texture: the trimmed image (tx, ty, tw, th) inside the frame and its
// source rectangle (px, py, pw, ph) on a texture of TW x TH.
struct NineSliceSource {
    NativeTexture* native = nullptr;
    float tx = 0, ty = 0, tw = 0, th = 0, px = 0, py = 0, pw = 0, ph = 0, TW = 0, TH = 0;
    float U(float a) const { return (px * (tw / pw) + (a - tx)) / (TW * (tw / pw)); }
    float V(float b) const { return (py * (th / ph) + (b - ty)) / (TH * (th / ph)); }
    // The same for coordinates already relative to the trimmed image.
    float RelU(float a) const { return U(a + tx); }
    float RelV(float b) const { return V(b + ty); }
};

bool NineSliceFrameSource(const CSprite& s, int frame, NineSliceSource& out) {
    TexturePageEntry* entry = s.pageEntries && frame < s.pageEntryCount ? s.pageEntries[frame] : nullptr;
    const int texture = entry                                            ? entry->texture
                        : s.frameTextures && frame < s.frameTextureCount ? s.frameTextures[frame]
                                                                         : -1;
    TextureRecord* record = GR_Texture_GetForDraw(texture, false, false, false, true);
    if (!record || !record->native || record->width <= 0 || record->height <= 0) return false;
    out.native = record->native;
    out.TW = float(record->width), out.TH = float(record->height);
    out.tw = out.pw = float(s.width), out.th = out.ph = float(s.height);
    if (entry) {
        out.tx = entry->xOffset, out.ty = entry->yOffset, out.tw = entry->drawnWidth, out.th = entry->drawnHeight;
        out.px = entry->x, out.py = entry->y, out.pw = entry->pageWidth, out.ph = entry->pageHeight;
    }
    return out.pw > 0 && out.ph > 0 && out.tw > 0 && out.th > 0;
}

// One axis of the grid: source boundaries a0..a3 in frame pixels and destination boundaries
// d0..d3 for a drawn length. The borders keep their size and the centre takes the rest; a drawn
// length shorter than both borders shows the inner part of the far border, one shorter than the
// first border only the outer part of that. An empty source centre has scale 0, so the far border
// sits flush with the drawn edge. Returns the centre's scale.
float NineSliceAxis(float lo, float hi, float size, float drawn, float a[4], float d[4]) {
    const float centre = size - lo - hi;
    float l = lo, r = hi, k = centre > 0 ? (drawn - lo - hi) / centre : 0;
    if (lo > drawn) {
        l = drawn, r = 0, k = 0;
    } else if (lo + hi > drawn) {
        r = drawn - lo, k = 0;
    }
    const float c = centre > 0 ? centre : 0;
    a[0] = 0, a[1] = l, a[2] = l + c, a[3] = l + c + r;
    d[0] = 0, d[1] = l, d[2] = l + c * k, d[3] = d[2] + r;
    return k;
}

// Appends one rectangle (x0..x1 by y0..y1, already signed) with its texture coordinates.
void NineSliceAddRect(NineSliceTileCache& cache, bool mirrored, float x0, float y0, float x1, float y1, float u0,
                      float v0, float u1, float v1) {
    const float p[4][4] = {{x0, y0, u0, v0}, {x1, y0, u1, v0}, {x0, y1, u0, v1}, {x1, y1, u1, v1}};
    for (int q : kCornerOrder[mirrored ? 1 : 0]) cache.AddVertex(p[q][0], p[q][1], p[q][2], p[q][3]);
}

// The tiles along one axis of a tiled cell: start, end and the source at each end. Returns false
// when the tile lies beyond the cell's far edge.
bool NineSliceTileSpan(int k, bool flip, float d, float dFar, float tile, float vLo, float vHi, float sLo, float sHi,
                       float& start, float& end, float& srcStart, float& srcEnd) {
    if (flip) {
        start = d + float(k) * tile + (tile - vHi), end = d + float(k) * tile + (tile - vLo);
        srcStart = sHi, srcEnd = sLo;
    } else {
        start = d + float(k) * tile + vLo, end = d + float(k) * tile + vHi;
        srcStart = sLo, srcEnd = sHi;
    }
    if (start > dFar) return false;
    if (end > dFar) {
        srcEnd = srcStart + (srcEnd - srcStart) * (dFar - start) / (end - start);
        end = dFar;
    }
    return true;
}
} // namespace

void CSprite::DrawNineSlice(float x, float y, float w, float h, float angle, std::uint32_t colour, float alpha,
                            int frame, bool ignoreOrigin) {
    if (kind != kSpriteBitmap || frameCount <= 0 || !nineSlice) return;
    frame %= frameCount;
    if (frame < 0) frame += frameCount;
    CNineSliceData& n = *nineSlice;
    const bool tiled = std::any_of(n.tileModes, n.tileModes + 5, [](std::int32_t m) { return m != kModeStretch; });
    if (tiled) {
        NineSliceTileCache& c = n.cache;
        if (c.dirty || !(c.width == w) || !(c.height == h) || c.frame != frame || c.sprite != index)
            BuildNineSliceTiles(w, h, frame);
        DrawNineSliceTiles(x, y, angle, colour, alpha, ignoreOrigin);
        return;
    }
    // 1. All regions stretch: the frame's texture and the grid, the source clamped to the trimmed
    // image.
    NineSliceSource src;
    if (!NineSliceFrameSource(*this, frame, src)) return;
    const float sx = w < 0 ? -1.0f : 1.0f, sy = h < 0 ? -1.0f : 1.0f, aw = std::fabs(w), ah = std::fabs(h);
    float a[4], d[4], b[4], e[4];
    const float kx = NineSliceAxis(float(n.left), float(n.right), float(width), aw, a, d);
    const float ky = NineSliceAxis(float(n.top), float(n.bottom), float(height), ah, b, e);
    for (int i = 0; i < 4; ++i) {
        a[i] = std::fmin(std::fmax(a[i], src.tx), src.tx + src.tw);
        b[i] = std::fmin(std::fmax(b[i], src.ty), src.ty + src.th);
    }
    const float X[4] = {a[0], a[1], a[1] + (a[2] - a[1]) * kx, a[1] + (a[2] - a[1]) * kx + (a[3] - a[2])};
    const float Y[4] = {b[0], b[1], b[1] + (b[2] - b[1]) * ky, b[1] + (b[2] - b[1]) * ky + (b[3] - b[2])};
    float u[4], v[4];
    for (int i = 0; i < 4; ++i) u[i] = src.U(a[i]), v[i] = src.V(b[i]);
    // 2. Placement about the origin (scaled with the drawn size), turned about (x, y).
    const float ox = ignoreOrigin ? 0 : aw / float(width) * float(originX) * sx;
    const float oy = ignoreOrigin ? 0 : ah / float(height) * float(originY) * sy;
    const float ra = NineSliceRadians(angle), cs = std::cos(ra), sn = std::sin(ra);
    float P[4][4][2];
    for (int r = 0; r < 4; ++r)
        for (int col = 0; col < 4; ++col) {
            const float px = X[col] * sx - ox, py = Y[r] * sy - oy;
            P[r][col][0] = angle == 0 ? px + x : px * cs + py * sn + x;
            P[r][col][1] = angle == 0 ? py + y : -px * sn + py * cs + y;
        }
    // 3. Nine cells, row by row, two triangles each; empty cells are written all the same.
    auto* vtx = static_cast<Vertex24*>(VertexBuilder_AllocVertices(kPrimTriangleList, src.native, 24, 54));
    if (!vtx) return;
    const std::uint32_t word = NineSliceColourWord(colour, alpha);
    const bool mirrored = (sx < 0) != (sy < 0);
    const float z = Draw_GetCurrentDepth();
    int k = 0;
    for (int r = 0; r < 3; ++r)
        for (int col = 0; col < 3; ++col) {
            const int cr[4][2] = {{r, col}, {r, col + 1}, {r + 1, col}, {r + 1, col + 1}};
            for (int q : kCornerOrder[mirrored ? 1 : 0]) {
                const int pr = cr[q][0], pc = cr[q][1];
                vtx[k++] = {u[pc], v[pr], word, P[pr][pc][0], P[pr][pc][1], z};
            }
        }
}

void CSprite::BuildNineSliceTiles(float w, float h, int frame) {
    CNineSliceData& n = *nineSlice;
    NineSliceTileCache& c = n.cache;
    ++NineSliceTileCache::s_builds;
    // 1. The key; the arrays are emptied but keep their capacity.
    c.width = w, c.height = h, c.sprite = index, c.frame = frame, c.dirty = false, c.count = 0;
    // A size that is not finite has no tiles to count: nothing is drawn.
    if (!std::isfinite(w) || !std::isfinite(h)) return;
    // 2. The grid without clamping, and the origin scaled and mirrored with the drawn size.
    NineSliceSource src;
    if (!NineSliceFrameSource(*this, frame, src)) return;
    const float sx = w < 0 ? -1.0f : 1.0f, sy = h < 0 ? -1.0f : 1.0f, aw = std::fabs(w), ah = std::fabs(h);
    float a[4], d[4], b[4], e[4];
    NineSliceAxis(float(n.left), float(n.right), float(width), aw, a, d);
    NineSliceAxis(float(n.top), float(n.bottom), float(height), ah, b, e);
    c.originX = aw / float(width) * float(originX) * sx;
    c.originY = ah / float(height) * float(originY) * sy;
    const bool mirrored = (sx < 0) != (sy < 0);
    const float tx = src.tx, ty = src.ty, tw = src.tw, th = src.th;
    for (int r = 0; r < 3; ++r)
        for (int col = 0; col < 3; ++col) {
            // 3. The cell's mode: corners stretch (they keep their size), edges and centre follow
            // their region.
            const int region = kCellRegion[r][col];
            int mode = region < 0 ? kModeStretch : n.tileModes[region];
            float a0 = a[col], a1 = a[col + 1], b0 = b[r], b1 = b[r + 1];
            float d0 = d[col], d1 = d[col + 1], e0 = e[r], e1 = e[r + 1];
            // 4. Hidden cells, empty sources and sources wholly before the trimmed image. A cell
            // that would need more tiles than kMaxTilesPerCell (a size far beyond any view) is
            // stretched instead, so that its vertices stay within memory.
            if (mode == kModeHidden || a0 >= a1 || b0 >= b1 || tx > a1 || ty > b1) continue;
            if ((mode == kModeRepeat || mode == kModeMirror) &&
                std::ceil(double(d1 - d0) / double(a1 - a0)) * std::ceil(double(e1 - e0) / double(b1 - b0)) >
                    kMaxTilesPerCell)
                mode = kModeStretch;
            if (mode == kModeStretch) {
                // 5. Clipped to the trimmed image, the destination edges moved in proportion.
                if (tx > a0) {
                    d0 += (tx - a0) / (a1 - a0) * (d1 - d0), a0 = tx;
                    if (d0 >= d1) continue;
                }
                if (ty > b0) {
                    e0 += (ty - b0) / (b1 - b0) * (e1 - e0), b0 = ty;
                    if (e0 >= e1) continue;
                }
                a0 -= tx, a1 -= tx, b0 -= ty, b1 -= ty;
                if (a0 > tw || b0 > th) continue;
                if (a1 > tw) {
                    d1 = d0 + (tw - a0) / (a1 - a0) * (d1 - d0), a1 = tw;
                    if (d0 >= d1) continue;
                }
                if (b1 > th) {
                    e1 = e0 + (th - b0) / (b1 - b0) * (e1 - e0), b1 = th;
                    if (e0 >= e1) continue;
                }
                NineSliceAddRect(c, mirrored, d0 * sx, e0 * sy, d1 * sx, e1 * sy, src.RelU(a0), src.RelV(b0),
                                 src.RelU(a1), src.RelV(b1));
                continue;
            }
            // 6. Tiles at the source's own size: as many as cover the cell (repeat, mirror), or
            // one (one copy, and any value that is no mode).
            const float tileW = a1 - a0, tileH = b1 - b0;
            int nx = 1, ny = 1;
            if (mode == kModeRepeat || mode == kModeMirror) {
                nx = int(std::ceil((d1 - d0) / tileW));
                ny = int(std::ceil((e1 - e0) / tileH));
            }
            // 7. The visible part of a tile: what lies inside the trimmed image.
            float vl = 0, vr = tileW, vt = 0, vb = tileH;
            if (tx > a0) {
                vl = tx - a0, a0 = tx;
                if (vl >= tileW) continue;
            }
            if (ty > b0) {
                vt = ty - b0, b0 = ty;
                if (vt >= tileH) continue;
            }
            a0 -= tx, a1 -= tx, b0 -= ty, b1 -= ty;
            if (a0 > tw || b0 > th) continue;
            if (a1 > tw) {
                vr = vl + (tw - a0) / (a1 - a0) * (tileW - vl), a1 = tw;
                if (vr <= vl) continue;
            }
            if (b1 > th) {
                vb = vt + (th - b0) / (b1 - b0) * (tileH - vt), b1 = th;
                if (vb <= vt) continue;
            }
            // 8. Rows and columns of tiles, cut at the far edges; mirror flips odd ones.
            const bool mirror = mode == kModeMirror;
            for (int j = 0; j < ny; ++j) {
                float top, bottom, srcTop, srcBottom;
                if (!NineSliceTileSpan(j, mirror && (j & 1), e0, e1, tileH, vt, vb, b0, b1, top, bottom, srcTop,
                                       srcBottom))
                    continue;
                for (int k = 0; k < nx; ++k) {
                    float left, right, srcLeft, srcRight;
                    if (!NineSliceTileSpan(k, mirror && (k & 1), d0, d1, tileW, vl, vr, a0, a1, left, right, srcLeft,
                                           srcRight))
                        continue;
                    NineSliceAddRect(c, mirrored, left * sx, top * sy, right * sx, bottom * sy, src.RelU(srcLeft),
                                     src.RelV(srcTop), src.RelU(srcRight), src.RelV(srcBottom));
                }
            }
        }
}

void CSprite::DrawNineSliceTiles(float x, float y, float angle, std::uint32_t colour, float alpha, bool ignoreOrigin) {
    const NineSliceTileCache& c = nineSlice->cache;
    NineSliceSource src;
    if (!NineSliceFrameSource(*this, c.frame, src)) return;
    const std::uint32_t word = NineSliceColourWord(colour, alpha);
    const float ox = ignoreOrigin ? 0 : c.originX, oy = ignoreOrigin ? 0 : c.originY;
    const float ra = NineSliceRadians(angle), cs = std::cos(ra), sn = std::sin(ra);
    const float z = Draw_GetCurrentDepth();
    // Batches stay within the vertex builder's limit, whole triangles each.
    const int perBatch = std::max(1, VertexBuilder_MaxBatchVertices() / 3);
    int triangles = c.count / 3, at = 0;
    while (triangles > 0) {
        const int n = std::min(triangles, perBatch);
        auto* vtx = static_cast<Vertex24*>(VertexBuilder_AllocVertices(kPrimTriangleList, src.native, 24, 3 * n));
        if (!vtx) return;
        for (int i = 0; i < 3 * n; ++i, ++at) {
            const float px = c.positions[2 * at] - ox, py = c.positions[2 * at + 1] - oy;
            const float X = angle == 0 ? px + x : px * cs + py * sn + x;
            const float Y = angle == 0 ? py + y : -px * sn + py * cs + y;
            vtx[i] = {c.uvs[2 * at], c.uvs[2 * at + 1], word, X, Y, z};
        }
        triangles -= n;
    }
}
