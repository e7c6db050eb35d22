// Shader objects: the runner's shader blob (GLSL text with its tables of constant buffers,
// uniforms, samplers and inputs) turned into a GL program with uniform buffers whose CPU copies the
// uniform setters write, and a cache of input layouts per vertex format.
#pragma once

#include "Files/Graphics_API/OpenGL/GL_Draw.h"

#include <cstdint>
#include <string>
#include <vector>

struct ShaderStageInfo {
    std::uint32_t firstWord = 0;
    struct ConstantBuffer {
        std::string name;
        std::uint32_t slot = 0, size = 0;
    };
    struct Uniform {
        std::string name;
        std::int32_t buffer = 0, offset = 0, size = 0, type = 0, columns = 0, rows = 0, elements = 0;
    };
    struct Sampler {
        std::string name;
        std::uint32_t slot = 0;
    };
    struct Input {
        std::string semantic;
        std::uint32_t index = 0;
    };
    std::vector<ConstantBuffer> buffers;
    std::vector<Uniform> uniforms;
    std::vector<Sampler> samplers;
    std::vector<Input> inputs;
    std::string code; // GLSL source
};

// Parses a blob of `length` bytes (0: unknown, read up to what the header's tables need); false for
// a blob whose tables run outside it.
bool ShaderBlob_Parse(const std::uint8_t* blob, std::uint64_t length, ShaderStageInfo* out);

struct ShaderConstantBuffer {
    std::int32_t slot = 0, size = 0, stage = 0;
    std::vector<std::uint8_t> cpu;
    unsigned buffer = 0;
    bool dirty = true;
};

struct ShaderSamplerEntry {
    std::string name;
    std::int32_t slot = 0, stage = 0;
};

struct ShaderUniformEntry {
    std::string name;
    std::int32_t buffer = 0, offset = 0, size = 0, type = 0, columns = 0, rows = 0, elements = 0;
};

class NativeShader {
public:
    unsigned program = 0;
    int flipLocation = -1;
    float lastFlip = 0.0f;
    ShaderStageInfo vs, ps;
    int kind = 0; // 1 transposes square matrices written through uniforms
    std::vector<ShaderConstantBuffer> buffers;
    std::vector<ShaderSamplerEntry> samplers;
    std::vector<ShaderUniformEntry> uniforms;
    std::vector<ShaderInput> inputs;
    std::vector<InputLayoutEntry> layouts;
    int lastHit = -1;

    // 0 on success, -1 when the vertex stage fails, -2 when the pixel stage fails.
    int CreateDeviceObjects();
    void ReleaseDeviceObjects();
    GLInputLayout* GetInputLayout(std::uint32_t format);
    void BindConstants();
    bool SetUniformData(int handle, const void* data, int byteCount);
    std::uint8_t* UniformData(int handle);
};

int GR_D3D_CreateShader(const std::uint8_t* vertexBlob, const std::uint8_t* pixelBlob, int kind);
NativeShader* GR_D3D_GetNativeShader(int index);
int GR_D3D_NativeShaderCount();
void GR_D3D_ReleaseShaders();
void GR_D3D_RestoreShaders();
// Deletes every native shader (shutdown, tests).
void GR_D3D_DeleteShaders();

// Console line of the uniform writers.
void ShaderObject_Log(const char* format, const char* name);
// Bytes from a blob pointer to the end of the loaded data file (0 outside it: the blob is refused).
std::uint64_t ShaderObject_BlobRoom(const std::uint8_t* blob);
