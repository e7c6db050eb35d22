/*
 * Finds a zone's offset from UTC by turning its TZif file into a sorted list of transitions and
 * searching that list. Parse runs ReadBlock once or twice over the bytes, and OffsetAt answers
 * from the resulting Zone. ZoneOffsetAt keeps the last named zone in function statics, so repeated
 * questions about one name read the file once. ZoneOffsetFromTzif parses afresh on each call and
 * shares nothing.
 */
#include "Host/Time/ZoneInfo.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace Host {
namespace {

constexpr const char* kZoneFolder = "/usr/share/zoneinfo/";
constexpr std::size_t kMaxZoneFile = 1 << 20; // real files are a few kilobytes

// A zone's transitions (UTC seconds, ascending) and the offset in force from each one; the offset
// before the first transition is `initial`.
struct Zone {
    // The two vectors run in parallel: offset[i] holds from at[i] until at[i + 1]. ReadBlock
    // pushes to both together and keeps the times strictly ascending, which the binary search in
    // OffsetAt needs.
    std::vector<std::int64_t> at;
    std::vector<int> offset;
    int initial = 0;
};

std::uint32_t Be32(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
std::int64_t Be64(const unsigned char* p) {
    return static_cast<std::int64_t>((std::uint64_t(Be32(p)) << 32) | Be32(p + 4));
}

// Reads the data block that starts at `pos` (its header included) with `timeSize`-byte times;
// `pos` moves past it. False when the block does not fit or is inconsistent.
bool ReadBlock(const std::string& bytes, std::size_t& pos, int timeSize, Zone& zone) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() < pos + 44 || bytes.compare(pos, 4, "TZif") != 0) return false;
    const unsigned char* h = data + pos + 20;
    const std::uint64_t isut = Be32(h), isstd = Be32(h + 4), leap = Be32(h + 8), times = Be32(h + 12),
                        types = Be32(h + 16), chars = Be32(h + 20);
    if (types == 0 || types > 256 || chars == 0 || (isut != 0 && isut != types) || (isstd != 0 && isstd != types))
        return false;
    // The counts are 32 bits wide at most, so this 64-bit sum cannot wrap. With 4-byte times, 2
    // transitions, 2 types, 8 name characters and no other entries it is 8 + 2 + 12 + 8 = 30, and
    // pos moves on by 74.
    const std::uint64_t size = times * timeSize + times + types * 6 + chars + leap * (timeSize + 4) + isstd + isut;
    if (times > kMaxZoneFile || leap > kMaxZoneFile || bytes.size() - (pos + 44) < size) return false;
    const unsigned char* t = data + pos + 44;
    const unsigned char* idx = t + times * timeSize;
    const unsigned char* info = idx + times;
    auto utoff = [&](unsigned k) { return static_cast<int>(static_cast<std::int32_t>(Be32(info + 6 * k))); };
    zone = Zone{};
    zone.initial = utoff(0);
    for (std::uint64_t i = 0; i < times; ++i) {
        if (idx[i] >= types) return false;
        const std::int64_t when = timeSize == 8 ? Be64(t + 8 * i) : static_cast<std::int32_t>(Be32(t + 4 * i));
        if (!zone.at.empty() && when <= zone.at.back()) return false;
        zone.at.push_back(when);
        zone.offset.push_back(utoff(idx[i]));
    }
    for (unsigned k = 0; k < types; ++k)
        if (utoff(k) <= -26 * 3600 || utoff(k) >= 26 * 3600) return false;
    pos += 44 + size;
    return true;
}

bool Parse(const std::string& bytes, Zone& zone) {
    std::size_t pos = 0;
    // The 4-byte block has to be read even when its result is replaced, because its counts tell
    // where the second header starts.
    if (!ReadBlock(bytes, pos, 4, zone)) return false;
    // Version 2 and later repeat the data with 64-bit times; that block is the one to use.
    if (bytes[4] >= '2') {
        Zone wide;
        if (!ReadBlock(bytes, pos, 8, wide)) return false;
        zone = std::move(wide);
    }
    return true;
}

int OffsetAt(const Zone& zone, std::int64_t utc) {
    // This finds the first transition later than utc, so the one before it is in force. With
    // transitions at 100 and 200, utc 100 gives offset[0] and utc 99 gives initial.
    auto it = std::upper_bound(zone.at.begin(), zone.at.end(), utc);
    if (it == zone.at.begin()) return zone.initial;
    return zone.offset[static_cast<std::size_t>(it - zone.at.begin() - 1)];
}

bool PlainZoneName(const std::string& name) {
    if (name.empty() || name.size() > 200 || name.front() == '/' || name.back() == '/') return false;
    std::size_t componentStart = 0;
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || name[i] == '/') {
            if (i == componentStart || name[componentStart] == '.') return false;
            componentStart = i + 1;
            continue;
        }
        const char ch = name[i];
        const bool ok = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_' ||
                        ch == '+' || ch == '-';
        if (!ok) return false;
    }
    return true;
}

bool ReadZoneFile(const std::string& name, std::string& bytes) {
    std::FILE* f = std::fopen((std::string(kZoneFolder) + name).c_str(), "rb");
    if (!f) return false;
    bytes.clear();
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && bytes.size() <= kMaxZoneFile) bytes.append(buffer, n);
    std::fclose(f);
    return bytes.size() <= kMaxZoneFile;
}

} // namespace

bool ZoneOffsetFromTzif(const std::string& bytes, std::int64_t utcSeconds, int& secondsEast) {
    Zone zone;
    if (!Parse(bytes, zone)) return false;
    secondsEast = OffsetAt(zone, utcSeconds);
    return true;
}

bool ZoneOffsetAt(const std::string& name, std::int64_t utcSeconds, int& secondsEast) {
    static std::string s_name;
    static Zone s_zone;
    static bool s_known = false;
    if (!PlainZoneName(name)) return false;
    if (name != s_name) {
        std::string bytes;
        // The name is stored before the read, so a failed zone is remembered too and is not tried
        // again until another plain name has been asked for.
        s_name = name;
        s_known = ReadZoneFile(name, bytes) && Parse(bytes, s_zone);
    }
    if (!s_known) return false;
    secondsEast = OffsetAt(s_zone, utcSeconds);
    return true;
}

} // namespace Host
