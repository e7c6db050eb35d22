// Device-side render states: the values the render-state manager last sent, the groups of device
// state they dirty, and the commit that brings blend, depth-stencil, rasterizer and sampler state
// and the built-in constant blocks onto the GL context right before a draw.
#pragma once

#include <cstdint>

struct DeviceStateValues {
    std::int32_t srcBlend = 2, destBlend = 1, srcBlendAlpha = 2, destBlendAlpha = 1;
    std::int32_t blendOp = 0, blendOpAlpha = 0;
    std::int32_t colourWriteMask = 15;
    std::uint8_t blendEnable = 0;
    std::uint8_t depthEnable = 1;
    std::int32_t depthFunc = 4;
    std::uint8_t depthWrite = 1;
    std::uint8_t lighting = 1;
    std::int32_t cullMode = 0;
    std::int32_t fillMode = 3;
    // Per stage, in this order: mag, min, mip filter, address u, address v, min mip, max mip, mip bias, max aniso.
    std::uint32_t sampler[9][8] = {};
    std::uint8_t alphaTestEnable = 0;
    std::int32_t alphaRef = 0;
    std::uint8_t fogEnable = 0;
    std::uint32_t fogColour = 0;
    float fogStart = 0.0f, fogEnd = 1.0f;
    std::uint8_t stencilEnable = 0;
    std::int32_t stencilRef = 0, stencilReadMask = -1, stencilWriteMask = -1;
    std::int32_t stencilFunc = 8, stencilFail = 1, stencilZFail = 1, stencilPass = 1;
};

// Dirty groups.
constexpr std::uint32_t kDsMatrices = 0x1, kDsBlend = 0x2, kDsDepthStencil = 0x4, kDsRasterizer = 0x8,
                        kDsSamplerStage0 = 0x10, kDsPixelConstants = 0x1000, kDsFogConstants = 0x2000,
                        kDsLightConstants = 0x4000;
constexpr std::uint32_t kDsAllStates = 0x3FFE; // bits 1 to 13
constexpr std::uint32_t kDsBuiltinConstants = kDsMatrices | kDsPixelConstants | kDsFogConstants | kDsLightConstants;

struct DeviceStateBlock {
    std::uint32_t dirty = 0xFFFFFFFFu;
    // GL objects: the eight sampler objects and the four built-in uniform buffers.
    unsigned samplers[8] = {};
    unsigned matrixConstants = 0, lightConstants = 0, pixelConstants = 0, fogConstants = 0;
    // The bytes each of them (matrices, fog, lights, pixel, in this order) was last given; size -1
    // before the first. The largest block is the lights' 132 floats.
    struct UniformCopy {
        int size = -1;
        std::uint8_t bytes[132 * 4];
    };
    UniformCopy uploaded[4];
    int builtSamplers = 0; // statistics: sampler rebuilds
    int builtBlend = 0;    // statistics: blend rebuilds
    // Stage 0's nearest twin: the same addressing with point filters, bound in place of a linear,
    // single-level sampler for draws whose every pixel centre falls on a texel centre (there linear
    // filtering weighs one texel fully, so both give the same pixels and nearest costs less).
    unsigned nearestTwin = 0;
    bool twinUsable = false; // stage 0 is linear, without mip levels or anisotropy
    bool twinBound = false;

    bool blendOnDevice = false; // GL_BLEND as last set

    // The values the blend, depth-stencil and rasterizer groups last put on the GL, each group
    // with whether they are known: a group dirtied (every restore dirties them all) but asked for
    // with the values the GL holds sends nothing. What sets their GL state besides the commit
    // forgets them (the clears' write masks, a reset, a new context).
    struct SentGroups {
        bool blend = false, depthStencil = false, rasterizer = false;
        DeviceStateValues values;
    };
    SentGroups sent;
    void Forget(std::uint32_t groups);

    // What each stage's sampler object was last set up with: a stage asked for again with the
    // same is left as it is (the frame's presentation restores every state, asking for all eight).
    struct SamplerSetup {
        bool valid = false, mips = false;
        float anisotropy = 0.0f;
        std::uint32_t values[9] = {};
        bool operator==(const SamplerSetup&) const = default;
    };
    SamplerSetup setups[8];

    void Commit(bool withConstants);
    // Blending off for one draw whose result it would not change, else as the blend state says.
    void SkipBlend(bool skip);
    int BuildSamplers();
    // Binds stage 0's twin (when usable) or its own sampler; no GL call when nothing changes.
    void UseNearestTwin(bool on);
    void ReleaseAll();
};

extern DeviceStateValues g_DeviceStateValues;
extern DeviceStateBlock g_DeviceStateBlock;
// Shadows read by the vertex builder (lighting chooses the lit pair).
// Whether each stage's sampler was built for a texture with more than one level.
extern bool g_DeviceSamplerMips[8];
extern std::uint8_t g_DeviceShadowDepth, g_DeviceShadowFog, g_DeviceShadowLighting, g_DeviceShadowCull;

void GR_D3D_ApplyRenderState(int id, std::uint32_t value);
void GR_D3D_ApplySamplerState(int stage, int state, std::uint32_t value);
// Every render state (kRenderStateCount of them) and sampler state (kSamplerSlots, ten a stage)
// at once, as if each were applied in turn.
void GR_D3D_ApplyAllStates(const std::uint32_t* states, const std::uint32_t* samplers);
void GR_D3D_ResetDeviceStates();
void GR_D3D_SaveDeviceStates();
void GR_D3D_RestoreDeviceStates();
// Straight onto the device values, for a plain draw over the frame: every colour channel
// written, no alpha test, culling, depth test or fog.
void GR_D3D_ApplyPlainDrawStates();

// Value mappings to GL enumerants.
unsigned GR_D3D_MapBlendFactor(int value);
unsigned GR_D3D_MapAlphaBlendFactor(int value);
unsigned GR_D3D_MapBlendOp(int value);
unsigned GR_D3D_MapCompareFunc(int value);
unsigned GR_D3D_MapStencilOp(int value);
