// Drawing on the GL context: the four built-in shader pairs, input layouts (vertex arrays per
// shader inputs and vertex format), the ring buffers' GL storage and the draw call itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GR_D3D_VertexBuffer;

struct ShaderInput {
    int usage = 4, index = 0;
};

struct GLInputLayout {
    unsigned vao = 0;
    unsigned buffer = 0; // the buffer the attribute pointers point into
    int stride = 0;
    int count = 0;
    struct Element {
        int location, components;
        unsigned type;
        bool normalised, integer;
        int offset;
    } elements[16];
};

struct InputLayoutEntry {
    std::uint32_t format;
    GLInputLayout* layout;
};

// The attribute location of an input (usage, semantic index), -1 when it has none, and the name
// the GLSL source declares it under ("in_POSITION0", "in_TEXCOORD1", ...).
int GLDraw_AttribLocation(int usage, int index);
const char* GLDraw_AttribName(int usage, int index, char* buffer, int size);

GLInputLayout* GR_D3D_GetInputLayout(std::uint32_t format, int* lastHit, std::vector<InputLayoutEntry>* cache,
                                     const ShaderInput* inputs, int inputCount);
void GR_D3D_ReleaseInputLayouts(std::vector<InputLayoutEntry>* cache, int* lastHit);

// Compiles and links a program from GLSL texts with the attribute names of its inputs bound to
// their locations; 0 on failure with *failedStage = 0 (vertex) or 1 (pixel) and the log written.
unsigned GLDraw_BuildProgram(const char* vertexSource, const char* pixelSource, const ShaderInput* inputs,
                             int inputCount, int* failedStage);
// The vertex-shader epilogue every program runs: GLSL that redefines main to apply the y-flip
// and the depth range of the device.
std::string GLDraw_WrapVertexSource(const char* source);

// Ring-buffer storage.
unsigned GLDraw_CreateBuffer(int bytes);
// A buffer of size bytes drawn from for good, its first bytes uploaded from data; 0 on failure.
unsigned GLDraw_CreateStaticBuffer(int size, const void* data, int bytes);
void GLDraw_DeleteBuffer(unsigned buffer);
// Maps bytes of a ring buffer from cursor on for writing. A map from its start orphans the buffer
// unless the driver is known to be done with the draws that read it (see GLDraw_FenceRing).
void* GLDraw_Map(unsigned buffer, int size, int cursor, int bytes);
// Marks the calls made so far: once the driver has done them, the ring buffers drawn from before
// are written again in place. Called at each frame's start.
void GLDraw_FenceRing();
// The ring's reads noted from here on (MarkRingReads, at a frame's start after its fence) are
// taken back by ForgetRingReadsSinceMark: for a frame the recorder dropped, whose draws never
// reached the driver. The fence the next frame would place for them is then not needed.
void GLDraw_MarkRingReads();
void GLDraw_ForgetRingReadsSinceMark();
// On by default (QF_RING_REUSE=0 in the environment turns it off); off, every map from a
// buffer's start orphans it (for tests and benchmarks).
void GLDraw_SetRingReuse(bool on);
void GLDraw_Unmap(unsigned buffer);
// Hands the draws made so far to the driver to start on, without waiting for them.
void GLDraw_Submit();

// Where a batch's vertices land: the vertex layout's offsets, the world-view-projection matrix,
// half the viewport's size and the sampled texture's size.
struct GLTexelSpace {
    int stride = 24, uvOffset = 0, positionOffset = 12;
    const float* matrix = nullptr;
    double halfWidth = 0, halfHeight = 0;
    double textureWidth = 0, textureHeight = 0;
};
// True when every triangle of a triangle list (primitive 4 or 6) or strip (5) puts each pixel
// centre it covers on a texel centre, unscaled: linear and nearest filtering then agree.
bool GLDraw_TexelAligned(int primitive, int count, const std::uint8_t* vertices, const GLTexelSpace& space);

bool GLDraw_CreateBuiltins();
// Has the driver generate, while nothing waits for it, the code it makes on the first draw with each
// of the built-in programs a first frame uses: one draw that covers no pixel per program.
void GLDraw_WarmBuiltins();
// Two built-in programs are used from the device's second frame on: the colour pair's lean one and
// the textured pair's plain one (opaque white batches). The first frame draws those batches with the
// textured pair's lean program, the same picture (for a colour batch, stage 0 holds the white texture
// for the draw), and is spared the driver's code for two programs. True once, when that frame is
// presented: GLDraw_WarmLaterPrograms is due then, best in the next frame's pacing wait.
bool GLDraw_LaterProgramsDue();
// Makes the two programs' driver code as GLDraw_WarmBuiltins does, and lets batches use them; once
// (a device past its first frame, whether that was presented or not).
void GLDraw_WarmLaterPrograms();
void GLDraw_ReleaseBuiltins();
// cpuVertices, when given, is the batch's own copy of the vertices drawn (the vertex builder's): the
// draw may look at it to choose among equivalent device set-ups. With `quads`, `count` is a
// triangle list of quads written as corners 0, 1, 2, 2, 3, 0 (cpuVertices so), while the buffer
// holds only the four corners of each from byteOffset on: the quads are drawn through an index
// buffer of that pattern, the same triangles in the same order from two thirds of the vertices.
void GR_D3D_DrawPrimitives(int primitive, int count, int byteOffset, std::uint32_t format, GR_D3D_VertexBuffer* buffer,
                           const std::uint8_t* cpuVertices = nullptr, bool quads = false);

// Statistics of the draw path.
struct GLDrawStats {
    std::int64_t draws = 0;
    std::int64_t layoutsCreated = 0;
    std::int64_t attributeRepoints = 0;
    std::int64_t maps = 0;
    std::int64_t nearestDraws = 0;   // drawn with stage 0's nearest twin
    std::int64_t unblendedDraws = 0; // drawn with blending left off (it would change nothing)
    std::int64_t quadDraws = 0;      // quads drawn from their four corners through the index buffer
    std::int64_t submits = 0;        // the draws so far handed to the driver mid-frame (GLDraw_Submit)
    std::int64_t ringOrphans = 0;    // maps from a ring buffer's start that orphaned it
    std::int64_t ringRewrites = 0;   // such maps that wrote it in place, the driver done with it
    std::int64_t ringFences = 0;     // fences placed after the ring's reads (GLDraw_FenceRing)
    std::int64_t plainDraws = 0;     // opaque white batches drawn with the plain program
    std::int64_t standInDraws = 0;   // colour and opaque white batches drawn with the textured lean one
};
extern GLDrawStats g_GLDrawStats;
