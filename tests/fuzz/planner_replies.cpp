// Fuzz target of the planner's readers of what its server sends and of the files it keeps: the
// first byte picks a reply prefix, whose reply (the prefix, then the rest of the bytes) goes
// through the reply dispatcher to its handler, or one of the local files (the list of files, an
// account file, read also as the server's copy fetched for its teacher marker, the profile image,
// an entry of the upload queue) that the rest becomes before its reader runs. The events of the
// requests an input starts (which no server answers) come only after the next input when its first
// byte's top bit is set, and on every second input, so that replies meet requests on their way
// without a search for that bit. The planner runs in this process (fuzz/PlannerInProcess.h).
#include "fuzz/PlannerInProcess.h"
#include "app/server/Replies.h"

#include <string>

using namespace app;
using planner_fuzz::WriteSaveFile;

namespace {
const char* const kPrefixes[] = {
    "UPDATE:",   "USER CREATED",    "USER_NEW:",      "LOGIN_GOOGLE:",  "LOGIN",
    "NO LOGIN",  "SYNC:NO ACCOUNT", "SYNC:",          "DOWNLOAD:",      "DOWNLOAD_STUDENT_FILES:",
    "UPLOADED:", "REMOVED:",        "NEWINVITE:",     "ACCEPTTEACHER:", "DECLINETEACHER:",
    "LIBRARY:",  "CALENDARS:",      "CREATE_STUDENT:"};
constexpr unsigned kPrefixCount = sizeof kPrefixes / sizeof kPrefixes[0];
constexpr unsigned kChoices = kPrefixCount + 4;

void Handle(const qf::Ctx& c, const std::string& input) {
    const unsigned char first = static_cast<unsigned char>(input[0]);
    const unsigned pick = (first & 0x7F) % kChoices;
    static unsigned long long count = 0;
    if ((first & 0x80) || (++count & 1) == 0) planner_fuzz::HoldDeliveries();
    const std::string rest = input.substr(1);
    qf::Ctx s = c;
    if (pick < kPrefixCount) {
        Reply_Dispatch(s, kPrefixes[pick] + rest);
    } else if (pick == kPrefixCount) {
        WriteSaveFile("list_of_files.txt", rest);
        qf::CallScript(s, &qfl_Script_sc_get_list_of_files);
    } else if (pick == kPrefixCount + 1) {
        WriteSaveFile("list_of_files.txt", "fuzz@x.org\\account.info\n");
        WriteSaveFile("fuzz@x.org/account.info", rest);
        qf::CallScript(s, &qfl_Script_sc_get_list_of_files);
        qf::CallScript(s, &qfl_Script_sc_load_accounts_from_file);
        // The same bytes as the server's copy of the account file, fetched for its teacher marker.
        WriteSaveFile("downloads/fuzz@x.org/account_marker.info", rest);
        Downloads_TeachersCopy(s, "downloads/fuzz@x.org/account_marker.info", "fuzz@x.org");
    } else if (pick == kPrefixCount + 2) {
        planner_fuzz::UseAccount("fuzz@x.org", false);
        WriteSaveFile("fuzz@x.org/profile.img", rest);
        qf::CallScript(s, &qfl_Script_sc_load_image, 0);
    } else {
        planner_fuzz::UseAccount("fuzz@x.org", false);
        WriteSaveFile("fuzz@x.org/a.course", "{\"sync_time\":[1]}");
        bi::array_push(s, Of(V(ob_persistent), v::upload_array), V(rest.c_str()));
        qf::CallScript(s, &qfl_Script_sc_upload_array);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return planner_fuzz::TestOneInput(data, size, [] { planner_fuzz::Start("planner_replies", &Handle, false); });
}
