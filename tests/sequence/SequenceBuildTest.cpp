// A project's "curves" and "sequences" built by the builder and read back by the chunk readers:
// names, lengths, loop modes, the track tree in its described order with each track's kind, the
// parameter settings and key values, and a key's curve shaping its track; and the description's
// refusals.
#include "Files/Sequence/Sequence_Chunk.h"
#include "Files/Sequence/Sequence_Services.h"
#include "Win32/QuillfenM.h"
#include "builder/Project.h"
#include "support/TestConsole.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Takes a project description from JSON text through the builder to a binary image, then has the
// curve and sequence chunk readers load that image and compares the result with the description.
// The description uses named and numbered parameters, nested tracks, flags and a curve, so one
// load covers many paths. A second test stops at the parser and checks how bad descriptions are
// refused.
const char* kProject = R"({
  "header": { "project_name": "sequences" },
  "curves": [{ "name": "ac_ramp", "channels": [{ "name": "x", "points": [[0, 0], [1, 10]] }] }],
  "sequences": [null,
    { "name": "sq_main", "loop": "pingpong", "speed": 2, "speed_type": "per_frame", "length": 30,
      "origin": [4, 6],
      "messages": [{ "frame": 10, "messages": ["go", "again"] }],
      "moments": [{ "frame": 20, "function": "no_such_function" }],
      "tracks": [
        { "kind": "GraphicTrack", "name": "hero", "keys": [{ "frame": 0, "length": 30, "asset": 3 }],
          "tracks": [
            { "kind": "RealTrack", "name": "position", "parameter": "position", "interpolation": 0,
              "keys": [{ "frame": 0, "length": 10, "values": [5, 6] }] },
            { "kind": "ColourTrack", "name": "image_blend", "parameter": "blend_multiply",
              "keys": [{ "frame": 0, "length": 10, "colour": 4278190335 }] },
            { "kind": "RealTrack", "name": "rotation", "parameter": 8, "creation": true,
              "keys": [{ "frame": 0, "length": 10, "curve": 0, "values": [0] }] }] },
        { "kind": "InstanceTrack", "name": "dot", "keys": [{ "frame": 5, "length": 5, "asset": 2 }] },
        { "kind": "TextTrack", "name": "label", "invisible": true,
          "keys": [{ "frame": 0, "length": 30, "text": "hi", "font": 1, "origin": 4 }] },
        { "kind": "GroupTrack", "name": "group", "disabled": true,
          "tracks": [{ "kind": "SequenceTrack", "name": "nested", "keys": [{ "frame": 0, "asset": 1 }] }] },
        { "kind": "AudioTrack", "name": "tune", "keys": [{ "frame": 2, "length": 8, "asset": 5, "loop": true }] }] }]
})";

// Build keeps the image in a member, so the bytes the readers were given last as long as the test
// body that looks at the loaded sequences. The text caught from the debug console is shown when a
// reader fails.
class SequenceBuildTest : public ::testing::Test {
protected:
    void SetUp() override {
        Runner_MarkMainThread();
        consoles.To(g_DebugConsole, &debug);
        consoles.To(g_OutputConsole, &output);
    }
    // Sequences and curves outlive the fixture object, so they are freed here, and the consoles
    // are put back last.
    void TearDown() override {
        Sequences_FreeAll();
        AnimCurveList_Clear();
        consoles.Restore();
    }
    // Builds the description and reads its curve and sequence chunks; the image stays alive.
    void Build(const std::string& json) {
        qfbuild::Project p;
        std::string error;
        // A failed assertion leaves only Build, not the test that called it, so the checks after
        // the call still run.
        ASSERT_TRUE(qfbuild::Project_Parse(json, "project.json", ".", p, error)) << error;
        image = qfbuild::Project_Build(p);
        // Curves are read before the sequences, whose rotation key names curve 0.
        for (const char* tag : {"ACRV", "SEQN"}) {
            // The first 8 bytes are the image's own header. Each chunk after it has a 4-byte tag,
            // a 4-byte length and then its body, so the walk moves on by 8 plus the length: a body
            // of 16 bytes means a step of 24.
            std::size_t at = 8;
            while (at + 8 <= image.size() && std::memcmp(&image[at], tag, 4) != 0) {
                std::uint32_t len;
                std::memcpy(&len, &image[at + 4], 4);
                at += 8 + len;
            }
            // When the tag is not found, the walk ends with no room left for a header, and this
            // stops before the length is read past the end.
            ASSERT_LT(at + 8, image.size()) << tag;
            std::uint32_t len;
            std::memcpy(&len, &image[at + 4], 4);
            const bool read = tag[0] == 'A' ? AnimCurves_LoadChunk(&image[at + 8], len, image.data())
                                            : Sequences_LoadChunk(&image[at + 8], len, image.data());
            ASSERT_TRUE(read) << tag << debug.text;
        }
    }
    std::vector<std::uint8_t> image;
    test_support::TestConsole debug, output;
    test_support::ConsoleRedirect consoles;
};

// Follows one level of the tree in linked order; the tracks below one need a further call with its
// firstSubTrack. A null start gives an empty list.
std::vector<const CSequenceBaseTrack*> List(const CSequenceBaseTrack* first) {
    std::vector<const CSequenceBaseTrack*> out;
    for (const CSequenceBaseTrack* t = first; t; t = t->next) out.push_back(t);
    return out;
}

TEST_F(SequenceBuildTest, ADescribedSequenceLoadsWithItsTreeKindsAndKeys) {
    Build(kProject);
    // The null entry in the description keeps its place, so "sq_main" has index 1 and not 0.
    EXPECT_EQ(Sequence_Get(0), nullptr);
    CSequence* s = Sequence_Get(1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->name, "sq_main");
    EXPECT_EQ(s->loopMode, kSequencePingPong);
    EXPECT_EQ(s->playbackSpeedType, kSequenceSpeedPerGameFrame);
    EXPECT_EQ(s->playbackSpeed, 2);
    EXPECT_EQ(s->length, 30);
    EXPECT_EQ(s->originX, 4);
    EXPECT_EQ(s->originY, 6);
    EXPECT_EQ(s->messageEventKeyframes->GetKeyCount(), 1);
    EXPECT_EQ(s->momentKeyframes->GetKeyCount(), 1);
    auto* message = static_cast<CMessageEventKey*>(s->messageEventKeyframes->Key(0)->channels.front().key);
    EXPECT_EQ(message->events, (std::vector<std::string>{"go", "again"}));

    const auto top = List(s->firstTrack);
    // The count is asserted because the rows below index all five tracks.
    ASSERT_EQ(top.size(), 5u);
    struct Row {
        const CSequenceBaseTrack* track;
        const char* name;
        int type;
        std::uint32_t tags;
    } rows[] = {
        {top[0], "hero", kTrackGraphic, 0},
        {top[1], "dot", kTrackInstance, 0},
        {top[2], "label", kTrackText, kTrackTagInvisible},
        {top[3], "group", kTrackGroup, kTrackTagDisabled},
        {top[4], "tune", kTrackAudio, 0},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(r.track->name, r.name);
        EXPECT_EQ(r.track->type, r.type) << r.name;
        // The whole tag word is compared, so a track without flags must have no tag set at all.
        EXPECT_EQ(r.track->tags, r.tags) << r.name;
    }
    EXPECT_EQ(top[0]->keys.at(0).channels.at(0).asset, 3);
    EXPECT_EQ(top[1]->keys.at(0).start, 5);
    EXPECT_EQ(top[2]->keys.at(0).channels.at(0).text, "hi");
    EXPECT_EQ(top[2]->keys.at(0).channels.at(0).origin, 4);
    EXPECT_EQ(top[4]->keys.at(0).channels.at(0).asset, 5);
    // The description's "loop": true arrives as playback mode 1.
    EXPECT_EQ(top[4]->keys.at(0).channels.at(0).playbackMode, 1);
    const auto nested = List(top[3]->firstSubTrack);
    ASSERT_EQ(nested.size(), 1u);
    EXPECT_EQ(nested[0]->type, kTrackSequence);

    const auto params = List(top[0]->firstSubTrack);
    ASSERT_EQ(params.size(), 3u);
    EXPECT_EQ(params[0]->parameterKind, kParamPosition);
    EXPECT_EQ(params[0]->interpolation, 0);
    EXPECT_EQ(params[1]->type, kTrackColour);
    // The parameter was given by its name, "blend_multiply"; the rotation track gives its own as
    // the number 8.
    EXPECT_EQ(params[1]->parameterKind, kParamColourMultiply);
    EXPECT_TRUE(params[2]->creation);
    // List hands out const pointers while the evaluators take a track they may change, hence the
    // casts here and below.
    auto* position = const_cast<CSequenceBaseTrack*>(params[0]);
    float v = 0;
    // Channel 1 is the second of the values 5 and 6, and frame 3 lies inside the key's ten frames.
    ASSERT_TRUE(ParameterTrack_Evaluate(position, 1, 3, s->length, &v));
    EXPECT_EQ(v, 6);
    std::uint32_t colour = 0;
    ASSERT_TRUE(ParameterTrack_EvaluateColour(const_cast<CSequenceBaseTrack*>(params[1]), 3, 30, &colour));
    // The description's 4278190335 is this same word in decimal: 4278190080 for the top byte plus
    // 255 for the lowest.
    EXPECT_EQ(colour, 0xFF0000FFu);
    // The curve over the ten frames of its key: 2.5 frames in gives 2.5.
    ASSERT_TRUE(ParameterTrack_Evaluate(const_cast<CSequenceBaseTrack*>(params[2]), 0, 2.5f, 30, &v));
    // Frame 2.5 of 10 is position 0.25 on a curve rising from 0 to 10. The key's own value is 0,
    // so a result of 2.5 can only come from the curve.
    EXPECT_NEAR(v, 2.5f, 1e-4);
}

TEST_F(SequenceBuildTest, BadDescriptionsAreRefusedWithTheirEntry) {
    struct Case {
        const char* sequences;
        // Searched for within the error text, so it may be a part of it. The first two rows also
        // pin the path to the bad entry, counted from 0.
        const char* message;
    } cases[] = {
        {R"([{ "loop": "sometimes" }])", "sequences[0].loop: expected once, loop or pingpong"},
        {R"([{ "tracks": [{ "name": "x" }] }])", "sequences[0].tracks[0]: has no \"kind\""},
        {R"([{ "tracks": [{ "kind": "FogTrack" }] }])", "unknown track kind \"FogTrack\""},
        {R"([{ "tracks": [{ "kind": "RealTrack", "parameter": "wobble" }] }])", "unknown parameter \"wobble\""},
    };
    for (const Case& c : cases) {
        // Only the sequences differ between rows; the header around them is valid, so the refusal
        // comes from the entry under test.
        const std::string json =
            std::string(R"({ "header": { "project_name": "x" }, "sequences": )") + c.sequences + "}";
        qfbuild::Project p;
        std::string error;
        EXPECT_FALSE(qfbuild::Project_Parse(json, "project.json", ".", p, error)) << c.sequences;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

} // namespace
