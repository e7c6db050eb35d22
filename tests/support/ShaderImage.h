// Shaders for tests and benchmarks: the pass-through vertex stage that the data file's shaders of
// the tests share (position through the five matrices, the texture coordinates on), a colour
// inverting filter with its description, and a data file image written by the builder whose SHDR
// chunk is loaded as the game's.
#pragma once

#include "Files/Runner/DataFileImage.h"
#include "Files/Shader/Shader_Records.h"
#include "builder/Chunks.h"
#include "builder/DataFileWriter.h"

#include <cstdint>
#include <cstring>
#include <optional>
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

// Inverts premultiplied colour (a - rgb), so that transparent pixels stay transparent; the
// amount blends between the source and its inverse.
inline const char* const kInvertPixel = R"(#version 330 core
layout(std140) uniform Params { float g_amount; float qf_pPreMultiplyAlpha; };
uniform sampler2D qf_BaseTexture;
in vec2 v_uv;
out vec4 o_colour;
void main() {
    vec4 c = texture(qf_BaseTexture, v_uv);
    o_colour = vec4(mix(c.rgb, vec3(c.a) - c.rgb, g_amount), c.a);
}
)";

// The description of the "fx_invert" filter: the amount (1 at first) and a tint that the shader
// does not read.
inline const char* const kInvertInfo = R"({"name": "fx_invert", "type": "filter", "parameters": [
  {"name": "g_amount", "type": "float", "elements": 1, "default": 1.0},
  {"name": "g_tint", "type": "float", "elements": 4, "defaults": [1, 0.5]}]})";

// The shader "fx_invert_shader" of that filter.
inline qfbuild::ShaderDesc InvertFilterShader() {
    qfbuild::ShaderStageDesc p;
    p.glsl = kInvertPixel;
    p.buffers = {{"Params", 0, 16}};
    p.uniforms = {{"g_amount", 0, 0, 4, 3, 1, 1, 0}, {"qf_pPreMultiplyAlpha", 0, 4, 4, 3, 1, 1, 0}};
    p.samplers = {{"qf_BaseTexture", 0}};
    return {"fx_invert_shader", 2, PassThroughVertex(), p, std::nullopt, 0, {}};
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
