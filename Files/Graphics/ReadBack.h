// Reading pixels of textures and of the frame image back, depth as floats, uploads of pixel blocks
// into textures, and surface copies drawn as a quad.
#pragma once

#include <cstdint>

struct NativeTexture;
struct RValue;

// Pixel blocks come from the memory manager; the caller frees them with Mem_Free. Rows are top
// first, tightly packed, in the texture's own format.
std::uint8_t* GR_D3D_ReadPixels(NativeTexture* texture, int x, int y, int w, int h);
std::uint8_t* GR_D3D_ReadPixelsRect(NativeTexture* texture, int x, int y, int w, int h);
std::uint8_t* GR_D3D_ReadTargetPixels(int x, int y, int w, int h, int* outFormat);
float* GR_D3D_GetDepthPixels(NativeTexture* texture);
bool GR_D3D_SetDepthPixels(const float* values, NativeTexture* texture);
void GR_D3D_UploadPixels(const std::uint8_t* pixels, NativeTexture* texture, int x, int y, int w, int h);
void GR_D3D_CopySurface(NativeTexture* destination, int x, int y, NativeTexture* source, int sx, int sy, int w, int h);
bool GR_D3D_CheckFormatSupport(int format);
// One pixel of the frame image as a colour number; false (and 0) when there is none.
bool GR_GetPixel(int x, int y, RValue* result);
