// Printing as a user starts it from the icon bar (moved on screen to (0, 400)): the month view
// written as "print.png" in the save area with the view surface's size, the capture the print room
// shows (none after a print from the day view: a white preview), one capture buffer however often
// the month is printed and none once the preview has gone, the preview following its size, left
// as it is while nothing changes, and made again from the capture when its surfaces are lost.
#include "CalendarFixture.h"
#include "InputScene.h"
#include "WidgetPixels.h"

#include "Files/Buffer/Buffer_Manager.h"
#include "app/onboarding/Onboarding.h"

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace planner_test;
namespace ob = app::onboarding;

namespace {
qf::Builtin<> bufferExists{"buffer_exists"}, surfaceExists{"surface_exists"}, surfaceWidth{"surface_get_width"},
    surfaceHeight{"surface_get_height"};

// The buffers alive in the runner's table.
int LiveBuffers() {
    int n = 0;
    for (int i = 0; i < Buffer_SlotCount(); ++i) n += bufferExists(C(), i).truthy() ? 1 : 0;
    return n;
}
V Persistent() {
    return V(app::ob_persistent);
}
V PrintId() {
    return V(app::ob_print);
}
void EnterRoom(std::vector<Frame>& frames, int room) {
    frames.push_back([room](Probe&) {
        UseAccount("ann@x.org", "pw", room != app::RoomDashboard); // a student is sent on to the month
        if (!app::Exists(C(), app::ob_persistent_events))
            app::bi::instance_create_layer(C(), 0, 0, "la_9", app::ob_persistent_events);
        app::bi::room_goto(C(), room);
    });
    frames.push_back(Until(
        [room] { return app::CurrentRoom(C()) == V(room) && app::Exists(C(), app::ob_toolbar_icons); }, "the room"));
    frames.push_back([](Probe&) { app::SetOf(V(app::ob_toolbar_icons), v::y, 400); });
    frames.push_back([](Probe&) {});
}
// A press on the print icon, then the wait for the print room.
void PrintFromIcon(std::vector<Frame>& frames) {
    AddClick(frames, [] { return std::pair{5, 420}; });
    frames.push_back(Until([] { return app::CurrentRoom(C()) == V(app::RoomPrint); }, "the print room"));
}
// The preview the print room's window would host, placed at (10, 10) with a size.
void AddPreview(std::vector<Frame>& frames, int w, int h) {
    frames.push_back([w, h](Probe& p) {
        try {
            if (!app::Exists(C(), app::ob_print)) app::bi::instance_create_layer(C(), 0, 0, "la_10", app::ob_print);
            Set(PrintId(), {{&v::x, 10}, {&v::y, 10}, {&v::w, w}, {&v::h, h}});
        } catch (const ZDQFLException& e) {
            p.Put("script error", app::bi::string(C(), qf::Caught(e)));
        }
    });
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe&) {});
}
std::string PreviewSize() {
    const V surface = app::Of(PrintId(), v::surface);
    if (!surfaceExists(C(), surface).truthy()) return "none";
    return Show(surfaceWidth(C(), surface)) + "x" + Show(surfaceHeight(C(), surface));
}
} // namespace

class PrintTest : public PlannerTest {};

TEST_F(PrintTest, TheMonthIsSavedAndTheDayViewLeavesAWhitePreview) {
    std::vector<Frame> frames;
    EnterRoom(frames, app::RoomDays);
    PrintFromIcon(frames);
    AddPreview(frames, 200, 100);
    frames.push_back([](Probe& p) {
        const qf::Ctx c = C();
        const V frame = FrameSurface(c);
        p.Put("day preview", Hex(PixelOf(c, frame, 15, 15)) + " " + Hex(PixelOf(c, frame, 205, 105)));
        p.Put("day preview size", PreviewSize());
        p.Put("day file", V(std::filesystem::exists(SaveFile(std::getenv("XDG_DATA_HOME"), "print.png"))));
    });
    EnterRoom(frames, app::RoomMonth);
    auto size = std::make_shared<std::string>();
    frames.push_back([size](Probe& p) {
        const V surface = app::Of(V(app::ob_month), v::surface);
        *size = Show(surfaceWidth(C(), surface)) + "x" + Show(surfaceHeight(C(), surface));
        p.Put("month surface", *size);
    });
    PrintFromIcon(frames);
    frames.push_back([](Probe& p) {
        p.Put("buffers after one", V(LiveBuffers()));
        p.Put("capture", app::Cat(app::bi::string(C(), app::Of(Persistent(), ob::v::print_surface_buffer_w)), "x",
                                  app::bi::string(C(), app::Of(Persistent(), ob::v::print_surface_buffer_h))));
    });
    AddPreview(frames, 300, 150);
    frames.push_back([](Probe& p) { p.Put("month preview size", PreviewSize()); });
    // A resize makes the preview again at the new size; a window shrunk to nothing shows nothing.
    frames.push_back([](Probe&) { Set(PrintId(), {{&v::w, 120.5}, {&v::h, 60}}); });
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) {
        p.Put("resized", PreviewSize());
        Set(PrintId(), {{&v::w, 0}, {&v::h, 0.5}});
    });
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) { p.Put("shrunk", V(app::Exists(C(), app::ob_print))); });
    // The preview gone with its room, its capture goes too; a second print makes a new one.
    EnterRoom(frames, app::RoomMonth);
    frames.push_back([](Probe& p) {
        p.Put("buffers after the preview", V(LiveBuffers()));
        p.Put("capture after the preview", app::Of(Persistent(), ob::v::print_surface_buffer));
    });
    PrintFromIcon(frames);
    frames.push_back([](Probe& p) {
        p.Put("buffers after two", V(LiveBuffers()));
        p.Put("second buffer", bufferExists(C(), app::Of(Persistent(), ob::v::print_surface_buffer)));
    });
    Launch run = BoxFontRun();
    run.hook = PlayFrames(std::move(frames));
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
    EXPECT_EQ(r.First("day preview"), "FFFFFF FFFFFF");
    EXPECT_EQ(r.First("day preview size"), "200x100");
    EXPECT_EQ(r.First("day file"), "0");
    const std::string month = r.First("month surface");
    EXPECT_EQ(r.First("capture"), month);
    EXPECT_EQ(r.First("month preview size"), "300x150");
    EXPECT_EQ(r.First("resized"), "120x60");
    EXPECT_EQ(r.First("shrunk"), "1");
    EXPECT_EQ(std::stoi(r.First("buffers after the preview")), std::stoi(r.First("buffers after one")) - 1);
    EXPECT_EQ(r.First("capture after the preview"), "-1");
    EXPECT_EQ(r.First("buffers after two"), r.First("buffers after one"));
    EXPECT_EQ(r.First("second buffer"), "1");
    // "print.png" in the save area, of the month surface's size.
    std::ifstream png(SaveFile(m_saveArea, "print.png"), std::ios::binary);
    ASSERT_TRUE(png.good());
    std::vector<unsigned char> head(24);
    png.read(reinterpret_cast<char*>(head.data()), 24);
    const auto be32 = [&](int at) {
        return (head[at] << 24) | (head[at + 1] << 16) | (head[at + 2] << 8) | head[at + 3];
    };
    EXPECT_EQ(std::to_string(be32(16)) + "x" + std::to_string(be32(20)), month);
}

namespace {
qf::Builtin<> surfaceGetPixelExt{"surface_getpixel_ext"};

// The grey of a colour (0xBBGGRR) drawn with its alpha over white.
int Grey(int colour, double alpha = 1) {
    const double r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    const int y = int(std::lround((0.299 * r + 0.587 * g + 0.114 * b) * alpha + 255 * (1 - alpha)));
    return y | (y << 8) | (y << 16);
}
bool Coloured(int colour) {
    return !Near(colour, Grey(colour), 8);
}
} // namespace

// A dashboard print: the print room's own window hosts the preview, placed in its body, and the
// preview shows the capture in grey (luma of each pixel), scaled onto white.
TEST_F(PrintTest, TheDashboardCaptureIsShownGreyInThePrintWindow) {
    std::vector<Frame> frames;
    EnterRoom(frames, app::RoomDashboard);
    frames.push_back([](Probe&) {});
    PrintFromIcon(frames);
    frames.push_back(Until(
        [] { return app::Exists(C(), app::ob_print) && surfaceExists(C(), app::Of(PrintId(), v::surface)).truthy(); },
        "the hosted preview"));
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) {
        const qf::Ctx c = C();
        const V window = V(app::ob_window), preview = PrintId();
        const auto num = [](const V& id, const qf::Var& f) { return app::Num(app::Of(id, f)); };
        const double X = num(window, v::x), Y = num(window, v::y), W = num(window, v::w), H = num(window, v::h),
                     mid = app::Num(app::G(v::height_mid));
        const double px = num(preview, v::x), py = num(preview, v::y);
        const bool placed = px == X + 5 && py == std::floor(Y + mid + 5) && num(preview, v::w) == W - 10 &&
                            num(preview, v::h) == std::floor(H - (py - Y));
        p.Put("placed", V(placed));
        // Every sampled pixel of the filtered copy is the grey of the captured one.
        const V source = app::Of(preview, ob::v::print_surface),
                filtered = app::Of(preview, ob::v::print_surface_modified);
        const int sw = int(app::Num(surfaceWidth(c, source))), sh = int(app::Num(surfaceHeight(c, source)));
        int coloured = 0, wrong = 0;
        std::string firstWrong;
        for (int y = 2; y < sh; y += 37)
            for (int x = 3; x < sw; x += 41) {
                const int a = PixelOf(c, source, x, y), b = PixelOf(c, filtered, x, y);
                const double alpha = double(std::uint32_t(app::Num(surfaceGetPixelExt(c, source, x, y))) >> 24) / 255;
                if (Coloured(a)) ++coloured;
                if (!Near(b, Grey(a, alpha), 2) && wrong++ == 0)
                    firstWrong = std::to_string(x) + "," + std::to_string(y) + " " + Hex(a) + "->" + Hex(b);
            }
        p.Put("source size", Show(surfaceWidth(c, source)) + "x" + Show(surfaceHeight(c, source)));
        p.Put("coloured samples", V(coloured));
        p.Put("wrong samples", V(wrong));
        p.Put("first wrong", firstWrong);
        // What the window shows inside the preview is grey too.
        const V frame = FrameSurface(c);
        int shownColoured = 0;
        const double pw = num(preview, v::w), ph = num(preview, v::h);
        for (int k = 1; k < 10; ++k)
            for (int j = 1; j < 10; ++j)
                if (Coloured(PixelOf(c, frame, int(px + pw * k / 10), int(py + ph * j / 10)))) ++shownColoured;
        p.Put("shown coloured", V(shownColoured));
    });
    Launch run = BoxFontRun();
    run.hook = PlayFrames(std::move(frames));
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
    EXPECT_EQ(r.First("placed"), "1");
    EXPECT_NE(r.First("source size"), "1x1");
    EXPECT_NE(r.First("coloured samples"), "0");
    EXPECT_EQ(r.First("wrong samples"), "0") << r.First("first wrong");
    EXPECT_EQ(r.First("shown coloured"), "0");
}

namespace {
qf::Builtin<> surfaceSetTarget{"surface_set_target"}, surfaceResetTarget{"surface_reset_target"},
    drawClear{"draw_clear"}, surfaceFree{"surface_free"};
int CentreOf(const qf::Ctx& c, const V& surface) {
    return PixelOf(c, surface, int(app::Num(surfaceWidth(c, surface)) / 2),
                   int(app::Num(surfaceHeight(c, surface)) / 2));
}
} // namespace

// A preview left alone is not drawn again: a mark put on its picture stays. Its two source
// surfaces, lost as a device reset loses them, are made again from the capture, and the preview
// shows the capture as before.
TEST_F(PrintTest, AnIdlePreviewStaysAsItIsAndALostCaptureIsMadeAgain) {
    std::vector<Frame> frames;
    EnterRoom(frames, app::RoomDashboard);
    frames.push_back([](Probe&) {});
    PrintFromIcon(frames);
    frames.push_back(Until(
        [] { return app::Exists(C(), app::ob_print) && surfaceExists(C(), app::Of(PrintId(), v::surface)).truthy(); },
        "the hosted preview"));
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe&) {});
    auto before = std::make_shared<int>();
    frames.push_back([before](Probe&) {
        const qf::Ctx c = C();
        const V shown = app::Of(PrintId(), v::surface);
        *before = CentreOf(c, shown);
        surfaceSetTarget(c, shown);
        drawClear(c, 255);
        surfaceResetTarget(c);
    });
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) {
        const qf::Ctx c = C();
        p.Put("idle", Hex(CentreOf(c, app::Of(PrintId(), v::surface))));
        surfaceFree(c, app::Of(PrintId(), ob::v::print_surface));
        surfaceFree(c, app::Of(PrintId(), ob::v::print_surface_modified));
    });
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe&) {});
    frames.push_back([before](Probe& p) {
        const qf::Ctx c = C();
        p.Put("sources", V(surfaceExists(c, app::Of(PrintId(), ob::v::print_surface)).truthy() &&
                           surfaceExists(c, app::Of(PrintId(), ob::v::print_surface_modified)).truthy()));
        p.Put("again", Hex(CentreOf(c, app::Of(PrintId(), v::surface))) + " " + Hex(*before));
    });
    Launch run = BoxFontRun();
    run.hook = PlayFrames(std::move(frames));
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
    EXPECT_EQ(r.Count("script error"), 0u) << r.First("script error");
    EXPECT_EQ(r.First("idle"), "0000FF");
    EXPECT_EQ(r.First("sources"), "1");
    const std::string again = r.First("again");
    EXPECT_EQ(again.substr(0, 6), again.substr(7)) << again;
}

namespace {
qf::Builtin<> windowSetSize{"window_set_size"};
} // namespace

// The month printed from a window larger than the print window's preview: the preview is the
// month made smaller, and each of the grid's column lines (one pixel wide) is still drawn there,
// at its place scaled to the preview, and darker than the paper around it. QF_KEEP_PREVIEW=path
// keeps the print room's frame for a look.
TEST_F(PrintTest, EveryColumnLineOfTheMonthShowsInASmallerPreview) {
    std::vector<Frame> frames;
    EnterRoom(frames, app::RoomMonth);
    frames.push_back([](Probe&) { windowSetSize(C(), 1600, 1000); });
    frames.push_back(Until([] { return qf::BuiltinGet(C(), v::room_width) == V(1600); }, "the larger window"));
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe&) { app::SetOf(V(app::ob_toolbar_icons), v::y, 400); });
    frames.push_back([](Probe&) {});
    PrintFromIcon(frames);
    frames.push_back(Until(
        [] { return app::Exists(C(), app::ob_print) && surfaceExists(C(), app::Of(PrintId(), v::surface)).truthy(); },
        "the hosted preview"));
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) {
        const qf::Ctx c = C();
        const V source = app::Of(PrintId(), ob::v::print_surface_modified), shown = app::Of(PrintId(), v::surface);
        const double sw = app::Num(surfaceWidth(c, source)), sh = app::Num(surfaceHeight(c, source));
        const double w = app::Num(surfaceWidth(c, shown)), h = app::Num(surfaceHeight(c, shown));
        p.Put("scale", V(w / sw));
        // The dark columns of a row across the third week, and the preview's darkest pixel at
        // each one's place.
        const int row = int(sh * 0.45), shownRow = int(row * h / sh);
        std::string lines, darkest;
        for (int x = 0; x < sw; ++x) {
            if ((PixelOf(c, source, x, row) & 0xFF) >= 128) continue;
            const int at = int(x * w / sw);
            int least = 255;
            for (int k = std::max(0, at - 1); k <= std::min(int(w) - 1, at + 1); ++k)
                least = std::min(least, PixelOf(c, shown, k, shownRow) & 0xFF);
            lines += (lines.empty() ? "" : " ") + std::to_string(x);
            darkest += (darkest.empty() ? "" : " ") + std::to_string(least);
        }
        p.Put("lines", lines);
        p.Put("darkest", darkest);
        if (const char* keep = std::getenv("QF_KEEP_PREVIEW")) {
            (void)keep;
            planner_test::surfaceSave(c, FrameSurface(c), "preview.png");
        }
    });
    Launch run = NewRun();
    run.hook = PlayFrames(std::move(frames));
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
    ASSERT_LT(std::stod(r.First("scale")), 0.9) << "the preview is smaller than the month";
    // Six lines between the seven days.
    std::istringstream lines(r.First("lines")), darkest(r.First("darkest"));
    int count = 0;
    for (std::string x, d; lines >> x && darkest >> d; ++count) EXPECT_LT(std::stoi(d), 200) << "the line at " << x;
    EXPECT_EQ(count, 6) << r.First("lines");
    if (const char* keep = std::getenv("QF_KEEP_PREVIEW"))
        std::filesystem::copy_file(SaveFile(m_saveArea, "preview.png"), keep,
                                   std::filesystem::copy_options::overwrite_existing);
}
