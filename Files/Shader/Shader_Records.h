// Shader records of the data file (SHDR): the table, the selected and the applied shader, the
// switch between them and the built-in uniforms written at every application.
#pragma once

#include <cstdint>
#include <vector>

struct CShader {
    std::int32_t index = 0;
    const char* name = nullptr;
    std::int32_t kind = 1;
    const char* sources[6] = {};
    const std::uint8_t* vertexBlob = nullptr;
    const std::uint8_t* pixelBlob = nullptr;
    const std::uint8_t* extensionBlobs[4] = {};
    std::uint32_t extensionSizes[4] = {};
    char* errorText = nullptr;
    std::uint8_t errorStage = 0;
    std::int32_t attributeCount = 0;
    std::vector<const char*> attributes;
    std::int32_t nativeIndex = -1;
    // qf_BaseTexture's sampler slot, then the uniform handles of the other built-in names.
    std::int32_t handles[14] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

    bool Prepare();
};

enum ShaderBuiltin : int {
    kShBaseTexture = 0,
    kShMatrices,
    kShLightsDirection,
    kShLightsPosRange,
    kShLightsColour,
    kShAmbientColour,
    kShLightingEnabled,
    kShVSFogEnabled,
    kShPSFogEnabled,
    kShFogStart,
    kShRcpFogRange,
    kShFogColour,
    kShAlphaTestEnabled,
    kShAlphaRefValue,
};

bool Shader_LoadChunk(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image);
CShader* Shader_Get(int index);
bool Shader_Exists(int index);
int Shader_FindByName(const char* name);
void Shader_ListIds(std::vector<std::int32_t>* out);
const char* Shader_GetName(int index);
int Shader_Count();
bool Shader_Compile(CShader* record);
void Shader_SetPending(CShader* record);
void Shader_Set(int index);
void Shader_Reset();
void Shader_Apply();
void Shader_ReportCompileError(CShader* record);
CShader* Shader_GetApplied();
CShader* Shader_GetSelected();
// The stage batches bind their texture to (-1: none).
int Shader_BaseTextureStage();
// The five matrices reach the applied shader's "qf_Matrices" whenever one changes.
void Shader_UploadMatrices(const float matrices[80]);
// Frees every record (tests, reload).
void Shader_FreeAll();

// What the error display heads a shader's compile error with.
extern const char* Error_ShaderName;
extern int Error_ShaderStage;

// Uniform access of the applied shader.
int Shader_GetUniformIndex(const CShader* record, const char* name);
int Shader_GetSamplerIndex(const CShader* record, const char* name);
bool Shader_SetUniformF(int handle, int n, const float* values);
bool Shader_SetUniformI(int handle, int n, const double* values);
bool Shader_SetUniformFArray(int handle, int count, const float* values);
bool Shader_SetUniformIArray(int handle, int count, const std::int32_t* values);
bool Shader_SetUniformMatrix(int handle, int n, const float* matrices);
// Binds a texture to a sampler stage as texture_set_stage does: a texture id, -1 for none, or a
// texture page entry's address.
void Texture_SetStage(int stage, std::int64_t value);
