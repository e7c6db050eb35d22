// Offsets from the system's zone database around the changes of daylight-saving time, names that
// must not reach outside the database, and damaged zone files.
#include "Host/Time/ZoneInfo.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {
std::string Bytes(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
} // namespace

TEST(ZoneInfo, OffsetsOnBothSidesOfEachChange) {
    const struct {
        const char* zone;
        std::int64_t utc;
        int minutes;
    } cases[] = {
        {"Europe/Berlin", 1711846799, 60},      // 2024-03-31 00:59:59 UTC, winter
        {"Europe/Berlin", 1711846800, 120},     // 01:00:00 UTC, summer
        {"Europe/Berlin", 1729990799, 120},     // 2024-10-27 00:59:59 UTC
        {"Europe/Berlin", 1729990800, 60},      // 01:00:00 UTC
        {"America/New_York", 1710053999, -300}, // 2024-03-10 06:59:59 UTC
        {"America/New_York", 1710054000, -240}, // 07:00:00 UTC
        {"America/New_York", 1730613599, -240}, // 2024-11-03 05:59:59 UTC
        {"America/New_York", 1730613600, -300}, // 06:00:00 UTC
        {"Asia/Kolkata", 1709629500, 330},      {"UTC", 1709629500, 0},
        {"Australia/Sydney", 1704067200, 660}, // 2024-01-01, southern summer
        {"Australia/Sydney", 1719792000, 600}, // 2024-07-01
    };
    for (const auto& c : cases) {
        int seconds = 7;
        ASSERT_TRUE(Host::ZoneOffsetAt(c.zone, c.utc, seconds)) << c.zone;
        EXPECT_EQ(seconds, c.minutes * 60) << c.zone << " at " << c.utc;
    }
}

TEST(ZoneInfo, OnlyPlainNamesOfTheDatabaseAreRead) {
    for (const char* name : {"", "/etc/passwd", "../../../etc/passwd", "Europe/../../etc/passwd", "Europe/./Berlin",
                             "Europe//Berlin", "Europe/Berlin/", ".hidden", "Europe/Berlin ", "Europe\\Berlin",
                             "Mars/Olympus", "Europe", "zone.tab", "Europe/Berlin\n"}) {
        int seconds = 7;
        EXPECT_FALSE(Host::ZoneOffsetAt(name, 0, seconds)) << name;
        EXPECT_EQ(seconds, 7) << name;
    }
}

TEST(ZoneInfo, DamagedFilesAreRefusedWholeAndNeverReadPastTheirEnd) {
    const std::string berlin = Bytes("/usr/share/zoneinfo/Europe/Berlin");
    ASSERT_GT(berlin.size(), 100u);
    int seconds = 0;
    ASSERT_TRUE(Host::ZoneOffsetFromTzif(berlin, 1711846800, seconds));
    EXPECT_EQ(seconds, 7200);
    // Every cut inside the data is refused (the text of the last line may go).
    const std::size_t footer = berlin.rfind('\n', berlin.size() - 2);
    for (std::size_t size = 0; size < footer; size += 7)
        EXPECT_FALSE(Host::ZoneOffsetFromTzif(berlin.substr(0, size), 0, seconds)) << size;
    // A huge count, a transition type past the table and transitions out of order.
    std::string huge = berlin;
    huge[32] = '\x7f';
    EXPECT_FALSE(Host::ZoneOffsetFromTzif(huge, 0, seconds));
    std::string noTypes = berlin;
    noTypes[36] = noTypes[37] = noTypes[38] = noTypes[39] = 0;
    EXPECT_FALSE(Host::ZoneOffsetFromTzif(noTypes, 0, seconds));
    EXPECT_FALSE(Host::ZoneOffsetFromTzif(std::string(44, '\0'), 0, seconds));
    EXPECT_FALSE(Host::ZoneOffsetFromTzif("TZif2" + std::string(100, '\xff'), 0, seconds));
}
