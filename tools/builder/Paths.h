// The path (PATH) and timeline (TMLN) chunks.
#pragma once

#include "builder/DataFileWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qfbuild {

struct PathPointDesc {
    float x = 0, y = 0, speed = 100;
};

struct PathDesc {
    bool present = true; // false: an empty slot (offset 0)
    std::string name;
    std::uint32_t kind = 0; // 1 smooth
    bool closed = false;
    std::uint32_t precision = 4;
    std::vector<PathPointDesc> points;
};
void WritePaths(DataFileWriter& writer, const std::vector<PathDesc>& paths);

struct MomentDesc {
    std::int32_t time = 0;
    std::int32_t codeRow = -1; // row of the compiled function table; -1: a moment without code
};

struct TimeLineDesc {
    bool present = true;
    std::string name;
    std::vector<MomentDesc> moments; // ascending time
};
void WriteTimeLines(DataFileWriter& writer, const std::vector<TimeLineDesc>& timelines);

} // namespace qfbuild
