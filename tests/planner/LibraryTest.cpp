// The Import page against the test server, driven by pushed pointer and key events: the library
// listed, searched, sorted and clicked; a course's package read into the imported course preview,
// its rows opened and closed; the import; and replies of the wrong shape, a click before the
// list, an unsafe course id and two package replies that arrive in the wrong order; the columns
// measured in the main font whatever font is current.
//
// Sections:
//   [SECTION] The list, its search, sort and choice
//   [SECTION] Replies of the wrong shape, late and lost
//   [SECTION] Rows out of view and lists that come between clicks
#include "GeneratorFixture.h"

#include "app/courses/Pages.h"

using namespace planner_test;

namespace {
constexpr int kLbX = 20, kLbY = 100, kLbW = 420, kLbH = 300;
constexpr int kCpX = 480, kCpY = 60, kCpW = 300, kCpH = 500;

V E() {
    return G(v::event_height_max);
}
V Viewer(const qf::Var& field) {
    return Field(app::ob_data_viewer, field);
}
V Import(const qf::Var& field) {
    return Field(app::ob_course_preview, field);
}
bool Listed() {
    return app::Exists(C(), app::ob_data_viewer) && Viewer(gv::ds_grid_library) != V(-1) && RepliesHandled();
}
void PlaceImportPage() {
    PlacePanel(app::ob_data_viewer, kLbX, kLbY, kLbW, kLbH);
    const V search = Viewer(gv::search_id);
    app::SetOf(search, v::x, kLbX);
    app::SetOf(search, v::y, 40);
    PlacePanel(app::ob_course_preview, kCpX, kCpY, kCpW, kCpH);
    PlaceButton(gv::expand_all_button_id, 800, 100);
    PlaceButton(gv::collapse_all_button_id, 800, 160);
    PlaceButton(app::cp::v::import_button_id, 800, 220);
    // The window gives the first column what the others leave.
    V widths = Viewer(gv::columns_width);
    if (qf::Length(widths) == 3)
        qf::SetIndex(widths, 0, V(std::max(50.0, kLbW - Num(At(widths, 1)) - Num(At(widths, 2)))));
    PointerAway();
}
// The displayed grid's column, "|" between the rows.
std::string Shown(int column) {
    qf::Ctx c = C();
    const V grid = Viewer(gv::ds_grid_displayed);
    if (app::Is(Viewer(gv::no_search_results))) return "none";
    std::string out;
    for (int j = 0; j < app::bi::ds_grid_height(c, grid).i32(); ++j)
        out += (j ? "|" : "") + Show(app::bi::ds_grid_get(c, grid, column, j));
    return out;
}
std::pair<int, int> RowAt(int j) {
    return {kLbX + 10, int(Num(V(kLbY) + Viewer(gv::draw_y_offset) + V(j) * E() + E() / V(2)))};
}
std::pair<int, int> HeaderOf(int column) {
    V x = kLbX;
    const V widths = Viewer(gv::columns_width);
    for (int i = 0; i < column; ++i) x = x + At(widths, i);
    return {int(Num(x + V(5))), int(Num(V(kLbY) - E() / V(2)))};
}
// The marker square of the preview's row i.
std::pair<int, int> Marker(int i) {
    V ry = V(kCpY) + Import(gv::draw_y_offset);
    const V ih = Import(gv::item_height), open = Import(gv::dropdown);
    for (int k = 0; k < i; ++k) ry = ry + ih + At(open, k);
    return {kCpX + kCpW - int(Num(ih / V(2))), int(Num(ry + ih / V(2)))};
}
// The requests of course packages, which the late-reply frames hold.
constexpr const char* kPackages = "download_course_files_content";
// Frames that let the two held package requests go the wrong way round, the second first (once
// its package is shown), then the first, and wait for both; `note` (when set) runs at each.
void AddLateFirst(std::vector<Frame>& frames, std::function<void()> note) {
    const auto noted = [note] {
        if (note) note();
    };
    frames.push_back([noted](Probe&) {
        noted();
        AwaitHeldReplies(kPackages, 2);
        ReleaseOneReply(kPackages, true);
    });
    frames.push_back(Until(
        [noted] {
            noted();
            return Slots(Import(gv::list), 0) == "Early";
        },
        "the second package"));
    frames.push_back([noted](Probe&) {
        noted();
        ReleaseReplies(kPackages);
    });
    frames.push_back(Until(
        [noted] {
            noted();
            return RepliesHandled();
        },
        "both packages"));
}
void AddSearch(std::vector<Frame>& frames, const std::string& text) {
    AddApartClick(frames, [] { return std::pair<int, int>{kLbX + 20, int(Num(V(40) + E() / V(2)))}; });
    AddStrokes(frames, {Press(kKeyA, false, true), text.empty() ? Press(kKeyBackspace) : Type(text)}, 3);
}
std::string Item(std::initializer_list<std::string> values) {
    std::string out = "[";
    for (const std::string& value : values) out += (out.size() > 1 ? "," : "") + value;
    return out + "]";
}
std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}
// A course file of the library, as the planner publishes it (texts escaped for the server).
std::string CourseFile(const std::string& content, const std::string& main) {
    return R"({"content":{)" + content + R"(},"settings":{"main":)" + main + "}}";
}
std::string Entry(const char* name, int downloads, const char* user, const char* id, const char* description) {
    return std::string("{\"course_name\":\"") + name + "\",\"downloads\":" + std::to_string(downloads) +
           ",\"user\":\"" + user + "\",\"course_id\":\"" + id + "\",\"course_description\":\"" + description + "\"}";
}
} // namespace

class LibraryTest : public WidgetTest {
protected:
    // A course in the server's library, as the planner's publish sends it.
    void Publish(const std::string& id, const std::string& name, const std::string& user, const std::string& file,
                 const std::string& generator) {
        // The publisher's account, which signs the upload.
        m_server->Storage().CreateAccount(user, "pw1234");
        const std::string body = "action=upload_course_files&course_id=" + id + "&ag_id=x.ag&course_name=" + name +
                                 "&course_description=d&account=" + user + "&identity=" + user +
                                 "(pw1234)&course_content=" + Escaped(file) + "&ag_content=" + generator +
                                 "&key=" + app::Settings_DefaultAccessKey();
        ASSERT_EQ(m_server->Post("/php/library.php", body).body, "LIBRARY:ADDED_TO");
    }
};

// [SECTION] The list, its search, sort and choice

// The library listed, searched (names, counts, short uploader names, descriptions; never the
// full identity or the id), sorted by its headers, a course chosen: its package read into the
// preview with the damaged item reported and left out, its rows opened and closed, the delete
// button for the uploader only, and the import filling the course.
TEST_F(LibraryTest, TheImportPageListsSearchesAndImportsACourse) {
    const std::string tasks = "";
    const std::string algebra = CourseFile(
        R"("0":)" +
            Item({Quoted("Item A"), Quoted("Read QwErTy[AND] write"), "45", "-1", "2", Quoted(""), "0", "0", Quoted(""),
                  "-1", Quoted(tasks)}) +
            R"(,"1":)" + Item({Quoted("Item B"), Quoted(""), "30", "5", "0", Quoted(""), "0", Quoted(""), "-1"}) +
            R"(,"2":)" + Item({Quoted("Bad"), "1", "2"}) + R"(,"3":)" +
            Item({Quoted("Item D"), Quoted(""), "15", "-1", "1", Quoted(""), "0", "0", Quoted(""), "-1"}),
        R"(["Algebra I","For QwErTy[AND] all",1,2])");
    m_server->QueueOverride(
        {"get_library", "LIBRARY:CONTENTS:{\"courses\":[" +
                            Entry("Algebra", 120, "rosa@x.org", "alg.course", "linear QwErTy[AND] quadratic") + "," +
                            Entry("Biology", 7, "ann@x.org", "bio.course", "cells") + "," +
                            Entry("ChemQwErTy[AND]more", 3, "bob", "x&key=y.course", "") + ",5]}"});
    auto driver = std::make_shared<GestureDriver>();
    std::vector<Frame> frames;
    AddCourseRoom(frames);
    AddPage(frames, 2, Listed, "the Import page's library");
    frames.push_back([](Probe&) { PlaceImportPage(); });
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) {
        p.Put("listed", Shown(0));
        p.Put("uploaders", Shown(2));
        p.Put("columns", Elements(Viewer(gv::columns)));
        qf::Ctx c = C();
        const V widths = Viewer(gv::columns_width);
        p.Put("widths", V(At(widths, 1) == app::bi::string_width(c, "Downloads") + E() &&
                          At(widths, 2) == app::bi::string_width(c, "Rosalind Featherby777")));
        p.Put("preview empty", Import(gv::list));
    });
    const std::pair<const char*, const char*> searches[] = {{"alg", "Algebra"},
                                                            {"LINEAR", "Algebra"},
                                                            {"12", "Algebra"},
                                                            {"rosa", "Algebra"},
                                                            {"x.org", "none"},
                                                            {"course", "none"},
                                                            {"", "|Algebra|Biology|Chem&more"}};
    for (const auto& [text, expected] : searches) {
        AddSearch(frames, text);
        const std::string key = std::string("search ") + text;
        frames.push_back([key](Probe& p) { p.Put(key, Shown(0)); });
        (void)expected;
    }
    // The headers: the first column is the current one from the start, so its first click turns
    // it; another column starts ascending and turns on its next click; a column clicked again
    // after another keeps its direction.
    AddApartClick(frames, [] { return HeaderOf(0); });
    frames.push_back([](Probe& p) { p.Put("by name", Shown(0)); });
    AddApartClick(frames, [] { return HeaderOf(1); });
    frames.push_back([](Probe& p) { p.Put("by downloads", Shown(1)); });
    AddApartClick(frames, [] { return HeaderOf(1); });
    frames.push_back([](Probe& p) { p.Put("by downloads again", Shown(1)); });
    AddApartClick(frames, [] { return HeaderOf(0); });
    frames.push_back([](Probe& p) { p.Put("by name again", Shown(0)); });
    // Rows: by name, ascending again (first click on a column that was not current); the search
    // keeps the same rows as the last one, yet after a sort it lays them out again.
    AddSearch(frames, "");
    // The unsafe id asks for nothing; Algebra's package comes.
    AddApartClick(frames, [] { return RowAt(3); });
    frames.push_back([](Probe& p) { p.Put("unsafe chosen", Viewer(gv::selection_id_text)); });
    AddApartClick(frames, [] { return RowAt(1); });
    frames.push_back(Until([] { return RepliesHandled() && Import(gv::list) != V(0); }, "Algebra's package"));
    frames.push_back([](Probe& p) {
        p.Put("chosen", Viewer(gv::selection_id_text));
        p.Put("items", Slots(Import(gv::list), 0));
        p.Put("times", Slots(Import(gv::list), 2));
        p.Put("descriptions", Slots(Import(gv::list), 1));
        p.Put("tasks",
              std::string(Show(At(At(Import(gv::list), 1), 10)) == Show(G(v::blank_ds_list_string)) ? "none" : "some"));
        p.Put("course", Show(Import(gv::course_name)) + "|" + Show(Import(gv::course_description)));
        p.Put("generator", Import(gv::loaded_assignment_generator));
        p.Put("increment id", Import(gv::course_server_name_for_increment));
        // The chosen row in the accent's stronger tint; the current column's header cell three
        // times as strongly tinted as another's (probed beside the titles, where the arrows stand).
        qf::Ctx c = C();
        const int primary = G(v::primary).i32() & 0xFFFFFF, accent = G(v::accent).i32() & 0xFFFFFF;
        const double alpha = Num(G(v::alpha_highlight));
        const V widths = Viewer(gv::columns_width);
        const int right = int(Num(V(kLbX) + At(widths, 0) + At(widths, 1))) - 4;
        const int chosen = app::bi::merge_colour(c, primary, accent, alpha * 2).i32() & 0xFFFFFF;
        p.Put("chosen row", V(Near(Pixel(right, RowAt(1).second), chosen, 2)));
        const int band = int(Num(V(kLbY) - E() + V(3)));
        p.Put("current header", V(Near(Pixel(kLbX + 3, band), Blend(primary, accent, 3 * alpha), 3)));
        p.Put("other header", V(Near(Pixel(right + 1, band), Blend(primary, accent, alpha), 3)));
        p.Put("delete for rosa", PickerOf(gv::delete_button_id).undefined()
                                     ? V("-")
                                     : app::Of(PickerOf(gv::delete_button_id), gv::disabled));
    });
    // Rows of the preview opened and closed at their markers, then all by the page's buttons.
    AddApartClick(frames, [] { return Marker(0); });
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) {
        p.Put("opened", Elements(Import(gv::dropdown)));
        const int primary = G(v::primary).i32();
        (void)primary;
        const auto [mx, my] = Marker(0);
        // The open row's header in the accent; a closed one in the accent's tint.
        p.Put("open header", Hex(Pixel(kCpX + 3, my)) + " " + Hex(G(v::accent).i32()));
        const auto [nx, ny] = Marker(1);
        (void)mx, (void)nx;
        p.Put("closed header differs", V(Pixel(kCpX + 3, ny) != (G(v::accent).i32() & 0xFFFFFF) &&
                                         Pixel(kCpX + 3, ny) != (G(v::primary).i32() & 0xFFFFFF)));
    });
    AddApartClick(frames, [] { return Marker(0); });
    frames.push_back([](Probe& p) { p.Put("closed", Elements(Import(gv::dropdown))); });
    AddApartClick(frames, [] { return std::pair<int, int>{805, 105}; });
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) {
        p.Put("expand all", Elements(Import(gv::dropdown)));
        p.Put("expand kept", PickerOf(gv::expand_all_import_preview));
    });
    AddApartClick(frames, [] { return std::pair<int, int>{805, 165}; });
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) { p.Put("collapse all", Elements(Import(gv::dropdown))); });
    // Biology, the signed-in teacher's own course: the delete button is enabled.
    AddApartClick(frames, [] { return RowAt(2); });
    frames.push_back(
        Until([] { return RepliesHandled() && Import(gv::course_name) == V("Biology"); }, "Biology's package"));
    frames.push_back([](Probe& p) {
        p.Put("delete for ann", app::Of(PickerOf(gv::delete_button_id), gv::disabled));
        p.Put("biology items", Slots(Import(gv::list), 0));
    });
    // The import: the course takes the package's items and the page goes back to editing.
    AddApartClick(frames, [] { return std::pair<int, int>{805, 225}; });
    frames.push_back(Until([] { return PickerOf(v::selection) == V(0) && RepliesHandled(); }, "the Edit page"));
    frames.push_back([](Probe& p) {
        p.Put("imported", Slots(app::Of(V(app::ob_persistent), v::course_content), 0));
        p.Put("imported name", app::Of(V(app::ob_persistent), v::course_name));
    });
    Publish("alg.course", "Algebra", "rosa@x.org", algebra, "AGTEXT");
    Publish("bio.course", "Biology", "ann@x.org",
            CourseFile(R"("0":)" +
                           Item({Quoted("Cell"), Quoted(""), "20", "-1", "1", Quoted(""), "0", "0", Quoted(""), "-1"}),
                       R"(["Biology","",1,2])"),
            "");
    Launch run = Run(driver);
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
    EXPECT_EQ(r.First("listed"), "|Algebra|Biology|Chem&more") << "an entry that is no map gives empty cells";
    EXPECT_EQ(r.First("uploaders"), "|rosa|ann|");
    EXPECT_EQ(r.First("columns"), "Course,Downloads,Uploader");
    EXPECT_EQ(r.First("widths"), "1");
    EXPECT_EQ(r.First("preview empty"), "0");
    for (const auto& [text, expected] : searches) EXPECT_EQ(r.First(std::string("search ") + text), expected) << text;
    EXPECT_EQ(r.First("by downloads"), "0|3|7|120");
    EXPECT_EQ(r.First("by downloads again"), "120|7|3|0");
    EXPECT_EQ(r.First("by name"), "Chem&more|Biology|Algebra|") << "the first column starts as the current one";
    EXPECT_EQ(r.First("by name again"), "Chem&more|Biology|Algebra|");
    EXPECT_EQ(r.First("unsafe chosen"), "");
    EXPECT_EQ(r.First("chosen"), "alg.course");
    EXPECT_EQ(r.First("items"), "Item A|Item B|Item D") << "the item of three values is left out";
    EXPECT_EQ(r.First("times"), "45|30|15");
    EXPECT_EQ(r.First("descriptions"), "Read & write||");
    EXPECT_EQ(r.First("tasks"), "none");
    EXPECT_EQ(r.First("course"), "Algebra I|For & all");
    EXPECT_EQ(r.First("generator"), "AGTEXT");
    EXPECT_EQ(r.First("increment id"), "alg.course");
    EXPECT_EQ(r.First("delete for rosa"), "1");
    EXPECT_EQ(r.First("chosen row"), "1");
    EXPECT_EQ(r.First("current header"), "1");
    EXPECT_EQ(r.First("other header"), "1");
    EXPECT_EQ(r.First("opened").substr(0, 2) != "0,", true) << r.First("opened");
    const std::string open = r.First("open header");
    EXPECT_EQ(open.substr(0, 6), open.substr(7));
    EXPECT_EQ(r.First("closed header differs"), "1");
    EXPECT_EQ(r.First("closed"), "0,0,0");
    const std::string all = r.First("expand all");
    EXPECT_TRUE(all.find("0") != 0 && all.find(",0") == std::string::npos) << all;
    EXPECT_EQ(r.First("expand kept"), "1");
    EXPECT_EQ(r.First("collapse all"), "0,0,0");
    EXPECT_EQ(r.First("delete for ann"), "0");
    EXPECT_EQ(r.First("biology items"), "Cell");
    EXPECT_EQ(r.First("imported"), "Cell");
    EXPECT_EQ(r.First("imported name"), "Biology");
    EXPECT_EQ(LogCount("download_course_files_content"), 2u) << "the unsafe id was never asked for";
    EXPECT_EQ(LogCount("library_increment"), 1u);
}

// [SECTION] Replies of the wrong shape, late and lost

// Replies of the wrong shape, and clicks they cannot mislead: no list at all (the rows take no
// click and nothing is asked for), lists that are an object's number, a number or a page of
// HTML (no rows); two package replies arriving in the wrong order (the server holds both and lets
// the second go first: the last to arrive shows); packages that are no JSON, lack their items, or
// hold a hole and a short item.
TEST_F(LibraryTest, RepliesOfTheWrongShapeChangeNothingThatWorks) {
    testserver::Override lost{"get_library", ""};
    lost.close = true;
    m_server->QueueOverride(lost);
    for (const char* body : {"{\"a\":5}", "5", "<html><body>Bad gateway</body></html>"})
        m_server->QueueOverride({"get_library", std::string("LIBRARY:CONTENTS:") + body});
    m_server->QueueOverride({"get_library", "LIBRARY:CONTENTS:{\"courses\":[" +
                                                Entry("Algebra", 1, "rosa@x.org", "alg.course", "") + "," +
                                                Entry("Biology", 2, "ann@x.org", "bio.course", "") + "," +
                                                Entry("Plain", 3, "ann@x.org", "plain-id", "") + "]}"});
    const std::string nine = Item({Quoted("Kept"), Quoted(""), "10", "-1", "1", Quoted(""), "0", Quoted(""), "-1"});
    const auto package = [](const std::string& file) { return "LIBRARY:DOWNLOAD:" + file; };
    m_server->QueueOverride(
        {"download_course_files_content", package(CourseFile(R"("0":)" + Item({Quoted("Late"), Quoted(""), "10", "-1",
                                                                               "1", Quoted(""), "0", Quoted(""), "-1"}),
                                                             R"(["Late course","",1,2])"))});
    m_server->QueueOverride(
        {"download_course_files_content", package(CourseFile(R"("0":)" + Item({Quoted("Early"), Quoted(""), "10", "-1",
                                                                               "1", Quoted(""), "0", Quoted(""), "-1"}),
                                                             R"(["Early course","",1,2])"))});
    m_server->QueueOverride({"download_course_files_content", package("not json at all")});
    m_server->QueueOverride({"download_course_files_content", package(R"({"settings":{"main":["Renamed","",1,2]}})")});
    m_server->QueueOverride({"download_course_files_content",
                             package(R"({"content":{"0":)" + nine + R"(,"2":["Short",1,2]},"settings":{"main":5}})")});
    auto driver = std::make_shared<GestureDriver>();
    std::vector<Frame> frames;
    AddCourseRoom(frames);
    AddPage(
        frames, 2, [] { return app::Exists(C(), app::ob_data_viewer) && RepliesHandled(); }, "the lost list");
    frames.push_back([](Probe&) { PlaceImportPage(); });
    AddApartClick(frames, [] { return RowAt(0); });
    frames.push_back([](Probe& p) {
        p.Put("lost", Viewer(gv::ds_grid_library));
        p.Put("lost click", Viewer(gv::selection_id_text));
    });
    for (const char* shape : {"object", "number", "html"}) {
        AddPage(
            frames, 1, [] { return app::Exists(C(), app::ob_assignment_generator); }, "the Generate page");
        AddPage(frames, 2, Listed, "a list of the wrong shape");
        frames.push_back([](Probe&) {});
        frames.push_back([](Probe&) {});
        const std::string key = shape;
        frames.push_back([key](Probe& p) {
            p.Put(key + " rows", app::bi::ds_grid_height(C(), Viewer(gv::ds_grid_library)));
            p.Put(key + " none found", Viewer(gv::no_search_results));
        });
    }
    AddPage(
        frames, 1, [] { return app::Exists(C(), app::ob_assignment_generator); }, "the Generate page");
    AddPage(frames, 2, Listed, "the list");
    frames.push_back([](Probe&) { PlaceImportPage(); });
    frames.push_back([](Probe&) {});
    // Two courses chosen one after the other; the first one's answer comes after the second's.
    frames.push_back([](Probe&) { HoldReplies(kPackages); });
    AddApartClick(frames, [] { return RowAt(0); });
    AddApartClick(frames, [] { return RowAt(1); });
    AddLateFirst(frames, nullptr);
    frames.push_back([](Probe& p) {
        p.Put("order items", Slots(Import(gv::list), 0));
        p.Put("order name", Import(gv::course_name));
        p.Put("order id", Import(gv::course_server_name_for_increment));
    });
    for (const char* shape : {"not json", "no items", "hole"}) {
        AddApartClick(frames, [] { return RowAt(0); });
        frames.push_back(Until([] { return RepliesHandled(); }, "a damaged package"));
        const std::string key = shape;
        frames.push_back([key](Probe& p) {
            p.Put(key + " items", Slots(Import(gv::list), 0));
            p.Put(key + " name", Import(gv::course_name));
        });
    }
    // A course id that names no course file is shown but asks for nothing.
    AddApartClick(frames, [] { return RowAt(2); });
    frames.push_back([](Probe& p) { p.Put("no file id", Viewer(gv::selection_id_text)); });
    Launch run = Run(driver);
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
    EXPECT_EQ(r.First("no file id"), "alg.course");
    EXPECT_EQ(r.First("lost"), "-1");
    EXPECT_EQ(r.First("lost click"), "");
    for (const char* shape : {"object", "number", "html"}) {
        EXPECT_EQ(r.First(std::string(shape) + " rows"), "0") << shape;
        EXPECT_EQ(r.First(std::string(shape) + " none found"), "1") << shape;
    }
    const std::string last = r.First("order items");
    EXPECT_EQ(last, "Late");
    EXPECT_EQ(r.First("order name"), last + " course");
    EXPECT_EQ(r.First("order id"), "bio.course") << "the last row clicked";
    EXPECT_EQ(r.First("not json items"), last);
    EXPECT_EQ(r.First("not json name"), last + " course");
    EXPECT_EQ(r.First("no items items"), last);
    EXPECT_EQ(r.First("no items name"), "Renamed");
    EXPECT_EQ(r.First("hole items"), "Kept") << "the missing position and the short item are left out";
    EXPECT_EQ(r.First("hole name"), "Renamed") << "a \"main\" that is no list changes no name";
    std::size_t asked = 0;
    for (const testserver::Received& request : m_server->Requests())
        if (request.action == "download_course_files_content") ++asked;
    EXPECT_EQ(asked, 5u) << "no request while no list had come";
}

// [SECTION] Rows out of view and lists that come between clicks

// Opening a row whose details would end below the preview scrolls up just far enough to show
// them, never past the end of the lengthened content; closing it again leaves the offset within
// the shortened content; a double click leaves the row open.
TEST_F(LibraryTest, OpeningALowRowScrollsItsDetailsIntoView) {
    std::string items;
    for (int i = 0; i < 12; ++i)
        items +=
            (i ? "," : "") + ("\"" + std::to_string(i) + "\":") +
            Item({Quoted("Item " + std::to_string(i)), Quoted(""), "10", "-1", "1", Quoted(""), "0", Quoted(""), "-1"});
    m_server->QueueOverride(
        {"get_library", "LIBRARY:CONTENTS:{\"courses\":[" + Entry("Big", 1, "rosa@x.org", "big.course", "") + "]}"});
    m_server->QueueOverride(
        {"download_course_files_content", "LIBRARY:DOWNLOAD:" + CourseFile(items, R"(["Big","",1,2])")});
    auto expected = std::make_shared<double>(0);
    auto driver = std::make_shared<GestureDriver>();
    std::vector<Frame> frames;
    AddCourseRoom(frames);
    AddPage(frames, 2, Listed, "the Import page's library");
    frames.push_back([](Probe&) { PlaceImportPage(); });
    AddApartClick(frames, [] { return RowAt(0); });
    frames.push_back(Until([] { return RepliesHandled() && qf::Length(Import(gv::list)) == 12; }, "the package"));
    frames.push_back([](Probe&) { app::SetOf(Field(app::ob_course_preview, v::id), v::h, 200); });
    frames.push_back([](Probe&) {});
    // Row 5's header is in view; its details would not be.
    frames.push_back([expected](Probe& p) {
        const V ih = Import(gv::item_height), h = Import(v::h), total = Import(gv::surface_total_h);
        const V dd = Import(gv::dropdown_height);
        const V bottom = V(5) * ih + ih + dd;
        p.Put("below", V(bottom > h && V(6) * ih <= h));
        *expected = std::max(Num(h - total - dd), std::min(0.0, Num(V(0) - (bottom - h))));
    });
    AddApartClick(frames, [] { return Marker(5); });
    frames.push_back([expected](Probe& p) {
        p.Put("scrolled", std::to_string(Num(Import(gv::draw_y_offset)) - *expected));
        const V h = Import(v::h), total = Import(gv::surface_total_h), offset = Import(gv::draw_y_offset);
        p.Put("within", V(offset <= V(0) && offset >= h - total));
    });
    AddApartClick(frames, [] { return Marker(5); });
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) {
        const V h = Import(v::h), total = Import(gv::surface_total_h), offset = Import(gv::draw_y_offset);
        p.Put("closed within", V(offset <= V(0) && offset >= h - total));
        p.Put("closed rows", Elements(Import(gv::dropdown)));
    });
    // A double click on the marker: its first click opens the row, its second closes it and the
    // double click opens it again.
    frames.push_back([](Probe&) { StepClock(1000000); });
    AddClick(frames, [] { return Marker(5); });
    AddClick(frames, [] { return Marker(5); });
    frames.push_back([](Probe& p) {
        p.Put("double click", V(Import(gv::dropdown) != V(0) && At(Import(gv::dropdown), 5) != V(0)));
    });
    Launch run = Run(driver);
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
    EXPECT_EQ(r.First("below"), "1");
    EXPECT_EQ(r.First("scrolled"), "0.000000");
    EXPECT_EQ(r.First("within"), "1");
    EXPECT_EQ(r.First("closed within"), "1");
    EXPECT_EQ(r.First("closed rows"), "0,0,0,0,0,0,0,0,0,0,0,0");
    EXPECT_EQ(r.First("double click"), "1");
}

// The Import page against a server that refuses, cuts short, closes, stops listening and answers
// late, through the server's test controls: a list that never arrives whole leaves no rows that
// could be clicked; a package that never arrives whole leaves the preview as it was; once the
// server is back the next click is answered; of two packages asked for one after the other, the
// one whose reply arrives last is shown (the server holds both and lets the second go first).
TEST_F(LibraryTest, RefusedCutLostAndLateRepliesThroughTheServersControls) {
    const std::string list = "LIBRARY:CONTENTS:{\"courses\":[" + Entry("Algebra", 1, "rosa@x.org", "alg.course", "") +
                             "," + Entry("Biology", 2, "ann@x.org", "bio.course", "") + "]}";
    const auto package = [](const std::string& name) {
        return "LIBRARY:DOWNLOAD:" + CourseFile(R"("0":)" + Item({Quoted(name), Quoted(""), "10", "-1", "1", Quoted(""),
                                                                  "0", Quoted(""), "-1"}),
                                                "[\"" + name + " course\",\"\",1,2]");
    };
    // Two lists that never arrive whole, then the list.
    m_server->QueueOverride({"get_library", list, 500});
    testserver::Override cutList{"get_library", list};
    cutList.cut_after = 30;
    m_server->QueueOverride(cutList);
    m_server->QueueOverride({"get_library", list});
    // Three packages that never arrive whole, one that does; after the pause one more; then a late
    // one and a prompt one.
    m_server->QueueOverride({"download_course_files_content", package("Refused"), 503});
    testserver::Override cut{"download_course_files_content", package("Cut")};
    cut.cut_after = 40;
    m_server->QueueOverride(cut);
    testserver::Override closed{"download_course_files_content", package("Closed")};
    closed.close = true;
    m_server->QueueOverride(closed);
    m_server->QueueOverride({"download_course_files_content", package("First")});
    m_server->QueueOverride({"download_course_files_content", package("Second")});
    m_server->QueueOverride({"download_course_files_content", package("Late")});
    m_server->QueueOverride({"download_course_files_content", package("Early")});
    auto driver = std::make_shared<GestureDriver>();
    std::vector<Frame> frames;
    AddCourseRoom(frames);
    for (const char* fault : {"refused", "cut"}) {
        AddPage(
            frames, 1, [] { return app::Exists(C(), app::ob_assignment_generator); }, "the Generate page");
        AddPage(
            frames, 2, [] { return app::Exists(C(), app::ob_data_viewer) && RepliesHandled(); }, "a list lost");
        frames.push_back([](Probe&) { PlaceImportPage(); });
        AddApartClick(frames, [] { return RowAt(0); });
        frames.push_back(Until([] { return RepliesHandled(); }, "the click's requests"));
        const std::string key = fault;
        frames.push_back([key](Probe& p) {
            p.Put(key + " list", Viewer(gv::ds_grid_library));
            p.Put(key + " chosen", Viewer(gv::selection_id_text));
        });
    }
    AddPage(
        frames, 1, [] { return app::Exists(C(), app::ob_assignment_generator); }, "the Generate page");
    AddPage(frames, 2, Listed, "the list");
    frames.push_back([](Probe&) { PlaceImportPage(); });
    frames.push_back([](Probe& p) { p.Put("listed", Shown(0)); });
    for (const char* fault : {"refused", "cut", "closed", "first"}) {
        AddApartClick(frames, [] { return RowAt(0); });
        frames.push_back(Until([] { return RepliesHandled(); }, "a package's reply"));
        const std::string key = fault;
        frames.push_back([key](Probe& p) {
            p.Put(key + " items", Slots(Import(gv::list), 0));
            p.Put(key + " name", Import(gv::course_name));
        });
    }
    // Nobody listening: the click's request fails and the preview keeps the first package.
    frames.push_back([](Probe&) { Cue("server down"); });
    AddApartClick(frames, [] { return RowAt(1); });
    frames.push_back(Until([] { return RepliesHandled(); }, "the failed request"));
    frames.push_back([](Probe& p) {
        p.Put("down items", Slots(Import(gv::list), 0));
        p.Put("down chosen", Viewer(gv::selection_id_text));
    });
    frames.push_back([](Probe&) { Cue("server back"); });
    AddApartClick(frames, [] { return RowAt(1); });
    frames.push_back(Until([] { return RepliesHandled(); }, "the package once the server is back"));
    frames.push_back([](Probe& p) { p.Put("back items", Slots(Import(gv::list), 0)); });
    // The late reply: every package shown on the way is noted, frame by frame from the first
    // click's frames on.
    auto seen = std::make_shared<std::vector<std::string>>();
    const auto note = [seen] {
        const std::string now = Slots(Import(gv::list), 0);
        if (seen->empty() || seen->back() != now) seen->push_back(now);
    };
    frames.push_back([](Probe&) { HoldReplies(kPackages); });
    std::vector<Frame> clicks;
    AddApartClick(clicks, [] { return RowAt(0); });
    AddApartClick(clicks, [] { return RowAt(1); });
    for (Frame& click : clicks)
        frames.push_back([note, run = std::move(click.run)](Probe& p) {
            note();
            run(p);
        });
    AddLateFirst(frames, note);
    frames.push_back([seen](Probe& p) {
        std::string order;
        for (const std::string& name : *seen) order += (order.empty() ? "" : ">") + name;
        p.Put("arrivals", order);
        p.Put("shown at the end", Slots(Import(gv::list), 0));
        p.Put("last chosen", Viewer(gv::selection_id_text));
    });
    Launch run = Run(driver);
    run.cues["server down"] = [this] { m_server->StopListening(); };
    run.cues["server back"] = [this] {
        std::string error;
        EXPECT_TRUE(RestartOnItsPort(*m_server, error)) << error;
    };
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
    for (const char* fault : {"refused", "cut"}) {
        EXPECT_EQ(r.First(std::string(fault) + " list"), "-1") << fault;
        EXPECT_EQ(r.First(std::string(fault) + " chosen"), "") << fault;
    }
    EXPECT_EQ(r.First("listed"), "Algebra|Biology");
    for (const char* fault : {"refused", "cut", "closed"}) {
        EXPECT_EQ(r.First(std::string(fault) + " items"), "") << fault;
        EXPECT_EQ(r.First(std::string(fault) + " name"), "") << fault;
    }
    EXPECT_EQ(r.First("first items"), "First");
    EXPECT_EQ(r.First("first name"), "First course");
    EXPECT_EQ(r.First("down items"), "First");
    EXPECT_EQ(r.First("down chosen"), "bio.course");
    EXPECT_EQ(r.First("back items"), "Second");
    // The last to come is shown: the late one after the prompt one.
    EXPECT_EQ(r.First("arrivals"), "Second>Early>Late");
    EXPECT_EQ(r.First("shown at the end"), "Late");
    EXPECT_EQ(r.First("last chosen"), "bio.course");
    std::size_t asked = 0;
    for (const testserver::Received& request : m_server->Requests())
        if (request.action == "download_course_files_content") ++asked;
    EXPECT_EQ(asked, 7u) << "no request while no list had come; none reached the server while it was down";
}

// Every row of a package opened: rows out of the preview are measured, not drawn. Their heights
// are those the same rows take when a tall preview draws them all, and scrolled to the middle
// the preview shows row 6's header where those heights place it.
TEST_F(LibraryTest, OpenRowsOutOfViewKeepTheHeightsTheyTakeWhenDrawn) {
    std::string items;
    for (int i = 0; i < 12; ++i) {
        std::string description;
        for (int k = 0; k <= i % 4; ++k) description += "many words of text to wrap over lines ";
        items += (i ? "," : "") + ("\"" + std::to_string(i) + "\":") +
                 Item({Quoted("Item " + std::to_string(i)), Quoted(description), "10", "-1", "1", Quoted(""), "0",
                       Quoted(""), "-1", "-1", Quoted("")});
    }
    m_server->QueueOverride(
        {"get_library", "LIBRARY:CONTENTS:{\"courses\":[" + Entry("Big", 1, "rosa@x.org", "big.course", "") + "]}"});
    m_server->QueueOverride(
        {"download_course_files_content", "LIBRARY:DOWNLOAD:" + CourseFile(items, R"(["Big","",1,2])")});
    auto driver = std::make_shared<GestureDriver>();
    std::vector<Frame> frames;
    AddCourseRoom(frames);
    AddPage(frames, 2, Listed, "the Import page's library");
    frames.push_back([](Probe&) { PlaceImportPage(); });
    AddApartClick(frames, [] { return RowAt(0); });
    frames.push_back(Until([] { return RepliesHandled() && qf::Length(Import(gv::list)) == 12; }, "the package"));
    AddApartClick(frames, [] { return std::pair<int, int>{805, 105}; });
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) {
        p.Put("measured", Elements(Import(gv::dropdown)));
        p.Put("total", Import(gv::surface_total_h));
        // Tall enough to draw every row.
        app::SetOf(Field(app::ob_course_preview, v::id), v::h, 4000);
        app::SetOf(Field(app::ob_course_preview, v::id), gv::update, true);
    });
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) {
        p.Put("drawn", Elements(Import(gv::dropdown)));
        p.Put("drawn total", Import(gv::surface_total_h));
        // Back to its height, scrolled so that row 6's header is the first thing shown.
        const V preview = Field(app::ob_course_preview, v::id);
        app::SetOf(preview, v::h, kCpH);
        V top = 0;
        for (int i = 0; i < 6; ++i) top = top + Import(gv::item_height) + At(Import(gv::dropdown), i);
        app::SetOf(preview, gv::draw_y_offset, V(0) - top);
        app::SetOf(preview, gv::update, true);
        PointerAway();
    });
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) {
        p.Put("scrolled", Elements(Import(gv::dropdown)));
        // Row 6's open header in the accent at the preview's top; the background below row 7's.
        p.Put("header", V(Near(Pixel(kCpX + 3, kCpY + 2), G(v::accent).i32() & 0xFFFFFF, 2)));
        p.Put("title", Import(gv::draw_y_offset));
    });
    Launch run = Run(driver);
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
    EXPECT_EQ(r.First("measured"), r.First("drawn"));
    EXPECT_EQ(r.First("total"), r.First("drawn total"));
    EXPECT_EQ(r.First("scrolled"), r.First("drawn"));
    EXPECT_EQ(r.First("header"), "1");
    const std::string heights = r.First("drawn");
    EXPECT_NE(heights.substr(0, heights.find(',')), heights.substr(heights.rfind(',') + 1))
        << "rows of several heights";
}

// A list that arrives in the frame of a click, before the search pass lays its rows out: the
// click chooses nothing, neither a row the shown grid lacks (the first list, while the grid is
// still the empty one the viewer starts with) nor a row of the list before; no read passes the
// grid's size.
TEST_F(LibraryTest, AClickBeforeANewListIsLaidOutChoosesNothing) {
    testserver::Override lost{"get_library", ""};
    lost.close = true;
    m_server->QueueOverride(lost);
    std::vector<Frame> frames;
    AddCourseRoom(frames);
    AddPage(
        frames, 2, [] { return app::Exists(C(), app::ob_data_viewer) && RepliesHandled(); }, "the lost list");
    frames.push_back([](Probe&) { PlaceImportPage(); });
    // The list's reply and the click handled one after the other, as in one frame.
    const auto arriveAndClick = [](const std::string& entries) {
        qf::Ctx in = C();
        for (qf::With w(in, V(app::ob_data_viewer)); w.next();) {
            app::SetOf(V(app::ob_data_viewer), gv::raw_content, ("{\"courses\":[" + entries + "]}").c_str());
            app::bi::event_user(in, 0);
            app::bi::event_user(in, 11);
        }
    };
    const std::string two =
        Entry("Algebra", 1, "rosa@x.org", "alg.course", "") + "," + Entry("Biology", 2, "ann@x.org", "bio.course", "");
    for (int row : {0, 1}) {
        frames.push_back([row](Probe&) { PushMotion(RowAt(row).first, RowAt(row).second); });
        frames.push_back([](Probe&) {});
        frames.push_back([=](Probe& p) {
            arriveAndClick(row == 0 ? two : Entry("Chemistry", 3, "bob@x.org", "chem.course", ""));
            p.Put("chosen " + std::to_string(row), Viewer(gv::selection_id_text));
        });
        frames.push_back([](Probe&) {});
        frames.push_back([row](Probe& p) { p.Put("shown " + std::to_string(row), Shown(0)); });
    }
    Launch run = Run(std::make_shared<GestureDriver>());
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
    EXPECT_EQ(r.First("shown 0"), "Algebra|Biology");
    EXPECT_EQ(r.First("shown 1"), "Chemistry");
    EXPECT_EQ(r.First("chosen 0"), "");
    EXPECT_EQ(r.First("chosen 1"), "");
    EXPECT_EQ(r.output.find("out of bounds"), std::string::npos) << r.output;
}

// With another font current when the list arrives (font 0, three times as wide), the columns are
// measured in the main font: "Downloads" and the sample uploader name give the widths of 10-pixel
// glyphs, and the first column what the others leave of 420.
TEST_F(LibraryTest, TheListIsMeasuredInTheMainFontWhateverFontIsCurrent) {
    testserver::Override lost{"get_library", ""};
    lost.close = true;
    m_server->QueueOverride(lost);
    std::vector<Frame> frames;
    AddCourseRoom(frames);
    AddPage(
        frames, 2, [] { return app::Exists(C(), app::ob_data_viewer) && RepliesHandled(); }, "the lost list");
    frames.push_back([](Probe&) { PlaceImportPage(); });
    frames.push_back([](Probe& p) {
        qf::Ctx in = C();
        app::bi::draw_set_font(in, 0);
        p.Put("wide", app::bi::string_width(in, "Downloads"));
        const std::string list = "{\"courses\":[" + Entry("Algebra", 120, "rosa@x.org", "alg.course", "") + "]}";
        for (qf::With w(in, V(app::ob_data_viewer)); w.next();) {
            app::SetOf(V(app::ob_data_viewer), gv::raw_content, list.c_str());
            app::bi::event_user(in, 0);
        }
        p.Put("widths", Elements(Viewer(gv::columns_width)));
    });
    Launch run = Run(std::make_shared<GestureDriver>());
    run.dataFile = TestDataFile(WideFontZero());
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
    EXPECT_EQ(r.First("wide"), "270");
    EXPECT_EQ(r.First("widths"), "100,110,210");
}
