// qfbuild: builds a data file from a project description.
//   qfbuild <description.json> <output.win> [--zddebug] [--manifest <rows.txt>]
// --zddebug also writes the debug-information file beside the output (".zddebug"); --manifest
// names the code manifest (the compiled function table's rows) in place of the description's.
#include "builder/Chunks.h"
#include "builder/Project.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <string>

namespace {
// A failed open leaves the stream in its failed state, so the write does nothing and the result is
// false.
bool QfBuild_Write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}
} // namespace

// Loads the description, builds the data file in memory, then writes it, the audio-group files
// and, on request, the debug file. It returns 2 for bad arguments and 1 when a step fails; files
// written before the failing step stay on disk.
int main(int argc, char** argv) {
    std::string input, output, manifest;
    bool debugFile = false;
    bool bad = false;
    // Options may stand anywhere among the arguments; the first other argument is the input and
    // the second the output. A repeated --manifest replaces the earlier name.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--zddebug") == 0) {
            debugFile = true;
        } else if (std::strcmp(argv[i], "--manifest") == 0) {
            if (i + 1 >= argc)
                bad = true;
            else
                manifest = argv[++i];
        } else if (input.empty()) {
            input = argv[i];
        } else if (output.empty()) {
            output = argv[i];
        } else {
            // A third plain argument clears the input, so that the check below prints the usage.
            input.clear();
            break;
        }
    }
    if (bad || input.empty() || output.empty()) {
        std::fprintf(stderr, "usage: qfbuild <description.json> <output.win> [--zddebug] [--manifest <rows.txt>]\n");
        return 2;
    }
    qfbuild::Project project;
    std::string error;
    // An empty manifest name leaves the choice to the description.
    if (!qfbuild::Project_Load(input, project, error, manifest)) {
        std::fprintf(stderr, "qfbuild: %s\n", error.c_str());
        return 1;
    }
    std::vector<std::uint8_t> bytes;
    // Writers such as WriteTilesets and WriteUILayers report bad input by throwing; the message is
    // shown with the description's name.
    try {
        bytes = qfbuild::Project_Build(project);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qfbuild: %s: %s\n", input.c_str(), e.what());
        return 1;
    }
    // The output is opened only after a successful build, so a description that fails to build
    // leaves an existing data file as it was.
    if (!QfBuild_Write(output, bytes)) {
        std::fprintf(stderr, "qfbuild: %s: cannot write the data file\n", output.c_str());
        return 1;
    }
    // The audio-group files go beside the data file.
    const std::size_t cut = output.rfind('/');
    // The slash is kept: "out/game.win" gives "out/", and a bare "game.win" gives an empty folder,
    // so the names are used as they are.
    const std::string folder = cut == std::string::npos ? std::string() : output.substr(0, cut + 1);
    for (const auto& [name, file] : qfbuild::Project_AudioGroupFiles(project)) {
        if (!QfBuild_Write(folder + name, file)) {
            std::fprintf(stderr, "qfbuild: %s%s: cannot write the audio-group file\n", folder.c_str(), name.c_str());
            return 1;
        }
    }
    if (debugFile) {
        // A dot counts as an extension only after the last slash: "out/game.win" becomes
        // "out/game.zddebug", while "build.d/game" keeps its whole name and becomes
        // "build.d/game.zddebug".
        const std::size_t dot = output.rfind('.');
        const std::size_t slash = output.rfind('/');
        const std::string base =
            dot == std::string::npos || (slash != std::string::npos && dot < slash) ? output : output.substr(0, dot);
        if (!QfBuild_Write(base + ".zddebug", qfbuild::WriteDebugFile(project.codeRows.size()))) {
            std::fprintf(stderr, "qfbuild: %s.zddebug: cannot write the debug-information file\n", base.c_str());
            return 1;
        }
    }
    return 0;
}
