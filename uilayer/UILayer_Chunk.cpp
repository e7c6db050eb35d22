// The UI layer chunk (UILR): a list of layer nodes, each a tree of panel and element nodes, read
// into UI layers with their flex nodes. Every node, data block and child list must lie inside the
// chunk and every string inside the image; a damaged part is reported ("Chunk UILR: ...") and
// skipped, and the rest of the tree is built. Trees deeper than 64 levels (a node that is its own
// ancestor) are cut there.
#include "uilayer/UILayer_Chunk.h"

#include "Files/Code/CodeTable.h"
#include "Files/Code/Console.h"
#include "Files/Runner/DataFileImage.h"
#include "uilayer/UILayer.h"

#include <cstring>

// Turns the bytes of one chunk into UILayer trees and hands each finished layer to the list, which
// owns it from then on. UILayer_LoadChunk remembers the chunk and image pointers and runs Build.
// Build calls ReadLayer for each layer node, ReadContainer recurses through the panels, and
// ReadElement makes the leaves. The remembered pointers let UILayer_RebuildFromChunk build again
// and let UILayer_ForEachChunkInstance scan the raw bytes without building anything. They are
// borrowed, so the memory must stay valid until UILayer_ForgetChunk. The element order counter is
// shared by the whole read of a layer and starts over after it.
std::int32_t g_UILayerElementOrderCounter = 10;

namespace {

constexpr const char* kTag = "UILR";
// The layer is read at depth 0 and its panels at depth 1, so the deepest panel built is at depth
// 64. Elements of that panel are still read; only panels inside it are dropped. The instance walk
// uses the same limit.
constexpr int kMaxDepth = 64;
// The value in the first word of a node, which decides how the rest of it is read.
enum NodeType : std::uint32_t {
    kNodeLayer = 0,
    kNodePanel = 1,
    kNodeInstance = 3,
    kNodeSequence = 4,
    kNodeSprite = 5,
    kNodeText = 6
};
// Both blocks end with the 16 flex words, 64 bytes: they start at 12 in a layer's data (12 + 64 =
// 76) and at 136 in a panel's (136 + 64 = 200).
constexpr std::uint32_t kLayerDataSize = 12 + 64, kPanelDataSize = 200;
// Each size counts from the node's type word and ends with the seven words that ReadElementFlex
// takes: 60 + 28 = 88, 56 + 28 = 84, 92 + 28 = 120. Adding a field means changing the size as
// well, because it is the only bounds check on the record.
constexpr std::uint32_t kInstanceSize = 88, kGraphicSize = 84, kTextSize = 120;

struct Reader {
    ChunkSpan span;
    const std::uint8_t* chunkStart = nullptr;
    std::uint32_t chunkLength = 0;

    // Copies the bytes, so p + at needs no alignment. Nothing is checked here: the caller must
    // already have had the range confirmed by span.At or span.List.
    std::uint32_t U32(const std::uint8_t* p, std::uint32_t at) const {
        std::uint32_t v;
        std::memcpy(&v, p + at, 4);
        return v;
    }
    std::int32_t I32(const std::uint8_t* p, std::uint32_t at) const { return std::int32_t(U32(p, at)); }
    float F32(const std::uint8_t* p, std::uint32_t at) const {
        float v;
        std::memcpy(&v, p + at, 4);
        return v;
    }
    // A string field: none for offset 0; a text outside the image is reported and read as none.
    const char* Str(const std::uint8_t* p, std::uint32_t at, const char* what) const {
        const std::uint32_t off = U32(p, at);
        if (!off) return nullptr;
        const char* s = span.String(off);
        if (!s) DataFile_ChunkProblem(kTag, "%s text at %u lies outside the file", what, off);
        return s;
    }
    // Eight bytes, the float value first and its unit word after it, so consecutive lengths in a
    // data block lie 8 apart.
    FlexLength Length(const std::uint8_t* p, std::uint32_t at) const { return {F32(p, at), U32(p, at + 4)}; }

    void ReadContainer(UILayerContainer* container, UILayerContainer* parent, std::uint32_t nodeOffset, int depth);
    void ReadElementFlex(const std::uint8_t* p, std::uint32_t at, ElementFlexProperties& flex) const {
        flex.visible = U32(p, at) != 0;
        flex.anchor = I32(p, at + 4);
        flex.stretchWidth = U32(p, at + 8) != 0;
        flex.stretchHeight = U32(p, at + 12) != 0;
        flex.tileHorizontal = U32(p, at + 16) != 0;
        flex.tileVertical = U32(p, at + 20) != 0;
        flex.keepAspect = U32(p, at + 24) != 0;
    }
    // Gives a new element that the caller must own, or null after reporting the damage.
    UILayerElement* ReadElement(std::uint32_t type, std::uint32_t offset);
};

// A length onto a node through its unit: points and percentages; auto only where the style has
// it (sizes and margins); any other unit leaves the style as it is.
void ApplyLength(FlexLength& target, const FlexLength& l, bool autoAllowed) {
    // Value and unit are replaced together or not at all. For example, an auto minimum width is
    // refused and the node keeps the minimum it was created with, while an auto width is taken.
    if (l.unit == kFlexPoint || l.unit == kFlexPercent || (l.unit == kFlexAuto && autoAllowed)) target = l;
}
// The same filter as ApplyLength, but edges are set through the node, picked by kind and side.
void ApplyEdge(FlexNode* node, int kind, int edge, const FlexLength& l, bool autoAllowed) {
    if (l.unit == kFlexPoint || l.unit == kFlexPercent || (l.unit == kFlexAuto && autoAllowed))
        Flex_SetEdge(node, kind, edge, l);
}

UILayerElement* Reader::ReadElement(std::uint32_t type, std::uint32_t offset) {
    // Sequences and sprites share one record layout and therefore one size. The whole record is
    // checked once here, which is what allows the field reads below to go unchecked.
    const std::uint32_t size = type == kNodeInstance ? kInstanceSize : type == kNodeText ? kTextSize : kGraphicSize;
    const std::uint8_t* p = span.At(offset, size);
    if (!p) {
        DataFile_ChunkProblem(kTag, "element node at %u runs past the chunk", offset);
        return nullptr;
    }
    switch (type) {
        case kNodeInstance: {
            auto* e = new UILayerInstance;
            // Positions are stored as whole numbers and converted, while scales and angles are
            // stored as floats. Reading one kind as the other would give nonsense values.
            e->x = float(I32(p, 12));
            e->y = float(I32(p, 16));
            e->object = I32(p, 20);
            e->instanceId = I32(p, 24);
            // Both codes get slots of their own in the code table (-1: a slot holding no code).
            e->creationCode = Code_Add(I32(p, 28), 0);
            e->xscale = F32(p, 32);
            e->yscale = F32(p, 36);
            e->imageSpeed = F32(p, 40);
            // Stored as an integer for instances, unlike the sprite's image index, which is a
            // float.
            e->imageIndex = float(I32(p, 44));
            e->colour = U32(p, 48);
            e->angle = F32(p, 52);
            e->preCreateCode = Code_Add(I32(p, 56), 0);
            ReadElementFlex(p, 60, e->flex);
            return e;
        }
        case kNodeSequence:
        case kNodeSprite: {
            UILayerElement* e;
            // The two kinds differ only in the meaning of two words: offset 16 holds the sequence
            // or the sprite, and offset 48 the head position or the image index.
            if (type == kNodeSequence) {
                auto* s = new UILayerSequenceGraphic;
                s->sequence = I32(p, 16);
                s->imageSpeed = F32(p, 40);
                s->speedType = I32(p, 44);
                s->headPosition = F32(p, 48);
                e = s;
            } else {
                auto* s = new UILayerSpriteGraphic;
                s->sprite = I32(p, 16);
                s->imageSpeed = F32(p, 40);
                s->speedType = I32(p, 44);
                s->imageIndex = F32(p, 48);
                e = s;
            }
            // The name is optional; without one the element keeps its empty name and is still
            // built.
            if (const char* n = Str(p, 12, "element name")) e->name = n;
            e->x = float(I32(p, 20));
            e->y = float(I32(p, 24));
            e->xscale = F32(p, 28);
            e->yscale = F32(p, 32);
            e->colour = U32(p, 36);
            e->angle = F32(p, 52);
            ReadElementFlex(p, 56, e->flex);
            return e;
        }
        // Only text nodes get here, since ReadContainer passes on no other type.
        default: {
            // The text is looked up before the element is allocated, so the early return has
            // nothing to free. An offset outside the image is reported twice, by Str and again
            // here; an offset of 0 only here.
            const char* text = Str(p, 52, "text item");
            if (!text) {
                DataFile_ChunkProblem(kTag, "text node at %u has no text", offset);
                return nullptr;
            }
            auto* e = new UILayerTextItem;
            if (const char* n = Str(p, 12, "element name")) e->name = n;
            e->x = float(I32(p, 16));
            e->y = float(I32(p, 20));
            e->font = I32(p, 24);
            e->xscale = F32(p, 28);
            e->yscale = F32(p, 32);
            e->angle = F32(p, 36);
            e->colour = U32(p, 40);
            e->originX = F32(p, 44);
            e->originY = F32(p, 48);
            e->text = text;
            e->alignment = U32(p, 56);
            e->charSpacing = F32(p, 60);
            e->lineSpacing = F32(p, 64);
            e->paragraphSpacing = F32(p, 68);
            e->frameWidth = F32(p, 72);
            e->frameHeight = F32(p, 76);
            e->wrap = U32(p, 80) != 0;
            // Any nonzero word becomes 1, so the mode is 0 or 1.
            e->wrapMode = U32(p, 84) != 0;
            e->origin = I32(p, 88);
            ReadElementFlex(p, 92, e->flex);
            return e;
        }
    }
}

// Expects d to cover the full panel data block. Sizes and margins may be auto; minimums, maximums
// and positions may not. The words at 0 (name), 84 (clipping) and from 136 (container flex values)
// are handled by ReadContainer.
void ApplyPanel(const Reader& r, const std::uint8_t* d, FlexNode* node) {
    FlexStyle& s = node->style;
    ApplyLength(s.width, r.Length(d, 4), true);
    ApplyLength(s.height, r.Length(d, 12), true);
    ApplyLength(s.minWidth, r.Length(d, 20), false);
    ApplyLength(s.minHeight, r.Length(d, 28), false);
    ApplyLength(s.maxWidth, r.Length(d, 36), false);
    ApplyLength(s.maxHeight, r.Length(d, 44), false);
    ApplyEdge(node, kFlexPosition, kEdgeLeft, r.Length(d, 52), false);
    ApplyEdge(node, kFlexPosition, kEdgeRight, r.Length(d, 60), false);
    ApplyEdge(node, kFlexPosition, kEdgeTop, r.Length(d, 68), false);
    ApplyEdge(node, kFlexPosition, kEdgeBottom, r.Length(d, 76), false);
    s.positionType = r.U32(d, 88);
    s.alignSelf = r.U32(d, 92);
    ApplyEdge(node, kFlexMargin, kEdgeLeft, r.Length(d, 96), true);
    ApplyEdge(node, kFlexMargin, kEdgeRight, r.Length(d, 104), true);
    ApplyEdge(node, kFlexMargin, kEdgeTop, r.Length(d, 112), true);
    ApplyEdge(node, kFlexMargin, kEdgeBottom, r.Length(d, 120), true);
    s.grow = r.F32(d, 128);
    s.shrink = r.F32(d, 132);
}

// Creates the node before anything can fail, so container->node is set on every return path, and
// both callers rely on that to apply styles and names afterwards. A bad child list leaves a
// container without children, not a missing container.
void Reader::ReadContainer(UILayerContainer* container, UILayerContainer* parent, std::uint32_t nodeOffset, int depth) {
    // 1. The node, under its parent's.
    container->node = FlexNode_Create(container);
    // Appends at the end, so flex children keep the order of the chunk. A layer has no parent and
    // stays the root of its tree.
    if (parent && parent->node) Flex_InsertChild(parent->node, container->node, parent->node->children.size());
    // 2. The children, by type.
    std::uint32_t count = 0;
    const std::uint8_t* words = nullptr;
    if (!span.List(nodeOffset + 8, count, words)) {
        DataFile_ChunkProblem(kTag, "child list of the node at %u runs past the chunk", nodeOffset);
        return;
    }
    // Charges the children to a total for the whole chunk. The depth limit alone would not be
    // enough: a panel that lists itself twice would double at each level, giving about 2^64 nodes
    // by level 64.
    if (!span.Take(count, kTag)) return;
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::uint32_t child = U32(words, 4 * k);
        // An offset of 0 is an empty slot and is passed over without a report.
        if (!child) continue;
        // Only the type word is checked here, because the length of the rest depends on the type.
        const std::uint8_t* head = span.At(child, 4);
        if (!head) {
            DataFile_ChunkProblem(kTag, "node at %u lies outside the chunk", child);
            continue;
        }
        const std::uint32_t type = U32(head, 0);
        if (type == kNodePanel) {
            // Tested before anything is allocated, so a cut panel leaves neither a node nor a
            // container behind.
            if (depth >= kMaxDepth) {
                DataFile_ChunkProblem(kTag, "panels nested deeper than %d levels at %u", kMaxDepth, child);
                continue;
            }
            const std::uint8_t* h = span.At(child, 12);
            // The second word of the node header is the offset of the data block, which lies apart
            // from the node itself.
            const std::uint8_t* d = h ? span.At(U32(h, 4), kPanelDataSize) : nullptr;
            if (!d) {
                DataFile_ChunkProblem(kTag, "panel node at %u has no data block inside the chunk", child);
                continue;
            }
            // The panel is owned through its node from here on.
            auto* panel = new UILayerFlexPanel;
            // Must come before the styling below, which needs the node that this call creates. It
            // also reads the whole subtree first, so elements inside the panel get their orders
            // before the siblings that follow it.
            ReadContainer(panel, container, child, depth + 1);
            ContainerFlexProperties props;
            std::memcpy(props.words, d + 136, sizeof props.words);
            ContainerFlexProperties_Apply(props, panel->node);
            if (const char* name = Str(d, 0, "panel name")) FlexNode_SetName(panel->node, name);
            panel->clipContent = U32(d, 84) != 0;
            ApplyPanel(*this, d, panel->node);
        } else if (type == kNodeInstance || type == kNodeSequence || type == kNodeSprite || type == kNodeText) {
            if (UILayerElement* e = ReadElement(type, child)) {
                // Orders follow the reading order across panels: an element, a panel with two
                // elements, then another element get 10, 20, 30 and 40. An element that could not
                // be read uses up no number.
                e->order = g_UILayerElementOrderCounter;
                g_UILayerElementOrderCounter += 10;
                container->elements.emplace_back(e);
            }
        } else {
            // Also reached by a layer node found inside a tree. Only that child is skipped; its
            // siblings are still read.
            g_DebugConsole->Output("Unexpected node type %d in UILR chunk\n", int(type));
        }
    }
}

// Header, data block and name are all checked before the layer is allocated, so a null result
// leaves nothing to clean up.
UILayer* ReadLayer(Reader& r, std::uint32_t offset) {
    const std::uint8_t* h = r.span.At(offset, 12);
    const std::uint8_t* d = h ? r.span.At(r.U32(h, 4), kLayerDataSize) : nullptr;
    if (!d) {
        DataFile_ChunkProblem(kTag, "layer node at %u has no data block inside the chunk", offset);
        return nullptr;
    }
    const char* name = r.Str(d, 0, "layer name");
    if (!name) {
        DataFile_ChunkProblem(kTag, "layer node at %u has no name", offset);
        return nullptr;
    }
    auto* layer = new UILayer;
    // 1.-4. The tree, its flex values, name, draw space and visibility
    r.ReadContainer(layer, nullptr, offset, 0);
    // The layer keeps its own copy of the flex words besides applying them to the node.
    std::memcpy(layer->props.words, d + 12, sizeof layer->props.words);
    ContainerFlexProperties_Apply(layer->props, layer->node);
    layer->name = name;
    layer->drawSpace = r.U32(d, 4);
    layer->visible = r.U32(d, 8) != 0;
    FlexNode_SetName(layer->node, name);
    return layer;
}

// Borrowed pointers to the chunk and its image, neither copied nor freed here.
std::uint8_t* s_chunk = nullptr;
std::uint32_t s_chunkLength = 0;
std::uint8_t* s_image = nullptr;

// Returns true on every path: damage is reported and the damaged part left out, and it does not
// fail the load.
bool Build(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image) {
    Reader r;
    r.span = ChunkSpan(image, chunk, length);
    if (!r.span.image) return true;
    const std::uint64_t begin = r.span.begin;
    std::uint32_t count = 0;
    const std::uint8_t* words = nullptr;
    if (length < 4 || !r.span.List(std::uint32_t(begin), count, words)) {
        DataFile_ChunkProblem(kTag, "the layer list runs past the chunk");
        return true;
    }
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::uint32_t offset = r.U32(words, 4 * k);
        if (!offset) continue;
        const std::uint8_t* head = r.span.At(offset, 4);
        if (!head) {
            DataFile_ChunkProblem(kTag, "layer node at %u lies outside the chunk", offset);
            continue;
        }
        // Only layer nodes count at the top level; other types are skipped without a message.
        if (r.U32(head, 0) != kNodeLayer) continue;
        if (UILayer* layer = ReadLayer(r, offset)) UILayerList_Append(layer);
        // Each following layer numbers its elements from 10 again, even when this one could not be
        // read.
        g_UILayerElementOrderCounter = 10;
    }
    return true;
}

} // namespace

bool UILayer_LoadChunk(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image) {
    // 1. Remembered for a restarted game; 2.-3. the layers.
    s_chunk = chunk;
    s_chunkLength = length;
    s_image = image;
    return Build(chunk, length, image);
}

// Appends new layers to whatever the list holds and does not empty it first. Does nothing when no
// chunk is remembered.
void UILayer_RebuildFromChunk() {
    if (s_chunk) Build(s_chunk, s_chunkLength, s_image);
}

namespace {

// The walk of the debugger's table: bounded as the reader is (lists inside the chunk, panels cut
// at the same depth, at most one child visited per word of the chunk), and silent, since the
// chunk's damage was reported when it was read.
struct InstanceWalk {
    Reader r;
    // Children that may still be visited, shared by the whole walk and not renewed for each layer
    // or panel.
    std::uint64_t budget = 0;
    UILayerChunkInstanceVisitor visit = nullptr;
    void* context = nullptr;

    void Children(std::uint32_t nodeOffset, int depth) {
        std::uint32_t count = 0;
        const std::uint8_t* words = nullptr;
        // A list longer than the remaining budget is skipped whole, not cut short. With 100 left,
        // a list of 101 visits none of its children.
        if (!r.span.List(nodeOffset + 8, count, words) || count > budget) return;
        budget -= count;
        for (std::uint32_t k = 0; k < count; ++k) {
            const std::uint32_t child = r.U32(words, 4 * k);
            const std::uint8_t* head = child ? r.span.At(child, 4) : nullptr;
            if (!head) continue;
            const std::uint32_t type = r.U32(head, 0);
            if (type == kNodePanel && depth < kMaxDepth) {
                Children(child, depth + 1);
            } else if (type == kNodeInstance) {
                // Passes the instance id and the creation code number as stored in the file, not
                // the code table slot that ReadElement gets for it.
                if (const std::uint8_t* p = r.span.At(child, kInstanceSize)) visit(r.I32(p, 24), r.I32(p, 28), context);
            }
        }
    }
};

} // namespace

// Reads the chunk itself rather than the built layers, so it reports what the file lists, whatever
// has happened to the layers since.
void UILayer_ForEachChunkInstance(UILayerChunkInstanceVisitor visit, void* context) {
    if (!s_chunk || !visit) return;
    InstanceWalk walk;
    walk.r.span = ChunkSpan(s_image, s_chunk, s_chunkLength);
    if (!walk.r.span.image) return;
    // One child per four-byte word: a chunk of 400 bytes allows 100 visits in all.
    walk.budget = s_chunkLength / 4;
    walk.visit = visit;
    walk.context = context;
    std::uint32_t count = 0;
    const std::uint8_t* words = nullptr;
    if (!walk.r.span.List(std::uint32_t(walk.r.span.begin), count, words)) return;
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::uint32_t offset = walk.r.U32(words, 4 * k);
        const std::uint8_t* head = offset ? walk.r.span.At(offset, 4) : nullptr;
        if (head && walk.r.U32(head, 0) == kNodeLayer) walk.Children(offset, 0);
    }
}

// After this, rebuilding and walking do nothing until another chunk is loaded. Layers already
// built keep working, since their names, texts and flex words were copied out of the chunk.
void UILayer_ForgetChunk() {
    s_chunk = s_image = nullptr;
    s_chunkLength = 0;
}
