// A builder-made game whose sprite carries its own frame sequence: the sprite reader keeps the
// sequence and takes its origin, and the runner's frame step animates an instance of an object
// with that sprite by the sequence (its frames from the sprite-frames track, its loop, its message
// keys broadcast as sprite events with the instance's element id, Animation End at the wrap).
#include "layers/LayerGL.h"

#include "support/DataFileFixture.h"
#include "support/RoomRunReset.h"

#include "Files/Code/CodeTable.h"
#include "Files/Code/Function.h"
#include "Files/Code/InstanceFlags.h"
#include "Files/Function/Function_Instance.h"
#include "Files/Object/Instance.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Run/Async_DsMap.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_Services.h"
#include "Files/Script/Script.h"
#include "Files/Sequence/Sequence_Chunk.h"
#include "Files/Sequence/Sequence_Services.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Services.h"
#include "builder/Chunks.h"
#include "builder/Objects.h"
#include "builder/Rooms.h"
#include "builder/Sequences.h"
#include "multiplayer/Rollback_State.h"
#include "support/BuiltinByName.h"
#include "support/CaseName.h"

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

// This file's helpers keep names of their own when the area's files are compiled as one unit.
namespace sprite_sequence_tests {

using namespace layer_gl;
using namespace qfbuild;

namespace {

std::vector<std::string> g_log;

// ob_listen's broadcast-message event: what it heard, with the event type and element id.
void ListenRow(CInstance*, CInstance*) {
    DsMapValue message, type, element;
    DsMap_FindValue(g_SequenceEventDataMap, "message", &message);
    DsMap_FindValue(g_SequenceEventDataMap, "event_type", &type);
    DsMap_FindValue(g_SequenceEventDataMap, "element_id", &element);
    g_log.push_back(type.text + " " + message.text + " @" + std::to_string(int(element.number)));
}
// ob_anim's Animation End.
void AnimationEndRow(CInstance* self, CInstance*) {
    g_log.push_back("animation end " + std::to_string(int(self->image_index)));
}
CompiledCodeInfo* Code() {
    static CompiledFunctionRow rows[] = {{"qfl_listen", reinterpret_cast<void (*)()>(&ListenRow), nullptr},
                                         {"qfl_end", reinterpret_cast<void (*)()>(&AnimationEndRow), nullptr}};
    static CompiledCodeInfo info{};
    info.functionTable = rows;
    info.codeEntryCount = 2;
    return &info;
}

constexpr int kAnimId = 100001, kListenId = 100002;

SequenceKeyDesc Key(float frame, float length, std::vector<SequenceChannelDesc> channels) {
    SequenceKeyDesc k;
    k.frame = frame;
    k.length = length;
    k.channels = std::move(channels);
    return k;
}
SequenceChannelDesc Frame(int frame) {
    SequenceChannelDesc c;
    c.asset = frame;
    return c;
}
SequenceKeyDesc Message(float frame, const char* text) {
    SequenceChannelDesc c;
    c.messages = {text};
    return Key(frame, 0, {c});
}

// Four frames of the sequence at one a game frame: image 0 over [0, 2), image 1 over [2, 4);
// "one" at 1, "three" at 3; origin (3, 2).
SequenceDesc AnimSequence(int loopMode) {
    SequenceDesc s;
    s.name = "sp_anim";
    s.loopMode = loopMode;
    s.speed = 1;
    s.speedType = kSequenceSpeedPerGameFrame;
    s.length = 4;
    s.xorigin = 3;
    s.yorigin = 2;
    SequenceTrackDesc frames;
    frames.kind = "SpriteFramesTrack";
    frames.name = "frames";
    frames.keys = {Key(0, 2, {Frame(0)}), Key(2, 2, {Frame(1)})};
    s.tracks = {frames};
    s.messages = {Message(1, "one"), Message(3, "three")};
    return s;
}

// An assets layer whose one sprite element shows sprite 0 (or the sequence 0, moved over by the
// caller).
LayerDesc AssetsLayer(const char* name, int id, int depth, const char* element) {
    LayerDesc assets;
    assets.name = name;
    assets.id = id;
    assets.depth = depth;
    assets.type = LayerRecord::kTypeAssets;
    LayerAssetSpriteDesc shown;
    shown.name = element;
    shown.sprite = 0;
    assets.sprites = {shown};
    return assets;
}

class SpriteSequenceTest : public DataFileTest {
protected:
    void SetUp() override {
        DataFileTest::SetUp();
        test_support::RoomRun_Prepare();
        g_log.clear();
        BeginTestFrame();
    }
    void TearDown() override {
        EndTestFrame(HasFailure());
        test_support::RoomRun_Reset();
        Sequences_FreeAll();
        DataFileTest::TearDown();
    }

    // With a graphic track: the sprite's sequence counts per second (one frame a second, so that the
    // instance stays on its first key), and a sequence of 20 frames at one a game frame shows the
    // sprite on a sequence element, its head moving through the sprite's sequence frame by frame.
    // With an instance track instead, that sequence drives an ob_anim of its own at image speed 1.
    // With a sprite element, an assets layer shows the sprite as well. Sprite 1, sp_late, has a
    // frame sequence whose frames start at 1.
    void Start(int loopMode, bool graphicTrack = false, bool instanceTrack = false, bool spriteElement = false) {
        const bool shown = graphicTrack || instanceTrack;
        Code_SetCompiledCode(Code());
        DataFileWriter w;
        HeaderDesc h;
        h.projectName = "spritesequence";
        h.width = kW;
        h.height = kH;
        h.roomOrder = {0};
        h.lastInstanceId = 100010;
        WriteHeader(w, h);
        std::vector<std::uint32_t> px(8 * 4, Word(255, 255, 255));
        TexturePageEntryDesc left, right;
        const std::int16_t lf[11] = {0, 0, 4, 4, 0, 0, 4, 4, 4, 4, 0}, rf[11] = {4, 0, 4, 4, 0, 0, 4, 4, 4, 4, 0};
        std::copy(lf, lf + 11, left.fields);
        std::copy(rf, rf + 11, right.fields);
        WriteTexturePageEntries(w, {left, right});
        TexturePageDesc page;
        page.width = 8;
        page.height = 4;
        page.blob = RawPageBlob(8, 4, px);
        WriteTexturePages(w, {page});
        SpriteDesc sprite;
        sprite.name = "sp_anim";
        sprite.width = sprite.height = 4;
        sprite.bboxRight = sprite.bboxBottom = 3;
        sprite.frames = {0, 1};
        sprite.playbackSpeed = 15; // the sequence's speed replaces it
        sprite.sequence = AnimSequence(loopMode);
        if (shown) sprite.sequence->speedType = kSequenceSpeedPerSecond;
        SpriteDesc late = sprite;
        late.name = "sp_late";
        late.sequence = AnimSequence(kSequenceLoop);
        late.sequence->name = "sp_late";
        late.sequence->tracks[0].keys = {Key(1, 2, {Frame(0)}), Key(3, 1, {Frame(1)})};
        late.sequence->messages.clear();
        WriteSprites(w, {sprite, late});
        ObjectDesc anim;
        anim.name = "ob_anim";
        anim.sprite = 0;
        anim.events = {{7, 7, 1}};
        ObjectDesc listen;
        listen.name = "ob_listen";
        listen.events = {{7, 76, 0}};
        WriteObjects(w, {anim, listen}, 17);
        RoomDesc r;
        r.name = "rm_sprites";
        r.width = kW;
        r.height = kH;
        RoomInstanceDesc a, l;
        a.object = 0;
        a.id = kAnimId;
        l.object = 1;
        l.id = kListenId;
        r.instances = {a, l};
        LayerDesc instances;
        instances.name = "instances";
        instances.id = 1;
        instances.type = LayerRecord::kTypeInstances;
        instances.instances = {kAnimId, kListenId};
        r.layers = {instances};
        if (shown) {
            SequenceDesc show;
            show.name = "sq_show";
            show.loopMode = kSequenceLoop;
            show.speed = 1;
            show.speedType = kSequenceSpeedPerGameFrame;
            show.length = 20;
            SequenceTrackDesc graphic;
            graphic.kind = "GraphicTrack";
            graphic.name = "shown";
            graphic.keys = {Key(0, 20, {Frame(0)})};
            SequenceTrackDesc driven;
            driven.kind = "InstanceTrack";
            driven.name = "driven";
            driven.keys = {Key(0, 20, {Frame(0)})};
            SequenceTrackDesc speed;
            speed.kind = "RealTrack";
            speed.name = "image_speed";
            speed.parameterKind = 17;
            SequenceKeyDesc one = Key(0, 20, {Frame(0)});
            one.channels[0].value = 1;
            speed.keys = {one};
            driven.tracks = {speed};
            if (graphicTrack) show.tracks.push_back(graphic);
            if (instanceTrack) show.tracks.push_back(driven);
            WriteSequences(w, {show});
            LayerDesc assets = AssetsLayer("assets", 2, -10, "show");
            assets.sequences.swap(assets.sprites);
            r.layers.push_back(assets);
        }
        if (spriteElement) r.layers.push_back(AssetsLayer("sprites", 3, -20, "shown"));
        WriteRooms(w, {r});
        ASSERT_TRUE(Load(w.Finish(true))) << AllText();
        ASSERT_TRUE(Script_Prepare()) << AllText();
        ASSERT_TRUE(Run_StartGame(false)) << AllText();
        ASSERT_NE(Run_Room, nullptr);
        anim_ = Instance_FindById(kAnimId);
        ASSERT_NE(anim_, nullptr);
        element_ = Layer_InstanceElementId(Run_Room, anim_);
        ASSERT_GE(element_, 0);
    }
    void Frames(int n) {
        for (int k = 0; k < n; ++k) {
            Run_FrameStep();
            Run_HandlePendingRoom();
        }
    }
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(g_log);
        return out;
    }
    std::string Heard(const char* message) const {
        return std::string("sprite event ") + message + " @" + std::to_string(element_);
    }

    CInstance* anim_ = nullptr;
    int element_ = -1;
};

TEST_F(SpriteSequenceTest, TheSpriteKeepsItsSequenceAndTakesItsOriginAndSpeed) {
    Start(kSequenceLoop);
    CSequence* sequence = Sprite_GetFrameSequence(0);
    ASSERT_NE(sequence, nullptr);
    EXPECT_FLOAT_EQ(sequence->length, 4);
    ASSERT_NE(Sequence_SpriteFramesTrack(sequence), nullptr);
    EXPECT_EQ(Track_GetKeyCount(Sequence_SpriteFramesTrack(sequence)), 2);
    const CSprite* sprite = Sprite_Data(0);
    EXPECT_EQ(sprite->originX, 3);
    EXPECT_EQ(sprite->originY, 2);
    // The bounding radius is measured from the record's origin (0, 0), before the sequence's
    // origin replaced it: the far corner of the 4 x 4 frame, not the nearer ones of (3, 2).
    EXPECT_EQ(sprite->boundingRadius, 6);
    bool perGameFrame = false;
    EXPECT_FLOAT_EQ(Sprite_GetPlaybackSpeed(0, &perGameFrame), 1);
    EXPECT_TRUE(perGameFrame);
    // Not one of the game's sequences.
    EXPECT_EQ(Sequence_FindIndexByName("sp_anim"), -1);
}

// Frame by frame: the image index the track gives at the head, the messages crossed, and the wrap
// at the end of the loop raising Animation End before the broadcast of that frame.
TEST_F(SpriteSequenceTest, AnInstanceAnimatesByTheSequenceAndSendsItsMessages) {
    Start(kSequenceLoop);
    struct Step {
        float head, imageIndex;
        std::vector<std::string> log;
    };
    const Step steps[] = {
        {1, 0, {}}, {2, 1, {Heard("one")}}, {3, 1, {}}, {0, 0, {"animation end 0", Heard("three")}}, {1, 0, {}},
    };
    for (const Step& s : steps) {
        Frames(1);
        EXPECT_FLOAT_EQ(anim_->m_sequenceHead, s.head);
        EXPECT_FLOAT_EQ(anim_->image_index, s.imageIndex) << "at head " << s.head;
        EXPECT_EQ(Take(), s.log) << "at head " << s.head;
    }
    // A script that shows image 1 puts the head on that image's key without crossing "one" on
    // the way, and the frame's move goes on from there.
    anim_->image_index = 1;
    Frames(1);
    EXPECT_FLOAT_EQ(anim_->m_sequenceHead, 3);
    EXPECT_FLOAT_EQ(anim_->image_index, 1);
    EXPECT_TRUE(Take().empty());
    // A negative image speed walks back through the keys, each met at the head it leaves.
    anim_->image_speed = -1;
    Frames(2);
    EXPECT_FLOAT_EQ(anim_->m_sequenceHead, 1);
    EXPECT_FLOAT_EQ(anim_->image_index, 0);
    EXPECT_EQ(Take(), (std::vector<std::string>{Heard("three")}));
    Frames(1);
    EXPECT_EQ(Take(), (std::vector<std::string>{Heard("one")}));
}

// A graphic track showing the sprite passes its sequence's message keys on as the track's head
// moves through them, under the sequence instance's id.
TEST_F(SpriteSequenceTest, AGraphicTrackSendsTheSpritesMessages) {
    Start(kSequenceLoop, true);
    int playing = -1;
    for (CLayer* l = Run_Room->layers.first; l; l = l->next)
        for (CLayerElement* e = l->first; e; e = e->next)
            if (e->kind == kLayerElementSequence) playing = static_cast<CLayerSequenceElement*>(e)->sequenceInstance;
    ASSERT_GE(playing, 0);
    const std::string one = "sprite event one @" + std::to_string(playing),
                      three = "sprite event three @" + std::to_string(playing);
    const std::vector<std::vector<std::string>> frames = {{}, {one}, {}, {three}, {}, {one}};
    for (const auto& expected : frames) {
        Frames(1);
        EXPECT_EQ(Take(), expected) << "at head " << SequenceInstance_Get(playing)->head;
    }
}

// An instance track's image speed plays the driven instance's sprite sequence: the frames it
// counted (one a game frame), folded by the sprite sequence's loop, give the image index.
TEST_F(SpriteSequenceTest, AnImageSpeedTrackPlaysTheDrivenInstancesSpriteSequence) {
    Start(kSequenceLoop, false, true);
    CSequenceInstance* playing = nullptr;
    for (CLayer* l = Run_Room->layers.first; l; l = l->next)
        for (CLayerElement* e = l->first; e; e = e->next)
            if (e->kind == kLayerElementSequence)
                playing = SequenceInstance_Get(static_cast<CLayerSequenceElement*>(e)->sequenceInstance);
    ASSERT_NE(playing, nullptr);
    Frames(1);
    ASSERT_EQ(playing->managedInstances.size(), 1u);
    CInstance* driven = Instance_FindById(playing->managedInstances.begin()->second.instanceId);
    ASSERT_NE(driven, nullptr);
    const float images[] = {1, 1, 0, 0, 1, 1};
    for (float image : images) {
        Frames(1);
        EXPECT_FLOAT_EQ(driven->image_index, image) << "at head " << playing->head;
    }
}

// Ping-pong turns the head at the end (raising Animation End) and plays back.
TEST_F(SpriteSequenceTest, PingPongTurnsAndPlayOnceEnds) {
    Start(kSequencePingPong);
    Frames(5);
    EXPECT_FLOAT_EQ(anim_->m_sequenceHead, 3);
    EXPECT_FLOAT_EQ(anim_->m_sequenceDirection, -1);
    EXPECT_FLOAT_EQ(anim_->image_index, 1);
    const std::vector<std::string> log = Take();
    EXPECT_EQ(std::count(log.begin(), log.end(), "animation end 1"), 1) << ::testing::PrintToString(log);
}

// Play once stops at the end and crosses each message once.
TEST_F(SpriteSequenceTest, PlayOnceHoldsTheLastFrame) {
    Start(kSequencePlayOnce);
    Frames(6);
    EXPECT_FLOAT_EQ(anim_->m_sequenceHead, 4);
    const std::vector<std::string> log = Take();
    EXPECT_EQ(std::count(log.begin(), log.end(), Heard("one")), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), Heard("three")), 1);
}

// Where an animation stands in its sprite's frame sequence: the head, where its last move started
// and the direction it travels (for a sprite element: its frame position before and after the
// step, and its frame rate factor).
struct SequenceStand {
    float head, previous, direction;
    bool operator==(const SequenceStand& o) const {
        return head == o.head && previous == o.previous && direction == o.direction;
    }
    friend void PrintTo(const SequenceStand& s, std::ostream* os) {
        *os << "head " << s.head << ", previous " << s.previous << ", direction " << s.direction;
    }
};

class SpriteSequenceCaseTest;
struct SequenceCase {
    const char* name;
    bool spriteElement;
    SequenceStand (*act)(SpriteSequenceCaseTest& t);
    SequenceStand expected;
    friend void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.name; }
};

class SpriteSequenceCaseTest : public SpriteSequenceTest, public ::testing::WithParamInterface<SequenceCase> {
public:
    RValue Call(const char* name, std::vector<RValue> args, CInstance* self = nullptr) {
        int id = -1;
        if (!Function_FindIdByName(name, &id)) {
            Function_Instance_Register(
                [](const char* n, BuiltinFunction fn, int argc) { Function_Add(n, fn, argc, false); });
            Function_SpriteResource_Register();
        }
        RValue result = test_support::CallBuiltinByName(name, args, self, self);
        for (RValue& a : args) a.Release();
        return result;
    }
    static RValue Num(double x) {
        RValue v;
        v.InitNumber(x);
        return v;
    }
    CInstance* Anim() { return anim_; }
    void Step(int n) { Frames(n); }
    // The instance stands at head 2.5, came from 3 and runs backward.
    void PlaceAnim() {
        anim_->m_sequenceHead = 2.5f;
        anim_->m_sequencePreviousHead = 3;
        anim_->m_sequenceDirection = -1;
    }
    static SequenceStand Of(const CInstance* i) {
        return {i->m_sequenceHead, i->m_sequencePreviousHead, i->m_sequenceDirection};
    }
    CLayerSpriteElement* Element() {
        for (CLayer* l = Run_Room->layers.first; l; l = l->next)
            for (CLayerElement* e = l->first; e; e = e->next)
                if (e->kind == kLayerElementSprite) return static_cast<CLayerSpriteElement*>(e);
        return nullptr;
    }
};

const SequenceCase kSequenceCases[] = {
    // Two frames of the sequence a game frame from now on: the instance's head moves by two.
    {"sprite_set_speed, then an instance's step",
     false,
     [](SpriteSequenceCaseTest& t) {
         t.Call("sprite_set_speed", {t.Num(0), t.Num(2), t.Num(kSequenceSpeedPerGameFrame)});
         EXPECT_EQ(t.Call("sprite_get_speed", {t.Num(0)}).AsReal(), 2);
         EXPECT_EQ(t.Call("sprite_get_speed_type", {t.Num(0)}).AsReal(), kSequenceSpeedPerGameFrame);
         t.Step(1);
         return SpriteSequenceCaseTest::Of(t.Anim());
     },
     {2, 0, 1}},
    // A sprite element of the same sprite moves by the same two.
    {"sprite_set_speed, then a sprite element's step",
     true,
     [](SpriteSequenceCaseTest& t) {
         t.Call("sprite_set_speed", {t.Num(0), t.Num(2), t.Num(kSequenceSpeedPerGameFrame)});
         CLayerSpriteElement* e = t.Element();
         EXPECT_NE(e, nullptr);
         if (!e) return SequenceStand{};
         const float before = e->framePosition;
         t.Step(1);
         return SequenceStand{e->framePosition, before, e->frameRateFactor};
     },
     {2, 0, 1}},
    // An image index past sp_late's two frames starts it over at its sequence's first key, 1.
    {"sprite_index set to a sprite with a sequence",
     false,
     [](SpriteSequenceCaseTest& t) {
         t.Step(2); // head 2, from 1
         t.Anim()->image_index = 5;
         t.Anim()->SetSpriteIndex(1);
         EXPECT_EQ(t.Anim()->image_index, 0);
         return SpriteSequenceCaseTest::Of(t.Anim());
     },
     {1, 1, 1}},
    {"instance_copy",
     false,
     [](SpriteSequenceCaseTest& t) {
         t.PlaceAnim();
         RValue copy = t.Call("instance_copy", {t.Num(0)}, t.Anim());
         CInstance* made = Instance_FindById(int(copy.AsReal()));
         copy.Release();
         EXPECT_NE(made, nullptr);
         return made ? SpriteSequenceCaseTest::Of(made) : SequenceStand{};
     },
     {2.5f, 3, -1}},
    // A rollback state saved at the placed stand and loaded after the instance moved on.
    {"a rollback save and load",
     false,
     [](SpriteSequenceCaseTest& t) {
         t.PlaceAnim();
         t.Anim()->m_instanceFlags |= kInstanceManaged;
         std::vector<std::uint8_t> state;
         std::vector<std::int32_t> ids;
         int count = 0;
         EXPECT_TRUE(RollbackState_SaveInstances(state, ids, &count));
         EXPECT_EQ(count, 1);
         t.Step(1);
         std::size_t at = 0;
         EXPECT_TRUE(RollbackState_LoadInstances(state.data(), state.size(), &at, ids.data(), ids.size()));
         return SpriteSequenceCaseTest::Of(t.Anim());
     },
     {2.5f, 3, -1}},
};

TEST_P(SpriteSequenceCaseTest, TheSequencesHeadFollows) {
    const SequenceCase& c = GetParam();
    Start(kSequenceLoop, false, false, c.spriteElement);
    EXPECT_EQ(c.act(*this), c.expected);
}

INSTANTIATE_TEST_SUITE_P(SpriteSequence, SpriteSequenceCaseTest, ::testing::ValuesIn(kSequenceCases),
                         test_support::CaseTestName<SequenceCase>);

} // namespace

} // namespace sprite_sequence_tests
