// The UI layer tree: flex nodes with their ids and containers, the containers' walks (adding to a
// room layer, visibility, measuring, placing), the layer's room layer and layout, and the four
// kinds of elements with their natural sizes and placements.
#include "uilayer/UILayer.h"

#include "Files/Code/CodeTable.h"
#include "Files/Code/Console.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object_Class.h"
#include "Files/Physics/Physics_Services.h"
#include "Files/Room/Layer_Draw.h"
#include "Files/Room/Layer_Internal.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Sequence/Sequence_Services.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

// The node table and the node contexts are in FlexNode.cpp.

// ---------------------------------------------------------------------------------------------
// Container flex words

namespace {
float WordFloat(std::uint32_t w) {
    float f;
    std::memcpy(&f, &w, sizeof f);
    return f;
}
// A length as the data stores it: points and percentages apply; auto and the rest do not (padding
// has no auto).
FlexLength PaddingLength(std::uint32_t value, std::uint32_t unit) {
    if (unit == kFlexPoint || unit == kFlexPercent) return {WordFloat(value), unit};
    return {};
}
} // namespace

void ContainerFlexProperties_Apply(const ContainerFlexProperties& values, FlexNode* node) {
    if (!node) return;
    const std::uint32_t* w = values.words;
    FlexStyle& s = node->style;
    s.alignItems = w[0];
    s.flexDirection = w[1];
    s.wrap = w[2];
    s.alignContent = w[3];
    Flex_SetGap(node, kGutterRow, WordFloat(w[4]));
    Flex_SetGap(node, kGutterColumn, WordFloat(w[5]));
    const FlexLength left = PaddingLength(w[6], w[7]), right = PaddingLength(w[8], w[9]);
    const FlexLength top = PaddingLength(w[10], w[11]), bottom = PaddingLength(w[12], w[13]);
    if (left.unit) Flex_SetEdge(node, kFlexPadding, kEdgeLeft, left);
    if (right.unit) Flex_SetEdge(node, kFlexPadding, kEdgeRight, right);
    if (top.unit) Flex_SetEdge(node, kFlexPadding, kEdgeTop, top);
    if (bottom.unit) Flex_SetEdge(node, kFlexPadding, kEdgeBottom, bottom);
    s.justify = w[14];
    s.direction = w[15];
    Flex_MarkDirty(node);
}

// ---------------------------------------------------------------------------------------------
// Containers

UILayerContainer::~UILayerContainer() {
    if (node) FlexNode_SetContainer(node, nullptr);
}

void UILayerContainer::AddToLayer(CLayer* layer, bool runEvents) {
    if (!node) return;
    // 1. Panels below first, depth first; 2. then the own elements.
    for (FlexNode* child : node->children)
        if (UILayerContainer* c = FlexNode_GetContainer(child)) c->AddToLayer(layer, runEvents);
    for (auto& e : elements) e->AddToLayer(layer, runEvents);
    // 3. A hidden node's elements are there, but not shown.
    if (node->style.display == kFlexDisplayNone) SetVisible(false);
}

void UILayerContainer::SetVisible(bool visible) {
    if (!node) return;
    if (node->style.display == kFlexDisplayNone) visible = false;
    for (FlexNode* child : node->children)
        if (UILayerContainer* c = FlexNode_GetContainer(child)) c->SetVisible(visible);
    CRoom* room = Room_InPlay();
    for (auto& e : elements)
        if (CLayerElement* le = e->elementId >= 0 ? Layer_FindElement(room, e->elementId, nullptr) : nullptr)
            le->visible = visible;
}

void UILayerContainer::RefreshMeasure() {
    if (!node) return;
    for (FlexNode* child : node->children)
        if (UILayerContainer* c = FlexNode_GetContainer(child)) c->RefreshMeasure();
    if (!node->children.empty()) {
        Flex_SetMeasureFunc(node, nullptr);
    } else {
        Flex_SetMeasureFunc(node, UILayer_MeasureContainer);
        Flex_MarkDirty(node);
    }
}

void UILayerContainer::ApplyLayout(const UIRect& origin, const UIRect& clip, bool setClip) {
    if (!node) return;
    // 1. The container's own rectangle.
    UIRect own;
    own.x1 = origin.x1 + node->layout.left;
    own.y1 = origin.y1 + node->layout.top;
    own.x2 = own.x1 + node->layout.width - 1;
    own.y2 = own.y1 + node->layout.height - 1;
    // 2. A clipping panel narrows the clip of everything below it.
    UIRect passClip = clip;
    bool passSet = setClip;
    if (clipContent) {
        passClip = {std::max(own.x1, clip.x1), std::max(own.y1, clip.y1), std::min(own.x2, clip.x2),
                    std::min(own.y2, clip.y2)};
        passSet = true;
    }
    // 3.-4. Panels below, then the own elements, in that rectangle.
    for (FlexNode* child : node->children)
        if (UILayerContainer* c = FlexNode_GetContainer(child)) c->ApplyLayout(own, passClip, passSet);
    for (auto& e : elements) e->ApplyLayout(own, passClip, passSet);
}

int UILayerContainer::MaxElementOrder() const {
    int best = 0;
    for (const auto& e : elements) best = std::max(best, e->order);
    return best;
}

void UILayerContainer::ShiftElementOrder(int delta) {
    for (auto& e : elements) e->order += delta;
}

FlexSize UILayer_MeasureContainer(FlexNode* node, float width, int widthMode, float height, int heightMode) {
    // 1. A script's measure function sizes the panel when it has one.
    if (FlexNode_HasMeasureFunction(node)) return FlexNode_Measure(node, width, widthMode, height, heightMode);
    UILayerContainer* c = FlexNode_GetContainer(node);
    // 2. What the elements may take.
    const float aw = widthMode == kMeasureUndefined ? FLT_MAX : width;
    const float ah = heightMode == kMeasureUndefined ? FLT_MAX : height;
    // 3. The largest of the elements' sizes.
    float mw = 0, mh = 0;
    if (c)
        for (auto& e : c->elements) {
            const FlexSize s = e->Measure(node, aw, ah);
            mw = std::max(mw, s.width);
            mh = std::max(mh, s.height);
        }
    // 4. By mode.
    FlexSize out;
    out.width = widthMode == kMeasureExactly ? width : widthMode == kMeasureAtMost ? std::min(width, mw) : mw;
    out.height = heightMode == kMeasureExactly ? height : heightMode == kMeasureAtMost ? std::min(height, mh) : mh;
    return out;
}

// ---------------------------------------------------------------------------------------------
// The layer

void UILayer::AddToRoom(int depth) {
    CRoom* room = Room_InPlay();
    if (!room || roomLayer) return;
    // 1. The room-layer type of the draw space: 1 display space, 2 view space, above that ordinary.
    // A draw space of 0 names no space; it is drawn as display space, where it can be seen.
    const int type = drawSpace == 2 ? kLayerTypeViewSpace : drawSpace > 2 ? kLayerKindOrdinary : kLayerTypeDisplaySpace;
    // 2.-3. The room layer, shown as the UI layer is, with every element.
    roomLayer = Layer_Create(room, depth, name.c_str(), type);
    if (!roomLayer) return;
    roomLayer->visible = visible;
    AddToLayer(roomLayer, false);
}

void UILayer::RemoveFromRoom() {
    if (!roomLayer) return;
    if (CRoom* room = Room_InPlay()) Layer_Destroy(room, roomLayer->id);
    roomLayer = nullptr;
}

void UILayer::Layout(const UIRect& area, int layerType) {
    // 1. Another pass's layers, and hidden ones laid out before, stay as they are.
    if (roomLayer && ((!roomLayer->visible && laidOut) || roomLayer->kind != layerType)) return;
    if (!node) return;
    // 2.-4. Remembered for a later layout; measured and computed.
    lastArea = area;
    lastType = layerType;
    RefreshMeasure();
    Flex_CalculateLayout(node, area.x2 - area.x1, area.y2 - area.y1, props.words[15]);
    // 5. The origin: the area moved by the GUI offsets (when set) and by the layer's own offset.
    UIRect origin = area;
    if (g_GuiSettings.offsetX != 2147483648.0)
        origin.x1 += float(g_GuiSettings.offsetX), origin.x2 += float(g_GuiSettings.offsetX);
    if (g_GuiSettings.offsetY != 2147483648.0)
        origin.y1 += float(g_GuiSettings.offsetY), origin.y2 += float(g_GuiSettings.offsetY);
    origin.x1 += x, origin.x2 += x;
    origin.y1 += y, origin.y2 += y;
    // 6.-7. The boxes onto the elements; laid out from now on.
    ApplyLayout(origin, origin, false);
    laidOut = true;
}

// ---------------------------------------------------------------------------------------------
// Elements

UILayerElement::~UILayerElement() {
    // The room-layer element goes with it (an instance is destroyed).
    if (elementId >= 0) Layer_RemoveElementById(Room_InPlay(), elementId, false, true, true);
}

CLayerElement* UILayerElement::Find() const {
    return elementId >= 0 ? Layer_FindElement(Room_InPlay(), elementId, nullptr) : nullptr;
}

void UILayerElement::SetClip(const UIRect& clip, bool setClip) {
    if (!setClip) return;
    CLayerElement* e = Find();
    if (!e) return;
    if (!e->uiLayout) e->uiLayout = static_cast<float*>(QF_ALLOC(4 * sizeof(float)));
    if (!e->uiLayout) return; // refused (reported): the element keeps no clip
    e->uiLayout[0] = clip.x1, e->uiLayout[1] = clip.y1, e->uiLayout[2] = clip.x2, e->uiLayout[3] = clip.y2;
}

void UILayerElement_AnchorPoint(const UIRect& r, float ox, float oy, const ElementFlexProperties& flex, float* outX,
                                float* outY) {
    float bx = 0, by = 0;
    const int a = flex.anchor;
    if (a >= 0 && a <= 8) {
        const int col = a % 3, row = a / 3;
        bx = col == 0 ? r.x1 : col == 1 ? (r.x2 - r.x1 + 1) * 0.5f + r.x1 : r.x2;
        by = row == 0 ? r.y1 : row == 1 ? (r.y2 - r.y1 + 1) * 0.5f + r.y1 : r.y2;
    }
    *outX = bx + ox;
    *outY = by + oy;
}

namespace {

// A sprite's size scaled and turned by an angle: the box of its turned rectangle.
FlexSize TurnedSpriteSize(const CSprite* s, float sx, float sy, float angle) {
    const float w = float(s->width) * sx, h = float(s->height) * sy;
    if (angle == 0) return {w, h};
    const float ox = float(s->originX) * sx, oy = float(s->originY) * sy;
    const float r = -angle * 3.14159265f / 180.0f, c = std::cos(r), sn = std::sin(r);
    float x1 = FLT_MAX, y1 = FLT_MAX, x2 = -FLT_MAX, y2 = -FLT_MAX;
    const float corners[4][2] = {{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}};
    for (const auto& p : corners) {
        const float dx = p[0] - ox, dy = p[1] - oy;
        const float px = ox + dx * c - dy * sn, py = oy + dx * sn + dy * c;
        x1 = std::min(x1, px), y1 = std::min(y1, py), x2 = std::max(x2, px), y2 = std::max(y2, py);
    }
    return {x2 - x1 + 1, y2 - y1 + 1};
}

FlexSize KeepAspectSize(FlexNode* node, float aw, float ah, const ElementFlexProperties& flex, FlexSize m) {
    // 1. Unchanged unless kept to its aspect while stretched.
    if (!flex.keepAspect || !(flex.stretchWidth || flex.stretchHeight) || m.height == 0) return m;
    // 2. An auto size takes the measured one.
    const bool autoW = node->style.width.unit == kFlexAuto, autoH = node->style.height.unit == kFlexAuto;
    if (autoW) aw = m.width;
    if (autoH) ah = m.height;
    const float r = m.width / m.height;
    // 3.-5. The other size from the aspect.
    if (autoW && !autoH) return {std::fabs(r * ah), std::fabs(aw / r)};
    if (autoW && autoH)
        return r > aw / ah ? FlexSize{m.width, std::fabs(aw / r)} : FlexSize{std::fabs(r * ah), m.height};
    return {m.width, std::fabs(aw / r)};
}

std::uint32_t BlendOf(std::uint32_t colour) {
    return colour & 0xFFFFFF;
}
float AlphaOf(std::uint32_t colour) {
    return float(colour >> 24) / 255.0f;
}

// The stretch rule of sprites and sequences: target size from the rectangle (kept to the natural
// aspect when asked), as scales of the natural size.
void StretchScales(const ElementFlexProperties& flex, float W, float H, float nw, float nh, float naturalW,
                   float naturalH, float* sx, float* sy) {
    const float r = nh != 0 ? nw / nh : 1;
    float tw = flex.stretchWidth ? W : nw, th = flex.stretchHeight ? H : nh;
    if (flex.keepAspect) {
        if (flex.stretchHeight) {
            if (!flex.stretchWidth || tw > th * r)
                tw = th * r;
            else
                th = tw / r;
        } else if (flex.stretchWidth) {
            th = tw / r;
        }
    }
    if (naturalW != 0) *sx = tw / naturalW;
    if (naturalH != 0) *sy = th / naturalH;
}

} // namespace

// ---- Instances

UILayerInstance::~UILayerInstance() {
    if (variables) GC_UnpinObject(variables);
}

void UILayerInstance::AddToLayer(CLayer* layer, bool runEvents) {
    CRoom* room = Room_InPlay();
    if (elementId != -1 || !room || !layer) return;
    // 2.-4. The instance with its id and settings.
    const int id = instanceId >= 0 ? instanceId : ++g_InstanceLastId;
    auto* i = new CInstance(x, y, id, object);
    i->m_pCreationCode = Code_Get(creationCode);
    i->m_pPreCreateCode = Code_Get(preCreateCode);
    i->SetImageXScale(xscale);
    i->SetImageYScale(yscale);
    i->image_speed = imageSpeed;
    i->image_index = imageIndex;
    i->image_blend = BlendOf(colour);
    i->image_alpha = AlphaOf(colour);
    i->SetImageAngle(angle);
    i->UpdateScaleFlags();
    // 5. Its physics body, as a new instance of its object gets one; 6. stretched instances stand
    // upright.
    Physics_CreateInstanceShapes(i, room);
    if (flex.stretchWidth || flex.stretchHeight) i->SetImageAngle(0);
    // 7.-8. Its element on the layer, and the instance in the room.
    Layer_AddInstanceElement(room, layer, i, order);
    if (CLayerElement** mapped = room->layers.instanceElements->Find(id)) {
        elementId = (*mapped)->id;
        (*mapped)->uiElement = this;
    }
    runtimeId = id;
    room->AddInstance(i);
    // 9. Events only when asked (never for the layers a room start adds).
    // The variables given with the element land after the pre-create event, so that they
    // override the object's defaults and are there for the create event.
    if (runEvents) Event_Perform(i, i, EVENT_PRECREATE, 0);
    if (variables) i->CopyMembersFrom(variables, true);
    if (runEvents) {
        i->m_instanceFlags |= kInstanceCreated;
        Event_Perform(i, i, EVENT_CREATE, 0);
    }
    // 10. Hidden with a hidden layer.
    if (!layer->visible) i->Deactivate();
}

FlexSize UILayerInstance::Measure(FlexNode* node, float aw, float ah) {
    CInstance* i = runtimeId >= 0 ? Instance_FindById(runtimeId) : nullptr;
    const CSprite* s = i ? Sprite_Data(i->sprite_index) : nullptr;
    FlexSize m;
    if (s) m = TurnedSpriteSize(s, std::fabs(xscale), std::fabs(yscale), angle);
    return KeepAspectSize(node, aw, ah, flex, m);
}

void UILayerInstance::ApplyLayout(const UIRect& rect, const UIRect& clip, bool setClip) {
    CRoom* room = Room_InPlay();
    if (!room) return;
    // 1. Found again through the instance when the element id went stale.
    CLayerElement* e = Find();
    if (!e && runtimeId >= 0)
        if (CLayerElement** mapped = room->layers.instanceElements->Find(runtimeId)) {
            e = *mapped;
            elementId = e->id;
            e->uiElement = this;
        }
    if (!e || e->kind != kLayerElementInstance) return;
    CInstance* i = static_cast<CLayerInstanceElement*>(e)->instance;
    if (!i) return;
    // 2.-5. Its size in the rectangle, stretched as asked.
    float px = x, py = y;
    const CSprite* s = Sprite_Data(i->sprite_index);
    const FlexSize n = s ? TurnedSpriteSize(s, 1, 1, angle) : FlexSize{};
    float W = rect.x2 - rect.x1 + 1, H = rect.y2 - rect.y1 + 1;
    if (s && n.width > 0 && n.height > 0) {
        if (flex.stretchWidth) {
            if (flex.stretchHeight) {
                if (flex.keepAspect) {
                    const float r = n.width / n.height;
                    if (W > H * r)
                        W = H * r;
                    else
                        H = W / r;
                }
                i->SetImageXScale(W / n.width);
                i->SetImageYScale(H / n.height);
                if (flex.keepAspect) {
                    px -= (W - (rect.x2 - rect.x1 + 1)) * 0.5f;
                    py -= (H - (rect.y2 - rect.y1 + 1)) * 0.5f;
                }
            } else {
                i->SetImageXScale(W / n.width);
                if (flex.keepAspect) {
                    i->SetImageYScale(i->image_xscale);
                    py -= (n.height * i->image_yscale - H) * 0.5f;
                }
            }
        } else if (flex.stretchHeight) {
            i->SetImageYScale(H / n.height);
            if (flex.keepAspect) {
                i->SetImageXScale(i->image_yscale);
                px -= (n.width * i->image_xscale - W) * 0.5f;
            }
        }
    }
    // 6. Placed at its anchor.
    float ax, ay;
    UILayerElement_AnchorPoint(rect, px, py, flex, &ax, &ay);
    i->SetPosition(ax, ay);
    SetClip(clip, setClip);
}

// ---- Sprites

void UILayerSpriteGraphic::AddToLayer(CLayer* layer, bool) {
    CRoom* room = Room_InPlay();
    if (elementId != -1 || !room || !layer) return;
    auto* e = static_cast<CLayerSpriteElement*>(LayerElement_Take(kLayerElementSprite));
    e->sprite = sprite;
    e->imageIndex = e->framePosition = imageIndex;
    e->imageSpeed = imageSpeed;
    e->speedType = speedType;
    e->xscale = xscale;
    e->yscale = yscale;
    e->angle = flex.stretchWidth || flex.stretchHeight ? 0 : angle;
    e->blend = BlendOf(colour);
    e->alpha = AlphaOf(colour);
    e->x = x;
    e->y = y;
    e->name = name.empty() ? nullptr : name.c_str();
    e->tileAcross = flex.tileHorizontal;
    e->tileDown = flex.tileVertical;
    e->sortKey = order;
    e->uiElement = this;
    elementId = Layer_AddElement(room, layer, e, true);
    if (elementId == -1) g_DebugConsole->Output("Attempting to add a sprite element with an index of -1\n");
}

FlexSize UILayerSpriteGraphic::Measure(FlexNode* node, float aw, float ah) {
    const CSprite* s = Sprite_Data(sprite);
    FlexSize m;
    if (s) m = TurnedSpriteSize(s, std::fabs(xscale), std::fabs(yscale), angle);
    return KeepAspectSize(node, aw, ah, flex, m);
}

void UILayerSpriteGraphic::ApplyLayout(const UIRect& rect, const UIRect& clip, bool setClip) {
    CLayerElement* found = Find();
    if (!found || found->kind != kLayerElementSprite) return;
    auto* e = static_cast<CLayerSpriteElement*>(found);
    const float W = rect.x2 - rect.x1 + 1, H = rect.y2 - rect.y1 + 1;
    UILayerElement_AnchorPoint(rect, x, y, flex, &e->x, &e->y);
    const CSprite* s = Sprite_Data(sprite);
    if (s && (flex.stretchWidth || flex.stretchHeight))
        StretchScales(flex, W, H, float(s->width) * xscale, float(s->height) * yscale, float(s->width),
                      float(s->height), &e->xscale, &e->yscale);
    e->tileLeft = rect.x1, e->tileTop = rect.y1, e->tileWidth = W, e->tileHeight = H;
    // Tiled sprites are held to their own rectangle on the tiled axes.
    const bool tiled = flex.tileHorizontal || flex.tileVertical;
    if (!setClip && !tiled) return;
    UIRect c = clip;
    if (setClip) {
        if (flex.tileHorizontal) c.x1 = std::max(rect.x1, clip.x1), c.x2 = std::min(rect.x2, clip.x2);
        if (flex.tileVertical) c.y1 = std::max(rect.y1, clip.y1), c.y2 = std::min(rect.y2, clip.y2);
    } else {
        if (flex.tileHorizontal) c.x1 = rect.x1, c.x2 = rect.x2;
        if (flex.tileVertical) c.y1 = rect.y1, c.y2 = rect.y2;
    }
    SetClip(c, true);
}

// ---- Sequences

void UILayerSequenceGraphic::AddToLayer(CLayer* layer, bool) {
    CRoom* room = Room_InPlay();
    if (elementId != -1 || !room || !layer) return;
    auto* e = static_cast<CLayerSequenceElement*>(LayerElement_Take(kLayerElementSequence));
    e->sequence = sequence;
    e->headPosition = headPosition;
    e->speedType = speedType;
    e->xscale = xscale;
    e->yscale = yscale;
    e->angle = flex.stretchWidth || flex.stretchHeight ? 0 : angle;
    e->blend = BlendOf(colour);
    e->alpha = AlphaOf(colour);
    e->x = x;
    e->y = y;
    e->speedScale = imageSpeed;
    e->name = name.empty() ? nullptr : name.c_str();
    e->sortKey = order;
    e->uiElement = this;
    elementId = Layer_AddElement(room, layer, e, true);
}

FlexSize UILayerSequenceGraphic::Measure(FlexNode* node, float aw, float ah) {
    const CSequence* s = Sequence_Get(sequence);
    return KeepAspectSize(node, aw, ah, flex, s ? FlexSize{s->width, s->height} : FlexSize{});
}

void UILayerSequenceGraphic::ApplyLayout(const UIRect& rect, const UIRect& clip, bool setClip) {
    CLayerElement* found = Find();
    if (!found || found->kind != kLayerElementSequence) return;
    auto* e = static_cast<CLayerSequenceElement*>(found);
    UILayerElement_AnchorPoint(rect, x, y, flex, &e->x, &e->y);
    const CSequence* s = Sequence_Get(sequence);
    if (s && (flex.stretchWidth || flex.stretchHeight))
        StretchScales(flex, rect.x2 - rect.x1 + 1, rect.y2 - rect.y1 + 1, s->width, s->height, s->width, s->height,
                      &e->xscale, &e->yscale);
    SetClip(clip, setClip);
}

// ---- Text items

void UILayerTextItem::AddToLayer(CLayer* layer, bool) {
    CRoom* room = Room_InPlay();
    if (elementId != -1 || !room || !layer) return;
    auto* e = static_cast<CLayerTextElement*>(LayerElement_Take(kLayerElementText));
    e->x = x;
    e->y = y;
    e->font = font;
    e->xscale = xscale;
    e->yscale = yscale;
    e->angle = angle; // text keeps its angle even when stretched
    e->blend = BlendOf(colour);
    e->alpha = AlphaOf(colour);
    e->xorigin = originX;
    e->yorigin = originY;
    e->origin = origin;
    e->text = MemoryManager_StrDup(text.c_str());
    e->ownsText = e->text != nullptr;
    e->alignment = alignment;
    e->charSpacing = charSpacing;
    e->lineSpacing = lineSpacing;
    e->paragraphSpacing = paragraphSpacing;
    e->frameWidth = frameWidth;
    e->frameHeight = frameHeight;
    e->wrap = wrap;
    e->wrapMode = wrapMode;
    e->name = name.empty() ? nullptr : name.c_str();
    e->sortKey = order;
    e->uiElement = this;
    elementId = Layer_AddElement(room, layer, e, true);
}

FlexSize UILayerTextItem::MeasureText(float aw) {
    CLayerElement* found = Find();
    if (!found || found->kind != kLayerElementText) return {};
    auto* e = static_cast<CLayerTextElement*>(found);
    float w = 0, h = 0;
    if (wrap) {
        const float wrapWidth = flex.stretchWidth ? (xscale != 0 ? aw / xscale : aw) : frameWidth;
        Text_MeasureExt(e->text, e->font, int(std::min(wrapWidth, 2147483520.0f)), true, e->wrapMode, e->charSpacing,
                        e->lineSpacing, e->paragraphSpacing, &w, &h);
    } else {
        Text_MeasureWithFont(e->text, e->font, e->charSpacing, e->lineSpacing, e->paragraphSpacing, &w, &h);
    }
    return {w * xscale, h * yscale};
}

FlexSize UILayerTextItem::Measure(FlexNode* node, float aw, float ah) {
    const FlexSize m = MeasureText(aw);
    return wrap ? m : KeepAspectSize(node, aw, ah, flex, m);
}

void UILayerTextItem::ApplyLayout(const UIRect& rect, const UIRect& clip, bool setClip) {
    CLayerElement* found = Find();
    if (!found || found->kind != kLayerElementText) return;
    auto* e = static_cast<CLayerTextElement*>(found);
    const float W = rect.x2 - rect.x1 + 1, H = rect.y2 - rect.y1 + 1;
    // 1.-3. Scales: its own, or stretched (wrapped text is never scaled).
    const FlexSize m = MeasureText(W);
    if (wrap || !(flex.stretchWidth || flex.stretchHeight) || m.width == 0 || m.height == 0) {
        e->xscale = xscale;
        e->yscale = yscale;
    } else {
        const float r = m.width / m.height;
        float tw = flex.stretchWidth ? W : m.width, th = flex.stretchHeight ? H : m.height;
        if (flex.keepAspect) {
            if (flex.stretchHeight) {
                if (!flex.stretchWidth || tw > th * r)
                    tw = th * r;
                else
                    th = tw / r;
            } else {
                th = tw / r;
            }
        }
        if (flex.stretchWidth || flex.keepAspect) e->xscale = tw * xscale / m.width;
        if (flex.stretchHeight || flex.keepAspect) e->yscale = th * yscale / m.height;
    }
    // 4.-5. The anchor point, and the frame the stretch gives.
    UILayerElement_AnchorPoint(rect, x, y, flex, &e->x, &e->y);
    e->frameWidth = flex.stretchWidth && e->xscale != 0 ? W / e->xscale : frameWidth;
    e->frameHeight = flex.stretchHeight && e->yscale != 0 ? H / e->yscale : frameHeight;
    SetClip(clip, setClip);
}
