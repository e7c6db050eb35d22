// The back ends of a rollback session: the abstract Backend with its default bodies, the event
// record it raises to the session listener, the single-player back end and the sync-test back end,
// which runs every frame a second time from the state of the frame before and compares checksums.
#pragma once

#include "multiplayer/lib/Sync.h"

#include <cstdint>
#include <vector>

// Result codes of back-end operations.
constexpr int kBackendOk = 0;
constexpr int kBackendBadPlayer = 3;
constexpr int kBackendUnsupported = 5;
constexpr int kBackendNotRunning = 6;
constexpr int kBackendPrefsRefused = 11;
constexpr int kBackendPrefsTooLong = 14;
constexpr std::uint32_t kPlayerPrefsMaxBytes = 800;

// Event codes raised by the back ends of this system.
constexpr int kRollbackEventConnected = 1000;
constexpr int kRollbackEventSynchronizing = 1001;
constexpr int kRollbackEventSynchronized = 1002;
constexpr int kRollbackEventRunning = 1003;
constexpr int kRollbackEventDisconnected = 1004;
constexpr int kRollbackEventStartDelay = 1005;
constexpr int kRollbackEventInterrupted = 1006;
constexpr int kRollbackEventResumed = 1007;
constexpr int kRollbackEventGameFull = 1008;
constexpr int kRollbackEventPlayerNumber = 1009;
constexpr int kRollbackEventClientVersion = 1010;
constexpr int kRollbackEventProtocolVersion = 1011;
constexpr int kRollbackEventGameEnded = 1012;
constexpr int kRollbackEventChat = 1013;
constexpr int kRollbackEventPrefs = 1014;
constexpr int kRollbackEventLatency = 1015;
constexpr int kRollbackEventJoined = 1016;

struct RollbackEvent {
    std::int32_t type = 0;
    std::int32_t a = 0;
    std::int32_t b = 0;
    std::uint8_t payload[800] = {};
};

struct RollbackPlayer {
    std::int32_t kind = 0;   // 0 the local player, 1 any other
    std::int32_t number = 1; // counted from 1
};

// What a back end asks of the session: the state operations of the sync core, events, dumps and
// comparisons of two states, and running a frame again.
class IBackendListener : public ISyncListener {
public:
    virtual void OnEvent(const RollbackEvent& event) = 0;
    virtual bool LogGameState(const char* name, const std::uint8_t* state, std::int32_t size) = 0;
    virtual bool DiffGameStates(const std::uint8_t* original, std::int32_t originalSize, const std::uint8_t* rollback,
                                std::int32_t rollbackSize) = 0;
    virtual bool AdvanceFrame() = 0;
    // A state packed with zlib, or unpacked; false when that gives no bytes. The block is released
    // with Free. A listener that cannot pack answers false.
    virtual bool CompressBuffer(const std::uint8_t*, std::int32_t, std::uint8_t** out, std::int32_t* outSize) {
        *out = nullptr, *outSize = 0;
        return false;
    }
    virtual bool DecompressBuffer(const std::uint8_t*, std::int32_t, std::uint8_t** out, std::int32_t* outSize) {
        *out = nullptr, *outSize = 0;
        return false;
    }
    // Whether every player's avatar is there to show (no back end of this system asks).
    virtual bool ArePlayersReady() { return true; }
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual int Poll() { return kBackendOk; }
    virtual int AddPlayer(const RollbackPlayer& player, std::int32_t* handle) = 0;
    virtual int AddLocalInput(std::int32_t handle, const std::uint8_t* bytes, int size) = 0;
    virtual int SyncInput(std::uint8_t* out, int size, std::int32_t* disconnectFlags) = 0;
    virtual int AdvanceFrame() { return kBackendOk; }
    virtual int SetFrameDelay(int) { return kBackendUnsupported; }
    virtual int UseRandomInput(bool) { return kBackendUnsupported; }
    virtual int SyncOnFrame(int) { return kBackendUnsupported; }
    virtual int StartGame() { return kBackendUnsupported; }
    virtual int Chat(const char*, int) { return kBackendUnsupported; }
    virtual int SetPlayerPrefs(const std::uint8_t*, std::uint32_t, int) { return kBackendUnsupported; }
    virtual int SetLocalPlayerPrefs(const std::uint8_t*, std::uint32_t) { return kBackendUnsupported; }
    virtual int SetExtraNetworkLatency(int) { return kBackendUnsupported; }
    virtual std::int32_t GetConfirmedFrame() { return -1; }
};

// What both back ends share: the start rule (manual start, preferences), chat and preferences.
class LocalBackend : public Backend {
public:
    LocalBackend(IBackendListener* listener, bool manualStart, bool usePrefs)
        : listener_(listener), manualStart_(manualStart), usePrefs_(usePrefs) {}
    int Poll() override;
    int StartGame() override;
    int Chat(const char* text, int receiver) override;
    bool Running() const { return running_; }

protected:
    int SetPrefs(const std::uint8_t* bytes, std::uint32_t length, int player);

    IBackendListener* listener_;
    bool running_ = false;
    bool manualStart_;
    bool usePrefs_;
    bool prefsSet_ = false;
    bool startRequested_ = false;
};

class SinglePlayerBackend final : public LocalBackend {
public:
    using LocalBackend::LocalBackend;
    int AddPlayer(const RollbackPlayer& player, std::int32_t* handle) override;
    int AddLocalInput(std::int32_t handle, const std::uint8_t* bytes, int size) override;
    int SyncInput(std::uint8_t* out, int size, std::int32_t* disconnectFlags) override;
    int AdvanceFrame() override;
    int SyncOnFrame(int) override { return kBackendOk; }
    int SetLocalPlayerPrefs(const std::uint8_t* bytes, std::uint32_t length) override {
        return SetPrefs(bytes, length, 0);
    }
    std::int32_t GetConfirmedFrame() override { return frame_; }

private:
    std::int32_t frame_ = -1;
    std::uint8_t pending_[GAMEINPUT_MAX_BYTES * GAMEINPUT_MAX_PLAYERS] = {};
};

class SyncTestBackend final : public LocalBackend {
public:
    SyncTestBackend(IBackendListener* listener, const char* gameName, int players, int inputSize, bool manualStart,
                    bool usePrefs);
    int AddPlayer(const RollbackPlayer& player, std::int32_t* handle) override;
    int AddLocalInput(std::int32_t handle, const std::uint8_t* bytes, int size) override;
    int SyncInput(std::uint8_t* out, int size, std::int32_t* disconnectFlags) override;
    int AdvanceFrame() override;
    int UseRandomInput(bool on) override {
        randomInput_ = on;
        return kBackendOk;
    }
    int SyncOnFrame(int) override {
        syncFrame_ = sync_.FrameCount();
        return kBackendOk;
    }
    int SetPlayerPrefs(const std::uint8_t* bytes, std::uint32_t length, int player) override {
        return SetPrefs(bytes, length, player);
    }
    int SetLocalPlayerPrefs(const std::uint8_t* bytes, std::uint32_t length) override {
        return SetPrefs(bytes, length, 0);
    }
    std::int32_t GetConfirmedFrame() override;
    bool RollingBack() const { return rollingBack_; }
    const Sync& SyncCore() const { return sync_; }

private:
    Sync sync_;
    int players_;
    int inputSize_;
    std::int32_t lastVerified_ = 0;
    std::int32_t syncFrame_ = -1;
    bool rollingBack_ = false;
    bool randomInput_ = true;
    std::vector<GameInput> current_, synced_, keptInputs_;
    std::int32_t keptFrame_ = -1;
    std::uint32_t keptChecksum_ = 0;
    std::vector<std::uint8_t> keptState_;
};
