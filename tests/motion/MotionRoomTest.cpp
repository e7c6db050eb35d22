// A builder-made data file whose room has a solid wall, a ball that runs into it, a walker that
// follows a path from the PATH chunk while a timeline from the TMLN chunk counts its steps, a
// faller that drops onto a floor of tiles (a tilemap layer over a BGND tileset), and a view whose
// camera follows the ball; read by the runner's chunk passes and stepped frame by frame by the
// runner's own frame code, the views updated as the draw stage does. The sprites are made up
// (the instances' sprite services): 32 x 32 walls, 16 x 16 movers; the tileset's sprite is a
// plain box in the sprite table.
#include "support/DataFileFixture.h"
#include "support/RoomRunReset.h"
#include "support/FakeSprites.h"

#include "Files/Code/CodeTable.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Services.h"
#include "Files/Object/RTree.h"
#include "Files/Path/Path_Class.h"
#include "Files/Room/Room_Chunk.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_Services.h"
#include "Files/Run/TimeLine.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Motion/Tilemap_Collision.h"
#include "Files/Room/Layer_Draw.h"
#include "Files/Room/Room_Layers.h"
#include "Win32/QuillfenM.h"
#include "builder/Objects.h"
#include "builder/Paths.h"
#include "builder/Rooms.h"
#include "builder/Tilesets.h"
#include "support/SpriteTestSupport.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace qfbuild;

enum : int { kWallObject = 0, kBallObject = 1, kWalkerObject = 2, kFallerObject = 3 };
enum : int { kWallSprite = 1, kMoverSprite = 2, kTileSprite = 3 };
enum Rows : int {
    rBallCreate,
    rBallHitsWall,
    rWalkerCreate,
    rWalkerPathEnd,
    rWalkerMoment,
    rWallHit,
    rFallerCreate,
    rFallerStep,
    kRows
};
constexpr int kWall = 100001, kBall = 100002, kWalker = 100003, kFaller = 100004;
constexpr int kFloorRow = 20, kTile = 16; // the floor's tiles: y 320 to 336

int g_frame = 0;
std::vector<std::string> g_log;
std::string g_landing;
std::function<void(CInstance*, CInstance*)> g_body[kRows];

template <int N> void Row(CInstance* self, CInstance* other) {
    if (g_body[N]) g_body[N](self, other);
}
template <int... I> CompiledFunctionRow* RowTable(std::integer_sequence<int, I...>) {
    static CompiledFunctionRow rows[] = {{"qfl_Object_row", reinterpret_cast<void (*)()>(&Row<I>), nullptr}...};
    return rows;
}
CompiledCodeInfo* Code() {
    static CompiledCodeInfo info{};
    info.functionTable = RowTable(std::make_integer_sequence<int, kRows>{});
    info.codeEntryCount = kRows;
    return &info;
}
void Log(const std::string& what) {
    g_log.push_back(std::to_string(g_frame) + " " + what);
}

class MotionRoomTest : public DataFileTest {
protected:
    void SetUp() override {
        DataFileTest::SetUp();
        Object_FreeAll();
        g_RunServices = RunServices_Defaults();
        g_PendingRoom = kRoomNone;
        g_RoomBuiltSinceStart = false;
        g_Running = true;
        g_frame = 0;
        g_log.clear();
        g_landing.clear();
        fake_sprites::Install();
        fake_sprites::Add(kWallSprite, 32, 32);
        fake_sprites::Add(kMoverSprite, 16, 16);
        // The ball runs right; the wall's event bounces it. The walker starts on the path and
        // its timeline; at the path's end it says so.
        g_body[rBallCreate] = [](CInstance* self, CInstance*) { self->SetHSpeed(4); };
        g_body[rBallHitsWall] = [](CInstance* self, CInstance* other) {
            Log("ball " + std::to_string(int(self->x)) + " hits " + std::to_string(other->id));
            self->SetHSpeed(-self->hspeed);
        };
        g_body[rWallHit] = [](CInstance*, CInstance* other) { Log("wall hit by " + std::to_string(other->id)); };
        g_body[rWalkerCreate] = [](CInstance* self, CInstance*) {
            self->StartPath(Path_FindByName("pa_walk"), 5, 1, 0, false, 0);
            self->SetTimelineIndex(TimeLine_FindByName("tl_walk"));
            self->m_instanceFlags |= kInstanceTimelineRunning;
        };
        g_body[rWalkerPathEnd] = [](CInstance* self, CInstance*) {
            Log("path end at " + std::to_string(int(self->x)) + "," + std::to_string(int(self->y)));
        };
        g_body[rWalkerMoment] = [](CInstance* self, CInstance*) { Log("moment at x " + std::to_string(int(self->x))); };
        // The faller drops; when its next move would reach the floor it steps down to touch it.
        g_body[rFallerCreate] = [](CInstance* self, CInstance*) {
            self->gravity_direction = 270;
            self->gravity = 0.5f;
        };
        g_body[rFallerStep] = [](CInstance* self, CInstance*) {
            const int floor = FloorId();
            if (self->gravity == 0 ||
                !Tilemap_InstancePlace(self, self->x, self->y + self->vspeed + 1, floor, nullptr, true))
                return;
            while (!Tilemap_InstancePlace(self, self->x, self->y + 1, floor, nullptr, true))
                self->SetPosition(self->x, self->y + 1);
            self->gravity = 0;
            self->SetVSpeed(0);
            g_landing = std::to_string(g_frame) + " faller lands at " + std::to_string(int(self->y));
        };
    }
    // The element id of the floor's tilemap.
    static int FloorId() {
        CLayer* layer = Layer_FindByName(Run_Room, "la_floor");
        return layer && layer->first ? layer->first->id : -1;
    }
    void TearDown() override {
        test_support::RoomRun_Reset();
        Path_FreeAll();
        TimeLine_FreeAll();
        RTree_DeleteAll();
        for (auto& b : g_body) b = nullptr;
        fake_sprites::Remove();
        Sprite_Init();
        g_CameraManager.Reset();
        DataFileTest::TearDown();
    }

    void LoadGame() {
        Code_SetCompiledCode(Code());
        DataFileWriter w;
        HeaderDesc h;
        h.projectName = "motion";
        h.roomOrder = {0};
        h.lastInstanceId = 100010;
        WriteHeader(w, h);
        ObjectDesc wall;
        wall.name = "ob_wall";
        wall.sprite = kWallSprite;
        wall.solid = true;
        wall.events = {{4, kBallObject, rWallHit}};
        ObjectDesc ball;
        ball.name = "ob_ball";
        ball.sprite = kMoverSprite;
        ball.events = {{0, 0, rBallCreate}, {4, kWallObject, rBallHitsWall}};
        ObjectDesc walker;
        walker.name = "ob_walker";
        walker.sprite = kMoverSprite;
        walker.events = {{0, 0, rWalkerCreate}, {7, 8, rWalkerPathEnd}};
        ObjectDesc faller;
        faller.name = "ob_faller";
        faller.sprite = kMoverSprite;
        faller.events = {{0, 0, rFallerCreate}, {3, 0, rFallerStep}};
        WriteObjects(w, {wall, ball, walker, faller}, 17);
        TilesetDesc ground;
        ground.name = "ts_ground";
        ground.pageWidth = 32;
        ground.pageHeight = 16;
        ground.tileWidth = ground.tileHeight = kTile;
        ground.columns = 2;
        ground.tileCount = 2;
        ground.sprite = kTileSprite;
        WriteTilesets(w, {ground});
        WritePaths(w, {PathDesc{true, "pa_walk", 0, false, 4, {{0, 300, 100}, {100, 300, 100}}}});
        WriteTimeLines(w, {TimeLineDesc{true, "tl_walk", {{4, rWalkerMoment}, {10, rWalkerMoment}}}});
        RoomDesc room;
        room.name = "rm_motion";
        auto inst = [](int object, int id, int x, int y) {
            RoomInstanceDesc i;
            i.object = object;
            i.id = id;
            i.x = x;
            i.y = y;
            return i;
        };
        room.instances = {inst(kWallObject, kWall, 200, 0), inst(kBallObject, kBall, 100, 8),
                          inst(kWalkerObject, kWalker, 0, 0), inst(kFallerObject, kFaller, 400, 250)};
        LayerDesc layer;
        layer.name = "Instances";
        layer.id = 1;
        layer.instances = {kWall, kBall, kWalker, kFaller};
        LayerDesc floor;
        floor.name = "la_floor";
        floor.id = 2;
        floor.depth = 100;
        floor.type = LayerRecord::kTypeTilemap;
        floor.tileset = 0;
        floor.tilemapWidth = 40;
        floor.tilemapHeight = kFloorRow + 1;
        floor.tileWords.assign(std::size_t(40 * (kFloorRow + 1)), 0);
        for (int c = 0; c < 40; ++c) floor.tileWords[std::size_t(kFloorRow * 40 + c)] = 1;
        room.layers = {layer, floor};
        // One view, 100 wide, following the ball with borders of 32.
        room.viewsEnabled = true;
        RoomViewDesc view;
        view.visible = true;
        view.viewW = view.viewH = 100;
        view.follow = kBallObject;
        room.views = {view};
        WriteRooms(w, {room});
        ASSERT_TRUE(Load(w.Finish(true))) << AllText();
        ObjectLists_Build();
        // The tileset's sprite: a plain box over its 32 x 16 image.
        std::vector<std::optional<test_support::TestSprite>> sprites(kTileSprite + 1);
        sprites[kTileSprite] = test_support::TestSprite{32, 16, 0, 0, 31, 15};
        test_support::SetTestSprites(sprites);
        Sprite_Data(kTileSprite)->collisionKind = kCollisionBox;
    }
    static void Frames(int n) {
        for (int k = 0; k < n; ++k) {
            ++g_frame;
            Run_FrameStep();
            Views_Update(); // as the draw stage does before it draws the views
            Run_HandlePendingRoom();
        }
    }
};

TEST_F(MotionRoomTest, ABallBouncesOffAWallWhileAWalkerFollowsItsPath) {
    LoadGame();
    ASSERT_TRUE(Run_StartGame(false));
    CInstance* ball = Instance_FindById(kBall);
    CInstance* walker = Instance_FindById(kWalker);
    ASSERT_TRUE(ball && walker);
    // The walker jumped to the path's start; the wall sits in the spatial index (solid).
    EXPECT_EQ(walker->x, 0);
    EXPECT_EQ(walker->y, 300);
    EXPECT_TRUE(Instance_FindById(kWall)->m_instanceFlags & kInstanceInRTree);

    Frames(30);
    // The moment at time 4 runs in frame 5 (frame 1 covers times 0 to 1), before that frame's
    // motion: the walker has made 4 steps of 5 along the path. Frame 22 moves the ball to 188, into the wall at 200 (16
    // wide: 188 + 16 > 200): the solid pair goes back to the previous position (184) before both events run.
    const std::vector<std::string> expected = {
        "5 moment at x 20",        "11 moment at x 50",     "20 path end at 100,300",
        "22 ball 184 hits 100001", "22 wall hit by 100002",
    };
    EXPECT_EQ(g_log, expected);
    // After the bounce the ball runs left: 8 frames at 4 from 184.
    EXPECT_EQ(ball->x, 184 - 8 * 4);
    EXPECT_EQ(ball->hspeed, -4);
    // The path stopped at its end; the walker stays where it ended.
    EXPECT_EQ(walker->m_pPathTimeline->pathIndex, -1);
    EXPECT_EQ(walker->x, 100);
    EXPECT_EQ(walker->speed, 0);
    // The faller stands on the floor's tiles: its 16 pixels end within the pixel above the floor's
    // top (320), where one more pixel down would reach into a tile.
    CInstance* faller = Instance_FindById(kFaller);
    EXPECT_GT(faller->y, 320 - 16 - 1);
    EXPECT_LE(faller->y, 320 - 16);
    EXPECT_EQ(faller->vspeed, 0);
    EXPECT_NE(g_landing.find(" faller lands at 303"), std::string::npos) << g_landing;
    EXPECT_FALSE(Tilemap_InstancePlace(faller, faller->x, faller->y, FloorId(), nullptr, true));
    EXPECT_TRUE(Tilemap_InstancePlace(faller, faller->x, faller->y + 1, FloorId(), nullptr, true));
    // The camera followed the ball to 184 (184 + 32 - 100) and kept still while it ran back.
    const CCamera* camera = g_CameraManager.GetCamera(Run_Room->views[0]->cameraId);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->x, 116);
    EXPECT_EQ(camera->y, 0);
}

TEST_F(MotionRoomTest, PlacementQueriesSeeTheIndexedWallAfterTheRoomStarts) {
    LoadGame();
    ASSERT_TRUE(Run_StartGame(false));
    CInstance* ball = Instance_FindById(kBall);
    Frames(1);
    EXPECT_FALSE(ball->CollideInstance(Instance_FindById(kWall), true));
    // The ball placed against the wall is not free; one pixel short of it, it is.
    ball->EnsureBBox();
    const float before = ball->x;
    ball->SetPosition(190, 8);
    EXPECT_TRUE(ball->CollideInstance(Instance_FindById(kWall), true));
    ball->SetPosition(before, 8);
    EXPECT_GT(g_RTreeSearchCount, 0);
}

} // namespace
