// The settings window's layout pass in the running planner: every page's widgets where the layout's
// rules put them, at the font sizes 10, 13 and 16, and while the school-hours pickers are opened
// and closed by the pointer (the rows below them move down under an open clock face and back up).
// The rules are computed here from the window's rectangle and the widgets' own sizes, each rule on
// the values the rules before it wrote.
#include "ModalWindowFixture.h"

// This file's helpers keep names of their own when the file shares a unit with others.
namespace settings_layout_tests {

namespace {
double Fd(const V& id, const qf::Var& field) {
    return Num(FieldOfId(id, field));
}
double MainWidth(const char* text) {
    qf::Ctx c = C();
    app::bi::draw_set_font(c, G(v::font_main));
    return Num(app::bi::string_width(c, V(text)));
}

// Every settings page's places by the rules against where the widgets stand: "" when all agree.
std::string SettingsDiffs() {
    const double X = Num(WinField(v::x)), Y = Num(WinField(v::y));
    const double Mh = Num(G(v::height_mid)), E = Num(G(v::event_height_max));
    std::string out;
    // Instance positions are kept in single precision.
    auto check = [&](const std::string& what, double got, double want) {
        if (!(std::fabs(got - want) <= 1e-3))
            out += what + " " + std::to_string(got) + "!=" + std::to_string(want) + "; ";
    };
    auto at = [&](const V& id, double x, double y, const std::string& what) {
        check(what + " x", Fd(id, v::x), x);
        check(what + " y", Fd(id, v::y), y);
    };
    const V N = WinField(wv::navigation_id);
    at(N, std::floor(X) + 5, std::floor(Y + Mh + 5), "navigation");
    const double C = Fd(N, v::x) + Fd(N, wv::w) + 5, NY = Fd(N, v::y);

    const V accent = WinField(wv::accent_color_id), size = WinField(wv::font_size_id);
    const V gamify = WinField(wv::gamify_id), dark = WinField(wv::dark_mode_id);
    const V word = WinField(wv::terminology_id), wordInfo = WinField(wv::terminology_info_id);
    const double ax = std::floor(C);
    at(accent, ax, NY + 3 * E, "accent");
    at(size, ax, Fd(accent, v::y) + Fd(accent, wv::h) + E + 5, "font size");
    at(gamify, ax, std::floor(Fd(size, v::y) + Fd(size, wv::h) + 10), "gamify");
    at(dark, ax, std::floor(Fd(gamify, v::y) + Fd(gamify, wv::h) + 10), "dark mode");
    at(word, ax, Fd(dark, v::y) + Fd(dark, wv::h) + E + 5, "course word");
    at(wordInfo, std::floor(Fd(word, v::x) + Fd(word, wv::w) + 5), Fd(word, v::y), "course word info");

    const V days = WinField(wv::weekday_id), start = WinField(wv::school_start_time_id);
    const V end = WinField(wv::school_end_time_id), slot = WinField(wv::min_time_slot_id);
    at(days, C, NY + 4 * E, "weekdays");
    at(start, std::floor(C + Fd(start, wv::w_min) / 2), Fd(days, v::y) + Fd(days, wv::h) + 2 * E + 5, "start");
    at(end, Fd(start, v::x) + Fd(start, wv::w_min) + MainWidth(" - "), Fd(start, v::y), "end");
    at(WinField(wv::school_time_info_id), std::floor(Fd(end, v::x) + Fd(end, wv::w_min) + 5), Fd(end, v::y),
       "hours info");
    const bool open = Fd(start, wv::mode) > 0 || Fd(end, wv::mode) > 0;
    const double sy = Fd(end, v::y) + Fd(end, wv::h_min) + (open ? Fd(end, wv::h_gap) + Fd(end, wv::h) : 0) + E + 5;
    at(slot, C, sy, "minimum slot");
    at(WinField(wv::min_time_slot_info_id), std::floor(C + Fd(slot, wv::w) + 5), sy, "minimum slot info");
    double O = 0;
    for (int i = 0; i < 3; ++i) {
        const std::string k = "break " + std::to_string(i);
        const V enabled = At(WinField(wv::break_enabled_id), i), duration = At(WinField(wv::break_duration_id), i);
        const V picker = At(WinField(wv::break_start_time_id), i);
        at(enabled, C + O, sy + Fd(slot, wv::h) + E + 5, k + " enabled");
        at(duration, C + O, Fd(enabled, v::y) + Fd(enabled, wv::h) + E + 5, k + " duration");
        at(picker, C + O + Fd(picker, wv::w_min) / 2, Fd(duration, v::y) + Fd(duration, wv::h) + E + 5, k + " start");
        O += Fd(picker, wv::w) + 10;
    }

    const V year = WinField(wv::skew_path_year_id), course = WinField(wv::skew_path_course_id);
    const V week = WinField(wv::skew_path_week_id);
    const double px = std::floor(C + 5 + MainWidth("+50%"));
    at(year, px, std::floor(Y + Mh + 5 + 10 * E), "year curve");
    at(course, px, Fd(year, v::y) + Fd(year, wv::h) + 2 * E + 10, "course curve");
    at(week, px, Fd(course, v::y) + Fd(course, wv::h) + 2 * E + 10, "week curve");
    at(WinField(wv::skew_path_info_id), px + Fd(year, wv::w) + 5, Fd(year, v::y), "curve info");

    at(WinField(wv::grades_id), C, std::floor(Y + Mh + 5), "grades");

    const V shares = WinField(wv::share_calendar_ids);
    double R = std::floor(Y + Mh + 5 + 5 * E);
    for (int i = 0; i < qf::Length(shares); ++i) {
        R = std::floor(Y + Mh + 5 + 5 * E + (E + 5) * i);
        at(At(shares, i), C, R, "share " + std::to_string(i));
    }
    at(WinField(wv::share_calendar_button_id), C, R + 2 * E, "share button");
    const V permissions = WinField(wv::permissions_id);
    for (int i = 0; i < qf::Length(permissions); ++i)
        at(At(permissions, i), i == 1 || i == 2 ? C + E : C, std::floor(Y + Mh + 5 + 4 * E + (E + 5) * i),
           "permission " + std::to_string(i));
    return out;
}

// A teacher with two calendars to share: every page is offered.
void Teacher() {
    qf::Ctx c = C();
    SignedIn(false);
    const V a = app::bi::instance_create_layer(c, 0, 0, "la_9", app::ob_calendar);
    const V b = app::bi::instance_create_layer(c, 0, 0, "la_9", app::ob_calendar);
    SetOf(V(app::ob_persistent), wv::temp_list_of_ccs_ordered, Array({PanelRow("A", a), PanelRow("B", b)}));
}
// The middle of navigation item k.
std::pair<int, int> Item(int k) {
    const V list = WinField(wv::navigation_id);
    return {int(Num(FieldOfId(list, v::x)) + 5),
            int(Num(FieldOfId(list, v::y)) + Num(G(v::event_height_max)) * (k + 0.5))};
}
// A point of a time picker's clock face: `degrees` counter-clockwise from three o'clock, at 0.8 of
// the radius (the panel stands under the box, centred on it).
std::pair<int, int> OnFace(const V& picker, double degrees) {
    const double w = Fd(picker, wv::w), h = Fd(picker, wv::h);
    const double left = Fd(picker, v::x) - (w - Fd(picker, wv::w_min)) / 2;
    const double top = Fd(picker, v::y) + Fd(picker, wv::h_min) + Fd(picker, wv::h_gap);
    const double cx = left + w / 2, cy = top + h - w / 2, r = 0.8 * w / 2, a = degrees * M_PI / 180;
    return {int(std::lround(cx + r * std::cos(a))), int(std::lround(cy - r * std::sin(a)))};
}
} // namespace

class SettingsLayoutTest : public ModalWindowTest {};

// Every page of a teacher's settings window, at the font sizes 10, 13 and 16 (each size's row
// heights and widget sizes), then after the window is moved.
TEST_F(SettingsLayoutTest, EveryPageAtEachFontSize) {
    std::vector<Frame> frames;
    for (const int size : {10, 13, 16}) {
        AddOpen(frames, app::RoomSettings, "Settings", [size] {
            SetG(wv::font_size, size);
            qf::CallScript(C(), &qfl_Script_sc_fonts_set);
            Teacher();
        });
        const std::string k = std::to_string(size);
        frames.push_back([k](Probe& p) {
            p.Put(k, SettingsDiffs());
            p.Put(k + " rows", G(v::event_height_max));
        });
    }
    frames.push_back([](Probe& p) { p.Put("to", Str(WinField(v::x) - V(37)) + "," + Str(WinField(v::y) + V(43))); });
    AddDrag(frames, [] { return Inside(OpenWindowId(), 20, 5); }, {-37, 43});
    frames.push_back([](Probe& p) {
        p.Put("moved", SettingsDiffs());
        p.Put("moved by", Str(WinField(v::x)) + "," + Str(WinField(v::y)));
    });
    Result r = Play(frames);
    for (const char* k : {"10", "13", "16", "moved"}) EXPECT_EQ(r.First(k), "") << k;
    EXPECT_NE(r.First("10 rows"), r.First("16 rows")) << "the sizes give other rows";
    EXPECT_EQ(r.First("moved by"), r.First("to"));
}

// The start picker opened by a press moves the rows below it down by the end picker's clock face;
// a time picked on the face reaches the school hours; a press outside closes it and the rows move
// back. The end picker does the same. A wider start picker in the first break column pushes only
// the columns to its right.
TEST_F(SettingsLayoutTest, TheSchoolHoursPickersOpenCloseAndSetTheHours) {
    std::vector<Frame> frames;
    AddOpen(frames, app::RoomSettings, "Settings", [] {
        Teacher();
        SetG(v::school_start_time_default, 480);
        SetG(v::school_end_time_default, 960);
    });
    AddClickAt(frames, [] { return Item(1); });
    auto slotY = [](const char* key) {
        return [key](Probe& p) {
            p.Put(key, FieldOfId(WinField(wv::min_time_slot_id), v::y));
            p.Put(std::string(key) + " diffs", SettingsDiffs());
        };
    };
    frames.push_back(slotY("closed"));
    frames.push_back([](Probe& p) {
        const V end = WinField(wv::school_end_time_id);
        p.Put("face", FieldOfId(end, wv::h_gap) + FieldOfId(end, wv::h));
    });
    AddClickAt(frames, [] { return Inside(WinField(wv::school_start_time_id), 5, 5); });
    frames.push_back([](Probe&) {});
    frames.push_back(slotY("start open"));
    // Ten o'clock (150 degrees), then thirty minutes (straight down), AM kept.
    AddClickAt(frames, [] { return OnFace(WinField(wv::school_start_time_id), 150); });
    AddClickAt(frames, [] { return OnFace(WinField(wv::school_start_time_id), 270); });
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) { p.Put("picked", Picker(WinField(wv::school_start_time_id))); });
    // Far left of the window, outside the face.
    AddClickAt(frames, [] { return Inside(OpenWindowId(), 3, 200); });
    frames.push_back([](Probe&) {});
    frames.push_back(slotY("closed again"));
    frames.push_back([](Probe& p) {
        p.Put("hours", Str(G(v::school_start_time_default)) + "-" + Str(G(v::school_end_time_default)));
    });
    AddClickAt(frames, [] { return Inside(WinField(wv::school_end_time_id), 5, 5); });
    frames.push_back([](Probe&) {});
    frames.push_back(slotY("end open"));
    AddClickAt(frames, [] { return Inside(OpenWindowId(), 3, 200); });
    frames.push_back([](Probe&) {});
    frames.push_back(slotY("end closed"));
    // The first break column's picker 40 pixels wider, then a move (a layout pass at every step).
    frames.push_back([](Probe& p) {
        const V pickers = WinField(wv::break_start_time_id);
        for (int i = 0; i < 3; ++i)
            p.Put("column " + std::to_string(i), FieldOfId(At(pickers, i), v::x) - WinField(v::x));
        const V first = At(pickers, 0);
        SetOf(first, wv::w, FieldOfId(first, wv::w) + V(40));
    });
    AddDrag(frames, [] { return Inside(OpenWindowId(), 20, 5); }, {-16, 0});
    frames.push_back([](Probe& p) {
        const V pickers = WinField(wv::break_start_time_id);
        for (int i = 0; i < 3; ++i)
            p.Put("wide " + std::to_string(i), FieldOfId(At(pickers, i), v::x) - WinField(v::x));
        p.Put("wide diffs", SettingsDiffs());
    });
    Result r = Play(frames);
    const double closed = std::stod(r.First("closed")), face = std::stod(r.First("face"));
    EXPECT_EQ(r.First("closed diffs"), "");
    EXPECT_EQ(std::stod(r.First("start open")), closed + face);
    EXPECT_EQ(r.First("start open diffs"), "");
    EXPECT_EQ(r.First("picked"), "10:30am");
    EXPECT_EQ(std::stod(r.First("closed again")), closed);
    EXPECT_EQ(r.First("closed again diffs"), "");
    EXPECT_EQ(r.First("hours"), "630-960");
    EXPECT_EQ(std::stod(r.First("end open")), closed + face);
    EXPECT_EQ(std::stod(r.First("end closed")), closed);
    EXPECT_EQ(r.First("wide diffs"), "");
    EXPECT_EQ(r.First("wide 0"), r.First("column 0"));
    for (int i = 1; i < 3; ++i)
        EXPECT_EQ(std::stod(r.First("wide " + std::to_string(i))),
                  std::stod(r.First("column " + std::to_string(i))) + 40)
            << "column " << i;
}

} // namespace settings_layout_tests
