// Widgets asked for Draw End (as the event window of the day room asks it of its widgets, and the
// side panel of its scrollbar) are drawn in their Draw and once more in Draw End, over what the
// Draw pass drew after them: an idle frame with one of them draws its picture twice, the same
// picture in the same place, and a translucent one blends twice.
// Every other instance of the room is hidden for the rows, so that what the room's draw reserves
// of the vertex builder is the widget's.
#include "InputScene.h"
#include "WidgetFixture.h"
#include "WidgetPixels.h"

#include "Files/Graphics/VertexBuilder.h"
#include "Files/Run/Run_Services.h"

// This file's helpers keep names of their own when the file shares a unit with others.
namespace draw_end_tests {

using namespace planner_test;

namespace {
// The room's draw wrapped once in the planner's process: the reservations it made.
void (*g_drawAll)() = nullptr;
std::int64_t g_reserved = 0;
void CountedDrawAll() {
    const std::int64_t before = g_VertexBuilderStats.reservations;
    g_drawAll();
    g_reserved += g_VertexBuilderStats.reservations - before;
}

// The room's draw counted from now on (once in the planner's process).
void CountTheDraw() {
    if (g_drawAll) return;
    g_drawAll = g_RunServices.layerDrawAll;
    g_RunServices.layerDrawAll = &CountedDrawAll;
}
// Hides every instance of the room that is shown, keeping their ids.
void HideAll(std::vector<V>& hidden) {
    qf::Ctx c = C();
    for (qf::With w(c, V(-3)); w.next();)
        if (qf::BuiltinGet(c, v::visible).truthy()) {
            hidden.push_back(qf::BuiltinGet(c, v::id));
            qf::BuiltinSet(c, v::visible, false);
        }
}
// Puts what the frames reserved and the pixels at the points under the key, then destroys the
// widget and shows the hidden instances again.
void MeasureAndRestore(Probe& p, const std::string& key, const std::vector<std::pair<int, int>>& points, V& widget,
                       std::vector<V>& hidden) {
    qf::Ctx c = C();
    p.Put(key + " reserved", std::to_string(g_reserved));
    p.Put(key + " pixels", FramePixels(c, points));
    if (app::bi::instance_exists(c, widget).truthy()) app::bi::instance_destroy(c, widget);
    widget = V(-4);
    for (const V& id : hidden)
        for (qf::With w(c, id); w.next();) qf::BuiltinSet(c, v::visible, true);
    hidden.clear();
}

struct Kind {
    const char* name;
    int object;
    double w;     // 0: the widget's own width
    bool flagged; // asked for Draw End by its `draw_end` flag, not by its draw rule
    double alpha; // 0: the widget's own alpha
};
const Kind kKinds[] = {
    {"button", app::ob_button, 0, true, 0},
    {"translucent button", app::ob_button, 0, true, 0.5},
    {"text line", app::ob_text_line, 200, false, 0},
    {"multi-line text", app::ob_text_multiline, 200, false, 0},
    {"time picker", app::ob_time_picker, 0, false, 0},
    {"scrollbar", app::ob_scrollbar, 0, true, 0},
};
constexpr int kCounted = 4; // frames after the widget's creation before the one measured
const std::vector<std::pair<int, int>> kPoints = {{103, 103}, {110, 110}, {150, 105}};

class DrawEndTest : public WidgetTest {};

// Each widget's idle frame drawn with no widget, with the widget in its own Draw only, and asked for
// Draw End: asked for it, the frame draws the widget's part twice; an opaque widget's pixels are
// those of its own Draw, a translucent one's are its face blended twice.
TEST_F(DrawEndTest, AWidgetAskedForDrawEndDrawsInBoth) {
    std::vector<Frame> frames;
    frames.push_back([](Probe&) { CountTheDraw(); });
    auto hidden = std::make_shared<std::vector<V>>();
    auto widget = std::make_shared<V>(-4);
    for (const Kind& kind : kKinds) {
        for (const char* rule : {"none", "", "draw_end"}) {
            const std::string key = std::string(kind.name) + " " + (*rule ? rule : "own draw");
            frames.push_back([hidden, widget, kind, rule](Probe&) {
                qf::Ctx c = C();
                HideAll(*hidden);
                if (std::string(rule) == "none") return;
                *widget = Create(c, kind.object, 100, 100);
                if (kind.w > 0) app::SetOf(*widget, v::w, kind.w);
                if (kind.alpha > 0) app::SetOf(*widget, v::alpha, kind.alpha);
                if (kind.flagged)
                    app::SetOf(*widget, v::draw_end, std::string(rule) == "draw_end");
                else
                    app::SetOf(*widget, v::draw_rule, rule);
            });
            for (int k = 1; k < kCounted; ++k) frames.push_back([](Probe&) {});
            frames.push_back([](Probe&) { g_reserved = 0; });
            frames.push_back([hidden, widget, key](Probe& p) { MeasureAndRestore(p, key, kPoints, *widget, *hidden); });
        }
    }
    Launch run = BoxFontRun();
    run.clockSeconds = 1767225600;
    run.hook = PlayFrames(std::move(frames));
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        const std::string name = kind.name;
        const long none = std::stol(r.First(name + " none reserved"));
        const long own = std::stol(r.First(name + " own draw reserved"));
        EXPECT_GT(own, none);
        EXPECT_EQ(std::stol(r.First(name + " draw_end reserved")), none + 2 * (own - none));
        EXPECT_NE(r.First(name + " own draw pixels"), r.First(name + " none pixels"));
        if (kind.alpha > 0)
            EXPECT_NE(r.First(name + " draw_end pixels"), r.First(name + " own draw pixels"));
        else
            EXPECT_EQ(r.First(name + " draw_end pixels"), r.First(name + " own draw pixels"));
    }
}

// A checkbox asked for Draw End by its draw rule draws in its Draw and once more in Draw End, over
// what the Draw pass drew: an idle frame copies its face twice, the same face in the same place.
TEST_F(DrawEndTest, ACheckboxAskedForDrawEndDrawsInBoth) {
    std::vector<Frame> frames;
    frames.push_back([](Probe&) { CountTheDraw(); });
    auto hidden = std::make_shared<std::vector<V>>();
    auto box = std::make_shared<V>(-4);
    for (const char* rule : {"none", "", "draw_end"}) {
        const std::string key = std::string("checkbox ") + (*rule ? rule : "own draw");
        frames.push_back([hidden, box, rule](Probe&) {
            qf::Ctx c = C();
            HideAll(*hidden);
            if (std::string(rule) == "none") return;
            *box = Create(c, app::ob_checkbox, 100, 100);
            app::SetOf(*box, v::value, true);
            app::SetOf(*box, v::color_accent, 0x0000FF);
            app::SetOf(*box, v::draw_rule, rule);
        });
        for (int k = 1; k < kCounted; ++k) frames.push_back([](Probe&) {});
        frames.push_back([](Probe&) { g_reserved = 0; });
        frames.push_back([hidden, box, key](Probe& p) {
            MeasureAndRestore(p, key, {{101, 101}, {101, 110}}, *box, *hidden);
        });
    }
    Launch run = BoxFontRun();
    run.clockSeconds = 1767225600;
    run.hook = PlayFrames(std::move(frames));
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const long none = std::stol(r.First("checkbox none reserved"));
    const long own = std::stol(r.First("checkbox own draw reserved"));
    EXPECT_GT(own, none);
    EXPECT_EQ(std::stol(r.First("checkbox draw_end reserved")), none + 2 * (own - none));
    EXPECT_EQ(r.First("checkbox draw_end pixels"), r.First("checkbox own draw pixels"));
    EXPECT_NE(r.First("checkbox own draw pixels"), r.First("checkbox none pixels"));
}

// The event window draws in its Draw in the month room, and in the day room in its Draw and again
// in its Draw End: twice the month room's picture, the same picture in the same place. Everything else is hidden, so
// what a frame reserves with the window open beyond a frame with it closed is the window's own draw.
TEST_F(DrawEndTest, TheEventWindowDrawsAgainInTheDayRoom) {
    std::vector<Frame> frames;
    frames.push_back([](Probe&) {
        CountTheDraw();
        SignedIn(true);
    });
    const std::pair<const char*, int> rooms[] = {{"month", app::RoomMonth}, {"day", app::RoomDays}};
    for (const auto& [name, room] : rooms) {
        const int number = room;
        frames.push_back([number](Probe&) {
            app::SetOf(V(app::ob_persistent), v::days, 7);
            app::SetOf(V(app::ob_persistent), v::view_date, app::G(v::today));
            app::bi::room_goto(C(), number);
        });
        frames.push_back(Until(
            [number] { return app::CurrentRoom(C()) == V(number) && app::Exists(C(), app::ob_calendar_event_details); },
            "the room"));
        for (bool open : {false, true}) {
            const std::string key = std::string(name) + (open ? " open" : " closed");
            frames.push_back([open](Probe&) {
                qf::Ctx c = C();
                const V window(app::ob_calendar_event_details);
                for (qf::With w(c, V(-3)); w.next();)
                    qf::BuiltinSet(c, v::visible, qf::BuiltinGet(c, v::object_index) == window);
                // The controller stands for the event: the window's picture reads only the event's
                // calendar and read-only mark, which it lacks, and no widget of the window is made.
                app::SetOf(window, v::active_event, open ? qf::BuiltinGet(Controller(), v::id) : V(-4));
                app::SetOf(window, v::x, 300);
                app::SetOf(window, v::y, 200);
            });
            for (int k = 1; k < kCounted; ++k) frames.push_back([](Probe&) {});
            frames.push_back([](Probe&) { g_reserved = 0; });
            frames.push_back([key](Probe& p) {
                p.Put(key + " reserved", std::to_string(g_reserved));
                p.Put(key + " pixels", FramePixels(C(), {{305, 205}, {310, 260}}));
            });
        }
        frames.push_back([](Probe&) { app::SetOf(V(app::ob_calendar_event_details), v::active_event, V(-4)); });
    }
    Launch run = BoxFontRun();
    run.clockSeconds = 1767225600;
    run.hook = PlayFrames(std::move(frames));
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const long month = std::stol(r.First("month open reserved")) - std::stol(r.First("month closed reserved"));
    const long day = std::stol(r.First("day open reserved")) - std::stol(r.First("day closed reserved"));
    EXPECT_GT(month, 0);
    EXPECT_EQ(day, 2 * month);
    EXPECT_NE(r.First("day open pixels"), r.First("day closed pixels"));
    EXPECT_EQ(r.First("day open pixels"), r.First("month open pixels"));
}
} // namespace

} // namespace draw_end_tests
