// What the frame recorder's files share: its state (the call list, the mirror of the GL, what a
// frame depends on, the frame's ops and damage) and the functions one file gives another. Hidden,
// so that the state and the functions bind inside the program as they did while local to one file.
//
// Sections:
//   The call list, what the GL holds and what a frame depends on
//   The frame's ops and their damage, and making
#pragma once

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

#pragma GCC visibility push(hidden)
namespace glrec {

// ---- The call list, what the GL holds and what a frame depends on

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
std::uint64_t HashBytes(std::uint64_t h, const void* data, std::size_t bytes);

// The list: a header word (the entry point in the low 16 bits, the words after it above), then one
// word per argument; calls that carry data hold it after their arguments (its byte count, then the
// bytes in whole words).
inline GLFunctions s_real;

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

inline WordList s_list;

inline bool s_installed = false, s_enabled = true, s_recording = false, s_live = false;

inline bool s_selfContained = true;

inline const char* s_notSelfContainedBecause = "";

inline bool s_dirty = true; // something reached the GL outside a recorded frame since the last one made

inline bool s_lastValid = false;

// A frame sure to be made whole is made a part at a time while it is recorded, at each hand-over
// to the driver that its calls ask for: the driver's rasterizer threads then start on the first
// parts while the rest is recorded. The list stays whole (the frame is still kept for the next
// one's comparison); the words before s_madeTo have been made.
inline bool s_madeInParts = false;

inline std::size_t s_madeTo = 0;

// The frame's draws that differ from the last frame made's draw at the same place: the vertices
// of the present run of them (a draw equal to its place's ends it), and whether a run has carried
// many (a local change, a run of few, is what a frame made in part draws at a fraction of the cost).
inline bool s_changed = false;

inline std::int64_t s_changedRun = 0;

inline bool s_changedWidely = false;

// A run of changed draws of this many vertices is taken for a change that a frame made in part
// would draw nearly whole as well. Half a full batch of the vertex builder: a frame whose first
// full batch has changed (particles, tiles) is known to be made whole by the end of that batch,
// so that its first part reaches the driver then.
constexpr std::int64_t kWideChangeVertices = 8192;

inline std::uint64_t s_hash = 0, s_lastHash = 0, s_beginState = 0;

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

inline StateTable s_state;

inline std::uint64_t s_stateSum = 0;

inline std::uint64_t Key(std::uint64_t a, std::uint64_t b = 0, std::uint64_t c = 0) {
    return Mix(Mix(Mix(0x51u, a), b), c);
}
bool SetIn(std::uint64_t* sum, std::uint64_t key, std::uint64_t value);

inline void SetState(std::uint64_t key, std::uint64_t value) {
    SetIn(&s_stateSum, key, value);
}

// State no draw reads (selectors, read-back and upload settings, the work units' bindings): part
// of what the GL holds between frames, not of what a draw depends on.
inline std::uint64_t s_sideSum = 0;

inline void SetSide(std::uint64_t key, std::uint64_t value) {
    SetIn(&s_sideSum, key, value);
}

// The entries that belong to one GL object (a texture's parameters, a framebuffer's buffers, a
// vertex array's attributes), by the object's kind and name, with the sum each is in: they go
// with the object, or a program that makes and frees objects (surfaces, room after room) would
// grow the table without end.
enum ObjectKind : std::uint64_t { kObjectTexture = 1, kObjectFramebuffer, kObjectVertexArray };

inline std::uint64_t ObjectTag(ObjectKind kind, GLuint name) {
    return (std::uint64_t(kind) << 32) | name;
}

struct ObjectKey {
    std::uint64_t key;
    std::uint64_t* sum;
};

inline std::unordered_map<std::uint64_t, std::vector<ObjectKey>> s_keysOf;

inline void SetOf(ObjectKind kind, GLuint name, std::uint64_t* sum, std::uint64_t key, std::uint64_t value) {
    if (SetIn(sum, key, value) && name != 0) s_keysOf[ObjectTag(kind, name)].push_back({key, sum});
}
void ForgetObject(ObjectKind kind, GLuint name);

// A program's uniforms count for the draws that use it only: each program has a sum of its own,
// and the sum of all of them is part of the GL's state between frames.
inline std::unordered_map<GLuint, std::uint64_t> s_programSums;

inline std::uint64_t s_uniformSum = 0;

inline void SetUniform(GLuint program, std::uint64_t key, std::uint64_t value) {
    std::uint64_t& sum = s_programSums[program];
    const std::uint64_t before = sum;
    SetIn(&sum, key, value);
    s_uniformSum ^= before ^ sum;
}

inline std::uint64_t WholeState() {
    return s_stateSum ^ s_sideSum ^ s_uniformSum;
}

constexpr unsigned kUnits = 32, kSampledUnits = 8;

constexpr GLuint kRenderbufferBit = 0x80000000u;

inline GLuint s_drawFbo = 0, s_readFbo = 0, s_vao = 0, s_program = 0, s_arrayBuffer = 0, s_uniformBuffer = 0;

inline GLuint s_unit = 0, s_unitTex[kUnits] = {}, s_renderbuffer = 0;

inline bool s_scissor = false, s_blend = false, s_depthTest = false, s_stencilTest = false, s_fullColourMask = true;

inline bool s_depthMask = true;

inline GLenum s_depthFunc = GL_LESS;

inline bool s_stencilAlways = true, s_stencilOpsSettle = true;

inline GLuint s_stencilMask = 0xFFFFFFFFu;

struct FboInfo {
    GLuint colour[4] = {};
    GLuint depth = 0, stencil = 0;
};

inline std::unordered_map<GLuint, FboInfo> s_fbos;

struct VaoInfo {
    GLuint buffer = 0;
    GLsizei stride = 0;
};

inline std::unordered_map<GLuint, VaoInfo> s_vaos;

// The entry of one name in s_fbos or s_vaos, kept from the last look-up while the table is as it
// was (each insertion or removal counts a change): a frame's draws go to a few framebuffers
// from a few vertex arrays, and each draw asks for both two or three times.
template <typename Info> struct LastFound {
    const std::unordered_map<GLuint, Info>* table;
    std::uint64_t changes = 0, seen = ~0ull;
    GLuint name = 0;
    const Info* info = nullptr;
    const Info* Find(GLuint n) {
        if (n != name || seen != changes) {
            const auto it = table->find(n);
            info = it == table->end() ? nullptr : &it->second;
            name = n;
            seen = changes;
        }
        return info;
    }
};

inline LastFound<FboInfo> s_fboFound{&s_fbos};

inline LastFound<VaoInfo> s_vaoFound{&s_vaos};

// The areas of each target cleared in the frame (a whole clear, or the scissor box of a clear
// of part, as views clear their ports), and the textures read.
struct Area {
    std::int64_t x0, y0, x1, y1;
    bool Holds(const Area& a) const { return x0 <= a.x0 && y0 <= a.y0 && a.x1 <= x1 && a.y1 <= y1; }
};

constexpr Area kEverywhere{INT64_MIN, INT64_MIN, INT64_MAX, INT64_MAX};

// A frame's few GL names (targets cleared, buffers drawn from, textures read): a short list
// searched end to end beats a hash table here. The name's place in the list, or -1.
inline int IndexOf(const std::vector<GLuint>& names, GLuint name) {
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

inline Cleared s_clearedColour, s_clearedDepth, s_clearedStencil;

inline std::vector<GLuint> s_read;

inline bool WasRead(GLuint t) {
    return IndexOf(s_read, t) >= 0;
}

inline Area s_scissorBox = kEverywhere;

// The area the next draw or clear can touch.
inline Area Reach() {
    return s_scissor ? s_scissorBox : kEverywhere;
}

struct Range {
    std::int64_t lo, hi;
};

// By buffer, in a short list as the cleared areas are (a frame draws from a few).
struct VertexReads {
    std::vector<GLuint> buffers;
    std::vector<Range> ranges;
    Range* Find(GLuint buffer) {
        const int i = IndexOf(buffers, buffer);
        return i < 0 ? nullptr : &ranges[std::size_t(i)];
    }
};

inline VertexReads s_vertexReads;
void EmptyCleared(Cleared& cleared);
void EmptyVertexReads();

struct PendingMap {
    bool pending = false;
    GLenum target = 0;
    GLintptr offset = 0;
    GLsizeiptr length = 0;
    GLbitfield access = 0;
};

inline PendingMap s_map;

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

inline Blob s_blob, s_lastBlob;

// The maps of this frame and of the last (see MapHash).
struct MapSeen {
    std::size_t at, length;
    std::uint64_t hash;
};

constexpr std::size_t kComparedMapBytes = std::size_t(4) << 20;

inline std::vector<MapSeen> s_mapsSeen, s_lastMapsSeen;
std::uint8_t* GrowBlob(std::size_t n);

inline std::size_t s_mapAt = 0;

constexpr int kFnMapFromBlob = kFnCount; // a map, its bytes in the blob

inline void NotSelfContained(const char* why) {
    s_selfContained = false;
    s_notSelfContainedBecause = why;
}
void DrawIntoTarget();

// What each draw stage held when its texture was last noted as read in this frame: a draw whose
// stages hold what the draw before it read (most draws of a frame) searches the list for none.
inline GLuint s_unitNoted[kSampledUnits] = {};

// The draw stages bound since their textures were last noted (a draw changes one or none).
inline unsigned s_unitsToNote = ~0u;
void ReadBoundTextures();
void ClearBuffer(GLenum buffer, GLint drawBuffer);
void VerticesRead(GLint first, GLsizei count);

inline void VerticesWritten(GLuint buffer, std::int64_t lo, std::int64_t hi) {
    if (!s_recording) return;
    const Range* read = s_vertexReads.Find(buffer);
    if (read && lo < read->hi && hi > read->lo) NotSelfContained("rewrites vertex data it drew from");
}
void BufferWritten(GLenum target, GLintptr offset, GLsizeiptr size, const void* data, bool whole);

// The frame's hash takes the calls that draw, clear or write data, with the state in force at
// each (the table's sum): calls that set state only count through what they set, so a frame
// whose caches set the same state by other calls hashes the same.
inline std::uint64_t StateOf(std::uint64_t key) {
    return s_state.Find(key);
}
std::uint64_t StateFor(int id);

// The state an op's call reads, as its note worked it out just before the call is recorded (the
// state cannot change between the two): a draw's is a lookup of its program's uniforms.
inline int s_notedStateId = -1;

inline std::uint64_t s_notedState = 0;

inline void HashContent(int id, const std::uint64_t* words, std::size_t n) {
    const std::uint64_t state = id == s_notedStateId ? s_notedState : StateFor(id);
    s_notedStateId = -1;
    s_hash = Mix(Mix(s_hash, std::uint64_t(id)), state);
    for (std::size_t i = 0; i < n; ++i) s_hash = Mix(s_hash, words[i]);
}

// A header and its words at the list's end (a call has a few words: a loop beats insert's).
inline void Append(std::uint64_t header, const std::uint64_t* words, std::size_t n) {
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
                    std::size_t bytes);

// ---- The frame's ops and their damage, and making

// The vertex data written in the frame, by buffer and range, with where its bytes are kept.
struct Upload {
    GLuint buffer;
    std::int64_t lo, hi;
    bool inBlob, hasData; // no data: the buffer's storage made anew
    std::size_t at;       // the bytes' offset in the blob, or in the list's words
    std::uint64_t hash;
};

inline std::vector<Upload> s_uploads;

inline GLuint s_mapBuffer = 0;

inline void NoteUpload(GLuint buffer, std::int64_t lo, std::int64_t hi, bool inBlob, std::size_t at,
                       std::uint64_t hash) {
    if (s_recording) s_uploads.push_back(Upload{buffer, lo, hi, inBlob, true, at, hash});
}

inline void NoteOrphaned(GLuint buffer) {
    if (s_recording) s_uploads.push_back(Upload{buffer, 0, INT64_MAX, false, false, 0, 0});
}
int FindUpload(GLuint buffer, std::int64_t lo, std::int64_t hi);

constexpr Area kNowhere{INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};

inline bool IsEmpty(const Area& a) {
    return a.x0 >= a.x1 || a.y0 >= a.y1;
}

inline Area Union(const Area& a, const Area& b) {
    if (IsEmpty(a)) return b;
    if (IsEmpty(b)) return a;
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

inline Area Intersect(const Area& a, const Area& b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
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

inline std::vector<Matrix> s_matrices;

inline Shape s_nextShape;

inline bool s_shapeNext = false;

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

inline std::vector<Op> s_ops;

inline bool s_opsWhole = true; // every draw, clear and copy of the frame is in s_ops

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

inline std::vector<MadeOp> s_madeOps;

inline bool s_madeOpsValid = false;

inline std::int64_t s_viewport[4] = {};

inline bool s_partial = true;

inline bool s_beginScissor = false;

inline Area s_beginScissorBox = kEverywhere;

template <int Id> void NoteOp(const std::uint64_t* args) {
    if (!s_recording) return;
    // Made where it stays: an op is a few hundred bytes, and a frame notes one for each draw.
    const std::size_t place = s_ops.size();
    Op& op = s_ops.emplace_back();
    op.at = s_list.size();
    op.id = Id;
    op.fbo = s_drawFbo;
    op.reach = Reach();
    s_notedState = StateFor(Id);
    s_notedStateId = Id;
    std::uint64_t key = Mix(Mix(Mix(0x0B5u, std::uint64_t(Id)), s_notedState), s_drawFbo);
    if constexpr (Id == kFnDrawArrays || Id == kFnDrawElementsBaseVertex) {
        op.stateKey = Mix(key, args[0]);
        const VaoInfo* vao = s_vaoFound.Find(s_vao);
        const GLuint buffer = vao ? vao->buffer : 0;
        op.stride = vao ? vao->stride : 0;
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
    if (!s_madeOpsValid || place >= s_madeOps.size() || s_madeOps[place].key != key) {
        s_changed = true;
        s_changedRun += op.vertices > 0 ? op.vertices : 1;
        s_changedWidely = s_changedWidely || s_changedRun >= kWideChangeVertices;
    } else {
        s_changedRun = 0;
    }
}
void Bound(Op& op);

// Each framebuffer's damage this frame: where it is made again.
struct Damage {
    GLuint fbo;
    bool whole;
    Area area;
};

inline std::vector<Damage> s_damage;
const char* PlanDamage();

// The ops before this one have their bounds (a frame made in parts bounds each part's ops once it
// has been handed to the driver, while the driver draws it).
inline std::size_t s_boundedOps = 0;

inline void BoundOps() {
    for (std::size_t i = s_boundedOps; i < s_ops.size(); ++i) Bound(s_ops[i]);
    s_boundedOps = s_ops.size();
}
void KeepMadeOps(bool valid);

// The window: whether its back buffer holds the picture last presented (the last presentation
// copied an area of it to the window and left it as it was), and what the frames made since the
// last presentation changed in it.
inline bool s_backKept = false;

inline Damage s_windowPending{0, true, kNowhere};
std::int64_t DamagedPixels();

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

inline ReplayFn s_replay[kFnCount] = {};
void PlanLaterClears();
void PlanClearsLeftOut();
void Replay(bool partial = false);

inline void DropList() {
    s_list.clear();
    s_blob.size = 0;
    s_madeTo = 0;
}

// Whether the frame is to be made whole at its end whatever the rest of it draws: it does not
// follow the last frame made (see GLRecorder_EndFrame), or it changes the last frame's draws and
// is not to be made in part, or a run of its draws changes many vertices at their places.
inline bool MadeWholeAnyway() {
    if (s_dirty || !s_selfContained || !s_lastValid) return true;
    return s_changedWidely || (s_changed && !s_partial);
}

// A hand-over to the driver recorded in the frame: a frame sure to be made whole is made up to
// here (the hand-over with it), and the bounds of the ops made are worked out while the driver
// draws them.
inline void HandOver() {
    if (!s_recording || s_map.pending || !(s_madeInParts || MadeWholeAnyway())) return;
    s_madeInParts = true;
    Replay();
    BoundOps();
}
void GoLive();

} // namespace glrec
#pragma GCC visibility pop
