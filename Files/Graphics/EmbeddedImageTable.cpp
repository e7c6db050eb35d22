// The built-in image block: laid out once in static storage on first use, recorded by the runner
// shell at start-up, and decoded image by image when the particle code or the overlay asks. The
// shell records it without laying it out: drawing the shapes and encoding the disc is start-up time
// that most runs never need, so the block is made when its bytes or its extent are first asked for.
#include "Files/Graphics/EmbeddedImageTable.h"

#include "Files/Graphics/NativeTexture.h"
#include "Files/Graphics_API/ImageCodecs.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

namespace {

constexpr int kShapeSide = 64, kOverlayWidth = 256, kOverlayHeight = 128;
constexpr std::uint32_t kHeaderBytes = 256, kAlign = 128, kRawHeader = 16;
// Room for the sixteen raw images on their boundaries plus the soft disc as PNG (far smaller than
// its raw pixels, which bound it).
constexpr std::uint32_t kRawShapeBytes = kRawHeader + kShapeSide * kShapeSide * 4;
constexpr std::uint32_t kBlockCapacity =
    kHeaderBytes + 16 * (kRawShapeBytes + kAlign) + kOverlayWidth * kOverlayHeight * 4 + kRawShapeBytes + 2048;

alignas(16) std::uint8_t s_block[kBlockCapacity];
std::once_flag s_built;

const std::uint8_t* s_table = nullptr;
std::uint32_t s_extent = 0;
// Set while the recorded table is the built-in block not yet laid out; its readers lay it out
// first (one of them, under the lock, when several threads ask at once).
std::atomic<bool> s_deferred{false};
std::mutex s_deferredLock;

const char* const kShapeNames[14] = {"pt_shape_pixel", "pt_shape_disk",   "pt_shape_square",    "pt_shape_line",
                                     "pt_shape_star",  "pt_shape_circle", "pt_shape_ring",      "pt_shape_sphere",
                                     "pt_shape_flare", "pt_shape_spark",  "pt_shape_explosion", "pt_shape_cloud",
                                     "pt_shape_smoke", "pt_shape_snow"};

void PutU32(std::uint8_t* p, std::uint32_t v) {
    std::memcpy(p, &v, 4);
}

std::uint32_t GetU32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

float Clamp01(float v) {
    return std::min(1.0f, std::max(0.0f, v));
}

// Coverage of a pixel by a shape whose signed distance (negative inside) is d: a one-pixel ramp.
float Cover(float d) {
    return Clamp01(0.5f - d);
}

// Seeded lattice noise in 0..1, smooth between lattice points, three octaves.
float LatticeValue(int x, int y, std::uint32_t seed) {
    std::uint32_t h = std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}

float SmoothNoise(float x, float y, std::uint32_t seed) {
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const float fx = x - float(x0), fy = y - float(y0);
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float a = LatticeValue(x0, y0, seed), b = LatticeValue(x0 + 1, y0, seed);
    const float c = LatticeValue(x0, y0 + 1, seed), d = LatticeValue(x0 + 1, y0 + 1, seed);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

float Fractal(float x, float y, std::uint32_t seed) {
    return (SmoothNoise(x / 16, y / 16, seed) * 4 + SmoothNoise(x / 8, y / 8, seed + 1) * 2 +
            SmoothNoise(x / 4, y / 4, seed + 2)) /
           7;
}

// Distance from (px, py) to the segment from the origin to (ex, ey).
float SegmentDistance(float px, float py, float ex, float ey) {
    const float t = Clamp01((px * ex + py * ey) / (ex * ex + ey * ey));
    return std::hypot(px - ex * t, py - ey * t);
}

constexpr float kPi = 3.14159265358979f;

// The alpha (0..1) of particle shape s at (dx, dy) from the image's centre.
float ShapeAlpha(int shape, float dx, float dy) {
    const float r = std::hypot(dx, dy);
    const float theta = std::atan2(dy, dx);
    switch (shape) {
        case 0: // pixel: a small solid square
            return (std::fabs(dx) < 2 && std::fabs(dy) < 2) ? 1.0f : 0.0f;
        case 1: // disk
            return Cover(r - 30);
        case 2: // square
            return Cover(std::max(std::fabs(dx), std::fabs(dy)) - 30);
        case 3: // line: a horizontal bar
            return Cover(std::fabs(dy) - 2) * Cover(std::fabs(dx) - 28);
        case 4: { // star: five points between radii 30 and 12
            float t = (theta + kPi / 2) * 5 / (2 * kPi);
            t -= std::floor(t);
            return Cover(r - (12 + 18 * std::fabs(1 - 2 * t)));
        }
        case 5: // circle: an outline
            return Cover(std::fabs(r - 29) - 1.5f);
        case 6: // ring: a soft band
            return Clamp01(1 - std::fabs(r - 22) / 8);
        case 7: // sphere: fading to the rim
            return Clamp01(1 - r / 31);
        case 8: { // flare: a bright core with two rays
            const float rays = std::exp(-std::fabs(dy) / 1.5f) * Clamp01(1 - std::fabs(dx) / 31) +
                               std::exp(-std::fabs(dx) / 1.5f) * Clamp01(1 - std::fabs(dy) / 31);
            return Clamp01(std::exp(-r / 6) + rays);
        }
        case 9: { // spark: four thin lines through the centre
            float best = 0;
            for (int k = 0; k < 4; ++k) {
                const float a = float(k) * kPi / 4;
                const float dist = std::fabs(-std::sin(a) * dx + std::cos(a) * dy);
                best = std::max(best, std::exp(-dist));
            }
            return best * Clamp01(1 - r / 31);
        }
        case 10: { // explosion: a ragged blob
            const float edge = 20 + 9 * SmoothNoise((theta + kPi) * 3, 0.5f, 11);
            return Cover(r - edge) * (0.55f + 0.45f * Fractal(dx + 32, dy + 32, 17));
        }
        case 11: // cloud
            return Clamp01(Fractal(dx + 32, dy + 32, 29) * 1.6f - 0.3f) * Clamp01(1 - r / 31);
        case 12: // smoke: thinner than the cloud
            return Clamp01(Fractal(dx + 32, dy + 32, 43) * 1.3f - 0.35f) * Clamp01(1 - r / 31) * Clamp01(1 - r / 31);
        case 13: { // snow: six arms
            float best = 0;
            for (int k = 0; k < 6; ++k) {
                const float a = float(k) * kPi / 3;
                best = std::max(best, Cover(SegmentDistance(dx, dy, 28 * std::cos(a), 28 * std::sin(a)) - 1.5f));
            }
            return best;
        }
        default:
            return 0;
    }
}

// A "RAW " image (32-bit kind) at p; answers its size.
std::uint32_t WriteRawHeader(std::uint8_t* p, int width, int height) {
    std::memcpy(p, "RAW ", 4);
    PutU32(p + 4, std::uint32_t(width));
    PutU32(p + 8, std::uint32_t(height));
    PutU32(p + 12, 0);
    return kRawHeader + std::uint32_t(width) * std::uint32_t(height) * 4;
}

void FillShape(std::uint8_t* pixels, int shape) {
    for (int y = 0; y < kShapeSide; ++y)
        for (int x = 0; x < kShapeSide; ++x) {
            std::uint8_t* p = pixels + (y * kShapeSide + x) * 4;
            p[0] = p[1] = p[2] = 0xFF;
            const float a = ShapeAlpha(shape, float(x) + 0.5f - 32, float(y) + 0.5f - 32);
            p[3] = std::uint8_t(std::lround(Clamp01(a) * 255));
        }
}

// The overlay's image: a dark translucent panel with a light frame.
void FillOverlay(std::uint8_t* pixels) {
    for (int y = 0; y < kOverlayHeight; ++y)
        for (int x = 0; x < kOverlayWidth; ++x) {
            std::uint8_t* p = pixels + (y * kOverlayWidth + x) * 4;
            const bool frame = x < 2 || y < 2 || x >= kOverlayWidth - 2 || y >= kOverlayHeight - 2;
            p[0] = p[1] = p[2] = frame ? 0xE0 : 0x20;
            p[3] = frame ? 0xFF : 0xC0;
        }
}

void BuildBlock() {
    std::uint8_t* const b = s_block;
    std::memset(b, 0, sizeof s_block);
    PutU32(b, kBuiltInImageCount);
    std::uint32_t offset = kHeaderBytes;
    auto place = [&](int n, std::uint32_t size) {
        PutU32(b + 4 + 8 * n, size);
        PutU32(b + 8 + 8 * n, offset);
        offset = (offset + size + kAlign - 1) / kAlign * kAlign;
    };
    // 0. Blank; 1..14. The particle shapes.
    for (int n = 0; n < 15; ++n) {
        std::uint8_t* p = b + offset;
        const std::uint32_t size = WriteRawHeader(p, kShapeSide, kShapeSide);
        if (n > 0) FillShape(p + kRawHeader, n - 1);
        place(n, size);
    }
    // 15. The overlay's image.
    std::uint8_t* overlay = b + offset;
    const std::uint32_t overlaySize = WriteRawHeader(overlay, kOverlayWidth, kOverlayHeight);
    FillOverlay(overlay + kRawHeader);
    place(kBuiltInOverlayImage, overlaySize);
    // 16. A soft disc, stored as PNG.
    std::uint8_t disc[kShapeSide * kShapeSide * 4];
    for (int y = 0; y < kShapeSide; ++y)
        for (int x = 0; x < kShapeSide; ++x) {
            std::uint8_t* p = disc + (y * kShapeSide + x) * 4;
            const float f = Clamp01(1 - std::hypot(float(x) + 0.5f - 32, float(y) + 0.5f - 32) / 32);
            p[0] = p[1] = p[2] = 0xFF;
            p[3] = std::uint8_t(std::lround(f * f * 255));
        }
    std::uint8_t* png = nullptr;
    std::uint32_t pngLength = 0;
    if (Image_EncodePNG(disc, kShapeSide, kShapeSide, &png, &pngLength) && offset + pngLength <= sizeof s_block) {
        std::memcpy(b + offset, png, pngLength);
        place(kBuiltInSoftDisc, pngLength);
    }
    // Without the PNG (libpng refused) image 16 is recorded as empty: it decodes to nothing.
    Image_FreePixels(png);
}

} // namespace

namespace {
void ResolveDeferred() {
    if (!s_deferred.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> hold(s_deferredLock);
    if (s_deferred.load(std::memory_order_relaxed)) EmbeddedImage_SetTable(EmbeddedImage_BuiltInTable());
}
} // namespace

const std::uint8_t* EmbeddedImage_BuiltInTable() {
    std::call_once(s_built, BuildBlock);
    return s_block;
}

void EmbeddedImage_SetTable(const std::uint8_t* table) {
    s_table = table;
    s_extent = 0;
    if (table) {
        const std::uint32_t count = GetU32(table);
        for (std::uint32_t i = 0; i < count; ++i)
            s_extent = std::max(s_extent, GetU32(table + 8 + 8 * i) + GetU32(table + 4 + 8 * i));
    }
    s_deferred.store(false, std::memory_order_release);
}

void EmbeddedImage_UseBuiltInTable() {
    s_table = s_block;
    s_extent = 0;
    s_deferred.store(true, std::memory_order_release);
}

bool EmbeddedImage_Contains(const void* p) {
    ResolveDeferred();
    const auto* q = static_cast<const std::uint8_t*>(p);
    return s_table && q >= s_table && q < s_table + s_extent;
}

std::uint32_t EmbeddedImage_TableExtent() {
    ResolveDeferred();
    return s_extent;
}

const std::uint8_t* EmbeddedImage_Data(int n, std::uint32_t* size) {
    ResolveDeferred();
    *size = 0;
    if (!s_table || n < 0 || std::uint32_t(n) >= GetU32(s_table)) return nullptr;
    *size = GetU32(s_table + 4 + 8 * n);
    return *size ? s_table + GetU32(s_table + 8 + 8 * n) : nullptr;
}

NativeTexture* EmbeddedImage_Load(int n) {
    std::uint32_t size = 0;
    const std::uint8_t* data = EmbeddedImage_Data(n, &size);
    TextureImageInfo info;
    // An image outside the table hands the decoder no data, which makes no texture.
    return GR_D3D_CreateTextureFromImage(data, size, &info, false);
}

int EmbeddedImage_FindBuiltIn(const char* name) {
    if (!name) return -1;
    for (int s = 0; s < 14; ++s)
        if (std::strcmp(name, kShapeNames[s]) == 0) return kBuiltInFirstShape + s;
    return -1;
}
