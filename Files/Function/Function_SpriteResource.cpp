// Built-ins over sprites as resources: existence and queries, duplication and deletion, origin,
// box and collision-mask settings, playback speed, sprites made from a surface and frames saved as
// PNG files.
#include "Files/Code/Console.h"
#include "Files/Code/ObjectKinds.h"
#include "Files/Function/Function_Common.h"
#include "Files/Function/Function_Resource.h"
#include "Files/IO/LoadSave.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Files/Sprite/Surface_Draw.h"
#include "Files/Sprite/Surface_Table.h"
#include "Files/Graphics/NativeTexture.h"
#include "Files/Graphics/TextureTable.h"
#include "Platform/MemoryManager.h"

#include <cstring>
#include <vector>

namespace {
// The sprite argument; the invalid-index report unless quiet.
int SpriteIndexArg(RValue* args, int i, bool quiet) {
    return Arg_GetRefIndex(args, i, REFTYPE_SPRITE, Sprite_Count(), nullptr, quiet, quiet);
}

void Result_Sprite(RValue& result, int id) {
    result.Release();
    result.InitRef(REFTYPE_SPRITE, id);
}

bool IsVector(const CSprite* s) {
    return s->kind == kSpriteSwf || s->kind == kSpriteSvg;
}

// One frame from 32-bit pixels: the sprite's size, texture, box and precise masks.
void LoadFrameFromPixels(CSprite* s, const std::vector<std::uint32_t>& px, int w, int h, bool removeBackground,
                         int originX, int originY) {
    s->Reset();
    auto* bitmap = new SpriteFrameBitmap(w, h);
    std::memcpy(bitmap->pixels, px.data(), px.size() * 4);
    // Removing the background makes every pixel of the bottom-left pixel's colour transparent.
    if (removeBackground && w > 0 && h > 0) {
        const std::uint32_t key = bitmap->pixels[std::size_t(h - 1) * w];
        for (std::size_t i = 0; i < px.size(); ++i)
            if (bitmap->pixels[i] == key) bitmap->pixels[i] &= 0x00FFFFFFu;
    }
    s->width = w, s->height = h;
    s->originX = originX, s->originY = originY;
    s->frameCount = 1;
    s->frameBitmaps = static_cast<SpriteFrameBitmap**>(QF_ALLOC(sizeof(SpriteFrameBitmap*)));
    s->frameBitmaps[0] = bitmap;
    s->frameBitmapCount = 1;
    s->frameTextures = static_cast<std::int32_t*>(QF_ALLOC(sizeof(std::int32_t)));
    s->frameTextures[0] = GR_Texture_CreateFromPixels(w, h, bitmap->pixels, bitmap->ByteSize(), kSurfaceRGBA8, 0);
    s->frameTextureCount = 1;
    s->ComputeBoundingBox();
    s->BuildPreciseMasks();
}
} // namespace

QF_BUILTIN(F_SpriteExists) {
    const RValue& v = args[0];
    int id = -1;
    if (v.Kind() == VALUE_REF) {
        if (static_cast<std::uint32_t>(static_cast<std::uint64_t>(v.v64) >> 32) == REFTYPE_SPRITE)
            id = static_cast<std::int32_t>(v.v64 & 0xFFFFFFFF);
    } else if (v.Kind() == VALUE_REAL || v.Kind() == VALUE_INT32 || v.Kind() == VALUE_INT64 || v.Kind() == VALUE_BOOL) {
        id = Arg_GetInt32(args, 0);
    }
    Result_Number(result, Sprite_Exists(id) ? 1 : 0);
}

#define QF_SPRITE_GETTER(name, quiet, expression)                                                                      \
    QF_BUILTIN(name) {                                                                                                 \
        const CSprite* s = Sprite_Data(SpriteIndexArg(args, 0, quiet));                                                \
        Result_Number(result, s ? double(expression) : -1.0);                                                          \
    }
QF_SPRITE_GETTER(F_SpriteGetWidth, true, s->width)
QF_SPRITE_GETTER(F_SpriteGetHeight, false, s->height)
QF_SPRITE_GETTER(F_SpriteGetNumber, true, s->frameCount)
QF_SPRITE_GETTER(F_SpriteGetXOffset, false, s->originX)
QF_SPRITE_GETTER(F_SpriteGetYOffset, false, s->originY)
QF_SPRITE_GETTER(F_SpriteGetBBoxLeft, false, s->bboxLeft)
QF_SPRITE_GETTER(F_SpriteGetBBoxTop, false, s->bboxTop)
QF_SPRITE_GETTER(F_SpriteGetBBoxRight, false, s->bboxRight)
QF_SPRITE_GETTER(F_SpriteGetBBoxBottom, false, s->bboxBottom)
QF_SPRITE_GETTER(F_SpriteGetBBoxMode, false, s->bboxMode)
#undef QF_SPRITE_GETTER

QF_BUILTIN(F_SpriteGetSpeed) {
    const int id = SpriteIndexArg(args, 0, false);
    const CSprite* s = Sprite_Data(id);
    if (!s) g_DebugConsole->Output("Sprite id %d not found\n", id);
    Result_Number(result, s ? double(s->playbackSpeed) : -1.0);
}

QF_BUILTIN(F_SpriteGetSpeedType) {
    const CSprite* s = Sprite_Data(SpriteIndexArg(args, 0, false));
    Result_Number(result, s ? double(s->playbackSpeedType) : -1.0);
}

QF_BUILTIN(F_SpriteSetSpeed) {
    const int id = SpriteIndexArg(args, 0, false);
    CSprite* s = Sprite_Data(id);
    if (!s) {
        g_DebugConsole->Output("Sprite id %d not found\n", id);
        return;
    }
    s->playbackSpeed = Arg_GetFloat(args, 1);
    s->playbackSpeedType = Arg_GetInt32(args, 2);
}

QF_BUILTIN(F_SpriteGetName) {
    Result_String(result, Sprite_GetName(SpriteIndexArg(args, 0, true)));
}

QF_BUILTIN(F_SpriteDelete) {
    const int id = SpriteIndexArg(args, 0, false);
    // The data file's sprites stay.
    if (!Sprite_Exists(id) || id < Sprite_DataFileCount()) {
        Result_Number(result, -1);
        return;
    }
    Result_Number(result, Sprite_Delete(id) ? 1 : 0);
}

QF_BUILTIN(F_SpriteDuplicate) {
    const int id = SpriteIndexArg(args, 0, false);
    const CSprite* s = Sprite_Data(id);
    if (s && IsVector(s)) {
        Error_Report("sprite_duplicate: not supported for vector sprites");
        return;
    }
    if (s && s->kind == kSpriteSkeleton) {
        Error_Report("sprite_duplicate: not supported for skeleton based sprites");
        return;
    }
    Result_Sprite(result, Sprite_Duplicate(id));
}

QF_BUILTIN(F_SpriteSetOffset) {
    CSprite* s = Sprite_Data(SpriteIndexArg(args, 0, false));
    if (!s) return;
    s->originX = Arg_GetInt32(args, 1);
    s->originY = Arg_GetInt32(args, 2);
    s->InitBoundingBox();
    Room_MarkSpriteUsers(s->index);
}

QF_BUILTIN(F_SpriteSetBBox) {
    CSprite* s = Sprite_Data(SpriteIndexArg(args, 0, false));
    if (!s) return;
    s->SetManualBBox(Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3), Arg_GetFloat(args, 4));
    Room_MarkSpriteUsers(s->index);
}

QF_BUILTIN(F_SpriteSetBBoxMode) {
    CSprite* s = Sprite_Data(SpriteIndexArg(args, 0, false));
    if (!s) return;
    const int mode = Arg_GetInt32(args, 1);
    if (s->kind == kSpriteSkeleton && mode == kBBoxAutomatic) {
        Error_Report("sprite_set_bbox_mode: bboxmode_automatic cannot be set on Spine sprites (except via the IDE)");
        return;
    }
    s->SetBBoxMode(mode);
    Room_MarkSpriteUsers(s->index);
}

QF_BUILTIN(F_SpriteCollisionMask) {
    // 1. Every argument, the box put in order.
    CSprite* s = Sprite_Data(SpriteIndexArg(args, 0, false));
    const bool separate = Arg_GetReal(args, 1) > 0;
    const int mode = Arg_GetInt32(args, 2);
    float l = Arg_GetFloat(args, 3), t = Arg_GetFloat(args, 4), r = Arg_GetFloat(args, 5), b = Arg_GetFloat(args, 6);
    const int kind = Arg_GetInt32(args, 7);
    const auto tolerance = static_cast<std::uint32_t>(Arg_GetInt32(args, 8));
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    if (!s || s->frameCount < 1) return;
    // 2. Bitmaps build masks; skeletons take boxes only.
    if (s->kind == kSpriteBitmap) {
        if (kind == kMaskSpine) Error_Report("sprite_collision_mask: kind cannot be bboxkind_spine for bitmap sprites");
        s->collisionKind = kind == kMaskRectangle ? kCollisionBox : kCollisionPrecise;
        s->SetCollisionMask(separate, mode, l, t, r, b, kind, tolerance << 24);
    } else if (s->kind == kSpriteSkeleton) {
        if (mode != kBBoxFullImage && mode != kBBoxManual) {
            Error_Report("sprite_collision_mask: bboxmode must be bboxmode_fullimage or bboxmode_manual for Spine "
                         "sprites");
            return;
        }
        if (kind != kMaskRectangle && kind != kMaskSpine) {
            Error_Report(
                "sprite_collision_mask: kind must be bboxkind_rectangular or bboxkind_spine for Spine sprites");
            return;
        }
        s->SetBBoxMode(mode);
        s->SetManualBBox(l, t, r, b);
        s->ComputeBoundingBox();
        s->collisionKind = kind == kMaskRectangle ? kCollisionBox : kCollisionSkeleton;
    } else {
        Error_Report("sprite_collision_mask: not supported for this sprite type");
        return;
    }
    // 3. The instances that collide with the sprite take its new box.
    Room_MarkSpriteUsers(s->index);
}

QF_BUILTIN(F_SpriteCreateFromSurface) {
    const int w = Arg_GetInt32(args, 3), h = Arg_GetInt32(args, 4);
    if (w <= 0 || h <= 0) {
        Result_Sprite(result, -1);
        return;
    }
    const int id = Sprite_New(nullptr);
    Result_Sprite(result, id);
    int surface = -1;
    if (args[0].Kind() == VALUE_REF)
        surface = static_cast<std::int32_t>(args[0].v64 & 0xFFFFFFFF);
    else
        surface = Arg_GetInt32(args, 0);
    std::vector<std::uint32_t> px;
    if (!GR_Surface_Screenshot_Part(surface, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), w, h, px)) return;
    LoadFrameFromPixels(Sprite_Data(id), px, w, h, Arg_GetReal(args, 5) > 0, Arg_GetInt32(args, 7),
                        Arg_GetInt32(args, 8));
}

QF_BUILTIN(F_SpriteSave) {
    const CSprite* s = Sprite_Data(SpriteIndexArg(args, 0, false));
    if (!s) return;
    if (s->kind != kSpriteBitmap) {
        Error_Report("sprite_save: not supported for vector sprites");
        return;
    }
    const int frame = Arg_GetInt32(args, 1);
    const char* name = Arg_GetString(args, 2);
    if (frame < 0 || frame >= s->frameCount || frame >= s->frameBitmapCount || !s->frameBitmaps[frame]) {
        g_DebugConsole->Output("sprite_save() failed - no bitmap data available\n");
        return;
    }
    const SpriteFrameBitmap* b = s->frameBitmaps[frame];
    const std::vector<std::uint8_t> png =
        Surface_EncodePng(reinterpret_cast<const std::uint8_t*>(b->pixels), b->width, b->height);
    if (name && !LoadSave_WriteSaveFile(name, png.data(), png.size()))
        g_OutputConsole->Output("[write_png_file] File %s could not be opened for writing\n", name);
}

QF_BUILTIN(F_SpriteSetCacheSize) {
    Result_Number(result, 0);
}

QF_BUILTIN(F_SpriteGetTpe) {
    SpriteIndexArg(args, 0, false);
    if (args[1].Kind() != VALUE_REAL) Error_Report("%s argument %d should be a Real!", "sprite_get_tpe", 2);
    Result_Number(result, 0);
}

// ---- Nine-slice settings of sprites.

QF_BUILTIN(F_SpriteNineSliceCreate) {
    result.Release();
    result.InitObject(new CNineSliceData());
}

QF_BUILTIN(F_SpriteGetNineSlice) {
    Result_Number(result, -1);
    if (argc != 1) {
        Error_Report("Invalid number of arguments to sprite_get_nineslice() - should be 1 argument");
        return;
    }
    const int index = SpriteIndexArg(args, 0, true);
    CSprite* s = Sprite_Data(index);
    if (!s) {
        g_DebugConsole->Output("Sprite id %d not found\n", index);
        return;
    }
    // A sprite without settings gets new ones, so that what the script changes acts on it.
    if (!s->nineSlice) s->SetNineSlice(new CNineSliceData());
    result.Release();
    result.InitObject(s->nineSlice);
}

QF_BUILTIN(F_SpriteSetNineSlice) {
    Result_Number(result, -1);
    if (argc != 2) {
        Error_Report("Invalid number of arguments passed to sprite_set_nineslice() - should be 2 arguments");
        return;
    }
    const int index = SpriteIndexArg(args, 0, true);
    CSprite* s = Sprite_Data(index);
    if (!s) {
        g_DebugConsole->Output("Sprite id %d not found\n", index);
        return;
    }
    const RValue& v = args[1];
    if (v.Kind() != VALUE_OBJECT && Arg_GetReal(args, 1) == -1) {
        s->SetNineSlice(nullptr);
        return;
    }
    if (v.Kind() == VALUE_OBJECT && v.pObject && v.pObject->ObjectKind() == OBJECT_KIND_NINESLICE) {
        s->SetNineSlice(static_cast<CNineSliceData*>(v.pObject));
        return;
    }
    g_DebugConsole->Output("Invalid second argument passed to sprite_set_nineslice() - should be a nineslice object\n");
}

void Function_SpriteResource_Register() {
    struct Row {
        const char* name;
        BuiltinFunction function;
        int argc;
    };
    static const Row kRows[] = {
        {"sprite_exists", F_SpriteExists, 1},
        {"sprite_get_name", F_SpriteGetName, 1},
        {"sprite_get_number", F_SpriteGetNumber, 1},
        {"sprite_get_width", F_SpriteGetWidth, 1},
        {"sprite_get_height", F_SpriteGetHeight, 1},
        {"sprite_get_xoffset", F_SpriteGetXOffset, 1},
        {"sprite_get_yoffset", F_SpriteGetYOffset, 1},
        {"sprite_get_bbox_mode", F_SpriteGetBBoxMode, 1},
        {"sprite_get_bbox_left", F_SpriteGetBBoxLeft, 1},
        {"sprite_get_bbox_right", F_SpriteGetBBoxRight, 1},
        {"sprite_get_bbox_top", F_SpriteGetBBoxTop, 1},
        {"sprite_get_bbox_bottom", F_SpriteGetBBoxBottom, 1},
        {"sprite_get_speed", F_SpriteGetSpeed, 1},
        {"sprite_get_speed_type", F_SpriteGetSpeedType, 1},
        {"sprite_set_speed", F_SpriteSetSpeed, 3},
        {"sprite_set_offset", F_SpriteSetOffset, 3},
        {"sprite_set_bbox", F_SpriteSetBBox, 5},
        {"sprite_set_bbox_mode", F_SpriteSetBBoxMode, 2},
        {"sprite_collision_mask", F_SpriteCollisionMask, 9},
        {"sprite_duplicate", F_SpriteDuplicate, 1},
        {"sprite_delete", F_SpriteDelete, 1},
        {"sprite_create_from_surface", F_SpriteCreateFromSurface, 9},
        {"sprite_save", F_SpriteSave, 3},
        {"sprite_set_cache_size", F_SpriteSetCacheSize, 2},
        {"sprite_set_cache_size_ext", F_SpriteSetCacheSize, 3},
        {"sprite_get_tpe", F_SpriteGetTpe, 2},
        {"sprite_get_nineslice", F_SpriteGetNineSlice, 1},
        {"sprite_set_nineslice", F_SpriteSetNineSlice, 2},
        {"sprite_nineslice_create", F_SpriteNineSliceCreate, 0},
    };
    for (const Row& r : kRows) Function_Add(r.name, r.function, r.argc, false);
}
