// Reads rooms (their layers and instances) and objects (their events): the description's scene,
// apart from the resources it places.
#include "builder/ProjectRead.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>

namespace qfbuild::projectread {

// The text must match exactly, lower case included. A layer with no "type" isn't looked up here
// and keeps the default in LayerDesc.
const std::map<std::string, std::int32_t> kLayerTypeNames = {{"background", LayerRecord::kTypeBackground},
                                                             {"instances", LayerRecord::kTypeInstances},
                                                             {"assets", LayerRecord::kTypeAssets},
                                                             {"tilemap", LayerRecord::kTypeTilemap},
                                                             {"effect", LayerRecord::kTypeEffect}};

// ---------------------------------------------------------------------------------------------
// Rooms and objects

// Rooms: instances name their object by name or index; ids not given follow the header's last id.
// An assets layer's sequence or sprite elements: "sequences": [{ "sequence": 0, "x": 0, "y": 0,
// "xscale": 1, "yscale": 1, "angle": 0, "colour": 4294967295, "speed": 1, "head": 0, "name": "" }];
// "sprites" the same with "sprite" and "frame" in place of "sequence" and "head".
void ReadLayerGraphics(const Reader& r, json_object* v, const std::string& entry, bool sprites,
                       std::vector<LayerAssetSpriteDesc>& out) {
    // One body serves both lists, as only these three words differ. For a sequence, the sprite
    // field therefore holds the sequence number and imageIndex holds the head position.
    const char* list = sprites ? "sprites" : "sequences";
    const char* asset = sprites ? "sprite" : "sequence";
    const char* head = sprites ? "frame" : "head";
    r.Array(v, entry + "." + list);
    for (std::size_t j = 0; j < json_object_array_length(v); ++j) {
        const std::string se = entry + "." + list + "[" + std::to_string(j) + "]";
        json_object* e = json_object_array_get_idx(v, j);
        // Only the words for the current kind are allowed, so "frame" on a sequence or "head" on a
        // sprite fails as an unknown key.
        r.Keys(e, se, {asset, "x", "y", "xscale", "yscale", "angle", "colour", "speed", head, "name"});
        LayerAssetSpriteDesc s;
        // The default name comes from the position in this list, such as "spr_0" or "seq_2". The
        // count starts again for each layer, and names aren't compared with one another.
        s.name = (sprites ? "spr_" : "seq_") + std::to_string(j);
        if (json_object* f = Reader::Get(e, "name")) s.name = r.String(f, se + ".name");
        // The asset has no usable default, because 0 is a valid number, so leaving it out is an
        // error. Only the range is tested, as the function isn't given the number of sprites or
        // sequences.
        json_object* a = Reader::Get(e, asset);
        if (!a) r.Fail(se, std::string("has no \"") + asset + "\"");
        s.sprite = std::int32_t(r.Int(a, se + "." + asset, 0, 0xFFFFFF));
        // Positions are whole numbers from -16777216 to 16777216; Int refuses 1.5 even though the
        // scales below accept fractions.
        if (json_object* f = Reader::Get(e, "x")) s.x = std::int32_t(r.Int(f, se + ".x", -(1 << 24), 1 << 24));
        if (json_object* f = Reader::Get(e, "y")) s.y = std::int32_t(r.Int(f, se + ".y", -(1 << 24), 1 << 24));
        // The value is read as 64 bits because 4294967295, with all 32 bits set, wouldn't fit a
        // signed 32-bit integer.
        if (json_object* f = Reader::Get(e, "colour"))
            s.colour = std::uint32_t(r.Int(f, se + ".colour", 0, 0xFFFFFFFFll));
        // Pairs each key with the address of the float it fills in s, so an absent key leaves that
        // member's default untouched. A new float key needs a pair here and a place in the Keys
        // list above.
        for (auto [key, field] :
             {std::pair{"xscale", &s.xscale}, std::pair{"yscale", &s.yscale}, std::pair{"angle", &s.angle},
              std::pair{"speed", &s.imageSpeed}, std::pair{head, &s.imageIndex}})
            if (json_object* f = Reader::Get(e, key)) {
                *field = float(r.Number(f, se + "." + key));
                // Tested after narrowing to float: 1e39 is finite as a double but too large for a
                // float, so testing the double would let it through.
                if (!std::isfinite(*field)) r.Fail(se + "." + key, "expected a finite number");
            }
        out.push_back(s);
    }
}

// An assets layer's text items: "texts": [{ "font": 0, "text": "Hi", "x": 0, "y": 0, "xscale": 1,
// "yscale": 1, "angle": 0, "colour": 4294967295, "alignment": 0, "frame_width": -1,
// "frame_height": -1, "wrap": false, "name": "" }].
void ReadLayerTexts(const Reader& r, json_object* v, const std::string& entry, std::vector<LayerAssetTextDesc>& out) {
    r.Array(v, entry + ".texts");
    for (std::size_t j = 0; j < json_object_array_length(v); ++j) {
        const std::string te = entry + ".texts[" + std::to_string(j) + "]";
        json_object* e = json_object_array_get_idx(v, j);
        r.Keys(e, te,
               {"font", "text", "x", "y", "xscale", "yscale", "angle", "colour", "alignment", "frame_width",
                "frame_height", "wrap", "name"});
        LayerAssetTextDesc t;
        // Named by position until "name" replaces it, so the third item without a name is
        // "text_2".
        t.name = "text_" + std::to_string(j);
        if (json_object* f = Reader::Get(e, "name")) t.name = r.String(f, te + ".name");
        json_object* font = Reader::Get(e, "font");
        // Font 0 is valid, so a missing font can't be read as 0 and is refused. A missing "text",
        // by contrast, just keeps the default.
        if (!font) r.Fail(te, "has no \"font\"");
        t.font = std::int32_t(r.Int(font, te + ".font", 0, 0xFFFFFF));
        if (json_object* f = Reader::Get(e, "text")) t.text = r.String(f, te + ".text");
        if (json_object* f = Reader::Get(e, "x")) t.x = std::int32_t(r.Int(f, te + ".x", -(1 << 24), 1 << 24));
        if (json_object* f = Reader::Get(e, "y")) t.y = std::int32_t(r.Int(f, te + ".y", -(1 << 24), 1 << 24));
        if (json_object* f = Reader::Get(e, "colour"))
            t.colour = std::uint32_t(r.Int(f, te + ".colour", 0, 0xFFFFFFFFll));
        // Kept as one number from 0 to 65535; its bits aren't examined here.
        if (json_object* f = Reader::Get(e, "alignment"))
            t.alignment = std::uint32_t(r.Int(f, te + ".alignment", 0, 0xFFFF));
        if (json_object* f = Reader::Get(e, "wrap")) t.wrap = r.Bool(f, te + ".wrap");
        // The frame sizes may be negative, and need to be, since -1 is an accepted value for them.
        // The only demand on these five values is that they are finite as floats.
        for (auto [key, field] :
             {std::pair{"xscale", &t.xscale}, std::pair{"yscale", &t.yscale}, std::pair{"angle", &t.angle},
              std::pair{"frame_width", &t.frameWidth}, std::pair{"frame_height", &t.frameHeight}})
            if (json_object* f = Reader::Get(e, key)) {
                *field = float(r.Number(f, te + "." + key));
                if (!std::isfinite(*field)) r.Fail(te + "." + key, "expected a finite number");
            }
        out.push_back(t);
    }
}

void ReadRooms(const Reader& r, json_object* v, const Rows& rows, const std::vector<ObjectDesc>& objects,
               std::int32_t& lastId, std::vector<RoomDesc>& out) {
    r.Array(v, "rooms");
    // Both sets live outside the room loop, so room names and instance ids must be unique across
    // the whole description, not just within one room.
    std::set<std::string> names;
    std::set<std::int32_t> ids;
    for (std::size_t i = 0; i < json_object_array_length(v); ++i) {
        std::string entry = "rooms[" + std::to_string(i) + "]";
        json_object* item = json_object_array_get_idx(v, i);
        RoomDesc room;
        // A null element still takes up a place, so the rooms after it keep their index: in [A,
        // null, B], B stays room 2.
        if (!item) { // an empty slot
            room.present = false;
            out.push_back(room);
            continue;
        }
        r.Keys(item, entry,
               {"name", "caption", "width", "height", "speed", "persistent", "creation_code", "views_enabled",
                "instances", "creation_order", "layers"});
        json_object* name = Reader::Get(item, "name");
        if (!name) r.Fail(entry, "has no \"name\"");
        room.name = r.String(name, entry + ".name");
        // From here on messages carry the name as well, as in: rooms[0] "intro".width. The name
        // has to be read first, so errors before this point show the index alone.
        entry += " \"" + room.name + "\"";
        if (!names.insert(room.name).second) r.Fail(entry, "duplicate name \"" + room.name + "\"");
        if (json_object* c = Reader::Get(item, "caption")) room.caption = r.String(c, entry + ".caption");
        if (json_object* c = Reader::Get(item, "width"))
            room.width = std::int32_t(r.Int(c, entry + ".width", 1, 1 << 20));
        if (json_object* c = Reader::Get(item, "height"))
            room.height = std::int32_t(r.Int(c, entry + ".height", 1, 1 << 20));
        if (json_object* c = Reader::Get(item, "speed"))
            room.speed = std::int32_t(r.Int(c, entry + ".speed", 1, 10000));
        if (json_object* c = Reader::Get(item, "persistent")) room.persistent = r.Bool(c, entry + ".persistent");
        if (json_object* c = Reader::Get(item, "views_enabled"))
            room.viewsEnabled = r.Bool(c, entry + ".views_enabled");
        // Code is given by manifest name and stored as a row number. An unknown name throws, so
        // the default stays only when the key is absent.
        if (json_object* c = Reader::Get(item, "creation_code"))
            room.creationCode = std::int32_t(rows.Find(r, r.String(c, entry + ".creation_code"), entry));
        if (json_object* list = Reader::Get(item, "instances")) {
            r.Array(list, entry + ".instances");
            for (std::size_t k = 0; k < json_object_array_length(list); ++k) {
                const std::string ie = entry + ".instances[" + std::to_string(k) + "]";
                json_object* in = json_object_array_get_idx(list, k);
                // Unlike a room, an instance can't be an empty slot: a null element fails here as
                // not being an object.
                r.Keys(in, ie, {"x", "y", "object", "id", "creation_code", "pre_create_code"});
                RoomInstanceDesc d;
                json_object* object = Reader::Get(in, "object");
                if (!object) r.Fail(ie, "has no \"object\"");
                if (json_object_is_type(object, json_type_string)) {
                    const std::string objectName = r.String(object, ie + ".object");
                    // -1 marks "not found yet", since 0 is a real object. ReadObjects refuses
                    // duplicate names, so at most one object matches and it doesn't matter that
                    // the loop runs on after a match.
                    d.object = -1;
                    for (std::size_t o = 0; o < objects.size(); ++o)
                        if (objects[o].present && objects[o].name == objectName) d.object = std::int32_t(o);
                    if (d.object < 0) r.Fail(ie, "no object \"" + objectName + "\"");
                } else {
                    // The cast to a signed type comes before the subtraction. With no objects the
                    // range becomes 0 to -1 and every index is refused, where an unsigned 0 - 1
                    // would wrap to a huge upper bound.
                    d.object = std::int32_t(r.Int(object, ie + ".object", 0, std::int64_t(objects.size()) - 1));
                    // An index can land on an empty slot, which the search by name skips, so this
                    // needs its own test.
                    if (!objects[std::size_t(d.object)].present)
                        r.Fail(ie + ".object", "object " + std::to_string(d.object) + " is an empty slot");
                }
                if (json_object* c = Reader::Get(in, "x")) d.x = std::int32_t(r.Int(c, ie + ".x", -(1 << 24), 1 << 24));
                if (json_object* c = Reader::Get(in, "y")) d.y = std::int32_t(r.Int(c, ie + ".y", -(1 << 24), 1 << 24));
                // A given id wins; otherwise the next one after lastId is taken, with the limit
                // tested before the increment so that it can't overflow. With lastId at 100000,
                // instances with no id, id 100500 and no id get 100001, 100500 and 100501.
                if (json_object* c = Reader::Get(in, "id"))
                    d.id = std::int32_t(r.Int(c, ie + ".id", 100000, 0x7FFFFFFF));
                else if (lastId == 0x7FFFFFFF)
                    r.Fail(ie, "the next instance id would pass 2147483647 (header.last_instance_id)");
                else
                    d.id = ++lastId;
                // Keeps lastId at or above each id used so far, so an automatic id can't collide
                // with an earlier one. Without it, a given 100002 could be handed out again two
                // instances later.
                if (d.id > lastId) lastId = d.id;
                // Only a given id can fail here, for instance 100001 written after an automatic
                // 100001. Ids lower than lastId are fine as long as they're unused.
                if (!ids.insert(d.id).second) r.Fail(ie, "duplicate instance id " + std::to_string(d.id));
                if (json_object* c = Reader::Get(in, "creation_code"))
                    d.creationCode = std::int32_t(rows.Find(r, r.String(c, ie + ".creation_code"), ie));
                if (json_object* c = Reader::Get(in, "pre_create_code"))
                    d.preCreateCode = std::int32_t(rows.Find(r, r.String(c, ie + ".pre_create_code"), ie));
                room.instances.push_back(d);
            }
        }
        // The ids keep the order they're written in. The test here is on range alone, with the
        // same lower bound of 100000 as an instance's own id.
        if (json_object* list = Reader::Get(item, "creation_order")) {
            r.Array(list, entry + ".creation_order");
            for (std::size_t k = 0; k < json_object_array_length(list); ++k)
                room.creationOrder.push_back(
                    std::int32_t(r.Int(json_object_array_get_idx(list, k),
                                       entry + ".creation_order[" + std::to_string(k) + "]", 100000, 0x7FFFFFFF)));
        }
        if (json_object* list = Reader::Get(item, "layers")) {
            r.Array(list, entry + ".layers");
            for (std::size_t k = 0; k < json_object_array_length(list); ++k) {
                const std::string le = entry + ".layers[" + std::to_string(k) + "]";
                json_object* l = json_object_array_get_idx(list, k);
                r.Keys(l, le,
                       {"name", "id", "type", "depth", "visible", "instances", "tileset", "width", "height", "tiles",
                        "sequences", "sprites", "texts"});
                LayerDesc d;
                json_object* ln = Reader::Get(l, "name");
                if (!ln) r.Fail(le, "has no \"name\"");
                d.name = r.String(ln, le + ".name");
                // Defaults to the position counted from 1, so the first layer of each room gets 1.
                // A given id replaces it and may be 0.
                d.id = std::int32_t(k + 1);
                if (json_object* c = Reader::Get(l, "id")) d.id = std::int32_t(r.Int(c, le + ".id", 0, 0x7FFFFFFF));
                // The type doesn't limit what follows: the lists below are read whenever their
                // keys are present, whatever d.type says.
                if (json_object* c = Reader::Get(l, "type")) {
                    const std::string t = r.String(c, le + ".type");
                    const auto found = kLayerTypeNames.find(t);
                    if (found == kLayerTypeNames.end()) r.Fail(le, "unknown layer type \"" + t + "\"");
                    d.type = found->second;
                }
                if (json_object* c = Reader::Get(l, "depth"))
                    d.depth = std::int32_t(r.Int(c, le + ".depth", -(1 << 30), 1 << 30));
                if (json_object* c = Reader::Get(l, "visible")) d.visible = r.Bool(c, le + ".visible");
                // These are the ids of instances, not their descriptions. An instance must have a
                // known id to be listed here, so it helps to write one out instead of relying on
                // automatic numbering.
                if (json_object* ins = Reader::Get(l, "instances")) {
                    r.Array(ins, le + ".instances");
                    for (std::size_t j = 0; j < json_object_array_length(ins); ++j)
                        d.instances.push_back(
                            std::int32_t(r.Int(json_object_array_get_idx(ins, j),
                                               le + ".instances[" + std::to_string(j) + "]", 100000, 0x7FFFFFFF)));
                }
                // -1 is accepted here as well as tileset numbers from 0 up.
                if (json_object* c = Reader::Get(l, "tileset"))
                    d.tileset = std::int32_t(r.Int(c, le + ".tileset", -1, 0x7FFFFFFF));
                // Width and height have to be read before the tiles, because the count check uses
                // both. The order of the keys in the JSON makes no difference, since each is
                // fetched by name.
                if (json_object* c = Reader::Get(l, "width"))
                    d.tilemapWidth = std::int32_t(r.Int(c, le + ".width", 0, 1 << 16));
                if (json_object* c = Reader::Get(l, "height"))
                    d.tilemapHeight = std::int32_t(r.Int(c, le + ".height", 0, 1 << 16));
                if (json_object* tiles = Reader::Get(l, "tiles")) {
                    r.Array(tiles, le + ".tiles");
                    // Each cell is a full 32-bit word, stored as given without looking at its
                    // bits.
                    for (std::size_t j = 0; j < json_object_array_length(tiles); ++j)
                        d.tileWords.push_back(
                            std::uint32_t(r.Int(json_object_array_get_idx(tiles, j),
                                                le + ".tiles[" + std::to_string(j) + "]", 0, 0xFFFFFFFFll)));
                    // A tilemap of 20 by 15 needs exactly 300 words. The sides are widened before
                    // multiplying, because the largest allowed, 65536 by 65536, would overflow
                    // 32-bit arithmetic. The check runs only if "tiles" is present, so sizes may
                    // be given without tiles.
                    if (d.tileWords.size() != std::size_t(d.tilemapWidth) * std::size_t(d.tilemapHeight))
                        r.Fail(le + ".tiles", "holds " + std::to_string(d.tileWords.size()) +
                                                  " words for a tilemap of " + std::to_string(d.tilemapWidth) + " by " +
                                                  std::to_string(d.tilemapHeight));
                }
                // The flag picks the list: false reads sequences and true reads sprites, each into
                // its own vector though both share one element type.
                if (json_object* seqs = Reader::Get(l, "sequences")) ReadLayerGraphics(r, seqs, le, false, d.sequences);
                if (json_object* sprites = Reader::Get(l, "sprites"))
                    ReadLayerGraphics(r, sprites, le, true, d.sprites);
                if (json_object* texts = Reader::Get(l, "texts")) ReadLayerTexts(r, texts, le, d.texts);
                room.layers.push_back(d);
            }
        }
        out.push_back(room);
    }
}

// Number 11 has no name here, but an event's "type" may also be an integer from 0 to 14, so 11 can
// still be given that way. The collision number, 4, is also tested directly where subtypes are
// read, so the two must agree.
const std::map<std::string, int> kEventTypeNames = {
    {"create", 0},      {"destroy", 1},  {"alarm", 2},    {"step", 3},       {"collision", 4},
    {"keyboard", 5},    {"mouse", 6},    {"other", 7},    {"draw", 8},       {"keypress", 9},
    {"keyrelease", 10}, {"cleanup", 12}, {"gesture", 13}, {"precreate", 14},
};

// An object named by its name or given by its index.
std::int32_t ObjectReference(const Reader& r, json_object* v, const std::vector<std::string>& names,
                             const std::string& entry) {
    // With an empty list the upper bound is -1, which leaves "none" as the only integer accepted.
    if (json_object_is_type(v, json_type_int))
        return std::int32_t(r.Int(v, entry, -1, std::int64_t(names.size()) - 1)); // -1: none
    // Anything that is neither an integer nor a string is refused here by String.
    const std::string name = r.String(v, entry);
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return std::int32_t(i);
    r.Fail(entry, "no object \"" + name + "\"");
}

// Works in three passes: collect and check the names, build each object with its parent and
// events, then walk the parent chains. Each pass relies on the one before having covered the whole
// array.
void ReadObjects(const Reader& r, json_object* v, const Rows& rows, std::vector<ObjectDesc>& out) {
    r.Array(v, "objects");
    const std::size_t n = json_object_array_length(v);
    // Names first, so that a parent may come after its heir.
    std::vector<std::string> names(n);
    std::set<std::string> seen;
    for (std::size_t i = 0; i < n; ++i) {
        json_object* item = json_object_array_get_idx(v, i);
        // An empty slot leaves its name empty but still occupies its index, so names stays in step
        // with the array.
        if (!item) continue;
        const std::string entry = "objects[" + std::to_string(i) + "]";
        // The keys are checked only in this pass; the second one fetches values on the strength of
        // it.
        r.Keys(item, entry,
               {"name", "sprite", "visible", "managed", "solid", "persistent", "depth", "parent", "mask", "events"});
        json_object* name = Reader::Get(item, "name");
        if (!name) r.Fail(entry, "has no \"name\"");
        names[i] = r.String(name, entry + ".name");
        // An empty name is what an empty slot has in names, so a real object may not use one.
        if (names[i].empty()) r.Fail(entry, "has an empty name");
        if (!seen.insert(names[i]).second) r.Fail(entry, "duplicate name \"" + names[i] + "\"");
    }
    for (std::size_t i = 0; i < n; ++i) {
        json_object* item = json_object_array_get_idx(v, i);
        ObjectDesc o;
        // The placeholder keeps later objects at the index that parents, collision events and room
        // instances refer to.
        if (!item) {
            o.present = false;
            out.push_back(o);
            continue;
        }
        const std::string entry = "objects[" + std::to_string(i) + "] \"" + names[i] + "\"";
        o.name = names[i];
        if (json_object* f = Reader::Get(item, "sprite"))
            o.sprite = std::int32_t(r.Int(f, entry + ".sprite", -1, INT32_MAX));
        if (json_object* f = Reader::Get(item, "mask")) o.mask = std::int32_t(r.Int(f, entry + ".mask", -1, INT32_MAX));
        if (json_object* f = Reader::Get(item, "visible")) o.visible = r.Bool(f, entry + ".visible");
        if (json_object* f = Reader::Get(item, "managed")) o.managed = r.Bool(f, entry + ".managed");
        if (json_object* f = Reader::Get(item, "solid")) o.solid = r.Bool(f, entry + ".solid");
        if (json_object* f = Reader::Get(item, "persistent")) o.persistent = r.Bool(f, entry + ".persistent");
        if (json_object* f = Reader::Get(item, "depth"))
            o.depth = std::int32_t(r.Int(f, entry + ".depth", INT32_MIN, INT32_MAX));
        if (json_object* f = Reader::Get(item, "parent")) {
            // Resolved against the full list of names: if object 0 names "base" and that is object
            // 3, the parent is 3 although object 3 hasn't been built yet.
            o.parent = ObjectReference(r, f, names, entry + ".parent");
            // The walk at the end would catch this too, as a cycle of one step; testing here gives
            // a plainer message.
            if (o.parent == std::int32_t(i)) r.Fail(entry + ".parent", "an object cannot be its own parent");
        }
        if (json_object* events = Reader::Get(item, "events")) {
            r.Array(events, entry + ".events");
            for (std::size_t k = 0; k < json_object_array_length(events); ++k) {
                const std::string e = entry + ".events[" + std::to_string(k) + "]";
                json_object* ev = json_object_array_get_idx(events, k);
                r.Keys(ev, e, {"type", "subtype", "code"});
                ObjectEventDesc d;
                json_object* type = Reader::Get(ev, "type");
                if (!type) r.Fail(e, "has no \"type\"");
                if (json_object_is_type(type, json_type_int)) {
                    // Integers cover the same span as the names, 0 to 14, and include 11, which
                    // has no name.
                    d.type = std::int32_t(r.Int(type, e + ".type", 0, 14));
                } else {
                    const auto found = kEventTypeNames.find(r.String(type, e + ".type"));
                    if (found == kEventTypeNames.end()) r.Fail(e + ".type", "unknown event type");
                    d.type = found->second;
                }
                if (json_object* sub = Reader::Get(ev, "subtype")) {
                    // A collision's subtype is the other object, so it may be written as that
                    // object's name, even one that comes later. For other event types a string
                    // fails in Int. d.type must already be set when this line runs.
                    if (d.type == 4 && json_object_is_type(sub, json_type_string))
                        d.subtype = ObjectReference(r, sub, names, e + ".subtype");
                    else
                        d.subtype = std::int32_t(r.Int(sub, e + ".subtype", 0, INT32_MAX));
                }
                // An event without "code" is kept, with the default row from ObjectEventDesc.
                if (json_object* code = Reader::Get(ev, "code"))
                    d.codeRow = std::int32_t(rows.Find(r, r.String(code, e + ".code"), e + ".code"));
                // Events are the same only if type and subtype both match: alarm 0 and alarm 1 may
                // stand together, a second alarm 0 may not. d is added after the loop, so it isn't
                // compared with itself.
                for (const ObjectEventDesc& other : o.events)
                    if (other.type == d.type && other.subtype == d.subtype) r.Fail(e, "the same event twice");
                o.events.push_back(d);
            }
        }
        out.push_back(o);
    }
    // A parent chain must end: the runner walks it up for every inherited event.
    for (std::size_t i = 0; i < out.size(); ++i) {
        // Counts the parents visited, to stop on a loop that object i leads into but isn't part
        // of. With three objects where 0 has parent 1, 1 has parent 2 and 2 has parent 1, the walk
        // from 0 never returns to 0 and stops at the fourth step. A sound chain visits fewer
        // parents than there are objects.
        std::size_t steps = 0;
        std::string chain = out[i].name;
        for (std::int32_t p = out[i].parent; p >= 0; p = out[std::size_t(p)].parent) {
            chain += " -> " + out[std::size_t(p)].name;
            // Either condition ends the walk: being back at object i, or more steps than there are
            // objects. The message shows the path walked, such as "a -> b -> a".
            if (std::size_t(p) == i || ++steps > out.size())
                r.Fail("objects[" + std::to_string(i) + "] \"" + out[i].name + "\".parent", "parent cycle " + chain);
        }
    }
}

} // namespace qfbuild::projectread
