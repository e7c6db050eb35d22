// Tilemaps and the tile word: the target room and the argument lookups every layer built-in
// shares, the tilemap's own storage and resizing, and the tilemap, tile word and tile drawing
// built-ins. A tilemap is named by its element id; a number and a tilemap ref both work.
#include "Files/Background/Background_Chunk.h"
#include "Files/Code/Convert.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"
#include "Files/Function/Function_Common.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Room/Layer_Draw.h"
#include "Files/Room/Layer_Internal.h"
#include "Files/Room/Room_Chunk.h"
#include "Files/Run/Run_Room.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

// Serves the script calls that create, look up, edit and draw tilemaps, and those that build or
// read a single tile word. A tilemap call goes from the argument check to the target room, finds
// the element by id, gives it its own cell array and then works on it. Cells lie row by row, cell
// (cx, cy) at cy * width + cx, so tiles, width and height must change together. Built-ins that can
// fail preset a failure result first, so an early return needs no further step. The calls share
// the target room index kept here and g_TilemapGlobalMask.
std::int32_t g_LayerTargetRoom = -1;

// Picks the room the layer calls act on: the running room for -1, else the live room of that index
// if it is persistent, else the room's definition, else the running room again. The answer can be
// null when Run_Room is, which is why callers test it or pass it to lookups that do.
CRoom* Layer_GetTargetRoom() {
    const int index = g_LayerTargetRoom;
    if (index == -1) return Run_Room;
    if (index >= 0 && index < g_RunRooms.Length()) {
        CRoom* kept = g_RunRooms.Get(index);
        // A live room that is not persistent is passed over, so edits aimed at it go to the
        // definition returned below.
        if (kept && kept->persistent) return kept;
    }
    if (CRoom* definition = Room_GetAsset(index)) return definition;
    return Run_Room;
}

// A string argument is looked up as a layer name, anything else as a layer ref or plain index.
// Nothing is reported here when the layer is missing; the calling built-in words its own message.
CLayer* Layer_FromArg(CRoom* room, RValue* args, int index) {
    if (!room) return nullptr;
    if (args[index].Kind() == VALUE_STRING) return Layer_FindByName(room, args[index].GetStringOrEmpty());
    return Layer_FindById(room, Arg_GetRefIndex(args, index, REFTYPE_LAYER, 0, nullptr, true, false));
}

// Finds an element by id and answers null unless it is a tilemap. Ids are shared by the element
// kinds, so the kind test has to come before the cast. The test is for equality, so an element
// that also carries the pending-destroy flag no longer counts as a tilemap.
CLayerTilemapElement* Tilemap_Find(CRoom* room, int elementId) {
    CLayerElement* e = room ? Layer_FindElement(room, elementId, nullptr) : nullptr;
    return e && e->kind == kLayerElementTilemap ? static_cast<CLayerTilemapElement*>(e) : nullptr;
}

namespace {
std::size_t Tilemap_CellCount(const CLayerTilemapElement* t) {
    // Both sides are widened before the multiplication: 50000 by 50000 is 2,500,000,000, more than
    // a 32-bit int holds. A zero or negative side counts as no cells.
    return t->width > 0 && t->height > 0 ? std::size_t(t->width) * std::size_t(t->height) : 0;
}
} // namespace

// Turns the packed words into an array the tilemap can write to. Calling it again costs nothing,
// since it returns at once when tiles is set, so callers run it before any access to the cells. It
// can leave tiles null (no cells, or no memory), so they must still check afterwards.
void Tilemap_OwnStorage(CLayerTilemapElement* t) {
    if (!t || t->tiles || !t->packedTiles) return;
    const std::size_t cells = Tilemap_CellCount(t);
    // The count is handed to the decoder as an int, so anything above the int range is turned away
    // before memory is asked for.
    if (cells == 0 || cells > 0x7FFFFFFF) return;
    t->tiles = static_cast<std::uint32_t*>(QF_ALLOC(sizeof(std::uint32_t) * cells));
    if (!t->tiles) return; // refused (reported): the packed words stay the tilemap's
    // A packedLength of 0xFFFFFFFF stands for no known length and goes on as SIZE_MAX; any other
    // value bounds what the decoder may read. The cell count bounds what it may write.
    Layer_DecodeTiles(t->packedTiles, t->packedLength == 0xFFFFFFFF ? SIZE_MAX : t->packedLength, t->tiles,
                      static_cast<int>(cells));
    t->packedTiles = nullptr; // the decoded words are the tilemap's from now on
}

// Changes the size while keeping the cells that fit in both the old and the new one, anchored at
// the top left. The new block is allocated before the old one is freed, so a refused allocation
// still leaves the tilemap with usable cells.
void Tilemap_Resize(CLayerTilemapElement* t, int width, int height) {
    if (!t || (width == t->width && height == t->height)) return;
    // Each side is at least 1, so a request for 0 or -5 columns gives one column and the
    // allocation below is never for zero cells.
    width = std::max(width, 1);
    height = std::max(height, 1);
    // The decoding has to happen while width and height still hold the old size, because they tell
    // how many words to unpack. Without this step there would be no array to copy the old cells
    // from.
    Tilemap_OwnStorage(t);
    const std::size_t cells = std::size_t(width) * std::size_t(height);
    auto* fresh = static_cast<std::uint32_t*>(QF_ALLOC(sizeof(std::uint32_t) * cells));
    if (!fresh) return; // refused (reported): the tilemap keeps its size
    if (t->tiles) {
        // Rows are copied one at a time because the row length changes. Going from 4 by 3 to 6 by
        // 2 copies 2 rows of 4 words, from old offsets 0 and 4 to new offsets 0 and 6; one block
        // copy would shift the second row.
        const int rows = std::min(height, t->height), cols = std::min(width, t->width);
        for (int y = 0; y < rows; ++y)
            std::memcpy(fresh + std::size_t(y) * width, t->tiles + std::size_t(y) * t->width,
                        sizeof(std::uint32_t) * std::size_t(std::max(cols, 0)));
        QF_FREE(t->tiles);
    }
    t->tiles = fresh;
    t->packedTiles = nullptr;
    t->width = width;
    t->height = height;
}

namespace layer_tilemap {
namespace {

// ---- Shared steps

bool Count(int argc, int wanted, const char* name) {
    // The count must match exactly. On false the caller just returns, and its preset result
    // stands.
    if (argc == wanted) return true;
    Error_Report("%s() - wrong number of arguments", name);
    return false;
}
void Warn(const char* text) {
    // The text is passed as an argument and not as the format, so a percent sign in it is printed
    // as it is.
    Warning_Report("%s", text);
}
// The tilemap of argument 0 in the target room, with its own storage; null leaves the preset.
CLayerTilemapElement* TilemapArg(RValue* args, const char* notFoundWarning) {
    // The lookup is confined to the target room, so an id that belongs to another room gives null.
    CLayerTilemapElement* t = Tilemap_Find(Layer_GetTargetRoom(), Arg_GetInt32(args, 0));
    if (!t) {
        if (notFoundWarning) Warn(notFoundWarning);
        return nullptr;
    }
    // Decoding may be refused, and the tilemap is returned all the same. Built-ins that touch
    // cells therefore test HasStorage next, while those that only read or set fields can go
    // without it.
    Tilemap_OwnStorage(t);
    return t;
}
// True only when there is an array and both sides are positive, which is what makes width - 1 and
// height - 1 valid upper bounds for Clamp.
bool HasStorage(const CLayerTilemapElement* t) {
    return t->tiles && Tilemap_CellCount(t) > 0;
}
// Gives the word as a non-negative number: 0x80000000 becomes 2147483648. SignedWord gives the
// same bits as -2147483648.
void Unsigned(RValue& result, std::uint32_t word) {
    Result_Number(result, static_cast<double>(word));
}
void TilemapRef(RValue& result, std::int32_t id) {
    // The old value is released first because result may already hold something;
    // layer_tilemap_create, for one, sets it to -1 and later to the real id.
    result.Release();
    result.InitRef(REFTYPE_ASSET_BASE + 12, id);
}
// The index as it will be seen when drawn: a bit counts only if the tilemap's mask, the global
// mask and the index mask all let it through. The stored word itself is not changed.
std::uint32_t TileIndex(const CLayerTilemapElement* t, std::uint32_t word) {
    return word & t->mask & g_TilemapGlobalMask & kTileIndexMask;
}

// The cell of a pixel (false: in none), from the tileset's tile size and the layer's offset.
bool CellAt(const CLayerTilemapElement* t, const CBackground* b, float px, float py, int* cx, int* cy) {
    // A tileset without a tile size has no cells to hit, and the divisions below would be by zero.
    if (b->tileWidth <= 0 || b->tileHeight <= 0) return false;
    // A tilemap's position is relative to its layer. With a layer offset of 10, x of 6, tiles 16
    // wide and 4 columns, left is 16 and right is 80, so pixel 79 falls in column 3 (63 / 16
    // rounded down) and pixel 80 in none.
    const float left = t->x + (t->layer ? t->layer->xoffset : 0), top = t->y + (t->layer ? t->layer->yoffset : 0);
    const float right = left + float(b->tileWidth) * float(t->width),
                bottom = top + float(b->tileHeight) * float(t->height);
    // The left and top edges belong to the map, the right and bottom ones do not. Only after this
    // test are the differences known to be non-negative; cx and cy stay unset when it fails, so
    // callers must not read them then.
    if (px < left || py < top || px >= right || py >= bottom) return false;
    *cx = static_cast<int>(std::floor((px - left) * (1.0f / float(b->tileWidth))));
    *cy = static_cast<int>(std::floor((py - top) * (1.0f / float(b->tileHeight))));
    return true;
}
// Float rounding in CellAt can carry a pixel just inside the right or bottom edge to the column or
// row one past the end, so array accesses go through this: Clamp(4, 3) gives 3. hi must not be
// negative.
int Clamp(int v, int hi) {
    return v < 0 ? 0 : v > hi ? hi : v;
}

// ---- Tilemaps on layers

QF_BUILTIN(F_LayerTilemapCreate) {
    TilemapRef(result, -1);
    if (!Count(argc, 6, "layer_tilemap_create")) return;
    CRoom* room = Layer_GetTargetRoom();
    CLayer* layer = Layer_FromArg(room, args, 0);
    if (!layer) {
        Error_Report("layer_tilemap_create() - could not find specified layer in current room\n");
        return;
    }
    // The element is taken only once the layer is known, so a failed lookup has nothing to give
    // back.
    auto* t = static_cast<CLayerTilemapElement*>(LayerElement_Take(kLayerElementTilemap));
    t->tileset = Arg_GetInt32(args, 3);
    t->x = Arg_GetFloat(args, 1);
    t->y = Arg_GetFloat(args, 2);
    const std::int32_t w = Arg_GetInt32(args, 4), h = Arg_GetInt32(args, 5);
    // A negative or oversized size makes an empty tilemap rather than storage nobody can index.
    const std::int64_t cells = std::int64_t(w) * h;
    // The product was formed in 64 bits so that this test can see it: 65536 by 65536 is
    // 4294967296, which 32 bits would wrap to 0 and let through.
    if (w > 0 && h > 0 && cells <= 0x7FFFFFFF) {
        t->tiles = static_cast<std::uint32_t*>(QF_ALLOC(sizeof(std::uint32_t) * std::size_t(cells)));
        // Refused (reported): an empty tilemap.
        t->width = t->tiles ? w : 0;
        t->height = t->tiles ? h : 0;
    }
    // The id has to be in place before the element joins the layer, as later calls find it by that
    // id alone.
    t->id = LayerElement_NextId();
    Layer_InsertElement(room, layer, t, false);
    // Runtime set-up is done for the running room only; an element added to any other room is just
    // inserted.
    if (room == Run_Room) Layer_InitElementRuntime(room, layer, t);
    TilemapRef(result, t->id);
}

QF_BUILTIN(F_LayerTilemapDestroy) {
    Result_Number(result, -1);
    if (!Count(argc, 1, "layer_tilemap_destroy")) return;
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    const std::int32_t id = Arg_GetInt32(args, 0);
    CLayerElement* e = Layer_FindElement(room, id, nullptr);
    if (!e) return;
    // In the running room the element is marked and queued, not taken out at once. Elsewhere it is
    // removed directly.
    if (room == Run_Room) {
        // From here on the kind no longer equals kLayerElementTilemap, so Tilemap_Find and
        // layer_tilemap_exists treat the element as gone even while it is still linked in its
        // layer.
        e->kind |= kLayerElementPendingDestroy;
        Layer_QueueElementDestroy(e);
    } else {
        Layer_RemoveElementById(room, id, true, false, true);
    }
}

QF_BUILTIN(F_LayerTilemapExists) {
    Result_Number(result, 0);
    if (!Count(argc, 2, "layer_tilemap_exists")) return;
    CLayer* layer = Layer_FromArg(Layer_GetTargetRoom(), args, 0);
    if (!layer) {
        Warn("layer_tilemap_exists() - specified tilemap not found\n");
        return;
    }
    const std::int32_t id = Arg_GetInt32(args, 1);
    // Only the given layer is searched, so a tilemap that lives on another layer answers 0. The
    // first element with the id settles it, whatever its kind.
    for (CLayerElement* e = layer->first; e; e = e->next)
        if (e->id == id) {
            Result_Number(result, e->kind == kLayerElementTilemap ? 1 : 0);
            return;
        }
}

QF_BUILTIN(F_LayerTilemapGetId) {
    TilemapRef(result, -1);
    if (!Count(argc, 1, "layer_tilemap_get_id")) return;
    CLayer* layer = Layer_FromArg(Layer_GetTargetRoom(), args, 0);
    if (!layer) {
        Warn("layer_tilemap_get_id() - specified tilemap not found\n");
        return;
    }
    CLayerElement* answer = nullptr;
    // An element that bears the layer's own name, ignoring case, is preferred. Only the first such
    // element is considered: if it is not a tilemap the loop stops anyway and the search below
    // decides.
    if (layer->name)
        for (CLayerElement* e = layer->first; e; e = e->next)
            if (e->name && strcasecmp(e->name, layer->name) == 0) {
                if (e->kind == kLayerElementTilemap) answer = e;
                break;
            }
    // Otherwise the tilemap nearest the end of the list wins. With the elements tilemap A, sprite,
    // tilemap B, the answer is B. The loop does not run when the name search has already found
    // one.
    for (CLayerElement* e = layer->last; !answer && e; e = e->prev)
        if (e->kind == kLayerElementTilemap) answer = e;
    if (!answer) return;
    Tilemap_OwnStorage(static_cast<CLayerTilemapElement*>(answer));
    TilemapRef(result, answer->id);
}

QF_BUILTIN(F_LayerTilemapGetColmask) {
    result.Release();
    // The result is a sprite ref from the start, so a caller gets a ref of -1 and not a plain
    // number when there is nothing to report.
    result.InitRef(REFTYPE_SPRITE, -1);
    CLayerTilemapElement* t = Tilemap_Find(Layer_GetTargetRoom(), static_cast<int>(Arg_GetInt64(args, 0)));
    if (!t || !t->layer) return;
    Tilemap_OwnStorage(t);
    if (!HasStorage(t)) return;
    std::int32_t sprite = t->collisionMaskSprite;
    // A negative mask sprite means none was set, and the tileset's own sprite serves as the mask.
    if (sprite < 0) {
        CBackground* b = Background_Get(t->tileset);
        if (!b) return;
        sprite = b->spriteIndex;
    }
    result.InitRef(REFTYPE_SPRITE, sprite);
}

QF_BUILTIN(F_LayerTilemapSetColmask) {
    Result_Number(result, -1);
    CLayerTilemapElement* t = Tilemap_Find(Layer_GetTargetRoom(), static_cast<int>(Arg_GetInt64(args, 0)));
    if (!t || !t->layer) return;
    Tilemap_OwnStorage(t);
    if (!HasStorage(t)) return;
    const std::int32_t sprite = Arg_GetRefIndexValidated(args, 1, REFTYPE_SPRITE, &Sprite_Exists, false, false);
    if (!Sprite_Exists(sprite)) return;
    CBackground* b = Background_Get(t->tileset);
    // The tileset's sprite gives the expected size, so both sprites need their data before the
    // sizes can be compared.
    const CSprite* theirs = b ? Sprite_Data(b->spriteIndex) : nullptr;
    const CSprite* mine = Sprite_Data(sprite);
    if (!theirs || !mine) return;
    // A size mismatch is only reported; there is no return in this branch, so control goes on to
    // the assignment.
    if (theirs->width != mine->width || theirs->height != mine->height)
        Error_Report("layer_tilemap_set_colmask size mismatch, expecting %d by %d and received %d by %d\n",
                     theirs->width, theirs->height, mine->width, mine->height);
    t->collisionMaskSprite = sprite;
    Result_Number(result, 0);
}

// ---- Cells

QF_BUILTIN(F_TilemapGet) {
    Result_Number(result, -1);
    if (!Count(argc, 3, "tilemap_get")) return;
    CLayerTilemapElement* t = TilemapArg(args, "tilemap_get() - couldn't find specified tilemap\n");
    if (!t) return;
    if (!HasStorage(t)) {
        Error_Report("tilemap_get() - tilemap element corrupted");
        return;
    }
    const std::int32_t cx = Arg_GetInt32(args, 1), cy = Arg_GetInt32(args, 2);
    // A cell outside the map is no error: the preset -1 is returned without a message. It cannot
    // be mistaken for a tile, since words are returned unsigned and 0xFFFFFFFF reads as
    // 4294967295.
    if (cx < 0 || cy < 0 || cx >= t->width || cy >= t->height) return;
    // The word is returned as stored, with neither mask applied. In a map 10 wide, cell (3, 2) is
    // tiles[23].
    Unsigned(result, t->tiles[std::size_t(cy) * t->width + cx]);
}

// get_at_pixel (0), get_cell_x (1), get_cell_y (2).
template <int What> void F_TilemapAtPixel(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    static const char* const kNames[] = {"tilemap_get_at_pixel", "tilemap_get_cell_x_at_pixel",
                                         "tilemap_get_cell_y_at_pixel"};
    const char* name = kNames[What];
    char text[128];
    Result_Number(result, -1);
    if (!Count(argc, 3, name)) return;
    // The warning is put together before the lookup because TilemapArg takes finished text, and
    // the name differs between the three variants.
    std::snprintf(text, sizeof text, "%s() - couldn't find specified tilemap\n", name);
    CLayerTilemapElement* t = TilemapArg(args, text);
    if (!t) return;
    if (!HasStorage(t)) {
        Error_Report("%s() - tilemap element corrupted", name);
        return;
    }
    // The tile size lives in the tileset, so without one a pixel cannot be turned into a cell.
    CBackground* b = Background_Get(t->tileset);
    if (!b) {
        Error_Report("%s() - could not find tileset for this map", name);
        return;
    }
    int cx, cy;
    // Outside the map the preset -1 stays, for the word as well as for the cell numbers.
    if (!CellAt(t, b, Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), &cx, &cy)) return;
    if (What == 1) return Result_Number(result, cx);
    if (What == 2) return Result_Number(result, cy);
    Unsigned(result, t->tiles[std::size_t(Clamp(cy, t->height - 1)) * t->width + Clamp(cx, t->width - 1)]);
}

QF_BUILTIN(F_TilemapSet) {
    Result_Bool(result, false);
    if (argc != 4) {
        Error_Report("tilemap_set() - wrong number of arguments\n");
        return;
    }
    CLayerTilemapElement* t = TilemapArg(args, "tilemap_set() - couldn't find specified tilemap\n");
    if (!t) return;
    if (!HasStorage(t)) {
        Warn("tilemap_set() - tilemap is 0 by 0, not setting anything\n");
        return;
    }
    // The word is read as a signed number and cast, which keeps its bits: -1 becomes 0xFFFFFFFF.
    const auto word = static_cast<std::uint32_t>(Arg_GetInt32(args, 1));
    const std::int32_t cx = Arg_GetInt32(args, 2), cy = Arg_GetInt32(args, 3);
    if (cx < 0 || cy < 0 || cx >= t->width || cy >= t->height) return;
    if (CBackground* b = Background_Get(t->tileset))
        if (TileIndex(t, word) >= static_cast<std::uint32_t>(std::max(b->tileCount, 0))) {
            Warn("tilemap_set() - tile index outside tile set size\n");
            return;
        }
    // The whole word is stored, including bits the masks hide, so widening a mask later brings
    // them back.
    t->tiles[std::size_t(cy) * t->width + cx] = word;
    Result_Bool(result, true);
}

QF_BUILTIN(F_TilemapSetAtPixel) {
    Result_Bool(result, false);
    if (!Count(argc, 4, "tilemap_set_at_pixel")) return;
    CLayerTilemapElement* t = TilemapArg(args, "tilemap_set_at_pixel() - couldn't find specified tilemap\n");
    if (!t) return;
    if (!HasStorage(t)) {
        Error_Report("tilemap_set_at_pixel() - tilemap element corrupted\n");
        return;
    }
    CBackground* b = Background_Get(t->tileset);
    if (!b) {
        Error_Report("tilemap_set_at_pixel() - could not find tileset for this map\n");
        return;
    }
    const auto word = static_cast<std::uint32_t>(Arg_GetInt32(args, 1));
    int cx, cy;
    if (!CellAt(t, b, Arg_GetFloat(args, 2), Arg_GetFloat(args, 3), &cx, &cy)) return;
    // Unlike tilemap_set, this call has already returned if there is no tileset, so the index is
    // checked on each write.
    if (TileIndex(t, word) >= static_cast<std::uint32_t>(std::max(b->tileCount, 0))) {
        Warn("tilemap_set_at_pixel() - tile index outside tile set count\n");
        return;
    }
    t->tiles[std::size_t(Clamp(cy, t->height - 1)) * t->width + Clamp(cx, t->width - 1)] = word;
    Result_Bool(result, true);
}

QF_BUILTIN(F_TilemapClear) {
    Result_Number(result, -1);
    if (!Count(argc, 2, "tilemap_clear")) return;
    CLayerTilemapElement* t = TilemapArg(args, nullptr);
    if (!t) return;
    if (!HasStorage(t)) {
        Error_Report("tilemap_clear() - tilemap element corrupted");
        return;
    }
    const auto word = static_cast<std::uint32_t>(Arg_GetInt32(args, 1));
    // The word goes into each cell without a check against the tileset's tile count. The result
    // stays -1 on success too.
    for (std::size_t k = 0, n = Tilemap_CellCount(t); k < n; ++k) t->tiles[k] = word;
}

// ---- Fields

QF_BUILTIN(F_TilemapGetFrame) {
    Result_Number(result, -1);
    if (!Count(argc, 1, "tilemap_get_frame")) return;
    if (CLayerTilemapElement* t = TilemapArg(args, "tilemap_get_frame() - couldn't find specified tilemap\n"))
        Result_Number(result, t->frame);
}
QF_BUILTIN(F_TilemapGetTileset) {
    Result_Number(result, -1);
    if (!Count(argc, 1, "tilemap_get_tileset")) return;
    if (!Layer_GetTargetRoom()) return;
    // From here on a failed lookup answers with a ref of -1; with a wrong argument count or no
    // target room the result is still the number -1.
    result.InitRef(REFTYPE_ASSET_BASE + 13, -1);
    if (CLayerTilemapElement* t = TilemapArg(args, nullptr)) result.InitRef(REFTYPE_ASSET_BASE + 13, t->tileset);
}
template <bool Width> void F_TilemapGetTileSize(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const char* name = Width ? "tilemap_get_tile_width" : "tilemap_get_tile_height";
    Result_Number(result, -1);
    if (!Count(argc, 1, name)) return;
    CLayerTilemapElement* t = TilemapArg(args, nullptr);
    if (!t) return;
    CBackground* b = Background_Get(t->tileset);
    if (!b) {
        Error_Report("%s() - could not find tileset for this map", name);
        return;
    }
    Result_Number(result, Width ? b->tileWidth : b->tileHeight);
}

// The values index the kNames arrays of the getter and the setter below, so their order must match
// the order of the names there.
enum class Field { Width, Height, X, Y };
template <Field F> void F_TilemapGetField(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    static const char* const kNames[] = {"tilemap_get_width", "tilemap_get_height", "tilemap_get_x", "tilemap_get_y"};
    Result_Number(result, -1);
    if (!Count(argc, 1, kNames[int(F)])) return;
    CLayerTilemapElement* t = TilemapArg(args, nullptr);
    if (!t) return;
    Result_Number(result, F == Field::Width ? t->width : F == Field::Height ? t->height : F == Field::X ? t->x : t->y);
}
template <Field F> void F_TilemapSetField(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    static const char* const kNames[] = {"tilemap_set_width", "tilemap_set_height", "tilemap_x", "tilemap_y"};
    Result_Number(result, -1);
    if (!Count(argc, 2, kNames[int(F)])) return;
    CLayerTilemapElement* t = TilemapArg(args, nullptr);
    if (!t) return;
    switch (F) {
        case Field::Width:
            // Width and height go through Tilemap_Resize because the cell array depends on them.
            // Setting the field alone would make later index arithmetic run past the array or read
            // the wrong row.
            Tilemap_Resize(t, Arg_GetInt32(args, 1), t->height);
            break;
        case Field::Height:
            Tilemap_Resize(t, t->width, Arg_GetInt32(args, 1));
            break;
        case Field::X:
            t->x = Arg_GetFloat(args, 1);
            break;
        case Field::Y:
            t->y = Arg_GetFloat(args, 1);
            break;
    }
}
QF_BUILTIN(F_TilemapTileset) {
    Result_Number(result, -1);
    if (!Count(argc, 2, "tilemap_tileset")) return;
    // Only the tileset number changes. The cells keep their words, and these are not checked
    // against the new tile count.
    if (CLayerTilemapElement* t = TilemapArg(args, nullptr)) t->tileset = Arg_GetInt32(args, 1);
}
QF_BUILTIN(F_TilemapGetMask) {
    Result_Number(result, -1);
    if (!Count(argc, 1, "tilemap_get_mask")) return;
    if (CLayerTilemapElement* t = TilemapArg(args, nullptr)) Unsigned(result, t->mask);
}
QF_BUILTIN(F_TilemapSetMask) {
    Result_Number(result, -1);
    if (!Count(argc, 2, "tilemap_set_mask")) return;
    if (CLayerTilemapElement* t = TilemapArg(args, "tilemap_set_mask() - couldn't find specified tilemap\n"))
        t->mask = Arg_GetUInt32(args, 1);
}
QF_BUILTIN(F_TilemapGetGlobalMask) {
    Unsigned(result, g_TilemapGlobalMask);
}
QF_BUILTIN(F_TilemapSetGlobalMask) {
    Result_Number(result, -1);
    if (!Count(argc, 1, "tilemap_set_global_mask")) return;
    g_TilemapGlobalMask = Arg_GetUInt32(args, 0);
}

// ---- Tile words

std::uint32_t Word(RValue* args) {
    return static_cast<std::uint32_t>(Arg_GetInt32(args, 0));
}
// Tile words go back to scripts as signed 32-bit values, so a word with the top bit set comes out
// negative. Word turns it back into the same bits.
void SignedWord(RValue& result, std::uint32_t word) {
    Result_Number(result, static_cast<std::int32_t>(word));
}
template <std::uint32_t Bit> void F_TileSetBit(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const char* name = Bit == kTileMirror ? "tile_set_mirror" : Bit == kTileFlip ? "tile_set_flip" : "tile_set_rotate";
    Result_Number(result, -1);
    if (!Count(argc, 2, name)) return;
    const std::uint32_t w = Word(args);
    // Anything above 0.5 sets the bit and the rest, 0.5 included, clears it. The other bits of the
    // word are untouched.
    SignedWord(result, Arg_GetFloat(args, 1) > 0.5f ? (w | Bit) : (w & ~Bit));
}
QF_BUILTIN(F_TileSetEmpty) {
    Result_Number(result, -1);
    if (!Count(argc, 1, "tile_set_empty")) return;
    SignedWord(result, Word(args) & kTileKeptBits);
}
QF_BUILTIN(F_TileSetIndex) {
    Result_Number(result, -1);
    if (!Count(argc, 2, "tile_set_index")) return;
    const std::uint32_t w = Word(args);
    // The old index is dropped before the new one is or-ed in; otherwise the two would mix, as 5
    // and 2 would give 7.
    SignedWord(result, (w & kTileKeptBits) | static_cast<std::uint32_t>(Arg_GetInt32(args, 1)));
}
// empty (0), index (1), mirror (28), flip (29), rotate (30)
template <int What> void F_TileGet(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const char* name = What == 0    ? "tilemap_tile_get_empty"
                       : What == 1  ? "tilemap_tile_get_index"
                       : What == 28 ? "tilemap_tile_get_mirror"
                       : What == 29 ? "tilemap_tile_get_flip"
                                    : "tilemap_tile_get_rotate";
    Result_Number(result, -1);
    if (!Count(argc, 1, name)) return;
    const std::uint32_t w = Word(args);
    // Only the index decides emptiness, so a word with index 0 is empty even when its mirror, flip
    // or rotate bit is set.
    if (What == 0) return Result_Number(result, (w & kTileIndexMask) == 0 ? 1 : 0);
    if (What == 1) return Result_Number(result, w & kTileIndexMask);
    // For the remaining variants What is the bit number itself: for rotate, 0x40000000 shifted
    // right by 30 gives 1.
    Result_Number(result, (w >> What) & 1);
}

// ---- Drawing (the tile and tilemap drawing itself belongs to layer rendering)

// The depth the drawing built-ins draw at: the forced one while forcing is on, else the given
// one kept within -16000 to 16000.
float ForcedOrClamped(float depth) {
    return g_LayerForceDepth ? g_LayerForcedDepth : std::clamp(depth, -16000.0f, 16000.0f);
}

QF_BUILTIN(F_DrawTile) {
    // Self's depth: an instance's own, for any other self the current drawing depth.
    Result_Number(result, -1);
    if (!Count(argc, 5, "draw_tile")) return;
    CBackground* b = Background_Get(Arg_GetInt32(args, 0));
    if (!b) {
        Warn("draw_tile() - couldn't find specified tilemap\n");
        return;
    }
    // Word reads slot 0 of what it is given, so args + 1 makes it read the second argument. The
    // index is checked here without the masks, as there is no tilemap to take one from.
    if ((Word(args + 1) & kTileIndexMask) >= static_cast<std::uint32_t>(std::max(b->tileCount, 0))) {
        Warn("draw_tile() - tile index outside tile set count\n");
        return;
    }
    Tile_DrawSingle(Layer_CullRect(), Arg_GetInt32(args, 0), Word(args + 1), Arg_GetInt32(args, 2),
                    float(Arg_GetReal(args, 3)), float(Arg_GetReal(args, 4)),
                    ForcedOrClamped(Instance_IsInstance(self) ? self->depth : Draw_GetCurrentDepth()));
}
QF_BUILTIN(F_DrawTilemap) {
    Result_Number(result, -1);
    if (!Count(argc, 3, "draw_tilemap")) return;
    CLayerTilemapElement* t = TilemapArg(args, "draw_tilemap() - couldn't find specified tilemap\n");
    if (!t) return;
    if (!HasStorage(t)) {
        Error_Report("draw_tilemap() - tilemap element corrupted");
        return;
    }
    // The null layer makes Tilemap_Draw use the position and depth passed here; with a layer it
    // would replace them by the layer's offset plus the tilemap's own position and the current
    // depth.
    Tilemap_Draw(Layer_CullRect(), nullptr, t, float(Arg_GetReal(args, 1)), float(Arg_GetReal(args, 2)),
                 ForcedOrClamped(Draw_GetCurrentDepth()));
}

} // namespace
} // namespace layer_tilemap

void Function_Tilemap_Register(BuiltinRowSink add) {
    using namespace layer_tilemap;
    struct Row {
        const char* name;
        BuiltinFunction function;
        int argc;
    };
    // Template built-ins appear once per variant, and the template argument decides what the
    // function does, so it has to agree with the name beside it.
    const Row rows[] = {
        {"layer_tilemap_create", &F_LayerTilemapCreate, 6},
        {"layer_tilemap_destroy", &F_LayerTilemapDestroy, 1},
        {"layer_tilemap_exists", &F_LayerTilemapExists, 2},
        {"layer_tilemap_get_id", &F_LayerTilemapGetId, 1},
        {"layer_tilemap_get_colmask", &F_LayerTilemapGetColmask, 1},
        {"layer_tilemap_set_colmask", &F_LayerTilemapSetColmask, 2},
        {"tilemap_get", &F_TilemapGet, 3},
        {"tilemap_get_at_pixel", &F_TilemapAtPixel<0>, 3},
        {"tilemap_get_cell_x_at_pixel", &F_TilemapAtPixel<1>, 3},
        {"tilemap_get_cell_y_at_pixel", &F_TilemapAtPixel<2>, 3},
        {"tilemap_set", &F_TilemapSet, 4},
        {"tilemap_set_at_pixel", &F_TilemapSetAtPixel, 4},
        {"tilemap_clear", &F_TilemapClear, 2},
        {"tilemap_get_frame", &F_TilemapGetFrame, 1},
        {"tilemap_get_tileset", &F_TilemapGetTileset, 1},
        {"tilemap_get_tile_width", &F_TilemapGetTileSize<true>, 1},
        {"tilemap_get_tile_height", &F_TilemapGetTileSize<false>, 1},
        {"tilemap_get_width", &F_TilemapGetField<Field::Width>, 1},
        {"tilemap_get_height", &F_TilemapGetField<Field::Height>, 1},
        {"tilemap_get_x", &F_TilemapGetField<Field::X>, 1},
        {"tilemap_get_y", &F_TilemapGetField<Field::Y>, 1},
        {"tilemap_get_mask", &F_TilemapGetMask, 1},
        {"tilemap_set_mask", &F_TilemapSetMask, 2},
        {"tilemap_get_global_mask", &F_TilemapGetGlobalMask, 0},
        {"tilemap_set_global_mask", &F_TilemapSetGlobalMask, 1},
        {"tilemap_tileset", &F_TilemapTileset, 2},
        {"tilemap_x", &F_TilemapSetField<Field::X>, 2},
        {"tilemap_y", &F_TilemapSetField<Field::Y>, 2},
        {"tilemap_set_width", &F_TilemapSetField<Field::Width>, 1},
        {"tilemap_set_height", &F_TilemapSetField<Field::Height>, 1},
        {"tile_set_empty", &F_TileSetEmpty, 1},
        {"tile_set_index", &F_TileSetIndex, 2},
        {"tile_set_mirror", &F_TileSetBit<kTileMirror>, 2},
        {"tile_set_flip", &F_TileSetBit<kTileFlip>, 2},
        {"tile_set_rotate", &F_TileSetBit<kTileRotate>, 2},
        {"tile_get_empty", &F_TileGet<0>, 1},
        {"tile_get_index", &F_TileGet<1>, 1},
        {"tile_get_mirror", &F_TileGet<28>, 1},
        {"tile_get_flip", &F_TileGet<29>, 1},
        {"tile_get_rotate", &F_TileGet<30>, 1},
        {"draw_tile", &F_DrawTile, 5},
        {"draw_tilemap", &F_DrawTilemap, 3},
    };
    // The rows are local and go away on return, whereas the name strings are literals and the
    // functions static, so both can be kept by the receiver.
    for (const Row& r : rows) add(r.name, r.function, r.argc);
}
