// The head of a playing sequence: how far it moves in a game frame, and where each loop mode puts
// it at and past the ends, with the wrapped and finished answers.
#include "Files/Sequence/Sequence_Services.h"
#include "Win32/QuillfenM.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Two tables of cases drive the head's arithmetic on bare objects: the sequence here is never
// added to the table of sequences. The first test hands Sequence_WrapHead a head and a direction
// by pointer and checks what comes back; the second lets SequenceInstance_Advance move an
// instance's own head. Each test rewrites the fields of one CSequence for each row, so a row must
// set every field its result depends on.
TEST(SequencePlayback, LoopModesPutTheHeadBackInsideAndSayWhetherPlayingEnded) {
    Runner_MarkMainThread();
    struct Case {
        int mode;
        float length, head, direction;
        // A ping-pong head reflects at the ends: with length 10, 12 is 2 too far and comes back as
        // 8 running backward, while 25 is 5 beyond a full trip of 20 and gives 5 running forward.
        float wantHead, wantDirection;
        // The return value and the out parameter are separate answers: a loop at its length wraps
        // without finishing, while play-once there gives both.
        bool wrapped, finished;
    } cases[] = {
        {kSequenceLoop, 10, 25, 1, 5, 1, true, false},
        {kSequenceLoop, 10, -3, 1, 7, 1, true, false},
        {kSequenceLoop, 10, 10, 1, 0, 1, true, false},
        {kSequenceLoop, 10, 9.5f, 1, 9.5f, 1, false, false},
        {kSequenceLoop, 0, 4, 1, 4, 1, true, false}, // no length: the head stays
        {kSequencePingPong, 10, 12, 1, 8, -1, true, false},
        {kSequencePingPong, 10, -4, -1, 4, 1, true, false},
        {kSequencePingPong, 10, 10, 1, 10, -1, true, false},
        {kSequencePingPong, 10, 25, -1, 5, 1, true, false},
        {kSequencePingPong, 10, 5, -1, 5, -1, false, false},
        // No length: the head's size, running forward.
        {kSequencePingPong, 0, 3, -1, 3, 1, true, false},
        {kSequencePingPong, 0, -2, -1, 2, 1, true, false},
        {kSequencePingPong, 0, 0, -1, 0, 1, true, false},
        // A mode of no kind moves nothing.
        {3, 10, 25, -1, 25, -1, false, false},
        {-1, 10, -4, 1, -4, 1, false, false},
        {kSequencePlayOnce, 10, 10, 1, 10, 1, true, true},
        {kSequencePlayOnce, 10, 14, 1, 10, 1, true, true},
        {kSequencePlayOnce, 10, 0, -1, 0, -1, true, true},
        {kSequencePlayOnce, 10, 10, -1, 10, -1, false, false}, // travelling away from the end
        {kSequencePlayOnce, 10, 0, 1, 0, 1, false, false},
        {kSequencePlayOnce, 10, 12, 0, 10, 0, false, false}, // no direction never finishes
        {kSequencePlayOnce, 10, NAN, 1, 0, 1, false, false},
        {kSequenceLoop, 10, NAN, 1, 0, 1, false, false},
    };
    CSequence s;
    for (const Case& c : cases) {
        s.loopMode = c.mode;
        s.length = c.length;
        float head = c.head, direction = c.direction;
        // Starts as true so that a row wanting false passes only if the call writes the answer.
        bool finished = true;
        EXPECT_EQ(Sequence_WrapHead(&s, &head, &direction, &finished), c.wrapped) << c.mode << " " << c.head;
        EXPECT_EQ(finished, c.finished) << c.mode << " " << c.head;
        EXPECT_FLOAT_EQ(head, c.wantHead) << c.mode << " " << c.head;
        EXPECT_EQ(direction, c.wantDirection) << c.mode << " " << c.head;
    }
    float head = 3;
    // Without a sequence the answer is false, and the null direction and finished pointers must be
    // tolerated too.
    EXPECT_FALSE(Sequence_WrapHead(nullptr, &head, nullptr, nullptr));
}

TEST(SequencePlayback, TheHeadMovesByTheSpeedItsTypeGivesTimesScaleAndDirection) {
    Runner_MarkMainThread();
    struct Case {
        int speedType;
        float speed, scale, direction;
        // Frames per second, which matter only to the per-second type: 30 / 60 moves the head 0.5,
        // from 10 to 10.5, while a per-frame speed of 2 moves it to 12.
        double gameSpeed;
        float wantHead;
    } cases[] = {
        {kSequenceSpeedPerSecond, 30, 1, 1, 60, 10.5f},
        {kSequenceSpeedPerGameFrame, 2, 1, 1, 60, 12},
        {kSequenceSpeedPerSecond, 30, 2, -1, 60, 9},
        {kSequenceSpeedPerSecond, 30, 1, 1, 0, 10}, // a game without frames stands still
        {kSequenceSpeedPerGameFrame, NAN, 1, 1, 60, 10},
        {kSequenceSpeedPerGameFrame, 2, NAN, 1, 60, 10},
    };
    CSequence s;
    for (const Case& c : cases) {
        s.playbackSpeedType = c.speedType;
        s.playbackSpeed = c.speed;
        CSequenceInstance instance;
        instance.head = 10;
        instance.speedScale = c.scale;
        instance.direction = c.direction;
        SequenceInstance_Advance(&instance, &s, c.gameSpeed);
        EXPECT_FLOAT_EQ(instance.head, c.wantHead) << c.speedType << " " << c.speed;
        // The old head is recorded even in the rows where the head stays put.
        EXPECT_EQ(instance.previousHead, 10);
    }
}

} // namespace
