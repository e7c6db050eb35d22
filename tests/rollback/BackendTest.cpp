// The single-player and sync-test back ends, driven by a small game of their own: its state is a
// few numbers that each frame changes from the players' inputs, saved and loaded through the
// listener as the session's listener does with the game state.
#include "multiplayer/Rollback_Backend.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One object is both the game and the listener. Frame() pulls the synced bytes from the back end,
// folds them into the state and hands control back through backend->AdvanceFrame(); when the back
// end wants a frame run again, it calls the AdvanceFrame() override, which lands in the same
// Frame(). Only sum and frames are saved and loaded, so the counters and logs keep growing across
// a rollback and can tell first runs from second ones.
class ToyGame final : public IBackendListener {
public:
    // Not owned, and needed before the first Frame(). The single-player tests leave both pointers
    // null because they drive the back end directly.
    Backend* backend = nullptr;
    SyncTestBackend* syncTest = nullptr;
    // Bytes per player and number of players; they have to match what the back end was constructed
    // with, since their product sizes the input buffer.
    int inputSize = 1, players = 1;
    // The state: a sum of every input byte seen, and a frame counter.
    std::int32_t sum = 0, frames = 0;
    bool nondeterministic = false; // bump the sum on a first run only
    std::vector<RollbackEvent> events;
    std::vector<std::string> logged;
    int diffs = 0, runs = 0, reruns = 0;
    std::vector<std::int32_t> confirmedInRerun;
    std::vector<std::vector<std::uint8_t>> inputsSeen; // per run: the synced bytes

    // One frame as the session's frame step runs it: input, the game's step, advance.
    bool Frame() {
        std::vector<std::uint8_t> in(static_cast<std::size_t>(inputSize * players));
        std::int32_t flags = -1;
        // A refused input ends the frame before any state or counter changes, so a failed frame is
        // not counted as a run.
        if (backend->SyncInput(in.data(), int(in.size()), &flags) != 0) return false;
        inputsSeen.push_back(in);
        // Asked before backend->AdvanceFrame(), because the second run happens nested inside that
        // call.
        const bool second = syncTest && syncTest->RollingBack();
        (second ? reruns : runs)++;
        if (second) confirmedInRerun.push_back(syncTest->GetConfirmedFrame());
        for (std::uint8_t b : in) sum += b;
        ++frames;
        // The counter has already gone up, so this hits the fifth frame: with an input of 1 per
        // frame the first run ends at sum 1005 and the second at 5.
        if (nondeterministic && !second && frames == 5) sum += 1000;
        // Comes last so that the state is complete when the back end takes over; a change after it
        // would belong to the next frame.
        backend->AdvanceFrame();
        return true;
    }

    // Both blocks pass to the caller, which gives them back through Free(), so they must come from
    // malloc. The layout is sum at byte 0 and frames at byte 4, and idsSize counts bytes, not
    // entries.
    void SaveGameState(std::uint8_t** state, std::int32_t* size, std::int32_t** ids, std::int32_t* idsSize) override {
        *state = static_cast<std::uint8_t*>(std::malloc(8));
        std::memcpy(*state, &sum, 4);
        std::memcpy(*state + 4, &frames, 4);
        *size = 8;
        *ids = static_cast<std::int32_t*>(std::malloc(4));
        **ids = 0;
        *idsSize = 4;
    }
    // Must read the same offsets that SaveGameState writes; a new state field has to be added to
    // both and to the size of 8.
    void LoadGameState(const std::uint8_t* state, std::int32_t, const std::int32_t*, std::int32_t) override {
        std::memcpy(&sum, state, 4);
        std::memcpy(&frames, state + 4, 4);
    }
    void Free(void* block) override { std::free(block); }
    void OnEvent(const RollbackEvent& e) override { events.push_back(e); }
    bool LogGameState(const char* name, const std::uint8_t*, std::int32_t) override {
        logged.push_back(name);
        return false;
    }
    bool DiffGameStates(const std::uint8_t*, std::int32_t, const std::uint8_t*, std::int32_t) override {
        ++diffs;
        return true;
    }
    bool AdvanceFrame() override { return Frame(); }
};

// Players are numbered from 1 while handles start at 0. The refused player 2 leaves the handle at
// -1.
TEST(SinglePlayerBackendTest, StartsOnceTakesInputByOrAndCountsConfirmedFrames) {
    ToyGame game;
    SinglePlayerBackend b(&game, false, false);
    std::int32_t handle = -1;
    EXPECT_EQ(b.AddPlayer({0, 2}, &handle), kBackendBadPlayer);
    EXPECT_EQ(handle, -1);
    EXPECT_EQ(b.AddPlayer({0, 1}, &handle), kBackendOk);
    EXPECT_EQ(handle, 0);
    const std::uint8_t one = 0x01, two = 0x02;
    // Adding a player is not enough to accept input: the game is running only once Poll() has
    // reported it, and a second Poll() must not report it again.
    EXPECT_EQ(b.AddLocalInput(0, &one, 1), kBackendNotRunning);
    EXPECT_EQ(b.GetConfirmedFrame(), -1);
    b.Poll();
    b.Poll();
    ASSERT_EQ(game.events.size(), 1u);
    EXPECT_EQ(game.events[0].type, kRollbackEventRunning);
    EXPECT_EQ(b.AddLocalInput(0, &one, 1), kBackendOk);
    EXPECT_EQ(b.AddLocalInput(0, &two, 1), kBackendOk);
    std::uint8_t out = 0;
    // Starts at a nonzero value so that the 0 checked below must have been written by SyncInput.
    std::int32_t flags = 7;
    EXPECT_EQ(b.SyncInput(&out, 1, &flags), kBackendOk);
    // Two inputs for the same frame are merged: 0x01 | 0x02 = 0x03.
    EXPECT_EQ(out, 0x03);
    EXPECT_EQ(flags, 0);
    // The confirmed frame is -1 before any advance, then 0, 1 and 2.
    for (int f = 0; f < 3; ++f) {
        b.AdvanceFrame();
        EXPECT_EQ(b.GetConfirmedFrame(), f);
    }
    // No input was added since the last frame, so the merged bits must not linger into this one.
    b.SyncInput(&out, 1, &flags);
    EXPECT_EQ(out, 0);
    // What it does not override keeps the defaults.
    EXPECT_EQ(b.SetFrameDelay(2), kBackendUnsupported);
    EXPECT_EQ(b.UseRandomInput(true), kBackendUnsupported);
    EXPECT_EQ(b.SetPlayerPrefs(&one, 1, 0), kBackendUnsupported);
    EXPECT_EQ(b.SyncOnFrame(1), kBackendOk);
}

// With both flags set, Poll() alone starts nothing, and StartGame() is refused until preferences
// have been accepted.
TEST(SinglePlayerBackendTest, PreferencesAndManualStartHoldTheStart) {
    ToyGame game;
    SinglePlayerBackend b(&game, true, true);
    b.Poll();
    EXPECT_TRUE(game.events.empty());
    EXPECT_EQ(b.StartGame(), kBackendPrefsRefused);
    // The two sizes sit on either side of the limit: 800 bytes pass and 801 are refused without an
    // event.
    const std::vector<std::uint8_t> prefs801(801, 7), prefs800(800, 9);
    EXPECT_EQ(b.SetLocalPlayerPrefs(prefs801.data(), 801), kBackendPrefsTooLong);
    EXPECT_TRUE(game.events.empty());
    EXPECT_EQ(b.SetLocalPlayerPrefs(prefs800.data(), 800), kBackendOk);
    ASSERT_EQ(game.events.size(), 1u);
    EXPECT_EQ(game.events[0].type, kRollbackEventPrefs);
    EXPECT_EQ(game.events[0].b, 800);
    EXPECT_EQ(game.events[0].payload[799], 9);
    EXPECT_EQ(b.SetLocalPlayerPrefs(nullptr, 0), kBackendOk); // zero bytes are preferences too
    EXPECT_EQ(b.StartGame(), kBackendOk);
    b.Poll();
    // Looks at the last event rather than a fixed index, since the preference calls add events of
    // their own.
    EXPECT_EQ(game.events.back().type, kRollbackEventRunning);
    // Once the game runs, preferences are closed even when their size is fine.
    EXPECT_EQ(b.SetLocalPlayerPrefs(prefs800.data(), 10), kBackendPrefsRefused);
}

TEST(SinglePlayerBackendTest, AChatTextIsCutOnACharacterBoundaryAndStaysTerminated) {
    ToyGame game;
    SinglePlayerBackend b(&game, false, false);
    std::string text;
    while (text.size() < 500) text += "\xc3\xa9"; // é, two bytes each
    // The text is 500 bytes, far over what the event carries. Of 127 bytes the last would be the
    // first half of a character, so the cut falls back to 126, which is 63 whole characters.
    b.Chat(text.c_str(), -1);
    ASSERT_EQ(game.events.size(), 1u);
    const RollbackEvent& e = game.events[0];
    EXPECT_EQ(e.type, kRollbackEventChat);
    EXPECT_EQ(e.a, 0);
    EXPECT_EQ(e.b, -1);
    // Builds the string up to the first zero byte, so it depends on the payload being terminated.
    const std::string sent(reinterpret_cast<const char*>(e.payload));
    EXPECT_EQ(sent.size(), 126u); // 127 would split a character
    EXPECT_EQ(sent, text.substr(0, 126));
}

// Sets up a started sync test with one input byte per player. The game is declared before the back
// end, so it is destroyed after it and the listener pointer stays valid for the back end's whole
// life.
struct SyncTestRun {
    ToyGame game;
    std::unique_ptr<SyncTestBackend> b;
    explicit SyncTestRun(int players, bool random = false) {
        game.players = players;
        b = std::make_unique<SyncTestBackend>(&game, "test", players, 1, false, false);
        game.backend = game.syncTest = b.get();
        b->UseRandomInput(random);
        for (int p = 1; p <= players; ++p) {
            std::int32_t h;
            b->AddPlayer({p == 1 ? 0 : 1, p}, &h);
        }
        // Starts the session; input is added only after this.
        b->Poll();
    }
    // Feeds handle 0 only, once per first run. Second runs do not pass through this loop, so their
    // input has to come from what the back end kept.
    void Frames(int n, std::uint8_t input = 1) {
        for (int f = 0; f < n; ++f) {
            b->AddLocalInput(0, &input, 1);
            game.Frame();
        }
    }
};

// The first frame runs once and the other 599 twice. Sum and frames still end at 600, because each
// second run starts from a loaded state; without the load they would reach 1199.
TEST(SyncTestBackendTest, ADeterministicGameRunsEveryFrameFromTheSecondTwiceWithoutAReport) {
    SyncTestRun run(1);
    testing::internal::CaptureStderr();
    run.Frames(600);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(run.game.runs, 600);
    EXPECT_EQ(run.game.reruns, 599);
    EXPECT_TRUE(run.game.logged.empty());
    EXPECT_EQ(run.game.diffs, 0);
    EXPECT_EQ(err, "");
    EXPECT_EQ(run.game.frames, 600);
    EXPECT_EQ(run.game.sum, 600);
}

TEST(SyncTestBackendTest, AChangeOutsideTheInputsIsDumpedDiffedAndReportedForItsFrame) {
    SyncTestRun run(1);
    run.game.nondeterministic = true;
    testing::internal::CaptureStderr();
    run.Frames(8);
    const std::string err = testing::internal::GetCapturedStderr();
    // One mismatch gives one pair of dumps and one diff: the extra 1000 is added only at frame 5,
    // so frames 6 to 8 agree again.
    EXPECT_EQ(run.game.logged, (std::vector<std::string>{"state-original.log", "state-rollback.log"}));
    EXPECT_EQ(run.game.diffs, 1);
    // Matches only up to the bracket, leaving the checksum values open.
    EXPECT_NE(err.find("Checksum for frame 5 does not match saved ("), std::string::npos) << err;
    EXPECT_EQ(err.find("Frame number"), std::string::npos) << err;
}

TEST(SyncTestBackendTest, RandomInputGivesOtherPlayersFreshBytesRepeatedInTheSecondRun) {
    SyncTestRun run(3, true);
    // A fixed seed keeps the std::rand sequence repeatable from run to run.
    std::srand(99);
    run.Frames(40);
    // Runs come as pairs from the second frame on: first run, then its second run.
    const auto& seen = run.game.inputsSeen;
    // 40 first runs plus 39 second runs.
    ASSERT_EQ(seen.size(), 79u);
    int differing = 0;
    // Index 0 is the lone first frame, so pairs start at the odd indexes: 1 and 2, 3 and 4, up to
    // 77 and 78.
    for (std::size_t k = 1; k + 1 < seen.size(); k += 2) {
        EXPECT_EQ(seen[k], seen[k + 1]) << k;
        // Compares a frame with the one before it, two entries back. That makes 38 comparisons, of
        // which at least 16 must differ.
        if (k >= 3 && seen[k] != seen[k - 2]) ++differing;
        // Byte 0 belongs to the player fed by Frames(), so random input must leave it at 1.
        EXPECT_EQ(seen[k][0], 1);
    }
    EXPECT_GT(differing, 15);
}

TEST(SyncTestBackendTest, SyncOnFrameSkipsTheCheckOfThatFrameAndTheNextAndTheConfirmedFrameFollows) {
    SyncTestRun run(1);
    EXPECT_EQ(run.b->GetConfirmedFrame(), 0);
    run.Frames(4);
    EXPECT_EQ(run.game.reruns, 3);
    // Between frames the confirmed frame trails the count by one, whereas the list below was
    // sampled inside the second runs.
    EXPECT_EQ(run.b->GetConfirmedFrame(), run.b->SyncCore().FrameCount() - 1);
    // During each second run the confirmed frame is the frame count reached so far.
    ASSERT_EQ(run.game.confirmedInRerun.size(), 3u);
    EXPECT_EQ(run.game.confirmedInRerun, (std::vector<std::int32_t>{1, 2, 3}));
    run.b->SyncOnFrame(0);
    // Both frames run once only, so the count stays at 3; the third frame after the call is
    // checked again and brings it to 4.
    run.Frames(2);
    EXPECT_EQ(run.game.reruns, 3);
    run.Frames(1);
    EXPECT_EQ(run.game.reruns, 4);
}

// Built by hand because SyncTestRun fixes the input at one byte. The values 1 to 16 and 101 to 116
// do not overlap, so swapped, shifted or cut slices show up in the comparison.
TEST(SyncTestBackendTest, EachPlayersWholeInputGoesToItsOwnSliceWhateverTheTotal) {
    ToyGame game;
    game.players = 2;
    game.inputSize = 16; // 32 bytes for the frame
    SyncTestBackend b(&game, "test", 2, 16, false, false);
    game.backend = game.syncTest = &b;
    b.UseRandomInput(false);
    std::int32_t h;
    b.AddPlayer({0, 1}, &h);
    b.AddPlayer({1, 2}, &h);
    b.Poll();
    std::uint8_t mine[16], theirs[16];
    for (int k = 0; k < 16; ++k) mine[k] = std::uint8_t(1 + k), theirs[k] = std::uint8_t(101 + k);
    b.AddLocalInput(0, mine, 16);
    b.AddLocalInput(1, theirs, 16);
    ASSERT_TRUE(game.Frame());
    const std::vector<std::uint8_t>& in = game.inputsSeen.at(0);
    EXPECT_EQ(std::vector<std::uint8_t>(in.begin(), in.begin() + 16), std::vector<std::uint8_t>(mine, mine + 16));
    EXPECT_EQ(std::vector<std::uint8_t>(in.begin() + 16, in.end()), std::vector<std::uint8_t>(theirs, theirs + 16));
}

// With two players the valid numbers are 1 and 2, and the handle is the number less one. The
// preference event carries the player's number, not the handle.
TEST(SyncTestBackendTest, PlayersAndPreferences) {
    ToyGame game;
    SyncTestBackend b(&game, "test", 2, 1, false, true);
    std::int32_t handle = -1;
    EXPECT_EQ(b.AddPlayer({0, 0}, &handle), kBackendBadPlayer);
    EXPECT_EQ(b.AddPlayer({0, 3}, &handle), kBackendBadPlayer);
    EXPECT_EQ(b.AddPlayer({1, 2}, &handle), kBackendOk);
    EXPECT_EQ(handle, 1);
    const std::uint8_t prefs[2] = {4, 5};
    EXPECT_EQ(b.SetPlayerPrefs(prefs, 2, 2), kBackendOk);
    ASSERT_EQ(game.events.size(), 1u);
    EXPECT_EQ(game.events[0].type, kRollbackEventPrefs);
    EXPECT_EQ(game.events[0].a, 2);
    EXPECT_EQ(b.StartGame(), kBackendOk);
    b.Poll();
    // As in the single-player back end, starting the game closes preferences, even for a player
    // who has sent none.
    EXPECT_EQ(b.SetPlayerPrefs(prefs, 2, 1), kBackendPrefsRefused);
    const std::uint8_t in = 1;
    EXPECT_EQ(b.AddLocalInput(5, &in, 1), kBackendBadPlayer); // a player who is not in the game
}

} // namespace
