// The single-player and sync-test back ends.
#include "multiplayer/Rollback_Backend.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace rollback_backend {

// Equals the size of SinglePlayerBackend::pending_, so a size clamped to it cannot run past that
// array.
constexpr int kInputCapacity = GAMEINPUT_MAX_BYTES * GAMEINPUT_MAX_PLAYERS;
constexpr std::size_t kChatBytes = 128;

} // namespace rollback_backend

using namespace rollback_backend;

// Raises the running event once. Without manual start and preferences the first call does so;
// otherwise it waits until StartGame has been accepted.
int LocalBackend::Poll() {
    if (running_) return kBackendOk;
    if ((manualStart_ || usePrefs_) && !startRequested_) return kBackendOk;
    RollbackEvent e;
    e.type = kRollbackEventRunning;
    // Set before the event goes out, so a listener that polls or adds input from inside OnEvent
    // already finds the session running.
    running_ = true;
    listener_->OnEvent(e);
    return kBackendOk;
}

// Only records the request; the next Poll starts the session. With preferences in use it is
// refused until SetPrefs has accepted a block.
int LocalBackend::StartGame() {
    if (usePrefs_ && !prefsSet_) return kBackendPrefsRefused;
    startRequested_ = true;
    return kBackendOk;
}

int LocalBackend::Chat(const char* text, int receiver) {
    RollbackEvent e;
    e.type = kRollbackEventChat;
    e.a = 0;
    e.b = receiver;
    // At most 127 bytes, cut on a UTF-8 character boundary, so the payload stays a terminated text.
    std::size_t n = text ? std::strlen(text) : 0;
    // A three-byte character at bytes 126 to 128 shows the cut: n starts at 127, a continuation
    // byte, and steps back to 126, the lead byte. Bytes 0 to 125 are copied and the whole
    // character is dropped.
    if (n >= kChatBytes) {
        n = kChatBytes - 1;
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    }
    // The payload starts out zeroed, so the terminator is already there; a null text goes out as
    // an empty one.
    if (n) std::memcpy(e.payload, text, n);
    listener_->OnEvent(e);
    return kBackendOk;
}

int LocalBackend::SetPrefs(const std::uint8_t* bytes, std::uint32_t length, int player) {
    if (!usePrefs_ || running_) return kBackendPrefsRefused;
    // The limit equals the payload's 800 bytes, which keeps the copy below inside the event.
    if (length > kPlayerPrefsMaxBytes) return kBackendPrefsTooLong;
    RollbackEvent e;
    e.type = kRollbackEventPrefs;
    e.a = player;
    e.b = static_cast<std::int32_t>(length);
    if (length && bytes) std::memcpy(e.payload, bytes, length);
    prefsSet_ = true;
    listener_->OnEvent(e);
    return kBackendOk;
}

// ---- Single player

int SinglePlayerBackend::AddPlayer(const RollbackPlayer& player, std::int32_t* handle) {
    if (player.number != 1) return kBackendBadPlayer;
    *handle = 0;
    return kBackendOk;
}

// Ignores the handle, as there is one player. Bits are merged, so calls with 0x01 and 0x04 in one
// frame give 0x05 until AdvanceFrame clears them.
int SinglePlayerBackend::AddLocalInput(std::int32_t, const std::uint8_t* bytes, int size) {
    if (!running_) return kBackendNotRunning;
    size = std::clamp(size, 0, kInputCapacity);
    for (int k = 0; k < size; ++k) pending_[k] |= bytes[k];
    return kBackendOk;
}

int SinglePlayerBackend::SyncInput(std::uint8_t* out, int size, std::int32_t* disconnectFlags) {
    size = std::clamp(size, 0, kInputCapacity);
    std::memcpy(out, pending_, static_cast<std::size_t>(size));
    if (disconnectFlags) *disconnectFlags = 0;
    return kBackendOk;
}

int SinglePlayerBackend::AdvanceFrame() {
    // Counting starts at -1, so GetConfirmedFrame answers 0 after the first frame.
    ++frame_;
    std::memset(pending_, 0, sizeof pending_);
    return kBackendOk;
}

// ---- Sync test

SyncTestBackend::SyncTestBackend(IBackendListener* listener, const char*, int players, int inputSize, bool manualStart,
                                 bool usePrefs)
    : LocalBackend(listener, manualStart, usePrefs), players_(std::clamp(players, 0, GAMEINPUT_MAX_PLAYERS)),
      inputSize_(std::clamp(inputSize, 0, kInputCapacity)), current_(players_), synced_(players_) {
    for (GameInput* list : {current_.data(), synced_.data()})
        for (int k = 0; k < players_; ++k) list[k] = GameInput{0, 0, {}};
    sync_.Init(listener);
}

int SyncTestBackend::AddPlayer(const RollbackPlayer& player, std::int32_t* handle) {
    if (player.number < 1 || player.number > players_) return kBackendBadPlayer;
    *handle = player.number - 1;
    return kBackendOk;
}

// The handle is the zero-based index from AddPlayer: player 2 has handle 1.
int SyncTestBackend::AddLocalInput(std::int32_t handle, const std::uint8_t* bytes, int size) {
    if (!running_) return kBackendNotRunning;
    if (handle < 0 || handle >= players_) return kBackendBadPlayer;
    size = std::clamp(size, 0, inputSize_);
    for (int k = 0; k < size; ++k) current_[handle].bits[k] |= bytes[k];
    return kBackendOk;
}

int SyncTestBackend::SyncInput(std::uint8_t* out, int, std::int32_t* disconnectFlags) {
    // During the second run the inputs kept from the first are handed out again, random bytes
    // included; fresh ones would make the two states differ for no fault of the game.
    const std::vector<GameInput>* source = &keptInputs_;
    if (!rollingBack_) {
        // No AdvanceFrame has run at frame 0, so the starting state is saved here.
        if (sync_.FrameCount() == 0) sync_.SaveCurrentFrame();
        if (randomInput_ && players_ >= 2)
            for (int p = 1; p < players_; ++p)
                for (int k = 0; k < inputSize_; ++k)
                    current_[p].bits[k] = static_cast<std::uint8_t>(std::rand() & 0xFF);
        source = &current_;
    }
    synced_ = *source;
    // Keeps the loop below within bounds whichever list was copied.
    synced_.resize(players_);
    for (int p = 0; p < players_; ++p)
        std::memcpy(out + p * inputSize_, synced_[p].bits, static_cast<std::size_t>(inputSize_));
    if (disconnectFlags) *disconnectFlags = 0;
    return kBackendOk;
}

int SyncTestBackend::AdvanceFrame() {
    const std::int32_t old = sync_.FrameCount();
    sync_.IncrementFrame();
    for (GameInput& g : current_) std::memset(g.bits, 0, sizeof g.bits);
    // The second run calls this method again from inside listener_->AdvanceFrame(). Leaving here
    // keeps the first run's records intact for the comparison and stops a further rollback.
    if (rollingBack_) return kBackendOk;
    const std::int32_t now = sync_.FrameCount();
    keptFrame_ = now;
    keptInputs_ = synced_;
    const SavedFrame& saved = sync_.GetLastSavedFrame();
    // The bytes are copied because the dumps need the first run's state after the second has
    // finished. A null state or a size of zero or less leaves the copy empty.
    keptState_.assign(saved.state, saved.state + (saved.state && saved.stateSize > 0 ? saved.stateSize : 0));
    keptChecksum_ = saved.checksum;
    // Frames that start at syncFrame_ or one later count as verified without a second run. The
    // initial -1 exempts frame 0; SyncOnFrame at 10 exempts 10 and 11.
    if (old == syncFrame_ || old == syncFrame_ + 1) {
        lastVerified_ = now;
        return kBackendOk;
    }
    if (now <= lastVerified_) return kBackendOk;
    // Goes back to the last verified state and runs the frame again, during which the game calls
    // SyncInput and AdvanceFrame as usual.
    sync_.LoadFrame(lastVerified_);
    rollingBack_ = true;
    listener_->AdvanceFrame();
    if (keptFrame_ != sync_.FrameCount()) {
        std::fprintf(stderr, "Frame number %d does not match saved frame number %d\n", sync_.FrameCount(), keptFrame_);
        std::fflush(stderr);
        Rollback_DebugBreak();
    }
    const SavedFrame& second = sync_.GetLastSavedFrame();
    if (second.checksum != keptChecksum_) {
        const auto keptSize = static_cast<std::int32_t>(keptState_.size());
        listener_->LogGameState("state-original.log", keptState_.data(), keptSize);
        listener_->LogGameState("state-rollback.log", second.state, second.stateSize);
        listener_->DiffGameStates(keptState_.data(), keptSize, second.state, second.stateSize);
        std::fprintf(stderr, "Checksum for frame %d does not match saved (%d != %d)\n", now,
                     static_cast<std::int32_t>(second.checksum), static_cast<std::int32_t>(keptChecksum_));
        std::fflush(stderr);
        Rollback_DebugBreak();
    }
    lastVerified_ = now;
    rollingBack_ = false;
    return kBackendOk;
}

std::int32_t SyncTestBackend::GetConfirmedFrame() {
    // At count 4 the first run answers 3, while the second run, whose inputs are already fixed,
    // answers 4.
    const std::int32_t f = rollingBack_ ? sync_.FrameCount() : sync_.FrameCount() - 1;
    return std::max(f, 0);
}
