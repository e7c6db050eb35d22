// Texture, UV and sprite-information queries of the drawing area, and the texture and
// texture-group built-ins of the resource registrar. Texture handles are texture ids or page
// entries; a value is taken as an entry only when it points at one the texture table knows.
//
// Sections:
//   Handles and UVs       TextureIdOf, UvArray, the members of sprite_get_info
//   Drawing-area run      sprite_get_uvs .. texture_get_uvs, texturegroup_add, texturegroup_delete
//   Resource run          texture_is_ready .. texture_debug_messages
#include "Files/Function/Function_Texture.h"

#include "Files/Background/Background_Chunk.h"
#include "Files/Code/Array.h"
#include "Files/Code/CompiledCall.h"
#include "Files/Code/Console.h"
#include "Files/Code/ObjectKinds.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Function/Function_Array.h"
#include "Files/Function/Function_Common.h"
#include "Files/Function/Function_Debug.h"
#include "Files/Graphics/NativeTexture.h"
#include "Files/Graphics/TextureGroup.h"
#include "Files/Graphics/TextureLoadManager.h"
#include "Files/Graphics/TextureTable.h"
#include "Files/Graphics/VertexBuilder.h"
#include "Files/Graphics_API/ImageCodecs.h"
#include "Files/Function/Function_Json.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/IO/LoadSave.h"
#include "Files/Sprite/SpriteDef.h"
#include "Files/Object/Instance.h"
#include "Files/Sequence/Sequence_Keyframes.h"
#include "Files/Sequence/Sequence_Services.h"
#include "Files/Sprite/Draw_Shared.h"
#include "Files/Sprite/Skeleton_Sprite.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Services.h"

#include <cmath>
#include <cstdint>

namespace {

// ---------------------------------------------------------------------------------------------
// Handles and UVs

// The texture id a handle names: an entry gives its page's id, anything else is an id.
int TextureIdOf(std::int64_t handle) {
    // The entry lookup comes first because a pointer value could also pass for a number. The page
    // id is read as unsigned 16 bits, so a stored -1 means 65535 here. A plain 12 stays 12, and a
    // number beyond 32 bits that matches no entry becomes -1 instead of being cut down to some
    // other id.
    if (const TexturePageEntry* e = GR_Texture_EntryFromValue(handle)) return std::uint16_t(e->texture);
    return (handle < INT32_MIN || handle > INT32_MAX) ? -1 : int(handle);
}

// The eight UV values of an entry on its page; the default array without an entry or a record.
void UvArray(RValue& result, const TexturePageEntry* e) {
    // Corners of the full page, no offset, and a frame that is drawn whole. Callers may thus pass
    // a null entry and still return a well-formed array of eight numbers.
    double v[8] = {0, 0, 1, 1, 0, 0, 1, 1};
    const TextureRecord* r = e ? GR_Texture_GetForDraw(std::uint16_t(e->texture), false, false, false, true) : nullptr;
    // A page whose size is zero keeps the defaults, which also keeps the reciprocals below finite.
    if (r && r->width != 0 && r->height != 0) {
        // On a 512 by 256 page, an entry at 128, 64 sized 64 by 32 gives 0.25, 0.25, 0.375, 0.375.
        const float iw = 1.0f / float(r->width), ih = 1.0f / float(r->height);
        v[0] = double(float(e->x) * iw);
        v[1] = double(float(e->y) * ih);
        v[2] = double(float(e->x + e->pageWidth) * iw);
        v[3] = double(float(e->y + e->pageHeight) * ih);
        // The two offsets stay in pixels; unlike the corners they are not divided by the page
        // size.
        v[4] = e->xOffset;
        v[5] = e->yOffset;
        // The share of the original frame that is actually drawn after cropping: 48 of 64 pixels
        // gives 0.75. A frame size of 0 counts as drawn whole, which avoids dividing by zero.
        v[6] = e->frameWidth ? double(e->drawnWidth) / double(e->frameWidth) : 1.0;
        v[7] = e->frameHeight ? double(e->drawnHeight) / double(e->frameHeight) : 1.0;
    }
    Array_CreateNumbers(result, 8, v);
}

// May return null. Callers test for that themselves because they answer differently: some report
// an error, while F_SpriteGetInfo returns quietly.
CSprite* SpriteArg(RValue* args, int i) {
    return Sprite_Data(Arg_GetRefIndex(args, i, REFTYPE_SPRITE, Sprite_Count(), nullptr, false, false));
}

// The frame's page entry (frame reduced into the frame count), or null.
const TexturePageEntry* FrameEntry(const CSprite* s, int frame) {
    if (!s->pageEntries || s->pageEntryCount <= 0 || s->frameCount <= 0) return nullptr;
    // The remainder keeps the sign of the frame number in C++, so a negative one is moved up by
    // the count. With 4 frames, 9 becomes 1 and -1 becomes 3.
    int f = frame % s->frameCount;
    if (f < 0) f += s->frameCount;
    // There can be fewer entries than frames, so the reduced frame still needs its own bound
    // check.
    return f < s->pageEntryCount ? s->pageEntries[f] : nullptr;
}

// The value passed in must already be initialised, because it is released before it takes the new
// struct. The value then holds the object, and the returned pointer serves only to fill in
// members.
ZDObjectBase* NewStruct(RValue& value) {
    ZDObjectBase* out = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    value.Release();
    value.InitObject(out);
    Struct_InitPlain(&value, nullptr, nullptr, 0);
    return out;
}

bool IsVectorKind(int kind) {
    return kind == kSpriteSwf || kind == kSpriteSvg;
}

// An array member is written element by element into a value that starts as the number 0, so
// that one with no element stays that number.
void StoreInto(RValue& array, int index, const RValue& element) {
    // The first store replaces the starting number with a real array; later stores find the array
    // and add to it. Callers loop from the last index down, so that first store also carries the
    // highest index.
    if (array.Kind() != VALUE_ARRAY) {
        array.Release();
        array.InitUndefined();
        Array_NewValue(array);
    }
    Array_StoreElement(array, element, nullptr, index);
}

// Takes over the caller's array: after the member is set the local value is released, so it must
// not be used again. The order matters, as the struct has to be given the array while it is still
// held.
void SetMemberArray(ZDObjectBase* o, const char* key, RValue& array) {
    o->SetMemberValue(key, &array, 0);
    array.Release();
}

// The caller has to release the returned value once it has been stored.
RValue Text(const char* text) {
    RValue v;
    v.InitUndefined();
    v.SetString(text);
    return v;
}

// An array of texts written from the last to the first; the number 0 when there is none.
template <class Items> void SetNames(ZDObjectBase* o, const char* key, const Items& items) {
    RValue array;
    array.InitNumber(0);
    // The size is turned into a signed int because the loop ends by going below zero; an unsigned
    // counter would never do so. An empty list starts at -1 and skips the loop.
    for (int i = int(items.size()) - 1; i >= 0; --i) {
        RValue name = Text(items[std::size_t(i)].name.c_str());
        StoreInto(array, i, name);
        name.Release();
    }
    SetMemberArray(o, key, array);
}

// The atlas, names, bones and slots of a skeleton sprite.
void SkeletonInfo(ZDObjectBase* info, const CSkeletonSprite* k) {
    const int pages = k->GetAtlasPageCount();
    info->SetMemberReal("num_atlas", pages, 0);
    RValue textures;
    textures.InitNumber(0);
    for (int i = pages - 1; i >= 0; --i) {
        RValue id;
        id.InitNumber(k->GetAtlasPageTexture(i));
        StoreInto(textures, i, id);
    }
    SetMemberArray(info, "atlas_textures", textures);
    info->SetMemberBool("premultiplied", k->IsPremultiplied(), 0);
    const SkeletonData* d = k->data.get();
    // Without loaded data the struct ends here: it has the atlas members and the premultiplied
    // flag, but no names, bones or slots.
    if (!d) return;
    SetNames(info, "animation_names", d->animations);
    SetNames(info, "skin_names", d->skins);
    RValue bones;
    bones.InitNumber(0);
    for (int i = int(d->bones.size()) - 1; i >= 0; --i) {
        const SkeletonBoneData& b = d->bones[std::size_t(i)];
        RValue bone;
        // NewStruct releases its argument, so the value needs a defined state first.
        bone.InitUndefined();
        ZDObjectBase* o = NewStruct(bone);
        RValue parent;
        parent.InitUndefined();
        // The parent is given by name, not index. A bone without a parent has a negative index
        // here and still gets the member, left undefined.
        if (b.parent >= 0) parent.SetString(d->bones[std::size_t(b.parent)].name.c_str());
        o->SetMemberValue("parent", &parent, 0);
        parent.Release();
        o->SetMemberString("name", b.name.c_str(), 0);
        o->SetMemberReal("index", b.index, 0);
        o->SetMemberReal("length", b.length, 0);
        o->SetMemberReal("x", b.x, 0);
        o->SetMemberReal("y", b.y, 0);
        o->SetMemberReal("rotation", b.rotation, 0);
        o->SetMemberReal("scale_x", b.scaleX, 0);
        o->SetMemberReal("scale_y", b.scaleY, 0);
        o->SetMemberReal("shear_x", b.shearX, 0);
        o->SetMemberReal("shear_y", b.shearY, 0);
        o->SetMemberReal("transform_mode", b.inherit, 0);
        StoreInto(bones, i, bone);
        bone.Release();
    }
    SetMemberArray(info, "bones", bones);
    RValue slots;
    slots.InitNumber(0);
    for (int i = int(d->slots.size()) - 1; i >= 0; --i) {
        const SkeletonSlotData& sd = d->slots[std::size_t(i)];
        RValue slot;
        slot.InitUndefined();
        ZDObjectBase* o = NewStruct(slot);
        o->SetMemberString("name", sd.name.c_str(), 0);
        o->SetMemberReal("index", sd.index, 0);
        // The bone index is checked at both ends before it is used, and a slot without a usable
        // bone is given the text "(none)" rather than undefined, so the member is a string in each
        // case.
        const bool bone = sd.bone >= 0 && std::size_t(sd.bone) < d->bones.size();
        o->SetMemberString("bone", bone ? d->bones[std::size_t(sd.bone)].name.c_str() : "(none)", 0);
        o->SetMemberString("attachment", sd.attachment.c_str(), 0);
        o->SetMemberReal("red", sd.colour.r, 0);
        o->SetMemberReal("green", sd.colour.g, 0);
        o->SetMemberReal("blue", sd.colour.b, 0);
        o->SetMemberReal("alpha", sd.colour.a, 0);
        o->SetMemberReal("blend_mode", sd.blend, 0);
        // The dark colour members exist only for slots that have such a colour, so scripts should
        // test for them before reading.
        if (sd.hasDark) {
            o->SetMemberReal("dark_red", sd.dark.r, 0);
            o->SetMemberReal("dark_green", sd.dark.g, 0);
            o->SetMemberReal("dark_blue", sd.dark.b, 0);
            o->SetMemberReal("dark_alpha", sd.dark.a, 0);
        }
        // Always an array, appended to in order.
        RValue attachments;
        attachments.InitUndefined();
        Array_CreateNumbers(attachments, 0, nullptr);
        // The names are asked of the sprite by slot name, while the slot's own fields come from
        // the shared data.
        const std::vector<std::string> names = k->GetSlotAttachmentNames(sd.name.c_str());
        for (std::size_t n = 0; n < names.size(); ++n) {
            RValue name = Text(names[n].c_str());
            Array_StoreElement(attachments, name, nullptr, int(n));
            name.Release();
        }
        SetMemberArray(o, "attachments", attachments);
        StoreInto(slots, i, slot);
        slot.Release();
    }
    // A skeleton without slots passes the starting number on, so the member is then 0 and not an
    // empty array.
    SetMemberArray(info, "slots", slots);
}

// The messages of a sprite's sequence, one struct a message; undefined without the store.
void MessagesInfo(ZDObjectBase* info, const CSequence* q) {
    RValue messages;
    messages.InitUndefined();
    // Three outcomes are possible: no keyframe store leaves the member undefined, a store without
    // messages gives the number 0, and otherwise it is an array.
    if (q->messageEventKeyframes) {
        struct Message {
            float frame;
            // Points at the string inside the keyframe instead of copying it, so the sequence's
            // keys must not change until the structs below are written.
            const std::string* text;
        };
        // One key can carry several messages, so they are flattened first to learn each one's
        // final index. A key at frame 3 with two texts and one at frame 10 with a single text give
        // entries 0 and 1 for frame 3 and entry 2 for frame 10.
        std::vector<Message> all;
        for (int i = 0; i < q->messageEventKeyframes->GetKeyCount(); ++i) {
            const KeyframeBase* k = q->messageEventKeyframes->Key(i);
            if (!k || k->channels.empty()) continue;
            // The cast relies on this store holding message keys only. Just the first channel of
            // each keyframe is read.
            const auto* key = static_cast<const CMessageEventKey*>(k->channels.front().key);
            if (!key) continue;
            for (const std::string& text : key->events) all.push_back({k->frame, &text});
        }
        messages.InitNumber(0);
        for (int i = int(all.size()) - 1; i >= 0; --i) {
            RValue m;
            m.InitUndefined();
            ZDObjectBase* o = NewStruct(m);
            o->SetMemberReal("frame", all[std::size_t(i)].frame, 0);
            o->SetMemberString("message", all[std::size_t(i)].text->c_str(), 0);
            StoreInto(messages, i, m);
            m.Release();
        }
    }
    SetMemberArray(info, "messages", messages);
}

// The keyframes of the sequence's first track: key time, length and the image index shown.
void FrameTimingInfo(ZDObjectBase* info, const CSequence* q) {
    RValue timing;
    timing.InitUndefined();
    // A sequence without a track leaves the member undefined, while a track without keyframes
    // gives the number 0.
    if (q->firstTrack) {
        const std::vector<SequenceKeyframe>& keys = Track_GetRootKeyframeStore(q->firstTrack);
        timing.InitNumber(0);
        for (int i = int(keys.size()) - 1; i >= 0; --i) {
            const SequenceKeyframe& k = keys[std::size_t(i)];
            RValue t;
            t.InitUndefined();
            ZDObjectBase* o = NewStruct(t);
            o->SetMemberReal("frame", k.start, 0);
            o->SetMemberReal("duration", k.length, 0);
            // A keyframe without channels has no image to name, so the member is left out and only
            // the times are given.
            if (!k.channels.empty()) o->SetMemberReal("image_index", k.channels.front().asset, 0);
            StoreInto(timing, i, t);
            t.Release();
        }
    }
    SetMemberArray(info, "frame_info", timing);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Drawing-area run

QF_BUILTIN(F_SpriteGetUVs) {
    CSprite* s = SpriteArg(args, 0);
    // The conversion cuts towards zero, so -0.5 becomes frame 0 and does not count as negative
    // below.
    int frame = int(Arg_GetReal(args, 1));
    // 1. A negative frame is the calling instance's image index.
    if (frame < 0) {
        // The image index is read from self, so self must really be an instance. This test runs
        // before the sprite is checked, so when both are wrong the message is about the instance.
        if (!Instance_IsInstance(self)) {
            Error_Report("sprite_get_uvs() can only be called with a negative index from an instance\n");
            return;
        }
        // Rounds down, so image index 2.9 picks frame 2. A value beyond the frame count is brought
        // back into range by FrameEntry.
        frame = int(std::floor(self->GetImageIndex()));
    }
    // The kind is read next, so a missing sprite has to stop here even when the report returns.
    if (!s) {
        Error_Report("Trying to get texture from non-existing sprite.");
        return;
    }
    // 2. Only bitmap sprites have page entries.
    if (s->kind != kSpriteBitmap) {
        Error_Report("sprite_get_uvs: not supported for non-bitmap sprites");
        return;
    }
    // 3. The frame's entry on its page.
    UvArray(result, FrameEntry(s, frame));
}

QF_BUILTIN(F_SpriteGetTexture) {
    CSprite* s = SpriteArg(args, 0);
    if (!s) {
        Error_Report("Trying to get texture from non-existing sprite.");
        return;
    }
    if (IsVectorKind(s->kind) || s->kind == kSpriteSkeleton) {
        // Set before the report, so that a script which catches the error and goes on finds -1 in
        // the result.
        Result_Number(result, -1);
        Error_Report(s->kind == kSpriteSkeleton ? "sprite_get_texture: not supported for skeleton based sprites"
                                                : "sprite_get_texture: not supported for vector sprites");
        return;
    }
    const int frame = int(Arg_GetReal(args, 1));
    // This -1 is what the script gets when the sprite has no frames or the chosen frame has
    // neither an entry nor a texture.
    void* handle = reinterpret_cast<void*>(std::intptr_t(-1));
    if (s->frameCount > 0) {
        // Adding the count between the two remainders brings negative frames into range in one
        // expression: with 4 frames, -1 gives 3 and 5 gives 1.
        const int f = ((frame % s->frameCount) + s->frameCount) % s->frameCount;
        // The page entry is preferred over a bare texture id because it also carries the frame's
        // area on the page. Passed on to texture_get_uvs, an entry yields that area, while an id
        // yields the default array.
        if (s->pageEntries && f < s->pageEntryCount && s->pageEntries[f])
            handle = s->pageEntries[f];
        else if (s->frameTextures && f < s->frameTextureCount)
            handle = reinterpret_cast<void*>(std::intptr_t(s->frameTextures[f]));
    }
    result.Release();
    result.InitPtr(handle);
}

QF_BUILTIN(F_SpriteGetInfo) {
    CSprite* s = SpriteArg(args, 0);
    // No report and no change to the result when the sprite doesn't exist.
    if (!s) return;
    // 3. The reported frame count: a bitmap sprite without its first entry reports none.
    int n = s->frameCount;
    // The adjusted count feeds both "num_subimages" and the loop over frames, so the two members
    // agree.
    if (s->kind == kSpriteBitmap && n > 0 && s->pageEntries && (s->pageEntryCount <= 0 || !s->pageEntries[0])) n = 0;
    // 4. The common members, in order.
    ZDObjectBase* info = NewStruct(result);
    info->SetMemberReal("width", s->width, 0);
    info->SetMemberReal("height", s->height, 0);
    info->SetMemberReal("xoffset", s->originX, 0);
    info->SetMemberReal("yoffset", s->originY, 0);
    info->SetMemberBool("transparent", s->transparent, 0);
    info->SetMemberBool("smooth", s->smooth, 0);
    info->SetMemberBool("preload", s->preload, 0);
    info->SetMemberReal("type", s->kind, 0);
    info->SetMemberReal("bbox_left", s->bboxLeft, 0);
    info->SetMemberReal("bbox_top", s->bboxTop, 0);
    info->SetMemberReal("bbox_right", s->bboxRight, 0);
    info->SetMemberReal("bbox_bottom", s->bboxBottom, 0);
    info->SetMemberString("name", s->name ? s->name : "", 0);
    info->SetMemberReal("num_subimages", n, 0);
    // The sequence's timing when the sprite has one, else its own.
    info->SetMemberReal("frame_speed", s->sequence ? s->sequence->playbackSpeed : s->playbackSpeed, 0);
    info->SetMemberReal("frame_type", s->sequence ? s->sequence->playbackSpeedType : s->playbackSpeedType, 0);
    // Both flags are derived from the one collision kind, so they cannot be true together; a
    // sprite of some other kind has both false.
    info->SetMemberBool("use_mask", s->collisionKind == kCollisionPrecise, 0);
    info->SetMemberBool("rotated_bounds", s->collisionKind == kCollisionRotatedRect, 0);
    // Masks made at run time take the place of those from the data file, so the count has to
    // follow whichever set is in use.
    info->SetMemberReal("num_masks", s->masksGenerated ? s->generatedMaskCount : s->dataFileMaskCount, 0);
    // "frames": one struct per frame of a bitmap sprite, written last to first; none is the number 0.
    if (s->kind == kSpriteBitmap) {
        RValue frames;
        frames.InitNumber(0);
        for (int f = n - 1; f >= 0; --f) {
            const TexturePageEntry* e = (s->pageEntries && f < s->pageEntryCount) ? s->pageEntries[f] : nullptr;
            // A frame without an entry is skipped but keeps its index: if only frames 0 and 2 of
            // three have entries, they are still stored at 0 and 2. Positions in the array
            // therefore match frame numbers.
            if (!e) continue;
            RValue frame;
            frame.InitUndefined();
            ZDObjectBase* fs = NewStruct(frame);
            fs->SetMemberReal("x", e->x, 0);
            fs->SetMemberReal("y", e->y, 0);
            fs->SetMemberReal("w", e->pageWidth, 0);
            fs->SetMemberReal("h", e->pageHeight, 0);
            fs->SetMemberReal("x_offset", e->xOffset, 0);
            fs->SetMemberReal("y_offset", e->yOffset, 0);
            fs->SetMemberReal("crop_width", e->drawnWidth, 0);
            fs->SetMemberReal("crop_height", e->drawnHeight, 0);
            fs->SetMemberReal("original_width", e->frameWidth, 0);
            fs->SetMemberReal("original_height", e->frameHeight, 0);
            // The page id is a number here, read as unsigned 16 bits like in TextureIdOf, and not
            // the entry pointer that sprite_get_texture returns.
            fs->SetMemberReal("texture", std::uint16_t(e->texture), 0);
            StoreInto(frames, f, frame);
            frame.Release();
        }
        SetMemberArray(info, "frames", frames);
    } else if (s->kind == kSpriteSkeleton && s->skeleton) {
        SkeletonInfo(info, s->skeleton);
    }
    // "nineslice": the sprite's own settings object, shared (a change through it acts on the
    // sprite); undefined without them.
    RValue nine;
    nine.InitUndefined();
    if (s->nineSlice) nine.InitObject(s->nineSlice);
    info->SetMemberValue("nineslice", &nine, 0);
    // "messages" and "frame_info": the sprite's frame sequence, undefined without one.
    if (s->sequence) {
        MessagesInfo(info, s->sequence);
        FrameTimingInfo(info, s->sequence);
    } else {
        // Both members are still created, so a script can read them without first asking whether
        // the sprite has a sequence.
        RValue undefined;
        undefined.InitUndefined();
        info->SetMemberValue("messages", &undefined, 0);
        info->SetMemberValue("frame_info", &undefined, 0);
    }
}

QF_BUILTIN(F_TextureGetWidth) {
    // The handle goes in whole, without TextureIdOf, so the callee still sees whether it was an
    // entry or an id.
    Result_Number(result, GR_Texture_GetTexelWidth(Arg_GetNumberOrPointer(args, 0)));
}

QF_BUILTIN(F_TextureGetHeight) {
    Result_Number(result, GR_Texture_GetTexelHeight(Arg_GetNumberOrPointer(args, 0)));
}

QF_BUILTIN(F_TexturePreload) {
    // Page entries are reduced to their page's id first, so preloading one frame's handle acts on
    // the whole page it lies on.
    GR_Texture_Prefetch(TextureIdOf(Arg_GetNumberOrPointer(args, 0)));
}

QF_BUILTIN(F_TextureSetPriority) {
    // The priority has no effect on this device.
    GR_Texture_Touch(TextureIdOf(Arg_GetNumberOrPointer(args, 0)));
    // The value is dropped, but the argument is still converted like any other number.
    Arg_GetInt32(args, 1);
}

QF_BUILTIN(F_TextureGlobalScale) {
    const int scale = Arg_GetInt32(args, 0);
    // A power of two has one bit set, so clearing its lowest bit leaves nothing: 8 & 7 is 0, while
    // 6 & 5 is 4. The sign test is needed too, because 0 would pass the bit test.
    if (scale <= 0 || (scale & (scale - 1)) != 0) {
        Error_Report("texture global scale needs to be a positive power of 2 integer (i.e. 1, 2, 4, 8....)");
        return;
    }
    Image_SetGlobalScale(scale);
}

QF_BUILTIN(F_TextureGetUVs) {
    // Only page entries have an area to return. A plain texture id is not an entry and gets the
    // default array.
    UvArray(result, GR_Texture_EntryFromValue(Arg_GetNumberOrPointer(args, 0)));
}

namespace {
// The tileset of argument 0 (an index or a tileset reference), or null after the report.
const CBackground* TilesetArg(RValue* args) {
    const int index = args[0].Kind() == VALUE_REF ? args[0].v32 : Arg_GetInt32(args, 0);
    if (!Background_Exists(index)) {
        Error_Report("Trying to get texture from non-existing tileset.");
        // After null the callers return at once and leave the result untouched.
        return nullptr;
    }
    return Background_Get(index);
}
} // namespace

QF_BUILTIN(F_TilesetGetTexture) {
    const CBackground* b = TilesetArg(args);
    if (!b) return;
    // With a page entry the handle is a pointer to it, otherwise the texture id in pointer form.
    // The const is cast away only because pointer values hold a plain void pointer.
    result.Release();
    result.InitPtr(b->pageEntry ? const_cast<std::uint8_t*>(b->pageEntry)
                                : reinterpret_cast<void*>(std::intptr_t(b->texture)));
}

QF_BUILTIN(F_TilesetGetUVs) {
    const CBackground* b = TilesetArg(args);
    if (!b) return;
    // The tileset keeps its entry as a byte pointer, hence the cast. A null entry is fine here, as
    // UvArray then returns its defaults.
    UvArray(result, reinterpret_cast<const TexturePageEntry*>(b->pageEntry));
}

// Run-time texture groups.

namespace {
// Deleting an added group deletes the sprites made for it (they all come after the data file's).
void DeleteAddedSprite(int sprite) {
    // Sprite indexes below the data file's count are left alone: with 40 sprites from the data
    // file, 39 stays and 40 is deleted.
    if (sprite >= Sprite_DataFileCount()) Sprite_Delete(sprite);
}
} // namespace

QF_BUILTIN(F_TextureGroupAdd) {
    // Installed on the first call and only when no handler is present, so one set elsewhere is
    // kept.
    if (!g_TextureGroupAssetHooks.restoreOrDeleteSprite)
        g_TextureGroupAssetHooks.restoreOrDeleteSprite = DeleteAddedSprite;
    // 2. A new name.
    const char* name = Arg_GetString(args, 0);
    if (!name) return;
    // Inside a try the report returns and the group is added all the same.
    if (TextureGroup_FindByName(name, nullptr))
        Error_Report("texturegroup_add(): error - texture group with name \"%s\" already exists\n", name);
    // 3. One page, or an array of them.
    std::vector<RValue> pages;
    // Both forms are gathered into one list, so the steps below need only a single path. A value
    // that is not an array counts as one page.
    if (args[1].Kind() == VALUE_ARRAY) {
        for (int i = 0; i < ArrayPayload::Length(args[1].pArray); ++i)
            pages.push_back(*ArrayPayload::Item(args[1].pArray, i));
    } else {
        pages.push_back(args[1]);
    }
    // 4. The group.
    int index = -1;
    // The index is the lasting name of the new group. The pointer is fetched again by index after
    // the calls in the loop below, so don't carry it across them.
    TextureGroup* g = TextureGroup_Add(&index);
    g->name = name;
    // F_TextureGroupDelete accepts only groups of this kind, so this mark is what makes the group
    // deletable from a script.
    g->kind = 3;
    // Three parallel lists with one slot per page. An empty path means no file, and -1 means no
    // buffer or no texture yet. Their sizes must stay equal, since the loop writes them by the
    // same index.
    g->pagePaths.assign(pages.size(), std::string());
    g->pageBuffers.assign(pages.size(), -1);
    g->pages.assign(pages.size(), -1);
    // 5. Each page: a buffer it holds, or the resolved path of its file; a texture without data.
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const RValue& page = pages[i];
        // A reference keeps its type in the upper 32 bits and its index in the lower 32, so both
        // halves are taken apart here. A reference of another type falls through to the file
        // branch.
        if (page.Kind() == VALUE_REF && std::uint32_t(std::uint64_t(page.v64) >> 32) == REFTYPE_BUFFER) {
            const int buffer = std::int32_t(page.v64 & 0xFFFFFFFF);
            if (IBuffer* b = Buffer_Get(buffer)) {
                // Counted once per page, so a buffer given for two pages is counted twice.
                ++b->m_userCount;
                g->pageBuffers[i] = buffer;
            } else {
                // If the report returns, the page keeps buffer -1 and still gets its texture
                // below, so the page numbering is not disturbed.
                Error_Report("invalid buffer reference");
            }
        } else {
            const char* file = page.GetStringOrEmpty();
            // Starts out empty, so that the test of path[0] below can tell whether either lookup
            // found the file. The save area is tried before the bundle, so a saved file takes
            // precedence over a bundled one of the same name.
            char path[1024] = {};
            if (LoadSave_SaveFileExists(file))
                LoadSave_SavePath(path, sizeof path, file);
            else if (LoadSave_BundleFileExists(file))
                LoadSave_BundlePath(path, sizeof path, file);
            else
                Error_Report("unable to find texture %s\n", file);
            g = TextureGroup_Get(index);
            if (path[0]) g->pagePaths[i] = path;
        }
        // Each page gets an id at once though no data is supplied; the record is then tied to the
        // group by index.
        const int id = GR_Texture_AddPage(nullptr, 0, false);
        if (TextureRecord* r = GR_Texture_GetRecord(id)) {
            r->group = index;
            r->pageIndex = -2;
        }
        g = TextureGroup_Get(index);
        g->pages[i] = id;
    }
    // 6. The definitions: a struct, or JSON text parsed into one (kept in the result while it is read).
    if (args[2].Kind() == VALUE_STRING) {
        if (!Json_ParseText(result, args[2].GetStringOrEmpty())) {
            Error_Report("json parsing error - %s", Json_LastError.c_str());
            // After a failed parse the result may hold no usable struct, so it is reset to
            // undefined before it is read as the definitions in the next step.
            Result_Undefined(result);
        }
    } else {
        Result_Copy(result, args[2]);
    }
    // 7. The sprites; an unknown style key fails the call once they are made.
    const bool ok = SpriteDef_ParseStyle(TextureGroup_Get(index), result);
    // The definitions were only parked in the result, so they are cleared and the built-in returns
    // undefined. This comes before the report, so the same holds when the report is caught.
    Result_Undefined(result);
    if (!ok) Error_Report("%s", SpriteDef_LastError.c_str());
}

QF_BUILTIN(F_TextureGroupDelete) {
    int index = -1;
    const char* name = Arg_GetString(args, 0);
    const TextureGroup* g = name ? TextureGroup_FindByName(name, &index) : nullptr;
    // The tests run left to right, so nothing is deleted unless the name was found and the group
    // was added at run time. In the other cases the script gets false.
    Result_Bool(result, g && g->kind == 3 && TextureGroup_Delete(index));
}

// ---------------------------------------------------------------------------------------------
// Resource run

namespace {

// The group a string argument names (index out), or null; non-strings name none.
TextureGroup* GroupArg(RValue* args, int i, int* index) {
    *index = -1;
    // The index has already been set to -1 above, so a caller sees that value along with the null.
    if (args[i].Kind() != VALUE_STRING) return nullptr;
    return TextureGroup_FindByName(Arg_GetString(args, i), index);
}

// The group a name argument gives; when none has it, the caller's "not found" line is printed.
TextureGroup* NamedGroupArg(RValue* args, int* index, const char* caller) {
    TextureGroup* g = GroupArg(args, 0, index);
    // The message reads argument 0 as text, so callers first make sure it is a string; those that
    // also accept handles branch on the kind beforehand.
    if (!g) g_DebugConsole->Output("%s(): Texture group %s not found\n", caller, Arg_GetString(args, 0));
    return g;
}

bool IsReady(int id) {
    // A page is ready when it has a native texture of its own whose counted flag is set. An
    // unknown id or a borrowed texture is not ready.
    const TextureRecord* r = GR_Texture_GetRecord(id);
    return r && !r->borrowed && r->native && (r->native->flags & kNtCounted);
}

void Prefetch(int id) {
    // Goes through the drawing lookup, unlike IsReady and Flush, which only look at the existing
    // record. Borrowed textures are left to whoever owns them.
    TextureRecord* r = GR_Texture_GetForDraw(id, true, true, false, false);
    if (r && r->native && !r->borrowed) GR_D3D_PrepareTexture(r->native);
}

void Flush(int id) {
    TextureRecord* r = GR_Texture_GetRecord(id);
    if (r && !r->borrowed && r->native) GR_D3D_UnbindTexture(r->native);
}

QF_BUILTIN(F_TextureIsReady) {
    if (args[0].Kind() == VALUE_STRING) {
        int index = -1;
        const TextureGroup* g = NamedGroupArg(args, &index, "texture_is_ready");
        if (!g) {
            Result_Number(result, 0);
            return;
        }
        // A group counts as ready only if all its pages are, so one page that isn't makes the
        // answer 0. A group without pages gives 1.
        bool ready = true;
        for (int id : g->pages) ready = ready && IsReady(id);
        Result_Number(result, ready ? 1 : 0);
        return;
    }
    Result_Number(result, IsReady(TextureIdOf(Arg_GetNumberOrPointer(args, 0))) ? 1 : 0);
}

QF_BUILTIN(F_TexturePrefetch) {
    Result_Number(result, -1);
    if (args[0].Kind() == VALUE_STRING) {
        int index = -1;
        const TextureGroup* g = NamedGroupArg(args, &index, "texture_prefetch");
        if (!g) return;
        // Loops over a copy, so the walk stays valid even if preparing a page changes the group's
        // own list.
        for (int id : std::vector<std::int32_t>(g->pages)) Prefetch(id);
        // Run once after all pages, so the state reflects the whole group and not a half-finished
        // one.
        TextureGroup_UpdateState(index);
        return;
    }
    const int id = TextureIdOf(Arg_GetNumberOrPointer(args, 0));
    Prefetch(id);
    // A single page can change the standing of the group it belongs to, so that state is refreshed
    // as well.
    GR_Texture_RefreshGroupState(id);
}

QF_BUILTIN(F_TextureFlush) {
    Result_Number(result, -1);
    TextureLoadManager* m = g_TextureLoadManager;
    if (args[0].Kind() == VALUE_STRING) {
        int index = -1;
        const TextureGroup* g = NamedGroupArg(args, &index, "texture_flush");
        if (!g) return;
        // Waiting requests go first; otherwise a load already queued could bring the pages back
        // after they were flushed. The manager may be absent, in which case there is nothing to
        // remove.
        if (m) m->RemoveGroupRequests(index, true);
        // Vertices already gathered may still use these textures, so they are sent off before the
        // textures are unbound.
        VertexBuilder_Flush();
        for (int id : std::vector<std::int32_t>(g->pages)) Flush(id);
        return;
    }
    const int id = TextureIdOf(Arg_GetNumberOrPointer(args, 0));
    if (m) m->RemovePageRequests(id, true);
    VertexBuilder_Flush();
    Flush(id);
}

// The four lists of a group as arrays of the given element kind.
enum class ListKind { kTextures, kSprites, kFonts, kTilesets };

template <ListKind kKind> void GroupList(RValue& result, int argc, RValue* args) {
    static const char* const kNames[] = {"texturegroup_get_textures", "texturegroup_get_sprites",
                                         "texturegroup_get_fonts", "texturegroup_get_tilesets"};
    // The template argument picks the name for the message as well as the list, so kNames must
    // follow the order of ListKind.
    if (argc != 1) {
        Error_Report("%s() - needs the name of the texture group", kNames[int(kKind)]);
        Result_Number(result, -1);
        return;
    }
    // The array is made before the name is looked up, so an unknown group or a non-string argument
    // returns an empty array, while a wrong argument count returns -1.
    result.Release();
    result.InitUndefined();
    Array_NewValue(result);
    int index = -1;
    const TextureGroup* g = GroupArg(args, 0, &index);
    if (!g) return;
    const std::vector<std::int32_t>& list = kKind == ListKind::kTextures  ? g->pages
                                            : kKind == ListKind::kSprites ? g->sprites
                                            : kKind == ListKind::kFonts   ? g->fonts
                                                                          : g->tilesets;
    for (int i = int(list.size()) - 1; i >= 0; --i) {
        RValue v;
        // Textures have no reference type of their own here and go out as pointer values, the same
        // form the other texture handles have. Sprites, fonts and tilesets become typed
        // references.
        if (kKind == ListKind::kTextures)
            v.InitPtr(reinterpret_cast<void*>(std::intptr_t(list[std::size_t(i)])));
        else
            v.InitRef(kKind == ListKind::kSprites ? REFTYPE_SPRITE
                      : kKind == ListKind::kFonts ? REFTYPE_FONT
                                                  : REFTYPE_TILESET,
                      list[std::size_t(i)]);
        Array_StoreElement(result, v, nullptr, i);
    }
}

QF_BUILTIN(F_TextureGroupGetTextures) {
    GroupList<ListKind::kTextures>(result, argc, args);
}
QF_BUILTIN(F_TextureGroupGetSprites) {
    GroupList<ListKind::kSprites>(result, argc, args);
}
QF_BUILTIN(F_TextureGroupGetFonts) {
    GroupList<ListKind::kFonts>(result, argc, args);
}
QF_BUILTIN(F_TextureGroupGetTilesets) {
    GroupList<ListKind::kTilesets>(result, argc, args);
}

QF_BUILTIN(F_TextureGroupGetNames) {
    result.Release();
    result.InitUndefined();
    int n = 0;
    for (int i = 0; i < TextureGroup_Count(); ++i) {
        const TextureGroup* g = TextureGroup_Get(i);
        if (!g) continue;
        // The array is created only when the first group turns up, so with no groups at all the
        // result stays undefined.
        if (n == 0) Array_NewValue(result);
        RValue name;
        name.InitUndefined();
        name.SetString(g->name.c_str());
        // The position counts only the groups that exist, so the names leave no gaps: groups 0 and
        // 2 land at 0 and 1. Array positions are therefore not group indexes.
        Array_StoreElement(result, name, nullptr, n++);
        name.Release();
    }
}

QF_BUILTIN(F_TextureGroupLoad) {
    // The answer is -1 unless the load below is accepted, which turns it into 0. An argument of
    // the wrong kind, an unknown name and an absent manager all end with -1.
    Result_Number(result, -1);
    if (argc < 1 || args[0].Kind() != VALUE_STRING) return;
    int index = -1;
    if (!GroupArg(args, 0, &index)) {
        g_DebugConsole->Output("texturegroup_load(): Texture group \"%s\" not found\n", Arg_GetString(args, 0));
        return;
    }
    TextureLoadManager* m = g_TextureLoadManager;
    // The second argument is optional, which is why the function is registered with a variable
    // count; leaving it out means true.
    const bool prefetch = argc > 1 ? Arg_GetBool(args, 1) : true;
    if (m && m->LoadGroup(index, prefetch, m->async)) Result_Number(result, 0);
}

QF_BUILTIN(F_TextureGroupUnload) {
    Result_Number(result, -1);
    if (args[0].Kind() != VALUE_STRING) return;
    int index = -1;
    if (!NamedGroupArg(args, &index, "texturegroup_load")) return;
    // Only an unload the manager accepts changes the -1 set at the start into 0.
    if (g_TextureLoadManager && g_TextureLoadManager->UnloadGroup(index)) Result_Number(result, 0);
}

QF_BUILTIN(F_TextureGroupGetStatus) {
    Result_Number(result, -1);
    if (args[0].Kind() != VALUE_STRING) return;
    int index = -1;
    if (!NamedGroupArg(args, &index, "texturegroup_load")) return;
    const int status = TextureGroup_GetStatus(index);
    // Here -1 means the status could not be found out, so a line is printed and the result keeps
    // the -1 it started with. Other values are returned as they are.
    if (status == -1)
        g_DebugConsole->Output("texturegroup_load(): Texture group %s status can't be determined\n",
                               Arg_GetString(args, 0));
    else
        Result_Number(result, status);
}

QF_BUILTIN(F_TextureGroupSetMode) {
    Result_Number(result, -1);
    TextureLoadManager* m = g_TextureLoadManager;
    if (!m) return;
    // The flag is stored inverted: a true argument sets autoload to 0 and a false one to 1. Each
    // setting changes only if its argument was given.
    if (argc > 0) m->autoload = Arg_GetBool(args, 0) ? 0 : 1;
    if (argc > 1) {
        const bool debug = Arg_GetBool(args, 1);
        m->debugMessages = debug ? 1 : 0;
        // Switching on sets bits 7 and 30 of the mask, while switching off clears bit 7 alone and
        // leaves bit 30 and the others as they were.
        if (debug)
            g_DebugOverlay.openMask |= 0x40000080u;
        else
            g_DebugOverlay.openMask &= ~0x80u;
    }
    if (argc > 2) {
        const int sprite = Arg_GetInt32(args, 2);
        // A sprite that doesn't exist resets the placeholder to -1, the default, rather than
        // keeping the previous choice.
        if (!Sprite_Exists(sprite)) {
            g_DebugConsole->Output("texturegroup_mode: Specified sprite %d does not exist, switching back to default\n",
                                   sprite);
            m->placeholderSprite = -1;
        } else {
            m->placeholderSprite = sprite;
        }
    }
}

QF_BUILTIN(F_TextureGroupExists) {
    int index = -1;
    // Uses GroupArg directly, so a missing group is a plain false with no console line, and so is
    // an argument that isn't a string.
    Result_Bool(result, GroupArg(args, 0, &index) != nullptr);
}

QF_BUILTIN(F_TextureDebugMessages) {
    // Stored as given, without a range check.
    g_TextureDebugLevel = Arg_GetInt32(args, 0);
    Result_Number(result, -1);
}

} // namespace

void Function_TextureResource_Register() {
    struct Row {
        const char* name;
        BuiltinFunction function;
        int argc;
    };
    // A count of -1 marks functions that take a variable number of arguments and look at argc
    // themselves, as the load and mode functions do. Rows with a fixed count read their arguments
    // without such a check.
    static const Row kRows[] = {
        {"texture_is_ready", F_TextureIsReady, 1},
        {"texture_prefetch", F_TexturePrefetch, 1},
        {"texture_flush", F_TextureFlush, 1},
        {"texturegroup_get_textures", F_TextureGroupGetTextures, 1},
        {"texturegroup_get_sprites", F_TextureGroupGetSprites, 1},
        {"texturegroup_get_fonts", F_TextureGroupGetFonts, 1},
        {"texturegroup_get_tilesets", F_TextureGroupGetTilesets, 1},
        {"texturegroup_get_names", F_TextureGroupGetNames, 0},
        {"texturegroup_load", F_TextureGroupLoad, -1},
        {"texturegroup_unload", F_TextureGroupUnload, 1},
        {"texturegroup_get_status", F_TextureGroupGetStatus, 1},
        {"texturegroup_set_mode", F_TextureGroupSetMode, -1},
        {"texturegroup_exists", F_TextureGroupExists, 1},
        {"texture_debug_messages", F_TextureDebugMessages, 1},
    };
    for (const Row& r : kRows) Function_Add(r.name, r.function, r.argc, false);
}
