// The operating-system facts of start-up. Scripts are shown the values of the system the planner
// was made for; the logs name the system the runner really is on.
#include "Files/Runner/OsInfo.h"

#include "Files/Code/Console.h"
#include "Files/Object/Object_Services.h"
#include "Host/Sys/SysInfo.h"

#include <unistd.h>

namespace {
RunnerOsInfo s_osInfo;
} // namespace

void Runner_InitOsInfo() {
    s_osInfo.type = Host::kOsTypeCompat;
    s_osInfo.version = Host::kOsVersionCompat;
    s_osInfo.description = Host::RealOsDescription();
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    s_osInfo.processors = online > 0 ? int(online) : 1;
    s_osInfo.is64bit = sizeof(void*) == 8;
    g_DebugConsole->Output("Host system: %s\n", s_osInfo.description.c_str());
}

const RunnerOsInfo& Runner_GetOsInfo() {
    return s_osInfo;
}
