// Room layers and their elements: the records, the per-kind pools, the two list orders that
// drawing and lookup rely on (layers by kind and depth, elements by kind within a layer), the
// run-wide layer and element ids, reading layers from room data, copying a room definition's
// layers into the room in play, and keeping instances on the layer of their depth.
// Where each job lives: Layer_Pools.cpp (pools, record defaults, ids), Layer_Lists.cpp (lists,
// lookups, depth moves, removal, the pending list), Layer_Instances.cpp (instance elements, the
// run-time side at room start and end), Layer_Copy.cpp (definition to room in play),
// Layer_RoomChunk.cpp (the room-chunk reader; its record layouts are in Layer_Records.h, shared
// with the data file builder), Layer_Deserialize.cpp (saved games).
#pragma once

#include "Files/Code/HashMap.h"
#include "Files/Code/RValue.h"

#include <cstdint>
#include <unordered_set>
#include <vector>

class CInstance;
class CRoom;
class CLayer;
class Layer_GCProxy;
class IBuffer;
struct ChunkSpan;

// Element kinds.
enum : std::uint32_t {
    kLayerElementBackground = 1,
    kLayerElementInstance = 2,
    kLayerElementOldTilemap = 3,
    kLayerElementSprite = 4,
    kLayerElementTilemap = 5,
    kLayerElementParticle = 6,
    kLayerElementTile = 7,
    kLayerElementSequence = 8,
    kLayerElementText = 9,
};
// Set in an element's kind while it waits for its deferred destruction.
constexpr std::uint32_t kLayerElementPendingDestroy = 0x10000;

// Layer kinds: 1 ordinary (room space); 2 and 4 the screen-space kinds of UI layers.
constexpr int kLayerKindOrdinary = 1;

struct CLayerElement {
    std::uint32_t kind = 0;
    std::int32_t id = -1;
    bool visible = true; // drawn only when set
    bool runtimeCreated = false;
    std::int32_t sortKey = 0;
    const char* name = nullptr;
    CLayer* layer = nullptr;
    void* uiElement = nullptr;
    float* uiLayout =
        nullptr; // the clip rectangle (left, top, right, bottom), allocated on first layout; null: unclipped
    CLayerElement* next = nullptr;
    CLayerElement* prev = nullptr;
};

struct BackgroundData {
    bool visible = true;
    bool foreground = false;
    std::int32_t sprite = -1;
    bool htiled = false;
    bool vtiled = false;
    float xscale = 1, yscale = 1;
    bool stretch = false;
    std::uint32_t blend = 0xFFFFFF;
    float alpha = 1;
    float imageIndex = 0;
    float imageSpeed = 0;
    std::int32_t speedType = 0; // 1: frames per game frame, otherwise per second
};

struct CLayerBackgroundElement : CLayerElement {
    BackgroundData* data = nullptr;
};
struct CLayerInstanceElement : CLayerElement {
    std::int32_t instanceId = -1;
    CInstance* instance = nullptr;
};
struct CLayerOldTilemapElement : CLayerElement {
    void* tiles = nullptr; // only ever copied from a definition; no room-data reader makes one
    std::int32_t tileCount = 0;
};
struct CLayerSpriteElement : CLayerElement {
    std::int32_t sprite = -1;
    float framePosition = 0;
    float frameRateFactor = 1;
    float imageIndex = 0;
    float imageSpeed = 1;
    std::int32_t speedType = 0;
    float xscale = 1, yscale = 1;
    float angle = 0;
    std::uint32_t blend = 0xFFFFFFFF;
    float alpha = 1;
    float x = 0, y = 0;
    bool tileAcross = false, tileDown = false;
    float tileLeft = 0, tileTop = 0, tileWidth = 0, tileHeight = 0; // the tiling area
};
struct CLayerTilemapElement : CLayerElement {
    std::int32_t tileset = -1;
    float x = 0, y = 0;
    std::int32_t width = 0, height = 0; // in cells
    // The animation's frame position, advanced by the room's begin step.
    float frame = 0;
    std::uint32_t* tiles = nullptr;            // owned storage of width x height words (room in play)
    const std::uint8_t* packedTiles = nullptr; // compressed words in the data file (definitions)
    std::uint32_t packedLength = 0xFFFFFFFF;   // bytes of the chunk from packedTiles on (all ones: not known)
    std::uint32_t mask = 0x7FFFFFFF;
    std::int32_t collisionMaskSprite = -1; // -1: the tileset's sprite gives the tiles' shapes
};

// The tile word: the tile index in the low bits, then the mirror, flip and rotate bits.
constexpr std::uint32_t kTileIndexMask = 0x0007FFFF;
constexpr std::uint32_t kTileKeptBits = 0xFFF80000;
constexpr std::uint32_t kTileMirror = 0x10000000;
constexpr std::uint32_t kTileFlip = 0x20000000;
constexpr std::uint32_t kTileRotate = 0x40000000;
// The run-wide tile mask, applied with each tilemap's own mask to the index of every tile read.
extern std::uint32_t g_TilemapGlobalMask;
struct CLayerParticleElement : CLayerElement {
    std::int32_t systemInstance = -1;
    std::int32_t systemAsset = -1;
    float xscale = 1, yscale = 1;
    float angle = 0;
    std::uint32_t blend = 0xFFFFFF;
    float alpha = 1;
    float x = 0, y = 0;
};
struct CLayerTileElement : CLayerElement {
    bool visible = false;
    std::int32_t sprite = -1;
    float x = 0, y = 0;
    std::int32_t width = 0, height = 0;
    float xscale = 1, yscale = 1;
    float frame = 0;
    std::uint32_t blend = 0xFFFFFFFF;
    float alpha = 1;
    std::int32_t sourceLeft = 0, sourceTop = 0;
};
struct CLayerSequenceElement : CLayerElement {
    std::int32_t sequence = -1;
    std::int32_t sequenceInstance = -1;
    float speedScale = 1;
    std::int32_t speedType = 0;
    float xscale = 1, yscale = 1;
    float angle = 0;
    std::uint32_t blend = 0xFFFFFFFF;
    float alpha = 1;
    float x = 0, y = 0;
    float headPosition = 0;
    std::uint32_t words[2] = {0, 0};
    // Set by the scripts' setters (bit 48: the head position), so that the next update evaluates
    // a paused or finished instance; cleared by every update that runs.
    std::uint64_t changeMask = 0;
};
struct CLayerTextElement : CLayerElement {
    float x = 0, y = 0;
    std::int32_t font = -1;
    float xscale = 1, yscale = 1;
    float angle = 0;
    std::uint32_t blend = 0xFFFFFF;
    float alpha = 1;
    float xorigin = 0, yorigin = 0;
    std::int32_t origin = 0;
    const char* text = nullptr;
    bool ownsText = false; // text made by a built-in; otherwise it lies in the data file or a UI layer
    std::uint32_t alignment = 0;
    float charSpacing = 0, lineSpacing = 0, paragraphSpacing = 0;
    float frameWidth = -1, frameHeight = -1;
    bool wrap = false;
    std::int32_t wrapMode = 0;
};

struct LayerEffectParam {
    char* name = nullptr;
    std::uint32_t valueKind = 0; // 1 floats, 3 bytes, 4 texts
    std::int32_t count = 0;
    void* values = nullptr; // float[count], or char*[count] for texts
};
struct LayerEffectInfo {
    char* type = nullptr;
    std::int32_t paramCount = 0;
    LayerEffectParam* params = nullptr;
    std::uint8_t ordinary = 1; // 1 for an ordinary layer's effect, 0 for an effect layer
};

// The elements of one layer that one pass visits, in the layer's order, kept between frames: `stamp`
// is Layer_WalkStamp() when they were taken (Layer_Walks.cpp).
struct LayerWalkCache {
    std::int32_t key = 0;
    std::uint64_t stamp = 0;
    std::vector<CLayerElement*> elements;
};

// Bumped by every change of a layer's element list (a link, an unlink, a splice, an element
// marked for removal, an instance element given or losing its instance) and of the room's layer
// list: a kept walk of a layer's elements is only read while it stays.
extern std::uint64_t g_LayerElementGeneration;
inline void Layer_NoteElementsChanged() {
    ++g_LayerElementGeneration;
}

class CLayer {
public:
    std::int32_t id = -1;
    std::int32_t depth = 0;
    float xoffset = 0, yoffset = 0;
    float hspeed = 0, vspeed = 0;
    bool visible = true;
    bool beingDestroyed = false;
    bool dynamic = false;
    std::int32_t kind = kLayerKindOrdinary;
    const char* name = nullptr; // owned copy, or a pointer into the data file image
    bool ownsName = false;
    RValue beginScript;
    RValue endScript;
    bool effectDrawn = true;
    bool effectEnabled = true;
    RValue effectStruct;
    LayerEffectInfo* effectInfo = nullptr;
    std::int32_t shader = -1;
    std::int32_t effectParticleSystem = -1; // the layer's own system of the ready-made effects
    CLayerElement* first = nullptr;
    CLayerElement* last = nullptr;
    std::int32_t count = 0;
    std::int32_t listMode = 1;
    // Set when an element other than an instance element joins the list, cleared when the list
    // empties: without one the begin step has nothing to animate here and skips the list.
    bool holdsOtherElements = false;
    CLayer* next = nullptr;
    CLayer* prev = nullptr;
    Layer_GCProxy* gcProxy = nullptr;
    // The passes' kept walks of this layer, one per pass (Layer_Walks.cpp); left alone by Reset:
    // a record taken again from the pool reuses their storage, and its stamps no longer match.
    std::vector<LayerWalkCache> walks;

    CLayer() { Reset(); }
    // Puts back every default (does not free what the layer owns: see CLayer_Free).
    void Reset();
    // The begin and end scripts: checked as script references, stored with the collector's rules,
    // and the layer script host made when the script is set (Layer_Proxy.cpp).
    void SetBeginScript(const RValue& value);
    void SetEndScript(const RValue& value);
    bool HasBeginScript() const;
    bool HasEndScript() const;
};

using LayerIdMap = RobinHoodMap<std::int32_t, CLayer*, IntKeyTraits>;
using ElementIdMap = RobinHoodMap<std::int32_t, CLayerElement*, IntKeyTraits>;

// The layer half of a room: its list, the three id maps and the element cache.
struct RoomLayers {
    CLayer* first = nullptr;
    CLayer* last = nullptr;
    std::int32_t count = 0;
    LayerIdMap* layerIds = nullptr;
    ElementIdMap* elementIds = nullptr;
    ElementIdMap* instanceElements = nullptr;
    CLayerElement* lastElement = nullptr; // one-entry cache of Layer_FindElement

    RoomLayers();
    ~RoomLayers();
    RoomLayers(const RoomLayers&) = delete;
    RoomLayers& operator=(const RoomLayers&) = delete;
    void ResetMaps(); // empty maps of 8 slots
};

// ---- The room the layer built-ins act on: the room in play with the index -1, else a kept
// persistent room of that index, else the room definition, else the room in play.
extern std::int32_t g_LayerTargetRoom;
CRoom* Layer_GetTargetRoom();
// A layer argument: a string names a layer (first match without regard to case), anything else is
// a layer id or layer ref. Null when the room has no such layer.
CLayer* Layer_FromArg(CRoom* room, RValue* args, int index);
// A tilemap element of the room by id (kind exactly 5: one queued for destruction is not found).
CLayerTilemapElement* Tilemap_Find(CRoom* room, int elementId);
// Gives a tilemap whose words still lie packed in the data file its own decoded storage.
void Tilemap_OwnStorage(CLayerTilemapElement* tilemap);
// New size in cells (at least 1 by 1), keeping the overlapping top-left block of cells.
void Tilemap_Resize(CLayerTilemapElement* tilemap, int width, int height);

// ---- Pools and ids.
void Layer_InitPools();
CLayer* Layer_TakeFromPool();
void Layer_ReturnToPool(CLayer* layer);
CLayerElement* LayerElement_Take(std::uint32_t kind); // null for a kind outside 1..9
void LayerElement_Return(CLayerElement* element);     // resets and returns it to its pool
std::int32_t Layer_NextId();
std::int32_t LayerElement_NextId();
void Layer_NoteRoomDataId(std::int32_t id);
void Layer_ResetIds(); // both layer counters and the element counter back to 0 (data reload, tests)
int Layer_PoolFreeCount(std::uint32_t kind); // free records in a kind's pool (0 = layers)

// ---- Lists of a room.
void Layer_InsertByDepth(CRoom* room, CLayer* layer);
void LayerList_Append(CRoom* room, CLayer* layer);
void LayerList_Unlink(CRoom* room, CLayer* layer);
void ElementList_Unlink(CLayer* layer, CLayerElement* element);
void Layer_InsertElement(CRoom* room, CLayer* layer, CLayerElement* element, bool append);
// Links the element at the end of the layer's element list and counts it (no ordering rules).
void Layer_AppendElementToList(CLayer* layer, CLayerElement* element);
CLayer* Layer_Create(CRoom* room, int depth, const char* name, int kind);
CLayer* Layer_CreateAtDepth(CRoom* room, int depth);
CLayer* Layer_FindById(CRoom* room, int layerId);
CLayer* Layer_FindByName(CRoom* room, const char* name);
CLayer* Layer_FindAtDepth(CRoom* room, int depth, bool onlyDynamic);
CLayerElement* Layer_FindElement(CRoom* room, int elementId, CLayer** outLayer);
std::int32_t Layer_AddElement(CRoom* room, CLayer* layer, CLayerElement* element, bool createRuntime);
// A particle system's element on the first layer of that depth (a dynamic one when it may make a
// layer, which it does when none is found); -1 when there is none and it may not make one.
std::int32_t Layer_AddParticleElement(CRoom* room, int depth, CLayerElement* element, bool createRuntime,
                                      bool createLayer);

// ---- Instances on layers.
void Layer_AddInstance(CRoom* room, CInstance* instance);
void Layer_AddInstanceElement(CRoom* room, CLayer* layer, CInstance* instance, int sortKey);
void Layer_RemoveInstance(CRoom* room, CInstance* instance);
// Takes an instance off the layer it is on without destroying it ("Layer system integrity
// compromised" when its element is on another layer); a dynamic layer left empty is deleted.
void Layer_RemoveInstanceElement(CRoom* room, CLayer* layer, CInstance* instance);
void Layer_UpdateInstanceDepth(CRoom* room, CInstance* instance);
void Layer_SetDepth(CRoom* room, CLayer* layer, int depth, bool merge);
// Moves an instance's element to the end of its ordinary layer (deactivated) or to its front
// (activated), so that active instance elements always lead the layer.
void Layer_RelinkInstanceElement(CRoom* room, CInstance* instance);
// The id of the instance's element on its layer; -1 when it has none.
int Layer_InstanceElementId(CRoom* room, CInstance* instance);
void Layer_UpdateUIInstance(CRoom* room, CInstance* instance);
// A script moving or scaling a sprite or text element of a screen-space UI layer (the element's
// layer is not ordinary and it has a UI element): the UI layer is laid out again over its last
// area, then the UI element's offset grows by the difference from the element's position (field 0
// x, 1 y), or the UI text item takes the scale (2 x scale, 3 y scale) for its next layout.
void Layer_MoveUIElement(CLayerElement* element, int field, float value);

// ---- Element removal.
void Layer_RemoveElement(CRoom* room, CLayer* layer, CLayerElement* element, bool destroyInstance, bool unqueue);
void Layer_RemoveElementAndLayer(CRoom* room, CLayerElement* element, bool deleteEmptyDynamic, bool destroyInstance,
                                 bool unqueue);
void Layer_RemoveElementById(CRoom* room, int elementId, bool deleteEmptyDynamic, bool destroyInstance, bool unqueue);
// Queues an element of the room in play for removal at the next pending pass.
void Layer_QueueElementDestroy(CLayerElement* element);
extern std::unordered_set<CLayerElement*>& Layer_PendingElementDestroys;

// ---- Room data, copies, room start and end.
// Reads the layer list at a file offset into the definition; the list and every record and entry
// it leads to must lie inside the ROOM chunk (span), or the damaged part is reported and skipped.
void Layer_LoadRoomChunk(CRoom* definition, std::uint32_t listOffset, const ChunkSpan& span);
void Layer_CopyRoomLayers(CRoom* roomInPlay, CRoom* definition);
void Layer_InitElementRuntime(CRoom* room, CLayer* layer, CLayerElement* element);
void Layer_ReleaseElementRuntime(CRoom* room, CLayerElement* element);
void Layer_CreateSequenceInstances(CRoom* room);
void Layer_ReleaseElementLinks(CRoom* room);
void Layer_DestroyAll(CRoom* room);
void Layer_DetachUILayers(CRoom* room);
void Layer_ProcessPending(CRoom* room);
void CLayer_Free(CLayer* layer, bool deleteLayer);
// One layer of a saved game, with its background, tilemap, sprite and tile elements; read back it
// is inserted into the room when one is given (Layer_Deserialize.cpp).
void Layer_Serialize(CLayer* layer, IBuffer* buffer);
void BackgroundData_Serialize(const BackgroundData* data, IBuffer* buffer);
CLayer* Layer_Deserialize(CRoom* room, IBuffer* buffer);
// The layer's effect value (effect built-ins): an effect instance puts the layer on the room's
// list of layers with active effects.
void Layer_SetFxStruct(CRoom* room, CLayer* layer, const RValue& value);

// Decodes run-length tile data; returns the number of words the runs described. The form with a
// length reads no byte past packed + packedLength (a run cut short there ends the data).
int Layer_DecodeTiles(const std::uint8_t* packed, std::uint32_t* out, int expected);
int Layer_DecodeTiles(const std::uint8_t* packed, std::size_t packedLength, std::uint32_t* out, int expected);
