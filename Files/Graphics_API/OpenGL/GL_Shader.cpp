/*
 * Parses two shader blobs into stage tables and GLSL text, links them into one GL program and
 * gives each constant buffer a CPU copy and a GL uniform buffer. Setters write the CPU copy and
 * mark its buffer dirty; BindConstants uploads dirty buffers and attaches them to their binding
 * points. The parsed tables and CPU copies outlive the GL objects, so a release followed by a
 * restore rebuilds a shader with its constants intact. Created shaders sit in one shared list, and
 * their position there is the handle callers use.
 */
#include "Files/Graphics_API/OpenGL/GL_Shader.h"

#include "Files/Code/Console.h"
#include "Files/Graphics/VertexFormat.h"
#include "Files/Runner/DataFileImage.h"
#include "Files/Graphics_API/OpenGL/GL_Device.h"
#include "Files/Graphics_API/OpenGL/GL_Functions.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace {
// Owns its shaders. Entries are not removed singly, so an index stays valid until
// GR_D3D_DeleteShaders empties the list.
std::vector<NativeShader*> s_shaders;

// Bounds-checked reads from a blob. A failed read clears ok and nothing sets it again, so a caller
// can make many reads and test once at the end.
struct BlobReader {
    const std::uint8_t* base;
    std::uint64_t length;
    bool ok = true;
    std::uint32_t U32(std::uint64_t at) {
        // The position is 64-bit, so a 32-bit offset near its maximum cannot wrap round and pass
        // the test.
        if (at + 4 > length) {
            ok = false;
            return 0;
        }
        std::uint32_t v;
        std::memcpy(&v, base + at, 4);
        return v;
    }
    // Offset 0 stands for no string and is no error. Any other string must have its NUL inside the
    // blob, or the std::string constructor would read past the end.
    std::string Text(std::uint32_t at) {
        if (at == 0) return std::string();
        if (at >= length) {
            ok = false;
            return std::string();
        }
        const void* end = std::memchr(base + at, 0, std::size_t(length - at));
        if (!end) {
            ok = false;
            return std::string();
        }
        return std::string(reinterpret_cast<const char*>(base + at));
    }
    // An empty table passes whatever its offset. The product is taken in 64 bits: 3 entries of 32
    // bytes at offset 100 need a length of at least 196.
    bool Table(std::uint32_t offset, std::int32_t count, std::uint32_t entry) {
        if (count < 0 || count > 4096) return ok = false;
        if (count == 0) return true;
        if (offset == 0 || std::uint64_t(offset) + std::uint64_t(count) * entry > length) return ok = false;
        return true;
    }
};

// Gives the name's place in the list counted from 1, ignoring case: "normal" gives 3. An unknown
// name gives 4, the same as TEXCOORD.
int Usage_FromSemantic(const std::string& name) {
    static const char* const names[] = {"POSITION", "COLOR",   "NORMAL",   "TEXCOORD",   "BLENDWEIGHT", "BLENDINDICES",
                                        "PSIZE",    "TANGENT", "BINORMAL", "TESSFACTOR", "POSITIONT",   "FOG"};
    for (int i = 0; i < 12; ++i)
        if (strcasecmp(name.c_str(), names[i]) == 0) return i + 1;
    return 4;
}
} // namespace

bool ShaderBlob_Parse(const std::uint8_t* blob, std::uint64_t length, ShaderStageInfo* out) {
    if (!blob || !out) return false;
    // The last header word read starts at byte 48, so the header needs 52 bytes.
    BlobReader r{blob, length ? length : 52};
    *out = ShaderStageInfo{};
    out->firstWord = r.U32(0);
    const std::int32_t nBuffers = std::int32_t(r.U32(4)), nUniforms = std::int32_t(r.U32(8)),
                       nSamplers = std::int32_t(r.U32(12)), nInputs = std::int32_t(r.U32(20)),
                       codeSize = std::int32_t(r.U32(24));
    const std::uint32_t tBuffers = r.U32(28), tUniforms = r.U32(32), tSamplers = r.U32(36), tInputs = r.U32(44),
                        tCode = r.U32(48);
    // The counts and offsets must be real before use: a read out of range has returned 0, which
    // would pass for an empty table.
    if (!r.ok) return false;
    if (!r.Table(tBuffers, nBuffers, 20) || !r.Table(tUniforms, nUniforms, 32) || !r.Table(tSamplers, nSamplers, 12) ||
        !r.Table(tInputs, nInputs, 20))
        return false;
    for (std::int32_t i = 0; i < nBuffers; ++i) {
        const std::uint64_t e = tBuffers + std::uint64_t(i) * 20;
        out->buffers.push_back({r.Text(r.U32(e)), r.U32(e + 4), r.U32(e + 16)});
    }
    // Buffer numbers, offsets and sizes are taken as they come; CreateDeviceObjects drops the
    // uniforms that do not fit their buffer.
    for (std::int32_t i = 0; i < nUniforms; ++i) {
        const std::uint64_t e = tUniforms + std::uint64_t(i) * 32;
        ShaderStageInfo::Uniform u;
        u.name = r.Text(r.U32(e));
        u.buffer = std::int32_t(r.U32(e + 4));
        u.offset = std::int32_t(r.U32(e + 8));
        u.size = std::int32_t(r.U32(e + 12));
        u.type = std::int32_t(r.U32(e + 16));
        u.columns = std::int32_t(r.U32(e + 20));
        u.rows = std::int32_t(r.U32(e + 24));
        u.elements = std::int32_t(r.U32(e + 28));
        out->uniforms.push_back(u);
    }
    for (std::int32_t i = 0; i < nSamplers; ++i) {
        const std::uint64_t e = tSamplers + std::uint64_t(i) * 12;
        out->samplers.push_back({r.Text(r.U32(e)), r.U32(e + 4)});
    }
    for (std::int32_t i = 0; i < nInputs; ++i) {
        const std::uint64_t e = tInputs + std::uint64_t(i) * 20;
        out->inputs.push_back({r.Text(r.U32(e)), r.U32(e + 4)});
    }
    // A stage without code passes and leaves the text empty; code with a length but no offset does
    // not.
    if (codeSize < 0 || (codeSize > 0 && (tCode == 0 || std::uint64_t(tCode) + std::uint64_t(codeSize) > r.length)))
        return false;
    if (codeSize > 0) {
        // The code is GLSL text; a trailing NUL is not part of it.
        std::size_t n = std::size_t(codeSize);
        while (n > 0 && blob[tCode + n - 1] == 0) --n;
        out->code.assign(reinterpret_cast<const char*>(blob + tCode), n);
    }
    // Bad string offsets in the tables come to light only here, so on false the output may be
    // partly filled.
    return r.ok;
}

// Needs vs, ps and buffers filled in and no GL objects alive, since it overwrites their names. It
// also returns -1 when there is no device.
int NativeShader::CreateDeviceObjects() {
    if (!GR_DeviceExists()) return -1;
    inputs.clear();
    for (const auto& in : vs.inputs) inputs.push_back({Usage_FromSemantic(in.semantic), int(in.index)});
    const std::string vsText = GLDraw_WrapVertexSource(vs.code.c_str());
    int failed = 0;
    program = GLDraw_BuildProgram(vsText.c_str(), ps.code.c_str(), inputs.data(), int(inputs.size()), &failed);
    if (!program) return failed == 0 ? -1 : -2;
    // A newly linked program has its uniforms at zero, and lastFlip is set to match.
    flipLocation = g_GL.GetUniformLocation(program, "qf_FlipY");
    lastFlip = 0.0f;
    // Constant buffers: the vertex stage's first; each block is bound to its slot's point.
    for (ShaderConstantBuffer& b : buffers) {
        g_GL.GenBuffers(1, &b.buffer);
        g_GL.BindBuffer(GL_UNIFORM_BUFFER, b.buffer);
        // Storage only: the dirty flag makes the next BindConstants fill it from the CPU copy,
        // which after a restore still holds the earlier values.
        g_GL.BufferData(GL_UNIFORM_BUFFER, b.size, nullptr, GL_DYNAMIC_DRAW);
        b.dirty = true;
    }
    const std::size_t vsCount = vs.buffers.size();
    for (std::size_t i = 0; i < buffers.size(); ++i) {
        // The list holds the vertex stage's buffers and then the pixel stage's: with 2 vertex
        // buffers, entry 3 is ps.buffers[1].
        const std::string& name = i < vsCount ? vs.buffers[i].name : ps.buffers[i - vsCount].name;
        const unsigned index = g_GL.GetUniformBlockIndex(program, name.c_str());
        // A block the linker dropped has no index and is skipped. Pixel slots lie 16 points above
        // vertex slots, so slot 0 of each stage stays apart; BindConstants uses the same sum.
        if (index != GL_INVALID_INDEX)
            g_GL.UniformBlockBinding(program, index, unsigned(buffers[i].slot + (buffers[i].stage ? 16 : 0)));
    }
    samplers.clear();
    // Uniform1i writes to the program in use, so this one must be current before the sampler units
    // are set.
    g_GL.UseProgram(program);
    for (int stage = 0; stage < 2; ++stage)
        for (const auto& s : (stage ? ps : vs).samplers) {
            samplers.push_back({s.name, std::int32_t(s.slot), stage});
            const int location = g_GL.GetUniformLocation(program, s.name.c_str());
            if (location >= 0) g_GL.Uniform1i(location, std::int32_t(s.slot));
        }
    uniforms.clear();
    for (int stage = 0; stage < 2; ++stage)
        for (const auto& u : (stage ? ps : vs).uniforms) {
            // Blobs number buffers within their stage: with 2 vertex buffers, a pixel uniform in
            // buffer 0 belongs to entry 2.
            const int index = u.buffer + (stage ? int(vsCount) : 0);
            if (u.buffer < 0 || index < 0 || index >= int(buffers.size())) continue;
            // This check keeps the setters' writes inside the CPU copy. A dropped uniform takes no
            // handle; the same tables give the same order on each rebuild, so handles survive a
            // restore.
            if (u.offset < 0 || u.size < 0 || std::int64_t(u.offset) + u.size > buffers[index].size) continue;
            uniforms.push_back({u.name, index, u.offset, u.size, u.type, u.columns, u.rows, u.elements});
        }
    QF_GL_CHECK("GR_D3D_Device->CreateBuffer");
    return 0;
}

// Keeps the CPU copies and parsed stages for a later CreateDeviceObjects. Without loaded entry
// points nothing is deleted, but the names are still zeroed. Uniform handles are refused until the
// rebuild, as the list is emptied.
void NativeShader::ReleaseDeviceObjects() {
    if (g_GL.DeleteProgram) {
        if (program) g_GL.DeleteProgram(program);
        for (ShaderConstantBuffer& b : buffers)
            if (b.buffer) g_GL.DeleteBuffers(1, &b.buffer);
    }
    program = 0;
    for (ShaderConstantBuffer& b : buffers) {
        b.buffer = 0;
        b.dirty = true;
    }
    samplers.clear();
    uniforms.clear();
    GR_D3D_ReleaseInputLayouts(&layouts, &lastHit);
}

GLInputLayout* NativeShader::GetInputLayout(std::uint32_t format) {
    return GR_D3D_GetInputLayout(format, &lastHit, &layouts, inputs.data(), int(inputs.size()));
}

// Uploads only what changed, but attaches every buffer on each call, because the binding points
// belong to the context and another shader may have taken them.
void NativeShader::BindConstants() {
    for (ShaderConstantBuffer& b : buffers) {
        if (!b.buffer) continue;
        if (b.dirty) {
            g_GL.BindBuffer(GL_UNIFORM_BUFFER, b.buffer);
            g_GL.BufferSubData(GL_UNIFORM_BUFFER, 0, b.size, b.cpu.data());
            b.dirty = false;
        }
        g_GL.BindBufferBase(GL_UNIFORM_BUFFER, unsigned(b.slot + (b.stage ? 16 : 0)), b.buffer);
    }
}

// Points into the CPU copy and does not mark the buffer dirty; SetUniformData does that after its
// own write.
std::uint8_t* NativeShader::UniformData(int handle) {
    if (handle < 0 || handle >= int(uniforms.size())) return nullptr;
    const ShaderUniformEntry& u = uniforms[handle];
    return buffers[u.buffer].cpu.data() + u.offset;
}

bool NativeShader::SetUniformData(int handle, const void* data, int byteCount) {
    if (handle < 0 || handle >= int(uniforms.size()) || byteCount < 0) return false;
    const ShaderUniformEntry& u = uniforms[handle];
    std::uint8_t* dst = UniformData(handle);
    const auto* src = static_cast<const std::uint8_t*>(data);
    // Input is tightly packed: 24 bytes for a three-column array are 2 elements of 12, written at
    // 0 and 16.
    if (u.columns != 4 && u.elements != 0 && u.rows == 1) {
        // Vector arrays: each element starts a 16-byte register.
        const int e = u.columns * 4;
        if (e <= 0) return false;
        const int n = byteCount / e;
        if (n < 1) {
            ShaderObject_Log("Trying to set too little data for shader uniform %s...\n", u.name.c_str());
            return false;
        }
        // The last element needs no padding after it: 2 elements of 12 bytes need 28 bytes, not
        // 32.
        if (n * 16 - 16 + e > u.size) {
            ShaderObject_Log("Trying to set too much data for shader uniform %s...\n", u.name.c_str());
            return false;
        }
        for (int k = 0; k < n; ++k) std::memcpy(dst + 16 * k, src + e * k, std::size_t(e));
        // Bytes short of a whole element go into the next one if the array has it: 20 bytes for
        // two columns fill 2 elements and put 4 bytes at offset 32.
        const int rest = byteCount - n * e;
        if (rest > 0 && n < std::max(1, u.elements) && n * 16 + rest <= u.size)
            std::memcpy(dst + 16 * n, src + n * e, std::size_t(rest));
    } else if (kind == 1 && u.columns == u.rows && u.type == 5 && u.columns >= 2 && u.columns <= 4) {
        // Transposes each matrix and pads its rows to 16 bytes: for two columns, 1 2 3 4 becomes 1
        // 3 0 0 and 2 4 0 0.
        const int d = u.columns;
        const int inBytes = d * d * 4, outBytes = d * 16;
        const int count = std::min(byteCount / inBytes, u.size / (d == 4 ? 64 : outBytes));
        for (int m = 0; m < count; ++m) {
            float in[16], outRows[16] = {};
            std::memcpy(in, src + m * inBytes, std::size_t(inBytes));
            for (int r = 0; r < d; ++r)
                for (int c = 0; c < d; ++c) outRows[r * 4 + c] = in[c * d + r];
            if (d == 4)
                std::memcpy(dst + m * 64, outRows, 64);
            else
                std::memcpy(dst + m * outBytes, outRows, std::size_t(outBytes));
        }
    } else {
        // Excess input is cut off here, where the vector arrays above refuse it.
        std::memcpy(dst, src, std::size_t(std::min(byteCount, u.size)));
    }
    // The upload waits for BindConstants, so several writes between draws cost one.
    buffers[u.buffer].dirty = true;
    return true;
}

int GR_D3D_CreateShader(const std::uint8_t* vertexBlob, const std::uint8_t* pixelBlob, int kind) {
    auto* s = new NativeShader;
    s->kind = kind;
    const std::uint64_t vLength = ShaderObject_BlobRoom(vertexBlob), pLength = ShaderObject_BlobRoom(pixelBlob);
    if (!ShaderBlob_Parse(vertexBlob, vLength, &s->vs)) {
        delete s;
        return -1;
    }
    if (!ShaderBlob_Parse(pixelBlob, pLength, &s->ps)) {
        delete s;
        return -2;
    }
    // Vertex buffers go first, an order CreateDeviceObjects relies on, and all must be listed
    // before it runs.
    for (int stage = 0; stage < 2; ++stage)
        for (const auto& b : (stage ? s->ps : s->vs).buffers) {
            ShaderConstantBuffer cb;
            cb.slot = std::int32_t(b.slot);
            // Capped while still unsigned, as a size with its top bit set would turn negative.
            cb.size = std::int32_t(std::min<std::uint32_t>(b.size, 65536));
            cb.stage = stage;
            cb.cpu.assign(std::size_t(cb.size), 0);
            s->buffers.push_back(std::move(cb));
        }
    const int result = s->CreateDeviceObjects();
    if (result < 0) {
        s->ReleaseDeviceObjects();
        delete s;
        return result;
    }
    s_shaders.push_back(s);
    return int(s_shaders.size()) - 1;
}

NativeShader* GR_D3D_GetNativeShader(int index) {
    return (index >= 0 && index < int(s_shaders.size())) ? s_shaders[index] : nullptr;
}

int GR_D3D_NativeShaderCount() {
    return int(s_shaders.size());
}

void GR_D3D_ReleaseShaders() {
    for (NativeShader* s : s_shaders) s->ReleaseDeviceObjects();
}

// Shaders that still have a program are left alone. One that fails to build keeps its place
// without a program and is tried again on the next call.
void GR_D3D_RestoreShaders() {
    for (NativeShader* s : s_shaders) {
        if (s->program) continue;
        if (s->CreateDeviceObjects() < 0) s->ReleaseDeviceObjects();
    }
}

void GR_D3D_DeleteShaders() {
    for (NativeShader* s : s_shaders) {
        s->ReleaseDeviceObjects();
        delete s;
    }
    s_shaders.clear();
}

// The format takes exactly one %s, filled by the name.
void ShaderObject_Log(const char* format, const char* name) {
    g_DebugConsole->Output(format, name);
}

std::uint64_t ShaderObject_BlobRoom(const std::uint8_t* blob) {
    if (!blob) return 0;
    if (g_DataFile.base && blob >= g_DataFile.base && blob < g_DataFile.end())
        return std::uint64_t(g_DataFile.end() - blob);
    return 0;
}
