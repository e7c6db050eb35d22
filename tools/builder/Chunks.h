// The chunk layouts the runner's readers read, written through DataFileWriter.
#pragma once

#include "builder/DataFileWriter.h"
#include "builder/Sequences.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qfbuild {

// The highest header version any reader tests; older versions are written for tests only.
constexpr std::uint8_t kHeaderVersion = 17;

struct HeaderDesc {
    bool debuggerOff = true;
    std::uint8_t version = kHeaderVersion;
    std::optional<std::string> configName; // none: offset 0 ("Default")
    std::string projectName;
    std::optional<std::string> displayName;
    std::int32_t lastInstanceId = 100000;
    std::int32_t lastTileId = 10000000;
    std::uint32_t gameId = 0;
    std::int32_t width = 800;
    std::int32_t height = 480;
    std::uint32_t flags = 0;
    std::uint64_t featureMask = 0;
    std::vector<std::int32_t> roomOrder;
    float gameSpeed = 60;
};
void WriteHeader(DataFileWriter& writer, const HeaderDesc& header);

struct OptionsDesc {
    std::int32_t marker = -1;
    std::uint32_t layoutVersion = 2;
    std::uint64_t bits = 0;
    std::uint32_t windowColour = 0xFFFFFF;
    std::vector<std::pair<std::string, std::string>> constants;
};
void WriteOptions(DataFileWriter& writer, const OptionsDesc& options);

struct LanguageDesc {
    struct Language {
        std::string name, region;
        std::vector<std::string> texts; // one per entry
    };
    std::vector<std::string> entries;
    std::vector<Language> languages;
};
void WriteLanguages(DataFileWriter& writer, const LanguageDesc& languages);

// SCPT: slot i names script i; an empty name leaves the slot empty (offset 0).
struct ScriptDesc {
    std::string name;
    std::uint32_t codeIndex = 0; // row of the compiled function table
    bool constructor = false;
};
void WriteScripts(DataFileWriter& writer, const std::vector<ScriptDesc>& scripts);
// GLOB and QFEN: code ids (rows) in run order.
void WriteCodeIdList(DataFileWriter& writer, const std::string& tag, const std::vector<std::uint32_t>& rows);
// FEAT: feature names.
void WriteFeatures(DataFileWriter& writer, const std::vector<std::string>& features);

// The tags of one asset: its kind (the asset kind numbers), its index and its tag names.
struct AssetTagsDesc {
    std::int32_t kind = 0;
    std::int32_t index = 0;
    std::vector<std::string> tags;
};
// TAGS (version 1): every name once, then per asset its key (kind << 24 | index) and its tags.
void WriteTags(DataFileWriter& writer, const std::vector<std::string>& names, const std::vector<AssetTagsDesc>& assets);

// TXTR pages with their image blobs, and TPAG entries (11 int16, the page index at +20).
struct TexturePageDesc {
    std::uint32_t flags = 0;
    std::uint32_t mipCount = 0;
    std::uint32_t width = 0, height = 0;
    std::uint32_t groupIndex = 0;
    std::vector<std::uint8_t> blob; // empty: loaded on demand (offset 0)
};
struct TexturePageEntryDesc {
    std::int16_t fields[11] = {};
};
// Where the entries were written (for the chunks that point at them).
struct PageEntryPlaces {
    const Chunk* chunk = nullptr;
    std::vector<std::size_t> positions;
};
PageEntryPlaces WriteTexturePageEntries(DataFileWriter& writer, const std::vector<TexturePageEntryDesc>& entries);
void WriteTexturePages(DataFileWriter& writer, const std::vector<TexturePageDesc>& pages);
// A "RAW " page blob: tag, width, height, kind (0: 32-bit RGBA), then the pixels.
std::vector<std::uint8_t> RawPageBlob(std::uint32_t width, std::uint32_t height,
                                      const std::vector<std::uint32_t>& rgba);

// FONT: one entry per font (the layout of the header's version); glyph records are written in
// ascending character order with their kerning pairs sorted by the other character. A font's
// page entry is entry `pageEntry` of the TPAG chunk given (-1: none).
struct FontGlyphDesc {
    std::uint16_t ch = 0;
    std::int16_t x = 0, y = 0, w = 0, h = 0, shift = 0, offset = 0, yoffset = 0;
    std::vector<std::pair<std::int16_t, std::int16_t>> kerning; // (other character, amount)
};
struct FontDesc {
    std::string name, faceName;
    float size = 12;
    bool bold = false, italic = false;
    std::uint32_t first = 32, last = 127, charset = 0;
    std::int32_t antialias = -1; // -1: not stored (byte 0)
    std::int32_t pageEntry = -1;
    float scaleX = 1, scaleY = 1;
    std::int32_t ascenderOffset = 0, ascender = 0, spread = 0, lineHeight = 0;
    std::vector<FontGlyphDesc> glyphs;
};
void WriteFonts(DataFileWriter& writer, const std::vector<FontDesc>& fonts, unsigned version,
                const PageEntryPlaces& entries);
// SPRT: one record per slot (an empty name leaves the slot empty). Frames name entries of the TPAG
// chunk written before (by index, -1 for none). The extended header (kind, playback speed and, by
// version, the sequence and nine-slice offsets) is written unless the old layout is asked for.
struct NineSliceDesc {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool enabled = true;
    std::int32_t tileModes[5] = {0, 0, 0, 0, 0};
};
struct SpriteDesc {
    std::string name;
    std::int32_t width = 1, height = 1;
    std::int32_t bboxLeft = 0, bboxTop = 0, bboxRight = 0, bboxBottom = 0;
    bool transparent = true, smooth = false, preload = true;
    std::int32_t bboxMode = 0, collisionKind = 1;
    std::int32_t originX = 0, originY = 0;
    std::vector<std::int32_t> frames;
    // Each (bbox bottom - top + 1) rows of ((bbox right - left + 1) + 7) / 8 bytes, leftmost pixel
    // in bit 7.
    std::vector<std::vector<std::uint8_t>> masks;
    bool oldLayout = false;
    bool oldCountAfterZero = false; // old layout: a count of 0, then the count
    std::int32_t version = 3;
    std::int32_t kind = 0;
    float playbackSpeed = 15;
    std::int32_t playbackSpeedType = 0;
    std::optional<NineSliceDesc> nineSlice;
    // Version 2 and up: the sequence that times the frames (bitmap sprites), written after the
    // nine-slice settings behind one word the reader passes over.
    std::optional<SequenceDesc> sequence;
    // Kind 2: the skeleton block written after the frames (in place of masks), its texts
    // scrambled as the runner descrambles them; one page record (width, height, third word) a
    // page for versions 2 and 3, one page's size for 0 and 1.
    struct Skeleton {
        std::int32_t version = 3;
        std::string json, atlas;
        std::vector<std::array<std::int32_t, 3>> pages;
    };
    std::optional<Skeleton> skeleton;
    // Kinds 1 and 3: the data version word, then (from version 8 for kind 1, 1 for kind 3) the
    // frames as page entries, then the vector record as given, in place of the frames and masks.
    struct Vector {
        std::int32_t dataVersion = 8;
        std::vector<std::uint32_t> record;
    };
    std::optional<Vector> vector;
};
void WriteSprites(DataFileWriter& writer, const std::vector<SpriteDesc>& sprites);

// SHDR: one entry per slot; each stage is a shader blob carrying GLSL 330 text in its code field
// with the tables of constant buffers, uniforms, samplers and inputs (offsets inside a blob are
// relative to its start). A stage given as an error text alone is written as that text.
struct ShaderStageDesc {
    struct ConstantBuffer {
        std::string name;
        std::uint32_t slot = 0, size = 0;
    };
    struct Uniform {
        std::string name;
        std::int32_t buffer = 0, offset = 0, size = 0, type = 0, columns = 1, rows = 1, elements = 0;
    };
    struct Sampler {
        std::string name;
        std::uint32_t slot = 0;
    };
    struct Input {
        std::string semantic;
        std::uint32_t index = 0;
    };
    std::string glsl;
    std::vector<ConstantBuffer> buffers;
    std::vector<Uniform> uniforms;
    std::vector<Sampler> samplers;
    std::vector<Input> inputs;
};
struct ShaderDesc {
    std::string name; // empty: an empty slot
    std::uint32_t kind = 2;
    std::optional<ShaderStageDesc> vertex, pixel;
    // A compile error instead of blobs: the text stands at the failing stage's offset, the other is 0.
    std::optional<std::string> errorText;
    int errorStage = 0;
    std::vector<std::string> attributes;
};
std::vector<std::uint8_t> ShaderBlobBytes(const ShaderStageDesc& stage);
void WriteShaders(DataFileWriter& writer, const std::vector<ShaderDesc>& shaders);

// CODE: one entry per row of the compiled function table, named after the row, with no
// bytecode (length 0). The runner binds code by row number; the entries keep the names beside
// the numbers for tools that read the file.
// Units of byte code follow the rows: entry rows.size() + k is unit k, its code after the entries.
struct ByteCodeUnitDesc {
    std::string name;
    int locals = 0;
    int arguments = 0;
    std::vector<std::string> lines; // the assembler form of builder/ByteCode.h
};
void WriteCodeEntries(DataFileWriter& writer, const std::vector<std::string>& rows,
                      const std::vector<ByteCodeUnitDesc>& units = {});

// EXTN: the native extension declarations. A package slot without a value is written as an
// empty slot (offset 0). Option values are given as plain text and stored as base64.
struct ExtensionFunctionDesc {
    std::string name;
    std::string externalName;
    std::int32_t id = 1;
    std::int32_t kind = 11;
    std::int32_t returnType = 2;             // 1 string, 2 number
    std::vector<std::int32_t> argumentTypes; // 1 string, 2 number; the count is their number
};
struct ExtensionFileDesc {
    std::string fileName;
    std::string initialisation;
    std::string finalisation;
    std::int32_t kind = 1; // 5: never called
    std::vector<ExtensionFunctionDesc> functions;
};
struct ExtensionOptionDesc {
    std::string name;
    std::string value;     // plain text
    std::int32_t type = 2; // 0 bool, 1 number, 2 string
};
struct ExtensionPackageDesc {
    std::string label;
    std::string name;
    std::string version;
    std::string extra;
    std::vector<ExtensionFileDesc> files;
    std::vector<ExtensionOptionDesc> options;
};
void WriteExtensions(DataFileWriter& writer, const std::vector<std::optional<ExtensionPackageDesc>>& packages);
std::string Base64Text(const std::string& text);

// The debug-information file beside the data file ("<name>.zddebug"): no line tables (the
// compiled program has no bytecode units).
std::vector<std::uint8_t> WriteDebugFile(std::size_t codeUnits);

} // namespace qfbuild
