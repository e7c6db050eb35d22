// Built-ins over sprites as resources: existence and queries, sprites added from files, addresses
// and surfaces, duplication, assignment, merging and deletion, origin, box and collision-mask
// settings, alpha from another sprite, playback speed, frames saved as PNG files, and moving the
// frames' textures into and out of video memory.
#include "Files/Code/Console.h"
#include "Files/Code/ObjectKinds.h"
#include "Files/Function/Function_Common.h"
#include "Files/Function/Function_Resource.h"
#include "Files/IO/LoadSave.h"
#include "Files/Code/Array.h"
#include "Files/Graphics/VertexBuilder.h"
#include "Files/Object/Object_Services.h"
#include "Files/Sequence/Sequence_Services.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Load.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Files/Sprite/Skeleton_Sprite.h"
#include "Files/Sprite/Surface_Draw.h"
#include "Files/Sprite/Surface_Table.h"
#include "Files/Graphics/NativeTexture.h"
#include "Files/Graphics/TextureTable.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {
// The sprite argument: an index outside the table or of an empty slot is reported unless quiet.
int SpriteIndexArg(RValue* args, int i, bool quiet) {
    // Nothing here tests what comes back for a bad argument; the built-ins look the index up with
    // Sprite_Data or Sprite_Exists and go by that answer.
    return Arg_GetRefIndex(args, i, REFTYPE_SPRITE, Sprite_Count(), Sprite_Table(), quiet, quiet);
}

// Releases what the result held before it is overwritten. An id of -1 is wrapped as well, so a
// script gets that failure as a sprite reference with index -1, not as a plain number.
void Result_Sprite(RValue& result, int id) {
    result.Release();
    result.InitRef(REFTYPE_SPRITE, id);
}

// Covers both vector kinds in one test, so the built-ins that refuse them need not name SWF and
// SVG separately. The sprite must not be null.
bool IsVector(const CSprite* s) {
    return s->kind == kSpriteSwf || s->kind == kSpriteSvg;
}

// A surface argument: a surface reference or a number.
int SpriteSurfaceArg(RValue* args, int i) {
    // The low 32 bits of a reference hold the index and the high 32 bits its type, so
    // 0x0000000100000007 gives 7. The cast to a signed type lets a low half of 0xFFFFFFFF come out
    // as -1.
    if (args[i].Kind() == VALUE_REF) return static_cast<std::int32_t>(args[i].v64 & 0xFFFFFFFF);
    return Arg_GetInt32(args, i);
}

// Reads the argument as a real and not as a whole number, so 0.5 counts as set; 0 and negative
// numbers count as not set.
bool SpriteFlag(RValue* args, int i) {
    return Arg_GetReal(args, i) > 0;
}

// The vector and skeleton refusals of sprite_assign and sprite_merge, destination first.
bool SpriteKindsRefused(const char* builtin, const CSprite* destination, const CSprite* source) {
    // Both pointers are read without a test, so callers rule out null first. The first match ends
    // the checks and is the one message given: a skeleton destination with a vector source is
    // refused for its source, because both vector tests come before the skeleton ones.
    if (IsVector(destination)) {
        Error_Report("%s: not supported for vector sprites - destination sprite is a vector sprite", builtin);
        return true;
    }
    if (IsVector(source)) {
        Error_Report("%s: not supported for vector sprites - source sprite is a vector sprite", builtin);
        return true;
    }
    if (destination->kind == kSpriteSkeleton) {
        Error_Report("%s: not supported for skeleton based sprites - destination sprite is a skeleton sprite", builtin);
        return true;
    }
    if (source->kind == kSpriteSkeleton) {
        Error_Report("%s: not supported for skeleton based sprites - source sprite is a skeleton sprite", builtin);
        return true;
    }
    return false;
}

// ---- Moving frame textures into and out of video memory.

void SpriteFlushTexture(int id) {
    // A texture with no record or no native texture has nothing to unbind, and a borrowed one is
    // left alone.
    TextureRecord* r = GR_Texture_GetRecord(id);
    if (r && !r->borrowed && r->native) GR_D3D_UnbindTexture(r->native);
}

// The texture's group, or -1.
int SpritePrefetchTexture(int id) {
    // The -1 covers a missing record, a borrowed texture and one without a native texture, and
    // callers take it as no group to update. The texture is prepared before its group is returned,
    // so the group's state is updated after the move.
    TextureRecord* r = GR_Texture_GetForDraw(id, true, true, false, false);
    if (!r || r->borrowed || !r->native) return -1;
    GR_D3D_PrepareTexture(r->native);
    return r->group;
}

// A negative texture id marks a frame without a texture, which is passed over.
void SpriteFlushFrames(const CSprite* s) {
    for (int f = 0; f < s->frameCount; ++f)
        if (const int t = s->FrameTextureId(f); t >= 0) SpriteFlushTexture(t);
}

// Keeps the last valid group seen and updates its state once, after the loop. Frames that give
// groups 2, -1 and 2 lead to a single update of group 2; if no frame gives a group, no update is
// made.
void SpritePrefetchFrames(const CSprite* s) {
    int group = -1;
    for (int f = 0; f < s->frameCount; ++f)
        if (const int t = s->FrameTextureId(f); t >= 0) {
            const int g = SpritePrefetchTexture(t);
            if (g >= 0) group = g;
        }
    if (group >= 0) TextureGroup_UpdateState(group);
}

// One sprite of sprite_flush and its kin: -1 when the call must end (a vector or skeleton sprite).
int SpriteTextureOp(const char* prefix, int id, bool flush) {
    const CSprite* s = Sprite_Data(id);
    if (!s) {
        g_DebugConsole->Output("%s Sprite id %d not found\n", prefix, id);
        // A missing sprite is logged but does not end the call: 0 lets the multi forms go on to
        // their next item, and the single forms return it as their result.
        return 0;
    }
    if (IsVector(s)) {
        g_DebugConsole->Output("%s not supported for vector sprites (sprite id %d)\n", prefix, id);
        return -1;
    }
    if (s->kind == kSpriteSkeleton) {
        // The atlas pages' textures move; the call ends all the same.
        if (!s->skeleton) {
            g_DebugConsole->Output("%s spine sprite does not have skeleton (sprite id %d)\n", prefix, id);
            return -1;
        }
        int group = -1;
        for (int page = 0; page < s->skeleton->GetAtlasPageCount(); ++page) {
            const int t = s->skeleton->GetAtlasPageTexture(page);
            // A page without a valid texture is logged and skipped, and the pages after it are
            // still handled.
            if (t < 0) {
                g_DebugConsole->Output("%s spine sprite atlas texture not valid (sprite id %d)\n", prefix, id);
                continue;
            }
            if (flush) {
                SpriteFlushTexture(t);
                continue;
            }
            if (const int g = SpritePrefetchTexture(t); g >= 0) group = g;
            // Unlike the frame loop, this updates the group inside the loop. A page that gives no
            // group repeats the update for the last group found, and nothing is updated until one
            // has been found.
            if (group >= 0) TextureGroup_UpdateState(group);
        }
        return -1;
    }
    if (flush)
        SpriteFlushFrames(s);
    else
        SpritePrefetchFrames(s);
    return 0;
}

// The result starts at -1 and turns to 0 once the whole loop has run, so each early return leaves
// -1 behind without setting it again. An empty array runs no pass and gives 0.
void SpriteTextureOpMulti(RValue& result, RValue* args, const char* prefix, bool flush) {
    Result_Number(result, -1);
    if (args[0].Kind() != VALUE_ARRAY) {
        g_DebugConsole->Output("%s parameter should be array of sprite indices\n", prefix);
        return;
    }
    ArrayPayload* array = Arg_GetArray(args, 0, false);
    if (!array) {
        g_DebugConsole->Output("%s array parameter invalid\n", prefix);
        return;
    }
    // One flush before the loop serves all the items; prefetching unbinds nothing and goes without
    // it.
    if (flush) VertexBuilder_Flush();
    for (int i = 0; i < ArrayPayload::Length(array); ++i) {
        RValue* item = ArrayPayload::Item(array, i);
        if (!item) continue;
        // The item is treated as an argument list of one, hence the position 0. It may be a sprite
        // reference or a number, as with a direct argument.
        const int id = SpriteIndexArg(item, 0, false);
        // A vector or skeleton sprite stops the loop. With a skeleton as the second of four items,
        // the first sprite and the skeleton's pages are handled, the last two items are not
        // reached, and the result stays -1.
        if (SpriteTextureOp(prefix, id, flush) < 0) return;
    }
    Result_Number(result, 0);
}
} // namespace

// Reads the argument by its kind instead of through SpriteIndexArg, so that asking about a wrong
// value answers 0 and is not reported as an error. Strings, arrays and other kinds keep the id at
// -1.
QF_BUILTIN(F_SpriteExists) {
    const RValue& v = args[0];
    int id = -1;
    if (v.Kind() == VALUE_REF) {
        // The high half must name the sprite type: a reference to another kind of resource may
        // carry an index that is also a valid sprite's, and would otherwise pass as that sprite.
        if (static_cast<std::uint32_t>(static_cast<std::uint64_t>(v.v64) >> 32) == REFTYPE_SPRITE)
            id = static_cast<std::int32_t>(v.v64 & 0xFFFFFFFF);
    } else if (v.Kind() == VALUE_REAL || v.Kind() == VALUE_INT32 || v.Kind() == VALUE_INT64 || v.Kind() == VALUE_BOOL) {
        id = Arg_GetInt32(args, 0);
    }
    Result_Number(result, Sprite_Exists(id) ? 1 : 0);
}

// The expression is pasted in where the local s is in scope, and is evaluated only when the sprite
// was found. Without a sprite the getter returns -1, which an offset or box edge can also be, so
// the number alone does not prove a failure.
#define QF_SPRITE_GETTER(name, quiet, expression)                                                                      \
    QF_BUILTIN(name) {                                                                                                 \
        const CSprite* s = Sprite_Data(SpriteIndexArg(args, 0, quiet));                                                \
        Result_Number(result, s ? double(expression) : -1.0);                                                          \
    }
// The width and frame-count getters look the index up quietly; the other getters made here report
// a bad one.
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
    // A sprite's own frame sequence carries the speed its frames play at.
    Result_Number(result, s ? double(s->sequence ? s->sequence->playbackSpeed : s->playbackSpeed) : -1.0);
}

QF_BUILTIN(F_SpriteGetSpeedType) {
    // Takes the type from the same place F_SpriteGetSpeed takes the speed, the sequence if there
    // is one, so the two answers belong together. A missing sprite gives -1 here without a console
    // line.
    const CSprite* s = Sprite_Data(SpriteIndexArg(args, 0, false));
    Result_Number(result, s ? double(s->sequence ? s->sequence->playbackSpeedType : s->playbackSpeedType) : -1.0);
}

QF_BUILTIN(F_SpriteSetSpeed) {
    const int id = SpriteIndexArg(args, 0, false);
    CSprite* s = Sprite_Data(id);
    if (!s) {
        g_DebugConsole->Output("Sprite id %d not found\n", id);
        return;
    }
    // Stored on the sprite even when it has a sequence; the getters read the sprite's own pair
    // only when there is none.
    s->playbackSpeed = Arg_GetFloat(args, 1);
    s->playbackSpeedType = Arg_GetInt32(args, 2);
    // Instances whose sprite has a frame sequence animate by the sequence's speed, so it changes
    // with the sprite's.
    if (s->sequence) {
        s->sequence->playbackSpeed = s->playbackSpeed;
        s->sequence->playbackSpeedType = s->playbackSpeedType;
    }
}

QF_BUILTIN(F_SpriteGetName) {
    Result_String(result, Sprite_GetName(SpriteIndexArg(args, 0, true)));
}

QF_BUILTIN(F_SpriteDelete) {
    // Three answers are possible: -1 when the call is refused, 0 when Sprite_Delete fails and 1
    // when it succeeds. If the data file holds 40 sprites, ids 0 to 39 are refused and 40 is the
    // first that can be deleted.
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
    // A missing sprite passes both kind tests, and its id goes on to Sprite_Duplicate, whose
    // answer becomes the result. A refused kind returns before the result is set.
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
    // Runs after both origin values are stored, so that it works with the new origin, and before
    // the sprite's users are marked.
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
    // Tested before anything is changed, so a refused call leaves the sprite with its old mode and
    // its users unmarked.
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
    // The arguments are read before the sprite is tested, so they are looked at even when the
    // sprite is missing or has no frames and the call then does nothing.
    const bool separate = Arg_GetReal(args, 1) > 0;
    const int mode = Arg_GetInt32(args, 2);
    float l = Arg_GetFloat(args, 3), t = Arg_GetFloat(args, 4), r = Arg_GetFloat(args, 5), b = Arg_GetFloat(args, 6);
    const int kind = Arg_GetInt32(args, 7);
    const auto tolerance = static_cast<std::uint32_t>(Arg_GetInt32(args, 8));
    // Edges given the wrong way round are swapped, so a left of 30 and a right of 10 become 10 and
    // 30. Both branches below rely on this order.
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    if (!s || s->frameCount < 1) return;
    // 2. Bitmaps build masks; skeletons take boxes only.
    if (s->kind == kSpriteBitmap) {
        if (kind == kMaskSpine) Error_Report("sprite_collision_mask: kind cannot be bboxkind_spine for bitmap sprites");
        // Only the rectangle kind collides by box; any other kind given for a bitmap takes the
        // precise test against its masks.
        s->collisionKind = kind == kMaskRectangle ? kCollisionBox : kCollisionPrecise;
        // The shift puts the tolerance in the top byte, where these 32-bit pixels keep their
        // alpha: 63 becomes 0x3F000000. Only its low eight bits survive, so 256 turns into 0. The
        // value is made unsigned beforehand so that the shift is well defined for negative input
        // too.
        s->SetCollisionMask(separate, mode, l, t, r, b, kind, tolerance << 24);
    } else if (s->kind == kSpriteSkeleton) {
        // The mode and the kind are both checked before the first change, so a refused call leaves
        // the skeleton sprite untouched.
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
        // The edges are handed over in either allowed mode. The bounding box is computed last,
        // once both the mode and the edges are in place.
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
    // The size is checked before a sprite is made, so a bad one returns -1 without adding an empty
    // sprite to the table.
    const int w = Arg_GetInt32(args, 3), h = Arg_GetInt32(args, 4);
    if (w <= 0 || h <= 0) {
        Result_Sprite(result, -1);
        return;
    }
    // The id is put in the result before the surface is read, so a script gets a valid sprite
    // reference even when the read fails and the sprite stays empty.
    const int id = Sprite_New(nullptr);
    Result_Sprite(result, id);
    std::vector<std::uint32_t> px;
    // A part that cannot be read back leaves the new sprite empty.
    if (!GR_Surface_Screenshot_Part(SpriteSurfaceArg(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), w, h, px))
        return;
    // The pixel buffer is local to this call and is gone when the function returns. The sprite is
    // looked up by the id just made.
    Sprite_Data(id)->LoadFromBitmap(px.data(), w, h, kCollisionPrecise, SpriteFlag(args, 5), SpriteFlag(args, 6), false,
                                    Arg_GetInt32(args, 7), Arg_GetInt32(args, 8));
}

QF_BUILTIN(F_SpriteAddFromSurface) {
    CSprite* s = Sprite_Data(SpriteIndexArg(args, 0, false));
    if (!s) return;
    if (s->kind != kSpriteBitmap) {
        Error_Report("sprite_add_from_surface: not supported with vector sprites");
        return;
    }
    // The new frame joins frames whose bitmaps are held in memory, so a sprite that holds none is
    // refused with an error.
    if (!s->frameBitmaps || s->frameBitmapCount == 0) {
        Error_Report("sprite_add_from_surface() requires the destination sprite to have been duplicated");
        return;
    }
    const int w = Arg_GetInt32(args, 4), h = Arg_GetInt32(args, 5);
    std::vector<std::uint32_t> px;
    // The size test comes first and short-circuits, so no read is tried for an empty part. In
    // either failure the sprite keeps its frames and nothing is reported here.
    if (w <= 0 || h <= 0 ||
        !GR_Surface_Screenshot_Part(SpriteSurfaceArg(args, 1), Arg_GetInt32(args, 2), Arg_GetInt32(args, 3), w, h, px))
        return;
    s->AddFromSurface(px.data(), w, h, SpriteFlag(args, 6), SpriteFlag(args, 7));
    Room_MarkSpriteUsers(s->index);
}

QF_BUILTIN(F_SpriteAdd) {
    const char* name = Arg_GetString(args, 0);
    // Sprites added from a file start with box collision, whereas sprite_replace and
    // sprite_create_from_surface ask for the precise kind.
    Result_Sprite(result, Sprite_AddFromFile(name, Arg_GetInt32(args, 1), kCollisionBox, SpriteFlag(args, 2),
                                             SpriteFlag(args, 3), Arg_GetInt32(args, 4), Arg_GetInt32(args, 5)));
}

QF_BUILTIN(F_SpriteAddExt) {
    const char* name = Arg_GetString(args, 0);
    Result_Sprite(result, Sprite_AddExt(name, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), Arg_GetInt32(args, 3),
                                        Arg_GetBool(args, 4)));
}

QF_BUILTIN(F_SpriteReplace) {
    const int id = SpriteIndexArg(args, 0, false);
    // Checked before the file is touched. The answer is -1 for a missing sprite, 0 when the file
    // could not be loaded into it and 1 when it was.
    if (!Sprite_Exists(id)) {
        Result_Sprite(result, -1);
        return;
    }
    const bool loaded =
        Sprite_Replace(id, Arg_GetString(args, 1), Arg_GetInt32(args, 2), kCollisionPrecise, SpriteFlag(args, 3),
                       SpriteFlag(args, 4), Arg_GetInt32(args, 5), Arg_GetInt32(args, 6));
    Result_Sprite(result, loaded ? 1 : 0);
}

QF_BUILTIN(F_SpriteAssign) {
    const int to = SpriteIndexArg(args, 0, false), from = SpriteIndexArg(args, 1, false);
    const CSprite *destination = Sprite_Data(to), *source = Sprite_Data(from);
    // Unlike the setters, which return silently, a missing sprite on either side is an error here.
    // The test must stay ahead of SpriteKindsRefused, which reads both sprites.
    if (!destination || !source) {
        Error_Report("Cannot assign to or from non-existing sprite");
        return;
    }
    if (SpriteKindsRefused("sprite_assign", destination, source)) return;
    if (!Sprite_Assign(to, from)) {
        Error_Report("Error assigning a sprite.");
        return;
    }
    // Only the destination's users are marked, and only after a successful assignment.
    Room_MarkSpriteUsers(to);
}

QF_BUILTIN(F_SpriteMerge) {
    const int to = SpriteIndexArg(args, 0, false), from = SpriteIndexArg(args, 1, false);
    CSprite* destination = Sprite_Data(to);
    const CSprite* source = Sprite_Data(from);
    if (!destination || !source) {
        Error_Report("Cannot merge to or from non-existing sprite");
        return;
    }
    if (SpriteKindsRefused("sprite_merge", destination, source)) return;
    // The source is passed as const: its frames are read and the destination alone changes, so the
    // destination's users alone are marked.
    destination->Merge(*source);
    Room_MarkSpriteUsers(to);
}

QF_BUILTIN(F_SpriteSetAlphaFromSprite) {
    CSprite* destination = Sprite_Data(SpriteIndexArg(args, 0, false));
    const CSprite* source = Sprite_Data(SpriteIndexArg(args, 1, false));
    // A missing sprite on either side ends the call without an error from here, unlike
    // sprite_assign and sprite_merge.
    if (!destination || !source) return;
    if (destination->kind != kSpriteBitmap) {
        Error_Report("sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to change is a vector "
                     "sprite");
        return;
    }
    if (source->kind != kSpriteBitmap) {
        Error_Report("sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to derive "
                     "transparency from is a vector sprite");
        return;
    }
    // Both sprites are known to be bitmaps at this point. The edit is noted after the change, and
    // the sprite's users are not marked as they are after a box or origin change.
    destination->SetAlphaFromSprite(*source);
    Sprite_NoteEdit();
}

QF_BUILTIN(F_SpriteFlush) {
    Result_Number(result, -1);
    const int id = SpriteIndexArg(args, 0, false);
    // Sends out the waiting vertices before any texture is unbound, since they may still draw with
    // it. Without a sprite nothing will be unbound, so the batch is left to grow.
    if (Sprite_Exists(id)) VertexBuilder_Flush();
    Result_Number(result, SpriteTextureOp("sprite_flush:", id, true));
}

QF_BUILTIN(F_SpritePrefetch) {
    Result_Number(result, -1);
    Result_Number(result, SpriteTextureOp("sprite_prefetch:", SpriteIndexArg(args, 0, false), false));
}

QF_BUILTIN(F_SpriteFlushMulti) {
    SpriteTextureOpMulti(result, args, "sprite_flush_multi:", true);
}

QF_BUILTIN(F_SpritePrefetchMulti) {
    SpriteTextureOpMulti(result, args, "sprite_prefetch_multi:", false);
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
    // The tests run left to right, so the bitmap list is indexed only once the frame is known to
    // lie inside it. The two counts can differ: a sprite with 4 frames and no bitmaps passes for
    // frame 0 on the frame count and is stopped by the bitmap count.
    if (frame < 0 || frame >= s->frameCount || frame >= s->frameBitmapCount || !s->frameBitmaps[frame]) {
        g_DebugConsole->Output("sprite_save() failed - no bitmap data available\n");
        return;
    }
    const SpriteFrameBitmap* b = s->frameBitmaps[frame];
    // The size is the bitmap's own, not the sprite's, so that the rows are read at the width they
    // are stored with.
    const std::vector<std::uint8_t> png =
        Surface_EncodePng(reinterpret_cast<const std::uint8_t*>(b->pixels), b->width, b->height);
    // With a null name the encoded image is dropped without a message; a failed write is logged.
    if (name && !LoadSave_WriteSaveFile(name, png.data(), png.size()))
        g_OutputConsole->Output("[write_png_file] File %s could not be opened for writing\n", name);
}

QF_BUILTIN(F_SpriteSaveStrip) {
    const CSprite* s = Sprite_Data(SpriteIndexArg(args, 0, false));
    const char* name = Arg_GetString(args, 1);
    if (!s || !name) return;
    if (s->kind != kSpriteBitmap) {
        Error_Report("sprite_save_strip: not supported for vector sprites");
        return;
    }
    // Needed before the casts to an unsigned size below, where a negative count or size would turn
    // into a huge one.
    if (s->frameCount <= 0 || s->width <= 0 || s->height <= 0) return;
    // The frames side by side over opaque black.
    const std::size_t stripWidth = std::size_t(s->width) * std::size_t(s->frameCount);
    // One 32-bit value per pixel: 4 frames of 16 by 8 make a strip 64 wide and 512 pixels in all.
    // The fill stays visible where a frame's bitmap is smaller than the sprite.
    std::vector<std::uint32_t> strip(stripWidth * std::size_t(s->height), 0xFF000000u);
    for (int f = 0; f < s->frameCount; ++f) {
        // Frames beyond the bitmap list count as missing. One missing bitmap gives up the whole
        // strip, and as the file is written after the loop, no partial image is left behind.
        const SpriteFrameBitmap* b = f < s->frameBitmapCount ? s->frameBitmaps[f] : nullptr;
        if (!b) {
            g_DebugConsole->Output("sprite_save_strip() failed - Missing bitmap data\n");
            return;
        }
        // Clamped to the sprite's size so that a larger bitmap cannot run into its neighbour: one
        // 20 wide in a sprite 16 wide has 16 pixels of each row copied.
        const int w = std::min(b->width, s->width), h = std::min(b->height, s->height);
        // Rows are copied one by one because the two sides have different widths: the target steps
        // by the strip's, the source by the bitmap's. In a strip of 4 frames 16 wide, row 1 of
        // frame 2 starts at pixel 64 + 32 = 96. The length is in bytes, four to a pixel.
        for (int y = 0; y < h; ++y)
            std::memcpy(strip.data() + std::size_t(y) * stripWidth + std::size_t(f) * s->width,
                        b->pixels + std::size_t(y) * b->width, std::size_t(w) * 4);
    }
    const std::vector<std::uint8_t> png =
        Surface_EncodePng(reinterpret_cast<const std::uint8_t*>(strip.data()), int(stripWidth), s->height);
    if (!LoadSave_WriteSaveFile(name, png.data(), png.size()))
        g_OutputConsole->Output("[write_png_file] File %s could not be opened for writing\n", name);
}

QF_BUILTIN(F_SpriteSetCacheSize) {
    // Serves both cache-size names, with 2 and 3 arguments, since it reads none of them and
    // changes nothing.
    Result_Number(result, 0);
}

QF_BUILTIN(F_SpriteGetTpe) {
    // Called only so that a bad sprite index is reported; the index itself is not used. The second
    // argument is checked for its kind alone, and the result is 0 whatever was passed.
    SpriteIndexArg(args, 0, false);
    if (args[1].Kind() != VALUE_REAL) Error_Report("%s argument %d should be a Real!", "sprite_get_tpe", 2);
    Result_Number(result, 0);
}

// ---- Nine-slice settings of sprites.

QF_BUILTIN(F_SpriteNineSliceCreate) {
    // The new settings belong to no sprite until a script hands them to sprite_set_nineslice.
    result.Release();
    result.InitObject(new CNineSliceData());
}

QF_BUILTIN(F_SpriteGetNineSlice) {
    // Stands as the answer for a wrong argument count or a missing sprite; on success the settings
    // object replaces it.
    Result_Number(result, -1);
    if (argc != 1) {
        Error_Report("Invalid number of arguments to sprite_get_nineslice() - should be 1 argument");
        return;
    }
    const int index = SpriteIndexArg(args, 0, false);
    CSprite* s = Sprite_Data(index);
    if (!s) {
        g_DebugConsole->Output("Sprite id %d not found\n", index);
        return;
    }
    // A sprite without settings gets new ones, so that what the script changes acts on it.
    if (!s->nineSlice) s->SetNineSlice(new CNineSliceData());
    // The script may change the settings it is handed.
    Sprite_NoteEdit();
    result.Release();
    result.InitObject(s->nineSlice);
}

QF_BUILTIN(F_SpriteSetNineSlice) {
    // Nothing below sets the result again, so it is -1 however the call ends.
    Result_Number(result, -1);
    if (argc != 2) {
        Error_Report("Invalid number of arguments passed to sprite_set_nineslice() - should be 2 arguments");
        return;
    }
    const int index = SpriteIndexArg(args, 0, false);
    CSprite* s = Sprite_Data(index);
    if (!s) {
        g_DebugConsole->Output("Sprite id %d not found\n", index);
        return;
    }
    const RValue& v = args[1];
    // Noted before the second argument is examined, so a call with an invalid one counts as an
    // edit too.
    Sprite_NoteEdit();
    // The kind is tested first so that an object is not read as a number. The number -1 takes the
    // sprite's settings away; any other number falls through to the message at the end.
    if (v.Kind() != VALUE_OBJECT && Arg_GetReal(args, 1) == -1) {
        s->SetNineSlice(nullptr);
        return;
    }
    // The cast below checks nothing itself, so the pointer and the object's own kind are tested
    // first. An object of another kind, or a null one, ends at the message and leaves the sprite's
    // settings as they were.
    if (v.Kind() == VALUE_OBJECT && v.pObject && v.pObject->ObjectKind() == OBJECT_KIND_NINESLICE) {
        s->SetNineSlice(static_cast<CNineSliceData*>(v.pObject));
        return;
    }
    g_DebugConsole->Output("Invalid second argument passed to sprite_set_nineslice() - should be a nineslice object\n");
}

namespace {
// Ties a script name to its function. One function may stand in several rows, as the cache-size
// one does.
struct SpriteResourceRow {
    const char* name;
    BuiltinFunction function;
    // The argument count registered with the name. Apart from the nine-slice getter and setter,
    // which test argc themselves, the functions read their arguments by position up to this count
    // without a check, so lowering it would let them read past what was passed.
    int argc;
};
// The queries and cache sizes, registered before the font registrar's first row.
constexpr SpriteResourceRow kSpriteQueryRows[] = {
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
    {"sprite_collision_mask", F_SpriteCollisionMask, 9},
    {"sprite_set_cache_size", F_SpriteSetCacheSize, 2},
    {"sprite_set_cache_size_ext", F_SpriteSetCacheSize, 3},
};
// Making, changing, saving and moving sprites, after font_set_cache_size.
constexpr SpriteResourceRow kSpriteEditRows[] = {
    {"sprite_get_tpe", F_SpriteGetTpe, 2},
    {"sprite_set_offset", F_SpriteSetOffset, 3},
    {"sprite_set_bbox_mode", F_SpriteSetBBoxMode, 2},
    {"sprite_set_bbox", F_SpriteSetBBox, 5},
    {"sprite_set_alpha_from_sprite", F_SpriteSetAlphaFromSprite, 2},
    {"sprite_add", F_SpriteAdd, 6},
    {"sprite_add_ext", F_SpriteAddExt, 5},
    {"sprite_create_from_surface", F_SpriteCreateFromSurface, 9},
    {"sprite_add_from_surface", F_SpriteAddFromSurface, 8},
    {"sprite_replace", F_SpriteReplace, 7},
    {"sprite_save_strip", F_SpriteSaveStrip, 2},
    {"sprite_delete", F_SpriteDelete, 1},
    {"sprite_duplicate", F_SpriteDuplicate, 1},
    {"sprite_assign", F_SpriteAssign, 2},
    {"sprite_merge", F_SpriteMerge, 2},
    {"sprite_save", F_SpriteSave, 3},
    {"sprite_prefetch", F_SpritePrefetch, 1},
    {"sprite_prefetch_multi", F_SpritePrefetchMulti, 1},
    {"sprite_flush", F_SpriteFlush, 1},
    {"sprite_flush_multi", F_SpriteFlushMulti, 1},
    {"sprite_set_speed", F_SpriteSetSpeed, 3},
    {"sprite_get_speed_type", F_SpriteGetSpeedType, 1},
    {"sprite_get_speed", F_SpriteGetSpeed, 1},
    {"sprite_get_nineslice", F_SpriteGetNineSlice, 1},
    {"sprite_set_nineslice", F_SpriteSetNineSlice, 2},
    {"sprite_nineslice_create", F_SpriteNineSliceCreate, 0},
};
} // namespace

// Kept apart from the edit rows so that a caller can register the font functions in between. The
// rows are added in table order.
void Function_SpriteResource_RegisterQueries() {
    for (const SpriteResourceRow& r : kSpriteQueryRows) Function_Add(r.name, r.function, r.argc, false);
}

void Function_SpriteResource_RegisterEdits() {
    for (const SpriteResourceRow& r : kSpriteEditRows) Function_Add(r.name, r.function, r.argc, false);
}

// Registers both sets back to back, for a caller that has nothing to put between them.
void Function_SpriteResource_Register() {
    Function_SpriteResource_RegisterQueries();
    Function_SpriteResource_RegisterEdits();
}
