/*
 * Turns room descriptions into the ROOM chunk. Rooms are reached through a list of slots, and a
 * room entry starts with a fixed head whose list fields are reserved first and bound later, once
 * the position of their data is known. The room loop hands each layer to a writer that appends a
 * fixed head, then effect parameters, then data chosen by the layer type. Everything is appended
 * to one chunk, so the order of calls is the layout, and a position has to be taken from the
 * chunk's size before the data it marks is written.
 */
#include "builder/Rooms.h"

#include <stdexcept>

namespace qfbuild {

// Each packet is a header byte followed by words. A header with the top bit set repeats one word,
// its low seven bits holding the run length less one; a header from 1 to 127 counts the literal
// words after it. For example 5, 5, 5, 7, 9, 9 packs to 0x82 with 5, 0x01 with 7 and 0x81 with 9,
// fifteen bytes in all. Empty input gives empty output.
std::vector<std::uint8_t> PackTileWords(const std::vector<std::uint32_t>& words) {
    std::vector<std::uint8_t> out;
    // Low byte first whatever the host's byte order: 0x01020304 goes out as 04 03 02 01.
    auto putWord = [&out](std::uint32_t w) {
        for (int b = 0; b < 4; ++b) out.push_back(std::uint8_t(w >> (8 * b)));
    };
    std::size_t i = 0;
    while (i < words.size()) {
        // The cap of 128 keeps run - 1 within seven bits, so 130 equal words become a run of 128
        // and a run of 2.
        std::size_t run = 1;
        while (i + run < words.size() && words[i + run] == words[i] && run < 128) ++run;
        if (run >= 2) {
            // A run of 2 gives 0x81 and a run of 128 gives 0xFF.
            out.push_back(std::uint8_t(0x80 | (run - 1)));
            putWord(words[i]);
            i += run;
            continue;
        }
        // A literal run up to the next pair of equal words.
        std::size_t n = 0;
        while (i + n < words.size() && n < 127 && !(i + n + 1 < words.size() && words[i + n] == words[i + n + 1])) ++n;
        if (n == 0) n = 1;
        // n is at most 127, so the top bit stays clear and the header cannot be mistaken for a
        // run.
        out.push_back(std::uint8_t(n));
        for (std::size_t k = 0; k < n; ++k) putWord(words[i + k]);
        i += n;
    }
    return out;
}

namespace {

namespace LR = LayerRecord;

// A record written field by field must come out at the size the reader steps over.
void CheckSize(const Chunk& c, std::size_t start, std::uint32_t size) {
    // The measure is everything appended since start, so callers take start just before a record's
    // first field and check before appending anything else.
    if (c.Size() - start != size) throw std::logic_error("layer record written at the wrong size");
}

// The sprite or sequence list of an assets layer, bound to its field.
void WritePlaced(Chunk& c, std::size_t field, const std::vector<LayerAssetSpriteDesc>& items) {
    // The position is read before List appends, so the field points at the start of the list. With
    // no items the field is still bound, to a list without records.
    c.Bind(field, c, c.Size());
    auto fields = c.List(items.size());
    for (std::size_t k = 0; k < items.size(); ++k) {
        const LayerAssetSpriteDesc& s = items[k];
        c.BindHere(fields[k]);
        // Taken after the field is bound and before the first value, so the slot and the size
        // check refer to the same start.
        const std::size_t at = c.Size();
        c.String(s.name);
        c.I32(s.sprite);
        c.I32(s.x);
        c.I32(s.y);
        c.F32(s.xscale);
        c.F32(s.yscale);
        c.U32(s.colour);
        c.F32(s.imageSpeed);
        c.I32(s.speedType);
        c.F32(s.imageIndex);
        c.F32(s.angle);
        CheckSize(c, at, LR::Placed::kSize);
    }
}

// A layer is one contiguous record: fixed head, effect parameters, then data by type. The parts
// vary in length, so a value added to one of them moves whatever follows.
void WriteLayer(Chunk& c, const LayerDesc& l) {
    const std::size_t head = c.Size();
    c.String(l.name);
    c.I32(l.id);
    c.I32(l.type);
    c.I32(l.depth);
    c.F32(l.xoffset);
    c.F32(l.yoffset);
    c.F32(l.hspeed);
    c.F32(l.vspeed);
    c.U32(l.visible ? 1 : 0);
    c.U32(l.effectEnabled ? 1 : 0);
    // Without an effect type the parameter count is written as 0, even if effectParams has
    // entries.
    if (l.effectType.empty()) {
        c.NoString();
        c.I32(0);
    } else {
        c.String(l.effectType);
        c.I32(std::int32_t(l.effectParams.size()));
    }
    CheckSize(c, head, LR::kHeadSize);
    for (const LayerEffectParamDesc& p : l.effectParams) {
        // Matches the zero count in the head: records written here would sit where the layer's own
        // data is expected.
        if (l.effectType.empty()) break;
        const std::size_t at = c.Size();
        c.U32(p.type);
        c.String(p.name);
        c.String(p.value);
        CheckSize(c, at, LR::EffectParam::kSize);
    }
    // Measured apart from the head because the number of effect parameters between them varies.
    const std::size_t data = c.Size();
    switch (l.type) {
        case LR::kTypeBackground:
            c.U32(l.bgVisible);
            c.U32(l.bgForeground);
            c.I32(l.bgSprite);
            c.U32(l.bgHTiled);
            c.U32(l.bgVTiled);
            c.U32(l.bgStretch);
            c.U32(l.bgColour);
            c.F32(l.bgImageIndex);
            c.F32(l.bgImageSpeed);
            c.I32(l.bgSpeedType);
            CheckSize(c, data, LR::Background::kSize);
            break;
        case LR::kTypeInstances:
            // The length depends on the count, so there is no fixed size to check: two instances
            // take 12 bytes, the count and two ids.
            c.I32(std::int32_t(l.instances.size()));
            for (std::int32_t id : l.instances) c.I32(id);
            break;
        case LR::kTypeAssets: {
            // The offset fields are reserved together before any list is written, since they are
            // addressed as lists plus 4 times the list's index; index 2 would be at lists + 8.
            // Each is bound just before its list is appended, so the lists may be written in any
            // order.
            const std::size_t lists = c.Size();
            for (std::uint32_t k = 0; k < LR::Assets::kListCount; ++k) c.Offset();
            c.Bind(lists + 4 * LR::Assets::kTiles, c, c.Size());
            auto tileFields = c.List(l.tiles.size());
            for (std::size_t k = 0; k < l.tiles.size(); ++k) {
                const LayerAssetTileDesc& t = l.tiles[k];
                c.BindHere(tileFields[k]);
                const std::size_t at = c.Size();
                c.I32(t.x);
                c.I32(t.y);
                c.I32(t.sprite);
                c.I32(t.sourceLeft);
                c.I32(t.sourceTop);
                c.I32(t.width);
                c.I32(t.height);
                // The gap's length comes from the difference of two record offsets, so it follows
                // the layout constants if they change, and the scales land after it.
                c.Zeros(LR::Tile::kXScale - LR::Tile::kUnread);
                c.F32(t.xscale);
                c.F32(t.yscale);
                c.U32(t.colour);
                CheckSize(c, at, LR::Tile::kSize);
            }
            // Sprites and sequences go through the same writer and differ only in the field they
            // are bound to.
            WritePlaced(c, lists + 4 * LR::Assets::kSprites, l.sprites);
            WritePlaced(c, lists + 4 * LR::Assets::kSequences, l.sequences);
            c.Bind(lists + 4 * LR::Assets::kParticleSystems, c, c.Size());
            auto systemFields = c.List(l.particleSystems.size());
            for (std::size_t k = 0; k < l.particleSystems.size(); ++k) {
                const LayerAssetParticleDesc& p = l.particleSystems[k];
                c.BindHere(systemFields[k]);
                const std::size_t at = c.Size();
                c.String(p.name);
                c.I32(p.instance);
                c.I32(p.asset);
                c.I32(p.x);
                c.I32(p.y);
                c.F32(p.xscale);
                c.F32(p.yscale);
                c.U32(p.colour);
                c.F32(p.angle);
                CheckSize(c, at, LR::ParticleSystem::kSize);
            }
            c.Bind(lists + 4 * LR::Assets::kTexts, c, c.Size());
            auto textFields = c.List(l.texts.size());
            for (std::size_t k = 0; k < l.texts.size(); ++k) {
                const LayerAssetTextDesc& t = l.texts[k];
                c.BindHere(textFields[k]);
                const std::size_t at = c.Size();
                c.String(t.name);
                c.I32(t.x);
                c.I32(t.y);
                c.I32(t.font);
                c.F32(t.xscale);
                c.F32(t.yscale);
                c.F32(t.angle);
                c.U32(t.colour);
                c.F32(t.xorigin);
                c.F32(t.yorigin);
                c.String(t.text);
                c.U32(t.alignment);
                c.F32(t.charSpacing);
                c.F32(t.lineSpacing);
                c.F32(t.paragraphSpacing);
                c.F32(t.frameWidth);
                c.F32(t.frameHeight);
                c.U32(t.wrap ? 1 : 0);
                c.I32(t.wrapMode);
                c.I32(t.origin);
                CheckSize(c, at, LR::Text::kSize);
            }
            break;
        }
        case LR::kTypeTilemap: {
            c.I32(l.tileset);
            c.I32(l.tilemapWidth);
            c.I32(l.tilemapHeight);
            const std::vector<std::uint8_t> packed = PackTileWords(l.tileWords);
            // No byte length goes with the packed data; the width and height before it are the
            // only sizes stored.
            c.Bytes(packed.data(), packed.size());
            // A run packet is 5 bytes, so the packed data can end off a boundary; the padding
            // restores alignment for what is appended next.
            c.Align();
            break;
        }
        // Any other type ends after its head and effect parameters.
        default:
            break;
    }
}

} // namespace

// Writes one slot per description and then the entries in order. A record of the wrong size raises
// std::logic_error out of this call, leaving the chunk partly written.
void WriteRooms(DataFileWriter& writer, const std::vector<RoomDesc>& rooms) {
    Chunk& c = writer.Add("ROOM");
    auto entryFields = c.List(rooms.size());
    // One shared zero count for every empty list: a list field never holds offset 0.
    const std::size_t emptyList = c.Size();
    c.U32(0);
    for (std::size_t r = 0; r < rooms.size(); ++r) {
        const RoomDesc& room = rooms[r];
        // The slot stays unbound but keeps its place, so later rooms hold on to their indices.
        if (!room.present) continue;
        c.BindHere(entryFields[r]);
        // The list fields below are bound at fixed distances from e. Adding or resizing a value in
        // the head means shifting the later distances and the noted offsets with it.
        const std::size_t e = c.Size();
        c.String(room.name);
        c.String(room.caption);
        c.I32(room.width);
        c.I32(room.height);
        c.I32(room.speed);
        c.U32(room.persistent ? 1 : 0);
        c.Zeros(8);
        c.I32(room.creationCode);
        // Bit 2 is inverted: it is set when the display is not cleared. A room with views enabled
        // and clearDisplay false gets 1 | 4 = 5, and a default room gets 0.
        c.U16(std::uint16_t((room.viewsEnabled ? 1 : 0) | (room.clearViewBackgrounds ? 2 : 0) |
                            (room.clearDisplay ? 0 : 4)));
        c.I16(room.layoutVersion);
        // In order: old backgrounds, views, instances, old tiles, creation order.
        for (int k = 0; k < 5; ++k) c.Offset(); // 40 .. 56
        c.U32(room.usesPhysics ? 1 : 0);        // 60
        c.Zeros(16);                            // 64
        c.F32(room.gravityX);                   // 80
        c.F32(room.gravityY);
        c.F32(room.pixelsToMetres);
        c.Offset(); // 92 layers
        c.Offset(); // 96 sequences
        // Old-style backgrounds and tiles, and sequences: empty.
        c.Bind(e + 40, c, emptyList);
        c.Bind(e + 52, c, emptyList);
        c.Bind(e + 96, c, emptyList);
        // Views: eight entries.
        c.Bind(e + 44, c, c.Size());
        auto viewFields = c.List(8);
        for (int v = 0; v < 8; ++v) {
            // Missing views are filled with the defaults, which are invisible and follow nothing,
            // and views past the eighth are not written. With two described, entries 2 to 7 are
            // defaults.
            const RoomViewDesc view = v < int(room.views.size()) ? room.views[v] : RoomViewDesc{};
            c.BindHere(viewFields[v]);
            c.U32(view.visible ? 1 : 0);
            c.I32(view.viewX);
            c.I32(view.viewY);
            c.I32(view.viewW);
            c.I32(view.viewH);
            c.I32(view.portX);
            c.I32(view.portY);
            c.I32(view.portW);
            c.I32(view.portH);
            c.I32(view.borderH);
            c.I32(view.borderV);
            c.I32(view.speedH);
            c.I32(view.speedV);
            c.I32(view.follow);
        }
        // Instances.
        if (room.instances.empty()) {
            c.Bind(e + 48, c, emptyList);
        } else {
            c.Bind(e + 48, c, c.Size());
            auto instFields = c.List(room.instances.size());
            for (std::size_t k = 0; k < room.instances.size(); ++k) {
                const RoomInstanceDesc& i = room.instances[k];
                c.BindHere(instFields[k]);
                c.I32(i.x);
                c.I32(i.y);
                c.I32(i.object);
                c.I32(i.id);
                c.I32(i.creationCode);
                c.F32(i.xscale);
                c.F32(i.yscale);
                c.F32(i.imageSpeed);
                c.I32(i.imageIndex);
                c.U32(i.colour);
                c.F32(i.angle);
                c.I32(i.preCreateCode);
            }
        }
        // Creation order.
        c.Bind(e + 56, c, c.Size());
        // Unlike the instances, this is a count followed directly by ids, with no offset per item.
        // A given order is written as it stands with its own count, so it has to name the ids
        // itself.
        if (room.creationOrder.empty()) {
            c.U32(std::uint32_t(room.instances.size()));
            for (const RoomInstanceDesc& i : room.instances) c.I32(i.id);
        } else {
            c.U32(std::uint32_t(room.creationOrder.size()));
            for (std::int32_t id : room.creationOrder) c.I32(id);
        }
        // Layers.
        c.Bind(e + 92, c, c.Size());
        auto layerFields = c.List(room.layers.size());
        for (std::size_t k = 0; k < room.layers.size(); ++k) {
            // Layer records differ in length, so each is reached through its own field.
            c.BindHere(layerFields[k]);
            WriteLayer(c, room.layers[k]);
        }
    }
}

} // namespace qfbuild
