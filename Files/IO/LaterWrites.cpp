// The save area's later writes (LaterWrites.h): a queue under one lock and a writer thread that
// starts with the first queued write and then waits for more for the rest of the run.
#include "Files/IO/LaterWrites.h"

#include "Files/IO/LoadSave.h"
#include "Files/Code/Console.h"
#include "Host/FS/SafeWrite.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {
struct Waiting {
    std::string path; // resolved, system form
    std::string bytes;
};

// The queue and the writer's state. `pending` is true from a queueing until the queue is empty and
// no write is under way: the resolver's one cheap look.
struct LaterWrites {
    std::mutex lock;
    std::condition_variable wake; // the writer: a write was queued
    std::condition_variable idle; // the waiters: the queue ran empty
    std::deque<Waiting> queue;
    std::vector<std::string> failures; // "path (error code n)", reported by the next waiter
    std::string current;               // the path being written, while `writing`
    bool writing = false;
    bool started = false;
};
// Never destroyed: the writer may still wait on it while the process ends.
LaterWrites& State() {
    static LaterWrites* state = new LaterWrites;
    return *state;
}
std::atomic<bool> s_pending{false};
std::atomic<std::uint64_t> s_done{0};
// The writer thread, and a queueing call while it resolves its own name.
thread_local bool t_noWait = false;

void WriterMain() {
    t_noWait = true;
    LaterWrites& w = State();
    std::unique_lock<std::mutex> hold(w.lock);
    for (;;) {
        w.wake.wait(hold, [&] { return !w.queue.empty(); });
        Waiting next = std::move(w.queue.front());
        w.queue.pop_front();
        w.writing = true;
        w.current = next.path;
        hold.unlock();
        LoadSave_CreateFoldersForFile(next.path.c_str());
        const bool written = Host::WriteFileReplacing(next.path, next.bytes.data(), next.bytes.size());
        const int error = errno;
        hold.lock();
        if (!written) w.failures.push_back(next.path + " (error code " + std::to_string(error) + ")");
        w.writing = false;
        s_done.fetch_add(1, std::memory_order_relaxed);
        if (w.queue.empty()) s_pending.store(false, std::memory_order_release);
        w.idle.notify_all();
    }
}

// Reports the failed writes on the caller's thread (the console is not the writer's to use).
void ReportFailures(std::unique_lock<std::mutex>& hold) {
    LaterWrites& w = State();
    if (w.failures.empty()) return;
    std::vector<std::string> failures;
    failures.swap(w.failures);
    hold.unlock();
    for (const std::string& failure : failures) g_OutputConsole->Output("Unable to write file %s\n", failure.c_str());
    hold.lock();
}
} // namespace

bool LoadSave_WriteSaveFileLater(const char* name, std::string bytes) {
    char path[2048];
    t_noWait = true;
    const int code = LoadSave_SavePath(path, sizeof path, name);
    t_noWait = false;
    if (code != 0) return false;
    LaterWrites& w = State();
    std::unique_lock<std::mutex> hold(w.lock);
    ReportFailures(hold);
    bool replaced = false;
    for (Waiting& waiting : w.queue)
        if (waiting.path == path) {
            waiting.bytes = std::move(bytes);
            replaced = true;
            break;
        }
    if (!replaced) w.queue.push_back(Waiting{path, std::move(bytes)});
    s_pending.store(true, std::memory_order_release);
    if (!w.started) {
        w.started = true;
        std::thread(&WriterMain).detach();
    }
    w.wake.notify_one();
    return true;
}

void LoadSave_FinishLaterWrites() {
    if (t_noWait) return;
    LaterWrites& w = State();
    std::unique_lock<std::mutex> hold(w.lock);
    w.idle.wait(hold, [&] { return w.queue.empty() && !w.writing; });
    ReportFailures(hold);
}

bool LoadSave_LaterWritesPending() {
    return s_pending.load(std::memory_order_acquire);
}

std::uint64_t LoadSave_LaterWritesDone() {
    return s_done.load(std::memory_order_relaxed);
}

bool LoadSave_BeforeSaveAccess(const std::string& path) {
    if (!s_pending.load(std::memory_order_acquire) || t_noWait || path.empty()) return false;
    // The path itself, or a file below it when it names a folder.
    auto touches = [&](const std::string& queued) {
        if (queued.compare(0, path.size(), path) != 0) return false;
        return queued.size() == path.size() || path.back() == '/' || queued[path.size()] == '/';
    };
    LaterWrites& w = State();
    std::unique_lock<std::mutex> hold(w.lock);
    w.idle.wait(hold, [&] {
        if (w.writing && touches(w.current)) return false;
        for (const Waiting& waiting : w.queue)
            if (touches(waiting.path)) return false;
        return true;
    });
    ReportFailures(hold);
    return true;
}
