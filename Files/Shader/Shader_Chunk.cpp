/*
 * Turns the shader list of the data file into a table of records and switches between them.
 * Loading frees the old table, reads the entries, compiles each and looks up its built-in handles.
 * Two shared pointers then carry the state, the selected and the applied record: a change of
 * selection marks a switch as pending, and Shader_Apply flushes the batched vertices, applies the
 * record and writes the built-in uniforms. Uniform writes go to the applied shader, so a pending
 * switch must be applied before them. A compile error stays in its record and is reported when
 * that record is applied.
 */
#include "Files/Shader/Shader_Records.h"

#include "Files/Code/Console.h"
#include "Files/Code/Error.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/Lights.h"
#include "Files/Graphics/Matrices.h"
#include "Files/Graphics/RenderStateManager.h"
#include "Files/Graphics_API/OpenGL/GL_Shader.h"
#include "Files/Object/Object_Class.h"
#include "Files/Runner/DataFileImage.h"
#include "Files/Shader/Shader_Chunk.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstring>

const char* Error_ShaderName = nullptr;
int Error_ShaderStage = 0;

namespace {
// The position in the table is the shader's index; a null element is an empty slot, so readers
// must test for it.
std::vector<CShader*> s_table;
CShader* s_selected = nullptr;
CShader* s_applied = nullptr;
bool s_pending = false;
// Taken from the applied shader's handle 0, so it is -1 when that shader has no base texture
// sampler, and 0 when no native shader is in use.
int s_baseStage = 0;

// The order must match ShaderBuiltin: Prepare stores handles by position here, and Shader_Apply
// reads them back through the enum.
const char* const kBuiltinNames[14] = {
    "qf_BaseTexture",   "qf_Matrices",        "qf_Lights_Direction", "qf_Lights_PosRange", "qf_Lights_Colour",
    "qf_AmbientColour", "qf_LightingEnabled", "qf_VS_FogEnabled",    "qf_PS_FogEnabled",   "qf_FogStart",
    "qf_RcpFogRange",   "qf_FogColour",       "qf_AlphaTestEnabled", "qf_AlphaRefValue"};

// Only the error text is released besides the record, because CopyText allocated it; the name,
// sources and blobs point into what the data file readers returned.
void Record_Free(CShader* r) {
    if (!r) return;
    if (r->errorText) MemoryManager_Free(r->errorText);
    delete r;
}

char* CopyText(const char* text) {
    return MemoryManager_StrDup(text ? text : "");
}

NativeShader* AppliedNative() {
    return s_applied ? GR_D3D_GetNativeShader(s_applied->nativeIndex) : nullptr;
}

// Built-ins that a shader does not use have handle -1 and drop out here, so callers can write them
// all without testing first.
bool WriteUniform(int handle, const void* data, int bytes) {
    NativeShader* n = AppliedNative();
    if (!n || !n->program || handle < 0) return false;
    return n->SetUniformData(handle, data, bytes);
}
} // namespace

bool Shader_LoadChunk(std::uint8_t* chunk, std::uint32_t length, std::uint8_t*) {
    Shader_FreeAll();
    const ChunkView view{chunk, length};
    const std::uint32_t n = view.U32(0);
    // The product is taken in 64 bits: a count of 0x40000000 times 4 would wrap to 0 in 32 bits
    // and pass the check. A list that does not fit leaves the table empty, yet loading still
    // returns true.
    if (!view.Has(4, std::uint64_t(n) * 4)) {
        g_DebugConsole->Output("SHDR: the list of %u shaders runs past its chunk (%u bytes)\n", n, length);
        return true;
    }
    s_table.assign(n, nullptr);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t offset = view.U32(4 + std::uint64_t(i) * 4);
        // An offset of 0 is an empty slot: the index stays taken, so the later shaders keep their
        // numbers.
        if (!offset) continue;
        const std::uint8_t* e = DataFile_At(offset, 44);
        if (!e) {
            g_DebugConsole->Output("SHDR: shader %u lies outside the data file\n", i);
            continue;
        }
        auto* r = new CShader;
        r->index = std::int32_t(i);
        const std::uint32_t kindWord = DataFile_U32(e + 4);
        // The top bit is a flag for the extension block and the rest is the kind: 0x80000001 gives
        // kind 1 with an extension.
        r->kind = std::int32_t(kindWord & 0x7FFFFFFFu);
        r->name = DataFile_String(DataFile_U32(e));
        for (int k = 0; k < 6; ++k) r->sources[k] = DataFile_String(DataFile_U32(e + 8 + 4 * k));
        const std::uint32_t vOff = DataFile_U32(e + 32), pOff = DataFile_U32(e + 36);
        r->vertexBlob = vOff ? DataFile_At(vOff, 1) : nullptr;
        r->pixelBlob = pOff ? DataFile_At(pOff, 1) : nullptr;
        const std::int32_t a = DataFile_I32(e + 40);
        // Sizes in 64 bits: a count from the file must not wrap into a small length.
        const std::uint64_t namesAt = std::uint64_t(offset) + 44;
        // The attribute names follow the 44-byte entry, 4 bytes each. With an entry at 1000 and
        // three attributes, the names start at 1044 and take 12 bytes, so an extension block
        // starts at 1056 and its pairs at 1060.
        const std::uint64_t namesLength = a > 0 ? std::uint64_t(a) * 4 : 0;
        const std::uint8_t* names =
            a > 0 && DataFile_InImage(namesAt, namesLength) ? g_DataFile.base + namesAt : nullptr;
        if (a > 0 && names) {
            r->attributeCount = a;
            for (std::int32_t k = 0; k < a; ++k) r->attributes.push_back(DataFile_String(DataFile_U32(names + 4 * k)));
        }
        // The extension's place depends on the names' length, so it is skipped when the names do
        // not fit in the image.
        if ((kindWord & 0x80000000u) && (a <= 0 || names)) {
            const std::uint64_t at = namesAt + namesLength;
            const std::uint8_t* ext = DataFile_InImage(at, 4) ? g_DataFile.base + at : nullptr;
            if (ext && DataFile_I32(ext) >= 1) {
                const std::uint8_t* pairs = DataFile_InImage(at + 4, 32) ? g_DataFile.base + at + 4 : nullptr;
                for (int k = 0; pairs && k < 4; ++k) {
                    const std::uint32_t bo = DataFile_U32(pairs + 8 * k);
                    r->extensionBlobs[k] = bo ? DataFile_At(bo, 1) : nullptr;
                    r->extensionSizes[k] = DataFile_U32(pairs + 8 * k + 4);
                }
            }
        }
        s_table[i] = r;
        // Prepare normally leaves its own message; this fills one in for a record with neither
        // blob, so that errorText marks every failed record.
        if (!r->Prepare() && !r->errorText) {
            g_DebugConsole->Output("Invalid shader (is it marked as incompatible type for this target?) \"%s\":\n",
                                   r->name ? r->name : "");
            r->errorText = CopyText("Invalid shader");
        }
    }
    return true;
}

bool Shader_Compile(CShader* r) {
    if (r->vertexBlob && r->pixelBlob) {
        const int result = GR_D3D_CreateShader(r->vertexBlob, r->pixelBlob, r->kind);
        if (result >= 0) {
            r->nativeIndex = result;
            return true;
        }
        // A result of -1 blames the vertex stage, any other negative result the pixel stage;
        // errorStage is 0 or 1 to match.
        r->errorText = CopyText(result == -1 ? "Vertex shader not compatible with this device"
                                             : "Pixel shader not compatible with this device");
        r->errorStage = result == -1 ? 0 : 1;
        return false;
    }
    if (r->vertexBlob || r->pixelBlob) {
        // One stage alone carries the compiler's message for that stage.
        const std::uint8_t* text = r->vertexBlob ? r->vertexBlob : r->pixelBlob;
        const std::uint64_t room = ShaderObject_BlobRoom(text);
        // The text is copied only if its terminator lies within the blob's room; otherwise the
        // copy could read past the end.
        const void* end = room ? std::memchr(text, 0, std::size_t(room)) : nullptr;
        r->errorText = end ? CopyText(reinterpret_cast<const char*>(text)) : CopyText("");
        r->errorStage = r->vertexBlob ? 0 : 1;
    }
    return false;
}

bool CShader::Prepare() {
    // The lookups search the native shader's lists, so they must come after a successful compile;
    // on failure the handles keep their -1.
    if (!Shader_Compile(this)) return false;
    handles[kShBaseTexture] = Shader_GetSamplerIndex(this, kBuiltinNames[0]);
    for (int k = 1; k < 14; ++k) handles[k] = Shader_GetUniformIndex(this, kBuiltinNames[k]);
    return true;
}

CShader* Shader_Get(int index) {
    return (index >= 0 && index < int(s_table.size())) ? s_table[index] : nullptr;
}

bool Shader_Exists(int index) {
    return Shader_Get(index) != nullptr;
}

int Shader_Count() {
    return int(s_table.size());
}

// Returns the lowest matching index, comparing case, and -1 for a null or unknown name.
int Shader_FindByName(const char* name) {
    if (!name) return -1;
    for (std::size_t i = 0; i < s_table.size(); ++i)
        if (s_table[i] && s_table[i]->name && std::strcmp(s_table[i]->name, name) == 0) return int(i);
    return -1;
}

// Appends to the list without clearing it, and leaves out empty slots.
void Shader_ListIds(std::vector<std::int32_t>* out) {
    for (std::size_t i = 0; i < s_table.size(); ++i)
        if (s_table[i]) out->push_back(std::int32_t(i));
}

const char* Shader_GetName(int index) {
    const CShader* r = Shader_Get(index);
    return r && r->name ? r->name : "<undefined>";
}

// Records the choice without flushing or applying. If A is applied and B is chosen, then A again,
// the pending mark is cleared and no switch takes place.
void Shader_SetPending(CShader* r) {
    if (r == s_selected) return;
    s_selected = r;
    s_pending = r != s_applied;
}

void Shader_Set(int index) {
    if (index == -1) {
        if (s_selected) {
            s_selected = nullptr;
            s_pending = s_applied != nullptr;
        }
    } else if (index < 0 || index >= int(s_table.size())) {
        Error_Report("Illegal shader handle");
        // The current selection stays as it was after an illegal index; an empty slot inside the
        // table also leaves it unchanged, but without a report.
        return;
    } else if (s_table[index] && s_table[index] != s_selected) {
        s_selected = s_table[index];
        s_pending = s_selected != s_applied;
    }
    // This also carries out a switch left pending by Shader_SetPending, even if this call changed
    // nothing.
    if (s_pending) Shader_Apply();
}

void Shader_Reset() {
    VertexBuilder_Flush();
    Shader_Set(-1);
}

void Shader_Apply() {
    // The batched vertices belong to the old shader, so they must be drawn before s_applied
    // changes.
    VertexBuilder_Flush();
    s_applied = s_selected;
    s_pending = false;
    // The state is already switched here because the report may leave as an exception; setting the
    // same shader again then does not repeat the report.
    if (s_applied && s_applied->errorText) Shader_ReportCompileError(s_applied);
    // No shader, or one without device objects (it draws with the built-in pair of the batch's
    // format): batches bind their texture on stage 0.
    if (!s_applied || !GR_D3D_GetNativeShader(s_applied->nativeIndex)) {
        s_baseStage = 0;
        return;
    }
    s_baseStage = s_applied->handles[kShBaseTexture];
    const std::int32_t* h = s_applied->handles;
    const RenderStateManager& m = g_RenderStateManager;
    // Five matrices of 16 floats, the same 80 floats that Shader_UploadMatrices takes.
    Shader_SetUniformMatrix(h[kShMatrices], 5, Matrix_SetPtr());
    float ambient[4], dir[32], posRange[32], colour[32];
    Lights_FillShaderValues(ambient, dir, posRange, colour);
    WriteUniform(h[kShAmbientColour], ambient, sizeof ambient);
    WriteUniform(h[kShLightsDirection], dir, sizeof dir);
    WriteUniform(h[kShLightsColour], colour, sizeof colour);
    WriteUniform(h[kShLightsPosRange], posRange, sizeof posRange);
    const std::int32_t lighting = Lights_LightingEnabled() ? 1 : 0;
    const std::int32_t fog = m.GetRenderState(kRsFogEnable) != 0;
    WriteUniform(h[kShLightingEnabled], &lighting, 4);
    WriteUniform(h[kShVSFogEnabled], &fog, 4);
    WriteUniform(h[kShPSFogEnabled], &fog, 4);
    const float start = RenderState_AsFloat(m.GetRenderState(kRsFogStart));
    const float end = RenderState_AsFloat(m.GetRenderState(kRsFogEnd));
    // An empty or reversed range gives 1 instead of a division by zero. Fog from 100 to 300 gives
    // 1 / 200 = 0.005.
    const float rcp = end - start > 0.0f ? 1.0f / (end - start) : 1.0f;
    WriteUniform(h[kShFogStart], &start, 4);
    WriteUniform(h[kShRcpFogRange], &rcp, 4);
    const std::uint32_t fc = m.GetRenderState(kRsFogColour);
    // The lowest byte comes first: 0xFF0080FF becomes 1.0, 0.502, 0.0, 1.0.
    const float fogColour[4] = {float(fc & 0xFF) / 255.0f, float((fc >> 8) & 0xFF) / 255.0f,
                                float((fc >> 16) & 0xFF) / 255.0f, float((fc >> 24) & 0xFF) / 255.0f};
    WriteUniform(h[kShFogColour], fogColour, 16);
    const std::int32_t alphaTest = std::int32_t(m.GetRenderState(kRsAlphaTestEnable));
    const float alphaRef = float(m.GetRenderState(kRsAlphaRef)) / 255.0f;
    WriteUniform(h[kShAlphaTestEnabled], &alphaTest, 4);
    WriteUniform(h[kShAlphaRefValue], &alphaRef, 4);
}

void Shader_ReportCompileError(CShader* r) {
    if (!r || !r->errorText) return;
    // The error's headline names the shader; afterwards (the report may leave as a script
    // exception) the event that was running is current again and no shader is named.
    struct Context {
        // The destructor puts the event type back on a normal return and also while an exception
        // passes through.
        std::int32_t type = Event_CurrentType;
        ~Context() {
            Event_CurrentType = type;
            Error_ShaderName = nullptr;
        }
    } saved;
    Error_ShaderName = r->name;
    Error_ShaderStage = r->errorStage;
    Event_CurrentType = -1;
    // The text goes through "%s" so that a percent sign in a compiler message is not read as a
    // format.
    Error_Report("%s", r->errorText);
}

CShader* Shader_GetApplied() {
    return s_applied;
}

CShader* Shader_GetSelected() {
    return s_selected;
}

int Shader_BaseTextureStage() {
    return s_baseStage;
}

void Shader_UploadMatrices(const float matrices[80]) {
    if (s_applied) Shader_SetUniformMatrix(s_applied->handles[kShMatrices], 5, matrices);
}

void Shader_FreeAll() {
    for (CShader* r : s_table) Record_Free(r);
    s_table.clear();
    // Both pointers refer to records just deleted, so they must be cleared with the table.
    s_selected = s_applied = nullptr;
    s_pending = false;
    s_baseStage = 0;
}

int Shader_GetUniformIndex(const CShader* r, const char* name) {
    if (!r || !name) return -1;
    const NativeShader* n = GR_D3D_GetNativeShader(r->nativeIndex);
    if (!n) return -1;
    const std::string underscored = std::string("_") + name;
    // The handle is the position in the native shader's uniform list; ArrayTooLarge indexes the
    // same list with it. The name matches plain or with a leading underscore.
    for (std::size_t i = 0; i < n->uniforms.size(); ++i)
        if (n->uniforms[i].name == name || n->uniforms[i].name == underscored) return int(i);
    return -1;
}

int Shader_GetSamplerIndex(const CShader* r, const char* name) {
    if (!r || !name) return -1;
    const NativeShader* n = GR_D3D_GetNativeShader(r->nativeIndex);
    if (!n) return -1;
    const std::string prefixed = std::string("sampler__") + name;
    // Unlike a uniform lookup, this returns the sampler's slot, not its place in the list.
    for (const ShaderSamplerEntry& s : n->samplers)
        if (s.name == name || s.name == prefixed) return s.slot;
    return -1;
}

bool Shader_SetUniformF(int handle, int n, const float* values) {
    if (n < 0) n = 0;
    if (n > 4) n = 4;
    float block[4] = {};
    for (int i = 0; i < n; ++i) block[i] = values[i];
    return WriteUniform(handle, block, n * 4);
}

bool Shader_SetUniformI(int handle, int n, const double* values) {
    if (n < 0) n = 0;
    if (n > 4) n = 4;
    std::int32_t block[4] = {};
    // The cast drops the fraction towards zero: 2.9 becomes 2 and -2.9 becomes -2.
    for (int i = 0; i < n; ++i) block[i] = std::int32_t(values[i]);
    return WriteUniform(handle, block, n * 4);
}

namespace {
bool ArrayTooLarge(int handle, int count) {
    NativeShader* n = AppliedNative();
    if (!n || handle < 0 || handle >= int(n->uniforms.size())) return false;
    const ShaderUniformEntry& u = n->uniforms[handle];
    // Compares components, not elements: 4 components in 8 elements hold 32 values, so a count of
    // 33 is too large. An element count of 0 is taken as 1.
    return std::int64_t(u.rows) * u.columns * std::max(u.elements, 1) < count;
}
} // namespace

bool Shader_SetUniformFArray(int handle, int count, const float* values) {
    if (ArrayTooLarge(handle, count)) Error_Report("shader_set_uniform_f_array: Array too large for shader");
    return WriteUniform(handle, values, count * 4);
}

bool Shader_SetUniformIArray(int handle, int count, const std::int32_t* values) {
    if (ArrayTooLarge(handle, count)) Error_Report("shader_set_uniform_i_array: Array too large for shader");
    return WriteUniform(handle, values, count * 4);
}

bool Shader_SetUniformMatrix(int handle, int n, const float* matrices) {
    return WriteUniform(handle, matrices, n * 64);
}
