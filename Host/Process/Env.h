// Environment variables (UTF-8 text).
#pragma once

#include <optional>
#include <string>

namespace Host {
std::optional<std::string> GetEnv(const char* name);
bool SetEnv(const char* name, const char* value);
bool UnsetEnv(const char* name);
} // namespace Host
