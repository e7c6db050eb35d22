// The profiler's call tree, its frame hooks, the text report and the debugger's status block.
#include "Files/Debug/Profiler.h"

#include "Files/Code/Console.h"
#include "Files/Code/Function.h"
#include "Files/Code/Interpreter.h"
#include "Files/Debug/Debug_Symbols.h"
#include "Files/Debug/Debug_Wire.h"
#include "Files/IO/LoadSave.h"
#include "Files/Script/Script.h"
#include "Platform/Clock.h"
#include "Win32/QuillfenM.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

Profiler g_Profiler;
bool g_ProfilerFrameActive = false;
std::uint64_t g_ProfilerLastOverhead = 0;

namespace {

std::int64_t (*s_clock)() = Platform_TimeMicros;

std::uint64_t Now() {
    return std::uint64_t(s_clock());
}

const char* const kSectionNames[] = {
    "HandleCollision",
    "Collision_Instance",
    "Compute_BoundingBox",
    "PreciseCollision",
    "HandleStep",
    "HandleInstanceMovement",
    "PhysicsWorldUpdate",
    "UpdateActiveLists",
    "HandleAlarm",
    "HandleMouse",
    "HandleOther",
    "ParticleSystem_UpdateAll",
    "DrawRoom",
    "DrawTheRoom",
    "GraphicsFlush",
    "SpriteDraw",
    "SpriteDrawSimple",
    "SoundTick",
    "ProcessMessages",
    "Mainloop_Process",
    "RoomSpeedSync",
    "DoAStep",
    "RoundTrip",
    "ProfileCode",
    "TickDebugger",
    "Start_Frame",
    "End_Frame",
};
constexpr int kSectionCount = int(sizeof kSectionNames / sizeof kSectionNames[0]);

std::uint32_t Pack(int kind, int id) {
    return std::uint32_t(kind) << 28 | (std::uint32_t(id) & 0x0FFFFFFFu);
}

void ResetTree(Profiler& p) {
    p.markers.clear();
    p.nodes.clear();
    p.nodes.reserve(128);
    p.nodes.push_back(ProfilerNode{});
    p.currentNode = 0;
}

int FindOrAddNode(Profiler& p, int kind, int id) {
    const std::uint32_t packed = Pack(kind, id);
    int last = -1;
    for (int n = p.nodes[std::size_t(p.currentNode)].firstChild; n >= 0; n = p.nodes[std::size_t(n)].nextSibling) {
        if (p.nodes[std::size_t(n)].packedId == packed) return n;
        last = n;
    }
    ProfilerNode node;
    node.packedId = packed;
    p.nodes.push_back(node);
    const int index = int(p.nodes.size()) - 1;
    if (last < 0)
        p.nodes[std::size_t(p.currentNode)].firstChild = index;
    else
        p.nodes[std::size_t(last)].nextSibling = index;
    return index;
}

void PrintLine(std::FILE* f, const char* format, ...) __attribute__((format(printf, 2, 3)));
void PrintLine(std::FILE* f, const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, 1022, format, args);
    va_end(args);
    std::fputs(line, f);
    std::fputc('\n', f);
}

void BuildCodeNames(Profiler& p) {
    if (p.codeNamesBuilt) return;
    p.codeNamesBuilt = true;
    p.codeNames.assign(std::size_t(std::max(p.codeCount, 0)), std::string());
    for (const CCode* c = g_CodeList; c; c = c->next)
        if (c->index >= 0 && c->index < p.codeCount && c->name) p.codeNames[std::size_t(c->index)] = c->name;
}

std::string EntryName(const Profiler& p, std::uint32_t packed) {
    const int kind = int(packed >> 28), id = int(packed & 0x0FFFFFFFu);
    if (kind == kProfileSection) return std::string("[") + Profiler_SectionName(id) + "]";
    if (kind == kProfileCode) {
        if (id < int(p.codeNames.size()) && !p.codeNames[std::size_t(id)].empty()) return p.codeNames[std::size_t(id)];
        return "<?>";
    }
    if (kind == kProfileBuiltin)
        if (const char* name = Debug_BuiltinName(id)) return name;
    return "<?>";
}

// The report, written through PrintLine into f.
void WriteReport(Profiler& p, std::FILE* f) {
    BuildCodeNames(p);
    struct Entry {
        std::uint32_t packed;
        std::uint64_t calls, time;
    };
    std::vector<Entry> entries;
    for (std::size_t i = 1; i < p.nodes.size(); ++i) {
        const ProfilerNode& n = p.nodes[i];
        auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.packed == n.packedId; });
        if (it == entries.end())
            entries.push_back({n.packedId, n.calls, n.time});
        else
            it->calls += n.calls, it->time += n.time;
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.time > b.time; });
    const int frames = p.frameCount;
    const float totalMs = float(p.totalFrameTime) / 1000.0f, stepMs = float(p.totalStepTime) / 1000.0f;
    // No frame yet: the averages are 0 rather than a division by zero.
    const double perFrame = frames > 0 ? 1.0 / frames : 0.0;
    PrintLine(f, "%s (%s)\n", g_GameFileName.c_str(), "Win32");
    PrintLine(f, "%-30s %d", "Frame Count:", frames);
    PrintLine(f, "%-30s %d", "Frame total ms:", int(totalMs));
    PrintLine(f, "%-30s %.2f", "Average frame time(ms):", double(frames > 0 ? totalMs / float(frames) : 0.0f));
    PrintLine(f, "%-30s %.2f", "Average step time(ms):", double(frames > 0 ? stepMs / float(frames) : 0.0f));
    PrintLine(f, "%s", "");
    PrintLine(f, "%-50s %-12s %-12s %s", "CALL", "MS/FRAME", "MS/CALL", "CALLS/FRAME");
    for (const Entry& e : entries) {
        const float msFrame = float(double(e.time) * perFrame * 0.001);
        const float msCall = e.calls ? float(double(e.time) / double(e.calls) * 0.001) : 0.0f;
        const float callsFrame = float(double(e.calls) * perFrame);
        PrintLine(f, "%-50s %-12.3f %-12.3f %.3f", EntryName(p, e.packed).c_str(), double(msFrame), double(msCall),
                  double(callsFrame));
    }
}

} // namespace

void Profiler_SetClock(std::int64_t (*clock)()) {
    s_clock = clock ? clock : Platform_TimeMicros;
}

const char* Profiler_SectionName(int id) {
    return id >= 0 && id < kSectionCount ? kSectionNames[id] : "<?>";
}

namespace {
// Byte code's runs, script calls and built-in calls open their markers through these.
const VMProfileHooks kInterpreterMarkers = {&g_ProfilerFrameActive, Profiler_Push, Profiler_Pop};
} // namespace

void Profiler_Init(const char* dumpFile, int interval) {
    Profiler& p = g_Profiler;
    VM_SetProfileHooks(&kInterpreterMarkers);
    p = Profiler{};
    p.initialised = true;
    p.dumpToFile = dumpFile != nullptr;
    p.dumpInterval = interval;
    p.markers.reserve(10);
    ResetTree(p);
    g_ProfilerFrameActive = false;
    p.builtinCount = Function_Count();
    p.codeCount = g_CodeListCount;
    for (const CCode* c = g_CodeList; c; c = c->next) p.codeCount = std::max(p.codeCount, c->index + 1);
    if (dumpFile) {
        p.enabled = true;
        const std::string name = dumpFile;
        if (name.find_first_of("/\\") != std::string::npos) {
            p.dumpPath = name;
        } else {
            char path[1024];
            p.dumpPath = LoadSave_SavePath(path, sizeof path, dumpFile) == 0 ? std::string(path) : name;
        }
    }
}

void Profiler_Shutdown() {
    Profiler& p = g_Profiler;
    if (!p.initialised) return;
    VM_SetProfileHooks(nullptr);
    p = Profiler{};
    g_ProfilerFrameActive = false;
}

void Profiler_SetEnabled(bool on) {
    g_Profiler.enabled = on;
    if (!on) g_ProfilerFrameActive = false;
}

void Profiler_SetPaused(bool on) {
    g_Profiler.paused = on;
    if (on) g_ProfilerFrameActive = false;
}

bool Profiler_IsProfiling() {
    return g_ProfilerFrameActive;
}

std::int64_t Profiler_FrameOwnTime() {
    return std::int64_t(g_ProfilerLastOverhead);
}

std::int64_t Profiler_Push(int kind, int id) {
    Profiler& p = g_Profiler;
    if (!p.initialised) return 0;
    const std::uint64_t t0 = Now();
    const int node = FindOrAddNode(p, kind, id);
    p.currentNode = node;
    p.markers.push_back(ProfilerMarker{kind, id, node, 0});
    const std::uint64_t t1 = Now();
    p.overhead += t1 - t0;
    p.markers.back().start = t1 - p.overhead;
    return std::int64_t(p.markers.back().start);
}

void Profiler_Pop() {
    Profiler& p = g_Profiler;
    // A close without an open scope (an unbalanced caller) is ignored.
    if (p.markers.empty()) return;
    const std::uint64_t now = Now() - p.overhead;
    const ProfilerMarker m = p.markers.back();
    p.markers.pop_back();
    const std::uint32_t elapsed = std::uint32_t(now - m.start);
    ProfilerNode& node = p.nodes[std::size_t(m.node)];
    node.calls += 1;
    node.time += elapsed;
    p.currentNode = p.markers.empty() ? 0 : p.markers.back().node;
}

void Profiler_BeginFrame() {
    Profiler& p = g_Profiler;
    if (!p.initialised || !p.enabled || p.paused) {
        g_ProfilerFrameActive = false;
        p.frameStart = 0;
        return;
    }
    g_ProfilerFrameActive = true;
    g_ProfilerLastOverhead = p.overhead;
    p.inFrame = true;
    p.overhead = 0;
    p.markers.clear();
    p.currentNode = 0;
    const std::uint64_t now = Now();
    if (p.frameStart != 0) p.totalWallTime += now - p.frameStart;
    p.frameStart = now;
}

void Profiler_BeginStep() {
    if (!g_ProfilerFrameActive) return;
    Profiler& p = g_Profiler;
    p.stepStart = Now() - p.overhead;
    p.lastStepTime = 0;
    Profiler_Push(kProfileSection, 21);
}

void Profiler_EndStep() {
    if (!g_ProfilerFrameActive) return;
    Profiler& p = g_Profiler;
    Profiler_Pop();
    const std::uint64_t s = Now() - p.overhead - p.stepStart;
    p.totalStepTime += s;
    p.lastStepTime = s;
}

void Profiler_EndFrame() {
    Profiler& p = g_Profiler;
    p.inFrame = false;
    if (!g_ProfilerFrameActive) return;
    p.frameCount += 1;
    const std::uint64_t now = Now();
    p.totalFrameTime += now - p.overhead - p.frameStart;
    if (p.dumpToFile && p.dumpInterval > 0) {
        if (p.lastDumpTime == 0) p.lastDumpTime = now;
        if (now - p.lastDumpTime > std::uint64_t(p.dumpInterval) * 1000000u) {
            Profiler_DumpToFile();
            p.lastDumpTime = now;
        }
    }
}

std::string Profiler_ReportText() {
    std::FILE* f = std::tmpfile();
    if (!f) return std::string();
    WriteReport(g_Profiler, f);
    std::string text(std::size_t(std::ftell(f)), '\0');
    std::rewind(f);
    const std::size_t got = std::fread(text.data(), 1, text.size(), f);
    text.resize(got);
    std::fclose(f);
    return text;
}

void Profiler_DumpToFile() {
    Profiler& p = g_Profiler;
    std::FILE* f = std::fopen(p.dumpPath.c_str(), "w");
    if (g_DebugConsole) g_DebugConsole->Output("Dumping profile data to %s\n", p.dumpPath.c_str());
    if (!f) {
        if (g_DebugConsole) g_DebugConsole->Output("...FAILED to open file\n");
        return;
    }
    WriteReport(p, f);
    std::fclose(f);
}

void Profiler_DumpAtExit() {
    const Profiler& p = g_Profiler;
    if (p.initialised && p.dumpToFile && !p.dumpPath.empty()) Profiler_DumpToFile();
}

void Profiler_WriteToBuffer(DbgWriter& out) {
    Profiler& p = g_Profiler;
    if (p.inFrame || p.frameCount == 0) {
        out.S32(0);
        return;
    }
    out.S32(p.frameCount);
    out.F32(float(double(p.totalFrameTime) / 1000.0));
    out.F32(float(double(p.totalStepTime) / 1000.0));
    out.F32(float(double(p.totalWallTime) / 1000.0));
    out.S32(std::int32_t(p.nodes.size()));
    if (p.nodes.size() >= 2)
        for (const ProfilerNode& n : p.nodes) {
            out.U32((n.packedId >> 28) * 100000u + (n.packedId & 0x0FFFFFFFu));
            out.U32(std::uint32_t(n.calls));
            out.U32(std::uint32_t(n.time));
            out.S32(n.firstChild);
            out.S32(n.nextSibling);
        }
    out.U32(0);
    p.frameCount = 0;
    p.totalFrameTime = p.totalStepTime = p.totalWallTime = 0;
    ResetTree(p);
}
