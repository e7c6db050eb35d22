/*
 * Joins uname's system name, release and machine with spaces, or returns "Linux" alone when the
 * call fails.
 */
#include "Host/Sys/SysInfo.h"

#include <sys/utsname.h>

namespace Host {
std::string RealOsDescription() {
    utsname u{};
    if (::uname(&u) != 0) return "Linux";
    return std::string(u.sysname) + " " + u.release + " " + u.machine;
}
} // namespace Host
