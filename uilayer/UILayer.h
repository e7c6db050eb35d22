// UI layers: room layers whose elements are arranged by flex-box layout. Each UI layer is a tree
// of containers (the layer itself, then its flex panels), one flex node each; every container
// holds elements (instances, sprites, sequences, text items) that are shown by ordinary room-layer
// elements once the layer is in a room. Layout turns the node boxes into the positions, scales and
// clip rectangles of those room-layer elements. The list of the game's UI layers, built from the
// data file, carries over from room to room (UILayer_List.cpp).
#pragma once

#include "uilayer/FlexLayout.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CLayer;
class ZDObjectBase;
class UILayerContainer;

// Left, top, right, bottom; elements take x2 - x1 + 1 as a width.
struct UIRect {
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// ---- Flex nodes: ids for scripts, a name, a data struct, and the container that shows the node.
// The table, the contexts and the script measure functions are in FlexNode.cpp.
struct FlexNodeContext {
    std::string name;
    bool named = false;
    ZDObjectBase* data = nullptr; // pinned while the node holds it
    std::int32_t nameHash = 0;    // the variable slot of the name; 0 while unnamed
    std::int32_t id = -1;
    UILayerContainer* container = nullptr;
    // An own copy of the name (null: unnamed) and its slot number.
    void SetName(const char* text);
    // Unpins the old struct, holds and pins the new one (null: none).
    void SetData(ZDObjectBase* object);
};
// A node with the next id (ids are never reused), linked to a container (or none).
FlexNode* FlexNode_Create(UILayerContainer* container);
// Frees a node (with its subtree when recursive) and destroys the container linked to it.
void FlexNode_Delete(FlexNode* node, bool recursive);
int FlexNode_GetId(const FlexNode* node);
FlexNode* FlexNode_FromId(int id);
FlexNodeContext* FlexNode_GetContext(const FlexNode* node);
// The ids handed out so far, and the slots of the table (it grows to max(10, slots * 3 / 2)).
int FlexNode_Count();
int FlexNode_Capacity();
UILayerContainer* FlexNode_GetContainer(const FlexNode* node);
void FlexNode_SetContainer(FlexNode* node, UILayerContainer* container);
void FlexNode_SetName(FlexNode* node, const char* name);
const char* FlexNode_GetName(const FlexNode* node);
// Pre-order search of a subtree for a name (exact, case-sensitive); with no name, for a name hash
// (0 finds the first unnamed node).
FlexNode* FlexNode_FindByName(FlexNode* node, const char* name);
FlexNode* FlexNode_FindByName(FlexNode* node, const char* name, std::int32_t hash);
// True when a script measure function is stored for the node.
bool FlexNode_HasMeasureFunction(const FlexNode* node);
// The measure callback of script measure functions: the function's struct result ("width",
// "height") replaces the proposed size.
FlexSize FlexNode_Measure(FlexNode* node, float width, int widthMode, float height, int heightMode);
// Gives every node of a subtree without a container an empty, unclipped panel.
void FlexNode_EnsurePanels(FlexNode* node);
// The highest element order in the containers of the node's descendants, at least max.
int FlexNode_MaxElementOrder(const FlexNode* node, int max);
// Deletes every node left in the table and forgets the measure functions (the end of a run, and
// tests between their collectors).
void FlexNode_ResetAll();
// The reference scripts hold a node by: type word 0x08000007 over the id.
constexpr std::int64_t kFlexPanelRefBase = std::int64_t(0x08000007) << 32;

// ---- The 16 flex words of a container as the data file stores them: align items, flex
// direction, wrap, align content, row gap, column gap (floats), padding left, right, top, bottom
// (value and unit each), justify content, direction.
struct ContainerFlexProperties {
    std::uint32_t words[16] = {};
};
void ContainerFlexProperties_Apply(const ContainerFlexProperties& values, FlexNode* node);

// Origin anchors of elements.
enum UIOrigin : std::int32_t {
    kOriginTopLeft = 0,
    kOriginTopCentre,
    kOriginTopRight,
    kOriginMiddleLeft,
    kOriginMiddleCentre,
    kOriginMiddleRight,
    kOriginBottomLeft,
    kOriginBottomCentre,
    kOriginBottomRight,
    kOriginCustom,
};
struct ElementFlexProperties {
    bool visible = true;
    std::int32_t anchor = kOriginTopLeft;
    bool stretchWidth = false, stretchHeight = false;
    bool tileHorizontal = false, tileVertical = false;
    bool keepAspect = false;
};

// ---- Elements.
class UILayerElement {
public:
    virtual ~UILayerElement();
    // Makes the room-layer element on a layer of the room in play (once).
    virtual void AddToLayer(CLayer* layer, bool runEvents) = 0;
    // The natural size; available sizes are the largest float when unconstrained.
    virtual FlexSize Measure(FlexNode* node, float availableWidth, float availableHeight) = 0;
    // Places the room-layer element in the container's rectangle.
    virtual void ApplyLayout(const UIRect& rect, const UIRect& clip, bool setClip) = 0;

    std::int32_t order = 0;      // the ordering key given to the room-layer element
    std::int32_t elementId = -1; // the room-layer element, -1 while there is none
    ElementFlexProperties flex;
    std::string name;
    float x = 0, y = 0, xscale = 1, yscale = 1, angle = 0;
    std::uint32_t colour = 0xFFFFFFFF; // blend in the low 24 bits, alpha in the top byte

protected:
    // The room-layer element in the room in play, or null.
    struct CLayerElement* Find() const;
    void SetClip(const UIRect& clip, bool setClip);
};

class UILayerInstance final : public UILayerElement {
public:
    ~UILayerInstance() override;
    void AddToLayer(CLayer* layer, bool runEvents) override;
    FlexSize Measure(FlexNode* node, float availableWidth, float availableHeight) override;
    void ApplyLayout(const UIRect& rect, const UIRect& clip, bool setClip) override;
    std::int32_t object = -1;
    std::int32_t instanceId = -1;                       // negative: a new id when added
    std::int32_t creationCode = -1, preCreateCode = -1; // code table slots, -1 none
    float imageSpeed = 1, imageIndex = 0;
    std::int32_t runtimeId = -1;
    ZDObjectBase* variables = nullptr; // given by flexpanel data; pinned while held
};
class UILayerSpriteGraphic final : public UILayerElement {
public:
    void AddToLayer(CLayer* layer, bool runEvents) override;
    FlexSize Measure(FlexNode* node, float availableWidth, float availableHeight) override;
    void ApplyLayout(const UIRect& rect, const UIRect& clip, bool setClip) override;
    std::int32_t sprite = -1;
    float imageSpeed = 1, imageIndex = 0;
    std::int32_t speedType = 0;
};
class UILayerSequenceGraphic final : public UILayerElement {
public:
    void AddToLayer(CLayer* layer, bool runEvents) override;
    FlexSize Measure(FlexNode* node, float availableWidth, float availableHeight) override;
    void ApplyLayout(const UIRect& rect, const UIRect& clip, bool setClip) override;
    std::int32_t sequence = -1;
    float imageSpeed = 1, headPosition = 0;
    std::int32_t speedType = 0;
};
class UILayerTextItem final : public UILayerElement {
public:
    void AddToLayer(CLayer* layer, bool runEvents) override;
    FlexSize Measure(FlexNode* node, float availableWidth, float availableHeight) override;
    void ApplyLayout(const UIRect& rect, const UIRect& clip, bool setClip) override;
    FlexSize MeasureText(float availableWidth);
    std::int32_t font = -1;
    float originX = 0, originY = 0;
    std::int32_t origin = 0;
    std::string text; // the room-layer element shows this text
    std::uint32_t alignment = 0;
    float charSpacing = 0, lineSpacing = 0, paragraphSpacing = 0;
    float frameWidth = -1, frameHeight = -1;
    bool wrap = false;
    std::int32_t wrapMode = 0;
};

// The point an element's offset is measured from in a rectangle, plus the offset.
void UILayerElement_AnchorPoint(const UIRect& rect, float ox, float oy, const ElementFlexProperties& flex, float* outX,
                                float* outY);

// ---- Containers.
class UILayerContainer {
public:
    virtual ~UILayerContainer();
    virtual bool IsLayer() const = 0;
    // The elements of this container and of every panel below it, onto a room layer.
    void AddToLayer(CLayer* layer, bool runEvents);
    void SetVisible(bool visible);
    // Leaves are measured by their elements; containers with children by the layout.
    void RefreshMeasure();
    void ApplyLayout(const UIRect& origin, const UIRect& clip, bool setClip);
    int MaxElementOrder() const;
    void ShiftElementOrder(int delta);

    std::vector<std::unique_ptr<UILayerElement>> elements;
    FlexNode* node = nullptr;
    bool clipContent = false;
};

class UILayerFlexPanel final : public UILayerContainer {
public:
    bool IsLayer() const override { return false; }
};

class UILayer final : public UILayerContainer {
public:
    bool IsLayer() const override { return true; }
    // Makes the room layer in the room in play (type by draw space) and adds every element to it.
    void AddToRoom(int depth);
    void RemoveFromRoom();
    // Lays the tree out over an area for the drawing passes of one room-layer type.
    void Layout(const UIRect& area, int layerType);

    std::string name;
    std::uint32_t drawSpace = 1; // 1 display (GUI) space, 2 view space
    bool visible = true;
    bool laidOut = false;
    CLayer* roomLayer = nullptr;
    UIRect lastArea;
    int lastType = 0;
    float x = 0, y = 0;
    ContainerFlexProperties props;
};

// The measure callback of leaf containers.
FlexSize UILayer_MeasureContainer(FlexNode* node, float width, int widthMode, float height, int heightMode);

// ---- The game's UI layers (UILayer_List.cpp).
// Appends a layer built by a reader; the list owns it.
void UILayerList_Append(UILayer* layer);
int UILayerList_Count();
UILayer* UILayerList_At(int index);
UILayer* UILayer_FindByName(const char* name);
UILayer* UILayer_FindByLayer(const CLayer* roomLayer);
void UILayer_LayoutAllOfKind(const UIRect& area, int layerType);
void UILayer_Relayout(UILayer* layer);
// Lays a layer out over the area of a pass of a room-layer type: the GUI's visible rectangle for
// display space (4), the view-space area otherwise.
void UILayer_LayoutOverItsArea(UILayer* layer, int layerType);
// The area view-space UI layers are laid out over: the first visible view's camera size, else its
// surface's, else its port's; the room's size without views.
UIRect UILayer_GetViewSpaceRect();
// Builds the UI layers again from the remembered chunk (a restarted game).
void UILayer_RebuildFromChunk();
// The ordering key of the next element read from the chunk (10 at load, +10 per element).
extern std::int32_t g_UILayerElementOrderCounter;
