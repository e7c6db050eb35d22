// The in-memory model of vector sprites and the reader of their data-file records: kind 1
// (items of shapes and bitmaps placed by a timeline of display lists) and kind 3 (one shape per
// frame). Shapes arrive already tessellated: fill triangles, outline strips widened into
// triangles, and the edges and normals of their anti-aliasing fringes.
//
// Records are little-endian 32-bit words. The reader checks every count against the bytes left
// and every index against what it indexes, so a bad record is refused as a whole with a message
// rather than drawn from past its end.
#pragma once

#include "Files/Sprite/Vector_Cache.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int kVectorFillNone = 0, kVectorFillSolid = 1, kVectorFillGradient = 2, kVectorFillBitmap = 3;
constexpr int kVectorGradientLinear = 0, kVectorGradientRadial = 1;
constexpr int kVectorItemShape = 1, kVectorItemBitmap = 2;

// x' = a x + b y + tx, y' = c x + d y + ty.
struct VectorMatrix {
    float a = 1, b = 0, tx = 0, c = 0, d = 1, ty = 0;
};

struct VectorGradientStop {
    int ratio = 0; // 0..255
    std::uint32_t colour = 0;
};

// A fill of a style group; type kVectorFillNone is a hole left by a fill type the reader does
// not know (subshapes naming it draw no fill).
struct VectorFill {
    int type = kVectorFillNone;
    std::uint32_t colour = 0; // solid, 0xAABBGGRR
    int gradientKind = 0, pageEntry = -1;
    std::vector<VectorGradientStop> stops;
    int flags = 0, bitmapId = 0, itemIndex = -1; // bitmap: the item holding the image, or -1
    VectorMatrix matrix;                         // shape space to gradient space or bitmap pixels
    mutable int lookupTexture = -1;              // the gradient's lookup image, made when first drawn (-2: cannot be)
};

struct VectorSubshape {
    int fill = -1, line = -1; // indices into the group's fills and line colours, -1 for none
    std::vector<float> vertices;
    std::vector<std::uint32_t> colours; // one per vertex, or none
    std::vector<std::uint16_t> triangles;
    std::vector<float> lineVertices;
    std::vector<std::uint16_t> lineTriangles;
    std::vector<std::uint16_t> fringeEdges;
    std::vector<float> fringeNormals;
    std::vector<std::uint16_t> lineFringeEdges;
    std::vector<float> lineFringeNormals;
};

struct VectorStyleGroup {
    std::vector<VectorFill> fills;
    std::vector<std::uint32_t> lineColours;
    std::vector<VectorSubshape> subshapes;
};

struct VectorShape {
    float minX = 0, maxX = 0, minY = 0, maxY = 0;
    std::vector<VectorStyleGroup> groups;
    // Filled in by VectorShape_Finish: vertices drawn without and with fringes, and whether the
    // shape draws through textures that a cached vertex buffer could not carry.
    int vertexCount = 0, vertexCountWithFringes = 0;
    bool uncacheable = false;
    mutable VectorCacheSlot cache; // its cached vertex buffers, made on first use
};

struct VectorItem {
    int type = 0, id = 0;
    VectorShape shape;  // shape items
    int pageEntry = -1; // bitmap items: the texture page entry holding the image, or -1
    // Bitmap items of records before version 8: the embedded image (format, size as recorded,
    // image bytes, alpha bytes, palette bytes), made a texture when first drawn (-2: cannot be).
    int format = 0, width = 0, height = 0;
    std::vector<std::uint8_t> image, alpha, palette;
    mutable int texture = -1;
};

struct VectorDisplayObject {
    bool visible = false;
    int item = -1, depth = 0, clipDepth = 0;
    // Multipliers (256 = unchanged) and adds, first entry for the colour's lowest byte (red).
    int multiply[4] = {256, 256, 256, 256}, add[4] = {0, 0, 0, 0};
    float bounds[4] = {}; // pixels
    VectorMatrix matrix;  // shape units (twentieths of a pixel)
};

struct VectorFrame {
    float bounds[4] = {}; // min x, max x, min y, max y in pixels
    std::vector<VectorDisplayObject> objects;
};

// One record. Mask blocks point into the bytes read and live only as long as they.
struct VectorSprite {
    int kind = 0, version = 0;
    std::vector<VectorItem> items;          // kind 1
    std::vector<VectorFrame> frames;        // kind 1
    float bounds[4] = {};                   // kind 1: the timeline's, in pixels
    std::vector<VectorShape> shapes;        // kind 3
    std::vector<int> frameShapes;           // kind 3: the shape of each frame
    std::int32_t width = 0, height = 0;     // the record's size when it has mask blocks, else from its bounds
    std::vector<const std::uint8_t*> masks; // mask blocks (runs), with their byte lengths
    std::vector<std::int32_t> maskLengths;
    std::vector<std::uint8_t> jpegTables; // kind 1: shared tables of its format 0 images

    int FrameCount() const { return int(kind == 1 ? frames.size() : frameShapes.size()); }
};

// Reads a kind 1 record. False with the reason in error.
bool Vector_ReadSwf(const std::uint8_t* data, std::size_t size, VectorSprite& out, std::string& error);
// Reads a kind 3 record of the sprite record's version.
bool Vector_ReadSvg(const std::uint8_t* data, std::size_t size, int version, VectorSprite& out, std::string& error);

// Counts the shape's vertices and marks it uncacheable (see VectorShape).
void VectorShape_Finish(VectorShape& shape);

// The gradient's colour at ratio (clamped to 0..255), blended in 1/256 steps between the stops
// around it.
std::uint32_t VectorGradient_ColourAt(const VectorFill& fill, int ratio);
// The lookup image of a linear (256 x 1) or radial (64 x 64, centred on texel 31, 31) gradient;
// false for other kinds.
bool VectorGradient_Lookup(const VectorFill& fill, std::vector<std::uint32_t>& pixels, int& width, int& height);

// The pixels (0xAABBGGRR) of an embedded image of the palettised (5, 8) or direct (6, 7, 9)
// formats; false for other formats or bytes that do not cover the image.
bool VectorBitmap_DecodeRaw(const VectorItem& item, std::vector<std::uint32_t>& pixels);

// Anti-aliasing of vector sprites, one setting for each kind (1 and 3): whether shapes get their
// fringes, and the fringe's width in screen pixels (0..1). Global for the whole run.
struct VectorAntiAliasing {
    bool on = false;
    float level = 1.0f;
};
VectorAntiAliasing& Vector_AntiAliasing(int kind);
