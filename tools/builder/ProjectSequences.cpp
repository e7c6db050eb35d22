// Reads sequences with their track trees and keys, and animation curves: the deepest nesting in
// the description, apart so its depth checks read together.
#include "builder/ProjectRead.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <tuple>

namespace qfbuild::projectread {

// ---------------------------------------------------------------------------------------------
// Sequences and curves

// "curves": [{ "name": "c", "channels": [{ "name": "x", "type": 0, "iterations": 16,
//              "points": [[x, value], [x, value, in dx, in dy, out dx, out dy]] }] }]
void ReadCurves(const Reader& r, json_object* v, std::vector<CurveDesc>& out) {
    r.Array(v, "curves");
    for (std::size_t i = 0; i < json_object_array_length(v); ++i) {
        json_object* item = json_object_array_get_idx(v, i);
        CurveDesc d;
        // A null element is an empty slot. It is still pushed, with present turned off and its
        // other fields at their defaults, so that the curves after it keep their positions.
        if (!item) {
            d.present = false;
            out.push_back(d);
            continue;
        }
        const std::string entry = "curves[" + std::to_string(i) + "]";
        r.Keys(item, entry, {"name", "channels"});
        if (json_object* f = Reader::Get(item, "name")) d.name = r.String(f, entry + ".name");
        json_object* channels = Reader::Get(item, "channels");
        if (channels) r.Array(channels, entry + ".channels");
        // The loop condition tests the pointer as well as the length, so a curve without
        // "channels" is kept with an empty channel list. The loop over points below treats a
        // missing "points" in the same way.
        for (std::size_t c = 0; channels && c < json_object_array_length(channels); ++c) {
            const std::string ce = entry + ".channels[" + std::to_string(c) + "]";
            json_object* ch = json_object_array_get_idx(channels, c);
            r.Keys(ch, ce, {"name", "type", "iterations", "points"});
            CurveChannelDesc cd;
            if (json_object* f = Reader::Get(ch, "name")) cd.name = r.String(f, ce + ".name");
            if (json_object* f = Reader::Get(ch, "type")) cd.type = std::int32_t(r.Int(f, ce + ".type", 0, 2));
            if (json_object* f = Reader::Get(ch, "iterations"))
                cd.iterations = std::int32_t(r.Int(f, ce + ".iterations", 1, 1024));
            json_object* points = Reader::Get(ch, "points");
            if (points) r.Array(points, ce + ".points");
            for (std::size_t k = 0; points && k < json_object_array_length(points); ++k) {
                const std::string pe = ce + ".points[" + std::to_string(k) + "]";
                json_object* pt = json_object_array_get_idx(points, k);
                r.Array(pt, pe);
                const std::size_t n = json_object_array_length(pt);
                // This has to come before ReadFloats, which is given n as its count while f has
                // room for six numbers. Lengths between the two forms are refused, so a point
                // can't carry only its incoming tangent.
                if (n != 2 && n != 6) r.Fail(pe, "expected 2 or 6 numbers");
                // The zeros matter for the short form: [10, 0.5] fills f[0] and f[1] only, and the
                // point is pushed as 10, 0.5, 0, 0, 0, 0, with flat tangents.
                float f[6] = {0, 0, 0, 0, 0, 0};
                ReadFloats(r, pt, pe, f, n);
                cd.points.push_back({f[0], f[1], f[2], f[3], f[4], f[5]});
            }
            d.channels.push_back(cd);
        }
        out.push_back(d);
    }
}

// The value a parameter track drives, by name or number.
std::int32_t ReadParameterKind(const Reader& r, json_object* v, const std::string& entry) {
    // A number is taken as it stands and is not checked against the names below. That makes it the
    // only way to write a kind the table has no name for, such as 11 or 19.
    if (json_object_is_type(v, json_type_int)) return std::int32_t(r.Int(v, entry, 0, 63));
    // The numbers have gaps (11 to 13, and 19), so they can't be derived from a name's place in
    // the list. A new name needs its number written out, within the 0 to 63 accepted above.
    static const std::map<std::string, std::int32_t> kNames = {{"gain", 5},
                                                               {"pitch", 6},
                                                               {"falloff", 7},
                                                               {"rotation", 8},
                                                               {"blend_add", 9},
                                                               {"blend_multiply", 10},
                                                               {"position", 14},
                                                               {"scale", 15},
                                                               {"origin", 16},
                                                               {"image_speed", 17},
                                                               {"image_index", 18},
                                                               {"frame_size", 20},
                                                               {"character_spacing", 21},
                                                               {"line_spacing", 22},
                                                               {"paragraph_spacing", 23}};
    const std::string name = r.String(v, entry);
    const auto found = kNames.find(name);
    // The return below dereferences found without another test, so this relies on Fail not
    // returning.
    if (found == kNames.end()) r.Fail(entry, "unknown parameter \"" + name + "\"");
    return found->second;
}

// A key: "frame", "length", "stretch", then by the track's kind "values" (real: one per channel),
// "colour" (a word, alpha in the top byte), "asset" (the sprite, object, sequence, ... of channel
// 0), "curve" (a curve index for channel 0), "text" with "font", "origin" and "wrap", "messages"
// (message keys), "function" (moment keys) or "loop" (audio keys whose sound loops).
SequenceKeyDesc ReadSequenceKey(const Reader& r, json_object* k, const std::string& entry, const std::string& kind) {
    // One key list serves the keys of all track kinds as well as messages and moments. A key that
    // doesn't suit the kind, such as "loop" in a real track, is therefore accepted and not
    // reported here.
    r.Keys(k, entry,
           {"frame", "length", "stretch", "values", "colour", "asset", "curve", "text", "font", "origin", "wrap",
            "messages", "function", "loop"});
    SequenceKeyDesc d;
    // Reads an optional number and leaves the field's default when the key is absent. The finite
    // check looks at the float and not at the double it came from, so a value such as 1e39, finite
    // as a double but too large for a float, is refused too.
    auto number = [&](const char* key, float* field) {
        if (json_object* f = Reader::Get(k, key)) {
            *field = float(r.Number(f, entry + "." + key));
            if (!std::isfinite(*field)) r.Fail(entry + "." + key, "expected a finite number");
        }
    };
    number("frame", &d.frame);
    number("length", &d.length);
    if (json_object* f = Reader::Get(k, "stretch")) d.stretch = r.Bool(f, entry + ".stretch");
    // Holds everything the key's channels have in common. The branches at the end copy it once per
    // channel, so whatever is to reach the channels must be set before them.
    SequenceChannelDesc first;
    // The lower bound of -1 lets a description write the "no asset" value itself; the upper bound
    // is the largest int32, so the cast loses nothing. "curve" and "font" accept -1 in the same
    // way.
    if (json_object* f = Reader::Get(k, "asset"))
        first.asset = std::int32_t(r.Int(f, entry + ".asset", -1, 0x7FFFFFFF));
    if (json_object* f = Reader::Get(k, "curve")) first.curve = std::int32_t(r.Int(f, entry + ".curve", -1, 0xFFFF));
    if (json_object* f = Reader::Get(k, "text")) first.text = r.String(f, entry + ".text");
    if (json_object* f = Reader::Get(k, "font")) first.font = std::int32_t(r.Int(f, entry + ".font", -1, 0xFFFF));
    if (json_object* f = Reader::Get(k, "origin")) first.origin = std::int32_t(r.Int(f, entry + ".origin", 0, 8));
    if (json_object* f = Reader::Get(k, "wrap")) first.wrap = r.Bool(f, entry + ".wrap");
    if (json_object* f = Reader::Get(k, "loop")) first.playbackMode = r.Bool(f, entry + ".loop") ? 1 : 0;
    if (json_object* f = Reader::Get(k, "function")) first.function = r.String(f, entry + ".function");
    if (json_object* f = Reader::Get(k, "messages")) first.messages = r.Strings(f, entry + ".messages");
    if (kind == "ColourTrack") {
        // A colour key carries its word in each of its four channels.
        if (json_object* f = Reader::Get(k, "colour"))
            first.colour = std::uint32_t(r.Int(f, entry + ".colour", 0, 0xFFFFFFFFll));
        // The same struct is pushed four times with only the channel number changed, so the
        // channels share one colour word. They are pushed even when "colour" is absent, with the
        // default colour. "values" is not looked at for this kind.
        for (int c = 0; c < 4; ++c) {
            first.channel = c;
            d.channels.push_back(first);
        }
    } else if (json_object* f = Reader::Get(k, "values")) {
        r.Array(f, entry + ".values");
        const std::size_t n = json_object_array_length(f);
        // The bounds protect the array of eight below, which ReadFloats fills with n numbers. An
        // empty list is refused because it would give a key without any channel.
        if (n < 1 || n > 8) r.Fail(entry + ".values", "expected 1 to 8 numbers");
        float values[8];
        ReadFloats(r, f, entry + ".values", values, n);
        for (std::size_t c = 0; c < n; ++c) {
            SequenceChannelDesc ch = first;
            ch.channel = std::int32_t(c);
            ch.value = values[c];
            // The curve belongs to channel 0 alone, while the other shared fields stay on each
            // copy. With "values": [1, 2] and "curve": 4, channel 0 gets value 1 and curve 4, and
            // channel 1 gets value 2 and curve -1.
            if (c > 0) ch.curve = -1;
            d.channels.push_back(ch);
        }
    } else {
        // Without "values" the key still gets one channel, which carries the asset, text, messages
        // or function. Keys of message and moment lists normally end here.
        d.channels.push_back(first);
    }
    return d;
}

void ReadSequenceTrack(const Reader& r, json_object* t, const std::string& entry, int depth, SequenceTrackDesc& d) {
    // Checked before anything is read, so it bounds the recursion below. ReadSequences starts at
    // depth 0 and each nested list adds one: depths 0 to 32 pass, and a track at depth 33 fails.
    if (depth > 32) r.Fail(entry, "tracks nest too deep");
    r.Keys(t, entry,
           {"kind", "name", "parameter", "creation", "traits", "interpolation", "invisible", "disabled", "link",
            "tracks", "keys"});
    // The kind is kept as text, so the spelling here is also what later comparisons see.
    // ReadSequenceKey compares it with "ColourTrack" to choose how a key's channels are built.
    static const std::set<std::string> kKinds = {
        "GraphicTrack",  "AudioTrack",    "RealTrack",     "ColourTrack",      "BoolTrack",  "StringTrack",
        "SequenceTrack", "ClipMaskTrack", "ClipMask_Mask", "ClipMask_Subject", "GroupTrack", "SpriteFramesTrack",
        "InstanceTrack", "TextTrack",     "ParticleTrack", "AudioEffectTrack"};
    json_object* kind = Reader::Get(t, "kind");
    if (!kind) r.Fail(entry, "has no \"kind\"");
    // The kind has to be read before the keys at the end of this function, since d.kind is handed
    // on to ReadSequenceKey.
    d.kind = r.String(kind, entry + ".kind");
    if (!kKinds.count(d.kind)) r.Fail(entry + ".kind", "unknown track kind \"" + d.kind + "\"");
    if (json_object* f = Reader::Get(t, "name")) d.name = r.String(f, entry + ".name");
    if (json_object* f = Reader::Get(t, "parameter")) d.parameterKind = ReadParameterKind(r, f, entry + ".parameter");
    if (json_object* f = Reader::Get(t, "creation")) d.creation = r.Bool(f, entry + ".creation");
    if (json_object* f = Reader::Get(t, "traits")) d.traits = std::int32_t(r.Int(f, entry + ".traits", 0, 0xFFFF));
    if (json_object* f = Reader::Get(t, "interpolation"))
        d.interpolation = std::int32_t(r.Int(f, entry + ".interpolation", 0, 1));
    if (json_object* f = Reader::Get(t, "invisible")) d.invisible = r.Bool(f, entry + ".invisible");
    if (json_object* f = Reader::Get(t, "disabled")) d.disabled = r.Bool(f, entry + ".disabled");
    if (json_object* f = Reader::Get(t, "link")) d.link = std::int32_t(r.Int(f, entry + ".link", 0, 0xFFFFFF));
    // Child tracks are read by this same function, each into a fresh struct so that no field
    // carries over from the sibling before it. The entry text grows with the nesting, for example
    // sequences[0].tracks[1].tracks[0], so an error points to the exact track.
    if (json_object* f = Reader::Get(t, "tracks")) {
        r.Array(f, entry + ".tracks");
        for (std::size_t i = 0; i < json_object_array_length(f); ++i) {
            SequenceTrackDesc sub;
            ReadSequenceTrack(r, json_object_array_get_idx(f, i), entry + ".tracks[" + std::to_string(i) + "]",
                              depth + 1, sub);
            d.tracks.push_back(sub);
        }
    }
    if (json_object* f = Reader::Get(t, "keys")) {
        r.Array(f, entry + ".keys");
        for (std::size_t i = 0; i < json_object_array_length(f); ++i)
            d.keys.push_back(ReadSequenceKey(r, json_object_array_get_idx(f, i),
                                             entry + ".keys[" + std::to_string(i) + "]", d.kind));
    }
}

// "sequences": [{ "name": "sq", "loop": "once" | "loop" | "pingpong", "speed": 60,
//                 "speed_type": "per_second" | "per_frame", "length": 60, "origin": [0, 0],
//                 "volume": 1, "size": [0, 0], "events": { "step": "function", ... },
//                 "messages": [key], "moments": [key], "tracks": [track] }]
void ReadSequences(const Reader& r, json_object* v, std::vector<SequenceDesc>& out) {
    r.Array(v, "sequences");
    for (std::size_t i = 0; i < json_object_array_length(v); ++i) {
        json_object* item = json_object_array_get_idx(v, i);
        SequenceDesc d;
        // As with curves, a null element becomes an entry with present turned off, which keeps the
        // positions of the sequences after it.
        if (!item) {
            d.present = false;
            out.push_back(d);
            continue;
        }
        const std::string entry = "sequences[" + std::to_string(i) + "]";
        r.Keys(item, entry,
               {"name", "loop", "speed", "speed_type", "length", "origin", "volume", "size", "events", "messages",
                "moments", "tracks"});
        if (json_object* f = Reader::Get(item, "name")) d.name = r.String(f, entry + ".name");
        if (json_object* f = Reader::Get(item, "loop")) {
            static const std::map<std::string, std::int32_t> kModes = {{"once", 0}, {"loop", 1}, {"pingpong", 2}};
            const std::string mode = r.String(f, entry + ".loop");
            // Tested first because at() would throw its own exception for an unknown word, without
            // the entry that Fail reports.
            if (!kModes.count(mode)) r.Fail(entry + ".loop", "expected once, loop or pingpong");
            d.loopMode = kModes.at(mode);
        }
        if (json_object* f = Reader::Get(item, "speed_type")) {
            const std::string type = r.String(f, entry + ".speed_type");
            if (type != "per_second" && type != "per_frame")
                r.Fail(entry + ".speed_type", "expected per_second or per_frame");
            // Only two words get past the check above, so anything that isn't per_frame is
            // per_second here.
            d.speedType = type == "per_frame" ? 1 : 0;
        }
        // Scratch space shared by "origin" and "size" below; each fills both numbers before using
        // them.
        float pair[2];
        // Each pair ties a JSON key to the field it fills. All elements of the braced list must
        // have one type, so a field that isn't a float can't be added here and needs its own read.
        for (auto [key, field] :
             {std::pair{"speed", &d.speed}, std::pair{"length", &d.length}, std::pair{"volume", &d.volume}})
            if (json_object* f = Reader::Get(item, key)) {
                *field = float(r.Number(f, entry + "." + key));
                if (!std::isfinite(*field)) r.Fail(entry + "." + key, "expected a finite number");
            }
        if (json_object* f = Reader::Get(item, "origin")) {
            ReadFloats(r, f, entry + ".origin", pair, 2);
            // The casts drop the fraction towards zero, so an origin of [10.7, -0.5] is stored as
            // 10 and 0. The size below keeps its fractions.
            d.xorigin = std::int32_t(pair[0]), d.yorigin = std::int32_t(pair[1]);
        }
        if (json_object* f = Reader::Get(item, "size")) {
            ReadFloats(r, f, entry + ".size", pair, 2);
            d.width = pair[0], d.height = pair[1];
        }
        if (json_object* f = Reader::Get(item, "events")) {
            // A name's position is the event number stored in the binding: "create" is 0, "step"
            // is 3 and "async_system" is 6. Reordering the list changes the output. A new event
            // must be added here, in the Keys call below and in the loop's bound of 7.
            static const char* const kEvents[] = {"create",     "destroy",  "clean_up",    "step",
                                                  "step_begin", "step_end", "async_system"};
            r.Keys(f, entry + ".events",
                   {"create", "destroy", "clean_up", "step", "step_begin", "step_end", "async_system"});
            // Walks the table and not the JSON object, so bindings come out in event order however
            // the description orders them.
            for (std::int32_t k = 0; k < 7; ++k)
                if (json_object* fn = Reader::Get(f, kEvents[k]))
                    d.bindings.push_back({k, r.String(fn, entry + ".events." + kEvents[k])});
        }
        // Both lists hold ordinary keys and differ only in their target. The last string is passed
        // as the track kind; since it isn't "ColourTrack", the keys take the general path in
        // ReadSequenceKey.
        for (auto [key, list, kind] :
             {std::tuple{"messages", &d.messages, "messages"}, std::tuple{"moments", &d.moments, "moments"}})
            if (json_object* f = Reader::Get(item, key)) {
                r.Array(f, entry + "." + key);
                for (std::size_t k = 0; k < json_object_array_length(f); ++k) {
                    // This key is the finished struct and hides the loop's string of the same name
                    // from here to the end of the body. Its initializer therefore builds the entry
                    // text from kind.
                    SequenceKeyDesc key = ReadSequenceKey(r, json_object_array_get_idx(f, k),
                                                          entry + "." + kind + "[" + std::to_string(k) + "]", kind);
                    // Messages and moments are stored with length 0, even if the description gives
                    // them a "length", which is still read and checked.
                    key.length = 0;
                    list->push_back(key);
                }
            }
        if (json_object* f = Reader::Get(item, "tracks")) {
            r.Array(f, entry + ".tracks");
            for (std::size_t k = 0; k < json_object_array_length(f); ++k) {
                SequenceTrackDesc t;
                // Top-level tracks start at depth 0, the base that the nesting limit in
                // ReadSequenceTrack counts from.
                ReadSequenceTrack(r, json_object_array_get_idx(f, k), entry + ".tracks[" + std::to_string(k) + "]", 0,
                                  t);
                d.tracks.push_back(t);
            }
        }
        out.push_back(d);
    }
}

} // namespace qfbuild::projectread
