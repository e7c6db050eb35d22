// Sections:
//   Helpers          the calling instance's skeleton state, sprite and list arguments
//   Tracks           animations, mixes, frames, positions and event frames
//   Skins            skins, attachments and the draw-bounds flag
//   Bones and slots  bone and slot maps, slot colours, the data's name lists
//   Bounds           boxes, polygons and the slot search
//   Drawing          the four skeleton draw built-ins and the blending switches
#include "Files/Code/Array.h"
#include "Files/Code/Console.h"
#include "Files/Code/Error.h"
#include "Files/Code/ObjectKinds.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Function/Function_GraphicsBuiltins.h"
#include "Files/Object/Instance.h"
#include "Files/Sprite/Draw_Shared.h"
#include "Files/Sprite/Skeleton_Instance.h"
#include "Files/Sprite/Skeleton_Skin.h"
#include "Files/Sprite/Skeleton_Sprite.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Files/Support/DS_Tables.h"

#include <cmath>
#include <span>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Helpers

namespace {

// The nearest float to pi, written out as a double. The bone state getter and setter both use it,
// so they turn by the same angle and a position that is read and written back stays put.
constexpr double kSkeletonBuiltinPi = 3.1415927410125732;

// The calling instance's skeleton state, after the instance check; null without one.
CSkeletonInstance* SkeletonOwn(CInstance* self) {
    // The outcome of the required check is not used here, so the second test is what decides. A
    // self that is not an instance gives null instead of a call through it.
    Builtin_RequireInstance(self);
    return Instance_IsInstance(self) ? self->GetSkeletonAnimation() : nullptr;
}

// Resolves the reference to an index first and then looks that index up in the sprite table.
// Callers test the result for null.
CSprite* SkeletonSpriteArg(RValue* args, int i) {
    return Sprite_Data(Arg_GetRefIndex(args, i, REFTYPE_SPRITE, Sprite_Count(), nullptr, false, false));
}

// Gives a skeleton only for a sprite of the skeleton kind that has its data. The tests run left to
// right, so a pointer is known to be set before the next one is read through it, and callers can
// use data without a further test.
const CSkeletonSprite* SkeletonArg(RValue* args, int i) {
    const CSprite* s = SkeletonSpriteArg(args, i);
    return s && s->kind == kSpriteSkeleton && s->skeleton && s->skeleton->data ? s->skeleton : nullptr;
}

// The argument is a plain number, looked up in the list table. Callers test the result for null
// before they add to it.
CDS_List* SkeletonListArg(RValue* args, int i) {
    return DsList_Get(Arg_GetInt32(args, i));
}

CDS_Map* SkeletonMapArg(RValue* args, int i) {
    return g_DsMaps.Get(Arg_GetInt32(args, i));
}

// The local value is initialised before SetString and released after the add, so a loop over many
// names leaves no string reference held here.
void SkeletonAddText(CDS_List* list, const std::string& text) {
    RValue v;
    v.InitUndefined();
    v.SetString(text.c_str());
    list->Add(v);
    v.Release();
}

// Called first in the text getters, so that one without a skeleton state still returns a string.
void SkeletonEmptyText(RValue& result) {
    result.SetString("");
}

// The number under key, when the map holds one.
bool SkeletonMapNumber(const CDS_Map* map, const char* key, float& out) {
    // The key value serves the lookup alone and is released before the early returns below, so
    // none of them has to clean up.
    RValue k;
    k.InitUndefined();
    k.SetString(key);
    const DsMapNode* node = map->Find(k);
    k.Release();
    if (!node) return false;
    const std::uint32_t kind = node->value.Kind();
    // Other kinds, such as a string, are treated like a missing key: out keeps its old value.
    // Callers pass the live field as out, which makes a partial map a partial update. A map with
    // just "angle" changes the rotation and leaves the scales as they were.
    if (kind != VALUE_REAL && kind != VALUE_INT32 && kind != VALUE_INT64 && kind != VALUE_BOOL) return false;
    out = float(node->value.AsReal());
    return true;
}

// track = argument i when passed, else def.
int SkeletonTrackArg(int argc, RValue* args, int i, int def) {
    return argc > i ? Arg_GetInt32(args, i) : def;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Tracks

namespace {
// After a track-0 change that restarted the animation: the instance's frame starts over too.
void RestartFrame(CInstance* self, CSkeletonInstance* s) {
    self->image_index = 0;
    // draw_self adds this delta to the image index. Left in place, frames from the old animation's
    // wrap would be added to the new animation's first frame.
    self->m_pendingFrameDelta = 0;
    s->SetTrackFrame(0, 0);
}
} // namespace

// The optional second argument defaults to looping. A false return from SetAnimation leads to
// RestartFrame. The result is 0 without a skeleton state and 1 otherwise, whichever way
// SetAnimation answered.
QF_BUILTIN(F_SkeletonAnimationSet) {
    result.InitNumber(0);
    const char* name = Arg_GetString(args, 0);
    const bool loop = argc > 1 ? Arg_GetBool(args, 1) : true;
    CSkeletonInstance* s = SkeletonOwn(self);
    if (!s) return;
    if (!s->SetAnimation(name, loop, self)) RestartFrame(self, s);
    result.InitNumber(1);
}

QF_BUILTIN(F_SkeletonAnimationSetExt) {
    result.InitNumber(-1);
    const char* name = Arg_GetString(args, 0);
    const int track = Arg_GetInt32(args, 1);
    const bool loop = argc > 2 ? Arg_GetBool(args, 2) : true;
    CSkeletonInstance* s = SkeletonOwn(self);
    if (!s) return;
    // The call stands first in the condition so that it runs for any track. RestartFrame writes
    // image_index and track 0, so a change on a higher track must not reach it, or it would rewind
    // the base animation.
    if (!s->SetTrackAnimation(name, track, loop, self) && track == 0) RestartFrame(self, s);
    result.InitNumber(1);
}

// The track may be left out and is then 0. The empty text set first is what a caller without a
// skeleton state receives.
QF_BUILTIN(F_SkeletonAnimationGet) {
    SkeletonEmptyText(result);
    const int track = SkeletonTrackArg(argc, args, 0, 0);
    if (CSkeletonInstance* s = SkeletonOwn(self)) result.SetString(s->GetTrackAnimationName(track).c_str());
}

// Sets the mix duration for going from the first named animation to the second. The result 1 says
// that a skeleton state was there to take it, not that the names were found, since nothing is
// returned by SetMix to this code.
QF_BUILTIN(F_SkeletonAnimationMix) {
    result.InitNumber(-1);
    const char* from = Arg_GetString(args, 0);
    const char* to = Arg_GetString(args, 1);
    const float duration = Arg_GetFloat(args, 2);
    if (CSkeletonInstance* s = SkeletonOwn(self)) {
        s->SetMix(from, to, duration);
        result.InitNumber(1);
    }
}

// Without the optional arguments the track is cleared with no mix out and a duration of 0. The
// result is 0 whether or not a skeleton state existed.
QF_BUILTIN(F_SkeletonAnimationClear) {
    result.InitNumber(0);
    const int track = Arg_GetInt32(args, 0);
    const bool mixOut = argc > 1 && Arg_GetBool(args, 1);
    const float duration = argc > 2 ? Arg_GetFloat(args, 2) : 0;
    if (CSkeletonInstance* s = SkeletonOwn(self)) s->ClearTrack(track, mixOut, duration);
}

QF_BUILTIN(F_SkeletonAnimationGetFrame) {
    result.InitNumber(-1);
    const int track = Arg_GetInt32(args, 0);
    if (CSkeletonInstance* s = SkeletonOwn(self)) {
        // The pose is updated before the read, so the frame returned reflects the instance's
        // present state and not just the last time it was posed.
        s->UpdatePoseForInstance(self);
        result.InitNumber(s->GetTrackFrame(track));
    }
}

// The frame is handed on as given, without the wrap and clamp that the position setter applies.
// The result is 0 in both cases.
QF_BUILTIN(F_SkeletonAnimationSetFrame) {
    result.InitNumber(0);
    const int track = Arg_GetInt32(args, 0);
    const float frame = Arg_GetFloat(args, 1);
    if (CSkeletonInstance* s = SkeletonOwn(self)) s->SetTrackFrame(track, frame);
}

namespace {
// The track's length in whole frames at the game's speed; 0 without an entry.
int TrackFrames(const CSkeletonInstance* s, int track) {
    // Both the state and its current entry may be null. They lead to 0 frames, which the two
    // callers treat as nothing to measure against.
    const SkeletonTrackEntry* e = s->state ? s->state->GetCurrent(track) : nullptr;
    // The product is truncated, not rounded: 1.25 seconds at 30 frames a second is 37.5, which
    // counts as 37 frames.
    return e && e->animation ? int(e->animation->duration * float(Skeleton_GameFps())) : 0;
}
} // namespace

QF_BUILTIN(F_SkeletonAnimationGetPosition) {
    result.InitNumber(-1);
    const int track = Arg_GetInt32(args, 0);
    CSkeletonInstance* s = SkeletonOwn(self);
    if (!s) return;
    s->UpdatePoseForInstance(self);
    const int n = TrackFrames(s, track);
    // An empty track, or an animation shorter than one frame, keeps the result at -1. It also
    // keeps the division below from dividing by zero.
    if (n <= 0) return;
    // The position is the whole frame over the track's length. Frame 12.7 of 48 gives 12 / 48 =
    // 0.25. The next line holds the result within 0 to 1 when the frame lies outside the track.
    const double p = std::trunc(s->GetTrackFrame(track)) / n;
    result.InitNumber(p < 0 ? 0 : p > 1 ? 1 : p);
}

QF_BUILTIN(F_SkeletonAnimationSetPosition) {
    result.InitNumber(0);
    const int track = Arg_GetInt32(args, 0);
    const double position = Arg_GetReal(args, 1);
    CSkeletonInstance* s = SkeletonOwn(self);
    // Infinity and NaN have to stop here: they have no usable fraction, and converting such a
    // value to int further down is undefined.
    if (!s || !std::isfinite(position)) return;
    // Keeps the fraction, so positions wrap: 1.25 becomes 0.25, and -0.25 becomes 0.75 after the
    // line below. Exactly 1 becomes 0, which is the start of the track and not its end.
    double p = position - std::trunc(position);
    if (p < 0) p += 1;
    const int n = TrackFrames(s, track);
    if (n <= 0) return;
    // With 48 frames a position of 0.75 gives frame 36. The clamp on the next line matters for a
    // tiny negative position: adding 1 to it can round to exactly 1, which would give frame 48
    // where the last one is 47.
    int frame = int(n * p);
    frame = frame < 0 ? 0 : frame > n - 1 ? n - 1 : frame;
    s->SetTrackFrame(track, float(frame));
}

QF_BUILTIN(F_SkeletonAnimationIsFinished) {
    result.InitBool(false);
    const int track = Arg_GetInt32(args, 0);
    if (CSkeletonInstance* s = SkeletonOwn(self)) {
        // Posed first for the same reason as in the frame getter: the finished test is to see the
        // track after the update.
        s->UpdatePoseForInstance(self);
        result.InitBool(s->IsTrackFinished(track));
    }
}

QF_BUILTIN(F_SkeletonAnimationIsLooping) {
    result.InitBool(false);
    const int track = Arg_GetInt32(args, 0);
    if (CSkeletonInstance* s = SkeletonOwn(self)) result.InitBool(s->IsTrackLooping(track));
}

QF_BUILTIN(F_SkeletonAnimationGetDuration) {
    result.InitNumber(0);
    const char* name = Arg_GetString(args, 0);
    if (CSkeletonInstance* s = SkeletonOwn(self)) result.InitNumber(s->GetAnimationDuration(name));
}

QF_BUILTIN(F_SkeletonAnimationGetFrames) {
    result.InitNumber(0);
    const char* name = Arg_GetString(args, 0);
    if (CSkeletonInstance* s = SkeletonOwn(self)) result.InitNumber(s->GetAnimationLengthFrames(name));
}

QF_BUILTIN(F_SkeletonAnimationGetEventFrames) {
    // A failed search returns a one-element array holding -1, so a script receives an array on
    // either path and can tell failure by its first element.
    const double none = -1;
    const char* animation = Arg_GetString(args, 0);
    const char* event = Arg_GetString(args, 1);
    std::vector<float> frames;
    CSkeletonInstance* s = SkeletonOwn(self);
    if (!s || !s->GetEventFrames(animation, event, frames)) {
        Array_CreateNumbers(result, 1, &none);
        return;
    }
    // The search fills floats while the array builder takes doubles, so the values are widened
    // through a second vector.
    std::vector<double> numbers(frames.begin(), frames.end());
    Array_CreateNumbers(result, int(numbers.size()), numbers.data());
}

// ---------------------------------------------------------------------------------------------
// Skins

QF_BUILTIN(F_SkeletonSkinCreate) {
    // Builds a new skin out of several named ones. The names are collected and checked first, and
    // then looked up in the instance's skeleton data. The result stays undefined if the second
    // argument is not an array or there is no data to search.
    result.InitUndefined();
    Builtin_RequireInstance(self);
    const char* name = Arg_GetString(args, 0);
    if (args[1].Kind() != VALUE_ARRAY) {
        Error_Report("skeleton_skin_create argument 2 incorrect type (%s) expecting an Array", args[1].KindName());
        return;
    }
    std::vector<std::string> names;
    ArrayPayload* array = args[1].pArray;
    for (int i = 0; i < ArrayPayload::Length(array); ++i) {
        const RValue* e = ArrayPayload::Item(array, i);
        // A bad element is reported with its index and skipped. The strings around it still go
        // into the skin.
        if (e->Kind() != VALUE_STRING) {
            Error_Report("skeleton_skin_create argument 2 [array element %d] incorrect type (%s) expecting a String", i,
                         e->KindName());
            continue;
        }
        names.emplace_back(e->GetStringOrEmpty());
    }
    // The instance check already ran at the top, before any argument was read, so the state is
    // fetched directly here instead of through SkeletonOwn.
    CSkeletonInstance* s = Instance_IsInstance(self) ? self->GetSkeletonAnimation() : nullptr;
    if (!s || !s->data) return;
    // Allocated after the last early return, so no path leaves a skin behind that result does not
    // receive. A name that is not found is logged and passed over, so the skin may hold fewer
    // parts than asked for, or none. Skins are added in the order of the array.
    auto* skin = new CSkeletonSkin(name);
    for (const std::string& n : names) {
        const int k = s->data->FindSkin(n);
        if (k < 0)
            g_DebugConsole->Output("Skin %s not found in skeleton\n", n.c_str());
        else
            skin->skin->AddFrom(s->data->skins[k]);
    }
    result.InitObject(skin);
}

QF_BUILTIN(F_SkeletonSkinSet) {
    CSkeletonInstance* s = SkeletonOwn(self);
    // The kind is tested before the pointer, and the pointer before the object's own kind. The
    // static_cast below depends on all three. Anything that fails them is read as a skin name.
    const bool object =
        args[0].Kind() == VALUE_OBJECT && args[0].pObject && args[0].pObject->ObjectKind() == OBJECT_KIND_SKELETON_SKIN;
    result.InitNumber(object ? -1 : 1);
    if (object) {
        if (s) s->SetSkinObject(static_cast<CSkeletonSkin*>(args[0].pObject));
        return;
    }
    const char* name = Arg_GetString(args, 0);
    if (s) s->SetSkinByName(name);
}

QF_BUILTIN(F_SkeletonSkinGet) {
    SkeletonEmptyText(result);
    if (CSkeletonInstance* s = SkeletonOwn(self)) result.SetString(s->GetSkinName().c_str());
}

namespace {
// Shared by the create and replace built-ins, which differ in the replace flag alone. The
// arguments are read before any test, so the getters see them even when there is no skeleton
// state. The result stays -1 unless AddSpriteAttachment reports success.
void AttachmentCreate(RValue& result, CInstance* self, int argc, RValue* args, bool replace) {
    result.InitNumber(-1);
    const char* name = Arg_GetString(args, 0);
    const CSprite* sprite = SkeletonSpriteArg(args, 1);
    const int frame = Arg_GetInt32(args, 2);
    const float x = Arg_GetFloat(args, 3), y = Arg_GetFloat(args, 4);
    const float xs = Arg_GetFloat(args, 5), ys = Arg_GetFloat(args, 6), rot = Arg_GetFloat(args, 7);
    // Colour and alpha are optional, and default to white and fully opaque. As argc is tested
    // separately for the two, a call may give a colour and leave out the alpha.
    const std::uint32_t colour = argc > 8 ? GColour(args, 8) : 0xFFFFFF;
    const float alpha = argc > 9 ? Arg_GetFloat(args, 9) : 1;
    CSkeletonInstance* s = SkeletonOwn(self);
    if (!s || !sprite || frame < 0) return;
    // Attachments are made from bitmap sprites alone; other kinds are logged and refused. The name
    // is replaced by an empty text when null, because a null pointer must not be formatted with
    // %s.
    if (sprite->kind != kSpriteBitmap) {
        g_OutputConsole->Output("ERROR: Sprite '%s' is not valid for use as an attachment (must be a bitmap)\n",
                                sprite->name ? sprite->name : "");
        return;
    }
    if (s->AddSpriteAttachment(name, sprite, frame, x, y, xs, ys, rot, colour, alpha, replace)) result.InitNumber(1);
}
} // namespace

QF_BUILTIN(F_SkeletonAttachmentCreate) {
    AttachmentCreate(result, self, argc, args, false);
}
QF_BUILTIN(F_SkeletonAttachmentReplace) {
    AttachmentCreate(result, self, argc, args, true);
}

// An unknown name is logged and changes nothing else. Without a skeleton state the call ends
// silently, as there is nothing to search.
QF_BUILTIN(F_SkeletonAttachmentDestroy) {
    result.InitUndefined();
    const char* name = Arg_GetString(args, 0);
    CSkeletonInstance* s = SkeletonOwn(self);
    if (s && !s->RemoveCustomAttachment(name))
        g_DebugConsole->Output("skeleton_attachment_destroy: Attempted to destroy non-existant attachment '%s'\n",
                               name ? name : "");
}

// The result is a bool when a skeleton state exists and stays undefined otherwise, so a script can
// tell "no such attachment" from "no skeleton".
QF_BUILTIN(F_SkeletonAttachmentExists) {
    result.InitUndefined();
    const char* name = Arg_GetString(args, 0);
    if (CSkeletonInstance* s = SkeletonOwn(self)) result.InitBool(s->HasCustomAttachment(name));
}

QF_BUILTIN(F_SkeletonAttachmentGet) {
    SkeletonEmptyText(result);
    const char* slot = Arg_GetString(args, 0);
    if (CSkeletonInstance* s = SkeletonOwn(self)) result.SetString(s->GetSlotAttachmentName(slot).c_str());
}

// The second argument takes three forms. A string names an attachment. The number -1 passes a null
// name for the slot. Anything else is resolved as a sprite, including numbers other than -1.
QF_BUILTIN(F_SkeletonAttachmentSet) {
    result.InitNumber(-1);
    const char* slot = Arg_GetString(args, 0);
    CSkeletonInstance* s = SkeletonOwn(self);
    if (!s) return;
    const std::uint32_t kind = args[1].Kind();
    if (kind == VALUE_STRING) {
        s->SetSlotAttachment(slot, Arg_GetString(args, 1), false);
    } else if ((kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64) && args[1].AsReal() == -1) {
        s->SetSlotAttachment(slot, nullptr, false);
    } else {
        const CSprite* sprite = SkeletonSpriteArg(args, 1);
        // A sprite deleted from the table makes nothing, as the creation built-ins do.
        if (!sprite || !sprite->name) return;
        // The attachment is stored under the sprite's own name, so repeated calls with one sprite
        // find it again and do not add another. When it is missing, it is made from frame 0,
        // placed by the sprite's origin, at scale 1, unrotated, white and opaque. The slot is then
        // set by that name.
        if (!s->FindAttachment(slot, sprite->name, false))
            s->AddSpriteAttachment(sprite->name, sprite, 0, float(sprite->originX), float(sprite->originY), 1, 1, 0,
                                   0xFFFFFF, 1, false);
        s->SetSlotAttachment(slot, sprite->name, false);
    }
    result.InitNumber(1);
}

// The flag is kept on the instance's skeleton state, so it applies to this instance and not to
// others that use the same sprite.
QF_BUILTIN(F_SkeletonCollisionDrawSet) {
    result.InitNumber(-1);
    const bool on = Arg_GetBool(args, 0);
    if (CSkeletonInstance* s = SkeletonOwn(self)) {
        s->drawBounds = on;
        result.InitNumber(1);
    }
}

// ---------------------------------------------------------------------------------------------
// Bones and slots

namespace {
// The bone and map of a bone built-in, found from its first two arguments.
struct BoneTarget {
    // These are meant to be used after FindBoneTarget has returned true. The bone points into the
    // skeleton's own array and the map into the map table, so neither belongs to this struct or
    // should be kept beyond the built-in.
    CSkeletonInstance* s = nullptr;
    SkeletonBone* bone = nullptr;
    CDS_Map* map = nullptr;
};

// The result is 1 when the bone and the map both exist (the built-in goes on), 0 when either is
// missing, -1 without a skeleton state.
bool FindBoneTarget(RValue& result, CInstance* self, RValue* args, BoneTarget& t) {
    result.InitNumber(-1);
    t.s = SkeletonOwn(self);
    if (!t.s || !t.s->skeleton) return false;
    const char* name = Arg_GetString(args, 0);
    // A null name is treated like an unknown bone: the index is -1 and the bone pointer stays
    // null.
    const int b = name ? t.s->skeleton->FindBone(name) : -1;
    t.map = SkeletonMapArg(args, 1);
    t.bone = b >= 0 ? &t.s->skeleton->bones[b] : nullptr;
    result.InitNumber(t.bone && t.map ? 1 : 0);
    return t.bone && t.map;
}

// The keys of a bone's setup data and of its local pose, as the maps name them.
template <class Of> struct BoneKey {
    // Pairs a map key with a pointer to a float member. One loop can then read or write a whole
    // set of fields, and getter and setter cannot disagree on the key names.
    const char* key;
    float Of::*field;
};
constexpr BoneKey<SkeletonBoneData> kBoneDataKeys[] = {
    {"length", &SkeletonBoneData::length}, {"x", &SkeletonBoneData::x},
    {"y", &SkeletonBoneData::y},           {"angle", &SkeletonBoneData::rotation},
    {"xscale", &SkeletonBoneData::scaleX}, {"yscale", &SkeletonBoneData::scaleY},
};
// x and y must stay the first two entries. The state setter skips them with subspan(2) because it
// works them out from the world position; a key placed before them would shift that cut.
constexpr BoneKey<SkeletonBone> kBoneStateKeys[] = {
    {"x", &SkeletonBone::x},           {"y", &SkeletonBone::y},           {"angle", &SkeletonBone::rotation},
    {"xscale", &SkeletonBone::scaleX}, {"yscale", &SkeletonBone::scaleY},
};
} // namespace

QF_BUILTIN(F_SkeletonBoneDataGet) {
    BoneTarget t;
    if (!FindBoneTarget(result, self, args, t)) return;
    // The guard lasts to the end of the built-in, so the clear and the refill happen under one
    // hold of the mutex.
    DsMutex_Guard hold;
    t.map->Clear();
    const SkeletonBoneData& d = *t.bone->data;
    for (const auto& k : kBoneDataKeys) t.map->AddByName(k.key, d.*k.field, nullptr);
    // Numbers are added with a null text, and texts with 0 as the number. A bone without a parent
    // gets an empty text here, so the key is present for every bone; the state getter leaves it
    // out instead.
    t.map->AddByName("parent", 0, d.parent >= 0 ? t.s->data->bones[d.parent].name.c_str() : "");
}

QF_BUILTIN(F_SkeletonBoneDataSet) {
    BoneTarget t;
    if (!FindBoneTarget(result, self, args, t)) return;
    // The setup data is the sprite's, shared by every instance of it.
    auto& d = const_cast<SkeletonBoneData&>(*t.bone->data);
    DsMutex_Guard hold;
    // A key that is missing or not a number leaves its field alone. "parent" is not among the
    // keys, so a map from the getter can be written back without touching the hierarchy.
    for (const auto& k : kBoneDataKeys) SkeletonMapNumber(t.map, k.key, d.*k.field);
}

QF_BUILTIN(F_SkeletonBoneStateGet) {
    BoneTarget t;
    if (!FindBoneTarget(result, self, args, t)) return;
    SkeletonBone* bone = t.bone;
    CDS_Map* map = t.map;
    // The pose as it was last made (drawn, boxed or asked for).
    const double theta = -double(self->image_angle) * kSkeletonBuiltinPi / 180;
    // Turns the bone's skeleton-space position by the negated image angle and moves it to the
    // instance. With image_angle 90, the instance at (100, 100) and the bone at (10, 0), the
    // cosine is 0 and the sine -1, which gives (100, 90): ten pixels up, as y runs down.
    const double wx = std::cos(theta) * bone->worldX - std::sin(theta) * bone->worldY + self->x;
    const double wy = std::sin(theta) * bone->worldX + std::cos(theta) * bone->worldY + self->y;
    DsMutex_Guard hold;
    map->Clear();
    for (const auto& k : kBoneStateKeys) map->AddByName(k.key, bone->*k.field, nullptr);
    map->AddByName("worldX", wx, nullptr);
    map->AddByName("worldY", wy, nullptr);
    // The world angles are lowered by the image angle to match the turned position. They are not
    // wrapped: a bone at 30 under an image angle of 90 reads -60.
    map->AddByName("worldAngleX", bone->WorldRotationX() - self->image_angle, nullptr);
    map->AddByName("worldAngleY", bone->WorldRotationY() - self->image_angle, nullptr);
    map->AddByName("worldScaleX", bone->WorldScaleX(), nullptr);
    map->AddByName("worldScaleY", bone->WorldScaleY(), nullptr);
    map->AddByName("appliedAngle", bone->AppliedRotation(), nullptr);
    // A root bone gets no "parent" key at all, so a script should test for the key before reading
    // it.
    if (bone->parent >= 0) map->AddByName("parent", 0, t.s->data->bones[bone->parent].name.c_str());
}

// Writes a map back into the bone's local pose. Angle and scales are copied directly. The position
// may come from the world keys or from the local ones, and the code below decides between them by
// whether the world position has moved.
QF_BUILTIN(F_SkeletonBoneStateSet) {
    BoneTarget t;
    if (!FindBoneTarget(result, self, args, t)) return;
    SkeletonBone* bone = t.bone;
    CDS_Map* map = t.map;
    DsMutex_Guard hold;
    // Angle and scales; x and y follow from the world position below.
    for (const auto& k : std::span(kBoneStateKeys).subspan(2)) SkeletonMapNumber(map, k.key, bone->*k.field);
    // The world position as the state map shows it, with the map's parts put in.
    const double theta = -double(self->image_angle) * kSkeletonBuiltinPi / 180;
    const float c = float(std::cos(theta)), sn = float(std::sin(theta));
    // Starts from the bone's present world position, so a map without "worldX" or "worldY" keeps
    // that coordinate. The formula must match the state getter's, or an unedited map would look as
    // if the bone had been moved.
    float wx = c * bone->worldX - sn * bone->worldY + self->x;
    float wy = sn * bone->worldX + c * bone->worldY + self->y;
    SkeletonMapNumber(map, "worldX", wx);
    SkeletonMapNumber(map, "worldY", wy);
    // Turned back about the instance into the skeleton's space.
    const float rx = wx - self->x, ry = wy - self->y;
    // The inverse of the turn above: same cosine and sine, with the sign of the sine terms
    // swapped. At image angle 90 and instance (100, 100), a world position of (100, 90) has the
    // offset (0, -10) and comes back as (10, 0).
    const float tx = c * rx + sn * ry, ty = -sn * rx + c * ry;
    // An unchanged world position means that the script edited "x" or "y", if anything, so those
    // are taken. Once it has moved by 0.01 or more on either axis, the world position wins and the
    // local keys are ignored. The tolerance absorbs rounding between the getter's doubles and the
    // floats used here.
    if (std::fabs(tx - bone->worldX) < 0.01f && std::fabs(ty - bone->worldY) < 0.01f) {
        SkeletonMapNumber(map, "x", bone->x);
        SkeletonMapNumber(map, "y", bone->y);
        return;
    }
    const SkeletonBone& space = bone->parent >= 0 ? t.s->skeleton->bones[bone->parent] : *bone;
    // A bone's x and y are relative to its parent, so the target is converted through the parent's
    // space before it is stored.
    space.WorldToLocal(tx, ty, bone->x, bone->y);
}

namespace {
// Colour and alpha are stored by two separate calls on the same slot name. The result 1 means that
// a skeleton state existed; whether the slot was found is not looked at.
void SlotColourSet(RValue& result, CInstance* self, RValue* args) {
    result.InitNumber(-1);
    const char* slot = Arg_GetString(args, 0);
    const std::uint32_t colour = GColour(args, 1);
    const float alpha = Arg_GetFloat(args, 2);
    if (CSkeletonInstance* s = SkeletonOwn(self)) {
        s->SetSlotColour(slot, colour);
        s->SetSlotAlpha(slot, alpha);
        result.InitNumber(1);
    }
}
} // namespace

QF_BUILTIN(F_SkeletonSlotColourSet) {
    SlotColourSet(result, self, args);
}

QF_BUILTIN(F_SkeletonSlotColourGet) {
    result.InitNumber(-1);
    const char* slot = Arg_GetString(args, 0);
    if (CSkeletonInstance* s = SkeletonOwn(self)) result.InitNumber(double(s->GetSlotColour(slot)));
}

QF_BUILTIN(F_SkeletonSlotAlphaGet) {
    result.InitNumber(-1);
    const char* slot = Arg_GetString(args, 0);
    if (CSkeletonInstance* s = SkeletonOwn(self)) result.InitNumber(s->GetSlotAlpha(slot));
}

namespace {
// A sprite and list of the name-list built-ins, or null after the runtime error.
const SkeletonData* ListTarget(RValue* args, const char* builtin, CDS_List*& list) {
    // The sprite is checked before the list is looked up, so a wrong sprite is reported even when
    // the list is missing too.
    const CSkeletonSprite* sk = SkeletonArg(args, 0);
    if (!sk) {
        Error_Report("%s: Sprite is not a Skeleton", builtin);
        return nullptr;
    }
    list = SkeletonListArg(args, 1);
    // A list that does not exist gives null without a report from here, unlike the sprite case.
    // Callers therefore just stop on null.
    return list ? sk->data.get() : nullptr;
}

// One map per slot with its name, bone and attachment, appended to the list.
void AppendSlotMap(CDS_List* list, const SkeletonData& d, int slot, const SkeletonAttachment* shown,
                   const std::string& setup, bool live) {
    // Serves both slot built-ins. With live set, the attachment comes from shown, where null means
    // an empty slot; otherwise it comes from setup, where an empty text means the same. Both cases
    // read "(none)" in the map. The slot number must be a valid index into the data's slots.
    auto* map = new CDS_Map();
    const SkeletonSlotData& sd = d.slots[slot];
    map->AddByName("name", 0, sd.name.c_str());
    map->AddByName("bone", 0, d.bones[sd.bone].name.c_str());
    const char* attachment =
        live ? (shown ? shown->name.c_str() : "(none)") : (setup.empty() ? "(none)" : setup.c_str());
    map->AddByName("attachment", 0, attachment);
    RValue id;
    // The map goes into the map table, and the list receives its number there, not the map itself.
    id.InitNumber(DsMap_Insert(map));
    list->Add(id);
}
} // namespace

namespace {
// Appends the name of each item of one of the sprite's data lists.
template <class Items> void AppendNames(RValue& result, RValue* args, const char* builtin, Items SkeletonData::*items) {
    // The member pointer picks which of the data's lists to walk, and the template lets their item
    // types differ as long as the items have a name. The target list is not cleared, so names are
    // added after whatever it already holds.
    result.InitNumber(-1);
    CDS_List* list = nullptr;
    if (const SkeletonData* d = ListTarget(args, builtin, list))
        for (const auto& item : d->*items) SkeletonAddText(list, item.name);
}
} // namespace

// Defines one name-list built-in per line. The text is the name used in the error report, and the
// last argument is the member of SkeletonData to walk.
#define QF_SKELETON_NAMES(builtin, name, items)                                                                        \
    QF_BUILTIN(builtin) {                                                                                              \
        AppendNames(result, args, name, &SkeletonData::items);                                                         \
    }
QF_SKELETON_NAMES(F_SkeletonAnimationList, "skeleton_animation_list", animations)
QF_SKELETON_NAMES(F_SkeletonSkinList, "skeleton_skin_list", skins)
QF_SKELETON_NAMES(F_SkeletonBoneList, "skeleton_bone_list", bones)
QF_SKELETON_NAMES(F_SkeletonSlotList, "skeleton_slot_list", slots)
#undef QF_SKELETON_NAMES

QF_BUILTIN(F_SkeletonSlotData) {
    result.InitNumber(-1);
    CDS_List* list = nullptr;
    const SkeletonData* d = ListTarget(args, "skeleton_slot_map", list);
    if (!d) return;
    // Held across the whole loop, since every pass inserts a map and appends its number to the
    // list.
    DsMutex_Guard hold;
    // This version works from the sprite alone, so it shows the attachment from the setup data,
    // whatever an instance has on display.
    for (std::size_t i = 0; i < d->slots.size(); ++i)
        AppendSlotMap(list, *d, int(i), nullptr, d->slots[i].attachment, false);
    result.InitNumber(1);
}

QF_BUILTIN(F_SkeletonSlotDataInstance) {
    result.InitNumber(-1);
    CSkeletonInstance* s = SkeletonOwn(self);
    CDS_List* list = SkeletonListArg(args, 0);
    // Nothing is appended unless both the skeleton and the list exist, and the result then stays
    // -1.
    if (!s || !s->skeleton || !list) return;
    DsMutex_Guard hold;
    // Attachments come from the live slots while names and bones come from the data. One index is
    // used for both, which relies on the two being in the same order.
    for (std::size_t i = 0; i < s->skeleton->slots.size(); ++i)
        AppendSlotMap(list, *s->data, int(i), s->skeleton->slots[i].attachment, "", true);
    result.InitNumber(1);
}

// ---------------------------------------------------------------------------------------------
// Bounds

QF_BUILTIN(F_SkeletonGetMinMax) {
    // The box stays all zeros when there is no skeleton state or it has no bounds to give, so a
    // script always receives four numbers.
    double box[4] = {0, 0, 0, 0};
    float m[4];
    CSkeletonInstance* s = SkeletonOwn(self);
    if (s && s->GetMinMax(m)) {
        // The bounds are relative to the instance. Entries 0 and 2 are x values and 1 and 3 are y
        // values, so they are moved by the matching coordinate.
        box[0] = m[0] + self->x, box[1] = m[1] + self->y, box[2] = m[2] + self->x, box[3] = m[3] + self->y;
    }
    Array_CreateNumbers(result, 4, box);
}

QF_BUILTIN(F_SkeletonGetNumBounds) {
    result.InitNumber(0);
    if (CSkeletonInstance* s = SkeletonOwn(self)) result.InitNumber(s->GetBoundsCount());
}

QF_BUILTIN(F_SkeletonGetBounds) {
    const int n = Arg_GetInt32(args, 0);
    CSkeletonInstance* s = SkeletonOwn(self);
    std::string name;
    std::vector<float> v;
    // Without such a polygon the result is the two-element array 0 and "", the same head as a real
    // one with no points after it.
    if (!s || !s->GetBoundsPolygon(n, name, v)) {
        const double zero = 0;
        const char* const texts[2] = {nullptr, ""};
        const double numbers[2] = {zero, zero};
        Array_CreateValues(result, 2, numbers, texts);
        return;
    }
    // The array holds the point count, the polygon's name, and then x and y in turn. A box of 4
    // points has 8 coordinates, so it makes 10 entries with 4 in the first. A null in texts leaves
    // that entry a number.
    std::vector<double> numbers(v.size() + 2);
    std::vector<const char*> texts(v.size() + 2, nullptr);
    numbers[0] = double(v.size() / 2);
    texts[1] = name.c_str();
    // Even places in v are x and odd ones y; the parity picks which instance coordinate to add.
    for (std::size_t i = 0; i < v.size(); ++i) numbers[i + 2] = v[i] + (i % 2 ? self->y : self->x);
    Array_CreateValues(result, int(numbers.size()), numbers.data(), texts.data());
}

QF_BUILTIN(F_SkeletonFindSlot) {
    result.InitUndefined();
    Builtin_RequireInstance(self);
    const float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1);
    CDS_List* list = SkeletonListArg(args, 2);
    if (!list || !Instance_IsInstance(self)) return;
    // The state is fetched only while the instance's current sprite is a skeleton, because that
    // sprite is also needed for the animation length below.
    const CSprite* sprite = Sprite_Data(self->sprite_index);
    CSkeletonInstance* s = sprite && sprite->kind == kSpriteSkeleton ? self->GetSkeletonAnimation() : nullptr;
    if (!s) return;
    DsMutex_Guard hold;
    // Cleared after all the tests have passed, so a call that ends early leaves the list's old
    // contents in place.
    list->Clear();
    // The direction is set before the pose is made, because the slot search then works on that
    // pose with the y axis running down.
    Skeleton_SetYDown(true);
    float frame = self->image_index;
    const float length = s->GetAnimationFrames(sprite, 0);
    // With a length of 20, index 19.5 is used as it stands, while 20 and -1 go through
    // Math_WrapFloat. A length of 0 skips the wrap, as there is no range to wrap into.
    if (length > 0 && (frame < 0 || frame >= length)) frame = Math_WrapFloat(frame, length);
    s->UpdatePose(frame, self->image_xscale, self->image_yscale, self->image_angle, self, nullptr);
    // The pose has the instance's scale and angle but not its position, so the point is made
    // relative to the instance before the search.
    for (const std::string& name : s->SlotsAtPoint(x - self->x, y - self->y)) SkeletonAddText(list, name);
}

// ---------------------------------------------------------------------------------------------
// Drawing

// The arguments after the first of the drawing built-ins: animation, skin, frame or time, place,
// scale, angle, colour and alpha.
struct SkeletonDrawArgs {
    // Reads arguments 1 to 10, so at least 11 must have been passed. Members are initialised in
    // the order of their declarations below, so the two orders should be kept the same.
    explicit SkeletonDrawArgs(RValue* args)
        : animation(Arg_GetString(args, 1)), skin(Arg_GetString(args, 2)), when(Arg_GetFloat(args, 3)),
          x(Arg_GetFloat(args, 4)), y(Arg_GetFloat(args, 5)), xs(Arg_GetFloat(args, 6)), ys(Arg_GetFloat(args, 7)),
          rot(Arg_GetFloat(args, 8)), colour(GColour(args, 9)), alpha(Arg_GetFloat(args, 10)) {}
    // These point at the arguments' text and are not copies, so the struct should not outlive the
    // built-in that made it.
    const char *animation, *skin;
    float when, x, y, xs, ys, rot;
    std::uint32_t colour;
    float alpha;
};

QF_BUILTIN(F_DrawSkeleton) {
    result.InitNumber(-1);
    const CSprite* sprite = SkeletonSpriteArg(args, 0);
    const SkeletonDrawArgs d(args);
    if (!sprite || sprite->kind != kSpriteSkeleton || !sprite->skeleton) return;
    // Self is passed as the owner only while it shows this same sprite. For any other sprite the
    // owner is null, so an unrelated skeleton state is not used for the draw.
    CInstance* owner = Instance_IsInstance(self) && self->sprite_index == sprite->index ? self : nullptr;
    sprite->skeleton->DrawAnimation(d.animation, d.skin, d.when, d.x, d.y, d.xs, d.ys, d.rot, d.colour, d.alpha, owner,
                                    sprite);
}

// Takes the same arguments as draw_skeleton's built-in, but the fourth is a time and not a frame,
// and no owner is passed on.
QF_BUILTIN(F_DrawSkeletonTime) {
    result.InitNumber(-1);
    const CSprite* sprite = SkeletonSpriteArg(args, 0);
    const SkeletonDrawArgs d(args);
    if (!sprite || sprite->kind != kSpriteSkeleton || !sprite->skeleton) return;
    sprite->skeleton->DrawAnimationTime(d.animation, d.skin, d.when, d.x, d.y, d.xs, d.ys, d.rot, d.colour, d.alpha);
}

// There is no skin argument here, so the frame sits at index 2 and the rest move down by one.
// SkeletonDrawArgs would read the wrong places, which is why the arguments are read one by one.
QF_BUILTIN(F_DrawSkeletonCollision) {
    result.InitNumber(-1);
    const CSprite* sprite = SkeletonSpriteArg(args, 0);
    const char* animation = Arg_GetString(args, 1);
    const float frame = Arg_GetFloat(args, 2), x = Arg_GetFloat(args, 3), y = Arg_GetFloat(args, 4);
    const float xs = Arg_GetFloat(args, 5), ys = Arg_GetFloat(args, 6), rot = Arg_GetFloat(args, 7);
    if (!sprite || sprite->kind != kSpriteSkeleton || !sprite->skeleton) return;
    sprite->skeleton->DrawCollision(animation, frame, x, y, xs, ys, rot, sprite);
}

QF_BUILTIN(F_DrawSkeletonInstance) {
    result.InitNumber(-1);
    const int id = Arg_GetInt32(args, 0);
    // Negative ids are not looked up at all and count as not found, so the message below names
    // them too.
    CInstance* instance = id >= 0 ? Instance_FindById(id) : nullptr;
    if (!instance) {
        g_DebugConsole->Output("skeleton_draw_instance: could not find specified instance %d\n", id);
        return;
    }
    const CSprite* sprite = Sprite_Data(instance->sprite_index);
    if (!sprite || sprite->kind != kSpriteSkeleton || !sprite->skeleton) return;
    // The sprite supplies the drawing and the instance supplies the state. Both must exist: an
    // instance may have a skeleton sprite and still have no state, which is logged.
    CSkeletonInstance* source = instance->GetSkeletonAnimation();
    if (!source) {
        g_DebugConsole->Output("skeleton_draw_instance: specified instance %d does not have skeleton data\n", id);
        return;
    }
    // SkeletonDrawArgs reads up to index 10, so a shorter call has to stop before it is built. The
    // result stays -1.
    if (argc < 11) return;
    const SkeletonDrawArgs d(args);
    sprite->skeleton->DrawInstance(*source, d.animation, d.skin, d.when, d.x, d.y, d.xs, d.ys, d.rot, d.colour,
                                   d.alpha);
}

// The four switch built-ins read and write settings that take no instance, so a change is not tied
// to the caller.
QF_BUILTIN(F_DrawEnableSkeletonBlendmodes) {
    Skeleton_SetBlendModes(Arg_GetBool(args, 0));
}
QF_BUILTIN(F_DrawGetEnableSkeletonBlendmodes) {
    result.InitBool(Skeleton_BlendModes());
}
QF_BUILTIN(F_DrawEnableSkeletonBlendOverride) {
    Skeleton_SetBlendOverride(Arg_GetBool(args, 0));
}
QF_BUILTIN(F_DrawGetEnableSkeletonBlendOverride) {
    result.InitBool(Skeleton_BlendOverride());
}
