// A rollback game end to end in a game whose objects the builder writes: two players in the sync
// test, every frame run twice from the state before, for 600 frames; a variable that changes from
// outside the inputs is found by the state comparison, which names it.
//
// Sections: the session and its listener (the sync test, summaries, guards, player objects,
// readiness); the script interface; the session events a connection would raise.
#include "Host/FS/FileSystem.h"
#include "Files/Code/CompiledCall.h"
#include "Files/Run/Run_Main.h"
#include "Files/Runner/CommandLine.h"
#include "Files/Support/Support_Random.h"
#include "Files/Variable/Variable.h"
#include "multiplayer/Rollback_Input.h"
#include "multiplayer/Rollback_Services.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Object/RTree.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Services.h"
#include "multiplayer/Rollback_Session.h"
#include "multiplayer/Rollback_State.h"
#include "support/BuiltinByName.h"
#include "support/EventsTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using events_test::EventsTest;
using events_test::Obj;

// Row numbers for the Player's step, start and session events. Tests hang their own code on a row
// through g_rowBody.
constexpr int kStepRow = 3, kStartRow = 4, kSessionRow = 5;
int g_outsideCounter = 0; // changes on every run of a step, outside the game state

// Fixture for a whole session without a window, devices or a connection. The stages of a frame and
// the input devices are replaced by lambdas, two managed players stand in the room, and the
// process works in a directory of its own because the sync test writes its dumps there.
class RollbackSessionTest : public EventsTest {
protected:
    void SetUp() override {
        EventsTest::SetUp();
        // The input definition is global. One left from an earlier test would change the size of
        // the input in the state.
        Rollback_ClearInputDefinition();
        test_world::LoadObjects(
            {Obj("Player", -1,
                 {{3, 0, kStepRow}, {7, kRollbackStartEvent, kStartRow}, {7, kRollbackSessionEvent, kSessionRow}})});
        ObjectLists_Build();
        // These four stages do nothing here, so that a frame step comes down to the game logic and
        // the rollback around it.
        g_RollbackStages.garbageCollectStep = [] {};
        g_RollbackStages.inputStep = [] {};
        g_RollbackStages.drawStep = [] {};
        g_RollbackStages.garbageCollectEnd = [] {};
        // The right key counts as held at all times, so a player who reads this device moves by +1
        // in x at each step.
        g_RollbackInputDevices.keyHeld = [](int key) { return key == 39; }; // right held
        g_RollbackInputDevices.gamepadConnected = [] { return false; };
        for (int p = 0; p < 2; ++p) {
            CInstance* i = Make(0, 100, 100);
            i->m_instanceFlags |= kInstanceManaged | kInstanceCreated;
            // Tells the Step() code whose input this instance follows. The tests that create real
            // player objects use "player_id" instead.
            i->SetMemberReal("player", p, 0);
            players_[p] = i;
        }
        // The process id keeps test processes that run side by side out of each other's directory.
        dir_ = std::filesystem::temp_directory_path() / ("rollback_session_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
        // Called after each change of the working directory, here and in TearDown(), so that a
        // directory remembered from before isn't used for relative paths.
        Host::ForgetWorkingDirectory();
    }
    void TearDown() override {
        // Leaving only asks for the reset; the frame step after it carries it out. Both must come
        // before the stages and devices go back to their defaults, as that step still runs through
        // them.
        Rollback_LeaveGame();
        Rollback_FrameStep(nullptr); // the reset
        RollbackStages_Defaults();
        RollbackInputDevices_Defaults();
        Rollback_ClearInputDefinition();
        // Goes back to the old directory before the temporary one is removed, so the process isn't
        // left standing in a directory that no longer exists.
        std::filesystem::current_path(old_);
        Host::ForgetWorkingDirectory();
        std::filesystem::remove_all(dir_);
        EventsTest::TearDown();
    }
    // The step: each player moves by its own input and by a random step from the game's generator.
    static void Step(bool drift) {
        // Captures drift by value because the body is kept in a global table and runs long after
        // Step() has returned.
        events_test::g_rowBody[kStepRow] = [drift](int, CInstance* self, CInstance*) {
            const RValue* id = self->FindMember("player");
            if (!id) id = self->FindMember("player_id"); // the player objects
            // An instance with neither variable belongs to no player and is left alone.
            if (!id) return;
            const int player = id->ToInt32();
            ZDObjectBase* in = Rollback_GetInput(player, true);
            // Right minus left gives 1, 0 or -1, with 0 when both are held.
            const float dx = static_cast<float>(in->FindMember("right")->ToReal() - in->FindMember("left")->ToReal());
            // The random part goes into y and the input into x, so a fault in restoring the
            // generator and one in replaying the input show up in different places.
            self->SetPosition(self->x + dx, self->y + static_cast<float>(Random_Int(3)) - 1);
            if (in->FindMember("space")->ToReal() != 0)
                self->SetMemberReal("jumps", self->FindMember("jumps") ? self->FindMember("jumps")->val + 1 : 1, 0);
            // The counter lives outside the saved state, so going back a frame doesn't undo it.
            // The second run of a frame writes a higher number than the first, which is the
            // difference the sync test has to find.
            if (drift) self->SetMemberReal("drift", ++g_outsideCounter, 0);
        };
    }
    // Borrowed pointers to the two instances. The index is also the player number stored in each.
    CInstance* players_[2] = {};
    std::filesystem::path dir_, old_;
};

TEST_F(RollbackSessionTest, TwoPlayersRunSixHundredFramesOfTheSyncTestWithoutADesync) {
    Step(false);
    Rollback_CreateGame(2, true, nullptr);
    EXPECT_NE(console_.text.find("Starting in local synctest mode, all events will fire twice."), std::string::npos);
    EXPECT_TRUE(Rollback_Active);
    events_test::g_seen.clear();
    // The session reports a checksum mismatch on the error output, so that text must be captured
    // to show that none came up in 600 frames.
    testing::internal::CaptureStderr();
    for (int f = 0; f < 600; ++f) Rollback_FrameStep(nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.substr(0, 200), "") << console_.text.substr(0, 3000);
    EXPECT_TRUE(g_Rollback.running);
    EXPECT_EQ(g_Rollback.currentFrame, 600);
    // Every frame from the second ran twice: 600 + 599 Step events for each of the two players.
    int steps = 0;
    // Adds 1 for each entry of the step row and 0 for the others.
    for (const events_test::Seen& seen : events_test::g_seen) steps += seen.row == kStepRow;
    // With two players this makes 2398 step events. A count of 1200 would mean that the frames
    // weren't run a second time.
    EXPECT_EQ(steps, 2 * (600 + 599));
    // 100 at the start plus 600 steps of 1. Although the frames ran twice, x isn't 1299, because
    // the state is put back before the second run.
    EXPECT_FLOAT_EQ(players_[0]->x, 700); // right held for 600 frames
    // The dump files are written on a mismatch, so there must be none after a clean run. The
    // relative name points into this test's own directory.
    EXPECT_FALSE(std::filesystem::exists("state-original.log"));
}

TEST_F(RollbackSessionTest, AVariableChangedFromOutsideTheInputsIsFoundAndNamed) {
    Step(true);
    Rollback_CreateGame(2, true, nullptr);
    console_.text.clear();
    testing::internal::CaptureStderr();
    // Three frames are enough here, since the message expected below names frame 2.
    for (int f = 0; f < 3; ++f) Rollback_FrameStep(nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Checksum for frame 2 does not match saved ("), std::string::npos) << err;
    EXPECT_NE(console_.text.find("Instance 0 (Player) diff in varMap.drift: "), std::string::npos) << console_.text;
    // The x position follows from the input alone, so it must come out the same in both runs and
    // stay out of the report.
    EXPECT_EQ(console_.text.find("diff in i_x"), std::string::npos) << console_.text;
    // Each dump goes to its file, beginning with the state's summary.
    for (const char* name : {"state-original.log", "state-rollback.log"}) {
        std::ifstream in(name);
        const std::string dump((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A match at position 0 means that the dump starts with this text.
        EXPECT_EQ(dump.rfind("--------------------------\n** state summary **\ncurrent frame: ", 0), 0u) << name;
        EXPECT_NE(dump.find("number of instances: 2\n- Player, x: "), std::string::npos) << name;
    }
}

TEST_F(RollbackSessionTest, TheSummaryOfAnEmptyRoomShowsNoInstancesThenTheInputAndTheRandomState) {
    Step(false);
    Rollback_CreateGame(2, true, nullptr);
    Rollback_FrameStep(nullptr); // the game runs: the input buffers exist
    // The size depends on the input definition, so it is asked for and not written here as a
    // number.
    const std::size_t inputBytes = Rollback_OldCombinedInput().size();
    ASSERT_GT(inputBytes, 0u);
    // 16 bytes of header (frame 8, room 4, instance count 4), then the input, then the random
    // state. The bytes start as zeros, so the instance count at offset 12 is 0 without being
    // written.
    std::vector<std::uint8_t> state(16 + inputBytes + sizeof(RandomState), 0);
    const std::uint64_t frame = 7;
    const std::int32_t room = 3;
    std::memcpy(state.data(), &frame, 8);
    std::memcpy(state.data() + 8, &room, 4);
    state[16] = 0xab;
    RandomState random{};
    random.seed = 42;
    random.index = 5;
    random.words[0] = 0x1234;
    // The random state is placed from the end of the buffer, so its position holds for any input
    // size.
    std::memcpy(state.data() + state.size() - sizeof random, &random, sizeof random);
    console_.text.clear();
    Rollback_PrintStateSummary(state.data(), static_cast<std::int32_t>(state.size()));
    std::string expected =
        "** state summary **\ncurrent frame: 7, current room: 3\nsize: " + std::to_string(state.size()) +
        " bytes\n\nnumber of instances: 0\n\n\ninput data:\nab ";
    // The first input byte was printed as "ab"; the rest are zeros with two digits each.
    for (std::size_t k = 1; k < inputBytes; ++k) expected += "00 ";
    expected += "\nrandom state:\nseed: 42\nindex: 5\nstate: 1234 ";
    // Fifteen more words, as the first of the sixteen is the 1234 already added. The words print
    // in hexadecimal with at least four digits.
    for (int k = 1; k < 16; ++k) expected += "0000 ";
    expected += "\n";
    EXPECT_EQ(console_.text, expected);
}

TEST_F(RollbackSessionTest, TheSummaryOfDamagedOrShortBytesShowsNoInstances) {
    // Five bytes end inside the 8-byte frame number, so not even the header can be read.
    const std::uint8_t shortBytes[5] = {1, 2, 3, 4, 5};
    Rollback_PrintStateSummary(shortBytes, 5);
    Rollback_PrintStateSummary(nullptr, 0);
    // With all bytes at ff the instance count reads as -1 and the list can't be read, though the
    // buffer has the right overall length.
    std::vector<std::uint8_t> damaged(16 + Rollback_OldCombinedInput().size() + sizeof(RandomState), 0xff);
    Rollback_PrintStateSummary(damaged.data(), static_cast<std::int32_t>(damaged.size()));
    // One line for each of the three calls, so none of them may give up before printing its
    // summary.
    EXPECT_EQ(console_.Count("number of instances: 0"), 3) << console_.text;
}

TEST_F(RollbackSessionTest, ManagedObjectsCannotChangeBeforeTheGameStarts) {
    Step(false);
    // Keeps the created game from starting by itself. The frame steps then go through the phase in
    // which managed objects may not be changed.
    g_Rollback.manualStart = true;
    Rollback_CreateGame(1, false, nullptr);
    EXPECT_NE(console_.text.find("Starting in single player mode."), std::string::npos);
    // Replaces the body from Step() with one that writes a variable through SetVariable(), where
    // the refusal has to happen.
    events_test::g_rowBody[kStepRow] = [](int, CInstance* self, CInstance*) {
        RValue v;
        v.InitNumber(5);
        Instance_AsObject(self)->SetVariable(Variable_FindOrAddSlot(self, "hp"), ARRAY_INDEX_NONE, &v);
    };
    console_.text.clear();
    Rollback_FrameStep(nullptr);
    EXPECT_FALSE(g_Rollback.running);
    EXPECT_NE(console_.text.find("Managed object can't be changed before the game has started"), std::string::npos)
        << console_.text;
    // The write was refused before the value was stored, so the variable didn't come into being
    // with another value either.
    EXPECT_EQ(players_[0]->FindMember("hp"), nullptr);
    // The request takes effect in the frame step that follows, and the same event body may then
    // store its 5.
    Rollback_StartGame();
    Rollback_FrameStep(nullptr);
    EXPECT_TRUE(g_Rollback.running);
    EXPECT_EQ(players_[0]->FindMember("hp")->val, 5);
    // g_Rollback is global, so the setting is taken back for the tests that expect a game to start
    // by itself.
    g_Rollback.manualStart = false;
}

} // namespace

TEST_F(RollbackSessionTest, PersistentInstancesAreWarnedAboutReferencesOutsideTheRoomOnce) {
    CInstance* keeper = players_[0];
    // The walk starts from persistent instances, so this flag decides whose variables are looked
    // at.
    keeper->m_instanceFlags |= kInstancePersistent;
    CInstance* outsider = Make(0); // not managed: not in the state
    const auto ref = [](CInstance* i) { return (std::int64_t(REFTYPE_INSTANCE) << 32) | std::uint32_t(i->id); };
    keeper->SetMemberRef("friend", ref(players_[1]), 0);
    // A struct that holds itself and, twice over, a reference to the outsider.
    RValue box;
    RValue_InitNewStruct(&box);
    // The struct contains itself, so a walk that didn't remember where it had been would never
    // end.
    box.pObject->SetMemberValue("self", &box, 0);
    box.pObject->SetMemberRef("lost", ref(outsider), 0);
    keeper->SetMemberValue("box", &box, 0);
    // The same struct under a second name. Each struct is to be visited once, so the lost
    // reference must lead to one warning and not two.
    keeper->SetMemberValue("again", &box, 0);
    // A reference of another kind keeps its value in the state: nothing to warn about.
    keeper->SetMemberRef("icon", (std::int64_t(REFTYPE_SPRITE) << 32) | 424242u, 0);
    // A non-persistent instance is not walked, whatever it holds.
    players_[1]->SetMemberRef("ignored", ref(outsider), 0);
    console_.text.clear();
    // The reference to players_[1] gives no warning because that instance is managed, so the state
    // holds it and can find it again.
    Rollback_CheckPersistentReferences();
    EXPECT_EQ(console_.Count("Warning! Object referenced in variable"), 1) << console_.text;
    EXPECT_NE(console_.text.find("Warning! Object referenced in variable 'lost' does not exist in the current room."),
              std::string::npos);
}

TEST_F(RollbackSessionTest, TheStartEventIsRaisedOnceWithFirstStart) {
    Step(false);
    std::vector<bool> starts;
    // The vector is captured by reference, so the start events must all be raised while this test
    // is still running. The parameter is read inside the event, where it describes the start.
    events_test::g_rowBody[kStartRow] = [&starts](int, CInstance*, CInstance*) {
        starts.push_back(g_Rollback.eventParam->FindMember("first_start")->val != 0);
        EXPECT_EQ(g_Rollback.eventParam->FindMember("num_players")->val, 1);
    };
    // A game of one player has no input for player 1, so the second instance follows player 0 too.
    players_[1]->SetMemberReal("player", 0, 0); // one player: both instances read player 0
    Rollback_CreateGame(1, false, nullptr);
    for (int f = 0; f < 5; ++f) Rollback_FrameStep(nullptr);
    // One start event per instance of the room (two), each with first_start true.
    EXPECT_EQ(starts, (std::vector<bool>{true, true}));
    EXPECT_EQ(g_Rollback.currentFrame, 5);
    Rollback_LeaveGame();
    // The reset happens in the step after leaving. The session type and the active flag are
    // therefore checked after this call.
    Rollback_FrameStep(nullptr);
    EXPECT_NE(console_.text.find("Resetting the game state"), std::string::npos);
    EXPECT_EQ(g_Rollback.sessionType, kSessionNone);
    EXPECT_FALSE(Rollback_Active);
}

// The game logic before the start draws from the rollback generator: it is taken from the
// runner's own at creation, so it gives real numbers and not the zeros of an empty state.
std::vector<std::uint32_t> g_drawn;
TEST_F(RollbackSessionTest, BeforeTheStartTheGameLogicDrawsRealRandomNumbers) {
    g_drawn.clear();
    // The lambda captures nothing and reaches the list through the global, which is emptied first.
    // It draws twice for each run of the game logic.
    g_RollbackStages.updateStep = [] {
        g_drawn.push_back(Random_Next());
        g_drawn.push_back(Random_Next());
    };
    Random_SetSeed(123);
    // No preferences are ever handed in, so the game stays in the phase before its start through
    // both frame steps.
    g_Rollback.usePlayerPrefs = true; // the game waits for preferences
    Rollback_CreateGame(1, false, nullptr);
    Rollback_FrameStep(nullptr);
    Rollback_FrameStep(nullptr);
    EXPECT_FALSE(g_Rollback.running);
    // Two draws in each of two frames. The logic runs while the game waits, so the generator it
    // draws from must already be filled.
    ASSERT_EQ(g_drawn.size(), 4u);
    EXPECT_NE(g_drawn[0], g_drawn[1]);
    // Compares the last draw of the first frame with the first of the second: the sequence goes on
    // and isn't stuck on one number.
    EXPECT_NE(g_drawn[1], g_drawn[2]);
}

TEST_F(RollbackSessionTest, TheSyncTestMakesOnePlayerObjectPerPlayerWithItsInformation) {
    // The player objects need a layer to be created on. The room of this test has none until here.
    ASSERT_NE(Layer_Create(&roomStandIn_, 0, "Instances", kLayerKindOrdinary), nullptr);
    // Object 0 is the Player, so the session makes Players of its own beside the two the fixture
    // put in the room.
    g_Rollback.playerObjectIndex = 0;
    Step(false);
    Rollback_CreateGame(2, true, nullptr);
    Rollback_FrameStep(nullptr);
    ASSERT_EQ(g_Rollback.playerObjects.size(), 2u);
    struct Expect {
        const char* name;
        bool local;
        const char* type;
    } expect[] = {{"player 0", true, "User"}, {"player 1", false, "Guest"}};
    for (int p = 0; p < 2; ++p) {
        // The session keeps instance ids and not pointers, so each object is looked up by the id
        // stored for its player.
        CInstance* o = Instance_FindById(g_Rollback.playerObjects[p]);
        ASSERT_NE(o, nullptr) << p;
        EXPECT_STREQ(o->FindMember("player_name")->GetStringOrEmpty(), expect[p].name);
        EXPECT_EQ(o->FindMember("player_local")->val != 0, expect[p].local);
        EXPECT_STREQ(o->FindMember("player_type")->GetStringOrEmpty(), expect[p].type);
        EXPECT_EQ(o->FindMember("player_id")->val, p);
        // Preferences aren't in use in this game, but the variable exists and holds undefined, so
        // game code can read it.
        EXPECT_EQ(o->FindMember("player_prefs")->Kind(), VALUE_UNDEFINED);
        // The avatar: a 64 x 64 disc in the drawing colour on a clear background.
        const int avatar = o->FindMember("player_avatar_sprite")->ToInt32();
        ASSERT_TRUE(Sprite_Exists(avatar)) << p;
        const CSprite* sprite = Sprite_Data(avatar);
        ASSERT_EQ(sprite->width, 64);
        ASSERT_EQ(sprite->height, 64);
        ASSERT_GE(sprite->frameBitmapCount, 1);
        const std::uint32_t* px = sprite->frameBitmaps[0]->pixels;
        // Pixels are numbered y * 64 + x, so row 32, column 32 is 2080. The highest byte is the
        // opacity and the low 24 bits hold the colour, which must be the current drawing colour.
        EXPECT_EQ(px[32 * 64 + 32], 0xFF000000u | (Draw_GetColour() & 0xFFFFFFu)) << "centre";
        // Column 1 of the middle row. The disc reaches nearly to the edge of the sprite, so this
        // pixel must be opaque already.
        EXPECT_EQ(px[32 * 64 + 1] >> 24, 0xFFu) << "inside the left edge";
        EXPECT_EQ(px[0] >> 24, 0u) << "corner";
        // The last pixel, 63 * 64 + 63 = 4095. Together with pixel 0 it shows that opposite
        // corners lie outside the disc.
        EXPECT_EQ(px[63 * 64 + 63] >> 24, 0u) << "corner";
    }
    EXPECT_TRUE(g_Rollback.listener.ArePlayersReady());
    console_.text.clear();
    // The players are 0 and 1, so 2 is the first number out of range. The answer is an object
    // without members and not null, so a script can go on with it.
    ZDObjectBase* info = Rollback_GetPlayerInfo(2);
    EXPECT_EQ(info->m_pMembers, nullptr);
    EXPECT_NE(console_.text.find("Info player_id 2 is out of range."), std::string::npos);
    // Back to no player object, as other tests expect the session to make none.
    g_Rollback.playerObjectIndex = -1;
}

TEST_F(RollbackSessionTest, StatesPackAndUnpackThroughTheListenerAndJunkUnpacksToNothing) {
    std::vector<std::uint8_t> state(4000);
    // A pattern that repeats after 7 bytes, so it must pack to fewer than 4000 bytes.
    for (std::size_t i = 0; i < state.size(); ++i) state[i] = static_cast<std::uint8_t>(i % 7);
    std::uint8_t* packed = nullptr;
    std::int32_t packedSize = 0;
    ASSERT_TRUE(g_Rollback.listener.CompressBuffer(state.data(), 4000, &packed, &packedSize));
    EXPECT_GT(packedSize, 0);
    EXPECT_LT(packedSize, 4000);
    std::uint8_t* unpacked = nullptr;
    std::int32_t unpackedSize = 0;
    ASSERT_TRUE(g_Rollback.listener.DecompressBuffer(packed, packedSize, &unpacked, &unpackedSize));
    ASSERT_EQ(unpackedSize, 4000);
    EXPECT_EQ(std::memcmp(unpacked, state.data(), 4000), 0);
    // Buffers that come out of the listener go back through its own Free(), and both belong to the
    // caller until then.
    g_Rollback.listener.Free(packed);
    g_Rollback.listener.Free(unpacked);
    const std::uint8_t junk[] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_FALSE(g_Rollback.listener.DecompressBuffer(junk, 8, &unpacked, &unpackedSize));
    // The pointer still held the address freed above. The failed call must overwrite it with null,
    // or the caller might free it again.
    EXPECT_EQ(unpacked, nullptr);
    EXPECT_EQ(unpackedSize, 0);
    EXPECT_FALSE(g_Rollback.listener.CompressBuffer(state.data(), 0, &packed, &packedSize));
}

TEST_F(RollbackSessionTest, PlayersAreNotReadyWhileAnAvatarIsMissingOrNotLoaded) {
    Rollback_CreateGame(2, true, nullptr);
    // Marks both players as having no object. What remains to decide readiness is whether their
    // avatars are there.
    g_Rollback.playerObjects[0] = -1;
    g_Rollback.playerObjects[1] = -1;
    // The avatars of the sync test are ready as soon as the game is created, which gives the
    // starting point for the changes below.
    EXPECT_TRUE(g_Rollback.listener.ArePlayersReady());
    const int stored = g_Rollback.playerInfo[1].avatarSprite;
    const std::uint32_t dot = 0xFFFFFFFFu;
    // Replaces the stored avatar by a bitmap that still has to load. The sprite exists, so a check
    // for existence alone would wrongly call the player ready.
    Sprite_Data(stored)->LoadFromBitmap(&dot, 1, 1, 0, false, false, false, 0, 0); // still loading
    EXPECT_FALSE(g_Rollback.listener.ArePlayersReady());
    g_Rollback.playerInfo[1].avatarSprite = -1;
    EXPECT_FALSE(g_Rollback.listener.ArePlayersReady());
    g_Rollback.playerObjects[5] = -1; // a player with no information
    // Gives player 1 an avatar that is loaded, so the remaining reason for not being ready is
    // player 5, who has an entry among the objects but none among the information.
    g_Rollback.playerInfo[1].avatarSprite = g_Rollback.playerInfo[0].avatarSprite;
    EXPECT_FALSE(g_Rollback.listener.ArePlayersReady());
    g_Rollback.running = true; // once running, the avatars no longer matter
    EXPECT_TRUE(g_Rollback.listener.ArePlayersReady());
    // The game never really started, so the flag is taken back before TearDown() leaves it.
    g_Rollback.running = false;
}

TEST_F(RollbackSessionTest, WithoutAPlayerObjectEachPlayerGetsTheLineAboutManualObjects) {
    ASSERT_NE(Layer_Create(&roomStandIn_, 0, "Instances", kLayerKindOrdinary), nullptr);
    Step(false);
    Rollback_CreateGame(2, true, nullptr);
    console_.text.clear();
    Rollback_FrameStep(nullptr);
    // Once for each of the two players. The layer exists here, so the missing player object is the
    // one reason for the line.
    EXPECT_EQ(console_.Count("If player objects are created manually, make sure they are managed"), 2);
    EXPECT_NE(console_.text.find("Creating 2 player objects in room."), std::string::npos);
}

TEST_F(RollbackSessionTest, ChatAndPreferencesReachTheGameAsSessionEvents) {
    std::vector<std::int64_t> ids;
    // Notes the event id while the event runs. Both instances raise it, so an id can appear twice
    // in the list and the tests look at the last one.
    events_test::g_rowBody[kSessionRow] = [&ids](int, CInstance*, CInstance*) { ids.push_back(g_Rollback.eventId); };
    g_Rollback.usePlayerPrefs = true;
    Rollback_CreateGame(2, true, nullptr);
    // The target -1 stands for everyone, as the console line shows, and reaches the script
    // unchanged in "to".
    g_Rollback.backend->Chat("hello", -1);
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(ids.back(), kRollbackEventChat);
    EXPECT_STREQ(g_Rollback.eventParam->FindMember("message")->GetStringOrEmpty(), "hello");
    EXPECT_EQ(g_Rollback.eventParam->FindMember("to")->val, -1);
    EXPECT_NE(console_.text.find("Received chat message from player 0 to everyone: \"hello\"."), std::string::npos);
    // Preferences: a number is the kind word 0 and its double.
    RValue v;
    v.InitNumber(42);
    std::vector<std::uint8_t> bytes;
    RollbackState_WriteValue(bytes, v);
    ASSERT_EQ(bytes.size(), 12u);
    EXPECT_EQ(bytes[0], 0);
    // The bytes carry a written value, so the script gets back the number 42 and not a buffer. The
    // 1 is the player the preferences belong to, though they were handed in on this machine.
    EXPECT_EQ(g_Rollback.backend->SetPlayerPrefs(bytes.data(), 12, 1), kBackendOk);
    EXPECT_EQ(ids.back(), kRollbackEventPrefs);
    EXPECT_EQ(g_Rollback.eventParam->FindMember("preferences")->val, 42);
    EXPECT_EQ(g_Rollback.eventParam->FindMember("player_id")->val, 1);
    EXPECT_TRUE(g_Rollback.prefs[1].set);
}

// ---- The script interface.

namespace {

// Adds the script functions and variables to the session fixture, so the tests go through the
// names that a script would use.
class RollbackBuiltinsTest : public RollbackSessionTest {
protected:
    void SetUp() override {
        RollbackSessionTest::SetUp();
        // A static initialiser runs once in the process, so the functions and variables aren't
        // registered again for each test.
        static const bool registered = (Function_Rollback_Register(), Rollback_RegisterVariables(), true);
        (void)registered;
    }
    // Calls a function by its script name. A test passes the calling instance only where the
    // function reads something from it.
    RValue Call(const char* name, std::vector<RValue> args = {}, CInstance* self = nullptr) {
        return test_support::CallBuiltinByName(name, args, self);
    }
    static RValue Num(double d) {
        RValue v;
        v.InitNumber(d);
        return v;
    }
    static RValue Bool(bool b) {
        RValue v;
        v.InitBool(b);
        return v;
    }
};

TEST_F(RollbackBuiltinsTest, CreationPicksTheBackEndAndAJoinAttemptRefusesTheDefinesAfterIt) {
    struct Case {
        const char* what;
        std::vector<RValue> args;
        int session;
        const char* message;
    } cases[] = {
        {"two players, sync test by default",
         {Num(2)},
         kSessionSyncTest,
         "Starting in local synctest mode, all events will fire twice."},
        {"one player without the sync test",
         {Num(1), Bool(false)},
         kSessionSinglePlayer,
         "Starting in single player mode."},
        {"two players without the sync test", {Num(2), Bool(false)}, kSessionNetwork, "are not supported"},
        {"five players",
         {Num(5)},
         kSessionSyncTest,
         "rollback_create_game, number of players set to 5 but must be in the range 1 to 4."},
    };
    for (Case& c : cases) {
        console_.text.clear();
        Call("rollback_create_game", c.args);
        // Five players lie outside the range and lead to the message, yet a sync test session is
        // still made.
        EXPECT_EQ(g_Rollback.sessionType, c.session) << c.what;
        EXPECT_NE(console_.text.find(c.message), std::string::npos) << c.what << ": " << console_.text;
        // Only the network case ends without a back end. It still counts as a created game, which
        // the refused defines below rely on.
        EXPECT_EQ(g_Rollback.backend != nullptr, c.session != kSessionNetwork) << c.what;
        // Every define is refused once a game was created, even one that made no session.
        console_.text.clear();
        Call("rollback_use_manual_start");
        Call("rollback_define_input", {Num(0)});
        EXPECT_NE(console_.text.find("rollback_use_manual_start must be called before rollback_create_game and "
                                     "rollback_join_game."),
                  std::string::npos)
            << c.what;
        EXPECT_NE(console_.text.find("rollback_define_input must be called before"), std::string::npos) << c.what;
        // Chat needs a connected network game; the local kinds take it without a word.
        console_.text.clear();
        Call("rollback_chat", {Num(1), Num(0)});
        // Both sides are truth values: the message must be there in the network case and must be
        // missing in the others.
        EXPECT_EQ(console_.text.find("Could not call rollback_chat before fully connected to the game. Try waiting for "
                                     "the rollback_game_info event.") != std::string::npos,
                  c.session == kSessionNetwork)
            << c.what << ": " << console_.text;
        Rollback_LeaveGame();
        // Carries out the reset that leaving asked for. Without it the next case would find a game
        // already created.
        Rollback_FrameStep(nullptr);
        EXPECT_FALSE(g_Rollback.created) << c.what;
    }
    // Joining fails and says so with a real false, not undefined, so a script can test the result.
    RValue joined = Call("rollback_join_game", {Num(0)});
    EXPECT_EQ(joined.Kind(), VALUE_BOOL);
    EXPECT_EQ(joined.val, 0);
    // Rollback is active as after a creation: managed instances leave the collision trees.
    EXPECT_TRUE(Rollback_Active);
    EXPECT_TRUE(g_RTreeSkipMask & kInstanceManaged);
    console_.text.clear();
    Call("rollback_use_late_join");
    EXPECT_NE(console_.text.find("rollback_use_late_join must be called before"), std::string::npos);
}

TEST_F(RollbackBuiltinsTest, TheLocalPlayerOfANetworkGameNotConnectedReadsTheDefaultPreferences) {
    // Sets the defaults before the creation, since the defines are refused afterwards.
    Call("rollback_use_player_prefs", {Num(42)});
    Call("rollback_create_game", {Num(2), Bool(false)});
    ASSERT_EQ(g_Rollback.sessionType, kSessionNetwork);
    // Without an argument the local player is meant. A game with no connection hasn't received any
    // preferences, so the defaults given above must come back.
    const RValue prefs = Call("rollback_get_player_prefs");
    EXPECT_EQ(prefs.Kind(), VALUE_REAL);
    EXPECT_EQ(prefs.val, 42);
    EXPECT_EQ(Call("rollback_get_player_prefs", {Num(1)}).Kind(), VALUE_UNDEFINED); // another player: its entry
}

// A join attempt leaves the seed read-only; once the attempt is left and reset, scripts can set
// the seed again.
TEST_F(RollbackBuiltinsTest, AfterAJoinAttemptIsLeftTheSeedCanBeSetAgain) {
    Call("rollback_join_game", {Num(0)});
    EXPECT_TRUE(g_RandomSeedReadOnly);
    Call("rollback_leave_game", {Num(0)});
    // The reset belongs to the frame step. The seed is checked after it because leaving alone only
    // requests the reset.
    Rollback_FrameStep(nullptr);
    EXPECT_FALSE(g_RandomSeedReadOnly);
}

TEST_F(RollbackBuiltinsTest, InputAndSyncOnFrameThroughTheBuiltins) {
    // Asked before a game exists, the function answers 0 and doesn't fail, so scripts may call it
    // at any time.
    EXPECT_EQ(Call("rollback_sync_on_frame", {Num(0)}).val, 0);
    console_.text.clear();
    Call("rollback_get_input", {Num(0)});
    EXPECT_NE(console_.text.find("Do not read player input before the game has started. Call to rollback_get_input()."),
              std::string::npos);
    Call("rollback_create_game", {Num(2)});
    Rollback_FrameStep(nullptr);
    ASSERT_TRUE(g_Rollback.running);
    // The same call now gives 1, since the game runs and, in a sync test, no input is being waited
    // for.
    EXPECT_EQ(Call("rollback_sync_on_frame", {Num(0)}).val, 1);
    console_.text.clear();
    Call("rollback_get_input", {Num(5)});
    EXPECT_NE(console_.text.find("Input player_id 5 is out of range."), std::string::npos) << console_.text;
    // Without an argument the calling instance's player_id is read, or player 0 with a message.
    console_.text.clear();
    // The instance is a new one without the variable player_id. The message is printed and the
    // call still returns the input object of player 0.
    RValue in = Call("rollback_get_input", {}, Make(0));
    EXPECT_NE(console_.text.find("Could not find player_id on this instance, you need to pass it in to "
                                 "rollback_get_input()."),
              std::string::npos);
    ASSERT_EQ(in.Kind(), VALUE_OBJECT);
    EXPECT_EQ(in.pObject->FindMember("right")->val, 1); // player 0 holds right
    RValue frame;
    ASSERT_TRUE(BuiltinVariable_Get(nullptr, BuiltinVariable_Find("rollback_current_frame"), ARRAY_INDEX_NONE, &frame));
    EXPECT_EQ(frame.Kind(), VALUE_INT64);
    // One frame step has run since the creation, so the current frame is 1. It comes as a 64-bit
    // integer and is read from v64, not from val.
    EXPECT_EQ(frame.v64, 1);
}

TEST_F(RollbackBuiltinsTest, TheApiServerFollowsTheApiEnvParameterAtEveryRead) {
    // Reads the variable anew on each call, so a changed command line has to show at the next read
    // and no earlier value may be kept. The text is copied before the value is released.
    const auto server = [] {
        RValue v;
        EXPECT_TRUE(BuiltinVariable_Get(nullptr, BuiltinVariable_Find("rollback_api_server"), ARRAY_INDEX_NONE, &v));
        std::string text = v.GetStringOrEmpty();
        v.Release();
        return text;
    };
    Runner_ParseCommandLine("game.exe");
    EXPECT_EQ(server(), "https://localhost");
    // The frontend setting is given along with the other one to show that each parameter is found
    // under its own name.
    Runner_ParseCommandLine("game.exe -x api_env=host frontend_env=front");
    EXPECT_EQ(server(), "https://host");
    EXPECT_EQ(Rollback_GetParameter("frontend"), "front"); // the key is a prefix
    EXPECT_EQ(Rollback_GetParameter("track"), "");
    Rollback_CreateGame(2, true, nullptr);
    // Creating a game copies the two names into the session, so they follow the command line as it
    // was at that moment.
    EXPECT_EQ(g_Rollback.apiHost, "host");
    EXPECT_EQ(g_Rollback.frontendHost, "front");
    Runner_ParseCommandLine("game.exe");
    // Neither the command line nor the host names belong to one test, so both go back to their
    // defaults.
    g_Rollback.apiHost = g_Rollback.frontendHost = "localhost";
}

} // namespace

// ---- The session events a connection would raise.

namespace {

// One event and what it must lead to. The numbers fill the record from its start, and the
// remaining fields say what the console, the script and the session have to show for it.
struct EventRow {
    const char* name;
    std::int32_t type, a, b, c;
    const char* text;   // placed at byte 16 of the record (after the third field), or null
    const char* line;   // the console line, or null for none
    bool performed;     // the game's session event ran with this id
    const char* member; // one parameter member and its value, or null
    double value;
    bool resetRequested;
};

// The clock of the start delay test. It stands still until the test moves it, so the delay doesn't
// depend on how fast the test runs.
std::int64_t g_fakeMicros = 0;

class RollbackEventsTest : public RollbackSessionTest {};

} // namespace

TEST_F(RollbackEventsTest, EachEventPrintsItsLineActsAndReachesTheGameWithItsParameter) {
    // The progress is count over total: 1 of 4 prints 25%, and a total of 0 prints 0% with no
    // division. Only the first step prints a line; a later one still reaches the game. The start
    // delay row is the one event the game isn't told about.
    const EventRow rows[] = {
        {"connected", 1000, 3, 0, 0, nullptr, "Connected to player 3.\n", true, "player_id", 3, false},
        {"synchronizing", 1001, 1, 1, 4, nullptr, "Synchronizing with player 1, progress: 25%\n", true, "total", 4,
         false},
        {"synchronizing, later step", 1001, 1, 2, 4, nullptr, nullptr, true, "count", 2, false},
        {"synchronizing, no total yet", 1001, 1, 1, 0, nullptr, "Synchronizing with player 1, progress: 0%\n", true,
         "total", 0, false},
        {"synchronized", 1002, 1, 0, 0, nullptr, "Synchronized with player 1.\n", true, "player_id", 1, false},
        {"interrupted", 1006, 1, 500, 0, nullptr, "Connection to player 1 interrupted, timeout: 500\n", true, "timeout",
         500, false},
        {"resumed", 1007, 1, 0, 0, nullptr, "Connection to player 1 resumed.\n", true, "player_id", 1, false},
        {"game full", 1008, 0, 0, 0, nullptr, "Game is full!\n", true, nullptr, 0, true},
        {"client version", 1010, 0, 0, 0, nullptr, "Client version unsupported\n", true, nullptr, 0, true},
        {"latency", 1015, 0, 0, 0, nullptr, "Latency too high, not allowed to join game.\n", true, nullptr, 0, true},
        {"game ended", 1012, 0, 0, 0, "bye", "The game has ended. Error: \n", true, nullptr, 0, true},
        {"start delay", 1005, 2, 0, 0, nullptr, nullptr, false, nullptr, 0, false},
    };
    std::vector<std::int64_t> ids;
    events_test::g_rowBody[kSessionRow] = [&ids](int, CInstance*, CInstance*) { ids.push_back(g_Rollback.eventId); };
    for (const EventRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a game of its own, as some events ask for a reset that would otherwise
        // show up in the row after.
        Rollback_CreateGame(2, true, nullptr);
        console_.text.clear();
        ids.clear();
        RollbackEvent event;
        event.type = row.type;
        event.a = row.a;
        event.b = row.b;
        // The record has three named numbers of 4 bytes, so the fourth goes into the first 4 bytes
        // of the payload and a text starts 4 bytes later, at byte 16.
        std::memcpy(event.payload, &row.c, 4);
        if (row.text) std::memcpy(event.payload + 4, row.text, std::strlen(row.text));
        g_Rollback.listener.OnEvent(event);
        if (row.line) {
            EXPECT_NE(console_.text.find(row.line), std::string::npos) << console_.text;
        } else {
            // Events without a line must print nothing at all, not just a different line.
            EXPECT_EQ(console_.text, "");
        }
        EXPECT_EQ(!ids.empty(), row.performed);
        if (row.performed) {
            // The script sees the number from the record as its event id, without any translation.
            EXPECT_EQ(ids.back(), row.type);
            if (row.member) {
                EXPECT_EQ(g_Rollback.eventParam->FindMember(row.member)->val, row.value);
            }
        }
        // Events that end the session only raise this request. The session is still there at this
        // point and goes away in a later frame step.
        EXPECT_EQ(g_Rollback.resetRequested, row.resetRequested);
        Rollback_LeaveGame();
        Rollback_FrameStep(nullptr);
    }
}

TEST_F(RollbackEventsTest, StatusesFollowTheConnectionAndADisconnectedPlayerLosesItsObject) {
    Rollback_CreateGame(2, true, nullptr);
    RollbackEvent event;
    event.type = kRollbackEventInterrupted;
    event.a = 1;
    g_Rollback.listener.OnEvent(event);
    EXPECT_EQ(g_Rollback.playerInfo[1].status, "INTERRUPTED");
    event.type = kRollbackEventResumed;
    g_Rollback.listener.OnEvent(event);
    EXPECT_EQ(g_Rollback.playerInfo[1].status, "RESUMED");
    // Lets one of the fixture's instances stand as the object of player 1, so there is something
    // for the disconnection to remove.
    g_Rollback.playerObjects[1] = players_[1]->id;
    event.type = kRollbackEventDisconnected;
    g_Rollback.listener.OnEvent(event);
    EXPECT_NE(console_.text.find("Disconnected from player 1.\n"), std::string::npos);
    EXPECT_EQ(g_Rollback.playerInfo[1].status, "DISCONNECTED");
    // The entry itself is erased. An id left in the map would point at an instance that is being
    // destroyed.
    EXPECT_EQ(g_Rollback.playerObjects.count(1), 0u);
    EXPECT_TRUE(players_[1]->m_instanceFlags &
                (kInstanceDestroyed | kInstanceDeferredDestroy)); // deferred in a sync test
    // A player who is not in the map: the line only, nothing else changes.
    event.a = 9;
    g_Rollback.listener.OnEvent(event);
    EXPECT_NE(console_.text.find("Disconnected from player 9.\n"), std::string::npos);
    // Looking up player 9 must not create an entry for it, as indexing a map would do.
    EXPECT_EQ(g_Rollback.playerInfo.count(9), 0u);
}

TEST_F(RollbackEventsTest, ThePlayerNumberFromAServerSetsTheLocalPlayerAndALateJoinFrame) {
    Rollback_CreateGame(1, false, nullptr);
    RollbackEvent event;
    event.type = kRollbackEventPlayerNumber;
    event.a = 2;
    event.b = 3;
    const std::int32_t frame = 120;
    // The third number of this event lies in the payload and holds the frame at which the player
    // joins a game already under way.
    std::memcpy(event.payload, &frame, 4);
    g_Rollback.listener.OnEvent(event);
    EXPECT_NE(console_.text.find("Server says you are player 2 of total 3 players.\n"), std::string::npos);
    EXPECT_EQ(g_Rollback.localPlayer, 2);
    EXPECT_EQ(g_Rollback.players, 3);
    EXPECT_TRUE(g_Rollback.connected);
    EXPECT_TRUE(g_Rollback.lateJoin);
    // The session takes over the frame of the running game, 120, and doesn't start counting at 0.
    EXPECT_EQ(g_Rollback.currentFrame, 120);
    // The input was set up for one player at the creation, so it has to be resized to the total
    // the server gave.
    EXPECT_EQ(Rollback_InputPlayerCount(), 3);
    EXPECT_EQ(g_Rollback.eventParam->FindMember("num_players")->val, 3);
}

namespace {
// A back end that keeps what the session hands it when a server assigns the player number.
struct RecordingBackend final : Backend {
    // Start values that no test hands in, so a call that never came can be told from one that
    // passed 0 or -1.
    int delay = -100, latency = -100;
    std::vector<std::uint8_t> localPrefs;
    int AddPlayer(const RollbackPlayer&, std::int32_t* handle) override {
        *handle = 0;
        return kBackendOk;
    }
    int AddLocalInput(std::int32_t, const std::uint8_t*, int) override { return kBackendOk; }
    int SyncInput(std::uint8_t*, int, std::int32_t*) override { return kBackendOk; }
    int SetFrameDelay(int frames) override {
        delay = frames;
        return kBackendOk;
    }
    int SetExtraNetworkLatency(int frames) override {
        latency = frames;
        return kBackendOk;
    }
    int SetLocalPlayerPrefs(const std::uint8_t* bytes, std::uint32_t length) override {
        // Copies the bytes, so the test can compare them after the call without relying on the
        // session's buffer.
        localPrefs.assign(bytes, bytes + length);
        return kBackendOk;
    }
};
} // namespace

TEST_F(RollbackEventsTest, ThePlayerNumberHandsTheDelayTheLatencyAndTheDefaultPreferencesToTheSession) {
    Rollback_CreateGame(1, false, nullptr);
    auto recording = std::make_unique<RecordingBackend>();
    // The pointer is taken before the object is moved into the session, which then owns it. It may
    // be used until the session replaces or drops its back end.
    RecordingBackend* b = recording.get();
    g_Rollback.backend = std::move(recording);
    g_Rollback.inputFrameDelay = 3;
    g_Rollback.extraLatency = 2;
    RollbackEvent event;
    event.type = kRollbackEventPlayerNumber;
    event.a = 1;
    event.b = 2;
    // A frame of -1 means no late join, so lateJoin has to stay false, unlike in the test above
    // where the frame was 120.
    const std::int32_t noLateJoin = -1;
    std::memcpy(event.payload, &noLateJoin, 4);
    g_Rollback.listener.OnEvent(event);
    EXPECT_EQ(b->delay, 3);
    EXPECT_EQ(b->latency, 2);
    // The session must not call the function at all while preferences are off, so the recorded
    // bytes stay empty.
    EXPECT_TRUE(b->localPrefs.empty()) << "preferences are not in use";
    EXPECT_FALSE(g_Rollback.lateJoin);
    // With preferences in use and local defaults set, they go to the session too.
    g_Rollback.usePlayerPrefs = true;
    g_Rollback.localDefaultPrefs.data = {0, 0, 0, 0, 1, 2, 3, 4};
    g_Rollback.localDefaultPrefs.set = true;
    // The same record a second time. Only the settings of the session have changed, so the new
    // bytes come from them.
    g_Rollback.listener.OnEvent(event);
    EXPECT_EQ(b->localPrefs, g_Rollback.localDefaultPrefs.data);
    // These settings lie in the global session and are set back for the tests that follow.
    g_Rollback.inputFrameDelay = -1;
    g_Rollback.extraLatency = 0;
}

TEST_F(RollbackEventsTest, AStartDelayHoldsTheGameLogicUntilTheClockPassesIt) {
    Step(false);
    const double oldFps = FrameTimer_GetFPS(&g_MainFrameTimer);
    // The delay is given in frames, so the expected time depends on this speed. The old one is
    // kept, as the timer is shared by the whole program.
    FrameTimer_SetFPS(&g_MainFrameTimer, 60);
    g_fakeMicros = 1000;
    g_RollbackStages.nowMicros = [] { return g_fakeMicros; };
    Rollback_CreateGame(2, true, nullptr);
    Rollback_FrameStep(nullptr); // the game runs
    RollbackEvent event;
    event.type = kRollbackEventStartDelay;
    event.a = 2;
    g_Rollback.listener.OnEvent(event);
    // Two frames at 60 a second are 2 * 1000000 / 60 = 33333 microseconds, counted from the
    // clock's 1000, so the game waits until 34333.
    EXPECT_EQ(g_Rollback.startDelayUntil, 1000 + 33333);
    const std::int64_t frame = g_Rollback.currentFrame;
    Rollback_FrameStep(nullptr);
    // A second step with the clock standing still: the delay is a matter of time and isn't used up
    // by the number of steps.
    Rollback_FrameStep(nullptr);
    EXPECT_EQ(g_Rollback.currentFrame, frame); // held
    // Brings the clock to exactly 34333. Reaching the end is enough, so the next step clears the
    // delay and runs one frame.
    g_fakeMicros += 33333;
    Rollback_FrameStep(nullptr);
    EXPECT_EQ(g_Rollback.startDelayUntil, 0);
    EXPECT_EQ(g_Rollback.currentFrame, frame + 1);
    FrameTimer_SetFPS(&g_MainFrameTimer, oldFps);
}

TEST_F(RollbackEventsTest, AJoiningPlayerGetsAnObjectOnThePlayerLayerOrTheMessage) {
    Rollback_CreateGame(2, true, nullptr);
    RollbackEvent event;
    event.type = kRollbackEventJoined;
    event.a = 1;
    // A name that no layer of the room has, so the object can't be placed. The join line must
    // still be printed, followed by the message.
    g_Rollback.playerLayer = "NoSuchLayer";
    g_Rollback.listener.OnEvent(event);
    g_Rollback.playerLayer.clear();
    EXPECT_NE(console_.text.find("Player 1 joined the game.\n"), std::string::npos);
    EXPECT_NE(console_.text.find("Could not get the layer to create players."), std::string::npos);
}

TEST_F(RollbackEventsTest, TheProtocolMessageTakesItsTextFromTheRecord) {
    Rollback_CreateGame(2, true, nullptr);
    RollbackEvent event;
    event.type = kRollbackEventProtocolVersion;
    const char text[] = "old";
    // For this event the text starts at byte 5 of the record, not at byte 16 as in the table
    // above, so it is written through a byte pointer over the named fields. The size of the array
    // includes the terminator, which ends the text in the record.
    std::memcpy(reinterpret_cast<std::uint8_t*>(&event) + 5, text, sizeof text);
    g_Rollback.listener.OnEvent(event);
    EXPECT_NE(console_.text.find("Unsupported protocol version. Error: old\n"), std::string::npos) << console_.text;
    // An unsupported protocol ends the attempt, so besides the line the session must ask for its
    // reset.
    EXPECT_TRUE(g_Rollback.resetRequested);
}
