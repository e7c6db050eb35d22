// Reads the project description (JSON, see Project.h) into a Project, and builds the data file.
// Here only the walk over the description in its order, the checks across resources, and the
// build; each kind of resource has its reader in its own Project*.cpp (ProjectRead.h joins them).
#include "builder/Project.h"

#include "builder/ProjectRead.h"

#include "builder/Fonts.h"

#include <json-c/json.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace qfbuild {

// Parses the text, then reads the sections in an order where each finds what it refers to already
// in out. Returns false with error set on bad JSON or on a ProjectError from a reader; out may
// then be partly filled and should not be built. On success error is left untouched.
bool Project_Parse(const std::string& jsonText, const std::string& path, const std::string& baseDir, Project& out,
                   std::string& error, const std::string& manifestPath) {
    using namespace projectread;
    // Clears whatever an earlier parse left, since the readers below set only what the description
    // has.
    out = Project();
    json_tokener* tokener = json_tokener_new();
    json_object* root = json_tokener_parse_ex(tokener, jsonText.c_str(), int(jsonText.size()));
    const json_tokener_error parseError = json_tokener_get_error(tokener);
    // The bare text null parses without an error but gives a null root, as json-c stands for null
    // that way. It is refused here too, and reported as an early end of the text.
    if (!root || parseError != json_tokener_success) {
        error =
            path + ": not valid JSON (" +
            json_tokener_error_desc(parseError == json_tokener_success ? json_tokener_error_parse_eof : parseError) +
            " near byte " + std::to_string(json_tokener_get_parse_end(tokener)) + ")";
        // Released only after the message is made, because the position near the error is asked
        // from the tokener.
        json_tokener_free(tokener);
        if (root) json_object_put(root);
        return false;
    }
    // Only white space may follow the description.
    const std::size_t end = json_tokener_get_parse_end(tokener);
    json_tokener_free(tokener);
    // The parser stops after the first complete value and does not complain about the rest. For
    // the text {} x the search finds the x and reports byte 3.
    const std::size_t garbage = jsonText.find_first_not_of(" \t\r\n", end);
    if (garbage != std::string::npos) {
        error = path + ": description: text after the end of the JSON near byte " + std::to_string(garbage);
        json_object_put(root);
        return false;
    }

    const Reader r(path, baseDir);
    try {
        // Lists every key the walk below asks for, so a new section has to be entered here as well
        // as read there.
        r.Keys(root, "description",
               {"header",          "options",        "languages",        "code_manifest", "code_units",
                "scripts",         "global_scripts", "game_end_scripts", "features",      "texture_pages",
                "texture_entries", "texture_groups", "embedded_images",  "tilesets",      "fonts",
                "sprites",         "shaders",        "extensions",       "objects",       "rooms",
                "paths",           "timelines",      "particles",        "tags",          "sequences",
                "curves",          "ui_layers",      "sounds",           "audio_groups"});
        // The one section that must exist. It is read first because the rooms are given its last
        // instance id and the room order is checked at the end.
        json_object* header = Reader::Get(root, "header");
        if (!header) r.Fail("description", "has no \"header\"");
        ReadHeader(r, header, out.header);
        if (json_object* v = Reader::Get(root, "options")) {
            // The has flags tell an empty section from an absent one: Project_Build writes a chunk
            // for the first and none for the second.
            out.hasOptions = true;
            ReadOptions(r, v, out.options);
        }
        if (json_object* v = Reader::Get(root, "languages")) {
            out.hasLanguages = true;
            ReadLanguages(r, v, out.languages);
        }
        // Filled from the manifest and the code units, then used by the scripts, code lists,
        // objects, timelines, UI layers and rooms to find their code. Those sections must
        // therefore come after both.
        Rows rows;
        json_object* manifest = Reader::Get(root, "code_manifest");
        // A manifest path given by the caller is enough on its own; manifest is then null when it
        // is passed on.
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
        // Pages come before entries, and entries before the sections that use them, because each
        // reader is given the current size of those tables. Read too early, a tileset would be
        // held against a count of zero.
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
            // Font pages and entries are kept in lists of their own, so the indices the
            // description uses for its pages and entries do not move. Project_Build joins the
            // lists.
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
            // Objects must be complete before the UI layers and rooms, whose readers are given
            // this table.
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
        // Read before the sounds, which are given the number of groups. There is no has flag: a
        // list with at least one group is enough for the sound chunks to be written.
        if (json_object* v = Reader::Get(root, "audio_groups")) ReadAudioGroups(r, v, out.audioGroups);
        if (json_object* v = Reader::Get(root, "sounds")) {
            out.hasSounds = true;
            // Sounds need a group to belong to, so a description that names none gets one default
            // group, and the count passed on is 1 instead of 0.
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
            // The cast turns a negative room into a huge number, so one comparison catches both
            // ends. With three rooms, 2 passes while 3 and -1 fail. The check waits until here
            // because the header is read long before the rooms.
            if (std::size_t(room) >= out.rooms.size())
                r.Fail("header.room_order[" + std::to_string(i) + "]",
                       "room " + std::to_string(room) + " is not in \"rooms\" (" + std::to_string(out.rooms.size()) +
                           " rooms)");
        }
    } catch (const ProjectError& e) {
        error = e.what();
        // The tree has to be released on this path as well as on success; the values needed have
        // been copied into out by then.
        json_object_put(root);
        return false;
    }
    json_object_put(root);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Project_Load, Project_Build

bool Project_Load(const std::string& path, Project& out, std::string& error, const std::string& manifestPath) {
    // With an error code the test does not throw. A path that does not exist gives false and is
    // reported by the open below.
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        error = path + ": description: is a folder";
        return false;
    }
    // Binary mode keeps the bytes as they are, so the byte positions in parse errors match the
    // file on disk.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot read the description";
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Relative file names start from the description's folder: maps/game.json gives maps, and a
    // bare game.json gives the current folder.
    const std::size_t slash = path.rfind('/');
    return Project_Parse(text, path, slash == std::string::npos ? std::string(".") : path.substr(0, slash), out, error,
                         manifestPath);
}

// Works from the same sounds and groups that Project_Build hands to WriteSounds, so both must be
// called on the same project for the files to match.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> Project_AudioGroupFiles(const Project& p) {
    return AudioGroupFiles(p.sounds, p.audioGroups);
}

// Writes a chunk for each section the project has and returns the finished bytes. The project
// itself is not changed: where font indices shift or shaders are added, local copies are used, so
// it can be built again. Exceptions from the chunk writers pass through to the caller.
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
    // Font entries are appended, never inserted, so entry indices used by sprites, tilesets and
    // embedded images stay valid.
    std::vector<TexturePageEntryDesc> pageEntries = p.textureEntries;
    for (std::size_t i = 0; i < p.fontPageEntries.size(); ++i) {
        pageEntries.push_back(p.fontPageEntries[i]);
        // Field 10 is the page index. It relies on pages still holding only the project's own, and
        // on font entry i lying on font page i: with three project pages the second font entry
        // gets page 4. Adding the font pages before this loop would make the numbers too high.
        pageEntries.back().fields[10] = std::int16_t(pages.size() + i);
    }
    pages.insert(pages.end(), p.fontPages.begin(), p.fontPages.end());
    // Gives the places of the entries that fonts, embedded images and tilesets bind to, so it must
    // come before those chunks.
    if (!pages.empty() || !pageEntries.empty()) entries = WriteTexturePageEntries(writer, pageEntries);
    if (p.hasTextureGroups) WriteTextureGroups(writer, p.textureGroups);
    if (!pages.empty()) WriteTexturePages(writer, pages);
    if (p.hasSprites) WriteSprites(writer, p.sprites);
    std::vector<ShaderDesc> shaders = p.shaders;
    if (p.hasFonts) {
        // A font's entry counts from the start of the font entries, but the written table begins
        // with the project's. With five project entries, font entry 0 becomes 5; a negative value
        // means none and stays.
        std::vector<FontDesc> fonts = p.fonts;
        for (FontDesc& font : fonts)
            if (font.pageEntry >= 0) font.pageEntry += std::int32_t(p.textureEntries.size());
        WriteFonts(writer, fonts, p.header.version, entries);
        // Distance-field glyphs need the shaders that draw them.
        if (std::any_of(fonts.begin(), fonts.end(), [](const FontDesc& f) { return f.spread > 0; }))
            for (ShaderDesc& shader : Font_DistanceFieldShaders()) shaders.push_back(std::move(shader));
    }
    // Added shaders come after the project's, whose indices therefore hold. The chunk is also
    // written when a project lists no shaders but has a distance-field font.
    if (p.hasShaders || !shaders.empty()) WriteShaders(writer, shaders);
    if (p.hasEmbeddedImages) WriteEmbeddedImages(writer, p.embeddedImages, entries);
    if (p.hasTilesets) WriteTilesets(writer, p.tilesets, &entries);
    if (p.hasFeatures) WriteFeatures(writer, p.features);
    if (p.hasTags) WriteTags(writer, p.tagNames, p.assetTags);
    // Code has no has flag; either rows or units are reason enough to write it.
    if (!p.codeRows.empty() || !p.codeUnits.empty()) WriteCodeEntries(writer, p.codeRows, p.codeUnits);
    if (p.hasExtensions) WriteExtensions(writer, p.extensions);
    if (p.hasPaths) WritePaths(writer, p.paths);
    if (p.hasTimeLines) WriteTimeLines(writer, p.timelines);
    if (p.hasParticles) WriteParticles(writer, p.particleEmitters, p.particleSystems);
    if (p.hasCurves) WriteAnimCurves(writer, p.curves);
    if (p.hasSequences) WriteSequences(writer, p.sequences);
    // Groups without a sounds section are still written, with an empty sound list.
    if (p.hasSounds || !p.audioGroups.empty()) WriteSounds(writer, p.sounds, p.audioGroups);
    if (p.hasUILayers) WriteUILayers(writer, p.uiLayers);
    if (p.hasRooms) WriteRooms(writer, p.rooms);
    return writer.Finish();
}

} // namespace qfbuild
