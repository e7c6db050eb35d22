// Reads what is drawn: fonts, sprites, shaders, texture pages and their entries, groups, tags,
// embedded images and tilesets; apart from the scene, which names them by index.
#include "builder/ProjectRead.h"

#include "builder/Fonts.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>

namespace qfbuild::projectread {

// ---------------------------------------------------------------------------------------------
// Fonts

void ReadFonts(const Reader& r, json_object* v, std::vector<FontDesc>& fonts, std::vector<TexturePageDesc>& pages,
               std::vector<TexturePageEntryDesc>& entries) {
    // Each font adds one record to each of the three output lists, at the end of its turn, so the
    // lists grow in step. Unlike sprites and shaders, a font has no branch for an empty slot.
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
        // From here on messages carry the name as well as the position, for example fonts[0]
        // "fnt_body". That is why entry is not const.
        entry += " \"" + src.name + "\"";
        if (!seen.insert(src.name).second) r.Fail(entry, "duplicate name \"" + src.name + "\"");
        json_object* file = Reader::Get(item, "file");
        json_object* solid = Reader::Get(item, "solid");
        // Exactly one glyph source must be given. These two tests allow the code further down to
        // choose by looking at solid alone.
        if (!file && !solid) r.Fail(entry, "has no \"file\"");
        if (file && solid) r.Fail(entry, "has both a \"file\" and \"solid\" glyphs");
        if (file) src.file = r.String(file, entry + ".file");
        if (json_object* x = Reader::Get(item, "size")) {
            // The limit is tested on the double, before the value is narrowed to float.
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
        // Compared after both optional keys are read, so the built-in values count too: giving
        // just "first" fails if it lies above the default last. Equal values pass and give a range
        // of one character.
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
            // metric has three elements and the loop reads three, so the length is settled first.
            if (json_object_array_length(solid) != 3) r.Fail(entry + ".solid", "is not [advance, height, ink height]");
            int metric[3];
            for (std::size_t k = 0; k < 3; ++k)
                metric[k] = int(
                    r.Int(json_object_array_get_idx(solid, k), entry + ".solid[" + std::to_string(k) + "]", 0, 256));
            // Both sources fill the same font, page and pageEntry, so the steps after the branch
            // need not know which one ran. A failure brings its reason back in error, which is
            // reported under this font's entry.
            if (!Font_Solid(src, metric[0], metric[1], metric[2], font, page, pageEntry, error)) r.Fail(entry, error);
        } else {
            // The rasteriser gets the resolved path, while the folder test and its message use the
            // name as the description gives it. The test comes first so that a folder is reported
            // as such and not as a font that could not be read.
            const std::string path = r.Resolve(src.file);
            if (r.IsFolder(src.file)) r.Fail(entry, "file \"" + src.file + "\" is a folder");
            if (!Font_Rasterise(src, path, font, page, pageEntry, error)) r.Fail(entry, error);
        }
        // The index is taken before the push, when the size of the list is the place the new entry
        // will get: with an empty list the first font gets 0 and the second 1. It counts within
        // the entries list passed in, so a caller that joins that list to another must allow for
        // the shift.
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
            // A default sprite holds the place, so sprites after an empty slot keep the index by
            // which others name them.
            out.push_back(sprite);
            continue;
        }
        r.Keys(item, entry, {"name", "width", "height", "origin_x", "origin_y", "frames", "mask", "bbox"});
        json_object* name = Reader::Get(item, "name");
        if (!name) r.Fail(entry, "has no \"name\"");
        sprite.name = r.String(name, entry + ".name");
        entry += " \"" + sprite.name + "\"";
        // The empty test comes first, so an empty name is refused without being put in the set.
        if (sprite.name.empty() || !seen.insert(sprite.name).second) r.Fail(entry, "empty or duplicate name");
        json_object* width = Reader::Get(item, "width");
        json_object* height = Reader::Get(item, "height");
        if (!width || !height) r.Fail(entry, "needs \"width\" and \"height\"");
        // The lower bound of 1 for width and height keeps the last column and row, computed below
        // as size minus one, from going negative.
        sprite.width = std::int32_t(r.Int(width, entry + ".width", 1, 16384));
        sprite.height = std::int32_t(r.Int(height, entry + ".height", 1, 16384));
        if (json_object* x = Reader::Get(item, "origin_x"))
            sprite.originX = std::int32_t(r.Int(x, entry + ".origin_x", -16384, 16384));
        if (json_object* x = Reader::Get(item, "origin_y"))
            sprite.originY = std::int32_t(r.Int(x, entry + ".origin_y", -16384, 16384));
        // Box edges are inclusive: a sprite 20 wide has its right edge at 19. Right and bottom
        // depend on the size, so they are set here, before "bbox" may replace the four edges
        // together.
        sprite.bboxRight = sprite.width - 1;
        sprite.bboxBottom = sprite.height - 1;
        if (json_object* box = Reader::Get(item, "bbox")) {
            r.Array(box, entry + ".bbox");
            if (json_object_array_length(box) != 4) r.Fail(entry + ".bbox", "is not [left, top, right, bottom]");
            std::int32_t b[4];
            // Positions 0 and 2 are horizontal and limited by the width, 1 and 3 are vertical and
            // limited by the height. In a sprite of 20 by 10, left and right may go up to 19, top
            // and bottom up to 9.
            for (std::size_t k = 0; k < 4; ++k)
                b[k] = std::int32_t(r.Int(json_object_array_get_idx(box, k), entry + ".bbox", 0,
                                          (k % 2 ? sprite.height : sprite.width) - 1));
            // Equal edges pass, since they are inclusive: [5, 5, 5, 5] is a box of one pixel.
            // Reversed edges would make the mask size below wrong, so they stop here.
            if (b[2] < b[0] || b[3] < b[1]) r.Fail(entry + ".bbox", "right or bottom before left or top");
            sprite.bboxLeft = b[0], sprite.bboxTop = b[1], sprite.bboxRight = b[2], sprite.bboxBottom = b[3];
        }
        json_object* frames = Reader::Get(item, "frames");
        if (!frames) r.Fail(entry, "has no \"frames\"");
        r.Array(frames, entry + ".frames");
        // The highest index allowed is entryCount - 1. With no texture entries the range runs from
        // 0 to -1 and no frame fits, though an empty "frames" list still passes.
        for (std::size_t k = 0; k < json_object_array_length(frames); ++k)
            sprite.frames.push_back(
                std::int32_t(r.Int(json_object_array_get_idx(frames, k), entry + ".frames[" + std::to_string(k) + "]",
                                   0, std::int64_t(entryCount) - 1)));
        // "box": every pixel of the bounding box collides (one mask for all frames); "none": no mask.
        if (json_object* mask = Reader::Get(item, "mask")) {
            const std::string kind = r.String(mask, entry + ".mask");
            if (kind == "box") {
                // The mask has one bit per pixel, with each row rounded up to whole bytes, and it
                // covers the bounding box, not the whole sprite. For a box from 0 to 19 both ways
                // this gives (19 - 0 + 1 + 7) / 8 = 3 bytes a row and 20 rows, 60 bytes in all.
                // The box must be final by now, because the size is worked out from it.
                const std::size_t rowBytes = std::size_t(sprite.bboxRight - sprite.bboxLeft + 1 + 7) / 8;
                const std::size_t rows = std::size_t(sprite.bboxBottom - sprite.bboxTop + 1);
                // Filling with 0xFF also sets the spare bits at the end of a row, such as the last
                // 4 of the 24 in a row 20 pixels wide.
                sprite.masks = {std::vector<std::uint8_t>(rowBytes * rows, 0xFF)};
            } else if (kind != "none") {
                // "none" falls through without a message and leaves masks as it was, the same
                // result as leaving the key out.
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
        // Shared by both stages. It captures by reference, so its messages use the entry text with
        // the shader's name already added.
        auto stage = [&](const char* key) {
            json_object* file = Reader::Get(item, key);
            if (!file) r.Fail(entry, std::string("has no \"") + key + "\"");
            const std::string path = r.String(file, entry + "." + key);
            std::vector<std::uint8_t> bytes;
            // The folder test runs first and stops the read; a folder and an unreadable file give
            // the same message.
            if (r.IsFolder(path) || !r.ReadFile(path, bytes)) r.Fail(entry, "stage \"" + path + "\" not found");
            ShaderStageDesc s;
            // The bytes go into the string unchanged: line ends and encoding stay as they are in
            // the file.
            s.glsl.assign(bytes.begin(), bytes.end());
            // A NUL inside the text would cut the source short for a reader that takes it as a C
            // string, so the build stops instead.
            if (s.glsl.find('\0') != std::string::npos) r.Fail(entry, "stage \"" + path + "\" holds a NUL byte");
            return s;
        };
        // Both stages are required, and both must be set before the optional keys below, which
        // write through shader.vertex and shader.pixel.
        shader.vertex = stage("vertex");
        shader.pixel = stage("pixel");
        if (json_object* x = Reader::Get(item, "attributes")) shader.attributes = r.Strings(x, entry + ".attributes");
        if (json_object* x = Reader::Get(item, "samplers")) {
            const std::vector<std::string> names = r.Strings(x, entry + ".samplers");
            // A sampler's slot is its position in the list: two names get slots 0 and 1.
            // Reordering "samplers" therefore changes which slot a name is bound to.
            for (std::size_t k = 0; k < names.size(); ++k)
                shader.pixel->samplers.push_back({names[k], std::uint32_t(k)});
        }
        if (json_object* x = Reader::Get(item, "inputs")) {
            const std::vector<std::string> semantics = r.Strings(x, entry + ".inputs");
            // The semantic is stored as written with index 0 beside it; a digit at the end of the
            // text is not split off into the index.
            for (const std::string& semantic : semantics) shader.vertex->inputs.push_back({semantic, 0});
        }
        // An absent key and an explicit false come to the same thing: the vertex stage is given no
        // buffer and no uniform.
        if (json_object* x = Reader::Get(item, "globals"); x && r.Bool(x, entry + ".globals")) {
            // 320 bytes is the room for five matrices of sixteen 4-byte floats, 5 x 16 x 4. The
            // size stands in the buffer and again in the uniform that fills it, so a change to one
            // needs the same change in the other.
            shader.vertex->buffers = {{"Globals", 0, 320}};
            shader.vertex->uniforms = {{"qf_Matrices", 0, 0, 320, 5, 4, 4, 5}};
        }
        out.push_back(std::move(shader));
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
        // Duplicates are looked for among page names; two pages may still use the same image file.
        if (!seen.insert(pageName).second) r.Fail(entry, "duplicate name \"" + pageName + "\"");
        json_object* image = Reader::Get(item, "image");
        if (!image) r.Fail(entry, "has no \"image\"");
        const std::string file = r.String(image, entry + ".image");
        TexturePageDesc page;
        if (r.IsFolder(file)) r.Fail(entry, "image \"" + file + "\" is a folder");
        // The image is read even when the page turns out to be external, so the file has to be
        // there at build time in both cases.
        if (!r.ReadFile(file, page.blob)) r.Fail(entry, "image \"" + file + "\" not found");
        std::string store = "as_is";
        if (json_object* s = Reader::Get(item, "store")) store = r.String(s, entry + ".store");
        std::string problem;
        // Works on the bytes just loaded into page.blob, so it must follow the read. An unknown
        // "store" word or an image it cannot handle comes back as problem, which completes the
        // message after the file name.
        if (!PageImage_Store(page, store, &problem)) r.Fail(entry, "image \"" + file + "\" " + problem);
        if (json_object* g = Reader::Get(item, "group_index"))
            page.groupIndex = std::uint32_t(r.Int(g, entry + ".group_index", 0, 0xFFFF));
        // The whole flags field is written, as 1 or 0. Another flag added here would have to be
        // combined with this one and not assigned after it.
        if (json_object* d = Reader::Get(item, "may_downscale"))
            page.flags = r.Bool(d, entry + ".may_downscale") ? 1 : 0;
        if (json_object* m = Reader::Get(item, "mips")) page.mipCount = std::uint32_t(r.Int(m, entry + ".mips", 0, 16));
        // The blob is dropped last because PageImage_Store needs it. Clearing it any earlier would
        // leave that call without an image to work on.
        if (json_object* e = Reader::Get(item, "external"); e && r.Bool(e, entry + ".external")) page.blob.clear();
        out.push_back(std::move(page));
    }
}

// Reads the entries that sprites, tilesets and embedded images name by index. There is no branch
// for an empty slot here, and each entry must lie on one of the pageCount pages already read.
void ReadPageEntries(const Reader& r, json_object* v, std::size_t pageCount, std::vector<TexturePageEntryDesc>& out) {
    r.Array(v, "texture_entries");
    for (std::size_t i = 0; i < json_object_array_length(v); ++i) {
        const std::string entry = "texture_entries[" + std::to_string(i) + "]";
        json_object* item = json_object_array_get_idx(v, i);
        r.Keys(item, entry,
               {"page", "x", "y", "width", "height", "x_offset", "y_offset", "drawn_width", "drawn_height",
                "frame_width", "frame_height"});
        // The range is exactly that of a 16-bit signed number, so the cast loses nothing. The
        // fallback skips the range check; the ones passed below are 0 or a value that has been
        // through it.
        auto field = [&](const char* key, std::int64_t fallback) -> std::int16_t {
            json_object* f = Reader::Get(item, key);
            return std::int16_t(f ? r.Int(f, entry + "." + key, -32768, 32767) : fallback);
        };
        json_object* page = Reader::Get(item, "page");
        if (!page) r.Fail(entry, "has no \"page\"");
        const std::int64_t pageIndex = r.Int(page, entry + ".page", 0, 32767);
        // The first check keeps the index within 16 bits, as it is stored that way; this one ties
        // it to the pages that exist and can say so in its message.
        if (std::size_t(pageIndex) >= pageCount)
            r.Fail(entry, "page " + std::to_string(pageIndex) + " is not in \"texture_pages\"");
        TexturePageEntryDesc e;
        // Read ahead of the other fields because the drawn and frame sizes fall back on them. The
        // fallback of 0 makes a missing size fail the same test as a size of 0 or less.
        const std::int16_t w = field("width", 0), h = field("height", 0);
        if (w <= 0 || h <= 0) r.Fail(entry, "needs a \"width\" and \"height\" above 0");
        // An entry on page 2 that gives just width 16 and height 8 becomes 0, 0, 16, 8, 0, 0, 16,
        // 8, 16, 8, 2: drawn and framed at its own size, with no offset.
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
        // Copies eleven 16-bit values, 22 bytes, purely by position. The order of the array above
        // is therefore the order of the record, and swapping two lines there swaps two fields in
        // the output.
        std::memcpy(e.fields, values, sizeof values);
        out.push_back(e);
    }
}

// An absent key gives an empty list, not an error. The limit is exclusive: with 3, the indices 0
// to 2 pass; with 0, no index fits and the list has to be empty. Order and repeats are kept as
// given.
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
        // Set before the optional key is read, so a group without "extension" gets this one, while
        // an empty text in the description is kept as an empty extension.
        g.extension = ".png";
        if (json_object* e = Reader::Get(item, "extension")) g.extension = r.String(e, entry + ".extension");
        if (json_object* k = Reader::Get(item, "kind")) {
            const std::string kind = r.String(k, entry + ".kind");
            // Other words are refused before the mapping below, which would otherwise turn a
            // misspelt kind into 0 without a word.
            if (kind != "default" && kind != "dynamic") r.Fail(entry + ".kind", "expected \"default\" or \"dynamic\"");
            g.kind = kind == "dynamic" ? 1 : 0;
        }
        g.pages = ReadIndexList(r, item, "pages", entry, pageCount);
        // Page indices are checked against the real number of pages, but the counts of sprites,
        // fonts and tilesets are not passed in. For those three the check just keeps an index
        // between 0 and 65535, and says nothing about whether the asset exists.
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
        // Kind and index are held to fixed ranges and not compared with the asset lists, so a tag
        // on an asset that does not exist passes here.
        a.index = std::int32_t(r.Int(index, entry + ".index", 0, 0xFFFFFF));
        a.tags = r.Strings(tags, entry + ".tags");
        // With ["enemy", "boss"] and then ["boss", "big"], names becomes enemy, boss, big. The
        // search is linear, which keeps the order of first appearance without a second container.
        // The asset's own list is stored as written, repeats included.
        for (const std::string& tag : a.tags)
            if (std::find(names.begin(), names.end(), tag) == names.end()) names.push_back(tag);
        out.push_back(std::move(a));
    }
}

// Reads named references to texture entries, so those must be counted before this is called. Names
// are not compared with each other, and "entry" may be left out, in which case the built-in value
// of the description stays.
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
            // The slot is marked absent instead of being left out, so tilesets after it keep the
            // index that tile layers use.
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
        // Common reader for the numeric keys: a given value must lie from lo to hi, both included,
        // and an absent one yields the fallback without a check.
        auto num = [&](const char* key, std::int64_t lo, std::int64_t hi, std::int64_t fallback) {
            json_object* c = Reader::Get(item, key);
            return c ? r.Int(c, entry + "." + key, lo, hi) : fallback;
        };
        // Records whether "page" was written at all. The page number cannot tell, since a missing
        // page and page 0 both give 0 below.
        t.hasPageEntry = Reader::Get(item, "page") != nullptr;
        if (json_object* e = Reader::Get(item, "entry")) {
            // A tileset takes its picture either from an existing texture entry or from a
            // rectangle on a page, and giving both is refused. Giving neither passes.
            if (t.hasPageEntry) r.Fail(entry, "has both \"entry\" and \"page\"");
            t.entry = std::int32_t(r.Int(e, entry + ".entry", 0, std::int64_t(entryCount) - 1));
        }
        // With 3 pages the index may be 0 to 2. With no pages the bound becomes the largest 16-bit
        // value, so the index is then checked just for fitting its type.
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
        // At least one frame is required, so a tileset without animation has one frame per tile,
        // and a count of ids equal to tile_count is then right.
        t.frameCount = std::int32_t(num("frame_count", 1, 1 << 12, 1));
        // Stays in 64 bits: the upper bound of 2 to the power 40 is far beyond a 32-bit number, so
        // a narrowing cast like those around it would lose high bits.
        t.frameLengthMicros = num("frame_length_us", 0, std::int64_t(1) << 40, 0);
        t.sprite = std::int32_t(num("sprite", -1, 0x7FFFFFFF, -1));
        if (json_object* b = Reader::Get(item, "preload")) t.preload = r.Bool(b, entry + ".preload");
        if (json_object* tiles = Reader::Get(item, "tiles")) {
            r.Array(tiles, entry + ".tiles");
            const std::size_t n = json_object_array_length(tiles);
            // The ids form a full table, one for each frame of each tile: 8 tiles of 2 frames need
            // 16. Both counts are widened before multiplying, because at their limits the product
            // is 2 to the power 31, one more than a signed 32-bit number holds. A tileset with no
            // "tiles" key skips this check and keeps an empty list.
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

} // namespace qfbuild::projectread
