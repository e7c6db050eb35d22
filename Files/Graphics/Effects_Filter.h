// The host of a filter: the shader it draws a layer through, the constant indices of the shader's
// built-in and parameter uniforms, its clock, and what its "layer_begin" keeps for "layer_end".
#pragma once

#include "Files/Code/ZDObjectBase.h"

#include <cstdint>
#include <vector>

struct CShader;
struct EffectInfo;

enum FilterUniform { kUTime, kUPTime, kUSurfaceDimensions, kUSurfaceTexelSize, kUCamOffset, kUPreMultiply, kUCount };

class FilterHost final : public ZDObjectBase {
public:
    FilterHost(CShader* shader, const EffectInfo* info);
    ~FilterHost() override;
    void Free(bool keepSmallMap) override;
    void FreeDeferred(bool keepSmallMap, GCDeferredContext* context) override;

    // The single-layer pass's redirect of the layer's drawing, and the pass itself.
    void LayerBegin();
    void LayerEnd();
    // The parameters' uniforms from the host's members; a sampler's sprite is bound to its stage.
    void SendParameters();
    void BindSampler(std::size_t parameter, int spriteIndex);
    // Elapsed seconds since the first "step".
    double Seconds() const { return static_cast<double>(elapsed) / 1e6; }

    CShader* shader = nullptr;
    const EffectInfo* info = nullptr;
    int tempSurface = -1;
    std::int64_t startTime = -1;
    std::int64_t elapsed = 0;
    int builtins[kUCount] = {-1, -1, -1, -1, -1, -1};
    std::vector<int> paramIndex, paramDimensions, paramTexelSize;
    float savedWorld[16] = {}, savedView[16] = {}, savedProjection[16] = {};
};

// A value v with a time period p as the shader receives it after t seconds.
float Filter_TimeModulated(float v, float period, double seconds);
