// Two course files compared as a teacher's course and a student's copy: one line per differing
// category in slot order, the settings compared position by position (an older file's shorter
// settings list included), the count of items, nested lists by what they hold, and files that
// are missing or no JSON.
#include "PlannerFixture.h"

#include <string>

// This file's helpers keep names of their own when the file shares a unit with others.
namespace course_comparison_tests {

using namespace planner_test;

namespace {
std::string ItemJson(int i, const std::string& due = "-1", const std::string& progress = "\"\"",
                     const std::string& seven = "0", const std::string& nested = "[1,[2,\"a\"]]") {
    return "[\"Item " + std::to_string(i) + "\",\"d\",30," + due + "," + "5," + progress + ",-1," + seven +
           ",0,-1,\"\",-1," + nested + ",0]";
}
std::string Course(
    int items, const std::string& main = "[1,2,3,4,5,6,7,8,9,10]",
    std::function<std::string(int)> item = [](int i) { return ItemJson(i); }) {
    std::string content;
    for (int i = 0; i < items; ++i) content += (i ? "," : "") + std::string("\"") + std::to_string(i) + "\":" + item(i);
    std::string out = "{\"content\":{" + content + "}";
    if (!main.empty()) out += ",\"settings\":{\"main\":" + main + "}";
    return out + "}";
}
struct ComparisonCase {
    const char* name;
    std::string student; // "" for no file
    std::string expected;
};
const std::string kHead = "Differences were found in the following categories:";
} // namespace

TEST_F(PlannerTest, CourseCopiesComparedByCategory) {
    const std::string teacher = Course(3);
    const ComparisonCase cases[] = {
        {"identical", teacher, ""},
        {"due and progress",
         Course(3, "[1,2,3,4,5,6,7,8,9,10]",
                [](int i) {
                    return i == 2 ? ItemJson(i, "46000") : i == 0 ? ItemJson(i, "-1", "\"x\"") : ItemJson(i);
                }),
         kHead + "\nDue date\nStudent Progress"},
        {"one more item", Course(4), kHead + "\nNumber of assignments"},
        {"first setting", Course(3, "[0,2,3,4,5,6,7,8,9,10]"), kHead + "\nSettings"},
        {"older settings list", Course(3, "[1,2,3,4,5,6,7]"), kHead + "\nSettings"},
        {"no settings", Course(3, ""), kHead + "\nSettings"},
        {"unnamed slot", Course(3, "[1,2,3,4,5,6,7,8,9,10]", [](int i) { return ItemJson(i, "-1", "\"\"", "1"); }),
         kHead},
        {"nested list differs",
         Course(3, "[1,2,3,4,5,6,7,8,9,10]", [](int i) { return ItemJson(i, "-1", "\"\"", "0", "[1,[2,\"b\"]]"); }),
         kHead},
        {"missing file", "", "Differences are unknown:"},
        {"not JSON", "this is no course", "Differences are unknown:"},
        {"JSON without content", "{\"x\":1}", "Differences are unknown:"},
        {"nine-slot items", Course(3, "[1,2,3,4,5,6,7,8,9,10]", [](int) { return std::string("[1,2,3,4,5,6,7,8,9]"); }),
         kHead + "\nAssignment Names\nAssignment Descriptions\nEst. Time\nDue date\nStudent "
                 "Progress\nGrades\nTasks"},
    };
    Result r = InBoxFonts([&cases, &teacher](Probe& p) {
        qf::Ctx c = Controller();
        auto write = [&](const std::string& name, const std::string& text) {
            const V file = app::bi::file_text_open_write(c, name.c_str());
            app::bi::file_text_write_string(c, file, text.c_str());
            app::bi::file_text_close(c, file);
        };
        write("teacher.course", teacher);
        int n = 0;
        for (const ComparisonCase& k : cases) {
            const std::string name = "student" + std::to_string(n++) + ".course";
            if (!k.student.empty()) write(name, k.student);
            p.Put(k.name, qf::CallScript(c, &qfl_Script_sc_courses_are_identical, "teacher.course", name.c_str()));
        }
        write("plain.course", "no JSON");
        p.Put("both no JSON", qf::CallScript(c, &qfl_Script_sc_courses_are_identical, "plain.course", "plain.course"));
        // A file whose items do not start at "0", compared with itself.
        write("unnumbered.course", "{\"content\":{\"1\":" + ItemJson(1) + "},\"settings\":{\"main\":[1,2]}}");
        p.Put("same file without item 0",
              qf::CallScript(c, &qfl_Script_sc_courses_are_identical, "unnumbered.course", "unnumbered.course"));
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // The probe writes line ends escaped.
    auto escaped = [](std::string text) {
        for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2))
            text.replace(at, 1, "\\n");
        return text;
    };
    for (const ComparisonCase& k : cases) EXPECT_EQ(r.First(k.name), escaped(k.expected)) << k.name;
    EXPECT_EQ(r.First("both no JSON"), "");
    EXPECT_EQ(r.First("same file without item 0"), "");
}

} // namespace course_comparison_tests
