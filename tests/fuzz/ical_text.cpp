// The calendar feed reader fed arbitrary bytes: content lines and events, with the writer's
// escaping and folding checked against the reader, and the bytes also read as a zone file.
#include "Host/Time/ZoneInfo.h"
#include "app/calendar/IcalText.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const app::IcalFeed feed = app::Ical_Read(text);
    for (const app::IcalEvent& e : feed.events) {
        if (!e.problem.empty()) continue;
        // Every event kept has dates the planner can hold.
        if (e.start.year < app::kFirstYear || e.end.year > app::kLastYear || e.start.month < 1 || e.end.month > 12)
            std::abort();
    }
    for (const std::string& name : feed.names)
        if (name.size() > 4 * app::kMaxCalendarName) std::abort();
    // An event's calendar is the feed's name read before it, or none.
    for (const app::IcalEvent& e : feed.events)
        if (!e.calendar.empty() && std::find(feed.names.begin(), feed.names.end(), e.calendar) == feed.names.end())
            std::abort();
    // What we write reads back as one property holding the same text.
    std::string plain = text;
    std::erase(plain, '\r');
    const std::string folded = app::Ical_Fold("SUMMARY:" + app::Ical_Escape(text));
    int lines = 0;
    app::Ical_ForEachLine(folded, [&](const app::IcalLine& line) {
        ++lines;
        if (line.name != "SUMMARY" || app::Ical_Unescape(line.value) != plain) std::abort();
    });
    if (lines != 1) std::abort();
    int seconds = 0;
    Host::ZoneOffsetFromTzif(text, 1711846800, seconds);
    return 0;
}
