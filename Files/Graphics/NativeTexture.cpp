/*
 * Keeps native textures in one linked list and gives them their GL objects late. Creation records
 * the size, the format and a pixel source, which is a pixel copy, borrowed pixels or an image
 * blob. GR_D3D_EnsureTexture later decides whether the device objects are missing, stale or have
 * the wrong mip levels, and has SetupD3DTexture build them from that source. Releasing the device
 * objects leaves the source in place, so a texture can be rebuilt after a flush or a device
 * change. The list, its count and the size limit are plain globals with no locking here. Row
 * uploads are a second way to fill the device objects, called as begin, rows, end.
 */
#include "Files/Graphics/NativeTexture.h"

#include "Files/Code/Console.h"
#include "Files/Code/Error.h"
#include "Files/Function/Function_Services.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/EmbeddedImageTable.h"
#include "Files/Graphics/RenderStateManager.h"
#include "Files/Graphics/RenderTargets.h"
#include "Files/Graphics/TextureGroup.h"
#include "Files/Graphics/TextureTable.h"
#include "Files/Graphics/VertexBuilder.h"
#include "Files/Graphics_API/OpenGL/GL_Device.h"
#include "Files/Graphics_API/OpenGL/GL_Texture.h"
#include "Files/Runner/DataFileImage.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

// Counts uploads to level 0, whole or partial; the smaller levels of a CPU-built mip chain are not
// added.
std::int64_t g_TextureUploads = 0;

namespace {
// Head of a list linked through NativeTexture::next. Creation pushes at the front and
// GR_D3D_FreeTexture unlinks, each keeping s_textureCount in step.
NativeTexture* s_textures = nullptr;
int s_textureCount = 0;
int s_maxTextureSize = 2048;

// The memcpy lets p have any alignment, and the value is read in the byte order of the host.
std::uint32_t ReadU32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// A raw blob has a 16-byte header: the tag, then width, height and a format word of 4 bytes each,
// with the pixels from byte 16. The length is tested first so that the header can be read without
// further checks.
bool IsRawBlob(const std::uint8_t* blob, std::uint32_t length) {
    return blob && length >= 16 && std::memcmp(blob, "RAW ", 4) == 0;
}

// Halves an RGBA8 level (2 x 2 box, or pairs when one side is 1).
void HalveRGBA8(const std::uint8_t* src, int w, int h, std::uint8_t* dst, int* outW, int* outH) {
    // Odd sizes round down and lose their last column or row: 5 x 3 becomes 2 x 1. The source must
    // not be 1 x 1 already, since the pair branches would read a second texel that is not there;
    // SetupD3DTexture stops its loop at that size.
    const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
    for (int y = 0; y < nh; ++y)
        for (int x = 0; x < nw; ++x)
            for (int c = 0; c < 4; ++c) {
                if (w > 1 && h > 1) {
                    const int sx = x * 2, sy = y * 2;
                    // The sum is an int, so four bytes of 255 add up to 1020 without wrapping
                    // before the division.
                    const int sum = src[(sy * w + sx) * 4 + c] + src[(sy * w + sx + 1) * 4 + c] +
                                    src[((sy + 1) * w + sx) * 4 + c] + src[((sy + 1) * w + sx + 1) * 4 + c];
                    dst[(y * nw + x) * 4 + c] = std::uint8_t(sum / 4);
                } else if (w > 1) {
                    // Here h is 1, so nh is 1 and y stays 0, which is why the indices leave y out.
                    // The last branch is the same with x.
                    const int sum = src[(x * 2) * 4 + c] + src[(x * 2 + 1) * 4 + c];
                    dst[x * 4 + c] = std::uint8_t(sum / 2);
                } else {
                    const int sum = src[(y * 2) * 4 + c] + src[(y * 2 + 1) * 4 + c];
                    dst[y * 4 + c] = std::uint8_t(sum / 2);
                }
            }
    *outW = nw;
    *outH = nh;
}

void Texture_RefreshGroup(NativeTexture* t) {
    // A textureId of -1 marks a texture that has no table entry, so there is no group state to
    // refresh.
    if (t->textureId >= 0) GR_Texture_RefreshGroupState(t->textureId);
}
} // namespace

// Codes without a case, kSurfaceR8 among them, give 1. For a block-compressed format that is not a
// storage size, so GR_D3D_NewTexture computes those allocations by blocks.
int Surface_BytesPerPixel(int format) {
    switch (format) {
        case kSurfaceRGBA8:
        case kSurfaceDepth:
        case kSurfaceR32F:
            return 4;
        case kSurfaceR16F:
        case kSurfaceRGBA4:
        case kSurfaceRG8:
            return 2;
        case kSurfaceRGBA16F:
            return 8;
        case kSurfaceRGBA32F:
            return 16;
        default:
            return 1;
    }
}

bool Surface_IsBlockCompressed(int format) {
    // The range also takes in codes 2 to 4, which SurfaceFormat does not name.
    return (format >= 1 && format <= 5) || format == kSurfaceBC7;
}

// Depth, block-compressed and unknown codes give an empty string, never null.
const char* Surface_FormatName(int format) {
    switch (format) {
        case kSurfaceRGBA8:
            return "surface_rgba8unorm";
        case kSurfaceR16F:
            return "surface_r16float";
        case kSurfaceR32F:
            return "surface_r32float";
        case kSurfaceRGBA4:
            return "surface_rgba4unorm";
        case kSurfaceR8:
            return "surface_r8unorm";
        case kSurfaceRG8:
            return "surface_rg8unorm";
        case kSurfaceRGBA16F:
            return "surface_rgba16float";
        case kSurfaceRGBA32F:
            return "surface_rgba32float";
        default:
            return "";
    }
}

int GR_D3D_MaxTextureSize() {
    return s_maxTextureSize;
}

void GR_D3D_UpdateMaxTextureSize() {
    // The GL context reports as a level 11_0 device: up to 16384, limited by what the driver takes.
    s_maxTextureSize = GR_DeviceExists() ? std::min(16384, GLDevice_MaxTextureSize()) : 2048;
}

NativeTexture* GR_D3D_TextureList() {
    return s_textures;
}

int GR_D3D_TextureCount() {
    return s_textureCount;
}

// Makes no device objects. A width or height of zero or less still gives a listed texture, but one
// of 0 x 0 without pixels. Render targets and depth textures keep their requested size uncapped,
// so one above the limit is refused later, in SetupD3DTexture.
NativeTexture* GR_D3D_NewTexture(int width, int height, int mipCount, std::uint32_t createFlags, int format) {
    NativeTexture* t = new NativeTexture;
    t->format = format;
    if (width <= 0 || height <= 0) {
        t->width = t->height = 0;
        t->mipCount = 0;
    } else if (createFlags & (kCreateRenderTarget | kCreateDepth)) {
        t->width = width;
        t->height = height;
        t->mipCount = 0;
    } else {
        t->width = std::min(width, s_maxTextureSize);
        t->height = std::min(height, s_maxTextureSize);
        t->mipCount = mipCount;
    }
    t->next = s_textures;
    s_textures = t;
    ++s_textureCount;
    // Render targets get no pixel block, and SetupD3DTexture relies on that to recognise them.
    // Depth textures are marked by a flag instead.
    if (t->width > 0 && !(createFlags & kCreateRenderTarget)) {
        if (createFlags & kCreateDepth) {
            t->flags |= kNtDepth;
        } else if (!(createFlags & kCreateBorrowPixels) || Surface_IsBlockCompressed(format) || t->width != width ||
                   t->height != height) {
            // The pixel copy keeps the requested size; the device texture is capped.
            const std::uint64_t bytes =
                Surface_IsBlockCompressed(format)
                    ? std::uint64_t((width + 3) / 4) * 16 * std::uint64_t(height / 4)
                    : std::uint64_t(width) * std::uint64_t(height) * std::uint64_t(Surface_BytesPerPixel(format));
            t->cpuAlloc = MemoryManager_Alloc(bytes ? bytes : 1, __FILE__, __LINE__, true);
            t->cpuPixels = static_cast<std::uint8_t*>(t->cpuAlloc);
        }
    }
    // Mip mode 2 builds a chain just for textures with this flag.
    if (createFlags & kCreateWantMips) t->flags |= kNtWantsMips;
    if (createFlags & kCreateKeepOnUnbind) t->flags |= kNtKeepOnUnbind;
    return t;
}

NativeTexture* GR_D3D_CreateTextureFromPixels(const void* bytes, std::uint32_t byteCount, int width, int height,
                                              TextureImageInfo* info, int format, std::uint32_t createFlags) {
    NativeTexture* t = GR_D3D_NewTexture(width, height, 0, createFlags, format);
    // GR_D3D_NewTexture has already settled whether to copy: a null cpuAlloc here means that
    // borrowing was accepted. The depth and render target tests leave out the other textures that
    // have no block.
    if ((createFlags & kCreateBorrowPixels) && t->width > 0 && !t->cpuAlloc && !(t->flags & kNtDepth) &&
        !(createFlags & kCreateRenderTarget)) {
        // Borrowed: read in place from now on. Without enough of them there are none to read.
        const std::uint64_t need = std::uint64_t(width) * std::uint64_t(height) * Surface_BytesPerPixel(format);
        // cpuAlloc stays null for borrowed pixels, which keeps GR_D3D_FreeTexture from freeing the
        // caller's memory.
        if (bytes && byteCount >= need) {
            t->cpuPixels = static_cast<std::uint8_t*>(const_cast<void*>(bytes));
        } else {
            t->cpuAlloc = MemoryManager_Alloc(need ? need : 1, __FILE__, __LINE__, true);
            t->cpuPixels = static_cast<std::uint8_t*>(t->cpuAlloc);
        }
    } else if (t->cpuPixels && bytes) {
        if (createFlags & kCreateRawCopy) {
            const std::uint64_t room = std::uint64_t(width) * std::uint64_t(height) * Surface_BytesPerPixel(format);
            // A raw copy ignores rows and format and takes the smaller of the block and the input,
            // so a short input fills just the start of the block.
            std::memcpy(t->cpuPixels, bytes, std::min<std::uint64_t>(room, byteCount));
        } else {
            Graphics::CopySurface(t, width, height, bytes, byteCount, format);
        }
    }
    if (info) {
        info->width = std::min(width, s_maxTextureSize);
        info->height = std::min(height, s_maxTextureSize);
        info->bitsPerPixel = 8 * Surface_BytesPerPixel(format);
        info->mipCount = 0;
        info->format = format;
    }
    return t;
}

// Stores the pointer to the blob and decodes nothing yet, so the blob must stay alive as long as
// the texture. Data of no known kind gives null and adds nothing to the list.
NativeTexture* GR_D3D_CreateTextureFromImage(const std::uint8_t* blob, std::uint32_t length, TextureImageInfo* info,
                                             bool allowDownscale) {
    if (!blob || length < 4) return nullptr;
    NativeTexture* t = nullptr;
    if (IsRawBlob(blob, length)) {
        const int w = int(ReadU32(blob + 4)), h = int(ReadU32(blob + 8));
        // A format word of 1 means 16-bit texels; other values are taken as RGBA8.
        const int format = ReadU32(blob + 12) == 1 ? kSurfaceRGBA4 : kSurfaceRGBA8;
        t = new NativeTexture;
        t->format = format;
        t->width = w;
        t->height = h;
    } else if (std::memcmp(blob, "GIF8", 4) == 0 || std::memcmp(blob, "\x89PNG", 4) == 0 ||
               std::memcmp(blob, "fioq", 4) == 0 || std::memcmp(blob, "2zoq", 4) == 0 ||
               std::memcmp(blob, "\xFF\xD8\xFF", 3) == 0 || std::memcmp(blob, "DDS ", 4) == 0) {
        // Compressed images keep a 1 x 1 size until their decoder reports theirs.
        t = new NativeTexture;
        t->format = kSurfaceRGBA8;
        t->width = t->height = 1;
        // Kept as a flag because the decode happens later, in SetupD3DTexture, which passes it on
        // inverted as allowDownscale.
        if (!allowDownscale) t->flags |= kNtNoDownscale;
        int w = 0, h = 0;
        // A failed query is not fatal: the texture is still listed and returned, at 1 x 1.
        if (GR_ImageQuerySize(blob, length, &w, &h)) {
            t->width = w;
            t->height = h;
        } else {
            g_DebugConsole->Output("an error occured\n");
        }
    } else {
        return nullptr;
    }
    t->sourceBlob = blob;
    t->sourceLength = length;
    t->next = s_textures;
    s_textures = t;
    ++s_textureCount;
    if (info) {
        info->width = t->width;
        info->height = t->height;
        info->mipCount = 0;
        info->format = t->format;
        // The two branches above produce just RGBA8 and RGBA4, hence 32 or 16 bits.
        info->bitsPerPixel = t->format == kSurfaceRGBA8 ? 32 : 16;
    }
    return t;
}

namespace Graphics {
// Copies the part that source and texture share into the pixel copy, then refreshes the device
// texture if there is one. With 3 x 2 pixels going into a 5 x 4 texture, rows 0 and 1 are copied,
// column 3 repeats column 2, row 2 repeats row 1, and texel (3, 2) takes the value of (2, 1). A
// null texture or a zero size counts as success with nothing to do.
bool CopySurface(NativeTexture* t, int srcWidth, int srcHeight, const void* bytes, std::uint32_t byteCount,
                 int format) {
    if (!t || t->width == 0 || t->height == 0 || srcWidth == 0 || srcHeight == 0) return true;
    if (format != t->format) {
        g_DebugConsole->Output("Graphics::CopySurface - source buffer does not match format of destination texture\n");
        return false;
    }
    const int bpp = Surface_BytesPerPixel(format);
    const int rows = std::min(t->height, srcHeight);
    // The test covers the rows that will be copied, so a source taller than the texture needs data
    // for t->height rows only. The product is taken in 64 bits to keep large sizes from wrapping.
    if (!bytes || std::uint64_t(byteCount) < std::uint64_t(bpp) * rows * srcWidth) {
        g_DebugConsole->Output(
            "Graphics::CopySurface - source buffer does not have enough data for specified width/height\n");
        return false;
    }
    if (!t->cpuPixels) return false;
    const int cols = std::min(t->width, srcWidth);
    const auto* src = static_cast<const std::uint8_t*>(bytes);
    // The two pitches differ when the widths do, so the rows have to be copied one at a time.
    const std::size_t dstPitch = std::size_t(t->width) * bpp, srcPitch = std::size_t(srcWidth) * bpp;
    for (int y = 0; y < rows; ++y)
        std::memcpy(t->cpuPixels + y * dstPitch, src + y * srcPitch, std::size_t(cols) * bpp);
    // Edge padding keeps filtering at the border from reaching stale texels.
    if (srcWidth < t->width)
        for (int y = 0; y < rows; ++y)
            std::memcpy(t->cpuPixels + y * dstPitch + std::size_t(srcWidth) * bpp,
                        t->cpuPixels + y * dstPitch + std::size_t(srcWidth - 1) * bpp, bpp);
    if (srcHeight < t->height)
        std::memcpy(t->cpuPixels + std::size_t(srcHeight) * dstPitch,
                    t->cpuPixels + std::size_t(srcHeight - 1) * dstPitch, std::size_t(cols) * bpp);
    // The row copy above spans just the copied columns, so the corner texel needs a step of its
    // own.
    if (srcWidth < t->width && srcHeight < t->height)
        std::memcpy(t->cpuPixels + std::size_t(srcHeight) * dstPitch + std::size_t(srcWidth) * bpp,
                    t->cpuPixels + std::size_t(srcHeight - 1) * dstPitch + std::size_t(srcWidth - 1) * bpp, bpp);
    // Without device objects nothing is lost: SetupD3DTexture uploads cpuPixels when it makes
    // them.
    if (t->device && t->device->texture) {
        GLTexture_Upload(t->device, t->format, 0, 0, 0, t->width, t->height, t->cpuPixels, t->width);
        ++g_TextureUploads;
    }
    return true;
}
} // namespace Graphics

namespace {
// Frees the decoded image a set-up took over from its texture, whichever way the set-up ends.
struct AdoptedImage {
    std::uint8_t* pixels = nullptr;
    ~AdoptedImage() { GR_ImageFree(pixels); }
};
} // namespace

// Picks the pixels, checks the size, chooses levels and samples, then creates and fills the device
// texture. It overwrites t->device, so the old objects must be released first, as
// GR_D3D_EnsureTexture does. Mip mode 1 builds a chain for textures with kNtCpuMips and mode 2 for
// those with kNtWantsMips; other modes give one level.
bool SetupD3DTexture(NativeTexture* t, int mipMode, const std::uint8_t* explicitPixels, int ew, int eh) {
    if (!t || !GR_DeviceExists()) return false;
    // An image its loader decoded already is uploaded in place of a second decode of the blob.
    AdoptedImage adopted;
    if (t->decoded && t->sourceBlob && !explicitPixels) {
        // The exchange moves ownership to the local guard, so the image serves one set-up and
        // t->decoded cannot be freed a second time. If the caller passes its own pixels, the
        // decoded image stays for a later set-up.
        adopted.pixels = std::exchange(t->decoded, nullptr);
        explicitPixels = adopted.pixels;
        ew = t->decodedWidth;
        eh = t->decodedHeight;
    }
    // Cleared up front and set again only after a chain was uploaded, so the flag describes the
    // new objects and not the old ones.
    t->flags &= ~kNtHasMipChain;
    const std::uint8_t* pixels = nullptr;
    int w = t->width, h = t->height;
    // No creation flag is stored for render targets: a texture with no blob, no pixels and no
    // depth flag is taken for one.
    const bool renderTarget = !t->sourceBlob && !t->cpuPixels && !(t->flags & kNtDepth);
    if (!t->sourceBlob) {
        pixels = t->cpuPixels;
    } else if (explicitPixels) {
        pixels = explicitPixels;
        w = ew;
        h = eh;
    } else if (IsRawBlob(t->sourceBlob, t->sourceLength)) {
        w = int(ReadU32(t->sourceBlob + 4));
        h = int(ReadU32(t->sourceBlob + 8));
        const std::uint64_t need = std::uint64_t(w) * std::uint64_t(h) * Surface_BytesPerPixel(t->format);
        // A blob shorter than its header promises leaves pixels null and fails below. For 2 x 2
        // RGBA8 the blob needs 16 + 16 = 32 bytes.
        if (need + 16 <= t->sourceLength) pixels = t->sourceBlob + 16;
    } else {
        pixels = nullptr; // other image kinds are decoded by the image codecs
        int dw = 0, dh = 0;
        // The size comes back in dw and dh, not in ew and eh. With no explicit size from the
        // caller, ew stays 0, which later marks this image as one to free here.
        if (GR_ImageDecode(t->sourceBlob, t->sourceLength, !(t->flags & kNtNoDownscale), &explicitPixels, &dw, &dh)) {
            pixels = explicitPixels;
            w = dw;
            h = dh;
        }
    }
    // A texture with a blob must have pixels by now. One without a blob may go on with none, as
    // render targets and depth textures do.
    if (t->sourceBlob && !pixels) return false;
    // The test uses the size about to be uploaded, which for a decoded image can differ from
    // t->width and t->height.
    if (w > 16384 || h > 16384 || w > s_maxTextureSize || h > s_maxTextureSize) {
        char text[256];
        std::snprintf(text, sizeof text,
                      "Attempting to create a texture of size %d x %d in SetupD3DTexture, this is bigger than the "
                      "maximum allowable dimension (%d)\n",
                      t->width, t->height, s_maxTextureSize);
        GR_DeviceMessage(text);
        return false;
    }
    if (w <= 0 || h <= 0) return false;
    // The flag outlasts this set-up: GR_D3D_EnsureTexture reads it to see that a chain can be
    // built when mip mode 1 is asked for later.
    if (t->format == kSurfaceRGBA8 && !renderTarget) t->flags |= kNtCpuMips;
    int levels = 1;
    if (((t->flags & kNtCpuMips) && mipMode == 1) || (mipMode == 2 && (t->flags & kNtWantsMips))) {
        // Counts the halvings of the longer side down to 1. For 256 x 64 that is 8 steps, so 9
        // levels with the base.
        int m = std::max(w, h);
        levels = 1;
        while (m > 1) {
            m >>= 1;
            ++levels;
        }
        // mipCount counts levels below the base, so a value of 2 allows 3 levels at most.
        if (t->mipCount > 0) levels = std::min(levels, t->mipCount + 1);
    }
    // HalveRGBA8 works on four 8-bit channels and needs source pixels, so anything else gets a
    // single level.
    if (t->format != kSurfaceRGBA8 || !pixels) levels = 1;
    int samples = 1;
    const int aa = GR_DeviceAntialiasLevel();
    // An antialias level that the driver does not support falls back to one sample instead of
    // failing the set-up.
    if ((renderTarget || (t->flags & kNtDepth)) && aa > 0 && GLDevice_SupportsSamples(aa)) samples = aa;
    NativeTextureDevice* dev = GLTexture_Create(t->format, w, h, levels, renderTarget, (t->flags & kNtDepth) != 0,
                                                samples, (t->flags & kNtWindowOrder) != 0);
    if (!dev) return false;
    t->sampleCount = samples;
    t->device = dev;
    // GR_D3D_EnsureTexture compares this stamp with the current generation and rebuilds objects
    // that belong to an earlier device.
    dev->generation = GR_DeviceGeneration();
    if (pixels) {
        GLTexture_Upload(dev, t->format, 0, 0, 0, w, h, pixels, w);
        ++g_TextureUploads;
        if (levels > 1) {
            // Mip levels are built on the CPU with a ping-pong pair sized for the first reduced level.
            std::vector<std::uint8_t> a(std::size_t(std::max(1, w / 2)) * std::max(1, h / 2) * 4), b(a.size());
            const std::uint8_t* src = pixels;
            int lw = w, lh = h;
            std::uint8_t* dst = a.data();
            for (int level = 1; level < levels; ++level) {
                int nw, nh;
                HalveRGBA8(src, lw, lh, dst, &nw, &nh);
                GLTexture_Upload(dev, t->format, level, 0, 0, nw, nh, dst, nw);
                // The level just made becomes the next source and the other buffer the next
                // target, so a level is never read and written in the same memory. The level 0
                // pixels are only read.
                src = dst;
                dst = (dst == a.data()) ? b.data() : a.data();
                lw = nw;
                lh = nh;
                if (lw == 1 && lh == 1) break;
            }
            t->flags |= kNtHasMipChain;
        }
    }
    if (explicitPixels && explicitPixels != pixels) GR_ImageFree(explicitPixels);
    // Frees the image decoded above. An adopted image has a width above zero in ew, so it is
    // skipped here and left to AdoptedImage; without that test it would be freed twice.
    if (explicitPixels == pixels && t->sourceBlob && !IsRawBlob(t->sourceBlob, t->sourceLength) && pixels != nullptr &&
        pixels != t->cpuPixels && ew == 0)
        GR_ImageFree(pixels);
    // The flag makes the log entry and the group refresh happen once for each set of device
    // objects. GR_D3D_ReleaseTextureObjects clears it again.
    if (!(t->flags & kNtCounted)) {
        t->flags |= kNtCounted;
        Texture_LogUnpacked(t);
        Texture_RefreshGroup(t);
    }
    return true;
}

// Reports no result, so callers have to test t->device afterwards. A mip mode of -1 matches none
// of the tests below and accepts current objects with or without a chain.
void GR_D3D_EnsureTexture(NativeTexture* t, bool resolve, int mipMode, const std::uint8_t* pixels, int w, int h) {
    if (!t) return;
    bool again = !t->device || t->device->generation != GR_DeviceGeneration();
    if (!again) {
        const std::uint32_t f = t->flags;
        if (mipMode == 0 && (f & kNtHasMipChain)) again = true;
        if (mipMode == 1 && !(f & kNtHasMipChain) && (f & kNtCpuMips)) again = true;
        // Mode 2 rebuilds in both directions: when a wanted chain is missing, and when there is a
        // chain that is neither wanted nor marked kNtSourceMips.
        if (mipMode == 2 && (((f & kNtWantsMips) && !(f & kNtHasMipChain)) ||
                             ((f & kNtHasMipChain) && !(f & kNtWantsMips) && !(f & kNtSourceMips))))
            again = true;
    }
    if (again) {
        // Must come before the set-up, which would otherwise overwrite the pointer to the old
        // objects.
        GR_D3D_ReleaseTextureObjects(t);
        SetupD3DTexture(t, mipMode, pixels, w, h);
    }
    if (resolve) GR_D3D_ResolveTexture(t);
}

void GR_D3D_ResolveTexture(NativeTexture* t) {
    if (t && t->device && (t->device->flags & 1)) {
        GLTexture_Resolve(t->device);
        // Clearing the bit makes further calls do nothing until the twin is marked as drawn again.
        t->device->flags &= ~1u;
    }
}

void GR_D3D_PrepareTexture(NativeTexture* t) {
    // The mip mode comes from sampler stage 0, so changing that state can cause a rebuild on the
    // next call.
    GR_D3D_EnsureTexture(t, true, int(g_RenderStateManager.GetSamplerState(0, kSsMipEnable)), nullptr, 0, 0);
}

// The pixels are looked at only if a set-up turns out to be due; a texture with current device
// objects ignores them.
void GR_D3D_UploadTexture(NativeTexture* t, const std::uint8_t* pixels, int w, int h) {
    GR_D3D_EnsureTexture(t, true, int(g_RenderStateManager.GetSamplerState(0, kSsMipEnable)), pixels, w, h);
}

// Takes ownership on each path, and frees the pixels at once when the arguments are refused. The
// caller must not use them afterwards, nor pass the image the texture already holds, since that
// one is freed before the new pointer is stored.
void GR_D3D_AdoptDecodedImage(NativeTexture* t, std::uint8_t* pixels, int w, int h) {
    if (!t || !pixels || w <= 0 || h <= 0) {
        GR_ImageFree(pixels);
        return;
    }
    GR_ImageFree(t->decoded);
    t->decoded = pixels;
    t->decodedWidth = w;
    t->decodedHeight = h;
}

namespace {
void DropDecodedImage(NativeTexture* t) {
    GR_ImageFree(t->decoded);
    t->decoded = nullptr;
}
} // namespace

bool GR_D3D_BeginRowUpload(NativeTexture* t, int w, int h) {
    // Refused arguments leave the existing device objects alone. Once past this line they are
    // released, so a failed creation leaves the texture without any.
    if (!t || !GR_DeviceExists() || w <= 0 || h <= 0 || w > s_maxTextureSize || h > s_maxTextureSize) return false;
    GR_D3D_ReleaseTextureObjects(t);
    NativeTextureDevice* dev = GLTexture_Create(t->format, w, h, 1, false, false, 1, false);
    if (!dev) return false;
    dev->generation = GR_DeviceGeneration();
    t->device = dev;
    t->sampleCount = 1;
    // The new texture has one level. With kNtCpuMips set and no chain, a later
    // GR_D3D_EnsureTexture in mip mode 1 rebuilds it from the texture's own source.
    t->flags &= ~kNtHasMipChain;
    if (t->format == kSurfaceRGBA8) t->flags |= kNtCpuMips;
    return true;
}

// Takes the start of the whole image, not of the band: with a width of 100 in RGBA8, firstRow 32
// reads from byte 12800.
void GR_D3D_UploadRows(NativeTexture* t, const std::uint8_t* pixels, int w, int firstRow, int rows) {
    if (!t || !t->device || !pixels) return;
    GLTexture_Upload(t->device, t->format, 0, 0, firstRow, w, rows,
                     pixels + std::size_t(firstRow) * std::size_t(w) * Surface_BytesPerPixel(t->format), w);
    ++g_TextureUploads;
}

void GR_D3D_EndRowUpload(NativeTexture* t) {
    // The kNtCounted test makes a repeated call harmless to the log and the group state.
    if (!t || !t->device || (t->flags & kNtCounted)) return;
    t->flags |= kNtCounted;
    Texture_LogUnpacked(t);
    Texture_RefreshGroup(t);
}

bool GR_D3D_UpdateTextureRegion(NativeTexture* t, int x, int y, int width, int height) {
    if (!t || !t->cpuPixels) return false;
    // Success, because the next set-up uploads the whole pixel copy, including the changed
    // rectangle.
    if (!t->device) return true;
    // Clips the rectangle to the texture: x = -4 with a width of 10 becomes columns 0 to 5. One
    // that misses the texture counts as done.
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    if (x0 >= t->width || y0 >= t->height || x + width < 0 || y + height < 0) return true;
    const int x1 = std::min(t->width, x + width), y1 = std::min(t->height, y + height);
    if (x1 - x0 <= 0 || y1 - y0 <= 0) return true;
    const int bpp = Surface_BytesPerPixel(t->format);
    // The row length of the pixel copy lets the upload read the rectangle in place.
    GLTexture_Upload(t->device, t->format, 0, x0, y0, x1 - x0, y1 - y0,
                     t->cpuPixels + (std::size_t(y0) * t->width + x0) * bpp, t->width);
    ++g_TextureUploads;
    return true;
}

void GR_D3D_ReleaseTextureObjects(NativeTexture* t) {
    if (!t || !t->device) return;
    // The log and the group refresh run while t->device is still set. Objects that were never
    // counted, such as an unfinished row upload, skip both.
    if (t->flags & kNtCounted) {
        t->flags &= ~kNtCounted;
        Texture_LogFlushed(t);
        Texture_RefreshGroup(t);
    }
    GLTexture_Release(t->device);
    t->device = nullptr;
}

void GR_D3D_UnbindTexture(NativeTexture* t) {
    if (!t) return;
    // The vertex builder and the target stack drop the texture before its GL objects go, so
    // neither keeps using released objects. The texture stays in the list.
    VertexBuilder_DropTexture(t);
    GR_D3D_RemoveFromTargets(t);
    GR_D3D_ReleaseTextureObjects(t);
    DropDecodedImage(t);
}

void GR_D3D_UnbindAllTextures(bool all) {
    // Walking the live list is fine because unbinding does not unlink a texture.
    for (NativeTexture* t = s_textures; t; t = t->next)
        if (all || !(t->flags & kNtKeepOnUnbind)) GR_D3D_UnbindTexture(t);
}

bool GR_D3D_FreeTexture(NativeTexture* t) {
    if (!t) return true;
    g_RenderStateManager.ForgetTexture(t);
    VertexBuilder_DropTexture(t);
    // The frame texture is exempt from this refusal. The two calls above have already run when it
    // happens, but the texture's objects and pixels are still intact.
    if (t != GR_D3D_FrameTexture() && GR_D3D_IsColourTargetAnyLevel(t)) {
        Error_Report("Cannot free this surface - call surface_reset_target before calling surface_free\n");
        return false;
    }
    GR_D3D_RemoveFromTargets(t);
    GR_D3D_ReleaseTextureObjects(t);
    // A blob inside the data-file image or the built-in image table is borrowed; only a block of
    // the memory manager is the texture's own.
    const std::uint8_t* blob = t->sourceBlob;
    const bool inDataFile = g_DataFile.base && blob >= g_DataFile.base && blob < g_DataFile.end();
    if (blob && !inDataFile && !EmbeddedImage_Contains(blob) && MemoryManager_IsBlock(blob))
        MemoryManager_Free(const_cast<std::uint8_t*>(blob));
    // Tests cpuAlloc and not cpuPixels, which may point to borrowed memory.
    if (t->cpuAlloc) MemoryManager_Free(t->cpuAlloc);
    DropDecodedImage(t);
    // Walking by the address of each link lets the head be removed like any other entry.
    for (NativeTexture** p = &s_textures; *p; p = &(*p)->next)
        if (*p == t) {
            *p = t->next;
            --s_textureCount;
            break;
        }
    delete t;
    return true;
}
