// The texture group style: its parser and the sprites it builds. Members of every level are read
// in the order the struct visits them; an unknown key is printed (and kept as the last problem)
// and skipped, the rest of its level still read.
//
// Index:
//   Members and values   ForEachMember, ToInt, ToNumber
//   Frames, nine-slice    ParseFrame, ParseNineSlice, ParseMessage, ParseFrameInfo, FrameSequence
//   Masks                 BuildMasks
//   Sprites and style     SpriteDef_CreateSprite, SpriteDef_ParseStyle
#include "Files/Sprite/SpriteDef.h"

#include "Files/Code/Array.h"
#include "Files/Code/Console.h"
#include "Files/Code/NumberParse.h"
#include "Files/Code/RValue.h"
#include "Files/Code/ValueText.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Graphics/TextureGroup.h"
#include "Files/Graphics/TextureTable.h"
#include "Files/Sequence/Sequence_Services.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_NineSlice.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Files/Variable/Variable.h"
#include "Platform/MemoryManager.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

std::string SpriteDef_LastError;

namespace {

// ---------------------------------------------------------------------------------------------
// Members and values

void Problem(const std::string& text) {
    SpriteDef_LastError = text;
    g_DebugConsole->Output("%s\n", text.c_str());
}

template <typename Fn> void ForEachMember(const RValue& value, Fn&& fn) {
    if (value.Kind() != VALUE_OBJECT || !value.pObject || !value.pObject->m_pMembers) return;
    ZDObjectBase* o = value.pObject;
    o->m_pMembers->ForEach([&](std::int32_t slot, RValue* cell) {
        if (!cell || cell->Kind() == VALUE_UNSET) return;
        const char* name = Variable_GetSlotName(o, slot);
        if (!name || std::strcmp(name, "<unknown variable>") == 0) return;
        fn(name, *cell);
    });
}

bool IsStruct(const RValue& v) {
    return v.Kind() == VALUE_OBJECT && v.pObject;
}

bool HasMembers(const RValue& v) {
    bool any = false;
    ForEachMember(v, [&](const char*, const RValue&) { any = true; });
    return any;
}

int ArrayLength(const RValue& v) {
    return v.Kind() == VALUE_ARRAY ? ArrayPayload::Length(v.pArray) : 0;
}

const RValue& ArrayItem(const RValue& v, int i) {
    return *ArrayPayload::Item(v.pArray, i);
}

// The script conversions, each reporting the values it cannot convert.
double ToNumber(const RValue& v) {
    return v.ToReal();
}

int ToInt(const RValue& v) {
    return v.ToInt32();
}

std::string Quoted(const char* text) {
    return std::string("\"") + text + "\"";
}

// ---------------------------------------------------------------------------------------------
// Frames, nine-slice

int GroupPage(const TextureGroup* g, int index) {
    // A page index outside the group's pages takes its first page (or none without pages).
    if (g->pages.empty()) return -1;
    if (index < 0 || std::size_t(index) >= g->pages.size()) return g->pages[0];
    return g->pages[std::size_t(index)];
}

void ParseFrame(TexturePageEntry* e, const RValue& frame, const TextureGroup* g, int width, int height,
                const char* sprite) {
    const auto w = std::int16_t(width), h = std::int16_t(height);
    *e = TexturePageEntry{0, 0, w, h, 0, 0, w, h, w, h, std::int16_t(GroupPage(g, 0))};
    ForEachMember(frame, [&](const char* key, const RValue& v) {
        const auto n = std::int16_t(ToInt(v));
        if (!std::strcmp(key, "x"))
            e->x = n;
        else if (!std::strcmp(key, "y"))
            e->y = n;
        else if (!std::strcmp(key, "w"))
            e->pageWidth = n;
        else if (!std::strcmp(key, "h"))
            e->pageHeight = n;
        else if (!std::strcmp(key, "x_offset"))
            e->xOffset = n;
        else if (!std::strcmp(key, "y_offset"))
            e->yOffset = n;
        else if (!std::strcmp(key, "crop_width"))
            e->drawnWidth = n;
        else if (!std::strcmp(key, "crop_height"))
            e->drawnHeight = n;
        else if (!std::strcmp(key, "original_width"))
            e->frameWidth = n;
        else if (!std::strcmp(key, "original_height"))
            e->frameHeight = n;
        else if (!std::strcmp(key, "texture"))
            e->texture = n;
        else if (!std::strcmp(key, "tp"))
            e->texture = std::int16_t(GroupPage(g, ToInt(v)));
        else
            Problem(std::string("unknown frame definition key ") + Quoted(key) + " for sprite " + Quoted(sprite));
    });
}

// The settings as read; the sprite's settings object is made from them once the sprite exists.
struct ParsedNineSlice {
    std::int32_t left = -1, top = -1, right = -1, bottom = -1;
    bool enabled = false;
    std::int32_t tileModes[5] = {0, 0, 0, 0, 0};
};

bool ParseNineSlice(ParsedNineSlice* out, const RValue& nine, const char* sprite) {
    *out = ParsedNineSlice{};
    if (!HasMembers(nine)) return false;
    out->enabled = true;
    const char* const modes[5] = {"tilemode_left", "tilemode_top", "tilemode_right", "tilemode_bottom",
                                  "tilemode_centre"};
    ForEachMember(nine, [&](const char* key, const RValue& v) {
        if (!std::strcmp(key, "left")) return void(out->left = ToInt(v));
        if (!std::strcmp(key, "top")) return void(out->top = ToInt(v));
        if (!std::strcmp(key, "right")) return void(out->right = ToInt(v));
        if (!std::strcmp(key, "bottom")) return void(out->bottom = ToInt(v));
        for (int m = 0; m < 5; ++m)
            if (!std::strcmp(key, modes[m])) return void(out->tileModes[m] = ToInt(v));
        Problem(std::string("unknown nineslice definition key ") + Quoted(key) + " for sprite " + Quoted(sprite));
    });
    return true;
}

struct ParsedMessage {
    double frame = 0;
    std::string text;
};
struct ParsedFrameInfo {
    double frame = 0, duration = 0;
    std::int32_t imageIndex = 0;
};

void ParseMessage(ParsedMessage* out, const RValue& message, const char* sprite) {
    *out = ParsedMessage{};
    ForEachMember(message, [&](const char* key, const RValue& v) {
        if (!std::strcmp(key, "frame")) {
            out->frame = ToNumber(v);
        } else if (!std::strcmp(key, "message")) {
            // Any value, taken as its text.
            TextBuffer text = {};
            text.AppendValue(v);
            out->text.assign(text.data ? text.data : "", text.length);
            text.Free();
        } else {
            Problem(std::string("unknown broadcast message definition key ") + Quoted(key) + " for sprite " +
                    Quoted(sprite));
        }
    });
}

void ParseFrameInfo(ParsedFrameInfo* out, const RValue& info, const char* sprite) {
    *out = ParsedFrameInfo{};
    ForEachMember(info, [&](const char* key, const RValue& v) {
        if (!std::strcmp(key, "frame"))
            out->frame = ToNumber(v);
        else if (!std::strcmp(key, "duration"))
            out->duration = ToNumber(v);
        else if (!std::strcmp(key, "image_index"))
            out->imageIndex = ToInt(v);
        else
            Problem(std::string("unknown frame info definition key ") + Quoted(key) + " for sprite " + Quoted(sprite));
    });
}

// The sequence that times a sprite's frames and carries its messages: one message keyframe per
// run of neighbouring messages at one frame (a frame met again later keeps its first run), and a
// sprite-frames track of the timing entries, or of one key per frame when only messages are given.
CSequence* FrameSequence(const CSprite* s, const std::vector<ParsedMessage>& messages,
                         const std::vector<ParsedFrameInfo>& timings) {
    auto* sequence = new CSequence;
    sequence->loopMode = kSequenceLoop;
    sequence->playbackSpeed = s->playbackSpeed;
    sequence->playbackSpeedType = s->playbackSpeedType;
    sequence->length = float(s->frameCount);
    sequence->originX = float(s->originX);
    sequence->originY = float(s->originY);
    sequence->volume = 1;
    sequence->width = float(s->width);
    sequence->height = float(s->height);
    for (std::size_t m = 0; m < messages.size();) {
        auto* key = new CMessageEventKey;
        const double frame = messages[m].frame;
        for (; m < messages.size() && messages[m].frame == frame; ++m) key->events.push_back(messages[m].text);
        KeyframeChannelMap channels{{0, key}};
        // A refused keyframe leaves its key to the collector. A frame past the integers (a bad
        // file's) gives the channel the conversion instruction's smallest integer, not undefined
        // behaviour.
        if (sequence->messageEventKeyframes->AddKeyframe(float(frame), 0, false, std::move(channels)))
            key->channel = Double_TruncToInt32(frame);
    }
    CSequenceBaseTrack* track = sequence->AddTrack(kTrackSpriteFrames);
    auto add = [&](float start, float length, std::int32_t image) {
        auto at = track->keys.begin();
        while (at != track->keys.end() && at->start < start) ++at;
        if (at != track->keys.end() && at->start == start) return; // one keyframe a key time
        SequenceKeyframe key;
        key.start = start;
        key.length = length;
        SequenceKeyChannel channel;
        channel.channel = 0;
        channel.asset = image;
        key.channels.push_back(channel);
        track->keys.insert(at, std::move(key));
    };
    for (const ParsedFrameInfo& t : timings) add(float(t.frame), float(t.duration), t.imageIndex);
    if (timings.empty())
        for (int k = 0; k < s->frameCount; ++k) add(float(k), 1, k);
    return sequence;
}

// ---------------------------------------------------------------------------------------------
// Masks

// Masks of one sprite above this many bytes (boxes far beyond 8192 x 8192 pixels) are refused.
constexpr std::int64_t kMaskBytesLimit = std::int64_t(8) << 20;

void SetBit(SpriteMask& m, const CSprite* s, int rowBytes, int x, int y) {
    const int dx = int(float(x) - s->bboxLeft), dy = int(float(y) - s->bboxTop);
    const std::int64_t index = std::int64_t(rowBytes) * dy + (dx >> 3);
    if (index < 0 || index >= std::int64_t(m.byteSize)) return;
    m.bits[index] |= std::uint8_t(0x80u >> (dx & 7));
}

void BuildMasks(CSprite* s, const char* sprite, const std::vector<const RValue*>& masks, int kind) {
    // 1. Nothing to make.
    if (kind < 0 && masks.empty()) return;
    // 2. The mask size from the box (a side beyond any pixel position makes none).
    for (float side : {s->bboxLeft, s->bboxTop, s->bboxRight, s->bboxBottom})
        if (!(std::fabs(side) <= 1e9f)) {
            Problem(std::string("error masks cannot cover the box of sprite ") + Quoted(sprite));
            return;
        }
    const std::int64_t spanX = std::int64_t(s->bboxRight - s->bboxLeft + 1),
                       spanY = std::int64_t(s->bboxBottom - s->bboxTop + 1);
    if (spanX <= 0 || spanY <= 0) return;
    const std::int64_t rowBytesWide = (spanX + 7) / 8, bytes = rowBytesWide * spanY;
    if (bytes > kMaskBytesLimit) {
        Problem("error masks of " + std::to_string(bytes) + " bytes are too large for sprite " + Quoted(sprite));
        return;
    }
    const int rowBytes = int(rowBytesWide);
    // 3. One mask, or one per frame when the definition gives several.
    const int n = ((kind == -1 || kind == 0) && masks.size() > 1) ? s->frameCount : 1;
    // A box no real sprite has would make masks of gigabytes: refused (no masks).
    if (bytes * n > kMaskBytesLimit) {
        Problem("error masks of " + std::to_string(bytes * n) + " bytes are too large for sprite " + Quoted(sprite));
        return;
    }
    s->FreeGeneratedMasks();
    s->oneMaskPerFrame = n > 1;
    if (n > 0) {
        s->generatedMasks = SpriteMask_NewArray(n, std::uint32_t(bytes));
        if (!s->generatedMasks) return; // refused (reported): no masks
    }
    s->generatedMaskCount = n;
    // 4. By kind.
    const float cx = (s->bboxLeft + s->bboxRight) / 2, cy = (s->bboxTop + s->bboxBottom) / 2;
    const float rx = cx - s->bboxLeft + 0.5f, ry = cy - s->bboxTop + 0.5f;
    if (kind == -1 || kind == 0) {
        if (std::size_t(n) != masks.size())
            Problem("error unexpected number of masks for sprite " + Quoted(sprite) + " expected " + std::to_string(n) +
                    " got " + std::to_string(masks.size()));
        for (std::size_t i = 0; i < masks.size() && i < std::size_t(n); ++i) {
            const int count = ArrayLength(*masks[i]);
            if (count > bytes)
                Problem("error unexpected size of mask " + std::to_string(i) + " for sprite " + Quoted(sprite) +
                        " expected " + std::to_string(bytes) + " got " + std::to_string(count));
            for (int b = 0; b < count && b < bytes; ++b)
                s->generatedMasks[i].bits[b] = std::uint8_t(ToInt(ArrayItem(*masks[i], b)));
        }
    } else if (kind == 2 || kind == 3) {
        for (int y = int(s->bboxTop); y <= int(s->bboxBottom); ++y)
            for (int x = int(s->bboxLeft); x <= int(s->bboxRight); ++x) {
                if (!(rx > 0 && ry > 0)) continue;
                const float ex = (float(x) - cx) / rx, ey = (float(y) - cy) / ry;
                if (kind == 2 ? ex * ex + ey * ey < 1 : std::fabs(ex) + std::fabs(ey) < 1)
                    SetBit(s->generatedMasks[0], s, rowBytes, x, y);
            }
    } else if (kind == 4) {
        Problem(std::string("error unable to set a spine collision for sprite ") + Quoted(sprite));
    }
    // 5. Marked as made here, so that a rebuild frees them first.
    s->masksGenerated = true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Sprites and style

int SpriteDef_CreateSprite(TextureGroup* g, const char* name, const RValue& def) {
    // 1. The definition's members.
    int width = -1, height = -1, xoffset = 0, yoffset = 0, frameType = 0, bboxKind = -1;
    float box[4] = {FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX};
    float frameSpeed = 30;
    bool rotated = false;
    std::vector<const RValue*> frames, masks;
    const RValue* nine = nullptr;
    const char* const boxKeys[4] = {"bbox_left", "bbox_top", "bbox_right", "bbox_bottom"};
    auto structsOf = [&](const RValue& v, const char* entry, std::vector<const RValue*>* into) {
        if (v.Kind() != VALUE_ARRAY) {
            Problem(std::string("sprite ") + Quoted(name) + " " + entry + " entry should be an array");
            return;
        }
        for (int i = 0; i < ArrayLength(v); ++i)
            if (IsStruct(ArrayItem(v, i))) {
                if (into) into->push_back(&ArrayItem(v, i));
            }
    };
    std::vector<const RValue*> messages, timings;
    ForEachMember(def, [&](const char* key, const RValue& v) {
        for (int b = 0; b < 4; ++b)
            if (!std::strcmp(key, boxKeys[b])) return void(box[b] = float(ToNumber(v)));
        if (!std::strcmp(key, "width"))
            width = ToInt(v);
        else if (!std::strcmp(key, "height"))
            height = ToInt(v);
        else if (!std::strcmp(key, "xoffset"))
            xoffset = ToInt(v);
        else if (!std::strcmp(key, "yoffset"))
            yoffset = ToInt(v);
        else if (!std::strcmp(key, "frames"))
            structsOf(v, "frames", &frames);
        else if (!std::strcmp(key, "frame_speed"))
            frameSpeed = float(ToNumber(v));
        else if (!std::strcmp(key, "frame_type"))
            frameType = ToInt(v);
        else if (!std::strcmp(key, "rotated_bounds"))
            rotated = v.ToBool();
        else if (!std::strcmp(key, "bbox_kind"))
            bboxKind = ToInt(v);
        else if (!std::strcmp(key, "collision_mask")) {
            if (v.Kind() == VALUE_ARRAY)
                masks.push_back(&v);
            else
                Problem(std::string("sprite ") + Quoted(name) + " collision_mask entry should be an array");
        } else if (!std::strcmp(key, "collision_masks")) {
            if (v.Kind() != VALUE_ARRAY) {
                Problem(std::string("sprite ") + Quoted(name) + " collision_masks entry should be an array");
                return;
            }
            // An element that is no array adds no mask.
            for (int i = 0; i < ArrayLength(v); ++i)
                if (ArrayItem(v, i).Kind() == VALUE_ARRAY) masks.push_back(&ArrayItem(v, i));
        } else if (!std::strcmp(key, "nineslice")) {
            if (IsStruct(v))
                nine = &v;
            else
                Problem(std::string("sprite ") + Quoted(name) + " nineslice entry should be a struct");
        } else if (!std::strcmp(key, "messages"))
            structsOf(v, "messages", &messages);
        else if (!std::strcmp(key, "frame_info"))
            structsOf(v, "frame_info", &timings);
        else
            Problem(std::string("unknown sprite definition key ") + Quoted(key) + " for sprite " + Quoted(name));
    });
    // 2. Frames.
    std::vector<TexturePageEntry> entries(frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) ParseFrame(&entries[i], *frames[i], g, width, height, name);
    // 3. Nine-slice.
    ParsedNineSlice slices;
    const bool sliced = nine && ParseNineSlice(&slices, *nine, name);
    // 4, 5. Messages and frame timing.
    std::vector<ParsedMessage> parsedMessages(messages.size());
    for (std::size_t i = 0; i < messages.size(); ++i) ParseMessage(&parsedMessages[i], *messages[i], name);
    std::vector<ParsedFrameInfo> parsedTimings(timings.size());
    for (std::size_t i = 0; i < timings.size(); ++i) ParseFrameInfo(&parsedTimings[i], *timings[i], name);
    // 6. The box: unset sides from the size, then in order.
    if (box[0] == FLT_MAX) box[0] = 0;
    if (box[1] == FLT_MAX) box[1] = 0;
    // Counted in double: a size read at the end of the int range has no int below it.
    if (box[2] == FLT_MAX) box[2] = float(double(width) - 1);
    if (box[3] == FLT_MAX) box[3] = float(double(height) - 1);
    if (box[0] > box[2]) std::swap(box[0], box[2]);
    if (box[1] > box[3]) std::swap(box[1], box[3]);
    // 7. The sprite with its own page entries.
    const int index = Sprite_New(name);
    CSprite* s = Sprite_Data(index);
    if (!s) return index;
    s->width = width;
    s->height = height;
    s->originX = xoffset;
    s->originY = yoffset;
    s->frameCount = int(entries.size());
    s->bboxLeft = box[0], s->bboxTop = box[1], s->bboxRight = box[2], s->bboxBottom = box[3];
    s->playbackSpeed = frameSpeed;
    s->playbackSpeedType = frameType;
    s->collisionKind = rotated ? kCollisionRotatedRect : kCollisionBox;
    std::size_t made = 0;
    if (!entries.empty()) {
        s->pageEntries = static_cast<TexturePageEntry**>(QF_ALLOC(sizeof(TexturePageEntry*) * entries.size()));
        // Refused (reported): the sprite has the frames whose entries were made.
        for (; s->pageEntries && made < entries.size(); ++made) {
            auto* entry = static_cast<TexturePageEntry*>(QF_ALLOC(sizeof(TexturePageEntry)));
            if (!entry) break;
            *entry = entries[made];
            s->pageEntries[made] = entry;
            GR_Texture_RegisterEntry(entry);
        }
    }
    s->frameCount = int(made);
    s->pageEntryCount = int(made);
    s->ownsPageEntries = true;
    s->ownedPageEntryCount = int(made);
    // 8. Masks.
    BuildMasks(s, name, masks, bboxKind);
    // 9. Nine-slice settings.
    if (sliced) {
        auto* settings = new CNineSliceData();
        settings->left = slices.left, settings->top = slices.top;
        settings->right = slices.right, settings->bottom = slices.bottom;
        settings->enabled = slices.enabled;
        for (int m = 0; m < 5; ++m) settings->tileModes[m] = slices.tileModes[m];
        settings->Changed();
        s->SetNineSlice(settings);
    }
    // 10. The frame sequence, pinned while the sprite holds it.
    if (!parsedMessages.empty() || !parsedTimings.empty())
        s->SetSequence(FrameSequence(s, parsedMessages, parsedTimings));
    return index;
}

bool SpriteDef_ParseStyle(TextureGroup* g, const RValue& style) {
    // 1. Nothing to make.
    if (!IsStruct(style)) return true;
    bool ok = true;
    std::vector<std::int32_t> made;
    // 2. "sprites" and its members; any other key fails the style.
    ForEachMember(style, [&](const char* key, const RValue& v) {
        if (std::strcmp(key, "sprites") != 0) {
            Problem(std::string("unknown texture group style key ") + key);
            ok = false;
            return;
        }
        if (!IsStruct(v)) return;
        ForEachMember(v, [&](const char* sprite, const RValue& def) {
            if (IsStruct(def))
                made.push_back(SpriteDef_CreateSprite(g, sprite, def));
            else
                Problem(std::string("sprite definition for ") + Quoted(sprite) + " must be a struct");
        });
    });
    // 3. The group's sprites.
    g->sprites = made;
    return ok;
}
