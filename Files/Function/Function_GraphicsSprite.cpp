// Built-ins that draw sprites: draw_self and the draw_sprite family.
#include "Files/Code/ObjectKinds.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Function/Function_GraphicsBuiltins.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Object/Instance.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Room.h"
#include "Files/Sprite/Skeleton_Instance.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Services.h"

namespace {
// The sprite argument, checked against the table (an invalid one is reported by the getter).
CSprite* SpriteArg(RValue* args, int i, int* id) {
    *id = Arg_GetRefIndex(args, i, REFTYPE_SPRITE, Sprite_Count(), nullptr, false, false);
    // The index is also handed back through id, so that a caller can name it in a report when the
    // lookup gives null.
    return Sprite_Data(*id);
}

// A negative sub-image means self's image index when self is an instance.
float SubImage(CInstance* self, RValue* args, int i) {
    // A script passing -1 thus draws the instance's current frame. Without an instance the
    // negative value is passed on unchanged.
    const float s = GFloat(args, i);
    return s < 0 && Instance_IsInstance(self) ? self->GetImageIndex() : s;
}

// The sprite of argument 0, or null after the report that it cannot be drawn.
CSprite* SpriteToRender(RValue* args) {
    int id;
    CSprite* s = SpriteArg(args, 0, &id);
    if (!s) Error_Report("Unable to render sprite %d\n", id);
    return s;
}

// Self when it draws its own sprite: a skeleton sprite then poses self's skeleton state.
CInstance* OwnSprite(CInstance* self, const CSprite* s) {
    // The index comparison matters: posing self's state for a sprite it does not show would
    // disturb its own animation.
    return Instance_IsInstance(self) && self->sprite_index == s->index ? self : nullptr;
}

// True means that the report has been made and the caller must return without drawing.
bool RefusedSkeleton(const CSprite* s, const char* name) {
    if (s->kind != kSpriteSkeleton) return false;
    Error_Report("%s: not supported for skeleton based sprites", name);
    return true;
}

// For draws that support neither vector nor skeleton sprites. The stretched and tiled draws call
// RefusedSkeleton instead, so vector sprites still reach them.
bool RefusedKind(const CSprite* s, const char* name) {
    if (s->kind == kSpriteSwf || s->kind == kSpriteSvg) {
        Error_Report("%s: not supported for vector sprites", name);
        return true;
    }
    return RefusedSkeleton(s, name);
}
} // namespace

QF_BUILTIN(F_DrawSelf) {
    if (!Instance_IsInstance(self)) {
        Error_Report("draw_self() can only be called from an instance\n");
        return;
    }
    CSprite* s = Sprite_Data(self->sprite_index);
    // An instance without a sprite leaves here before the pending delta is touched, so the delta
    // waits for a later draw.
    if (!s) return;
    SkeletonDrawScope own(self); // a skeleton sprite poses self's own skeleton state
    // The frames the image animation took off or added when it wrapped the index count here, once.
    const float subimage = self->GetImageIndex() + self->m_pendingFrameDelta;
    // Cleared once read. With an index of 0.5 and a delta of 20, the first draw_self uses 20.5 and
    // a second one uses 0.5.
    self->m_pendingFrameDelta = 0;
    s->Draw(subimage, self->x, self->y, self->image_xscale, self->image_yscale, self->image_angle, self->image_blend,
            self->image_alpha);
}

QF_BUILTIN(F_DrawSprite) {
    CSprite* s = SpriteToRender(args);
    if (!s) return;
    // The scope object lives until the built-in returns and so covers the draw below. It gets null
    // when the sprite is not self's own.
    SkeletonDrawScope own(OwnSprite(self, s));
    s->DrawSimple(SubImage(self, args, 1), GFloat(args, 2), GFloat(args, 3));
}

QF_BUILTIN(F_DrawSpriteExt) {
    CSprite* s = SpriteToRender(args);
    if (!s) return;
    SkeletonDrawScope own(OwnSprite(self, s));
    // The mask keeps the 24 colour bits and drops the top byte; opacity comes from argument 8
    // instead.
    s->Draw(SubImage(self, args, 1), GFloat(args, 2), GFloat(args, 3), GFloat(args, 4), GFloat(args, 5),
            GFloat(args, 6), GColour(args, 7) & 0xFFFFFFu, GFloat(args, 8));
}

QF_BUILTIN(F_DrawSpriteGeneral) {
    int id;
    CSprite* s = SpriteArg(args, 0, &id);
    // A missing sprite ends the call with no further report here, unlike SpriteToRender. The null
    // test must come first, as RefusedKind reads the sprite's kind.
    if (!s || RefusedKind(s, "draw_sprite_general")) return;
    s->DrawGeneral(SubImage(self, args, 1), GFloat(args, 2), GFloat(args, 3), GFloat(args, 4), GFloat(args, 5),
                   GFloat(args, 6), GFloat(args, 7), GFloat(args, 8), GFloat(args, 9), GFloat(args, 10),
                   GColour(args, 11), GColour(args, 12), GColour(args, 13), GColour(args, 14), GFloat(args, 15));
}

QF_BUILTIN(F_DrawSpritePart) {
    int id;
    CSprite* s = SpriteArg(args, 0, &id);
    if (!s || RefusedKind(s, "draw_sprite_part")) return;
    // The short form fills in scale 1, white and the current draw alpha, which the ext form takes
    // from arguments 8 to 11.
    s->DrawPart(SubImage(self, args, 1), GFloat(args, 2), GFloat(args, 3), GFloat(args, 4), GFloat(args, 5),
                GFloat(args, 6), GFloat(args, 7), 1, 1, 0xFFFFFF, Draw_GetAlpha());
}

QF_BUILTIN(F_DrawSpritePartExt) {
    int id;
    CSprite* s = SpriteArg(args, 0, &id);
    if (!s || RefusedKind(s, "draw_sprite_part_ext")) return;
    s->DrawPart(SubImage(self, args, 1), GFloat(args, 2), GFloat(args, 3), GFloat(args, 4), GFloat(args, 5),
                GFloat(args, 6), GFloat(args, 7), GFloat(args, 8), GFloat(args, 9), GColour(args, 10),
                GFloat(args, 11));
}

QF_BUILTIN(F_DrawSpritePos) {
    int id;
    CSprite* s = SpriteArg(args, 0, &id);
    if (!s) {
        Error_Report("Trying to draw non-existing sprite.");
        return;
    }
    if (RefusedKind(s, "draw_sprite_pos")) return;
    // The colour is fixed to white; only the alpha can be set, through the last argument.
    s->DrawPos(SubImage(self, args, 1), GFloat(args, 2), GFloat(args, 3), GFloat(args, 4), GFloat(args, 5),
               GFloat(args, 6), GFloat(args, 7), GFloat(args, 8), GFloat(args, 9), 0xFFFFFF, GFloat(args, 10));
}

namespace {
// The two stretched built-ins differ in colour and alpha alone, which they pass in. The name is
// used for the report on skeleton sprites.
void Stretched(CInstance* self, RValue* args, const char* name, std::uint32_t colour, float alpha) {
    CSprite* s = SpriteToRender(args);
    if (!s) return;
    if (RefusedSkeleton(s, name)) return;
    s->DrawStretched(SubImage(self, args, 1), GFloat(args, 2), GFloat(args, 3), GFloat(args, 4), GFloat(args, 5),
                     colour, alpha);
}

void Tiled(CInstance* self, RValue* args, const char* name, float xs, float ys, std::uint32_t colour, float alpha) {
    // The tiled area is the room's width and height, so without a current room there is nothing to
    // cover.
    if (!Run_Room) return;
    CSprite* s = SpriteToRender(args);
    if (!s) return;
    if (RefusedSkeleton(s, name)) return;
    s->DrawTiled(SubImage(self, args, 1), GFloat(args, 2), GFloat(args, 3), xs, ys, true, true, 0, 0,
                 float(Run_Room->width), float(Run_Room->height), colour, alpha);
}
} // namespace

QF_BUILTIN(F_DrawSpriteStretched) {
    Stretched(self, args, "draw_sprite_stretched", 0xFFFFFF, Draw_GetAlpha());
}

QF_BUILTIN(F_DrawSpriteStretchedExt) {
    Stretched(self, args, "draw_sprite_stretched_ext", GColour(args, 6), GFloat(args, 7));
}

QF_BUILTIN(F_DrawSpriteTiled) {
    Tiled(self, args, "draw_sprite_tiled", 1, 1, 0xFFFFFF, Draw_GetAlpha());
}

QF_BUILTIN(F_DrawSpriteTiledExt) {
    // Tiled makes this test too, but its arguments are evaluated before it is entered. Testing
    // here keeps arguments 4 to 7 from being read when there is no room.
    if (!Run_Room) return;
    Tiled(self, args, "draw_sprite_tiled_ext", GFloat(args, 4), GFloat(args, 5), GColour(args, 6), GFloat(args, 7));
}
