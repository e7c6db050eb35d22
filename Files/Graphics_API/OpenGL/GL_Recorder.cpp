// The frame recorder's body: the list of a frame's GL calls, the state table that mirrors the GL,
// what a frame depends on, and the hooks that g_GL's entries become.
//
// Sections:
//   Hashing and the call list    Mix, Word, the list's layout
//   What the GL holds            the state table, framebuffers, vertex arrays
//   What a frame depends on      cleared areas, reads, vertex data rewritten after a draw
//   Recording and making         Record, RecordData
//   Drawing only where it changed the frame's ops, their bounds, the damage
//   Making                       Replay, GoLive
//   The entry points             Handle and the hooks put into g_GL
//   Frames                       BeginFrame, EndFrame
#include "Files/Graphics_API/OpenGL/GL_Recorder.h"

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

GLRecorderStats g_GLRecorderStats;

namespace {

// ---- Hashing and the call list

enum FnId : int {
#define QF_GL_ID(name, ret, args) kFn##name,
    QF_GL_FUNCTIONS(QF_GL_ID)
#undef QF_GL_ID
        kFnCount
};

inline std::uint64_t Mix(std::uint64_t h, std::uint64_t v) {
    h ^= v * 0x9E3779B97F4A7C15ull;
    h = (h << 31) | (h >> 33);
    return h * 0xBF58476D1CE4E5B9ull + 0x94D049BB133111EBull;
}

template <typename T> std::uint64_t Word(T v) {
    static_assert(sizeof(T) <= 8, "a GL argument fits a word");
    std::uint64_t w = 0;
    std::memcpy(&w, &v, sizeof v);
    return w;
}
template <typename T> T FromWord(std::uint64_t w) {
    T v;
    std::memcpy(&v, &w, sizeof v);
    return v;
}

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

// The list: a header word (the entry point in the low 16 bits, the words after it above), then one
// word per argument; calls that carry data hold it after their arguments (its byte count, then the
// bytes in whole words).
GLFunctions s_real;
// Words added a call at a time: grown by doubling, never initialised before they are written.
class WordList {
public:
    std::uint64_t* Add(std::size_t n) {
        if (size_ + n > capacity_) Grow(size_ + n);
        std::uint64_t* at = words_.get() + size_;
        size_ += n;
        return at;
    }
    const std::uint64_t* data() const { return words_.get(); }
    std::size_t size() const { return size_; }
    void clear() { size_ = 0; }

private:
    void Grow(std::size_t need) {
        std::size_t want = capacity_ ? capacity_ * 2 : 4096;
        while (want < need) want *= 2;
        std::unique_ptr<std::uint64_t[]> more(new std::uint64_t[want]);
        if (size_) std::memcpy(more.get(), words_.get(), size_ * sizeof(std::uint64_t));
        words_ = std::move(more);
        capacity_ = want;
    }
    std::unique_ptr<std::uint64_t[]> words_;
    std::size_t size_ = 0, capacity_ = 0;
};
WordList s_list;
bool s_installed = false, s_enabled = true, s_recording = false, s_live = false;
bool s_selfContained = true;
const char* s_notSelfContainedBecause = "";
bool s_dirty = true; // something reached the GL outside a recorded frame since the last one made
bool s_lastValid = false;
// A frame sure to be made whole is made a part at a time while it is recorded, at each hand-over
// to the driver that its calls ask for: the driver's rasterizer threads then start on the first
// parts while the rest is recorded. The list stays whole (the frame is still kept for the next
// one's comparison); the words before s_madeTo have been made.
bool s_madeInParts = false;
std::size_t s_madeTo = 0;
// The frame's draws that differ from the last frame made's draw at the same place: the vertices
// of the present run of them (a draw equal to its place's ends it), and whether a run has carried
// many (a local change, a run of few, is what a frame made in part draws at a fraction of the cost).
bool s_changed = false;
std::int64_t s_changedRun = 0;
bool s_changedWidely = false;
// A run of changed draws of this many vertices is taken for a change that a frame made in part
// would draw nearly whole as well. Half a full batch of the vertex builder: a frame whose first
// full batch has changed (particles, tiles) is known to be made whole by the end of that batch,
// so that its first part reaches the driver then.
constexpr std::int64_t kWideChangeVertices = 8192;
std::uint64_t s_hash = 0, s_lastHash = 0, s_beginState = 0;

// ---- What the GL holds

// Every piece of state the device sets, by a key naming it (the entry point and the arguments or
// bindings it is set for) to a hash of its value, and the exclusive-or of all entries: equal
// tables give equal sums.
// Open addressing in one array (the keys are hashes already; 0 marks a free slot): a state call
// costs one probe or two.
class StateTable {
public:
    // The value slot of `key`, made (holding 0) when it is new; `fresh` tells which.
    std::uint64_t& At(std::uint64_t key, bool* fresh) {
        if (key == 0) key = 1;
        if ((used_ + 1) * 2 > slots_.size()) Grow();
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = std::size_t(key) & mask;; i = (i + 1) & mask) {
            Slot& s = slots_[i];
            if (s.key == key) {
                *fresh = false;
                return s.value;
            }
            if (s.key == 0) {
                s.key = key;
                ++used_;
                *fresh = true;
                return s.value;
            }
        }
    }
    std::uint64_t Find(std::uint64_t key) const {
        if (key == 0) key = 1;
        if (slots_.empty()) return 0;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = std::size_t(key) & mask;; i = (i + 1) & mask) {
            if (slots_[i].key == key) return slots_[i].value;
            if (slots_[i].key == 0) return 0;
        }
    }
    // Takes `key` out, giving its value; false when it is not there. The entries after it in its
    // run move back, so that every key stays reachable from its home slot.
    bool Erase(std::uint64_t key, std::uint64_t* value) {
        if (key == 0) key = 1;
        if (slots_.empty()) return false;
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = std::size_t(key) & mask;
        for (;; i = (i + 1) & mask) {
            if (slots_[i].key == key) break;
            if (slots_[i].key == 0) return false;
        }
        *value = slots_[i].value;
        for (std::size_t j = (i + 1) & mask; slots_[j].key != 0; j = (j + 1) & mask) {
            const std::size_t home = std::size_t(slots_[j].key) & mask;
            // An entry whose home lies after the hole, up to where it sits, stays.
            const bool stays = i < j ? (home > i && home <= j) : (home > i || home <= j);
            if (stays) continue;
            slots_[i] = slots_[j];
            i = j;
        }
        slots_[i] = Slot{};
        --used_;
        return true;
    }
    std::size_t size() const { return used_; }
    void Clear() {
        slots_.clear();
        used_ = 0;
    }

private:
    struct Slot {
        std::uint64_t key = 0, value = 0;
    };
    void Grow() {
        std::vector<Slot> old;
        old.swap(slots_);
        slots_.resize(old.empty() ? 1024 : old.size() * 2);
        used_ = 0;
        for (const Slot& s : old)
            if (s.key) {
                bool fresh = false;
                At(s.key, &fresh) = s.value;
            }
    }
    std::vector<Slot> slots_;
    std::size_t used_ = 0;
};
StateTable s_state;
std::uint64_t s_stateSum = 0;

std::uint64_t Key(std::uint64_t a, std::uint64_t b = 0, std::uint64_t c = 0) {
    return Mix(Mix(Mix(0x51u, a), b), c);
}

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
void SetState(std::uint64_t key, std::uint64_t value) {
    SetIn(&s_stateSum, key, value);
}
// State no draw reads (selectors, read-back and upload settings, the work units' bindings): part
// of what the GL holds between frames, not of what a draw depends on.
std::uint64_t s_sideSum = 0;
void SetSide(std::uint64_t key, std::uint64_t value) {
    SetIn(&s_sideSum, key, value);
}

// The entries that belong to one GL object (a texture's parameters, a framebuffer's buffers, a
// vertex array's attributes), by the object's kind and name, with the sum each is in: they go
// with the object, or a program that makes and frees objects (surfaces, room after room) would
// grow the table without end.
enum ObjectKind : std::uint64_t { kObjectTexture = 1, kObjectFramebuffer, kObjectVertexArray };
std::uint64_t ObjectTag(ObjectKind kind, GLuint name) {
    return (std::uint64_t(kind) << 32) | name;
}
struct ObjectKey {
    std::uint64_t key;
    std::uint64_t* sum;
};
std::unordered_map<std::uint64_t, std::vector<ObjectKey>> s_keysOf;
void SetOf(ObjectKind kind, GLuint name, std::uint64_t* sum, std::uint64_t key, std::uint64_t value) {
    if (SetIn(sum, key, value) && name != 0) s_keysOf[ObjectTag(kind, name)].push_back({key, sum});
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

// A program's uniforms count for the draws that use it only: each program has a sum of its own,
// and the sum of all of them is part of the GL's state between frames.
std::unordered_map<GLuint, std::uint64_t> s_programSums;
std::uint64_t s_uniformSum = 0;
void SetUniform(GLuint program, std::uint64_t key, std::uint64_t value) {
    std::uint64_t& sum = s_programSums[program];
    const std::uint64_t before = sum;
    SetIn(&sum, key, value);
    s_uniformSum ^= before ^ sum;
}
std::uint64_t WholeState() {
    return s_stateSum ^ s_sideSum ^ s_uniformSum;
}

constexpr unsigned kUnits = 32, kSampledUnits = 8;
constexpr GLuint kRenderbufferBit = 0x80000000u;
GLuint s_drawFbo = 0, s_readFbo = 0, s_vao = 0, s_program = 0, s_arrayBuffer = 0, s_uniformBuffer = 0;
GLuint s_unit = 0, s_unitTex[kUnits] = {}, s_renderbuffer = 0;
bool s_scissor = false, s_blend = false, s_depthTest = false, s_stencilTest = false, s_fullColourMask = true;
bool s_depthMask = true;
GLenum s_depthFunc = GL_LESS;
bool s_stencilAlways = true, s_stencilOpsSettle = true;
GLuint s_stencilMask = 0xFFFFFFFFu;
struct FboInfo {
    GLuint colour[4] = {};
    GLuint depth = 0, stencil = 0;
};
std::unordered_map<GLuint, FboInfo> s_fbos;
struct VaoInfo {
    GLuint buffer = 0;
    GLsizei stride = 0;
};
std::unordered_map<GLuint, VaoInfo> s_vaos;

// ---- What a frame depends on

// The areas of each target cleared in the frame (a whole clear, or the scissor box of a clear
// of part, as views clear their ports), and the textures read.
struct Area {
    std::int64_t x0, y0, x1, y1;
    bool Holds(const Area& a) const { return x0 <= a.x0 && y0 <= a.y0 && a.x1 <= x1 && a.y1 <= y1; }
};
constexpr Area kEverywhere{INT64_MIN, INT64_MIN, INT64_MAX, INT64_MAX};
// A frame's few GL names (targets cleared, buffers drawn from, textures read): a short list
// searched end to end beats a hash table here. The name's place in the list, or -1.
int IndexOf(const std::vector<GLuint>& names, GLuint name) {
    const auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? -1 : int(it - names.begin());
}
// A frame clears a few targets: their names in a short list searched end to end, their areas in
// one block beside it, so that a draw's look-up reads a line or two one after the other rather
// than a bucket, a node and a block of areas of their own for each target.
constexpr std::uint8_t kAreasKept = 16;
struct Cleared {
    std::vector<GLuint> objects;
    std::vector<std::uint8_t> counts;
    std::vector<std::array<Area, kAreasKept>> areas;
    int Find(GLuint object) const { return IndexOf(objects, object); }
};
Cleared s_clearedColour, s_clearedDepth, s_clearedStencil;
std::vector<GLuint> s_read;
bool WasRead(GLuint t) {
    return IndexOf(s_read, t) >= 0;
}
Area s_scissorBox = kEverywhere;

// The area the next draw or clear can touch.
Area Reach() {
    return s_scissor ? s_scissorBox : kEverywhere;
}

bool ClearedUnder(const Cleared& cleared, GLuint object) {
    const int i = cleared.Find(object);
    if (i < 0) return false;
    const Area reach = Reach();
    const Area* areas = cleared.areas[std::size_t(i)].data();
    for (std::uint8_t k = 0; k < cleared.counts[std::size_t(i)]; ++k)
        if (areas[k].Holds(reach)) return true;
    return false;
}
struct Range {
    std::int64_t lo, hi;
};
// A buffer's range that no write overlaps: what a buffer not read in this frame holds.
constexpr Range kNothingRead{INT64_MAX, INT64_MIN};
// By buffer, in a short list as the cleared areas are (a frame draws from a few).
struct VertexReads {
    std::vector<GLuint> buffers;
    std::vector<Range> ranges;
    Range* Find(GLuint buffer) {
        const int i = IndexOf(buffers, buffer);
        return i < 0 ? nullptr : &ranges[std::size_t(i)];
    }
};
VertexReads s_vertexReads;

// The per-frame tables keep their entries from frame to frame, emptied, so that a frame that
// clears and draws into the same targets as the last allocates nothing; a table that has
// gathered many targets (textures made and freed over time) starts again.
constexpr std::size_t kKeptEntries = 256;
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

struct PendingMap {
    bool pending = false;
    GLenum target = 0;
    GLintptr offset = 0;
    GLsizeiptr length = 0;
    GLbitfield access = 0;
};
PendingMap s_map;
// The bytes written into mapped ranges during the frame, one after the other; a map hands out
// the end of it, so the caller writes the data where the list finds it. The last frame's bytes
// stay in a twin of the same room, which the two swap at each frame's start: an idle frame's maps
// are compared with the last frame's where they lie, a few pages one after the other, and a frame
// that changes them copies nothing to keep them.
struct Blob {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t size = 0, capacity = 0;
    // Keeps all the bytes held, not only those of the frame: the twin's are the last frame's
    // while its own count says none.
    void Reserve(std::size_t want) {
        if (want <= capacity) return;
        std::unique_ptr<std::uint8_t[]> more(new std::uint8_t[want]());
        if (capacity) std::memcpy(more.get(), bytes.get(), capacity);
        bytes = std::move(more);
        capacity = want;
    }
};
Blob s_blob, s_lastBlob;
// The maps of this frame and of the last (see MapHash).
struct MapSeen {
    std::size_t at, length;
    std::uint64_t hash;
};
constexpr std::size_t kComparedMapBytes = std::size_t(4) << 20;
std::vector<MapSeen> s_mapsSeen, s_lastMapsSeen;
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
std::size_t s_mapAt = 0;
constexpr int kFnMapFromBlob = kFnCount; // a map, its bytes in the blob

void NotSelfContained(const char* why) {
    s_selfContained = false;
    s_notSelfContainedBecause = why;
}

// A draw into the bound framebuffer reads what it held unless the frame cleared it whole first.
void DrawIntoTarget() {
    if (!s_recording || s_drawFbo == 0) return; // the window is made whole by the frame's last draw
    const auto it = s_fbos.find(s_drawFbo);
    if (it == s_fbos.end()) return NotSelfContained("draws into an unknown framebuffer");
    const FboInfo& f = it->second;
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

// What each draw stage held when its texture was last noted as read in this frame: a draw whose
// stages hold what the draw before it read (most draws of a frame) searches the list for none.
GLuint s_unitNoted[kSampledUnits] = {};
// The draw stages bound since their textures were last noted (a draw changes one or none).
unsigned s_unitsToNote = ~0u;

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
    const auto it = s_fbos.find(s_drawFbo);
    return it == s_fbos.end() ? nullptr : &it->second;
}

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
    const auto it = s_vaos.find(s_vao);
    if (it == s_vaos.end() || !it->second.buffer) return;
    const std::int64_t stride = it->second.stride > 0 ? it->second.stride : 64;
    const Range r{std::int64_t(first) * stride, (std::int64_t(first) + count) * stride};
    Range* at = s_vertexReads.Find(it->second.buffer);
    if (!at) {
        s_vertexReads.buffers.push_back(it->second.buffer);
        s_vertexReads.ranges.push_back(r);
        return;
    }
    if (r.lo < at->lo) at->lo = r.lo;
    if (r.hi > at->hi) at->hi = r.hi;
}

void VerticesWritten(GLuint buffer, std::int64_t lo, std::int64_t hi) {
    if (!s_recording) return;
    const Range* read = s_vertexReads.Find(buffer);
    if (read && lo < read->hi && hi > read->lo) NotSelfContained("rewrites vertex data it drew from");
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

// ---- Recording and making

// The frame's hash takes the calls that draw, clear or write data, with the state in force at
// each (the table's sum): calls that set state only count through what they set, so a frame
// whose caches set the same state by other calls hashes the same.
std::uint64_t StateOf(std::uint64_t key) {
    return s_state.Find(key);
}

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

// The state an op's call reads, as its note worked it out just before the call is recorded (the
// state cannot change between the two): a draw's is a lookup of its program's uniforms.
int s_notedStateId = -1;
std::uint64_t s_notedState = 0;

void HashContent(int id, const std::uint64_t* words, std::size_t n) {
    const std::uint64_t state = id == s_notedStateId ? s_notedState : StateFor(id);
    s_notedStateId = -1;
    s_hash = Mix(Mix(s_hash, std::uint64_t(id)), state);
    for (std::size_t i = 0; i < n; ++i) s_hash = Mix(s_hash, words[i]);
}

// A header and its words at the list's end (a call has a few words: a loop beats insert's).
void Append(std::uint64_t header, const std::uint64_t* words, std::size_t n) {
    std::uint64_t* out = s_list.Add(1 + n);
    out[0] = header;
    for (std::size_t i = 0; i < n; ++i) out[1 + i] = words[i];
}

template <typename... A> void Record(int id, bool content, A... a) {
    const std::uint64_t words[] = {Word(a)..., 0};
    const std::size_t n = sizeof...(A);
    Append(std::uint64_t(id) | (std::uint64_t(n) << 16), words, n);
    if (content) HashContent(id, words, n);
    ++g_GLRecorderStats.recordedCalls;
}

// A call with data: its arguments, then the data's byte count and bytes. Returns the byte offset
// of the data in the list and the data's hash.
struct Recorded {
    std::size_t at;
    std::uint64_t hash;
};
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

// ---- Drawing only where the frame changed

// The vertex data written in the frame, by buffer and range, with where its bytes are kept.
struct Upload {
    GLuint buffer;
    std::int64_t lo, hi;
    bool inBlob, hasData; // no data: the buffer's storage made anew
    std::size_t at;       // the bytes' offset in the blob, or in the list's words
    std::uint64_t hash;
};
std::vector<Upload> s_uploads;
GLuint s_mapBuffer = 0;

const std::uint8_t* UploadBytes(const Upload& u) {
    return u.inBlob ? s_blob.bytes.get() + u.at : reinterpret_cast<const std::uint8_t*>(s_list.data()) + u.at;
}

void NoteUpload(GLuint buffer, std::int64_t lo, std::int64_t hi, bool inBlob, std::size_t at, std::uint64_t hash) {
    if (s_recording) s_uploads.push_back(Upload{buffer, lo, hi, inBlob, true, at, hash});
}
void NoteOrphaned(GLuint buffer) {
    if (s_recording) s_uploads.push_back(Upload{buffer, 0, INT64_MAX, false, false, 0, 0});
}

// The upload of this frame that holds all of a buffer's bytes [lo, hi): the latest write that
// touches them, when it covers them.
int FindUpload(GLuint buffer, std::int64_t lo, std::int64_t hi) {
    int looked = 0;
    for (int i = int(s_uploads.size()) - 1; i >= 0 && looked < 16; --i) {
        const Upload& u = s_uploads[std::size_t(i)];
        if (u.buffer != buffer) continue;
        ++looked;
        if (u.lo <= lo && hi <= u.hi) return u.hasData ? i : -1;
        if (lo < u.hi && u.lo < hi) return -1;
    }
    return -1;
}

constexpr Area kNowhere{INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
bool IsEmpty(const Area& a) {
    return a.x0 >= a.x1 || a.y0 >= a.y1;
}
Area Union(const Area& a, const Area& b) {
    if (IsEmpty(a)) return b;
    if (IsEmpty(b)) return a;
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}
Area Intersect(const Area& a, const Area& b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}
bool operator==(const Area& a, const Area& b) {
    return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

// Where a draw's vertices fall, as the draw layer said (the matrix kept once while it repeats).
struct Shape {
    int matrix = -1;
    float flipY = 1.0f;
    int positionOffset = 0, uvOffset = -1;
    int textureWidth = 0, textureHeight = 0;
};
struct Matrix {
    float m[16];
};
std::vector<Matrix> s_matrices;
Shape s_nextShape;
bool s_shapeNext = false;

constexpr bool IsClear(int id) {
    return id == kFnClearBufferfv || id == kFnClearBufferiv || id == kFnClearBufferfi;
}

// A draw, clear or copy of the frame, with the key of what it puts into its target: the call,
// the state it reads, and the vertex bytes it reads wherever they stand in the buffer.
struct Op {
    std::uint64_t key = 0;
    // For a draw, the key without the vertices it reads: two draws of equal state keys put the
    // same pixels for the same triangles.
    std::uint64_t stateKey = 0;
    std::size_t at = 0; // its header in the list
    int id = 0;
    GLuint fbo = 0, readFbo = 0;
    GLenum mode = 0;
    std::int64_t vertices = 0;
    bool quadIndexed = false, testsDepthOrStencil = false, shaped = false;
    int upload = -1;
    std::int64_t offset = 0; // of its first vertex in the upload's bytes
    std::int64_t stride = 0;
    Area reach = kEverywhere;
    std::int64_t viewport[4] = {};
    std::int64_t copyTo[4] = {}; // a copy's destination corners
    Shape shape;
    GLuint textures[kSampledUnits] = {};
    bool bounded = false;
    Area bounds = kNowhere;
    // A clear's write masks (colour, depth, stencil) as the state table holds them.
    std::uint64_t masks[3] = {};
};
std::vector<Op> s_ops;
bool s_opsWhole = true; // every draw, clear and copy of the frame is in s_ops
// The last frame made: its ops' keys, targets and bounds, and for its small lists of triangles
// what the next frame's draw at the same place is compared with triangle by triangle: the
// vertex bytes (at `bytesAt` in s_madeBytes, -1 when not kept) and what places them.
struct MadeOp {
    std::uint64_t key = 0;
    int id = 0;
    GLuint fbo = 0;
    bool testsDepthOrStencil = false;
    bool bounded = false;
    Area bounds = kNowhere;
    std::uint64_t stateKey = 0;
    std::int64_t bytesAt = -1, vertices = 0, stride = 0;
    Area reach = kEverywhere;
    std::int64_t viewport[4] = {};
    Shape shape;
    Matrix matrix{};
};
std::vector<MadeOp> s_madeOps;
bool s_madeOpsValid = false;
std::vector<std::uint8_t> s_madeBytes;
std::size_t s_madeBytesUsed = 0;
std::int64_t s_viewport[4] = {};
bool s_partial = true;
bool s_beginScissor = false;
Area s_beginScissorBox = kEverywhere;

std::uint64_t StateFor(int id);

template <int Id> void NoteOp(const std::uint64_t* args) {
    if (!s_recording) return;
    Op op;
    op.at = s_list.size();
    op.id = Id;
    op.fbo = s_drawFbo;
    op.reach = Reach();
    s_notedState = StateFor(Id);
    s_notedStateId = Id;
    std::uint64_t key = Mix(Mix(Mix(0x0B5u, std::uint64_t(Id)), s_notedState), s_drawFbo);
    if constexpr (Id == kFnDrawArrays || Id == kFnDrawElementsBaseVertex) {
        op.stateKey = Mix(key, args[0]);
        const auto it = s_vaos.find(s_vao);
        const GLuint buffer = it == s_vaos.end() ? 0 : it->second.buffer;
        op.stride = it == s_vaos.end() ? 0 : it->second.stride;
        std::int64_t first = 0;
        if constexpr (Id == kFnDrawArrays) {
            op.mode = GLenum(args[0]);
            first = GLint(args[1]);
            op.vertices = GLsizei(args[2]);
        } else {
            op.mode = GLenum(args[0]);
            op.quadIndexed = true;
            op.vertices = std::int64_t(GLsizei(args[1])) / 6 * 4;
            first = GLint(args[4]);
            key = Mix(Mix(Mix(key, args[1]), args[2]), args[3]);
        }
        const std::int64_t lo = first * op.stride, hi = (first + op.vertices) * op.stride;
        op.upload = op.stride > 0 && op.vertices > 0 ? FindUpload(buffer, lo, hi) : -1;
        key = Mix(Mix(key, op.mode), std::uint64_t(op.vertices));
        if (op.upload >= 0) {
            const Upload& u = s_uploads[std::size_t(op.upload)];
            op.offset = lo - u.lo;
            key = Mix(Mix(key, u.hash), std::uint64_t(op.offset));
        } else {
            key = Mix(Mix(key, buffer), std::uint64_t(first));
        }
        for (unsigned u = 0; u < kSampledUnits; ++u) op.textures[u] = s_unitTex[u];
        for (int k = 0; k < 4; ++k) op.viewport[k] = s_viewport[k];
        op.testsDepthOrStencil = s_depthTest || s_stencilTest;
        op.shaped = s_shapeNext;
        op.shape = s_nextShape;
        s_shapeNext = false;
    } else if constexpr (Id == kFnClearBufferfv || Id == kFnClearBufferiv) {
        const std::size_t count = GLenum(args[0]) == GL_COLOR ? 4 : 1;
        const void* data = FromWord<const void*>(args[2]);
        key = Mix(Mix(key, args[0]), args[1]);
        if (data) key = HashBytes(key, data, count * 4);
    } else if constexpr (Id == kFnClearBufferfi) {
        key = Mix(Mix(Mix(Mix(key, args[0]), args[1]), args[2]), args[3]);
    } else if constexpr (Id == kFnBlitFramebuffer) {
        op.readFbo = s_readFbo;
        for (int k = 0; k < 10; ++k) key = Mix(key, args[k]);
        for (int k = 0; k < 4; ++k) op.copyTo[k] = GLint(args[4 + k]);
    }
    if constexpr (IsClear(Id)) {
        op.masks[0] = StateOf(Key(kFnColorMask));
        op.masks[1] = StateOf(Key(kFnDepthMask));
        op.masks[2] = StateOf(Key(kFnStencilMask));
    }
    op.key = key;
    const std::size_t place = s_ops.size();
    if (!s_madeOpsValid || place >= s_madeOps.size() || s_madeOps[place].key != key) {
        s_changed = true;
        s_changedRun += op.vertices > 0 ? op.vertices : 1;
        s_changedWidely = s_changedWidely || s_changedRun >= kWideChangeVertices;
    } else {
        s_changedRun = 0;
    }
    s_ops.push_back(op);
}

struct Point {
    double x, y, s, t, w;
};

bool LoadVertex(const Op& op, const std::uint8_t* v, Point* p) {
    float xyz[3];
    std::memcpy(xyz, v + op.shape.positionOffset, sizeof xyz);
    const float* m = s_matrices[std::size_t(op.shape.matrix)].m;
    const double cx = double(xyz[0]) * m[0] + double(xyz[1]) * m[4] + double(xyz[2]) * m[8] + m[12];
    const double cy = double(xyz[0]) * m[1] + double(xyz[1]) * m[5] + double(xyz[2]) * m[9] + m[13];
    const double cw = double(xyz[0]) * m[3] + double(xyz[1]) * m[7] + double(xyz[2]) * m[11] + m[15];
    // A vertex at or behind the eye projects without bound.
    if (!(cw > 1e-9)) return false;
    const double nx = cx / cw, ny = op.shape.flipY * cy / cw;
    p->x = double(op.viewport[0]) + (nx + 1.0) * 0.5 * double(op.viewport[2]);
    p->y = double(op.viewport[1]) + (ny + 1.0) * 0.5 * double(op.viewport[3]);
    p->w = cw;
    p->s = p->t = 0;
    if (op.shape.uvOffset >= 0) {
        float uv[2];
        std::memcpy(uv, v + op.shape.uvOffset, sizeof uv);
        p->s = double(uv[0]) * op.shape.textureWidth;
        p->t = double(uv[1]) * op.shape.textureHeight;
    }
    // Past 2^40 pixels a box is no bound; NaNs fail here too.
    return std::fabs(p->x) < 1e12 && std::fabs(p->y) < 1e12 && std::fabs(p->s) < 1e12 && std::fabs(p->t) < 1e12;
}

// Pixels [floor(lo) - slack, ceil(hi) + slack): what a rasteriser, its antialiasing and a line's
// width can touch around a box of vertices.
constexpr double kSlack = 2.0;
Area Around(double x0, double y0, double x1, double y1) {
    return {std::int64_t(std::floor(x0 - kSlack)), std::int64_t(std::floor(y0 - kSlack)),
            std::int64_t(std::ceil(x1 + kSlack)), std::int64_t(std::ceil(y1 + kSlack))};
}

const std::uint8_t* OpVertices(const Op& op) {
    return UploadBytes(s_uploads[std::size_t(op.upload)]) + op.offset;
}

// A list of triangles whose vertices the recorder holds and can place: what the next frame's
// draw at its place may be compared with triangle by triangle.
bool PlacedTriangles(const Op& op) {
    return op.id == kFnDrawArrays && op.mode == GL_TRIANGLES && op.shaped && op.upload >= 0 && op.shape.matrix >= 0 &&
           op.vertices > 0 && op.vertices % 3 == 0 && op.stride > 0;
}

void Bound(Op& op) {
    op.bounded = false;
    if (IsClear(op.id)) {
        // A clear reaches its scissor box, or all of its target.
        op.bounded = !(op.reach == kEverywhere);
        op.bounds = op.reach;
        return;
    }
    if (op.id == kFnBlitFramebuffer) {
        op.bounded = true;
        op.bounds = Intersect(Area{std::min(op.copyTo[0], op.copyTo[2]), std::min(op.copyTo[1], op.copyTo[3]),
                                   std::max(op.copyTo[0], op.copyTo[2]), std::max(op.copyTo[1], op.copyTo[3])},
                              op.reach);
        return;
    }
    if (!op.shaped || op.upload < 0 || op.shape.matrix < 0) return;
    if (op.vertices <= 0) {
        op.bounded = true;
        op.bounds = kNowhere;
        return;
    }
    // The box of the positions, then its corners through the matrix: a box's projection lies
    // within its corners' while they all stand before the eye, and a vertex costs a few compares.
    const std::uint8_t* v = OpVertices(op) + op.shape.positionOffset;
    float lo[3], hi[3];
    std::memcpy(lo, v, sizeof lo);
    std::memcpy(hi, v, sizeof hi);
    bool finite = true;
    for (std::int64_t i = 0; i < op.vertices; ++i, v += op.stride) {
        float xyz[3];
        std::memcpy(xyz, v, sizeof xyz);
        for (int k = 0; k < 3; ++k) {
            finite = finite && std::fabs(xyz[k]) < 1e30f; // NaNs fail here
            lo[k] = std::min(lo[k], xyz[k]);
            hi[k] = std::max(hi[k], xyz[k]);
        }
    }
    if (!finite) return;
    const float* m = s_matrices[std::size_t(op.shape.matrix)].m;
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (int corner = 0; corner < 8; ++corner) {
        const double px = corner & 1 ? hi[0] : lo[0], py = corner & 2 ? hi[1] : lo[1], pz = corner & 4 ? hi[2] : lo[2];
        const double cx = px * m[0] + py * m[4] + pz * m[8] + m[12];
        const double cy = px * m[1] + py * m[5] + pz * m[9] + m[13];
        const double cw = px * m[3] + py * m[7] + pz * m[11] + m[15];
        if (!(cw > 1e-9)) return;
        const double x = double(op.viewport[0]) + (cx / cw + 1.0) * 0.5 * double(op.viewport[2]);
        const double y = double(op.viewport[1]) + (op.shape.flipY * cy / cw + 1.0) * 0.5 * double(op.viewport[3]);
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    // Past 2^40 pixels a box is no bound.
    if (!(std::fabs(x0) < 1e12 && std::fabs(y0) < 1e12 && std::fabs(x1) < 1e12 && std::fabs(y1) < 1e12)) return;
    op.bounded = true;
    op.bounds = Intersect(Around(x0, y0, x1, y1), op.reach);
}

// The pixels of a draw that sample the texels `damage` of its first stage's texture (each
// triangle's map from texels to pixels, with a texel's filter reach around the damage).
Area Sampled(const Op& op, const Area& damage) {
    if (op.upload < 0 || op.shape.uvOffset < 0 || op.shape.matrix < 0 || op.shape.textureWidth <= 0) return op.bounds;
    const bool list = op.mode == GL_TRIANGLES && !op.quadIndexed, strip = op.mode == GL_TRIANGLE_STRIP,
               fan = op.mode == GL_TRIANGLE_FAN;
    if (!op.quadIndexed && !list && !strip && !fan) return op.bounds;
    const double d0 = double(damage.x0) - 1, e0 = double(damage.y0) - 1, d1 = double(damage.x1) + 1,
                 e1 = double(damage.y1) + 1;
    const double sMax = op.shape.textureWidth + 1.0, tMax = op.shape.textureHeight + 1.0;
    const std::uint8_t* v = OpVertices(op);
    const std::int64_t n = op.vertices;
    const std::int64_t triangles = op.quadIndexed ? n / 4 * 2 : list ? n / 3 : n - 2;
    Area out = kNowhere;
    for (std::int64_t k = 0; k < triangles; ++k) {
        std::int64_t idx[3];
        if (op.quadIndexed) {
            const std::int64_t q = k / 2 * 4;
            if (k % 2 == 0) {
                idx[0] = q, idx[1] = q + 1, idx[2] = q + 2;
            } else {
                idx[0] = q + 2, idx[1] = q + 3, idx[2] = q;
            }
        } else if (list) {
            idx[0] = 3 * k, idx[1] = 3 * k + 1, idx[2] = 3 * k + 2;
        } else if (strip) {
            idx[0] = k, idx[1] = k + 1, idx[2] = k + 2;
        } else {
            idx[0] = 0, idx[1] = k + 1, idx[2] = k + 2;
        }
        Point p[3];
        for (int i = 0; i < 3; ++i)
            if (!LoadVertex(op, v + idx[i] * op.stride, &p[i])) return op.bounds;
        double bx0 = 1e300, by0 = 1e300, bx1 = -1e300, by1 = -1e300;
        double s0 = 1e300, t0 = 1e300, s1 = -1e300, t1 = -1e300;
        bool affine = true;
        for (const Point& q : p) {
            bx0 = std::min(bx0, q.x), by0 = std::min(by0, q.y), bx1 = std::max(bx1, q.x), by1 = std::max(by1, q.y);
            s0 = std::min(s0, q.s), t0 = std::min(t0, q.t), s1 = std::max(s1, q.s), t1 = std::max(t1, q.t);
            // Texels are mapped straight only without perspective, and within the texture (a
            // repeated texture samples its damage elsewhere too).
            affine = affine && std::fabs(q.w - 1.0) < 1e-6 && q.s >= -1.0 && q.t >= -1.0 && q.s <= sMax && q.t <= tMax;
        }
        const Area whole = Around(bx0, by0, bx1, by1);
        if (!affine) {
            out = Union(out, whole);
            continue;
        }
        const double cs0 = std::max(s0, d0), ct0 = std::max(t0, e0), cs1 = std::min(s1, d1), ct1 = std::min(t1, e1);
        if (cs0 > cs1 || ct0 > ct1) continue; // samples none of the damage
        // pixel = A (texel - texel of p0) + pixel of p0
        const double ds1 = p[1].s - p[0].s, dt1 = p[1].t - p[0].t, ds2 = p[2].s - p[0].s, dt2 = p[2].t - p[0].t;
        const double det = ds1 * dt2 - ds2 * dt1;
        if (std::fabs(det) < 1e-9) {
            out = Union(out, whole);
            continue;
        }
        const double dx1 = p[1].x - p[0].x, dy1 = p[1].y - p[0].y, dx2 = p[2].x - p[0].x, dy2 = p[2].y - p[0].y;
        const double a = (dx1 * dt2 - dx2 * dt1) / det, b = (dx2 * ds1 - dx1 * ds2) / det;
        const double c = (dy1 * dt2 - dy2 * dt1) / det, d = (dy2 * ds1 - dy1 * ds2) / det;
        double mx0 = 1e300, my0 = 1e300, mx1 = -1e300, my1 = -1e300;
        for (int corner = 0; corner < 4; ++corner) {
            const double s = (corner & 1 ? cs1 : cs0) - p[0].s, t = (corner & 2 ? ct1 : ct0) - p[0].t;
            const double x = p[0].x + a * s + b * t, y = p[0].y + c * s + d * t;
            mx0 = std::min(mx0, x), my0 = std::min(my0, y), mx1 = std::max(mx1, x), my1 = std::max(my1, y);
        }
        out = Union(out, Intersect(Around(mx0, my0, mx1, my1), whole));
    }
    return Intersect(out, op.reach);
}

// Each framebuffer's damage this frame: where it is made again.
struct Damage {
    GLuint fbo;
    bool whole;
    Area area;
};
std::vector<Damage> s_damage;

void AddDamage(GLuint fbo, bool bounded, const Area& area) {
    Damage* d = nullptr;
    for (Damage& e : s_damage)
        if (e.fbo == fbo) d = &e;
    if (!d) {
        s_damage.push_back(Damage{fbo, false, kNowhere});
        d = &s_damage.back();
    }
    if (!bounded)
        d->whole = true;
    else
        d->area = Union(d->area, area);
}

const Damage* DamageOfTexture(GLuint texture) {
    for (const Damage& d : s_damage) {
        const auto it = s_fbos.find(d.fbo);
        if (it == s_fbos.end()) continue;
        for (GLuint c : it->second.colour)
            if (c == texture) return &d;
    }
    return nullptr;
}

bool Contains(const std::vector<GLuint>& v, GLuint t) {
    return std::find(v.begin(), v.end(), t) != v.end();
}

std::vector<GLuint> s_opReads;
std::vector<std::pair<GLuint, GLuint>> s_colourOf; // texture, framebuffer

// The damage of a list of triangles that differs from the last frame's draw at its place in its
// vertices alone (a caret shown in a batch of bars, a glyph changed): the boxes of the triangles
// between the first and the last that differ, in both frames. Triangles equal in bytes, state and
// placing put the same pixels, whatever their neighbours (the draws placed for the recorder are
// the device's own programs', which read nothing of a vertex's or triangle's number); the
// triangles before and after the run are those of the last frame, in the same order. False when
// the draws cannot be so compared.
bool AddChangedTriangles(const Op& op, const MadeOp& made) {
    if (made.bytesAt < 0 || !PlacedTriangles(op) || op.fbo != made.fbo || op.stateKey != made.stateKey ||
        op.stride != made.stride || !(op.reach == made.reach))
        return false;
    const Shape& a = op.shape;
    const Shape& b = made.shape;
    if (a.flipY != b.flipY || a.positionOffset != b.positionOffset ||
        std::memcmp(s_matrices[std::size_t(a.matrix)].m, made.matrix.m, sizeof(Matrix)) != 0)
        return false;
    for (int k = 0; k < 4; ++k)
        if (op.viewport[k] != made.viewport[k]) return false;
    const std::size_t triangle = std::size_t(3 * op.stride);
    const std::uint8_t* now = OpVertices(op);
    const std::uint8_t* before = s_madeBytes.data() + made.bytesAt;
    const std::int64_t n = op.vertices / 3, m = made.vertices / 3;
    std::int64_t head = 0, tail = 0;
    while (head < n && head < m && std::memcmp(now + head * triangle, before + head * triangle, triangle) == 0) ++head;
    while (tail < n - head && tail < m - head &&
           std::memcmp(now + (n - 1 - tail) * triangle, before + (m - 1 - tail) * triangle, triangle) == 0)
        ++tail;
    Area damage = kNowhere;
    auto add = [&](const std::uint8_t* v, std::int64_t first, std::int64_t last) {
        for (std::int64_t k = first; k < last; ++k) {
            double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
            for (std::int64_t i = 0; i < 3; ++i) {
                Point p;
                if (!LoadVertex(op, v + (3 * k + i) * op.stride, &p)) return false;
                x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
            }
            damage = Union(damage, Intersect(Around(x0, y0, x1, y1), op.reach));
        }
        return true;
    };
    // The last frame's triangles are placed as this frame's are: the same matrix, viewport and layout.
    if (!add(now, head, n - tail) || !add(before, head, m - tail)) return false;
    if (!IsEmpty(damage)) AddDamage(op.fbo, true, damage);
    return true;
}

// Works out the damage of the frame against the last one made; null when it can be made only
// there, else why it is made whole.
// The runs of ops at the frame's start and end whose keys equal the last frame's at their places.
std::size_t s_equalHead = 0, s_equalTail = 0;

const char* PlanDamage() {
    s_damage.clear();
    s_equalHead = s_equalTail = 0;
    if (!s_partial) return "partial frames off";
    if (!s_madeOpsValid || !s_opsWhole) return "no frame to compare";
    if (s_beginScissorBox == kEverywhere) return "the scissor box not known";
    const std::size_t n = s_ops.size(), m = s_madeOps.size();
    std::size_t head = 0, tail = 0;
    while (head < n && head < m && s_ops[head].key == s_madeOps[head].key) ++head;
    while (tail < n - head && tail < m - head && s_ops[n - 1 - tail].key == s_madeOps[m - 1 - tail].key) ++tail;
    s_equalHead = head, s_equalTail = tail;
    // Draws changed in place (as many in both frames between the equal ends) are compared with
    // their places' triangle by triangle where they can be.
    const bool inPlace = n == m;
    for (std::size_t i = head; i < n - tail; ++i) {
        if (inPlace && AddChangedTriangles(s_ops[i], s_madeOps[i])) continue;
        AddDamage(s_ops[i].fbo, s_ops[i].bounded, s_ops[i].bounds);
        if (inPlace) AddDamage(s_madeOps[i].fbo, s_madeOps[i].bounded, s_madeOps[i].bounds);
    }
    if (!inPlace)
        for (std::size_t i = head; i < m - tail; ++i)
            AddDamage(s_madeOps[i].fbo, s_madeOps[i].bounded, s_madeOps[i].bounds);
    // A texture's damage is its framebuffer's: one framebuffer each.
    s_colourOf.clear();
    auto oneEach = [](GLuint fbo) {
        const auto it = s_fbos.find(fbo);
        if (it == s_fbos.end()) return false;
        for (GLuint c : it->second.colour) {
            if (!c) continue;
            bool known = false;
            for (const auto& [texture, owner] : s_colourOf) {
                if (texture == c && owner != fbo) return false;
                known = known || texture == c;
            }
            if (!known) s_colourOf.emplace_back(c, fbo);
        }
        return true;
    };
    for (std::size_t i = 0; i < s_damage.size(); ++i)
        if (!oneEach(s_damage[i].fbo)) return "a texture in two framebuffers";
    // The surfaces' damage follows the draws that sample them, in order: each surface is read
    // only after its last draw (checked), so its damage is whole by then.
    s_opReads.clear();
    for (const Op& op : s_ops) {
        if (op.fbo != 0) {
            const auto it = s_fbos.find(op.fbo);
            if (it == s_fbos.end()) return "draws into an unknown framebuffer";
            for (GLuint c : it->second.colour)
                if (c && Contains(s_opReads, c)) return "draws into a surface it read";
            if (!oneEach(op.fbo)) return "a texture in two framebuffers";
            if (op.testsDepthOrStencil) return "tests depth or stencil";
        }
        if (op.id == kFnBlitFramebuffer) {
            const auto it = s_fbos.find(op.readFbo);
            if (it == s_fbos.end()) return "copies from an unknown framebuffer";
            for (GLuint c : it->second.colour) {
                if (!c) continue;
                if (!Contains(s_opReads, c)) s_opReads.push_back(c);
                if (const Damage* d = DamageOfTexture(c); d && (d->whole || !IsEmpty(d->area)))
                    AddDamage(op.fbo, false, kNowhere);
            }
            continue;
        }
        if (op.id != kFnDrawArrays && op.id != kFnDrawElementsBaseVertex) continue;
        for (unsigned u = 0; u < kSampledUnits; ++u) {
            const GLuint t = op.textures[u];
            if (!t) continue;
            if (!Contains(s_opReads, t)) s_opReads.push_back(t);
            const Damage* d = DamageOfTexture(t);
            if (!d || (!d->whole && IsEmpty(d->area))) continue;
            if (d->whole || u != 0 || !op.bounded)
                AddDamage(op.fbo, op.bounded, op.bounds);
            else
                AddDamage(op.fbo, true, Sampled(op, d->area));
        }
    }
    // A framebuffer damaged only by the last frame's draws, not drawn in this one, keeps what they
    // left, as a whole frame would.
    return nullptr;
}

// The ops before this one have their bounds (a frame made in parts bounds each part's ops once it
// has been handed to the driver, while the driver draws it).
std::size_t s_boundedOps = 0;

void BoundOps() {
    for (std::size_t i = s_boundedOps; i < s_ops.size(); ++i) Bound(s_ops[i]);
    s_boundedOps = s_ops.size();
}

// The vertex bytes kept of a frame made are bounded: a frame of many vertices (particles) has
// its draws compared whole, as before. The room grows by doublings from 64 KB, so that a frame
// mapping a little more than the last asks for no memory.
constexpr std::size_t kMadeBytesLimit = std::size_t(256) << 10;

void KeepMadeOps(bool valid) {
    s_madeOps.clear();
    s_madeBytesUsed = 0;
    s_madeOpsValid = valid && s_opsWhole;
    if (!s_madeOpsValid) return;
    for (const Op& op : s_ops) {
        MadeOp& made = s_madeOps.emplace_back();
        made.key = op.key, made.id = op.id, made.fbo = op.fbo, made.bounded = op.bounded, made.bounds = op.bounds;
        made.testsDepthOrStencil = op.testsDepthOrStencil;
        if (!PlacedTriangles(op)) continue;
        const std::size_t bytes = std::size_t(op.vertices * op.stride);
        if (s_madeBytesUsed + bytes > kMadeBytesLimit) continue;
        if (s_madeBytesUsed + bytes > s_madeBytes.size()) {
            std::size_t room = std::max<std::size_t>(std::size_t(64) << 10, s_madeBytes.size());
            while (room < s_madeBytesUsed + bytes) room *= 2;
            s_madeBytes.resize(room);
        }
        std::memcpy(s_madeBytes.data() + s_madeBytesUsed, OpVertices(op), bytes);
        made.bytesAt = std::int64_t(s_madeBytesUsed);
        s_madeBytesUsed += bytes;
        made.stateKey = op.stateKey;
        made.vertices = op.vertices;
        made.stride = op.stride;
        made.reach = op.reach;
        for (int k = 0; k < 4; ++k) made.viewport[k] = op.viewport[k];
        made.shape = op.shape;
        made.matrix = s_matrices[std::size_t(op.shape.matrix)];
    }
}

// The scissor as the frame's calls set it, and as the GL has it while a frame is made in part.
struct ScissorState {
    bool on;
    Area box;
};
ScissorState s_wanted, s_replayScissor;

void ApplyScissor(const ScissorState& want) {
    if (want.on != s_replayScissor.on) {
        if (want.on)
            s_real.Enable(GL_SCISSOR_TEST);
        else
            s_real.Disable(GL_SCISSOR_TEST);
        s_replayScissor.on = want.on;
    }
    if (want.on && !(want.box == s_replayScissor.box)) {
        s_real.Scissor(GLint(want.box.x0), GLint(want.box.y0), GLsizei(want.box.x1 - want.box.x0),
                       GLsizei(want.box.y1 - want.box.y0));
        s_replayScissor.box = want.box;
    }
}

// The window: whether its back buffer holds the picture last presented (the last presentation
// copied an area of it to the window and left it as it was), and what the frames made since the
// last presentation changed in it.
bool s_backKept = false;
Damage s_windowPending{0, true, kNowhere};

// Before an op of a frame made in part: false when it touches nothing of its target's damage.
// `within` gets the damage the op is held to, when it is less than its scissor alone gives.
bool HoldToDamage(const Op& op, std::optional<Area>& within) {
    within.reset();
    if (op.fbo == 0 && !s_backKept) {
        // The back buffer's content is not known: the window is drawn whole.
        ApplyScissor(s_wanted);
        return true;
    }
    const Damage* d = nullptr;
    for (const Damage& e : s_damage)
        if (e.fbo == op.fbo) d = &e;
    if (!d) return false;
    if (d->whole) {
        ApplyScissor(s_wanted);
        return true;
    }
    // Within what a GL scissor box can hold.
    constexpr Area kPixels{0, 0, 1 << 24, 1 << 24};
    const Area area = Intersect(s_wanted.on ? Intersect(s_wanted.box, d->area) : d->area, kPixels);
    if (IsEmpty(area)) return false;
    ApplyScissor(ScissorState{true, area});
    within = area;
    return true;
}

// The run of a triangle list's triangles that may put pixels into `area`: from the first whose
// box reaches it to the last (a triangle that cannot be placed counts as reaching). Triangles
// outside it put nothing inside the scissor, so the run draws exactly what the whole list draws
// there, in the same order, and the GL shades and sets up only the run. False when none reaches.
bool TrianglesReaching(const Op& op, const Area& area, std::int64_t* firstTriangle, std::int64_t* triangles) {
    constexpr std::int64_t corners = 3;
    const std::uint8_t* v = OpVertices(op);
    const std::int64_t n = op.vertices / corners;
    std::int64_t lo = -1, hi = -1;
    for (std::int64_t k = 0; k < n; ++k) {
        double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
        bool reaches = false;
        for (std::int64_t i = 0; i < corners; ++i) {
            Point p;
            if (!LoadVertex(op, v + (corners * k + i) * op.stride, &p)) {
                reaches = true;
                break;
            }
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        }
        if (!reaches) reaches = !IsEmpty(Intersect(Around(x0, y0, x1, y1), area));
        if (!reaches) continue;
        if (lo < 0) lo = k;
        hi = k;
    }
    if (lo < 0) return false;
    *firstTriangle = lo;
    *triangles = hi - lo + 1;
    return true;
}

std::int64_t DamagedPixels() {
    std::int64_t pixels = 0;
    for (const Damage& d : s_damage) {
        if (d.fbo == 0) continue;
        if (d.whole) return -1;
        if (!IsEmpty(d.area)) pixels += (d.area.x1 - d.area.x0) * (d.area.y1 - d.area.y0);
    }
    return pixels;
}

template <int Id> struct Slot;
#define QF_GL_SLOT_OF(name, ret, args)                                                                                 \
    template <> struct Slot<kFn##name> {                                                                               \
        static decltype(GLFunctions::name) Get() { return s_real.name; }                                               \
    };
QF_GL_FUNCTIONS(QF_GL_SLOT_OF)
#undef QF_GL_SLOT_OF

template <typename R, typename... A, std::size_t... I>
void CallWith(R (*f)(A...), const std::uint64_t* w, std::index_sequence<I...>) {
    f(FromWord<A>(w[I])...);
}
template <int Id, typename F> struct Replayer;
template <int Id, typename R, typename... A> struct Replayer<Id, R (*)(A...)> {
    static void Run(const std::uint64_t* w) { CallWith(Slot<Id>::Get(), w, std::index_sequence_for<A...>{}); }
};
using ReplayFn = void (*)(const std::uint64_t*);
ReplayFn s_replay[kFnCount] = {};

// Makes a call that carries data; `w` is its first argument word, `data` its bytes.
void ReplayData(int id, const std::uint64_t* w, const void* data) {
    switch (id) {
        case kFnBufferData:
            s_real.BufferData(GLenum(w[0]), GLsizeiptr(w[1]), w[3] ? data : nullptr, GLenum(w[2]));
            break;
        case kFnBufferSubData:
            s_real.BufferSubData(GLenum(w[0]), GLintptr(w[1]), GLsizeiptr(w[2]), data);
            break;
        case kFnClearBufferfv:
            s_real.ClearBufferfv(GLenum(w[0]), GLint(w[1]), static_cast<const GLfloat*>(data));
            break;
        case kFnClearBufferiv:
            s_real.ClearBufferiv(GLenum(w[0]), GLint(w[1]), static_cast<const GLint*>(data));
            break;
        case kFnDrawBuffers:
            s_real.DrawBuffers(GLsizei(w[0]), static_cast<const GLenum*>(data));
            break;
        default:
            break;
    }
}

int DataArgs(int id) {
    switch (id) {
        case kFnBufferData:
            return 4;
        case kFnBufferSubData:
            return 3;
        case kFnClearBufferfv:
        case kFnClearBufferiv:
            return 2;
        case kFnDrawBuffers:
            return 1;
        default:
            return -1;
    }
}

// A clear of a framebuffer that the frame then leaves for other framebuffers' ops, and comes back
// to, is made beside its framebuffer's next op in a frame made in part: a rasterizer that works a
// framebuffer at a time (the software one, a scene each) then takes the clear and the draws after
// it in one go. Nothing between them reads or writes the cleared framebuffer, and what the clear
// obeys (its write masks, the draw buffers, the switches) is the same there, so it clears the
// same pixels to the same values; the scissor it had is put back around it.
std::vector<char> s_clearLater; // by op
struct LaterClear {
    GLuint fbo;
    const std::uint64_t* call;
    ScissorState scissor;
};
std::vector<LaterClear> s_laterClears;

// The write masks the clear `op` obeys: colour, depth, stencil.
void MasksObeyed(const Op& op, const std::uint64_t* call, bool obeys[3]) {
    const GLenum buffer = GLenum(call[1]);
    obeys[0] = op.id != kFnClearBufferfi && buffer == GL_COLOR;
    obeys[1] = op.id == kFnClearBufferfi || buffer == GL_DEPTH;
    obeys[2] = op.id == kFnClearBufferfi || buffer == GL_STENCIL;
}

// Whether `op` samples an image of `target`: its colours, or the depth a clear may clear.
bool ReadsImagesOf(const Op& op, const FboInfo* target) {
    if (!target) return false;
    const GLuint images[] = {target->colour[0], target->colour[1], target->colour[2],
                             target->colour[3], target->depth,     target->stencil};
    for (GLuint image : images) {
        if (!image) continue;
        for (GLuint t : op.textures)
            if (t == image) return true;
    }
    return false;
}

void PlanLaterClears() {
    s_clearLater.assign(s_ops.size(), 0);
    const std::uint64_t* const begin = s_list.data();
    for (std::size_t i = 0; i < s_ops.size(); ++i) {
        const Op& clear = s_ops[i];
        if (!IsClear(clear.id)) continue;
        const auto it = s_fbos.find(clear.fbo);
        const FboInfo* target = it == s_fbos.end() ? nullptr : &it->second;
        std::size_t next = i + 1;
        bool apart = true;
        for (; next < s_ops.size() && s_ops[next].fbo != clear.fbo; ++next) {
            const Op& op = s_ops[next];
            if ((op.id == kFnBlitFramebuffer && op.readFbo == clear.fbo) || ReadsImagesOf(op, target)) apart = false;
        }
        if (!apart || next == i + 1 || next == s_ops.size()) continue;
        bool obeys[3];
        MasksObeyed(clear, begin + clear.at, obeys);
        std::uint64_t masks[3] = {clear.masks[0], clear.masks[1], clear.masks[2]};
        const std::uint64_t* p = begin + clear.at;
        p += 1 + (*p >> 16);
        for (const std::uint64_t* end = begin + s_ops[next].at; p < end && apart; p += 1 + (*p >> 16)) {
            const int id = int(*p & 0xFFFF);
            const std::size_t n = std::size_t(*p >> 16);
            const int mask = id == kFnColorMask ? 0 : id == kFnDepthMask ? 1 : id == kFnStencilMask ? 2 : -1;
            if (mask >= 0) {
                std::uint64_t value = Mix(0x77u, std::uint64_t(id));
                for (std::size_t k = 0; k < n; ++k) value = Mix(value, p[1 + k]);
                masks[mask] = value;
            } else if (id == kFnEnable || id == kFnDisable) {
                const GLenum cap = GLenum(p[1]);
                apart = cap == GL_SCISSOR_TEST || cap == GL_BLEND || cap == GL_DEPTH_TEST || cap == GL_STENCIL_TEST ||
                        cap == GL_CULL_FACE;
            } else if (id == kFnDrawBuffers) {
                apart = false;
            }
        }
        for (int k = 0; k < 3; ++k) apart = apart && (!obeys[k] || masks[k] == clear.masks[k]);
        s_clearLater[i] = apart;
    }
}

// The clears of depth or stencil alone that a frame made in part leaves out (by op). A surface's
// depth and stencil are written by its clears only while none of its draws tests them (a draw
// writes depth or stencil only with the test on), and a frame is made in part only when none of
// its draws into a surface does: such a clear at a place where the last frame made had the same
// one (the same values, masks and scissor, in the runs of equal ops at the ends) finds the values
// it writes there already, left by that frame's clear, or by the clear before it that was made.
// The last frame's draws into the surface must not test them either, nor a copy write into it.
std::vector<char> s_leaveOut; // by op

void PlanClearsLeftOut() {
    s_leaveOut.assign(s_ops.size(), 0);
    const std::uint64_t* const begin = s_list.data();
    const std::size_t n = s_ops.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Op& clear = s_ops[i];
        if (!IsClear(clear.id) || clear.fbo == 0 || (i >= s_equalHead && i < n - s_equalTail)) continue;
        bool obeys[3]; // the buffers it writes: colour, depth, stencil
        MasksObeyed(clear, begin + clear.at, obeys);
        const auto target = s_fbos.find(clear.fbo);
        if (obeys[0] || target == s_fbos.end()) continue;
        // The framebuffers holding the same depth or stencil image write it as this one does.
        const FboInfo cleared = target->second;
        auto writes = [&cleared](GLuint fbo, bool testsDepthOrStencil, int id) {
            if (!testsDepthOrStencil && id != kFnBlitFramebuffer) return false;
            const auto it = s_fbos.find(fbo);
            if (it == s_fbos.end()) return true;
            const FboInfo& f = it->second;
            return (cleared.depth && (f.depth == cleared.depth || f.stencil == cleared.depth)) ||
                   (cleared.stencil && (f.depth == cleared.stencil || f.stencil == cleared.stencil));
        };
        bool untouched = cleared.depth || cleared.stencil;
        for (const Op& op : s_ops) untouched = untouched && !writes(op.fbo, op.testsDepthOrStencil, op.id);
        for (const MadeOp& op : s_madeOps) untouched = untouched && !writes(op.fbo, op.testsDepthOrStencil, op.id);
        s_leaveOut[i] = untouched;
    }
}

// Before an op of a frame made in part: the clears of its framebuffer kept for it.
void MakeLaterClears(GLuint fbo) {
    if (s_laterClears.empty()) return;
    std::size_t kept = 0;
    for (const LaterClear& c : s_laterClears) {
        if (c.fbo != fbo) {
            s_laterClears[kept++] = c;
            continue;
        }
        ApplyScissor(c.scissor);
        const int id = int(*c.call & 0xFFFF);
        const int args = DataArgs(id);
        if (args >= 0)
            ReplayData(id, c.call + 1, c.call + 1 + args + 1);
        else
            s_replay[id](c.call + 1);
        ++g_GLRecorderStats.madeCalls;
        ++g_GLRecorderStats.clearsMadeLater;
    }
    s_laterClears.resize(kept);
}

// Makes the list; `partial`: every op held to its target's damage (s_damage), the ops outside it
// left out, the scissor the frame's calls set kept aside and put back at the end. The list and
// the mapped bytes stay for what follows (the bounds of the frame's draws read them) until
// DropList.
void Replay(bool partial = false) {
    const std::uint64_t* const begin = s_list.data();
    const std::uint64_t* p = begin + s_madeTo;
    const std::uint64_t* end = begin + s_list.size();
    std::size_t nextOp = 0;
    if (partial) {
        s_wanted = s_replayScissor = ScissorState{s_beginScissor, s_beginScissorBox};
    }
    while (p < end) {
        const int id = int(*p & 0xFFFF);
        const std::size_t n = std::size_t(*p >> 16);
        const int args = DataArgs(id);
        if (partial) {
            if ((id == kFnEnable || id == kFnDisable) && GLenum(p[1]) == GL_SCISSOR_TEST) {
                s_wanted.on = id == kFnEnable;
                p += 1 + n;
                continue;
            }
            if (id == kFnScissor) {
                s_wanted.box =
                    Area{std::int64_t(GLint(p[1])), std::int64_t(GLint(p[2])),
                         std::int64_t(GLint(p[1])) + GLsizei(p[3]), std::int64_t(GLint(p[2])) + GLsizei(p[4])};
                p += 1 + n;
                continue;
            }
            if (nextOp < s_ops.size() && s_ops[nextOp].at == std::size_t(p - begin)) {
                const std::size_t index = nextOp++;
                const Op& op = s_ops[index];
                MakeLaterClears(op.fbo);
                if (index < s_leaveOut.size() && s_leaveOut[index]) {
                    ++g_GLRecorderStats.clearsLeftOut;
                    p += 1 + n;
                    continue;
                }
                std::optional<Area> within;
                if (!HoldToDamage(op, within)) {
                    p += 1 + n;
                    continue;
                }
                if (index < s_clearLater.size() && s_clearLater[index]) {
                    s_laterClears.push_back(LaterClear{op.fbo, p, s_replayScissor});
                    p += 1 + n;
                    continue;
                }
                // A list of triangles held to a damage draws only the run of them that reaches it.
                if (within && id == kFnDrawArrays && op.mode == GL_TRIANGLES && op.shaped && op.upload >= 0 &&
                    op.shape.matrix >= 0 && op.vertices > 0 && op.vertices % 3 == 0) {
                    std::int64_t first = 0, triangles = 0;
                    if (TrianglesReaching(op, *within, &first, &triangles))
                        s_real.DrawArrays(GLenum(p[1]), GLint(p[2]) + GLint(3 * first), GLsizei(3 * triangles));
                    p += 1 + n;
                    continue;
                }
            }
        }
        if (id == kFnMapFromBlob) {
            const auto length = GLsizeiptr(p[3]);
            void* out = s_real.MapBufferRange(GLenum(p[1]), GLintptr(p[2]), length, GLbitfield(p[4]));
            if (out) std::memcpy(out, s_blob.bytes.get() + p[5], std::size_t(length));
            s_real.UnmapBuffer(GLenum(p[1]));
        } else if (args >= 0)
            ReplayData(id, p + 1, p + 1 + args + 1);
        else
            s_replay[id](p + 1);
        ++g_GLRecorderStats.madeCalls;
        p += 1 + n;
    }
    if (partial) {
        s_laterClears.clear(); // each has its framebuffer's op after it
        ApplyScissor(s_wanted);
    }
    s_madeTo = s_list.size();
}

void DropList() {
    s_list.clear();
    s_blob.size = 0;
    s_madeTo = 0;
}

// Whether the frame is to be made whole at its end whatever the rest of it draws: it does not
// follow the last frame made (see GLRecorder_EndFrame), or it changes the last frame's draws and
// is not to be made in part, or a run of its draws changes many vertices at their places.
bool MadeWholeAnyway() {
    if (s_dirty || !s_selfContained || !s_lastValid) return true;
    return s_changedWidely || (s_changed && !s_partial);
}

// A hand-over to the driver recorded in the frame: a frame sure to be made whole is made up to
// here (the hand-over with it), and the bounds of the ops made are worked out while the driver
// draws them.
void HandOver() {
    if (!s_recording || s_map.pending || !(s_madeInParts || MadeWholeAnyway())) return;
    s_madeInParts = true;
    Replay();
    BoundOps();
}

// The calls recorded so far are made, and the rest of the frame goes straight to the GL.
void GoLive() {
    if (!s_recording) return;
    Replay();
    DropList();
    s_recording = false;
    s_live = true;
    s_opsWhole = false;
}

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
            ForgetObject(kObjectFramebuffer, names[i]);
        }
        if (id == kFnDeleteVertexArrays) {
            s_vaos.erase(names[i]);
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
