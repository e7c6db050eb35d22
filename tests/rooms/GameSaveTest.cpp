// Saved games over a builder-made game with two rooms: what a save holds, byte for byte where the
// format is fixed, what a load brings back at the next frame step (rooms, instances with every
// saved field and variable, layers and their elements, the game-state globals), the queue's
// warnings, and loads of damaged states.
#include "support/DataFileFixture.h"
#include "support/RoomRunReset.h"

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/CodeTable.h"
#include "Files/Code/String.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/IO/LoadSave.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Services.h"
#include "Files/Room/Room_Chunk.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Event_Passes.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_GameSave.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_Services.h"
#include "Files/Variable/Variable.h"
#include "Platform/MemoryManager.h"
#include "Win32/QuillfenM.h"
#include "builder/Objects.h"
#include "builder/Rooms.h"
#include "support/ShellTempFolder.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace qfbuild;

std::vector<std::string> g_log;

template <int N> void Row(CInstance* self, CInstance*) {
    g_log.push_back(std::to_string(Event_CurrentType) + "," + std::to_string(self->id));
}
CompiledCodeInfo* Code() {
    static CompiledFunctionRow rows[] = {{"qfl_Object_create", reinterpret_cast<void (*)()>(&Row<0>), nullptr},
                                         {"qfl_Object_step", reinterpret_cast<void (*)()>(&Row<1>), nullptr}};
    static CompiledCodeInfo info{};
    info.functionTable = rows;
    info.codeEntryCount = 2;
    return &info;
}

enum : int { A = 0, B = 1 };
constexpr int kA = 100001, kB = 100002, kA2 = 100003, kR1 = 100004;
constexpr std::int32_t kSlot = 3;        // a member slot the tests give a value
constexpr std::int32_t kGlobal = 100001; // a global variable id

void SetGlobal(int id, const char* text) {
    RValue v;
    v.InitUndefined();
    v.SetString(text);
    GlobalObject_SetVariable(id, ARRAY_INDEX_NONE, &v);
    v.Release();
}
std::string Global(int id) {
    RValue v;
    v.InitUndefined();
    GlobalObject_GetVariable(id, ARRAY_INDEX_NONE, &v, false, 0);
    const std::string text = v.Kind() == VALUE_STRING ? v.GetStringOrEmpty() : "?";
    v.Release();
    return text;
}

std::string Text(const RValue* v) {
    return v && v->Kind() == VALUE_STRING ? v->GetStringOrEmpty() : "?";
}

class GameSaveTest : public DataFileTest {
protected:
    void SetUp() override {
        DataFileTest::SetUp();
        Object_FreeAll();
        g_log.clear();
        g_RunServices = RunServices_Defaults();
        g_PendingRoom = kRoomNone;
        g_RoomBuiltSinceStart = false;
        g_Running = true;
        folder_.emplace();
        LoadSave_SetFolders((folder_->Path() + "/save/").c_str(), (folder_->Path() + "/bundle/").c_str());
        Code_SetCompiledCode(Code());
        DataFileWriter w;
        HeaderDesc h;
        h.projectName = "saves";
        h.roomOrder = {0, 1};
        h.gameId = 4242;
        h.lastInstanceId = 100010;
        WriteHeader(w, h);
        ObjectDesc a;
        a.name = "ob_a";
        a.events = {{0, 0, 0}, {3, 0, 1}};
        ObjectDesc b;
        b.name = "ob_b";
        b.events = {{0, 0, 0}};
        WriteObjects(w, {a, b}, 17);
        auto inst = [](int object, int id, int x) {
            RoomInstanceDesc i;
            i.object = object;
            i.id = id;
            i.x = x;
            i.y = 20;
            return i;
        };
        RoomDesc r0;
        r0.name = "R0";
        r0.caption = "first";
        r0.instances = {inst(A, kA, 10), inst(B, kB, 30), inst(A, kA2, 50)};
        LayerDesc layer;
        layer.name = "Instances";
        layer.id = 1;
        layer.instances = {kA, kB, kA2};
        r0.layers = {layer};
        RoomDesc r1;
        r1.name = "R1";
        r1.persistent = true;
        r1.instances = {inst(B, kR1, 5)};
        layer.instances = {kR1};
        r1.layers = {layer};
        WriteRooms(w, {r0, r1});
        ASSERT_TRUE(Load(w.Finish(true))) << AllText();
        ASSERT_TRUE(Run_StartGame(false));
        g_log.clear();
        output_.text.clear(); // what the start printed (built-ins registered again) is not ours
    }
    void TearDown() override {
        Game_ClearQueuedLoad();
        test_support::RoomRun_Reset();
        Buffer_FreeAll();
        DataFileTest::TearDown();
        folder_.reset();
    }

    static void Frame() {
        Run_FrameStep();
        Run_HandlePendingRoom();
    }
    static int SaveToNewBuffer() {
        const int index = Buffer_Create(1024, buffer_grow, 1);
        EXPECT_TRUE(Game_SaveToBuffer(index));
        return index;
    }
    static std::vector<int> Ids(const CInstanceList& list) {
        std::vector<int> ids;
        for (CInstance* i = list.first; i; i = i->m_pNext) ids.push_back(i->id);
        return ids;
    }
    static std::vector<int> LayerIds(const char* name) {
        std::vector<int> ids;
        CLayer* l = Layer_FindByName(Run_Room, name);
        for (CLayerElement* e = l ? l->first : nullptr; e; e = e->next)
            if (e->kind == kLayerElementInstance) ids.push_back(static_cast<CLayerInstanceElement*>(e)->instanceId);
        return ids;
    }
    static std::vector<std::uint8_t> Bytes(int index) {
        IBuffer* b = Buffer_Get(index);
        return {b->Data(), b->Data() + b->Position()};
    }
    std::string ReadSaved(const std::string& name) {
        std::ifstream in(folder_->Path() + "/save/" + name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::vector<std::string> Errors() { return test_support::TakeErrorLines(output_.text); }
    static int LiveBuffers() {
        int n = 0;
        for (int k = 0; k < Buffer_SlotCount(); ++k) n += Buffer_Get(k) != nullptr;
        return n;
    }

    std::optional<ShellTempFolder> folder_;
};

// Every field of the instance record that a load brings back, as one comparable text.
std::string Fields(CInstance* i) {
    std::string s;
    auto add = [&s](double v) { s += std::to_string(v) + " "; };
    for (double v : {double(i->id), double(i->m_objectIndex), double(i->sprite_index), double(i->image_index),
                     double(i->image_speed), double(i->image_xscale), double(i->image_yscale), double(i->image_angle),
                     double(i->image_alpha), double(i->image_blend), double(i->mask_index), double(i->depth)})
        add(v);
    for (float v : {i->x, i->y, i->xstart, i->ystart, i->xprevious, i->yprevious, i->direction, i->speed, i->friction,
                    i->gravity_direction, i->gravity, i->hspeed, i->vspeed, i->bbox_left, i->bbox_right, i->bbox_top,
                    i->bbox_bottom})
        add(v);
    for (std::int32_t a : i->alarm) add(a);
    add(i->m_layerId);
    add(i->m_instanceFlags & (kInstancePersistent | kInstanceVisible | kInstanceSolid | kInstanceDeactivated));
    if (PathAndTimeline* p = i->m_hasPathTimeline ? i->m_pPathTimeline : nullptr)
        for (double v : {double(p->pathIndex), double(p->pathPosition), double(p->pathSpeed), double(p->pathScale),
                         double(p->pathEndAction), double(p->timelineIndex), double(p->timelinePosition),
                         double(p->timelineSpeed)})
            add(v);
    s += Text(i->FindSlot(kSlot));
    return s;
}

TEST_F(GameSaveTest, ABufferSaveLoadsBackAtTheNextFrameWithEveryInstanceField) {
    CInstance* a = Instance_FindById(kA);
    ASSERT_NE(a, nullptr);
    a->SetPosition(12.5f, 40);
    a->SetSpeed(3);
    a->SetDirection(45);
    a->image_xscale = 2;
    a->image_index = 1.5f;
    a->image_speed = 0.25f;
    a->image_blend = 0x123456;
    a->gravity = 0.5f;
    a->SetAlarm(3, 17);
    a->SetPathPosition(0.25f);
    a->SetTimelineSpeed(2.5f);
    a->FindOrAddSlot(kSlot)->SetString("kept");
    Instance_FindById(kA2)->Deactivate();
    Run_Room->RelinkDeactivated();
    g_Score = 120;
    g_Lives = 3;
    g_Health = 62.5;
    g_ShowLives = true;
    SetGlobal(kGlobal, "before");
    StringPayload::Release(g_CaptionLives);
    g_CaptionLives = StringPayload::CreateCopy("Tries: ", 7);
    const int saved = SaveToNewBuffer();
    // Saving computes the box that the moves left stale.
    const std::string before = Fields(a);

    // Everything changes after the save; a load only happens at the next frame step.
    a->SetPosition(0, 0);
    a->SetAlarm(3, -1);
    a->FindOrAddSlot(kSlot)->SetString("changed");
    Run_Room->CreateInstanceDepth(0, 0, 0, B);
    g_Score = g_Lives = 0;
    SetGlobal(kGlobal, "after");
    ASSERT_TRUE(Game_QueueLoadBuffer(saved));
    EXPECT_EQ(Instance_FindById(kA)->x, 0);
    g_log.clear();
    ASSERT_TRUE(Game_PerformQueuedLoad());

    CInstance* loaded = Instance_FindById(kA);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(Fields(loaded), before);
    // The instance made after the save is gone; the others are new records with the saved ids.
    EXPECT_EQ(Ids(Run_Room->active), (std::vector<int>{kA, kB}));
    std::vector<int> onLayer = LayerIds("Instances");
    std::sort(onLayer.begin(), onLayer.end());
    EXPECT_EQ(onLayer, (std::vector<int>{kA, kB, kA2}));
    // The deactivated instance comes back deactivated, in its list and off its object's lists.
    ASSERT_EQ(Ids(Run_Room->deactivated), (std::vector<int>{kA2}));
    const std::uint32_t flags = Run_Room->deactivated.first->m_instanceFlags;
    EXPECT_EQ(flags & (kInstanceDeactivated | kInstanceInDeactivatedList),
              kInstanceDeactivated | kInstanceInDeactivatedList);
    EXPECT_EQ(Object_Find(A)->ownInstances.count, 1);
    // Loaded instances get no Create, and the frame after the load runs the saved instances.
    EXPECT_TRUE(g_log.empty());
    EXPECT_EQ(Errors(), std::vector<std::string>{});
    Frame();
    EXPECT_EQ(g_log, (std::vector<std::string>{"3," + std::to_string(kA)}));
    EXPECT_EQ(g_Score, 120);
    EXPECT_EQ(g_Lives, 3);
    EXPECT_EQ(g_Health, 62.5);
    EXPECT_TRUE(g_ShowLives);
    EXPECT_STREQ(g_CaptionLives->TextOrEmpty(), "Tries: ");
    EXPECT_EQ(Global(kGlobal), "before");
    // The script keeps its buffer.
    EXPECT_NE(Buffer_Get(saved), nullptr);
}

// A loaded instance keeps the flags it was saved with where its object would say otherwise (solid
// set by a script on an instance of an object that is not solid), and drops the bits of an
// instance made for a sequence's track, whose sequence a save does not keep, so that its layer
// draws it again.
TEST_F(GameSaveTest, ALoadedInstanceKeepsItsOwnSolidAndLosesItsSequenceTrackMarks) {
    ASSERT_FALSE(Object_Find(A)->flags & kObjectSolid);
    Instance_FindById(kA)->m_instanceFlags |= kInstanceSolid;
    Instance_FindById(kB)->m_instanceFlags |= kInstanceFromSource | kInstanceBySequence;
    const int saved = SaveToNewBuffer();
    ASSERT_TRUE(Game_QueueLoadBuffer(saved));
    ASSERT_TRUE(Game_PerformQueuedLoad());
    EXPECT_TRUE(Instance_FindById(kA)->m_instanceFlags & kInstanceSolid);
    EXPECT_FALSE(Instance_FindById(kA2)->m_instanceFlags & kInstanceSolid);
    const std::uint32_t b = Instance_FindById(kB)->m_instanceFlags;
    EXPECT_EQ(b & kInstanceFromSource, 0u);
    EXPECT_NE(b & kInstanceHasElement, 0u) << "on its layer again";
}

TEST_F(GameSaveTest, RoomsInPlayAreReplacedByTheSavedOnes) {
    // Visit R1 (persistent: it stays in play) and come back, then save with both rooms held.
    g_PendingRoom = 1;
    Run_HandlePendingRoom();
    g_PendingRoom = 0;
    Run_HandlePendingRoom();
    ASSERT_NE(g_RunRooms.Get(1), nullptr);
    g_RunRooms.Get(1)->active.first->x = 77;
    const int saved = SaveToNewBuffer();
    g_RunRooms.Get(1)->active.first->x = 1;
    // A room in play that the save holds is replaced by a record with the saved contents (the
    // new record may take the old one's address, so only its contents tell).
    ASSERT_TRUE(Game_QueueLoadBuffer(saved));
    Frame();
    ASSERT_NE(g_RunRooms.Get(1), nullptr);
    EXPECT_EQ(g_RunRooms.Get(1)->active.first->x, 77);
    EXPECT_EQ(g_RunRooms.Get(1)->active.first->id, kR1);
    // Instances of a room not in play stay out of the id map.
    EXPECT_EQ(Instance_FindById(kR1), nullptr);
    EXPECT_EQ(g_RunRoomIndex, 0);
    EXPECT_EQ(Run_Room, g_RunRooms.Get(0));
    EXPECT_STREQ(Run_Room->caption, "first");
    // Going to R1 finds the loaded room with its instance.
    g_PendingRoom = 1;
    Run_HandlePendingRoom();
    EXPECT_EQ(Instance_FindById(kR1)->x, 77);
}

TEST_F(GameSaveTest, HeaderAndRoomRecordBytes) {
    g_Score = 7;
    g_PendingRoom = 1;
    const std::vector<std::uint8_t> bytes = Bytes(SaveToNewBuffer());
    g_PendingRoom = kRoomNone;
    auto word = [&bytes](std::size_t at) {
        std::int32_t v;
        std::memcpy(&v, &bytes[at], 4);
        return v;
    };
    // Format word, game id, current room, pending room, transition kind, score.
    EXPECT_EQ((std::vector<std::int32_t>{word(0), word(4), word(8), word(12), word(16), word(20)}),
              (std::vector<std::int32_t>{854, 4242, 0, 1, 0, 7}));

    // A room without a caption keeps it as 0x04 0x00; a view's rectangle in whole pixels.
    Run_Room->views[2]->viewX = 10.75f;
    QF_FREE(Run_Room->caption);
    Run_Room->caption = nullptr;
    IBuffer record(64, buffer_grow, 1);
    Run_Room->SaveState(&record);
    EXPECT_EQ(record.Data()[0], 0x04);
    EXPECT_EQ(record.Data()[1], 0x00);
    record.Seek(0);
    CRoom copy;
    ASSERT_TRUE(copy.LoadState(&record, false));
    EXPECT_STREQ(copy.caption, "\x04");
    EXPECT_EQ(copy.views[2]->viewX, 10.0f);
    EXPECT_EQ(Ids(copy.active), (std::vector<int>{kA, kB, kA2}));
}

TEST_F(GameSaveTest, LayerElementsComeBackUnderNewIds) {
    CLayer* decor = Layer_Create(Run_Room, 50, "decor", 1);
    auto* bg = static_cast<CLayerBackgroundElement*>(LayerElement_Take(kLayerElementBackground));
    bg->data = new BackgroundData;
    bg->data->xscale = 3;
    bg->data->blend = 0xABCDEF;
    auto* sprite = static_cast<CLayerSpriteElement*>(LayerElement_Take(kLayerElementSprite));
    sprite->imageIndex = 4;
    sprite->imageSpeed = 0.5f;
    sprite->x = 8;
    auto* tile = static_cast<CLayerTileElement*>(LayerElement_Take(kLayerElementTile));
    tile->sourceTop = 32;
    tile->alpha = 0.5f;
    auto* map = static_cast<CLayerTilemapElement*>(LayerElement_Take(kLayerElementTilemap));
    map->width = 3;
    map->height = 2;
    map->tiles = static_cast<std::uint32_t*>(QF_ALLOC(6 * 4));
    for (std::uint32_t k = 0; k < 6; ++k) map->tiles[k] = 0x100 + k;
    std::vector<std::int32_t> oldIds;
    for (CLayerElement* e : std::vector<CLayerElement*>{bg, sprite, tile, map})
        oldIds.push_back(Layer_AddElement(Run_Room, decor, e, true));
    ASSERT_TRUE(Game_QueueLoadBuffer(SaveToNewBuffer()));
    Frame();

    CLayer* loaded = Layer_FindByName(Run_Room, "decor");
    ASSERT_NE(loaded, nullptr);
    std::vector<std::uint32_t> kinds;
    for (CLayerElement* e = loaded->first; e; e = e->next) {
        kinds.push_back(e->kind);
        for (std::int32_t old : oldIds) EXPECT_NE(e->id, old);
        if (e->kind == kLayerElementBackground) {
            EXPECT_EQ(static_cast<CLayerBackgroundElement*>(e)->data->xscale, 3);
            EXPECT_EQ(static_cast<CLayerBackgroundElement*>(e)->data->blend, 0xABCDEFu);
        } else if (e->kind == kLayerElementSprite) {
            auto* s = static_cast<CLayerSpriteElement*>(e);
            EXPECT_EQ(s->imageIndex, 0); // not saved
            EXPECT_EQ(s->imageSpeed, 0.5f);
            EXPECT_EQ(s->x, 8);
        } else if (e->kind == kLayerElementTile) {
            EXPECT_EQ(static_cast<CLayerTileElement*>(e)->sourceTop, 32);
            EXPECT_EQ(static_cast<CLayerTileElement*>(e)->alpha, 0.5f);
        } else if (e->kind == kLayerElementTilemap) {
            auto* t = static_cast<CLayerTilemapElement*>(e);
            ASSERT_EQ(t->width * t->height, 6);
            EXPECT_EQ(std::vector<std::uint32_t>(t->tiles, t->tiles + 6),
                      (std::vector<std::uint32_t>{0x100, 0x101, 0x102, 0x103, 0x104, 0x105}));
        }
    }
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (std::vector<std::uint32_t>{kLayerElementBackground, kLayerElementSprite, kLayerElementTilemap,
                                                 kLayerElementTile}));
}

TEST_F(GameSaveTest, FileSavesAndTheLoadQueue) {
    g_Score = 55;
    Game_SaveToFile("slot1.sav");
    const std::string first = ReadSaved("slot1.sav");
    ASSERT_GT(first.size(), 100u);
    EXPECT_EQ(std::memcmp(first.data(), "\x56\x03\x00\x00", 4), 0);
    g_Score = 66;
    Game_SaveToFile("slot2.sav");
    g_Score = 0;

    // A name in neither area: the warning with an empty path, nothing queued.
    Game_LoadFromFile("missing.sav");
    EXPECT_NE(debug_.text.find("WARNING: Game load failed,  not found\n"), std::string::npos) << debug_.text;
    Game_LoadFromFile(nullptr);
    EXPECT_NE(debug_.text.find("WARNING: Game load failed, null filename passed\n"), std::string::npos);
    EXPECT_FALSE(Game_PerformQueuedLoad());

    // Two loads in one frame: the second is refused, and so is a buffer load behind a file load.
    const int buffers = LiveBuffers();
    Game_LoadFromFile("slot1.sav");
    debug_.text.clear();
    Game_LoadFromFile("slot2.sav");
    const int other = Buffer_Create(16, buffer_grow, 1);
    EXPECT_FALSE(Game_QueueLoadBuffer(other));
    EXPECT_EQ(debug_.text, std::string("WARNING: Load game being ignored due to load game already queued\n") +
                               "WARNING: Load game being ignored due to load game already queued\n");
    Frame();
    EXPECT_EQ(g_Score, 55);
    // The buffers the file loads made are freed: only the script's own is left.
    EXPECT_EQ(LiveBuffers(), buffers + 1);

    EXPECT_FALSE(Game_QueueLoadBuffer(9999));
    EXPECT_NE(debug_.text.find("WARNING: No buffer available for 9999\n"), std::string::npos);
}

TEST_F(GameSaveTest, StatesThatDoNotFitAreRefused) {
    g_Score = 9;
    const int saved = SaveToNewBuffer();
    g_Score = 1;
    // Another first word: nothing is applied.
    const std::vector<std::uint8_t> good = Bytes(saved);
    std::vector<std::uint8_t> wrong = good;
    wrong[0] = 0x55;
    const int bad = Buffer_CreateFromMemory(QF_ALLOC(static_cast<unsigned>(wrong.size())),
                                            static_cast<int>(wrong.size()), true, buffer_grow, 1);
    std::memcpy(Buffer_Get(bad)->Data(), wrong.data(), wrong.size());
    ASSERT_TRUE(Game_QueueLoadBuffer(bad));
    EXPECT_FALSE(Game_PerformQueuedLoad());
    EXPECT_EQ(g_Score, 1);
    EXPECT_EQ(Errors(), std::vector<std::string>{});

    // A program with another number of global variables: the header is applied, the rest is not.
    ++g_GlobalVariableCount;
    CInstance* a = Instance_FindById(kA);
    a->x = 99;
    ASSERT_TRUE(Game_QueueLoadBuffer(saved));
    EXPECT_FALSE(Game_PerformQueuedLoad());
    --g_GlobalVariableCount;
    EXPECT_EQ(g_Score, 9);
    EXPECT_EQ(Instance_FindById(kA), a);
    EXPECT_EQ(a->x, 99);
    EXPECT_EQ(Errors(), std::vector<std::string>{"Save game format has changed"});
}

TEST_F(GameSaveTest, DamagedStatesLeaveARunnableGame) {
    Instance_FindById(kA)->FindOrAddSlot(kSlot)->SetString("text");
    const std::vector<std::uint8_t> good = Bytes(SaveToNewBuffer());
    std::mt19937 random(7);
    // Cut at many lengths, and with bytes changed at random.
    for (std::size_t cut = 8; cut < good.size(); cut += 1 + cut / 16) {
        for (int changed = 0; changed < 2; ++changed) {
            std::vector<std::uint8_t> bytes(good.begin(), good.begin() + static_cast<long>(cut));
            if (changed)
                for (int k = 0; k < 4; ++k)
                    bytes[std::uniform_int_distribution<std::size_t>(4, cut - 1)(random)] =
                        static_cast<std::uint8_t>(random());
            const int index = Buffer_Create(static_cast<int>(bytes.size()), buffer_grow, 1);
            std::memcpy(Buffer_Get(index)->Data(), bytes.data(), bytes.size());
            Buffer_Get(index)->SetUsedSize(static_cast<int>(bytes.size()));
            Buffer_Get(index)->Seek(static_cast<int>(bytes.size()));
            ASSERT_TRUE(Game_QueueLoadBuffer(index));
            Frame();
            Buffer_Free(index);
            // A good state loaded afterwards brings the whole game back.
            const int whole = Buffer_Create(static_cast<int>(good.size()), buffer_grow, 1);
            std::memcpy(Buffer_Get(whole)->Data(), good.data(), good.size());
            Buffer_Get(whole)->SetUsedSize(static_cast<int>(good.size()));
            ASSERT_TRUE(Game_QueueLoadBuffer(whole));
            ASSERT_TRUE(Game_PerformQueuedLoad()) << "cut " << cut;
            Buffer_Free(whole);
            ASSERT_NE(Run_Room, nullptr);
            EXPECT_EQ(Ids(Run_Room->active), (std::vector<int>{kA, kB, kA2})) << "cut " << cut;
            EXPECT_EQ(Text(Instance_FindById(kA)->FindSlot(kSlot)), "text");
        }
    }
    Errors();
}

TEST_F(GameSaveTest, ASaveKilledMidWriteLeavesTheOldFileOrTheNewOneWhole) {
    g_Score = 1;
    Game_SaveToFile("kill.sav");
    const std::string oldState = ReadSaved("kill.sav");
    // A bigger state for the other file: many instances with long texts.
    for (int k = 0; k < 400; ++k) {
        CInstance* i = Run_Room->CreateInstanceDepth(0, 0, 0, B);
        i->FindOrAddSlot(kSlot)->SetString(std::string(300, 'x').c_str());
    }
    g_Score = 2;
    Game_SaveToFile("new.sav");
    const std::string newState = ReadSaved("new.sav");
    ASSERT_NE(oldState.size(), newState.size());
    std::mt19937 random(99);
    for (int round = 0; round < 20; ++round) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int k = 0; k < 200; ++k) Game_SaveToFile("kill.sav");
            ::_exit(0);
        }
        ::usleep(std::uniform_int_distribution<int>(0, 20000)(random));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        const std::string now = ReadSaved("kill.sav");
        EXPECT_TRUE(now == oldState || now == newState) << "round " << round << ": " << now.size() << " bytes";
    }
}

} // namespace
