// Every state a user reaches, left at rest, draws nothing: the walks of IdleStates.h, each state
// entered as a user enters it, then left alone for a few hundred frames paced by the scripts'
// clock, the loop not waiting for the frames' times. At each frame the frames presented and the
// surfaces drawn into (made a target or copied into) since the last one are counted; the frames
// in which a text field's caret blinked are counted apart, as the one change allowed, and so are
// the two frames after the controller's day check, which redraws the dashboard's page.
#include "IdleStates.h"
#include "PlannerFixture.h"

#include "Files/Graphics/FramePresent.h"
#include "Files/Graphics_API/OpenGL/GL_Recorder.h"
#include "Files/Sprite/Surface_Table.h"
#include "app/ui/TextEntry.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// This file's helpers keep names of their own when the file shares a unit with others.
namespace idle_states_tests {

using namespace planner_test;
using namespace planner_test::idle;

namespace {
constexpr int kRestFrames = 300;
// Frames before the counted ones in which the blinks and day checks are followed but nothing is
// counted: a blink or a check just before the rest draws in the two frames after it, and how many
// frames the state's entry took (its waits for the server's replies) moves where they fall.
constexpr int kLeadFrames = 3;

// The carets drawn now: each focused field's id and whether its caret shows.
std::uint64_t Carets() {
    qf::Ctx c = C();
    std::uint64_t signature = 0;
    for (int object : {app::ob_text_line, app::ob_text_multiline})
        for (qf::With w(c, V(object)); w.next();) {
            if (!app::Is(app::M(c, v::active))) continue;
            const std::uint64_t id = std::uint64_t(app::SelfId(c).i32());
            signature = signature * 1000003u + id * 2u + (app::Is(app::M(c, app::te::v::cursor)) ? 1u : 0u);
        }
    return signature;
}
// The controller's day check, every 15 seconds (its alarm 6), as the hook reads its alarm.
double DayCheckAlarm() {
    return app::Num(app::AlarmOf(app::ob_persistent, 6));
}

// What the frames at rest did: the frames presented and the surfaces drawn, apart for the frames
// of a caret's blink and of a day check.
struct Rest {
    int frames = 0, presented = 0, blinks = 0, blinkPresented = 0, checkPresented = 0;
    std::int64_t redrawn = 0, blinkRedrawn = 0;
    int presentedBefore = 0;
    std::int64_t targetsBefore = 0;
    std::uint64_t caretBefore = 0, caretDrawn = 0;
    double checkAlarm = 0;
    int sinceCheck = 99, sinceBlink = 99; // frames since the day check ran, since a caret blinked
    std::string firstChange;
};

// The frames that enter the state, settle and then count the frames at rest into the probe under
// the state's name.
void AddState(std::vector<Frame>& frames, const IdleState& state) {
    AddEntry(frames, state);
    auto rest = std::make_shared<Rest>();
    frames.push_back([rest](Probe&) {
        rest->presentedBefore = g_FramePacing.presentedFrames;
        rest->targetsBefore = g_SurfaceTargetsSet;
        rest->caretBefore = rest->caretDrawn = Carets();
        // An alarm re-armed in this step ran in it.
        rest->checkAlarm = DayCheckAlarm();
        if (rest->checkAlarm >= 15 * app::Num(app::bi::game_get_speed(C(), 0))) rest->sinceCheck = 0;
    });
    for (int i = 0; i < kLeadFrames + kRestFrames; ++i)
        frames.push_back([rest, counted = i >= kLeadFrames](Probe&) {
            const int presented = g_FramePacing.presentedFrames - rest->presentedBefore;
            const std::int64_t redrawn = g_SurfaceTargetsSet - rest->targetsBefore;
            if (counted) ++rest->frames;
            // The hook runs after the alarms: the caret read now is the one this step draws, and
            // the counts read now are those of the last step, which drew the caret read then.
            const std::uint64_t caret = Carets();
            const bool blinked = rest->caretDrawn != rest->caretBefore;
            if (blinked) rest->sinceBlink = 0;
            // The check re-arms its alarm when it runs: the step it ran in and the next draw what
            // it asked.
            const double alarm = DayCheckAlarm();
            const bool checked = rest->sinceCheck <= 1;
            rest->sinceCheck = alarm > rest->checkAlarm ? 0 : rest->sinceCheck + 1;
            rest->checkAlarm = alarm;
            if (!counted) {
                // Its frames may be the first counted ones.
                rest->blinks += blinked ? 1 : 0;
            } else if (checked) {
                rest->checkPresented += presented;
            } else if (rest->sinceBlink <= 2) {
                // A frame drawn into a surface it did not clear leaves the next one to be made
                // whole too, and a field in a panel that repaints for it shows its blink a frame
                // later: a blink's frames are its own and the next two.
                rest->blinks += blinked ? 1 : 0;
                rest->blinkPresented += presented;
                rest->blinkRedrawn += redrawn;
            } else {
                rest->presented += presented;
                rest->redrawn += redrawn;
                if ((presented || redrawn) && rest->firstChange.empty())
                    rest->firstChange = "frame " + std::to_string(rest->frames) + ", made because " +
                                        g_GLRecorderStats.lastMadeBecause + ", frames since a blink " +
                                        std::to_string(rest->sinceBlink) + ", since the day check " +
                                        std::to_string(rest->sinceCheck);
            }
            rest->presentedBefore = g_FramePacing.presentedFrames;
            rest->targetsBefore = g_SurfaceTargetsSet;
            rest->caretBefore = rest->caretDrawn;
            rest->caretDrawn = caret;
            ++rest->sinceBlink;
        });
    frames.push_back([rest, key = state.name](Probe& p) {
        p.Put(key + " presented", std::to_string(rest->presented));
        p.Put(key + " redrawn", std::to_string(rest->redrawn));
        p.Put(key + " blinks", std::to_string(rest->blinks));
        p.Put(key + " blink presented", std::to_string(rest->blinkPresented));
        p.Put(key + " blink redrawn", std::to_string(rest->blinkRedrawn));
        p.Put(key + " check presented", std::to_string(rest->checkPresented));
        p.Put(key + " first change", rest->firstChange);
        p.Put(key + " missing", Missing());
    });
}

class IdleStatesTest : public PlannerTest, public ::testing::WithParamInterface<IdleWalk> {};
} // namespace

// Each state of the walk: no frame presented and no surface drawn at rest but in the frames of a
// caret's blink (then at most one frame a blink) and of a day check (at most two frames).
TEST_P(IdleStatesTest, EveryStateLeftAtRestDrawsNothing) {
    const IdleWalk& walk = GetParam();
    if (walk.account.first) ServerAccount(walk.account.first, walk.account.second);
    std::vector<Frame> frames;
    if (walk.before) walk.before(frames);
    for (const IdleState& state : walk.states) AddState(frames, state);
    Launch run = BoxFontRun();
    run.clockSeconds = walk.clockSeconds;
    run.maxSteps = 1 << 30;
    // The frames are paced by the scripts' clock alone: the loop does not wait for the next
    // frame's time (what is counted is frames, not time).
    run.inChild = [] { g_FrameSleep = [](std::int64_t) {}; };
    run.hook = PacedFrames(std::move(frames));
    Result r = RunPlanner(run, 600);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
    EXPECT_EQ(r.Count("script error"), 0u) << r.First("script error");
    for (const IdleState& state : walk.states) {
        const std::string& key = state.name;
        SCOPED_TRACE(key + ": first change at " + r.First(key + " first change"));
        EXPECT_EQ(r.First(key + " missing"), "");
        EXPECT_EQ(r.First(key + " presented"), "0");
        EXPECT_EQ(r.First(key + " redrawn"), "0");
        EXPECT_LE(std::atoi(r.First(key + " blink presented").c_str()), std::atoi(r.First(key + " blinks").c_str()));
        EXPECT_LE(std::atoi(r.First(key + " check presented").c_str()), 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Walks, IdleStatesTest, ::testing::ValuesIn(IdleWalks()), [](const auto& info) {
    std::string name = info.param.name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
});

} // namespace idle_states_tests
