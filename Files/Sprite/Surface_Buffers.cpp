// What buffers need of surfaces: a surface's size and bytes a pixel, its colour or depth pixels
// read back, and pixels uploaded into it. The buffer area reaches these through its hook table,
// which the surface table fills when it makes its first surface (before that no surface exists).
#include "Files/Sprite/Surface_Table.h"

#include "Files/Buffer/IBuffer.h"
#include "Files/Graphics/NativeTexture.h"
#include "Files/Graphics/ReadBack.h"
#include "Files/Graphics/TextureTable.h"
#include "Files/Graphics/VertexBuilder.h"

namespace {
NativeTexture* SurfaceBuffers_Native(int surface, bool depth) {
    const SurfaceRecord* r = Surface_Find(surface);
    if (!r) return nullptr;
    const int texture = depth ? r->depthTexture : r->texture;
    return texture >= 0 ? GR_Texture_GetHandle(texture) : nullptr;
}

bool SurfaceBuffers_Describe(int surface, bool depth, int* width, int* height, int* bytesPerPixel) {
    const SurfaceRecord* r = Surface_Find(surface);
    if (!r || r->texture < 0) return false;
    *width = r->width, *height = r->height;
    // Depth travels as one float a pixel.
    *bytesPerPixel = depth ? 4 : Surface_BytesPerPixel(Surface_GetFormat(surface));
    return true;
}

void* SurfaceBuffers_Read(int surface, bool depth) {
    NativeTexture* n = SurfaceBuffers_Native(surface, depth);
    if (!n) return nullptr;
    // What is queued for the surface must be in it before it is read.
    VertexBuilder_Flush();
    if (depth) return GR_D3D_GetDepthPixels(n);
    return GR_D3D_ReadPixels(n, 0, 0, Surface_GetWidth(surface), Surface_GetHeight(surface));
}

bool SurfaceBuffers_Upload(int surface, bool depth, const void* bytes) {
    NativeTexture* n = SurfaceBuffers_Native(surface, depth);
    if (!n) return false;
    VertexBuilder_Flush();
    if (depth) {
        if (!GR_D3D_SetDepthPixels(static_cast<const float*>(bytes), n)) return false;
    } else {
        GR_D3D_UploadPixels(static_cast<const std::uint8_t*>(bytes), n, 0, 0, Surface_GetWidth(surface),
                            Surface_GetHeight(surface));
    }
    // The texture now holds contents: becoming a target must not clear them.
    n->flags &= ~kNtFresh;
    return true;
}
} // namespace

void Surface_InstallBufferHooks() {
    g_BufferSurfaceHooks.describe = SurfaceBuffers_Describe;
    g_BufferSurfaceHooks.readPixels = SurfaceBuffers_Read;
    g_BufferSurfaceHooks.upload = SurfaceBuffers_Upload;
}
