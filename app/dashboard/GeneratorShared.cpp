// The records of the Generate and Import pages' built-ins and fields, and the panel helpers their
// objects share.
#include "app/dashboard/Generator.h"

#include "app/courses/Pages.h"

namespace app::gen {
namespace bi {
// Gives each record its own name as text: the row surface_free becomes qf::Builtin<>
// surface_free{"surface_free"}. The header declares its extern records from the same list, so one
// new row yields both the declaration and the definition. The definitions belong in a single
// source file, as a second expansion elsewhere would define the same objects twice.
#define APP_DEFINE_GEN_BUILTIN(n) qf::Builtin<> n{#n};
APP_GEN_BUILTINS(APP_DEFINE_GEN_BUILTIN)
#undef APP_DEFINE_GEN_BUILTIN
} // namespace bi
namespace v {
// Works as for the built-ins: the row tiers becomes qf::Var tiers{"tiers"}. The record holds a
// name and not whose field it is; that is chosen where it is used, by M(c, ...) for the running
// instance or G(...) for a global.
#define APP_DEFINE_GEN_VAR(n) qf::Var n{#n};
// The instance fields and the globals land in the same namespace v, so a name may stand in just
// one of the two lists; in both, it would be a redefinition.
APP_GEN_VARS(APP_DEFINE_GEN_VAR)
APP_GEN_GLOBALS(APP_DEFINE_GEN_VAR)
#undef APP_DEFINE_GEN_VAR
} // namespace v

// The cp:: qualifier matters: a plain Live here would find this function and call itself without
// end. The same goes for Drop below.
bool Live(const qf::Ctx& c, const V& instance) {
    return cp::Live(c, instance);
}

// Without a third argument the fallback is a default V, so a caller that needs a number passes its
// own fallback or wraps the result in NumOr.
V FieldOf(const V& instance, const qf::Var& var, const V& none) {
    return cp::Field(instance, var, none);
}

void SetField(const V& instance, const qf::Var& var, const V& value) {
    // The test is Kept and not Live, because a deactivated instance must still take the value.
    // When the instance is gone the write is dropped silently, and the caller is not told.
    if (cp::Kept(instance)) SetOf(instance, var, value);
}

void Drop(const qf::Ctx& c, const V& instance) {
    cp::Drop(c, instance);
}

void SetAt(const qf::Ctx& c, const qf::Var& field, int i, const V& value) {
    V array = M(c, field);
    qf::SetIndex(array, i, value);
    // Storing the local back makes the field hold the result whether SetIndex changed the array in
    // place or put a new one into the local.
    M(c, field) = array;
}

bool KeepPanelSurface(const qf::Ctx& c) {
    // This comes before any surface call, so the code below can count on a width and height that
    // are numbers of at least one pixel.
    if (!Drawable(c)) return false;
    const V w = M(c, v::w), h = M(c, v::h);
    // The runner may discard a surface at any time, for instance when the window is minimised, so
    // its existence is tested on each call and not just once at Create. A new surface has no
    // picture yet, hence the update flag.
    if (!Is(bi::surface_exists(c, M(c, v::surface)))) {
        M(c, v::surface) = bi::surface_create(c, w, h);
        M(c, v::update) = true;
    }
    // Read only now, because the branch above may just have replaced the id.
    const V surface = M(c, v::surface);
    // Surfaces have whole sizes, so the wanted size is floored before comparing. With w = 300.5
    // the surface reports 300 and floor(w) is 300, so nothing happens; compared with 300.5 it
    // would differ on every call, and the panel would be resized and rendered again each time.
    if (bi::surface_get_width(c, surface) != bi::floor(c, w) || bi::surface_get_height(c, surface) != bi::floor(c, h)) {
        bi::surface_resize(c, surface, w, h);
        M(c, v::update) = true;
    }
    return true;
}

bool ClampScroll(const qf::Ctx& c) {
    const double offset = NumOr(M(c, v::draw_y_offset), 0);
    // Offsets run from 0 at the top down to a negative limit. With h = 400 and a content height of
    // 1000 the limit is -600, so -700 becomes -600 and 20 becomes 0. With a content height of 250
    // the lower bound is 150, above the upper one; the upper bound wins and the offset is 0, which
    // keeps short content at the top.
    const double held = Clamp(offset, NumOr(M(c, v::h), 0) - NumOr(M(c, v::surface_total_h), 0), 0);
    // An offset that is no number was read as 0, and 0 always clamps to 0, so this returns false
    // and leaves the field as it was.
    if (V(offset) == V(held)) return false;
    // The update flag is not set here; the caller has to act on the true result if the panel needs
    // a new render.
    M(c, v::draw_y_offset) = held;
    return true;
}

void RefreshScrollbar(const qf::Ctx& c) {
    // With switches the running instance on this copy, and event_user gets the copy too, so the
    // event runs as the scrollbar while the caller's c still stands for the panel. If no instance
    // matches, the loop body does not run.
    qf::Ctx in = c;
    for (qf::With w(in, M(c, v::scrollbar_id)); w.next();) bi::event_user(in, 0);
}

V Array(std::initializer_list<V> items) {
    V out = qf::NewArray();
    int i = 0;
    // Items are stored from index 0 in the order given: Array({a, b}) puts a at 0 and b at 1. An
    // empty list returns the new array untouched.
    for (const V& item : items) qf::SetIndex(out, i++, item);
    return out;
}

bool IsMap(const qf::Ctx& c, const V& document) {
    const double n = document.kind() == VALUE_REF ? 0 : Num(document);
    // n == n fails for NaN, which is what a text or an undefined value gives. The n >= 0 test
    // turns away the -1 that json_decode can return on failure, yet admits 0, a valid map number.
    // The final 1 is the runner's type code for a map, so a list with the same number does not
    // count.
    return n == n && n >= 0 && Is(bi::ds_exists(c, document, 1));
}

} // namespace app::gen
