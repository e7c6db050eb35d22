// Minimal bodies of what the graphics back end asks of areas not built yet: image codecs, texture
// groups, surfaces, embedded images and the active camera. Weak, so that each owner's own
// definition takes their place.
#include "Files/Graphics/NativeTexture.h"
#include "Files/Graphics/TextureTable.h"

// No codec yet: compressed images keep their 1 x 1 size and get no device objects.
__attribute__((weak)) bool GR_ImageQuerySize(const std::uint8_t*, std::uint32_t, int*, int*) {
    return false;
}
__attribute__((weak)) bool GR_ImageDecode(const std::uint8_t*, std::uint32_t, bool, const std::uint8_t**, int*, int*) {
    return false;
}
__attribute__((weak)) void GR_ImageFree(const std::uint8_t*) {}
__attribute__((weak)) void TextureGroup_UpdateState(int) {}
__attribute__((weak)) void Surface_ReleaseAll() {}
__attribute__((weak)) bool EmbeddedImage_TableContains(const void*) {
    return false;
}
__attribute__((weak)) int EmbeddedImage_FallbackTexture() {
    return -1;
}
// Without cameras every view is the plain 2D one.
__attribute__((weak)) bool GR_ActiveCameraIsPlain2D() {
    return true;
}
