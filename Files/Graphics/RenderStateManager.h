// The render-state manager: the wanted and the applied value of every render state and sampler
// state, dirty bits between them, the eight stage textures and the GPU state stack.
#pragma once

#include <cstdint>

struct NativeTexture;

constexpr int kRenderStateCount = 38;
constexpr int kSamplerStateCount = 10;
constexpr int kStageCount = 8;
constexpr int kSamplerSlots = kSamplerStateCount * kStageCount;

// Render-state ids used by name in the back end.
enum RenderStateId : int {
    kRsZTestEnable = 1,
    kRsFillMode = 2,
    kRsZWriteEnable = 4,
    kRsAlphaTestEnable = 5,
    kRsSrcBlend = 6,
    kRsDestBlend = 7,
    kRsCullMode = 8,
    kRsZFunc = 9,
    kRsAlphaRef = 10,
    kRsAlphaFunc = 11,
    kRsBlendEnable = 12,
    kRsFogEnable = 13,
    kRsFogColour = 15,
    kRsFogStart = 17,
    kRsFogEnd = 18,
    kRsLighting = 21,
    kRsColourWriteEnable = 24,
    kRsStencilEnable = 25,
    kRsStencilFail = 26,
    kRsStencilZFail = 27,
    kRsStencilPass = 28,
    kRsStencilFunc = 29,
    kRsStencilRef = 30,
    kRsStencilReadMask = 31,
    kRsStencilWriteMask = 32,
    kRsSepAlphaEnable = 33,
    kRsSrcBlendAlpha = 34,
    kRsDestBlendAlpha = 35,
    kRsBlendOp = 36,
    kRsBlendOpAlpha = 37,
};

enum SamplerStateId : int {
    kSsMagFilter = 0,
    kSsMinFilter = 1,
    kSsAddressU = 2,
    kSsAddressV = 3,
    kSsMipFilter = 4,
    kSsMinMip = 5,
    kSsMaxMip = 6,
    kSsMipBias = 7,
    kSsMaxAniso = 8,
    kSsMipEnable = 9,
};

struct RenderStateFrame {
    std::uint32_t states[kRenderStateCount];
    std::uint32_t samplers[kSamplerSlots];
    NativeTexture* textures[kStageCount];
};

class RenderStateManager {
public:
    std::uint64_t dirtyStates = 0;
    std::uint64_t dirtySamplers[2] = {0, 0};
    std::uint32_t appliedStates[kRenderStateCount] = {};
    std::uint32_t appliedSamplers[kSamplerSlots] = {};
    NativeTexture* stageTextures[kStageCount] = {};
    std::uint32_t states[kRenderStateCount] = {};
    std::uint32_t samplers[kSamplerSlots] = {};
    std::uint64_t anyDirty = 0;
    RenderStateFrame frames[32] = {};
    std::int32_t depth = 0;

    void Reset();
    void SetRenderState(int id, std::uint32_t value);
    std::uint32_t GetRenderState(int id) const;
    void SetSamplerState(int stage, int state, std::uint32_t value);
    std::uint32_t GetSamplerState(int stage, int state) const;
    std::uint32_t GetAppliedSamplerState(int stage, int state) const;
    void SetTexture(int stage, NativeTexture* texture);
    void ForgetTexture(NativeTexture* texture);
    // Marks every sampler state of a stage dirty (a texture was bound on an empty stage).
    void MarkStageSamplersDirty(int stage);
    void Flush();
    void ApplyAll();
    void PushState();
    void PopState(bool restoreTextures);
    std::uint32_t PeekPrevState(int id) const;
    // Writes render states 1 to 37 as 37 words; answers 37.
    int WriteStates(std::uint32_t out[37]) const;

private:
    void RecomputeAny();
};

extern RenderStateManager g_RenderStateManager;

void GR_SetBlendMode(int kind);
void GR_SetLighting(bool on);
float RenderState_AsFloat(std::uint32_t bits);
std::uint32_t RenderState_FloatBits(float value);
