// The OpenGL device's draws: the built-in shader pairs, input layouts, vertex buffers, the draw call.
//
// Sections:
//   Built-in pairs            the GLSL of the four pairs, their lean and colourless programs, linking
//   Input layouts             the attributes of built-in and script formats, by usage and index
//   Equivalent set-ups        batches a nearest sampler or unblended output draws with the same pixels
//   Buffers                   ring and static vertex buffers, mapping
//   Draws                     one batch: program, layout, states, then the GL draw
#include "Files/Graphics_API/OpenGL/GL_Draw.h"

#include "Files/Code/Console.h"
#include "Files/Graphics/Matrices.h"
#include "Files/Graphics/NativeTexture.h"
#include "Files/Graphics/RenderTargets.h"
#include "Files/Graphics/VertexBuilder.h"
#include "Files/Graphics/VertexFormat.h"
#include "Files/Graphics_API/OpenGL/GL_Device.h"
#include "Files/Graphics_API/OpenGL/GL_DeviceStates.h"
#include "Files/Graphics_API/OpenGL/GL_Functions.h"
#include "Files/Graphics_API/OpenGL/GL_Recorder.h"
#include "Files/Graphics_API/OpenGL/GL_Shader.h"
#include "Files/Graphics_API/OpenGL/GL_Texture.h"
#include "Files/Shader/Shader_Records.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

GLDrawStats g_GLDrawStats;

namespace {
// The four built-in pairs: colour only, colour and texture, unlit, lit.
enum BuiltinPair { kPairColour = 0, kPairTexture = 1, kPairUnlit = 2, kPairLit = 3 };

struct BuiltinProgram {
    unsigned program = 0;
    int flipLocation = -1;
    float lastFlip = 0.0f;
    // The same pair without fog and alpha test: while both are off it draws the same picture, and
    // the rasterizer then runs neither their tests nor the fog interpolant for every pixel.
    unsigned leanProgram = 0;
    int leanFlipLocation = -1;
    float leanLastFlip = 0.0f;
    // The textured pair's lean program without the vertex colour, for batches whose every vertex
    // is opaque white: texel x 1 is the texel, and the rasterizer skips the colour's interpolation.
    unsigned plainProgram = 0;
    int plainFlipLocation = -1;
    float plainLastFlip = 0.0f;
    // Each program is compiled on its first draw: most rooms use a few of the nine, and each costs
    // the software rasterizer milliseconds at start-up. A program that failed is not tried again.
    const char* vertexSource = nullptr;
    const char* pixelSource = nullptr;
    bool hasPlain = false;
    bool failed[3] = {};
    std::vector<ShaderInput> inputs;
    std::vector<InputLayoutEntry> scriptLayouts; // script formats drawn with this pair
    int lastHit = -1;
};
BuiltinProgram s_pairs[4];
// Two programs join after the device's first frame: the colour pair's lean one and the textured
// pair's plain one. The software rasterizer makes set-up code of its own for each program's inputs
// (milliseconds each), and the first frame, which start-up waits for, draws the same picture with
// the textured lean program alone: the texel x opaque white is the texel, and the colour x the
// white texture's texel (1, 1, 1, 1) is the colour. The second frame's pacing wait makes them.
enum LaterStage { kLaterHeld, kLaterDue, kLaterInUse };
LaterStage s_laterStage = kLaterHeld;
GLInputLayout* s_builtinLayouts[3] = {}; // strides 16, 24, 36

// The vertex stages' common part: the constant blocks, then the fog term, which the lean pairs
// leave out.
const char* const kVertexBlocks = R"(#version 330 core
layout(std140) uniform ModelViewProjectionConstantBuffer {
    mat4 worldmat;
    mat4 worldviewmat;
    mat4 worldviewprojmat;
} mvp;
layout(std140) uniform VSMaterialConstantBuffer {
    int lightingenable;
    int fogenable;
    float fogstart;
    float rcpfogrange;
} vsm;
)";
const char* const kVertexFog = R"(float qf_fog(vec4 p) {
    return vsm.fogenable != 0 ? ((mvp.worldviewmat * p).z - vsm.fogstart) * vsm.rcpfogrange : 0.0;
}
)";
const char* const kVertexNoFog = "float qf_fog(vec4 p) { return 0.0; }\n";

const char* const kVertexColour = R"(
layout(location = 0) in vec3 in_POSITION0;
layout(location = 1) in vec4 in_COLOR0;
out vec4 v_colour;
out float v_fog;
void main() {
    vec4 p = vec4(in_POSITION0, 1.0);
    gl_Position = mvp.worldviewprojmat * p;
    v_fog = qf_fog(p);
    v_colour = in_COLOR0;
}
)";

const char* const kVertexTexture = R"(
layout(location = 0) in vec3 in_POSITION0;
layout(location = 1) in vec4 in_COLOR0;
layout(location = 3) in vec2 in_TEXCOORD0;
out vec4 v_colour;
out vec2 v_uv;
out float v_fog;
void main() {
    vec4 p = vec4(in_POSITION0, 1.0);
    gl_Position = mvp.worldviewprojmat * p;
    v_fog = qf_fog(p);
    v_colour = in_COLOR0;
    v_uv = in_TEXCOORD0;
}
)";

const char* const kVertexTexturePlain = R"(
layout(location = 0) in vec3 in_POSITION0;
layout(location = 3) in vec2 in_TEXCOORD0;
out vec2 v_uv;
void main() {
    gl_Position = mvp.worldviewprojmat * vec4(in_POSITION0, 1.0);
    v_uv = in_TEXCOORD0;
}
)";

const char* const kVertexUnlit = R"(
layout(location = 0) in vec3 in_POSITION0;
layout(location = 1) in vec4 in_COLOR0;
layout(location = 3) in vec2 in_TEXCOORD0;
layout(location = 11) in vec3 in_NORMAL0;
out vec4 v_colour;
out vec2 v_uv;
out float v_fog;
void main() {
    vec4 p = vec4(in_POSITION0, 1.0);
    gl_Position = mvp.worldviewprojmat * p;
    v_fog = qf_fog(p);
    v_colour = in_COLOR0;
    v_uv = in_TEXCOORD0;
}
)";

const char* const kVertexLit = R"(
struct Light {
    vec4 pos_range;
    vec4 col;
};
layout(std140) uniform LightingConstantBuffer {
    vec4 ambientcol;
    Light dir[8];
    Light point[8];
} lights;
layout(location = 0) in vec3 in_POSITION0;
layout(location = 1) in vec4 in_COLOR0;
layout(location = 3) in vec2 in_TEXCOORD0;
layout(location = 11) in vec3 in_NORMAL0;
out vec4 v_colour;
out vec2 v_uv;
out float v_fog;
void main() {
    vec4 p = vec4(in_POSITION0, 1.0);
    gl_Position = mvp.worldviewprojmat * p;
    v_fog = qf_fog(p);
    v_uv = in_TEXCOORD0;
    v_colour = in_COLOR0;
    if (vsm.lightingenable != 0) {
        vec3 n = normalize(mat3(mvp.worldmat) * in_NORMAL0);
        vec3 w = (mvp.worldmat * p).xyz;
        vec4 sum = vec4(0.0);
        for (int i = 0; i < 8; ++i) sum += max(0.0, dot(-n, lights.dir[i].pos_range.xyz)) * lights.dir[i].col;
        for (int i = 0; i < 8; ++i) {
            vec3 d = w - lights.point[i].pos_range.xyz;
            float dist = length(d);
            if (dist < lights.point[i].pos_range.w) sum += max(0.0, dot(-n, d / dist)) * lights.point[i].col;
        }
        v_colour.rgb = min(vec3(1.0), sum.rgb * in_COLOR0.rgb + lights.ambientcol.rgb);
    }
}
)";

const char* const kPixelCommon = R"(#version 330 core
layout(std140) uniform PSMaterialConstantBuffer {
    int fogenable;
    float fogcol_r;
    float fogcol_g;
    float fogcol_b;
    int alphatestenable;
    float alpharef;
    float pad0;
    float pad1;
} psm;
out vec4 o_colour;
vec4 qf_finish(vec4 c, float fog) {
    // Reference and alpha compared as the bytes they stand for: the byte k that a vertex colour
    // carries does not always convert to the same float as k / 255 computed on the CPU.
    if (psm.alphatestenable != 0 && round(psm.alpharef * 255.0) >= round(c.a * 255.0)) discard;
    if (psm.fogenable != 0) c.rgb += clamp(fog, 0.0, 1.0) * (vec3(psm.fogcol_r, psm.fogcol_g, psm.fogcol_b) - c.rgb);
    return c;
}
)";

const char* const kPixelLeanCommon = R"(#version 330 core
out vec4 o_colour;
vec4 qf_finish(vec4 c, float fog) { return c; }
)";

const char* const kPixelColour = R"(
in vec4 v_colour;
in float v_fog;
void main() { o_colour = qf_finish(v_colour, v_fog); }
)";

const char* const kPixelTexture = R"(
uniform sampler2D simpleTexture;
in vec4 v_colour;
in vec2 v_uv;
in float v_fog;
void main() { o_colour = qf_finish(texture(simpleTexture, v_uv) * v_colour, v_fog); }
)";

const char* const kPixelTexturePlain = R"(
uniform sampler2D simpleTexture;
in vec2 v_uv;
void main() { o_colour = texture(simpleTexture, v_uv); }
)";

unsigned CompileStage(GLenum kind, const char* source) {
    const unsigned shader = g_GL.CreateShader(kind);
    g_GL.ShaderSource(shader, 1, &source, nullptr);
    g_GL.CompileShader(shader);
    GLint ok = 0;
    g_GL.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        g_GL.GetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
        g_DebugConsole->Output("%s shader compilation failed:\n%s\n", kind == GL_VERTEX_SHADER ? "Vertex" : "Pixel",
                               log);
        g_GL.DeleteShader(shader);
        return 0;
    }
    return shader;
}

void BindBlock(unsigned program, const char* name, unsigned point) {
    const unsigned index = g_GL.GetUniformBlockIndex(program, name);
    if (index != GL_INVALID_INDEX) g_GL.UniformBlockBinding(program, index, point);
}

unsigned MakeProgram(const char* vsFog, const char* vs, const char* psCommon, const char* ps,
                     const std::vector<ShaderInput>& inputs, int* flipLocation) {
    const std::string vsText = GLDraw_WrapVertexSource((std::string(kVertexBlocks) + vsFog + vs).c_str());
    const std::string psText = std::string(psCommon) + ps;
    int failed = 0;
    const unsigned program =
        GLDraw_BuildProgram(vsText.c_str(), psText.c_str(), inputs.data(), int(inputs.size()), &failed);
    if (!program) return 0;
    BindBlock(program, "ModelViewProjectionConstantBuffer", 0);
    BindBlock(program, "VSMaterialConstantBuffer", 1);
    BindBlock(program, "LightingConstantBuffer", 2);
    BindBlock(program, "PSMaterialConstantBuffer", 16);
    g_GL.UseProgram(program);
    const int sampler = g_GL.GetUniformLocation(program, "simpleTexture");
    if (sampler >= 0) g_GL.Uniform1i(sampler, 0);
    *flipLocation = g_GL.GetUniformLocation(program, "qf_FlipY");
    return program;
}

void SetPair(BuiltinProgram& pair, const char* vs, const char* ps, std::vector<ShaderInput> inputs) {
    pair.vertexSource = vs;
    pair.pixelSource = ps;
    pair.lastFlip = pair.leanLastFlip = pair.plainLastFlip = 0.0f;
    pair.inputs = std::move(inputs);
    pair.lastHit = -1;
}

// The pair's program of a kind (0 full, 1 lean, 2 plain), compiled when first asked for; 0 when it
// does not compile.
unsigned PairProgram(BuiltinProgram& p, int kind) {
    unsigned& program = kind == 0 ? p.program : kind == 1 ? p.leanProgram : p.plainProgram;
    if (program || p.failed[kind]) return program;
    int& flip = kind == 0 ? p.flipLocation : kind == 1 ? p.leanFlipLocation : p.plainFlipLocation;
    if (kind == 0)
        program = MakeProgram(kVertexFog, p.vertexSource, kPixelCommon, p.pixelSource, p.inputs, &flip);
    else if (kind == 1)
        program = MakeProgram(kVertexNoFog, p.vertexSource, kPixelLeanCommon, p.pixelSource, p.inputs, &flip);
    else
        program = MakeProgram(kVertexNoFog, kVertexTexturePlain, kPixelLeanCommon, kPixelTexturePlain, p.inputs, &flip);
    if (!program) {
        p.failed[kind] = true;
        g_DebugConsole->Output("Built-in shaders could not be created\n");
    }
    return program;
}

// Element of a built-in format for a shader input, by stride.
bool BuiltinElement(std::uint32_t format, int usage, int* type, int* offset) {
    if (format == 16) {
        if (usage == 1) return *type = 3, *offset = 0, true;
        if (usage == 2) return *type = 5, *offset = 12, true;
    } else if (format == 24) {
        if (usage == 4) return *type = 2, *offset = 0, true;
        if (usage == 2) return *type = 5, *offset = 8, true;
        if (usage == 1) return *type = 3, *offset = 12, true;
    } else if (format == 36) {
        if (usage == 1) return *type = 3, *offset = 0, true;
        if (usage == 3) return *type = 3, *offset = 12, true;
        if (usage == 2) return *type = 5, *offset = 24, true;
        if (usage == 4) return *type = 2, *offset = 28, true;
    }
    return false;
}

void PointAttributes(GLInputLayout* layout, unsigned buffer) {
    g_GL.BindBuffer(GL_ARRAY_BUFFER, buffer);
    for (int i = 0; i < layout->count; ++i) {
        const GLInputLayout::Element& e = layout->elements[i];
        const void* at = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(e.offset));
        if (e.integer)
            g_GL.VertexAttribIPointer(unsigned(e.location), e.components, e.type, layout->stride, at);
        else
            g_GL.VertexAttribPointer(unsigned(e.location), e.components, e.type, e.normalised, layout->stride, at);
    }
    layout->buffer = buffer;
    ++g_GLDrawStats.attributeRepoints;
}

GLenum Topology(int primitive) {
    switch (primitive) {
        case 2:
            return GL_LINES;
        case 3:
            return GL_LINE_STRIP;
        case 4:
        case 6:
            return GL_TRIANGLES;
        case 5:
            return GL_TRIANGLE_STRIP;
        default:
            return GL_POINTS;
    }
}

void ApplyFlip(unsigned program, int location, float* last) {
    g_GL.UseProgram(program);
    const float flip = GLDevice_FlipY();
    if (location >= 0 && *last != flip) {
        g_GL.Uniform1f(location, flip);
        *last = flip;
    }
}

// Texel-aligned batches. A pixel centre that falls within 1/512 of a texel of a texel centre is
// sampled by a linear filter with that texel's full weight (the filter's weights have eight bits):
// the nearest filter then reads the same texel. A triangle qualifies when the map from window
// pixels to texels it carries is one of the eight unscaled axis-aligned ones (mirrored, turned by
// right angles) plus whole texels. The slack leaves room for the rasterizer's float rounding.
constexpr double kTexelSlack = 1.0 / 4096;

struct TexelPoint {
    double x, y, s, t; // window pixels, texels
};

// s = a x + b y + whole texels, t = c x + d y + whole texels.
struct TexelMap {
    double a, b, c, d;
};

// Round to nearest for |v| < 2^51 without a library call.
double RoundNearest(double v) {
    constexpr double kMagic = 6755399441055744.0; // 1.5 * 2^52
    return (v + kMagic) - kMagic;
}

bool FitsMap(const TexelMap& m, const TexelPoint p[3]) {
    double whole[2] = {0, 0};
    for (int i = 0; i < 3; ++i) {
        const double rs = p[i].s - (m.a * p[i].x + m.b * p[i].y), rt = p[i].t - (m.c * p[i].x + m.d * p[i].y);
        // Past 2^24 texels floats hold no fractions to compare; NaNs fail every comparison.
        if (!(std::fabs(rs) < 16777216.0 && std::fabs(rt) < 16777216.0)) return false;
        const double ws = RoundNearest(rs), wt = RoundNearest(rt);
        if (!(std::fabs(rs - ws) <= kTexelSlack && std::fabs(rt - wt) <= kTexelSlack)) return false;
        if (i == 0) {
            whole[0] = ws;
            whole[1] = wt;
        } else if (ws != whole[0] || wt != whole[1]) {
            return false;
        }
    }
    return true;
}

// The map of a triangle of non-zero area, rounded to whole entries; false unless it is one of the
// eight.
bool DeriveMap(const TexelPoint p[3], double det, TexelMap* m) {
    const double ex1 = p[1].x - p[0].x, ey1 = p[1].y - p[0].y, ex2 = p[2].x - p[0].x, ey2 = p[2].y - p[0].y;
    const double fs1 = p[1].s - p[0].s, ft1 = p[1].t - p[0].t, fs2 = p[2].s - p[0].s, ft2 = p[2].t - p[0].t;
    m->a = RoundNearest((fs1 * ey2 - fs2 * ey1) / det);
    m->b = RoundNearest((ex1 * fs2 - fs1 * ex2) / det);
    m->c = RoundNearest((ft1 * ey2 - ft2 * ey1) / det);
    m->d = RoundNearest((ex1 * ft2 - ft1 * ex2) / det);
    const bool straight = std::fabs(m->a) == 1 && m->b == 0 && m->c == 0 && std::fabs(m->d) == 1;
    const bool turned = m->a == 0 && std::fabs(m->b) == 1 && std::fabs(m->c) == 1 && m->d == 0;
    return straight || turned;
}

TexelPoint LoadPoint(const std::uint8_t* v, const GLTexelSpace& space) {
    float uv[2], xyz[3];
    std::memcpy(uv, v + space.uvOffset, sizeof uv);
    std::memcpy(xyz, v + space.positionOffset, sizeof xyz);
    const float* m = space.matrix;
    const double xc = double(xyz[0]) * m[0] + double(xyz[1]) * m[4] + double(xyz[2]) * m[8] + m[12];
    const double yc = double(xyz[0]) * m[1] + double(xyz[1]) * m[5] + double(xyz[2]) * m[9] + m[13];
    return {(xc + 1.0) * space.halfWidth, (yc + 1.0) * space.halfHeight, double(uv[0]) * space.textureWidth,
            double(uv[1]) * space.textureHeight};
}

// Whether stage 0's nearest twin draws this batch of a built-in format as its linear sampler
// would. Multisampled targets sample away from pixel centres.
bool NearestSamplesAlike(int primitive, int count, std::uint32_t format, const std::uint8_t* vertices) {
    if (!g_DeviceStateBlock.twinUsable || GR_DeviceAntialiasLevel() != 0) return false;
    const NativeTexture* texture = GR_D3D_StageTexture(0);
    if (!texture || !texture->device || texture->device->levels != 1) return false;
    int viewWidth = 0, viewHeight = 0;
    GLDevice_ViewportSize(&viewWidth, &viewHeight);
    GLTexelSpace space;
    if (format == 36) {
        space.stride = 36;
        space.uvOffset = 28;
        space.positionOffset = 0;
    }
    space.matrix = Matrix_WorldViewProj();
    space.halfWidth = 0.5 * viewWidth;
    space.halfHeight = 0.5 * viewHeight;
    space.textureWidth = texture->device->width;
    space.textureHeight = texture->device->height;
    return GLDraw_TexelAligned(primitive, count, vertices, space);
}

// Whether the normal blend (source alpha over one minus source alpha, added) leaves every pixel of
// this batch of a built-in pair as the pair writes it: so when every source alpha is exactly 1 (each
// vertex's alpha 255 and, for the sampling pairs, stage 0's texture opaque) and the targets hold
// bytes, where source x 1 + destination x 0 is the source.
bool BlendChangesNothing(int pair, std::uint32_t format, std::uint32_t colours) {
    const DeviceStateValues& v = g_DeviceStateValues;
    if (!v.blendEnable || v.srcBlend != 5 || v.destBlend != 6 || (v.srcBlendAlpha != 5 && v.srcBlendAlpha != 2) ||
        v.destBlendAlpha != 6 || v.blendOp != 0 || v.blendOpAlpha != 0 || !GLTexture_TargetsAreUnorm())
        return false;
    const bool own = (format == 16 && pair == kPairColour) || (format == 24 && pair == kPairTexture) ||
                     (format == 36 && (pair == kPairUnlit || pair == kPairLit));
    if (!own || (colours >> 24) != 0xFF) return false;
    if (pair != kPairColour) {
        // An empty stage samples the white texture, or no texture at all: (0, 0, 0, 1).
        const NativeTexture* t = GR_D3D_StageTexture(0);
        if (!t) t = GR_D3D_WhiteTexture();
        if (t && !(t->device && t->device->opaque)) return false;
    }
    return true;
}

// The bitwise and of the colours of a built-in format's vertices (0 when they are not known).
std::uint32_t ColourAnd(int count, std::uint32_t format, const std::uint8_t* vertices) {
    if (!vertices || (format != 16 && format != 24 && format != 36)) return 0;
    const std::size_t at = format == 16 ? 12 : format == 24 ? 8 : 24;
    std::uint32_t all = 0xFFFFFFFFu;
    for (int i = 0; i < count; ++i) {
        std::uint32_t c;
        std::memcpy(&c, vertices + std::size_t(i) * format + at, 4);
        all &= c;
    }
    return all;
}

// Where a built-in pair puts the vertices of a built-in format (the recorder bounds the draws that
// change from frame to frame by it).
void ShapeForRecorder(std::uint32_t format) {
    GLRecorderDrawShape shape;
    if (format == 16) {
        shape.positionOffset = 0;
    } else if (format == 24) {
        shape.positionOffset = 12;
        shape.uvOffset = 0;
    } else if (format == 36) {
        shape.positionOffset = 0;
        shape.uvOffset = 28;
    } else {
        return;
    }
    if (shape.uvOffset >= 0) {
        const NativeTexture* texture = GR_D3D_StageTexture(0);
        if (texture && texture->device) {
            shape.textureWidth = texture->device->width;
            shape.textureHeight = texture->device->height;
        }
    }
    shape.matrix = Matrix_WorldViewProj();
    shape.flipY = GLDevice_FlipY();
    GLRecorder_ShapeNextDraw(shape);
}

// True when the colour pair's batch draws with the textured pair's lean program (the device's
// first frame): stage 0 must hold the white texture for that draw.
bool UsePair(BuiltinProgram& p, bool opaqueWhite) {
    // The program first: compiling it sets the flip location that ApplyFlip reads.
    if (g_DeviceStateValues.fogEnable || g_DeviceStateValues.alphaTestEnable) {
        const unsigned program = PairProgram(p, 0);
        ApplyFlip(program, p.flipLocation, &p.lastFlip);
        return false;
    }
    if (s_laterStage == kLaterInUse) {
        if (opaqueWhite && p.hasPlain && PairProgram(p, 2)) {
            ApplyFlip(p.plainProgram, p.plainFlipLocation, &p.plainLastFlip);
            ++g_GLDrawStats.plainDraws;
            return false;
        }
    } else if (&p == &s_pairs[kPairColour] && GR_D3D_WhiteTexture()) {
        BuiltinProgram& textured = s_pairs[kPairTexture];
        if (const unsigned program = PairProgram(textured, 1)) {
            ApplyFlip(program, textured.leanFlipLocation, &textured.leanLastFlip);
            ++g_GLDrawStats.standInDraws;
            return true;
        }
    } else if (opaqueWhite && p.hasPlain) {
        ++g_GLDrawStats.standInDraws;
    }
    const unsigned program = PairProgram(p, 1);
    ApplyFlip(program, p.leanFlipLocation, &p.leanLastFlip);
    return false;
}
} // namespace

bool GLDraw_TexelAligned(int primitive, int count, const std::uint8_t* vertices, const GLTexelSpace& space) {
    const float* m = space.matrix;
    // Only a w of exactly 1 keeps the rasterizer's perspective division exact.
    if (!vertices || !m || m[3] != 0.0f || m[7] != 0.0f || m[11] != 0.0f || m[15] != 1.0f) return false;
    const bool strip = primitive == 5;
    if (!strip && primitive != 4 && primitive != 6) return false;
    const int triangles = strip ? count - 2 : count / 3;
    TexelMap map{1, 0, 0, 1};
    for (int i = 0; i < triangles; ++i) {
        const std::uint8_t* first = vertices + std::size_t(strip ? i : 3 * i) * std::size_t(space.stride);
        const TexelPoint p[3] = {LoadPoint(first, space), LoadPoint(first + space.stride, space),
                                 LoadPoint(first + 2 * space.stride, space)};
        if (FitsMap(map, p)) continue;
        const double det = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[1].y - p[0].y) * (p[2].x - p[0].x);
        if (det == 0.0) continue; // no area, no pixel
        TexelMap own;
        if (!DeriveMap(p, det, &own) || !FitsMap(own, p)) return false;
        map = own;
    }
    return true;
}

int GLDraw_AttribLocation(int usage, int index) {
    switch (usage) {
        case 1:
            return index == 0 ? 0 : -1;
        case 2:
            return index <= 1 ? 1 + index : -1;
        case 3:
            return index == 0 ? 11 : -1;
        case 4:
            return index <= 7 ? 3 + index : -1;
        case 8:
            return index == 0 ? 12 : -1;
        case 9:
            return index == 0 ? 13 : -1;
        case 7:
            return index == 0 ? 14 : -1;
        case 12:
            return index == 0 ? 15 : -1;
        default:
            return -1;
    }
}

const char* GLDraw_AttribName(int usage, int index, char* buffer, int size) {
    std::snprintf(buffer, std::size_t(size), "in_%s%d", VertexFormat_UsageSemantic(usage), index);
    return buffer;
}

std::string GLDraw_WrapVertexSource(const char* source) {
    // The runner's matrices are those of a device whose clip depth runs 0..w and whose rows start
    // at the top: the epilogue turns them into GL's clip space for the current target.
    std::string text(source ? source : "");
    const std::size_t at = text.find("void main");
    if (at == std::string::npos) return text;
    text.replace(at, 9, "void qf_main");
    text += "\nuniform float qf_FlipY;\nvoid main() {\n    qf_main();\n    gl_Position.y *= qf_FlipY;\n"
            "    gl_Position.z = 2.0 * gl_Position.z - gl_Position.w;\n}\n";
    return text;
}

unsigned GLDraw_BuildProgram(const char* vertexSource, const char* pixelSource, const ShaderInput* inputs,
                             int inputCount, int* failedStage) {
    *failedStage = 0;
    const unsigned vs = CompileStage(GL_VERTEX_SHADER, vertexSource);
    if (!vs) return 0;
    const unsigned ps = CompileStage(GL_FRAGMENT_SHADER, pixelSource);
    if (!ps) {
        g_GL.DeleteShader(vs);
        *failedStage = 1;
        return 0;
    }
    const unsigned program = g_GL.CreateProgram();
    g_GL.AttachShader(program, vs);
    g_GL.AttachShader(program, ps);
    for (int i = 0; i < inputCount; ++i) {
        const int location = GLDraw_AttribLocation(inputs[i].usage, inputs[i].index);
        char name[64];
        if (location >= 0)
            g_GL.BindAttribLocation(program, unsigned(location),
                                    GLDraw_AttribName(inputs[i].usage, inputs[i].index, name, sizeof name));
    }
    g_GL.LinkProgram(program);
    g_GL.DeleteShader(vs);
    g_GL.DeleteShader(ps);
    GLint ok = 0;
    g_GL.GetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        g_GL.GetProgramInfoLog(program, sizeof log - 1, nullptr, log);
        g_DebugConsole->Output("Shader program link failed:\n%s\n", log);
        g_GL.DeleteProgram(program);
        *failedStage = 1;
        return 0;
    }
    return program;
}

GLInputLayout* GR_D3D_GetInputLayout(std::uint32_t format, int* lastHit, std::vector<InputLayoutEntry>* cache,
                                     const ShaderInput* inputs, int inputCount) {
    if (!lastHit || !cache || !inputs) return nullptr;
    if (*lastHit >= 0 && *lastHit < int(cache->size()) && (*cache)[*lastHit].format == format)
        return (*cache)[*lastHit].layout;
    for (std::size_t i = 0; i < cache->size(); ++i)
        if ((*cache)[i].format == format) {
            *lastHit = int(i);
            return (*cache)[i].layout;
        }
    GLInputLayout* layout = new GLInputLayout;
    bool complete = true;
    const VertexFormat* script = (format & kVertexFormatScriptBit) ? VertexFormat_Find(format) : nullptr;
    layout->stride = script ? int(script->stride) : int(format);
    for (int i = 0; i < inputCount; ++i) {
        int type = 0, offset = 0;
        bool found = false;
        if (script) {
            for (const VertexInputDesc& d : script->inputs)
                if (d.usage == inputs[i].usage && d.index == inputs[i].index) {
                    type = d.type;
                    offset = d.offset;
                    found = true;
                    break;
                }
        } else if (format == 16 || format == 24 || format == 36) {
            found = BuiltinElement(format, inputs[i].usage, &type, &offset);
        }
        const int location = GLDraw_AttribLocation(inputs[i].usage, inputs[i].index);
        if (!found || location < 0 || layout->count >= 16) {
            // A shader input the format does not carry cannot be fed.
            complete = false;
            continue;
        }
        GLInputLayout::Element& e = layout->elements[layout->count++];
        e.location = location;
        e.offset = offset;
        e.integer = type == 6;
        e.normalised = type == 5;
        e.type = (type == 5 || type == 6) ? GL_UNSIGNED_BYTE : GL_FLOAT;
        e.components = (type >= 1 && type <= 4) ? type : 4;
    }
    if (layout->count == 0 || !complete) {
        if (layout->count > 0)
            g_DebugConsole->Output(
                "Could not generate input layout (is there a mismatch between your shader and vertex format?)\n");
        delete layout;
        layout = nullptr;
    } else {
        g_GL.GenVertexArrays(1, &layout->vao);
        g_GL.BindVertexArray(layout->vao);
        for (int i = 0; i < layout->count; ++i) g_GL.EnableVertexAttribArray(unsigned(layout->elements[i].location));
        ++g_GLDrawStats.layoutsCreated;
    }
    cache->push_back({format, layout});
    return layout;
}

void GR_D3D_ReleaseInputLayouts(std::vector<InputLayoutEntry>* cache, int* lastHit) {
    for (InputLayoutEntry& e : *cache)
        if (e.layout) {
            if (g_GL.DeleteVertexArrays && e.layout->vao) g_GL.DeleteVertexArrays(1, &e.layout->vao);
            delete e.layout;
        }
    cache->clear();
    if (lastHit) *lastHit = -1;
}

namespace {
// The index buffer of the quad pattern (corners 0, 1, 2, 2, 3, 0 of each four vertices), made on
// first use and grown to the largest batch of quads drawn.
unsigned s_quadIndices = 0;
int s_quadIndexCapacity = 0;
bool QuadIndices(int quads) {
    if (quads <= s_quadIndexCapacity) return s_quadIndices != 0;
    int capacity = s_quadIndexCapacity > 0 ? s_quadIndexCapacity : 1024;
    while (capacity < quads) capacity *= 2;
    std::vector<GLuint> indices(std::size_t(capacity) * 6);
    static constexpr GLuint kPattern[6] = {0, 1, 2, 2, 3, 0};
    for (int q = 0; q < capacity; ++q)
        for (int k = 0; k < 6; ++k) indices[std::size_t(q) * 6 + k] = GLuint(q) * 4 + kPattern[k];
    if (!s_quadIndices) g_GL.GenBuffers(1, &s_quadIndices);
    if (!s_quadIndices) return false;
    g_GL.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, s_quadIndices);
    g_GL.BufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(GLuint)), indices.data(),
                    GL_STATIC_DRAW);
    QF_GL_CHECK("GR_D3D_Device->CreateBuffer");
    s_quadIndexCapacity = capacity;
    return true;
}
} // namespace

unsigned GLDraw_CreateBuffer(int bytes) {
    unsigned buffer = 0;
    g_GL.GenBuffers(1, &buffer);
    g_GL.BindBuffer(GL_ARRAY_BUFFER, buffer);
    g_GL.BufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
    QF_GL_CHECK("GR_D3D_Device->CreateBuffer");
    return buffer;
}

unsigned GLDraw_CreateStaticBuffer(int size, const void* data, int bytes) {
    unsigned buffer = 0;
    g_GL.GenBuffers(1, &buffer);
    if (!buffer) return 0;
    g_GL.BindBuffer(GL_ARRAY_BUFFER, buffer);
    g_GL.BufferData(GL_ARRAY_BUFFER, size > 0 ? size : 1, bytes == size ? data : nullptr, GL_STATIC_DRAW);
    if (bytes > 0 && bytes < size) g_GL.BufferSubData(GL_ARRAY_BUFFER, 0, bytes, data);
    QF_GL_CHECK("GR_D3D_Device->CreateBuffer");
    return buffer;
}

namespace {
// A ring buffer written again from its start is orphaned only while the driver may still read
// what it holds: new storage costs the driver an allocation (and Mesa's software driver fills it
// with zeros, a large share of a small frame). Each frame's start places a fence after every call
// made so far, which covers the draws that read the buffers the frames before wrote; a buffer whose
// covering fence has signalled is written in place. Fences signal in the order they were placed,
// so a later one signalled stands for the earlier ones.
struct RingFence {
    GLsync fence;
    std::uint64_t serial;
};
// The fences kept: a driver far behind has the oldest dropped; its buffers then wait for a later one.
constexpr std::size_t kMaxRingFences = 8;
// The fences in the order they were placed, in a ring of their own: a queue that takes memory as
// it goes (a deque's blocks) would ask for some every few dozen frames made.
class FenceQueue {
public:
    bool empty() const { return count_ == 0; }
    std::size_t size() const { return count_; }
    const RingFence& front() const { return slots_[head_]; }
    const RingFence& at(std::size_t i) const { return slots_[(head_ + i) % kSlots]; }
    void push_back(const RingFence& f) {
        slots_[(head_ + count_) % kSlots] = f;
        ++count_;
    }
    void pop_front() {
        head_ = (head_ + 1) % kSlots;
        --count_;
    }
    void clear() { head_ = count_ = 0; }

private:
    static constexpr std::size_t kSlots = kMaxRingFences + 1; // one over the bound before the oldest goes
    RingFence slots_[kSlots] = {};
    std::size_t head_ = 0, count_ = 0;
};
FenceQueue s_ringFences;
std::uint64_t s_fencesPlaced = 0; // the serial of the last fence placed
std::uint64_t s_fenceDone = 0;    // the serial of the last fence seen signalled
// Per ring buffer, the serial of the fence that covers the draws from it so far (the next one to
// be placed while it has draws after the last).
std::vector<std::pair<unsigned, std::uint64_t>> s_ringReads;
bool s_ringReadSinceFence = false;
// What the ring's reads were at the present frame's start (GLDraw_MarkRingReads): a frame the
// recorder drops never reached the driver, so the reads its maps noted are taken back, and the
// frames after it need no fence of their own to write the buffers in place again.
std::vector<std::pair<unsigned, std::uint64_t>> s_ringReadsAtMark;
bool s_ringReadSinceFenceAtMark = false, s_ringMarked = false;
// QF_RING_REUSE=0 in the environment turns it off (for measuring what it saves).
bool s_ringReuse = [] {
    const char* v = std::getenv("QF_RING_REUSE");
    return !(v && std::strcmp(v, "0") == 0);
}();
std::pair<unsigned, std::uint64_t>* RingReads(unsigned buffer) {
    for (auto& r : s_ringReads)
        if (r.first == buffer) return &r;
    return nullptr;
}

bool FenceDone(std::uint64_t serial) {
    while (s_fenceDone < serial && !s_ringFences.empty()) {
        const RingFence& f = s_ringFences.front();
        const GLenum state = g_GLSync.ClientWaitSync(f.fence, GL_SYNC_FLUSH_COMMANDS_BIT, 0);
        if (state != GL_ALREADY_SIGNALED && state != GL_CONDITION_SATISFIED) break;
        s_fenceDone = f.serial;
        g_GLSync.DeleteSync(f.fence);
        s_ringFences.pop_front();
    }
    return s_fenceDone >= serial;
}

// Whether the driver is done with every draw made so far from the buffer.
bool RingIdle(unsigned buffer) {
    if (!s_ringReuse || !g_GLSync.FenceSync) return false;
    const auto* reads = RingReads(buffer);
    return !reads || FenceDone(reads->second);
}

void NoteRingRead(unsigned buffer) {
    s_ringReadSinceFence = true;
    if (auto* reads = RingReads(buffer))
        reads->second = s_fencesPlaced + 1;
    else
        s_ringReads.emplace_back(buffer, s_fencesPlaced + 1);
}

void ReleaseRingFences() {
    for (std::size_t i = 0; i < s_ringFences.size(); ++i)
        if (g_GLSync.DeleteSync) g_GLSync.DeleteSync(s_ringFences.at(i).fence);
    s_ringFences.clear();
    s_ringReads.clear();
    s_fencesPlaced = s_fenceDone = 0;
    s_ringReadSinceFence = false;
    s_ringMarked = false;
}
} // namespace

void GLDraw_FenceRing() {
    if (!s_ringReadSinceFence || !g_GLSync.FenceSync) return;
    const GLsync fence = g_GLSync.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    if (!fence) return; // the buffers wait for the next one
    ++g_GLDrawStats.ringFences;
    s_ringFences.push_back(RingFence{fence, ++s_fencesPlaced});
    s_ringReadSinceFence = false;
    if (s_ringFences.size() > kMaxRingFences) {
        g_GLSync.DeleteSync(s_ringFences.front().fence);
        s_ringFences.pop_front();
    }
}

void GLDraw_MarkRingReads() {
    s_ringReadsAtMark = s_ringReads;
    s_ringReadSinceFenceAtMark = s_ringReadSinceFence;
    s_ringMarked = true;
}

void GLDraw_ForgetRingReadsSinceMark() {
    if (!s_ringMarked) return; // the ring was released since: nothing it knew is left to take back
    s_ringReads = s_ringReadsAtMark;
    s_ringReadSinceFence = s_ringReadSinceFenceAtMark;
    s_ringMarked = false;
}

void GLDraw_SetRingReuse(bool on) {
    s_ringReuse = on;
}

void GLDraw_DeleteBuffer(unsigned buffer) {
    // A ring buffer's reads are forgotten with the ring (GLDraw_ReleaseBuiltins); a buffer made
    // under the name of one freed before then only waits for a fence once.
    if (buffer && g_GL.DeleteBuffers) g_GL.DeleteBuffers(1, &buffer);
}

void* GLDraw_Map(unsigned buffer, int size, int cursor, int bytes) {
    g_GL.BindBuffer(GL_ARRAY_BUFFER, buffer);
    ++g_GLDrawStats.maps;
    if (cursor == 0) {
        const bool idle = RingIdle(buffer);
        NoteRingRead(buffer);
        if (idle) {
            ++g_GLDrawStats.ringRewrites;
            return g_GL.MapBufferRange(GL_ARRAY_BUFFER, 0, bytes,
                                       GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
        }
        // Draws may still read the buffer: it is orphaned, and the driver keeps the old storage
        // for them.
        ++g_GLDrawStats.ringOrphans;
        g_GL.BufferData(GL_ARRAY_BUFFER, size, nullptr, GL_STREAM_DRAW);
        return g_GL.MapBufferRange(GL_ARRAY_BUFFER, 0, bytes, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
    }
    NoteRingRead(buffer);
    return g_GL.MapBufferRange(GL_ARRAY_BUFFER, cursor, bytes,
                               GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
}

void GLDraw_Unmap(unsigned buffer) {
    g_GL.BindBuffer(GL_ARRAY_BUFFER, buffer);
    g_GL.UnmapBuffer(GL_ARRAY_BUFFER);
}

void GLDraw_Submit() {
    g_GL.Flush();
    ++g_GLDrawStats.submits;
}

bool GLDraw_CreateBuiltins() {
    GLDraw_ReleaseBuiltins();
    s_laterStage = kLaterHeld;
    const std::vector<ShaderInput> colourIn = {{1, 0}, {2, 0}};
    const std::vector<ShaderInput> textureIn = {{1, 0}, {2, 0}, {4, 0}};
    const std::vector<ShaderInput> fullIn = {{1, 0}, {3, 0}, {2, 0}, {4, 0}};
    SetPair(s_pairs[kPairColour], kVertexColour, kPixelColour, colourIn);
    SetPair(s_pairs[kPairTexture], kVertexTexture, kPixelTexture, textureIn);
    s_pairs[kPairTexture].hasPlain = true;
    SetPair(s_pairs[kPairUnlit], kVertexUnlit, kPixelTexture, fullIn);
    SetPair(s_pairs[kPairLit], kVertexLit, kPixelTexture, fullIn);
    // The built-in formats' layouts live in the pairs' caches (first entry each).
    s_builtinLayouts[0] = GR_D3D_GetInputLayout(16, &s_pairs[kPairColour].lastHit, &s_pairs[kPairColour].scriptLayouts,
                                                colourIn.data(), 2);
    s_builtinLayouts[1] = GR_D3D_GetInputLayout(24, &s_pairs[kPairTexture].lastHit,
                                                &s_pairs[kPairTexture].scriptLayouts, textureIn.data(), 3);
    s_builtinLayouts[2] =
        GR_D3D_GetInputLayout(36, &s_pairs[kPairUnlit].lastHit, &s_pairs[kPairUnlit].scriptLayouts, fullIn.data(), 4);
    return true;
}

void GLDraw_ReleaseBuiltins() {
    ReleaseRingFences();
    if (s_quadIndices && g_GL.DeleteBuffers) g_GL.DeleteBuffers(1, &s_quadIndices);
    s_quadIndices = 0;
    s_quadIndexCapacity = 0;
    for (BuiltinProgram& p : s_pairs) {
        if (p.program && g_GL.DeleteProgram) g_GL.DeleteProgram(p.program);
        if (p.leanProgram && g_GL.DeleteProgram) g_GL.DeleteProgram(p.leanProgram);
        if (p.plainProgram && g_GL.DeleteProgram) g_GL.DeleteProgram(p.plainProgram);
        p.program = p.leanProgram = p.plainProgram = 0;
        p.failed[0] = p.failed[1] = p.failed[2] = false;
        GR_D3D_ReleaseInputLayouts(&p.scriptLayouts, &p.lastHit);
    }
    for (auto& l : s_builtinLayouts) l = nullptr;
}

namespace {
struct WarmDraw {
    int pair, kind, layout;
};

// Stage 0 holds the white texture while this lives (the warm-up's draws, a colour batch drawn by the
// textured lean program); its own texture comes back after, forced: it may be one the bound target
// draws into, which an unforced bind refuses.
struct WhiteStage {
    NativeTexture* own = GR_D3D_StageTexture(0);
    WhiteStage() { GR_D3D_BindStageTexture(0, nullptr, false); }
    ~WhiteStage() {
        if (own) GR_D3D_BindStageTexture(0, own, true);
    }
    WhiteStage(const WhiteStage&) = delete;
    WhiteStage& operator=(const WhiteStage&) = delete;
};

// Draws once with each program listed, so that the driver makes their code now: the draws are made
// as a surface's first draws are (a colour target and a depth and stencil one, blending left off for
// opaque shapes, the white texture with stage 0's own sampler), for the driver keys the code it makes
// by the program and the draw's states, the target's formats among them.
void WarmPrograms(const WarmDraw* first, const WarmDraw* end) {
    // Inside a recorded frame the objects made here would send the frame to the GL part way.
    if (!GR_DeviceExists() || GLRecorder_Recording()) return;
    GLint framebuffer = 0, renderbuffer = 0;
    g_GL.GetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    g_GL.GetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
    unsigned storage[2] = {};
    g_GL.GenRenderbuffers(2, storage);
    const GLenum formats[2] = {GL_RGBA8, GL_DEPTH24_STENCIL8};
    for (int i = 0; i < 2; ++i) {
        g_GL.BindRenderbuffer(GL_RENDERBUFFER, storage[i]);
        g_GL.RenderbufferStorageMultisample(GL_RENDERBUFFER, 0, formats[i], 1, 1);
    }
    unsigned target = 0;
    g_GL.GenFramebuffers(1, &target);
    g_GL.BindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
    g_GL.FramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, storage[0]);
    g_GL.FramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, storage[1]);
    const GLenum drawn = GL_COLOR_ATTACHMENT0;
    g_GL.DrawBuffers(1, &drawn);
    // Three equal vertices: a triangle of no area, which covers no pixel.
    const std::uint8_t vertices[3 * 24] = {};
    const unsigned buffer = GLDraw_CreateStaticBuffer(int(sizeof vertices), vertices, int(sizeof vertices));
    if (buffer && g_GL.CheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        const GLDrawStats counted = g_GLDrawStats;
        const WhiteStage white;
        g_DeviceStateBlock.Commit(true);
        g_DeviceStateBlock.UseNearestTwin(false);
        g_DeviceStateBlock.SkipBlend(true);
        for (const WarmDraw* w = first; w != end; ++w) {
            BuiltinProgram& p = s_pairs[w->pair];
            GLInputLayout* layout = s_builtinLayouts[w->layout];
            const unsigned program = PairProgram(p, w->kind);
            if (!program || !layout) continue;
            ApplyFlip(program, w->kind == 2 ? p.plainFlipLocation : p.leanFlipLocation,
                      w->kind == 2 ? &p.plainLastFlip : &p.leanLastFlip);
            g_GL.BindVertexArray(layout->vao);
            layout->stride = w->layout == 0 ? 16 : 24;
            PointAttributes(layout, buffer);
            g_GL.DrawArrays(GL_TRIANGLES, 0, 3);
            // The next batch of this layout points it at its own buffer again.
            layout->buffer = 0;
        }
        g_GLDrawStats = counted;
    }
    GLDraw_DeleteBuffer(buffer);
    g_GL.BindFramebuffer(GL_DRAW_FRAMEBUFFER, unsigned(framebuffer));
    g_GL.BindRenderbuffer(GL_RENDERBUFFER, unsigned(renderbuffer));
    g_GL.DeleteFramebuffers(1, &target);
    g_GL.DeleteRenderbuffers(2, storage);
}
} // namespace

void GLDraw_WarmBuiltins() {
    static const WarmDraw kWarm[] = {{kPairTexture, 1, 1}};
    WarmPrograms(std::begin(kWarm), std::end(kWarm));
}

bool GLDraw_LaterProgramsDue() {
    if (s_laterStage != kLaterHeld) return false;
    s_laterStage = kLaterDue;
    return true;
}

void GLDraw_WarmLaterPrograms() {
    if (s_laterStage == kLaterInUse) return;
    static const WarmDraw kWarm[] = {{kPairColour, 1, 0}, {kPairTexture, 2, 1}};
    // Without a device or inside a recorded frame the programs are made by their first draws instead.
    WarmPrograms(std::begin(kWarm), std::end(kWarm));
    s_laterStage = kLaterInUse;
}

void GR_D3D_DrawPrimitives(int primitive, int count, int byteOffset, std::uint32_t format, GR_D3D_VertexBuffer* buffer,
                           const std::uint8_t* cpuVertices, bool quads) {
    if (!buffer || count <= 0 || !GR_DeviceExists()) return;
    const int stride = VertexBuilder_ResolveStride(format);
    GLInputLayout* layout = nullptr;
    bool builtin = true;
    bool sampled = false; // a built-in pair that samples stage 0 at the vertices' texture coordinates
    int builtinPair = -1;
    std::uint32_t colours = 0; // the and of the vertex colours of a built-in format
    bool whiteStage = false;   // drawn by the textured lean program, stage 0 holding the white texture
    CShader* user = Shader_GetApplied();
    NativeShader* native = user ? GR_D3D_GetNativeShader(user->nativeIndex) : nullptr;
    if (native && native->program) {
        ApplyFlip(native->program, native->flipLocation, &native->lastFlip);
        layout = native->GetInputLayout(format);
        native->BindConstants();
        g_DeviceStateBlock.dirty |= kDsBuiltinConstants;
        builtin = false;
    } else {
        // No user shader, or one without device objects: the batch's own format picks the pair.
        int pair = kPairColour;
        if (format & kVertexFormatScriptBit) {
            const VertexFormat* f = VertexFormat_Find(format);
            const std::uint32_t usage = f ? f->usageMask : 0;
            if (!f) {
                pair = -1;
            } else if (usage == 0x6) {
                pair = kPairColour;
            } else if (usage == 0x16) {
                pair = kPairTexture;
            } else if (usage == 0x1E) {
                pair = g_DeviceShadowLighting ? kPairLit : kPairUnlit;
            } else {
                pair = -2; // any other set: the 36-byte layout with the colour-only pair
            }
            if (pair >= 0) {
                BuiltinProgram& p = s_pairs[pair];
                layout =
                    GR_D3D_GetInputLayout(format, &p.lastHit, &p.scriptLayouts, p.inputs.data(), int(p.inputs.size()));
            } else if (pair == -2) {
                layout = s_builtinLayouts[2];
                pair = kPairColour;
            }
        } else if (format == 16) {
            layout = s_builtinLayouts[0];
        } else if (format == 24) {
            pair = kPairTexture;
            layout = s_builtinLayouts[1];
        } else if (format == 36) {
            pair = g_DeviceShadowLighting ? kPairLit : kPairUnlit;
            layout = s_builtinLayouts[2];
        } else {
            layout = s_builtinLayouts[2];
        }
        colours = ColourAnd(count, format, cpuVertices);
        if (pair >= 0) whiteStage = UsePair(s_pairs[pair], format == 24 && colours == 0xFFFFFFFFu);
        if (!user) builtin = true;
        sampled = pair > kPairColour && (format == 24 || format == 36);
        builtinPair = pair;
    }
    if (!layout) {
        g_DebugConsole->Output("Draw failed due to invalid input layout\n");
        return;
    }
    g_GL.BindVertexArray(layout->vao);
    if (layout->buffer != buffer->glBuffer || layout->stride != stride) {
        layout->stride = stride;
        PointAttributes(layout, buffer->glBuffer);
    }
    std::optional<WhiteStage> white;
    if (whiteStage) white.emplace();
    g_DeviceStateBlock.Commit(builtin);
    const bool nearest = sampled && cpuVertices && NearestSamplesAlike(primitive, count, format, cpuVertices);
    const bool unblended = cpuVertices && BlendChangesNothing(builtinPair, format, colours);
    g_DeviceStateBlock.UseNearestTwin(nearest);
    g_DeviceStateBlock.SkipBlend(unblended);
    g_GLDrawStats.nearestDraws += nearest;
    g_GLDrawStats.unblendedDraws += unblended;
    const int first = byteOffset / (stride > 0 ? stride : 1);
    if (builtinPair >= 0 && GLRecorder_Recording()) ShapeForRecorder(format);
    if (quads && primitive == kPrimTriangleList && count % 6 == 0 && QuadIndices(count / 6)) {
        g_GL.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, s_quadIndices);
        g_GL.DrawElementsBaseVertex(GL_TRIANGLES, count, GL_UNSIGNED_INT, nullptr, first);
        ++g_GLDrawStats.quadDraws;
    } else {
        g_GL.DrawArrays(Topology(primitive), first, count);
    }
    ++g_GLDrawStats.draws;
}
