// The profiler: a call tree of timed scopes (engine sections, code units, built-ins) kept per
// path, with the time spent opening scopes measured and taken out of every figure. Its figures
// leave as a text report (the -profiledump file) and as a binary block in the debugger's status
// reply, after which the counters start again. Main thread only.
#pragma once

#include "Files/Debug/Debug_Services.h"

#include <cstdint>
#include <string>
#include <vector>

// Kinds of timed scopes.
constexpr int kProfileBuiltin = 0;
constexpr int kProfileCode = 1;
constexpr int kProfileSection = 6;

struct ProfilerNode {
    std::uint32_t packedId = 0; // kind << 28 | id
    std::uint64_t calls = 0;
    std::uint64_t time = 0; // microseconds
    std::int32_t firstChild = -1;
    std::int32_t nextSibling = -1;
};

struct ProfilerMarker {
    std::int32_t kind = 0, id = 0, node = 0;
    std::uint64_t start = 0;
};

struct Profiler {
    std::uint64_t overhead = 0;
    std::vector<ProfilerMarker> markers;
    std::vector<ProfilerNode> nodes;
    bool initialised = false, enabled = false, paused = false, inFrame = false, dumpToFile = false;
    std::string dumpPath;
    std::uint64_t lastDumpTime = 0;
    std::vector<std::string> codeNames;
    bool codeNamesBuilt = false;
    std::int32_t dumpInterval = 0;
    std::int32_t frameCount = 0;
    std::int32_t builtinCount = 0, codeCount = 0;
    std::uint64_t frameStart = 0, totalFrameTime = 0, totalWallTime = 0;
    std::uint64_t stepStart = 0, totalStepTime = 0, lastStepTime = 0;
    std::int32_t currentNode = 0;
};
extern Profiler g_Profiler;

// This frame is being profiled: every caller tests it before opening or closing a scope.
extern bool g_ProfilerFrameActive;
// The profiler's own time in the previous profiled frame (microseconds).
extern std::uint64_t g_ProfilerLastOverhead;

// The clock the profiler reads (microseconds); tests give a fake one, null restores the real one.
void Profiler_SetClock(std::int64_t (*clock)());
// Engine section names by id ("<?>" outside the table).
const char* Profiler_SectionName(int id);
void Profiler_SetEnabled(bool on);
void Profiler_DumpToFile();
// The report text as the dump file receives it.
std::string Profiler_ReportText();
class DbgWriter;
// Appends the status block to a debugger reply and starts the counters again.
void Profiler_WriteToBuffer(DbgWriter& out);

// A timed scope that opens only when the frame is profiled.
struct ProfilerScope {
    bool open;
    ProfilerScope(int kind, int id) : open(g_ProfilerFrameActive) {
        if (open) Profiler_Push(kind, id);
    }
    ~ProfilerScope() {
        if (open) Profiler_Pop();
    }
    ProfilerScope(const ProfilerScope&) = delete;
    ProfilerScope& operator=(const ProfilerScope&) = delete;
};
