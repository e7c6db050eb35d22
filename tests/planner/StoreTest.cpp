// The data store's files as they are written and read back: each saver's exact text on a fixed
// clock in Berlin, and save → load → save giving the same bytes for every file kind (a course item
// of an old layout takes one more round to be written whole); the world left to run on into the
// month view and its first upload pass.
#include "PlannerFixture.h"
#include "StoreScene.h"

#include <fstream>
#include <memory>
#include <regex>

using namespace planner_test;
using namespace planner_test::store;

namespace {
std::string Golden(const std::string& kind) {
    return ReadFile(std::string(QF_PLANNER_GOLDEN) + "/" + kind + ".txt");
}
// view.info's "timestamp" holds a random part, different on every save.
std::string WithoutTimestamp(const std::string& text) {
    return std::regex_replace(text, std::regex("\"timestamp\":\\[\"[^\"]*\"\\]"), "\"timestamp\":[\"*\"]");
}
// The calendars' rows name their calendar instance, whose number depends on how many instances
// the rooms hold: the golden texts name the calendar instead.
std::string WithCalendarNames(std::string text, const Result& r) {
    for (const char* calendar : {"impactful", "neutral"})
        text = std::regex_replace(text, std::regex("@ref instance\\(" + r.First(calendar) + "\\)"),
                                  std::string("@ref instance(") + calendar + ")");
    return text;
}
} // namespace

TEST_F(StoreTest, EverySaverWritesItsGoldenTextAndALoadedFileSavesAgainUnchanged) {
    // The stored values do not depend on the zone the planner runs in.
    for (const char* zone : {"Europe/Berlin", "America/New_York", "UTC"}) {
        SCOPED_TRACE(zone);
        m_saveArea = TempFolder("golden");
        const std::string area = m_saveArea;
        Launch run = Berlin();
        run.env["TZ"] = zone;
        Result r = InSignInRoom(
            [area](Probe& p) {
                BuildWorld();
                for (auto [name, calendar] :
                     {std::pair{"impactful", G(v::impactful_id)}, std::pair{"neutral", G(v::neutral_id)}}) {
                    qf::Ctx c = C();
                    for (qf::With w(c, calendar); w.next();)
                        p.Put(name, std::to_string(static_cast<long long>(qf::BuiltinGet(c, v::id).real())));
                }
                for (int round = 1; round <= 4; ++round) {
                    SaveAll();
                    Capture(p, area, std::to_string(round));
                    if (round < 4) {
                        Forget();
                        LoadAll();
                    }
                }
            },
            run);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        const bool update = std::getenv("QF_UPDATE_GOLDEN") != nullptr;
        for (const Kind& kind : Kinds()) {
            ASSERT_EQ(r.Count(std::string(kind.name) + " 4"), 1u) << kind.name << r.output;
            const std::string first = WithCalendarNames(WithoutTimestamp(r.First(std::string(kind.name) + " 1")), r);
            if (update) WriteFile(std::string(QF_PLANNER_GOLDEN) + "/" + kind.name + ".txt", first);
            EXPECT_EQ(first, Golden(kind.name)) << kind.name;
            // A first save writes truth values as true; after a load they are the numbers 1 and 0.
            const std::string second = WithoutTimestamp(r.First(std::string(kind.name) + " 2"));
            const std::string third = WithoutTimestamp(r.First(std::string(kind.name) + " 3"));
            if (std::string(kind.name) != "course") {
                EXPECT_EQ(second, third) << kind.name;
                continue;
            }
            // The course's item of 11 slots reads back with 13 and is written with 12 entries;
            // those read back with 14 slots (the missing two undefined), written whole from then on.
            EXPECT_EQ(std::regex_replace(second, std::regex("(\"item 11 desc\"[^\\]]*,0\\.0)\\]"), "$1,null,null]"),
                      third);
            EXPECT_EQ(third, WithoutTimestamp(r.First(std::string(kind.name) + " 4")));
        }
        EXPECT_EQ(r.output.find("ERROR"), std::string::npos) << r.output;
    }
}

// The world left to run: the sign-in goes on to the month view, whose planning pass saves the
// course and queues it, and the upload pass that follows publishes the shared calendar's events.
// The store's deleted entry (-1 instead of a row) is passed over, not indexed.
TEST_F(StoreTest, TheWorldRunsOnIntoTheMonthAndPublishesItsSharedCalendar) {
    Launch run = Berlin();
    auto queued = std::make_shared<bool>(false);
    run.hook = Play({{[] { BuildWorld(); },
                      [queued] {
                          *queued = *queued || !Queue().empty();
                          return *queued && Queue().empty() && RepliesHandled();
                      },
                      [](Probe& p) { p.Put("room", app::CurrentRoom(C())); }, kCeilingSteps,
                      "the upload queue to be worked through"}});
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up") << r.output;
    EXPECT_EQ(r.First("room"), std::to_string(app::RoomMonth));
    std::vector<std::string> feeds;
    for (const std::string& request : Requests())
        if (request.rfind("/public_calendars.php?action=upload_calendar&", 0) == 0) feeds.push_back(request);
    ASSERT_FALSE(feeds.empty());
    for (const char* shared : {"SUMMARY:Lunch", "SUMMARY:Teacher's"})
        EXPECT_NE(feeds.back().find(shared), std::string::npos) << shared << "\n" << feeds.back();
    EXPECT_EQ(feeds.back().find("SUMMARY:Gone"), std::string::npos) << feeds.back();
    EXPECT_EQ(r.output.find("ERROR"), std::string::npos) << r.output;
}
