// The windows' own built-in and field records, and the small rules every window kind shares.
#include "app/windows/Windows.h"

#include "app/server/Settings.h"

#include <cmath>
#include <cstring>

namespace app {
namespace wb {
// Each list name is used twice, as the C++ identifier and, through #n, as the string given to the
// record, so renaming an entry changes both.
#define WIN_DEFINE_BUILTIN(n) qf::Builtin<> n{#n};
WIN_BUILTINS(WIN_DEFINE_BUILTIN)
WIN_ACTION_BUILTINS(WIN_DEFINE_BUILTIN)
#undef WIN_DEFINE_BUILTIN
} // namespace wb
namespace wv {
#define WIN_DEFINE_VAR(n) qf::Var n{#n};
WIN_VARS(WIN_DEFINE_VAR)
WIN_ACTION_VARS(WIN_DEFINE_VAR)
#undef WIN_DEFINE_VAR
} // namespace wv
} // namespace app

namespace app::win {

// The kinds double as room numbers, so the room is cast as it stands. A window kind without a case
// here counts as kBare.
Kind KindOf(const qf::Ctx& c) {
    const int room = CurrentRoom(c).i32();
    switch (room) {
        case kAbout:
        case kAddCalendar:
        case kAddStudent:
        case kCourse:
        case kCatchUp:
        case kSettings:
        case kPrint:
            return static_cast<Kind>(room);
        default:
            return kBare;
    }
}

// Empty when the list is not live, its selection is out of range or the item is none of the six
// names. The range test is negated as a whole so that a NaN selection fails it too.
std::string_view SelectedPage(const qf::Ctx& c) {
    const V list = M(c, wv::navigation_id);
    if (!LiveId(c, list)) return {};
    const V items = FieldOf(list, wv::items);
    const double k = Num(FieldOf(list, wv::selected));
    if (items.kind() != VALUE_ARRAY || !(k >= 0 && k < qf::Length(items))) return {};
    // One of the page names themselves, so that the step and the drawing, which ask every frame,
    // copy no text.
    const V item = At(items, static_cast<int>(k));
    const char* text = item.kind() == VALUE_STRING ? item.text() : nullptr;
    if (!text) return {};
    for (const char* page : {kPageInterface, kPageTime, kPageSkew, kPageGrading, kPageShare, kPagePermissions})
        if (std::strcmp(text, page) == 0) return page;
    return {};
}

// NaN stands for "no id"; it is unequal to itself, which the callers' n == n tests rely on.
// Infinity becomes NaN too, so it never reaches their casts to int.
double IdNumber(const V& id) {
    switch (id.kind()) {
        case VALUE_REF:
        case VALUE_REAL:
        case VALUE_INT32:
        case VALUE_INT64:
            return std::isfinite(id.real()) ? id.real() : __builtin_nan("");
        default:
            return __builtin_nan("");
    }
}

// False for a deactivated instance, because instance_exists sees active ones only. Use Made where
// a deactivated widget must still be found.
bool LiveId(const qf::Ctx& c, const V& id) {
    const double n = IdNumber(id);
    return n == n && n != -4 && Is(wb::instance_exists(c, id));
}

bool Made(const V& id) {
    const double n = IdNumber(id);
    if (!(n == n) || n < 0) return false;
    return qf::FindMade(static_cast<int>(n)) != nullptr;
}

// Undefined when the id, the instance or the field is missing. The instance's own members are
// tried first, then five built-ins, which are matched by the address of their record and not by
// name.
V FieldOf(const V& id, const qf::Var& field) {
    const double n = IdNumber(id);
    if (!(n == n) || n < 0) return V();
    CInstance* instance = Instance_FindById(static_cast<int>(n));
    if (!instance) return V();
    const qf::Member member(instance, field);
    if (member.exists()) return member.get();
    // The built-in instance variables are no members; the runner reads them.
    for (const qf::Var* builtin : {&v::x, &v::y, &v::visible, &v::id, &v::object_index})
        if (&field == builtin) return qf::TargetGet(static_cast<int>(n), field);
    return V();
}

// The lambda captures nothing, so the instance it meets is handed out through the void pointer.
// Undefined without a controller or without the field.
V ControllerField(const qf::Var& field) {
    CInstance* controller = nullptr;
    Object_ForEachInstance(
        ob_persistent,
        [](CInstance* instance, void* found) {
            *static_cast<CInstance**>(found) = instance;
            return false;
        },
        &controller);
    if (!controller) return V();
    const qf::Member member(controller, field);
    return member.exists() ? member.get() : V();
}

// The return inside the loop reads the first instance only, whereas SetBuiltinOf writes to each
// one the loop visits. The context is copied because With turns it to the target.
V BuiltinOf(const qf::Ctx& c, const V& id, const qf::Var& var) {
    qf::Ctx in = c;
    for (qf::With w(in, id); w.next();) return qf::BuiltinGet(in, var);
    return V();
}

void SetBuiltinOf(const qf::Ctx& c, const V& id, const qf::Var& var, const V& value) {
    qf::Ctx in = c;
    for (qf::With w(in, id); w.next();) qf::BuiltinSet(in, var, value);
}

void SetField(const V& id, const qf::Var& field, const V& value) {
    if (Made(id)) SetOf(id, field, value);
}

void UserEventOn(const qf::Ctx& c, const V& id, int n) {
    if (!LiveId(c, id)) return;
    qf::Ctx in = c;
    for (qf::With w(in, id); w.next();) wb::event_user(in, n);
}

namespace {
// The font is shared drawing state: it is set before measuring and put back after, so the caller's
// next text keeps its font.
V WidthIn(const qf::Ctx& c, const V& font, const V& text) {
    const V was = wb::draw_get_font(c);
    wb::draw_set_font(c, font);
    const V width = wb::string_width(c, text);
    wb::draw_set_font(c, was);
    return width;
}
} // namespace

V MainFontWidth(const qf::Ctx& c, const V& text) {
    return WidthIn(c, G(wv::font_main), text);
}
V ButtonFontWidth(const qf::Ctx& c, const V& text) {
    return WidthIn(c, G(wv::font_button), text);
}

// Minutes since midnight become a 12-hour time. 810 gives m = 13, hour fmod(24, 12) + 1 = 1,
// minute 30, pm; 0 gives hour 12, am.
void SetPickerTime(const V& picker, const V& minutes) {
    const double t = Num(minutes);
    const double m = std::trunc(t / 60);
    SetOf(picker, wv::hour, std::fmod(m + 11, 12) + 1);
    SetOf(picker, wv::minute, std::fmod(t, 60));
    SetOf(picker, wv::pm, m >= 12);
}

// The inverse of SetPickerTime. fmod turns hour 12 into 0, so 12:05 am is 5, and 1:30 pm is 60 +
// 30 + 720 = 810.
V PickerTime(const V& picker) {
    const double hour = Num(FieldOf(picker, wv::hour)), minute = Num(FieldOf(picker, wv::minute));
    const bool pm = Is(FieldOf(picker, wv::pm));
    return V(std::fmod(hour, 12) * 60 + minute + (pm ? 720 : 0));
}

// A list that is no array, or too short to hold entry i, counts as permission refused.
bool Permission(int i) {
    const V list = G(wv::permissions);
    if (list.kind() != VALUE_ARRAY || i >= qf::Length(list)) return false;
    return Is(At(list, i));
}

V PublicCalendarFolder(const qf::Ctx&) {
    return V((Settings_Get().publicSite + "/public_calendars/").c_str());
}

// Only the hue is taken from the accent colour; saturation and value come from their own globals.
V ThemeWindowColour(const qf::Ctx& c) {
    return wb::make_color_hsv(c, wb::color_get_hue(c, G(wv::accent)), G(wv::accent_saturation), G(wv::accent_value));
}

} // namespace app::win
