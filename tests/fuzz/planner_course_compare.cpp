// Fuzz target of the course-copy comparison: the input, cut at its first zero byte, becomes two
// course files of a signed-in account (the teacher's copy and a student's), and the comparison of
// the Share page runs on them. It must answer with a text (empty for equal copies) and never stop
// the planner; a copy compared with itself is always equal, unless it cannot be read at all.
#include "fuzz/PlannerInProcess.h"

#include <cstdlib>
#include <string>

using namespace app;
using planner_fuzz::WriteSaveFile;

namespace {
const char kEmail[] = "fuzz@x.org";

void Handle(const qf::Ctx& c, const std::string& input) {
    planner_fuzz::UseAccount(kEmail, false);
    const std::size_t cut = input.find('\0');
    const std::string a = input.substr(0, cut), b = cut == std::string::npos ? a : input.substr(cut + 1);
    WriteSaveFile(std::string(kEmail) + "/a.course", a);
    WriteSaveFile(std::string(kEmail) + "/b.course", b);
    const V mine = Cat(V(kEmail), G(v::slash), "a.course"), theirs = Cat(V(kEmail), G(v::slash), "b.course");
    const V result = qf::CallScript(c, &qfl_Script_sc_courses_are_identical, mine, theirs);
    if (result.kind() != VALUE_STRING) std::abort();
    const V self = qf::CallScript(c, &qfl_Script_sc_courses_are_identical, mine, mine);
    if (self.kind() != VALUE_STRING) std::abort();
    const std::string same = Text(self);
    if (!same.empty() && same.rfind("Differences are unknown", 0) != 0) std::abort();
}

void Start() {
    planner_fuzz::Start("planner_course_compare", &Handle, true);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return planner_fuzz::TestOneInput(data, size, &Start);
}
