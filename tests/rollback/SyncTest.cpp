// The sync core: the ring of 22 saved frames, the state checksum and the rollback log.
#include "Host/FS/FileSystem.h"
#include "multiplayer/lib/Sync.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The low half is a running sum of little-endian 16-bit words and the high half a sum of those
// sums, both starting at 0xFFFF. For "abc", 0x6261 leaves both at 0x6261 after folding; the odd
// byte 0x63 then gives 0x62C4 below and 0x6261 + 0x62C4 = 0xC525 above.
TEST(StateChecksumTest, KnownBlocks) {
    // Each word reads as -1, so the low half ends at 65535 - 400 = 65135, which is 0xFE6F.
    const std::vector<std::uint8_t> ff(800, 0xFF);
    struct Case {
        std::string name;
        std::vector<std::uint8_t> bytes;
        std::uint32_t sum;
    } cases[] = {
        {"empty", {}, 0xFFFFFFFFu},
        {"a", {'a'}, 0x00610061u},
        {"abc", {'a', 'b', 'c'}, 0xC52562C4u},
        // 400 words, folded after 360 and after 40; read unsigned they would give 0xFFFEFFFF.
        {"800 x 0xFF", ff, 0xC6B6FE6Fu},
    };
    for (const Case& c : cases) EXPECT_EQ(StateChecksum(c.bytes.data(), c.bytes.size()), c.sum) << c.name;
}

// A listener whose states are the frame number's four bytes, counting what it allocates and frees.
class FakeListener final : public ISyncListener {
public:
    // The test sets this before each save, so a loaded value tells which save it came from.
    std::int32_t next = 0;
    // One save adds two blocks, state and ids, and both must come back through Free.
    std::set<void*> live;
    std::vector<std::int32_t> loaded;
    int frees = 0;
    void SaveGameState(std::uint8_t** state, std::int32_t* size, std::int32_t** ids, std::int32_t* idsSize) override {
        *state = static_cast<std::uint8_t*>(std::malloc(4));
        std::memcpy(*state, &next, 4);
        *size = 4;
        *ids = static_cast<std::int32_t*>(std::malloc(4));
        **ids = 0;
        *idsSize = 4;
        live.insert(*state);
        live.insert(*ids);
    }
    void LoadGameState(const std::uint8_t* state, std::int32_t, const std::int32_t*, std::int32_t) override {
        std::int32_t v;
        std::memcpy(&v, state, 4);
        loaded.push_back(v);
    }
    void Free(void* block) override {
        ++frees;
        live.erase(block);
        std::free(block);
    }
};

// Both saves happen at frame 0, so the second replaces the first instead of taking another slot.
TEST(SyncTest, SavingAFrameAgainFreesTheOldStateFirstAndTheRingFreesAllAtTheEnd) {
    FakeListener listener;
    {
        Sync sync;
        sync.Init(&listener);
        listener.next = 10;
        sync.SaveCurrentFrame();
        EXPECT_EQ(listener.live.size(), 2u);
        listener.next = 11;
        sync.SaveCurrentFrame();
        // Exactly the first save's two blocks; saving into a slot never used calls no Free.
        EXPECT_EQ(listener.frees, 2);
        EXPECT_EQ(listener.live.size(), 2u);
        const SavedFrame& last = sync.GetLastSavedFrame();
        EXPECT_EQ(last.frame, 0);
        EXPECT_EQ(last.checksum, StateChecksum(last.state, 4));
    }
    // The inner scope has destroyed the Sync while the listener is still alive to take the last
    // blocks.
    EXPECT_TRUE(listener.live.empty());
}

// IncrementFrame advances the count and then saves, so frame f holds the value f. After 23
// increments the 22 slots hold frames 2 to 23, and frame 1 has been overwritten.
TEST(SyncTest, FramesOlderThanTheRingStopWithTheAssertion) {
    FakeListener listener;
    Sync sync;
    sync.Init(&listener);
    for (int f = 1; f <= 23; ++f) {
        listener.next = f;
        sync.IncrementFrame();
    }
    EXPECT_EQ(sync.FrameCount(), 23);
    // The oldest frame still held. Loading it also moves the frame count and the last saved frame
    // back to 2.
    sync.LoadFrame(2);
    EXPECT_EQ(listener.loaded, std::vector<std::int32_t>{2});
    EXPECT_EQ(sync.FrameCount(), 2);
    EXPECT_EQ(sync.LastSavedFrame(), 2);
    // The exit happens in a child process, so this process goes on; the pattern is searched for in
    // the child's stderr.
    EXPECT_EXIT(sync.LoadFrame(1), ::testing::ExitedWithCode(1), "Assertion: state->frame == frame @ ");
}

TEST(SyncTest, AFrameWithoutStateBytesStopsWithTheAssertion) {
    class Empty final : public ISyncListener {
        void SaveGameState(std::uint8_t** s, std::int32_t* n, std::int32_t** ids, std::int32_t* m) override {
            *s = nullptr, *n = 0, *ids = nullptr, *m = 0;
        }
        void LoadGameState(const std::uint8_t*, std::int32_t, const std::int32_t*, std::int32_t) override {}
        void Free(void*) override {}
    } listener;
    Sync sync;
    sync.Init(&listener);
    sync.IncrementFrame();
    // Saving an empty state is accepted and frame 1 is in the ring, so it is the load that stops,
    // on the missing bytes.
    EXPECT_EXIT(sync.LoadFrame(1), ::testing::ExitedWithCode(1), "state->state && state->stateSize");
}

// Each case runs in a child process: the log reads its variables once per process.
TEST(RollbackLogTest, TheVariablesTurnTheLogAndItsFileOn) {
    // The log variable counts as on for a nonzero number or "true" in any case, but not for "yes".
    // A file appears only when both variables are on.
    struct Case {
        const char* log;
        const char* file;
        bool writesFile;
    } cases[] = {
        {"TRUE", "1", true}, {"7", "true", true},   {"0", "1", false},
        {"yes", "1", false}, {nullptr, "1", false}, {"1", nullptr, false},
    };
    // The process id keeps test runs going on at the same time out of each other's directory.
    const auto dir = std::filesystem::temp_directory_path() / ("rollback_log_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    for (const Case& c : cases) {
        // The directory and environment changes stay in the child. The log name carries the
        // child's own process id, so it is built inside the statement. Exit code 3 marks a wrong
        // result, and _Exit ends the child without running destructors or exit handlers.
        EXPECT_EXIT(
            {
                std::filesystem::current_path(dir);
                Host::ForgetWorkingDirectory();
                if (c.log)
                    setenv("ggpo_log", c.log, 1);
                else
                    unsetenv("ggpo_log");
                if (c.file)
                    setenv("ggpo_log_file", c.file, 1);
                else
                    unsetenv("ggpo_log_file");
                RollbackLog_Reset();
                RollbackLog("line %d\n", 5);
                const std::string name = "log-" + std::to_string(getpid()) + ".log";
                std::ifstream in(name);
                std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                const bool ok = c.writesFile ? text.find(" : line 5\n") != std::string::npos && text.rfind("0.", 0) == 0
                                             : !std::filesystem::exists(name);
                std::filesystem::remove(name);
                std::_Exit(ok ? 0 : 3);
            },
            ::testing::ExitedWithCode(0), "")
            << (c.log ? c.log : "(unset)");
    }
    std::filesystem::remove_all(dir);
}

} // namespace
