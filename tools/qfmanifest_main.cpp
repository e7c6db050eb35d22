// qfmanifest: writes the code manifest of a program, the names of its compiled function table's
// rows in row order, one per line (row n on line n + 1).
//   qfmanifest <rows.txt>
// It is linked with the same compiled code as the program. That code hands its descriptor to
// Code_SetCompiledCode from a static initialiser, so the table seen here is the one the program
// runs with, and the data file built from this manifest cannot drift from it. Without compiled
// code the manifest is empty.
#include "Files/Script/Script.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qfmanifest <rows.txt>\n");
        return 2;
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (!out) {
        std::fprintf(stderr, "qfmanifest: %s: cannot write the manifest\n", argv[1]);
        return 1;
    }
    const CompiledCodeInfo* info = Code_GetCompiledCode();
    int status = 0;
    if (info && info->functionTable) {
        for (int row = 0; row < info->codeEntryCount; ++row) {
            const char* name = info->functionTable[row].name;
            if (!name || !*name) {
                std::fprintf(stderr, "qfmanifest: row %d of the compiled function table has no name\n", row);
                status = 1;
                break;
            }
            std::fprintf(out, "%s\n", name);
        }
    }
    if (std::fclose(out) != 0) status = 1;
    return status;
}
