/*
 * Holds the wanted render and sampler states as D3D-style numbers and turns them into OpenGL calls
 * late. The Apply functions store a value and mark its group dirty; DeviceStateBlock::Commit then
 * uploads the dirty constant blocks and sends the dirty state groups whose values differ from what
 * was last sent. SkipBlend and UseNearestTwin act on GL at once and leave the wanted values alone,
 * so they belong after a Commit. The records of what was sent hold only while GL state is changed
 * through this block: code that changes it directly has to call Forget and mark the group dirty.
 */
#include "Files/Graphics_API/OpenGL/GL_DeviceStates.h"

#include "Files/Graphics/Lights.h"
#include "Files/Graphics/Matrices.h"
#include "Files/Graphics/RenderStateManager.h"
#include "Files/Graphics/RenderTargets.h"
#include "Files/Graphics_API/OpenGL/GL_Device.h"
#include "Files/Graphics_API/OpenGL/GL_Functions.h"

#include <cfloat>
#include <cstring>

// The wanted state, which may run ahead of GL: a change here has no effect on drawing until its
// group is dirty and Commit runs. Code that replaces the whole struct also has to call SetShadows.
DeviceStateValues g_DeviceStateValues;
DeviceStateBlock g_DeviceStateBlock;
// Byte copies of four fields of g_DeviceStateValues. ApplyRenderState keeps them in step field by
// field, SetShadows after a whole-struct change.
std::uint8_t g_DeviceShadowDepth = 1, g_DeviceShadowFog = 0, g_DeviceShadowLighting = 1, g_DeviceShadowCull = 0;
// Whether the texture at each stage had a mip chain when BuildSamplers last handled that stage.
bool g_DeviceSamplerMips[8] = {};

namespace {
// One slot, not a stack: a second save overwrites the first, so save and restore pairs cannot be
// nested.
DeviceStateValues s_savedValues;

// Index of each sampler state in the value arrays (state 9 has none).
constexpr int kSamplerArrayOf[9] = {0, 1, 3, 4, 2, 5, 6, 7, 8};

void SetShadows() {
    const DeviceStateValues& v = g_DeviceStateValues;
    g_DeviceShadowDepth = v.depthEnable;
    g_DeviceShadowFog = v.fogEnable;
    g_DeviceShadowLighting = v.lighting;
    g_DeviceShadowCull = static_cast<std::uint8_t>(v.cullMode);
}

// Only this block writes its buffers, so the bytes it last gave one are the bytes the buffer
// holds: the same again is not sent. The blocks are dirtied far more often than they change (the
// frame's presentation restores every state, a change of target sets the matrices again). The
// binding point is set each time, as a shader's own blocks may have taken it.
void UploadUniform(unsigned& buffer, DeviceStateBlock::UniformCopy& copy, unsigned point, const void* data, int size) {
    // Data larger than the copy cannot be remembered. It is then sent on each call, and the size
    // is recorded as -1 so that no later call matches it.
    const bool kept = size >= 0 && std::size_t(size) <= sizeof copy.bytes;
    const bool same = buffer && kept && copy.size == size && std::memcmp(copy.bytes, data, std::size_t(size)) == 0;
    // The first upload fixes the buffer's storage at this size. Later ones write into it with
    // BufferSubData, so a block must not grow between calls; each caller here passes a fixed-size
    // array.
    if (!buffer) {
        g_GL.GenBuffers(1, &buffer);
        g_GL.BindBuffer(GL_UNIFORM_BUFFER, buffer);
        g_GL.BufferData(GL_UNIFORM_BUFFER, size, data, GL_DYNAMIC_DRAW);
    } else if (!same) {
        g_GL.BindBuffer(GL_UNIFORM_BUFFER, buffer);
        g_GL.BufferSubData(GL_UNIFORM_BUFFER, 0, size, data);
    }
    if (!same) {
        copy.size = kept ? size : -1;
        if (kept) std::memcpy(copy.bytes, data, std::size_t(size));
    }
    // Reached even when the bytes were not sent again, so a clean buffer still takes back its
    // binding point.
    g_GL.BindBufferBase(GL_UNIFORM_BUFFER, point, buffer);
}
} // namespace

// Factors for the colour channels; 0, 1 and numbers without a case give GL_ZERO. Commit sets the
// blend colour to zero, so 14 multiplies by zero and 15 by one.
unsigned GR_D3D_MapBlendFactor(int v) {
    switch (v) {
        case 2:
            return GL_ONE;
        case 3:
            return GL_SRC_COLOR;
        case 4:
            return GL_ONE_MINUS_SRC_COLOR;
        case 5:
            return GL_SRC_ALPHA;
        case 6:
            return GL_ONE_MINUS_SRC_ALPHA;
        case 7:
            return GL_DST_ALPHA;
        case 8:
            return GL_ONE_MINUS_DST_ALPHA;
        case 9:
            return GL_DST_COLOR;
        case 10:
            return GL_ONE_MINUS_DST_COLOR;
        case 11:
            return GL_SRC_ALPHA_SATURATE;
        case 14:
            return GL_CONSTANT_COLOR;
        case 15:
            return GL_ONE_MINUS_CONSTANT_COLOR;
        default:
            return GL_ZERO;
    }
}

// The alpha channel has no colour factors of its own, so each colour factor falls in with its
// alpha counterpart: 3 gives GL_SRC_ALPHA just as 5 does, and 9 gives GL_DST_ALPHA just as 7 does.
unsigned GR_D3D_MapAlphaBlendFactor(int v) {
    switch (v) {
        case 2:
            return GL_ONE;
        case 3:
        case 5:
            return GL_SRC_ALPHA;
        case 4:
        case 6:
            return GL_ONE_MINUS_SRC_ALPHA;
        case 7:
        case 9:
            return GL_DST_ALPHA;
        case 8:
        case 10:
            return GL_ONE_MINUS_DST_ALPHA;
        case 11:
            return GL_SRC_ALPHA_SATURATE;
        case 14:
            return GL_CONSTANT_ALPHA;
        case 15:
            return GL_ONE_MINUS_CONSTANT_ALPHA;
        default:
            return GL_ZERO;
    }
}

// The order of the operands matters for the two subtractions: 1 computes destination minus source,
// 2 computes source minus destination. Unlisted values add.
unsigned GR_D3D_MapBlendOp(int v) {
    switch (v) {
        case 1:
            return GL_FUNC_REVERSE_SUBTRACT;
        case 2:
            return GL_FUNC_SUBTRACT;
        case 3:
            return GL_MIN;
        case 4:
            return GL_MAX;
        default:
            return GL_FUNC_ADD;
    }
}

// GL's compare constants are consecutive from GL_NEVER, in the same order as the numbers used
// here: 2 gives GL_NEVER + 1, which is GL_LESS, and 4 gives GL_LEQUAL. 8 and values out of range,
// 0 included, let everything pass.
unsigned GR_D3D_MapCompareFunc(int v) {
    return (v >= 1 && v <= 7) ? GL_NEVER + unsigned(v - 1) : GL_ALWAYS;
}

// 4 and 5 stop at the ends of the stencil range, while 7 and 8 wrap round. 0, 1 and unknown values
// leave the stencil as it is.
unsigned GR_D3D_MapStencilOp(int v) {
    switch (v) {
        case 2:
            return GL_ZERO;
        case 3:
            return GL_REPLACE;
        case 4:
            return GL_INCR;
        case 5:
            return GL_DECR;
        case 6:
            return GL_INVERT;
        case 7:
            return GL_INCR_WRAP;
        case 8:
            return GL_DECR_WRAP;
        default:
            return GL_KEEP;
    }
}

// Sets all four colour channels writable and turns alpha test, culling, depth test and fog off, in
// that order. Blending, stencil and samplers stay as they are. The values go straight to the
// device state, past g_RenderStateManager, so its own records do not show the change.
void GR_D3D_ApplyPlainDrawStates() {
    GR_D3D_ApplyRenderState(24, 15);
    GR_D3D_ApplyRenderState(5, 0);
    GR_D3D_ApplyRenderState(8, 0);
    GR_D3D_ApplyRenderState(1, 0);
    GR_D3D_ApplyRenderState(13, 0);
}

// Marks the group dirty even when the value is unchanged; Commit does the comparing. Ids without a
// case are ignored, which lets GR_D3D_ApplyAllStates run through the whole range of ids.
void GR_D3D_ApplyRenderState(int id, std::uint32_t value) {
    DeviceStateValues& v = g_DeviceStateValues;
    DeviceStateBlock& b = g_DeviceStateBlock;
    // Flags are stored as exactly 0 or 1, so any nonzero value counts as on and equal flags
    // compare equal in Commit.
    const std::uint8_t on = value != 0;
    switch (id) {
        case 1:
            v.depthEnable = g_DeviceShadowDepth = on;
            b.dirty |= kDsDepthStencil;
            break;
        case 2:
            v.fillMode = std::int32_t(value);
            b.dirty |= kDsRasterizer;
            break;
        case 4:
            v.depthWrite = on;
            b.dirty |= kDsDepthStencil;
            break;
        case 5:
            v.alphaTestEnable = on;
            b.dirty |= kDsPixelConstants;
            break;
        case 6:
            v.srcBlend = std::int32_t(value);
            b.dirty |= kDsBlend;
            break;
        case 7:
            v.destBlend = std::int32_t(value);
            b.dirty |= kDsBlend;
            break;
        case 34:
            v.srcBlendAlpha = std::int32_t(value);
            b.dirty |= kDsBlend;
            break;
        case 35:
            v.destBlendAlpha = std::int32_t(value);
            b.dirty |= kDsBlend;
            break;
        case 8:
            v.cullMode = std::int32_t(value);
            g_DeviceShadowCull = static_cast<std::uint8_t>(value);
            b.dirty |= kDsRasterizer;
            break;
        case 9:
            v.depthFunc = std::int32_t(value);
            b.dirty |= kDsDepthStencil;
            break;
        case 10:
            v.alphaRef = std::int32_t(value);
            b.dirty |= kDsPixelConstants;
            break;
        case 12:
            v.blendEnable = on;
            b.dirty |= kDsBlend;
            break;
        case 13:
            v.fogEnable = g_DeviceShadowFog = on;
            // The fog flag is a word in both constant blocks, so both have to be rebuilt or they
            // would disagree.
            b.dirty |= kDsPixelConstants | kDsFogConstants;
            break;
        case 15:
            v.fogColour = value;
            b.dirty |= kDsPixelConstants;
            break;
        case 17:
            // The 32 bits of the value are a float's bit pattern here, not an integer to convert.
            v.fogStart = RenderState_AsFloat(value);
            b.dirty |= kDsFogConstants;
            break;
        case 18:
            v.fogEnd = RenderState_AsFloat(value);
            b.dirty |= kDsFogConstants;
            break;
        case 21:
            v.lighting = g_DeviceShadowLighting = on;
            // The lighting flag travels in the first word of the fog block, not in the light
            // block.
            b.dirty |= kDsFogConstants;
            break;
        case 24:
            v.colourWriteMask = std::int32_t(value);
            b.dirty |= kDsBlend;
            break;
        case 25:
            v.stencilEnable = on;
            b.dirty |= kDsDepthStencil;
            break;
        case 26:
            v.stencilFail = std::int32_t(value);
            b.dirty |= kDsDepthStencil;
            break;
        case 27:
            v.stencilZFail = std::int32_t(value);
            b.dirty |= kDsDepthStencil;
            break;
        case 28:
            v.stencilPass = std::int32_t(value);
            b.dirty |= kDsDepthStencil;
            break;
        case 29:
            v.stencilFunc = std::int32_t(value);
            b.dirty |= kDsDepthStencil;
            break;
        case 30:
            v.stencilRef = std::int32_t(value);
            b.dirty |= kDsDepthStencil;
            break;
        case 31:
            v.stencilReadMask = std::int32_t(value);
            b.dirty |= kDsDepthStencil;
            break;
        case 32:
            v.stencilWriteMask = std::int32_t(value);
            b.dirty |= kDsDepthStencil;
            break;
        case 36:
            v.blendOp = std::int32_t(value);
            b.dirty |= kDsBlend;
            break;
        case 37:
            v.blendOpAlpha = std::int32_t(value);
            b.dirty |= kDsBlend;
            break;
        default:
            break;
    }
}

namespace {
// A stage's sampler is sent again only while the stage holds a texture.
void MarkSamplerStage(int stage) {
    if (GR_D3D_StageHasDeviceTexture(stage)) g_DeviceStateBlock.dirty |= kDsSamplerStage0 << stage;
}
} // namespace

// A stage outside 0 to 7 or a state outside 0 to 8 is dropped. The value is stored even when the
// stage has no texture, but the stage is not marked dirty then.
void GR_D3D_ApplySamplerState(int stage, int state, std::uint32_t value) {
    if (stage < 0 || stage > 7 || state < 0 || state > 8) return;
    // The array rows are ordered differently from the state numbers: state 4 goes to row 2, which
    // BuildSamplers reads as the mip filter, while states 2 and 3 go to rows 3 and 4, the S and T
    // wrap modes.
    g_DeviceStateValues.sampler[kSamplerArrayOf[state]][stage] = value;
    MarkSamplerStage(stage);
}

void GR_D3D_ApplyAllStates(const std::uint32_t* states, const std::uint32_t* samplers) {
    // Every field of the device values is set from one render state or sampler state, so what a
    // full apply leaves there depends on the two arrays alone: the same arrays as at the last full
    // apply give the values kept from it (the collector's step and the application surface's
    // present apply everything each frame, nearly always with nothing changed between). The
    // dirty groups the render states' applies marked for those arrays are marked again, and the
    // samplers' stages as their applies mark them, so the next commit sends the same.
    struct Kept {
        bool valid = false;
        std::uint32_t states[kRenderStateCount];
        std::uint32_t samplers[kSamplerSlots];
        DeviceStateValues values;
        std::uint32_t groups = 0; // the dirty groups the render states' applies marked
    };
    static Kept kept;
    DeviceStateBlock& b = g_DeviceStateBlock;
    if (kept.valid && std::memcmp(kept.states, states, sizeof kept.states) == 0 &&
        std::memcmp(kept.samplers, samplers, sizeof kept.samplers) == 0) {
        // The whole struct is replaced, so changes made since by GR_D3D_ApplyPlainDrawStates or a
        // reset are undone here as a full apply would undo them.
        g_DeviceStateValues = kept.values;
        SetShadows();
        b.dirty |= kept.groups;
        for (int stage = 0; stage < 8; ++stage) MarkSamplerStage(stage);
        return;
    }
    // The dirty bits already pending are set aside so that kept.groups records the marks of this
    // pass alone. Otherwise a later replay would mark groups that merely happened to be dirty now.
    const std::uint32_t before = b.dirty;
    b.dirty = 0;
    for (int id = 0; id < kRenderStateCount; ++id) GR_D3D_ApplyRenderState(id, states[id]);
    kept.groups = b.dirty;
    b.dirty |= before;
    // Each stage owns ten consecutive slots: slot 23 is stage 2, state 3. The tenth slot of a
    // stage gives state 9, which GR_D3D_ApplySamplerState drops. These marks depend on the
    // textures bound at the moment, so they stay out of kept.groups.
    for (int k = 0; k < kSamplerSlots; ++k) GR_D3D_ApplySamplerState(k / 10, k % 10, samplers[k]);
    std::memcpy(kept.states, states, sizeof kept.states);
    std::memcpy(kept.samplers, samplers, sizeof kept.samplers);
    kept.values = g_DeviceStateValues;
    kept.valid = true;
}

// Makes the next comparison of a group fail, so that Commit sends it in full. It does not mark the
// group dirty; without that mark Commit would not look at the group at all.
void DeviceStateBlock::Forget(std::uint32_t groups) {
    if (groups & kDsBlend) sent.blend = false;
    if (groups & kDsDepthStencil) sent.depthStencil = false;
    if (groups & kDsRasterizer) sent.rasterizer = false;
}

// Sets a base state: blend factors one and zero with blending off, no culling, lighting and depth
// test on, filled polygons. Fields not named here keep their values. Forgetting first matters, as
// GL may differ from the records even where the wanted values equal them.
void GR_D3D_ResetDeviceStates() {
    g_DeviceStateBlock.Forget(kDsAllStates);
    DeviceStateValues& v = g_DeviceStateValues;
    v.srcBlend = v.srcBlendAlpha = 2;
    v.destBlend = v.destBlendAlpha = 1;
    v.cullMode = 0;
    v.lighting = 1;
    v.blendEnable = 0;
    v.depthEnable = 1;
    v.fillMode = 3;
    SetShadows();
    g_DeviceStateBlock.dirty |= kDsAllStates;
}

void GR_D3D_SaveDeviceStates() {
    s_savedValues = g_DeviceStateValues;
}

// Nothing is forgotten here, so the next Commit still compares with what GL last received:
// restoring values that were never committed over sends no blend, depth or rasterizer calls.
void GR_D3D_RestoreDeviceStates() {
    g_DeviceStateValues = s_savedValues;
    SetShadows();
    g_DeviceStateBlock.dirty |= kDsAllStates;
}

// With withConstants false, the constant blocks are skipped and their dirty bits survive for a
// later full commit. Without a device nothing is cleared, so the marks wait until one exists.
void DeviceStateBlock::Commit(bool withConstants) {
    if (!dirty || !GR_DeviceExists()) return;
    const DeviceStateValues& v = g_DeviceStateValues;
    if (withConstants) {
        if (dirty & kDsMatrices) {
            // Three 4 x 4 matrices of 64 bytes each: world at byte 0, world-view at 64 and
            // world-view-projection at 128.
            float m[48];
            std::memcpy(m, Matrix_Ptr(kMatrixWorld), 64);
            std::memcpy(m + 16, Matrix_WorldView(), 64);
            std::memcpy(m + 32, Matrix_WorldViewProj(), 64);
            UploadUniform(matrixConstants, uploaded[0], 0, m, sizeof m);
        }
        if (dirty & kDsFogConstants) {
            std::uint32_t words[4];
            words[0] = v.lighting;
            words[1] = v.fogEnable;
            const float range = v.fogEnd - v.fogStart;
            // The shader gets a reciprocal instead of the end distance: start 100 and end 300 give
            // 1 / 200 = 0.005. An empty or reversed range gives 1, which avoids dividing by zero.
            const float scale = range > 0.0f ? 1.0f / range : 1.0f;
            std::memcpy(&words[2], &v.fogStart, 4);
            std::memcpy(&words[3], &scale, 4);
            UploadUniform(fogConstants, uploaded[1], 1, words, sizeof words);
        }
        if (dirty & kDsLightConstants) {
            // All 528 bytes are compared and uploaded, so Lights_FillConstants has to write each
            // of the 132 floats.
            float block[132];
            Lights_FillConstants(block);
            UploadUniform(lightConstants, uploaded[2], 2, block, sizeof block);
        }
        if (dirty & kDsPixelConstants) {
            // Six words are used; the last two stay zero, which also keeps the byte comparison in
            // UploadUniform steady from call to call.
            std::uint32_t words[8] = {};
            // Red is the lowest byte of the colour: 0x000080FF gives red 1.0, green 128 / 255 =
            // about 0.502 and blue 0.
            const float r = float(v.fogColour & 0xFF) * (1.0f / 255.0f);
            const float g = float((v.fogColour >> 8) & 0xFF) * (1.0f / 255.0f);
            const float bl = float((v.fogColour >> 16) & 0xFF) * (1.0f / 255.0f);
            const float ref = float(v.alphaRef) / 255.0f;
            words[0] = v.fogEnable;
            std::memcpy(&words[1], &r, 4);
            std::memcpy(&words[2], &g, 4);
            std::memcpy(&words[3], &bl, 4);
            words[4] = v.alphaTestEnable;
            std::memcpy(&words[5], &ref, 4);
            UploadUniform(pixelConstants, uploaded[3], 16, words, sizeof words);
        }
    }
    // This is a reference, not a copy: it changes as soon as sent.values is written, so each group
    // must finish comparing before it records. Its fields mean something only while the group's
    // flag in sent is set.
    const DeviceStateValues& was = sent.values;
    if (dirty & kDsBlend) {
        // Counts the commits that found this group dirty, whether or not any GL call follows.
        ++builtBlend;
        // GL_BLEND is known apart: SkipBlend turns it for single draws.
        if (!sent.blend || (v.blendEnable != 0) != blendOnDevice) {
            if (v.blendEnable)
                g_GL.Enable(GL_BLEND);
            else
                g_GL.Disable(GL_BLEND);
            blendOnDevice = v.blendEnable != 0;
        }
        // Blend enable is left out because it was settled just above. Only the low four bits of
        // the write mask reach GL, so a difference in higher bits does not count.
        const bool same = sent.blend && v.srcBlend == was.srcBlend && v.destBlend == was.destBlend &&
                          v.srcBlendAlpha == was.srcBlendAlpha && v.destBlendAlpha == was.destBlendAlpha &&
                          v.blendOp == was.blendOp && v.blendOpAlpha == was.blendOpAlpha &&
                          (v.colourWriteMask & 0xF) == (was.colourWriteMask & 0xF);
        if (!same) {
            g_GL.BlendFuncSeparate(GR_D3D_MapBlendFactor(v.srcBlend), GR_D3D_MapBlendFactor(v.destBlend),
                                   GR_D3D_MapAlphaBlendFactor(v.srcBlendAlpha),
                                   GR_D3D_MapAlphaBlendFactor(v.destBlendAlpha));
            g_GL.BlendEquationSeparate(GR_D3D_MapBlendOp(v.blendOp), GR_D3D_MapBlendOp(v.blendOpAlpha));
            const int mask = v.colourWriteMask & 0xF;
            // Bits 0 to 3 are red, green, blue and alpha: 15 writes all of them, 7 leaves the
            // target's alpha untouched. In GL this mask limits clears as well as draws.
            g_GL.ColorMask(mask & 1, (mask >> 1) & 1, (mask >> 2) & 1, (mask >> 3) & 1);
            g_GL.BlendColor(0, 0, 0, 0);
            sent.values.srcBlend = v.srcBlend, sent.values.destBlend = v.destBlend;
            sent.values.srcBlendAlpha = v.srcBlendAlpha, sent.values.destBlendAlpha = v.destBlendAlpha;
            sent.values.blendOp = v.blendOp, sent.values.blendOpAlpha = v.blendOpAlpha;
            sent.values.colourWriteMask = v.colourWriteMask;
            sent.blend = true;
        }
    }
    if ((dirty & kDsDepthStencil) &&
        !(sent.depthStencil && v.depthEnable == was.depthEnable && v.depthWrite == was.depthWrite &&
          v.depthFunc == was.depthFunc && v.stencilEnable == was.stencilEnable && v.stencilFunc == was.stencilFunc &&
          v.stencilRef == was.stencilRef && (v.stencilReadMask & 0xFF) == (was.stencilReadMask & 0xFF) &&
          (v.stencilWriteMask & 0xFF) == (was.stencilWriteMask & 0xFF) && v.stencilFail == was.stencilFail &&
          v.stencilZFail == was.stencilZFail && v.stencilPass == was.stencilPass)) {
        // Recorded after the comparison in the condition has been made. A field added to this
        // group needs an entry in the comparison, in this record and in the calls below, or its
        // changes would be missed.
        sent.values.depthEnable = v.depthEnable, sent.values.depthWrite = v.depthWrite;
        sent.values.depthFunc = v.depthFunc, sent.values.stencilEnable = v.stencilEnable;
        sent.values.stencilFunc = v.stencilFunc, sent.values.stencilRef = v.stencilRef;
        sent.values.stencilReadMask = v.stencilReadMask, sent.values.stencilWriteMask = v.stencilWriteMask;
        sent.values.stencilFail = v.stencilFail, sent.values.stencilZFail = v.stencilZFail;
        sent.values.stencilPass = v.stencilPass;
        sent.depthStencil = true;
        if (v.depthEnable)
            g_GL.Enable(GL_DEPTH_TEST);
        else
            g_GL.Disable(GL_DEPTH_TEST);
        // GL writes no depth while the depth test is off, whatever this mask says; the mask still
        // governs depth clears.
        g_GL.DepthMask(v.depthWrite ? GL_TRUE : GL_FALSE);
        g_GL.DepthFunc(GR_D3D_MapCompareFunc(v.depthFunc));
        if (v.stencilEnable)
            g_GL.Enable(GL_STENCIL_TEST);
        else
            g_GL.Disable(GL_STENCIL_TEST);
        g_GL.StencilFunc(GR_D3D_MapCompareFunc(v.stencilFunc), v.stencilRef, unsigned(v.stencilReadMask) & 0xFF);
        g_GL.StencilMask(unsigned(v.stencilWriteMask) & 0xFF);
        // GL takes the operations in the order stencil test failed, depth test failed, both
        // passed.
        g_GL.StencilOp(GR_D3D_MapStencilOp(v.stencilFail), GR_D3D_MapStencilOp(v.stencilZFail),
                       GR_D3D_MapStencilOp(v.stencilPass));
    }
    if ((dirty & kDsRasterizer) && !(sent.rasterizer && v.fillMode == was.fillMode && v.cullMode == was.cullMode)) {
        sent.values.fillMode = v.fillMode, sent.values.cullMode = v.cullMode;
        sent.rasterizer = true;
        // Modes 1 and 2 both draw as lines; any other value fills.
        g_GL.PolygonMode(GL_FRONT_AND_BACK, (v.fillMode == 1 || v.fillMode == 2) ? GL_LINE : GL_FILL);
        if (v.cullMode == 1 || v.cullMode == 2) {
            g_GL.Enable(GL_CULL_FACE);
            // Which winding counts as front is set by GLDevice_SetTargetIsWindow, which turns it
            // round with the target's row order. The cull mode therefore needs no change when the
            // target switches.
            g_GL.CullFace(v.cullMode == 1 ? GL_FRONT : GL_BACK);
        } else {
            g_GL.Disable(GL_CULL_FACE);
        }
    }
    // Bits 4 to 11 are the eight sampler stages, and have to agree with kDsSamplerStage0 << stage.
    if (dirty & (0xFFu << 4)) BuildSamplers();
    dirty = withConstants ? 0 : (dirty & kDsBuiltinConstants);
}

// Sets up a sampler object for each dirty stage and clears its bit. Returns one more than the
// highest stage handled, so dirty stages 0 and 3 give 4, and 0 means none was dirty; Commit does
// not use the result.
int DeviceStateBlock::BuildSamplers() {
    const DeviceStateValues& v = g_DeviceStateValues;
    int highest = 0;
    for (int stage = 0; stage < 8; ++stage) {
        const std::uint32_t bit = kDsSamplerStage0 << stage;
        if (!(dirty & bit)) continue;
        if (!samplers[stage]) {
            g_GL.GenSamplers(1, &samplers[stage]);
            // A new GL sampler starts with GL's defaults, so the record of an earlier setup no
            // longer applies.
            setups[stage] = SamplerSetup{};
        }
        const unsigned s = samplers[stage];
        const std::uint32_t mag = v.sampler[0][stage], min = v.sampler[1][stage], mip = v.sampler[2][stage];
        // A mip filter value of 2 asks for anisotropic filtering, which makes all three filters
        // linear whatever the mag and min values are.
        const bool aniso = mip == 2;
        const bool linMag = aniso || mag == 1, linMin = aniso || min == 1, linMip = aniso || mip == 1;
        // A texture of one level samples the same without the mip filter, and the rasterizer skips
        // the level computation.
        const bool mips = GR_D3D_StageHasMipChain(stage);
        g_DeviceSamplerMips[stage] = mips;
        SamplerSetup setup;
        setup.valid = true;
        // The mip chain and the device's limit are part of the comparison because they affect the
        // GL parameters too: a new texture can need another min filter though no sampler state
        // changed.
        setup.mips = mips;
        setup.anisotropy = GR_DeviceMaxAnisotropy();
        for (int k = 0; k < 9; ++k) setup.values[k] = v.sampler[k][stage];
        if (setups[stage] == setup) {
            // Set up so already; only stage 0 may have its twin bound in its place.
            if (stage == 0 && twinBound) {
                // For the other stages this path makes no bind at all: it relies on the sampler
                // still being bound to its unit since it was set up.
                g_GL.BindSampler(0, s);
                twinBound = false;
            }
            dirty &= ~bit;
            highest = stage + 1;
            continue;
        }
        setups[stage] = setup;
        g_GL.SamplerParameteri(s, GL_TEXTURE_MAG_FILTER, linMag ? GL_LINEAR : GL_NEAREST);
        // With a mip chain, a mip value of 0 still picks the nearest level rather than staying on
        // level 0: linear min with mip 0 gives GL_LINEAR_MIPMAP_NEAREST.
        const GLint minFilter = !mips    ? (linMin ? GL_LINEAR : GL_NEAREST)
                                : linMin ? (linMip ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST)
                                         : (linMip ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
        g_GL.SamplerParameteri(s, GL_TEXTURE_MIN_FILTER, minFilter);
        g_GL.SamplerParameteri(s, GL_TEXTURE_WRAP_S, v.sampler[3][stage] ? GL_CLAMP_TO_EDGE : GL_REPEAT);
        g_GL.SamplerParameteri(s, GL_TEXTURE_WRAP_T, v.sampler[4][stage] ? GL_CLAMP_TO_EDGE : GL_REPEAT);
        g_GL.SamplerParameteri(s, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
        g_GL.SamplerParameterf(s, GL_TEXTURE_MIN_LOD, RenderState_AsFloat(v.sampler[5][stage]));
        g_GL.SamplerParameterf(s, GL_TEXTURE_MAX_LOD, RenderState_AsFloat(v.sampler[6][stage]));
        g_GL.SamplerParameterf(s, GL_TEXTURE_LOD_BIAS, RenderState_AsFloat(v.sampler[7][stage]));
        // A limit of 0 means the device did not report anisotropy, and the parameter is not
        // touched. Otherwise the degree is held between 1 and the limit: 16 on a device with limit
        // 8 gives 8. Without anisotropic filtering 1 is sent, which clears a higher degree left
        // from before.
        if (GR_DeviceMaxAnisotropy() > 0.0f) {
            float a = aniso ? float(v.sampler[8][stage]) : 1.0f;
            if (a < 1.0f) a = 1.0f;
            if (a > GR_DeviceMaxAnisotropy()) a = GR_DeviceMaxAnisotropy();
            g_GL.SamplerParameterf(s, 0x84FE /* GL_TEXTURE_MAX_ANISOTROPY */, a);
        }
        g_GL.BindSampler(unsigned(stage), s);
        if (stage == 0) {
            twinBound = false;
            // The twin is stage 0's sampler with nearest filters in place of linear ones. It is
            // offered only for plain linear filtering without mips or anisotropy, where the
            // filters are the one thing to swap.
            twinUsable = !mips && !aniso && linMag && linMin;
            if (twinUsable) {
                if (!nearestTwin) g_GL.GenSamplers(1, &nearestTwin);
                g_GL.SamplerParameteri(nearestTwin, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
                g_GL.SamplerParameteri(nearestTwin, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
                // The wrap modes are copied at each setup of stage 0, or the twin would keep those
                // of an earlier one.
                g_GL.SamplerParameteri(nearestTwin, GL_TEXTURE_WRAP_S, v.sampler[3][0] ? GL_CLAMP_TO_EDGE : GL_REPEAT);
                g_GL.SamplerParameteri(nearestTwin, GL_TEXTURE_WRAP_T, v.sampler[4][0] ? GL_CLAMP_TO_EDGE : GL_REPEAT);
                g_GL.SamplerParameteri(nearestTwin, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
            }
        }
        dirty &= ~bit;
        highest = stage + 1;
        // Counts real setups only; a stage whose setup matched has left the loop body before this.
        ++builtSamplers;
    }
    return highest;
}

// Turns GL_BLEND off for draws that need no blending, without changing the wanted state. Commit
// looks at GL_BLEND only when the blend group is dirty, so the skip lasts until SkipBlend(false)
// or such a commit.
void DeviceStateBlock::SkipBlend(bool skip) {
    const bool on = g_DeviceStateValues.blendEnable && !skip;
    if (on == blendOnDevice) return;
    if (on)
        g_GL.Enable(GL_BLEND);
    else
        g_GL.Disable(GL_BLEND);
    blendOnDevice = on;
}

void DeviceStateBlock::UseNearestTwin(bool on) {
    // A request for a twin that does not fit the current setup falls back to the normal sampler.
    // BuildSamplers decides that, so the commit for the draw has to come first.
    on = on && twinUsable;
    if (on == twinBound) return;
    g_GL.BindSampler(0, on ? nearestTwin : samplers[0]);
    twinBound = on;
}

// Deletes the GL objects while the context lives and returns the records to empty. No dirty bits
// are set here; CreateDeviceObjects sets them all, so the next Commit builds everything again.
void DeviceStateBlock::ReleaseAll() {
    Forget(kDsAllStates);
    // The function pointer is null when GL's functions are not loaded; the names are then simply
    // dropped.
    if (g_GL.DeleteBuffers) {
        for (unsigned* b : {&matrixConstants, &lightConstants, &pixelConstants, &fogConstants})
            if (*b) g_GL.DeleteBuffers(1, b);
        for (unsigned& s : samplers)
            if (s) g_GL.DeleteSamplers(1, &s);
        if (nearestTwin) g_GL.DeleteSamplers(1, &nearestTwin);
    }
    // Zero means not made yet: UploadUniform and BuildSamplers create their objects again when
    // they meet it.
    matrixConstants = lightConstants = pixelConstants = fogConstants = 0;
    for (UniformCopy& copy : uploaded) copy.size = -1;
    for (unsigned& s : samplers) s = 0;
    for (SamplerSetup& setup : setups) setup = SamplerSetup{};
    nearestTwin = 0;
    twinUsable = twinBound = false;
}
