// Idle frames allocate nothing: the settings window on each of its pages, the student wizard's
// picture page and the month view with its account selector, left alone for 30 frames each. What
// is counted is what the objects do every frame: the memory manager's requests made in the begin
// step, step and end step passes and in the draw of the room. The program's timed and background
// work (alarms, replies, the collector, the network's interface list) is left out: it allocates
// when it has something to do, idle or not.
#include "ModalWindowFixture.h"

#include "Files/Run/Run_Services.h"
#include "Platform/MemoryManager.h"
#include "app/onboarding/Onboarding.h"

namespace {
namespace ob = app::onboarding;

// The passes counted, wrapped once in the planner's process.
void (*g_stepPass)(int) = nullptr;
void (*g_drawAll)() = nullptr;
std::int64_t g_requests = 0;
void CountedStepPass(int kind) {
    const std::int64_t before = MemoryManager_ThreadRequests();
    g_stepPass(kind);
    g_requests += MemoryManager_ThreadRequests() - before;
}
void CountedDrawAll() {
    const std::int64_t before = MemoryManager_ThreadRequests();
    g_drawAll();
    g_requests += MemoryManager_ThreadRequests() - before;
}
void Wrap(std::vector<Frame>& frames) {
    frames.push_back([](Probe&) {
        if (g_stepPass) return;
        g_stepPass = g_RunServices.eventStepPass;
        g_drawAll = g_RunServices.layerDrawAll;
        g_RunServices.eventStepPass = &CountedStepPass;
        g_RunServices.layerDrawAll = &CountedDrawAll;
    });
}
// `n` frames counted: "<key>" gets how many of them allocated and "<key> total" their requests.
// The frames' own hook allocates nothing (the list is reserved).
void AddIdleCount(std::vector<Frame>& frames, const std::string& key, int n = 30) {
    auto counts = std::make_shared<std::vector<std::int64_t>>();
    counts->reserve(std::size_t(n));
    for (int k = 0; k <= n; ++k)
        frames.push_back([counts, k](Probe&) {
            if (k > 0) counts->push_back(g_requests);
            g_requests = 0;
        });
    frames.push_back([counts, key](Probe& p) {
        std::int64_t allocating = 0, total = 0;
        for (const std::int64_t c : *counts) {
            allocating += c > 0 ? 1 : 0;
            total += c;
        }
        p.Put(key, std::to_string(allocating));
        p.Put(key + " total", std::to_string(total));
    });
}
void Settle(std::vector<Frame>& frames, int n = 10) {
    for (int i = 0; i < n; ++i) frames.push_back([](Probe&) {});
}
// The middle of the settings window's navigation item k.
std::pair<int, int> Item(int k) {
    const V list = WinField(wv::navigation_id);
    return {int(Num(FieldOfId(list, v::x)) + 5),
            int(Num(FieldOfId(list, v::y)) + Num(G(v::event_height_max)) * (k + 0.5))};
}
std::pair<int, int> CentreOf(const V& id) {
    return {int(Num(Of(id, v::x)) + Num(Of(id, v::w)) / 2), int(Num(Of(id, v::y)) + Num(Of(id, v::h)) / 2)};
}
V WizardWidget(const qf::Var& widget) {
    return Of(V(app::ob_student_wizard), widget);
}
void ExpectIdle(const Result& r, const std::string& key) {
    EXPECT_EQ(r.First(key), "0") << key << ": " << r.First(key + " total") << " allocations";
}
} // namespace

class IdleFramesTest : public ModalWindowTest {};

// A teacher's settings window with two calendars to share, so that all six pages are offered.
TEST_F(IdleFramesTest, SettingsPagesAllocateNothingWhileIdle) {
    const char* pages[] = {"interface", "time", "skew", "grading", "share", "permissions"};
    std::vector<Frame> frames;
    Wrap(frames);
    AddOpen(frames, app::RoomSettings, "Settings", [] {
        qf::Ctx c = C();
        SignedIn(false);
        const V a = app::bi::instance_create_layer(c, 0, 0, "la_9", app::ob_calendar);
        const V b = app::bi::instance_create_layer(c, 0, 0, "la_9", app::ob_calendar);
        SetOf(V(app::ob_persistent), wv::temp_list_of_ccs_ordered, Array({PanelRow("A", a), PanelRow("B", b)}));
    });
    frames.push_back([](Probe& p) { p.Put("pages", Items()); });
    for (int k = 0; k < 6; ++k) {
        AddClickAt(frames, [k] { return Item(k); });
        Settle(frames);
        frames.push_back([k](Probe& p) {
            p.Put("selected " + std::to_string(k), FieldOfId(WinField(wv::navigation_id), wv::selected));
        });
        AddIdleCount(frames, pages[k]);
    }
    Result r = Play(std::move(frames));
    EXPECT_EQ(r.First("pages"),
              "User interface|Global time settings|Skew workload|Grading|Share Calendar|Student Permissions");
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(r.First("selected " + std::to_string(k)), std::to_string(k));
        ExpectIdle(r, pages[k]);
    }
}

// The wizard's name page with a name typed and its caret blinking at the end, then its picture
// page, reached by its own button, left alone with no picture and while one loads (the spinner
// turns); then the month view with the account selector drawn at the top of the side panel.
TEST_F(IdleFramesTest, TheWizardsPagesAndTheAccountSelectorAllocateNothingWhileIdle) {
    std::vector<Frame> frames;
    Wrap(frames);
    frames.push_back([](Probe&) {
        UseAccount("ann@x.org", "pw", true);
        app::bi::room_goto(C(), app::RoomStudentWizard);
    });
    frames.push_back(Until(
        [] { return app::CurrentRoom(C()) == V(app::RoomStudentWizard) && app::Exists(C(), app::ob_student_wizard); },
        "the wizard"));
    Settle(frames, 2);
    AddClick(frames, [] { return CentreOf(WizardWidget(ob::v::next_id)); });
    AddStrokes(frames, {Type("A"), Type("n"), Type("n")});
    Settle(frames);
    AddIdleCount(frames, "name typed");
    AddClick(frames, [] { return CentreOf(WizardWidget(ob::v::next_id)); });
    frames.push_back([](Probe& p) { p.Put("page", Of(V(app::ob_student_wizard), ob::v::options_index)); });
    frames.push_back([](Probe&) { PushMotion(5, 5); });
    Settle(frames);
    AddIdleCount(frames, "picture page");
    frames.push_back([](Probe&) { SetOf(V(app::ob_student_wizard), v::save_loading, true); });
    Settle(frames);
    AddIdleCount(frames, "picture page loading");
    frames.push_back([](Probe&) {
        SignedIn(false);
        app::bi::room_goto(C(), app::RoomMonth);
    });
    frames.push_back(
        Until([] { return app::CurrentRoom(C()) == V(app::RoomMonth) && app::Exists(C(), app::ob_account_selector); },
              "the month view"));
    Settle(frames, 20);
    AddIdleCount(frames, "month view");
    Result r = Play(std::move(frames));
    EXPECT_EQ(r.First("page"), "2");
    for (const char* key : {"name typed", "picture page", "picture page loading", "month view"}) ExpectIdle(r, key);
}
