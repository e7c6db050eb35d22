// Fuzz target of the account list's reader: the first byte picks which of two account folders the
// rest becomes the "account.info" of (the other holds a sound file), and whether the folder also
// holds the "noaccess.txt" marker; then the list is read again from the folders. An entry that is
// not six slots, that names a folder other than its own, or that lists a marked folder is a
// finding, as is a runtime error. The planner runs in this process (fuzz/PlannerInProcess.h).
#include "fuzz/PlannerInProcess.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace app;
using planner_fuzz::WriteSaveFile;

namespace {
const char* const kFolders[] = {"one@x.org", "two@x.org"};
// A sound account file of `folder`, as the planner writes it.
std::string Sound(const char* folder) {
    return std::string("{\"sync_time\":[0],\"main\":[\"false\",\"Name\",\"xx\",\"") + folder + "\",\"pw\",\"true\"]}";
}

void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

void Handle(const qf::Ctx& c, const std::string& input) {
    if (input.empty()) return;
    const unsigned pick = static_cast<unsigned char>(input[0]);
    const std::string rest = input.substr(1);
    const int fuzzed = pick & 1, other = 1 - fuzzed;
    const bool marked = (pick & 2) != 0;
    const std::filesystem::path root = planner_fuzz::SaveFolder();
    for (const char* folder : kFolders) {
        std::error_code ec;
        std::filesystem::remove_all(root / folder, ec);
    }
    WriteSaveFile(std::string(kFolders[fuzzed]) + "/account.info", rest);
    if (marked) WriteSaveFile(std::string(kFolders[fuzzed]) + "/noaccess.txt", "");
    WriteSaveFile(std::string(kFolders[other]) + "/account.info", Sound(kFolders[other]));
    SetG(v::accounts, qf::NewArray());
    qf::CallScript(c, &qfl_Script_sc_load_accounts_from_file);
    const V accounts = G(v::accounts);
    for (int i = 0; i < qf::Length(accounts); ++i) {
        const V entry = At(accounts, i);
        if (entry.kind() != VALUE_ARRAY || qf::Length(entry) != 6) Fail("an entry that is not six slots");
        const std::string folder = Text(At(entry, 3));
        if (folder != kFolders[0] && folder != kFolders[1]) Fail("an entry naming a folder of no account");
        if (marked && folder == kFolders[fuzzed]) Fail("a marked folder listed as an account");
    }
}

void Start() {
    planner_fuzz::Start("planner_account_file", &Handle, true);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return planner_fuzz::TestOneInput(data, size, &Start);
}
