// The shader built-ins: selecting shaders, their uniforms and samplers, texture stages and texel
// sizes.
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Array.h"
#include "Files/Code/Convert.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/Matrices.h"
#include "Files/Graphics/RenderTargets.h"
#include "Files/Graphics/TextureTable.h"
#include "Files/Graphics/VertexBuilder.h"
#include "Files/Shader/Shader_Records.h"

#include <vector>

namespace {
// The same tag checks shader arguments and labels the reference that shader_current returns.
constexpr std::uint32_t kShaderRefType = 0x1000008;

// False after the report of an index outside the table; an empty slot gives a null record.
bool ShaderArg(RValue* args, int index, CShader** out) {
    const int n = Shader_Count();
    const std::int32_t id = Arg_GetRefIndex(args, index, kShaderRefType, n, nullptr, false, false);
    if (id < 0 || id >= n) return false;
    *out = Shader_Get(id);
    return true;
}

// The flush and the pending switch that every uniform setter runs before writing.
void Uniform_Prepare() {
    // Vertices already batched must be drawn with the old uniform values. The pending shader is
    // applied next, because the setters write to the applied shader and would otherwise reach the
    // previous one.
    VertexBuilder_Flush();
    if (Shader_GetSelected() != Shader_GetApplied()) Shader_Apply();
}

void F_ShaderSet(RValue&, CInstance*, CInstance*, int, RValue* args) {
    RValue& a = args[0];
    // A reference holds its index in the low 32 bits, so the cast also brings back negative
    // values: 0xFFFFFFFF becomes -1, which deselects the shader.
    const std::int32_t index = a.Kind() == VALUE_REF ? std::int32_t(a.v64 & 0xFFFFFFFF) : Arg_GetInt32(args, 0);
    Shader_Set(index);
}

void F_ShaderGetName(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    CShader* s = nullptr;
    // An empty slot leaves the result untouched, while a record without a name gives an empty
    // string.
    if (ShaderArg(args, 0, &s) && s) result.SetString(s->name ? s->name : "");
}

void F_ShaderReset(RValue&, CInstance*, CInstance*, int, RValue*) {
    Shader_Reset();
}

// Answers with the selected shader, which can differ from the applied one while a switch is
// pending. No shader gives the plain number -1, not a reference.
void F_ShaderCurrent(RValue& result, CInstance*, CInstance*, int, RValue*) {
    CShader* s = Shader_GetSelected();
    if (s)
        result.InitRef(kShaderRefType, s->index);
    else
        result.InitNumber(-1);
}

void F_ShaderGetUniform(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    CShader* s = nullptr;
    if (!ShaderArg(args, 0, &s)) return;
    const char* name = Arg_GetString(args, 1);
    // An empty slot gives -1, the same as an unknown name, and the setters ignore that handle. A
    // handle is a position in this shader's own uniform list, so it should be used while this
    // shader is selected.
    result.InitNumber(s ? Shader_GetUniformIndex(s, name) : -1);
}

void F_ShaderGetSamplerIndex(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    CShader* s = nullptr;
    if (!ShaderArg(args, 0, &s)) return;
    const char* name = Arg_GetString(args, 1);
    result.InitNumber(s ? Shader_GetSamplerIndex(s, name) : -1);
}

void F_SetUniformF(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    const int handle = Arg_GetInt32(args, 0);
    float values[4] = {};
    // The first argument is the handle, so argc - 1 values remain, and those after the fourth are
    // ignored: a call with 7 arguments writes 4 values.
    const int n = argc - 1 > 4 ? 4 : argc - 1;
    for (int i = 0; i < n; ++i) values[i] = Arg_GetFloat(args, i + 1);
    Uniform_Prepare();
    Shader_SetUniformF(handle, n < 0 ? 0 : n, values);
}

void F_SetUniformI(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    const int handle = Arg_GetInt32(args, 0);
    double values[4] = {};
    const int n = argc - 1 > 4 ? 4 : argc - 1;
    // Values are read as reals and cut to integers in Shader_SetUniformI.
    for (int i = 0; i < n; ++i) values[i] = Arg_GetReal(args, i + 1);
    Uniform_Prepare();
    Shader_SetUniformI(handle, n < 0 ? 0 : n, values);
}

// Returns null once the error has been reported, so callers just return.
ArrayPayload* ArrayArg(RValue* args, int index) {
    if (args[index].Kind() != VALUE_ARRAY) {
        Error_Report("Illegal argument type");
        return nullptr;
    }
    return args[index].pArray;
}

void F_SetUniformFArray(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int handle = Arg_GetInt32(args, 0);
    ArrayPayload* a = ArrayArg(args, 1);
    if (!a) return;
    Uniform_Prepare();
    const int n = ArrayPayload::Length(a);
    if (n <= 0) {
        Error_Report("Illegal array count");
        return;
    }
    std::vector<float> values(static_cast<std::size_t>(n));
    // Each item is treated as an argument list of one, which gives array elements the same
    // conversion as direct arguments.
    for (int i = 0; i < n; ++i) values[std::size_t(i)] = Arg_GetFloat(ArrayPayload::Item(a, i), 0);
    Shader_SetUniformFArray(handle, n, values.data());
}

void F_SetUniformIArray(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int handle = Arg_GetInt32(args, 0);
    ArrayPayload* a = ArrayArg(args, 1);
    if (!a) return;
    Uniform_Prepare();
    const int n = ArrayPayload::Length(a);
    if (n <= 0) {
        Error_Report("Illegal array count");
        return;
    }
    std::vector<std::int32_t> values(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) values[std::size_t(i)] = Arg_GetInt32(ArrayPayload::Item(a, i), 0);
    Shader_SetUniformIArray(handle, n, values.data());
}

// Index, offset and count are checked in turn before the flush, so a refused call neither draws
// the batch nor switches the shader.
void F_SetUniformFBuffer(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int handle = Arg_GetInt32(args, 0);
    const int index = Arg_GetRefIndexValidated(args, 1, REFTYPE_BUFFER, nullptr, true, false);
    IBuffer* b = Buffer_Get(index);
    if (!b) {
        Error_Report("Illegal Buffer Index %d", index);
        return;
    }
    const int offset = Arg_GetInt32(args, 2);
    if (offset < 0) {
        Error_Report("Illegal Buffer Offset %d", offset);
        return;
    }
    const int count = Arg_GetInt32(args, 3);
    // The end is worked out in 64 bits so that a large offset or count cannot wrap. In a buffer of
    // 64 bytes, offset 48 with count 4 ends at 64 and passes; count 5 ends at 68 and is refused.
    if (count <= 0 || std::int64_t(b->Size()) < std::int64_t(offset) + 4 * std::int64_t(count)) {
        Error_Report("Illegal Buffer Count %d. Trying to read outside of the buffer.", count);
        return;
    }
    Uniform_Prepare();
    std::vector<float> values(static_cast<std::size_t>(count));
    RValue v;
    v.InitUndefined();
    for (int i = 0; i < count; ++i) {
        // The offset is in bytes and each value takes 4 of them, so the reads step by 4 whatever
        // the buffer's own layout.
        b->Peek(offset + 4 * i, buffer_f32, &v);
        values[std::size_t(i)] = float(v.AsReal());
    }
    v.Release();
    Shader_SetUniformFArray(handle, count, values.data());
}

void F_SetUniformMatrix(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int handle = Arg_GetInt32(args, 0);
    Uniform_Prepare();
    // Sends the world matrix as it stands at this call; a later change of the matrix does not
    // update this uniform.
    Shader_SetUniformMatrix(handle, 1, Matrix_Ptr(kMatrixWorld));
}

void F_SetUniformMatrixArray(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int handle = Arg_GetInt32(args, 0);
    ArrayPayload* a = ArrayArg(args, 1);
    if (!a) return;
    Uniform_Prepare();
    const int n = ArrayPayload::Length(a);
    if (n < 16) {
        Error_Report("Illegal array count");
        return;
    }
    // Only whole matrices are sent: 40 elements give 2 matrices from the first 32, and the last 8
    // are ignored.
    const int matrices = n / 16;
    std::vector<float> values(static_cast<std::size_t>(matrices) * 16);
    for (int i = 0; i < matrices * 16; ++i) values[std::size_t(i)] = Arg_GetFloat(ArrayPayload::Item(a, i), 0);
    Shader_SetUniformMatrix(handle, matrices, values.data());
}

void F_ShaderIsCompiled(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    CShader* s = nullptr;
    if (!ShaderArg(args, 0, &s)) return;
    // The error text is the mark of a failed compile, so a record without one counts as compiled;
    // an empty slot gives 0.
    result.InitNumber(s && !s->errorText ? 1 : 0);
}

void F_ShadersAreSupported(RValue& result, CInstance*, CInstance*, int, RValue*) {
    result.InitNumber(1);
}

void F_TextureSetStage(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (args[1].Kind() == VALUE_REF) {
        Error_Report("texture_set_stage argument 2 incorrect type (ref) expecting a Number or Pointer");
        return;
    }
    Texture_SetStage(Arg_GetInt32(args, 0), std::int64_t(Arg_GetNumberOrPointer(args, 1)));
}

} // namespace

// Tells three kinds of value apart by range. Numbers below the slot count are texture ids, -1
// clears the stage, and anything else is looked up as a texture page entry. The flush comes first
// because the batched vertices must be drawn with the texture bound until now.
void Texture_SetStage(int stage, std::int64_t value) {
    VertexBuilder_Flush();
    if (value >= 0 && value < GR_Texture_SlotCount() && GR_Texture_Prepare(int(value), false, false, false, true)) {
        TextureRecord* r = GR_Texture_GetForDraw(int(value), false, false, false, true);
        GR_D3D_SetTexture(stage, r ? r->native : nullptr);
    } else if (value == -1 || (value >= 0 && value < GR_Texture_SlotCount())) {
        // A texture id that could not be prepared ends here too, so the stage is cleared instead
        // of keeping its old texture.
        GR_D3D_SetTexture(stage, nullptr);
    } else if (const TexturePageEntry* e = GR_Texture_EntryFromValue(value)) {
        // The cast reads the page's texture id as 0 to 65535, so a high id does not turn negative.
        const int id = std::uint16_t(e->texture);
        if (GR_Texture_Prepare(id, false, false, false, true)) {
            TextureRecord* r = GR_Texture_GetForDraw(id, false, false, false, true);
            if (r) GR_D3D_SetTexture(stage, r->native);
        }
    }
}

namespace {

// Resolves ids and page entries as Texture_SetStage does, but binds nothing. Every value that
// leads to no texture gives 1.0, including -1 and a failed preparation.
float TexelOf(std::int64_t value, bool width) {
    if (value == -1) return 1.0f;
    int id = -1;
    if (value >= 0 && value < GR_Texture_SlotCount()) {
        // The texture is prepared before its record is read for the texel size.
        if (!GR_Texture_Prepare(int(value), false, false, false, true)) return 1.0f;
        id = int(value);
    } else if (const TexturePageEntry* e = GR_Texture_EntryFromValue(value)) {
        id = std::uint16_t(e->texture);
        if (!GR_Texture_Prepare(id, false, false, false, true)) return 1.0f;
    } else {
        return 1.0f;
    }
    const TextureRecord* r = GR_Texture_GetRecord(id);
    return r ? (width ? r->texelWidth : r->texelHeight) : 1.0f;
}

void F_TextureGetTexelWidth(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result.InitNumber(TexelOf(std::int64_t(Arg_GetNumberOrPointer(args, 0)), true));
}

void F_TextureGetTexelHeight(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result.InitNumber(TexelOf(std::int64_t(Arg_GetNumberOrPointer(args, 0)), false));
}
} // namespace

// The two entries with a count of -1 are the setters that work out their number of values from
// argc.
void Function_Shader_Register() {
    Function_Add("shader_set", &F_ShaderSet, 1, true);
    Function_Add("shader_get_name", &F_ShaderGetName, 1, true);
    Function_Add("shader_reset", &F_ShaderReset, 1, true);
    Function_Add("shader_current", &F_ShaderCurrent, 0, true);
    Function_Add("shader_get_uniform", &F_ShaderGetUniform, 2, true);
    Function_Add("shader_get_sampler_index", &F_ShaderGetSamplerIndex, 2, true);
    Function_Add("shader_set_uniform_i", &F_SetUniformI, -1, true);
    Function_Add("shader_set_uniform_i_array", &F_SetUniformIArray, 2, true);
    Function_Add("shader_set_uniform_f", &F_SetUniformF, -1, true);
    Function_Add("shader_set_uniform_f_array", &F_SetUniformFArray, 2, true);
    Function_Add("shader_set_uniform_f_buffer", &F_SetUniformFBuffer, 4, true);
    Function_Add("shader_set_uniform_matrix", &F_SetUniformMatrix, 1, true);
    Function_Add("shader_set_uniform_matrix_array", &F_SetUniformMatrixArray, 2, true);
    Function_Add("shader_is_compiled", &F_ShaderIsCompiled, 1, true);
    Function_Add("shaders_are_supported", &F_ShadersAreSupported, 0, true);
    Function_Add("texture_set_stage", &F_TextureSetStage, 2, true);
    Function_Add("texture_get_texel_width", &F_TextureGetTexelWidth, 1, true);
    Function_Add("texture_get_texel_height", &F_TextureGetTexelHeight, 1, true);
}
