// The ring of saved frames, the state checksum, the rollback log and the assertion stop.
#include "multiplayer/lib/Sync.h"

#include <SDL.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

// The buffers go back through the listener, so it must still exist when the Sync is destroyed.
Sync::~Sync() {
    for (SavedFrame& entry : frames_) Release(entry);
}

// Clearing the pointers makes a second call harmless. The frame number and checksum of the slot
// stay as they were.
void Sync::Release(SavedFrame& entry) {
    if (entry.state && listener_) listener_->Free(entry.state);
    if (entry.ids && listener_) listener_->Free(entry.ids);
    entry.state = nullptr;
    entry.ids = nullptr;
    entry.stateSize = 0;
    entry.idsSize = 0;
}

// Stores nothing in the ring; frame 0 has a state only once SaveCurrentFrame has run.
void Sync::Init(ISyncListener* listener) {
    listener_ = listener;
    frameCount_ = 0;
}

// Counts first and saves second, so the state is filed under the new frame number.
void Sync::IncrementFrame() {
    ++frameCount_;
    SaveCurrentFrame();
}

void Sync::SaveCurrentFrame() {
    SavedFrame& entry = frames_[Slot(frameCount_)];
    // The ring reuses its slots, so the older frame's buffers must be given back before the
    // listener overwrites the pointers.
    Release(entry);
    entry.frame = frameCount_;
    if (listener_) listener_->SaveGameState(&entry.state, &entry.stateSize, &entry.ids, &entry.idsSize);
    // A missing state or a size of zero or less is summed as zero bytes, which gives ffffffff.
    entry.checksum = StateChecksum(entry.state, entry.state && entry.stateSize > 0 ? entry.stateSize : 0);
    RollbackLog("=== Saved frame info %d (size: %d  checksum: %08x).\n", entry.frame, entry.stateSize, entry.checksum);
    lastSavedFrame_ = frameCount_;
}

void Sync::LoadFrame(std::int32_t frame) {
    SavedFrame* state = &frames_[Slot(frame)];
    // A later frame may have taken the same slot, so the stored number has to match before the
    // state is used.
    ROLLBACK_ASSERT(state->frame == frame);
    RollbackLog("=== Loading frame info %d (size: %d  checksum: %08x).\n", state->frame, state->stateSize,
                state->checksum);
    ROLLBACK_ASSERT(state->state && state->stateSize);
    listener_->LoadGameState(state->state, state->stateSize, state->ids, state->idsSize);
    // Counting resumes from the loaded frame, so the next IncrementFrame saves frame + 1 again.
    // The slot keeps its buffers and can be loaded once more.
    frameCount_ = state->frame;
    lastSavedFrame_ = state->frame;
}

std::uint32_t StateChecksum(const std::uint8_t* bytes, std::size_t size) {
    // Sums wrap in 32 bits (unsigned adds), shifts are arithmetic on the signed reading.
    std::uint32_t s1 = 0xFFFF, s2 = 0xFFFF;
    std::size_t words = size / 2;
    const std::uint8_t* p = bytes;
    while (words) {
        std::size_t block = words < 360 ? words : 360;
        words -= block;
        for (; block; --block, p += 2) {
            // Words are built low byte first on any host and read as signed, so the bytes FF FF
            // add -1.
            const auto word = static_cast<std::int16_t>(p[0] | (p[1] << 8));
            s1 += static_cast<std::uint32_t>(static_cast<std::int32_t>(word));
            s2 += s1;
        }
        s1 = (s1 & 0xFFFF) + static_cast<std::uint32_t>(static_cast<std::int32_t>(s1) >> 16);
        s2 = (s2 & 0xFFFF) + static_cast<std::uint32_t>(static_cast<std::int32_t>(s2) >> 16);
    }
    // A last odd byte is added unsigned, after the final fold. The single byte 05 gives s1 =
    // 0x10004 and s2 = 0x20003, and the result is 00050005.
    if (size & 1) {
        s1 += *p;
        s2 += s1;
    }
    return ((s2 & 0xFFFF0000u) + (s2 << 16)) |
           (static_cast<std::uint32_t>(static_cast<std::int32_t>(s1) >> 16) + (s1 & 0xFFFF));
}

// ---- The log

namespace rollback_log {

// The two read flags keep each environment variable to one lookup; later changes to it have no
// effect until RollbackLog_Reset.
struct LogState {
    bool read = false;
    bool on = false;
    bool toFile = false;
    bool fileRead = false;
    std::FILE* file = nullptr;
    bool started = false;
    std::chrono::steady_clock::time_point start;
};
LogState g_log;

// Set: the text begins with a non-zero decimal number (as atoi reads it) or is "true" in any case.
bool EnvironmentFlag(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return false;
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer, "%s", value);
    if (std::atoi(buffer) != 0) return true;
    static const char kTrue[] = "true";
    if (std::strlen(buffer) != 4) return false;
    for (int k = 0; k < 4; ++k)
        if (std::tolower(static_cast<unsigned char>(buffer[k])) != kTrue[k]) return false;
    return true;
}

} // namespace rollback_log

using namespace rollback_log;

void RollbackLog(const char* format, ...) {
    if (!g_log.read) {
        g_log.read = true;
        g_log.on = EnvironmentFlag("ggpo_log");
    }
    if (!g_log.on) return;
    if (!g_log.fileRead) {
        g_log.fileRead = true;
        g_log.toFile = EnvironmentFlag("ggpo_log_file");
    }
    // If the file cannot be opened, the line goes to stdout and the next call tries again. The
    // process id in the name keeps two running games from writing to one log.
    if (g_log.toFile && !g_log.file) {
        char name[128];
        std::snprintf(name, sizeof name, "log-%d.log", static_cast<int>(getpid()));
        g_log.file = std::fopen(name, "w");
    }
    const auto now = std::chrono::steady_clock::now();
    // Time counts from the first line written, which therefore shows 0.000.
    if (!g_log.started) {
        g_log.started = true;
        g_log.start = now;
    }
    const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - g_log.start).count();
    std::FILE* out = g_log.file ? g_log.file : stdout;
    std::fprintf(out, "%d.%03d : ", static_cast<int>(ms / 1000), static_cast<int>(ms % 1000));
    va_list args;
    va_start(args, format);
    std::vfprintf(out, format, args);
    va_end(args);
    // Flushed per line so that the log is complete up to a crash.
    std::fflush(out);
}

// The next line reads the environment again and restarts the clock. A file log reopens under the
// same name with "w", which empties it.
void RollbackLog_Reset() {
    if (g_log.file) std::fclose(g_log.file);
    g_log = LogState{};
}

namespace rollback_log {

// A debugger is attached when the kernel names a tracer for this process.
bool DebuggerAttached() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return false;
    char line[256];
    bool attached = false;
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, "TracerPid:", 10) == 0) {
            // The kernel writes 0 here when nothing traces the process; atoi skips the blank after
            // the 10-character label.
            attached = std::atoi(line + 10) != 0;
            break;
        }
    std::fclose(status);
    return attached;
}

} // namespace rollback_log

using namespace rollback_log;

void Rollback_AssertionStop(const char* expression, const char* file, int line) {
    char text[1024];
    std::snprintf(text, sizeof text, "Assertion: %s @ %s:%d (pid:%d)", expression, file, line,
                  static_cast<int>(getpid()));
    RollbackLog("%s\n\n\n\n", text);
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
    // Only a game whose window exists has a desktop to show the box on.
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GL_GetCurrentWindow())
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, "GGPO Assertion Failed", text, nullptr);
    // Without a debugger this returns at once and the process exits with 1; with one, it exits
    // when the user continues.
    Rollback_DebugBreak();
    std::exit(1);
}

void Rollback_DebugBreak() {
    // The check matters because an unhandled SIGTRAP would end the process.
    if (DebuggerAttached()) std::raise(SIGTRAP);
}
