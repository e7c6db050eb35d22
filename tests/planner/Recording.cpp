// The recording receiver: one compiled row appended to the planner's table, and the project text
// edited so that the chosen objects' user events name it.
#include "Recording.h"

#include "Files/Object/Object_Class.h"
#include "Files/Script/Script.h"

#include <fstream>
#include <map>

namespace planner_test {
namespace {
// This one name ties three places together: the table row, the `code` field of the edited events
// and the last line of the manifest.
constexpr const char* kRecorderRow = "qfl_Object_test_recorder_Other_10";
std::vector<CompiledFunctionRow> g_rows;
// Its functionTable points into g_rows, so growing g_rows after the install could leave that
// pointer dangling.
CompiledCodeInfo g_info;

// Event_CurrentSubtype carries the offset of 10, so subtype 12 on instance 100001 is logged as
// "100001:2".
void Record(CInstance* self, CInstance*) {
    std::string& log = Recorded();
    if (!log.empty()) log += ' ';
    log += std::to_string(qf::BuiltinGet(qf::Ctx{self, self}, app::v::id).i32()) + ":" +
           std::to_string(Event_CurrentSubtype - 10);
}

// The end of the bracketed block that opens at `open` ('{' or '['); strings in the project hold
// no brackets where this is used (object entries and their events).
std::size_t Close(const std::string& text, std::size_t open) {
    // Both bracket kinds share one depth count, so nested pairs balance without being matched by
    // kind.
    int depth = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
        if (text[i] == '{' || text[i] == '[') ++depth;
        if ((text[i] == '}' || text[i] == ']') && --depth == 0) return i;
    }
    return std::string::npos;
}

// The object's events list with the other-events 10 + n of `events` handled by the recorder.
bool Instrument(std::string& json, const std::string& object, const std::vector<int>& events) {
    const std::size_t name = json.find("\"name\": \"" + object + "\"");
    if (name == std::string::npos) return false;
    // The nearest '{' before the name is taken as the start of the object's entry, so no nested
    // block may stand between them.
    const std::size_t begin = json.rfind('{', name), end = Close(json, begin);
    std::string block = json.substr(begin, end - begin + 1);
    std::vector<std::string> kept;
    const std::size_t list = block.find("\"events\": [");
    if (list != std::string::npos) {
        const std::size_t open = block.find('[', list), close = Close(block, open);
        for (std::size_t at = block.find('{', open); at != std::string::npos && at < close;
             at = block.find('{', Close(block, at))) {
            const std::string item = block.substr(at, Close(block, at) - at + 1);
            bool replaced = false;
            // An event is dropped only if both its type and subtype match; the comma after the
            // number keeps 11 from matching 110.
            for (int n : events)
                replaced = replaced || (item.find("\"type\": \"other\"") != std::string::npos &&
                                        item.find("\"subtype\": " + std::to_string(10 + n) + ",") != std::string::npos);
            if (!replaced) kept.push_back(item);
        }
        block.erase(list, close - list + 1);
        // The comma before the erased list goes too, so `"a": 1, "events": [...], "b": 2` becomes
        // `"a": 1, "b": 2`.
        const std::size_t comma = block.find_last_not_of(" \n", list - 1);
        if (block[comma] == ',') block.erase(comma, 1);
    }
    for (int n : events)
        kept.push_back("{\"type\": \"other\", \"subtype\": " + std::to_string(10 + n) + ", \"code\": \"" +
                       kRecorderRow + "\"}");
    std::string items;
    for (const std::string& item : kept) items += (items.empty() ? "" : ", ") + item;
    // The new list goes in after the entry's last value, ahead of the closing brace and its
    // whitespace.
    const std::size_t last = block.find_last_not_of(" \n}");
    block.insert(last + 1, ", \"events\": [" + items + "]");
    json.replace(begin, end - begin + 1, block);
    return true;
}
} // namespace

std::string& Recorded() {
    static std::string log;
    return log;
}

void InstallRecorder() {
    const CompiledCodeInfo* info = Code_GetCompiledCode();
    g_rows.assign(info->functionTable, info->functionTable + info->codeEntryCount);
    g_rows.push_back({kRecorderRow, reinterpret_cast<void (*)()>(&Record), nullptr});
    g_info = *info;
    // Taken after the push_back, which may have moved the rows.
    g_info.functionTable = g_rows.data();
    g_info.codeEntryCount = static_cast<std::int32_t>(g_rows.size());
    Code_SetCompiledCode(&g_info);
}

std::string RecordingDataFile(const RecordedEvents& handlers) {
    static std::map<std::string, std::string> built;
    // Handlers {"ob_a", {1, 2}} give the key "ob_a:1,2,", so a repeated request reuses the built
    // file; another order builds anew.
    std::string key;
    for (const auto& [object, events] : handlers) {
        key += object + ":";
        for (int n : events) key += std::to_string(n) + ",";
    }
    auto it = built.find(key);
    if (it != built.end()) return it->second;
    std::string json = TestProject(BoxFonts());
    // An object missing from the project yields an empty path, and nothing is cached.
    for (const auto& [object, events] : handlers)
        if (!Instrument(json, object, events)) return std::string();
    const std::string manifest = TempFolder("manifest") + "/code_manifest.txt";
    // The temporary stream closes at the end of this statement, so the manifest is fully written
    // before BuildDataFile gets its path.
    std::ofstream(manifest) << ReadFile(QF_PLANNER_MANIFEST) << kRecorderRow << "\n";
    return built[key] = BuildDataFile(json, manifest);
}

} // namespace planner_test
