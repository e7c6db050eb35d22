// The process locale and the user's language and region.
#pragma once

#include <string>

namespace Host {
// Character category UTF-8 ("C.UTF-8"), numbers "C", times the user's default (""). False
// when one of them could not be set (the others are still set).
bool SetRunnerLocale();
// ISO 639 language and ISO 3166 region from LC_ALL, LC_MESSAGES or LANG ("en_US.UTF-8" ->
// "en", "US"); "en" and "US" when none is set or readable.
std::string UserLanguage();
std::string UserRegion();
} // namespace Host
