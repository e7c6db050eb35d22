/*
 * Packs RGBA pixels into a byte-oriented compact format, turns a page's blob into the stored form
 * asked for, and writes the TGIN and EMBI chunks. CompactImageBlob codes pixels against the one
 * before with the help of Hash, Delta and FlushRun. PageImage_Store sets the page's size, decodes
 * when another form is wanted, and passes the pixels to that encoder or to the PNG one. The chunk
 * writers reserve offset fields first and bind them when the target's position is known; embedded
 * images bind into the page entry chunk, which must therefore be written before them.
 */
#include "builder/Images.h"

#include "Files/Graphics/NativeTexture.h"
#include "Files/Graphics_API/ImageCodecs.h"
#include "Platform/MemoryManager.h"

#include <bzlib.h>

#include <array>
#include <cstring>
#include <stdexcept>

namespace qfbuild {

namespace {

// Picks one of 64 slots by XOR of the four channels. The decoder must compute the same value, or
// slot references would name other colours. Opaque black (0, 0, 0, 255) gives 255 & 63 = 63.
int Hash(const std::uint8_t* p) {
    return (p[0] ^ p[1] ^ p[2] ^ p[3]) & 63;
}

// A channel difference as the signed value the decoder adds (modulo 256).
int Delta(std::uint8_t now, std::uint8_t before) {
    // The difference wraps: from 255 to 2 is -253, which becomes 3, so a step across the end of
    // the byte range still counts as a small one.
    return int(std::int8_t(std::uint8_t(now - before)));
}

// Writes the pending repeats and leaves run at 0. Up to 32 repeats take one byte, 0x40 to 0x5F; 33
// to 8224 take two, with run - 33 in 13 bits. A run of 300 gives 267, written as 0x61 0x0B; a run
// of 8225 is split into 0x7F 0xFF and 0x40.
void FlushRun(std::vector<std::uint8_t>& out, std::uint32_t& run) {
    while (run > 0) {
        if (run <= 32) {
            out.push_back(std::uint8_t(0x40 | (run - 1)));
            run = 0;
        } else {
            const std::uint32_t n = run > 8224 ? 8224 : run;
            const std::uint32_t v = n - 33;
            out.push_back(std::uint8_t(0x60 | (v >> 8)));
            out.push_back(std::uint8_t(v & 0xFF));
            run -= n;
        }
    }
}

} // namespace

std::vector<std::uint8_t> CompactImageBlob(const std::uint8_t* rgba, int width, int height, bool packed) {
    // Each side is stored in 16 bits, low byte first, so a larger one could not be written in the
    // header.
    if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF)
        throw std::invalid_argument("a compact image is 1 to 65535 pixels on a side");
    std::vector<std::uint8_t> out = {'f',
                                     'i',
                                     'o',
                                     'q',
                                     std::uint8_t(width),
                                     std::uint8_t(width >> 8),
                                     std::uint8_t(height),
                                     std::uint8_t(height >> 8),
                                     0,
                                     0,
                                     0,
                                     0};
    // The decoder has to start from the same state: previous pixel opaque black, all 64 slots
    // zero. An image that begins with opaque black therefore begins with a run.
    std::uint8_t px[4] = {0, 0, 0, 255};
    std::uint8_t index[64][4] = {};
    std::uint32_t run = 0;
    const std::size_t count = std::size_t(width) * std::size_t(height);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = rgba + i * 4;
        if (std::memcmp(p, px, 4) == 0) {
            ++run;
            continue;
        }
        // The repeats come before this pixel in the image, so they must be written before its own
        // code.
        FlushRun(out, run);
        const int h = Hash(p);
        if (std::memcmp(index[h], p, 4) == 0) {
            // A slot hit is one byte, 0x00 to 0x3F. The slot already holds this colour, so only
            // the previous pixel needs updating.
            out.push_back(std::uint8_t(h));
            std::memcpy(px, p, 4);
            continue;
        }
        const int dr = Delta(p[0], px[0]), dg = Delta(p[1], px[1]), db = Delta(p[2], px[2]), da = Delta(p[3], px[3]);
        auto in = [](int v, int low, int high) { return v >= low && v <= high; };
        if (da == 0 && in(dr, -2, 1) && in(dg, -2, 1) && in(db, -2, 1)) {
            // Two low bits per channel, in two's complement: differences -1, 0, 1 become 3, 0, 1
            // and give 0xB1. The tests run from the shortest code to the longest, so the first
            // that fits is the smallest.
            out.push_back(std::uint8_t(0x80 | (dr & 3) << 4 | (dg & 3) << 2 | (db & 3)));
        } else if (da == 0 && in(dr, -16, 15) && in(dg, -8, 7) && in(db, -8, 7)) {
            out.push_back(std::uint8_t(0xC0 | (dr & 31)));
            out.push_back(std::uint8_t((dg & 15) << 4 | (db & 15)));
        } else if (in(dr, -16, 15) && in(dg, -16, 15) && in(db, -16, 15) && in(da, -16, 15)) {
            // Twenty bits of differences, five per channel, spread over three bytes: red is split
            // 4 and 1, blue 2 and 3. The first byte stays within 0xE0 to 0xEF, clear of the other
            // codes.
            out.push_back(std::uint8_t(0xE0 | ((dr & 31) >> 1)));
            out.push_back(std::uint8_t((dr & 1) << 7 | (dg & 31) << 2 | ((db & 31) >> 3)));
            out.push_back(std::uint8_t((db & 7) << 5 | (da & 31)));
        } else {
            // The low four bits tell which channels follow as plain values, red being 8 and alpha
            // 1. From (10, 20, 30, 255) to (200, 20, 30, 255) red moves by -66 after wrapping, so
            // 0xF8 0xC8 is written.
            std::uint8_t tag = 0xF0;
            for (int c = 0; c < 4; ++c)
                if (p[c] != px[c]) tag |= std::uint8_t(8 >> c);
            out.push_back(tag);
            for (int c = 0; c < 4; ++c)
                if (p[c] != px[c]) out.push_back(p[c]);
        }
        std::memcpy(px, p, 4);
        std::memcpy(index[h], p, 4);
    }
    // Repeats at the end of the image are still pending here. No end mark follows; width times
    // height tells how many pixels there are.
    FlushRun(out, run);
    if (!packed) return out;

    // One percent plus 600 bytes is the room bzip2 needs for input that does not shrink. The call
    // replaces capacity with the packed length, which the resize below uses to cut the buffer.
    unsigned int capacity = unsigned(out.size() + out.size() / 100 + 600);
    std::vector<std::uint8_t> packedOut(12 + capacity);
    if (BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(packedOut.data() + 12), &capacity,
                                 reinterpret_cast<char*>(out.data()), unsigned(out.size()), 9, 0, 0) != BZ_OK)
        throw std::runtime_error("bzip2 could not pack the image");
    packedOut.resize(12 + capacity);
    const std::uint32_t plainSize = std::uint32_t(out.size());
    // The size is copied in front of the packed data so that it can be read without unpacking.
    // plainSize counts the whole plain blob, its own 12-byte header included, as that is what was
    // compressed.
    const std::uint8_t header[12] = {'2',
                                     'z',
                                     'o',
                                     'q',
                                     out[4],
                                     out[5],
                                     out[6],
                                     out[7],
                                     std::uint8_t(plainSize),
                                     std::uint8_t(plainSize >> 8),
                                     std::uint8_t(plainSize >> 16),
                                     std::uint8_t(plainSize >> 24)};
    std::memcpy(packedOut.data(), header, 12);
    return packedOut;
}

bool PageImage_Store(TexturePageDesc& page, const std::string& store, std::string* problem) {
    const std::vector<std::uint8_t>& blob = page.blob;
    const auto length = std::uint32_t(blob.size());
    int w = 0, h = 0;
    const ImageKind kind = Image_KindOf(blob.data(), length);
    // A raw image has a 16-byte header with width at byte 4, height at 8 and its kind at 12, the
    // pixels following.
    if (kind == ImageKind::kRaw && blob.size() >= 16) {
        std::uint32_t rw, rh;
        std::memcpy(&rw, blob.data() + 4, 4);
        std::memcpy(&rh, blob.data() + 8, 4);
        w = int(rw);
        h = int(rh);
    } else if (kind == ImageKind::kUnknown || !GR_ImageQuerySize(blob.data(), length, &w, &h)) {
        *problem = "is not an image the runner reads (PNG, JPEG, GIF, DDS, compact or \"RAW \")";
        return false;
    }
    if (w <= 0 || h <= 0 || w > 0xFFFF || h > 0xFFFF) {
        *problem = "has an unsupported size";
        return false;
    }
    page.width = std::uint32_t(w);
    page.height = std::uint32_t(h);
    // Returns before any decoding, so the blob stays byte for byte and only the page's size has
    // been set.
    if (store == "as_is") return true;
    if (store != "png" && store != "compact" && store != "compact_packed") {
        *problem = "cannot be stored as \"" + store + "\" (as_is, png, compact or compact_packed)";
        return false;
    }
    std::vector<std::uint8_t> pixels;
    if (kind == ImageKind::kRaw) {
        std::uint32_t rawKind;
        std::memcpy(&rawKind, blob.data() + 12, 4);
        // Only four bytes per pixel can be taken over: a 10 by 10 image needs at least 16 + 400
        // bytes.
        if (rawKind == 1 || blob.size() < 16 + std::size_t(w) * h * 4) {
            *problem = "is a 16-bit or short \"RAW \" image";
            return false;
        }
        pixels.assign(blob.begin() + 16, blob.begin() + 16 + std::ptrdiff_t(w) * h * 4);
    } else {
        const std::uint8_t* decoded = nullptr;
        int dw = 0, dh = 0;
        // The decoded size must equal the size already put in the page, since the copy below
        // counts its bytes from w and h.
        if (!GR_ImageDecode(blob.data(), length, false, &decoded, &dw, &dh) || dw != w || dh != h) {
            GR_ImageFree(decoded);
            *problem = "cannot be decoded";
            return false;
        }
        pixels.assign(decoded, decoded + std::size_t(w) * h * 4);
        GR_ImageFree(decoded);
    }
    if (store == "png") {
        std::uint8_t* png = nullptr;
        std::uint32_t pngLength = 0;
        if (!Image_EncodePNG(pixels.data(), w, h, &png, &pngLength)) {
            *problem = "cannot be written as PNG";
            return false;
        }
        page.blob.assign(png, png + pngLength);
        // The encoder's buffer belongs to the caller and is released once the page has its copy.
        MemoryManager_Free(png);
    } else {
        page.blob = CompactImageBlob(pixels.data(), w, h, store == "compact_packed");
    }
    return true;
}

void WriteTextureGroups(DataFileWriter& writer, const std::vector<TextureGroupDesc>& groups, std::uint32_t version) {
    Chunk& c = writer.Add("TGIN");
    c.U32(version);
    const std::vector<std::size_t> slots = c.List(groups.size());
    // Positions of the four list fields of each group. The lists are written only after the last
    // group record, so the fields must be remembered until then.
    std::vector<std::array<std::size_t, 4>> lists(groups.size());
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const TextureGroupDesc& g = groups[i];
        c.BindHere(slots[i]);
        c.String(g.name);
        if (g.folder.empty())
            c.NoString();
        else
            c.String(g.folder);
        c.String(g.extension);
        c.U32(g.kind);
        for (std::size_t k = 0; k < 4; ++k) lists[i][k] = c.Offset();
    }
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const TextureGroupDesc& g = groups[i];
        // This order decides which field each list is bound to; changing it would swap, say,
        // sprites and fonts for the reader. An empty list still writes its zero count.
        const std::vector<std::uint32_t>* all[4] = {&g.pages, &g.sprites, &g.fonts, &g.tilesets};
        for (std::size_t k = 0; k < 4; ++k) {
            c.BindHere(lists[i][k]);
            c.U32(std::uint32_t(all[k]->size()));
            for (std::uint32_t v : *all[k]) c.U32(v);
        }
    }
}

void WriteEmbeddedImages(DataFileWriter& writer, const std::vector<EmbeddedImageDesc>& images,
                         const PageEntryPlaces& entries, std::uint32_t version) {
    Chunk& c = writer.Add("EMBI");
    c.U32(version);
    c.U32(std::uint32_t(images.size()));
    for (const EmbeddedImageDesc& image : images) {
        c.String(image.name);
        const std::size_t field = c.Offset();
        // A negative entry leaves the field unbound. Any other must index the positions recorded
        // when the page entries were written; with no such chunk there is nothing to bind to and
        // the build stops with an exception.
        if (image.entry >= 0) {
            if (!entries.chunk || std::size_t(image.entry) >= entries.positions.size())
                throw std::invalid_argument("embedded image \"" + image.name + "\" names no page entry");
            c.Bind(field, *entries.chunk, entries.positions[std::size_t(image.entry)]);
        }
    }
}

} // namespace qfbuild
