// The six celebrations in the running planner: each makes its systems and particle types, bursts
// or streams, ends its streams and itself on its alarms, and releases its systems and types when
// it goes; one still playing when the room changes goes with the room, with everything it made.
#include "CalendarFixture.h"

#include <memory>

using namespace planner_test;

namespace {
// Engine functions called through handles made from their names; the checks use them on particle
// handles, the random seed and instance counts.
qf::Builtin<> particlesCount{"part_particles_count"}, systemExists{"part_system_exists"},
    typeExists{"part_type_exists"}, randomSetSeed{"random_set_seed"}, instanceNumber{"instance_number"};
// Names of the instance variables in which the celebrations keep their handles; the third kind has
// four numbered systems where the others have a single _ps.
qf::Var ps{"_ps"}, ps1{"_ps1"}, ps2{"_ps2"}, ps3{"_ps3"}, ps4{"_ps4"}, pt1{"_ptype1"}, pt2{"_ptype2"}, pt3{"_ptype3"},
    pt4{"_ptype4"}, alphaVar{"alpha"};

// The Var pointers serve twice: they tell which handles to read from a new instance, and their
// number is the count of systems and types expected to exist.
struct Kind {
    int object;
    std::vector<const qf::Var*> systems, types;
    int alarm0, alarm1; // -1: none
};
// Order matters: the room-change step takes the third entry by index. The table is static, so
// steps that run later can keep pointers to its entries.
const Kind kKinds[] = {
    {app::ob_gamify_type_1, {&ps}, {&pt1}, 300, -1},
    {app::ob_gamify_type_2, {&ps}, {&pt1, &pt2, &pt3}, 450, 120},
    {app::ob_gamify_type_3, {&ps1, &ps2, &ps3, &ps4}, {&pt1, &pt2, &pt3, &pt4}, 300, 120},
    {app::ob_gamify_type_4, {&ps}, {&pt1}, 300, 120},
    {app::ob_gamify_type_5, {&ps}, {&pt1}, 300, -1},
    {app::ob_gamify_type_6, {&ps}, {&pt1}, 300, -1},
};

// What a celebration holds: its alarms, its particles, and how many of its systems and types exist.
std::string State(const Kind& k, const V& made, const std::vector<V>& systems, const std::vector<V>& types) {
    // The handles come in as copies because they can no longer be read from the instance once it
    // has gone.
    qf::Ctx c = C();
    const bool live = app::bi::instance_exists(c, made).truthy();
    // The alarms are read by object, not by instance, which works because the steps have one
    // celebration of a kind alive at a time.
    std::string out = live ? "alarms " + Show(app::AlarmOf(k.object, 0)) + " " + Show(app::AlarmOf(k.object, 1))
                           : std::string("gone");
    // Particles are counted only in systems that still exist, so a released system adds nothing to
    // any of the totals.
    int particles = 0, liveSystems = 0, liveTypes = 0;
    for (const V& system : systems)
        if (systemExists(c, system).truthy()) {
            ++liveSystems;
            particles += particlesCount(c, system).i32();
        }
    for (const V& type : types)
        if (typeExists(c, type).truthy()) ++liveTypes;
    // The test picks this text apart by position and by words, for example "alarms 280 -1 systems
    // 1 types 1 particles 100", so a change of wording must be made in both places.
    return out + " systems " + std::to_string(liveSystems) + " types " + std::to_string(liveTypes) + " particles " +
           std::to_string(particles);
}
} // namespace

// The steps are only collected here; they run inside RunPlanner through the hook, and what they
// Put is read back from the result afterwards.
TEST_F(PlannerTest, CelebrationsPlayAndReleaseWhatTheyMake) {
    std::vector<Scenario> steps;
    steps.push_back({[] {
                         UseAccount("ann@x.org", "pw", true);
                         app::bi::instance_create_layer(C(), 0, 0, "la_9", app::ob_persistent_events);
                         SetRows(qf::NewArray());
                         app::bi::room_goto(C(), app::RoomMonth);
                     },
                     [] { return app::CurrentRoom(C()) == V(app::RoomMonth); }, nullptr});
    for (const Kind& kind : kKinds) {
        // The lambdas outlive this loop pass, so they capture a pointer into the table and shared
        // vectors, not references to locals.
        const Kind* k = &kind;
        const std::string name = std::to_string(k->object - app::ob_gamify_type_1 + 1);
        auto made = std::make_shared<V>();
        auto systems = std::make_shared<std::vector<V>>(), types = std::make_shared<std::vector<V>>();
        steps.push_back({[k, made, systems, types] {
                             // A fixed seed makes the random draws the same in each run.
                             randomSetSeed(C(), 7);
                             *made = app::bi::instance_create_layer(C(), 0, 0, "la_12", k->object);
                             systems->clear();
                             types->clear();
                             // Read while the instance is alive; the later "ended" check needs
                             // these handles after it has gone.
                             for (const qf::Var* s : k->systems) systems->push_back(app::Of(*made, *s));
                             for (const qf::Var* t : k->types) types->push_back(app::Of(*made, *t));
                         },
                         nullptr,
                         [k, made, systems, types, name](Probe& p) {
                             p.Put(name + " playing", State(*k, *made, *systems, *types));
                             if (k->object == app::ob_gamify_type_1)
                                 p.Put("1 alpha", V(std::round(app::Num(app::Of(*made, alphaVar)) * 1000) / 1000));
                         },
                         20});
        // Its end brought forward: the instance goes, and its systems and types with it.
        steps.push_back(
            {[k] { app::SetAlarmOf(k->object, 0, 1); }, nullptr,
             [k, made, systems, types, name](Probe& p) { p.Put(name + " ended", State(*k, *made, *systems, *types)); },
             3});
    }
    // A celebration still playing when the room changes goes with the room.
    auto made = std::make_shared<V>();
    auto systems = std::make_shared<std::vector<V>>(), types = std::make_shared<std::vector<V>>();
    steps.push_back({[made, systems, types] {
                         *made = app::bi::instance_create_layer(C(), 0, 0, "la_12", app::ob_gamify_type_3);
                         // Entry 2 is the kind with four systems and four types. Its end alarm
                         // starts at 300 and this step lasts 3, so the room change, not the alarm,
                         // is what removes it.
                         for (const qf::Var* s : kKinds[2].systems) systems->push_back(app::Of(*made, *s));
                         for (const qf::Var* t : kKinds[2].types) types->push_back(app::Of(*made, *t));
                     },
                     nullptr, nullptr, 3});
    steps.push_back({[] { app::bi::room_goto(C(), app::RoomYear); },
                     [] { return app::CurrentRoom(C()) == V(app::RoomYear); },
                     [made, systems, types](Probe& p) {
                         p.Put("after the room", State(kKinds[2], *made, *systems, *types));
                         p.Put("celebrations left", instanceNumber(C(), app::ob_gamify_type_3));
                     }});
    Launch run = BoxFontRun();
    run.hook = Play(steps);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("gave up"), "<none>");
    for (const Kind& k : kKinds) {
        const std::string name = std::to_string(k.object - app::ob_gamify_type_1 + 1);
        // Skips the seven characters of "alarms "; atoi then stops at the next space. A text
        // starting with "gone" yields 0 and fails the lower bound below.
        const std::string playing = r.First(name + " playing");
        // Alarms count down from their start; 20 steps or so have passed.
        const int a0 = std::atoi(playing.substr(7).c_str());
        EXPECT_LT(a0, k.alarm0) << name << ": " << playing;
        // For a start of 300 the accepted values are 271 to 299.
        EXPECT_GT(a0, k.alarm0 - 30) << name << ": " << playing;
        // The first space after the first number ends it, so rest begins with the second alarm:
        // "-1 systems 1 ...".
        const std::string rest = playing.substr(playing.find(' ', 7) + 1);
        // A kind without a second alarm must show -1; for a start of 120 the value must still be
        // above 90.
        if (k.alarm1 < 0)
            EXPECT_EQ(rest.substr(0, 2), "-1") << name << ": " << playing;
        else
            EXPECT_GT(std::atoi(rest.c_str()), k.alarm1 - 30) << name << ": " << playing;
        const std::string made =
            "systems " + std::to_string(k.systems.size()) + " types " + std::to_string(k.types.size()) + " particles ";
        EXPECT_NE(playing.find(made), std::string::npos) << name << ": " << playing;
        // Counts are written without leading zeros, so this matches only an empty total and not
        // 100 or 1000.
        EXPECT_EQ(playing.find("particles 0"), std::string::npos) << name << ": " << playing;
        EXPECT_EQ(r.First(name + " ended"), "gone systems 0 types 0 particles 0") << name;
    }
    // The bursts: 100 stars (they live 80 steps at least), 1,000 flares (80 at least).
    EXPECT_NE(r.First("1 playing").find("particles 100"), std::string::npos) << r.First("1 playing");
    EXPECT_NE(r.First("5 playing").find("particles 1000"), std::string::npos) << r.First("5 playing");
    // The picture fades by 0.016 a step: about 20 steps after Create.
    const double alpha = std::atof(r.First("1 alpha").c_str());
    // The bounds are 0.76 and 0.60; exactly 20 steps would give 1 - 0.32 = 0.68.
    EXPECT_LT(alpha, 1 - 0.016 * 15);
    EXPECT_GT(alpha, 1 - 0.016 * 25);
    EXPECT_EQ(r.First("after the room"), "gone systems 0 types 0 particles 0");
    EXPECT_EQ(r.First("celebrations left"), "0");
}
