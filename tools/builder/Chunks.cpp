/*
 * Turns plain description structs into the tagged chunks of a data file, appending fields in file
 * order. Most tables share one scheme: List writes the count and one slot per item and returns the
 * slot positions, and BindHere later points a slot or a reserved Offset field at the current end
 * of the chunk. Bulky payloads such as page images, shader blobs and byte code follow after the
 * records that refer to them. Order between chunks matters too: TPAG must be written before SPRT,
 * and its returned places are handed to the font writer.
 */
#include "builder/Chunks.h"
#include "builder/ByteCode.h"

#include "Files/Sprite/Skeleton_Sprite.h"

#include <algorithm>
#include <stdexcept>

namespace qfbuild {

// Lays the header out in the newest form first, then patches the room order in for versions below
// 14. The trailing numbers are byte offsets in the chunk, and the patch relies on them, so a field
// added, dropped or resized here shifts everything after it.
void WriteHeader(DataFileWriter& writer, const HeaderDesc& h) {
    Chunk& c = writer.Add("GEN8");
    c.U8(h.debuggerOff ? 1 : 0);
    c.U8(h.version);
    c.U16(0);
    c.U32(0);
    if (h.configName)
        c.String(*h.configName);
    else
        c.NoString();
    c.I32(h.lastInstanceId);
    c.I32(h.lastTileId);
    c.U32(h.gameId);
    c.Zeros(16);
    c.String(h.projectName); // 40
    c.Zeros(16);             // 44
    c.I32(h.width);          // 60
    c.I32(h.height);
    c.U32(h.flags);
    c.Zeros(28); // 72
    if (h.displayName && h.version >= 10)
        c.String(*h.displayName);
    else
        c.NoString();                         // 100 (older headers: the room order count)
    c.U64(0);                                 // 104
    c.U64(h.featureMask);                     // 112
    c.I32(0);                                 // 120
    c.I32(6502);                              // 124
    c.U32(std::uint32_t(h.roomOrder.size())); // 128
    for (std::int32_t room : h.roomOrder) c.I32(room);
    c.Zeros(40);
    c.F32(h.gameSpeed);
    if (h.version < 14) {
        // Older headers keep the room order count at a version-dependent offset, list after it.
        const std::size_t at = h.version < 8     ? 44
                               : h.version < 10  ? 100
                               : h.version == 10 ? 104
                               : h.version == 11 ? 112
                               : h.version == 12 ? 120
                                                 : 124;
        // PutU32 overwrites bytes already in the chunk, so this must follow the last append. With
        // version 12 and rooms 3 and 5, the count 2 goes to 120, room 3 to 124 over the fixed
        // number, and room 5 to 128 over the newer count. Even the latest start, 124, ends before
        // the newer list does, so the patch stays inside what was written.
        c.PutU32(at, std::uint32_t(h.roomOrder.size()));
        for (std::size_t i = 0; i < h.roomOrder.size(); ++i) c.PutU32(at + 4 + 4 * i, std::uint32_t(h.roomOrder[i]));
    }
}

// The two runs of zeros hold the gap up to the window colour at 20 and the constant count at 60.
// Constants follow as name and value pairs, both as strings.
void WriteOptions(DataFileWriter& writer, const OptionsDesc& o) {
    Chunk& c = writer.Add("OPTN");
    c.I32(o.marker);
    c.U32(o.layoutVersion);
    c.U64(o.bits);
    c.Zeros(4);
    c.U32(o.windowColour);                    // 20
    c.Zeros(36);                              // 24
    c.U32(std::uint32_t(o.constants.size())); // 60
    for (const auto& constant : o.constants) {
        c.String(constant.first);
        c.String(constant.second);
    }
}

// Writes a table with one row per language: name, region, then one text per entry in the order of
// the entry list.
void WriteLanguages(DataFileWriter& writer, const LanguageDesc& l) {
    Chunk& c = writer.Add("LANG");
    c.U32(1);
    c.U32(std::uint32_t(l.languages.size()));
    c.U32(std::uint32_t(l.entries.size()));
    for (const std::string& entry : l.entries) c.String(entry);
    for (const LanguageDesc::Language& language : l.languages) {
        c.String(language.name);
        c.String(language.region);
        // The loop runs over the entries, not the texts, so each row has the same width. With 3
        // entries and 2 texts the third field is an empty reference; texts beyond the entry count
        // are dropped.
        for (std::size_t e = 0; e < l.entries.size(); ++e)
            if (e < language.texts.size())
                c.String(language.texts[e]);
            else
                c.NoString();
    }
}

void WriteScripts(DataFileWriter& writer, const std::vector<ScriptDesc>& scripts) {
    Chunk& c = writer.Add("SCPT");
    const std::vector<std::size_t> slots = c.List(scripts.size());
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        // An unnamed script leaves its slot unbound but still counted, so the scripts after it
        // keep their indices.
        if (scripts[i].name.empty()) continue;
        c.BindHere(slots[i]);
        c.String(scripts[i].name);
        // The top bit marks a constructor and the rest is the code index: constructor 5 is stored
        // as 0x80000005.
        c.U32(scripts[i].codeIndex | (scripts[i].constructor ? 0x80000000u : 0));
    }
}

// A bare count and its values, with no slots; the caller picks the chunk tag.
void WriteCodeIdList(DataFileWriter& writer, const std::string& tag, const std::vector<std::uint32_t>& rows) {
    Chunk& c = writer.Add(tag);
    c.U32(std::uint32_t(rows.size()));
    for (std::uint32_t row : rows) c.U32(row);
}

void WriteFeatures(DataFileWriter& writer, const std::vector<std::string>& features) {
    Chunk& c = writer.Add("FEAT");
    c.U32(std::uint32_t(features.size()));
    for (const std::string& feature : features) c.String(feature);
}

// Writes the list of tag names, then one record per tagged asset, which repeats its tags as
// strings and not as indices into that list.
void WriteTags(DataFileWriter& writer, const std::vector<std::string>& names,
               const std::vector<AssetTagsDesc>& assets) {
    Chunk& c = writer.Add("TAGS");
    c.U32(1);
    c.U32(std::uint32_t(names.size()));
    for (const std::string& name : names) c.String(name);
    const std::vector<std::size_t> slots = c.List(assets.size());
    for (std::size_t i = 0; i < assets.size(); ++i) {
        c.BindHere(slots[i]);
        // Kind sits in the top 8 bits and index in the low 24, so kind 1, index 5 gives
        // 0x01000005. The mask keeps a negative index from spilling its sign bits into the kind.
        c.U32(std::uint32_t(assets[i].kind) << 24 | (std::uint32_t(assets[i].index) & 0xFFFFFF));
        c.U32(std::uint32_t(assets[i].tags.size()));
        for (const std::string& tag : assets[i].tags) c.String(tag);
    }
}

// Returns where each entry landed, in the order of the input, so that other chunks can point
// straight at an entry. The result holds a pointer to the writer's own chunk, so use it only while
// the writer lives and its chunks stay at the same address.
PageEntryPlaces WriteTexturePageEntries(DataFileWriter& writer, const std::vector<TexturePageEntryDesc>& entries) {
    Chunk& c = writer.Add("TPAG");
    PageEntryPlaces places;
    places.chunk = &c;
    const std::vector<std::size_t> slots = c.List(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        c.BindHere(slots[i]);
        // Taken before the fields are appended, so it is the start of the entry and matches the
        // slot bound just above.
        places.positions.push_back(c.Size());
        for (std::int16_t field : entries[i].fields) c.I16(field);
        c.Align(); // 22-byte entries padded to 24
    }
    return places;
}

void WriteFonts(DataFileWriter& writer, const std::vector<FontDesc>& fonts, unsigned version,
                const PageEntryPlaces& entries) {
    Chunk& c = writer.Add("FONT");
    const std::vector<std::size_t> slots = c.List(fonts.size());
    for (std::size_t i = 0; i < fonts.size(); ++i) {
        const FontDesc& f = fonts[i];
        c.BindHere(slots[i]);
        c.String(f.name);
        c.String(f.faceName);
        if (version >= 17)
            c.F32(f.size);
        else
            c.I32(std::int32_t(f.size));
        c.U32(f.bold ? 1 : 0);
        c.U32(f.italic ? 1 : 0);
        // Three values share one word: the first character in the low 16 bits, the charset in the
        // next 8, and antialias plus one on top. First 32, charset 0, antialias 3 gives
        // 0x04000020.
        c.U32((f.first & 0xFFFF) | (f.charset & 0xFF) << 16 | std::uint32_t(f.antialias + 1) << 24);
        c.U32(f.last);
        // The field is reserved whatever happens, so the layout does not depend on the page entry.
        // It stays unbound when the index is negative or past the end, or no entry chunk was
        // given.
        const std::size_t page = c.Offset();
        if (entries.chunk && f.pageEntry >= 0 && std::size_t(f.pageEntry) < entries.positions.size())
            c.Bind(page, *entries.chunk, entries.positions[std::size_t(f.pageEntry)]);
        c.F32(f.scaleX);
        c.F32(f.scaleY);
        if (version >= 17) {
            c.I32(f.ascenderOffset);
            c.I32(f.ascender);
            c.I32(f.spread);
            c.I32(f.lineHeight);
        }
        // Sorted on a copy, as the description is const. The stable sort keeps glyphs with the
        // same character in the order they were given.
        std::vector<FontGlyphDesc> glyphs = f.glyphs;
        std::stable_sort(glyphs.begin(), glyphs.end(),
                         [](const FontGlyphDesc& a, const FontGlyphDesc& b) { return a.ch < b.ch; });
        const std::vector<std::size_t> glyphSlots = c.List(glyphs.size());
        for (std::size_t k = 0; k < glyphs.size(); ++k) {
            FontGlyphDesc g = glyphs[k];
            // The characters are held as signed 16-bit values, so the casts are needed to order
            // them by code: 0xFFFF, held as -1, sorts after 65 and not before it.
            std::sort(g.kerning.begin(), g.kerning.end(),
                      [](const auto& a, const auto& b) { return std::uint16_t(a.first) < std::uint16_t(b.first); });
            // A glyph takes 18 bytes plus 4 per kerning pair, so glyphs keep 2-byte alignment
            // only. The Align after the loop brings the next font back to 4: one glyph without
            // kerning is padded from 18 to 20.
            c.Align(2);
            c.BindHere(glyphSlots[k]);
            c.U16(g.ch);
            for (std::int16_t v : {g.x, g.y, g.w, g.h, g.shift, g.offset, g.yoffset}) c.I16(v);
            c.I16(std::int16_t(g.kerning.size()));
            for (const auto& pair : g.kerning) {
                c.I16(pair.first);
                c.I16(pair.second);
            }
        }
        c.Align();
    }
}

// Works in two passes so that the page records stay together and the image data follows them. The
// first pass remembers each record's data field, the second binds it.
void WriteTexturePages(DataFileWriter& writer, const std::vector<TexturePageDesc>& pages) {
    Chunk& c = writer.Add("TXTR");
    const std::vector<std::size_t> slots = c.List(pages.size());
    std::vector<std::size_t> blobFields;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        c.BindHere(slots[i]);
        c.U32(pages[i].flags);
        c.U32(pages[i].mipCount);
        c.U32(std::uint32_t(pages[i].blob.size()));
        c.U32(pages[i].width & 0xFFFF); // 32-bit fields with a zero high half
        c.U32(pages[i].height & 0xFFFF);
        c.U32(pages[i].groupIndex);
        blobFields.push_back(c.Offset());
    }
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // A page without data keeps size 0 and an unbound field, and adds no padding.
        if (pages[i].blob.empty()) continue;
        c.Align(16);
        // Must come after the Align, or the field would point at the padding instead of the data.
        c.BindHere(blobFields[i]);
        c.Bytes(pages[i].blob.data(), pages[i].blob.size());
    }
}

// Builds an uncompressed page: a 16-byte header of mark, width, height and a zero word, then the
// pixels. Words go out low byte first, so 0x11223344 becomes 44 33 22 11. All of rgba is written
// as passed, so the caller must supply width * height values; a 2 by 1 page takes 24 bytes.
std::vector<std::uint8_t> RawPageBlob(std::uint32_t width, std::uint32_t height,
                                      const std::vector<std::uint32_t>& rgba) {
    std::vector<std::uint8_t> blob = {'R', 'A', 'W', ' '};
    auto put = [&blob](std::uint32_t v) {
        for (int k = 0; k < 4; ++k) blob.push_back(std::uint8_t(v >> (8 * k)));
    };
    put(width);
    put(height);
    put(0);
    for (std::uint32_t p : rgba) put(p);
    return blob;
}

// Packs one shader stage into a block whose offsets all count from its own start, so it can be
// placed anywhere. A 52-byte header is followed by the tables, the names and the source text.
// Since offsets are known only as the block grows, header and name fields start as zero and are
// patched through put.
std::vector<std::uint8_t> ShaderBlobBytes(const ShaderStageDesc& s) {
    std::vector<std::uint8_t> b(52, 0);
    auto put = [&b](std::size_t at, std::uint32_t v) {
        for (int k = 0; k < 4; ++k) b[at + k] = std::uint8_t(v >> (8 * k));
    };
    auto append = [&b](std::uint32_t v) {
        for (int k = 0; k < 4; ++k) b.push_back(std::uint8_t(v >> (8 * k)));
    };
    std::vector<std::pair<std::size_t, std::string>> names; // name fields to fill
    put(4, std::uint32_t(s.buffers.size()));
    put(8, std::uint32_t(s.uniforms.size()));
    put(12, std::uint32_t(s.samplers.size()));
    put(20, std::uint32_t(s.inputs.size()));
    // The current size is where the table is about to start. An empty table leaves its offset 0,
    // here and for the three tables below.
    if (!s.buffers.empty()) put(28, std::uint32_t(b.size()));
    for (const auto& c : s.buffers) {
        // Remembers the position of the record's first word, which is appended as 0 next. Names
        // can be placed only once the tables are complete, since otherwise they would split the
        // fixed-size records.
        names.push_back({b.size(), c.name});
        append(0);
        append(c.slot);
        append(0);
        append(0);
        append(c.size);
    }
    if (!s.uniforms.empty()) put(32, std::uint32_t(b.size()));
    for (const auto& u : s.uniforms) {
        names.push_back({b.size(), u.name});
        append(0);
        for (std::int32_t v : {u.buffer, u.offset, u.size, u.type, u.columns, u.rows, u.elements})
            append(std::uint32_t(v));
    }
    if (!s.samplers.empty()) put(36, std::uint32_t(b.size()));
    for (const auto& sm : s.samplers) {
        names.push_back({b.size(), sm.name});
        append(0);
        append(sm.slot);
        append(0);
    }
    if (!s.inputs.empty()) put(44, std::uint32_t(b.size()));
    for (const auto& in : s.inputs) {
        names.push_back({b.size(), in.semantic});
        append(0);
        append(in.index);
        append(0);
        append(0);
        append(0);
    }
    // With a single buffer named "c", its record fills 52 to 71, the name goes to 72 with its
    // closing zero, the word at 52 becomes 72, and the source text starts at 74.
    for (const auto& n : names) {
        put(n.first, std::uint32_t(b.size()));
        b.insert(b.end(), n.second.begin(), n.second.end());
        b.push_back(0);
    }
    // The stored length counts the closing zero, so an empty source has length 1.
    put(24, std::uint32_t(s.glsl.size() + 1));
    put(48, std::uint32_t(b.size()));
    b.insert(b.end(), s.glsl.begin(), s.glsl.end());
    b.push_back(0);
    return b;
}

// Writes the shader records first and collects their blobs, which are appended 16-aligned after
// the last record. An unnamed shader leaves its slot unbound, so later indices hold.
void WriteShaders(DataFileWriter& writer, const std::vector<ShaderDesc>& shaders) {
    Chunk& c = writer.Add("SHDR");
    const std::vector<std::size_t> slots = c.List(shaders.size());
    struct Pending {
        std::size_t field;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Pending> blobs;
    for (std::size_t i = 0; i < shaders.size(); ++i) {
        const ShaderDesc& d = shaders[i];
        if (d.name.empty()) continue;
        c.BindHere(slots[i]);
        c.String(d.name);
        c.U32(d.kind & 0x7FFFFFFFu);
        for (int k = 0; k < 6; ++k) c.NoString();
        // Both fields start at 0, and a stage that is not given keeps that value.
        const std::size_t vField = c.U32(0), pField = c.U32(0);
        auto text = [](const std::string& t) {
            std::vector<std::uint8_t> v(t.begin(), t.end());
            v.push_back(0);
            return v;
        };
        // An error text takes the place of both stage blobs. It goes as zero-ended text into the
        // vertex field for stage 0 and into the pixel field for any other stage.
        if (d.errorText) {
            blobs.push_back({d.errorStage == 0 ? vField : pField, text(*d.errorText)});
        } else {
            if (d.vertex) blobs.push_back({vField, ShaderBlobBytes(*d.vertex)});
            if (d.pixel) blobs.push_back({pField, ShaderBlobBytes(*d.pixel)});
        }
        c.I32(std::int32_t(d.attributes.size()));
        for (const std::string& a : d.attributes) c.String(a);
    }
    for (const Pending& p : blobs) {
        c.Align(16);
        c.BindHere(p.field);
        c.Bytes(p.bytes.data(), p.bytes.size());
    }
}

// Writes entries for the plain rows, then for the byte-code units, then the code of all units. The
// slots run in that order, so unit k has index rows.size() + k. A unit that does not assemble
// throws with its name and the assembler's reason, leaving the chunk half written.
void WriteCodeEntries(DataFileWriter& writer, const std::vector<std::string>& rows,
                      const std::vector<ByteCodeUnitDesc>& units) {
    Chunk& c = writer.Add("CODE");
    const std::vector<std::size_t> slots = c.List(rows.size() + units.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        c.BindHere(slots[i]);
        c.String(rows[i]); // 0 name
        c.U32(0);          // 4 code length
        c.U16(0);          // 8 locals
        c.U16(0);          // 10 arguments and flags
        c.I32(8);          // 12 first instruction, relative to +12: just past the entry
        c.U32(0);          // 16 start offset (0: the entry is walked)
    }
    std::vector<std::vector<std::uint8_t>> code(units.size());
    std::vector<std::size_t> codeField(units.size());
    for (std::size_t k = 0; k < units.size(); ++k) {
        const ByteCodeUnitDesc& u = units[k];
        std::string error;
        // Quoted strings in the byte code get their index from this same writer, so the code and
        // the data file agree on the numbering.
        auto strings = [&writer](const std::string& text) { return writer.StringIndex(text); };
        if (!AssembleByteCode(u.lines, code[k], error, strings))
            throw std::runtime_error("code unit \"" + u.name + "\": " + error);
        c.BindHere(slots[rows.size() + k]);
        c.String(u.name);
        c.U32(std::uint32_t(code[k].size()));
        c.U16(std::uint16_t(u.locals));
        // Keeps the argument count to 13 bits, which leaves the three flag bits above it clear.
        c.U16(std::uint16_t(u.arguments & 0x1FFF));
        codeField[k] = c.I32(0);
        c.U32(0);
    }
    for (std::size_t k = 0; k < units.size(); ++k) {
        const std::size_t at = c.Bytes(code[k].data(), code[k].size());
        // The distance counts from the field itself, not from the start of the entry: a field at
        // 40 and code at 100 store 60. It can be filled in only now, because the code lies behind
        // all the entries.
        c.PutU32(codeField[k], std::uint32_t(std::int64_t(at) - std::int64_t(codeField[k])));
    }
}

// Encodes each 3 bytes as 4 characters and pads a short tail with '='. "A" makes the word
// 0x410000, whose upper two groups are both 16, giving "QQ==". Empty text gives empty text.
std::string Base64Text(const std::string& text) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < text.size(); i += 3) {
        // The cast to an unsigned byte matters: a char above 127 may be negative, and its sign
        // bits would spoil the word.
        const std::uint32_t b0 = std::uint8_t(text[i]);
        const std::uint32_t b1 = i + 1 < text.size() ? std::uint8_t(text[i + 1]) : 0;
        const std::uint32_t b2 = i + 2 < text.size() ? std::uint8_t(text[i + 2]) : 0;
        const std::uint32_t word = b0 << 16 | b1 << 8 | b2;
        out += kAlphabet[(word >> 18) & 63];
        out += kAlphabet[(word >> 12) & 63];
        out += i + 1 < text.size() ? kAlphabet[(word >> 6) & 63] : '=';
        out += i + 2 < text.size() ? kAlphabet[word & 63] : '=';
    }
    return out;
}

// Nests lists three deep: packages, their files, and the functions of each file. An absent package
// keeps its slot unbound, so the later ones hold their index.
void WriteExtensions(DataFileWriter& writer, const std::vector<std::optional<ExtensionPackageDesc>>& packages) {
    Chunk& c = writer.Add("EXTN");
    const std::vector<std::size_t> slots = c.List(packages.size());
    for (std::size_t p = 0; p < packages.size(); ++p) {
        if (!packages[p]) continue;
        const ExtensionPackageDesc& package = *packages[p];
        c.BindHere(slots[p]);
        c.String(package.label);
        c.String(package.name);
        c.String(package.version);
        c.String(package.extra);
        // Both list fields belong to the package record and must be reserved together before
        // either list is written, as the file list has no fixed length.
        const std::size_t fileList = c.Offset();
        const std::size_t optionList = c.Offset();

        c.BindHere(fileList);
        const std::vector<std::size_t> files = c.List(package.files.size());
        for (std::size_t f = 0; f < package.files.size(); ++f) {
            const ExtensionFileDesc& file = package.files[f];
            c.BindHere(files[f]);
            c.String(file.fileName);
            c.String(file.finalisation); // the finalisation name comes first
            c.String(file.initialisation);
            c.I32(file.kind);
            const std::vector<std::size_t> functions = c.List(file.functions.size());
            for (std::size_t i = 0; i < file.functions.size(); ++i) {
                const ExtensionFunctionDesc& function = file.functions[i];
                c.BindHere(functions[i]);
                c.String(function.name);
                c.I32(function.id);
                c.I32(function.kind);
                c.I32(function.returnType);
                c.String(function.externalName);
                c.U32(std::uint32_t(function.argumentTypes.size()));
                for (std::int32_t type : function.argumentTypes) c.I32(type);
            }
        }

        c.BindHere(optionList);
        const std::vector<std::size_t> options = c.List(package.options.size());
        for (std::size_t o = 0; o < package.options.size(); ++o) {
            c.BindHere(options[o]);
            c.String(package.options[o].name);
            // Option values are stored as Base64, unlike the names beside them.
            c.String(Base64Text(package.options[o].value));
            c.I32(package.options[o].type);
        }
    }
}

// Builds a separate file with a writer of its own and returns its finished bytes. It holds one
// word per code unit and empty script and instance lists.
std::vector<std::uint8_t> WriteDebugFile(std::size_t codeUnits) {
    DataFileWriter writer;
    Chunk& info = writer.Add("DBGI");
    info.U32(std::uint32_t(codeUnits));
    for (std::size_t i = 0; i < codeUnits; ++i) info.U32(0xFFFFFFFFu); // no line table
    info.U32(0);
    Chunk& scripts = writer.Add("SCPT");
    scripts.U32(0);
    Chunk& instances = writer.Add("INST");
    instances.U32(0);
    return writer.Finish();
}

} // namespace qfbuild

namespace qfbuild {

// Writes one record per sprite, in an old or a newer layout, ending in vector data, skeleton data
// or collision masks. Frames refer to texture page entries by index, so TPAG must already be in
// the writer; without it the frame fields stay unbound. The pointer to it is used after Add, which
// therefore must not move existing chunks.
void WriteSprites(DataFileWriter& writer, const std::vector<SpriteDesc>& sprites) {
    Chunk* pages = writer.Find("TPAG");
    Chunk& c = writer.Add("SPRT");
    const std::vector<std::size_t> slots = c.List(sprites.size());
    // Reserves one field per frame even when it cannot be bound, so the fields match the frame
    // count written before them.
    auto frameField = [&](std::int32_t entry) {
        const std::size_t at = c.Offset();
        if (entry >= 0 && pages) {
            // Looks up the entry through its slot in the TPAG list: a 4-byte count, then 4 bytes
            // per slot, so entry 3 is read at 16. An entry without a target leaves the frame
            // unbound.
            const std::size_t target = pages->BoundTarget(4 + 4 * std::size_t(entry));
            if (target != std::string::npos) c.Bind(at, *pages, target);
        }
    };
    for (std::size_t i = 0; i < sprites.size(); ++i) {
        const SpriteDesc& s = sprites[i];
        if (s.name.empty()) continue;
        c.BindHere(slots[i]);
        c.String(s.name);
        c.I32(s.width);
        c.I32(s.height);
        c.I32(s.bboxLeft);
        c.I32(s.bboxRight);
        c.I32(s.bboxBottom);
        c.I32(s.bboxTop);
        c.I32(s.transparent);
        c.I32(s.smooth);
        c.I32(s.preload);
        c.I32(s.bboxMode);
        c.I32(s.collisionKind);
        c.I32(s.originX);
        c.I32(s.originY);
        // Stays npos when the layout has no such field, and the end of the loop tests for that.
        // The old layout therefore ignores a nine slice or sequence even if one is given.
        std::size_t nineSliceField = std::string::npos, sequenceField = std::string::npos;
        if (s.oldLayout) {
            if (s.oldCountAfterZero) c.I32(0);
            c.I32(std::int32_t(s.frames.size()));
        } else {
            // The -1 stands where the old layout has its frame count, which tells the two apart.
            c.I32(-1);
            c.I32(s.version);
            c.I32(s.kind);
            c.F32(s.playbackSpeed);
            c.I32(s.playbackSpeedType);
            // The sequence field precedes the nine-slice field: version 2 has only the first,
            // version 3 and up have both.
            if (s.version >= 2) sequenceField = c.Offset();
            if (s.version >= 3) nineSliceField = c.Offset();
            if (s.vector) {
                const SpriteDesc::Vector& v = *s.vector;
                c.I32(v.dataVersion);
                // Frames are listed only from data version 8 for kind 1, and from 1 for other
                // kinds. A kind 1 sprite with data version 7 goes straight to its record words.
                if (v.dataVersion >= (s.kind == 1 ? 8 : 1)) {
                    c.I32(std::int32_t(s.frames.size()));
                    for (std::int32_t f : s.frames) frameField(f);
                }
                for (std::uint32_t w : v.record) c.U32(w);
                // Ends the sprite here, so masks are not written and the sequence and nine-slice
                // fields stay unbound. The skeleton branch below leaves in the same way.
                continue;
            }
            c.I32(std::int32_t(s.frames.size()));
        }
        for (std::int32_t f : s.frames) frameField(f);
        if (s.skeleton) {
            const SpriteDesc::Skeleton& k = *s.skeleton;
            c.I32(k.version);
            c.I32(0);
            c.U32(std::uint32_t(k.json.size()));
            c.U32(std::uint32_t(k.atlas.size()));
            const std::array<std::int32_t, 3> none{0, 0, 0};
            const auto& first = k.pages.empty() ? none : k.pages[0];
            // From version 2 this is the page count, and the pages themselves follow the two
            // texts. Below that only the first page is stored, its third value leading, or three
            // zeros if there is none.
            if (k.version >= 2)
                c.U32(std::uint32_t(k.pages.size()));
            else
                c.I32(first[2]), c.I32(first[0]), c.I32(first[1]);
            for (const std::string* text : {&k.json, &k.atlas}) {
                // The scrambling works in place, so it runs on a copy and leaves the description
                // as it was. The lengths written above still hold, as the byte count does not
                // change.
                std::vector<std::uint8_t> bytes(text->begin(), text->end());
                Skeleton_Scramble(bytes.data(), std::uint32_t(bytes.size()));
                c.Bytes(bytes.data(), bytes.size());
            }
            for (std::size_t p = 0; k.version >= 2 && p < k.pages.size(); ++p)
                for (std::int32_t v : k.pages[p]) c.I32(v);
            c.Align();
            continue;
        }
        c.I32(std::int32_t(s.masks.size()));
        // Masks lie back to back with no padding between them; only the end of the last is
        // aligned, so that the blocks below start on a 4-byte boundary.
        for (const auto& m : s.masks) c.Bytes(m.data(), m.size());
        c.Align();
        // Written after the masks and reached only through the reserved field, so leaving it out
        // shifts no other part of the record.
        if (s.nineSlice && nineSliceField != std::string::npos) {
            c.BindHere(nineSliceField);
            const NineSliceDesc& n = *s.nineSlice;
            c.I32(n.left);
            c.I32(n.top);
            c.I32(n.right);
            c.I32(n.bottom);
            c.I32(n.enabled);
            for (std::int32_t m : n.tileModes) c.I32(m);
        }
        if (s.sequence && sequenceField != std::string::npos) {
            c.BindHere(sequenceField);
            c.U32(1);
            WriteSequenceRecord(c, *s.sequence);
        }
    }
}

} // namespace qfbuild
