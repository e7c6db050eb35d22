// The edit commands of the text fields' pop-up menu in the running planner, chosen as a user does:
// a pushed right press on a field opens its menu, a pushed left press on a row runs the row. The
// sign-in screen's e-mail and password fields (the password gives its mask to the clipboard, never
// itself) and a sign-in with the pasted values; the event pop-up's title and description in the
// week view, and the fields of a subscribed event, which may be copied from but not changed.
#include "DayRoom.h"
#include "InputScene.h"

#include "app/ui/Controls.h"
#include "app/ui/TextEntry.h"

#include <SDL2/SDL.h>

// This file's helpers keep names of their own when the file shares a unit with others.
namespace text_field_menu_tests {

namespace {
std::string Clipboard() {
    char* text = SDL_GetClipboardText();
    std::string out = text ? text : "";
    SDL_free(text);
    return out;
}
int Int(const V& value) {
    return int(app::Num(value));
}
// A field as "text|cursor 1 cursor 2", a line break as "\n".
std::string FieldState(const V& field) {
    const bool line = app::te::ObjectOf(field) == app::ob_text_line;
    return Probed(app::Text(app::Of(field, line ? v::text_actual : v::text))) + "|" +
           Show(app::Of(field, v::cursor_position_1)) + " " + Show(app::Of(field, v::cursor_position_2));
}
// A point `dx` pixels into a field, halfway down its first row.
std::pair<int, int> Into(const V& field, int dx) {
    return {Int(app::Of(field, v::x)) + dx, Int(app::Of(field, v::y)) + Int(G(v::event_height_max)) / 2};
}
constexpr KeyName kKeyTab{SDL_SCANCODE_TAB, SDLK_TAB};
// The rows of the plain menu, from the top.
enum MenuRow { kCut = 1, kCopy, kPaste, kSelectAll };
const char* const kRowNames[] = {"", "Cut", "Copy", "Paste", "Select All"};

V Login(const qf::Var& field) {
    return app::Of(V(app::ob_login), field);
}
// A right click at the point `at` gives, then a left click on row `row` of the menu it opened
// (`into` pixels from the menu's left edge), a second later (so that no two presses make a double
// click). `probe` is written after the menu closed, with the row's label when the menu held the
// expected rows.
void MenuCommand(std::vector<Frame>& frames, std::function<std::pair<int, int>()> at, MenuRow row,
                 std::function<void(Probe&)> probe, int into = 30) {
    auto point = std::make_shared<std::pair<int, int>>();
    frames.push_back([at, point](Probe&) {
        StepClock(1000000);
        *point = at();
        PushMotion(point->first, point->second);
        PushButton(true, point->first, point->second, SDL_BUTTON_RIGHT);
    });
    frames.push_back([point](Probe&) { PushButton(false, point->first, point->second, SDL_BUTTON_RIGHT); });
    frames.push_back([point, row, into](Probe& p) {
        const V menu(app::ob_context_menu);
        if (!app::Exists(C(), app::ob_context_menu)) return p.Put("menu missing", std::string(kRowNames[row]));
        // The root menu's rectangle [x, y, w, h]; rows of one row height from its top.
        const V box = At(app::Of(menu, v::context_menu_path_sizes), 0);
        const V rows = At(app::Of(menu, v::context_menu), 0);
        if (app::Text(At(rows, row)) != kRowNames[row]) p.Put("menu rows", app::Text(At(rows, row)));
        const int e = Int(G(v::event_height_max));
        point->first = Int(At(box, 0)) + into;
        point->second = Int(At(box, 1)) + (row - 1) * e + e / 2;
        PushMotion(point->first, point->second);
        PushButton(true, point->first, point->second);
    });
    frames.push_back([point](Probe&) { PushButton(false, point->first, point->second); });
    frames.push_back([](Probe&) {});
    frames.push_back([probe](Probe& p) {
        if (app::Exists(C(), app::ob_context_menu)) p.Put("menu left open", V(true));
        // The press on the row belonged to the menu: nothing under it (the "Login" button below
        // the e-mail field, say) took a click.
        if (!Notices().empty()) p.Put("notice", Notices());
        probe(p);
    });
}
} // namespace

class TextFieldMenuTest : public PlannerTest {};

// The e-mail typed, selected, copied, cut and pasted back through the menu; the password typed,
// its mask copied and cut, the password itself pasted from another program's clipboard; then Enter
// signs in with both pasted values.
TEST_F(TextFieldMenuTest, TheSignInFieldsThroughTheirMenuThenASignIn) {
    ServerAccount("ann@example.org", "Secret9");
    const auto email = [] { return Into(Login(v::username_id), 20); };
    const auto password = [] { return Into(Login(v::password_id), 20); };
    auto state = [](const qf::Var& field, const char* key) {
        return [&field, key](Probe& p) { p.Put(key, FieldState(Login(field)) + "|" + Clipboard()); };
    };
    std::vector<Frame> frames;
    frames.push_back([](Probe&) { SDL_SetClipboardText("before"); });
    AddStrokes(frames, {Type("Ann@Example.org")});
    MenuCommand(frames, email, kSelectAll, state(v::username_id, "email selected"));
    MenuCommand(frames, email, kCopy, state(v::username_id, "email copied"));
    MenuCommand(frames, email, kCut, state(v::username_id, "email cut"));
    MenuCommand(frames, email, kPaste, state(v::username_id, "email pasted"));
    AddStrokes(frames, {Press(kKeyTab), Type("Secret9")});
    MenuCommand(frames, password, kSelectAll, state(v::password_id, "password selected"));
    MenuCommand(frames, password, kCopy, state(v::password_id, "password copied"));
    MenuCommand(frames, password, kCut, state(v::password_id, "password cut"));
    frames.push_back([](Probe&) { SDL_SetClipboardText("Secret9"); });
    MenuCommand(frames, password, kPaste, state(v::password_id, "password pasted"));
    AddStrokes(frames, {Press(kKeyEnter)});
    frames.push_back(Until([] { return EventStoreOpen(); }, "the account to open"));
    frames.push_back([](Probe& p) {
        const V entry = At(G(v::accounts), 0);
        p.Put("signed in", app::Text(At(entry, 3)) + " " + app::Text(At(entry, 4)));
    });
    Launch run = BoxFontRun();
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
    EXPECT_EQ(r.First("menu missing"), "<none>");
    EXPECT_EQ(r.First("menu rows"), "<none>");
    EXPECT_EQ(r.First("menu left open"), "<none>");
    EXPECT_EQ(r.First("notice"), "<none>");
    EXPECT_EQ(r.First("email selected"), "Ann@Example.org|0 15|before");
    EXPECT_EQ(r.First("email copied"), "Ann@Example.org|0 15|Ann@Example.org");
    EXPECT_EQ(r.First("email cut"), "|0 0|Ann@Example.org");
    EXPECT_EQ(r.First("email pasted"), "Ann@Example.org|15 15|Ann@Example.org");
    EXPECT_EQ(r.First("password selected"), "Secret9|0 7|Ann@Example.org");
    EXPECT_EQ(r.First("password copied"), "Secret9|0 7|*******");
    EXPECT_EQ(r.First("password cut"), "|0 0|*******");
    EXPECT_EQ(r.First("password pasted"), "Secret9|7 7|Secret9");
    EXPECT_EQ(r.First("signed in"), "Ann@Example.org Secret9");
    EXPECT_EQ(LogCount("login"), 1u);
}

namespace {
V Popup() {
    return V(app::ob_calendar_event_details);
}
V PopupWidget(const qf::Var& field) {
    return app::Of(Popup(), field);
}
// The block of a title, or -4.
V BlockOf(const std::string& title) {
    qf::Ctx c = C();
    for (qf::With w(c, V(app::ob_day_calendar_event)); w.next();)
        if (app::Text(app::M(c, v::title)) == title) return qf::BuiltinGet(c, v::id);
    return V(-4);
}
// The middle of a block's first piece in the strip.
std::pair<int, int> OnBlock(const std::string& title) {
    const V block = BlockOf(title);
    if (block == V(-4)) return {1, 1};
    const V top(app::ob_days_top);
    const V piece = At(app::Of(block, v::draw_array), 0);
    const double h = app::Num(app::Of(app::Of(block, v::calendar), v::event_height));
    return {Int(app::Of(top, v::x) + At(piece, 0) + At(piece, 2) / V(2)),
            Int(app::Of(top, v::y) + At(piece, 1) + app::Of(top, v::draw_y_offset)) + int(h / 2)};
}
std::pair<int, int> Outside() {
    return {Int(qf::BuiltinGet(C(), v::room_width)) - 5, Int(qf::BuiltinGet(C(), v::room_height)) - 5};
}
// A left click a second after the last press.
void ClickOn(std::vector<Frame>& frames, std::function<std::pair<int, int>()> at) {
    frames.push_back([](Probe&) { StepClock(1000000); });
    AddClick(frames, std::move(at));
    frames.push_back([](Probe&) {});
}
// The event the pop-up shows, as "title|description", and its store row's texts.
std::string Shown() {
    const V event = app::Of(Popup(), v::active_event);
    if (!app::bi::instance_exists(C(), event).truthy()) return "closed";
    return Probed(app::Text(app::Of(event, v::title)) + "|" + app::Text(app::Of(event, v::description)));
}
std::string StoreTexts() {
    std::string out;
    const V rows = Rows();
    for (int i = 0; i < qf::Length(rows); ++i)
        out += Probed(app::Text(At(At(rows, i), 4)) + "|" + app::Text(At(At(rows, i), 5))) + ";";
    return out;
}
} // namespace

// In the week view's event pop-up: the description (a multi-line field) selected and copied, the
// copy pasted over the title (its line break a space), the description cut; each edit reaches the
// event at once and its row at the close. A subscribed event's fields are read-only: their text is
// selected and copied, but a cut or a paste changes neither the text nor the clipboard.
TEST_F(TextFieldMenuTest, ThePopupsFieldsThroughTheirMenuAndAReadOnlyEvent) {
    const auto title = [] { return Into(PopupWidget(v::title_id), 20); };
    const auto description = [] { return Into(PopupWidget(v::description_id), 20); };
    auto state = [](const qf::Var& field, const char* key) {
        return [&field, key](Probe& p) {
            p.Put(key, FieldState(PopupWidget(field)) + "|" + Probed(Clipboard()) + "|" + Shown());
        };
    };
    std::vector<Frame> frames;
    frames.push_back([](Probe&) {
        SignedIn(false);
        const double monday = app::Num(Day(2026, 6, 1));
        const V feed = NewCalendar("feed", "Feed");
        app::SetOf(feed, v::google, true);
        app::SetOf(feed, v::show, true);
        for (const V& calendar : {G(v::neutral_id), G(v::impactful_id)}) app::SetOf(calendar, v::show, true);
        app::SetOf(V(app::ob_persistent_events), v::uninitiated, false);
        SetRows(Array({Row(monday + 1, monday + 1, 600, 700, "Talk", "first line\nsecond", G(v::neutral_id)),
                       Row(monday + 2, monday + 2, 540, 600, "Feed", "feed text", feed)}));
        app::SetOf(V(app::ob_persistent), v::days, 7);
        app::SetOf(V(app::ob_persistent), v::view_date, G(v::today));
        app::bi::room_goto(C(), app::RoomDays);
        SDL_SetClipboardText("before");
    });
    frames.push_back(Until([] { return app::CurrentRoom(C()) == V(app::RoomDays) && BlockOf("Talk") != V(-4); },
                           "the week view with its blocks"));
    frames.push_back([](Probe&) {});
    ClickOn(frames, [] { return OnBlock("Talk"); });
    frames.push_back([](Probe& p) { p.Put("opened", Shown()); });
    MenuCommand(frames, description, kSelectAll, state(v::description_id, "description selected"));
    MenuCommand(frames, description, kCopy, state(v::description_id, "description copied"));
    MenuCommand(frames, title, kSelectAll, state(v::title_id, "title selected"));
    MenuCommand(frames, title, kPaste, state(v::title_id, "title pasted"));
    MenuCommand(frames, description, kSelectAll, [](Probe&) {});
    MenuCommand(frames, description, kCut, state(v::description_id, "description cut"));
    ClickOn(frames, Outside);
    frames.push_back([](Probe& p) { p.Put("rows after the close", Shown() + " " + StoreTexts()); });
    ClickOn(frames, [] { return OnBlock("Feed"); });
    frames.push_back([](Probe& p) {
        p.Put("read-only", Show(app::Of(PopupWidget(v::title_id), v::readonly)) +
                               Show(app::Of(PopupWidget(v::description_id), v::readonly)));
    });
    MenuCommand(frames, description, kSelectAll, state(v::description_id, "read-only selected"));
    MenuCommand(frames, description, kCopy, state(v::description_id, "read-only copied"));
    frames.push_back([](Probe&) { SDL_SetClipboardText("other"); });
    MenuCommand(frames, description, kCut, state(v::description_id, "read-only cut"));
    MenuCommand(frames, title, kSelectAll, [](Probe&) {});
    MenuCommand(frames, title, kPaste, state(v::title_id, "read-only pasted"));
    ClickOn(frames, Outside);
    frames.push_back([](Probe& p) { p.Put("rows at the end", StoreTexts()); });
    Launch run = BoxFontRun();
    run.env["TZ"] = "Europe/Berlin";
    run.clockSeconds = kNow;
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
    EXPECT_EQ(r.First("menu missing"), "<none>");
    EXPECT_EQ(r.First("menu rows"), "<none>");
    EXPECT_EQ(r.First("menu left open"), "<none>");
    EXPECT_EQ(r.First("opened"), "Talk|first line\\nsecond");
    EXPECT_EQ(r.First("description selected"), "first line\\nsecond|0 17|before|Talk|first line\\nsecond");
    EXPECT_EQ(r.First("description copied"), "first line\\nsecond|0 17|first line\\nsecond|Talk|first line\\nsecond");
    EXPECT_EQ(r.First("title selected"), "Talk|0 4|first line\\nsecond|Talk|first line\\nsecond");
    EXPECT_EQ(r.First("title pasted"),
              "first line second|17 17|first line\\nsecond|first line second|first line\\nsecond");
    EXPECT_EQ(r.First("description cut"), "|0 0|first line\\nsecond|first line second|");
    EXPECT_EQ(r.First("rows after the close"), "closed first line second|;Feed|feed text;");
    EXPECT_EQ(r.First("read-only"), "11");
    EXPECT_EQ(r.First("read-only selected"), "feed text|0 9|first line\\nsecond|Feed|feed text");
    EXPECT_EQ(r.First("read-only copied"), "feed text|0 9|feed text|Feed|feed text");
    EXPECT_EQ(r.First("read-only cut"), "feed text|0 9|other|Feed|feed text");
    EXPECT_EQ(r.First("read-only pasted"), "Feed|0 4|other|Feed|feed text");
    EXPECT_EQ(r.First("rows at the end"), "first line second|;Feed|feed text;");
}

namespace {
qf::Var surfaceTotalH{"surface_total_h"}, drawYOffset{"draw_y_offset"}, parentId{"parent_id"};
}

// A menu row that lies over a scrollbar's track: the press runs the row ("Paste") and the panel
// behind the bar stays where it was.
TEST_F(TextFieldMenuTest, AMenuRowOverAScrollbarIsTheMenus) {
    auto field = std::make_shared<V>(-4);
    auto panel = std::make_shared<V>(-4);
    std::vector<Frame> frames;
    frames.push_back([=](Probe&) {
        // A panel at (600, 100), 200 by 300, over 1000 pixels, its bar at (800, 100), 20 by 300 (the
        // thumb from 120 to 198, the track below it); the field at (600, 150) in the panel.
        qf::Ctx c = C();
        app::SetOf(Login(v::username_id), v::active, false);
        *panel = app::bi::instance_create_layer(c, 600, 100, "la_10", app::ob_color_picker);
        app::SetOf(*panel, v::w, 200);
        app::SetOf(*panel, v::h, 300);
        app::SetOf(*panel, surfaceTotalH, 1000);
        app::SetOf(*panel, drawYOffset, 0);
        const V bar = app::bi::instance_create_layer(c, 800, 100, "la_10", app::ob_scrollbar);
        app::SetOf(bar, v::h, 300);
        app::SetOf(bar, parentId, *panel);
        qf::Ctx in = c;
        for (qf::With w(in, bar); w.next();) app::bi::event_user(in, 0);
        *field = app::bi::instance_create_layer(c, 600, 150, "la_10", app::ob_text_line);
        app::SetOf(*field, v::w, 190);
        app::SetOf(*field, v::text_actual, "word");
        SDL_SetClipboardText("XY");
    });
    frames.push_back([](Probe&) {});
    // The menu opens at (651, 161), 230 wide: its "Paste" row, 201 to 221, crosses the bar at 810.
    MenuCommand(
        frames,
        [] {
            return std::pair<int, int>{650, 160};
        },
        kPaste,
        [=](Probe& p) { p.Put("pasted", FieldState(*field) + " offset " + Show(app::Of(*panel, drawYOffset))); }, 159);
    Launch run = BoxFontRun();
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("menu missing"), "<none>");
    EXPECT_EQ(r.First("menu left open"), "<none>");
    EXPECT_EQ(r.First("pasted"), "wordXY|6 6 offset 0");
}

namespace {
qf::Var itemsVar{"items"}, selectedVar{"selected"}, itemHeightVar{"item_height"}, pathVar{"path"},
    draggingVar{"dragging"};
}

// A menu row over a widget that takes its presses itself: the press runs the row ("Paste") and
// leaves the widget as it was. The settings window's page list picks no row and a skew curve
// gains no point; a value slider's knob and an open time picker's hand stay; a counter's arrows
// step nothing, also when a hold of an earlier press is due; a colour picker's bar and a checkbox
// grid's box take no click.
TEST_F(TextFieldMenuTest, AMenuRowOverAWidgetIsTheMenus) {
    // The field at (600, 150); its menu opens at (651, 161), 230 wide, its "Paste" row 201 to 221,
    // pressed `into` pixels from the menu's left: at (681, 211), or at (810, 211).
    struct Row {
        const char* name;
        std::function<V(const qf::Ctx&)> make;
        std::function<std::string(const V&)> state;
        int into;
        const char* after;
    };
    auto set = [](const V& k, std::initializer_list<std::pair<const qf::Var*, V>> fields) {
        for (const auto& [f, value] : fields) app::SetOf(k, *f, value);
    };
    const Row rows[] = {
        {"list",
         [](const qf::Ctx& c) {
             // Five rows of 20 from 190: the press would pick row 1.
             const V k = app::bi::instance_create_layer(c, 660, 190, "la_10", app::ob_text_list);
             V items = qf::NewArray();
             for (int i = 0; i < 5; ++i) qf::SetIndex(items, i, "page");
             app::SetOf(k, itemsVar, items);
             app::SetOf(k, itemHeightVar, 20);
             return k;
         },
         [](const V& k) {
             return "selected " + Show(app::Of(k, selectedVar)) + " change " + Show(app::Of(k, v::change));
         },
         30, "selected 0 change 0"},
        {"curve",
         [](const qf::Ctx& c) {
             // A flat curve along row 211, from x 660 to 960: the press lies on it.
             const V k = app::bi::instance_create_layer(c, 660, 0, "la_10", app::ob_path);
             app::SetOf(k, v::h, 100);
             app::SetOf(k, v::y, 161);
             qf::Ctx in = c;
             for (qf::With w(in, k); w.next();) app::co::PathFill(in, 0);
             return k;
         },
         [](const V& k) {
             return "points " + Show(app::co::bi::path_get_number(C(), app::Of(k, pathVar))) + " dragging " +
                    Show(app::Of(k, draggingVar));
         },
         30, "points 2 dragging -1"},
        {"slider",
         [](const qf::Ctx& c) {
             // The slider's box from (660, 201), 120 by 20: the press lies inside it.
             const V k = app::bi::instance_create_layer(c, 660, 0, "la_10", app::ob_slider_normal);
             app::SetOf(k, v::y, 201);
             return k;
         },
         [](const V& k) { return "value " + Show(app::Of(k, v::value)); }, 30, "value 1"},
        {"time picker",
         [](const qf::Ctx& c) {
             // The picker's box at (641, 101), 80 wide: its open face centred at (681, 231),
             // radius 80, the press 20 above the centre (12 o'clock).
             const V k = app::bi::instance_create_layer(c, 641, 101, "la_10", app::ob_time_picker);
             app::SetOf(k, v::mode, 1);
             return k;
         },
         [](const V& k) { return "hour " + Show(app::Of(k, app::co::v::hour)); }, 30, "hour 1"},
        {"counter",
         [set](const qf::Ctx& c) {
             // Arrows at x 800-820, y 201-221: the press is on the upper half.
             const V k = app::bi::instance_create_layer(c, 0, 0, "la_10", app::ob_counter);
             set(k, {{&v::x, 740},
                     {&v::y, 201},
                     {&v::w, 80},
                     {&v::h, 20},
                     {&v::number, 5},
                     {&v::number_min, 0},
                     {&v::number_max, 10}});
             // A hold armed by a press a second ago, since let go: the hold is due at once.
             app::SetOf(k, v::hold_timer, app::bi::get_timer(c) - V(1000000));
             return k;
         },
         [](const V& k) { return Show(app::Of(k, v::number)) + " " + Show(app::Of(k, v::change)); }, 159, "5 0"},
        {"colour picker",
         [set](const qf::Ctx& c) {
             // One bar over x 700-900, y 190-230.
             const V k = app::bi::instance_create_layer(c, 0, 0, "la_10", app::ob_color_picker);
             set(k, {{&v::x, 700}, {&v::y, 190}, {&v::w, 200}, {&v::h, 40}});
             return k;
         },
         [](const V& k) { return Show(app::Of(k, v::hue)) + " " + Show(app::Of(k, v::change)); }, 159, "0 0"},
        {"grid",
         [set](const qf::Ctx& c) {
             // Two rows of one column, labels 10 wide: box (0, 0) at x 805-825, y 201-221.
             const V k = app::bi::instance_create_layer(c, 0, 0, "la_10", app::ob_checkboxgrid);
             set(k, {{&v::x, 790},
                     {&v::y, 201},
                     {&v::w, 100},
                     {&v::h, 100},
                     {&v::grid_w, 1},
                     {&v::grid_h, 2},
                     {&v::grid_text_v, Array({V("a"), V("b")})}});
             qf::Ctx in = c;
             for (qf::With w(in, k); w.next();) app::bi::event_user(in, 0);
             return k;
         },
         [](const V& k) { return Show(app::Of(k, v::change)); }, 159, "-1"},
    };
    auto field = std::make_shared<V>(-4);
    auto widget = std::make_shared<V>(-4);
    std::vector<Frame> frames;
    frames.push_back([](Probe&) { app::SetOf(Login(v::username_id), v::active, false); });
    for (const Row& row : rows) {
        frames.push_back([=](Probe&) {
            qf::Ctx c = C();
            *widget = row.make(c);
            *field = app::bi::instance_create_layer(c, 600, 150, "la_10", app::ob_text_line);
            app::SetOf(*field, v::w, 190);
            app::SetOf(*field, v::text_actual, "word");
            SDL_SetClipboardText("XY");
        });
        frames.push_back([](Probe&) {});
        MenuCommand(
            frames,
            [] {
                return std::pair<int, int>{650, 160};
            },
            kPaste,
            [=](Probe& p) {
                p.Put(std::string(row.name) + " after", FieldState(*field) + " " + row.state(*widget));
                qf::Ctx c = C();
                app::bi::instance_destroy(c, *field);
                app::bi::instance_destroy(c, *widget);
            },
            row.into);
    }
    Launch run = BoxFontRun();
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("menu missing"), "<none>");
    EXPECT_EQ(r.First("menu left open"), "<none>");
    for (const Row& row : rows)
        EXPECT_EQ(r.First(std::string(row.name) + " after"), std::string("wordXY|6 6 ") + row.after) << row.name;
}

} // namespace text_field_menu_tests
