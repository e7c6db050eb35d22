// Reads the description's header, option bits, languages, code manifest, code units and scripts:
// what names the program and its code, read before any resource that refers to a code row.
#include "builder/ProjectRead.h"

#include "builder/ByteCode.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

namespace qfbuild::projectread {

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
        if (json_object* n = Reader::Get(item, "arguments"))
            unit.arguments = int(r.Int(n, entry + ".arguments", 0, 8191));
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

} // namespace qfbuild::projectread
