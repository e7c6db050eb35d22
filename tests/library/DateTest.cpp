// The date built-ins in local time under three time zones (one of them UTC, where the half second
// that composition adds matters most) and in UTC mode.
#include "LibraryTestSupport.h"

#include "Files/Function/Function_Date.h"

#include <cstdlib>
#include <ctime>

// Checks the date built-ins through the script call layer, running each test once per time zone in
// the instantiation list. SetUp puts the zone into TZ and switches to local mode before a test
// composes a date, and TearDown restores both, because the environment and the mode outlive a
// test. Create composes a day number and Get hands it to one reading built-in, so most checks are
// round trips. Expected values are calendar facts that hold in each zone, or sums done in UTC
// seconds.
class DateTest : public LibraryTest, public ::testing::WithParamInterface<const char*> {
public:
    void SetUp() override {
        LibraryTest::SetUp();
        const char* tz = std::getenv("TZ");
        // Copied into a string because the pointer from getenv may not survive the setenv below.
        // The flag keeps an unset TZ apart from an empty one, which the C library treats
        // differently.
        m_savedTz = tz ? tz : "";
        m_hadTz = tz != nullptr;
        setenv("TZ", GetParam(), 1);
        tzset();
        Date_SetLocal(true);
    }
    void TearDown() override {
        // The UTC mode test changes this global mode, so it is put back even if that test stopped
        // halfway.
        Date_SetLocal(true);
        if (m_hadTz)
            setenv("TZ", m_savedTz.c_str(), 1);
        else
            unsetenv("TZ");
        // The C library keeps the old zone until tzset reads the restored variable.
        tzset();
        LibraryTest::TearDown();
    }
    double Create(int y, int m, int d, int h = 0, int mi = 0, int s = 0) {
        return CallNum("date_create_datetime", {Num(y), Num(m), Num(d), Num(h), Num(mi), Num(s)});
    }
    double Get(const char* name, double date) { return CallNum(name, {Num(date)}); }

    std::string m_savedTz;
    bool m_hadTz = false;
};

INSTANTIATE_TEST_SUITE_P(Zones, DateTest, ::testing::Values("Europe/Berlin", "America/New_York", "UTC"));

TEST_P(DateTest, ComposeAndTakeApartInLocalTime) {
    const double d = Create(2024, 7, 15, 13, 45, 10);
    EXPECT_EQ(Get("date_get_year", d), 2024);
    EXPECT_EQ(Get("date_get_month", d), 7);
    EXPECT_EQ(Get("date_get_day", d), 15);
    EXPECT_EQ(Get("date_get_hour", d), 13);
    EXPECT_EQ(Get("date_get_minute", d), 45);
    EXPECT_EQ(Get("date_get_second", d), 10);
    EXPECT_EQ(Get("date_get_weekday", d), 1); // a Monday
    EXPECT_EQ(Get("date_get_day_of_year", d), 197);
    EXPECT_EQ(Get("date_get_hour", Get("date_date_of", d)), 0);
    EXPECT_EQ(Get("date_get_day", Get("date_date_of", d)), 15);
    EXPECT_EQ(Get("date_get_hour", Get("date_time_of", d)), 13);
    EXPECT_EQ(Get("date_get_year", Get("date_time_of", d)), 1970);
    // The number is an absolute instant: the UTC seconds since 1970, plus half a second.
    std::tm fields = {};
    fields.tm_year = 124, fields.tm_mon = 6, fields.tm_mday = 15, fields.tm_hour = 13, fields.tm_min = 45,
    fields.tm_sec = 10, fields.tm_isdst = -1;
    // mktime reads the fields in the zone under test, and tm_isdst -1 lets it work out summer time
    // itself. Day 25569 is 1 January 1970. Under UTC the sum is 45488 days plus 49510.5 / 86400,
    // about 45488.573.
    const double expect = (static_cast<double>(std::mktime(&fields)) + 0.5) / 86400.0 + 25569.0;
    EXPECT_DOUBLE_EQ(d, expect);
}

TEST_P(DateTest, DayRuleOfThePlannerReadsBackTheSameDay) {
    for (int day : {1, 15, 28}) {
        const double midnight = Create(2024, 3, day);
        // In UTC, midnight is N days plus half a second, and a bare ceil would give N + 1, the
        // next day. Taking off one second first gives N. In New York on 1 March midnight is N +
        // 5/24, so ceil gives N + 1, which is 19:00 local time on the same day.
        const double whole = std::ceil(midnight - 1.0 / 86400.0);
        EXPECT_EQ(whole, std::floor(whole));
        EXPECT_EQ(Get("date_get_day", whole), day) << GetParam();
    }
}

TEST_P(DateTest, ShiftsAndCalendarRules) {
    // The day number is kept and overflows into the next month: 31 February 2023 is three days
    // past the 28th, so 3 March. In leap year 2024 the same shift gives 2 March, and 29 February
    // plus a year gives 1 March.
    const double jan31 = Create(2023, 1, 31, 10);
    const double march = CallNum("date_inc_month", {Num(jan31), Num(1)});
    EXPECT_EQ(Get("date_get_month", march), 3);
    EXPECT_EQ(Get("date_get_day", march), 3);
    const double leap = CallNum("date_inc_month", {Num(Create(2024, 1, 31, 10)), Num(1)});
    EXPECT_EQ(Get("date_get_day", leap), 2);
    EXPECT_EQ(Get("date_get_month", CallNum("date_inc_year", {Num(Create(2024, 2, 29, 12)), Num(1)})), 3);
    // Across the spring change of daylight saving the wall-clock time stays.
    const double next = CallNum("date_inc_day", {Num(Create(2024, 3, 30, 12)), Num(1)});
    // Berlin changes its clocks on 31 March 2024, so adding a flat 24 hours would read 13 there.
    // New York changed on 10 March and UTC has no change.
    EXPECT_EQ(Get("date_get_hour", next), 12);
    EXPECT_EQ(Get("date_get_day", CallNum("date_inc_week", {Num(Create(2024, 3, 1, 12)), Num(2)})), 15);
    EXPECT_EQ(Get("date_get_minute", CallNum("date_inc_minute", {Num(Create(2024, 3, 1, 12, 59)), Num(2)})), 1);
    // Weeks count from 0 and turn on Sunday: 1 January 2024 is a Monday, and the 7th is the first
    // Sunday. 2023 began on a Sunday, so 31 December, 364 days later, is in week 52.
    EXPECT_EQ(Get("date_get_week", Create(2024, 1, 1, 12)), 0);
    EXPECT_EQ(Get("date_get_week", Create(2024, 1, 7, 12)), 1);
    EXPECT_EQ(Get("date_get_week", Create(2023, 12, 31, 12)), 52);
    EXPECT_EQ(Get("date_get_day_of_year", Create(2024, 1, 1, 12)), 1);
    // Hours, minutes and seconds of the year count from 0, while the day of the year counts from
    // 1. One day and one minute make 1440 + 1 = 1441.
    EXPECT_EQ(Get("date_get_hour_of_year", Create(2024, 1, 1, 5, 30)), 5);
    EXPECT_EQ(Get("date_get_minute_of_year", Create(2024, 1, 2, 0, 1)), 1441);
    EXPECT_EQ(Get("date_get_second_of_year", Create(2024, 1, 1, 0, 0, 7)), 7);
    EXPECT_EQ(Get("date_days_in_month", Create(2024, 2, 10)), 29);
    EXPECT_EQ(Get("date_days_in_year", Create(2023, 2, 10)), 365);
    EXPECT_EQ(Get("date_leap_year", Create(2000, 2, 10)), 1);
    EXPECT_EQ(Get("date_leap_year", Create(2100, 2, 10)), 0);
    EXPECT_EQ(Get("date_is_today", CallNum("date_current_datetime")), 1);
    EXPECT_EQ(Get("date_is_today", Create(2001, 1, 1, 12)), 0);
    // Shifting to before 1970 fails as composition does.
    EXPECT_DOUBLE_EQ(CallNum("date_inc_year", {Num(Create(1970, 6, 1)), Num(-5)}), 25568.99999421296);
    // The failed shift above yields (-1 + 0.5) / 86400 + 25569, half a second before 1970, and
    // leaves no error text.
    EXPECT_TRUE(Errors().empty());
}

TEST_P(DateTest, FailuresAndTexts) {
    EXPECT_EQ(Create(1960, 1, 1), 0);
    EXPECT_EQ(Errors(),
              std::vector<std::string>{"invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect"});
    // Day 20000 lies before 25569, so it has no valid fields. The day reads -1, the day of the
    // year 0, and the year length falls back to 365, all without an error.
    EXPECT_EQ(Get("date_get_day", 20000), -1);
    EXPECT_EQ(Get("date_get_day_of_year", 20000), 0);
    EXPECT_EQ(Get("date_days_in_year", 20000), 365);
    EXPECT_EQ(CallText("date_date_string", {Num(20000)}), "\"invalid time\"");
    EXPECT_EQ(CallText("date_datetime_string", {Num(std::nan(""))}), "\"invalid time\"");
    EXPECT_EQ(CallNum("date_inc_day", {Num(20000), Num(1)}), -1);
    EXPECT_EQ(CallNum("date_compare_time", {Num(20000), Num(45000)}), 0);
    EXPECT_NE(CallText("date_time_string", {Num(Create(2024, 1, 1, 9, 5, 7))}).find("09:05:07"), std::string::npos);
    EXPECT_TRUE(Errors().empty());
}

TEST_P(DateTest, UtcModeAndComparisons) {
    // Any nonzero value selects UTC, and the mode reads back as 1 rather than 5.
    Call("date_set_timezone", {Num(5)});
    EXPECT_EQ(CallNum("date_get_timezone"), 1);
    const double epoch = Create(1970, 1, 1);
    EXPECT_DOUBLE_EQ(epoch, 25569.0 + 0.5 / 86400.0);
    EXPECT_EQ(Get("date_get_day", epoch), 1);
    EXPECT_EQ(Get("date_get_weekday", epoch), 4);
    EXPECT_EQ(Get("date_get_hour", Create(2024, 7, 1, 13)), 13);
    Call("date_set_timezone", {Num(0)});
    EXPECT_EQ(CallNum("date_get_timezone"), 0);
    // Dates compare by whole days cut toward zero: -0.5 and 0.5 are both day 0, while -2.5 and
    // -1.5 become -2 and -1. Spans carry no sign, as 14 to 0 gives 2 weeks. A month is 365.25 / 12
    // = 30.4375 days.
    struct Row {
        const char* name;
        double a, b, expected;
    } rows[] = {
        {"date_compare_date", 45000.1, 45000.9, 0},
        {"date_compare_date", 45001.0, 45000.9, 1},
        {"date_compare_date", -0.5, 0.5, 0},
        {"date_compare_date", -2.5, -1.5, -1},
        {"date_compare_date", -1.9, -1.2, 0},
        {"date_compare_date", 2147483647.9, 2147483647.1, 0},
        // Days outside the 32-bit range, like NaN, are the smallest day number: below any other,
        // equal to each other and to the smallest day itself.
        {"date_compare_date", 2147483648.5, 45000, -1},
        {"date_compare_date", 9.3e18, 45000, -1},
        {"date_compare_date", 3e9, 3e9 + 5, 0},
        {"date_compare_date", -2147483649.5, -2147483648.0, 0},
        {"date_compare_date", -1e300, 45000, -1},
        {"date_compare_date", std::nan(""), 45000, -1},
        {"date_compare_date", 45000, 9.3e18, 1},
        {"date_compare_datetime", 1, 2, -1},
        {"date_compare_datetime", 2, 2, 0},
        {"date_compare_datetime", std::nan(""), 1, -1},
        {"date_month_span", 0, 30.4375, 1},
        {"date_year_span", 0, 365.25, 1},
        {"date_week_span", 14, 0, 2},
        {"date_hour_span", 1, 1.5, 12},
        {"date_second_span", 0, 1, 86400},
    };
    for (const Row& r : rows) EXPECT_DOUBLE_EQ(CallNum(r.name, {Num(r.a), Num(r.b)}), r.expected) << r.name;
    struct Valid {
        int y, m, d, h;
        double expected;
    } valid[] = {
        {2024, 2, 29, 0, 1}, {2023, 2, 29, 0, 0}, {1969, 1, 1, 0, 0}, {2024, 1, 1, 24, 0}, {2024, 13, 1, 0, 0}};
    for (const Valid& v : valid)
        EXPECT_EQ(CallNum("date_valid_datetime", {Num(v.y), Num(v.m), Num(v.d), Num(v.h), Num(0), Num(0)}), v.expected)
            << v.y << "-" << v.m << "-" << v.d;
    const double now = CallNum("date_current_datetime");
    // Two seconds of tolerance allow the clock to tick between the two readings.
    EXPECT_NEAR(now, (static_cast<double>(std::time(nullptr)) + 0.5) / 86400.0 + 25569.0, 2.0 / 86400.0);
}
