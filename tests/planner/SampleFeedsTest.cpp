// Calendars that no one here wrote: the .ics files shipped by Debian's python3-icalendar (its tests)
// and php-horde-icalendar (its examples), fetched with apt-get download into the build tree, each
// with the rows it must give, written by reading the file. Run under Berlin and New York.
#include "CalendarFixture.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

using namespace planner_test;

namespace {
// The folder the two packages are unpacked in, fetched on first use; "" when they cannot be. Each
// process unpacks into a folder of its own and moves it into place whole, so that a test running
// beside it never reads a file that is still being written.
std::string Samples() {
    // The lambda runs once per process, at the first call, and its result is kept. An empty result
    // is kept too, so after a failed fetch later calls in that process skip without trying again.
    static const std::string folder = [] {
        const std::string dir = std::filesystem::path(QF_PLANNER_DATA_FILE).parent_path().string() + "/ical_samples";
        const std::string done = dir + "/x";
        // One file deep in the unpacked tree stands for the whole copy. That holds because the
        // folder x appears under its final name by a single rename, after both packages have been
        // unpacked.
        const std::string marker = done + "/usr/lib/python3/dist-packages/icalendar/tests/multiple.ics";
        if (!std::filesystem::exists(marker)) {
            const std::string work = dir + "/fetch." + std::to_string(::getpid());
            // A process id can come round again, so leftovers of an earlier run with the same
            // number are cleared before the download.
            std::filesystem::remove_all(work);
            std::filesystem::create_directories(work);
            // dpkg-deb -x unpacks without installing, so nothing outside the work folder changes.
            // The "exit 1" matters: a loop's status is that of its last round, so without it a
            // failure on the first package would be hidden by success on the second.
            const std::string command = "cd '" + work +
                                        "' && apt-get download python3-icalendar php-horde-icalendar >/dev/null "
                                        "2>&1 && for f in *.deb; do dpkg-deb -x \"$f\" x || exit 1; done";
            if (std::system(command.c_str()) == 0) {
                // Renaming onto a folder that already has content fails. The overload with an
                // error code reports that instead of throwing, and the copy already in place stays
                // as it is.
                std::error_code ignored; // another process moved its copy into place first
                std::filesystem::rename(work + "/x", done, ignored);
            }
            std::filesystem::remove_all(work);
        }
        // The marker is looked up again rather than trusting the command's result, so a copy put
        // in place by another process counts even when this one's fetch failed.
        return std::filesystem::exists(marker) ? done : std::string();
    }();
    return folder;
}

const char* const kPython = "/usr/lib/python3/dist-packages/icalendar/tests/";
const char* const kHorde = "/usr/share/doc/php-horde-icalendar/examples/";

// The file name is also the name of the saved copy and the key of the probe's results, so it must
// be unique across both folders.
struct SampleFile {
    const char* folder;
    const char* file;
    const char* calendarName; // "" when the file names none
    // Rows as LocalRows gives them; the second form, when there is one, is New York's.
    const char* rows;
    // nullptr means both zones give the same rows. A second form is needed where the local time
    // differs: encoding.ics starts at 720 (12:00) in Berlin and at 360 (06:00) in New York, the
    // same moment six hours apart.
    const char* newYorkRows;
};

// A row reads start day, start minute, end day, end minute, then the texts. Whole days run from 0
// to 1439. The party in ical.ics ends at minute 359 of the next day in Berlin but at 1439 of the
// same day in New York, so the zone can change the date as well. Empty rows, as for time.ics, mean
// the load must add none.
const SampleFile kFiles[] = {
    {kPython, "america_new_york.ics", "", "2014-08-29 600 2014-08-29 600 an event with a custom tz name||;", nullptr},
    {kPython, "pacific_fiji.ics", "", "2014-08-29 600 2014-08-29 600 an event with a custom tz name||;", nullptr},
    {kPython, "timezone_same_start.ics", "", "2017-02-24 720 2017-02-24 750 Test 4||;", nullptr},
    {kPython, "timezone_same_start_and_offset.ics", "", "2017-02-24 720 2017-02-24 750 this is an event||;", nullptr},
    {kPython, "multiple.ics", "",
     "2003-12-25 0 2003-12-25 1439 Christmas Day||;2003-05-01 0 2003-05-01 1439 Boxing Day||;"
     "2003-12-25 0 2003-12-25 1439 Christmas again!||;",
     nullptr},
    {kPython, "recurrence.ics", "",
     "1996-04-01 60 1996-04-01 120 A recurring event with exdates||;"
     "2012-03-27 600 2012-03-27 1080 A Recurring event with multiple exdates, one per line.||;",
     nullptr},
    {kPython, "time.ics", "", "", nullptr},
    {kPython, "timezoned.ics", "test create calendar",
     "2012-02-13 600 2012-02-17 1080 artsprint 2012|sprinting at the artsprint|;", nullptr},
    {kPython, "encoding.ics", "\xc3\xa4\xc3\xb6\xc3\xbc \xc3\x84\xc3\x96\xc3\x9c \xe2\x82\xac",
     "2010-10-10 720 2010-10-10 840 Non-ASCII Test: \xc3\x84\xc3\x96\xc3\x9c \xc3\xa4\xc3\xb6\xc3\xbc "
     "\xe2\x82\xac|icalendar should be able to handle non-ascii: "
     "\xe2\x82\xac\xc3\xa4\xc3\xbc\xc3\xb6\xc3\x84\xc3\x9c\xc3\x96.|;",
     "2010-10-10 360 2010-10-10 480 Non-ASCII Test: \xc3\x84\xc3\x96\xc3\x9c \xc3\xa4\xc3\xb6\xc3\xbc "
     "\xe2\x82\xac|icalendar should be able to handle non-ascii: "
     "\xe2\x82\xac\xc3\xa4\xc3\xbc\xc3\xb6\xc3\x84\xc3\x9c\xc3\x96.|;"},
    {kPython, "issue_53_parsing_failure.ics", "Events - DevOpsDC",
     "2012-07-12 1110 2012-07-12 1290 DevOps DC Meetup|DevOpsDC\\nThursday, July 12 at 6:30 PM\\n\\nThis will be a "
     "joint meetup / hack night with the DC jQuery Users Group.   The idea behind the hack night:  Small teams "
     "consisting of at least 1 member...\\n\\nDetails: http://www.meetup.com/DevOpsDC/events/47635522/|;"
     "2012-09-11 1110 2012-09-11 1290 DevOps DC Meetup|DevOpsDC\\nTuesday, September 11 at 6:30 PM\\n\\n "
     "\\n\\nDetails:http://www.meetup.com/DevOpsDC/events/47635532/|;"
     "2012-11-13 1110 2012-11-13 1290 DevOps DC Meetup|DevOpsDC\\nTuesday, November 13 at 6:30 PM\\n\\n "
     "\\n\\nDetails: http://www.meetup.com/DevOpsDC/events/47635552/|;",
     nullptr},
    {kPython, "x_location.ics", "ITC", "2016-10-28 840 2016-10-28 870 Daily Sync|Some Description|;", nullptr},
    {kPython, "timezone_rdate.ics", "", "2012-02-13 600 2012-02-13 600 ||;", nullptr},
    {kPython, "issue_112_missing_tzinfo_on_exdate.ics", "Market East",
     "2013-09-07 720 2013-09-07 1020 Market East Live!|The Fieldhouse and Hard Rock Cafe are working with "
     "PhillyRising to provide live entertainment on Friday and Saturday afternoons throughout the Summer.|;",
     nullptr},
    {kHorde, "exchange.ics", "",
     "2001-11-16 840 2001-11-16 870 internal final review of mmc site changes|Let's get together to finalize. Way "
     "to go team in the final hom estretch!\\n|;",
     nullptr},
    {kHorde, "exdate.ics", "Nasa History", "2002-04-28 0 2002-04-28 1439 (1961) Little Joe 5B||;", nullptr},
    {kHorde, "ical.ics", "",
     "1997-07-14 1140 1997-07-15 359 Bastille Day Party||;1998-03-12 510 1998-03-12 570 XYZ Project Review|Project "
     "XYZ Review Meeting|;",
     "1997-07-14 780 1997-07-14 1439 Bastille Day Party||;1998-03-12 510 1998-03-12 570 XYZ Project Review|Project "
     "XYZ Review Meeting|;"},
};

class SampleFeeds : public PlannerTest, public ::testing::WithParamInterface<const char*> {};
} // namespace

TEST_P(SampleFeeds, EachFileGivesTheRowsItHolds) {
    const std::string root = Samples();
    if (root.empty()) GTEST_SKIP() << "the sample calendars could not be fetched with apt-get download";
    for (const SampleFile& f : kFiles) {
        const std::string bytes = ReadFile(root + f.folder + f.file);
        // An empty copy must stop the test here, because time.ics expects no rows and no name and
        // could otherwise pass without having been read.
        ASSERT_FALSE(bytes.empty()) << f.file;
        WriteFile(SaveFile(m_saveArea, std::string("ann@x.org/") + f.file), bytes);
    }
    Launch run = NewRun();
    // The zone is set in the environment of the launched planner, where the times are converted,
    // and not in the test's own process.
    run.env["TZ"] = GetParam();
    // All files are loaded in one run. The lambda only records what it finds through the probe,
    // and the comparisons wait until the run has ended.
    Result r = InCalendarRoom(
        *this, app::RoomDashboard,
        [](Probe& p) {
            for (const SampleFile& f : kFiles) {
                // The event store is emptied before each file, or the rows of the files before it
                // would be counted again.
                SetRows(qf::NewArray());
                V calendar = NewCalendar(f.file, "");
                qf::CallScript(C(), &qfl_Script_sc_ical_load, (std::string("ann@x.org/") + f.file).c_str(), calendar);
                p.Put(f.file, LocalRows());
                p.Put(std::string(f.file) + " name", app::Of(calendar, v::name));
            }
        },
        run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // The parameter is a plain character pointer, so it is made a string first; comparing the
    // pointers would compare addresses.
    const bool newYork = std::string(GetParam()) == "America/New_York";
    for (const SampleFile& f : kFiles) {
        EXPECT_EQ(r.First(f.file), newYork && f.newYorkRows ? f.newYorkRows : f.rows) << f.file;
        EXPECT_EQ(r.First(std::string(f.file) + " name"), f.calendarName) << f.file;
    }
}

INSTANTIATE_TEST_SUITE_P(Zones, SampleFeeds, ::testing::Values("Europe/Berlin", "America/New_York"),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // zone names with their slash cannot be used directly.
                             return std::string(info.param) == "Europe/Berlin" ? "Berlin" : "NewYork";
                         });
