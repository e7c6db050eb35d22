// Small data files written by the builder, one per group of chunk readers, for the fuzz seeds
// and for the tests that damage them on purpose. Programs that include this link the builder.
#pragma once

#include "builder/Chunks.h"
#include "builder/Images.h"
#include "builder/DataFileWriter.h"
#include "builder/Objects.h"
#include "builder/Project.h"
#include "builder/Rooms.h"

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

// Objects: a parent with a step and a collision handler, two heirs, an empty slot.
inline qfbuild::Project SmallObjectsProject() {
    qfbuild::Project p;
    p.header.projectName = "small_objects";
    p.hasObjects = true;
    qfbuild::ObjectDesc base;
    base.name = "ob_base";
    base.events = {{3, 0, -1, false}, {4, 1, -1, false}, {0, 0, -1, true}};
    base.points = {{0, 0}, {16, 0}, {16, 16}};
    qfbuild::ObjectDesc heir;
    heir.name = "ob_heir";
    heir.parent = 0;
    heir.events = {{8, 0, -1, false}};
    qfbuild::ObjectDesc grandchild;
    grandchild.name = "ob_grandchild";
    grandchild.parent = 1;
    qfbuild::ObjectDesc empty;
    empty.present = false;
    p.objects = {base, heir, grandchild, empty};
    return p;
}

// Rooms: views, placed instances with a creation order, and one layer of every type (a
// background, instances, assets with tiles, sprites, a sequence, a particle system and a text,
// a tilemap, an effect with parameters).
inline qfbuild::Project SmallRoomsProject() {
    qfbuild::Project p = SmallObjectsProject();
    p.header.projectName = "small_rooms";
    p.header.roomOrder = {0};
    p.hasRooms = true;
    qfbuild::RoomDesc room;
    room.name = "rm_small";
    room.caption = "Small";
    room.viewsEnabled = true;
    room.views.resize(2);
    room.views[0].visible = true;
    for (int k = 0; k < 3; ++k) {
        qfbuild::RoomInstanceDesc i;
        i.x = 10 * k;
        i.y = 20 * k;
        i.object = k;
        i.id = 100001 + k;
        room.instances.push_back(i);
    }
    room.creationOrder = {100003, 100001, 100002};
    qfbuild::LayerDesc background;
    background.name = "la_background";
    background.type = LayerRecord::kTypeBackground;
    background.depth = 100;
    qfbuild::LayerDesc instances;
    instances.name = "la_instances";
    instances.depth = 0;
    instances.instances = {100001, 100002, 100003};
    qfbuild::LayerDesc assets;
    assets.name = "la_assets";
    assets.type = LayerRecord::kTypeAssets;
    assets.depth = -10;
    assets.tiles.resize(2);
    assets.tiles[1].x = 32;
    assets.sprites.resize(2);
    assets.sprites[0].name = "sp_a";
    assets.sprites[1].name = "sp_b";
    assets.sequences.resize(1);
    assets.sequences[0].name = "sq_a";
    assets.sequences[0].sprite = 0;
    assets.particleSystems.resize(1);
    assets.particleSystems[0].name = "ps_a";
    assets.texts.resize(1);
    assets.texts[0].name = "tx_a";
    assets.texts[0].text = "Small text";
    assets.texts[0].wrap = true;
    qfbuild::LayerDesc tilemap;
    tilemap.name = "la_tilemap";
    tilemap.type = LayerRecord::kTypeTilemap;
    tilemap.tileset = 0;
    tilemap.tilemapWidth = 4;
    tilemap.tilemapHeight = 3;
    tilemap.tileWords = {1, 1, 1, 1, 2, 3, 4, 5, 6, 6, 6, 7};
    qfbuild::LayerDesc effect;
    effect.name = "la_effect";
    effect.type = LayerRecord::kTypeEffect;
    effect.effectType = "_filter_tintfilter";
    effect.effectParams = {{LayerRecord::EffectParam::kColour, "g_TintCol", "#FF0000FF"},
                           {LayerRecord::EffectParam::kNumber, "g_Amount", "0.5"},
                           {LayerRecord::EffectParam::kNumber, "g_Amount", "0.25"},
                           {LayerRecord::EffectParam::kText, "g_Name", "text"}};
    background.id = 1, instances.id = 2, assets.id = 3, tilemap.id = 4, effect.id = 5;
    room.layers = {background, instances, assets, tilemap, effect};
    qfbuild::RoomDesc empty;
    empty.present = false;
    p.rooms = {room, empty};
    return p;
}

// Extensions: one package with a file of two functions and an option, and an empty slot.
inline qfbuild::Project SmallExtensionsProject() {
    qfbuild::Project p;
    p.header.projectName = "small_extensions";
    p.hasExtensions = true;
    qfbuild::ExtensionPackageDesc package;
    package.name = "small_ext";
    package.version = "1.0.0";
    qfbuild::ExtensionFileDesc file;
    file.fileName = "small_ext.dll";
    file.kind = 5; // never called
    file.functions = {{"small_a", "small_a", 1, 11, 2, {1, 2}}, {"small_b", "small_b", 2, 11, 1, {}}};
    package.files = {file};
    package.options = {{"opt", "text", 2}};
    p.extensions = {package, std::nullopt};
    return p;
}

// Texture pages and their entries: two pages (a "RAW " image blob and one loaded on demand) and
// three entries, the last naming page 1; a default and a dynamic texture group over them, and two
// embedded images on the entries.
inline std::vector<std::uint8_t> SmallTexturePagesFile() {
    qfbuild::DataFileWriter writer;
    qfbuild::HeaderDesc header;
    header.projectName = "small_pages";
    qfbuild::WriteHeader(writer, header);
    std::vector<qfbuild::TexturePageEntryDesc> entries(3);
    for (int k = 0; k < 3; ++k)
        for (int f = 0; f < 10; ++f) entries[k].fields[f] = std::int16_t(4 * k + f);
    entries[2].fields[10] = 1;
    const qfbuild::PageEntryPlaces places = qfbuild::WriteTexturePageEntries(writer, entries);
    qfbuild::WriteTextureGroups(
        writer, {{"Default", "", ".png", 0, {0}, {0, 1}, {}, {}}, {"dynamic", "tex", ".png", 1, {1}, {}, {2}, {3}}});
    qfbuild::TexturePageDesc raw;
    raw.width = raw.height = 2;
    raw.blob = {'R', 'A', 'W', ' ', 2, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0};
    raw.blob.resize(raw.blob.size() + 16, 0xFF);
    qfbuild::TexturePageDesc onDemand;
    onDemand.width = onDemand.height = 64;
    qfbuild::WriteTexturePages(writer, {raw, onDemand});
    qfbuild::WriteEmbeddedImages(writer, {{"fallbacktexture", 0}, {"pt_shape_disk", 2}}, places);
    return writer.Finish();
}

// Sprites on one 32 x 32 "RAW " page (quadrants red, green / blue, white, the right column of the
// green quadrant transparent): page entries 0 red, 1 green (16 x 16) and 2 the lower half
// (32 x 16). Slots: 0 an extended two-frame sprite with one mask per frame, 1 empty, 2 the old
// layout (32 x 16, origin 16, 8, one mask), 3 the old layout with its count after a zero (three
// frames, one shared mask), 4 nine-slice borders of 4 on the lower half, 5 header version 1.
inline std::vector<std::uint32_t> SmallSpritesPagePixels() {
    std::vector<std::uint32_t> px(32 * 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            std::uint32_t c = y < 16 ? (x < 16 ? 0xFF0000FFu : 0xFF00FF00u) : (x < 16 ? 0xFFFF0000u : 0xFFFFFFFFu);
            if (y < 16 && x == 31) c = 0;
            px[std::size_t(y) * 32 + x] = c;
        }
    return px;
}
inline std::vector<std::uint8_t> SmallSpritesFile() {
    qfbuild::DataFileWriter writer;
    qfbuild::HeaderDesc header;
    header.projectName = "small_sprites";
    qfbuild::WriteHeader(writer, header);
    std::vector<qfbuild::TexturePageEntryDesc> entries(3);
    const std::int16_t e[3][11] = {{0, 0, 16, 16, 0, 0, 16, 16, 16, 16, 0},
                                   {16, 0, 16, 16, 0, 0, 16, 16, 16, 16, 0},
                                   {0, 16, 32, 16, 0, 0, 32, 16, 32, 16, 0}};
    for (int k = 0; k < 3; ++k)
        for (int f = 0; f < 11; ++f) entries[k].fields[f] = e[k][f];
    qfbuild::WriteTexturePageEntries(writer, entries);
    qfbuild::TexturePageDesc page;
    page.width = page.height = 32;
    page.blob = qfbuild::RawPageBlob(32, 32, SmallSpritesPagePixels());
    qfbuild::WriteTexturePages(writer, {page});
    std::vector<qfbuild::SpriteDesc> sprites(6);
    qfbuild::SpriteDesc& quad = sprites[0];
    quad.name = "spr_quad";
    quad.width = quad.height = 16;
    quad.bboxRight = quad.bboxBottom = 15;
    quad.originX = quad.originY = 8;
    quad.frames = {0, 1};
    quad.masks = {std::vector<std::uint8_t>(32, 0xFF), std::vector<std::uint8_t>(32, 0xF0)};
    qfbuild::SpriteDesc& old = sprites[2];
    old.name = "spr_old";
    old.oldLayout = true;
    old.width = 32, old.height = 16;
    old.bboxRight = 31, old.bboxBottom = 15;
    old.originX = 16, old.originY = 8;
    old.frames = {2};
    old.masks = {std::vector<std::uint8_t>(64, 0x0F)};
    qfbuild::SpriteDesc& zero = sprites[3];
    zero.name = "spr_zero";
    zero.oldLayout = zero.oldCountAfterZero = true;
    zero.width = zero.height = 16;
    zero.bboxRight = zero.bboxBottom = 15;
    zero.frames = {0, 1, 0};
    zero.masks = {std::vector<std::uint8_t>(32, 0x80)};
    qfbuild::SpriteDesc& nine = sprites[4];
    nine.name = "spr_nine";
    nine.width = 32, nine.height = 16;
    nine.bboxRight = 31, nine.bboxBottom = 15;
    nine.frames = {2};
    nine.nineSlice = qfbuild::NineSliceDesc{4, 4, 4, 4, true, {0, 0, 0, 0, 0}};
    qfbuild::SpriteDesc& v1 = sprites[5];
    v1.name = "spr_v1";
    v1.version = 1;
    v1.playbackSpeed = 4;
    v1.playbackSpeedType = 1;
    v1.width = v1.height = 16;
    v1.bboxRight = v1.bboxBottom = 15;
    v1.frames = {1};
    qfbuild::WriteSprites(writer, sprites);
    return writer.Finish();
}

// A sprite whose frames its own sequence times: a sprite-frames track over two frames, message
// keys, a moment, a linked parameter track and an owned curve, behind the sprite's sequence offset.
inline std::vector<std::uint8_t> SmallSpriteSequencesFile() {
    qfbuild::DataFileWriter writer;
    qfbuild::HeaderDesc header;
    header.projectName = "small_sprite_sequences";
    qfbuild::WriteHeader(writer, header);
    std::vector<qfbuild::TexturePageEntryDesc> entries(2);
    const std::int16_t e[2][11] = {{0, 0, 16, 16, 0, 0, 16, 16, 16, 16, 0}, {16, 0, 16, 16, 0, 0, 16, 16, 16, 16, 0}};
    for (int k = 0; k < 2; ++k)
        for (int f = 0; f < 11; ++f) entries[k].fields[f] = e[k][f];
    qfbuild::WriteTexturePageEntries(writer, entries);
    qfbuild::TexturePageDesc page;
    page.width = page.height = 32;
    page.blob = qfbuild::RawPageBlob(32, 32, SmallSpritesPagePixels());
    qfbuild::WriteTexturePages(writer, {page});
    qfbuild::SequenceDesc seq;
    seq.name = "spr_walk";
    seq.loopMode = 2;
    seq.speed = 2;
    seq.speedType = 1;
    seq.length = 8;
    seq.xorigin = 8, seq.yorigin = 4;
    auto key = [](float frame, float length, std::int32_t asset) {
        qfbuild::SequenceKeyDesc k;
        k.frame = frame, k.length = length;
        qfbuild::SequenceChannelDesc c;
        c.asset = asset;
        k.channels = {c};
        return k;
    };
    qfbuild::SequenceTrackDesc frames;
    frames.kind = "SpriteFramesTrack";
    frames.name = "frames";
    frames.keys = {key(0, 4, 0), key(4, 4, 1)};
    qfbuild::SequenceTrackDesc speed;
    speed.kind = "RealTrack";
    speed.name = "image_speed";
    speed.parameterKind = 17;
    qfbuild::SequenceKeyDesc value = key(0, 8, 0);
    value.channels[0].value = 0.5f;
    speed.keys = {value};
    frames.tracks = {speed};
    qfbuild::SequenceTrackDesc linked = frames;
    linked.name = "linked";
    linked.link = 0;
    linked.tracks.clear();
    seq.tracks = {frames, linked};
    qfbuild::SequenceChannelDesc message;
    message.messages = {"step", "half"};
    qfbuild::SequenceKeyDesc at2;
    at2.frame = 2;
    at2.channels = {message};
    qfbuild::SequenceChannelDesc moment;
    moment.function = "no_such_function";
    qfbuild::SequenceKeyDesc at6;
    at6.frame = 6;
    at6.channels = {moment};
    seq.messages = {at2};
    seq.moments = {at6};
    std::vector<qfbuild::SpriteDesc> sprites(2);
    qfbuild::SpriteDesc& walk = sprites[0];
    walk.name = "spr_walk";
    walk.width = walk.height = 16;
    walk.bboxRight = walk.bboxBottom = 15;
    walk.frames = {0, 1};
    walk.sequence = seq;
    walk.nineSlice = qfbuild::NineSliceDesc{2, 2, 2, 2, false, {0, 0, 0, 0, 0}};
    qfbuild::SpriteDesc& two = sprites[1];
    two.name = "spr_v2";
    two.version = 2;
    two.width = two.height = 16;
    two.bboxRight = two.bboxBottom = 15;
    two.frames = {1};
    two.sequence = seq;
    qfbuild::WriteSprites(writer, sprites);
    return writer.Finish();
}

// The game's tables: options with constants, two languages, scripts with an empty slot, a global
// initialiser and a game-end script, features and the code entries of the rows they name.
inline qfbuild::Project SmallTablesProject() {
    qfbuild::Project p;
    p.header.projectName = "small_tables";
    p.header.displayName = std::string("Small Tables");
    p.hasOptions = true;
    p.options.bits = (1u << 4) | (1u << 29);
    p.options.constants = {{"@@VersionMajor", "2"}, {"@@DrawColour", "0xFFFFFF"}};
    p.hasLanguages = true;
    p.languages.entries = {"hello", "bye"};
    p.languages.languages = {{"English", "GB", {"Hello", "Bye"}}, {"Deutsch", "DE", {"Hallo", "Tschuess"}}};
    p.codeRows = {"qfl_Script_sc_a", "qfl_GlobalScript_init", "qfl_Script_sc_end"};
    p.hasScripts = true;
    p.scripts = {{"qfl_Script_sc_a", 0, false}, {"", 0, false}, {"qfl_Script_sc_end", 2, true}};
    p.hasGlobalScripts = true;
    p.globalScripts = {1};
    p.hasGameEndScripts = true;
    p.gameEndScripts = {2};
    p.hasFeatures = true;
    p.features = {"feature one", "feature two"};
    return p;
}

// Every small file by name: the fuzz seeds and the bases of the damaged-file tests.
struct SmallFile {
    std::string name;
    std::vector<std::uint8_t> bytes;
};
inline std::vector<SmallFile> SmallDataFiles() {
    return {{"objects", qfbuild::Project_Build(SmallObjectsProject())},
            {"rooms", qfbuild::Project_Build(SmallRoomsProject())},
            {"extensions", qfbuild::Project_Build(SmallExtensionsProject())},
            {"tables", qfbuild::Project_Build(SmallTablesProject())},
            {"texture-pages", SmallTexturePagesFile()},
            {"sprites", SmallSpritesFile()},
            {"sprite-sequences", SmallSpriteSequencesFile()}};
}

} // namespace test_support
