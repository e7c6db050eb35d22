// What the kit's widgets share: the pointer and dialog tests, the upkeep of a widget's own surface,
// and the copy of that surface into the room or into its owner's surface.
#pragma once

#include "app/Planner.h"
#include "app/ui/TextMeasure.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <unordered_map>

namespace app {

inline bool DialogOpen(const qf::Ctx& c) {
    return Exists(c, ob_window_question) || Exists(c, ob_window_statement);
}
// sc_mouse's test run in place: whether the pointer is over the calling widget's rectangle.
inline bool MouseOver(const qf::Ctx& c) {
    return PointerOver(c, M(c, v::x), M(c, v::w), M(c, v::y), M(c, v::h));
}
// A widget's owner (its draw_to_surface) found once: a live instance named by its id or its
// reference, whose fields are read straight from it (as its id would read them). Null for anything
// else (no owner, a gone one, an object index, another kind of reference or a value that is no
// whole number), which the built-ins then judge.
inline CInstance* LiveOwner(const V& owner) {
    const RValue& raw = owner.raw();
    std::int64_t id = -1;
    if (raw.Kind() == VALUE_REF) {
        // An instance's reference carries its id in the low half.
        if (static_cast<std::uint32_t>(static_cast<std::uint64_t>(raw.v64) >> 32) == REFTYPE_INSTANCE)
            id = static_cast<std::uint32_t>(raw.v64);
    } else {
        const double n = Num(owner);
        if (n >= 0 && n <= 2147483647.0 && n == std::floor(n)) id = static_cast<std::int64_t>(n);
    }
    if (id < VARIABLE_SLOT_BASE || id > 2147483647) return nullptr;
    CInstance* instance = Instance_FindById(static_cast<std::int32_t>(id));
    return instance && qf::IsLive(instance) ? instance : nullptr;
}
// sc_mouse_in_surface's test, run in place for a live owner; the script judges any other.
inline bool MouseInSurface(const qf::Ctx& c) {
    CInstance* owner = LiveOwner(M(c, v::draw_to_surface));
    if (!owner) return qf::CallScript(c, &qfl_Script_sc_mouse_in_surface).truthy();
    if (qf::ObjectOf(owner) == ob_smart_text) return true;
    return PointerOver(c, qf::Member(owner, v::x), qf::Member(owner, v::w), qf::Member(owner, v::y),
                       qf::Member(owner, v::h));
}
inline V MouseX(const qf::Ctx& c) {
    return qf::BuiltinGet(c, v::mouse_x);
}
inline V MouseY(const qf::Ctx& c) {
    return qf::BuiltinGet(c, v::mouse_y);
}
inline V SelfId(const qf::Ctx& c) {
    return qf::BuiltinGet(c, v::id);
}
// A key down in this frame: held, or pressed and let go again since the last frame (a tap quicker
// than a frame, which is never held when a frame looks). Keys are tested with this so that such a
// tap acts as a press does.
inline bool KeyDown(const qf::Ctx& c, int key) {
    return bi::keyboard_check(c, key).truthy() || bi::keyboard_check_pressed(c, key).truthy();
}
// The pointer in [left, left + w] x [top, top + h], every edge included, through the epsilon.
inline bool PointIn(const V& px, const V& py, const V& left, const V& top, const V& w, const V& h) {
    return px >= left && px <= left + w && py >= top && py <= top + h;
}

// Whether the pointer is on an open level of a text field's pop-up menu: a press there is the
// menu's, not that of what lies under it.
bool PointerInContextMenu(const qf::Ctx& c);

// A field of an object's first instance, or `none` while the object has no instance (reading it
// then would be a runtime error).
inline V FieldOr(const qf::Ctx& c, int object, const qf::Var& field, const V& none) {
    return Exists(c, object) ? Of(V(object), field) : none;
}

// A widget narrower or lower than one pixel (or of a size that is no number) draws nothing and
// makes no surface: a surface of no size cannot be made.
inline bool Drawable(const V& w, const V& h) {
    return std::floor(Num(w)) >= 1 && std::floor(Num(h)) >= 1;
}
inline bool Drawable(const qf::Ctx& c) {
    return Drawable(M(c, v::w), M(c, v::h));
}

// The own surface made when missing (then `update` is set): (w + 1) x (h + 1), or w x h with
// `exact`. With `fit`, a surface whose size is no longer floor(w) x floor(h) is resized to it.
// True when the surface was made or resized now (it holds no picture yet).
inline bool KeepSurface(const qf::Ctx& c, const V& w, const V& h, bool exact, bool fit) {
    const V surface = M(c, v::surface);
    if (!Is(bi::surface_exists(c, surface))) {
        M(c, v::surface) = exact ? bi::surface_create(c, w, h) : bi::surface_create(c, w + V(1), h + V(1));
        M(c, v::update) = true;
        return true;
    }
    if (!fit) return false;
    if (bi::surface_get_width(c, surface) != FloorOf(c, w) || bi::surface_get_height(c, surface) != FloorOf(c, h)) {
        bi::surface_resize(c, surface, w, h);
        M(c, v::update) = true;
        return true;
    }
    return false;
}
inline bool KeepSurface(const qf::Ctx& c, bool exact, bool fit) {
    return KeepSurface(c, M(c, v::w), M(c, v::h), exact, fit);
}
// The count of push-button faces rendered into their surfaces, since the start.
std::uint64_t& ButtonFaceRenders();

inline void FreeSurface(const qf::Ctx& c) {
    if (Is(bi::surface_exists(c, M(c, v::surface)))) bi::surface_free(c, M(c, v::surface));
}

// Where a widget's copy goes this Draw. Owner: the owner's surface is the target and the offsets
// are minus the owner's position. Room: no owner (or a gone one), offsets 0. Nowhere: the owner
// exists but its surface does not (not made yet, or lost), so there is nothing to draw into.
enum class CopyTarget { Room, Owner, Nowhere };
// An owner's `surface`, -1 when it has none (a panel that never made one).
inline V OwnerSurfaceOf(CInstance* instance) {
    const qf::Member surface(instance, v::surface);
    return surface.exists() ? surface.get() : V(-1);
}
inline V OwnerSurface(const V& owner) {
    CInstance* instance = Instance_FindById(owner.i32());
    return instance ? OwnerSurfaceOf(instance) : V(-1);
}
// The widget's `alpha`, 1 for a widget that has none.
inline V OwnAlpha(const qf::Ctx& c) {
    const qf::Member alpha(c.self, v::alpha);
    return alpha.exists() ? alpha.get() : V(1);
}
// An owner that keeps its surface between renders, its widgets' copies in it, counts its renders
// here (NoteOwnerRendered, by owner id). A widget's copy into such an owner's surface that would be
// the same as its last one, with no render of the owner since, is left out: the surface holds it
// already, and a copy blended again over itself changes its soft edges, so an idle owner's picture
// would never stand still. Owners that do not count their renders get every copy.
// An owner's picture changes when it renders and when a widget's copy goes into it: an owner that
// is itself copied into another surface (a task list into its panel) copies again only then.
// An owner that repaints for its widgets (NoteOwnerRendered's `repaints`) is asked to render again
// when a widget's copy changed, rather than have the new copy blended over the old one: its
// widgets copy themselves only into a fresh picture.
struct KeptCopy {
    std::int64_t renders = -1, changes = -1; // the owner's renders, the widget's own picture changes
    int owner = -1, surface = -1;            // the owner's id, the widget's own surface (a handle, no number)
    double x = 0, y = 0, alpha = 0;
    std::uint64_t look = 0; // what the widget draws over its copy (a hover highlight), as it names it
    bool operator==(const KeptCopy& other) const = default;
};
// What is kept by instance id goes with its instance: a room's end removes instances without
// their Destroy events, so a table is swept of the ids no live instance holds whenever it has
// doubled since its last sweep.
template <class T> class ByInstance {
public:
    T& operator[](int id) {
        if (m_map.size() >= m_sweepAt) Sweep();
        return m_map[id];
    }
    auto find(int id) { return m_map.find(id); }
    auto end() { return m_map.end(); }
    void erase(int id) { m_map.erase(id); }
    std::size_t size() const { return m_map.size(); }

private:
    void Sweep() {
        for (auto it = m_map.begin(); it != m_map.end();) {
            CInstance* instance = Instance_FindById(it->first);
            it = instance && qf::IsLive(instance) ? std::next(it) : m_map.erase(it);
        }
        m_sweepAt = std::max<std::size_t>(256, 2 * m_map.size());
    }
    std::unordered_map<int, T> m_map;
    std::size_t m_sweepAt = 256;
};
inline ByInstance<std::int64_t>& OwnerRenders() {
    static ByInstance<std::int64_t> renders;
    return renders;
}
inline ByInstance<std::int64_t>& PictureChanges() {
    static ByInstance<std::int64_t> changes;
    return changes;
}
inline ByInstance<KeptCopy>& KeptCopies() {
    static ByInstance<KeptCopy> copies;
    return copies;
}
inline ByInstance<bool>& RepaintingOwners() {
    static ByInstance<bool> owners;
    return owners;
}
inline void NoteOwnerRendered(const qf::Ctx& owner, bool repaints = false) {
    const int id = SelfId(owner).i32();
    ++OwnerRenders()[id];
    ++PictureChanges()[id];
    if (repaints) RepaintingOwners()[id] = true;
}
inline void ForgetOwner(const qf::Ctx& owner) {
    const int id = SelfId(owner).i32();
    OwnerRenders().erase(id);
    PictureChanges().erase(id);
    RepaintingOwners().erase(id);
}
inline void ForgetCopy(const qf::Ctx& c) {
    KeptCopies().erase(SelfId(c).i32());
}
// Whether the calling widget's copy into `owner`'s surface at (x, y) is to be made: always for an
// owner that does not count its renders; otherwise when the widget's face may differ (`changed`),
// its look, place, alpha or surface changed, its own picture changed (see above) or the owner
// rendered since the last copy. A copy to be made is kept as made, and changes the owner's picture.
// An owner that repaints for its widgets gets the copy only once it rendered since the last one;
// until then it is asked (its `update`) to render again.
inline bool CopyNeeded(const qf::Ctx& c, const V& owner, const V& x, const V& y, bool changed, std::uint64_t look = 0) {
    const int id = owner.i32();
    const auto counted = OwnerRenders().find(id);
    if (counted == OwnerRenders().end()) {
        ++PictureChanges()[id];
        return true;
    }
    const int self = SelfId(c).i32();
    const auto own = PictureChanges().find(self);
    const qf::Member surface(c.self, v::surface);
    const KeptCopy now{counted->second,
                       own == PictureChanges().end() ? 0 : own->second,
                       id,
                       surface.exists() ? surface.get().i32() : -1,
                       Num(x),
                       Num(y),
                       Num(OwnAlpha(c)),
                       look};
    KeptCopy& kept = KeptCopies()[self];
    if (kept == now && !changed) return false;
    if (kept.owner == id && kept.renders == now.renders && RepaintingOwners().find(id) != RepaintingOwners().end()) {
        SetOf(owner, v::update, true);
        return false;
    }
    kept = now;
    ++PictureChanges()[id];
    return true;
}
// What a picture kept in a surface was made from: values read by their kind and bits (a text by
// its characters), hashed as they come (FNV-1a, 64 bits: no allocation, as an idle frame makes
// none). A picture about to be made from the same values as the last, into the same surface, is
// the one the surface holds already, and is not made again.
class PictureKey {
public:
    PictureKey& operator<<(const V& value) {
        Mix(value.kind());
        switch (value.kind()) {
            case VALUE_STRING: {
                const char* text = value.text();
                std::uint64_t n = 0;
                for (; text[n]; ++n) Byte(static_cast<unsigned char>(text[n]));
                Mix(n);
                break;
            }
            case VALUE_REAL:
            case VALUE_INT32:
            case VALUE_INT64:
            case VALUE_BOOL: {
                const double n = value.real();
                std::uint64_t bits = 0;
                std::memcpy(&bits, &n, sizeof bits);
                Mix(bits);
                break;
            }
            case VALUE_REF:
                Mix(static_cast<std::uint64_t>(value.raw().v64));
                break;
            default:
                break;
        }
        return *this;
    }
    PictureKey& operator<<(double n) { return *this << V(n); }
    bool operator==(const PictureKey& other) const = default;
    // A look for CopyNeeded.
    std::uint64_t Hash() const { return m_hash; }

private:
    void Byte(unsigned char b) { m_hash = (m_hash ^ b) * 1099511628211ull; }
    void Mix(std::uint64_t word) {
        for (int i = 0; i < 8; ++i, word >>= 8) Byte(static_cast<unsigned char>(word & 0xFF));
    }
    std::uint64_t m_hash = 1469598103934665603ull;
};
inline ByInstance<PictureKey>& KeptPictures() {
    static ByInstance<PictureKey> pictures;
    return pictures;
}
// Whether the calling instance's picture was last made from `key` (its surface holds it already).
// When it was not, `key` is kept as what the picture is about to be made from.
inline bool SameKey(const qf::Ctx& c, PictureKey&& key) {
    PictureKey& kept = KeptPictures()[SelfId(c).i32()];
    if (kept == key) return true;
    kept = std::move(key);
    return false;
}
// The instance's picture is no longer known (it is destroyed, or its surface is going).
inline void ForgetPicture(const qf::Ctx& c) {
    KeptPictures().erase(SelfId(c).i32());
    ForgetOwner(c);
}
// The widget's place in the copy's target, as DrawX and DrawY give it after BeginCopy.
struct CopyPlace {
    V x, y;
};
// `changed`: the widget's face (its surface) may differ from its last copy; the copy is then made
// whatever the owner holds. `look` names what the widget draws over its copy (0: nothing), so that
// a copy whose look changed is made again. Without an owner, or with one that does not count its
// renders, the copy is always made (`changed` is not looked at). With `place`, the widget's place
// in the target is given there (with the offsets just set).
inline CopyTarget BeginCopy(const qf::Ctx& c, bool changed = true, CopyPlace* place = nullptr, std::uint64_t look = 0) {
    const V owner = M(c, v::draw_to_surface);
    CInstance* live = LiveOwner(owner);
    if (live || (owner != V(-4) && Is(bi::instance_exists(c, owner)))) {
        const V dx = V(0) - (live ? qf::Member(live, v::x).get() : Of(owner, v::x));
        const V dy = V(0) - (live ? qf::Member(live, v::y).get() : Of(owner, v::y));
        M(c, v::draw_to_surface_x) = dx;
        M(c, v::draw_to_surface_y) = dy;
        const V surface = live ? OwnerSurfaceOf(live) : OwnerSurface(owner);
        if (!Is(bi::surface_exists(c, surface))) return CopyTarget::Nowhere;
        const V x = V(M(c, v::x)) + dx, y = V(M(c, v::y)) + dy;
        if (place) *place = {x, y};
        if (!CopyNeeded(c, owner, x, y, changed, look)) return CopyTarget::Nowhere;
        bi::surface_set_target(c, surface);
        return CopyTarget::Owner;
    }
    M(c, v::draw_to_surface_x) = 0;
    M(c, v::draw_to_surface_y) = 0;
    if (place) *place = {V(M(c, v::x)) + V(0), V(M(c, v::y)) + V(0)};
    return CopyTarget::Room;
}
inline void EndCopy(const qf::Ctx& c, CopyTarget target) {
    if (target == CopyTarget::Owner) bi::surface_reset_target(c);
}
// The draw rule a text field, time picker or checkbox takes to be drawn in Draw End.
inline bool EndRule(const V& rule) {
    return rule == app::Literal("draw_end");
}
// A widget asked for Draw End performs its Draw once more there: drawn in the Draw pass and again
// above what the pass drew after it, so a translucent face or highlight blends twice.
inline void DrawAtEnd(const qf::Ctx& c) {
    bi::event_perform(c, 8, 0);
}
// The widget's place in the copy's target.
inline V DrawX(const qf::Ctx& c) {
    return V(M(c, v::x)) + V(M(c, v::draw_to_surface_x));
}
inline V DrawY(const qf::Ctx& c) {
    return V(M(c, v::y)) + V(M(c, v::draw_to_surface_y));
}
// A colour field where -1 means the theme's background.
inline V OrPrimary(const V& colour) {
    return colour == V(-1) ? G(v::primary) : colour;
}

// The tick of the checkbox and the checkbox row, in the current colour, in a box of side h whose
// left edge is at x (and top at y).
inline void DrawTick(const qf::Ctx& c, const V& x, const V& y, const V& h) {
    auto at = [&](double fx, double fy) { return std::pair<V, V>{x + h * V(fx), y + h * V(fy)}; };
    const auto [ax, ay] = at(0.1, 0.5);
    const auto [bx, by] = at(0.3, 0.7);
    const auto [cx, cy] = at(0.9, 0.1);
    bi::draw_line_width(c, ax, ay, bx, by, 3);
    bi::draw_circle(c, bx, by, 1.5, false);
    bi::draw_line_width(c, bx, by, cx, cy, 3);
}

} // namespace app
