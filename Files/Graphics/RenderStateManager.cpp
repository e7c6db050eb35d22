/*
 * Keeps a wanted and an applied copy of each render and sampler state and sends the device just
 * the differences. Setters write the wanted copy and mark a dirty bit; Flush sends the marked
 * values and copies them to the applied side, while ApplyAll sends the whole tables. A pop
 * restores saved values through the same setters, so they reach the device at the next flush.
 * Texture pointers are recorded here, but binding them is left to GR_D3D_SetTexture.
 */
#include "Files/Graphics/RenderStateManager.h"

#include "Files/Code/Console.h"
#include "Files/Graphics_API/OpenGL/GL_DeviceStates.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/RenderTargets.h"

#include <bit>
#include <cstring>

RenderStateManager g_RenderStateManager;

namespace {
// Start values of the render states; 0, 36 and 37 keep what they hold.
std::uint32_t RenderState_Default(int id) {
    switch (id) {
        case 2:
            return 3;
        case 3:
            return 2;
        case 4:
            return 1;
        case 6:
            return 5;
        case 7:
            return 6;
        case 9:
            return 4;
        case 11:
            return 5;
        case 12:
            return 1;
        case 16:
            return 1;
        case 18:
            // State 18 holds a float, so its word is the bit pattern of 1.0f, 0x3F800000, and not
            // the integer 1.
            return RenderState_FloatBits(1.0f);
        case 23:
            return 3;
        case 24:
            return 15;
        case 26:
        case 27:
        case 28:
            return 1;
        case 29:
            return 8;
        case 31:
        case 32:
            return 0xFFFFFFFFu;
        case 34:
            return 5;
        case 35:
            return 6;
        default:
            return 0;
    }
}

std::uint32_t SamplerState_Default(int state) {
    switch (state) {
        case kSsMagFilter:
        case kSsMinFilter:
        case kSsAddressU:
        case kSsAddressV:
        case kSsMipFilter:
            return 1;
        case kSsMaxMip:
            return RenderState_FloatBits(16.0f);
        case kSsMaxAniso:
            return 16;
        case kSsMipEnable:
            return 2;
        default:
            return 0; // min mip and bias 0.0
    }
}
} // namespace

// Copies the bits without converting them, which lets float states share the integer tables and be
// compared as words. memcpy keeps clear of the aliasing rule that a pointer cast would break.
float RenderState_AsFloat(std::uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

std::uint32_t RenderState_FloatBits(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

void RenderStateManager::RecomputeAny() {
    // Both sampler words shrink to bit 0, which may overlap render state 0, so only zero or
    // non-zero has a meaning here. A method that changes a dirty word must call this or set
    // anyDirty itself.
    anyDirty = dirtyStates | ((dirtySamplers[0] | dirtySamplers[1]) ? 1u : 0u);
}

// Wanted and applied are set alike, yet every bit is marked, so a Flush right after this sends all
// the values whatever the device held. The saved frames and the depth stay as they are.
void RenderStateManager::Reset() {
    dirtyStates = ~0ull;
    dirtySamplers[0] = dirtySamplers[1] = ~0ull;
    for (int id = 0; id < kRenderStateCount; ++id) {
        // For these three the applied value wins, so a change that was not flushed yet is dropped.
        if (id == 0 || id == 36 || id == 37) {
            states[id] = appliedStates[id];
            continue;
        }
        states[id] = appliedStates[id] = RenderState_Default(id);
    }
    for (int k = 0; k < kSamplerSlots; ++k) samplers[k] = appliedSamplers[k] = SamplerState_Default(k % 10);
    for (auto& t : stageTextures) t = nullptr;
    RecomputeAny();
}

void RenderStateManager::SetRenderState(int id, std::uint32_t value) {
    if (id < 0 || id >= kRenderStateCount || states[id] == value) return;
    const std::uint64_t bit = 1ull << id;
    // Going back to the applied value takes the mark away: with 5 applied, setting 2 marks the
    // state, and setting 5 again before a flush leaves nothing to send.
    if (value != appliedStates[id])
        dirtyStates |= bit;
    else
        dirtyStates &= ~bit;
    states[id] = value;
    RecomputeAny();
}

std::uint32_t RenderStateManager::GetRenderState(int id) const {
    return (id < 0 || id >= kRenderStateCount) ? 0 : states[id];
}

void RenderStateManager::SetSamplerState(int stage, int state, std::uint32_t value) {
    if (stage < 0 || stage >= kStageCount || state < 0 || state >= kSamplerStateCount) return;
    const int k = stage * 10 + state;
    if (samplers[k] == value) return;
    // Eighty slots need two words: stage 6, state 4 is slot 64, which is bit 0 of word 1.
    const std::uint64_t bit = 1ull << (k % 64);
    if (value != appliedSamplers[k])
        dirtySamplers[k / 64] |= bit;
    else
        dirtySamplers[k / 64] &= ~bit;
    samplers[k] = value;
    RecomputeAny();
}

std::uint32_t RenderStateManager::GetSamplerState(int stage, int state) const {
    if (stage < 0 || stage >= kStageCount || state < 0 || state >= kSamplerStateCount) return 0;
    return samplers[stage * 10 + state];
}

// Reads the applied side, which can differ from GetSamplerState until the next flush.
std::uint32_t RenderStateManager::GetAppliedSamplerState(int stage, int state) const {
    if (stage < 0 || stage >= kStageCount || state < 0 || state >= kSamplerStateCount) return 0;
    return appliedSamplers[stage * 10 + state];
}

void RenderStateManager::SetTexture(int stage, NativeTexture* texture) {
    if (stage >= 0 && stage < kStageCount) stageTextures[stage] = texture;
}

// Has to run before a texture goes away: a later PopState(true) would otherwise bind a dead
// pointer from a saved frame. Only frames below depth hold saved values, so the walk stops there.
void RenderStateManager::ForgetTexture(NativeTexture* texture) {
    if (!texture) return;
    for (auto& t : stageTextures)
        if (t == texture) t = nullptr;
    for (int level = 0; level < depth; ++level)
        for (auto& t : frames[level].textures)
            if (t == texture) t = nullptr;
}

void RenderStateManager::MarkStageSamplersDirty(int stage) {
    if (stage < 0 || stage >= kStageCount) return;
    // Slots are marked one by one because a stage can straddle the words: stage 6 has slots 60 to
    // 63 in word 0 and 64 to 69 in word 1.
    for (int s = 0; s < kSamplerStateCount; ++s) {
        const int k = stage * 10 + s;
        dirtySamplers[k / 64] |= 1ull << (k % 64);
    }
    RecomputeAny();
}

void RenderStateManager::Flush() {
    // Only the dirty bits are visited, lowest first (the order of a walk over all of them): a
    // flush comes before every batch, and most find one or two states dirty, or none. Bits past
    // the last state or slot (a mark of everything sets whole words) stand for nothing.
    constexpr std::uint64_t kStateBits = (1ull << kRenderStateCount) - 1;
    constexpr std::uint64_t kSamplerBits[2] = {~0ull, (1ull << (kSamplerSlots - 64)) - 1};
    // The step bits &= bits - 1 drops the lowest set bit: 0b1100 gives id 2, then 0b1000 gives id
    // 3, then 0 ends the loop.
    for (std::uint64_t bits = dirtyStates & kStateBits; bits; bits &= bits - 1) {
        const int id = std::countr_zero(bits);
        GR_D3D_ApplyRenderState(id, states[id]);
        appliedStates[id] = states[id];
    }
    dirtyStates = 0;
    for (int word = 0; word < 2; ++word) {
        for (std::uint64_t bits = dirtySamplers[word] & kSamplerBits[word]; bits; bits &= bits - 1) {
            // Undoes the packing: bit 9 of word 1 is slot 73, which is stage 7, state 3.
            const int k = word * 64 + std::countr_zero(bits);
            GR_D3D_ApplySamplerState(k / 10, k % 10, samplers[k]);
            appliedSamplers[k] = samplers[k];
        }
        dirtySamplers[word] = 0;
    }
    anyDirty = 0;
}

void RenderStateManager::ApplyAll() {
    // The same as a flush with every bit dirty, in one call the device can make cheap when
    // nothing changed since the last time.
    GR_D3D_ApplyAllStates(states, samplers);
    std::memcpy(appliedStates, states, sizeof states);
    std::memcpy(appliedSamplers, samplers, sizeof samplers);
    dirtyStates = 0;
    dirtySamplers[0] = dirtySamplers[1] = 0;
    anyDirty = 0;
}

// Saves the wanted values, flushed or not, with the recorded textures. The current values stay in
// force.
void RenderStateManager::PushState() {
    RenderStateFrame& f = frames[depth];
    std::memcpy(f.states, states, sizeof states);
    std::memcpy(f.samplers, samplers, sizeof samplers);
    std::memcpy(f.textures, stageTextures, sizeof stageTextures);
    if (depth < 31)
        ++depth;
    else
        g_DebugConsole->Output("GPU state stack has run out of space\n");
}

void RenderStateManager::PopState(bool restoreTextures) {
    if (depth >= 1)
        --depth;
    else
        g_DebugConsole->Output("Attempting to drop below bottom of GPU state stack\n");
    const RenderStateFrame& f = frames[depth];
    // The setters compare each restored value with the applied one, so a state that was changed
    // and restored between two flushes costs no device call.
    for (int id = 0; id < kRenderStateCount; ++id)
        if (f.states[id] != states[id]) SetRenderState(id, f.states[id]);
    for (int k = 0; k < kSamplerSlots; ++k)
        if (f.samplers[k] != samplers[k]) SetSamplerState(k / 10, k % 10, f.samplers[k]);
    if (restoreTextures) {
        // Queued vertices belong to the textures bound now, so they are drawn before the stages
        // change.
        VertexBuilder_Flush();
        for (int stage = 0; stage < kStageCount; ++stage) GR_D3D_SetTexture(stage, f.textures[stage]);
    }
}

std::uint32_t RenderStateManager::PeekPrevState(int id) const {
    if (depth == 0) {
        g_DebugConsole->Output("RenderStateManager::PeekPrevState() - state stack is empty so nothing to read\n");
        return 0;
    }
    if (id < 0 || id >= kRenderStateCount) return 0;
    return frames[depth - 1].states[id];
}

int RenderStateManager::WriteStates(std::uint32_t out[37]) const {
    // Skips state 0: out[0] receives state 1 and out[36] receives state 37.
    std::memcpy(out, states + 1, 37 * 4);
    return 37;
}

// Any kind other than 1, 2 or 3 gives 5 and 6, the same pair as the start values. Colour and alpha
// get equal factors.
void GR_SetBlendMode(int kind) {
    std::uint32_t src = 5, dst = 6;
    if (kind == 1) {
        dst = 2;
    } else if (kind == 2) {
        dst = 4;
    } else if (kind == 3) {
        src = 1;
        dst = 4;
    }
    RenderStateManager& m = g_RenderStateManager;
    m.SetRenderState(kRsSrcBlend, src);
    m.SetRenderState(kRsSrcBlendAlpha, src);
    m.SetRenderState(kRsDestBlend, dst);
    m.SetRenderState(kRsDestBlendAlpha, dst);
}

void GR_SetTextureInterpolation(bool linear) {
    for (int stage = 0; stage < kStageCount; ++stage) {
        g_RenderStateManager.SetSamplerState(stage, kSsMagFilter, linear ? 1 : 0);
        g_RenderStateManager.SetSamplerState(stage, kSsMinFilter, linear ? 1 : 0);
    }
}

// Looks at stage 0 alone and at the wanted value, so it answers correctly before a flush but does
// not see a filter set on another stage.
bool GR_GetTextureInterpolation() {
    return g_RenderStateManager.GetSamplerState(0, kSsMagFilter) == 1;
}

void GR_SetLighting(bool on) {
    g_RenderStateManager.SetRenderState(kRsLighting, on ? 1 : 0);
}

void RenderState_PushState() {
    g_RenderStateManager.PushState();
}

// Goes back to the newest saved states and saves them again, leaving the depth unchanged when a
// frame was there. The pop skips the textures, so the new frame records the textures of this
// moment, not those of the old frame.
void RenderState_PopPush() {
    g_RenderStateManager.PopState(false);
    g_RenderStateManager.PushState();
}

void RenderState_Reset() {
    g_RenderStateManager.Reset();
}
