// The windows as they are laid out and drawn in the running planner: the course window's pages
// against the layout's rules, the windows' texts and the shift preview, and the notice sized,
// drawn and closed.
#include "WindowActionsFixture.h"

#include "support/WaitFor.h"

#include <fstream>

// This file's helpers keep names of their own when the file shares a unit with others.
namespace window_layout_tests {

// [SECTION] The course window's layout and the windows' texts

namespace {
double Fd(const V& id, const qf::Var& field) {
    return Num(FieldOfId(id, field));
}
double MainWidth(const std::string& text) {
    qf::Ctx c = C();
    app::bi::draw_set_font(c, G(v::font_main));
    return Num(app::bi::string_width(c, V(text.c_str())));
}
// The Edit page's places as the layout's rules give them from the window's rectangle, each rule
// on the values written before it, against where the widgets stand: "" when all agree.
std::string EditPageDiffs() {
    const V win = OpenWindowId(), P(app::ob_view_picker);
    const double X = Fd(win, v::x), Y = Fd(win, v::y), W = Fd(win, wv::w), H = Fd(win, wv::h);
    const double Mh = Num(G(v::height_mid)), E = Num(G(v::event_height_max));
    const std::string T = Str(G(v::terminology_course));
    std::string out;
    auto check = [&](const char* what, double got, double want) {
        if (!(std::fabs(got - want) <= 1e-6))
            out += std::string(what) + " " + std::to_string(got) + "!=" + std::to_string(want) + "; ";
    };
    const V pid = Of(P, v::id);
    check("strip x", Fd(pid, v::x), X + W - Fd(pid, wv::w) - Fd(pid, wv::gap) - 5);
    check("strip y", Fd(pid, v::y), Y + Mh + 5);
    const V ce = Of(P, wv::course_editor_id);
    check("editor x", Fd(ce, v::x), X + 5);
    check("editor y", Fd(ce, v::y), Y + 2 * Mh + 10);
    check("editor w", Fd(ce, wv::w), std::floor(W / 2));
    check("editor h", Fd(ce, wv::h), H - (Y + 2 * Mh + 10 - Y) - Mh - 15);
    const double D = Fd(ce, v::x) + Fd(ce, wv::w) + 25;
    const V name = Of(P, wv::course_name_id);
    check("name x", Fd(name, v::x), D + MainWidth(T + " name: "));
    check("name w", Fd(name, wv::w), X + W - Fd(name, v::x) - 5);
    const V start = Of(P, wv::course_start_id), automatic = Of(P, wv::toggle_schedule_automatic_id);
    check("start x", Fd(start, v::x), D + MainWidth(T + " dates: "));
    check("start y", Fd(start, v::y), std::floor(Fd(automatic, v::y) + Mh + 5));
    const V publish = Of(P, wv::publish_button_id), remove = Of(P, wv::course_delete_button_id);
    check("publish y", Fd(publish, v::y), Y + H - 6 * E - 20);
    check("delete y", Fd(remove, v::y), Fd(publish, v::y) + 2 * (Mh + 5));
    check("delete x", Fd(remove, v::x), X + W - Fd(remove, wv::w) - 5);
    return out;
}
} // namespace

// The Edit page at font sizes 10, 13 and 16 and after the window is resized: every widget where
// the layout's rules put it from the window's rectangle and the measured labels.
TEST_F(WindowActionsTest, TheCourseWindowLaysOutItsEditPage) {
    struct Row {
        const char* name;
        int fontSize;
        bool resized;
    };
    const Row rows[] = {{"10", 10, false}, {"13", 13, false}, {"16", 16, false}, {"13 resized", 13, true}};
    std::vector<Frame> frames;
    frames.push_back([](Probe&) { windowSetSize(C(), 1280, 720); });
    for (const Row& row : rows) {
        frames.push_back([row](Probe&) {
            SetG(wv::font_size, row.fontSize);
            qf::CallScript(C(), &qfl_Script_sc_fonts_set);
            if (app::CurrentRoom(C()) == V(app::RoomCourse)) app::bi::room_goto(C(), kViewRoom);
        });
        frames.push_back(Until([] { return app::CurrentRoom(C()) != V(app::RoomCourse); }, "out of the course room"));
        frames.push_back([](Probe&) { OpenCourse(); });
        frames.push_back(
            Until([] { return app::CurrentRoom(C()) == V(app::RoomCourse) && app::Exists(C(), app::ob_course_editor); },
                  "the course room"));
        frames.push_back([row](Probe&) {
            if (!row.resized) return;
            const V win = OpenWindowId();
            SetOf(win, wv::w, Fd(win, wv::w) - 137);
            SetOf(win, wv::h, Fd(win, wv::h) - 41);
            app::win::UserEventOn(C(), win, 3);
        });
        frames.push_back([](Probe&) {});
        frames.push_back([row](Probe& p) { p.Put(row.name, EditPageDiffs()); });
    }
    Result r = Play(frames);
    for (const Row& row : rows) EXPECT_EQ(r.First(row.name), "") << row.name;
}

// The course window opens inside the room whatever the text size and the program window's size
// (59 x 35 rows only where the room has the space), so OK and Cancel stay within reach; and the
// red label of the checkbox above "Delete Course" ends inside the window's frame. Read from the
// frame: the label's ink (box glyphs) against the 5 pixels before the window's right edge and the
// edge itself.
TEST_F(WindowActionsTest, TheCourseWindowOpensInsideTheRoomWithItsLabelsInside) {
    struct Row {
        const char* name;
        int w, h, fontSize;
    };
    const Row rows[] = {{"1280 x 720", 1280, 720, 13}, {"large text", 1280, 720, 16}, {"small window", 900, 600, 13}};
    std::vector<Frame> frames;
    for (const Row& row : rows) {
        frames.push_back([row](Probe&) {
            SetG(wv::font_size, row.fontSize);
            qf::CallScript(C(), &qfl_Script_sc_fonts_set);
            if (app::CurrentRoom(C()) == V(app::RoomCourse)) app::bi::room_goto(C(), kViewRoom);
            windowSetSize(C(), row.w, row.h);
        });
        frames.push_back(Until(
            [row] {
                return app::CurrentRoom(C()) != V(app::RoomCourse) && qf::BuiltinGet(C(), v::room_width) == V(row.w);
            },
            "out of the course room, at the new size"));
        frames.push_back([](Probe&) { OpenCourse(); });
        frames.push_back(
            Until([] { return app::CurrentRoom(C()) == V(app::RoomCourse) && app::Exists(C(), app::ob_course_editor); },
                  "the course room"));
        for (int i = 0; i < 3; ++i) frames.push_back([](Probe&) {});
        frames.push_back([row](Probe& p) {
            qf::Ctx c = C();
            const V win = OpenWindowId();
            const double X = Fd(win, v::x), Y = Fd(win, v::y), W = Fd(win, wv::w), H = Fd(win, wv::h);
            const double roomW = Num(qf::BuiltinGet(c, v::room_width)), roomH = Num(qf::BuiltinGet(c, v::room_height));
            p.Put(std::string(row.name) + " inside", V(X >= 0 && Y >= 0 && X + W <= roomW && Y + H <= roomH));
            const V past = Of(V(app::ob_view_picker), wv::course_change_past_id);
            const int top = int(Fd(past, v::y)), h = int(Fd(past, wv::h));
            const V frame = FrameSurface(c);
            int ink = 0, late = 0;
            for (int y = top; y < top + h; ++y)
                for (int x = int(X + W / 2); x <= int(X + W); ++x) {
                    if (!Near(PixelOf(c, frame, x, y), 0x0000FF, 40)) continue;
                    ++ink;
                    late += x > int(X + W) - 5;
                }
            p.Put(std::string(row.name) + " label", std::to_string(ink > 0) + " " + std::to_string(late));
        });
    }
    Result r = Play(frames);
    for (const Row& row : rows) {
        EXPECT_EQ(r.First(std::string(row.name) + " inside"), "1") << row.name;
        EXPECT_EQ(r.First(std::string(row.name) + " label"), "1 0")
            << row.name << ": the label's ink, and how much of it "
            << "lies in the frame's last 5 pixels";
    }
}

namespace {
// The Generate (1), Import (2) and Share (3) pages' places by the layout's rules from the window's
// rectangle, against where the widgets stand: "" when all agree.
std::string OtherPageDiffs(int page) {
    const V win = OpenWindowId(), P(app::ob_view_picker);
    const double X = Fd(win, v::x), Y = Fd(win, v::y), W = Fd(win, wv::w), H = Fd(win, wv::h);
    const double Mh = Num(G(v::height_mid)), E = Num(G(v::event_height_max));
    std::string out;
    // Instance positions are kept in single precision: W * 0.6 comes back within 1e-4.
    auto check = [&](const char* what, double got, double want) {
        if (!(std::fabs(got - want) <= 1e-3))
            out += std::string(what) + " " + std::to_string(got) + "!=" + std::to_string(want) + "; ";
    };
    auto bar = [&](const char* what, const V& list) {
        const V b = FieldOfId(list, wv::scrollbar_id);
        check(what, Fd(b, v::x), Fd(list, v::x) + Fd(list, wv::w));
        check(what, Fd(b, v::y), std::floor(Fd(list, v::y)));
        check(what, Fd(b, wv::h), std::floor(Fd(list, wv::h)));
    };
    const V expand = Of(P, wv::expand_all_button_id), collapse = Of(P, wv::collapse_all_button_id);
    if (page == 1) {
        const V gen = Of(P, wv::assignment_generator_id), pre = Of(P, wv::assignment_preview_id);
        check("generator x", Fd(gen, v::x), X + 5);
        check("generator y", Fd(gen, v::y), Y + Mh + E + 10);
        check("generator w", Fd(gen, wv::w), W * 0.6);
        check("generator h", Fd(gen, wv::h), H - (Mh + E + 10) - 5);
        bar("generator bar", gen);
        const double px = X + 5 + W * 0.6 + 25, py = Y + 3 * Mh + 15;
        check("preview x", Fd(pre, v::x), px);
        check("preview y", Fd(pre, v::y), py);
        check("preview w", Fd(pre, wv::w), W - (px - X) - 25);
        const double ph = H - (py - Y) - 20 - E - 2 * Mh;
        check("preview h", Fd(pre, wv::h), ph);
        const V count = Of(P, wv::assignment_count_id), generate = Of(P, wv::assignment_generate_id);
        const std::string lower = Str(app::bi::string_lower(C(), G(v::terminology_course)));
        check("count x", Fd(count, v::x), std::floor(px + MainWidth("# of assignments in " + lower + ": ")));
        check("count y", Fd(count, v::y), std::floor(py + ph + 5));
        check("expand x", Fd(expand, v::x), std::floor(px));
        check("expand y", Fd(expand, v::y), std::floor(py - Mh - 5));
        check("collapse x", Fd(collapse, v::x), std::floor(px + Fd(expand, wv::w) + 5));
        check("generate y", Fd(generate, v::y), std::floor(Fd(count, v::y) + Fd(count, wv::h) + 5));
    } else if (page == 2) {
        const V L(app::ob_data_viewer), Vw(app::ob_course_preview);
        const double lx = X + 5, ly = std::floor(Y + Mh + 3 * E + 10), lw = std::floor(W - 22 * E);
        check("library x", Fd(Of(L, v::id), v::x), lx);
        check("library y", Fd(Of(L, v::id), v::y), ly);
        check("library w", Fd(Of(L, v::id), wv::w), lw);
        check("library h", Fd(Of(L, v::id), wv::h), std::floor(H - (ly - Y) - 5));
        const V search = Of(L, wv::search_id);
        check("search y", Fd(search, v::y), std::floor(ly - 2 * E - 1));
        check("search w", Fd(search, wv::w), lw);
        bar("library bar", Of(L, v::id));
        const V columns = Of(L, wv::columns_width);
        if (columns.kind() == VALUE_ARRAY)
            check("first column", Num(At(columns, 0)), std::max(50.0, lw - Num(At(columns, 1)) - Num(At(columns, 2))));
        const double ex = std::floor(lx + lw + 25), ey = std::floor(Y + Mh + Fd(Of(P, v::id), v::h) + 10);
        check("expand x", Fd(expand, v::x), ex);
        check("expand y", Fd(expand, v::y), ey);
        const double vx = lx + lw + 25, vy = ey + Fd(expand, wv::h) + 5, vh = H - (vy - Y) - 2 * Mh - 15;
        check("preview x", Fd(Of(Vw, v::id), v::x), vx);
        check("preview y", Fd(Of(Vw, v::id), v::y), vy);
        check("preview h", Fd(Of(Vw, v::id), wv::h), vh);
        check("preview w", Fd(Of(Vw, v::id), wv::w), W - (vx - X) - 25);
        const V import = Of(P, wv::import_button_id), remove = Of(P, wv::delete_button_id);
        check("import y", Fd(import, v::y), std::floor(vy + vh + 5));
        check("delete x", Fd(remove, v::x), Fd(import, v::x) + Fd(import, wv::w) + 5);
    } else {
        const V panel(app::ob_surface_scrollable);
        const double py = std::floor(Y + Mh + 3 * E + 10);
        check("panel x", Fd(Of(panel, v::id), v::x), X + 5);
        check("panel y", Fd(Of(panel, v::id), v::y), py);
        check("panel w", Fd(Of(panel, v::id), wv::w), std::floor(W - E - 10));
        check("panel h", Fd(Of(panel, v::id), wv::h), std::floor(H - (py - Y) - 10 - Mh));
    }
    return out;
}
} // namespace

// The Generate, Import and Share pages, each reached by a click on its tab, at font sizes 10 and
// 16 and after a resize that narrows the window (the library's first column takes what is left).
TEST_F(WindowActionsTest, TheCourseWindowLaysOutItsOtherPages) {
    struct Row {
        const char* name;
        int fontSize;
        int page;
        double narrower; // how much narrower the window is made, 0 for none
    };
    const Row rows[] = {{"generate 10", 10, 1, 0},       {"import 10", 10, 2, 0},       {"share 10", 10, 3, 0},
                        {"generate 16", 16, 1, 0},       {"import 16", 16, 2, 0},       {"share 16", 16, 3, 0},
                        {"generate narrow", 13, 1, 300}, {"import narrow", 13, 2, 300}, {"share narrow", 13, 3, 300}};
    std::vector<Frame> frames;
    frames.push_back([](Probe&) { windowSetSize(C(), 1280, 720); });
    for (const Row& row : rows) {
        frames.push_back([row](Probe&) {
            SetG(wv::font_size, row.fontSize);
            qf::CallScript(C(), &qfl_Script_sc_fonts_set);
            if (app::CurrentRoom(C()) == V(app::RoomCourse)) app::bi::room_goto(C(), kViewRoom);
        });
        frames.push_back(Until([] { return app::CurrentRoom(C()) != V(app::RoomCourse); }, "out of the course room"));
        frames.push_back([](Probe&) { OpenCourse(); });
        frames.push_back(
            Until([] { return app::CurrentRoom(C()) == V(app::RoomCourse) && app::Exists(C(), app::ob_course_editor); },
                  "the course room"));
        frames.push_back([](Probe&) {});
        AddClickAt(frames, [row] { return Tab(row.page); });
        frames.push_back(Until(
            [row] {
                return Num(Of(V(app::ob_view_picker), wv::selection)) == row.page &&
                       (row.page != 2 || (app::Exists(C(), app::ob_data_viewer) && RepliesHandled()));
            },
            "the page"));
        frames.push_back([row](Probe&) {
            if (row.narrower == 0) return;
            const V win = OpenWindowId();
            SetOf(win, wv::w, Fd(win, wv::w) - row.narrower);
            SetOf(win, wv::h, Fd(win, wv::h) - 41);
            app::win::UserEventOn(C(), win, 3);
        });
        frames.push_back([](Probe&) {});
        frames.push_back([row](Probe& p) { p.Put(row.name, OtherPageDiffs(row.page)); });
    }
    Result r = Play(frames);
    for (const Row& row : rows) EXPECT_EQ(r.First(row.name), "") << row.name;
}

// The about window's version: the first four digits, then the fifth and the rest after dots.
TEST(WindowTexts, TheVersionReadsWithDots) {
    const std::pair<const char*, const char*> rows[] = {
        {"202641", "2026.4.1"}, {"20261", "2026.1"}, {"2026", "2026."}, {"2026412", "2026.4.12"}, {"", "."}};
    for (const auto& [version, text] : rows) EXPECT_EQ(app::win::VersionText(version), text) << version;
}

namespace {
int Pixel(double x, double y) {
    qf::Ctx c = C();
    return PixelOf(c, FrameSurface(c), int(x), int(y));
}
// The colour of the box font's solid glyph at the start of a text drawn at (x, y), and of the
// window's body just left of it.
std::string InkAt(double x, double y) {
    return Hex(Pixel(x + 3, y + 5)) + " " + Hex(Pixel(x - 3, y + 5));
}
void Keep(std::vector<Frame>& frames, const char* file) {
    frames.push_back([file](Probe&) { surfaceSave(C(), FrameSurface(C()), file); });
}
} // namespace

// The texts of the add-calendar, add-student, catch-up, about and course windows in pixels: each
// label's first glyph in the text colour where the rules put it, the body beside it; the frames are
// kept as pictures for a look (QF_KEEP_FRAME=folder).
TEST_F(WindowActionsTest, TheWindowsDrawTheirTexts) {
    std::vector<Frame> frames;
    frames.push_back([](Probe& p) {
        p.Put("ink", Hex(Num(G(v::primary_inverse))));
        p.Put("body", Hex(Num(G(v::primary))));
    });
    AddOpen(frames, app::RoomAddCalendars, "Add Calendars", [] {
        SignedIn(false);
        InView();
    });
    frames.push_back([](Probe&) { PushMotion(1, 1); });
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) {
        const double E = Num(G(v::event_height_max));
        const V field = WinField(wv::google_ical_id), list = WinField(wv::calendar_data_viewer_id);
        p.Put("calendar field label", InkAt(std::floor(Fd(field, v::x)), std::floor(Fd(field, v::y) - E)));
        p.Put("calendar list label", InkAt(std::floor(Fd(list, v::x)), std::floor(Fd(list, v::y) - 3 * E)));
    });
    Keep(frames, "add_calendar.png");
    AddOpen(frames, app::RoomAddStudent, "Add Student", [] {
        SignedIn(false);
        InView();
    });
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) {
        const double E = Num(G(v::event_height_max)), Mh = Num(G(v::height_mid));
        const double x = Fd(OpenWindowId(), v::x), y = Fd(OpenWindowId(), v::y);
        p.Put("student explanation", InkAt(x + 5, y + E + Mh + 10));
        p.Put("student welcome", InkAt(x + 5, Fd(WinField(wv::email_id), v::y) + 2 * E + 5));
    });
    Keep(frames, "add_student.png");
    AddOpen(frames, app::RoomAbout, "About", [] {
        SignedIn(false);
        InView();
        SetG(wv::version, 202641);
    });
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) {
        const double E = Num(G(v::event_height_max)), Mh = Num(G(v::height_mid));
        const double x = Fd(OpenWindowId(), v::x), y = Fd(OpenWindowId(), v::y), w = Fd(OpenWindowId(), wv::w);
        // "Version 2026.4.1", 16 glyphs centred on the window's middle.
        const double left = std::floor(x + w / 2) - MainWidth("Version 2026.4.1") / 2;
        p.Put("version", InkAt(left, std::floor(y + Mh + 256 + 5 + 3 * E + 20)));
        p.Put("version end",
              Hex(Pixel(left + MainWidth("Version 2026.4.1") + 3, std::floor(y + Mh + 256 + 5 + 3 * E + 20) + 5)));
        // The logo stretched to 256 x 256 under the header: its 128-pixel drawing at twice its size,
        // probed on the blue square, the page's pale band, the page and outside the rounded corner.
        const double lx = x + (w - 256) / 2, ly = y + Mh + 5;
        p.Put("logo", Hex(Pixel(lx + 20, ly + 128)) + " " + Hex(Pixel(lx + 128, ly + 80)) + " " +
                          Hex(Pixel(lx + 128, ly + 200)) + " " + Hex(Pixel(lx + 2, ly + 2)));
    });
    Keep(frames, "about.png");
    AddOpen(frames, app::RoomCatchUp, "Let's catch up!", [] {
        SignedIn(false);
        InView();
        SetG(wv::message_to_get_back_on_track, "You are behind on 2 tasks.");
    });
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) {
        const double Mh = Num(G(v::height_mid));
        const double x = Fd(OpenWindowId(), v::x), y = Fd(OpenWindowId(), v::y);
        p.Put("catch-up", Hex(Pixel(std::floor(x + 5) + 3, std::floor(y + Mh + 5) + 5)) + " " +
                              Hex(Pixel(std::floor(x + 5) - 3 + 1, std::floor(y + Mh + 5) + 5)));
    });
    Keep(frames, "catch_up.png");
    frames.push_back([](Probe&) { OpenCourse(); });
    frames.push_back(
        Until([] { return app::CurrentRoom(C()) == V(app::RoomCourse) && app::Exists(C(), app::ob_course_editor); },
              "the course room"));
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) {
        const V P(app::ob_view_picker);
        const V name = Of(P, wv::course_name_id), back = Of(P, wv::back_on_track_id);
        const std::string T = Str(G(v::terminology_course));
        p.Put("course name label",
              InkAt(std::floor(Fd(name, v::x) - MainWidth(T + " name: ")), std::floor(Fd(name, v::y))));
        p.Put("catch-up note",
              Hex(Pixel(std::floor(Fd(back, v::x) + Fd(back, wv::w)) + 13, std::floor(Fd(back, v::y)) + 5)));
        p.Put("back number", Fd(back, wv::number));
    });
    Keep(frames, "course_edit.png");
    // The course's term renamed: its label is measured with the new term, not kept with the old.
    frames.push_back([](Probe&) { SetG(v::terminology_course, "Class"); });
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) {
        const V name = Of(V(app::ob_view_picker), wv::course_name_id);
        p.Put("renamed course name label",
              InkAt(std::floor(Fd(name, v::x) - MainWidth("Class name: ")), std::floor(Fd(name, v::y))));
    });
    Result r = Play(frames);
    const std::string ink = r.First("ink"), body = r.First("body");
    for (const char* key : {"calendar field label", "calendar list label", "student explanation", "student welcome",
                            "version", "course name label", "renamed course name label"})
        EXPECT_EQ(r.First(key), ink + " " + body) << key;
    EXPECT_EQ(r.First("version end"), body);
    EXPECT_EQ(r.First("logo"), "BE6E2E F5E4D7 FFFFFF " + body);
    // The catch-up window's body is red 200; its notice is drawn in the theme's base colour.
    EXPECT_EQ(r.First("catch-up"), body + " 0000C8");
    // The note's second glyph (after its leading blank) in the text colour.
    EXPECT_EQ(r.First("catch-up note"), ink) << "back on track " << r.First("back number");
    if (const char* keep = std::getenv("QF_KEEP_FRAME"))
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_saveArea))
            if (entry.path().extension() == ".png")
                std::filesystem::copy_file(entry.path(), std::string(keep) + "/" + entry.path().filename().string(),
                                           std::filesystem::copy_options::overwrite_existing);
}

// The add-calendar window at font sizes 10 and 16: the address field under the title band, the
// list of ready calendars five rows below it, its search field two rows above the list and its
// scrollbar beside it, each where the layout's rules put it from the window's rectangle.
TEST_F(WindowActionsTest, TheAddCalendarWindowPlacesItsListAndItsSearchField) {
    const int sizes[] = {10, 16};
    std::vector<Frame> frames;
    for (int size : sizes) {
        AddOpen(frames, app::RoomAddCalendars, "Add Calendars", [size] {
            SignedIn(false);
            SetG(wv::font_size, size);
            qf::CallScript(C(), &qfl_Script_sc_fonts_set);
        });
        frames.push_back([](Probe&) {});
        frames.push_back([size](Probe& p) {
            const V win = OpenWindowId();
            const double X = Fd(win, v::x), Y = Fd(win, v::y), W = Fd(win, wv::w), H = Fd(win, wv::h);
            const double Mh = Num(G(v::height_mid)), E = Num(G(v::event_height_max));
            const V field = WinField(wv::google_ical_id), list = WinField(wv::calendar_data_viewer_id);
            const V search = FieldOfId(list, wv::search_id), bar = FieldOfId(list, wv::scrollbar_id);
            std::string out;
            auto check = [&](const char* what, double got, double want) {
                if (got != want)
                    out += std::string(what) + " " + std::to_string(got) + "!=" + std::to_string(want) + "; ";
            };
            check("field x", Fd(field, v::x), X + 5);
            check("field y", Fd(field, v::y), std::floor(Y + Mh + E + 5));
            const double ly = std::floor(Fd(field, v::y) + 5 * E + 5);
            check("list y", Fd(list, v::y), ly);
            check("list w", Fd(list, wv::w), W - 30);
            check("list h", Fd(list, wv::h), std::floor(H - (ly - Y) - Mh - 10));
            check("search x", Fd(search, v::x), Fd(field, v::x));
            check("search y", Fd(search, v::y), std::floor(ly - 2 * E));
            check("search w", Fd(search, wv::w), Fd(list, wv::w));
            check("bar x", Fd(bar, v::x), Fd(list, v::x) + Fd(list, wv::w));
            check("bar y", Fd(bar, v::y), ly);
            p.Put(std::to_string(size), out);
        });
    }
    Result r = Play(frames);
    for (int size : sizes) EXPECT_EQ(r.First(std::to_string(size)), "") << "font size " << size;
}

// The add-student window's welcome field three rows and 10 pixels below the e-mail field, whatever
// the font wraps the note between them to, and above the OK button the window's growth keeps in its
// bottom corner; a long account name pushes the e-mail field down by its explanation's extra lines.
TEST_F(WindowActionsTest, TheWelcomeFieldSitsThreeRowsBelowTheEmailFieldAndAboveTheButtons) {
    struct Row {
        const char* name;
        int fontSize;
        const char* account;
    };
    // The box fonts wrap the note to three lines at size 10; at 16 the window is wide enough for two.
    const Row rows[] = {{"10", 10, "ann@x.org"}, {"16 long name", 16, "ann.the.teacher.of.year.eleven@x.org"}};
    std::vector<Frame> frames;
    for (const Row& row : rows) {
        AddOpen(frames, app::RoomAddStudent, "Add Student", [row] {
            SignedIn(false);
            UseAccount(row.account, "pw", false);
            SetG(wv::font_size, row.fontSize);
            qf::CallScript(C(), &qfl_Script_sc_fonts_set);
        });
        frames.push_back([](Probe&) {});
        frames.push_back([row](Probe& p) {
            qf::Ctx c = C();
            const double E = Num(G(v::event_height_max));
            const V field = WinField(wv::welcome_id), ok = WinField(wv::button_0), email = WinField(wv::email_id);
            const V box = WinField(wv::email_to_student_suppress_id);
            app::bi::draw_set_font(c, G(v::font_main));
            const double explanation =
                Num(app::bi::string_height_ext(c, app::win::StudentExplanation(c), -1, WinField(wv::w) - V(10)));
            std::ostringstream o;
            o << "e-mail " << (Fd(email, v::y) == std::floor(Fd(box, v::y) + Fd(box, wv::h) + explanation + 5))
              << ", welcome " << (Fd(field, v::y) == std::floor(Fd(email, v::y) + Fd(email, wv::h) + 3 * E + 10))
              << ", above OK " << (Fd(field, v::y) + Fd(field, wv::h) < Fd(ok, v::y)) << ", OK inside "
              << (Fd(ok, v::y) + Fd(ok, wv::h) <= Fd(OpenWindowId(), v::y) + Fd(OpenWindowId(), wv::h));
            p.Put(row.name, o.str());
        });
    }
    Result r = Play(frames);
    for (const Row& row : rows)
        EXPECT_EQ(r.First(row.name), "e-mail 1, welcome 1, above OK 1, OK inside 1") << row.name;
}

// The shift question's preview follows what is typed into its amount field: the course's new
// start and end in the text colour, read from the dialog's own picture at the places the text's
// measured width gives; text that is no amount previews the course as it is.
TEST_F(WindowActionsTest, TheShiftPreviewFollowsTheTypedAmount) {
    struct Row {
        const char* name;
        std::vector<const char*> keys; // typed one at a time
        const char* field;             // what the field's filter lets in
        const char* preview;
    };
    const Row rows[] = {{"none", {}, "", "(Dec 28, 2025 - Jan 2, 2026)"},
                        {"30", {"3", "0"}, "30", "(Jan 27, 2026 - Feb 1, 2026)"},
                        {"-7", {"-", "7"}, "-7", "(Dec 21, 2025 - Dec 26, 2025)"},
                        {"a minus alone", {"-"}, "-", "(Dec 28, 2025 - Jan 2, 2026)"},
                        {"a minus after a digit", {"5", "-"}, "5", "(Jan 2, 2026 - Jan 7, 2026)"}};
    std::vector<Frame> frames;
    frames.push_back([](Probe&) { windowSetSize(C(), 1280, 720); });
    frames.push_back([](Probe&) { OpenCourse(); });
    frames.push_back(
        Until([] { return app::CurrentRoom(C()) == V(app::RoomCourse) && app::Exists(C(), app::ob_course_editor); },
              "the course room"));
    frames.push_back([](Probe&) {});
    AddClickAt(frames, [] { return Inside(app::Of(V(app::ob_view_picker), wv::course_shift_button_id), 5, 5); });
    frames.push_back(Until([] { return app::Exists(C(), app::ob_window_question); }, "the shift question"));
    frames.push_back([](Probe&) {});
    AddClickAt(frames, [] { return Inside(FieldOfId(Question(), wv::shift_amount_id), 5, 5); });
    for (const Row& row : rows) {
        AddStrokes(frames, {Press(kKeyBackspace), Press(kKeyBackspace), Press(kKeyBackspace), Press(kKeyBackspace)});
        for (const char* key : row.keys) AddStrokes(frames, {Type(key)});
        frames.push_back([](Probe&) {});
        frames.push_back([row](Probe& p) {
            const V q = Question(), field = FieldOfId(q, wv::shift_amount_id);
            const double qx = std::floor(Fd(q, v::x)), qy = std::floor(Fd(q, v::y)), right = qx + Fd(q, wv::w) - 3;
            const double x = qx + std::floor(Fd(field, v::x) - Fd(q, v::x) + Fd(field, wv::w) + 5);
            const double y = qy + std::floor(Fd(field, v::y) - Fd(q, v::y)) + 5;
            const int ink = int(Num(G(v::primary_inverse))), body = int(Num(G(v::primary)));
            // Glyph by glyph up to the dialog's edge: '#' in the text colour, ' ' on the body.
            const std::string text = row.preview;
            std::string seen, want;
            for (std::size_t k = 0; k < text.size(); ++k) {
                const double cx = x + MainWidth(text.substr(0, k)) + MainWidth(text.substr(k, 1)) / 2;
                if (cx > right) break;
                const int colour = Pixel(cx, y);
                seen += colour == ink ? '#' : colour == body ? ' ' : '?';
                want += text[k] == ' ' ? ' ' : '#';
            }
            p.Put(std::string("field ") + row.name, Of(field, wv::text_actual));
            p.Put(row.name, seen);
            p.Put(std::string("want ") + row.name, want);
        });
    }
    Result r = Play(frames);
    for (const Row& row : rows) {
        EXPECT_EQ(r.First(std::string("field ") + row.name), row.field) << row.name;
        EXPECT_GE(r.First(row.name).size(), 8u) << row.name;
        EXPECT_EQ(r.First(row.name), r.First(std::string("want ") + row.name)) << row.name;
    }
}

// [SECTION] The notice

// A notice fits its height to its message one step after it is made, keeping its top edge, draws
// its header in its colour over the veil, and closes by its button, its close box or Enter; a
// notice of a new student leads to the dashboard when it closes.
TEST_F(WindowActionsTest, TheNoticeSizesDrawsAndCloses) {
    struct Row {
        const char* name;
        const char* close; // "button", "box", "enter"
        const char* idText;
    };
    const Row rows[] = {{"button", "button", ""}, {"box", "box", ""}, {"enter", "enter", "new_student_created"}};
    std::vector<Frame> frames;
    frames.push_back([](Probe&) {
        SignedIn(false);
        InView();
        app::bi::room_goto(C(), kViewRoom);
    });
    frames.push_back(Until([] { return app::CurrentRoom(C()) == V(kViewRoom); }, "the view"));
    for (const Row& row : rows) {
        auto notice = std::make_shared<V>(-4);
        frames.push_back([row, notice](Probe& p) {
            *notice = app::bi::instance_create_layer(C(), 0, 0, "la_11", app::ob_window_statement);
            SetOf(*notice, v::text, "One line\nand a second");
            SetOf(*notice, v::id_text, row.idText);
            p.Put(std::string(row.name) + " placeholder", Str(FieldOfId(*notice, v::y)));
        });
        frames.push_back([](Probe&) { PushMotion(1, 1); });
        frames.push_back([](Probe&) {});
        frames.push_back([row, notice](Probe& p) {
            const double x = Fd(*notice, v::x), y = Fd(*notice, v::y), w = Fd(*notice, wv::w);
            const double E = Num(G(v::event_height_max)), Mh = Num(G(v::height_mid));
            p.Put(std::string(row.name) + " size", Str(FieldOfId(*notice, wv::h)) + " " + Str(V(2 * Mh + 15 + 2 * E)) +
                                                       " " + Str(FieldOfId(*notice, v::y)));
            p.Put(std::string(row.name) + " header", Hex(Pixel(x + w / 2, y + 3)) + " " + Hex(Num(G(v::accent))));
            p.Put(std::string(row.name) + " message", Hex(Pixel(std::floor(x) + 5 + 3, std::floor(y + Mh + 5) + 5)) +
                                                          " " + Hex(Num(G(v::primary_inverse))));
        });
        const std::string close = row.close;
        if (close == "enter") {
            AddStrokes(frames, {Press(kKeyEnter)});
        } else {
            AddClickAt(frames, [notice, close] {
                if (close == "box")
                    return std::pair<int, int>{int(Fd(*notice, v::x) + Fd(*notice, wv::w) - 3),
                                               int(Fd(*notice, v::y) + 3)};
                return Inside(FieldOfId(*notice, v::button), 5, 5);
            });
        }
        frames.push_back([](Probe&) {});
        frames.push_back([row, notice](Probe& p) {
            p.Put(std::string(row.name) + " closed", V(!Is(app::bi::instance_exists(C(), *notice))));
        });
    }
    frames.push_back(Until([] { return app::CurrentRoom(C()) == V(app::RoomDashboard); }, "the dashboard"));
    frames.push_back([](Probe& p) { p.Put("dashboard", V(true)); });
    Result r = Play(frames);
    for (const Row& row : rows) {
        const std::string k = row.name;
        const std::string size = r.First(k + " size");
        EXPECT_EQ(size.substr(0, size.find(' ')), size.substr(size.find(' ') + 1, size.rfind(' ') - size.find(' ') - 1))
            << k << ": " << size;
        EXPECT_EQ(size.substr(size.rfind(' ') + 1), r.First(k + " placeholder")) << "the top edge kept: " << k;
        const std::string header = r.First(k + " header");
        EXPECT_EQ(header.substr(0, 6), header.substr(7)) << k;
        const std::string message = r.First(k + " message");
        EXPECT_EQ(message.substr(0, 6), message.substr(7)) << "the box font's glyph in the text colour: " << k;
        EXPECT_EQ(r.First(k + " closed"), "1") << k;
    }
    EXPECT_EQ(r.First("dashboard"), "1");
}

// A notice whose height is fitted while another font is current (here the size-16 text font, as
// whatever drew last may leave it) fits its message as the main font, in which it draws it, wraps
// it.
TEST_F(WindowActionsTest, TheNoticeMeasuresItsMessageInTheFontItIsDrawnIn) {
    m_plannerFont = true;
    static const qf::Builtin<> eventPerform{"event_perform"};
    std::vector<Frame> frames;
    frames.push_back([](Probe&) {
        SignedIn(false);
        InView();
        app::bi::room_goto(C(), kViewRoom);
    });
    frames.push_back(Until([] { return app::CurrentRoom(C()) == V(kViewRoom); }, "the view"));
    frames.push_back([](Probe& p) {
        qf::Ctx c = C();
        const char* text = "A message long enough to be wrapped to more than one line in the notice, whatever the font";
        const V notice = app::bi::instance_create_layer(c, 0, 0, "la_11", app::ob_window_statement);
        SetOf(notice, v::text, text);
        const V width = FieldOfId(notice, wv::w) - V(10), large = At(At(G(wv::fonts), 6), 0);
        app::bi::draw_set_font(c, G(v::font_main));
        p.Put("main", app::bi::string_height_ext(c, text, -1, width));
        app::bi::draw_set_font(c, large);
        p.Put("large", app::bi::string_height_ext(c, text, -1, width));
        // Its alarm 0 (event kind 2) runs now, under that font.
        for (qf::With w(c, notice); w.next();) eventPerform(c, 2, 0);
        p.Put("h", V(Fd(notice, wv::h) - 2 * Num(G(v::height_mid)) - 15));
    });
    Result r = Play(frames);
    ASSERT_NE(r.First("main"), r.First("large"));
    EXPECT_EQ(r.First("h"), r.First("main"));
}

} // namespace window_layout_tests
