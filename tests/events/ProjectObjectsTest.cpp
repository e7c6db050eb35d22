// Objects described in a project description: the builder's JSON reader, its refusals, and the
// OBJT chunk it writes read back by the runner.
#include "support/EventsTestSupport.h"

#include "builder/Project.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace events_test;

namespace {

// Each test gets a temporary folder holding a small code manifest, and Parse wraps its list of
// objects in a minimal description for the builder to read. One test carries the parsed project on
// through the built image into the runner and queries the loaded objects there. The other stops at
// the parser and checks the error text it gives back.
class ProjectObjectsTest : public EventsTest {
protected:
    void SetUp() override {
        EventsTest::SetUp();
        // The process id keeps test programs running side by side out of each other's folders.
        dir_ = std::filesystem::temp_directory_path() / ("qf_objects_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        // Row order matters: the zero-based position of a row is the code index expected after
        // loading, so the base create is 0, the base step 1 and the child step 2. The temporary
        // stream closes at the end of the statement, so the file is complete before a parse.
        std::ofstream(dir_ / "rows.txt") << "qfl_Object_ob_base_Create_0\nqfl_Object_ob_base_Step_0\n"
                                            "qfl_Object_ob_child_Step_0\n";
    }
    void TearDown() override {
        std::filesystem::remove_all(dir_);
        EventsTest::TearDown();
    }
    // The objects text is pasted in unescaped, so it must be a whole JSON value.
    bool Parse(const std::string& objects, qfbuild::Project& p, std::string& error) {
        const std::string text =
            R"({"header": {"project_name": "t"}, "code_manifest": "rows.txt", "objects": )" + objects + "}";
        return qfbuild::Project_Parse(text, "t.json", dir_.string(), p, error);
    }
    std::filesystem::path dir_;
};

TEST_F(ProjectObjectsTest, ObjectsFromTheDescriptionLoadWithTheirParents) {
    qfbuild::Project p;
    std::string error;
    ASSERT_TRUE(Parse(R"([
        {"name": "ob_child", "parent": "ob_base", "events": [{"type": "step", "code": "qfl_Object_ob_child_Step_0"}]},
        null,
        {"name": "ob_base", "persistent": true, "depth": -10,
         "events": [{"type": "create", "code": "qfl_Object_ob_base_Create_0"},
                    {"type": 3, "subtype": 0, "code": "qfl_Object_ob_base_Step_0"},
                    {"type": "alarm", "subtype": 11},
                    {"type": "collision", "subtype": "ob_child"}]}
    ])",
                      p, error))
        << error;
    test_world::LoadObjectsFromImage(qfbuild::Project_Build(p), p.header.version);
    EXPECT_STREQ(Object_GetName(0), "ob_child");
    // The null entry keeps its place, so "ob_base" has index 2, and the child can name it as
    // parent before it is described.
    EXPECT_FALSE(Object_Exists(1));
    EXPECT_EQ(Object_Find(0)->parent, Object_Find(2));
    EXPECT_TRUE(Object_Find(2)->flags & kObjectPersistent);
    EXPECT_EQ(Object_Find(2)->depth, -10);
    // The child describes no create event, so the lookup reaches its parent's: owner 2, row 0.
    CEvent* create = Object_FindEvent(Object_Find(0), 0, 0);
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(create->owner, 2);
    EXPECT_EQ(create->code->index, 0);
    // The child's own step wins over the inherited one, giving row 2 and not row 1.
    EXPECT_EQ(Object_FindEvent(Object_Find(0), 3, 0)->code->index, 2);
    // An event described without code still exists; only its code pointer is null.
    EXPECT_EQ(Object_FindEvent(Object_Find(0), 2, 11)->code, nullptr);
    // The collision subtype was given by name and resolves to index 0, the place of "ob_child".
    EXPECT_NE(Object_FindEvent(Object_Find(2), 4, 0), nullptr);
}

TEST_F(ProjectObjectsTest, Refusals) {
    struct Case {
        const char* objects;
        const char* message;
    } const cases[] = {
        {R"([{"name": "a", "parent": "b"}])", "objects[0] \"a\".parent: no object \"b\""},
        {R"([{"name": "a", "parent": 0}])", "an object cannot be its own parent"},
        {R"([{"name": "a"}, {"name": "a"}])", "duplicate name \"a\""},
        {R"([{"name": "a", "events": [{"type": "jump"}]}])", "unknown event type"},
        {R"([{"name": "a", "events": [{"type": 3}, {"type": "step"}]}])", "the same event twice"},
        {R"([{"name": "a", "events": [{"type": 3, "code": "nope"}]}])", "no row \"nope\" in the code manifest"},
        {R"([{"name": "a", "colour": 3}])", "unknown key \"colour\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.objects);
        qfbuild::Project p;
        std::string error;
        EXPECT_FALSE(Parse(c.objects, p, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

} // namespace
