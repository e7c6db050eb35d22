// The frame recorder: the hooks that g_GL's entries become (each call recorded, tracked and passed
// on or held), and the frames' beginning and end, where a frame equal to the last one made is
// skipped and a changed one made whole or where it changed.
//
// Sections:
//   The entry points             Handle and the hooks put into g_GL
//   Frames                       BeginFrame, EndFrame
//
// Its other files: GL_RecorderState.cpp (the call list, the state table that mirrors the GL, what
// a frame depends on, recording), GL_RecorderDamage.cpp (drawing only where the frame changed,
// making a frame), GL_RecorderShared.h (the recorder's state and what its files share).
#include "Files/Graphics_API/OpenGL/GL_Recorder.h"
#include "Files/Graphics_API/OpenGL/GL_RecorderShared.h"

#include "Files/Graphics_API/OpenGL/GL_Functions.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <cstring>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

using namespace glrec;

GLRecorderStats g_GLRecorderStats;

namespace {

// ---- The entry points

constexpr bool IsQuery(int id) {
    return id == kFnGetError || id == kFnGetString || id == kFnGetUniformLocation || id == kFnGetUniformBlockIndex ||
           id == kFnGetProgramiv || id == kFnGetProgramInfoLog || id == kFnGetShaderiv || id == kFnGetShaderInfoLog ||
           id == kFnCheckFramebufferStatus;
}

constexpr bool IsContent(int id) {
    return id == kFnDrawArrays || id == kFnDrawElementsBaseVertex || id == kFnClearBufferfv || id == kFnClearBufferiv ||
           id == kFnClearBufferfi || id == kFnBlitFramebuffer || id == kFnBufferData || id == kFnBufferSubData ||
           id == kFnMapBufferRange || id == kFnUnmapBuffer || id == kFnFlush;
}

constexpr bool IsState(int id) {
    switch (id) {
        case kFnActiveTexture:
        case kFnBindBuffer:
        case kFnBindBufferBase:
        case kFnBindFramebuffer:
        case kFnBindRenderbuffer:
        case kFnBindSampler:
        case kFnBindTexture:
        case kFnBindVertexArray:
        case kFnBlendColor:
        case kFnBlendEquationSeparate:
        case kFnBlendFuncSeparate:
        case kFnColorMask:
        case kFnCullFace:
        case kFnDepthFunc:
        case kFnDepthMask:
        case kFnDisable:
        case kFnDisableVertexAttribArray:
        case kFnDrawBuffers:
        case kFnEnable:
        case kFnEnableVertexAttribArray:
        case kFnFrontFace:
        case kFnPixelStorei:
        case kFnPolygonMode:
        case kFnReadBuffer:
        case kFnSamplerParameterf:
        case kFnSamplerParameteri:
        case kFnScissor:
        case kFnStencilFunc:
        case kFnStencilMask:
        case kFnStencilOp:
        case kFnTexParameteri:
        case kFnUniform1f:
        case kFnUniform1i:
        case kFnUniformBlockBinding:
        case kFnUseProgram:
        case kFnVertexAttribIPointer:
        case kFnVertexAttribPointer:
        case kFnViewport:
            return true;
        default:
            return false;
    }
}

// Calls made at once that change nothing the frames draw with.
constexpr bool IsRead(int id) {
    return id == kFnGetIntegerv || id == kFnReadPixels || id == kFnFinish || id == kFnGenBuffers ||
           id == kFnGenFramebuffers || id == kFnGenRenderbuffers || id == kFnGenSamplers || id == kFnGenTextures ||
           id == kFnGenVertexArrays || id == kFnCreateProgram || id == kFnCreateShader;
}

template <typename... A> std::uint64_t HashArgs(int id, A... a) {
    std::uint64_t h = Mix(0x77u, std::uint64_t(id));
    ((h = Mix(h, Word(a))), ...);
    return h;
}

void Switch(GLenum cap, bool on) {
    if (cap == GL_SCISSOR_TEST) s_scissor = on;
    if (cap == GL_BLEND) s_blend = on;
    if (cap == GL_DEPTH_TEST) s_depthTest = on;
    if (cap == GL_STENCIL_TEST) s_stencilTest = on;
    SetState(Key(kFnEnable, cap), on);
}

// The state a call sets, in both modes: the table stays the GL's own.
template <int Id, typename... A> void TrackState(A... a) {
    const std::uint64_t value = HashArgs(Id, a...);
    const std::uint64_t args[] = {Word(a)..., 0};
    if constexpr (Id == kFnActiveTexture) {
        s_unit = GLuint(args[0]) - GL_TEXTURE0;
        SetSide(Key(Id), value);
    } else if constexpr (Id == kFnBindBuffer) {
        if (args[0] == GL_ARRAY_BUFFER) s_arrayBuffer = GLuint(args[1]);
        if (args[0] == GL_UNIFORM_BUFFER) s_uniformBuffer = GLuint(args[1]);
        SetSide(Key(Id, args[0]), value);
    } else if constexpr (Id == kFnBindBufferBase) {
        if (args[0] == GL_UNIFORM_BUFFER) s_uniformBuffer = GLuint(args[2]);
        SetState(Key(Id, args[0], args[1]), value);
        SetSide(Key(kFnBindBuffer, args[0]), HashArgs(kFnBindBuffer, GLenum(args[0]), GLuint(args[2])));
    } else if constexpr (Id == kFnBindFramebuffer) {
        const GLenum target = GLenum(args[0]);
        if (target == GL_FRAMEBUFFER || target == GL_DRAW_FRAMEBUFFER) {
            s_drawFbo = GLuint(args[1]);
            SetState(Key(Id, GL_DRAW_FRAMEBUFFER), s_drawFbo);
        }
        if (target == GL_FRAMEBUFFER || target == GL_READ_FRAMEBUFFER) {
            s_readFbo = GLuint(args[1]);
            SetSide(Key(Id, GL_READ_FRAMEBUFFER), s_readFbo);
        }
    } else if constexpr (Id == kFnBindRenderbuffer) {
        s_renderbuffer = GLuint(args[1]);
        SetSide(Key(Id, args[0]), value);
    } else if constexpr (Id == kFnBindSampler) {
        SetState(Key(Id, args[0]), value);
    } else if constexpr (Id == kFnBindTexture) {
        if (s_unit < kUnits && args[0] == GL_TEXTURE_2D) s_unitTex[s_unit] = GLuint(args[1]);
        if (s_unit < kSampledUnits) s_unitsToNote |= 1u << s_unit;
        if (s_unit < kSampledUnits)
            SetState(Key(Id, s_unit, args[0]), value);
        else
            SetSide(Key(Id, s_unit, args[0]), value);
    } else if constexpr (Id == kFnBindVertexArray) {
        s_vao = GLuint(args[0]);
        SetState(Key(Id), value);
    } else if constexpr (Id == kFnColorMask) {
        s_fullColourMask = args[0] && args[1] && args[2] && args[3];
        SetState(Key(Id), value);
    } else if constexpr (Id == kFnDepthMask) {
        s_depthMask = args[0] != 0;
        SetState(Key(Id), value);
    } else if constexpr (Id == kFnStencilMask) {
        s_stencilMask = GLuint(args[0]);
        SetState(Key(Id), value);
    } else if constexpr (Id == kFnEnable) {
        Switch(GLenum(args[0]), true);
    } else if constexpr (Id == kFnDisable) {
        Switch(GLenum(args[0]), false);
    } else if constexpr (Id == kFnEnableVertexAttribArray || Id == kFnDisableVertexAttribArray) {
        SetOf(kObjectVertexArray, s_vao, &s_stateSum, Key(kFnEnableVertexAttribArray, s_vao, args[0]),
              Id == kFnEnableVertexAttribArray);
    } else if constexpr (Id == kFnPixelStorei) {
        SetSide(Key(Id, args[0]), value);
    } else if constexpr (Id == kFnPolygonMode) {
        SetState(Key(Id, args[0]), value);
    } else if constexpr (Id == kFnDrawBuffers) {
        const auto* buffers = FromWord<const GLenum*>(args[1]);
        const std::size_t n = GLsizei(args[0]) > 0 ? std::size_t(GLsizei(args[0])) : 0;
        SetOf(kObjectFramebuffer, s_drawFbo, &s_stateSum, Key(Id, s_drawFbo),
              buffers ? HashBytes(Id, buffers, n * sizeof(GLenum)) : 0);
    } else if constexpr (Id == kFnReadBuffer) {
        SetOf(kObjectFramebuffer, s_readFbo, &s_sideSum, Key(Id, s_readFbo), value);
    } else if constexpr (Id == kFnSamplerParameterf || Id == kFnSamplerParameteri) {
        SetState(Key(kFnSamplerParameteri, args[0], args[1]), value);
    } else if constexpr (Id == kFnTexParameteri) {
        const GLuint texture = s_unit < kUnits ? s_unitTex[s_unit] : 0;
        SetOf(kObjectTexture, texture, &s_stateSum, Key(Id, texture, args[1]), value);
    } else if constexpr (Id == kFnUniform1f || Id == kFnUniform1i) {
        SetUniform(s_program, Key(kFnUniform1i, s_program, args[0]), value);
    } else if constexpr (Id == kFnUniformBlockBinding) {
        SetUniform(GLuint(args[0]), Key(Id, args[0], args[1]), value);
    } else if constexpr (Id == kFnUseProgram) {
        s_program = GLuint(args[0]);
        SetState(Key(Id), value);
    } else if constexpr (Id == kFnVertexAttribPointer || Id == kFnVertexAttribIPointer) {
        const GLsizei stride = GLsizei(args[Id == kFnVertexAttribPointer ? 4 : 3]);
        s_vaos[s_vao] = VaoInfo{s_arrayBuffer, stride};
        ++s_vaoFound.changes;
        SetOf(kObjectVertexArray, s_vao, &s_stateSum, Key(kFnVertexAttribPointer, s_vao, args[0]),
              Mix(value, s_arrayBuffer));
    } else if constexpr (Id == kFnStencilFunc) {
        s_stencilAlways = GLenum(args[0]) == GL_ALWAYS;
        SetState(Key(Id), value);
    } else if constexpr (Id == kFnStencilOp) {
        auto settles = [](std::uint64_t op) { return op == GL_KEEP || op == GL_ZERO || op == GL_REPLACE; };
        s_stencilOpsSettle = settles(args[0]) && settles(args[1]) && settles(args[2]);
        SetState(Key(Id), value);
    } else if constexpr (Id == kFnDepthFunc) {
        s_depthFunc = GLenum(args[0]);
        SetState(Key(Id), value);
    } else if constexpr (Id == kFnScissor) {
        s_scissorBox =
            Area{std::int64_t(GLint(args[0])), std::int64_t(GLint(args[1])),
                 std::int64_t(GLint(args[0])) + GLsizei(args[2]), std::int64_t(GLint(args[1])) + GLsizei(args[3])};
        SetState(Key(Id), value);
    } else if constexpr (Id == kFnViewport) {
        for (int k = 0; k < 4; ++k) s_viewport[k] = std::int64_t(GLint(args[k]));
        SetState(Key(Id), value);
    } else {
        // Blend, depth and stencil functions, cull face: one value each.
        SetState(Key(Id), value);
    }
}

// The program, vertex array and vertex buffer the GL holds at this point of the calls (those of
// a frame being recorded included), or kUnknownBinding. The device binds all three again at every
// draw; while a frame is recorded, a binding to what is bound already is left out of the list,
// as it would change nothing when made. A frame dropped as unchanged ends with the bindings it
// began with (its state equals), so the GL holds these after it too. A deletion can unbind
// behind the calls' back (and the name come back for a new object): it makes them unknown.
// The same holds for the texture unit selected and for the switches (Enable, Disable), which the
// device's state groups send again after each target change and saved state put back.
constexpr GLuint kUnknownBinding = ~0u;

GLuint s_boundProgram = kUnknownBinding, s_boundVertexArray = kUnknownBinding, s_boundArrayBuffer = kUnknownBinding;

GLuint s_boundUnit = kUnknownBinding;

struct SwitchBinding {
    GLenum cap;
    GLuint on;
};

SwitchBinding s_boundSwitches[8] = {};

void ForgetBindings() {
    s_boundProgram = s_boundVertexArray = s_boundArrayBuffer = s_boundUnit = kUnknownBinding;
    for (SwitchBinding& b : s_boundSwitches) b = SwitchBinding{0, kUnknownBinding};
}

// The switch's entry, taken for it when new; null when the few entries are all taken.
GLuint* SwitchBound(GLenum cap) {
    for (SwitchBinding& b : s_boundSwitches) {
        if (b.cap == cap) return &b.on;
        if (b.cap == 0) {
            b = SwitchBinding{cap, kUnknownBinding};
            return &b.on;
        }
    }
    return nullptr;
}

// True when the call binds what is bound already; otherwise the binding is noted.
template <int Id, typename... A> bool BindsWhatIsBound(A... a) {
    const std::uint64_t args[] = {Word(a)..., 0};
    GLuint* bound = nullptr;
    GLuint name = 0;
    if constexpr (Id == kFnUseProgram) {
        bound = &s_boundProgram, name = GLuint(args[0]);
    } else if constexpr (Id == kFnBindVertexArray) {
        bound = &s_boundVertexArray, name = GLuint(args[0]);
    } else if constexpr (Id == kFnBindBuffer) {
        if (GLenum(args[0]) != GL_ARRAY_BUFFER) return false;
        bound = &s_boundArrayBuffer, name = GLuint(args[1]);
    } else if constexpr (Id == kFnActiveTexture) {
        bound = &s_boundUnit, name = GLuint(args[0]);
    } else if constexpr (Id == kFnEnable || Id == kFnDisable) {
        bound = SwitchBound(GLenum(args[0])), name = Id == kFnEnable;
        if (!bound) return false;
    } else {
        return false;
    }
    if (*bound == name) return s_recording;
    *bound = name;
    return false;
}

void DeleteNames(int id, GLsizei n, const GLuint* names) {
    if (!names) return;
    for (GLsizei i = 0; i < n; ++i) {
        if (id == kFnDeleteFramebuffers) {
            s_fbos.erase(names[i]);
            ++s_fboFound.changes;
            ForgetObject(kObjectFramebuffer, names[i]);
        }
        if (id == kFnDeleteVertexArrays) {
            s_vaos.erase(names[i]);
            ++s_vaoFound.changes;
            ForgetObject(kObjectVertexArray, names[i]);
        }
        if (id == kFnDeleteTextures) {
            for (GLuint& t : s_unitTex)
                if (t == names[i]) t = 0;
            ForgetObject(kObjectTexture, names[i]);
        }
    }
}

void Attach(GLenum target, GLenum attachment, GLuint object) {
    FboInfo& f = s_fbos[target == GL_READ_FRAMEBUFFER ? s_readFbo : s_drawFbo];
    ++s_fboFound.changes;
    if (attachment >= GL_COLOR_ATTACHMENT0 && attachment < GL_COLOR_ATTACHMENT0 + 4)
        f.colour[attachment - GL_COLOR_ATTACHMENT0] = object;
    if (attachment == GL_DEPTH_ATTACHMENT || attachment == GL_DEPTH_STENCIL_ATTACHMENT) f.depth = object;
    if (attachment == GL_STENCIL_ATTACHMENT || attachment == GL_DEPTH_STENCIL_ATTACHMENT) f.stencil = object;
}

void* MapRange(GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access) {
    if (!s_recording || target != GL_ARRAY_BUFFER || s_map.pending || length < 0) {
        GoLive();
        s_dirty = true;
        return s_real.MapBufferRange(target, offset, length, access);
    }
    VerticesWritten(s_arrayBuffer, offset, offset + length);
    s_map = PendingMap{true, target, offset, length, access};
    s_mapAt = s_blob.size;
    s_mapBuffer = s_arrayBuffer;
    return GrowBlob(std::size_t(length));
}

// Each map of the frame, in the order the frame made them: where its bytes lie in the blob, and
// their hash. An idle frame maps the same vertex bytes as the last one, and comparing them with
// the last frame's (in the twin blob) costs a fraction of hashing them again; equal bytes give the
// hash they gave before, so the frame's hash is the same. The bytes compared are bounded: a
// program that maps more a frame has the rest hashed every time, and its twin is let go.
std::uint64_t MapHash(std::size_t at, std::size_t length) {
    const std::uint8_t* data = s_blob.bytes.get() + at;
    const std::size_t k = s_mapsSeen.size();
    std::uint64_t hash;
    if (k < s_lastMapsSeen.size() && s_lastMapsSeen[k].length == length &&
        (length == 0 || std::memcmp(s_lastBlob.bytes.get() + s_lastMapsSeen[k].at, data, length) == 0))
        hash = s_lastMapsSeen[k].hash;
    else
        hash = HashBytes(0xDA7Au, data, length);
    if (at + length <= kComparedMapBytes) {
        if (s_mapsSeen.capacity() == k) s_mapsSeen.reserve(std::max<std::size_t>(256, 2 * k));
        s_mapsSeen.push_back(MapSeen{at, length, hash});
    }
    return hash;
}

// At a frame's start: the last frame's bytes and maps become what this frame's are compared with.
void SwapBlobs() {
    s_blob.size = 0;
    if (s_blob.capacity > kComparedMapBytes) { // one blob, nothing compared
        s_mapsSeen.clear();
        return;
    }
    std::swap(s_blob, s_lastBlob);
    s_mapsSeen.swap(s_lastMapsSeen);
    s_mapsSeen.clear();
}

GLboolean Unmap(GLenum target) {
    if (s_map.pending) {
        s_map.pending = false;
        const std::uint8_t* data = s_blob.bytes.get() + s_mapAt;
        if (s_recording) {
            std::uint64_t words[] = {Word(s_map.target), Word(s_map.offset), Word(s_map.length), Word(s_map.access),
                                     s_mapAt};
            Append(std::uint64_t(kFnMapFromBlob) | (std::uint64_t(5) << 16), words, 5);
            // Whether the map waits for the draws before it changes nothing drawn (the device
            // maps without waiting when it knows they are done).
            words[3] &= ~std::uint64_t(GL_MAP_UNSYNCHRONIZED_BIT);
            HashContent(kFnMapBufferRange, words, 4);
            const std::uint64_t hash = MapHash(s_mapAt, std::size_t(s_map.length));
            s_hash = Mix(s_hash, hash);
            NoteUpload(s_mapBuffer, s_map.offset, s_map.offset + s_map.length, true, s_mapAt, hash);
            ++g_GLRecorderStats.recordedCalls;
            return GL_TRUE;
        }
        // The frame went straight to the GL between the map and this: the data goes now.
        void* out = s_real.MapBufferRange(s_map.target, s_map.offset, s_map.length, s_map.access);
        if (out) std::memcpy(out, data, std::size_t(s_map.length));
        s_blob.size = 0;
    }
    s_dirty = s_dirty || !s_recording;
    return s_real.UnmapBuffer(target);
}

// Content calls: what the frame depends on, then the call itself.
template <int Id, typename... A> void TrackContent(A... a) {
    const std::uint64_t args[] = {Word(a)..., 0};
    if constexpr (Id == kFnDrawArrays || Id == kFnDrawElementsBaseVertex || Id == kFnClearBufferfv ||
                  Id == kFnClearBufferiv || Id == kFnClearBufferfi || Id == kFnBlitFramebuffer)
        NoteOp<Id>(args);
    if constexpr (Id == kFnDrawArrays) {
        DrawIntoTarget();
        ReadBoundTextures();
        VerticesRead(GLint(args[1]), GLsizei(args[2]));
    } else if constexpr (Id == kFnDrawElementsBaseVertex) {
        // The device's one element buffer is the quad pattern: six indices over four vertices
        // from the base vertex on.
        DrawIntoTarget();
        ReadBoundTextures();
        VerticesRead(GLint(args[4]), GLsizei(args[1]) / 6 * 4);
    } else if constexpr (IsClear(Id)) {
        ClearBuffer(GLenum(args[0]), GLint(args[1]));
    } else if constexpr (Id == kFnBlitFramebuffer) {
        DrawIntoTarget();
        if (s_recording) {
            const auto it = s_fbos.find(s_readFbo);
            if (it == s_fbos.end()) return NotSelfContained("copies from an unknown framebuffer");
            for (GLuint c : it->second.colour)
                if (c && !WasRead(c)) s_read.push_back(c);
        }
    }
}

template <int Id, typename R, typename... A> R Handle(A... a) {
    const auto real = Slot<Id>::Get();
    if constexpr (IsQuery(Id)) {
        // Errors of recorded calls show at the first check after they are made.
        if constexpr (Id == kFnGetError)
            if (s_recording) return GL_NO_ERROR;
        return real(a...);
    } else if constexpr (Id == kFnMapBufferRange) {
        return MapRange(a...);
    } else if constexpr (Id == kFnUnmapBuffer) {
        return Unmap(a...);
    } else if constexpr (IsState(Id) || IsContent(Id)) {
        if constexpr (Id == kFnUseProgram || Id == kFnBindVertexArray || Id == kFnBindBuffer ||
                      Id == kFnActiveTexture || Id == kFnEnable || Id == kFnDisable)
            if (BindsWhatIsBound<Id>(a...)) return;
        if constexpr (IsState(Id)) TrackState<Id>(a...);
        if constexpr (IsContent(Id)) TrackContent<Id>(a...);
        if constexpr (Id == kFnBufferData || Id == kFnBufferSubData) {
            const std::uint64_t w[] = {Word(a)...};
            const bool sub = Id == kFnBufferSubData;
            const auto offset = sub ? GLintptr(w[1]) : 0;
            const auto size = GLsizeiptr(w[sub ? 2 : 1]);
            const void* data = FromWord<const void*>(w[sub ? 3 : 2]);
            BufferWritten(GLenum(w[0]), offset, size, data, !sub || offset == 0);
            if (s_recording) {
                // Constants are state (in the table); vertex data is what draws read. Storage made
                // anew holds nothing a draw may read before it is written, and the device makes it
                // only while the driver may still read the old: it changes nothing drawn.
                const bool vertices = GLenum(w[0]) != GL_UNIFORM_BUFFER && (sub || data);
                const Recorded r = sub ? RecordData(Id, vertices, {w[0], w[1], w[2]}, data, std::size_t(size))
                                       : RecordData(Id, vertices, {w[0], w[1], w[3], data ? 1u : 0u}, data,
                                                    data ? std::size_t(size) : 0);
                if (GLenum(w[0]) == GL_ARRAY_BUFFER) {
                    if (data)
                        NoteUpload(s_arrayBuffer, offset, offset + size, false, r.at, r.hash);
                    else
                        NoteOrphaned(s_arrayBuffer);
                }
                return;
            }
        } else if constexpr (Id == kFnClearBufferfv || Id == kFnClearBufferiv) {
            const std::uint64_t w[] = {Word(a)...};
            const std::size_t count = GLenum(w[0]) == GL_COLOR ? 4 : 1;
            if (s_recording) {
                RecordData(Id, true, {w[0], w[1]}, FromWord<const void*>(w[2]), count * 4);
                return;
            }
        } else if constexpr (Id == kFnDrawBuffers) {
            const std::uint64_t w[] = {Word(a)...};
            if (s_recording) {
                RecordData(Id, false, {w[0]}, FromWord<const void*>(w[1]), std::size_t(GLsizei(w[0])) * sizeof(GLenum));
                return;
            }
        } else {
            if (s_recording) {
                // A hand-over draws nothing, and where the vertex builder asks for one depends on
                // whether the frame is made as it is recorded: an unchanged frame after a frame
                // made in parts must hash as that frame did.
                Record(Id, IsContent(Id) && Id != kFnFlush, a...);
                if constexpr (Id == kFnFlush) HandOver();
                if constexpr (!std::is_void_v<R>)
                    return R{};
                else
                    return;
            }
        }
        if constexpr (IsContent(Id)) s_dirty = true;
        return real(a...);
    } else {
        // Needs the GL's answer or makes or frees objects: at once.
        GoLive();
        if constexpr (!IsRead(Id)) s_dirty = true;
        if constexpr (Id == kFnDeleteBuffers || Id == kFnDeleteProgram || Id == kFnDeleteVertexArrays) ForgetBindings();
        if constexpr (Id == kFnFramebufferTexture2D) {
            const std::uint64_t w[] = {Word(a)...};
            Attach(GLenum(w[0]), GLenum(w[1]), GLuint(w[3]));
        } else if constexpr (Id == kFnFramebufferRenderbuffer) {
            const std::uint64_t w[] = {Word(a)...};
            Attach(GLenum(w[0]), GLenum(w[1]), GLuint(w[3]) | kRenderbufferBit);
        } else if constexpr (Id == kFnDeleteFramebuffers || Id == kFnDeleteVertexArrays || Id == kFnDeleteTextures) {
            const std::uint64_t w[] = {Word(a)...};
            DeleteNames(Id, GLsizei(w[0]), FromWord<const GLuint*>(w[1]));
        }
        return real(a...);
    }
}

template <int Id, typename F> struct Hook;

template <int Id, typename R, typename... A> struct Hook<Id, R (*)(A...)> {
    static R Call(A... a) { return Handle<Id, R, A...>(a...); }
};

void ResetTracking() {
    ForgetBindings();
    s_state.Clear();
    s_keysOf.clear();
    s_stateSum = s_sideSum = s_uniformSum = 0;
    s_programSums.clear();
    s_fbos.clear();
    s_vaos.clear();
    ++s_fboFound.changes;
    ++s_vaoFound.changes;
    s_drawFbo = s_readFbo = s_vao = s_program = s_arrayBuffer = s_uniformBuffer = s_unit = s_renderbuffer = 0;
    for (GLuint& t : s_unitTex) t = 0;
    s_scissor = s_blend = s_depthTest = s_stencilTest = false;
    s_scissorBox = kEverywhere;
    s_fullColourMask = s_depthMask = true;
    s_stencilMask = 0xFFFFFFFFu;
    s_depthFunc = GL_LESS;
    s_stencilAlways = s_stencilOpsSettle = true;
    s_list.clear();
    s_recording = s_live = false;
    s_map = PendingMap{};
    s_mapsSeen.clear();
    s_lastMapsSeen.clear();
    s_dirty = true;
    s_lastValid = false;
    for (std::int64_t& v : s_viewport) v = 0;
    s_ops.clear();
    s_boundedOps = 0;
    s_uploads.clear();
    s_madeOps.clear();
    s_madeOpsValid = false;
    s_shapeNext = false;
    s_backKept = false;
    s_windowPending.whole = true;
}

} // namespace

void GLRecorder_Install() {
    static const bool offByEnvironment = [] {
        const char* v = std::getenv("QF_FRAME_SKIP");
        return v && std::strcmp(v, "0") == 0;
    }();
    static const bool partialOffByEnvironment = [] {
        const char* v = std::getenv("QF_FRAME_PARTIAL");
        return v && std::strcmp(v, "0") == 0;
    }();
    if (offByEnvironment) s_enabled = false;
    if (partialOffByEnvironment) s_partial = false;
    ResetTracking();
    s_real = g_GL;
#define QF_GL_HOOK(name, ret, args)                                                                                    \
    s_replay[kFn##name] = &Replayer<kFn##name, decltype(GLFunctions::name)>::Run;                                      \
    if (s_real.name) g_GL.name = &Hook<kFn##name, decltype(GLFunctions::name)>::Call;
    QF_GL_FUNCTIONS(QF_GL_HOOK)
#undef QF_GL_HOOK
    s_installed = true;
}

void GLRecorder_Uninstall() {
    ResetTracking();
    s_real = GLFunctions{};
    s_installed = false;
}

// ---- Frames

void GLRecorder_BeginFrame() {
    if (!s_installed || !s_enabled || s_recording) return;
    s_recording = true;
    s_live = false;
    s_selfContained = true;
    s_hash = 0xF4A3E;
    s_beginState = WholeState();
    s_list.clear();
    SwapBlobs();
    EmptyCleared(s_clearedColour);
    EmptyCleared(s_clearedDepth);
    EmptyCleared(s_clearedStencil);
    s_read.clear();
    std::fill(std::begin(s_unitNoted), std::end(s_unitNoted), 0u);
    s_unitsToNote = ~0u;
    s_notedStateId = -1;
    EmptyVertexReads();
    s_ops.clear();
    s_boundedOps = 0;
    s_uploads.clear();
    s_matrices.clear();
    s_opsWhole = true;
    s_shapeNext = false;
    s_beginScissor = s_scissor;
    s_beginScissorBox = s_scissorBox;
    s_madeInParts = false;
    s_madeTo = 0;
    s_changed = s_changedWidely = false;
    s_changedRun = 0;
}

namespace {
// A recorded frame has been made: it is what the next one is compared with.
void EndMade() {
    ++g_GLRecorderStats.recordedFrames;
    s_lastHash = s_hash;
    s_lastValid = s_selfContained;
    KeepMadeOps(s_selfContained);
    s_live = false;
    s_dirty = false;
}
} // namespace

bool GLRecorder_EndFrame() {
    if (s_recording) {
        s_recording = false;
        const bool unchanged = !s_madeInParts && !s_dirty && s_selfContained && s_lastValid && !s_map.pending &&
                               s_hash == s_lastHash && WholeState() == s_beginState;
        if (unchanged) {
            DropList();
            ++g_GLRecorderStats.unchangedFrames;
            return true;
        }
        g_GLRecorderStats.lastMadeBecause = s_dirty                ? "outside calls"
                                            : !s_selfContained     ? s_notSelfContainedBecause
                                            : !s_lastValid         ? "first"
                                            : s_hash != s_lastHash ? "changed"
                                                                   : "state";
        // A frame that follows the last one made, and depends on nothing it did not draw, can be
        // made where it differs from it only.
        const bool follows = !s_dirty && s_selfContained && s_lastValid && !s_map.pending;
        if (!follows || s_madeInParts) {
            // Made whole whatever its draws' bounds: the calls go first and to the driver at
            // once, so that its rasterizer threads start on them while the bounds are worked out
            // for the next frame's comparison (a frame of many vertices spends a few
            // milliseconds on them).
            Replay();
            if (s_real.Flush) s_real.Flush();
            BoundOps();
            g_GLRecorderStats.lastWholeBecause =
                follows ? "changed widely, made in parts" : g_GLRecorderStats.lastMadeBecause;
            if (s_madeInParts) ++g_GLRecorderStats.framesMadeInParts;
            s_windowPending.whole = true;
            EndMade();
            DropList();
            return false;
        }
        BoundOps();
        const char* whole = PlanDamage();
        if (!whole) {
            PlanLaterClears();
            PlanClearsLeftOut();
            Replay(true);
            ++g_GLRecorderStats.partialFrames;
            g_GLRecorderStats.lastDamagedPixels = DamagedPixels();
            for (const Damage& d : s_damage)
                if (d.fbo == 0) {
                    s_windowPending.whole = s_windowPending.whole || d.whole;
                    s_windowPending.area = Union(s_windowPending.area, d.area);
                }
        } else {
            Replay();
            g_GLRecorderStats.lastWholeBecause = whole;
            s_windowPending.whole = true;
        }
        // The frame's vertex bytes are kept for the next one's comparison before the list goes.
        EndMade();
        DropList();
        return false;
    } else {
        if (s_live) {
            ++g_GLRecorderStats.liveFrames;
            g_GLRecorderStats.lastMadeBecause = "live";
        }
        s_lastValid = false;
        s_madeOpsValid = false;
        s_windowPending.whole = true;
    }
    s_live = false;
    s_dirty = false;
    return false;
}

bool GLRecorder_Recording() {
    return s_recording;
}

bool GLRecorder_HandsOverAsRecorded() {
    return !s_recording || s_madeInParts || MadeWholeAnyway();
}

void GLRecorder_Invalidate() {
    s_dirty = true;
    s_backKept = false;
    s_windowPending.whole = true;
}

bool GLRecorder_PresentArea(int area[4]) {
    const Damage& d = s_windowPending;
    if (d.whole || s_dirty) return false;
    const Area a = IsEmpty(d.area) ? Area{0, 0, 0, 0} : Intersect(d.area, Area{0, 0, 1 << 24, 1 << 24});
    area[0] = int(a.x0);
    area[1] = int(a.y0);
    area[2] = int(std::max<std::int64_t>(0, a.x1 - a.x0));
    area[3] = int(std::max<std::int64_t>(0, a.y1 - a.y0));
    return true;
}

void GLRecorder_Presented(bool areaOnly) {
    s_backKept = areaOnly;
    s_windowPending = Damage{0, false, kNowhere};
}

void GLRecorder_SetEnabled(bool on) {
    if (!on) GoLive();
    s_enabled = on;
    s_dirty = true;
}

bool GLRecorder_Enabled() {
    return s_enabled;
}

void GLRecorder_SetPartial(bool on) {
    s_partial = on;
}

bool GLRecorder_Partial() {
    return s_partial;
}

void GLRecorder_ShapeNextDraw(const GLRecorderDrawShape& shape) {
    if (!s_recording || !shape.matrix) return;
    if (s_matrices.empty() || std::memcmp(s_matrices.back().m, shape.matrix, sizeof(Matrix)) != 0) {
        s_matrices.emplace_back();
        std::memcpy(s_matrices.back().m, shape.matrix, sizeof(Matrix));
    }
    s_nextShape = Shape{int(s_matrices.size()) - 1, shape.flipY,        shape.positionOffset, shape.uvOffset,
                        shape.textureWidth,         shape.textureHeight};
    s_shapeNext = true;
}

long GLRecorder_StateEntries() {
    return long(s_state.size());
}
