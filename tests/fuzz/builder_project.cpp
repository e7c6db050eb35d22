// Fuzz target of the data-file builder's project reader: any text read as a project whose files
// (texture pages, fonts) resolve against the planner's assets folder; a project that reads is
// built into a data file. A refusal must name the project file. Inputs that name device or
// process files are skipped: a project may name any file, and reading /dev/zero never ends.
#include "builder/Project.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const char* device : {"/dev", "/proc", "/sys", "\\/", "\\u"})
        if (text.find(device) != std::string::npos) return 0;
    qfbuild::Project project;
    std::string error;
    if (!qfbuild::Project_Parse(text, "fuzz.json", QF_BUILDER_ASSETS, project, error)) {
        if (error.rfind("fuzz.json", 0) != 0) {
            std::fprintf(stderr, "a refusal that does not name the project: %s\n", error.c_str());
            std::abort();
        }
        return 0;
    }
    if (qfbuild::Project_Build(project).empty()) {
        std::fprintf(stderr, "a project that read built no data file\n");
        std::abort();
    }
    return 0;
}
