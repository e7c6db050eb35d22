// The zone table's names and offsets, its exact lookups, and the script over them.
#include "CalendarFixture.h"

#include "app/calendar/Calendar.h"
#include "app/calendar/ZoneTable.h"

#include <map>
#include <set>
#include <strings.h>

// This file's helpers keep names of their own when the file shares a unit with others.
namespace time_zone_tests {

using namespace planner_test;

TEST(PlannerZones, TheTableHoldsEachNameOnceInCaseInsensitiveOrderWithTheGroupsCounts) {
    // Offset (minutes) -> number of names.
    const std::map<int, int> groups = {{-720, 1},  {-660, 6},  {-600, 7},  {-570, 1},  {-540, 5}, {-480, 9}, {-420, 22},
                                       {-360, 29}, {-300, 36}, {-240, 63}, {-180, 46}, {-150, 2}, {-120, 5}, {-60, 5},
                                       {0, 40},    {60, 30},   {120, 56},  {180, 56},  {210, 2},  {240, 13}, {270, 1},
                                       {300, 19},  {330, 3},   {345, 2},   {360, 10},  {390, 3},  {420, 16}, {480, 27},
                                       {525, 1},   {540, 12},  {570, 2},   {600, 13},  {630, 4},  {660, 23}, {720, 13},
                                       {780, 10},  {825, 2},   {840, 2}};
    std::map<int, int> counted;
    std::set<std::string> names;
    const app::ZoneOffset* previous = nullptr;
    for (const app::ZoneOffset& z : app::kZoneOffsets) {
        // An offset missing from the expected groups gets an entry of its own here, so comparing
        // the maps catches additional offsets as well as wrong counts.
        ++counted[z.minutes];
        names.insert(z.name);
        if (previous) {
            // Strictly less, so two neighbours that differ only in case fail as well: they compare
            // as 0. The first entry has no predecessor and is skipped.
            EXPECT_LT(strcasecmp(previous->name, z.name), 0) << previous->name << " before " << z.name;
        }
        previous = &z;
    }
    // The set drops repeated names while the array keeps them, so both sizes being 597 means no
    // name occurs twice. The group counts above add up to the same 597.
    EXPECT_EQ(names.size(), 597u);
    EXPECT_EQ(std::size(app::kZoneOffsets), 597u);
    EXPECT_EQ(counted, groups);
    EXPECT_STREQ(app::kZoneOffsets[0].name, "Africa/Abidjan");
    EXPECT_STREQ(app::kZoneOffsets[596].name, "Zulu");
}

// Offsets are minutes east of UTC, one fixed value per name, and where a zone has summer time they
// can be the summer ones: New York is -240 and London 60. The Etc names carry the opposite sign to
// their offset, so Etc/GMT+5 is -300. The names that must fail differ by case, a space, a carriage
// return or one lost letter, so nothing may be trimmed or folded.
TEST(PlannerZones, LookupsAreExact) {
    const struct {
        const char* name;
        bool found;
        int minutes;
    } cases[] = {
        {"America/New_York", true, -240},
        {"US/Eastern", true, -240},
        {"Asia/Kolkata", true, 330},
        {"Asia/Kathmandu", true, 345},
        {"Australia/Eucla", true, 525},
        {"Pacific/Chatham", true, 825},
        {"Pacific/Kiritimati", true, 840},
        {"Europe/London", true, 60},
        {"Europe/Dublin", true, 60},
        {"Africa/Casablanca", true, 0},
        {"Etc/GMT-14", true, 840},
        {"Etc/GMT+12", true, -720},
        {"Etc/GMT+5", true, -300},
        {"Europe/Berlin", true, 120},
        {"Zulu", true, 0},
        {"Africa/Abidjan", true, 0},
        {"america/new_york", false, 0},
        {"Europe/Paris ", false, 0},
        {" Europe/Paris", false, 0},
        {"Europe/Paris\r", false, 0},
        {"Europe/Pari", false, 0},
        {"", false, 0},
        {"Mars/Olympus", false, 0},
        {"ZULU", false, 0},
    };
    for (const auto& c : cases) {
        // A value no zone has, set afresh for each case. A failed lookup must leave it untouched,
        // while a zone at 0, such as Zulu, must overwrite it; starting from 0 would hide both
        // mistakes.
        int minutes = 12345;
        EXPECT_EQ(app::ZoneTableOffset(c.name, minutes), c.found) << c.name;
        EXPECT_EQ(minutes, c.found ? c.minutes : 12345) << c.name;
    }
}

// The script has no separate sign for failure: its 0 is also the real offset of names such as
// Zulu. The New York call shows that the script does reach the table, without which three zeros
// would prove little.
TEST_F(PlannerTest, TheZoneScriptGivesZeroForAnythingNotANameOfTheTable) {
    Result r = InSignInRoom([](Probe& p) {
        qf::Ctx c = C();
        p.Put("new york", qf::CallScript(c, &qfl_Script_sc_timezone_text_to_value, "America/New_York"));
        p.Put("lower case", qf::CallScript(c, &qfl_Script_sc_timezone_text_to_value, "america/new_york"));
        // 120 is itself an offset in the table, Berlin's for one, but a number is not taken as a
        // ready offset and gives 0.
        p.Put("a number", qf::CallScript(c, &qfl_Script_sc_timezone_text_to_value, 120));
        // Called with no argument at all, which must neither stop the script nor give anything but
        // 0.
        p.Put("missing", qf::CallScript(c, &qfl_Script_sc_timezone_text_to_value));
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("new york"), "-240");
    EXPECT_EQ(r.First("lower case"), "0");
    EXPECT_EQ(r.First("a number"), "0");
    EXPECT_EQ(r.First("missing"), "0");
}

} // namespace time_zone_tests
