// The courses' save as a frame meets it: the files are handed to the writer thread (the frame itself
// writes none), a course that did not change since its last write is not written again, every
// handed file is on the disk when the game ends, and the text is byte for byte what json_encode
// writes for the same values.
#include "StoreScene.h"

#include "app/rt/qf_files.h"
#include "app/rt/qf_json.h"

#include <cmath>
#include <functional>
#include <limits>
#include <regex>

// This file's helpers keep names of their own when the file shares a unit with others.
namespace course_save_tests {

using namespace planner_test;
using namespace planner_test::store;

namespace {
const char* const kAlgebra = "ann@x.org/alg1.course";
const char* const kGeometry = "ann@x.org/geo2.course";

// A second course beside the world's: its file is the one left alone while the first changes.
void AddGeometry() {
    V course = Make(app::ob_course);
    SetOf(course, v::unique_id, "geo2");
    SetOf(course, v::course_name, "Geometry");
    SetOf(course, v::course_content,
          Array({Array({V("proof"), V(""), V(30), V(46100), V(""), V(""), V(-1), V(0), V(""), V(-1),
                        G(v::blank_ds_list_string)})}));
}
V Geometry() {
    qf::Ctx c = C();
    for (qf::With w(c, V(app::ob_course)); w.next();)
        if (app::Text(app::M(c, v::unique_id)) == "geo2") return qf::BuiltinGet(c, v::id);
    return V();
}
// The save as a frame calls it, with the replacing writes this thread made meanwhile.
std::uint64_t SaveCourses() {
    const std::uint64_t before = qf::WritesOnThisThread();
    qf::CallScript(C(), &qfl_Script_sc_save_courses);
    return qf::WritesOnThisThread() - before;
}
} // namespace

TEST_F(StoreTest, ACourseSaveWritesAfterTheFrameOnlyWhatChangedAndEverythingBeforeTheEnd) {
    const std::string area = m_saveArea;
    Result r = InSignInRoom(
        [area](Probe& p) {
            BuildWorld();
            AddGeometry();
            SaveCourses(); // the first save lists the new files (the list file is written here)
            qf::FinishLaterWrites();
            p.Put("algebra 1", ReadFile(SaveFile(area, kAlgebra)));
            p.Put("geometry 1", ReadFile(SaveFile(area, kGeometry)));
            StepClock(60'000'000);
            SetOf(TheCourse(), v::course_name, "Algebra II");
            p.Put("frame writes", V(static_cast<double>(SaveCourses())));
            qf::FinishLaterWrites();
            p.Put("algebra 2", ReadFile(SaveFile(area, kAlgebra)));
            p.Put("geometry 2", ReadFile(SaveFile(area, kGeometry)));
            // A file another writer replaced is written again at the next save, changed or not.
            qf::CallScript(C(), &qfl_Script_sc_string_to_file, "e30=", V(kGeometry)); // "{}"
            SaveCourses();
            qf::FinishLaterWrites();
            p.Put("geometry 3", ReadFile(SaveFile(area, kGeometry)));
            // The last change, and the game ends at once: the file is written before the exit.
            SetOf(Geometry(), v::course_name, "Geometry at the end");
            SaveCourses();
        },
        Berlin());
    ASSERT_EQ(r.exitCode, 0) << r.output.substr(0, 3000);
    EXPECT_EQ(r.First("frame writes"), "0");
    const std::string algebra1 = r.First("algebra 1"), algebra2 = r.First("algebra 2");
    EXPECT_NE(algebra1.find("Algebra & more"), std::string::npos) << algebra1;
    EXPECT_NE(algebra2.find("Algebra II"), std::string::npos) << algebra2;
    // The changed course's stamp moved with the clock; the unchanged file kept its bytes.
    const std::regex stamp("\"sync_time\":\\[([0-9.]+)\\]");
    std::smatch m1, m2;
    ASSERT_TRUE(std::regex_search(algebra1, m1, stamp)) << algebra1;
    ASSERT_TRUE(std::regex_search(algebra2, m2, stamp)) << algebra2;
    EXPECT_NE(m1[1].str(), m2[1].str());
    EXPECT_NE(r.First("geometry 1").find("\"Geometry\""), std::string::npos) << r.First("geometry 1");
    EXPECT_EQ(r.First("geometry 2"), r.First("geometry 1"));
    // Written again over the other writer's bytes: the course as before, under a new stamp.
    EXPECT_EQ(std::regex_replace(r.First("geometry 3"), stamp, "*"),
              std::regex_replace(r.First("geometry 1"), stamp, "*"));
    EXPECT_NE(r.First("geometry 3"), r.First("geometry 1"));
    const std::string last = ReadFile(SaveFile(area, kGeometry));
    EXPECT_NE(last.find("Geometry at the end"), std::string::npos) << last;
}

TEST_F(StoreTest, ValuesAreWrittenAsJsonEncodeWritesThemAndInItsMapOrder) {
    Result r = InSignInRoom(
        [](Probe& p) {
            qf::Ctx c = C();
            const double inf = std::numeric_limits<double>::infinity();
            V nested = Array({V(1), Array({V("a/b"), V(0.5)}), V(true)});
            V int32, int64, big64, undefined;
            int32.raw().InitInt32(-7);
            int64.raw().InitInt64(2147483646);
            big64.raw().InitInt64(1LL << 40);
            const std::vector<std::pair<const char*, V>> cases = {
                {"whole", V(46095)},
                {"negative zero", V(-0.0)},
                {"tenth", V(0.1)},
                {"third", V(1.0 / 3)},
                {"large whole", V(1e16)},
                {"past 10^17", V(1e17)},
                {"huge", V(1.7976931348623157e308)},
                {"tiny", V(5e-324)},
                {"minutes", V(-1234.5)},
                {"text", V("Rings = fun + 100% \"quoted\" \\ / tab\t line\n cr\r \x01\x1f é")},
                {"empty text", V("")},
                {"true", V(true)},
                {"int32", int32},
                {"int64", int64},
                {"int64 past 32 bits", big64},
                {"undefined", undefined},
                {"array", nested},
                {"not a number", V(std::nan(""))},
                {"infinity", V(inf)},
            };
            for (const auto& [name, value] : cases) {
                V map = app::bi::ds_map_create(c);
                app::bi::ds_map_add(c, map, "k", value);
                const std::string expected = app::Text(app::bi::json_encode(c, map));
                app::bi::ds_map_destroy(c, map);
                std::string ours = "{\"k\":";
                const bool written = qf::AppendJson(ours, value);
                ours += "}";
                // A value json_encode writes as a marker text is left to it.
                p.Put(name, written ? (ours == expected ? "same" : ours + " against " + expected) : "left");
            }
            // Keys: json_encode's order is its map's. Numbers as the savers' item keys, then texts.
            for (int kind = 0; kind < 2; ++kind) {
                V map = app::bi::ds_map_create(c);
                std::vector<V> keys;
                for (int i = 0; i < 300; ++i) {
                    keys.push_back(kind == 0 ? V(i) : V(("key" + std::to_string(i)).c_str()));
                    app::bi::ds_map_add(c, map, keys.back(), 0);
                }
                std::string ours = "{";
                for (int i : qf::MapOrder(keys)) {
                    if (ours.size() > 1) ours += ',';
                    ours += "\"" + app::Text(app::bi::string(c, keys[static_cast<std::size_t>(i)])) + "\":0.0";
                }
                ours += "}";
                const std::string expected = app::Text(app::bi::json_encode(c, map));
                app::bi::ds_map_destroy(c, map);
                p.Put(kind == 0 ? "number keys" : "text keys", ours == expected ? "same" : ours + "\n" + expected);
            }
        },
        Berlin());
    ASSERT_EQ(r.exitCode, 0) << r.output.substr(0, 3000);
    for (const char* name :
         {"whole", "negative zero", "tenth", "third", "large whole", "past 10^17", "huge", "tiny", "minutes", "text",
          "empty text", "true", "int32", "int64", "undefined", "array", "number keys", "text keys"})
        EXPECT_EQ(r.First(name), "same") << name;
    for (const char* name : {"int64 past 32 bits", "not a number", "infinity"})
        EXPECT_EQ(r.First(name), "left") << name;
}

namespace {
// array[index] = value through the built-in, as scripts other than the savers' may write it.
const qf::Builtin<3> arraySet{"array_set"};
} // namespace

// One edit at a time into the algebra course's items right after a save, each in another way the
// planner's code writes, then the save again: the edited file is written (its text the one a save
// that remembers nothing writes), the other course's file keeps its bytes.
TEST_F(StoreTest, ASaveAfterAnEditOfOneCourseWritesItAsAWholeSaveWould) {
    const std::string area = m_saveArea;
    Result r = InSignInRoom(
        [area](Probe& p) {
            BuildWorld();
            AddGeometry();
            qf::Ctx c = C();
            const auto items = [] { return app::Of(TheCourse(), v::course_content); };
            const auto slot = [&](int item, int k, const V& value) {
                V row = At(items(), item);
                qf::SetIndex(row, k, value);
            };
            const std::vector<std::pair<const char*, std::function<void()>>> edits = {
                {"an estimate in place", [&] { slot(0, 2, 45); }},
                {"a planned day in place", [&] { slot(0, 11, 46120); }},
                {"an item replaced",
                 [&] {
                     V rows = items();
                     qf::SetIndex(rows, 0, Array({V("redo"), V(""), V(15), V(-1), V(""), V(""), V(-1)}));
                 }},
                {"an item added",
                 [&] {
                     V rows = items();
                     qf::SetIndex(rows, qf::Length(rows), Array({V("more"), V(""), V(25), V(-1)}));
                 }},
                {"an estimate through an array built-in", [&] { arraySet(c, At(items(), 0), 2, 50); }},
                {"an array put into an item",
                 [&] {
                     slot(0, 4, Array({V(1), V(2)}));
                 }},
                {"that array written in place",
                 [&] {
                     V inner = At(At(items(), 0), 4);
                     qf::SetIndex(inner, 0, 3);
                 }},
                // The items after an edit keep the entries of the others: moved, cut or lengthened.
                {"a later item's name lengthened", [&] { slot(2, 0, V("a name much longer than it was")); }},
                {"the first and last items swapped",
                 [&] {
                     V rows = items(), first = At(rows, 0);
                     qf::SetIndex(rows, 0, At(rows, qf::Length(rows) - 1));
                     qf::SetIndex(rows, qf::Length(rows) - 1, first);
                 }},
                {"an item cut from the middle", [&] { app::bi::array_delete(c, items(), 1, 1); }},
            };
            const std::regex stamp("\"sync_time\":\\[[0-9.]+\\]");
            const auto algebra = [&] { return ReadFile(SaveFile(area, kAlgebra)); };
            qf::CallScript(c, &qfl_Script_sc_save_courses);
            qf::FinishLaterWrites();
            std::string out;
            for (const auto& [what, edit] : edits) {
                const std::string before = algebra(), geometry = ReadFile(SaveFile(area, kGeometry));
                StepClock(60'000'000);
                edit();
                qf::CallScript(c, &qfl_Script_sc_save_courses);
                qf::FinishLaterWrites();
                const std::string after = algebra();
                const bool geometryKept = ReadFile(SaveFile(area, kGeometry)) == geometry;
                // The same course saved by a save that remembers no file.
                app::store::ForgetSavedFiles();
                qf::CallScript(c, &qfl_Script_sc_save_courses);
                qf::FinishLaterWrites();
                const bool whole = std::regex_replace(after, stamp, "*") == std::regex_replace(algebra(), stamp, "*");
                out += std::string(what) + ": " + (after == before ? "kept" : "written") +
                       (whole ? "" : " unlike a whole save") + (geometryKept ? "" : ", geometry rewritten") + "; ";
            }
            p.Put("edits", out);
        },
        Berlin());
    ASSERT_EQ(r.exitCode, 0) << r.output.substr(0, 3000);
    EXPECT_EQ(r.First("edits"),
              "an estimate in place: written; a planned day in place: written; an item replaced: written; "
              "an item added: written; an estimate through an array built-in: written; an array put "
              "into an item: written; that array written in place: written; a later item's name lengthened: "
              "written; the first and last items swapped: written; an item cut from the middle: written; ");
}

} // namespace course_save_tests
