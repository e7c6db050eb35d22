// The runner's own built-in images, independent of the data file: a blank image, the fourteen
// particle shapes, an image for the debug overlay and one more particle image. They live in one
// block of static data (a count, then size and offset pairs, images from byte 256 on 128-byte
// boundaries); each is decoded into a native texture only when a caller asks for it.
#pragma once

#include <cstdint>

struct NativeTexture;

constexpr int kBuiltInImageCount = 17;
// The block's images: 0 blank, 1..14 particle shapes 0..13, 15 the overlay image, 16 a soft disc.
constexpr int kBuiltInFirstShape = 1, kBuiltInOverlayImage = 15, kBuiltInSoftDisc = 16;

// The block, made once on first use (deterministic: the shapes are drawn by code, the noise is
// seeded).
const std::uint8_t* EmbeddedImage_BuiltInTable();
// Records the table's address and extent (start to the end of its last image). The runner shell
// calls it once at start-up with the built-in block.
void EmbeddedImage_SetTable(const std::uint8_t* table);
// Records the built-in block as the table, as EmbeddedImage_SetTable(EmbeddedImage_BuiltInTable())
// would, but leaves laying it out to the first of the readers below that is called.
void EmbeddedImage_UseBuiltInTable();
// Whether a pointer lies inside the recorded table (texture sources there are never freed).
bool EmbeddedImage_Contains(const void* p);
// The recorded table's extent in bytes (0 before one is set).
std::uint32_t EmbeddedImage_TableExtent();
// Image n's bytes and size from the recorded table; null for n outside the table.
const std::uint8_t* EmbeddedImage_Data(int n, std::uint32_t* size);
// A new native texture decoded from image n (the image stays its source), null for n outside.
NativeTexture* EmbeddedImage_Load(int n);
// The image of a particle shape by its name ("pt_shape_disk" is image 2), -1 for none.
int EmbeddedImage_FindBuiltIn(const char* name);
