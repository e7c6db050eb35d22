// The calendar area's C++ helpers that other areas use.
#pragma once

#include "app/Planner.h"

#include <string>
#include <utility>
#include <vector>

namespace app {
// The whole day number the planner stores for a local calendar date: its local midnight rounded
// up. The date built-ins add half a second when they compose a date, so the rounding first takes
// off one second; otherwise a zone at UTC+0 would get the next day.
V WholeDay(const qf::Ctx& c, const V& year, const V& month, const V& day);
// Days since 1 January 1970 of a calendar date (month 1 .. 12), by the calendar alone.
double CivilDay(int year, int month, int day);
// The day of a date value, by the same rule, from a single reading of its fields.
V WholeDayOf(const qf::Ctx& c, const V& date);
// The calendar fields of a date (weekday 0 for Sunday), also for the last days of December 1969,
// which the first grids of 1970 show and the date built-ins do not take apart (they answer -1, as
// here for any other date they cannot).
struct DateFields {
    V year, month, day, weekday;
};
DateFields FieldsOf(const qf::Ctx& c, const V& date);
// The sync stamp of a moment: the UTC year's digits followed by the UTC second of that year, both
// taken from the one value, so that a moment at the turn of a year cannot join two years.
V UtcStamp(const qf::Ctx& c, const V& date);
// The fixed offset, in minutes east of UTC, that the zone table gives exactly this name.
bool ZoneTableOffset(const char* name, int& minutes);
// A feed's file as bytes; empty when it cannot be read.
std::string IcalFileBytes(const qf::Ctx& c, const V& path);
// A DTSTART or DTEND stamp as the store's whole day and minutes after midnight: a date at 0, a
// floating time as written, a UTC time at the feed zone's offset at that moment (the local zone
// when the feed names none), wrapped into the day before or after by 1440.
struct IcalPlaced {
    V day;
    int minutes = 0;
};
struct IcalStamp;
IcalPlaced IcalPlace(const qf::Ctx& c, const IcalStamp& stamp, const std::string& zone);
// The published feed's text: every shared event and every shared course's planned work, its
// lines ended by a line feed (none after the last).
std::string PublishedFeed(const qf::Ctx& c);
// The first entry of `id` in the side-panel settings file at `path`, with its colour, bar and
// visibility, taken out and the file written again; a file without it is left as it was.
void DropPanelEntry(const qf::Ctx& c, const V& path, const V& id);

// The hover box of a dashboard item: its bold title, its rows (0 a body line, 2 a task's first
// line, 1 a task's further line), its size and its place beside the pointer in a room of the
// given size. The fonts are left as the measuring needs them (the main font last).
struct TooltipBox {
    std::string title;
    std::vector<std::pair<int, std::string>> rows;
    double width = 0, height = 0, left = 0, top = 0;
};
TooltipBox TooltipLayout(qf::Ctx& c, const V& details, double mouseX, double mouseY, double roomW, double roomH);
} // namespace app
