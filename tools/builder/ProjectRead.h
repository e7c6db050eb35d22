// The project reader's shared pieces: typed access to the description's JSON, the code manifest's
// rows, and the readers of each kind of resource. Private to the builder; each kind's reader lives
// in its own Project*.cpp so that Project.cpp keeps only the walk over the description and the build.
#pragma once

#include "builder/Project.h"

#include <json-c/json.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qfbuild::projectread {

// ---------------------------------------------------------------------------------------------
// Reader

struct ProjectError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Holds the description's own path, used in messages, and the folder that relative resource paths
// start from. The typed getters either return a checked value or throw through Fail, so a caller
// may use what it gets without testing it again.
class Reader {
public:
    Reader(std::string path, std::string baseDir) : path_(std::move(path)), baseDir_(std::move(baseDir)) {}

    // Builds the message from the outside in: with path_ "game.json", entry "rooms[2]" and what
    // "expected an object", it reads "game.json: rooms[2]: expected an object". Because it never
    // returns, a caller may write "if (!p) r.Fail(...)" and use p on the next line.
    [[noreturn]] void Fail(const std::string& entry, const std::string& what) const {
        throw ProjectError(path_ + ": " + entry + ": " + what);
    }

    // Refuses any key outside the list, so a misspelt optional key stops the build instead of
    // silently leaving a default in place. It doesn't look for required keys; each reader tests
    // those after Get. A JSON null is a null pointer in json-c and fails the object test here.
    void Keys(json_object* object, const std::string& entry, std::initializer_list<const char*> allowed) const {
        if (!json_object_is_type(object, json_type_object)) Fail(entry, "expected an object");
        json_object_object_foreach(object, key, value) {
            (void)value;
            if (std::none_of(allowed.begin(), allowed.end(), [&](const char* k) { return std::string(k) == key; }))
                Fail(entry, std::string("unknown key \"") + key + "\"");
        }
    }

    // Returns null both when the key is absent and when its value is JSON null, so "caption": null
    // counts as leaving the caption out. The object keeps ownership of the value, and callers must
    // not release it.
    static json_object* Get(json_object* object, const char* key) {
        json_object* value = nullptr;
        return json_object_object_get_ex(object, key, &value) ? value : nullptr;
    }

    // Both bounds are inclusive. A number written with a fraction, even 1.0, has json-c's double
    // type and is refused. Callers narrow the result with a plain cast, so the bounds they pass
    // must fit the type they cast to.
    std::int64_t Int(json_object* value, const std::string& entry, std::int64_t low, std::int64_t high) const {
        if (!json_object_is_type(value, json_type_int)) Fail(entry, "expected an integer");
        errno = 0;
        const std::int64_t v = json_object_get_int64(value);
        if (v < low || v > high) Fail(entry, "value " + std::to_string(v) + " is out of range");
        return v;
    }
    std::uint64_t UInt64(json_object* value, const std::string& entry) const {
        if (!json_object_is_type(value, json_type_int)) Fail(entry, "expected an integer");
        // The signed read is only a sign test. json-c clamps values above the signed 64-bit
        // maximum to that maximum, so they still look positive here, and the unsigned read below
        // then returns them in full.
        if (json_object_get_int64(value) < 0) Fail(entry, "expected a non-negative integer");
        return json_object_get_uint64(value);
    }
    // Takes integers as well as doubles, so 1 and 1.0 are equal here. It doesn't test for NaN or
    // infinity; callers that need a finite value check it themselves.
    double Number(json_object* value, const std::string& entry) const {
        if (!json_object_is_type(value, json_type_int) && !json_object_is_type(value, json_type_double))
            Fail(entry, "expected a number");
        return json_object_get_double(value);
    }
    bool Bool(json_object* value, const std::string& entry) const {
        if (!json_object_is_type(value, json_type_boolean)) Fail(entry, "expected true or false");
        return json_object_get_boolean(value);
    }
    std::string String(json_object* value, const std::string& entry) const {
        if (!json_object_is_type(value, json_type_string)) Fail(entry, "expected a string");
        std::string text(json_object_get_string(value), std::size_t(json_object_get_string_len(value)));
        // The runner reads every text as NUL-terminated UTF-8.
        if (text.find('\0') != std::string::npos) Fail(entry, "the text holds a NUL character");
        if (!ValidUtf8(text)) Fail(entry, "the text is not valid UTF-8");
        return text;
    }
    // Decodes one code point per round: the lead byte gives n, the number of bytes that follow,
    // and each of those adds six bits. E2 82 AC has n = 2 and cp goes 0x2, 0x82, 0x20AC, which is
    // above the least value for three bytes. An empty text is valid.
    static bool ValidUtf8(const std::string& text) {
        for (std::size_t i = 0; i < text.size();) {
            const auto c = static_cast<unsigned char>(text[i]);
            std::size_t n = 0;
            std::uint32_t cp = 0;
            if (c < 0x80) {
                ++i;
                continue;
            } else if ((c & 0xE0) == 0xC0) {
                n = 1, cp = c & 0x1F;
            } else if ((c & 0xF0) == 0xE0) {
                n = 2, cp = c & 0x0F;
            } else if ((c & 0xF8) == 0xF0) {
                n = 3, cp = c & 0x07;
            } else {
                // Reached by a continuation byte (0x80 to 0xBF) standing where a lead byte
                // belongs, and by 0xF8 and above.
                return false;
            }
            // i + n is the index of the sequence's last byte, so it must be below size(). The loop
            // below relies on this and reads text[i + k] without a bounds test of its own.
            if (i + n >= text.size()) return false;
            for (std::size_t k = 1; k <= n; ++k) {
                const auto d = static_cast<unsigned char>(text[i + k]);
                if ((d & 0xC0) != 0x80) return false;
                cp = cp << 6 | (d & 0x3F);
            }
            // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
            static const std::uint32_t kLeast[4] = {0, 0x80, 0x800, 0x10000};
            // n is 1 to 3 here, since ASCII bytes have already moved on. C0 AF decodes to 0x2F,
            // less than the 0x80 that two bytes must reach, so it is refused as overlong.
            if (cp < kLeast[n] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return false;
            i += n + 1;
        }
        return true;
    }
    // A number that must be finite and greater than zero (speeds).
    double PositiveNumber(json_object* value, const std::string& entry) const {
        const double v = Number(value, entry);
        // Both tests are needed: NaN would pass "v <= 0" as false, and infinity is greater than 0.
        if (!std::isfinite(v) || v <= 0) Fail(entry, "expected a finite number greater than 0");
        return v;
    }
    // Hands back the same pointer it was given, so it can be called purely as a check with the
    // result ignored.
    json_object* Array(json_object* value, const std::string& entry) const {
        if (!json_object_is_type(value, json_type_array)) Fail(entry, "expected an array");
        return value;
    }
    // Adds the index to the entry, so a bad third element is reported as entry[2]. One bad element
    // throws away the whole list.
    std::vector<std::string> Strings(json_object* value, const std::string& entry) const {
        std::vector<std::string> out;
        Array(value, entry);
        for (std::size_t i = 0; i < json_object_array_length(value); ++i)
            out.push_back(String(json_object_array_get_idx(value, i), entry + "[" + std::to_string(i) + "]"));
        return out;
    }

    std::string Resolve(const std::string& file) const {
        // An empty name stays empty; joined to the base it would turn into the base folder itself.
        if (file.empty() || file[0] == '/' || baseDir_.empty()) return file;
        return baseDir_ + "/" + file;
    }
    // The error_code form keeps a missing or unreadable path from throwing; it simply counts as
    // not a folder.
    bool IsFolder(const std::string& file) const {
        std::error_code ec;
        return std::filesystem::is_directory(Resolve(file), ec);
    }
    bool ReadFile(const std::string& file, std::vector<std::uint8_t>& out) const {
        return ReadFileAsGiven(Resolve(file), out);
    }
    static bool ReadFileAsGiven(const std::string& file, std::vector<std::uint8_t>& out) {
        std::error_code ec;
        // Some platforms let a folder be opened as a stream and then yield no bytes, which would
        // pass for an empty file. On each false return, out is left as it was.
        if (std::filesystem::is_directory(file, ec)) return false;
        std::ifstream in(file, std::ios::binary);
        if (!in) return false;
        out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return true;
    }

private:
    std::string path_, baseDir_;
};

// Row numbers by name from the manifest.
struct Rows {
    std::map<std::string, std::uint32_t> byName;
    // Separates a description without a manifest from a manifest that lacks the name, so that Find
    // can give each its own message.
    bool loaded = false;
    // Throws when there is no such row and never returns a marker value, so callers store the
    // result directly.
    std::uint32_t Find(const Reader& r, const std::string& name, const std::string& entry) const {
        if (!loaded) r.Fail(entry, "names code \"" + name + "\" but the description has no \"code_manifest\"");
        const auto found = byName.find(name);
        if (found == byName.end()) r.Fail(entry, "no row \"" + name + "\" in the code manifest");
        return found->second;
    }
};

// ---------------------------------------------------------------------------------------------
// Helpers more than one kind's reader uses

void ReadFloats(const Reader& r, json_object* v, const std::string& entry, float* out, std::size_t n);
// The position in names must equal the object's index, because that position is the result. An
// integer may also be -1 for none, while an unknown name throws.
std::int32_t ObjectReference(const Reader& r, json_object* v, const std::vector<std::string>& names,
                             const std::string& entry);

// ---------------------------------------------------------------------------------------------
// The readers of each kind, called by Project_Parse in the description's order

void ReadHeader(const Reader& r, json_object* h, HeaderDesc& out);
void ReadOptions(const Reader& r, json_object* o, OptionsDesc& out);
void ReadLanguages(const Reader& r, json_object* l, LanguageDesc& out);
void ReadManifest(const Reader& r, json_object* v, const std::string& overridePath, Project& out, Rows& rows);
void ReadCodeUnits(const Reader& r, json_object* v, Project& out, Rows& rows);
void ReadScripts(const Reader& r, json_object* v, const Rows& rows, std::vector<ScriptDesc>& out);
std::vector<std::uint32_t> ReadCodeList(const Reader& r, json_object* v, const std::string& key, const Rows& rows,
                                        const char* prefix);
void ReadTags(const Reader& r, json_object* v, std::vector<std::string>& names, std::vector<AssetTagsDesc>& out);
void ReadTexturePages(const Reader& r, json_object* v, std::vector<TexturePageDesc>& out);
void ReadPageEntries(const Reader& r, json_object* v, std::size_t pageCount, std::vector<TexturePageEntryDesc>& out);
void ReadTextureGroups(const Reader& r, json_object* v, std::size_t pageCount, std::vector<TextureGroupDesc>& out);
void ReadEmbeddedImages(const Reader& r, json_object* v, std::size_t entryCount, std::vector<EmbeddedImageDesc>& out);
void ReadTilesets(const Reader& r, json_object* v, std::size_t pageCount, std::size_t entryCount,
                  std::vector<TilesetDesc>& out);
void ReadFonts(const Reader& r, json_object* v, std::vector<FontDesc>& fonts, std::vector<TexturePageDesc>& pages,
               std::vector<TexturePageEntryDesc>& entries);
void ReadSprites(const Reader& r, json_object* v, std::size_t entryCount, std::vector<SpriteDesc>& out);
void ReadShaders(const Reader& r, json_object* v, std::vector<ShaderDesc>& out);
void ReadExtensions(const Reader& r, json_object* v, std::vector<std::optional<ExtensionPackageDesc>>& out);
// Pushes one entry per array element, empty slots included, so that position and object index
// agree. out must be empty on entry, as parents are used as indexes into it.
void ReadObjects(const Reader& r, json_object* v, const Rows& rows, std::vector<ObjectDesc>& out);
void ReadPaths(const Reader& r, json_object* v, std::vector<PathDesc>& out);
void ReadParticles(const Reader& r, json_object* v, Project& out);
void ReadCurves(const Reader& r, json_object* v, std::vector<CurveDesc>& out);
void ReadAudioGroups(const Reader& r, json_object* v, std::vector<AudioGroupDesc>& out);
void ReadSounds(const Reader& r, json_object* v, std::size_t groupCount, std::vector<SoundDesc>& out);
void ReadSequences(const Reader& r, json_object* v, std::vector<SequenceDesc>& out);
void ReadTimeLines(const Reader& r, json_object* v, const Rows& rows, std::vector<TimeLineDesc>& out);
void ReadUILayers(const Reader& r, json_object* v, const Rows& rows, const std::vector<ObjectDesc>& objects,
                  std::vector<UILayerDesc>& out);
// Needs the finished object list, since instances refer to objects by their position in it. lastId
// goes in as the last id already taken and comes out raised past the ids used in the rooms.
void ReadRooms(const Reader& r, json_object* v, const Rows& rows, const std::vector<ObjectDesc>& objects,
               std::int32_t& lastId, std::vector<RoomDesc>& out);

} // namespace qfbuild::projectread
