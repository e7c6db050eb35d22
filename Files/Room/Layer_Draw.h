// Drawing the room: one pass over the layers of a type mask (Layer_Draw.cpp), the frame's drawing
// with its event passes, views and GUI phase (Layer_Frame.cpp), the cameras applied to regions,
// the views' update and the GUI transform (View_Draw.cpp), backgrounds and tilemaps
// (Layer_Tiles.cpp), sequence elements (Layer_Sequence.cpp) and layer begin and end scripts
// (Layer_Scripts.cpp).
#pragma once

#include "Files/Code/RValue.h"

#include <cstddef>
#include <cstdint>

class CCamera;
class CLayer;
class CInstance;
struct NativeTexture;
struct TexturePageEntry;
struct CLayerElement;
struct CLayerBackgroundElement;
struct CLayerTilemapElement;

// The visible area that a pass culls against: left, top, right, bottom in drawing coordinates.
struct LayerRect {
    float left = 0, top = 0, right = 0, bottom = 0;
};

// Layer type bits: what the view passes (3) and the GUI pass (4) select.
constexpr int kLayerMaskViews = 3;
constexpr int kLayerMaskGui = 4;
constexpr int kLayerTypeViewSpace = 2;
constexpr int kLayerTypeDisplaySpace = 4;

// ---- One drawing pass (Layer_Draw.cpp).
void Layer_Draw(const LayerRect& view, int typeMask);
// The camera and viewport switch around a view-space UI layer (nothing for other types).
void Layer_BeginViewSpace(CLayer* layer);
void Layer_EndViewSpace(CLayer* layer);
// Calls "layer_begin" or "layer_end" on the layer's effect with the layer id.
void Layer_CallEffectHook(CLayer* layer, const char* hook, int eventType, int eventNumber);
// Sets a layer's shader (nothing for -1).
void Shader_SetById(int shader);
// The depth a layer draws at: the forced one while forcing is on.
float Layer_DrawDepth(const CLayer* layer);
// The scissor changes a pass made (each one flushes the batch once).
extern std::int64_t g_LayerScissorChanges;

// ---- The passes' kept walks (Layer_Walks.cpp).
// What a pass visits of a layer's elements, taken from the element list once and kept while
// nothing it read has changed (Layer_WalkStamp), so that an idle frame does not read every
// instance of the room in every pass. Both walks keep the layer's element order and end where the
// pass ends an ordinary layer's walk; what moves between frames without a list change (an
// instance's visible, destroyed or pending-destruction flags, an element's visible flag, whether
// a sprite exists) is still tested by the pass at each element.
struct LayerWalk {
    CLayerElement* const* elements = nullptr;
    std::size_t count = 0;
};
// An event pass's rule at one element of a layer: the instance it reaches (none: passed by) and
// whether the walk ends there. An ordinary layer's walk ends at its first element that is not an
// instance or whose instance is deactivated; elsewhere those are passed by, as are instance
// elements without an instance.
struct LayerWalkStep {
    CInstance* instance;
    bool ends;
};
LayerWalkStep Layer_EventWalkStep(CLayerElement* e, bool ordinary);
// The sum of the generations a kept walk depends on: the layers' elements, the room's instance
// lists with the destroyed and deactivated flags, and the instances' objects and sprite indices.
std::uint64_t Layer_WalkStamp();
// The instance elements an event pass of (type, subtype) may perform on the layer: those whose
// instance's object has the event (its parents' included); on an ordinary layer up to its first
// element that is not an instance or whose instance is deactivated (which ends the walk, and is
// kept as the last entry), elsewhere without the deactivated ones.
LayerWalk Layer_EventWalk(CLayer* layer, int type, int subtype);
// The elements the Draw pass may draw on an ordinary layer: every element but the instance
// elements without an instance, and those whose instance's object has no Draw event and whose
// sprite index is below 0 (they draw nothing); up to and including the first deactivated one.
LayerWalk Layer_DrawWalk(CLayer* layer);
// The walks taken from an element list since start (a kept walk read again is not counted).
extern std::int64_t g_LayerWalksTaken;

// ---- Sequence elements (Layer_Sequence.cpp).
struct CLayerSequenceElement;
void SequenceElement_Draw(const LayerRect& view, CLayer* layer, CLayerSequenceElement* element);
// The frame a sprite of `frames` frames shows at a frame position: below 0 it counts back from the
// end (-1 is the last frame), at or past the end it wraps.
int SequenceFrame_Wrap(int position, int frames);

// ---- Layer scripts (Layer_Scripts.cpp).
// Runs a begin or end script with the event globals naming the layer.
void Layer_RunScript(int layerId, const RValue& script, int eventType, int eventNumber);

// ---- The frame (Layer_Frame.cpp).
void Layer_DrawAll();
void View_DrawLayers(const LayerRect& cull, float cameraWidth, float cameraHeight);
void Layer_DrawEventPass(const LayerRect& cull, int eventType, int subtype, int typeMask);
// Over every visible layer; answers whether it cleared the target (clearFirst).
bool Layer_PreDrawEventPass(const LayerRect& cull, int eventType, int subtype, bool clearFirst);
// The layers the last event pass handled (the fast path handles one).
extern int g_LayerEventPassLayers;
// The current culling rectangle of the drawing (cameras applied to regions set it too).
const LayerRect& Layer_CullRect();
void Layer_SetCullRect(const LayerRect& rect);
// Set while the GUI phase draws.
extern bool g_DrawingGui;

// ---- Views, cameras and the GUI (View_Draw.cpp).
int View_CurrentIndex();
void View_SetCurrentIndex(int index);
void Camera_ApplyToRegion(float x, float y, float w, float h, float angle, CCamera* camera);
// The default camera (camera_set_default, made at game load), else the camera manager's fallback.
int View_DefaultCamera();
// Applies the default camera to the region, makes it active; answers the camera active before.
int View_ApplyCamera(float x, float y, float w, float h, float angle);
void Views_Update();
// The ports' scale onto the application surface (1, 1 outside the view drawing).
void View_GetPortScale(float* sx, float* sy);
void View_SetPortScale(float sx, float sy);
void View_ResetPortScale();
struct GuiTransform {
    float view[16];
    float inverse[16];
    float scaleX = 1, scaleY = 1, offsetX = 0, offsetY = 0;
};
void GUI_ComputeTransform(GuiTransform* out);
void GUI_ApplySize();
void GUI_GetRect(LayerRect* out);
void View_ResetToTarget();
// The GUI settings of display_set_gui_size / display_set_gui_maximise (negative: unset; offsets
// of 2147483648 mean none).
struct GuiSettings {
    float width = -1, height = -1;
    bool maximise = false;
    float maxScaleX = 1, maxScaleY = 1;
    double offsetX = 2147483648.0, offsetY = 2147483648.0;
};
extern GuiSettings g_GuiSettings;
// The inverse GUI view matrix, for mapping window positions into GUI coordinates.
extern float g_GuiInverse[16];
// Hits of the camera region cache since start (a second application of one region hits it).
extern std::int64_t g_CameraRegionCacheHits;
void CameraRegionCache_Clear();

// ---- Backgrounds and tilemaps (Layer_Tiles.cpp).
void Background_Draw(const LayerRect& view, CLayer* layer, CLayerBackgroundElement* element);
// With a layer: at its offset plus the tilemap's position, at the current draw depth; without one
// (draw_tilemap): at x, y and depth.
void Tilemap_Draw(const LayerRect& view, CLayer* layer, CLayerTilemapElement* tilemap, float x, float y, float depth);
void Tile_DrawSingle(const LayerRect& view, int tileset, std::uint32_t word, int frame, float x, float y, float depth);

// What the tile drawing reads of a tileset: its image, tile grid and frame table, and where its
// texture is (a whole texture id, or a page entry).
struct TilesetDrawInfo {
    int imageWidth = 0, imageHeight = 0;
    int tileWidth = 0, tileHeight = 0;
    int borderX = 0, borderY = 0;
    int columns = 1;
    int framesPerTile = 1;
    const std::uint32_t* frames = nullptr; // framesPerTile entries per tile index
    int frameCount = 0;                    // entries in frames
    int textureId = -1;                    // used when entry is null
    const TexturePageEntry* entry = nullptr;
};
// What tile drawing reads of a tileset; false when the tileset does not exist.
bool Tileset_GetDrawInfo(int tileset, TilesetDrawInfo* out);
// The tile grid of one tilemap drawn from a tileset: the same as Tilemap_Draw once the tileset is
// known (tests and draw_tilemap come here too). Colour words are TL, TR, BR, BL.
void Tilemap_DrawCells(const LayerRect& view, const TilesetDrawInfo& tileset, const std::uint32_t* cells, int width,
                       int height, std::uint32_t mask, float animFrame, float x, float y, float depth,
                       const std::uint32_t colours[4], float alpha, bool singleCell);
// The columns [out[0], out[1]) and rows [out[2], out[3]) of a width x height grid of tiles at
// (x, y) that overlap the view; false when none does or the tile size is not positive.
bool Tilemap_VisibleRange(const LayerRect& view, float x, float y, int tileWidth, int tileHeight, int width, int height,
                          int out[4]);
// The image tile a cell word shows in an animation frame: 0 (nothing) for an empty word, a word
// whose tile lies beyond the tileset's frame table, or a frame outside the tile's frames.
int Tileset_ImageTile(const TilesetDrawInfo& tileset, std::uint32_t word, int frame);
// The cells the last tilemap visited, and the tiles it drew.
extern std::int64_t g_TilemapCellsVisited;
extern std::int64_t g_TilemapTilesDrawn;
