// The table of textures: one record per texture id (pages of the data file, surfaces, run-time
// images), the page entries that locate images on pages, and the readiness of a texture for a draw.
#pragma once

#include <cstdint>

struct NativeTexture;

struct TextureRecord {
    NativeTexture* native = nullptr;
    std::int16_t width = 0, height = 0;
    float texelWidth = 1.0f, texelHeight = 1.0f;
    std::int16_t nativeWidth = 0, nativeHeight = 0;
    std::int32_t mipCount = 0;
    std::int32_t pageIndex = -1;
    std::int32_t groupPage = 0;
    std::int32_t group = -1;
    std::int32_t loadFailed = 0;
    std::uint8_t inUse = 0;
    std::uint8_t borrowed = 0;
    std::uint8_t internal = 0;
};

// The 22-byte page entry, used in place in the loaded data (eleven signed 16-bit fields).
#pragma pack(push, 1)
struct TexturePageEntry {
    std::int16_t x, y, pageWidth, pageHeight, xOffset, yOffset, drawnWidth, drawnHeight, frameWidth, frameHeight,
        texture;
};
#pragma pack(pop)
static_assert(sizeof(TexturePageEntry) == 22);

int GR_Texture_AllocId();
int GR_Texture_AddPage(const std::uint8_t* blob, std::uint32_t length, bool allowDownscale);
int GR_Texture_CreateFromPixels(int width, int height, const void* bytes, std::uint32_t byteCount, int format,
                                std::uint32_t createFlags);
int GR_Texture_CreateFromAlpha8(int width, int height, const std::uint8_t* coverage);
int GR_Texture_CreateSurface(int width, int height, bool renderTarget, int format);
int GR_Texture_CreateFromImage(const std::uint8_t* blob, std::uint32_t length);
bool GR_Texture_Prepare(int id, bool acceptPlaceholder, bool force, bool synchronous, bool viaGroup);
TextureRecord* GR_Texture_GetForDraw(int id, bool acceptPlaceholder, bool force, bool synchronous, bool viaGroup);
TextureRecord* GR_Texture_GetRecord(int id);
NativeTexture* GR_Texture_GetHandle(int id);
void GR_Texture_Prefetch(int id);
TextureRecord* GR_Texture_Touch(int id);
float GR_Texture_GetTexelWidth(std::int64_t value);
float GR_Texture_GetTexelHeight(std::int64_t value);
void GR_Texture_Free(int id);
void GR_Texture_FreeAll();
void GR_Texture_ClearTable();
void GR_Texture_RefreshGroupState(int id);
bool GR_IsSurfaceFormatSupported(int format);
int GR_Texture_SlotCount();
// A texture value held by a script names a page entry only when it is a pointer into the data
// file's page entries or to a run-time entry; every other value is a texture id.
const TexturePageEntry* GR_Texture_EntryFromValue(std::int64_t value);
// Run-time page entries (sprites added at run time) register themselves here.
void GR_Texture_RegisterEntry(const TexturePageEntry* entry);
void GR_Texture_UnregisterEntry(const TexturePageEntry* entry);
// The data-file's page entry table (set by the loader).
void GR_Texture_SetEntryRange(const std::uint8_t* begin, const std::uint8_t* end);

// Services of neighbouring areas.
void TextureGroup_UpdateState(int group);
void Surface_ReleaseAll();
// The fallback placeholder ("fallbacktexture" of the embedded images): its texture id, or -1.
int EmbeddedImage_FallbackTexture();
// The active camera's matrices are the plain 2D kind (tiled items tile over the view's clip).
bool GR_ActiveCameraIsPlain2D();
