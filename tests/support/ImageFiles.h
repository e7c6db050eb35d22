// Small image files made in memory for the codec tests, fixtures and fuzz seeds: PNG of any colour
// type and depth through libpng, JPEG through libjpeg, GIF through giflib, and DXT5 DDS by hand.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

namespace ImageFiles {

// PNG with the given colour type and bit depth; samples are packed rows as libpng takes them.
// Palette images take palette entries (r, g, b) and optional tRNS alphas.
struct PngLayout {
    int width = 1, height = 1;
    int colourType = PNG_COLOR_TYPE_RGBA;
    int bitDepth = 8;
    std::vector<std::uint8_t> rows; // height x row bytes
    std::vector<png_color> palette;
    std::vector<std::uint8_t> paletteAlpha;
};

inline std::vector<std::uint8_t> Png(const PngLayout& layout) {
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto* v = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(p));
            v->insert(v->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, png_uint_32(layout.width), png_uint_32(layout.height), layout.bitDepth, layout.colourType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!layout.palette.empty()) png_set_PLTE(png, info, layout.palette.data(), int(layout.palette.size()));
    if (!layout.paletteAlpha.empty())
        png_set_tRNS(png, info, layout.paletteAlpha.data(), int(layout.paletteAlpha.size()), nullptr);
    png_write_info(png, info);
    const std::size_t rowBytes = layout.rows.size() / std::size_t(layout.height);
    for (int y = 0; y < layout.height; ++y)
        png_write_row(png, const_cast<png_bytep>(layout.rows.data() + std::size_t(y) * rowBytes));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

inline std::vector<std::uint8_t> PngRgba(int w, int h, const std::vector<std::uint8_t>& rgba) {
    PngLayout s;
    s.width = w;
    s.height = h;
    s.rows = rgba;
    return Png(s);
}

// JPEG of 1 (grey) or 3 (RGB) components at the given quality, progressive if asked (the
// library's usual scans: six for grey, ten for colour).
inline std::vector<std::uint8_t> Jpeg(int w, int h, int components, const std::vector<std::uint8_t>& samples,
                                      int quality = 95, bool progressive = false) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = components;
    c.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    if (progressive) jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(samples.data() + std::size_t(c.next_scanline) * w * components);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    std::vector<std::uint8_t> out(mem, mem + size);
    jpeg_destroy_compress(&c);
    std::free(mem);
    return out;
}

// GIF: logical screen sw x sh, one frame at (left, top) of fw x fh with the given indices, a
// global colour table, and a transparent index (-1 none).
struct GifSpec {
    int screenWidth = 1, screenHeight = 1;
    int left = 0, top = 0, frameWidth = 1, frameHeight = 1;
    std::vector<GifColorType> colours; // rounded up to a power of two by giflib
    std::vector<GifByteType> indices;
    int transparent = -1;
};

// A frame of two pixels (opaque, then transparent) at (8000, 4000) on a screen of 8697 x 8481.
inline GifSpec SmallFrameOnHugeScreen() {
    GifSpec layout;
    layout.screenWidth = 8697;
    layout.screenHeight = 8481;
    layout.left = 8000;
    layout.top = 4000;
    layout.frameWidth = 2;
    layout.colours = {{10, 20, 30}, {40, 50, 60}};
    layout.indices = {1, 0};
    layout.transparent = 0;
    return layout;
}

inline std::vector<std::uint8_t> Gif(const GifSpec& layout) {
    std::vector<std::uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(
        &out,
        [](GifFileType* g, const GifByteType* data, int n) {
            auto* v = static_cast<std::vector<std::uint8_t>*>(g->UserData);
            v->insert(v->end(), data, data + n);
            return n;
        },
        &error);
    int size = 2;
    while (size < int(layout.colours.size())) size *= 2;
    std::vector<GifColorType> colours = layout.colours;
    colours.resize(std::size_t(size));
    ColorMapObject* map = GifMakeMapObject(size, colours.data());
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, layout.screenWidth, layout.screenHeight, 8, 0, map);
    if (layout.transparent >= 0) {
        GraphicsControlBlock gcb{};
        gcb.TransparentColor = layout.transparent;
        gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
        GifByteType ext[4];
        EGifGCBToExtension(&gcb, ext);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext);
    }
    EGifPutImageDesc(gif, layout.left, layout.top, layout.frameWidth, layout.frameHeight, false, nullptr);
    for (int y = 0; y < layout.frameHeight; ++y)
        EGifPutLine(gif, const_cast<GifByteType*>(layout.indices.data() + std::size_t(y) * layout.frameWidth),
                    layout.frameWidth);
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

// A "DXT5" DDS of whole 4 x 4 blocks, each given as its 16 bytes.
inline std::vector<std::uint8_t> DdsDxt5(int w, int h, const std::vector<std::uint8_t>& blocks) {
    std::vector<std::uint8_t> out(128, 0);
    auto put = [&out](std::size_t at, std::uint32_t v) { std::memcpy(out.data() + at, &v, 4); };
    std::memcpy(out.data(), "DDS ", 4);
    put(4, 124);
    put(12, std::uint32_t(h));
    put(16, std::uint32_t(w));
    put(28, 1);
    put(76, 32);
    put(80, 4);
    std::memcpy(out.data() + 84, "DXT5", 4);
    out.insert(out.end(), blocks.begin(), blocks.end());
    return out;
}

// A "DX10" DDS with DXGI format 98: BC7 blocks of 16 bytes each.
inline std::vector<std::uint8_t> DdsBc7(int w, int h, const std::vector<std::uint8_t>& blocks) {
    std::vector<std::uint8_t> out = DdsDxt5(w, h, {});
    std::memcpy(out.data() + 84, "DX10", 4);
    const std::uint32_t dx10[5] = {98, 3, 0, 1, 0};
    out.resize(148);
    std::memcpy(out.data() + 128, dx10, sizeof dx10);
    out.insert(out.end(), blocks.begin(), blocks.end());
    return out;
}

// The runner's packed DDS: blocks of format 5 or 16 deflated, the format and their length in the
// two reserved words.
inline std::vector<std::uint8_t> DdsPacked(int w, int h, std::uint32_t format,
                                           const std::vector<std::uint8_t>& blocks) {
    std::vector<std::uint8_t> out = DdsDxt5(w, h, {});
    const std::uint32_t words[3] = {format, std::uint32_t(blocks.size()), 0xFFFFFFFFu};
    std::memcpy(out.data() + 32, &words[0], 4);
    std::memcpy(out.data() + 36, &words[1], 4);
    std::memcpy(out.data() + 84, &words[2], 4);
    uLongf packed = compressBound(uLong(blocks.size()));
    std::vector<std::uint8_t> z(packed);
    compress(z.data(), &packed, blocks.data(), uLong(blocks.size()));
    out.insert(out.end(), z.begin(), z.begin() + std::ptrdiff_t(packed));
    return out;
}

// Writes a BC7 block field by field, least significant bit of byte 0 first.
struct Bc7Block {
    std::uint8_t bytes[16] = {};
    int at = 0;
    Bc7Block& Put(std::uint32_t value, int bits) {
        for (int i = 0; i < bits; ++i, ++at)
            if ((value >> i) & 1) bytes[at >> 3] |= std::uint8_t(1u << (at & 7));
        return *this;
    }
    // The mode: that many zero bits, then a one.
    Bc7Block& Mode(int mode) { return Put(1u << mode, mode + 1); }
    std::vector<std::uint8_t> Bytes() const { return std::vector<std::uint8_t>(bytes, bytes + 16); }
};

} // namespace ImageFiles
