// Image codecs: PNG, GIF, JPEG and DDS blobs held in memory (and the runner's own compact format)
// turned into width x height RGBA8 pixels, rows from the top; PNG files written from such pixels.
// Every decoder also answers the image's size alone, and has a form that decodes on a job thread
// and hands the result to a callback (which runs on that thread and owns the pixels).
#pragma once

#include <cstdint>

// No texture is larger than this on a side: a header claiming more is refused before any pixels
// are allocated.
constexpr int kImageMaxSide = 16384;

// (pixels or null, width, height, user data); width and height are -1 on failure.
using ImageDecodeCallback = void (*)(std::uint8_t* pixels, int width, int height, void* userData);

// The texture global scale (a power of two, 1 by default): PNG decodes given the scale flag halve
// their image while it allows.
int Image_GetGlobalScale();
void Image_SetGlobalScale(int scale);

// PNG. The synchronous decode keeps its result in one kept decoder until Image_ReleasePNGDecoder;
// a second decode while it is kept answers the kept image.
std::uint8_t* Image_DecodePNG(const std::uint8_t* data, std::uint32_t length, int* width, int* height, bool scale);
void Image_ReleasePNGDecoder();
// A decode whose pixels the caller owns (freed with Image_FreePixels); the kept decoder is untouched.
std::uint8_t* Image_DecodePNGOwned(const std::uint8_t* data, std::uint32_t length, int* width, int* height, bool scale);
bool Image_GetPNGSize(const std::uint8_t* data, std::uint32_t length, int* width, int* height);
bool Image_DecodePNGAsync(const std::uint8_t* data, std::uint32_t length, ImageDecodeCallback callback, void* userData,
                          bool onMainThread, bool scale);

// GIF (the first frame, over the logical screen). With fill set, transparent pixels take the
// average colour of their opaque neighbours.
std::uint8_t* Image_DecodeGIF(const std::uint8_t* data, std::uint32_t length, int* width, int* height, bool scale,
                              bool fill);
bool Image_GetGIFSize(const std::uint8_t* data, std::uint32_t length, int* width, int* height);
bool Image_DecodeGIFAsync(const std::uint8_t* data, std::uint32_t length, ImageDecodeCallback callback, void* userData,
                          bool onMainThread, bool scale);

// JPEG (grey, colour and four-component images).
std::uint8_t* Image_DecodeJPEG(const std::uint8_t* data, std::uint32_t length, int* width, int* height);
bool Image_GetJPEGSize(const std::uint8_t* data, std::uint32_t length, int* width, int* height);
bool Image_DecodeJPEGAsync(const std::uint8_t* data, std::uint32_t length, ImageDecodeCallback callback, void* userData,
                           bool onMainThread, bool scale);

// The compact format: "fioq" plain, "2zoq" packed with bzip2.
std::uint8_t* Image_DecodeQOI(const std::uint8_t* data, std::uint32_t length, int* width, int* height);
bool Image_GetQOISize(const std::uint8_t* data, std::uint32_t length, int* width, int* height);
bool Image_DecodeQOIAsync(const std::uint8_t* data, std::uint32_t length, ImageDecodeCallback callback, void* userData,
                          bool onMainThread, bool scale);

// DDS. The header gives the size, the level count and the texture format code (5 "DXT5", 16 BC7
// through "DX10", 17 the custom format with its two reserved words); another DXGI format of a
// "DX10" file leaves *format as it was.
bool DDS_ParseHeader(const std::uint8_t* data, std::uint32_t length, int* width, int* height, int* mipCount,
                     int* format, std::uint32_t* reserved1, std::uint32_t* reserved2);
// A copy of the payload after the header(s), or null; its length in *payloadLength.
std::uint8_t* DDS_CopyPayload(const std::uint8_t* data, std::uint32_t length, std::uint32_t* payloadLength);
void DDS_FreePayload(std::uint8_t* payload);
// The top level of a DDS file as RGBA8 pixels (the GL device samples no block-compressed format),
// or null with a console line: "DXT5" (5), BC7 through "DX10" (16), and the runner's packed form
// (17): the blocks of format 5 or 16 (first reserved word) deflated with zlib, their inflated
// length in the second reserved word.
std::uint8_t* Image_DecodeDDS(const std::uint8_t* data, std::uint32_t length, int* width, int* height);
// The same on a job thread: the device decodes no block format, so DDS pages cost the CPU what
// the other codecs do and are decoded off the frame like them.
bool Image_DecodeDDSAsync(const std::uint8_t* data, std::uint32_t length, ImageDecodeCallback callback, void* userData,
                          bool onMainThread);
// One 4 x 4 block of 16 bytes to texels in row order, RGBA8.
void Image_DecodeDXT5Block(const std::uint8_t block[16], std::uint8_t out[16][4]);
void Image_DecodeBC7Block(const std::uint8_t block[16], std::uint8_t out[16][4]);
// Rows of blocks (format 5 DXT5 or 16 BC7) covering width x height, decoded to RGBA8 pixels;
// null when the blocks do not cover the size.
std::uint8_t* Image_DecodeBlocks(const std::uint8_t* blocks, std::uint64_t length, int width, int height, int format);

// Halves an image by 2 x 2 box averages; works in place (target and source the same array).
void Image_BoxDownscale(int targetWidth, int targetHeight, std::uint8_t* target, int sourceWidth, int sourceHeight,
                        const std::uint8_t* source);

// Writes an 8-bit RGBA PNG: into the save area under the name, or, for a null name, at the
// position of the buffer with the given id.
bool write_png_file(const char* name, const std::uint8_t* pixels, int width, int height, int bufferId);
// The same into a growing block of memory (the builder and tests); false on a libpng error.
bool Image_EncodePNG(const std::uint8_t* pixels, int width, int height, std::uint8_t** out, std::uint32_t* outLength);

// Frees of the decoders' results (all plain frees through the memory manager).
void Image_FreePixels(std::uint8_t* pixels);
void ImageBuffer_Free(std::uint8_t* pixels);
void ImageBuffer_Free2(std::uint8_t* pixels);

// Whole-image decodes begun so far, by every codec on every thread (size queries are not
// counted): the loaders' tests read it to see that an image is decoded once on its way to a
// texture. Each codec's decode calls Image_CountDecode as it starts.
std::uint64_t Image_DecodeCount();
void Image_CountDecode();

// The kind of a blob by its first bytes.
enum class ImageKind { kUnknown, kRaw, kPNG, kGIF, kJPEG, kQOI, kDDS };
ImageKind Image_KindOf(const std::uint8_t* data, std::uint32_t length);
// Starts the decode job of a PNG, GIF, JPEG, compact or DDS blob; false for other kinds or when no
// job could be queued.
bool Image_DecodeAsync(const std::uint8_t* data, std::uint32_t length, ImageDecodeCallback callback, void* userData,
                       bool scale);
