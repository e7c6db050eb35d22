// Every room left alone draws nothing: the sign-in room as the program starts, then a student
// signed in through the server, with two courses, in each room a student meets (day, week, month,
// year, the dashboard, the course room, the settings window over the month view), each left
// untouched for two seconds of frames, the scripts' clock moving on a frame's time at each frame.
// What is counted is the frames the recorder made (presented) and, of them, those made whole.
#include "IdleRooms.h"
#include "PlannerFixture.h"

#include "Files/Graphics/FramePresent.h"
#include "Files/Graphics_API/OpenGL/GL_Recorder.h"

// This file's helpers keep names of their own when the file shares a unit with others.
namespace idle_rooms_tests {

using namespace planner_test;

namespace {
// 60 frames a second: the clock moves on by a frame's time at each.
constexpr std::int64_t kFrameMicros = 16667;

int MadeWhole() {
    return int(g_GLRecorderStats.recordedFrames - g_GLRecorderStats.partialFrames);
}
// `n` frames counted after `settle` empty ones: those presented, and of them those made whole.
void AddIdle(std::vector<Frame>& frames, const std::string& key, int settle = 30, int n = 60) {
    for (int i = 0; i < settle; ++i) frames.push_back([](Probe&) {});
    auto start = std::make_shared<std::pair<int, int>>();
    frames.push_back([start](Probe&) { *start = {g_FramePacing.presentedFrames, MadeWhole()}; });
    for (int i = 0; i < n; ++i) frames.push_back([](Probe&) {});
    frames.push_back([start, key](Probe& p) {
        p.Put(key + " presented", std::to_string(g_FramePacing.presentedFrames - start->first));
        p.Put(key + " whole", std::to_string(MadeWhole() - start->second));
        p.Put(key + " made because", std::string(g_GLRecorderStats.lastMadeBecause));
        p.Put(key + " whole because", std::string(g_GLRecorderStats.lastWholeBecause));
        p.Put(key + " damaged", std::to_string(g_GLRecorderStats.lastDamagedPixels));
    });
}

class IdleRoomsTest : public PlannerTest {};
} // namespace

TEST_F(IdleRoomsTest, EveryRoomLeftAloneDrawsNothing) {
    constexpr const char* kEmail = "ida@example.org";
    constexpr const char* kPassword = "Secret9";
    ServerAccount(kEmail, kPassword);
    std::vector<Frame> frames;
    bool signedIn = false;
    for (const IdleRoom& room : IdleRooms()) {
        if (room.enter && !signedIn) AddIdleSignIn(frames, kEmail, kPassword), signedIn = true;
        AddEnterIdleRoom(frames, room);
        AddIdle(frames, room.name);
    }
    Launch run = NewRun();
    run.clockSeconds = 1780488000; // Wednesday 3 June 2026, 12:00 UTC
    auto play = PlayFrames(std::move(frames));
    run.hook = [play](int step, Probe& p) {
        StepClock(kFrameMicros);
        return play(step, p);
    };
    Result r = RunPlanner(run, 300);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
    for (const IdleRoom& room : IdleRooms()) {
        const std::string key = room.name;
        SCOPED_TRACE(key + ": last made because " + r.First(key + " made because") + ", whole because " +
                     r.First(key + " whole because"));
        // The sign-in room's caret blinks (two frames a second, made where the caret is); a view may
        // move its clock's line once in the second (a minute passing).
        EXPECT_LE(std::atoi(r.First(key + " presented").c_str()), key == "sign-in" ? 2 : 1);
        EXPECT_EQ(r.First(key + " whole"), "0");
    }
}

} // namespace idle_rooms_tests
