// The sync core of the rollback back ends: the ring of saved frames with their checksums, the
// per-frame input record, the checksum of a state and the layer's diagnostic log.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int GAMEINPUT_MAX_BYTES = 5;
constexpr int GAMEINPUT_MAX_PLAYERS = 6;
constexpr int kSyncSavedFrames = 22;

// One frame's input of every player together (the capacity every back end shares).
struct GameInput {
    std::int32_t frame = -1;
    std::int32_t size = 0;
    std::uint8_t bits[GAMEINPUT_MAX_BYTES * GAMEINPUT_MAX_PLAYERS] = {};
};

// What the sync core asks of the session: serialise the whole game state (allocating the blocks),
// restore one, and release blocks it handed out.
class ISyncListener {
public:
    virtual ~ISyncListener() = default;
    virtual void SaveGameState(std::uint8_t** state, std::int32_t* stateSize, std::int32_t** ids,
                               std::int32_t* idsSize) = 0;
    virtual void LoadGameState(const std::uint8_t* state, std::int32_t stateSize, const std::int32_t* ids,
                               std::int32_t idsSize) = 0;
    virtual void Free(void* block) = 0;
};

struct SavedFrame {
    std::uint8_t* state = nullptr;
    std::int32_t stateSize = 0;
    std::int32_t* ids = nullptr;
    std::int32_t idsSize = 0; // bytes
    std::int32_t frame = -1;
    std::uint32_t checksum = 0;
};

class Sync {
public:
    Sync() = default;
    Sync(const Sync&) = delete;
    Sync& operator=(const Sync&) = delete;
    virtual ~Sync();

    void Init(ISyncListener* listener);
    void IncrementFrame();
    void SaveCurrentFrame();
    void LoadFrame(std::int32_t frame);
    const SavedFrame& GetLastSavedFrame() const { return frames_[lastSavedFrame_ % kSyncSavedFrames]; }
    std::int32_t FrameCount() const { return frameCount_; }
    std::int32_t LastSavedFrame() const { return lastSavedFrame_; }
    const SavedFrame& Entry(std::int32_t frame) const { return frames_[Slot(frame)]; }

private:
    static int Slot(std::int32_t frame) { return ((frame % kSyncSavedFrames) + kSyncSavedFrames) % kSyncSavedFrames; }
    void Release(SavedFrame& entry);

    ISyncListener* listener_ = nullptr;
    SavedFrame frames_[kSyncSavedFrames];
    std::int32_t lastSavedFrame_ = -1;
    std::int32_t frameCount_ = 0;
};

// Fletcher-style checksum of a state (32-bit wrapping sums over signed 16-bit words).
std::uint32_t StateChecksum(const std::uint8_t* bytes, std::size_t size);

// A diagnostic line of the rollback layer: nothing unless "ggpo_log" is set (a non-zero number or
// "true"); to "log-<pid>.log" when "ggpo_log_file" is set too, else to standard output.
void RollbackLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Forgets what the log read from the environment and closes its file (tests).
void RollbackLog_Reset();

// The assertion stop of the sync core: logs the failed expression, shows it in a warning box when
// there is a desktop, breaks into an attached debugger, and ends the process with exit code 1.
// A request to break into the debugger: raised only when one is attached.
void Rollback_DebugBreak();
[[noreturn]] void Rollback_AssertionStop(const char* expression, const char* file, int line);
#define ROLLBACK_ASSERT(expr)                                                                                          \
    do {                                                                                                               \
        if (!(expr)) Rollback_AssertionStop(#expr, "multiplayer/lib/sync", __LINE__);                                  \
    } while (0)
