// The frame recorder's drawing only where the frame changed, and its making of a frame.
//
// Sections:
//   Drawing only where it changed the frame's ops, their bounds, the damage
//   Making                        Replay, GoLive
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

// ---- Drawing only where the frame changed

const std::uint8_t* UploadBytes(const Upload& u) {
    return u.inBlob ? s_blob.bytes.get() + u.at : reinterpret_cast<const std::uint8_t*>(s_list.data()) + u.at;
}

} // namespace
namespace glrec {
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
} // namespace glrec
namespace {

bool operator==(const Area& a, const Area& b) {
    return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

std::vector<std::uint8_t> s_madeBytes;

std::size_t s_madeBytesUsed = 0;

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

} // namespace
namespace glrec {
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
} // namespace glrec
namespace {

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

} // namespace
namespace glrec {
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
} // namespace glrec
namespace {

// The vertex bytes kept of a frame made are bounded: a frame of many vertices (particles) has
// its draws compared whole, as before. The room grows by doublings from 64 KB, so that a frame
// mapping a little more than the last asks for no memory.
constexpr std::size_t kMadeBytesLimit = std::size_t(256) << 10;

} // namespace
namespace glrec {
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
} // namespace glrec
namespace {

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

} // namespace
namespace glrec {
std::int64_t DamagedPixels() {
    std::int64_t pixels = 0;
    for (const Damage& d : s_damage) {
        if (d.fbo == 0) continue;
        if (d.whole) return -1;
        if (!IsEmpty(d.area)) pixels += (d.area.x1 - d.area.x0) * (d.area.y1 - d.area.y0);
    }
    return pixels;
}
} // namespace glrec
namespace {

// ---- Making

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

} // namespace
namespace glrec {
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
} // namespace glrec
namespace {

// The clears of depth or stencil alone that a frame made in part leaves out (by op). A surface's
// depth and stencil are written by its clears only while none of its draws tests them (a draw
// writes depth or stencil only with the test on), and a frame is made in part only when none of
// its draws into a surface does: such a clear at a place where the last frame made had the same
// one (the same values, masks and scissor, in the runs of equal ops at the ends) finds the values
// it writes there already, left by that frame's clear, or by the clear before it that was made.
// The last frame's draws into the surface must not test them either, nor a copy write into it.
std::vector<char> s_leaveOut; // by op

} // namespace
namespace glrec {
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
} // namespace glrec
namespace {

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

} // namespace
namespace glrec {
// Makes the list; `partial`: every op held to its target's damage (s_damage), the ops outside it
// left out, the scissor the frame's calls set kept aside and put back at the end. The list and
// the mapped bytes stay for what follows (the bounds of the frame's draws read them) until
// DropList.
void Replay(bool partial) {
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

// The calls recorded so far are made, and the rest of the frame goes straight to the GL.
void GoLive() {
    if (!s_recording) return;
    Replay();
    DropList();
    s_recording = false;
    s_live = true;
    s_opsWhole = false;
}
} // namespace glrec
namespace {} // namespace
