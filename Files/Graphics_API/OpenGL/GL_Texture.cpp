#include "Files/Graphics_API/OpenGL/GL_Texture.h"

#include "Files/Graphics/NativeTexture.h"
#include "Files/Graphics_API/OpenGL/GL_Device.h"
#include "Files/Graphics_API/OpenGL/GL_DeviceStates.h"
#include "Files/Graphics_API/OpenGL/GL_Functions.h"

#include <vector>
#include <cstdio>

namespace {
struct GLFormat {
    GLenum internal, format, type;
};

GLFormat GLTexture_Format(int code) {
    switch (code) {
        case kSurfaceRGBA4:
            return {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
        case kSurfaceR16F:
            return {GL_R16F, GL_RED, GL_HALF_FLOAT};
        case kSurfaceR32F:
            return {GL_R32F, GL_RED, GL_FLOAT};
        case kSurfaceR8:
            return {GL_R8, GL_RED, GL_UNSIGNED_BYTE};
        case kSurfaceRG8:
            return {GL_RG8, GL_RG, GL_UNSIGNED_BYTE};
        case kSurfaceRGBA16F:
            return {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT};
        case kSurfaceRGBA32F:
            return {GL_RGBA32F, GL_RGBA, GL_FLOAT};
        case kSurfaceDepth:
            return {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8};
        default:
            return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
    }
}

// Framebuffer objects by their attachments. Renderbuffer names share numbers with texture names:
// their keys carry a bit of their own.
constexpr unsigned kRenderbufferKey = 0x80000000u;
struct TargetKey {
    unsigned colour[4];
    unsigned depth;
    bool operator==(const TargetKey& o) const {
        for (int i = 0; i < 4; ++i)
            if (colour[i] != o.colour[i]) return false;
        return depth == o.depth;
    }
};
struct TargetEntry {
    TargetKey key;
    unsigned framebuffer;
};
std::vector<TargetEntry> s_targets;
int s_lastTarget = -1;
bool s_targetsUnorm = true; // every bound colour target (or the window) holds unsigned normalised values

void DropTargetsUsing(unsigned name) {
    for (std::size_t i = 0; i < s_targets.size();) {
        const TargetKey& k = s_targets[i].key;
        const bool uses =
            k.depth == name || k.colour[0] == name || k.colour[1] == name || k.colour[2] == name || k.colour[3] == name;
        if (uses) {
            g_GL.DeleteFramebuffers(1, &s_targets[i].framebuffer);
            s_targets[i] = s_targets.back();
            s_targets.pop_back();
        } else {
            ++i;
        }
    }
    s_lastTarget = -1;
}

// The texture each draw stage holds as it was last bound here, while that is known: binding it
// again changes nothing (every frame starts by binding the white texture on all eight). Creation
// and uploads bind on a unit of their own; a deleted texture leaves its stages unknown, as the GL
// unbinds it and its name may come back; so does a new set of entry points.
constexpr int kTrackedStages = 8;
unsigned s_stageTexture[kTrackedStages] = {};
bool s_stageKnown[kTrackedStages] = {};

// Texture creation and uploads bind on a unit of their own, so that no stage's binding changes.
void WorkUnit_Bind(unsigned texture) {
    g_GL.ActiveTexture(GL_TEXTURE15);
    g_GL.BindTexture(GL_TEXTURE_2D, texture);
}

unsigned OwnFramebuffer(NativeTextureDevice* dev, bool depth) {
    if (!dev->framebuffer) {
        // Made on the read binding only: the draw binding belongs to the target stack.
        g_GL.GenFramebuffers(1, &dev->framebuffer);
        g_GL.BindFramebuffer(GL_READ_FRAMEBUFFER, dev->framebuffer);
        g_GL.FramebufferTexture2D(GL_READ_FRAMEBUFFER, depth ? GL_DEPTH_STENCIL_ATTACHMENT : GL_COLOR_ATTACHMENT0,
                                  GL_TEXTURE_2D, dev->texture, 0);
        g_GL.ReadBuffer(depth ? GL_NONE : GL_COLOR_ATTACHMENT0);
    }
    return dev->framebuffer;
}
} // namespace

NativeTextureDevice* GLTexture_Create(int format, int w, int h, int levels, bool renderTarget, bool depth, int samples,
                                      bool windowOrder) {
    if (!GR_DeviceExists() || w <= 0 || h <= 0) return nullptr;
    if (Surface_IsBlockCompressed(format) || format == kSurfaceNone) return nullptr;
    auto* dev = new NativeTextureDevice;
    dev->width = w;
    dev->height = h;
    dev->levels = levels;
    GLFormat f = GLTexture_Format(format);
    // The unsized internal format lets the driver keep the bytes in the order they are given in.
    // A multisampled twin resolves only into a texture of its own format: it keeps RGBA.
    if (windowOrder && renderTarget && samples <= 1 && format == kSurfaceRGBA8)
        f = {GL_RGBA, GL_BGRA, GL_UNSIGNED_BYTE};
    g_GL.GenTextures(1, &dev->texture);
    WorkUnit_Bind(dev->texture);
    for (int level = 0, lw = w, lh = h; level < levels; ++level) {
        g_GL.TexImage2D(GL_TEXTURE_2D, level, GLint(f.internal), lw, lh, 0, f.format, f.type, nullptr);
        lw = lw > 1 ? lw / 2 : 1;
        lh = lh > 1 ? lh / 2 : 1;
    }
    // Every level up to the last is complete whatever filter a sampler asks for.
    g_GL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    g_GL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
    if (format == kSurfaceR8 || format == kSurfaceR16F || format == kSurfaceR32F) {
        g_GL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ZERO);
        g_GL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ZERO);
        g_GL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    } else if (format == kSurfaceRG8) {
        g_GL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ZERO);
        g_GL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    }
    QF_GL_CHECK("GR_D3D_Device->CreateTexture2D");
    if (renderTarget && samples > 1 && !depth) {
        g_GL.GenRenderbuffers(1, &dev->msaaColour);
        g_GL.BindRenderbuffer(GL_RENDERBUFFER, dev->msaaColour);
        g_GL.RenderbufferStorageMultisample(GL_RENDERBUFFER, samples, f.internal, w, h);
        g_GL.GenFramebuffers(1, &dev->msaaFramebuffer);
        g_GL.BindFramebuffer(GL_READ_FRAMEBUFFER, dev->msaaFramebuffer);
        g_GL.FramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, dev->msaaColour);
        g_GL.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        dev->samples = samples;
        dev->flags |= 2;
        QF_GL_CHECK("GR_D3D_Device->CreateTexture2D");
    }
    return dev;
}

namespace {
bool AllAlpha255(const std::uint8_t* rgba, int w, int h, int rowPixels) {
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = rgba + std::size_t(y) * std::size_t(rowPixels) * 4;
        std::uint8_t all = 0xFF;
        for (int x = 0; x < w; ++x) all &= row[4 * x + 3];
        if (all != 0xFF) return false;
    }
    return true;
}
} // namespace

void GLTexture_Upload(NativeTextureDevice* dev, int format, int level, int x, int y, int w, int h, const void* data,
                      int rowPixels) {
    if (!dev || !dev->texture || !data || w <= 0 || h <= 0) return;
    // A whole upload of a single-level texture says anew whether it is opaque; others can only keep it so.
    const bool whole = level == 0 && x == 0 && y == 0 && w == dev->width && h == dev->height && dev->levels == 1;
    dev->opaque = (whole || dev->opaque) && format == kSurfaceRGBA8 &&
                  AllAlpha255(static_cast<const std::uint8_t*>(data), w, h, rowPixels);
    const GLFormat f = GLTexture_Format(format);
    WorkUnit_Bind(dev->texture);
    g_GL.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    g_GL.PixelStorei(GL_UNPACK_ROW_LENGTH, rowPixels == w ? 0 : rowPixels);
    g_GL.TexSubImage2D(GL_TEXTURE_2D, level, x, y, w, h, f.format, f.type, data);
    g_GL.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

void GLTexture_Release(NativeTextureDevice* dev) {
    if (!dev) return;
    if (g_GL.DeleteTextures) {
        if (dev->texture) DropTargetsUsing(dev->texture);
        if (dev->msaaColour) DropTargetsUsing(dev->msaaColour | kRenderbufferKey);
        if (dev->framebuffer) g_GL.DeleteFramebuffers(1, &dev->framebuffer);
        if (dev->msaaFramebuffer) g_GL.DeleteFramebuffers(1, &dev->msaaFramebuffer);
        if (dev->msaaColour) g_GL.DeleteRenderbuffers(1, &dev->msaaColour);
        if (dev->texture) g_GL.DeleteTextures(1, &dev->texture);
    }
    for (int stage = 0; stage < kTrackedStages; ++stage)
        if (s_stageTexture[stage] == dev->texture) s_stageKnown[stage] = false;
    delete dev;
}

bool GLTexture_Read(NativeTextureDevice* dev, int format, int x, int y, int w, int h, void* out) {
    if (!dev || !dev->texture || !out) return false;
    const bool depth = format == kSurfaceDepth;
    g_GL.BindFramebuffer(GL_READ_FRAMEBUFFER, OwnFramebuffer(dev, depth));
    if (!depth) g_GL.ReadBuffer(GL_COLOR_ATTACHMENT0);
    g_GL.PixelStorei(GL_PACK_ALIGNMENT, 1);
    const GLFormat f = GLTexture_Format(format);
    g_GL.ReadPixels(x, y, w, h, f.format, f.type, out);
    g_GL.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    s_lastTarget = -1;
    if (depth) {
        // GL packs depth in the high 24 bits and stencil in the low 8; the runner's words hold
        // depth low and stencil high.
        auto* words = static_cast<unsigned*>(out);
        for (int i = 0; i < w * h; ++i) words[i] = (words[i] >> 8) | (words[i] << 24);
    }
    QF_GL_CHECK("GR_D3D_Context->Map");
    return true;
}

void GLTexture_WriteDepth(NativeTextureDevice* dev, const unsigned* words) {
    if (!dev || !dev->texture) return;
    std::vector<unsigned> packed(std::size_t(dev->width) * dev->height);
    for (std::size_t i = 0; i < packed.size(); ++i) packed[i] = (words[i] << 8) | (words[i] >> 24);
    WorkUnit_Bind(dev->texture);
    g_GL.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    g_GL.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    g_GL.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, dev->width, dev->height, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8,
                       packed.data());
}

void GLTexture_Resolve(NativeTextureDevice* dev) {
    if (!dev || !dev->msaaFramebuffer) return;
    const unsigned own = OwnFramebuffer(dev, false); // made first: making it moves the read binding
    g_GL.BindFramebuffer(GL_READ_FRAMEBUFFER, dev->msaaFramebuffer);
    g_GL.BindFramebuffer(GL_DRAW_FRAMEBUFFER, own);
    g_GL.Disable(GL_SCISSOR_TEST);
    g_GL.BlitFramebuffer(0, 0, dev->width, dev->height, 0, 0, dev->width, dev->height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    g_GL.Enable(GL_SCISSOR_TEST);
    g_GL.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // The draw target is bound again at the next target change or draw.
    s_lastTarget = -2;
}

bool GLTexture_BindTargets(NativeTexture* const colours[4], NativeTexture* depth) {
    TargetKey key{};
    bool any = false, msaa = false;
    s_targetsUnorm = true;
    for (int i = 0; i < 4; ++i) {
        NativeTextureDevice* d = colours[i] ? colours[i]->device : nullptr;
        if (!d) continue;
        key.colour[i] = d->msaaColour ? (d->msaaColour | kRenderbufferKey) : d->texture;
        msaa = msaa || d->msaaColour;
        any = true;
        d->opaque = false; // drawn into from now on
        s_targetsUnorm = s_targetsUnorm && (colours[i]->format == kSurfaceRGBA8 || colours[i]->format == kSurfaceRGBA4);
    }
    if (depth && depth->device && (depth->flags & kNtDepth)) {
        key.depth = depth->device->texture;
        any = true;
    }
    if (!any) {
        g_GL.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        s_lastTarget = -1;
        GLDevice_SetTargetIsWindow(true);
        return true;
    }
    int index = -1;
    for (std::size_t i = 0; i < s_targets.size(); ++i)
        if (s_targets[i].key == key) {
            index = int(i);
            break;
        }
    if (index < 0) {
        unsigned fb = 0;
        g_GL.GenFramebuffers(1, &fb);
        g_GL.BindFramebuffer(GL_DRAW_FRAMEBUFFER, fb);
        GLenum buffers[4] = {GL_NONE, GL_NONE, GL_NONE, GL_NONE};
        int count = 0;
        for (int i = 0; i < 4; ++i) {
            NativeTextureDevice* d = colours[i] ? colours[i]->device : nullptr;
            if (!d) continue;
            if (d->msaaColour)
                g_GL.FramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_RENDERBUFFER,
                                             d->msaaColour);
            else
                g_GL.FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, d->texture, 0);
            buffers[i] = GL_COLOR_ATTACHMENT0 + i;
            count = i + 1;
        }
        if (key.depth)
            g_GL.FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, key.depth, 0);
        g_GL.DrawBuffers(count ? count : 1, buffers);
        const GLenum status = g_GL.CheckFramebufferStatus(GL_DRAW_FRAMEBUFFER);
        if (status != GL_FRAMEBUFFER_COMPLETE) {
            g_GL.DeleteFramebuffers(1, &fb);
            g_GL.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            s_lastTarget = -1;
            GLDevice_SetTargetIsWindow(true);
            return false;
        }
        s_targets.push_back({key, fb});
        index = int(s_targets.size()) - 1;
        s_lastTarget = index;
    } else if (index != s_lastTarget) {
        g_GL.BindFramebuffer(GL_DRAW_FRAMEBUFFER, s_targets[index].framebuffer);
        s_lastTarget = index;
    }
    (void)msaa;
    GLDevice_SetTargetIsWindow(false);
    return true;
}

void GLTexture_ClearBound(const float colour[4], bool clearColour, unsigned slotMask, bool clearDepth, float depth,
                          bool clearStencil, int stencil) {
    // GL clears obey the scissor and write masks; the device's clears do not.
    g_GL.Disable(GL_SCISSOR_TEST);
    g_GL.ColorMask(1, 1, 1, 1);
    g_GL.DepthMask(GL_TRUE);
    g_GL.StencilMask(0xFF);
    if (clearColour) {
        if (GLDevice_TargetIsWindow()) {
            g_GL.ClearBufferfv(GL_COLOR, 0, colour);
        } else {
            for (int i = 0; i < 4; ++i)
                if (slotMask & (1u << i)) g_GL.ClearBufferfv(GL_COLOR, i, colour);
        }
    }
    if (clearDepth && clearStencil)
        g_GL.ClearBufferfi(GL_DEPTH_STENCIL, 0, depth, stencil & 0xFF);
    else if (clearDepth)
        g_GL.ClearBufferfv(GL_DEPTH, 0, &depth);
    else if (clearStencil) {
        const GLint s = stencil & 0xFF;
        g_GL.ClearBufferiv(GL_STENCIL, 0, &s);
    }
    g_GL.Enable(GL_SCISSOR_TEST);
    // The masks are the blend and depth-stencil groups' to set again.
    g_DeviceStateBlock.Forget(kDsBlend | kDsDepthStencil);
}

void GLTexture_BindStage(int stage, NativeTextureDevice* dev) {
    const unsigned texture = dev ? dev->texture : 0;
    const bool tracked = stage >= 0 && stage < kTrackedStages;
    if (tracked && s_stageKnown[stage] && s_stageTexture[stage] == texture) return;
    g_GL.ActiveTexture(GL_TEXTURE0 + unsigned(stage));
    g_GL.BindTexture(GL_TEXTURE_2D, texture);
    if (tracked) {
        s_stageKnown[stage] = true;
        s_stageTexture[stage] = texture;
    }
}

void GLTexture_ForgetStageBindings() {
    for (bool& known : s_stageKnown) known = false;
}

void GLTexture_ReleaseFramebuffers() {
    if (g_GL.DeleteFramebuffers)
        for (TargetEntry& e : s_targets) g_GL.DeleteFramebuffers(1, &e.framebuffer);
    s_targets.clear();
    s_lastTarget = -1;
}

bool GLTexture_TargetsAreUnorm() {
    return s_targetsUnorm;
}

int GLTexture_FramebufferCount() {
    return int(s_targets.size());
}
