// A long session of use and what the planner holds after it, room by room. The planner runs as
// its tests run it (a forked child with the planner's code and data file) in a window on the X
// server named by DISPLAY (without one, the program runs itself under `xvfb-run`: Mesa's
// llvmpipe), against a test server of the benchmark's own. The child measures itself:
//  - at the first sign-in screen, 3 s after it shows, before any account is used;
//  - then signs in as a student with two courses (the dashboard as a teacher's, as the idle
//    rooms' benchmark does) and for QF_SESSION_SECONDS (default 1800; QF_BENCH_SMOKE: 20) goes
//    round the rooms, in each QF_SESSION_DWELL seconds (default 20) of the soak's random user
//    (clicks, drags, wheel, keys, text, resizes) and its figures at the end of each visit;
//  - at the end, with the window at its first size, enters each room, leaves it 5 s and takes
//    its figures.
// Figures: the resident set (VmRSS) and its peak (VmHWM), what of it is anonymous memory and
// file pages, the resident pages of the C heap, of the GL driver's libraries (Mesa and LLVM) and
// of the program itself; the memory manager's bytes in use, its peak and its pool chunks; the C
// heap's bytes in use, free and on its top (mallinfo2). Printed a line per measurement.
#include "planner/IdleRooms.h"
#include "planner/PlannerRun.h"
#include "planner/RandomUser.h"
#include "ServedRun.h"

#include "Files/Code/GarbageCollector.h"
#include "Files/Graphics/NativeTexture.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Files/Support/DS_Tables.h"
#include "Platform/MemoryManager.h"
#include "app/scheduler/Scheduler.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <cstring>
#include <vector>

#include <dlfcn.h>
#include <malloc.h>
#include <unistd.h>

using namespace planner_test;

namespace {

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
double EnvSeconds(const char* name, double fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::atof(text) : fallback;
}

// Kilobytes of a "Name:   123 kB" line of a /proc file, read line by line (the file's size is 0).
long StatusKilobytes(const char* path, const char* key) {
    std::ifstream lines(path);
    const std::size_t n = std::strlen(key);
    for (std::string line; std::getline(lines, line);)
        if (line.compare(0, n, key) == 0 && line.size() > n && line[n] == ':') return std::atol(line.c_str() + n + 1);
    return -1;
}

// Resident kilobytes of the process's mappings by owner: the C heap ([heap]), anonymous mappings
// of no name (the driver's and the C library's large blocks, thread stacks), Mesa's and LLVM's
// libraries, the program, and all other files.
struct Mapped {
    long heap = 0, anon = 0, mesa = 0, llvm = 0, program = 0, files = 0;
};
Mapped MappedKilobytes() {
    Mapped m;
    std::ifstream lines("/proc/self/smaps");
    std::string program;
    {
        std::error_code error;
        program = std::filesystem::read_symlink("/proc/self/exe", error).string();
    }
    long* into = nullptr;
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) continue;
        // A mapping's first line starts with its address range in hexadecimal.
        const bool header = std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < 17 &&
                            line.compare(0, 4, "Rss:") != 0;
        if (header && line.find(':') > line.find(' ')) {
            std::istringstream fields(line);
            std::string range, perms, offset, device, inode, name;
            fields >> range >> perms >> offset >> device >> inode;
            std::getline(fields, name);
            name.erase(0, name.find_first_not_of(' '));
            if (name == "[heap]")
                into = &m.heap;
            else if (name.empty() || name[0] == '[')
                into = &m.anon;
            else if (name.find("LLVM") != std::string::npos)
                into = &m.llvm;
            else if (name.find("dri") != std::string::npos || name.find("gallium") != std::string::npos ||
                     name.find("mesa") != std::string::npos || name.find("libGL") != std::string::npos)
                into = &m.mesa;
            else if (name == program)
                into = &m.program;
            else
                into = &m.files;
            continue;
        }
        if (into && line.compare(0, 4, "Rss:") == 0) *into += std::atol(line.c_str() + 4);
    }
    return m;
}

// The textures the runner holds on the device (the driver keeps their texels in its heap: a
// window-sized target is 3.5 MB at 1280 x 720) and the pixel copies it keeps itself.
struct Textures {
    int count = 0;
    double device = 0, copies = 0;
};
Textures TextureBytes() {
    Textures t;
    for (NativeTexture* n = GR_D3D_TextureList(); n; n = n->next) {
        if (n->device && n->device->texture) {
            const double level = double(n->device->width) * n->device->height *
                                 Surface_BytesPerPixel(n->flags & kNtDepth ? kSurfaceDepth : n->format);
            t.device += (n->device->levels > 1 ? level * 4 / 3 : level) * std::max(1, n->device->samples);
            ++t.count;
        }
        if (n->cpuAlloc) t.copies += double(n->width) * n->height * Surface_BytesPerPixel(n->format);
        if (n->decoded) t.copies += double(n->decodedWidth) * n->decodedHeight * 4;
    }
    return t;
}

// What the planner's own data holds, counted: collected objects, data structures, sprites.
std::string Counts() {
    std::int64_t generations[GC_GENERATION_COUNT] = {};
    GC_CountLiveByGeneration(generations);
    std::int64_t objects = 0;
    for (std::int64_t n : generations) objects += n;
    int highest = 0, slots = 0;
    const int lists = DsList_CountLive(&highest, &slots), maps = DsMap_CountLive(&highest, &slots),
              grids = DsGrid_CountLive(&highest, &slots);
    // Of the lists, those the free time's holders name: the event store, the courses, the controller.
    int held = 0;
    {
        qf::Ctx c = C();
        auto count = [&](const V& holder) {
            const V lists = app::Of(holder, app::v::time_free_array);
            for (int i = 0; i < qf::Length(lists); ++i) held += app::sched::LiveList(c, app::At(lists, i)) ? 1 : 0;
        };
        if (app::Exists(c, app::ob_persistent_events)) count(V(app::ob_persistent_events));
        if (app::Exists(c, app::ob_persistent)) count(V(app::ob_persistent));
        for (qf::With w(c, V(app::ob_course)); w.next();) count(qf::BuiltinGet(c, app::v::id));
    }
    char text[192];
    std::snprintf(text, sizeof text, " | objects %lld, lists %d (free time's %d), maps %d, grids %d, sprites %d",
                  static_cast<long long>(objects), lists, held, maps, grids, Sprite_CountLive());
    return text;
}

// The newest live lists with their sizes and first entries: where a growing count comes from.
std::string NewestLists() {
    int highest = 0, slots = 0;
    DsList_CountLive(&highest, &slots);
    std::string out;
    int shown = 0;
    for (int id = highest; id >= 0 && shown < 6; --id) {
        if (!g_DsLists.Get(id)) continue;
        ++shown;
        const int n = app::bi::ds_list_size(C(), id).i32();
        out += " [" + std::to_string(id) + ": " + std::to_string(n);
        for (int i = 0; i < n && i < 3; ++i)
            out += " " + app::Text(app::bi::string(C(), app::bi::ds_list_find_value(C(), id, i))).substr(0, 40);
        out += "]";
    }
    return out;
}

// The memory manager's size classes: elements handed out and free, in thousands.
std::string Pools() {
    std::string out = " | pools (k used/free):";
    for (std::uint64_t size : {8, 16, 32, 64, 128, 256, 512, 16384}) {
        CBucketBase* pool = MemoryManager_PoolForSize(size);
        if (!pool) continue;
        int used = 0, free = 0;
        {
            std::lock_guard<std::mutex> guard(pool->Lock());
            used = pool->UsedCount(), free = pool->FreeCount();
        }
        char text[48];
        std::snprintf(text, sizeof text, " %llu:%.1f/%.1f", static_cast<unsigned long long>(size), used / 1000.0,
                      free / 1000.0);
        out += text;
    }
    return out;
}

// Where the program is loaded: a frame whose file starts there is the program's own, however the
// program was named when it was started (dladdr gives that name, which may be relative).
const void* ProgramBase() {
    Dl_info info{};
    return dladdr(reinterpret_cast<const void*>(&ProgramBase), &info) ? info.dli_fbase : nullptr;
}

// With QF_SESSION_SITES the manager counts its heap blocks by site from the start of the session:
// the sites holding the most, each as its first frames outside the manager (function and source
// line, from addr2line on the program), in MB and blocks.
std::string Sites() {
    // Every site is split by owner; the first (the most bytes) are named.
    // The C heap is read first, and the copy of the sites taken from it directly, not from the
    // manager, so that neither counts itself.
    constexpr std::size_t kNamed = 400;
    const struct mallinfo2 heap = mallinfo2();
    constexpr int kMostSites = 1 << 16;
    const std::unique_ptr<MemoryManagerSite, void (*)(void*)> copy(
        static_cast<MemoryManagerSite*>(std::calloc(kMostSites, sizeof(MemoryManagerSite))), std::free);
    if (!copy) return "no memory for the sites";
    const int count = MemoryManager_SitesInUse(copy.get(), kMostSites);
    const std::vector<MemoryManagerSite> sites(copy.get(), copy.get() + std::min(count, kMostSites));
    // One addr2line over every frame of the program's own: "function\nfile:line" pairs.
    std::ostringstream addresses;
    std::vector<std::pair<std::size_t, int>> asked;
    std::vector<std::vector<std::string>> named(sites.size(), std::vector<std::string>(kMemoryManagerSiteFrames));
    // Each frame's file: the program's frames have an empty one.
    std::vector<std::vector<std::string>> modules(sites.size(), std::vector<std::string>(kMemoryManagerSiteFrames));
    for (std::size_t k = 0; k < sites.size(); ++k)
        for (int f = 0; f < kMemoryManagerSiteFrames && sites[k].frames[f]; ++f) {
            Dl_info info{};
            if (!dladdr(sites[k].frames[f], &info) || !info.dli_fbase) continue;
            const auto offset = reinterpret_cast<std::uintptr_t>(sites[k].frames[f]) -
                                reinterpret_cast<std::uintptr_t>(info.dli_fbase) - 1;
            const std::string module = info.dli_fname ? info.dli_fname : "";
            if (info.dli_fbase != ProgramBase()) {
                // A library's frame: its file's name.
                modules[k][static_cast<std::size_t>(f)] = module.substr(module.rfind('/') + 1);
                named[k][static_cast<std::size_t>(f)] = "(" + modules[k][static_cast<std::size_t>(f)] + ")";
                continue;
            }
            if (k >= kNamed) continue;
            addresses << " 0x" << std::hex << offset;
            asked.push_back({k, f});
        }
    if (!asked.empty()) {
        std::string command = "addr2line -f -C -e /proc/" + std::to_string(getpid()) + "/exe" + addresses.str();
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char function[4096], line[4096];
            for (const auto& [k, f] : asked) {
                if (!std::fgets(function, sizeof function, pipe) || !std::fgets(line, sizeof line, pipe)) break;
                std::string name = function, place = line;
                name.erase(name.find_last_not_of('\n') + 1);
                place.erase(place.find_last_not_of('\n') + 1);
                if (const auto slash = place.find("/work/"); slash != std::string::npos)
                    place = place.substr(place.find('/', slash + 6) + 1);
                if (const auto paren = name.find('('); paren != std::string::npos && paren > 0) name.resize(paren);
                named[k][static_cast<std::size_t>(f)] = name + " " + place;
            }
            pclose(pipe);
        }
    }
    // Sites that read the same (their shown frames, or their owner) are added up.
    struct Held {
        std::string where;
        std::int64_t bytes = 0;
        int blocks = 0;
    };
    auto add = [](std::vector<Held>& into, const std::string& where, const MemoryManagerSite& site) {
        auto it = std::find_if(into.begin(), into.end(), [&](const Held& h) { return h.where == where; });
        if (it == into.end()) it = into.insert(into.end(), Held{where});
        it->bytes += site.bytes, it->blocks += site.blocks;
    };
    // The most bytes first.
    auto most = [](std::vector<Held>& list) {
        std::sort(list.begin(), list.end(), [](const Held& a, const Held& b) { return a.bytes > b.bytes; });
    };
    std::vector<Held> held;
    std::int64_t traced = 0;
    for (const MemoryManagerSite& site : sites) traced += site.bytes;
    for (std::size_t k = 0; k < sites.size() && k < kNamed; ++k) {
        // The manager's own frames (and operator new's) are left out; four frames after them.
        // A pool's chunk is named as one: the request that made it is only the first of its elements.
        std::string where;
        int shown = 0;
        for (int f = 0; f < kMemoryManagerSiteFrames && sites[k].frames[f] && shown < 4; ++f) {
            const std::string& name = named[k][static_cast<std::size_t>(f)];
            if (name.rfind("CBucketBase::AddChunkLocked", 0) == 0) {
                where = " a size class's pool chunk (2 MB chunks with a 2 MB pad never touched), first asked by";
                continue;
            }
            if (name.empty() || name.find("Platform/MemoryManager") != std::string::npos) continue;
            where += (shown++ ? " <- " : " ") + name;
        }
        add(held, where, sites[k]);
    }
    most(held);
    // Whose the blocks are: past the program's leading frames (the manager's, and operator new's,
    // which serves the libraries' C++ code too) and the C and C++ libraries' frames, the first
    // frame's file is the asker; none, or the program again, is the program's own. A pool chunk
    // holds elements of many askers and is counted apart.
    std::vector<Held> owners;
    for (std::size_t k = 0; k < sites.size(); ++k) {
        const auto& frames = sites[k].frames;
        std::string owner;
        int f = 0;
        for (; f < kMemoryManagerSiteFrames && frames[f] && modules[k][static_cast<std::size_t>(f)].empty(); ++f)
            if (named[k][static_cast<std::size_t>(f)].rfind("CBucketBase::AddChunkLocked", 0) == 0)
                owner = "pool chunks";
        auto runtime = [](const std::string& m) {
            return m.rfind("libstdc++", 0) == 0 || m.rfind("libc.so", 0) == 0 || m.rfind("libgcc", 0) == 0;
        };
        while (f < kMemoryManagerSiteFrames && frames[f] && runtime(modules[k][static_cast<std::size_t>(f)])) ++f;
        if (owner.empty()) {
            const std::string m =
                f < kMemoryManagerSiteFrames && frames[f] ? modules[k][static_cast<std::size_t>(f)] : std::string();
            owner = m.empty()                             ? "the program"
                    : m.find("LLVM") != std::string::npos ? "LLVM (the driver's)"
                    : m.find("gallium") != std::string::npos || m.find("dri") != std::string::npos ||
                            m.find("mesa") != std::string::npos || m.find("libGL") != std::string::npos
                        ? "Mesa (the driver's)"
                        : m;
        }
        add(owners, owner, sites[k]);
    }
    most(owners);
    std::string byOwner = "by owner:";
    for (const Held& h : owners) {
        char figures[160];
        std::snprintf(figures, sizeof figures, " %s %.1f MB (%d blocks);", h.where.c_str(), double(h.bytes) / 1048576.0,
                      h.blocks);
        byOwner += figures;
    }
    char rest[160];
    std::snprintf(rest, sizeof rest, " the C heap outside the manager's blocks %.1f MB\n",
                  (double(heap.uordblks) + double(heap.hblkhd) - double(traced)) / 1048576.0);
    byOwner += rest;
    char head[160];
    std::snprintf(head, sizeof head, "%d sites hold blocks, %.1f MB; the first %zu:", count, double(traced) / 1048576.0,
                  std::min(sites.size(), kNamed));
    std::string out = byOwner + head;
    for (std::size_t k = 0; k < held.size() && k < 30; ++k) {
        char figures[64];
        std::snprintf(figures, sizeof figures, "\n  %.2f MB %d:", double(held[k].bytes) / 1048576.0, held[k].blocks);
        out += figures + held[k].where;
    }
    return out;
}

// One line of figures, in MB.
std::string Figures() {
    auto mb = [](double kb) { return kb / 1024.0; };
    const Mapped m = MappedKilobytes();
    const MemoryManagerCounters c = MemoryManager_GetCounters();
    const struct mallinfo2 heap = mallinfo2();
    const Textures textures = TextureBytes();
    char text[768];
    std::snprintf(
        text, sizeof text,
        "rss %.1f hwm %.1f | anon %.1f file %.1f shmem %.1f | resident: heap %.1f anon-maps %.1f mesa %.1f llvm "
        "%.1f program %.1f other-files %.1f | manager: in use %.1f peak %.1f pool chunks %d free in pools %.1f | "
        "C heap: arena %.1f in use %.1f free %.1f top %.1f mmapped %.1f | textures: %d on the device %.1f, pixel "
        "copies %.1f",
        mb(double(StatusKilobytes("/proc/self/status", "VmRSS"))),
        mb(double(StatusKilobytes("/proc/self/status", "VmHWM"))),
        mb(double(StatusKilobytes("/proc/self/status", "RssAnon"))),
        mb(double(StatusKilobytes("/proc/self/status", "RssFile"))),
        mb(double(StatusKilobytes("/proc/self/status", "RssShmem"))), mb(double(m.heap)), mb(double(m.anon)),
        mb(double(m.mesa)), mb(double(m.llvm)), mb(double(m.program)), mb(double(m.files)),
        double(c.bytesInUse) / 1048576.0, double(c.peakBytes) / 1048576.0, c.poolChunks,
        double(MemoryManager_PoolUsage()) / 1048576.0, double(heap.arena) / 1048576.0,
        double(heap.uordblks) / 1048576.0, double(heap.fordblks) / 1048576.0, double(heap.keepcost) / 1048576.0,
        double(heap.hblkhd) / 1048576.0, textures.count, textures.device / 1048576.0, textures.copies / 1048576.0);
    return text + Counts() + Pools();
}

constexpr const char* kEmail = "mona@example.org";
constexpr const char* kPassword = "Secret9";

// The child's session as a state machine played one step a frame.
struct Session {
    enum Phase { kFirstScreen, kSignIn, kEnter, kUse, kFinishActs, kFinalEnter, kFinalSettle };
    Phase phase = kFirstScreen;
    double since = 0, end = 0, dwell = 20;
    std::size_t room = 1; // IdleRooms() index; 0 is the sign-in room
    int waited = 0, step = 0, visits = 0, settleTries = 0;
    int width = 0, height = 0;
    std::unique_ptr<RandomUser> user;

    bool Step(Probe& p) {
        const std::vector<IdleRoom>& rooms = IdleRooms();
        ++step;
        switch (phase) {
            case kFirstScreen:
                if (!InSignInRoom()) return false;
                if (since == 0) since = Now();
                if (Now() - since < 3) return false;
                p.Put("first sign-in screen", Figures());
                if (SDL_Window* w = SDL_GL_GetCurrentWindow()) SDL_GetWindowSize(w, &width, &height);
                TypeAndSignIn(kEmail, kPassword);
                phase = kSignIn, waited = 0;
                return false;
            case kSignIn:
                if (!(EventStoreOpen() && !InSignInRoom())) {
                    if (++waited < kCeilingSteps) return false;
                    p.Put("gave up", std::string("the sign-in"));
                    return true;
                }
                MakeIdleCourses();
                end = Now() + EnvSeconds("QF_SESSION_SECONDS", std::getenv("QF_BENCH_SMOKE") ? 20 : 1800);
                dwell = EnvSeconds("QF_SESSION_DWELL", std::getenv("QF_BENCH_SMOKE") ? 2 : 20);
                phase = kEnter;
                return false;
            case kEnter:
            case kFinalEnter: {
                const IdleRoom& r = rooms[room];
                if (waited == 0) {
                    // A random act may have signed the user out: sign in again first.
                    if (InSignInRoom()) {
                        TypeAndSignIn(kEmail, kPassword);
                        ++waited;
                        return false;
                    }
                    if (phase == kFinalEnter)
                        if (SDL_Window* w = SDL_GL_GetCurrentWindow())
                            if (width > 0) SDL_SetWindowSize(w, width, height);
                    r.enter();
                }
                if (!r.entered() && ++waited < kCeilingSteps) {
                    if (InSignInRoom() && EventStoreOpen()) waited = 0; // signed in again: enter
                    // A room change that a pop-up or a pending switch left unmade is asked again.
                    if (waited % 600 == 0 && !InSignInRoom()) r.enter();
                    return false;
                }
                if (!r.entered())
                    p.Put("not entered", std::string(r.name) + " (the room is " +
                                             app::Text(app::bi::room_get_name(C(), app::CurrentRoom(C()))) + ")");
                waited = 0, since = Now();
                phase = phase == kEnter ? kUse : kFinalSettle;
                return false;
            }
            case kUse:
                // A random act every third frame: a busy user, not a soak's storm.
                if (step % 3 == 0) user->Act();
                if (Now() - since < dwell) return false;
                p.Put("visit", std::to_string(++visits) + " " + rooms[room].name + ": " + Figures());
                room = room + 1 < rooms.size() ? room + 1 : 1;
                phase = Now() < end ? kEnter : kFinalEnter;
                if (phase == kFinalEnter) {
                    // The user's last act is finished (a button or key released) and played out in
                    // the room it was made in: a release still queued when the next room is asked
                    // for is handled after that request in the same frame, and a click on a day of
                    // the year view, say, opens the month view in place of the room asked for.
                    room = 1, user->Finish();
                    phase = kFinishActs, waited = 0;
                }
                return false;
            case kFinishActs:
                if (++waited < 10) return false;
                phase = kFinalEnter, waited = 0;
                return false;
            case kFinalSettle:
                // Figures only of the room named: one left meanwhile (a pop-up's pending switch) is
                // entered again.
                if (!rooms[room].entered() && ++settleTries < 5) {
                    phase = kFinalEnter, waited = 0;
                    return false;
                }
                if (Now() - since < 5) return false;
                p.Put("after the session",
                      std::string(rooms[room].name) +
                          (rooms[room].entered()
                               ? std::string()
                               : " (left for " + app::Text(app::bi::room_get_name(C(), app::CurrentRoom(C()))) + ")") +
                          ": " + Figures());
                settleTries = 0;
                if (room + 1 == rooms.size()) {
                    p.Put("newest lists", NewestLists());
                    if (std::getenv("QF_SESSION_SITES")) p.Put("sites", Sites());
                }
                if (++room >= rooms.size()) return true;
                phase = kFinalEnter;
                return false;
        }
        return true;
    }
};

void BM_MemorySession(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no DISPLAY, and xvfb-run did not start an X server");
        return;
    }
    const auto server = StartBenchServer(state, "memory_session_server", kEmail, kPassword);
    if (!server) return;
    // Stand-ins for the programs the planner starts for a user (the browser, the dialogs): cancelled.
    const std::string bin = TempFolder("memory_session_bin");
    for (const char* program : {"xdg-open", "zenity", "kdialog"}) {
        WriteFile(bin + "/" + program, "#!/bin/sh\nexit 1\n");
        std::filesystem::permissions(bin + "/" + program, std::filesystem::perms::owner_all);
    }
    const char* path = std::getenv("PATH");
    // The planner's child starts with the trace on, so that every heap block it makes has a site.
    if (std::getenv("QF_SESSION_SITES")) MemoryManager_TraceSites(true);
    for (auto _ : state) {
        auto session = std::make_shared<Session>();
        session->user = std::make_unique<RandomUser>(
            std::strtoull(std::getenv("QF_SESSION_SEED") ? std::getenv("QF_SESSION_SEED") : "106", nullptr, 10));
        Launch run = WindowRun(std::getenv("DISPLAY"), *server, "memory_session_save");
        run.env["PATH"] = bin + ":" + (path ? path : "/usr/bin:/bin");
        run.env["QF_DIALOG_PROGRAM"] = bin + "/zenity";
        run.env["QF_FILE_DIALOG"] = bin + "/zenity";
        run.hook = [session](int, Probe& p) { return session->Step(p); };
        const double seconds = EnvSeconds("QF_SESSION_SECONDS", std::getenv("QF_BENCH_SMOKE") ? 20 : 1800);
        const Result r = RunPlanner(run, static_cast<int>(seconds) + 900);
        std::printf("first sign-in screen: %s\n", r.First("first sign-in screen").c_str());
        for (auto [it, last] = r.probe.equal_range("visit"); it != last; ++it)
            std::printf("visit %s\n", it->second.c_str());
        for (auto [it, last] = r.probe.equal_range("after the session"); it != last; ++it)
            std::printf("after the session, %s\n", it->second.c_str());
        for (const char* key : {"gave up", "not entered", "newest lists", "sites"})
            for (auto [it, last] = r.probe.equal_range(key); it != last; ++it) {
                std::string text = it->second; // the probe keeps a value on one line
                for (std::size_t at = 0; (at = text.find("\\n", at)) != std::string::npos;) text.replace(at, 2, "\n");
                std::printf("%s: %s\n", key, text.c_str());
            }
        std::fflush(stdout);
        if (r.Count("after the session") == 0) {
            state.SkipWithError(("the session did not end in every room:\n" + r.output).c_str());
            break;
        }
    }
    server->Stop();
}
BENCHMARK(BM_MemorySession)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

// Without an X server the program runs itself again under one of its own (xvfb-run).
int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY") && !std::getenv("QF_SESSION_XVFB")) {
        setenv("QF_SESSION_XVFB", "1", 1);
        std::vector<char*> args = {const_cast<char*>("xvfb-run"), const_cast<char*>("-a"), const_cast<char*>("-s"),
                                   const_cast<char*>("-screen 0 1280x800x24 -nolisten tcp")};
        for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
        args.push_back(nullptr);
        execvp("xvfb-run", args.data());
        std::perror("xvfb-run");
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
