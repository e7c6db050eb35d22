// Offsets of named time zones from the system's zone database (the TZif files of tzdata), for
// moments that are not in the process's own zone.
#pragma once

#include <cstdint>
#include <string>

namespace Host {

// The offset east of UTC, in seconds, of the zone `name` ("Europe/Berlin") at the UTC moment
// `utcSeconds`. False, with `secondsEast` unchanged, when the name is not a plain zone name (only
// letters, digits, "_", "+", "-" and "/" between non-dot components are taken, so no name reaches
// outside the database's folder) or the database has no readable file of that name. Main thread
// only: the last zone read is kept.
bool ZoneOffsetAt(const std::string& name, std::int64_t utcSeconds, int& secondsEast);

// The same from the bytes of one TZif file; false when they are not a whole TZif file. Moments
// after the file's last transition keep the last transition's offset.
bool ZoneOffsetFromTzif(const std::string& bytes, std::int64_t utcSeconds, int& secondsEast);

} // namespace Host
