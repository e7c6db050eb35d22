// Native textures: size, surface format, an optional pixel copy or image blob, and the device
// objects made from them on first use (with CPU-built mip levels and a multisampled twin for render
// targets).
#pragma once

#include <cstdint>

// Surface format codes.
enum SurfaceFormat : int {
    kSurfaceBC1 = 1,
    kSurfaceBC3 = 5,
    kSurfaceRGBA8 = 6,
    kSurfaceNone = 7,
    kSurfaceDepth = 8,
    kSurfaceR16F = 9,
    kSurfaceR32F = 10,
    kSurfaceRGBA4 = 11,
    kSurfaceR8 = 12,
    kSurfaceRG8 = 13,
    kSurfaceRGBA16F = 14,
    kSurfaceRGBA32F = 15,
    kSurfaceBC7 = 16,
};

// Flags of a native texture.
constexpr std::uint32_t kNtNoDownscale = 0x2, kNtWantsMips = 0x10, kNtHasMipChain = 0x20, kNtCpuMips = 0x40,
                        kNtCounted = 0x80, kNtKeepOnUnbind = 0x100, kNtDepth = 0x200, kNtSourceMips = 0x400,
                        kNtFresh = 0x800, kNtWindowOrder = 0x1000;
// Create flags of GR_D3D_NewTexture.
constexpr std::uint32_t kCreateRenderTarget = 0x2, kCreateDepth = 0x4, kCreateWantMips = 0x20,
                        kCreateKeepOnUnbind = 0x40, kCreateRawCopy = 0x80;
// GR_D3D_CreateTextureFromPixels: the texture reads the caller's pixels in place (every device
// set-up and read-back) instead of keeping a copy, and never writes or frees them; the caller keeps
// them unchanged and alive until it has freed the texture. (A texture capped below the pixels'
// size, or of a compressed format, still copies them.)
constexpr std::uint32_t kCreateBorrowPixels = 0x100;

// The GL side of a texture.
struct NativeTextureDevice {
    int width = 0, height = 0, levels = 1, samples = 1;
    unsigned texture = 0;         // the sampled texture
    unsigned msaaColour = 0;      // renderbuffer of the multisampled twin
    unsigned msaaFramebuffer = 0; // framebuffer of the twin (drawn into while bound as a target)
    unsigned framebuffer = 0;     // framebuffer over the texture itself (read-back and resolve)
    int generation = 0;
    std::uint32_t flags = 0; // 1: the twin was drawn to and is not resolved; 2: a twin exists
    // Every texel is known to have alpha 255: a single-level RGBA8 texture whose last whole upload
    // and every upload since were opaque, never drawn into since.
    bool opaque = false;
};

struct NativeTexture {
    std::int32_t format = kSurfaceRGBA8;
    std::int32_t width = 0, height = 0;
    std::int32_t mipCount = 0;
    std::int32_t textureId = -1;
    std::int32_t sampleCount = 1;
    std::uint32_t flags = 0;
    NativeTextureDevice* device = nullptr;
    void* cpuAlloc = nullptr;          // the texture's own pixel copy; null when it has none or borrows them
    std::uint8_t* cpuPixels = nullptr; // the copy, or the borrowed pixels (kCreateBorrowPixels)
    const std::uint8_t* sourceBlob = nullptr;
    std::uint32_t sourceLength = 0;
    // The blob's image as its loader already decoded it (owned, the image codecs' block): the next
    // device set-up uploads it instead of decoding the blob again, then frees it.
    std::uint8_t* decoded = nullptr;
    std::int32_t decodedWidth = 0, decodedHeight = 0;
    NativeTexture* next = nullptr;
};

struct TextureImageInfo {
    int width = 0, height = 0, mipCount = 0, bitsPerPixel = 0, format = 0;
};

int Surface_BytesPerPixel(int format);
bool Surface_IsBlockCompressed(int format);
const char* Surface_FormatName(int format);
int GR_D3D_MaxTextureSize();
void GR_D3D_UpdateMaxTextureSize();

NativeTexture* GR_D3D_NewTexture(int width, int height, int mipCount, std::uint32_t createFlags, int format);
NativeTexture* GR_D3D_CreateTextureFromPixels(const void* bytes, std::uint32_t byteCount, int width, int height,
                                              TextureImageInfo* info, int format, std::uint32_t createFlags);
NativeTexture* GR_D3D_CreateTextureFromImage(const std::uint8_t* blob, std::uint32_t length, TextureImageInfo* info,
                                             bool allowDownscale);
namespace Graphics {
bool CopySurface(NativeTexture* texture, int srcWidth, int srcHeight, const void* bytes, std::uint32_t byteCount,
                 int format);
}
bool SetupD3DTexture(NativeTexture* texture, int mipMode, const std::uint8_t* pixels, int w, int h);
void GR_D3D_EnsureTexture(NativeTexture* texture, bool resolve, int mipMode, const std::uint8_t* pixels, int w, int h);
void GR_D3D_PrepareTexture(NativeTexture* texture);
void GR_D3D_UploadTexture(NativeTexture* texture, const std::uint8_t* pixels, int w, int h);
// The texture takes the decoded image of its blob (freed with GR_ImageFree), for its first device
// set-up, so that a texture made on first use does not decode the blob a second time. A flush
// (GR_D3D_UnbindTexture) or the texture's end frees it unused.
void GR_D3D_AdoptDecodedImage(NativeTexture* texture, std::uint8_t* pixels, int w, int h);
// An upload in bands of rows, so that a large image spreads over frames: the device objects are
// made empty (one level), filled band by band, and counted as made once the last band is in.
bool GR_D3D_BeginRowUpload(NativeTexture* texture, int w, int h);
void GR_D3D_UploadRows(NativeTexture* texture, const std::uint8_t* pixels, int w, int firstRow, int rows);
void GR_D3D_EndRowUpload(NativeTexture* texture);
bool GR_D3D_UpdateTextureRegion(NativeTexture* texture, int x, int y, int width, int height);
void GR_D3D_ReleaseTextureObjects(NativeTexture* texture);
// False, keeping the texture, while it is a colour target of the target stack.
bool GR_D3D_FreeTexture(NativeTexture* texture);
void GR_D3D_UnbindTexture(NativeTexture* texture);
void GR_D3D_UnbindAllTextures(bool all);
// Resolves a drawn multisampled twin into the texture.
void GR_D3D_ResolveTexture(NativeTexture* texture);
// Image codecs: size query, decode to RGBA8 (freed with GR_ImageFree).
bool GR_ImageQuerySize(const std::uint8_t* blob, std::uint32_t length, int* w, int* h);
bool GR_ImageDecode(const std::uint8_t* blob, std::uint32_t length, bool allowDownscale, const std::uint8_t** pixels,
                    int* w, int* h);
void GR_ImageFree(const std::uint8_t* pixels);
// Every native texture (newest first).
NativeTexture* GR_D3D_TextureList();
int GR_D3D_TextureCount();
// The number of texture uploads since start (statistics).
extern std::int64_t g_TextureUploads;
