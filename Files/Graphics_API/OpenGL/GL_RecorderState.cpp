// The frame recorder's list of a frame's GL calls and its mirror of the GL: hashing, the state
// table, what a frame depends on (cleared areas, reads, vertex data rewritten after a draw), and
// the recording of a call.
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
namespace {

// ---- Hashing and the call list

} // namespace
namespace glrec {
std::uint64_t HashBytes(std::uint64_t h, const void* data, std::size_t bytes) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    std::size_t i = 0;
    // Four lanes side by side: vertex data is most of what a frame hashes.
    std::uint64_t lane[4] = {h, h ^ 0x1F83D9ABu, h ^ 0x5BE0CD19u, h ^ 0x6A09E667u};
    for (; i + 32 <= bytes; i += 32) {
        std::uint64_t w[4];
        std::memcpy(w, p + i, 32);
        for (int k = 0; k < 4; ++k) lane[k] = (lane[k] ^ w[k]) * 0x9E3779B97F4A7C15ull;
    }
    h = Mix(Mix(Mix(Mix(h, lane[0]), lane[1]), lane[2]), lane[3]);
    for (; i + 8 <= bytes; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        h = Mix(h, w);
    }
    std::uint64_t tail = 0;
    if (i < bytes) std::memcpy(&tail, p + i, bytes - i);
    return Mix(Mix(h, tail), bytes);
}
} // namespace glrec
namespace {

// ---- What the GL holds

} // namespace
namespace glrec {
// Returns whether the key is new to the table.
bool SetIn(std::uint64_t* sum, std::uint64_t key, std::uint64_t value) {
    bool fresh = false;
    std::uint64_t& slot = s_state.At(key, &fresh);
    if (!fresh) {
        if (slot == value) return false;
        *sum ^= Mix(key, slot);
    }
    slot = value;
    *sum ^= Mix(key, value);
    return fresh;
}

void ForgetObject(ObjectKind kind, GLuint name) {
    const auto it = s_keysOf.find(ObjectTag(kind, name));
    if (it == s_keysOf.end()) return;
    for (const ObjectKey& k : it->second) {
        std::uint64_t value = 0;
        if (s_state.Erase(k.key, &value)) *k.sum ^= Mix(k.key, value);
    }
    s_keysOf.erase(it);
}
} // namespace glrec
namespace {

// ---- What a frame depends on

bool ClearedUnder(const Cleared& cleared, GLuint object) {
    const int i = cleared.Find(object);
    if (i < 0) return false;
    const Area reach = Reach();
    const Area* areas = cleared.areas[std::size_t(i)].data();
    for (std::uint8_t k = 0; k < cleared.counts[std::size_t(i)]; ++k)
        if (areas[k].Holds(reach)) return true;
    return false;
}

// A buffer's range that no write overlaps: what a buffer not read in this frame holds.
constexpr Range kNothingRead{INT64_MAX, INT64_MIN};

// The per-frame tables keep their entries from frame to frame, emptied, so that a frame that
// clears and draws into the same targets as the last allocates nothing; a table that has
// gathered many targets (textures made and freed over time) starts again.
constexpr std::size_t kKeptEntries = 256;

} // namespace
namespace glrec {
void EmptyCleared(Cleared& cleared) {
    if (cleared.objects.size() > kKeptEntries) {
        cleared.objects.clear();
        cleared.counts.clear();
        cleared.areas.clear();
        return;
    }
    std::fill(cleared.counts.begin(), cleared.counts.end(), std::uint8_t(0));
}

void EmptyVertexReads() {
    if (s_vertexReads.buffers.size() > kKeptEntries) {
        s_vertexReads.buffers.clear();
        s_vertexReads.ranges.clear();
        return;
    }
    std::fill(s_vertexReads.ranges.begin(), s_vertexReads.ranges.end(), kNothingRead);
}

// The room of each grows with the other's, so that the swap asks for no memory.
std::uint8_t* GrowBlob(std::size_t n) {
    if (s_blob.size + n > s_blob.capacity) {
        std::size_t want = s_blob.capacity ? s_blob.capacity * 2 : std::size_t(1) << 16;
        while (want < s_blob.size + n) want *= 2;
        s_blob.Reserve(want);
        if (want <= kComparedMapBytes) {
            s_lastBlob.Reserve(want);
        } else {
            s_lastBlob = Blob{};
            s_lastMapsSeen.clear();
        }
    }
    std::uint8_t* at = s_blob.bytes.get() + s_blob.size;
    s_blob.size += n;
    return at;
}

// A draw into the bound framebuffer reads what it held unless the frame cleared it whole first.
void DrawIntoTarget() {
    if (!s_recording || s_drawFbo == 0) return; // the window is made whole by the frame's last draw
    const FboInfo* found = s_fboFound.Find(s_drawFbo);
    if (!found) return NotSelfContained("draws into an unknown framebuffer");
    const FboInfo& f = *found;
    for (GLuint c : f.colour) {
        if (!c || ClearedUnder(s_clearedColour, c)) continue;
        // Not cleared: unblended draws still give the same pixels however often they are made,
        // as long as none comes after a read of the target in the frame.
        if (s_blend || WasRead(c)) return NotSelfContained("blends over what it did not clear");
    }
    // A depth test that always passes only overwrites depth: the same however often it is made.
    if (s_depthTest && s_depthFunc != GL_ALWAYS && f.depth && !ClearedUnder(s_clearedDepth, f.depth))
        return NotSelfContained("tests depth it did not clear");
    // So does a stencil test that always passes with operations that set, not count.
    const bool stencilSettles = s_stencilAlways && s_stencilOpsSettle;
    if (s_stencilTest && !stencilSettles && f.stencil && !ClearedUnder(s_clearedStencil, f.stencil))
        return NotSelfContained("tests stencil it did not clear");
}

void ReadBoundTextures() {
    if (!s_recording) return;
    // The draw stages; the units above them are the device's work units, bound for uploads only.
    for (unsigned bits = s_unitsToNote & ((1u << kSampledUnits) - 1); bits; bits &= bits - 1) {
        const unsigned u = unsigned(std::countr_zero(bits));
        const GLuint t = s_unitTex[u];
        if (!t || t == s_unitNoted[u]) continue;
        if (!WasRead(t)) s_read.push_back(t);
        s_unitNoted[u] = t;
    }
    s_unitsToNote = 0;
}
} // namespace glrec
namespace {

void ClearArea(Cleared* cleared, GLuint object, bool allBits) {
    if (!s_recording || s_drawFbo == 0 || !object) return;
    if (!allBits) return DrawIntoTarget();
    // Read earlier in this frame, it was read as the frame before left it.
    if (WasRead(object)) NotSelfContained("clears a texture it read");
    int i = cleared->Find(object);
    if (i < 0) {
        i = int(cleared->objects.size());
        cleared->objects.push_back(object);
        cleared->counts.push_back(0);
        cleared->areas.emplace_back();
    }
    std::uint8_t& count = cleared->counts[std::size_t(i)];
    if (count < kAreasKept) cleared->areas[std::size_t(i)][count++] = Reach();
}

const FboInfo* DrawFbo() {
    return s_fboFound.Find(s_drawFbo);
}

} // namespace
namespace glrec {
void ClearBuffer(GLenum buffer, GLint drawBuffer) {
    if (!s_recording || s_drawFbo == 0) return;
    const FboInfo* f = DrawFbo();
    if (!f) return NotSelfContained("clears an unknown framebuffer");
    if (buffer == GL_COLOR && drawBuffer >= 0 && drawBuffer < 4)
        ClearArea(&s_clearedColour, f->colour[drawBuffer], s_fullColourMask);
    if (buffer == GL_DEPTH || buffer == GL_DEPTH_STENCIL) ClearArea(&s_clearedDepth, f->depth, s_depthMask);
    if (buffer == GL_STENCIL || buffer == GL_DEPTH_STENCIL)
        ClearArea(&s_clearedStencil, f->stencil, (s_stencilMask & 0xFF) == 0xFF);
}

void VerticesRead(GLint first, GLsizei count) {
    if (!s_recording) return;
    const VaoInfo* vao = s_vaoFound.Find(s_vao);
    if (!vao || !vao->buffer) return;
    const std::int64_t stride = vao->stride > 0 ? vao->stride : 64;
    const Range r{std::int64_t(first) * stride, (std::int64_t(first) + count) * stride};
    Range* at = s_vertexReads.Find(vao->buffer);
    if (!at) {
        s_vertexReads.buffers.push_back(vao->buffer);
        s_vertexReads.ranges.push_back(r);
        return;
    }
    if (r.lo < at->lo) at->lo = r.lo;
    if (r.hi > at->hi) at->hi = r.hi;
}

void BufferWritten(GLenum target, GLintptr offset, GLsizeiptr size, const void* data, bool whole) {
    if (target == GL_UNIFORM_BUFFER) {
        const std::uint64_t value = data ? HashBytes(Mix(0, std::uint64_t(size)), data, std::size_t(size)) : 0;
        SetState(Key(0x7B0, s_uniformBuffer, whole ? ~0ull : std::uint64_t(offset)), value);
    } else if (target == GL_ARRAY_BUFFER && whole && !data && s_recording) {
        // Orphaned: new storage, which the draws before did not read.
        if (Range* read = s_vertexReads.Find(s_arrayBuffer)) *read = kNothingRead;
    } else if (target == GL_ARRAY_BUFFER) {
        VerticesWritten(s_arrayBuffer, whole ? 0 : offset, whole ? INT64_MAX : offset + size);
    } else if (s_recording) {
        NotSelfContained("writes a buffer of another kind");
    }
}
} // namespace glrec
namespace {

// ---- Recording and making

} // namespace
namespace glrec {
// The state a call depends on: all of it for a draw; for a clear what bounds it; for vertex data
// the buffer. A frame that sets up its draws after its first clear then hashes the same whatever
// the frame before left.
std::uint64_t StateFor(int id) {
    switch (id) {
        case kFnDrawArrays:
        case kFnDrawElementsBaseVertex: {
            const auto it = s_programSums.find(s_program);
            return Mix(s_stateSum, it == s_programSums.end() ? 0 : it->second);
        }
        case kFnBlitFramebuffer:
            return Mix(Mix(s_stateSum, s_readFbo), StateOf(Key(kFnReadBuffer, s_readFbo)));
        case kFnClearBufferfv:
        case kFnClearBufferiv:
        case kFnClearBufferfi: {
            std::uint64_t h = Mix(Mix(Mix(0xC1EA4, s_drawFbo), s_scissor), s_scissor ? StateOf(Key(kFnScissor)) : 0);
            h = Mix(Mix(h, StateOf(Key(kFnColorMask))), StateOf(Key(kFnDepthMask)));
            return Mix(Mix(h, StateOf(Key(kFnStencilMask))), StateOf(Key(kFnDrawBuffers, s_drawFbo)));
        }
        case kFnBufferData:
        case kFnBufferSubData:
        case kFnMapBufferRange:
            return Mix(0xB0F, s_arrayBuffer);
        default:
            return 0;
    }
}

Recorded RecordData(int id, bool content, std::initializer_list<std::uint64_t> args, const void* data,
                    std::size_t bytes) {
    const std::size_t dataWords = (bytes + 7) / 8;
    Append(std::uint64_t(id) | (std::uint64_t(args.size() + 1 + dataWords) << 16), args.begin(), args.size());
    const std::size_t at = (s_list.size() + 1) * sizeof(std::uint64_t);
    std::uint64_t* out = s_list.Add(1 + dataWords);
    out[0] = bytes;
    if (dataWords) out[dataWords] = 0; // the last word's padding
    if (bytes) std::memcpy(out + 1, data, bytes);
    std::uint64_t hash = 0;
    if (content) {
        HashContent(id, args.begin(), args.size());
        hash = HashBytes(0xDA7Au, data, bytes);
        s_hash = Mix(s_hash, hash);
    }
    ++g_GLRecorderStats.recordedCalls;
    return {at, hash};
}
} // namespace glrec
namespace {} // namespace
