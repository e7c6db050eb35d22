// Shaders for tests and benchmarks: the pass-through vertex stage that the data file's shaders of
// the tests share (position through the five matrices, the texture coordinates on), and a data
// file image written by the builder whose SHDR chunk is loaded as the game's.
#pragma once

#include "Files/Runner/DataFileImage.h"
#include "Files/Shader/Shader_Records.h"
#include "builder/Chunks.h"
#include "builder/DataFileWriter.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace test_support {

inline const char* const kPassThroughVertex = R"(#version 330 core
layout(std140) uniform Globals { mat4 qf_Matrices[5]; };
in vec3 in_POSITION0;
in vec4 in_COLOR0;
in vec2 in_TEXCOORD0;
out vec2 v_uv;
void main() {
    gl_Position = qf_Matrices[4] * vec4(in_POSITION0, 1.0);
    v_uv = in_TEXCOORD0;
}
)";

inline qfbuild::ShaderStageDesc PassThroughVertex(const char* glsl = kPassThroughVertex) {
    qfbuild::ShaderStageDesc s;
    s.glsl = glsl;
    s.buffers = {{"Globals", 0, 320}};
    s.uniforms = {{"qf_Matrices", 0, 0, 320, 5, 4, 4, 5}};
    s.inputs = {{"POSITION", 0}, {"COLOR", 0}, {"TEXCOORD", 0}};
    return s;
}

// Writes the shaders into `image`, makes it the loaded data file and reads its SHDR chunk; false
// when the chunk is missing or refused. The image must outlive the shaders.
inline bool LoadShaderImage(std::vector<std::uint8_t>& image, const std::vector<qfbuild::ShaderDesc>& shaders) {
    qfbuild::DataFileWriter writer;
    qfbuild::WriteShaders(writer, shaders);
    image = writer.Finish(true);
    g_DataFile.base = image.data();
    g_DataFile.size = std::uint32_t(image.size());
    for (std::uint32_t at = 8; at + 8 <= image.size();) {
        std::uint32_t length;
        std::memcpy(&length, image.data() + at + 4, 4);
        if (std::memcmp(image.data() + at, "SHDR", 4) == 0)
            return Shader_LoadChunk(image.data() + at + 8, length, image.data());
        at += 8 + length;
    }
    return false;
}

} // namespace test_support
