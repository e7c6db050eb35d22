// The account list read from the save area inside the running planner (its data file): 200
// account folders, each with its account file as the planner writes it, read by
// `sc_load_accounts_from_file` (the folders searched, each account file opened, its first line
// decoded, the folder it names checked, the six slots unescaped and the password deciphered).
// Beside it, in the same run, a plain C++ loop that lists the same folders, reads each account
// file, decodes it with json-c and keeps the six entries of its "main" when the folder matches,
// asking as the planner does for a "temp" folder, each folder's "noaccess.txt" and, for an entry
// kept, its "profile.img".
#include "FrameFigures.h"
#include "PlannerBench.h"

#include <json-c/json.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {
using qf::V;
namespace fs = std::filesystem;

int Folders() {
    return planner_bench::Smoke() ? 10 : 200;
}

// Each account's file written by the planner's own save, one account in use at a time.
void WriteAccounts() {
    for (int i = 0; i < Folders(); ++i) {
        const std::string email = "user" + std::to_string(i) + "@school.org";
        planner_bench::UseAccount(email.c_str());
        qf::CallScript(planner_bench::C(), &qfl_Script_sc_save_account);
    }
    app::SetG(app::v::accounts, qf::NewArray());
}

void BM_LoadAccounts(benchmark::State& state) {
    for (auto _ : state) qf::CallScript(planner_bench::C(), &qfl_Script_sc_load_accounts_from_file);
    state.counters["accounts"] = double(qf::Length(app::G(app::v::accounts)));
}

// The list as the sign-in room shows it, read again each frame for 1,000 frames.
void BM_LoadAccountsFrames(benchmark::State& state) {
    FrameFigures(state, 1000, [](int) { qf::CallScript(planner_bench::C(), &qfl_Script_sc_load_accounts_from_file); });
    state.counters["accounts"] = double(qf::Length(app::G(app::v::accounts)));
}

struct Entry {
    std::array<std::string, 6> slots;
};
void BM_PlainReadLoop(benchmark::State& state) {
    std::size_t n = 0;
    for (auto _ : state) {
        std::vector<Entry> entries;
        std::error_code ec;
        if (fs::is_directory(planner_bench::SaveFolder() / "temp", ec))
            fs::remove_all(planner_bench::SaveFolder() / "temp", ec);
        for (const fs::directory_entry& folder : fs::directory_iterator(planner_bench::SaveFolder())) {
            if (!folder.is_directory()) continue;
            if (fs::exists(folder.path() / "noaccess.txt", ec)) continue;
            std::ifstream in(folder.path() / "account.info");
            if (!in) continue;
            std::string line;
            std::getline(in, line);
            json_object* root = json_tokener_parse(line.c_str());
            if (!root) continue;
            json_object* main = nullptr;
            if (json_object_object_get_ex(root, "main", &main) && json_object_is_type(main, json_type_array) &&
                json_object_array_length(main) >= 6) {
                Entry e;
                for (std::size_t k = 0; k < 6; ++k) {
                    const char* text = json_object_get_string(json_object_array_get_idx(main, k));
                    e.slots[k] = text ? text : "";
                }
                if (e.slots[3] == folder.path().filename().string()) {
                    entries.push_back(std::move(e));
                    benchmark::DoNotOptimize(fs::exists(folder.path() / "profile.img", ec));
                }
            }
            json_object_put(root);
        }
        n = entries.size();
        benchmark::DoNotOptimize(entries);
    }
    state.counters["accounts"] = double(n);
}

void Body() {
    WriteAccounts();
    benchmark::RegisterBenchmark("load_accounts_200_folders", BM_LoadAccounts)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("plain_cpp_read_200_folders", BM_PlainReadLoop)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("load_accounts_200_folders_1000_frames", BM_LoadAccountsFrames)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    planner_bench::RunRegistered();
}
} // namespace

int main(int argc, char** argv) {
    return planner_bench::Main(argc, argv, &Body);
}
