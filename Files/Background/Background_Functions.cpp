// The tileset built-ins: tileset_get_texture and tileset_get_uvs (with the texture queries),
// tileset_get_name, and tileset_get_info (a struct of the tileset's image and tile layout, with the
// frames of every animated tile).
#include "Files/Background/Background_Chunk.h"
#include "Files/Code/CompiledCall.h"
#include "Files/Code/Convert.h"
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Function/Function_Common.h"
#include "Files/Function/Function_Texture.h"
#include "Files/Code/Array.h"

#include <string>

namespace tileset_builtins {
namespace {

// A tileset argument: an index, or a tileset ref's index.
int TilesetArg(RValue* args) {
    // A ref already carries the index in v32, so it is taken as it is; any other value goes
    // through the ordinary integer conversion of arguments.
    if (args[0].Kind() == VALUE_REF) return args[0].v32;
    return Arg_GetInt32(args, 0);
}

RValue NumberValue(double d) {
    RValue v;
    v.InitNumber(d);
    return v;
}

QF_BUILTIN(F_TilesetGetInfo) {
    // The result is set first so that a missing argument or an empty slot leaves undefined, never
    // a half-filled struct.
    Result_Undefined(result);
    CBackground* b = argc > 0 ? Background_Get(TilesetArg(args)) : nullptr;
    if (!b) return;
    RValue_InitNewStruct(&result);
    ZDObjectBase* info = result.pObject;
    info->SetMemberReal("width", b->width, 0);
    info->SetMemberReal("height", b->height, 0);
    info->SetMemberReal("texture", b->TexturePage(), 0);
    info->SetMemberReal("tile_width", b->tileWidth, 0);
    info->SetMemberReal("tile_height", b->tileHeight, 0);
    info->SetMemberReal("tile_horizontal_separator", b->tileSeparationX, 0);
    info->SetMemberReal("tile_vertical_separator", b->tileSeparationY, 0);
    info->SetMemberReal("tile_border_x", b->tileBorderX, 0);
    info->SetMemberReal("tile_border_y", b->tileBorderY, 0);
    info->SetMemberReal("tile_columns", b->tileColumns, 0);
    info->SetMemberReal("tile_count", b->tileCount, 0);
    info->SetMemberReal("frame_count", b->frameCount, 0);
    // The record holds microseconds; dividing by 1000.0 keeps the fraction, so 33333 becomes
    // 33.333 rather than 33.
    info->SetMemberReal("frame_length_ms", static_cast<double>(b->frameLength) / 1000.0, 0);
    RValue frames;
    RValue_InitNewStruct(&frames);
    // Tiles whose frame list is empty or shows only themselves do not animate and are left out.
    for (int t = 0; b->tileIds && t < b->tileCount; ++t) {
        // A tile's frames lie side by side: with 4 frames per tile, tile 3 starts at entry 12. The
        // product is taken in std::size_t so that large layouts do not overflow an int.
        const std::uint32_t* ids = b->tileIds + std::size_t(t) * std::size_t(b->frameCount);
        if (b->frameCount <= 0 || ids[0] == 0) continue;
        int n = 0;
        bool animates = false;
        // n counts the frames before the first 0 or the end of the row. With 4 frames, tile 5
        // holding 5, 6, 0, 0 gives n = 2 and animates; 5, 5, 5, 5 gives n = 4 but does not.
        while (n < b->frameCount && ids[n] != 0) {
            if (ids[n] != static_cast<std::uint32_t>(t)) animates = true;
            ++n;
        }
        if (!animates) continue;
        RValue list;
        list.v64 = 0;
        list.flags = 0;
        list.kind = VALUE_ARRAY;
        list.pArray = Array_Create();
        for (int f = 0; f < n; ++f) Array_StoreElement(list, NumberValue(ids[f]), nullptr, f);
        // The member's key is the tile number in decimal, such as "5", so a script looks a tile up
        // by number and finds no member for a still one.
        frames.pObject->SetMemberValue(std::to_string(t).c_str(), &list, 0);
        list.Release();
    }
    info->SetMemberValue("frames", &frames, 0);
    frames.Release();
    info->SetMemberReal("sprite_index", b->spriteIndex, 0);
}

QF_BUILTIN(F_TilesetGetName) {
    // Without an argument the index is -1, which is no valid slot, so the answer is "<undefined>"
    // and not an error.
    Result_String(result, Background_GetName(argc > 0 ? TilesetArg(args) : -1));
}

} // namespace
} // namespace tileset_builtins

void Function_Tileset_Register(BuiltinRowSink add) {
    using namespace tileset_builtins;
    add("tileset_get_texture", &F_TilesetGetTexture, 1);
    add("tileset_get_uvs", &F_TilesetGetUVs, 1);
    add("tileset_get_name", &F_TilesetGetName, 1);
    add("tileset_get_info", &F_TilesetGetInfo, 1);
}
