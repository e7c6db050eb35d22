// The project description: a JSON file of our own design that names what goes into data.win.
//
// {
//   "header": { "project_name": "...", "display_name": "...", "config": "Default", "game_id": 1,
//               "width": 1280, "height": 720, "flags": ["show_cursor", "resizable"],
//               "speed": 60, "debugger_off": true, "last_instance_id": 100000,
//               "last_tile_id": 10000000, "feature_mask": 0, "room_order": [0] },
//   "options": { "bits": ["array_copy_on_write", 21], "window_colour": 16777215,
//                "constants": [["@@DrawColour", "0xFFFFFF"]] },
//   "languages": { "entries": ["hello"],
//                  "languages": [{ "name": "English", "region": "GB", "texts": ["Hello"] }] },
//   "code_manifest": "rows.txt",   // one compiled function table row name per line: row n = line n
//   "code_units": [{ "name": "bc_add", "locals": 1, "arguments": 2,   // byte code (builder/ByteCode.h),
//                    "code": ["push.v arg 0", "push.v arg 1", "add.v.v", "ret.v"] }],  // rows after the manifest's
//   "scripts": ["qfl_Script_sc_a", { "name": "qfl_Script_sc_b", "constructor": true }, null],
//   "global_scripts": ["qfl_GlobalScript_file"],
//   "game_end_scripts": [],
//   "features": ["..."],
//   "tags": [{ "kind": 1, "index": 0, "tags": ["enemy", "boss"] }],   // asset kind numbers
//   "texture_pages": [{ "name": "page0", "image": "page0.png",   // PNG, JPEG, GIF, DDS, compact or RAW
//                       "store": "as_is",       // or "png", "compact", "compact_packed": re-encoded
//                       "external": false,      // true: no blob, the page is read from its own file
//                       "group_index": 0, "may_downscale": false, "mips": 0 }],
//   "texture_entries": [{ "page": 0, "x": 0, "y": 0, "width": 16, "height": 16,   // TPAG, by index
//                         "x_offset": 0, "y_offset": 0, "drawn_width": 16, "drawn_height": 16,
//                         "frame_width": 16, "frame_height": 16 }],
//   "texture_groups": [{ "name": "Default", "kind": "default",   // or "dynamic"
//                        "folder": "", "extension": ".png", "pages": [0], "sprites": [], "fonts": [],
//                        "tilesets": [] }],
//   "embedded_images": [{ "name": "fallbacktexture", "entry": 0 }],   // entry: a texture_entries index
//   "tilesets": [{ "name": "ts_a", "page": 0, "x": 0, "y": 0, "width": 64, "height": 32,  // or "entry": 0
//                  "tile_width": 16, "tile_height": 16, "columns": 4, "tile_count": 8,
//                  "frame_count": 2, "frame_length_us": 125000, "sprite": -1,
//                  "tiles": [0, 0, 1, 2, ...] }],   // tile_count x frame_count ids; absent: none
//   "fonts": [{ "name": "fnt_body", "file": "DejaVuSans.ttf", "size": 12, "bold": false, "italic": false,
//               "first": 32, "last": 127, "antialias": true, "sdf_spread": 0, "scale_x": 1, "scale_y": 1,
//               "ascender_offset": 0 }],   // glyphs rasterised with FreeType onto a page of their own
//   "sprites": [{ "name": "spr_info", "width": 20, "height": 20, "origin_x": 0, "origin_y": 0,
//                 "frames": [0],            // texture_entries indices, one per frame
//                 "bbox": [0, 0, 19, 19],   // absent: the whole sprite
//                 "mask": "box" },          // or "none" (absent): no collision mask
//               null],                      // an empty sprite slot
//   "fonts" may also give "solid": [advance, line height, ink height] in place of "file": boxes of
//               fixed metrics (tests), the space without ink.
//   "shaders": [{ "name": "sh_tint", "vertex": "tint.vsh", "pixel": "tint.fsh",   // GLSL 330 files
//                 "attributes": ["in_POSITION0"], "samplers": ["qf_BaseTexture"], "inputs": ["POSITION"] }],
//   "extensions": [{ "name": "shellnudge_ext", "version": "1.0.0", "label": "", "extra": "",
//                    "files": [{ "file": "shellnudge_ext.dll", "kind": 1, "init": "", "final": "",
//                                "functions": [{ "name": "shellnudge_raw", "external": "shellnudge_raw",
//                                                "id": 1, "kind": 11, "returns": "number",
//                                                "args": ["string", "string", "string", "number"] }] }],
//                    "options": [{ "name": "opt", "type": "string", "value": "text" }] }],
//   "rooms": [{ "name": "rm_main", "width": 1280, "height": 720, "speed": 60, "persistent": false,
//               "creation_code": "qfl_Room_rm_main_Create",
//               "instances": [{ "x": 0, "y": 0, "object": 0, "id": 100001 }],  // id: next one if absent
//               "creation_order": [100001],
//               "layers": [{ "name": "la_10", "id": 1, "type": "instances", "depth": -100,
//                            "instances": [100001] },
//                          { "name": "la_tiles", "type": "tilemap", "tileset": 0, "width": 2,
//                            "height": 1, "tiles": [1, 268435458] }] }],
//   "objects": [{ "name": "ob_a", "parent": "ob_base", "persistent": true, "depth": 0,
//                 "events": [{ "type": "step", "subtype": 0, "code": "qfl_Object_ob_a_Step_0" },
//                            { "type": "alarm", "subtype": 11 }] },   // no "code": a handler without code
//               null]                                                 // an empty object slot
//   "particles": { "emitters": [{ "name": "em_a", "mode": 1, "number": 10, "x": 0, "y": 0,
//                                 "width": 20, "height": 10, "shape": 0, "distribution": 0,
//                                 "delay": [0, 0, 1], "interval": [0, 0, 1],   // min, max, unit
//                                 "type": { "shape": 1, "life": [10, 20], "colours": [4294967295, ...],
//                                           "size": [1, 1, 1, 1, 0, 0, 0, 0], "speed": [0, 0, 0, 0],
//                                           "gravity": [0, 270], "direction": [0, 0, 0, 0],
//                                           "orientation": [0, 0, 0, 0], "additive": false } }],
//                  "systems": [{ "name": "ps_a", "origin": [0, 0], "oldtonew": true,
//                                "global_space": false, "emitters": [0] }] },
//   "curves": [{ "name": "ac_fade", "channels": [{ "name": "a", "type": 0, "points": [[0, 0], [1, 1]] }] }],
//   "sequences": [{ "name": "sq_intro", "loop": "loop", "speed": 60, "speed_type": "per_second",
//                   "length": 60, "origin": [0, 0], "events": { "step": "qfl_Script_step" },
//                   "messages": [{ "frame": 10, "messages": ["go"] }],
//                   "moments": [{ "frame": 20, "function": "qfl_Script_moment" }],
//                   "tracks": [{ "kind": "GraphicTrack", "name": "hero", "keys": [{ "frame": 0, "length": 60, "asset":
//                   0 }],
//                                "tracks": [{ "kind": "RealTrack", "name": "position", "parameter": "position",
//                                             "keys": [{ "frame": 0, "length": 60, "values": [10, 20] }] },
//                                           { "kind": "ColourTrack", "name": "image_blend",
//                                             "parameter": "blend_multiply",
//                                             "keys": [{ "frame": 0, "colour": 4278190335 }] }] }] }]
// }
//
// Assets layers ("type": "assets") list sequence elements: "sequences": [{ "sequence": 0, "x": 10,
// "y": 20, "xscale": 1, "yscale": 1, "angle": 0, "speed": 1, "head": 0 }], sprite elements:
// "sprites": [{ "sprite": 0, "x": 0, "y": 0, "frame": 0, ... }] and text items: "texts": [{ "font": 0,
// "text": "Hi", "x": 0, "y": 0, "alignment": 0, "frame_width": -1, "wrap": false, ... }].
//
// UI layers: "ui_layers": [{ "name": "hud", "draw_space": "gui" (or "view"), "visible": true,
//   "flex": { "direction": "row", "justify": "center", "align_items": "start", "align_content":
//             "start", "wrap": "nowrap", "row_gap": 0, "column_gap": 0, "padding": [l, r, t, b],
//             "layout_direction": "ltr" },
//   "children": [{ "type": "panel", "name": "bar", "width": 40, "height": "50%", "min_width": null,
//                  "margin": [0, 0, "auto", 0], "position": [...], "position_type": "absolute",
//                  "align_self": "center", "grow": 1, "shrink": 0, "clip": false, "flex": {...},
//                  "children": [...] },
//                { "type": "sprite", "sprite": 0, "anchor": 4, "stretch_width": true, ... },
//                { "type": "instance", "object": "ob_a", "id": 100009, "creation_code": "...", ... },
//                { "type": "sequence", "sequence": 0, ... }, { "type": "text", "font": 0, "text": "" }] }]
// Lengths are points (a number), percent ("50%"), "auto" or null (none).
//
// Extension function ids are 1 or more and unique over all packages; a function without "id"
// gets the next free one.
//
// Objects are numbered by position; a parent (and a collision event's subtype) may name an object
// or give its index. Event types are numbers 0-14 or the names create, destroy, alarm, step,
// collision, keyboard, mouse, other, draw, keypress, keyrelease, cleanup, gesture, precreate.
//
// Paths are relative to the description's folder. Code references name rows of the manifest;
// their indices come from it and are never invented here.
#pragma once

#include "builder/Chunks.h"
#include "builder/Images.h"
#include "builder/Rooms.h"
#include "builder/Tilesets.h"
#include "builder/Objects.h"
#include "builder/Paths.h"
#include "builder/Particles.h"
#include "builder/Sequences.h"
#include "builder/Sounds.h"
#include "builder/UILayers.h"

#include <string>
#include <vector>

namespace qfbuild {

struct Project {
    HeaderDesc header;
    bool hasOptions = false;
    OptionsDesc options;
    bool hasLanguages = false;
    LanguageDesc languages;
    std::vector<std::string> codeRows; // from the manifest
    std::vector<ByteCodeUnitDesc> codeUnits; // byte code, numbered after the rows
    std::vector<ScriptDesc> scripts;
    bool hasScripts = false;
    std::vector<std::uint32_t> globalScripts;
    bool hasGlobalScripts = false;
    std::vector<std::uint32_t> gameEndScripts;
    bool hasGameEndScripts = false;
    std::vector<std::string> features;
    bool hasFeatures = false;
    std::vector<std::string> tagNames; // every tag once
    std::vector<AssetTagsDesc> assetTags;
    bool hasTags = false;
    std::vector<TexturePageDesc> texturePages;
    std::vector<TilesetDesc> tilesets;
    bool hasTilesets = false;
    std::vector<TexturePageEntryDesc> textureEntries;
    bool hasTextureGroups = false;
    std::vector<TextureGroupDesc> textureGroups;
    bool hasEmbeddedImages = false;
    std::vector<EmbeddedImageDesc> embeddedImages;
    // Fonts, each with the page its glyphs were rasterised onto and that page's entry.
    bool hasFonts = false;
    std::vector<FontDesc> fonts;
    std::vector<TexturePageDesc> fontPages;
    std::vector<TexturePageEntryDesc> fontPageEntries;
    bool hasSprites = false;
    std::vector<SpriteDesc> sprites;
    bool hasShaders = false;
    std::vector<ShaderDesc> shaders;
    bool hasExtensions = false;
    std::vector<std::optional<ExtensionPackageDesc>> extensions;
    bool hasRooms = false;
    std::vector<RoomDesc> rooms;
    std::vector<ObjectDesc> objects;
    bool hasObjects = false;
    std::vector<PathDesc> paths;
    std::vector<ParticleEmitterDesc> particleEmitters;
    std::vector<ParticleSystemDesc> particleSystems;
    bool hasParticles = false;
    std::vector<CurveDesc> curves;
    bool hasCurves = false;
    std::vector<SequenceDesc> sequences;
    bool hasSequences = false;
    std::vector<UILayerDesc> uiLayers;
    bool hasUILayers = false;
    bool hasPaths = false;
    std::vector<TimeLineDesc> timelines;
    bool hasTimeLines = false;
    std::vector<SoundDesc> sounds;
    bool hasSounds = false;
    std::vector<AudioGroupDesc> audioGroups;
};

// Reads a description; on bad input answers false with a message that names the file and the entry.
// manifestPath, when given, is the code manifest to use in place of the description's own
// "code_manifest" (the build passes the one it generates from the compiled function table).
bool Project_Load(const std::string& path, Project& out, std::string& error, const std::string& manifestPath = "");
bool Project_Parse(const std::string& jsonText, const std::string& path, const std::string& baseDir, Project& out,
                   std::string& error, const std::string& manifestPath = "");
// The data file of a description.
std::vector<std::uint8_t> Project_Build(const Project& project);
// The audio-group files to write beside the data file: name and bytes.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> Project_AudioGroupFiles(const Project& project);

} // namespace qfbuild
