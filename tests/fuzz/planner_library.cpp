// Fuzz target of the course library's readers: the first byte picks what the rest becomes, a
// library list reply, a public calendar list reply, a course package reply or a search text; the
// reply goes through the reply dispatcher to the library browser and the imported course preview
// (one of each is kept in the room), and a search text is filtered on the next step. The planner
// runs in this process (fuzz/PlannerInProcess.h).
#include "fuzz/PlannerInProcess.h"
#include "app/dashboard/Generator.h"
#include "app/server/Replies.h"

#include <string>

using namespace app;
namespace gv = app::gen::v;

namespace {
const char* const kPrefixes[] = {"LIBRARY:CONTENTS:", "CALENDARS:", "LIBRARY:DOWNLOAD:"};

V Kept(const qf::Ctx& c, int object) {
    if (!Exists(c, object)) bi::instance_create_layer(c, 0, 0, "la_10", object);
    return Of(V(object), gv::id);
}

void Handle(const qf::Ctx& c, const std::string& input) {
    const V viewer = Kept(c, ob_data_viewer);
    Kept(c, ob_course_preview);
    const unsigned pick = static_cast<unsigned char>(input[0]) % 4;
    const std::string rest = input.substr(1);
    qf::Ctx s = c;
    if (pick < 3) {
        Reply_Dispatch(s, kPrefixes[pick] + rest);
        return;
    }
    const V search = Of(viewer, gv::search_id);
    SetOf(search, gv::text_actual, V(rest.c_str()));
    SetOf(search, gv::change, true);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return planner_fuzz::TestOneInput(data, size, [] { planner_fuzz::Start("planner_library", &Handle, true); });
}
