// Reads the project description (JSON, see Project.h) into a Project, and builds the data file.
//
// Sections:
//   Reader               typed access to the JSON, naming the file and entry in every error
//   Header and options   the header, option bits by name, languages
//   Manifest and scripts the compiled function table's rows and the scripts
//   Rooms and objects    rooms with their layers and instances, objects with their events
//   Sounds and groups    sounds with their audio files, audio groups
//   Paths and timelines  path points, timeline moments and their code
//   Particles            emitters with their types, systems
//   Sequences and curves sequences with their track trees and keys, animation curves
//   Texture pages        the page images and their sizes
//   Tilesets             tile layouts, their page entries and frames
//   Extensions           packages, files, functions and options
//   UI layers            flex panel trees and their elements
//   Project_Load, Project_Build
#include "builder/Project.h"

#include "builder/ProjectRead.h"

#include "builder/ByteCode.h"
#include "builder/Fonts.h"

#include <json-c/json.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <set>
#include <sstream>
#include <tuple>
#include <stdexcept>

namespace qfbuild {

namespace projectread {

const std::map<std::string, std::uint32_t> kHeaderFlagNames = {
    {"full_screen", 0x1},      {"vsync", 0x2},
    {"linear_filtering", 0x8}, {"keep_aspect", 0x10},
    {"show_cursor", 0x20},     {"resizable", 0x40},
    {"steam", 0x1000},         {"roaming_save_area", 0x2000},
    {"borderless", 0x4000},    {"extension_flag", 0x10000},
};

// ---------------------------------------------------------------------------------------------
// Header and options

// Option bits by name; the inverted ones are named after what setting the bit does.
const std::map<std::string, int> kOptionBitNames = {
    {"full_screen", 0},
    {"show_cursor", 4},
    {"alt_enter_toggle", 9},
    {"freeze_when_inactive", 15},
    {"errors_fatal", 21},
    {"collision_compatibility", 27},
    {"file_access", 28},
    {"array_copy_on_write", 29},
    {"json_setting_off", 30},
    {"strict_number_parsing_off", 31},
    {"method_caller_not_other", 32},
    {"audio_errors_silent", 33},
    {"instance_change_setting", 34},
    {"primitive_offsets", 35},
    {"key_state_setting", 36},
};

void ReadHeader(const Reader& r, json_object* h, HeaderDesc& out) {
    r.Keys(h, "header",
           {"project_name", "display_name", "config", "game_id", "width", "height", "flags", "speed", "debugger_off",
            "last_instance_id", "last_tile_id", "feature_mask", "room_order", "version"});
    if (json_object* v = Reader::Get(h, "project_name")) out.projectName = r.String(v, "header.project_name");
    if (json_object* v = Reader::Get(h, "display_name")) out.displayName = r.String(v, "header.display_name");
    if (json_object* v = Reader::Get(h, "config")) out.configName = r.String(v, "header.config");
    if (json_object* v = Reader::Get(h, "game_id"))
        out.gameId = std::uint32_t(r.Int(v, "header.game_id", 0, 0xFFFFFFFF));
    if (json_object* v = Reader::Get(h, "width")) out.width = std::int32_t(r.Int(v, "header.width", 1, 65535));
    if (json_object* v = Reader::Get(h, "height")) out.height = std::int32_t(r.Int(v, "header.height", 1, 65535));
    if (json_object* v = Reader::Get(h, "speed")) {
        const double speed = r.PositiveNumber(v, "header.speed");
        if (speed > 1e6) r.Fail("header.speed", "value " + std::to_string(speed) + " is out of range");
        out.gameSpeed = float(speed);
    }
    if (json_object* v = Reader::Get(h, "debugger_off")) out.debuggerOff = r.Bool(v, "header.debugger_off");
    if (json_object* v = Reader::Get(h, "version")) out.version = std::uint8_t(r.Int(v, "header.version", 1, 17));
    if (json_object* v = Reader::Get(h, "last_instance_id"))
        out.lastInstanceId = std::int32_t(r.Int(v, "header.last_instance_id", 100000, 0x7FFFFFFF));
    if (json_object* v = Reader::Get(h, "last_tile_id"))
        out.lastTileId = std::int32_t(r.Int(v, "header.last_tile_id", 0, 0x7FFFFFFF));
    if (json_object* v = Reader::Get(h, "feature_mask")) out.featureMask = r.UInt64(v, "header.feature_mask");
    if (json_object* v = Reader::Get(h, "flags")) {
        r.Array(v, "header.flags");
        for (std::size_t i = 0; i < json_object_array_length(v); ++i) {
            const std::string entry = "header.flags[" + std::to_string(i) + "]";
            const std::string name = r.String(json_object_array_get_idx(v, i), entry);
            const auto found = kHeaderFlagNames.find(name);
            if (found == kHeaderFlagNames.end()) r.Fail(entry, "unknown flag \"" + name + "\"");
            out.flags |= found->second;
        }
    }
    if (json_object* v = Reader::Get(h, "room_order")) {
        r.Array(v, "header.room_order");
        for (std::size_t i = 0; i < json_object_array_length(v); ++i)
            out.roomOrder.push_back(std::int32_t(
                r.Int(json_object_array_get_idx(v, i), "header.room_order[" + std::to_string(i) + "]", 0, 0x7FFFFFFF)));
    }
}

void ReadOptions(const Reader& r, json_object* o, OptionsDesc& out) {
    r.Keys(o, "options", {"bits", "window_colour", "constants"});
    if (json_object* v = Reader::Get(o, "window_colour"))
        out.windowColour = std::uint32_t(r.Int(v, "options.window_colour", 0, 0xFFFFFFFF));
    if (json_object* v = Reader::Get(o, "bits")) {
        r.Array(v, "options.bits");
        for (std::size_t i = 0; i < json_object_array_length(v); ++i) {
            const std::string entry = "options.bits[" + std::to_string(i) + "]";
            json_object* bit = json_object_array_get_idx(v, i);
            int number;
            if (json_object_is_type(bit, json_type_string)) {
                const std::string name = r.String(bit, entry);
                const auto found = kOptionBitNames.find(name);
                if (found == kOptionBitNames.end()) r.Fail(entry, "unknown option \"" + name + "\"");
                number = found->second;
            } else {
                number = int(r.Int(bit, entry, 0, 63));
            }
            out.bits |= std::uint64_t(1) << number;
        }
    }
    if (json_object* v = Reader::Get(o, "constants")) {
        r.Array(v, "options.constants");
        std::set<std::string> seen;
        for (std::size_t i = 0; i < json_object_array_length(v); ++i) {
            const std::string entry = "options.constants[" + std::to_string(i) + "]";
            const std::vector<std::string> pair = r.Strings(json_object_array_get_idx(v, i), entry);
            if (pair.size() != 2) r.Fail(entry, "expected [name, value]");
            if (!seen.insert(pair[0]).second) r.Fail(entry, "duplicate name \"" + pair[0] + "\"");
            out.constants.emplace_back(pair[0], pair[1]);
        }
    }
}

void ReadLanguages(const Reader& r, json_object* l, LanguageDesc& out) {
    r.Keys(l, "languages", {"entries", "languages"});
    if (json_object* v = Reader::Get(l, "entries")) out.entries = r.Strings(v, "languages.entries");
    std::set<std::string> seen;
    for (std::size_t i = 0; i < out.entries.size(); ++i)
        if (!seen.insert(out.entries[i]).second)
            r.Fail("languages.entries[" + std::to_string(i) + "]", "duplicate name \"" + out.entries[i] + "\"");
    seen.clear();
    if (json_object* v = Reader::Get(l, "languages")) {
        r.Array(v, "languages.languages");
        for (std::size_t i = 0; i < json_object_array_length(v); ++i) {
            const std::string entry = "languages.languages[" + std::to_string(i) + "]";
            json_object* item = json_object_array_get_idx(v, i);
            r.Keys(item, entry, {"name", "region", "texts"});
            LanguageDesc::Language language;
            if (json_object* n = Reader::Get(item, "name")) language.name = r.String(n, entry + ".name");
            if (json_object* n = Reader::Get(item, "region")) language.region = r.String(n, entry + ".region");
            if (json_object* n = Reader::Get(item, "texts")) language.texts = r.Strings(n, entry + ".texts");
            if (language.texts.size() != out.entries.size())
                r.Fail(entry, "has " + std::to_string(language.texts.size()) + " texts for " +
                                  std::to_string(out.entries.size()) + " entries");
            if (!seen.insert(language.name + "/" + language.region).second)
                r.Fail(entry, "duplicate name \"" + language.name + "\"");
            out.languages.push_back(std::move(language));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Manifest and scripts


// The manifest names the compiled function table's rows in order, one per line: the builder
// takes every code index from it. An override (the build's generated manifest) is read as given,
// not relative to the description.
void ReadManifest(const Reader& r, json_object* v, const std::string& overridePath, Project& out, Rows& rows) {
    const std::string file = overridePath.empty() ? r.String(v, "code_manifest") : overridePath;
    std::vector<std::uint8_t> bytes;
    std::error_code ec;
    if (overridePath.empty() ? r.IsFolder(file) : std::filesystem::is_directory(file, ec))
        r.Fail("code_manifest", "file \"" + file + "\" is a folder");
    if (!(overridePath.empty() ? r.ReadFile(file, bytes) : Reader::ReadFileAsGiven(file, bytes)))
        r.Fail("code_manifest", "file \"" + file + "\" not found");
    std::istringstream lines(std::string(bytes.begin(), bytes.end()));
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty())
            r.Fail("code_manifest", "\"" + file + "\" row " + std::to_string(out.codeRows.size()) + " has no name");
        if (!rows.byName.emplace(line, std::uint32_t(out.codeRows.size())).second)
            r.Fail("code_manifest", "\"" + file + "\" has the duplicate name \"" + line + "\"");
        out.codeRows.push_back(line);
    }
    rows.loaded = true;
}

// Byte-code units take the code indices after the manifest's rows; scripts and events name them
// like rows.
void ReadCodeUnits(const Reader& r, json_object* v, Project& out, Rows& rows) {
    r.Array(v, "code_units");
    for (std::size_t i = 0; i < json_object_array_length(v); ++i) {
        const std::string entry = "code_units[" + std::to_string(i) + "]";
        json_object* item = json_object_array_get_idx(v, i);
        r.Keys(item, entry, {"name", "locals", "arguments", "code"});
        ByteCodeUnitDesc unit;
        json_object* name = Reader::Get(item, "name");
        if (!name) r.Fail(entry, "has no \"name\"");
        unit.name = r.String(name, entry + ".name");
        if (json_object* n = Reader::Get(item, "locals")) unit.locals = int(r.Int(n, entry + ".locals", 0, 65535));
        if (json_object* n = Reader::Get(item, "arguments")) unit.arguments = int(r.Int(n, entry + ".arguments", 0, 8191));
        json_object* code = Reader::Get(item, "code");
        if (!code) r.Fail(entry, "has no \"code\"");
        unit.lines = r.Strings(code, entry + ".code");
        std::vector<std::uint8_t> bytes;
        std::string error;
        if (!AssembleByteCode(unit.lines, bytes, error, [](const std::string&) { return 0; }))
            r.Fail(entry + ".code", error);
        const std::uint32_t row = std::uint32_t(out.codeRows.size() + out.codeUnits.size());
        if (!rows.byName.emplace(unit.name, row).second) r.Fail(entry, "the name \"" + unit.name + "\" is taken");
        out.codeUnits.push_back(std::move(unit));
    }
    rows.loaded = true;
}

void ReadScripts(const Reader& r, json_object* v, const Rows& rows, std::vector<ScriptDesc>& out) {
    r.Array(v, "scripts");
    std::set<std::string> seen;
    for (std::size_t i = 0; i < json_object_array_length(v); ++i) {
        const std::string entry = "scripts[" + std::to_string(i) + "]";
        json_object* item = json_object_array_get_idx(v, i);
        ScriptDesc script;
        if (!item) { // an empty slot
            out.push_back(script);
            continue;
        }
        std::string code;
        if (json_object_is_type(item, json_type_string)) {
            script.name = r.String(item, entry);
            code = script.name;
        } else {
            r.Keys(item, entry, {"name", "code", "constructor"});
            json_object* name = Reader::Get(item, "name");
            if (!name) r.Fail(entry, "has no \"name\"");
            script.name = r.String(name, entry + ".name");
            code = script.name;
            if (json_object* c = Reader::Get(item, "code")) code = r.String(c, entry + ".code");
            if (json_object* c = Reader::Get(item, "constructor"))
                script.constructor = r.Bool(c, entry + ".constructor");
        }
        if (script.name.empty()) r.Fail(entry, "has an empty name");
        if (!seen.insert(script.name).second) r.Fail(entry, "duplicate name \"" + script.name + "\"");
        script.codeIndex = rows.Find(r, code, entry + " \"" + script.name + "\"");
        out.push_back(script);
    }
}

std::vector<std::uint32_t> ReadCodeList(const Reader& r, json_object* v, const std::string& key, const Rows& rows,
                                        const char* prefix) {
    std::vector<std::uint32_t> out;
    std::set<std::string> seen;
    const std::vector<std::string> names = r.Strings(v, key);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string entry = key + "[" + std::to_string(i) + "] \"" + names[i] + "\"";
        if (!seen.insert(names[i]).second) r.Fail(entry, "duplicate name \"" + names[i] + "\"");
        if (prefix && names[i].rfind(prefix, 0) != 0) r.Fail(entry, std::string("is not a ") + prefix + " row");
        out.push_back(rows.Find(r, names[i], entry));
    }
    return out;
}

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
    const char* list = sprites ? "sprites" : "sequences";
    const char* asset = sprites ? "sprite" : "sequence";
    const char* head = sprites ? "frame" : "head";
    r.Array(v, entry + "." + list);
    for (std::size_t j = 0; j < json_object_array_length(v); ++j) {
        const std::string se = entry + "." + list + "[" + std::to_string(j) + "]";
        json_object* e = json_object_array_get_idx(v, j);
        r.Keys(e, se, {asset, "x", "y", "xscale", "yscale", "angle", "colour", "speed", head, "name"});
        LayerAssetSpriteDesc s;
        s.name = (sprites ? "spr_" : "seq_") + std::to_string(j);
        if (json_object* f = Reader::Get(e, "name")) s.name = r.String(f, se + ".name");
        json_object* a = Reader::Get(e, asset);
        if (!a) r.Fail(se, std::string("has no \"") + asset + "\"");
        s.sprite = std::int32_t(r.Int(a, se + "." + asset, 0, 0xFFFFFF));
        if (json_object* f = Reader::Get(e, "x")) s.x = std::int32_t(r.Int(f, se + ".x", -(1 << 24), 1 << 24));
        if (json_object* f = Reader::Get(e, "y")) s.y = std::int32_t(r.Int(f, se + ".y", -(1 << 24), 1 << 24));
        if (json_object* f = Reader::Get(e, "colour"))
            s.colour = std::uint32_t(r.Int(f, se + ".colour", 0, 0xFFFFFFFFll));
        for (auto [key, field] :
             {std::pair{"xscale", &s.xscale}, std::pair{"yscale", &s.yscale}, std::pair{"angle", &s.angle},
              std::pair{"speed", &s.imageSpeed}, std::pair{head, &s.imageIndex}})
            if (json_object* f = Reader::Get(e, key)) {
                *field = float(r.Number(f, se + "." + key));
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
        t.name = "text_" + std::to_string(j);
        if (json_object* f = Reader::Get(e, "name")) t.name = r.String(f, te + ".name");
        json_object* font = Reader::Get(e, "font");
        if (!font) r.Fail(te, "has no \"font\"");
        t.font = std::int32_t(r.Int(font, te + ".font", 0, 0xFFFFFF));
        if (json_object* f = Reader::Get(e, "text")) t.text = r.String(f, te + ".text");
        if (json_object* f = Reader::Get(e, "x")) t.x = std::int32_t(r.Int(f, te + ".x", -(1 << 24), 1 << 24));
        if (json_object* f = Reader::Get(e, "y")) t.y = std::int32_t(r.Int(f, te + ".y", -(1 << 24), 1 << 24));
        if (json_object* f = Reader::Get(e, "colour"))
            t.colour = std::uint32_t(r.Int(f, te + ".colour", 0, 0xFFFFFFFFll));
        if (json_object* f = Reader::Get(e, "alignment"))
            t.alignment = std::uint32_t(r.Int(f, te + ".alignment", 0, 0xFFFF));
        if (json_object* f = Reader::Get(e, "wrap")) t.wrap = r.Bool(f, te + ".wrap");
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
    std::set<std::string> names;
    std::set<std::int32_t> ids;
    for (std::size_t i = 0; i < json_object_array_length(v); ++i) {
        std::string entry = "rooms[" + std::to_string(i) + "]";
        json_object* item = json_object_array_get_idx(v, i);
        RoomDesc room;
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
        if (json_object* c = Reader::Get(item, "creation_code"))
            room.creationCode = std::int32_t(rows.Find(r, r.String(c, entry + ".creation_code"), entry));
        if (json_object* list = Reader::Get(item, "instances")) {
            r.Array(list, entry + ".instances");
            for (std::size_t k = 0; k < json_object_array_length(list); ++k) {
                const std::string ie = entry + ".instances[" + std::to_string(k) + "]";
                json_object* in = json_object_array_get_idx(list, k);
                r.Keys(in, ie, {"x", "y", "object", "id", "creation_code", "pre_create_code"});
                RoomInstanceDesc d;
                json_object* object = Reader::Get(in, "object");
                if (!object) r.Fail(ie, "has no \"object\"");
                if (json_object_is_type(object, json_type_string)) {
                    const std::string objectName = r.String(object, ie + ".object");
                    d.object = -1;
                    for (std::size_t o = 0; o < objects.size(); ++o)
                        if (objects[o].present && objects[o].name == objectName) d.object = std::int32_t(o);
                    if (d.object < 0) r.Fail(ie, "no object \"" + objectName + "\"");
                } else {
                    d.object = std::int32_t(r.Int(object, ie + ".object", 0, std::int64_t(objects.size()) - 1));
                    if (!objects[std::size_t(d.object)].present)
                        r.Fail(ie + ".object", "object " + std::to_string(d.object) + " is an empty slot");
                }
                if (json_object* c = Reader::Get(in, "x")) d.x = std::int32_t(r.Int(c, ie + ".x", -(1 << 24), 1 << 24));
                if (json_object* c = Reader::Get(in, "y")) d.y = std::int32_t(r.Int(c, ie + ".y", -(1 << 24), 1 << 24));
                if (json_object* c = Reader::Get(in, "id"))
                    d.id = std::int32_t(r.Int(c, ie + ".id", 100000, 0x7FFFFFFF));
                else if (lastId == 0x7FFFFFFF)
                    r.Fail(ie, "the next instance id would pass 2147483647 (header.last_instance_id)");
                else
                    d.id = ++lastId;
                if (d.id > lastId) lastId = d.id;
                if (!ids.insert(d.id).second) r.Fail(ie, "duplicate instance id " + std::to_string(d.id));
                if (json_object* c = Reader::Get(in, "creation_code"))
                    d.creationCode = std::int32_t(rows.Find(r, r.String(c, ie + ".creation_code"), ie));
                if (json_object* c = Reader::Get(in, "pre_create_code"))
                    d.preCreateCode = std::int32_t(rows.Find(r, r.String(c, ie + ".pre_create_code"), ie));
                room.instances.push_back(d);
            }
        }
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
                d.id = std::int32_t(k + 1);
                if (json_object* c = Reader::Get(l, "id")) d.id = std::int32_t(r.Int(c, le + ".id", 0, 0x7FFFFFFF));
                if (json_object* c = Reader::Get(l, "type")) {
                    const std::string t = r.String(c, le + ".type");
                    const auto found = kLayerTypeNames.find(t);
                    if (found == kLayerTypeNames.end()) r.Fail(le, "unknown layer type \"" + t + "\"");
                    d.type = found->second;
                }
                if (json_object* c = Reader::Get(l, "depth"))
                    d.depth = std::int32_t(r.Int(c, le + ".depth", -(1 << 30), 1 << 30));
                if (json_object* c = Reader::Get(l, "visible")) d.visible = r.Bool(c, le + ".visible");
                if (json_object* ins = Reader::Get(l, "instances")) {
                    r.Array(ins, le + ".instances");
                    for (std::size_t j = 0; j < json_object_array_length(ins); ++j)
                        d.instances.push_back(
                            std::int32_t(r.Int(json_object_array_get_idx(ins, j),
                                               le + ".instances[" + std::to_string(j) + "]", 100000, 0x7FFFFFFF)));
                }
                if (json_object* c = Reader::Get(l, "tileset"))
                    d.tileset = std::int32_t(r.Int(c, le + ".tileset", -1, 0x7FFFFFFF));
                if (json_object* c = Reader::Get(l, "width"))
                    d.tilemapWidth = std::int32_t(r.Int(c, le + ".width", 0, 1 << 16));
                if (json_object* c = Reader::Get(l, "height"))
                    d.tilemapHeight = std::int32_t(r.Int(c, le + ".height", 0, 1 << 16));
                if (json_object* tiles = Reader::Get(l, "tiles")) {
                    r.Array(tiles, le + ".tiles");
                    for (std::size_t j = 0; j < json_object_array_length(tiles); ++j)
                        d.tileWords.push_back(
                            std::uint32_t(r.Int(json_object_array_get_idx(tiles, j),
                                                le + ".tiles[" + std::to_string(j) + "]", 0, 0xFFFFFFFFll)));
                    if (d.tileWords.size() != std::size_t(d.tilemapWidth) * std::size_t(d.tilemapHeight))
                        r.Fail(le + ".tiles", "holds " + std::to_string(d.tileWords.size()) +
                                                  " words for a tilemap of " + std::to_string(d.tilemapWidth) + " by " +
                                                  std::to_string(d.tilemapHeight));
                }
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

const std::map<std::string, int> kEventTypeNames = {
    {"create", 0},      {"destroy", 1},  {"alarm", 2},    {"step", 3},       {"collision", 4},
    {"keyboard", 5},    {"mouse", 6},    {"other", 7},    {"draw", 8},       {"keypress", 9},
    {"keyrelease", 10}, {"cleanup", 12}, {"gesture", 13}, {"precreate", 14},
};

// An object named by its name or given by its index.
std::int32_t ObjectReference(const Reader& r, json_object* v, const std::vector<std::string>& names,
                             const std::string& entry) {
    if (json_object_is_type(v, json_type_int))
        return std::int32_t(r.Int(v, entry, -1, std::int64_t(names.size()) - 1)); // -1: none
    const std::string name = r.String(v, entry);
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return std::int32_t(i);
    r.Fail(entry, "no object \"" + name + "\"");
}

void ReadObjects(const Reader& r, json_object* v, const Rows& rows, std::vector<ObjectDesc>& out) {
    r.Array(v, "objects");
    const std::size_t n = json_object_array_length(v);
    // Names first, so that a parent may come after its heir.
    std::vector<std::string> names(n);
    std::set<std::string> seen;
    for (std::size_t i = 0; i < n; ++i) {
        json_object* item = json_object_array_get_idx(v, i);
        if (!item) continue;
        const std::string entry = "objects[" + std::to_string(i) + "]";
        r.Keys(item, entry,
               {"name", "sprite", "visible", "managed", "solid", "persistent", "depth", "parent", "mask", "events"});
        json_object* name = Reader::Get(item, "name");
        if (!name) r.Fail(entry, "has no \"name\"");
        names[i] = r.String(name, entry + ".name");
        if (names[i].empty()) r.Fail(entry, "has an empty name");
        if (!seen.insert(names[i]).second) r.Fail(entry, "duplicate name \"" + names[i] + "\"");
    }
    for (std::size_t i = 0; i < n; ++i) {
        json_object* item = json_object_array_get_idx(v, i);
        ObjectDesc o;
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
            o.parent = ObjectReference(r, f, names, entry + ".parent");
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
                    d.type = std::int32_t(r.Int(type, e + ".type", 0, 14));
                } else {
                    const auto found = kEventTypeNames.find(r.String(type, e + ".type"));
                    if (found == kEventTypeNames.end()) r.Fail(e + ".type", "unknown event type");
                    d.type = found->second;
                }
                if (json_object* sub = Reader::Get(ev, "subtype")) {
                    if (d.type == 4 && json_object_is_type(sub, json_type_string))
                        d.subtype = ObjectReference(r, sub, names, e + ".subtype");
                    else
                        d.subtype = std::int32_t(r.Int(sub, e + ".subtype", 0, INT32_MAX));
                }
                if (json_object* code = Reader::Get(ev, "code"))
                    d.codeRow = std::int32_t(rows.Find(r, r.String(code, e + ".code"), e + ".code"));
                for (const ObjectEventDesc& other : o.events)
                    if (other.type == d.type && other.subtype == d.subtype) r.Fail(e, "the same event twice");
                o.events.push_back(d);
            }
        }
        out.push_back(o);
    }
    // A parent chain must end: the runner walks it up for every inherited event.
    for (std::size_t i = 0; i < out.size(); ++i) {
        std::size_t steps = 0;
        std::string chain = out[i].name;
        for (std::int32_t p = out[i].parent; p >= 0; p = out[std::size_t(p)].parent) {
            chain += " -> " + out[std::size_t(p)].name;
            if (std::size_t(p) == i || ++steps > out.size())
                r.Fail("objects[" + std::to_string(i) + "] \"" + out[i].name + "\".parent", "parent cycle " + chain);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Fonts

void ReadFonts(const Reader& r, json_object* v, std::vector<FontDesc>& fonts, std::vector<TexturePageDesc>& pages,
               std::vector<TexturePageEntryDesc>& entries) {
    r.Array(v, "fonts");
    std::set<std::string> seen;
    for (std::size_t i = 0; i < json_object_array_length(v); ++i) {
        std::string entry = "fonts[" + std::to_string(i) + "]";
        json_object* item = json_object_array_get_idx(v, i);
        r.Keys(item, entry,
               {"name", "file", "solid", "size", "bold", "italic", "first", "last", "antialias", "sdf_spread",
                "scale_x", "scale_y", "ascender_offset"});
        json_object* name = Reader::Get(item, "name");
        if (!name) r.Fail(entry, "has no \"name\"");
        FontSourceDesc src;
        src.name = r.String(name, entry + ".name");
        entry += " \"" + src.name + "\"";
        if (!seen.insert(src.name).second) r.Fail(entry, "duplicate name \"" + src.name + "\"");
        json_object* file = Reader::Get(item, "file");
        json_object* solid = Reader::Get(item, "solid");
        if (!file && !solid) r.Fail(entry, "has no \"file\"");
        if (file && solid) r.Fail(entry, "has both a \"file\" and \"solid\" glyphs");
        if (file) src.file = r.String(file, entry + ".file");
        if (json_object* x = Reader::Get(item, "size")) {
            const double size = r.PositiveNumber(x, entry + ".size");
            if (size > kFontMaxPoints)
                r.Fail(entry + ".size", "expected at most " + std::to_string(int(kFontMaxPoints)) + " points");
            src.size = float(size);
        }
        if (json_object* x = Reader::Get(item, "bold")) src.bold = r.Bool(x, entry + ".bold");
        if (json_object* x = Reader::Get(item, "italic")) src.italic = r.Bool(x, entry + ".italic");
        if (json_object* x = Reader::Get(item, "first"))
            src.first = std::uint32_t(r.Int(x, entry + ".first", 0, 0xFFFF));
        if (json_object* x = Reader::Get(item, "last")) src.last = std::uint32_t(r.Int(x, entry + ".last", 0, 0xFFFF));
        if (src.last < src.first) r.Fail(entry, "\"last\" is below \"first\"");
        if (json_object* x = Reader::Get(item, "antialias")) src.antialias = r.Bool(x, entry + ".antialias");
        if (json_object* x = Reader::Get(item, "sdf_spread"))
            src.sdfSpread = std::int32_t(r.Int(x, entry + ".sdf_spread", 0, 32));
        if (json_object* x = Reader::Get(item, "scale_x")) src.scaleX = float(r.PositiveNumber(x, entry + ".scale_x"));
        if (json_object* x = Reader::Get(item, "scale_y")) src.scaleY = float(r.PositiveNumber(x, entry + ".scale_y"));
        if (json_object* x = Reader::Get(item, "ascender_offset"))
            src.ascenderOffset = std::int32_t(r.Int(x, entry + ".ascender_offset", -1000, 1000));
        FontDesc font;
        TexturePageDesc page;
        TexturePageEntryDesc pageEntry;
        std::string error;
        if (solid) {
            // [advance, line height, ink height]: boxes of fixed metrics, for tests.
            r.Array(solid, entry + ".solid");
            if (json_object_array_length(solid) != 3) r.Fail(entry + ".solid", "is not [advance, height, ink height]");
            int metric[3];
            for (std::size_t k = 0; k < 3; ++k)
                metric[k] = int(
                    r.Int(json_object_array_get_idx(solid, k), entry + ".solid[" + std::to_string(k) + "]", 0, 256));
            if (!Font_Solid(src, metric[0], metric[1], metric[2], font, page, pageEntry, error)) r.Fail(entry, error);
        } else {
            const std::string path = r.Resolve(src.file);
            if (r.IsFolder(src.file)) r.Fail(entry, "file \"" + src.file + "\" is a folder");
            if (!Font_Rasterise(src, path, font, page, pageEntry, error)) r.Fail(entry, error);
        }
        font.pageEntry = std::int32_t(entries.size());
        fonts.push_back(std::move(font));
        pages.push_back(std::move(page));
        entries.push_back(pageEntry);
    }
}

// ---------------------------------------------------------------------------------------------
// Sprites and shaders

// "sprites": slots by index; null leaves a slot empty. Frames name texture entries by index.
void ReadSprites(const Reader& r, json_object* v, std::size_t entryCount, std::vector<SpriteDesc>& out) {
    r.Array(v, "sprites");
    std::set<std::string> seen;
    for (std::size_t i = 0; i < json_object_array_length(v); ++i) {
        std::string entry = "sprites[" + std::to_string(i) + "]";
        json_object* item = json_object_array_get_idx(v, i);
        SpriteDesc sprite;
        if (!item) {
            out.push_back(sprite);
            continue;
        }
        r.Keys(item, entry, {"name", "width", "height", "origin_x", "origin_y", "frames", "mask", "bbox"});
        json_object* name = Reader::Get(item, "name");
        if (!name) r.Fail(entry, "has no \"name\"");
        sprite.name = r.String(name, entry + ".name");
        entry += " \"" + sprite.name + "\"";
        if (sprite.name.empty() || !seen.insert(sprite.name).second) r.Fail(entry, "empty or duplicate name");
        json_object* width = Reader::Get(item, "width");
        json_object* height = Reader::Get(item, "height");
        if (!width || !height) r.Fail(entry, "needs \"width\" and \"height\"");
        sprite.width = std::int32_t(r.Int(width, entry + ".width", 1, 16384));
        sprite.height = std::int32_t(r.Int(height, entry + ".height", 1, 16384));
        if (json_object* x = Reader::Get(item, "origin_x"))
            sprite.originX = std::int32_t(r.Int(x, entry + ".origin_x", -16384, 16384));
        if (json_object* x = Reader::Get(item, "origin_y"))
            sprite.originY = std::int32_t(r.Int(x, entry + ".origin_y", -16384, 16384));
        sprite.bboxRight = sprite.width - 1;
        sprite.bboxBottom = sprite.height - 1;
        if (json_object* box = Reader::Get(item, "bbox")) {
            r.Array(box, entry + ".bbox");
            if (json_object_array_length(box) != 4) r.Fail(entry + ".bbox", "is not [left, top, right, bottom]");
            std::int32_t b[4];
            for (std::size_t k = 0; k < 4; ++k)
                b[k] = std::int32_t(r.Int(json_object_array_get_idx(box, k), entry + ".bbox", 0,
                                          (k % 2 ? sprite.height : sprite.width) - 1));
            if (b[2] < b[0] || b[3] < b[1]) r.Fail(entry + ".bbox", "right or bottom before left or top");
            sprite.bboxLeft = b[0], sprite.bboxTop = b[1], sprite.bboxRight = b[2], sprite.bboxBottom = b[3];
        }
        json_object* frames = Reader::Get(item, "frames");
        if (!frames) r.Fail(entry, "has no \"frames\"");
        r.Array(frames, entry + ".frames");
        for (std::size_t k = 0; k < json_object_array_length(frames); ++k)
            sprite.frames.push_back(
                std::int32_t(r.Int(json_object_array_get_idx(frames, k), entry + ".frames[" + std::to_string(k) + "]",
                                   0, std::int64_t(entryCount) - 1)));
        // "box": every pixel of the bounding box collides (one mask for all frames); "none": no mask.
        if (json_object* mask = Reader::Get(item, "mask")) {
            const std::string kind = r.String(mask, entry + ".mask");
            if (kind == "box") {
                const std::size_t rowBytes = std::size_t(sprite.bboxRight - sprite.bboxLeft + 1 + 7) / 8;
                const std::size_t rows = std::size_t(sprite.bboxBottom - sprite.bboxTop + 1);
                sprite.masks = {std::vector<std::uint8_t>(rowBytes * rows, 0xFF)};
            } else if (kind != "none") {
                r.Fail(entry + ".mask", "is neither \"box\" nor \"none\"");
            }
        }
        out.push_back(std::move(sprite));
    }
}

// "shaders": each a vertex and a pixel stage read from GLSL 330 files, with the samplers and
// vertex inputs the stages declare; null for an empty slot (so a shader keeps its number). With
// "globals" true the vertex stage reads the runner's five matrices from its "Globals" block.
void ReadShaders(const Reader& r, json_object* v, std::vector<ShaderDesc>& out) {
    r.Array(v, "shaders");
    std::set<std::string> seen;
    for (std::size_t i = 0; i < json_object_array_length(v); ++i) {
        std::string entry = "shaders[" + std::to_string(i) + "]";
        json_object* item = json_object_array_get_idx(v, i);
        if (!item) {
            out.push_back(ShaderDesc{});
            continue;
        }
        r.Keys(item, entry, {"name", "vertex", "pixel", "attributes", "samplers", "inputs", "globals"});
        json_object* name = Reader::Get(item, "name");
        if (!name) r.Fail(entry, "has no \"name\"");
        ShaderDesc shader;
        shader.name = r.String(name, entry + ".name");
        entry += " \"" + shader.name + "\"";
        if (shader.name.empty() || !seen.insert(shader.name).second) r.Fail(entry, "empty or duplicate name");
        auto stage = [&](const char* key) {
            json_object* file = Reader::Get(item, key);
            if (!file) r.Fail(entry, std::string("has no \"") + key + "\"");
            const std::string path = r.String(file, entry + "." + key);
            std::vector<std::uint8_t> bytes;
            if (r.IsFolder(path) || !r.ReadFile(path, bytes)) r.Fail(entry, "stage \"" + path + "\" not found");
            ShaderStageDesc s;
            s.glsl.assign(bytes.begin(), bytes.end());
            if (s.glsl.find('\0') != std::string::npos) r.Fail(entry, "stage \"" + path + "\" holds a NUL byte");
            return s;
        };
        shader.vertex = stage("vertex");
        shader.pixel = stage("pixel");
        if (json_object* x = Reader::Get(item, "attributes")) shader.attributes = r.Strings(x, entry + ".attributes");
        if (json_object* x = Reader::Get(item, "samplers")) {
            const std::vector<std::string> names = r.Strings(x, entry + ".samplers");
            for (std::size_t k = 0; k < names.size(); ++k)
                shader.pixel->samplers.push_back({names[k], std::uint32_t(k)});
        }
        if (json_object* x = Reader::Get(item, "inputs")) {
            const std::vector<std::string> semantics = r.Strings(x, entry + ".inputs");
            for (const std::string& semantic : semantics) shader.vertex->inputs.push_back({semantic, 0});
        }
        if (json_object* x = Reader::Get(item, "globals"); x && r.Bool(x, entry + ".globals")) {
            shader.vertex->buffers = {{"Globals", 0, 320}};
            shader.vertex->uniforms = {{"qf_Matrices", 0, 0, 320, 5, 4, 4, 5}};
        }
        out.push_back(std::move(shader));
    }
}

// ---------------------------------------------------------------------------------------------
// Sounds and audio groups

// "sounds": [{ "name": "snd", "file": "click.wav", "streamed": false, "compressed": false,
// "decompress_on_load": false, "gain": 1, "group": 0, "duration": 0.5 }] (null: an empty slot).
// An embedded sound's file is read into the data file (or its group's file); a streamed one is
// named only and plays from the file beside the program.
void ReadSounds(const Reader& r, json_object* v, std::size_t groupCount, std::vector<SoundDesc>& out) {
    r.Array(v, "sounds");
    std::set<std::string> seen;
    for (std::size_t i = 0; i < json_object_array_length(v); ++i) {
        json_object* item = json_object_array_get_idx(v, i);
        SoundDesc s;
        if (!item) {
            s.present = false;
            out.push_back(s);
            continue;
        }
        const std::string entry = "sounds[" + std::to_string(i) + "]";
        r.Keys(item, entry,
               {"name", "file", "streamed", "compressed", "decompress_on_load", "gain", "group", "duration"});
        json_object* name = Reader::Get(item, "name");
        if (!name) r.Fail(entry, "has no \"name\"");
        s.name = r.String(name, entry + ".name");
        if (!seen.insert(s.name).second) r.Fail(entry, "duplicate name \"" + s.name + "\"");
        json_object* file = Reader::Get(item, "file");
        if (!file) r.Fail(entry, "has no \"file\"");
        const std::string path = r.String(file, entry + ".file");
        const bool streamed =
            Reader::Get(item, "streamed") && r.Bool(Reader::Get(item, "streamed"), entry + ".streamed");
        const bool ogg = path.size() >= 4 && path.compare(path.size() - 4, 4, ".ogg") == 0;
        if (streamed) {
            s.kind = kSoundStreamed;
            s.fileName = path;
        } else {
            s.kind = ogg ? kSoundCompressed : kSoundUncompressed;
            if (json_object* f = Reader::Get(item, "compressed"))
                s.kind = r.Bool(f, entry + ".compressed") ? kSoundCompressed : kSoundUncompressed;
            if (json_object* f = Reader::Get(item, "decompress_on_load"))
                if (r.Bool(f, entry + ".decompress_on_load")) s.kind = kSoundDecompressOnLoad;
            if (r.IsFolder(path) || !r.ReadFile(path, s.image)) r.Fail(entry, "sound file \"" + path + "\" not found");
        }
        if (json_object* f = Reader::Get(item, "gain")) s.gain = float(r.Number(f, entry + ".gain"));
        if (json_object* f = Reader::Get(item, "duration")) s.duration = float(r.Number(f, entry + ".duration"));
        if (json_object* f = Reader::Get(item, "group"))
            s.group = std::int32_t(r.Int(f, entry + ".group", 0, std::int64_t(groupCount ? groupCount - 1 : 0)));
        if (!std::isfinite(s.gain) || !std::isfinite(s.duration)) r.Fail(entry, "expected finite numbers");
        out.push_back(std::move(s));
    }
}

// "audio_groups": [{ "name": "audiogroup_default" }, { "name": "music", "file": "music.dat" }];
// group 0's audio lives in the data file, every other group's in its file.
void ReadAudioGroups(const Reader& r, json_object* v, std::vector<AudioGroupDesc>& out) {
    r.Array(v, "audio_groups");
    for (std::size_t i = 0; i < json_object_array_length(v); ++i) {
        json_object* item = json_object_array_get_idx(v, i);
        AudioGroupDesc g;
        if (!item) {
            g.present = false;
            out.push_back(g);
            continue;
        }
        const std::string entry = "audio_groups[" + std::to_string(i) + "]";
        r.Keys(item, entry, {"name", "file"});
        json_object* name = Reader::Get(item, "name");
        if (!name) r.Fail(entry, "has no \"name\"");
        g.name = r.String(name, entry + ".name");
        if (json_object* f = Reader::Get(item, "file")) g.fileName = r.String(f, entry + ".file");
        if (i > 0 && g.fileName.empty()) r.Fail(entry, "has no \"file\"");
        if (g.fileName.find('/') != std::string::npos || g.fileName.find('\\') != std::string::npos)
            r.Fail(entry, "the file must lie beside the program");
        out.push_back(g);
    }
}

// ---------------------------------------------------------------------------------------------
// Paths and timelines

void ReadPaths(const Reader& r, json_object* v, std::vector<PathDesc>& out) {
    r.Array(v, "paths");
    std::set<std::string> seen;
    for (std::size_t i = 0; i < json_object_array_length(v); ++i) {
        json_object* item = json_object_array_get_idx(v, i);
        PathDesc p;
        if (!item) {
            p.present = false;
            out.push_back(p);
            continue;
        }
        const std::string entry = "paths[" + std::to_string(i) + "]";
        r.Keys(item, entry, {"name", "smooth", "closed", "precision", "points"});
        json_object* name = Reader::Get(item, "name");
        if (!name) r.Fail(entry, "has no \"name\"");
        p.name = r.String(name, entry + ".name");
        if (!seen.insert(p.name).second) r.Fail(entry, "duplicate name \"" + p.name + "\"");
        if (json_object* f = Reader::Get(item, "smooth")) p.kind = r.Bool(f, entry + ".smooth") ? 1 : 0;
        if (json_object* f = Reader::Get(item, "closed")) p.closed = r.Bool(f, entry + ".closed");
        if (json_object* f = Reader::Get(item, "precision"))
            p.precision = std::uint32_t(r.Int(f, entry + ".precision", 0, 8));
        json_object* points = Reader::Get(item, "points");
        if (!points) r.Fail(entry, "has no \"points\"");
        r.Array(points, entry + ".points");
        for (std::size_t k = 0; k < json_object_array_length(points); ++k) {
            const std::string e = entry + ".points[" + std::to_string(k) + "]";
            json_object* pt = json_object_array_get_idx(points, k);
            r.Array(pt, e);
            const std::size_t n = json_object_array_length(pt);
            if (n != 2 && n != 3) r.Fail(e, "expected [x, y] or [x, y, speed]");
            PathPointDesc q;
            q.x = float(r.Number(json_object_array_get_idx(pt, 0), e + "[0]"));
            q.y = float(r.Number(json_object_array_get_idx(pt, 1), e + "[1]"));
            if (n == 3) q.speed = float(r.Number(json_object_array_get_idx(pt, 2), e + "[2]"));
            if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.speed))
                r.Fail(e, "expected finite numbers");
            p.points.push_back(q);
        }
        out.push_back(p);
    }
}

void ReadTimeLines(const Reader& r, json_object* v, const Rows& rows, std::vector<TimeLineDesc>& out) {
    r.Array(v, "timelines");
    std::set<std::string> seen;
    for (std::size_t i = 0; i < json_object_array_length(v); ++i) {
        json_object* item = json_object_array_get_idx(v, i);
        TimeLineDesc t;
        if (!item) {
            t.present = false;
            out.push_back(t);
            continue;
        }
        const std::string entry = "timelines[" + std::to_string(i) + "]";
        r.Keys(item, entry, {"name", "moments"});
        json_object* name = Reader::Get(item, "name");
        if (!name) r.Fail(entry, "has no \"name\"");
        t.name = r.String(name, entry + ".name");
        if (!seen.insert(t.name).second) r.Fail(entry, "duplicate name \"" + t.name + "\"");
        if (json_object* moments = Reader::Get(item, "moments")) {
            r.Array(moments, entry + ".moments");
            for (std::size_t k = 0; k < json_object_array_length(moments); ++k) {
                const std::string e = entry + ".moments[" + std::to_string(k) + "]";
                json_object* m = json_object_array_get_idx(moments, k);
                r.Keys(m, e, {"time", "code"});
                MomentDesc d;
                json_object* time = Reader::Get(m, "time");
                if (!time) r.Fail(e, "has no \"time\"");
                d.time = std::int32_t(r.Int(time, e + ".time", 0, INT32_MAX));
                // The runner looks moments up in ascending time.
                if (!t.moments.empty() && d.time <= t.moments.back().time)
                    r.Fail(e + ".time", "moments must come in ascending time, each time once");
                if (json_object* code = Reader::Get(m, "code"))
                    d.codeRow = std::int32_t(rows.Find(r, r.String(code, e + ".code"), e + ".code"));
                t.moments.push_back(d);
            }
        }
        out.push_back(t);
    }
}

// ---------------------------------------------------------------------------------------------
// Particles

// A fixed-length array of numbers into floats.
void ReadFloats(const Reader& r, json_object* v, const std::string& entry, float* out, std::size_t n) {
    r.Array(v, entry);
    if (json_object_array_length(v) != n) r.Fail(entry, "expected " + std::to_string(n) + " numbers");
    for (std::size_t k = 0; k < n; ++k) {
        out[k] = float(r.Number(json_object_array_get_idx(v, k), entry + "[" + std::to_string(k) + "]"));
        if (!std::isfinite(out[k])) r.Fail(entry, "expected finite numbers");
    }
}

void ReadParticleType(const Reader& r, json_object* v, const std::string& entry, ParticleEmitterDesc& d) {
    r.Keys(v, entry,
           {"sprite", "shape", "frame", "animate", "stretch", "random", "colours", "additive", "life", "scale", "size",
            "speed", "gravity", "direction", "orientation", "relative", "death", "step"});
    if (json_object* f = Reader::Get(v, "sprite")) d.sprite = std::int32_t(r.Int(f, entry + ".sprite", -1, 1 << 20));
    if (json_object* f = Reader::Get(v, "shape")) d.typeShape = std::int32_t(r.Int(f, entry + ".shape", 0, 13));
    if (json_object* f = Reader::Get(v, "frame")) d.frame = float(r.Int(f, entry + ".frame", 0, 1 << 20));
    struct Flag {
        const char* key;
        bool* field;
    };
    for (const Flag& k : {Flag{"animate", &d.animate}, Flag{"stretch", &d.stretch}, Flag{"random", &d.random},
                          Flag{"additive", &d.additive}, Flag{"relative", &d.angleRelative}})
        if (json_object* f = Reader::Get(v, k.key)) *k.field = r.Bool(f, entry + "." + k.key);
    if (json_object* f = Reader::Get(v, "colours")) {
        r.Array(f, entry + ".colours");
        if (json_object_array_length(f) != 3) r.Fail(entry + ".colours", "expected 3 colour words");
        for (std::size_t k = 0; k < 3; ++k)
            d.colours[k] = std::uint32_t(r.Int(json_object_array_get_idx(f, k), entry + ".colours", 0, 0xFFFFFFFFll));
    }
    float pair[2];
    if (json_object* f = Reader::Get(v, "life")) {
        ReadFloats(r, f, entry + ".life", pair, 2);
        d.lifeMin = pair[0], d.lifeMax = pair[1];
    }
    if (json_object* f = Reader::Get(v, "scale")) {
        ReadFloats(r, f, entry + ".scale", pair, 2);
        d.xscale = pair[0], d.yscale = pair[1];
    }
    if (json_object* f = Reader::Get(v, "size")) ReadFloats(r, f, entry + ".size", d.size, 8);
    struct Group {
        const char* key;
        std::size_t at, n;
    };
    for (const Group& g :
         {Group{"speed", 0, 4}, Group{"gravity", 4, 2}, Group{"direction", 6, 4}, Group{"orientation", 10, 4}})
        if (json_object* f = Reader::Get(v, g.key)) ReadFloats(r, f, entry + "." + g.key, d.motion + g.at, g.n);
    for (const char* key : {"death", "step"})
        if (json_object* f = Reader::Get(v, key)) {
            ReadFloats(r, f, entry + "." + key, pair, 2); // number, type
            (std::strcmp(key, "death") == 0 ? d.deathNumber : d.stepNumber) = std::int32_t(pair[0]);
            (std::strcmp(key, "death") == 0 ? d.deathType : d.stepType) = std::int32_t(pair[1]);
        }
}

void ReadParticles(const Reader& r, json_object* v, Project& out) {
    r.Keys(v, "particles", {"emitters", "systems"});
    json_object* emitters = Reader::Get(v, "emitters");
    if (emitters) r.Array(emitters, "particles.emitters");
    for (std::size_t i = 0; emitters && i < json_object_array_length(emitters); ++i) {
        json_object* item = json_object_array_get_idx(emitters, i);
        ParticleEmitterDesc d;
        if (!item) {
            d.present = false;
            out.particleEmitters.push_back(d);
            continue;
        }
        const std::string entry = "particles.emitters[" + std::to_string(i) + "]";
        r.Keys(item, entry,
               {"name", "enabled", "mode", "number", "relative", "delay", "interval", "distribution", "shape", "x", "y",
                "width", "height", "type"});
        json_object* name = Reader::Get(item, "name");
        if (!name) r.Fail(entry, "has no \"name\"");
        d.name = r.String(name, entry + ".name");
        if (json_object* f = Reader::Get(item, "enabled")) d.enabled = r.Bool(f, entry + ".enabled");
        if (json_object* f = Reader::Get(item, "relative")) d.relative = r.Bool(f, entry + ".relative");
        if (json_object* f = Reader::Get(item, "mode")) d.mode = std::int32_t(r.Int(f, entry + ".mode", -1, 1));
        if (json_object* f = Reader::Get(item, "distribution"))
            d.distribution = std::int32_t(r.Int(f, entry + ".distribution", 0, 2));
        if (json_object* f = Reader::Get(item, "shape")) d.shape = std::int32_t(r.Int(f, entry + ".shape", 0, 3));
        struct Number {
            const char* key;
            float* field;
        };
        for (const Number& k : {Number{"number", &d.number}, Number{"x", &d.x}, Number{"y", &d.y},
                                Number{"width", &d.width}, Number{"height", &d.height}})
            if (json_object* f = Reader::Get(item, k.key)) {
                *k.field = float(r.Number(f, entry + "." + k.key));
                if (!std::isfinite(*k.field)) r.Fail(entry + "." + k.key, "expected a finite number");
            }
        float times[3];
        if (json_object* f = Reader::Get(item, "delay")) {
            ReadFloats(r, f, entry + ".delay", times, 3);
            d.delayMin = times[0], d.delayMax = times[1], d.delayUnit = times[2] == 1 ? 1 : 0;
        }
        if (json_object* f = Reader::Get(item, "interval")) {
            ReadFloats(r, f, entry + ".interval", times, 3);
            d.intervalMin = times[0], d.intervalMax = times[1], d.intervalUnit = times[2] == 1 ? 1 : 0;
        }
        if (json_object* f = Reader::Get(item, "type")) ReadParticleType(r, f, entry + ".type", d);
        out.particleEmitters.push_back(d);
    }
    json_object* systems = Reader::Get(v, "systems");
    if (systems) r.Array(systems, "particles.systems");
    for (std::size_t i = 0; systems && i < json_object_array_length(systems); ++i) {
        json_object* item = json_object_array_get_idx(systems, i);
        ParticleSystemDesc d;
        if (!item) {
            d.present = false;
            out.particleSystems.push_back(d);
            continue;
        }
        const std::string entry = "particles.systems[" + std::to_string(i) + "]";
        r.Keys(item, entry, {"name", "origin", "oldtonew", "global_space", "emitters"});
        if (json_object* f = Reader::Get(item, "name")) d.name = r.String(f, entry + ".name");
        if (json_object* f = Reader::Get(item, "origin")) {
            float origin[2];
            ReadFloats(r, f, entry + ".origin", origin, 2);
            d.xorigin = std::int32_t(origin[0]), d.yorigin = std::int32_t(origin[1]);
        }
        if (json_object* f = Reader::Get(item, "oldtonew")) d.drawOrder = r.Bool(f, entry + ".oldtonew") ? 0 : 1;
        if (json_object* f = Reader::Get(item, "global_space")) d.globalSpace = r.Bool(f, entry + ".global_space");
        if (json_object* f = Reader::Get(item, "emitters")) {
            r.Array(f, entry + ".emitters");
            for (std::size_t k = 0; k < json_object_array_length(f); ++k)
                d.emitters.push_back(std::int32_t(r.Int(json_object_array_get_idx(f, k), entry + ".emitters", 0,
                                                        std::int64_t(out.particleEmitters.size()) - 1)));
        }
        out.particleSystems.push_back(d);
    }
}

// ---------------------------------------------------------------------------------------------
// Texture pages

// A page image is stored as it is, re-encoded as PNG, or in the compact format (plain or packed);
// an external page keeps its size in the data file and no blob (it is read from its own file).
void ReadTexturePages(const Reader& r, json_object* v, std::vector<TexturePageDesc>& out) {
    r.Array(v, "texture_pages");
    std::set<std::string> seen;
    for (std::size_t i = 0; i < json_object_array_length(v); ++i) {
        std::string entry = "texture_pages[" + std::to_string(i) + "]";
        json_object* item = json_object_array_get_idx(v, i);
        r.Keys(item, entry, {"name", "image", "group_index", "may_downscale", "store", "external", "mips"});
        json_object* name = Reader::Get(item, "name");
        if (!name) r.Fail(entry, "has no \"name\"");
        const std::string pageName = r.String(name, entry + ".name");
        entry += " \"" + pageName + "\"";
        if (!seen.insert(pageName).second) r.Fail(entry, "duplicate name \"" + pageName + "\"");
        json_object* image = Reader::Get(item, "image");
        if (!image) r.Fail(entry, "has no \"image\"");
        const std::string file = r.String(image, entry + ".image");
        TexturePageDesc page;
        if (r.IsFolder(file)) r.Fail(entry, "image \"" + file + "\" is a folder");
        if (!r.ReadFile(file, page.blob)) r.Fail(entry, "image \"" + file + "\" not found");
        std::string store = "as_is";
        if (json_object* s = Reader::Get(item, "store")) store = r.String(s, entry + ".store");
        std::string problem;
        if (!PageImage_Store(page, store, &problem)) r.Fail(entry, "image \"" + file + "\" " + problem);
        if (json_object* g = Reader::Get(item, "group_index"))
            page.groupIndex = std::uint32_t(r.Int(g, entry + ".group_index", 0, 0xFFFF));
        if (json_object* d = Reader::Get(item, "may_downscale"))
            page.flags = r.Bool(d, entry + ".may_downscale") ? 1 : 0;
        if (json_object* m = Reader::Get(item, "mips")) page.mipCount = std::uint32_t(r.Int(m, entry + ".mips", 0, 16));
        if (json_object* e = Reader::Get(item, "external"); e && r.Bool(e, entry + ".external")) page.blob.clear();
        out.push_back(std::move(page));
    }
}

void ReadPageEntries(const Reader& r, json_object* v, std::size_t pageCount, std::vector<TexturePageEntryDesc>& out) {
    r.Array(v, "texture_entries");
    for (std::size_t i = 0; i < json_object_array_length(v); ++i) {
        const std::string entry = "texture_entries[" + std::to_string(i) + "]";
        json_object* item = json_object_array_get_idx(v, i);
        r.Keys(item, entry,
               {"page", "x", "y", "width", "height", "x_offset", "y_offset", "drawn_width", "drawn_height",
                "frame_width", "frame_height"});
        auto field = [&](const char* key, std::int64_t fallback) -> std::int16_t {
            json_object* f = Reader::Get(item, key);
            return std::int16_t(f ? r.Int(f, entry + "." + key, -32768, 32767) : fallback);
        };
        json_object* page = Reader::Get(item, "page");
        if (!page) r.Fail(entry, "has no \"page\"");
        const std::int64_t pageIndex = r.Int(page, entry + ".page", 0, 32767);
        if (std::size_t(pageIndex) >= pageCount)
            r.Fail(entry, "page " + std::to_string(pageIndex) + " is not in \"texture_pages\"");
        TexturePageEntryDesc e;
        const std::int16_t w = field("width", 0), h = field("height", 0);
        if (w <= 0 || h <= 0) r.Fail(entry, "needs a \"width\" and \"height\" above 0");
        const std::int16_t values[11] = {field("x", 0),
                                         field("y", 0),
                                         w,
                                         h,
                                         field("x_offset", 0),
                                         field("y_offset", 0),
                                         field("drawn_width", w),
                                         field("drawn_height", h),
                                         field("frame_width", w),
                                         field("frame_height", h),
                                         std::int16_t(pageIndex)};
        std::memcpy(e.fields, values, sizeof values);
        out.push_back(e);
    }
}

std::vector<std::uint32_t> ReadIndexList(const Reader& r, json_object* item, const char* key, const std::string& entry,
                                         std::size_t limit) {
    std::vector<std::uint32_t> list;
    json_object* v = Reader::Get(item, key);
    if (!v) return list;
    r.Array(v, entry + "." + key);
    for (std::size_t i = 0; i < json_object_array_length(v); ++i)
        list.push_back(
            std::uint32_t(r.Int(json_object_array_get_idx(v, i), entry + "." + key + "[" + std::to_string(i) + "]", 0,
                                std::int64_t(limit) - 1)));
    return list;
}

void ReadTextureGroups(const Reader& r, json_object* v, std::size_t pageCount, std::vector<TextureGroupDesc>& out) {
    r.Array(v, "texture_groups");
    for (std::size_t i = 0; i < json_object_array_length(v); ++i) {
        std::string entry = "texture_groups[" + std::to_string(i) + "]";
        json_object* item = json_object_array_get_idx(v, i);
        r.Keys(item, entry, {"name", "folder", "extension", "kind", "pages", "sprites", "fonts", "tilesets"});
        TextureGroupDesc g;
        json_object* name = Reader::Get(item, "name");
        if (!name) r.Fail(entry, "has no \"name\"");
        g.name = r.String(name, entry + ".name");
        if (json_object* f = Reader::Get(item, "folder")) g.folder = r.String(f, entry + ".folder");
        g.extension = ".png";
        if (json_object* e = Reader::Get(item, "extension")) g.extension = r.String(e, entry + ".extension");
        if (json_object* k = Reader::Get(item, "kind")) {
            const std::string kind = r.String(k, entry + ".kind");
            if (kind != "default" && kind != "dynamic") r.Fail(entry + ".kind", "expected \"default\" or \"dynamic\"");
            g.kind = kind == "dynamic" ? 1 : 0;
        }
        g.pages = ReadIndexList(r, item, "pages", entry, pageCount);
        g.sprites = ReadIndexList(r, item, "sprites", entry, 0x10000);
        g.fonts = ReadIndexList(r, item, "fonts", entry, 0x10000);
        g.tilesets = ReadIndexList(r, item, "tilesets", entry, 0x10000);
        out.push_back(std::move(g));
    }
}

// Asset tags: [{"kind": 1, "index": 0, "tags": ["a", "b"]}]; the names are every tag once, in the
// order they first appear.
void ReadTags(const Reader& r, json_object* v, std::vector<std::string>& names, std::vector<AssetTagsDesc>& out) {
    r.Array(v, "tags");
    for (std::size_t i = 0; i < json_object_array_length(v); ++i) {
        const std::string entry = "tags[" + std::to_string(i) + "]";
        json_object* item = json_object_array_get_idx(v, i);
        r.Keys(item, entry, {"kind", "index", "tags"});
        AssetTagsDesc a;
        json_object* kind = Reader::Get(item, "kind");
        json_object* index = Reader::Get(item, "index");
        json_object* tags = Reader::Get(item, "tags");
        if (!kind || !index || !tags) r.Fail(entry, "needs \"kind\", \"index\" and \"tags\"");
        a.kind = std::int32_t(r.Int(kind, entry + ".kind", 0, 13));
        a.index = std::int32_t(r.Int(index, entry + ".index", 0, 0xFFFFFF));
        a.tags = r.Strings(tags, entry + ".tags");
        for (const std::string& tag : a.tags)
            if (std::find(names.begin(), names.end(), tag) == names.end()) names.push_back(tag);
        out.push_back(std::move(a));
    }
}

void ReadEmbeddedImages(const Reader& r, json_object* v, std::size_t entryCount, std::vector<EmbeddedImageDesc>& out) {
    r.Array(v, "embedded_images");
    for (std::size_t i = 0; i < json_object_array_length(v); ++i) {
        const std::string entry = "embedded_images[" + std::to_string(i) + "]";
        json_object* item = json_object_array_get_idx(v, i);
        r.Keys(item, entry, {"name", "entry"});
        EmbeddedImageDesc image;
        json_object* name = Reader::Get(item, "name");
        if (!name) r.Fail(entry, "has no \"name\"");
        image.name = r.String(name, entry + ".name");
        if (json_object* e = Reader::Get(item, "entry"))
            image.entry = std::int32_t(r.Int(e, entry + ".entry", 0, std::int64_t(entryCount) - 1));
        out.push_back(std::move(image));
    }
}

// ---------------------------------------------------------------------------------------------
// Sequences and curves

// "curves": [{ "name": "c", "channels": [{ "name": "x", "type": 0, "iterations": 16,
//              "points": [[x, value], [x, value, in dx, in dy, out dx, out dy]] }] }]
void ReadCurves(const Reader& r, json_object* v, std::vector<CurveDesc>& out) {
    r.Array(v, "curves");
    for (std::size_t i = 0; i < json_object_array_length(v); ++i) {
        json_object* item = json_object_array_get_idx(v, i);
        CurveDesc d;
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
                if (n != 2 && n != 6) r.Fail(pe, "expected 2 or 6 numbers");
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
    if (json_object_is_type(v, json_type_int)) return std::int32_t(r.Int(v, entry, 0, 63));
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
    if (found == kNames.end()) r.Fail(entry, "unknown parameter \"" + name + "\"");
    return found->second;
}

// A key: "frame", "length", "stretch", then by the track's kind "values" (real: one per channel),
// "colour" (a word, alpha in the top byte), "asset" (the sprite, object, sequence, ... of channel
// 0), "curve" (a curve index for channel 0), "text" with "font", "origin" and "wrap", "messages"
// (message keys), "function" (moment keys) or "loop" (audio keys whose sound loops).
SequenceKeyDesc ReadSequenceKey(const Reader& r, json_object* k, const std::string& entry, const std::string& kind) {
    r.Keys(k, entry,
           {"frame", "length", "stretch", "values", "colour", "asset", "curve", "text", "font", "origin", "wrap",
            "messages", "function", "loop"});
    SequenceKeyDesc d;
    auto number = [&](const char* key, float* field) {
        if (json_object* f = Reader::Get(k, key)) {
            *field = float(r.Number(f, entry + "." + key));
            if (!std::isfinite(*field)) r.Fail(entry + "." + key, "expected a finite number");
        }
    };
    number("frame", &d.frame);
    number("length", &d.length);
    if (json_object* f = Reader::Get(k, "stretch")) d.stretch = r.Bool(f, entry + ".stretch");
    SequenceChannelDesc first;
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
        for (int c = 0; c < 4; ++c) {
            first.channel = c;
            d.channels.push_back(first);
        }
    } else if (json_object* f = Reader::Get(k, "values")) {
        r.Array(f, entry + ".values");
        const std::size_t n = json_object_array_length(f);
        if (n < 1 || n > 8) r.Fail(entry + ".values", "expected 1 to 8 numbers");
        float values[8];
        ReadFloats(r, f, entry + ".values", values, n);
        for (std::size_t c = 0; c < n; ++c) {
            SequenceChannelDesc ch = first;
            ch.channel = std::int32_t(c);
            ch.value = values[c];
            if (c > 0) ch.curve = -1;
            d.channels.push_back(ch);
        }
    } else {
        d.channels.push_back(first);
    }
    return d;
}

void ReadSequenceTrack(const Reader& r, json_object* t, const std::string& entry, int depth, SequenceTrackDesc& d) {
    if (depth > 32) r.Fail(entry, "tracks nest too deep");
    r.Keys(t, entry,
           {"kind", "name", "parameter", "creation", "traits", "interpolation", "invisible", "disabled", "link",
            "tracks", "keys"});
    static const std::set<std::string> kKinds = {
        "GraphicTrack",  "AudioTrack",    "RealTrack",     "ColourTrack",      "BoolTrack",  "StringTrack",
        "SequenceTrack", "ClipMaskTrack", "ClipMask_Mask", "ClipMask_Subject", "GroupTrack", "SpriteFramesTrack",
        "InstanceTrack", "TextTrack",     "ParticleTrack", "AudioEffectTrack"};
    json_object* kind = Reader::Get(t, "kind");
    if (!kind) r.Fail(entry, "has no \"kind\"");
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
            if (!kModes.count(mode)) r.Fail(entry + ".loop", "expected once, loop or pingpong");
            d.loopMode = kModes.at(mode);
        }
        if (json_object* f = Reader::Get(item, "speed_type")) {
            const std::string type = r.String(f, entry + ".speed_type");
            if (type != "per_second" && type != "per_frame")
                r.Fail(entry + ".speed_type", "expected per_second or per_frame");
            d.speedType = type == "per_frame" ? 1 : 0;
        }
        float pair[2];
        for (auto [key, field] :
             {std::pair{"speed", &d.speed}, std::pair{"length", &d.length}, std::pair{"volume", &d.volume}})
            if (json_object* f = Reader::Get(item, key)) {
                *field = float(r.Number(f, entry + "." + key));
                if (!std::isfinite(*field)) r.Fail(entry + "." + key, "expected a finite number");
            }
        if (json_object* f = Reader::Get(item, "origin")) {
            ReadFloats(r, f, entry + ".origin", pair, 2);
            d.xorigin = std::int32_t(pair[0]), d.yorigin = std::int32_t(pair[1]);
        }
        if (json_object* f = Reader::Get(item, "size")) {
            ReadFloats(r, f, entry + ".size", pair, 2);
            d.width = pair[0], d.height = pair[1];
        }
        if (json_object* f = Reader::Get(item, "events")) {
            static const char* const kEvents[] = {"create",     "destroy",  "clean_up",    "step",
                                                  "step_begin", "step_end", "async_system"};
            r.Keys(f, entry + ".events",
                   {"create", "destroy", "clean_up", "step", "step_begin", "step_end", "async_system"});
            for (std::int32_t k = 0; k < 7; ++k)
                if (json_object* fn = Reader::Get(f, kEvents[k]))
                    d.bindings.push_back({k, r.String(fn, entry + ".events." + kEvents[k])});
        }
        for (auto [key, list, kind] :
             {std::tuple{"messages", &d.messages, "messages"}, std::tuple{"moments", &d.moments, "moments"}})
            if (json_object* f = Reader::Get(item, key)) {
                r.Array(f, entry + "." + key);
                for (std::size_t k = 0; k < json_object_array_length(f); ++k) {
                    SequenceKeyDesc key = ReadSequenceKey(r, json_object_array_get_idx(f, k),
                                                          entry + "." + kind + "[" + std::to_string(k) + "]", kind);
                    key.length = 0;
                    list->push_back(key);
                }
            }
        if (json_object* f = Reader::Get(item, "tracks")) {
            r.Array(f, entry + ".tracks");
            for (std::size_t k = 0; k < json_object_array_length(f); ++k) {
                SequenceTrackDesc t;
                ReadSequenceTrack(r, json_object_array_get_idx(f, k), entry + ".tracks[" + std::to_string(k) + "]", 0,
                                  t);
                d.tracks.push_back(t);
            }
        }
        out.push_back(d);
    }
}

// ---------------------------------------------------------------------------------------------
// Tilesets

void ReadTilesets(const Reader& r, json_object* v, std::size_t pageCount, std::size_t entryCount,
                  std::vector<TilesetDesc>& out) {
    r.Array(v, "tilesets");
    std::set<std::string> seen;
    for (std::size_t i = 0; i < json_object_array_length(v); ++i) {
        std::string entry = "tilesets[" + std::to_string(i) + "]";
        json_object* item = json_object_array_get_idx(v, i);
        TilesetDesc t;
        if (!item) { // an empty slot
            t.present = false;
            out.push_back(t);
            continue;
        }
        r.Keys(item, entry, {"name",         "page",         "x",           "y",
                             "width",        "height",       "tile_width",  "tile_height",
                             "separation_x", "separation_y", "border_x",    "border_y",
                             "columns",      "tile_count",   "frame_count", "frame_length_us",
                             "sprite",       "tiles",        "preload",     "entry"});
        json_object* name = Reader::Get(item, "name");
        if (!name) r.Fail(entry, "has no \"name\"");
        t.name = r.String(name, entry + ".name");
        entry += " \"" + t.name + "\"";
        if (!seen.insert(t.name).second) r.Fail(entry, "duplicate name \"" + t.name + "\"");
        auto num = [&](const char* key, std::int64_t lo, std::int64_t hi, std::int64_t fallback) {
            json_object* c = Reader::Get(item, key);
            return c ? r.Int(c, entry + "." + key, lo, hi) : fallback;
        };
        t.hasPageEntry = Reader::Get(item, "page") != nullptr;
        if (json_object* e = Reader::Get(item, "entry")) {
            if (t.hasPageEntry) r.Fail(entry, "has both \"entry\" and \"page\"");
            t.entry = std::int32_t(r.Int(e, entry + ".entry", 0, std::int64_t(entryCount) - 1));
        }
        t.page = std::int16_t(num("page", 0, pageCount ? std::int64_t(pageCount) - 1 : 0x7FFF, 0));
        t.pageX = std::int16_t(num("x", 0, 0x7FFF, 0));
        t.pageY = std::int16_t(num("y", 0, 0x7FFF, 0));
        t.pageWidth = std::int16_t(num("width", 0, 0x7FFF, 0));
        t.pageHeight = std::int16_t(num("height", 0, 0x7FFF, 0));
        t.tileWidth = std::int32_t(num("tile_width", 0, 0x7FFF, 0));
        t.tileHeight = std::int32_t(num("tile_height", 0, 0x7FFF, 0));
        t.separationX = std::int32_t(num("separation_x", 0, 0x7FFF, 0));
        t.separationY = std::int32_t(num("separation_y", 0, 0x7FFF, 0));
        t.borderX = std::int32_t(num("border_x", 0, 0x7FFF, 0));
        t.borderY = std::int32_t(num("border_y", 0, 0x7FFF, 0));
        t.columns = std::int32_t(num("columns", 0, 0x7FFF, 0));
        t.tileCount = std::int32_t(num("tile_count", 0, 1 << 19, 0));
        t.frameCount = std::int32_t(num("frame_count", 1, 1 << 12, 1));
        t.frameLengthMicros = num("frame_length_us", 0, std::int64_t(1) << 40, 0);
        t.sprite = std::int32_t(num("sprite", -1, 0x7FFFFFFF, -1));
        if (json_object* b = Reader::Get(item, "preload")) t.preload = r.Bool(b, entry + ".preload");
        if (json_object* tiles = Reader::Get(item, "tiles")) {
            r.Array(tiles, entry + ".tiles");
            const std::size_t n = json_object_array_length(tiles);
            if (n != std::size_t(t.tileCount) * std::size_t(t.frameCount))
                r.Fail(entry + ".tiles", "holds " + std::to_string(n) + " ids for " + std::to_string(t.tileCount) +
                                             " tiles of " + std::to_string(t.frameCount) + " frames");
            for (std::size_t k = 0; k < n; ++k)
                t.tileIds.push_back(std::uint32_t(r.Int(json_object_array_get_idx(tiles, k),
                                                        entry + ".tiles[" + std::to_string(k) + "]", 0, 1 << 19)));
        }
        out.push_back(t);
    }
}

// ---------------------------------------------------------------------------------------------
// Extensions

std::int32_t ReadValueType(const Reader& r, json_object* v, const std::string& entry) {
    const std::string type = r.String(v, entry);
    if (type == "string") return 1;
    if (type == "number") return 2;
    r.Fail(entry, "expected \"string\" or \"number\"");
}

void ReadExtensions(const Reader& r, json_object* v, std::vector<std::optional<ExtensionPackageDesc>>& out) {
    r.Array(v, "extensions");
    std::set<std::int32_t> ids;
    std::set<std::string> names;
    std::vector<ExtensionFunctionDesc*> unnumbered;
    for (std::size_t p = 0; p < json_object_array_length(v); ++p) {
        const std::string entry = "extensions[" + std::to_string(p) + "]";
        json_object* item = json_object_array_get_idx(v, p);
        if (!item) { // an empty slot
            out.emplace_back();
            continue;
        }
        r.Keys(item, entry, {"name", "version", "label", "extra", "files", "options"});
        ExtensionPackageDesc package;
        json_object* name = Reader::Get(item, "name");
        if (!name) r.Fail(entry, "has no \"name\"");
        package.name = r.String(name, entry + ".name");
        if (!names.insert(package.name).second) r.Fail(entry, "duplicate name \"" + package.name + "\"");
        if (json_object* x = Reader::Get(item, "version")) package.version = r.String(x, entry + ".version");
        if (json_object* x = Reader::Get(item, "label")) package.label = r.String(x, entry + ".label");
        if (json_object* x = Reader::Get(item, "extra")) package.extra = r.String(x, entry + ".extra");
        if (json_object* files = Reader::Get(item, "files")) {
            r.Array(files, entry + ".files");
            for (std::size_t f = 0; f < json_object_array_length(files); ++f) {
                const std::string fileEntry = entry + ".files[" + std::to_string(f) + "]";
                json_object* fileItem = json_object_array_get_idx(files, f);
                r.Keys(fileItem, fileEntry, {"file", "kind", "init", "final", "functions"});
                ExtensionFileDesc file;
                json_object* fileName = Reader::Get(fileItem, "file");
                if (!fileName) r.Fail(fileEntry, "has no \"file\"");
                file.fileName = r.String(fileName, fileEntry + ".file");
                if (json_object* x = Reader::Get(fileItem, "kind"))
                    file.kind = std::int32_t(r.Int(x, fileEntry + ".kind", 0, 0x7FFFFFFF));
                if (json_object* x = Reader::Get(fileItem, "init"))
                    file.initialisation = r.String(x, fileEntry + ".init");
                if (json_object* x = Reader::Get(fileItem, "final"))
                    file.finalisation = r.String(x, fileEntry + ".final");
                if (json_object* functions = Reader::Get(fileItem, "functions")) {
                    r.Array(functions, fileEntry + ".functions");
                    for (std::size_t i = 0; i < json_object_array_length(functions); ++i) {
                        const std::string fe = fileEntry + ".functions[" + std::to_string(i) + "]";
                        json_object* fi = json_object_array_get_idx(functions, i);
                        r.Keys(fi, fe, {"name", "external", "id", "kind", "returns", "args"});
                        ExtensionFunctionDesc function;
                        json_object* fn = Reader::Get(fi, "name");
                        if (!fn) r.Fail(fe, "has no \"name\"");
                        function.name = r.String(fn, fe + ".name");
                        function.externalName = function.name;
                        if (json_object* x = Reader::Get(fi, "external"))
                            function.externalName = r.String(x, fe + ".external");
                        function.id = 0;
                        if (json_object* x = Reader::Get(fi, "id")) {
                            // Id 0 would name the function 500000, which callers refuse.
                            function.id = std::int32_t(r.Int(x, fe + ".id", 1, 65535));
                            if (!ids.insert(function.id).second)
                                r.Fail(fe, "duplicate id " + std::to_string(function.id));
                        }
                        if (json_object* x = Reader::Get(fi, "kind"))
                            function.kind = std::int32_t(r.Int(x, fe + ".kind", 0, 0x7FFFFFFF));
                        if (json_object* x = Reader::Get(fi, "returns"))
                            function.returnType = ReadValueType(r, x, fe + ".returns");
                        if (json_object* x = Reader::Get(fi, "args")) {
                            r.Array(x, fe + ".args");
                            for (std::size_t a = 0; a < json_object_array_length(x); ++a)
                                function.argumentTypes.push_back(ReadValueType(
                                    r, json_object_array_get_idx(x, a), fe + ".args[" + std::to_string(a) + "]"));
                        }
                        file.functions.push_back(function);
                    }
                }
                package.files.push_back(std::move(file));
            }
        }
        if (json_object* options = Reader::Get(item, "options")) {
            r.Array(options, entry + ".options");
            for (std::size_t o = 0; o < json_object_array_length(options); ++o) {
                const std::string oe = entry + ".options[" + std::to_string(o) + "]";
                json_object* oi = json_object_array_get_idx(options, o);
                r.Keys(oi, oe, {"name", "type", "value"});
                ExtensionOptionDesc option;
                json_object* on = Reader::Get(oi, "name");
                if (!on) r.Fail(oe, "has no \"name\"");
                option.name = r.String(on, oe + ".name");
                if (json_object* x = Reader::Get(oi, "value")) option.value = r.String(x, oe + ".value");
                if (json_object* x = Reader::Get(oi, "type")) {
                    const std::string type = r.String(x, oe + ".type");
                    if (type == "bool")
                        option.type = 0;
                    else if (type == "number")
                        option.type = 1;
                    else if (type == "string")
                        option.type = 2;
                    else
                        r.Fail(oe + ".type", "expected \"bool\", \"number\" or \"string\"");
                }
                package.options.push_back(std::move(option));
            }
        }
        out.emplace_back(std::move(package));
    }
    // Functions without an id take the next free ones, after every given id.
    std::int32_t next = ids.empty() ? 1 : *ids.rbegin() + 1;
    for (auto& package : out)
        if (package)
            for (ExtensionFileDesc& file : package->files)
                for (ExtensionFunctionDesc& function : file.functions)
                    if (function.id == 0) function.id = next++;
}

// ---------------------------------------------------------------------------------------------
// UI layers

// A style enumeration by name: the names are the layout's own numbers in order.
std::uint32_t ReadEnum(const Reader& r, json_object* v, const std::string& entry,
                       std::initializer_list<const char*> names) {
    const std::string name = r.String(v, entry);
    std::uint32_t i = 0;
    for (const char* n : names) {
        if (name == n) return i;
        ++i;
    }
    std::string known;
    for (const char* n : names) known += std::string(known.empty() ? "" : ", ") + "\"" + n + "\"";
    r.Fail(entry, "unknown value \"" + name + "\" (one of " + known + ")");
}

const std::initializer_list<const char*> kAlignNames = {
    "auto", "start", "center", "end", "stretch", "baseline", "space_between", "space_around", "space_evenly"};

// A length: a number of points, a text "N%" of percent, "auto", or null for none.
UILengthDesc ReadLength(const Reader& r, json_object* v, const std::string& entry) {
    if (!v) return {0, 0};
    if (json_object_is_type(v, json_type_string)) {
        const std::string t = r.String(v, entry);
        if (t == "auto") return {0, 3};
        char* end = nullptr;
        const float value = std::strtof(t.c_str(), &end);
        if (t.size() >= 2 && t.back() == '%' && end == t.c_str() + t.size() - 1 && std::isfinite(value))
            return {value, 2};
        r.Fail(entry, "expected a number, a percentage such as \"50%\", \"auto\" or null");
    }
    const double value = r.Number(v, entry);
    if (!std::isfinite(value)) r.Fail(entry, "expected a finite number");
    return {float(value), 1};
}
// Four edges: left, right, top, bottom.
void ReadEdges(const Reader& r, json_object* v, const std::string& entry, UILengthDesc (&out)[4]) {
    r.Array(v, entry);
    if (json_object_array_length(v) != 4) r.Fail(entry, "expected four lengths: left, right, top, bottom");
    for (std::size_t k = 0; k < 4; ++k)
        out[k] = ReadLength(r, json_object_array_get_idx(v, k), entry + "[" + std::to_string(k) + "]");
}
float ReadFinite(const Reader& r, json_object* v, const std::string& entry) {
    const double value = r.Number(v, entry);
    if (!std::isfinite(value)) r.Fail(entry, "expected a finite number");
    return float(value);
}

// "flex": { "direction": "row", "justify": "center", "align_items": "start", "align_content":
// "start", "wrap": "nowrap", "row_gap": 0, "column_gap": 0, "padding": [l, r, t, b],
// "layout_direction": "ltr" }
void ReadContainer(const Reader& r, json_object* v, const std::string& entry, UIContainerDesc& f) {
    r.Keys(v, entry,
           {"direction", "justify", "align_items", "align_content", "wrap", "row_gap", "column_gap", "padding",
            "layout_direction"});
    if (json_object* c = Reader::Get(v, "direction"))
        f.flexDirection = ReadEnum(r, c, entry + ".direction", {"column", "column_reverse", "row", "row_reverse"});
    if (json_object* c = Reader::Get(v, "justify"))
        f.justify = ReadEnum(r, c, entry + ".justify",
                             {"start", "center", "end", "space_between", "space_around", "space_evenly"});
    if (json_object* c = Reader::Get(v, "align_items"))
        f.alignItems = ReadEnum(r, c, entry + ".align_items", kAlignNames);
    if (json_object* c = Reader::Get(v, "align_content"))
        f.alignContent = ReadEnum(r, c, entry + ".align_content", kAlignNames);
    if (json_object* c = Reader::Get(v, "wrap"))
        f.wrap = ReadEnum(r, c, entry + ".wrap", {"nowrap", "wrap", "wrap_reverse"});
    if (json_object* c = Reader::Get(v, "row_gap")) f.rowGap = ReadFinite(r, c, entry + ".row_gap");
    if (json_object* c = Reader::Get(v, "column_gap")) f.columnGap = ReadFinite(r, c, entry + ".column_gap");
    if (json_object* c = Reader::Get(v, "padding")) ReadEdges(r, c, entry + ".padding", f.padding);
    if (json_object* c = Reader::Get(v, "layout_direction"))
        f.direction = ReadEnum(r, c, entry + ".layout_direction", {"inherit", "ltr", "rtl"});
}

void ReadUINodes(const Reader& r, json_object* v, const std::string& entry, const Rows& rows,
                 const std::vector<ObjectDesc>& objects, std::vector<UINodeDesc>& out);

// A node: "type" is "panel", "instance", "sequence", "sprite" or "text". Panels hold sizes,
// limits, positions, margins, grow and shrink, their "flex" settings and "children"; elements
// name their asset and give their placement, look and flex settings.
void ReadUINode(const Reader& r, json_object* v, const std::string& entry, const Rows& rows,
                const std::vector<ObjectDesc>& objects, UINodeDesc& n) {
    if (!json_object_is_type(v, json_type_object)) r.Fail(entry, "expected an object");
    json_object* type = Reader::Get(v, "type");
    if (!type) r.Fail(entry, "has no \"type\"");
    static const std::uint32_t kTypes[] = {1, 3, 4, 5, 6};
    n.type = kTypes[ReadEnum(r, type, entry + ".type", {"panel", "instance", "sequence", "sprite", "text"})];
    if (json_object* c = Reader::Get(v, "name")) n.name = r.String(c, entry + ".name");
    if (n.type == 1) {
        r.Keys(v, entry,
               {"type", "name", "width", "height", "min_width", "min_height", "max_width", "max_height", "position",
                "position_type", "align_self", "margin", "grow", "shrink", "clip", "flex", "children"});
        const std::pair<const char*, UILengthDesc*> lengths[] = {
            {"width", &n.width},          {"height", &n.height},      {"min_width", &n.minWidth},
            {"min_height", &n.minHeight}, {"max_width", &n.maxWidth}, {"max_height", &n.maxHeight}};
        for (const auto& [key, field] : lengths)
            if (json_object* c = Reader::Get(v, key)) *field = ReadLength(r, c, entry + "." + key);
        if (json_object* c = Reader::Get(v, "position")) ReadEdges(r, c, entry + ".position", n.position);
        if (json_object* c = Reader::Get(v, "margin")) ReadEdges(r, c, entry + ".margin", n.margin);
        if (json_object* c = Reader::Get(v, "position_type"))
            n.positionType = ReadEnum(r, c, entry + ".position_type", {"static", "relative", "absolute"});
        if (json_object* c = Reader::Get(v, "align_self"))
            n.alignSelf = ReadEnum(r, c, entry + ".align_self", kAlignNames);
        if (json_object* c = Reader::Get(v, "grow")) n.grow = ReadFinite(r, c, entry + ".grow");
        if (json_object* c = Reader::Get(v, "shrink")) n.shrink = ReadFinite(r, c, entry + ".shrink");
        if (json_object* c = Reader::Get(v, "clip")) n.clipContent = r.Bool(c, entry + ".clip");
        if (json_object* c = Reader::Get(v, "flex")) ReadContainer(r, c, entry + ".flex", n.flex);
        if (json_object* c = Reader::Get(v, "children"))
            ReadUINodes(r, c, entry + ".children", rows, objects, n.children);
        return;
    }
    const char* assetKey = n.type == 3 ? "object" : n.type == 4 ? "sequence" : n.type == 5 ? "sprite" : "font";
    r.Keys(v, entry,
           {"type",
            "name",
            assetKey,
            "id",
            "creation_code",
            "pre_create_code",
            "x",
            "y",
            "xscale",
            "yscale",
            "angle",
            "colour",
            "speed",
            "speed_type",
            "frame",
            "text",
            "frame_width",
            "frame_height",
            "wrap",
            "anchor",
            "visible",
            "stretch_width",
            "stretch_height",
            "tile_horizontal",
            "tile_vertical",
            "keep_aspect"});
    json_object* asset = Reader::Get(v, assetKey);
    if (!asset && n.type != 6) r.Fail(entry, std::string("has no \"") + assetKey + "\"");
    if (asset && n.type == 3 && json_object_is_type(asset, json_type_string)) {
        std::vector<std::string> names;
        for (const ObjectDesc& o : objects) names.push_back(o.present ? o.name : std::string());
        n.asset = ObjectReference(r, asset, names, entry + ".object");
    } else if (asset) {
        n.asset = std::int32_t(r.Int(asset, entry + "." + assetKey, -1, 0xFFFFFF));
    }
    if (n.type != 3) {
        for (const char* key : {"id", "creation_code", "pre_create_code"})
            if (Reader::Get(v, key)) r.Fail(entry, std::string("\"") + key + "\" belongs to instances");
    } else {
        if (json_object* c = Reader::Get(v, "id"))
            n.instanceId = std::int32_t(r.Int(c, entry + ".id", 100000, 0x7FFFFFFF));
        if (json_object* c = Reader::Get(v, "creation_code"))
            n.creationCode = std::int32_t(rows.Find(r, r.String(c, entry + ".creation_code"), entry));
        if (json_object* c = Reader::Get(v, "pre_create_code"))
            n.preCreateCode = std::int32_t(rows.Find(r, r.String(c, entry + ".pre_create_code"), entry));
    }
    if (json_object* c = Reader::Get(v, "x")) n.x = std::int32_t(r.Int(c, entry + ".x", -(1 << 24), 1 << 24));
    if (json_object* c = Reader::Get(v, "y")) n.y = std::int32_t(r.Int(c, entry + ".y", -(1 << 24), 1 << 24));
    const std::pair<const char*, float*> numbers[] = {
        {"xscale", &n.xscale},           {"yscale", &n.yscale},    {"angle", &n.angle},
        {"speed", &n.imageSpeed},        {"frame", &n.imageIndex}, {"frame_width", &n.frameWidth},
        {"frame_height", &n.frameHeight}};
    for (const auto& [key, field] : numbers)
        if (json_object* c = Reader::Get(v, key)) *field = ReadFinite(r, c, entry + "." + key);
    if (json_object* c = Reader::Get(v, "colour"))
        n.colour = std::uint32_t(r.Int(c, entry + ".colour", 0, 0xFFFFFFFFll));
    if (json_object* c = Reader::Get(v, "speed_type"))
        n.speedType = std::int32_t(r.Int(c, entry + ".speed_type", 0, 1));
    if (json_object* c = Reader::Get(v, "anchor")) n.anchor = std::int32_t(r.Int(c, entry + ".anchor", 0, 8));
    if (json_object* c = Reader::Get(v, "text")) {
        if (n.type != 6) r.Fail(entry, "\"text\" belongs to text items");
        n.text = r.String(c, entry + ".text");
    }
    const std::pair<const char*, bool*> flags[] = {{"wrap", &n.wrap},
                                                   {"visible", &n.visible},
                                                   {"stretch_width", &n.stretchWidth},
                                                   {"stretch_height", &n.stretchHeight},
                                                   {"tile_horizontal", &n.tileHorizontal},
                                                   {"tile_vertical", &n.tileVertical},
                                                   {"keep_aspect", &n.keepAspect}};
    for (const auto& [key, field] : flags)
        if (json_object* c = Reader::Get(v, key)) *field = r.Bool(c, entry + "." + key);
}

void ReadUINodes(const Reader& r, json_object* v, const std::string& entry, const Rows& rows,
                 const std::vector<ObjectDesc>& objects, std::vector<UINodeDesc>& out) {
    r.Array(v, entry);
    for (std::size_t i = 0; i < json_object_array_length(v); ++i) {
        UINodeDesc n;
        ReadUINode(r, json_object_array_get_idx(v, i), entry + "[" + std::to_string(i) + "]", rows, objects, n);
        out.push_back(std::move(n));
    }
}

// "ui_layers": [{ "name": "hud", "draw_space": "gui" | "view", "visible": true, "flex": {...},
// "children": [nodes] }]
void ReadUILayers(const Reader& r, json_object* v, const Rows& rows, const std::vector<ObjectDesc>& objects,
                  std::vector<UILayerDesc>& out) {
    r.Array(v, "ui_layers");
    std::set<std::string> names;
    for (std::size_t i = 0; i < json_object_array_length(v); ++i) {
        const std::string entry = "ui_layers[" + std::to_string(i) + "]";
        json_object* item = json_object_array_get_idx(v, i);
        r.Keys(item, entry, {"name", "draw_space", "visible", "flex", "children"});
        UILayerDesc l;
        json_object* name = Reader::Get(item, "name");
        if (!name) r.Fail(entry, "has no \"name\"");
        l.name = r.String(name, entry + ".name");
        if (l.name.empty()) r.Fail(entry + ".name", "a UI layer needs a name");
        if (!names.insert(l.name).second) r.Fail(entry, "duplicate name \"" + l.name + "\"");
        if (json_object* c = Reader::Get(item, "draw_space"))
            l.drawSpace = 1 + ReadEnum(r, c, entry + ".draw_space", {"gui", "view"});
        if (json_object* c = Reader::Get(item, "visible")) l.visible = r.Bool(c, entry + ".visible");
        if (json_object* c = Reader::Get(item, "flex")) ReadContainer(r, c, entry + ".flex", l.flex);
        if (json_object* c = Reader::Get(item, "children"))
            ReadUINodes(r, c, entry + ".children", rows, objects, l.children);
        out.push_back(std::move(l));
    }
}

} // namespace projectread

bool Project_Parse(const std::string& jsonText, const std::string& path, const std::string& baseDir, Project& out,
                   std::string& error, const std::string& manifestPath) {
    using namespace projectread;
    out = Project();
    json_tokener* tokener = json_tokener_new();
    json_object* root = json_tokener_parse_ex(tokener, jsonText.c_str(), int(jsonText.size()));
    const json_tokener_error parseError = json_tokener_get_error(tokener);
    if (!root || parseError != json_tokener_success) {
        error =
            path + ": not valid JSON (" +
            json_tokener_error_desc(parseError == json_tokener_success ? json_tokener_error_parse_eof : parseError) +
            " near byte " + std::to_string(json_tokener_get_parse_end(tokener)) + ")";
        json_tokener_free(tokener);
        if (root) json_object_put(root);
        return false;
    }
    // Only white space may follow the description.
    const std::size_t end = json_tokener_get_parse_end(tokener);
    json_tokener_free(tokener);
    const std::size_t garbage = jsonText.find_first_not_of(" \t\r\n", end);
    if (garbage != std::string::npos) {
        error = path + ": description: text after the end of the JSON near byte " + std::to_string(garbage);
        json_object_put(root);
        return false;
    }

    const Reader r(path, baseDir);
    try {
        r.Keys(root, "description",
               {"header",         "options",          "languages", "code_manifest", "code_units", "scripts",
                "global_scripts", "game_end_scripts", "features",  "texture_pages", "texture_entries",
                "texture_groups", "embedded_images",  "tilesets",  "fonts",         "sprites",
                "shaders",        "extensions",       "objects",   "rooms",         "paths",
                "timelines",      "particles",        "tags",      "sequences",     "curves",
                "ui_layers",      "sounds",           "audio_groups"});
        json_object* header = Reader::Get(root, "header");
        if (!header) r.Fail("description", "has no \"header\"");
        ReadHeader(r, header, out.header);
        if (json_object* v = Reader::Get(root, "options")) {
            out.hasOptions = true;
            ReadOptions(r, v, out.options);
        }
        if (json_object* v = Reader::Get(root, "languages")) {
            out.hasLanguages = true;
            ReadLanguages(r, v, out.languages);
        }
        Rows rows;
        json_object* manifest = Reader::Get(root, "code_manifest");
        if (manifest || !manifestPath.empty()) ReadManifest(r, manifest, manifestPath, out, rows);
        if (json_object* v = Reader::Get(root, "code_units")) ReadCodeUnits(r, v, out, rows);
        if (json_object* v = Reader::Get(root, "scripts")) {
            out.hasScripts = true;
            ReadScripts(r, v, rows, out.scripts);
        }
        if (json_object* v = Reader::Get(root, "global_scripts")) {
            out.hasGlobalScripts = true;
            out.globalScripts = ReadCodeList(r, v, "global_scripts", rows, "qfl_GlobalScript_");
        }
        if (json_object* v = Reader::Get(root, "game_end_scripts")) {
            out.hasGameEndScripts = true;
            out.gameEndScripts = ReadCodeList(r, v, "game_end_scripts", rows, nullptr);
        }
        if (json_object* v = Reader::Get(root, "features")) {
            out.hasFeatures = true;
            out.features = r.Strings(v, "features");
        }
        if (json_object* v = Reader::Get(root, "tags")) {
            out.hasTags = true;
            ReadTags(r, v, out.tagNames, out.assetTags);
        }
        if (json_object* v = Reader::Get(root, "texture_pages")) ReadTexturePages(r, v, out.texturePages);
        if (json_object* v = Reader::Get(root, "texture_entries"))
            ReadPageEntries(r, v, out.texturePages.size(), out.textureEntries);
        if (json_object* v = Reader::Get(root, "texture_groups")) {
            out.hasTextureGroups = true;
            ReadTextureGroups(r, v, out.texturePages.size(), out.textureGroups);
        }
        if (json_object* v = Reader::Get(root, "embedded_images")) {
            out.hasEmbeddedImages = true;
            ReadEmbeddedImages(r, v, out.textureEntries.size(), out.embeddedImages);
        }
        if (json_object* v = Reader::Get(root, "tilesets")) {
            out.hasTilesets = true;
            ReadTilesets(r, v, out.texturePages.size(), out.textureEntries.size(), out.tilesets);
        }
        if (json_object* v = Reader::Get(root, "fonts")) {
            out.hasFonts = true;
            ReadFonts(r, v, out.fonts, out.fontPages, out.fontPageEntries);
        }
        if (json_object* v = Reader::Get(root, "sprites")) {
            out.hasSprites = true;
            ReadSprites(r, v, out.textureEntries.size(), out.sprites);
        }
        if (json_object* v = Reader::Get(root, "shaders")) {
            out.hasShaders = true;
            ReadShaders(r, v, out.shaders);
        }
        if (json_object* v = Reader::Get(root, "extensions")) {
            out.hasExtensions = true;
            ReadExtensions(r, v, out.extensions);
        }
        if (json_object* v = Reader::Get(root, "objects")) {
            out.hasObjects = true;
            ReadObjects(r, v, rows, out.objects);
        }
        if (json_object* v = Reader::Get(root, "paths")) {
            out.hasPaths = true;
            ReadPaths(r, v, out.paths);
        }
        if (json_object* v = Reader::Get(root, "particles")) {
            out.hasParticles = true;
            ReadParticles(r, v, out);
        }
        if (json_object* v = Reader::Get(root, "curves")) {
            out.hasCurves = true;
            ReadCurves(r, v, out.curves);
        }
        if (json_object* v = Reader::Get(root, "audio_groups")) ReadAudioGroups(r, v, out.audioGroups);
        if (json_object* v = Reader::Get(root, "sounds")) {
            out.hasSounds = true;
            if (out.audioGroups.empty()) out.audioGroups.push_back({true, "audiogroup_default", ""});
            ReadSounds(r, v, out.audioGroups.size(), out.sounds);
        }
        if (json_object* v = Reader::Get(root, "sequences")) {
            out.hasSequences = true;
            ReadSequences(r, v, out.sequences);
        }
        if (json_object* v = Reader::Get(root, "timelines")) {
            out.hasTimeLines = true;
            ReadTimeLines(r, v, rows, out.timelines);
        }
        if (json_object* v = Reader::Get(root, "ui_layers")) {
            out.hasUILayers = true;
            ReadUILayers(r, v, rows, out.objects, out.uiLayers);
        }
        if (json_object* v = Reader::Get(root, "rooms")) {
            out.hasRooms = true;
            ReadRooms(r, v, rows, out.objects, out.header.lastInstanceId, out.rooms);
        }
        // The room order names rooms by index: each must be a slot of the table.
        for (std::size_t i = 0; i < out.header.roomOrder.size(); ++i) {
            const std::int32_t room = out.header.roomOrder[i];
            if (std::size_t(room) >= out.rooms.size())
                r.Fail("header.room_order[" + std::to_string(i) + "]",
                       "room " + std::to_string(room) + " is not in \"rooms\" (" + std::to_string(out.rooms.size()) +
                           " rooms)");
        }
    } catch (const ProjectError& e) {
        error = e.what();
        json_object_put(root);
        return false;
    }
    json_object_put(root);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Project_Load, Project_Build

bool Project_Load(const std::string& path, Project& out, std::string& error, const std::string& manifestPath) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        error = path + ": description: is a folder";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot read the description";
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t slash = path.rfind('/');
    return Project_Parse(text, path, slash == std::string::npos ? std::string(".") : path.substr(0, slash), out, error,
                         manifestPath);
}

std::vector<std::pair<std::string, std::vector<std::uint8_t>>> Project_AudioGroupFiles(const Project& p) {
    return AudioGroupFiles(p.sounds, p.audioGroups);
}

std::vector<std::uint8_t> Project_Build(const Project& p) {
    DataFileWriter writer;
    // Chunk order: the header first (the header pass registers the built-ins there), then the
    // order of the chunk table, texture page entries before the pages.
    WriteHeader(writer, p.header);
    if (p.hasOptions) WriteOptions(writer, p.options);
    if (p.hasLanguages) WriteLanguages(writer, p.languages);
    if (p.hasScripts) WriteScripts(writer, p.scripts);
    if (p.hasGlobalScripts) WriteCodeIdList(writer, "GLOB", p.globalScripts);
    if (p.hasGameEndScripts) WriteCodeIdList(writer, "QFEN", p.gameEndScripts);
    if (p.hasObjects) WriteObjects(writer, p.objects, p.header.version);
    // The groups come before the pages (the page reader hands them their texture ids), the
    // embedded images after them.
    PageEntryPlaces entries;
    // Font pages and their entries follow the project's own.
    std::vector<TexturePageDesc> pages = p.texturePages;
    std::vector<TexturePageEntryDesc> pageEntries = p.textureEntries;
    for (std::size_t i = 0; i < p.fontPageEntries.size(); ++i) {
        pageEntries.push_back(p.fontPageEntries[i]);
        pageEntries.back().fields[10] = std::int16_t(pages.size() + i);
    }
    pages.insert(pages.end(), p.fontPages.begin(), p.fontPages.end());
    if (!pages.empty() || !pageEntries.empty()) entries = WriteTexturePageEntries(writer, pageEntries);
    if (p.hasTextureGroups) WriteTextureGroups(writer, p.textureGroups);
    if (!pages.empty()) WriteTexturePages(writer, pages);
    if (p.hasSprites) WriteSprites(writer, p.sprites);
    std::vector<ShaderDesc> shaders = p.shaders;
    if (p.hasFonts) {
        std::vector<FontDesc> fonts = p.fonts;
        for (FontDesc& font : fonts)
            if (font.pageEntry >= 0) font.pageEntry += std::int32_t(p.textureEntries.size());
        WriteFonts(writer, fonts, p.header.version, entries);
        // Distance-field glyphs need the shaders that draw them.
        if (std::any_of(fonts.begin(), fonts.end(), [](const FontDesc& f) { return f.spread > 0; }))
            for (ShaderDesc& shader : Font_DistanceFieldShaders()) shaders.push_back(std::move(shader));
    }
    if (p.hasShaders || !shaders.empty()) WriteShaders(writer, shaders);
    if (p.hasEmbeddedImages) WriteEmbeddedImages(writer, p.embeddedImages, entries);
    if (p.hasTilesets) WriteTilesets(writer, p.tilesets, &entries);
    if (p.hasFeatures) WriteFeatures(writer, p.features);
    if (p.hasTags) WriteTags(writer, p.tagNames, p.assetTags);
    if (!p.codeRows.empty() || !p.codeUnits.empty()) WriteCodeEntries(writer, p.codeRows, p.codeUnits);
    if (p.hasExtensions) WriteExtensions(writer, p.extensions);
    if (p.hasPaths) WritePaths(writer, p.paths);
    if (p.hasTimeLines) WriteTimeLines(writer, p.timelines);
    if (p.hasParticles) WriteParticles(writer, p.particleEmitters, p.particleSystems);
    if (p.hasCurves) WriteAnimCurves(writer, p.curves);
    if (p.hasSequences) WriteSequences(writer, p.sequences);
    if (p.hasSounds || !p.audioGroups.empty()) WriteSounds(writer, p.sounds, p.audioGroups);
    if (p.hasUILayers) WriteUILayers(writer, p.uiLayers);
    if (p.hasRooms) WriteRooms(writer, p.rooms);
    return writer.Finish();
}

} // namespace qfbuild
