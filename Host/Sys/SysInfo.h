// Operating-system facts (D4): scripts see the Windows values; the real ones go to logs.
#pragma once

#include <string>

namespace Host {
constexpr int kOsTypeCompat = 0;         // os_type: Windows
constexpr int kOsVersionCompat = 655360; // os_version: 10.0
constexpr const char* kOsNameCompat = "windows";
// "Linux <release> <machine>" for logs only.
std::string RealOsDescription();
} // namespace Host
