// The day view's course work block as a user meets it: dragged by its header to another day with
// pushed mouse events (the item's due date follows, the drag going on across the plan's rebuilds),
// its drag refused in the one-day view, for a student without the permission and while a calendar
// event is open; its corner button clearing the due date one step later; and its picture: header
// band, back, done shades and the overdue outline.
//
// Sections:
//   [SECTION] Drags and the corner button
//   [SECTION] Pictures and partial blocks
//   [SECTION] Kept pictures, surfaces and layout
#include "GestureDriver.h"
#include "SchedulerFixture.h"
#include "WidgetPixels.h"

#include "app/calendar/CourseItems.h"

using namespace planner_test;
using namespace planner_test::sched;

namespace {
constexpr std::int64_t kNow = 1780482600; // Wednesday 3 June 2026, 10:30 UTC

V Days() {
    return V(app::ob_days);
}
V Panel() {
    return V(app::ob_days_bottom);
}
// The one block of the course's item 0 (a completion block, not a partial one), or -4.
V BlockOf(const V& course) {
    qf::Ctx c = C();
    V found = -4;
    for (qf::With w(c, V(app::ob_day_course_event)); w.next();)
        if (qf::BuiltinGet(c, v::object_index) == V(app::ob_day_course_event) && app::M(c, v::course).get() == course)
            found = qf::BuiltinGet(c, v::id);
    return found;
}
// A point of a block in the room: (dx, dy) from its top left.
std::pair<int, int> PointOf(const V& block, double dx, double dy) {
    return {int(app::Num(app::Of(Panel(), v::x) + app::Of(block, v::x)) + dx),
            int(app::Num(app::Of(Panel(), v::y) + app::Of(block, v::y)) + dy)};
}
// The panel's pixels at the course's block's header band and in its back below the band.
std::pair<int, int> BandAndBackPixels(const qf::Ctx& c, const V& course) {
    const V b = BlockOf(course), panel = app::Of(Panel(), v::surface);
    const int x = int(app::Num(app::Of(b, v::x))), y = int(app::Num(app::Of(b, v::y)));
    const int w = int(app::Num(app::Of(b, v::w))), h = int(app::Num(app::Of(b, v::h)));
    const int hm = int(app::Num(app::G(v::height_mid)));
    return {PixelOf(c, panel, x + w - hm - 2, y + 2), PixelOf(c, panel, x + w - 5, y + h - 5)};
}
struct Shared {
    V course = -4;
    std::pair<int, int> press;
    double view = 0, dayW = 0;
};

// Signed in on the week (or one-day) view of today, with one course of one item due on `due`
// (days from the view's first day), on the side panel and planned.
Scenario Enter(std::shared_ptr<Shared> k, int days, bool student, double due) {
    return {[days, student] {
                SignedIn(student);
                app::SetOf(V(app::ob_persistent), v::days, days);
                app::SetOf(V(app::ob_persistent), v::view_date, G(v::today));
                app::bi::room_goto(C(), app::RoomDays);
            },
            [k, due] {
                if (!(app::CurrentRoom(C()) == V(app::RoomDays) && app::Exists(C(), app::ob_days))) return false;
                if (k->course == V(-4)) {
                    qf::Ctx c = C();
                    k->view = app::Num(app::Of(Days(), v::view_start_date));
                    V course = Make(app::ob_course);
                    V item = Item(30, k->view + due);
                    qf::SetIndex(item, 0, "Essay");
                    Set(course, {{&v::schedule_type, "manual"},
                                 {&v::course_start, k->view - 30},
                                 {&v::course_end, k->view + 30},
                                 {&v::course_content, Array({item})}});
                    if (!app::Exists(c, app::ob_calendar_course_selector)) Make(app::ob_calendar_course_selector);
                    app::SetOf(V(app::ob_calendar_course_selector), v::list, Array({Array({0, "", course})}));
                    k->course = course;
                    qf::CallScript(c, &qfl_Script_sc_ai_change, true, true);
                }
                return BlockOf(k->course) != V(-4) && app::Num(app::Of(BlockOf(k->course), v::h)) > 0;
            },
            [k](Probe&) { k->dayW = app::Num(app::Of(Panel(), v::day_w)); }};
}
// Pointer frames two steps apart: kind 'm' move, 'd' press, 'u' release at the point given.
void Frames(std::vector<Scenario>& steps, std::vector<std::pair<char, std::function<std::pair<int, int>()>>> frames) {
    bool first = true;
    for (const auto& frame : frames) {
        const char kind = frame.first;
        const auto at = frame.second;
        steps.push_back(
            {[first, kind, at] {
                 if (first) StepClock(1000000);
                 const auto [x, y] = at();
                 PushMouse(kind == 'm' ? SDL_MOUSEMOTION : kind == 'd' ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP, x, y);
             },
             nullptr, nullptr, 2});
        first = false;
    }
}
// A drag from the header band's middle by `columns` day columns, in small moves.
void Drag(std::vector<Scenario>& steps, std::shared_ptr<Shared> k, double columns) {
    steps.push_back(
        {[k] { k->press = PointOf(BlockOf(k->course), 30, app::Num(G(v::height_mid)) / 2); }, nullptr, nullptr, 1});
    std::vector<std::pair<char, std::function<std::pair<int, int>()>>> frames;
    frames.push_back({'m', [k] { return k->press; }});
    frames.push_back({'d', [k] { return k->press; }});
    for (int i = 1; i <= 8; ++i)
        frames.push_back(
            {'m', [k, i, columns] {
                 return std::pair<int, int>{k->press.first + int(k->dayW * columns * i / 8), k->press.second + i};
             }});
    frames.push_back({'u', [k, columns] {
                          return std::pair<int, int>{k->press.first + int(k->dayW * columns), k->press.second + 8};
                      }});
    Frames(steps, frames);
}
std::string Due(const std::shared_ptr<Shared>& k) {
    const V due = At(At(app::Of(k->course, v::course_content), 0), 3);
    return due == V(-1) ? "none" : Num(app::Num(due) - k->view);
}
void Look(std::vector<Scenario>& steps, std::shared_ptr<Shared> k, const std::string& key) {
    steps.push_back({nullptr, nullptr,
                     [k, key](planner_test::Probe& p) {
                         const V block = BlockOf(k->course);
                         p.Put(key, Due(k) + " block " +
                                        (block == V(-4) ? "none"
                                                        : Num(app::Num(app::Of(block, v::start_date)) - k->view) +
                                                              (app::Of(block, v::change).truthy() ? " dragging" : "")));
                     },
                     2});
}
} // namespace

class WorkBlockTest : public PlannerTest {
protected:
    Result PlayIn(std::vector<Scenario> steps) {
        Launch run = BoxFontRun();
        run.env["TZ"] = "UTC";
        run.clockSeconds = kNow;
        run.maxSteps = 4000;
        run.hook = Play(std::move(steps));
        Result r = RunPlanner(run, 300);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
        return r;
    }
};

// [SECTION] Drags and the corner button

// Two columns right moves the due date two days on; dragging left of the first column stops at
// the first day shown; the drag ends with the release.
TEST_F(WorkBlockTest, DraggedToAnotherDay) {
    auto k = std::make_shared<Shared>();
    std::vector<Scenario> steps;
    steps.push_back(Enter(k, 7, false, 2));
    Look(steps, k, "before");
    Drag(steps, k, 2);
    Look(steps, k, "two right");
    Drag(steps, k, -9);
    Look(steps, k, "far left");
    Result r = PlayIn(steps);
    EXPECT_EQ(r.First("before"), "2 block 2");
    EXPECT_EQ(r.First("two right"), "4 block 4");
    EXPECT_EQ(r.First("far left"), "0 block 0");
}

// No drag in the one-day view, for a student without permission 2, or with a calendar event open
// over the block.
TEST_F(WorkBlockTest, DragsRefused) {
    struct Refusal {
        const char* name;
        int days;
        bool student;
        std::function<void()> before;
    };
    const Refusal cases[] = {
        {"one-day view", 1, false, [] {}},
        {"student", 7, true,
         [] {
             V permissions = G(v::permissions);
             qf::SetIndex(permissions, 2, false);
             app::SetG(v::permissions, permissions);
         }},
        {"event open", 7, false,
         [] {
             qf::Ctx c = C();
             if (!app::Exists(c, app::ob_calendar_event_details)) Make(app::ob_calendar_event_details);
             app::SetOf(V(app::ob_calendar_event_details), v::active_event, qf::BuiltinGet(c, v::id));
             app::SetOf(V(app::ob_calendar_event_details), v::open, true);
             // Spread over the window, so that the drag's press falls inside it and leaves it open
             // (a press outside closes it before the panel's drag starts).
             app::SetOf(V(app::ob_calendar_event_details), v::x, 0);
             app::SetOf(V(app::ob_calendar_event_details), v::y, 0);
             app::SetOf(V(app::ob_calendar_event_details), v::w, 4000);
             app::SetOf(V(app::ob_calendar_event_details), v::h, 4000);
         }},
    };
    for (const Refusal& refusal : cases) {
        SCOPED_TRACE(refusal.name);
        auto k = std::make_shared<Shared>();
        std::vector<Scenario> steps;
        steps.push_back(Enter(k, refusal.days, refusal.student, 0));
        steps.push_back({refusal.before, nullptr, nullptr, 1});
        Drag(steps, k, 2);
        Look(steps, k, "after");
        Result r = PlayIn(steps);
        EXPECT_EQ(r.First("after"), "0 block 0");
    }
}

// With a calendar event open over the view, a dragged block no longer moves with the pointer, its
// release still ends the drag (else the next press would move it without a drag start), and its
// corner square does not clear the due date.
TEST_F(WorkBlockTest, AnOpenEventHoldsTheBlockAndItsReleaseEndsTheDrag) {
    auto k = std::make_shared<Shared>();
    std::vector<Scenario> steps;
    steps.push_back(Enter(k, 7, false, 2));
    auto raise = [k](int event) {
        qf::Ctx in = C();
        for (qf::With w(in, BlockOf(k->course)); w.next();) app::bi::event_user(in, event);
    };
    steps.push_back({[k] {
                         qf::Ctx c = C();
                         const double hm = app::Num(G(v::height_mid));
                         if (!app::Exists(c, app::ob_calendar_event_details)) Make(app::ob_calendar_event_details);
                         app::SetOf(V(app::ob_calendar_event_details), v::active_event, qf::BuiltinGet(c, v::id));
                         const V block = BlockOf(k->course);
                         app::SetOf(block, v::change, true);
                         const auto at = PointOf(block, 30 + 2 * k->dayW, hm / 2);
                         PushMouse(SDL_MOUSEMOTION, at.first, at.second);
                     },
                     nullptr,
                     [k, raise](planner_test::Probe& p) {
                         raise(14);
                         p.Put("moved", Due(k));
                         raise(15);
                         p.Put("dragging", app::Of(BlockOf(k->course), v::change));
                     },
                     2});
    steps.push_back({[k] {
                         const double hm = app::Num(G(v::height_mid));
                         const V block = BlockOf(k->course);
                         const auto at = PointOf(block, app::Num(app::Of(block, v::w)) - hm / 2, hm / 2);
                         PushMouse(SDL_MOUSEMOTION, at.first, at.second);
                     },
                     nullptr, [raise](planner_test::Probe&) { raise(11); }, 2});
    Look(steps, k, "after the corner");
    Result r = PlayIn(steps);
    EXPECT_EQ(r.First("moved"), "2");
    EXPECT_EQ(r.First("dragging"), "0");
    EXPECT_EQ(r.First("after the corner"), "2 block 2");
}

// The corner square clears the due date a step after the click; a student without the
// permission cannot.
TEST_F(WorkBlockTest, CornerButtonClearsTheDueDate) {
    for (bool student : {false, true}) {
        SCOPED_TRACE(student ? "student" : "teacher");
        auto k = std::make_shared<Shared>();
        std::vector<Scenario> steps;
        steps.push_back(Enter(k, 7, student, 3));
        steps.push_back({[student] {
                             V permissions = G(v::permissions);
                             qf::SetIndex(permissions, 2, !student);
                             app::SetG(v::permissions, permissions);
                         },
                         nullptr, nullptr, 1});
        auto corner = [k] {
            const V b = BlockOf(k->course);
            const double hm = app::Num(G(v::height_mid));
            return PointOf(b, app::Num(app::Of(b, v::w)) - hm / 2, hm / 2);
        };
        Frames(steps, {{'m', corner}, {'d', corner}, {'u', corner}});
        Look(steps, k, "after");
        Result r = PlayIn(steps);
        EXPECT_EQ(r.First("after"), student ? "3 block 3" : "none block none");
    }
}

// [SECTION] Pictures and partial blocks

// The block's own picture: the band in the course colour, the back merged towards the primary
// colour, both faded when every task is done, and the red outline on a past day not done (an
// empty progress list counting as nothing done).
TEST_F(WorkBlockTest, PictureOfABlock) {
    auto k = std::make_shared<Shared>();
    std::vector<Scenario> steps;
    steps.push_back(Enter(k, 7, false, 4));
    // On a past day: today moved on after the plan, which the block shows at its next render.
    auto picture = [k](const std::string& key, double done, bool past) {
        return Scenario{[k, done, past] {
                            qf::Ctx c = C();
                            V items = app::Of(k->course, v::course_content);
                            V item = At(items, 0);
                            V list = app::bi::ds_list_create(c), progress = app::bi::ds_list_create(c);
                            app::bi::ds_list_add(c, list, "a");
                            app::bi::ds_list_add(c, list, "b");
                            app::bi::ds_list_add(c, progress, V(done >= 1));
                            app::bi::ds_list_add(c, progress, V(done >= 0.5));
                            // Below 0: an item with no tasks, whose progress list is empty.
                            qf::SetIndex(item, 10, done < 0 ? V("") : app::bi::ds_list_write(c, list));
                            qf::SetIndex(item, 5, done < 0 ? V("") : app::bi::ds_list_write(c, progress));
                            app::bi::ds_list_destroy(c, list);
                            app::bi::ds_list_destroy(c, progress);
                            qf::SetIndex(items, 0, item);
                            app::SetOf(k->course, v::course_content, items);
                            PushMouse(SDL_MOUSEMOTION, 2, 2);
                            app::SetG(v::today, V(k->view + 2));
                            qf::CallScript(c, &qfl_Script_sc_ai_change, true, true);
                            if (past) app::SetG(v::today, V(k->view + 5));
                        },
                        nullptr,
                        [k, key, done](planner_test::Probe& p) {
                            qf::Ctx c = C();
                            const V b = BlockOf(k->course);
                            const V surface = app::Of(b, v::surface), color = app::Of(k->course, v::color);
                            const double w = app::Num(app::Of(b, v::w)), h = app::Num(app::Of(b, v::h));
                            const double hm = app::Num(G(v::height_mid));
                            const bool all = done >= 1;
                            const V alpha = G(v::alpha_highlight) / V(all ? 2 : 1);
                            const int back = app::bi::merge_colour(c, G(v::primary), color, alpha).i32();
                            const int band =
                                all ? app::bi::merge_colour(c, G(v::primary), color, 0.5).i32() : color.i32();
                            const int bandAt = PixelOf(c, surface, int(w - hm - 2), 2);
                            const int backAt = PixelOf(c, surface, int(w - 5), int(h - 5));
                            const int edge = PixelOf(c, surface, int(w - 2), int(h / 2));
                            p.Put(key, std::string(Near(bandAt, band, 2) ? "band" : "band " + Hex(bandAt)) + " " +
                                           (Near(backAt, back, 2) ? "back" : "back " + Hex(backAt)) + " " +
                                           (edge == 255           ? "red"
                                            : Near(edge, back, 2) ? "plain"
                                                                  : Hex(edge)));
                        },
                        3};
    };
    steps.push_back(picture("half", 0.5, false));
    steps.push_back(picture("done", 1, false));
    steps.push_back(picture("past half", 0.5, true));
    steps.push_back(picture("past done", 1, true));
    steps.push_back(picture("past empty", -1, true));
    Result r = PlayIn(steps);
    EXPECT_EQ(r.First("half"), "band back plain");
    EXPECT_EQ(r.First("done"), "band back plain");
    EXPECT_EQ(r.First("past half"), "band back red");
    EXPECT_EQ(r.First("past done"), "band back plain");
    EXPECT_EQ(r.First("past empty"), "band back red");
}

// A drag handed to a rebuild whose plan shows no block of its item ends with that rebuild: a
// later rebuild that shows the item again gives a block nobody drags. Every rebuild takes the
// partial blocks too.
TEST_F(WorkBlockTest, RebuildsEndLostDragsAndTakePartialBlocks) {
    auto k = std::make_shared<Shared>();
    std::vector<Scenario> steps;
    steps.push_back(Enter(k, 7, false, 2));
    steps.push_back({nullptr, nullptr,
                     [k](planner_test::Probe& p) {
                         qf::Ctx c = C();
                         app::SetG(v::course_drag, Array({k->course, 0}));
                         app::SetOf(Days(), v::view_start_date, V(k->view + 7));
                         qf::CallScript(c, &qfl_Script_sc_ai_change, true, true);
                         p.Put("drag after", V(qf::Length(G(v::course_drag))));
                         p.Put("block away", std::string(BlockOf(k->course) == V(-4) ? "none" : "shown"));
                         app::SetOf(Days(), v::view_start_date, V(k->view));
                         Make(app::ob_day_course_event_partial);
                         qf::CallScript(c, &qfl_Script_sc_ai_change, true, true);
                         p.Put("back", Num(app::Of(BlockOf(k->course), v::change)));
                         p.Put("partials", app::bi::instance_number(c, app::ob_day_course_event_partial));
                     },
                     1});
    Result r = PlayIn(steps);
    EXPECT_EQ(r.First("drag after"), "0");
    EXPECT_EQ(r.First("block away"), "none");
    EXPECT_EQ(r.First("back"), "0");
    EXPECT_EQ(r.First("partials"), "0");
}

// Partial blocks: the half-transparent band, done once the progress reaches the block's own share
// (no red outline then, even on a past day), red when short of it.
TEST_F(WorkBlockTest, PartialBlocksCompareWithTheirShare) {
    auto k = std::make_shared<Shared>();
    auto made = std::make_shared<std::vector<V>>();
    std::vector<Scenario> steps;
    steps.push_back(Enter(k, 7, false, 4));
    steps.push_back({[k, made] {
                         qf::Ctx c = C();
                         V progress = app::bi::ds_list_create(c);
                         app::bi::ds_list_add(c, progress, true);
                         app::bi::ds_list_add(c, progress, false);
                         const V text = app::bi::ds_list_write(c, progress);
                         app::bi::ds_list_destroy(c, progress);
                         for (double share : {0.5, 0.75}) {
                             V b = Make(app::ob_day_course_event_partial);
                             Set(b, {{&v::course, k->course},
                                     {&v::course_item, 0},
                                     {&v::start_date, V(k->view + (share == 0.5 ? 0 : 1))},
                                     {&v::percent, share},
                                     {&v::first, share == 0.5},
                                     {&v::ds_progress_string, text}});
                             made->push_back(b);
                         }
                         PushMouse(SDL_MOUSEMOTION, 2, 2);
                         app::SetG(v::today, V(k->view + 5));
                         app::SetOf(Panel(), v::update, true);
                     },
                     nullptr,
                     [k, made](planner_test::Probe& p) {
                         qf::Ctx c = C();
                         const V color = app::Of(k->course, v::color), primary = G(v::primary);
                         for (const V& b : *made) {
                             const bool done = app::Of(b, v::percent) == V(0.5);
                             const V back =
                                 app::bi::merge_colour(c, primary, color, G(v::alpha_highlight) / V(done ? 2 : 1));
                             const V band = done ? app::bi::merge_colour(c, primary, color, 0.5) : color;
                             const int expected = app::bi::merge_colour(c, back, band, 0.5).i32();
                             const V surface = app::Of(b, v::surface);
                             const double w = app::Num(app::Of(b, v::w)), h = app::Num(app::Of(b, v::h));
                             const double hm = app::Num(G(v::height_mid));
                             const int bandAt = PixelOf(c, surface, int(w - 5), 2);
                             const int edge = PixelOf(c, surface, int(w - 2), int(h / 2));
                             const int backAt = PixelOf(c, surface, int(w - 5), int(h - 5));
                             p.Put(done ? "half of half" : "half of three quarters",
                                   std::string(Near(bandAt, expected, 3) ? "band" : "band " + Hex(bandAt)) + " " +
                                       (Near(backAt, back.i32(), 2) ? "back" : "back " + Hex(backAt)) + " " +
                                       (edge == 255 ? "red" : "plain") + " " + Num(app::Of(b, v::tasks_id)) + " " +
                                       (h > hm ? "tall" : "low"));
                         }
                     },
                     3});
    Result r = PlayIn(steps);
    EXPECT_EQ(r.First("half of half"), "band back plain -4 tall");
    EXPECT_EQ(r.First("half of three quarters"), "band back red -4 tall");
}

// A partial block's "Start" or "Continue" label in both themes, on a dark and a light course
// colour: its ink stands out against the half-strength band (a contrast of 3 or more). In the
// dark theme a colour chosen for the course colour lightened towards white gave near-black text
// on a band that is dark there.
TEST_F(WorkBlockTest, PartialBlockLabelsReadInBothThemes) {
    struct Row {
        const char* name;
        bool dark;
        int colour;
    };
    const Row rows[] = {{"light green", false, 0x30A040},
                        {"dark green", true, 0x30A040},
                        {"light yellow", false, 0x40E0F0},
                        {"dark yellow", true, 0x40E0F0},
                        {"dark blue", true, 0xC04020}};
    auto k = std::make_shared<Shared>();
    std::vector<Scenario> steps;
    steps.push_back(Enter(k, 7, false, 4));
    for (const Row& row : rows) {
        auto block = std::make_shared<V>(-4);
        steps.push_back({[k, row, block] {
                             qf::Ctx c = C();
                             app::SetG(v::dark_mode, row.dark);
                             qf::CallScript(c, &qfl_Script_sc_dark_mode);
                             app::SetOf(k->course, v::color, row.colour);
                             // No task ticked yet: short of the block's share.
                             V progress = app::bi::ds_list_create(c);
                             app::bi::ds_list_add(c, progress, false);
                             const V text = app::bi::ds_list_write(c, progress);
                             app::bi::ds_list_destroy(c, progress);
                             *block = Make(app::ob_day_course_event_partial);
                             Set(*block, {{&v::course, k->course},
                                          {&v::course_item, 0},
                                          {&v::start_date, V(k->view + 1)},
                                          {&v::percent, 0.5},
                                          {&v::first, false},
                                          {&v::ds_progress_string, text}});
                             PushMouse(SDL_MOUSEMOTION, 2, 2);
                             app::SetOf(Panel(), v::update, true);
                         },
                         nullptr,
                         [row, block](planner_test::Probe& p) {
                             qf::Ctx c = C();
                             const V surface = app::Of(*block, v::surface);
                             const double w = app::Num(app::Of(*block, v::w));
                             const int hm = int(app::Num(G(v::height_mid)));
                             const int fill = PixelOf(c, surface, int(w - 5), 2);
                             const int ink = InkOn(c, surface, 5, 2, 40, hm - 4, fill);
                             p.Put(std::string(row.name) + " contrast", V(Contrast(ink, fill)));
                             app::bi::instance_destroy(c, *block);
                         },
                         3});
    }
    Result r = PlayIn(steps);
    for (const Row& row : rows) EXPECT_GE(std::stod(r.First(std::string(row.name) + " contrast")), 3.0) << row.name;
}

// [SECTION] Kept pictures, surfaces and layout

// A block keeps its picture while what it shows stays the same: a redraw of the panel (a scroll,
// a list's change) copies the kept picture, here painted over by the test, where the block stands;
// a new course colour, the pointer over the block and the pointer leaving it again render it anew.
TEST_F(WorkBlockTest, ThePictureIsKeptUntilWhatItShowsChanges) {
    auto k = std::make_shared<Shared>();
    std::vector<Scenario> steps;
    steps.push_back(Enter(k, 7, false, 3));
    static constexpr int kMarker = 0x00FF00, kNewColour = 0x3050A0;
    // The panel's pixel at the block's header band, and one in its back below the band.
    auto look = [k](const std::string& key) {
        return Scenario{nullptr, nullptr,
                        [k, key](planner_test::Probe& p) {
                            const auto [band, back] = BandAndBackPixels(C(), k->course);
                            p.Put(key, Hex(band) + " " + Hex(back));
                        },
                        3};
    };
    auto redraw = [](std::function<void()> change) {
        return Scenario{[change] {
                            change();
                            app::SetOf(Panel(), v::update, true);
                        },
                        nullptr, nullptr, 1};
    };
    steps.push_back({[] { PushMouse(SDL_MOUSEMOTION, 2, 2); }, nullptr, nullptr, 3});
    steps.push_back(redraw([k] {
        qf::Ctx c = C();
        app::bi::surface_set_target(c, app::Of(BlockOf(k->course), v::surface));
        app::bi::draw_clear(c, kMarker);
        app::bi::surface_reset_target(c);
    }));
    steps.push_back(look("copied"));
    steps.push_back(redraw([k] { app::SetOf(k->course, v::color, kNewColour); }));
    steps.push_back(look("recoloured"));
    steps.push_back({[k] {
                         const auto [x, y] = PointOf(BlockOf(k->course), 10, 20);
                         PushMouse(SDL_MOUSEMOTION, x, y);
                     },
                     nullptr, nullptr, 2});
    steps.push_back(look("hovered"));
    steps.push_back({[] { PushMouse(SDL_MOUSEMOTION, 2, 2); }, nullptr, nullptr, 2});
    steps.push_back(look("left"));
    steps.push_back({nullptr, nullptr,
                     [k](planner_test::Probe& p) {
                         qf::Ctx c = C();
                         const V colour = kNewColour;
                         p.Put("band", Hex(colour.i32()));
                         p.Put("back",
                               Hex(app::bi::merge_colour(c, G(v::primary), colour, G(v::alpha_highlight)).i32()));
                         p.Put("darker", Hex(qf::CallScript(c, &qfl_Script_sc_color_selected_darker, colour).i32()));
                     },
                     1});
    Result r = PlayIn(steps);
    EXPECT_EQ(r.First("copied"), Hex(kMarker) + " " + Hex(kMarker));
    const std::string plain = r.First("band") + " " + r.First("back");
    EXPECT_EQ(r.First("recoloured"), plain);
    EXPECT_EQ(r.First("hovered"), r.First("darker") + " " + r.First("back"));
    EXPECT_EQ(r.First("left"), plain);
}

// A block whose own surface is gone while nothing asks it to render still shows in the panel's
// picture; the panel's next redraw makes the surface again and the block renders into it.
TEST_F(WorkBlockTest, ASurfaceLostWhileIdleIsMadeAgainAtTheNextRedraw) {
    auto k = std::make_shared<Shared>();
    std::vector<Scenario> steps;
    steps.push_back(Enter(k, 7, false, 3));
    auto look = [k](const std::string& key) {
        return Scenario{nullptr, nullptr,
                        [k, key](planner_test::Probe& p) {
                            qf::Ctx c = C();
                            const auto [bandAt, backAt] = BandAndBackPixels(c, k->course);
                            const V band = app::Of(k->course, v::color);
                            const V back = app::bi::merge_colour(c, G(v::primary), band, G(v::alpha_highlight));
                            const bool shown = Near(bandAt, band.i32(), 3) && Near(backAt, back.i32(), 3);
                            const V surface = app::Of(BlockOf(k->course), v::surface);
                            p.Put(key, std::string(shown ? "shown" : "not shown") + " " +
                                           (app::bi::surface_exists(c, surface).truthy() ? "surface" : "none"));
                        },
                        3};
    };
    steps.push_back({[] { PushMouse(SDL_MOUSEMOTION, 2, 2); }, nullptr, nullptr, 3});
    steps.push_back(look("before"));
    steps.push_back(
        {[k] { app::bi::surface_free(C(), app::Of(BlockOf(k->course), v::surface)); }, nullptr, nullptr, 3});
    steps.push_back(look("lost"));
    steps.push_back({[] { app::SetOf(Panel(), v::update, true); }, nullptr, nullptr, 2});
    steps.push_back(look("redrawn"));
    Result r = PlayIn(steps);
    EXPECT_EQ(r.First("before"), "shown surface");
    EXPECT_EQ(r.First("lost"), "shown none");
    EXPECT_EQ(r.First("redrawn"), "shown surface");
}

// A block's task list follows the day's width: a resize that keeps the width leaves the list as
// it was laid out (its rows are not read again), a narrower window lays it out at the new width
// (as tall as a fresh layout there, and taller than before, its long task wrapping into more
// lines).
TEST_F(WorkBlockTest, TaskListsAreLaidOutAgainForANewWidthOnly) {
    auto k = std::make_shared<Shared>();
    std::vector<Scenario> steps;
    steps.push_back(Enter(k, 7, false, 3));
    steps.push_back({[k] {
                         qf::Ctx c = C();
                         V items = app::Of(k->course, v::course_content);
                         V item = At(items, 0);
                         qf::SetIndex(item, 10,
                                      app::items::WriteList(c, {V("Read"), V("Write a summary of every section of the "
                                                                             "chapter with the questions it leaves")}));
                         qf::SetIndex(item, 5, app::items::WriteList(c, {V(0), V(0)}));
                         qf::SetIndex(items, 0, item);
                         app::SetOf(k->course, v::course_content, items);
                         qf::CallScript(c, &qfl_Script_sc_ai_change, true, true);
                     },
                     [k] {
                         const V b = BlockOf(k->course);
                         return b != V(-4) && app::Num(app::Of(app::Of(b, v::tasks_id), v::h)) > 20;
                     },
                     nullptr});
    auto tasks = [k] { return app::Of(BlockOf(k->course), v::tasks_id); };
    auto resize = [](int dw, int dh) {
        return [dw, dh] {
            int w = 0, h = 0;
            SDL_GetWindowSize(SDL_GL_GetCurrentWindow(), &w, &h);
            SDL_SetWindowSize(SDL_GL_GetCurrentWindow(), w + dw, h + dh);
        };
    };
    auto look = [k, tasks](const std::string& key) {
        return [k, tasks, key](Probe& p) {
            const V list = tasks();
            p.Put(key + " read", Num(app::Num(app::Of(list, v::surface_total_h))));
            p.Put(key + " w", Num(app::Num(app::Of(list, v::w)) + 10 - app::Num(app::Of(BlockOf(k->course), v::w))));
            p.Put(key + " h", Num(app::Num(app::Of(list, v::h))));
            qf::Ctx c = C();
            app::bi::draw_set_font(c, G(v::font_main));
            for (qf::With w(c, list); w.next();) {
                app::bi::event_user(c, 2);
                app::bi::event_user(c, 1);
            }
            p.Put(key + " fresh h", Num(app::Num(app::Of(list, v::h))));
        };
    };
    // A mark in place of the rows' total: only a layout writes it again.
    steps.push_back({[tasks] { app::SetOf(tasks(), v::surface_total_h, -7); }, nullptr, nullptr, 2});
    steps.push_back({resize(0, 40), nullptr, look("taller"), 4});
    steps.push_back({[tasks] { app::SetOf(tasks(), v::surface_total_h, -7); }, nullptr, nullptr, 2});
    steps.push_back({resize(-280, 0), nullptr, look("narrower"), 4});
    Result r = PlayIn(steps);
    EXPECT_EQ(r.First("taller read"), "-7");
    EXPECT_EQ(r.First("taller w"), "0");
    EXPECT_EQ(r.First("taller h"), r.First("taller fresh h"));
    EXPECT_NE(r.First("narrower read"), "-7");
    EXPECT_EQ(r.First("narrower w"), "0");
    EXPECT_EQ(r.First("narrower h"), r.First("narrower fresh h"));
    EXPECT_GT(std::stod(r.First("narrower h")), std::stod(r.First("taller h")));
}

// The layout pass gives each block its time pairs from the day's free time at every pass: an
// array that holds other numbers (of the same length) is written again, one that holds the same
// ones keeps its numbers.
TEST_F(WorkBlockTest, EveryLayoutPassWritesTheBlocksTimes) {
    auto k = std::make_shared<Shared>();
    std::vector<Scenario> steps;
    steps.push_back(Enter(k, 7, false, 3));
    auto times = [k] {
        const V t = app::Of(BlockOf(k->course), v::time_array);
        std::string out;
        for (int i = 0; i < qf::Length(t); ++i) out += Num(At(t, i)) + " ";
        return out;
    };
    steps.push_back({nullptr, nullptr, [times](Probe& p) { p.Put("planned", times()); }, 1});
    steps.push_back({nullptr, nullptr,
                     [k, times](Probe& p) {
                         qf::CallScript(C(), &qfl_Script_sc_ob_day_process_drawing);
                         p.Put("again", times());
                         const V block = BlockOf(k->course);
                         V wrong = qf::NewArray();
                         for (int i = 0; i < qf::Length(app::Of(block, v::time_array)); ++i)
                             qf::SetIndex(wrong, i, 7 + i);
                         app::SetOf(block, v::time_array, wrong);
                         qf::CallScript(C(), &qfl_Script_sc_ob_day_process_drawing);
                         p.Put("written again", times());
                     },
                     1});
    Result r = PlayIn(steps);
    EXPECT_NE(r.First("planned").find(' '), std::string::npos) << r.First("planned");
    EXPECT_EQ(r.First("again"), r.First("planned"));
    EXPECT_EQ(r.First("written again"), r.First("planned"));
}

// The grade line of a graded block, right-aligned in the longest form its width holds, so that
// the grade itself always shows: pixels of the block's own picture along the line's row (box
// glyphs 10 wide, spaces uninked) give where the ink starts and ends. Before, a block too narrow
// for "Your grade: 88%" cut it on the left ("ur grade: 88%").
TEST_F(WorkBlockTest, TheGradeLineTakesAFormThatFits) {
    struct Row {
        int w, weight;
        const char* shown; // the form expected
        int left, right;   // first and last inked column of the row
    };
    static const Row kRows[] = {
        {200, 3, "Your grade: 88%", 45, 194},
        {120, 3, "Grade: 88%", 15, 114},
        {60, 3, "88%", 25, 54},
        // Not even the shortest form fits: it starts at the left and is cut at its end.
        {30, 3, "88%", 5, 29},
        {200, 0, "Verified", 115, 194},
        {250, 0, "Verified as completed", 35, 244},
    };
    auto k = std::make_shared<Shared>();
    std::vector<Scenario> steps;
    steps.push_back(Enter(k, 7, false, 3));
    for (const Row& row : kRows) {
        const std::string key = std::to_string(row.w) + " " + std::to_string(row.weight);
        steps.push_back({[k, row] {
                             PushMouse(SDL_MOUSEMOTION, 2, 2);
                             V items = app::Of(k->course, v::course_content), item = At(items, 0);
                             qf::SetIndex(item, 4, row.weight);
                             qf::SetIndex(item, 9, 88);
                             qf::SetIndex(items, 0, item);
                             app::SetOf(k->course, v::course_content, items);
                             app::SetOf(BlockOf(k->course), v::w, row.w);
                             app::SetOf(Panel(), v::update, true);
                         },
                         nullptr,
                         [k, key](planner_test::Probe& p) {
                             qf::Ctx c = C();
                             const V b = BlockOf(k->course), surface = app::Of(b, v::surface);
                             const int w = int(app::Num(app::Of(b, v::w)));
                             const int y = int(app::Num(G(v::height_mid))) + 7;
                             const int ink = G(v::primary_inverse).i32() & 0xFFFFFF;
                             int left = -1, right = -1;
                             for (int x = 0; x < w; ++x)
                                 if (Near(PixelOf(c, surface, x, y), ink, 30)) {
                                     if (left < 0) left = x;
                                     right = x;
                                 }
                             p.Put(key, app::Text(app::Of(b, v::picture_grade)) + " " + std::to_string(left) + " " +
                                            std::to_string(right));
                         },
                         3});
    }
    Result r = PlayIn(steps);
    for (const Row& row : kRows)
        EXPECT_EQ(r.First(std::to_string(row.w) + " " + std::to_string(row.weight)),
                  std::string(row.shown) + " " + std::to_string(row.left) + " " + std::to_string(row.right));
}
