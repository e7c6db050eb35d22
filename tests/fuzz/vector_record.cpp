// Fuzz target of vector sprite records: the first byte chooses the kind (bit 0: kind 3) and, for
// kind 3, the sprite record's version (the rest of the byte); the other bytes are the record. A
// record that reads has the lookup images of its gradients made and its embedded palettised and
// direct images decoded.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Files/Sprite/Vector_Data.h"

namespace {
void Lookups(const VectorShape& shape) {
    std::vector<std::uint32_t> pixels;
    int width = 0, height = 0;
    for (const VectorStyleGroup& g : shape.groups)
        for (const VectorFill& f : g.fills) VectorGradient_Lookup(f, pixels, width, height);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    VectorSprite v;
    std::string error;
    const bool svg = data[0] & 1;
    const bool read =
        svg ? Vector_ReadSvg(data + 1, size - 1, data[0] >> 1, v, error) : Vector_ReadSwf(data + 1, size - 1, v, error);
    if (!read) return 0;
    std::vector<std::uint32_t> pixels;
    for (const VectorItem& item : v.items) {
        Lookups(item.shape);
        if (item.type == kVectorItemBitmap) VectorBitmap_DecodeRaw(item, pixels);
    }
    for (const VectorShape& shape : v.shapes) Lookups(shape);
    return 0;
}
