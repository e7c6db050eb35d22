// GL objects of native textures: creation by surface format, uploads, read-back, the multisampled
// twin and its resolve, and the framebuffer objects that bind colour and depth targets.
#pragma once

struct NativeTexture;
struct NativeTextureDevice;

// windowOrder: an RGBA8 target that is copied to the window stores its bytes in the window's order
// (blue first), where the software rasterizer moves whole rows for an unscaled, unblended copy
// instead of sampling each pixel; what it samples, reads back and takes in uploads stays RGBA.
NativeTextureDevice* GLTexture_Create(int format, int w, int h, int levels, bool renderTarget, bool depth, int samples,
                                      bool windowOrder);
// Rows of rowPixels pixels (block rows for compressed formats) starting at data.
void GLTexture_Upload(NativeTextureDevice* dev, int format, int level, int x, int y, int w, int h, const void* data,
                      int rowPixels);
void GLTexture_Release(NativeTextureDevice* dev);
// Reads a rectangle of level 0 (top row first) in the texture's own format; depth textures give
// their 24-8 words with depth in the low 24 bits.
bool GLTexture_Read(NativeTextureDevice* dev, int format, int x, int y, int w, int h, void* out);
void GLTexture_WriteDepth(NativeTextureDevice* dev, const unsigned* words);
void GLTexture_Resolve(NativeTextureDevice* dev);
// Binds the colour targets (null entries skipped) and the depth texture; all null binds the window.
// Answers false when the combination cannot be drawn into.
bool GLTexture_BindTargets(NativeTexture* const colours[4], NativeTexture* depth);
// Clears bound targets: colour slots whose bit is in slotMask, then depth and stencil.
void GLTexture_ClearBound(const float colour[4], bool clearColour, unsigned slotMask, bool clearDepth, float depth,
                          bool clearStencil, int stencil);
void GLTexture_BindStage(int stage, NativeTextureDevice* dev);
// What the stages hold is asked of the GL anew (a new context or entry points).
void GLTexture_ForgetStageBindings();
void GLTexture_ReleaseFramebuffers();
int GLTexture_FramebufferCount();
// True when every colour target bound (or the window) stores unsigned normalised values.
bool GLTexture_TargetsAreUnorm();
