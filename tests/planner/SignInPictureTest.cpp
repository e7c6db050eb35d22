// The sign-in screen's picture read back from the frame: the capsule, its rows and the form's disc
// for several window sizes, account counts and both themes (a resize included), and what is drawn
// over it: the wait's spinner and progress ring, the notice's veil, and the new account's picture
// ring. Every probe point and colour is worked out here from the drawing rules and the values the
// planner reports (room size, e, the theme's colours), away from any text.
#include "InputScene.h"
#include "PlannerFixture.h"
#include "Scenario.h"
#include "WidgetPixels.h"

#include "app/signin/SignIn.h"

#include "Files/Graphics_API/ImageCodecs.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <map>

// This file's helpers keep names of their own when the file shares a unit with others.
namespace sign_in_picture_tests {

using namespace planner_test;
namespace v = app::v;
using app::G;
using app::Num;
using app::Of;

namespace {
constexpr double kR = 130;            // the discs' radius
constexpr int kAvatarGrey = 0x8C8C8C; // the default picture's figure
qf::Builtin<> dsListAdd{"ds_list_add"}, dsListClear{"ds_list_clear"};
constexpr KeyName kKeyTab{SDL_SCANCODE_TAB, SDLK_TAB};

V Login(const qf::Var& field) {
    return Of(V(app::ob_login), field);
}
// The colour of `over` at opacity `a` over `base` (0xBBGGRR each).
int Blend(int base, int over, double a) {
    int out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const double b = (base >> shift) & 0xFF, o = (over >> shift) & 0xFF;
        out |= int(std::lround(b * (1 - a) + o * a)) << shift;
    }
    return out;
}
void StoreAccounts(int n) {
    V list = qf::NewArray();
    for (int i = 0; i < n; ++i) {
        V entry = qf::NewArray();
        const V slots[] = {V(false), V(("Ann " + std::to_string(i)).c_str()), V(true), V("a@x.org"), V("pw"), V(true)};
        for (int k = 0; k < 6; ++k) qf::SetIndex(entry, k, slots[k]);
        qf::SetIndex(list, i, entry);
    }
    app::SetG(v::accounts, list);
}
bool RoomIs(int w, int h) {
    qf::Ctx c = C();
    return qf::BuiltinGet(c, v::room_width) == V(w) && qf::BuiltinGet(c, v::room_height) == V(h);
}

// What one case of the table expects, given the room, e and the theme: the layout's rows and
// half-length by the rules, and the probe points with their colours.
struct Geometry {
    double W, H, e, h, lower;
    int shown;
};
Geometry Layout(double W, double H, double e, int accounts) {
    Geometry g{W, H, e, 0, 0, 0};
    g.shown = std::max(0, std::min(accounts, static_cast<int>(std::floor((H - 3 * kR) / (2 * e + 10)))));
    g.h = g.shown > 0 ? (kR + g.shown * (2 * e + 10)) / 2 : 0;
    g.lower = std::ceil(H / 2 + g.h);
    return g;
}
double RowTop(const Geometry& g, int i) {
    return g.H / 2 - g.h + i * (2 * g.e + 10);
}
struct Point {
    std::string name;
    int x, y;
    int colour;
    int tolerance;
};
std::vector<Point> Probes(const Geometry& g, int primary, int hoveredRow, double alpha) {
    const int brand = app::signin::kBrand;
    std::vector<Point> points = {
        {"upper disc", int(g.W / 2), int(g.H / 2 - g.h - kR + 4), brand, 0},
        {"beside the capsule", int(g.W / 2 - kR - 8), int(g.H / 2), primary, 0},
        {"lower ring", int(g.W / 2), int(g.lower + kR - 4), brand, 0},
        {"lower disc", int(g.W / 2 - kR + 16), int(g.lower), primary, 0},
    };
    for (int i = 0; i < g.shown; ++i) {
        const double top = RowTop(g, i);
        const int end = i == hoveredRow ? Blend(brand, primary, alpha) : brand;
        points.push_back({"row " + std::to_string(i) + " end", int(g.W / 2 + kR - 6), int(top + g.e), end, 2});
        points.push_back(
            {"row " + std::to_string(i) + " avatar", int(g.W / 2 - kR + 10 + g.e), int(top + g.e), kAvatarGrey, 3});
    }
    return points;
}
// Pixels of a box that are near white: the ink of a text drawn on the red capsule, which must read
// there in both themes.
int LightInk(const qf::Ctx& c, const V& surface, int x, int y, int w, int h) {
    int n = 0;
    for (int dy = 0; dy < h; ++dy)
        for (int dx = 0; dx < w; ++dx) {
            const int p = PixelOf(c, surface, x + dx, y + dy);
            n += (p & 0xFF) >= 0xD0 && ((p >> 8) & 0xFF) >= 0xD0 && ((p >> 16) & 0xFF) >= 0xD0;
        }
    return n;
}
std::string Where(const std::string& key) {
    return key + " (the frame is kept as \"" + key + ".png\" in the save area's Tidewell folder)";
}
} // namespace

class SignInPictureTest : public PlannerTest {};

// Each row: the window's size, the stored accounts, the theme, whether the room is entered again
// (else only the window changes, and the screen lays itself out again), and the row the pointer
// is over (-1: none). The caption and the names on the capsule are light in both themes.
TEST_F(SignInPictureTest, TheScreenAtEachSizeAccountCountAndTheme) {
    struct Case {
        int w, h, accounts;
        bool dark, enter;
        int hovered;
    };
    const Case cases[] = {
        {800, 600, 0, false, true, -1},   {800, 600, 1, false, true, -1}, {800, 600, 7, false, true, -1},
        {800, 600, 9, false, true, -1},   {1280, 720, 7, false, true, 2}, {1280, 720, 15, false, true, -1},
        {800, 600, 15, false, false, -1}, {1280, 720, 9, true, true, 0},  {900, 650, 9, true, false, -1},
        {800, 600, 0, true, true, -1},
    };
    std::vector<Frame> frames;
    const std::string area = m_saveArea;
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const Case cs = cases[k];
        const std::string key = "case " + std::to_string(k);
        frames.push_back([cs](Probe&) {
            PushMotion(2, 2);
            if (app::Is(G(v::dark_mode)) != cs.dark) {
                app::SetG(v::dark_mode, cs.dark);
                qf::CallScript(C(), &qfl_Script_sc_dark_mode);
            }
            // The window manager resizes the window: SDL reports it as the system would.
            SDL_SetWindowSize(SDL_GL_GetCurrentWindow(), cs.w, cs.h);
            if (cs.enter) {
                StoreAccounts(cs.accounts);
                app::bi::room_goto(C(), app::RoomLogin);
            }
        });
        frames.push_back(Until([cs] { return RoomIs(cs.w, cs.h); }, key + ": the room to follow the window"));
        for (int i = 0; i < 3; ++i) frames.push_back([](Probe&) {});
        frames.push_back([cs](Probe&) {
            if (cs.hovered < 0) return;
            const Geometry g = Layout(cs.w, cs.h, Num(G(v::event_height_max)), cs.accounts);
            PushMotion(int(g.W / 2), int(RowTop(g, cs.hovered) + g.e));
        });
        for (int i = 0; i < 2; ++i) frames.push_back([](Probe&) {});
        frames.push_back([cs, key, area](Probe& p) {
            qf::Ctx c = C();
            const double W = Num(qf::BuiltinGet(c, v::room_width)), H = Num(qf::BuiltinGet(c, v::room_height));
            const Geometry g = Layout(W, H, Num(G(v::event_height_max)), cs.accounts);
            const int primary = static_cast<int>(Num(G(v::primary))) & 0xFFFFFF;
            const V surface = FrameSurface(c);
            p.Put(key + " layout", std::to_string(Num(Login(app::signin::v::rows_shown))) + " " +
                                       std::to_string(Num(Login(v::h_offset))));
            p.Put(key + " rule", std::to_string(double(g.shown)) + " " + std::to_string(g.h));
            for (const Point& point : Probes(g, primary, cs.hovered, 2 * Num(G(v::alpha_highlight)))) {
                const int got = PixelOf(c, surface, point.x, point.y);
                if (!Near(got, point.colour, point.tolerance))
                    p.Put(key + " wrong", point.name + " at " + std::to_string(point.x) + "," +
                                              std::to_string(point.y) + ": " + Hex(got) + " against " +
                                              Hex(point.colour));
            }
            // "Login As" and the first row's name, in light ink on the red. (With no row the two
            // discs are one, and the form's disc lies over the caption.)
            const double e = g.e;
            if (g.shown > 0 &&
                LightInk(c, surface, int(W / 2) - 30, int(std::floor(H / 2 - g.h - kR / 2)) - 5, 60, 10) < 20)
                p.Put(key + " wrong", std::string("\"Login As\" is not drawn in light ink on the capsule"));
            if (g.shown > 0 && LightInk(c, surface, int(std::floor(W / 2 - kR + 2 * e + 15)),
                                        int(std::floor(RowTop(g, 0) + e)) - 5, 40, 10) < 15)
                p.Put(key + " wrong", std::string("the first row's name is not drawn in light ink on the capsule"));
            p.Put(key + " probes", V(static_cast<int>(Probes(g, primary, cs.hovered, 0).size())));
            surfaceSave(c, surface, (area + "/" + key + ".png").c_str());
        });
    }
    Launch run = NewRun();
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const std::string key = "case " + std::to_string(k);
        EXPECT_EQ(r.First(key + " layout"), r.First(key + " rule")) << key;
        EXPECT_NE(r.First(key + " probes"), "") << key << ": not drawn";
        auto [from, to] = r.probe.equal_range(key + " wrong");
        for (auto it = from; it != to; ++it) ADD_FAILURE() << Where(key) << ": " << it->second;
    }
}

// Over the form's disc while a sign-in waits: the spinner's arc in the panel colour along the rim
// (drawn unturned here), then with files on their way the progress ring, dark blue dots from the
// top round to the left for the share done. A notice veils the screen in the panel colour at half
// opacity. The new account's picture: the default figure inside a brand ring, the corners in the
// panel colour and the edit badge's pencil in the text colour; the lines above it clear of the
// form's ring.
TEST_F(SignInPictureTest, TheWaitsTheNoticeVeilAndThePictureRing) {
    const std::string area = m_saveArea;
    std::vector<Frame> frames;
    auto geometry = [] {
        qf::Ctx c = C();
        return Layout(Num(qf::BuiltinGet(c, v::room_width)), Num(qf::BuiltinGet(c, v::room_height)),
                      Num(G(v::event_height_max)), 0);
    };
    auto pixels = [area, geometry](const std::string& key, std::function<std::vector<Point>(const Geometry&)> at) {
        return [=](Probe& p) {
            qf::Ctx c = C();
            const V surface = FrameSurface(c);
            for (const Point& point : at(geometry())) {
                const int got = PixelOf(c, surface, point.x, point.y);
                p.Put(key + " drawn", point.name);
                if (!Near(got, point.colour, point.tolerance))
                    p.Put(key + " wrong", point.name + ": " + Hex(got) + " against " + Hex(point.colour));
            }
            surfaceSave(c, surface, (area + "/" + key + ".png").c_str());
        };
    };
    frames.push_back([](Probe&) { PushMotion(2, 2); });
    // The spinner: a sign-in waits with no files listed.
    frames.push_back([](Probe&) {
        app::SetAlarmOf(app::ob_persistent, 1, 30000);
        app::SetG(v::angle, 0);
        app::SetG(v::angle_increment, 0);
    });
    frames.push_back([](Probe&) {});
    frames.push_back(pixels("spinner", [](const Geometry& g) {
        // The arc runs from 0 to 120 degrees (clockwise on the screen) at 0.906 R to R.
        const double r = 122.0 / 128 * kR;
        auto at = [&](double degrees) {
            const double a = degrees * M_PI / 180;
            return std::pair<int, int>(int(std::lround(g.W / 2 + r * std::cos(a))),
                                       int(std::lround(g.lower + r * std::sin(a))));
        };
        const int primary = static_cast<int>(Num(G(v::primary))) & 0xFFFFFF;
        const auto mid = at(60), far = at(240), inside = at(60 + 180);
        return std::vector<Point>{{"arc", mid.first, mid.second, primary, 2},
                                  {"ring opposite", far.first, far.second, app::signin::kBrand, 0},
                                  {"centre", int(g.W / 2), int(g.lower), primary, 0},
                                  {"ring opposite again", inside.first, inside.second, app::signin::kBrand, 0}};
    }));
    // The progress ring: one file of two done.
    frames.push_back([](Probe&) {
        V controller(app::ob_persistent);
        dsListAdd(C(), Of(controller, app::signin::v::list_of_downloads), -99);
        app::SetOf(controller, app::signin::v::downloaded_fully, 1);
        app::SetOf(controller, app::signin::v::download_partials, 0);
        app::SetOf(controller, app::signin::v::max_downloads, 2);
    });
    frames.push_back([](Probe&) {});
    frames.push_back(pixels("progress", [](const Geometry& g) {
        const int dots = 0xAA0000, brand = app::signin::kBrand;
        const int x = int(g.W / 2), y = int(g.lower), d = int(kR - 3);
        return std::vector<Point>{
            {"top", x, y - d, dots, 0},
            {"left", x - d, y, dots, 0},
            {"right", x + d, y, brand, 0},
            {"just before the bottom", x - 20, int(std::lround(y + std::sqrt(d * d - 400.0))), dots, 0}};
    }));
    frames.push_back([](Probe&) {
        dsListClear(C(), Of(V(app::ob_persistent), app::signin::v::list_of_downloads));
        app::SetAlarmOf(app::ob_persistent, 1, -1);
    });
    // The veil: Enter on the empty form opens a notice.
    AddStrokes(frames, {Press(kKeyEnter)});
    frames.push_back(pixels("veil", [](const Geometry& g) {
        const int primary = static_cast<int>(Num(G(v::primary))) & 0xFFFFFF, brand = app::signin::kBrand;
        std::vector<Point> points;
        // Away from the notice itself.
        qf::Ctx c = C();
        for (qf::With w(c, V(app::ob_window_statement)); w.next();) {
            const double x = Num(app::M(c, v::x)), y = Num(app::M(c, v::y));
            const double w2 = Num(app::M(c, v::w)), h2 = Num(app::M(c, v::h));
            auto outside = [&](double px, double py) { return px < x || px > x + w2 || py < y || py > y + h2; };
            const double ringTop = g.H / 2 - kR + 4, ringBottom = g.lower + kR - 4;
            if (outside(g.W / 2, ringTop))
                points.push_back({"ring top", int(g.W / 2), int(ringTop), Blend(brand, primary, 0.5), 2});
            if (outside(g.W / 2, ringBottom))
                points.push_back({"ring bottom", int(g.W / 2), int(ringBottom), Blend(brand, primary, 0.5), 2});
            points.push_back({"corner", 3, 3, primary, 0});
        }
        return points;
    }));
    AddStrokes(frames, {Press(kKeyEnter)});
    frames.push_back(pixels("unveiled", [](const Geometry& g) {
        return std::vector<Point>{{"ring top", int(g.W / 2), int(g.H / 2 - kR + 4), app::signin::kBrand, 0}};
    }));
    // The picture ring: a registration to the account-created form.
    AddStrokes(frames, {Type("pic@x.org"), Press(kKeyTab), Type("abcdef")});
    AddClick(frames, [] {
        V id = Login(v::new_id);
        return std::pair<int, int>(int(Num(Of(id, v::x)) + 5), int(Num(Of(id, v::y)) + 5));
    });
    AddStrokes(frames, {Type("Pia"), Press(kKeyTab), Type("Lee"), Press(kKeyTab), Type("abcdef"), Press(kKeyEnter)});
    frames.push_back(Until([] { return Login(v::mode) == V(2); }, "the account-created form"));
    frames.push_back([](Probe&) { PushMotion(2, 2); });
    frames.push_back([](Probe&) {});
    frames.push_back(pixels("picture", [](const Geometry&) {
        const double cx = Num(Login(v::center_x)), cy = Num(Login(v::center_y)), e = Num(G(v::event_height_max));
        const int primary = static_cast<int>(Num(G(v::primary))) & 0xFFFFFF;
        const int inverse = static_cast<int>(Num(G(v::primary_inverse))) & 0xFFFFFF;
        // The pencil's stroke crosses the badge's middle (17, 15 of its 32 x 32).
        const double bx = cx + 50 - e + 17 * e / 32, by = cy + 50 - e + 15 * e / 32;
        return std::vector<Point>{{"figure", int(cx), int(cy), kAvatarGrey, 3},
                                  {"ring", int(cx - 1), int(cy - 1 - 49), app::signin::kBrand, 0},
                                  {"corner", int(cx - 48), int(cy - 48), primary, 0},
                                  {"pencil", int(std::lround(bx)), int(std::lround(by)), inverse, 40}};
    }));
    // The two lines above the picture keep clear of the form's ring: no ink in the 3 pixels inside
    // its inner edge along their rows.
    frames.push_back([](Probe& p) {
        qf::Ctx c = C();
        const V surface = FrameSurface(c);
        const double W = Num(qf::BuiltinGet(c, v::room_width)), H = Num(qf::BuiltinGet(c, v::room_height));
        const double h = Num(Login(v::h_offset)), e = Num(G(v::event_height_max));
        const double top = std::floor(H / 2 + h - 4 * e), centre = std::ceil(H / 2 + h);
        app::bi::draw_set_font(c, G(v::font_main));
        const double tall = Num(app::bi::string_height(c, "Your new account has\nbeen successfully created"));
        const int primary = static_cast<int>(Num(G(v::primary))) & 0xFFFFFF;
        int band = 0, inked = 0;
        for (int y = int(top); y <= int(top + tall); ++y)
            for (int x = int(W / 2 - kR); x <= int(W / 2 + kR); ++x) {
                const double d = std::hypot(x - W / 2, y - centre);
                if (d < kR - 13 || d > kR - 11) continue;
                ++band;
                inked += !Near(PixelOf(c, surface, x, y), primary, 24);
            }
        p.Put("created band", std::to_string(band > 0) + " " + std::to_string(inked));
    });
    Launch run = NewRun();
    run.clockSeconds = 1767225600;
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
    EXPECT_EQ(r.First("created band"), "1 0") << "the band probed, and the text's ink in it";
    for (const char* key : {"spinner", "progress", "veil", "unveiled", "picture"}) {
        EXPECT_GE(r.Count(std::string(key) + " drawn"), 1u) << key << ": no probe";
        auto [from, to] = r.probe.equal_range(std::string(key) + " wrong");
        for (auto it = from; it != to; ++it) ADD_FAILURE() << Where(key) << ": " << it->second;
    }
    EXPECT_GE(r.Count("veil drawn"), 2u) << "the veil needs a probe beside the notice";
}

// A stored row shows its own picture only from a "profile.png" of exactly 100 x 100 x 4 bytes;
// a file one byte short, no file, or an account without a picture shows the default figure.
TEST_F(SignInPictureTest, ARowsPictureComesOnlyFromAFileOfTheRightSize) {
    // Red and blue equal, so the byte order of the pixels does not matter.
    const int green = 0x30A030;
    std::string pixels;
    for (int i = 0; i < 100 * 100; ++i) pixels += std::string("\x30\xA0\x30\xFF", 4);
    WriteFile(SaveFile(m_saveArea, "pic@x.org/profile.png"), pixels);
    WriteFile(SaveFile(m_saveArea, "short@x.org/profile.png"), pixels.substr(1));
    struct Row {
        const char* email;
        bool hasPicture;
        int colour;
    };
    const Row rows[] = {{"pic@x.org", true, green},
                        {"short@x.org", true, kAvatarGrey},
                        {"none@x.org", true, kAvatarGrey},
                        {"pic@x.org", false, kAvatarGrey}};
    std::vector<Frame> frames;
    frames.push_back([&rows](Probe&) {
        V list = qf::NewArray();
        int i = 0;
        for (const Row& row : rows) {
            V entry = qf::NewArray();
            const V slots[] = {V(row.hasPicture), V("Ann"), V(true), V(row.email), V("pw"), V(true)};
            for (int k = 0; k < 6; ++k) qf::SetIndex(entry, k, slots[k]);
            qf::SetIndex(list, i++, entry);
        }
        app::SetG(v::accounts, list);
        app::bi::room_goto(C(), app::RoomLogin);
        PushMotion(2, 2);
    });
    for (int i = 0; i < 3; ++i) frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) {
        qf::Ctx c = C();
        const Geometry g = Layout(Num(qf::BuiltinGet(c, v::room_width)), Num(qf::BuiltinGet(c, v::room_height)),
                                  Num(G(v::event_height_max)), 4);
        const V surface = FrameSurface(c);
        for (int i = 0; i < g.shown; ++i)
            p.Put("row " + std::to_string(i),
                  V(PixelOf(c, surface, int(g.W / 2 - kR + 10 + g.e), int(RowTop(g, i) + g.e))));
    });
    Launch run = NewRun();
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (int i = 0; i < 4; ++i) {
        const std::string key = "row " + std::to_string(i);
        ASSERT_NE(r.First(key), "") << key << " not shown";
        EXPECT_TRUE(Near(std::stoi(r.First(key)), rows[i].colour, 3))
            << key << ": " << Hex(std::stoi(r.First(key))) << " against " << Hex(rows[i].colour);
    }
}

namespace {
// A part of the frame holding text, and the reference picture it is compared with.
struct TextRegion {
    std::string name;
    int x, y, w, h;
};
qf::Builtin<> surfaceSavePart{"surface_save_part"}, stringHeight{"string_height"};

// The box round a text drawn at (x, y) with the given alignment, a few pixels wider on each side.
TextRegion AroundText(const std::string& name, const V& font, const char* text, double x, double y, bool centred) {
    qf::Ctx c = C();
    app::bi::draw_set_font(c, font);
    const int w = app::bi::string_width(c, text).i32(), h = stringHeight(c, text).i32();
    app::bi::draw_set_font(c, G(v::font_main));
    const int left = centred ? int(std::floor(x - w / 2.0)) : int(x);
    return {name, left - 4, int(std::floor(y - h / 2.0)) - 3, w + 8, h + 6};
}
TextRegion AroundWidget(const std::string& name, const V& widget) {
    return {name, int(Num(Of(widget, v::x))) - 2, int(Num(Of(widget, v::y))) - 2, int(Num(Of(widget, v::w))) + 4,
            int(Num(Of(widget, v::h))) + 4};
}
// The first form's texts: the captions, the rows' names, the fields' placeholders and the buttons'
// labels on their fills.
std::vector<TextRegion> SignInTexts() {
    qf::Ctx c = C();
    const double W = Num(qf::BuiltinGet(c, v::room_width)), H = Num(qf::BuiltinGet(c, v::room_height));
    const double e = Num(G(v::event_height_max)), h = Num(Login(v::h_offset));
    std::vector<TextRegion> out = {
        AroundText("caption", G(v::font_button_bold), "Login As", std::floor(W / 2), std::floor(H / 2 - h - kR / 2),
                   true),
        AroundText("add_user", G(v::font_button), "Add User", std::floor(W / 2), std::floor(H / 2 + h - kR + 2.5 * e),
                   true),
    };
    const char* names[] = {"Ann 0", "Ann 1"};
    for (int i = 0; i < 2; ++i)
        out.push_back(AroundText("row_" + std::to_string(i), G(v::font_button), names[i],
                                 std::floor(W / 2 - kR + 2 * e + 15), std::floor(H / 2 - h + i * (2 * e + 10) + e),
                                 false));
    out.push_back(AroundWidget("email", Login(v::username_id)));
    out.push_back(AroundWidget("password", Login(v::password_id)));
    out.push_back(AroundWidget("login", Login(v::login_id)));
    out.push_back(AroundWidget("register", Login(v::new_id)));
    out.push_back(AroundWidget("forgot", Login(v::forgot_id)));
    return out;
}

struct Picture {
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgba;
};
Picture ReadPicture(const std::string& path) {
    const std::string bytes = ReadFile(path);
    Picture p;
    std::uint8_t* pixels = Image_DecodePNGOwned(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                                std::uint32_t(bytes.size()), &p.w, &p.h, false);
    if (!pixels) return {};
    p.rgba.assign(pixels, pixels + std::size_t(p.w) * std::size_t(p.h) * 4);
    Image_FreePixels(pixels);
    return p;
}
// The pixels whose colour differs by more than `tolerance` on a channel, marked in red on a grey
// copy of the reference; their count.
int Differences(const Picture& got, const Picture& want, int tolerance, Picture& diff) {
    diff = want;
    int n = 0;
    for (std::size_t i = 0; i + 3 < want.rgba.size(); i += 4) {
        bool differs = false;
        for (int k = 0; k < 3; ++k) differs |= std::abs(int(got.rgba[i + k]) - int(want.rgba[i + k])) > tolerance;
        const std::uint8_t grey = std::uint8_t((want.rgba[i] + want.rgba[i + 1] + want.rgba[i + 2]) / 6 + 128);
        diff.rgba[i] = differs ? 255 : grey;
        diff.rgba[i + 1] = diff.rgba[i + 2] = differs ? 0 : grey;
        diff.rgba[i + 3] = 255;
        n += differs;
    }
    return n;
}
void WritePicture(const std::string& path, const Picture& p) {
    std::uint8_t* png = nullptr;
    std::uint32_t length = 0;
    if (!Image_EncodePNG(p.rgba.data(), p.w, p.h, &png, &length)) return;
    WriteFile(path, std::string(reinterpret_cast<const char*>(png), length));
    Image_FreePixels(png);
}
} // namespace

// The texts of the first form at 1280 x 720 in the light theme, two stored rows, the pointer away
// and no field focused, compared with reference pictures (tests/planner/golden/signin, made again
// only on purpose: QF_UPDATE_GOLDEN=1). Text is the one thing probe points cannot check; its
// glyphs come from the pinned fonts, so the pictures do not depend on the machine. On a
// difference the frame's part and a picture of the differing pixels are kept beside it.
TEST_F(SignInPictureTest, TheFirstFormsTextsMatchTheirReferencePictures) {
    const std::string area = m_saveArea;
    std::vector<Frame> frames;
    frames.push_back([](Probe&) {
        SDL_SetWindowSize(SDL_GL_GetCurrentWindow(), 1280, 720);
        StoreAccounts(2);
        app::bi::room_goto(C(), app::RoomLogin);
    });
    frames.push_back(Until([] { return RoomIs(1280, 720) && qf::Length(Login(v::list)) == 2; }, "the room"));
    // A press on nothing takes the focus from the e-mail field, so no caret blinks in a picture.
    frames.push_back([](Probe&) {
        PushMotion(3, 3);
        PushButton(true, 3, 3);
    });
    frames.push_back([](Probe&) { PushButton(false, 3, 3); });
    for (int i = 0; i < 3; ++i) frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) {
        qf::Ctx c = C();
        p.Put("email focused", Of(Login(v::username_id), v::active));
        for (const TextRegion& region : SignInTexts()) {
            surfaceSavePart(c, FrameSurface(c), ("text_" + region.name + ".png").c_str(), region.x, region.y, region.w,
                            region.h);
            p.Put("region", region.name);
        }
    });
    Launch run = NewRun();
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
    EXPECT_EQ(r.First("email focused"), "0");
    const bool update = std::getenv("QF_UPDATE_GOLDEN") != nullptr;
    auto [from, to] = r.probe.equal_range("region");
    ASSERT_EQ(std::distance(from, to), 9);
    for (auto it = from; it != to; ++it) {
        const std::string name = it->second, made = area + "/Tidewell/text_" + name + ".png";
        const std::string reference = std::string(QF_PLANNER_GOLDEN) + "/signin/" + name + ".png";
        const Picture got = ReadPicture(made);
        ASSERT_GT(got.w, 0) << made;
        if (update) WriteFile(reference, ReadFile(made));
        const Picture want = ReadPicture(reference);
        ASSERT_GT(want.w, 0) << reference << " is missing: make it with QF_UPDATE_GOLDEN=1";
        ASSERT_EQ(std::to_string(got.w) + "x" + std::to_string(got.h),
                  std::to_string(want.w) + "x" + std::to_string(want.h))
            << name;
        Picture diff;
        const int n = Differences(got, want, 2, diff);
        if (n > 0) WritePicture(area + "/Tidewell/text_" + name + "_diff.png", diff);
        EXPECT_EQ(n, 0) << name << ": " << n << " pixels differ; " << made << " and its _diff.png show them";
    }
}

} // namespace sign_in_picture_tests
