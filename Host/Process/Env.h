// Environment variables (UTF-8 text).
#pragma once

#include <optional>
#include <string>

namespace Host {
std::optional<std::string> GetEnv(const char* name);
// True when the variable is set to a text that is not empty (an empty one counts as unset).
bool EnvSet(const char* name);
bool SetEnv(const char* name, const char* value);
bool UnsetEnv(const char* name);
// Whether an executable `program` sits in a folder of PATH (an empty entry is the working
// folder). Without PATH `whenUnset` is searched instead, and with it empty too when one is given;
// without either nothing is found.
bool ProgramOnPath(const char* program, const char* whenUnset = nullptr);
} // namespace Host
