// The flex-box layout: each container sizes its children along its main axis (basis from the style
// or from the content, then grow or shrink into the free space, in lines when it wraps), places
// them by its justification, sizes and aligns them across the line, spreads the lines by its
// content alignment, and places absolute children against its edges. Finished boxes are rounded
// to whole pixels from their positions in the root, so that neighbours never overlap or gap.
#include "uilayer/FlexLayout.h"

#include <algorithm>

namespace {

bool Defined(float v) {
    return !std::isnan(v);
}
float Resolve(const FlexLength& l, float owner) {
    if (l.unit == kFlexPoint) return l.value;
    if (l.unit == kFlexPercent) return Defined(owner) ? l.value * owner / 100.0f : NAN;
    return NAN;
}
float ResolveEdge(const FlexLength& l, float owner) {
    const float v = Resolve(l, owner);
    return Defined(v) ? v : 0.0f;
}
float Clamp(float v, float lo, float hi) {
    if (Defined(hi)) v = std::min(v, hi);
    if (Defined(lo)) v = std::max(v, lo);
    return v;
}

// Lengths by axis: 0 horizontal, 1 vertical.
const FlexLength& SizeOf(const FlexStyle& s, int axis) {
    return axis == 0 ? s.width : s.height;
}
const FlexLength& MinOf(const FlexStyle& s, int axis) {
    return axis == 0 ? s.minWidth : s.minHeight;
}
const FlexLength& MaxOf(const FlexStyle& s, int axis) {
    return axis == 0 ? s.maxWidth : s.maxHeight;
}
// Grow and shrink with the flex shorthand standing in where they are 0.
float GrowOf(const FlexStyle& s) {
    if (s.grow > 0) return s.grow;
    return s.flex > 0 ? s.flex : 0.0f;
}
float ShrinkOf(const FlexStyle& s) {
    if (s.shrink > 0) return s.shrink;
    return s.flex < 0 ? -s.flex : 0.0f;
}
// The main size a child starts from: its basis when that is a length, else its size.
float BasisOf(const FlexStyle& s, int axis, float owner) {
    if (s.basis.unit == kFlexPoint || s.basis.unit == kFlexPercent) return Resolve(s.basis, owner);
    return Resolve(SizeOf(s, axis), owner);
}
int Leading(int axis) {
    return axis == 0 ? kEdgeLeft : kEdgeTop;
}
int Trailing(int axis) {
    return axis == 0 ? kEdgeRight : kEdgeBottom;
}

// An auto margin takes a share of the free space along its axis.
bool AutoMargin(const FlexNode* c, int edge) {
    return c->style.margin[edge].unit == kFlexAuto;
}
// Auto margins across the line replace the item's alignment, stretching included.
bool AutoCross(const FlexNode* c, int crossAxis) {
    return AutoMargin(c, Leading(crossAxis)) || AutoMargin(c, Trailing(crossAxis));
}

struct Item {
    FlexNode* node;
    float margin[kEdgeCount];
    float main = 0, cross = 0;
    float basis = 0;
    float pos[2] = {0, 0};
};

void Layout(FlexNode* n, float availW, int modeW, float availH, int modeH, float ownerW, float ownerH, bool rtl,
            bool perform);

void Hide(FlexNode* n) {
    n->layout = FlexLayoutBox{};
    n->layout.width = n->layout.height = 0;
    n->dirty = false;
    for (FlexNode* c : n->children) Hide(c);
}

// The generation of the layout running now: cached sizes of earlier layouts are stale.
std::uint32_t s_generation = 0;

// Measurements left to the layout running now. Offers that differ at every level (a percentage
// margin resolves to 0 while a container's width is still open and to its share once it is known)
// make distinct offers multiply with the depth, so a deep tree could take exponential time
// whatever the size cache holds. Once the allowance is spent, a node that was measured in this
// layout answers with its nearest size so far instead of being laid out again; every node is still
// measured at least once, so the rest of the layout stays linear.
long s_measuresLeft = 0;
constexpr long kMeasureAllowance = 16384, kMeasureAllowancePerNode = 64;

long CountNodes(const FlexNode* n) {
    long count = 1;
    for (const FlexNode* c : n->children) count += CountNodes(c);
    return count;
}

bool Same(float a, float b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

// The size a child takes on its own, given what its container offers on each axis.
FlexSize NaturalSize(FlexNode* c, float w, int wm, float h, int hm, float ownerW, float ownerH, bool rtl) {
    if (c->cacheGeneration != s_generation) {
        c->cacheGeneration = s_generation;
        c->cacheCount = c->cacheNext = 0;
    }
    const float offer[4] = {w, h, ownerW, ownerH};
    for (int k = 0; k < c->cacheCount; ++k) {
        const FlexSizeCache& e = c->cache[k];
        if (e.mode[0] == wm && e.mode[1] == hm && e.rtl == rtl && Same(e.offer[0], w) && Same(e.offer[1], h) &&
            Same(e.offer[2], ownerW) && Same(e.offer[3], ownerH))
            return e.size;
    }
    if (s_measuresLeft <= 0 && c->cacheCount > 0) {
        // Spent: the latest size taken with the same modes, else the latest size.
        int pick = (c->cacheNext + kFlexCacheSlots - 1) % kFlexCacheSlots;
        for (int back = 1; back <= c->cacheCount; ++back) {
            const int k = (c->cacheNext + kFlexCacheSlots - back) % kFlexCacheSlots;
            if (c->cache[k].mode[0] == wm && c->cache[k].mode[1] == hm) {
                pick = k;
                break;
            }
        }
        return c->cache[pick].size;
    }
    --s_measuresLeft;
    Layout(c, w, wm, h, hm, ownerW, ownerH, rtl, false);
    FlexSizeCache& e = c->cache[c->cacheNext];
    std::copy(offer, offer + 4, e.offer);
    e.mode[0] = wm;
    e.mode[1] = hm;
    e.rtl = rtl;
    e.size = {c->layout.width, c->layout.height};
    c->cacheNext = (c->cacheNext + 1) % kFlexCacheSlots;
    c->cacheCount = std::min(c->cacheCount + 1, kFlexCacheSlots);
    return e.size;
}

void Layout(FlexNode* n, float availW, int modeW, float availH, int modeH, float ownerW, float ownerH, bool rtl,
            bool perform) {
    const FlexStyle& s = n->style;
    if (s.direction == kFlexRTL) rtl = true;
    if (s.direction == kFlexLTR) rtl = false;
    float pad[kEdgeCount];
    for (int e = 0; e < kEdgeCount; ++e) {
        pad[e] = ResolveEdge(s.padding[e], ownerW);
        n->layout.padding[e] = pad[e];
        if (Defined(s.border[e]) && s.border[e] > 0) pad[e] += s.border[e];
    }
    n->layout.direction = rtl ? kFlexRTL : kFlexLTR;
    n->layout.hadOverflow = false;
    const float padAxis[2] = {pad[kEdgeLeft] + pad[kEdgeRight], pad[kEdgeTop] + pad[kEdgeBottom]};
    const float owner[2] = {ownerW, ownerH};
    const float avail[2] = {availW, availH};
    const int mode[2] = {modeW, modeH};
    float lo[2], hi[2], size[2];
    for (int a = 0; a < 2; ++a) {
        lo[a] = Resolve(MinOf(s, a), owner[a]);
        hi[a] = Resolve(MaxOf(s, a), owner[a]);
        size[a] = mode[a] == kMeasureExactly ? avail[a] : Resolve(SizeOf(s, a), owner[a]);
        if (Defined(size[a])) size[a] = std::max(Clamp(size[a], lo[a], hi[a]), padAxis[a]);
    }
    // One size given and an aspect ratio: the other follows.
    if (Defined(s.aspectRatio) && s.aspectRatio > 0 && std::isfinite(s.aspectRatio)) {
        if (Defined(size[0]) && !Defined(size[1]))
            size[1] = std::max(Clamp(size[0] / s.aspectRatio, lo[1], hi[1]), padAxis[1]);
        else if (Defined(size[1]) && !Defined(size[0]))
            size[0] = std::max(Clamp(size[1] * s.aspectRatio, lo[0], hi[0]), padAxis[0]);
    }
    // The room inside for content on an axis whose size is not yet known: the limit offered, or
    // the maximum size.
    auto innerLimit = [&](int a) {
        if (Defined(size[a])) return size[a] - padAxis[a];
        float limit = mode[a] == kMeasureAtMost ? avail[a] - padAxis[a] : NAN;
        if (Defined(hi[a])) limit = Defined(limit) ? std::min(limit, hi[a] - padAxis[a]) : hi[a] - padAxis[a];
        return limit;
    };
    auto finish = [&](int a, float content) {
        if (Defined(size[a])) return;
        float v = content + padAxis[a];
        if (mode[a] == kMeasureAtMost && Defined(avail[a])) v = std::min(v, avail[a]);
        size[a] = std::max(Clamp(v, lo[a], hi[a]), padAxis[a]);
    };

    // A leaf: its measure callback (or nothing) gives its content size.
    std::vector<FlexNode*> flow, absolute;
    for (FlexNode* c : n->children) {
        if (c->style.display == kFlexDisplayNone) {
            Hide(c);
            continue;
        }
        (c->style.positionType == kFlexAbsolute ? absolute : flow).push_back(c);
    }
    if (n->children.empty()) {
        FlexSize m;
        if (n->measure && (!Defined(size[0]) || !Defined(size[1]))) {
            float in[2];
            int im[2];
            for (int a = 0; a < 2; ++a) {
                in[a] = innerLimit(a);
                im[a] = Defined(size[a]) ? kMeasureExactly : Defined(in[a]) ? kMeasureAtMost : kMeasureUndefined;
            }
            m = n->measure(n, in[0], im[0], in[1], im[1]);
            // A callback that leaves a size open (NaN) or answers nonsense contributes nothing.
            if (!std::isfinite(m.width) || m.width < 0) m.width = 0;
            if (!std::isfinite(m.height) || m.height < 0) m.height = 0;
        }
        finish(0, m.width);
        finish(1, m.height);
        n->layout.width = size[0];
        n->layout.height = size[1];
        n->dirty = false;
        return;
    }

    // 1. Axes
    const std::uint32_t fd = s.flexDirection;
    const bool row = fd == kFlexRow || fd == kFlexRowReverse;
    bool reverse = fd == kFlexColumnReverse || fd == kFlexRowReverse;
    if (row && rtl) reverse = !reverse;
    const int ma = row ? 0 : 1, ca = 1 - ma;
    const float gapMain = s.gap[row ? kGutterColumn : kGutterRow];
    const float gapCross = s.gap[row ? kGutterRow : kGutterColumn];
    float innerMain = innerLimit(ma);
    float innerCross = innerLimit(ca);
    const float innerOwner[2] = {Defined(size[0]) ? size[0] - padAxis[0] : NAN,
                                 Defined(size[1]) ? size[1] - padAxis[1] : NAN};
    auto alignOf = [&](const FlexNode* c) {
        return c->style.alignSelf == kAlignAuto ? s.alignItems : c->style.alignSelf;
    };

    // 2. Each child's basis along the main axis.
    std::vector<Item> items;
    items.reserve(flow.size());
    for (FlexNode* c : flow) {
        Item it{c, {}};
        for (int e = 0; e < kEdgeCount; ++e) it.margin[e] = ResolveEdge(c->style.margin[e], innerOwner[0]);
        const float mCross = it.margin[Leading(ca)] + it.margin[Trailing(ca)];
        float basis = BasisOf(c->style, ma, innerOwner[ma]);
        if (!Defined(basis)) {
            float offer[2];
            int offerMode[2];
            offer[ma] = NAN;
            offerMode[ma] = kMeasureUndefined;
            const bool stretch = alignOf(c) == kAlignStretch && !AutoCross(c, ca) &&
                                 !Defined(Resolve(SizeOf(c->style, ca), innerOwner[ca]));
            offer[ca] = Defined(innerCross) ? innerCross - mCross : NAN;
            offerMode[ca] = !Defined(offer[ca])                  ? kMeasureUndefined
                            : stretch && Defined(innerOwner[ca]) ? kMeasureExactly
                                                                 : kMeasureAtMost;
            const FlexSize natural =
                NaturalSize(c, offer[0], offerMode[0], offer[1], offerMode[1], innerOwner[0], innerOwner[1], rtl);
            basis = ma == 0 ? natural.width : natural.height;
        }
        it.basis =
            Clamp(basis, Resolve(MinOf(c->style, ma), innerOwner[ma]), Resolve(MaxOf(c->style, ma), innerOwner[ma]));
        it.main = it.basis;
        items.push_back(it);
    }
    auto outerMain = [&](const Item& it) { return it.main + it.margin[Leading(ma)] + it.margin[Trailing(ma)]; };

    // 3. Lines
    struct Line {
        std::size_t first, end;
        float used = 0, cross = 0, offset = 0;
    };
    std::vector<Line> lines;
    for (std::size_t i = 0; i < items.size();) {
        Line line{i, i};
        float used = 0;
        while (line.end < items.size()) {
            const float add = outerMain(items[line.end]) + (line.end > line.first ? gapMain : 0);
            if (s.wrap != kFlexNoWrap && Defined(innerMain) && line.end > line.first && used + add > innerMain) break;
            used += add;
            ++line.end;
        }
        line.used = used;
        lines.push_back(line);
        i = line.end;
    }

    // 4. Grow and shrink into each line's free space.
    for (Line& line : lines) {
        if (!Defined(innerMain)) continue;
        const float free = innerMain - line.used;
        float weight = 0;
        for (std::size_t i = line.first; i < line.end; ++i)
            weight += free > 0 ? GrowOf(items[i].node->style) : ShrinkOf(items[i].node->style) * items[i].basis;
        if (free == 0 || weight <= 0) continue;
        line.used = 0;
        for (std::size_t i = line.first; i < line.end; ++i) {
            Item& it = items[i];
            const FlexStyle& cs = it.node->style;
            const float share = free > 0 ? GrowOf(cs) : ShrinkOf(cs) * it.basis;
            const float target = std::max(0.0f, it.basis + free * share / weight);
            it.main = Clamp(target, Resolve(MinOf(cs, ma), innerOwner[ma]), Resolve(MaxOf(cs, ma), innerOwner[ma]));
            line.used += outerMain(it) + (i > line.first ? gapMain : 0);
        }
    }

    // 5. The natural cross size of every child at its main size, and of every line.
    for (Line& line : lines) {
        line.cross = 0;
        for (std::size_t i = line.first; i < line.end; ++i) {
            Item& it = items[i];
            const float mCross = it.margin[Leading(ca)] + it.margin[Trailing(ca)];
            float offer[2];
            int offerMode[2];
            offer[ma] = it.main;
            offerMode[ma] = kMeasureExactly;
            offer[ca] = Defined(innerCross) ? innerCross - mCross : NAN;
            offerMode[ca] = Defined(offer[ca]) ? kMeasureAtMost : kMeasureUndefined;
            const float styled = Resolve(SizeOf(it.node->style, ca), innerOwner[ca]);
            if (Defined(styled)) {
                it.cross = Clamp(styled, Resolve(MinOf(it.node->style, ca), innerOwner[ca]),
                                 Resolve(MaxOf(it.node->style, ca), innerOwner[ca]));
            } else {
                const FlexSize natural = NaturalSize(it.node, offer[0], offerMode[0], offer[1], offerMode[1],
                                                     innerOwner[0], innerOwner[1], rtl);
                it.cross = ca == 0 ? natural.width : natural.height;
            }
            line.cross = std::max(line.cross, it.cross + mCross);
        }
    }

    // 6. The container's own size from its content where the style left it open.
    float widest = 0, crossSum = 0;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        widest = std::max(widest, lines[l].used);
        crossSum += lines[l].cross + (l > 0 ? gapCross : 0);
    }
    finish(ma, widest);
    finish(ca, crossSum);
    n->layout.width = size[0];
    n->layout.height = size[1];
    n->dirty = false;
    if (!perform) return;
    innerMain = size[ma] - padAxis[ma];
    innerCross = size[ca] - padAxis[ca];
    n->layout.hadOverflow = widest > innerMain + 0.001f || crossSum > innerCross + 0.001f;

    // 7. Lines across the container: one line fills it; several are spread by the content alignment.
    if (s.wrap == kFlexNoWrap && lines.size() == 1) {
        lines[0].cross = innerCross;
    } else if (!lines.empty()) {
        const float freeCross = innerCross - crossSum;
        const float count = float(lines.size());
        float lead = 0, between = 0;
        switch (s.alignContent) {
            case kAlignCenter:
                lead = freeCross / 2;
                break;
            case kAlignEnd:
                lead = freeCross;
                break;
            case kAlignStretch:
                if (freeCross > 0)
                    for (Line& line : lines) line.cross += freeCross / count;
                break;
            case kAlignSpaceBetween:
                between = lines.size() > 1 && freeCross > 0 ? freeCross / (count - 1) : 0;
                break;
            case kAlignSpaceAround:
                between = freeCross > 0 ? freeCross / count : 0;
                lead = between / 2;
                break;
            case kAlignSpaceEvenly:
                between = freeCross > 0 ? freeCross / (count + 1) : 0;
                lead = between;
                break;
            default:
                break;
        }
        float at = lead;
        for (Line& line : lines) {
            line.offset = at;
            at += line.cross + gapCross + between;
        }
    }

    // 8. Children placed along and across each line, then laid out at their final size.
    const float childOwner[2] = {size[0] - padAxis[0], size[1] - padAxis[1]};
    const float leadMain = reverse ? pad[Trailing(ma)] : pad[Leading(ma)];
    const bool crossReverse = s.wrap == kFlexWrapReverse;
    const float leadCross = crossReverse ? pad[Trailing(ca)] : pad[Leading(ca)];
    for (Line& line : lines) {
        const float rest = innerMain - line.used;
        const float count = float(line.end - line.first);
        // Auto margins along the line share what is left, and justification has nothing to spread.
        int autoMargins = 0;
        for (std::size_t i = line.first; i < line.end; ++i)
            autoMargins += int(AutoMargin(items[i].node, Leading(ma))) + int(AutoMargin(items[i].node, Trailing(ma)));
        const float autoShare = autoMargins > 0 && rest > 0 ? rest / float(autoMargins) : 0;
        float lead = 0, between = 0;
        switch (autoMargins > 0 ? std::uint32_t(kJustifyStart) : s.justify) {
            case kJustifyCenter:
                lead = rest / 2;
                break;
            case kJustifyEnd:
                lead = rest;
                break;
            case kJustifySpaceBetween:
                between = count > 1 && rest > 0 ? rest / (count - 1) : 0;
                break;
            case kJustifySpaceAround:
                between = rest > 0 ? rest / count : 0;
                lead = between / 2;
                break;
            case kJustifySpaceEvenly:
                between = rest > 0 ? rest / (count + 1) : 0;
                lead = between;
                break;
            default:
                break;
        }
        float at = leadMain + lead;
        for (std::size_t i = line.first; i < line.end; ++i) {
            Item& it = items[i];
            const FlexStyle& cs = it.node->style;
            const int mLead = reverse ? Trailing(ma) : Leading(ma), mTrail = reverse ? Leading(ma) : Trailing(ma);
            for (const int e : {mLead, mTrail})
                if (AutoMargin(it.node, e)) it.margin[e] = autoShare;
            const float mainPos = at + it.margin[mLead];
            at = mainPos + it.main + it.margin[mTrail] + gapMain + between;
            // Across: stretched, or aligned in the line.
            const float mCross = it.margin[Leading(ca)] + it.margin[Trailing(ca)];
            const std::uint32_t align = alignOf(it.node);
            float cross = it.cross;
            const bool autoCross = AutoCross(it.node, ca);
            if (align == kAlignStretch && !autoCross && !Defined(Resolve(SizeOf(cs, ca), childOwner[ca])))
                cross = Clamp(std::max(0.0f, line.cross - mCross), Resolve(MinOf(cs, ca), childOwner[ca]),
                              Resolve(MaxOf(cs, ca), childOwner[ca]));
            float crossOff = 0;
            if (autoCross) {
                // Both auto: centred; one: pushed away from it.
                const float free = std::max(0.0f, line.cross - cross - mCross);
                const bool leadAuto = AutoMargin(it.node, Leading(ca)), trailAuto = AutoMargin(it.node, Trailing(ca));
                const float share = leadAuto && trailAuto ? free / 2 : free;
                if (leadAuto) it.margin[Leading(ca)] = share;
                if (trailAuto) it.margin[Trailing(ca)] = share;
            } else if (align == kAlignCenter) {
                crossOff = (line.cross - cross - mCross) / 2;
            } else if (align == kAlignEnd) {
                crossOff = line.cross - cross - mCross;
            }
            const int cLead = crossReverse ? Trailing(ca) : Leading(ca);
            const float crossPos = leadCross + line.offset + crossOff + it.margin[cLead];
            float box[2];
            box[ma] = it.main;
            box[ca] = cross;
            Layout(it.node, box[0], kMeasureExactly, box[1], kMeasureExactly, childOwner[0], childOwner[1], rtl, true);
            float pos[2];
            pos[ma] = reverse ? size[ma] - mainPos - it.main : mainPos;
            pos[ca] = crossReverse ? size[ca] - crossPos - cross : crossPos;
            // A relative offset moves the box without moving its neighbours.
            for (int a = 0; a < 2; ++a) {
                const float leadOff = Resolve(cs.position[Leading(a)], childOwner[a]);
                const float trailOff = Resolve(cs.position[Trailing(a)], childOwner[a]);
                if (Defined(leadOff))
                    pos[a] += leadOff;
                else if (Defined(trailOff))
                    pos[a] -= trailOff;
            }
            it.node->layout.left = pos[0];
            it.node->layout.top = pos[1];
            std::copy(it.margin, it.margin + kEdgeCount, it.node->layout.margin);
        }
    }

    // 9. Absolute children: sized by their style or their offsets, placed against the edges.
    for (FlexNode* c : absolute) {
        const FlexStyle& cs = c->style;
        float m[kEdgeCount];
        for (int e = 0; e < kEdgeCount; ++e) m[e] = ResolveEdge(cs.margin[e], size[0]);
        float box[2];
        int boxMode[2];
        float lead[2], trail[2];
        for (int a = 0; a < 2; ++a) {
            lead[a] = Resolve(cs.position[Leading(a)], size[a]);
            trail[a] = Resolve(cs.position[Trailing(a)], size[a]);
            box[a] = Resolve(SizeOf(cs, a), size[a]);
            if (!Defined(box[a]) && Defined(lead[a]) && Defined(trail[a]))
                box[a] = std::max(0.0f, size[a] - lead[a] - trail[a] - m[Leading(a)] - m[Trailing(a)]);
            boxMode[a] = Defined(box[a]) ? kMeasureExactly : kMeasureUndefined;
        }
        Layout(c, box[0], boxMode[0], box[1], boxMode[1], size[0], size[1], rtl, true);
        const float got[2] = {c->layout.width, c->layout.height};
        float pos[2];
        for (int a = 0; a < 2; ++a) {
            if (Defined(lead[a])) {
                pos[a] = lead[a] + m[Leading(a)];
            } else if (Defined(trail[a])) {
                pos[a] = size[a] - trail[a] - m[Trailing(a)] - got[a];
            } else {
                // No offsets: where the container's justification (main) or alignment (cross) puts it.
                const std::uint32_t how = a == ma ? (s.justify == kJustifyCenter ? 1u
                                                     : s.justify == kJustifyEnd  ? 2u
                                                                                 : 0u)
                                                  : (s.alignItems == kAlignCenter ? 1u
                                                     : s.alignItems == kAlignEnd  ? 2u
                                                                                  : 0u);
                const float room = size[a] - padAxis[a] - got[a] - m[Leading(a)] - m[Trailing(a)];
                pos[a] = pad[Leading(a)] + m[Leading(a)] + (how == 1 ? room / 2 : how == 2 ? room : 0);
            }
        }
        c->layout.left = pos[0];
        c->layout.top = pos[1];
        std::copy(m, m + kEdgeCount, c->layout.margin);
    }
}

float s_pointScale = 1.0f;

float Snap(float v) {
    return std::round(v * s_pointScale) / s_pointScale;
}

// Whole pixels (or 1 / scale steps) from the positions in the root: an edge lands where its rounded
// position does.
void Round(FlexNode* n, float absLeft, float absTop, float parentLeft, float parentTop) {
    const float left = absLeft + n->layout.left, top = absTop + n->layout.top;
    const float l = Snap(left), t = Snap(top);
    n->layout.width = Snap(left + n->layout.width) - l;
    n->layout.height = Snap(top + n->layout.height) - t;
    n->layout.left = l - parentLeft;
    n->layout.top = t - parentTop;
    for (FlexNode* c : n->children) Round(c, left, top, l, t);
}

} // namespace

FlexNode* Flex_NodeNew() {
    return new FlexNode;
}

void Flex_NodeFree(FlexNode* node) {
    if (!node) return;
    if (node->parent) Flex_RemoveChild(node->parent, node);
    for (FlexNode* c : node->children) c->parent = nullptr;
    delete node;
}

bool Flex_InsertChild(FlexNode* node, FlexNode* child, std::size_t index) {
    if (!node || !child) return false;
    for (const FlexNode* up = node; up; up = up->parent)
        if (up == child) return false;
    if (child->parent) Flex_RemoveChild(child->parent, child);
    index = std::min(index, node->children.size());
    node->children.insert(node->children.begin() + std::ptrdiff_t(index), child);
    child->parent = node;
    Flex_MarkDirty(node);
    return true;
}

void Flex_RemoveChild(FlexNode* node, FlexNode* child) {
    if (!node || !child) return;
    auto it = std::find(node->children.begin(), node->children.end(), child);
    if (it == node->children.end()) return;
    node->children.erase(it);
    child->parent = nullptr;
    Flex_MarkDirty(node);
}

void Flex_SetMeasureFunc(FlexNode* node, FlexMeasureFunc measure) {
    if (node) node->measure = measure;
}

void Flex_MarkDirty(FlexNode* node) {
    for (; node; node = node->parent) node->dirty = true;
}

void Flex_CalculateLayout(FlexNode* node, float width, float height, std::uint32_t direction) {
    if (!node) return;
    ++s_generation; // styles and measured contents may have changed since the last layout
    s_measuresLeft = kMeasureAllowance + kMeasureAllowancePerNode * CountNodes(node);
    const bool rtl = direction == kFlexRTL;
    node->layout.left = node->layout.top = 0;
    if (node->style.display == kFlexDisplayNone) {
        Hide(node);
        return;
    }
    // The root's own size wins over the size offered; its maximum limits it; else it fills the offer.
    float offer[2] = {width, height};
    int mode[2];
    for (int a = 0; a < 2; ++a) {
        const float styled = Resolve(SizeOf(node->style, a), offer[a]);
        const float max = Resolve(MaxOf(node->style, a), offer[a]);
        if (Defined(styled)) {
            offer[a] = styled;
            mode[a] = kMeasureExactly;
        } else if (Defined(max)) {
            offer[a] = max;
            mode[a] = kMeasureAtMost;
        } else {
            mode[a] = Defined(offer[a]) ? kMeasureExactly : kMeasureUndefined;
        }
    }
    Layout(node, offer[0], mode[0], offer[1], mode[1], width, height, rtl, true);
    for (int e = 0; e < kEdgeCount; ++e) node->layout.margin[e] = ResolveEdge(node->style.margin[e], width);
    // The root keeps its own position (its margins and offsets are its owner's business).
    if (s_pointScale > 0) Round(node, 0, 0, 0, 0);
}

// ---------------------------------------------------------------------------------------------
// Named edges and gutters

namespace {
// The named edges that stand for a physical one, most specific first.
constexpr int kEdgeSources[kEdgeCount][3] = {
    {kEdgeStart, kEdgeHorizontal, kEdgeAll},  // left
    {kEdgeVertical, kEdgeVertical, kEdgeAll}, // top
    {kEdgeEnd, kEdgeHorizontal, kEdgeAll},    // right
    {kEdgeVertical, kEdgeVertical, kEdgeAll}, // bottom
};
bool Named(const FlexLength& l) {
    return l.unit != kFlexUndefined;
}
bool ValidEdge(int edge) {
    return edge >= 0 && edge < kEdgeNameCount;
}
} // namespace

void Flex_SetEdge(FlexNode* node, int kind, int edge, FlexLength value) {
    if (!node || kind < kFlexMargin || kind > kFlexPosition || !ValidEdge(edge)) return;
    if (value.unit != kFlexAuto && std::isnan(value.value)) value = FlexLength{};
    FlexLength* set = node->style.edgeSet[kind];
    set[edge] = value;
    FlexLength* physical = kind == kFlexMargin    ? node->style.margin
                           : kind == kFlexPadding ? node->style.padding
                                                  : node->style.position;
    for (int e = 0; e < kEdgeCount; ++e) {
        FlexLength got = set[e];
        for (int k = 0; k < 3 && !Named(got); ++k) got = set[kEdgeSources[e][k]];
        physical[e] = got;
    }
    Flex_MarkDirty(node);
}

FlexLength Flex_GetEdge(const FlexNode* node, int kind, int edge) {
    if (!node || kind < kFlexMargin || kind > kFlexPosition || !ValidEdge(edge)) return {};
    return node->style.edgeSet[kind][edge];
}

void Flex_SetBorder(FlexNode* node, int edge, float value) {
    if (!node || !ValidEdge(edge)) return;
    float* set = node->style.borderSet;
    set[edge] = value;
    for (int e = 0; e < kEdgeCount; ++e) {
        float got = set[e];
        for (int k = 0; k < 3 && std::isnan(got); ++k) got = set[kEdgeSources[e][k]];
        node->style.border[e] = std::isnan(got) ? 0.0f : got;
    }
    Flex_MarkDirty(node);
}

float Flex_GetBorder(const FlexNode* node, int edge) {
    return node && ValidEdge(edge) ? node->style.borderSet[edge] : NAN;
}

void Flex_SetGap(FlexNode* node, int gutter, float value) {
    if (!node || gutter < kGutterColumn || gutter > kGutterAll) return;
    float* set = node->style.gapSet;
    set[gutter] = value;
    for (int g = 0; g < 2; ++g) {
        const float got = std::isnan(set[g]) ? set[kGutterAll] : set[g];
        node->style.gap[g] = std::isnan(got) ? 0.0f : got;
    }
    Flex_MarkDirty(node);
}

float Flex_GetGap(const FlexNode* node, int gutter) {
    return node && gutter >= kGutterColumn && gutter <= kGutterAll ? node->style.gapSet[gutter] : NAN;
}

void Flex_SetPointScaleFactor(float scale) {
    if (std::isfinite(scale) && scale >= 0) s_pointScale = scale;
}

float Flex_GetPointScaleFactor() {
    return s_pointScale;
}
