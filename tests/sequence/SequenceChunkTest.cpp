// The sequence chunk read from bytes laid out as a data file lays them out: the sequences' fields,
// event keyframes, bindings and track trees with their keyframes, and damaged data refused with a
// message.
#include "Files/Sequence/Sequence_Chunk.h"
#include "Files/Sequence/Sequence_Services.h"
#include "ChunkBytes.h"
#include "support/BuiltinFixture.h"

namespace {

void B_Step(RValue& result, CInstance*, CInstance*, int, RValue*) {
    result.Release();
}

class SequenceChunkTest : public BuiltinFixture {
protected:
    void SetUp() override {
        BuiltinFixture::SetUp();
        Function_Add("seq_step", &B_Step, 0, false);
        m_image.Reset();
    }
    void TearDown() override {
        g_DataFile = DataFileImage{};
        Sequences_FreeAll();
        BuiltinFixture::TearDown();
    }
    std::uint32_t Here() const { return m_image.Here(); }
    void U32(std::uint32_t v) { m_image.U32(v); }
    void F32(float f) { m_image.F32(f); }
    void Str(const char* text) { m_image.Str(text); }
    void Patch(std::uint32_t at, std::uint32_t v) { m_image.Patch(at, v); }
    // A keyframe header.
    void Key(float frame, float length, std::uint32_t channels, bool stretch = false) {
        F32(frame);
        F32(length);
        U32(stretch);
        U32(1); // disabled: never applied
        U32(channels);
    }
    // A track record's head, up to its tag entries.
    void TrackHead(const char* model, const char* name, std::uint32_t tags, std::uint32_t owned,
                   std::uint32_t subTracks) {
        Str(model);
        Str(name);
        U32(0);
        U32(0);
        U32(0);
        U32(tags);
        U32(owned);
        U32(subTracks);
    }
    void SequenceHead(const char* name, float length) {
        Str(name);
        U32(kSequenceLoop);
        F32(30);
        U32(kSequenceSpeedPerGameFrame);
        F32(length);
        U32(std::uint32_t(-4)); // x origin
        U32(7);
        F32(0.5f);
        F32(320);
        F32(200);
    }
    void Align() { m_image.Align(); }
    // Reads the chunk body [8, chunkEnd).
    bool Load(std::uint32_t chunkEnd) {
        std::uint8_t* image = m_image.Finish();
        return Sequences_LoadChunk(image + 8, chunkEnd - 8, image);
    }
    ChunkBytes m_image;
};

TEST_F(SequenceChunkTest, SequencesLoadTheirFieldsEventsBindingsAndTrackTrees) {
    U32(0);
    U32(3);
    const std::uint32_t slots = Here();
    U32(0);
    U32(0); // slot 1 empty
    U32(0);
    Patch(slots, Here());
    SequenceHead("seq_intro", 60);
    U32(3);              // message-event keyframes
    Key(59.9999f, 5, 1); // snaps to the length
    U32(0);
    U32(2);
    Str("go");
    Str(nullptr);
    Key(59.9f, 5, 1);
    U32(0);
    U32(0);
    Key(59.9f, 5, 0); // the same frame again: dropped
    U32(3);           // tracks A, B, C
    TrackHead("QFGraphicTrack", "A", 1, 0, 0);
    U32(1); // invisible
    Align();
    U32(2); // graphic keyframes
    Key(0, 10, 1);
    U32(0);
    U32(4);
    Key(0, 3, 1); // a frame already there: dropped
    U32(0);
    U32(5);
    TrackHead("QFRealTrack", "B", 0, 1, 1);
    Str("QFAnimCurve"); // an owned curve follows
    U32(0);
    U32(1); // one channel
    Str("owned");
    U32(kCurveLinear);
    U32(16);
    U32(2);
    for (float f : {0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 1.f, 8.f, 0.f, 0.f, 0.f, 0.f}) F32(f);
    TrackHead("QFTextTrack", "B.text", 0, 0, 0);
    Align();
    U32(1);
    Key(2, 4, 1, true);
    U32(3);
    Str("hello");
    U32(2);      // wrap: only exactly 1 wraps
    U32(0x0102); // alignment
    U32(6);      // font
    U32(1);      // wrap mode
    U32(0);      // origin
    Align();
    U32(1); // the real block: interpolation first
    U32(1);
    Key(5, 1, 2);
    U32(0); // channel 0 with an embedded curve
    F32(0.25f);
    U32(1);
    U32(std::uint32_t(-1));
    U32(0);
    U32(0); // the embedded curve: no channels
    U32(1); // channel 1 right after it
    F32(2);
    U32(0);
    U32(std::uint32_t(-1));
    TrackHead("QFGroupTrack", "C", 0, 0, 0);
    U32(3); // bindings
    U32(kSequenceEventStep);
    Str("seq_step");
    U32(kSequenceEventCreate);
    Str("no_such_function");
    U32(kSequenceEventDestroy);
    Str(nullptr);
    U32(2); // moments
    Key(10, 0, 1);
    U32(0);
    U32(0); // no name: 8 bytes
    Key(20, 0, 1);
    U32(0);
    U32(1);
    Str("seq_step");
    Patch(slots + 8, Here());
    SequenceHead(nullptr, 10);
    U32(0);
    U32(0);
    U32(0);
    U32(0);
    const std::uint32_t end = Here();
    ASSERT_TRUE(Load(end));
    EXPECT_TRUE(Output().empty());

    EXPECT_EQ(Sequence_Capacity(), 3);
    EXPECT_FALSE(Sequence_Exists(1));
    ASSERT_TRUE(Sequence_Exists(2));
    EXPECT_EQ(Sequence_Get(2)->index, 2);
    CSequence* s = Sequence_Get(0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->index, 0);
    EXPECT_TRUE(s->fromDataFile);
    EXPECT_EQ(s->name, "seq_intro");
    EXPECT_EQ(s->loopMode, kSequenceLoop);
    EXPECT_EQ(s->playbackSpeedType, kSequenceSpeedPerGameFrame);
    EXPECT_EQ((std::vector<float>{s->playbackSpeed, s->length, s->originX, s->originY, s->volume, s->width, s->height}),
              (std::vector<float>{30, 60, -4, 7, 0.5f, 320, 200}));
    // Event keyframes: snapped to the length when just short of it, lengths 0, repeats dropped.
    ASSERT_EQ(s->messageEventKeyframes->GetKeyCount(), 2);
    EXPECT_EQ(s->messageEventKeyframes->Key(0)->frame, 59.9f);
    EXPECT_EQ(s->messageEventKeyframes->Key(1)->frame, 60);
    EXPECT_EQ(s->messageEventKeyframes->Key(1)->length, 0);
    const auto* message = static_cast<CMessageEventKey*>(s->messageEventKeyframes->Key(1)->channels[0].key);
    EXPECT_EQ(message->events, (std::vector<std::string>{"go", ""}));
    // Bindings: every named one counted, the found ones mapped.
    EXPECT_EQ(s->eventBindingCount, 2);
    EXPECT_EQ(s->eventBindings.Count(), 1);
    EXPECT_NE(s->eventBindings.FindValue(kSequenceEventStep), nullptr);
    ASSERT_EQ(s->momentKeyframes->GetKeyCount(), 2);
    const auto* unnamed = static_cast<CMomentEventKey*>(s->momentKeyframes->Key(0)->channels[0].key);
    const auto* named = static_cast<CMomentEventKey*>(s->momentKeyframes->Key(1)->channels[0].key);
    EXPECT_FALSE(unnamed->functionName.has_value());
    EXPECT_EQ(named->functionName, "seq_step");
    // Tracks in the reverse of the file order, each with its kind, tags and keys.
    std::vector<std::string> names;
    for (const CSequenceBaseTrack* t = s->firstTrack; t; t = t->next) names.push_back(t->name);
    EXPECT_EQ(names, (std::vector<std::string>{"C", "B", "A"}));
    const CSequenceBaseTrack* c = s->firstTrack;
    const CSequenceBaseTrack* b = c->next;
    const CSequenceBaseTrack* a = b->next;
    EXPECT_EQ(c->type, kTrackGroup);
    EXPECT_EQ(a->type, kTrackGraphic);
    EXPECT_EQ(a->tags, kTrackTagInvisible);
    ASSERT_EQ(a->keys.size(), 1u);
    EXPECT_EQ(a->keys[0].length, 10);
    EXPECT_EQ(a->keys[0].channels[0].asset, 4);
    EXPECT_EQ(b->type, kTrackReal);
    ASSERT_EQ(b->keys.size(), 1u);
    ASSERT_EQ(b->keys[0].channels.size(), 2u);
    EXPECT_EQ(b->keys[0].channels[1].channel, 1);
    EXPECT_EQ(AnimCurveList_FindByName("owned"), -1); // the owned curve has no name of its own
    ASSERT_TRUE(AnimCurveList_Exists(0));
    EXPECT_FLOAT_EQ(AnimCurveChannel_Evaluate(AnimCurveList_Get(0)->channels[0], 0.5f), 4);
    const CSequenceBaseTrack* text = b->firstSubTrack;
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->type, kTrackText);
    ASSERT_EQ(text->keys.size(), 1u);
    EXPECT_TRUE(text->keys[0].stretch);
    const SequenceKeyChannel& t = text->keys[0].channels[0];
    EXPECT_EQ(t.channel, 3);
    EXPECT_EQ(t.text, "hello");
    EXPECT_FALSE(t.wrap);
    EXPECT_EQ(t.alignment, 0x0102u);
    EXPECT_EQ(t.font, 6);
    EXPECT_EQ(t.wrapMode, 1);
}

TEST_F(SequenceChunkTest, KeysKeepEveryFieldAndLinksNameTracksByTheirIdsInTheRun) {
    // Ids count every track built before, not only this chunk's.
    const std::int32_t first = SequenceTrack_Create(kTrackGroup)->id + 2;
    U32(0);
    U32(1);
    U32(Here() + 4);
    SequenceHead("s", 10);
    U32(0);
    U32(6);
    TrackHead("QFBoolTrack", "flags", 0, 0, 0);
    Align();
    U32(2);
    Key(0, 1, 1);
    U32(0);
    U32(0x100); // only the lowest byte counts
    Key(1, 1, 1);
    U32(0);
    U32(0x201);
    TrackHead("QFStringTrack", "words", 0, 0, 0);
    Align();
    U32(1);
    Key(0, 5, 1);
    U32(0);
    Str("hello");
    TrackHead("QFAudioTrack", "sound", 0, 0, 0);
    Align();
    U32(1);
    Key(0, 5, 1);
    U32(0);
    U32(2); // sound
    U32(9); // emitter
    U32(1); // loops
    TrackHead("QFGroupTrack", "linked", 1, 0, 0);
    U32(0); // a link to the string track
    U32(std::uint32_t(first));
    TrackHead("QFGroupTrack", "ahead", 1, 0, 0);
    U32(0);
    U32(std::uint32_t(first + 4)); // the track read after it
    TrackHead("QFGraphicTrack", "self", 1, 0, 0);
    U32(0);
    U32(std::uint32_t(first + 4)); // its own id (after words, sound, linked and ahead)
    Align();
    U32(1);
    Key(0, 1, 1);
    U32(0);
    U32(3);
    U32(0);
    U32(0);
    ASSERT_TRUE(Load(Here()));
    EXPECT_TRUE(Output().empty());
    const CSequence* s = Sequence_Get(0);
    ASSERT_NE(s, nullptr);
    const CSequenceBaseTrack* self = s->firstTrack;
    EXPECT_EQ(Track_GetLinkedTrack(self), self);
    ASSERT_EQ(Track_GetRootKeyframeStore(self).size(), 1u); // the walk along the link ends
    const CSequenceBaseTrack* ahead = self->next;
    const CSequenceBaseTrack* linked = ahead->next;
    const CSequenceBaseTrack* sound = linked->next;
    CSequenceBaseTrack* words = sound->next;
    const CSequenceBaseTrack* flags = words->next;
    ASSERT_EQ(flags->keys.size(), 2u);
    EXPECT_EQ((std::vector<int>{flags->keys[0].channels[0].asset, flags->keys[1].channels[0].asset}),
              (std::vector<int>{0, 1}));
    EXPECT_EQ(words->id, first);
    ASSERT_EQ(words->keys.size(), 1u);
    EXPECT_EQ(words->keys[0].channels[0].text, "hello");
    EXPECT_EQ(Track_GetLinkedTrack(linked), words);
    EXPECT_EQ(Track_GetLinkedTrack(ahead), self); // found when first asked, not when read
    ASSERT_EQ(sound->keys.size(), 1u);
    const SequenceKeyChannel& played = sound->keys[0].channels[0];
    EXPECT_EQ((std::vector<int>{played.asset, played.emitter, played.playbackMode}), (std::vector<int>{2, 9, 1}));
}

TEST_F(SequenceChunkTest, DamagedSequencesAreReportedAndLeftOut) {
    struct Case {
        const char* what;
        const char* model;
        std::uint32_t tracks, keys;
        std::uint32_t cut;
        const char* message;
        bool readOn; // whether the sequences after it are read
    } cases[] = {
        {"a whole sequence", "QFGraphicTrack", 1, 1, 0, nullptr, true},
        {"an unknown track kind", "QFNoSuchTrack", 1, 1, 0, "a track is of an unknown kind", false},
        {"a track without a model name", nullptr, 1, 1, 0, "a track is of an unknown kind", false},
        {"a track count of 2^31-1", "QFGraphicTrack", 0x7FFFFFFF, 1, 0, "a count is larger", true},
        {"a keyframe count of 2^31-1", "QFGraphicTrack", 1, 0x7FFFFFFF, 0, "a count is larger", true},
        {"cut inside the last keyframe", "QFGraphicTrack", 1, 1, 4, "it runs past the chunk", true},
    };
    for (const Case& c : cases) {
        Sequences_FreeAll();
        m_image.Reset();
        // Slot 0 is the record under test, at the chunk's end; slot 1 a sound one before it.
        U32(0);
        U32(2);
        const std::uint32_t slots = Here();
        U32(0);
        U32(Here() + 4);
        SequenceHead("sound", 10);
        for (int i = 0; i < 4; ++i) U32(0);
        Patch(slots, Here());
        SequenceHead("s", 10);
        U32(0);
        U32(c.tracks);
        TrackHead(c.model, "t", 0, 0, 0);
        U32(c.keys);
        Key(0, 1, 1);
        U32(0);
        U32(3);
        U32(0);
        U32(0);
        EXPECT_EQ(Load(Here() - c.cut), c.readOn) << c.what;
        EXPECT_EQ(Sequence_Exists(1), c.readOn) << c.what;
        const std::string out = Output();
        if (c.message) {
            EXPECT_NE(out.find(c.message), std::string::npos) << c.what << ": " << out;
            EXPECT_FALSE(Sequence_Exists(0)) << c.what;
        } else {
            EXPECT_TRUE(out.empty()) << c.what << ": " << out;
            ASSERT_TRUE(Sequence_Exists(0)) << c.what;
            EXPECT_EQ(Sequence_Get(0)->firstTrack->keys[0].channels[0].asset, 3);
        }
    }
    m_image.Reset();
    U32(0);
    U32(0x7FFFFFFF);
    EXPECT_FALSE(Load(Here()));
    EXPECT_NE(Output().find("the list of 2147483647 sequences runs past the chunk"), std::string::npos);
}

} // namespace
