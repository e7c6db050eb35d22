/*
 * Sets three locale categories separately, and derives language and region from the environment
 * variables rather than from the locale just set.
 */
#include "Host/Sys/Locale.h"

#include <clocale>
#include <cstdlib>

namespace Host {
namespace {
std::string HostLocale_Name() {
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v && std::string(v) != "C" && std::string(v) != "POSIX") return v;
    }
    return {};
}
} // namespace

bool SetRunnerLocale() {
    bool ok = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
    // The call stands before `&& ok` so that an earlier failure does not skip it.
    ok = std::setlocale(LC_NUMERIC, "C") != nullptr && ok;
    ok = std::setlocale(LC_TIME, "") != nullptr && ok;
    return ok;
}

std::string UserLanguage() {
    const std::string name = HostLocale_Name();
    const std::size_t end = name.find_first_of("_.@");
    const std::string lang = name.substr(0, end);
    // "C.UTF-8" passes the filter in HostLocale_Name, but its one-letter "C" falls back to "en"
    // here.
    return lang.size() >= 2 ? lang : "en";
}

std::string UserRegion() {
    const std::string name = HostLocale_Name();
    const std::size_t start = name.find('_');
    if (start == std::string::npos) return "US";
    const std::size_t end = name.find_first_of(".@", start);
    // For "de_AT.UTF-8" start is 2 and end is 5, so two characters, "AT", are taken.
    const std::string region = name.substr(start + 1, end == std::string::npos ? end : end - start - 1);
    return region.size() >= 2 ? region : "US";
}

} // namespace Host
