// The calendar's wording of days, times and durations, the UTC form of the feed's times, the whole
// day numbers and the sync stamp, run inside the planner under three local zones, on both sides of
// each change of daylight-saving time.
#include "PlannerFixture.h"

#include "Platform/Clock.h"
#include "app/calendar/Calendar.h"

// This file's helpers keep names of their own when the file shares a unit with others.
namespace calendar_text_tests {

using namespace planner_test;
using app::bi::date_create_datetime;

namespace {
// A date value of a UTC moment, as the date built-ins make one.
V Utc(std::int64_t seconds) {
    return V((static_cast<double>(seconds) + 0.5) / 86400 + 25569);
}
V Local(int y, int mo, int d, int h, int mi) {
    return date_create_datetime(C(), y, mo, d, h, mi, 0);
}

struct Zone {
    const char* name;
    const char* tz;
    // The local moments around each change of daylight-saving time, as (y, m, d, h, min) and the
    // UTC text the feed must carry for each.
    struct Moment {
        int y, mo, d, h, mi;
        const char* ical;
    } moments[6];
    const char* fraction; // the feed's text of 2024.9-3.2-5.7 9.9:5.5:0.9, each field truncated
    friend void PrintTo(const Zone& z, std::ostream* os) { *os << z.name; }
};

const Zone kZones[] = {
    {"Berlin",
     "Europe/Berlin",
     {{2024, 3, 30, 12, 0, "20240330T110000Z"},
      {2024, 3, 31, 1, 30, "20240331T003000Z"},
      {2024, 3, 31, 3, 30, "20240331T013000Z"},
      {2024, 10, 27, 1, 0, "20241026T230000Z"},
      {2024, 10, 27, 4, 0, "20241027T030000Z"},
      {2024, 1, 1, 0, 0, "20231231T230000Z"}},
     "20240305T080500Z"},
    {"NewYork",
     "America/New_York",
     {{2024, 3, 9, 23, 0, "20240310T040000Z"},
      {2024, 3, 10, 1, 0, "20240310T060000Z"},
      {2024, 3, 10, 3, 0, "20240310T070000Z"},
      {2024, 11, 3, 0, 30, "20241103T043000Z"},
      {2024, 11, 3, 12, 0, "20241103T170000Z"},
      {2024, 12, 31, 20, 5, "20250101T010500Z"}},
     "20240305T140500Z"},
    {"UTC",
     "UTC",
     {{2024, 3, 5, 9, 5, "20240305T090500Z"},
      {2024, 3, 31, 1, 30, "20240331T013000Z"},
      {2024, 3, 31, 3, 30, "20240331T033000Z"},
      {2024, 10, 27, 1, 0, "20241027T010000Z"},
      {2024, 12, 31, 23, 59, "20241231T235900Z"},
      {1999, 1, 2, 3, 4, "19990102T030400Z"}},
     "20240305T090500Z"},
};

const struct {
    double minutes;
    const char* time;     // as a time of day
    const char* duration; // as a length of time
} kMinutes[] = {
    {0, "12AM", ""},
    {1, "12:01AM", "1 minute"},
    {30, "12:30AM", "30 minutes"},
    {45, "12:45AM", "45 minutes"},
    {60, "1AM", "1 hour"},
    {61, "1:01AM", "1 hour and 1 minute"},
    {90.5, "1:30AM", "1 hour and 30.50 minutes"},
    {120, "2AM", "2 hours"},
    {125, "2:05AM", "2 hours and 5 minutes"},
    {545, "9:05AM", "9 hours and 5 minutes"},
    {545.75, "9:05AM", "9 hours and 5.75 minutes"},
    {600, "10AM", "10 hours"},
    {720, "12PM", "12 hours"},
    {750, "12:30PM", "12 hours and 30 minutes"},
    {780, "1PM", "13 hours"},
    {1439, "11:59PM", "23 hours and 59 minutes"},
    {1440, "12PM", "24 hours"},
    {-30, "12:30AM", ""},
    {-90, "12:30AM", ""},
};

// Calendar dates (local) on both sides of each change in every zone, and the text of each.
const struct {
    int y, mo, d;
    const char* text;
} kDays[] = {
    {2024, 12, 25, "December 25"}, {2024, 3, 1, "March 1"},      {2024, 3, 9, "March 9"},
    {2024, 3, 10, "March 10"},     {2024, 3, 11, "March 11"},    {2024, 3, 30, "March 30"},
    {2024, 3, 31, "March 31"},     {2024, 4, 1, "April 1"},      {2024, 10, 26, "October 26"},
    {2024, 10, 27, "October 27"},  {2024, 10, 28, "October 28"}, {2024, 11, 2, "November 2"},
    {2024, 11, 3, "November 3"},   {2024, 11, 4, "November 4"},  {2024, 1, 1, "January 1"},
};

class CalendarText : public PlannerTest, public ::testing::WithParamInterface<Zone> {};
} // namespace

TEST_P(CalendarText, TablesInTheLocalZone) {
    const Zone& zone = GetParam();
    Launch run = NewRun();
    run.env["TZ"] = zone.tz;
    Result r = InSignInRoom(
        [&](Probe& p) {
            qf::Ctx c = C();
            for (const auto& m : kMinutes) {
                p.Put("time " + std::to_string(m.minutes), qf::CallScript(c, &qfl_Script_sc_time_to_text, m.minutes));
                p.Put("duration " + std::to_string(m.minutes),
                      qf::CallScript(c, &qfl_Script_sc_time_duration_to_text, m.minutes));
            }
            for (const auto& d : kDays) {
                const std::string key = std::to_string(d.y) + "-" + std::to_string(d.mo) + "-" + std::to_string(d.d);
                V day = app::WholeDay(c, d.y, d.mo, d.d);
                p.Put("day " + key, qf::CallScript(c, &qfl_Script_sc_date_to_text, day));
                // A whole day and the same date at noon and just before midnight name the same day.
                p.Put("noon " + key, qf::CallScript(c, &qfl_Script_sc_date_to_text, Local(d.y, d.mo, d.d, 12, 0)));
                p.Put("late " + key, qf::CallScript(c, &qfl_Script_sc_date_to_text, Local(d.y, d.mo, d.d, 23, 59)));
                p.Put("whole " + key, V(day == app::bi::floor(c, day)));
            }
            // Numbers that are no date, as a student's file may hold them, name no day.
            p.Put("day huge", qf::CallScript(c, &qfl_Script_sc_date_to_text, 1e308));
            p.Put("day below", qf::CallScript(c, &qfl_Script_sc_date_to_text, -1e308));
            for (const auto& m : zone.moments)
                p.Put("ical " + std::to_string(m.mo) + "-" + std::to_string(m.d) + " " + std::to_string(m.h),
                      qf::CallScript(c, &qfl_Script_sc_date_to_ical_format, m.y, m.mo, m.d, m.h, m.mi, 0));
            // The conversion truncates each field and leaves the date built-ins in local time.
            p.Put("ical fraction",
                  qf::CallScript(c, &qfl_Script_sc_date_to_ical_format, 2024.9, 3.2, 5.7, 9.9, 5.5, 0.9));
            p.Put("local after", V(app::bi::date_get_hour(c, Local(2024, 7, 1, 10, 0)) == V(10)));
            // The stamp at the turn of a year is taken from one reading of the clock.
            p.Put("stamp end", app::UtcStamp(c, Utc(1735689599)));   // 2024-12-31 23:59:59 UTC
            p.Put("stamp start", app::UtcStamp(c, Utc(1735689605))); // 2025-01-01 00:00:05 UTC
            p.Put("stamp 2:46:40", app::UtcStamp(c, Utc(1735699600)));
            p.Put("stamp march", app::UtcStamp(c, Utc(1709629500))); // 2024-03-05 09:05:00 UTC
            p.Put("stamp local after", V(app::bi::date_get_hour(c, Local(2024, 7, 1, 10, 0)) == V(10)));
        },
        run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const auto& m : kMinutes) {
        EXPECT_EQ(r.First("time " + std::to_string(m.minutes)), m.time) << m.minutes;
        EXPECT_EQ(r.First("duration " + std::to_string(m.minutes)), m.duration) << m.minutes;
    }
    EXPECT_EQ(r.First("day huge"), "");
    EXPECT_EQ(r.First("day below"), "");
    for (const auto& d : kDays) {
        const std::string key = std::to_string(d.y) + "-" + std::to_string(d.mo) + "-" + std::to_string(d.d);
        EXPECT_EQ(r.First("day " + key), d.text) << key;
        EXPECT_EQ(r.First("noon " + key), d.text) << key;
        EXPECT_EQ(r.First("late " + key), d.text) << key;
        EXPECT_EQ(r.First("whole " + key), "1") << key;
    }
    for (const auto& m : zone.moments)
        EXPECT_EQ(r.First("ical " + std::to_string(m.mo) + "-" + std::to_string(m.d) + " " + std::to_string(m.h)),
                  m.ical);
    EXPECT_EQ(r.First("ical fraction"), zone.fraction);
    EXPECT_EQ(r.First("local after"), "1");
    EXPECT_EQ(r.First("stamp end"), "202431622399");
    EXPECT_EQ(r.First("stamp start"), "20255");
    EXPECT_EQ(r.First("stamp 2:46:40"), "202510000");
    EXPECT_EQ(r.First("stamp march"), "20245562300");
    EXPECT_EQ(r.First("stamp local after"), "1");
}

// The stamp of the last second of a year, read with a clock that moves on one second at every
// reading: the year and the second of the year come from the same moment, not the old year with the
// new year's first second.
TEST_F(PlannerTest, TheSyncStampAtTheLastSecondOfAYearIsOneMoment) {
    Launch run = NewRun();
    run.env["TZ"] = "UTC";
    Result r = InSignInRoom(
        [](Probe& p) {
            Platform_SetTestClock(1735689599); // 2024-12-31 23:59:59 UTC
            Platform_StepTestClockOnWallReads(1000000);
            V stamp = qf::CallScript(C(), &qfl_Script_sc_time_now_utc);
            Platform_StepTestClockOnWallReads(0);
            p.Put("stamp", stamp);
        },
        run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("stamp"), "202431622399");
}

INSTANTIATE_TEST_SUITE_P(Zones, CalendarText, ::testing::ValuesIn(kZones),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace calendar_text_tests
