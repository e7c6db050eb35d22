// A builder-made room with a sequence element, played by the runner's own frame step and read
// back from the frame: a sprite track moved by an interpolated position track, scaled and
// coloured by its parameter tracks, an instance track whose instance the sequence makes and
// places, a moment and a broadcast message; and where the head is after the loop modes' ends.
#include "layers/LayerGL.h"

#include "support/DataFileFixture.h"
#include "support/RoomRunReset.h"

#include "Files/Code/Array.h"
#include "Files/Code/CodeTable.h"
#include "Files/Code/Function.h"
#include "Files/Function/Function_Type.h"
#include "Files/Graphics/AppSurface.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object_Services.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Run/Async_DsMap.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_Services.h"
#include "Files/Sequence/Sequence_Chunk.h"
#include "Files/Sequence/Sequence_Services.h"
#include "Files/Script/Script.h"
#include "Files/Variable/Variable.h"
#include "builder/Chunks.h"
#include "builder/Objects.h"
#include "builder/Rooms.h"
#include "builder/Sequences.h"

#include <string>
#include <vector>

// This file's helpers keep names of their own when the area's files are compiled as one unit.
namespace sequence_room_tests {

using namespace layer_gl;
using namespace qfbuild;

namespace {

std::vector<std::string> g_log;

// ob_listen's broadcast-message event: the message it heard.
void ListenRow(CInstance*, CInstance*) {
    DsMapValue message;
    DsMap_FindValue(g_SequenceEventDataMap, "message", &message);
    g_log.push_back("broadcast " + message.text);
}
CompiledCodeInfo* Code() {
    static CompiledFunctionRow rows[] = {{"qfl_listen", reinterpret_cast<void (*)()>(&ListenRow), nullptr}};
    static CompiledCodeInfo info{};
    info.functionTable = rows;
    info.codeEntryCount = 1;
    return &info;
}
void B_Moment(RValue& result, CInstance*, CInstance*, int, RValue*) {
    g_log.push_back("moment");
    result.Release();
    result.InitUndefined();
}

constexpr int kDotObject = 0, kListenObject = 1;

SequenceChannelDesc Values(int channel, float value) {
    SequenceChannelDesc c;
    c.channel = channel;
    c.value = value;
    return c;
}
SequenceTrackDesc Param(const char* kind, const char* name, int parameter, std::vector<SequenceKeyDesc> keys) {
    SequenceTrackDesc t;
    t.kind = kind;
    t.name = name;
    t.parameterKind = parameter;
    t.keys = std::move(keys);
    return t;
}
SequenceKeyDesc Key(float frame, float length, std::vector<SequenceChannelDesc> channels) {
    SequenceKeyDesc k;
    k.frame = frame;
    k.length = length;
    k.channels = std::move(channels);
    return k;
}
SequenceChannelDesc Asset(int asset) {
    SequenceChannelDesc c;
    c.asset = asset;
    return c;
}

// A sequence of 20 frames at one frame per game frame: the 8 x 8 white sprite, twice as large and
// red, moving from x 10 to 90 at y 50; ob_dot held at (40, 100); a moment at 5, "half" at 10.
SequenceDesc Walk(int loopMode) {
    SequenceDesc s;
    s.name = "sq_walk";
    s.loopMode = loopMode;
    s.speed = 1;
    s.speedType = 1;
    s.length = 20;
    SequenceTrackDesc hero;
    hero.kind = "GraphicTrack";
    hero.name = "hero";
    hero.keys = {Key(0, 20, {Asset(0)})};
    hero.tracks = {
        Param("RealTrack", "position", 14,
              {Key(0, 1, {Values(0, 10), Values(1, 50)}), Key(20, 1, {Values(0, 90), Values(1, 50)})}),
        Param("RealTrack", "scale", 15, {Key(0, 20, {Values(0, 2), Values(1, 2)})}),
    };
    SequenceTrackDesc colour = Param("ColourTrack", "image_blend", 10, {});
    SequenceKeyDesc red = Key(0, 20, {});
    for (int c = 0; c < 4; ++c) {
        SequenceChannelDesc ch;
        ch.channel = c;
        ch.colour = 0xFF0000FF;
        red.channels.push_back(ch);
    }
    colour.keys = {red};
    hero.tracks.push_back(colour);
    SequenceTrackDesc dot;
    dot.kind = "InstanceTrack";
    dot.name = "dot";
    dot.keys = {Key(0, 20, {Asset(kDotObject)})};
    dot.tracks = {Param("RealTrack", "position", 14, {Key(0, 20, {Values(0, 40), Values(1, 100)})})};
    s.tracks = {hero, dot};
    SequenceChannelDesc moment;
    moment.function = "seq_moment";
    s.moments = {Key(5, 0, {moment})};
    SequenceChannelDesc message;
    message.messages = {"half"};
    s.messages = {Key(10, 0, {message})};
    return s;
}

class SequenceRoomTest : public DataFileTest {
protected:
    void SetUp() override {
        DataFileTest::SetUp();
        test_support::RoomRun_Prepare();
        g_log.clear();
        BeginTestFrame();
    }
    void TearDown() override {
        EndTestFrame(HasFailure());
        AppSurface_ResetState();
        test_support::RoomRun_Reset();
        Sequences_FreeAll();
        Function_Type_ResetMethodCache();
        Function_ResetRegistry();
        DataFileTest::TearDown();
    }

public:
    void Start(int loopMode) {
        Code_SetCompiledCode(Code());
        Function_Type_RegisterTests(); // `method`, which binds moments
        Function_Add("seq_moment", &B_Moment, 0, false);
        DataFileWriter w;
        HeaderDesc h;
        h.projectName = "sequences";
        h.width = kW;
        h.height = kH;
        h.roomOrder = {0};
        h.lastInstanceId = 100010;
        WriteHeader(w, h);
        // One page: the white sprite at (0, 0), the 4 x 4 green one beside it.
        std::vector<std::uint32_t> px(16 * 8, 0);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 12; ++x)
                if (x < 8 || y < 4) px[std::size_t(y) * 16 + x] = x < 8 ? Word(255, 255, 255) : Word(0, 255, 0);
        TexturePageEntryDesc white, green;
        const std::int16_t wf[11] = {0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0}, gf[11] = {8, 0, 4, 4, 0, 0, 4, 4, 4, 4, 0};
        std::copy(wf, wf + 11, white.fields);
        std::copy(gf, gf + 11, green.fields);
        WriteTexturePageEntries(w, {white, green});
        TexturePageDesc page;
        page.width = 16;
        page.height = 8;
        page.blob = RawPageBlob(16, 8, px);
        WriteTexturePages(w, {page});
        auto sprite = [](const char* name, int size, int entry) {
            SpriteDesc s;
            s.name = name;
            s.width = s.height = size;
            s.bboxRight = s.bboxBottom = size - 1;
            s.frames = {entry};
            return s;
        };
        WriteSprites(w, {sprite("sp_white", 8, 0), sprite("sp_dot", 4, 1)});
        ObjectDesc dotObject;
        dotObject.name = "ob_dot";
        dotObject.sprite = 1;
        ObjectDesc listen;
        listen.name = "ob_listen";
        listen.events = {{7, 76, 0}};
        WriteObjects(w, {dotObject, listen}, 17);
        WriteSequences(w, {Walk(loopMode)});
        RoomDesc r;
        r.name = "rm_sequence";
        r.width = kW;
        r.height = kH;
        RoomInstanceDesc i;
        i.object = kListenObject;
        i.id = 100001;
        r.instances = {i};
        LayerDesc instances;
        instances.name = "instances";
        instances.id = 1;
        instances.type = LayerRecord::kTypeInstances;
        instances.instances = {100001};
        LayerDesc assets;
        assets.name = "assets";
        assets.id = 2;
        assets.depth = -10;
        assets.type = LayerRecord::kTypeAssets;
        LayerAssetSpriteDesc element;
        element.name = "walk";
        element.sprite = 0;
        assets.sequences = {element};
        LayerDesc background;
        background.name = "background";
        background.id = 3;
        background.depth = 100;
        background.type = LayerRecord::kTypeBackground;
        background.bgColour = 0xFF000000;
        r.layers = {background, instances, assets};
        WriteRooms(w, {r});
        ASSERT_TRUE(Load(w.Finish(true))) << AllText();
        ASSERT_TRUE(Script_Prepare()) << AllText();
        ASSERT_TRUE(Sequences_Prepare());
        ASSERT_TRUE(Run_StartGame(false)) << AllText();
        ASSERT_NE(Run_Room, nullptr);
    }
    Image Frames(int n) {
        Image img;
        for (int k = 0; k < n; ++k) {
            BeginTestFrame();
            Run_FrameStep();
            Run_HandlePendingRoom();
            img = ReadFrame();
        }
        return img;
    }
    CSequenceInstance* Playing() {
        for (CLayer* l = Run_Room->layers.first; l; l = l->next)
            for (CLayerElement* e = l->first; e; e = e->next)
                if (e->kind == kLayerElementSequence)
                    return SequenceInstance_Get(static_cast<CLayerSequenceElement*>(e)->sequenceInstance);
        return nullptr;
    }
};

constexpr Rgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kNone{0, 0, 0, 255};

TEST_F(SequenceRoomTest, TheSequencePlaysItsTracksMomentsAndMessagesFrameByFrame) {
    Start(kSequenceLoop);
    // After frame k the head is at k: the sprite's left edge at 10 + 4k, 16 pixels wide and red.
    Image img = Frames(3);
    if (std::getenv("QF_SCREENSHOT_DIR")) SavePng(img, "sequence_room_frame3");
    EXPECT_TRUE(PixelIs(img, 23, 51, kRed, 3));
    EXPECT_TRUE(PixelIs(img, 36, 64, kRed, 3));
    EXPECT_TRUE(PixelIs(img, 20, 51, kNone, 3));
    EXPECT_TRUE(PixelIs(img, 39, 51, kNone, 3));
    // The instance the sequence made stands where its track puts it, drawn by the sequence.
    EXPECT_TRUE(PixelIs(img, 41, 101, kGreen, 3));
    EXPECT_TRUE(PixelIs(img, 45, 101, kNone, 3));
    EXPECT_TRUE(g_log.empty());
    img = Frames(9); // head 12
    EXPECT_EQ(g_log, (std::vector<std::string>{"moment", "broadcast half"}));
    EXPECT_TRUE(PixelIs(img, 59, 51, kRed, 3));
    // Looping: frame 25 shows head 5.
    img = Frames(13);
    EXPECT_FLOAT_EQ(Playing()->head, 5);
    EXPECT_TRUE(PixelIs(img, 31, 51, kRed, 3));
    EXPECT_TRUE(PixelIs(img, 28, 51, kNone, 3));
    EXPECT_EQ(g_log.size(), 2u);
    Frames(7); // the second lap passes both keys again
    EXPECT_EQ(g_log.size(), 4u);
}

// The instance its instance track made reads the sequence instance through `sequence_instance`
// while the sequence drives it, and undefined once play once has finished and let it go; an
// instance of the room reads undefined throughout.
TEST_F(SequenceRoomTest, SequenceInstanceNamesTheSequenceThatDrivesTheInstance) {
    Start(kSequencePlayOnce);
    Frames(2);
    CSequenceInstance* playing = Playing();
    ASSERT_NE(playing, nullptr);
    ASSERT_EQ(playing->managedInstances.size(), 1u);
    CInstance* dot = Instance_FindById(playing->managedInstances.begin()->second.instanceId);
    ASSERT_NE(dot, nullptr);
    if (BuiltinVariable_Find("sequence_instance") < 0) Variable_BuiltIn_Init();
    const int variable = BuiltinVariable_Find("sequence_instance");
    ASSERT_GE(variable, 0);
    auto read = [&](CInstance* i) {
        RValue v;
        v.InitUndefined();
        EXPECT_TRUE(BuiltinVariable_Get(i, variable, ARRAY_NO_INDEX, &v));
        return v;
    };
    RValue driving = read(dot);
    ASSERT_EQ(driving.Kind(), VALUE_OBJECT);
    EXPECT_EQ(driving.pObject, static_cast<ZDObjectBase*>(playing));
    EXPECT_EQ(read(Instance_FindById(100001)).Kind(), VALUE_UNDEFINED);
    Frames(20);
    ASSERT_TRUE(playing->finished);
    EXPECT_EQ(read(dot).Kind(), VALUE_UNDEFINED);
}

// An instance of the room that takes over an instance track's channel is owned by the sequence
// instance while it drives it, and no longer once a pause lets it go.
TEST_F(SequenceRoomTest, AnInstanceTakingOverAChannelNamesItsSequence) {
    Start(kSequenceLoop);
    Frames(1);
    CSequenceInstance* playing = Playing();
    ASSERT_NE(playing, nullptr);
    SequenceInstance_OverrideObject(playing, kDotObject, 100001);
    Frames(1);
    if (BuiltinVariable_Find("sequence_instance") < 0) Variable_BuiltIn_Init();
    const int variable = BuiltinVariable_Find("sequence_instance");
    CInstance* listener = Instance_FindById(100001);
    ASSERT_NE(listener, nullptr);
    RValue v;
    v.InitUndefined();
    ASSERT_TRUE(BuiltinVariable_Get(listener, variable, ARRAY_NO_INDEX, &v));
    ASSERT_EQ(v.Kind(), VALUE_OBJECT);
    EXPECT_EQ(v.pObject, static_cast<ZDObjectBase*>(playing));
    SequenceInstance_Pause(playing);
    ASSERT_TRUE(BuiltinVariable_Get(listener, variable, ARRAY_NO_INDEX, &v));
    EXPECT_EQ(v.Kind(), VALUE_UNDEFINED);
}

// After 25 frames: the head, its direction, whether it finished, and the sprite's left edge.
void ExpectAfter25Frames(SequenceRoomTest& t, int mode, float head, float direction, bool finished, int left) {
    t.Start(mode);
    const Image img = t.Frames(25);
    CSequenceInstance* inst = t.Playing();
    ASSERT_NE(inst, nullptr);
    EXPECT_FLOAT_EQ(inst->head, head);
    EXPECT_EQ(inst->direction, direction);
    EXPECT_EQ(inst->finished, finished);
    EXPECT_TRUE(PixelIs(img, left + 1, 51, kRed, 3));
    EXPECT_TRUE(PixelIs(img, left - 2, 51, kNone, 3));
}

TEST_F(SequenceRoomTest, PingPongTurnsBackAtTheEnd) {
    ExpectAfter25Frames(*this, kSequencePingPong, 15, -1, false, 70);
}

TEST_F(SequenceRoomTest, PlayOnceStopsAtTheEnd) {
    ExpectAfter25Frames(*this, kSequencePlayOnce, 20, 1, true, 90);
}

} // namespace

} // namespace sequence_room_tests
