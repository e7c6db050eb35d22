// The operating-system facts the runner reads once at start-up: what scripts are shown (the
// Windows values os_type and os_version give) and what the logs name (the real system).
#pragma once

#include <string>

struct RunnerOsInfo {
    int type = 0;            // os_type
    int version = 0;         // os_version: major x 65536 + minor
    std::string description; // the real system, for logs: "Linux <release> <machine>"
    int processors = 1;      // logical processors online
    bool is64bit = true;
};

// Reads the facts (Runner_InitOsInfo, declared with the other start-up services) and says on the
// debug console which system the runner is on.
const RunnerOsInfo& Runner_GetOsInfo();
