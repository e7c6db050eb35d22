// The settings, their defaults (the local test server's) and their checks.
#include "app/server/Settings.h"

namespace app {

Settings& Settings_Get() {
    static Settings settings{Settings_DefaultServer(),    Settings_DefaultServer(),       Settings_DefaultServer(),
                             Settings_DefaultAccessKey(), Settings_DefaultScramblerKey(), ""};
    return settings;
}

std::string Settings_DefaultServer() {
    return "http://127.0.0.1:47800";
}

std::string Settings_DefaultAccessKey() {
    return "tidewell-local-test-key-000000000000000000000000000000";
}

std::string Settings_DefaultScramblerKey() {
    std::string key;
    for (int i = 0; i < 991; ++i) key += static_cast<char>(32 + (7 * i + 11) % 95);
    return key;
}

bool Settings_AddressAccepted(const std::string& address) {
    std::string rest;
    bool secure = false;
    if (address.rfind("https://", 0) == 0) {
        secure = true;
        rest = address.substr(8);
    } else if (address.rfind("http://", 0) == 0) {
        rest = address.substr(7);
    } else {
        return false;
    }
    if (rest.empty() || address.back() == '/') return false;
    for (char ch : rest)
        if (static_cast<unsigned char>(ch) <= 32 || static_cast<unsigned char>(ch) >= 127) return false;
    // The host: up to a ":" port, a "/" path or the end; "[::1]" in brackets.
    std::string host;
    if (rest[0] == '[') {
        const std::size_t close = rest.find(']');
        if (close == std::string::npos) return false;
        host = rest.substr(1, close - 1);
    } else {
        host = rest.substr(0, rest.find_first_of(":/"));
    }
    if (host.empty()) return false;
    if (secure) return true;
    return host == "127.0.0.1" || host == "::1" || host == "localhost";
}

bool Settings_KeyAccepted(const std::string& key, std::size_t length) {
    if (key.size() != length) return false;
    for (char ch : key)
        if (static_cast<unsigned char>(ch) < 32 || static_cast<unsigned char>(ch) > 126) return false;
    return true;
}

namespace {
// The variable's value, or nothing when it is not set (the built-in answers "" then).
bool ReadVariable(const qf::Ctx& c, const char* name, std::string& out) {
    V value = bi::environment_get_variable(c, name);
    out = Text(value);
    return !out.empty();
}
void Refused(const qf::Ctx& c, const char* name) {
    V line = Cat(V("Setting "), V(name), " was refused; the default is kept");
    bi::show_debug_message(c, line);
}
} // namespace

void Settings_Read(const qf::Ctx& c) {
    Settings& s = Settings_Get();
    s = Settings{Settings_DefaultServer(),    Settings_DefaultServer(),       Settings_DefaultServer(),
                 Settings_DefaultAccessKey(), Settings_DefaultScramblerKey(), ""};
    std::string value;
    if (ReadVariable(c, "TIDEWELL_SERVER", value)) {
        if (Settings_AddressAccepted(value)) {
            s.server = s.publicSite = s.calendarService = value;
        } else {
            Refused(c, "TIDEWELL_SERVER");
        }
    }
    if (ReadVariable(c, "TIDEWELL_PUBLIC_SITE", value)) {
        if (Settings_AddressAccepted(value))
            s.publicSite = value;
        else
            Refused(c, "TIDEWELL_PUBLIC_SITE");
    }
    if (ReadVariable(c, "TIDEWELL_CALENDAR_SERVICE", value)) {
        if (Settings_AddressAccepted(value))
            s.calendarService = value;
        else
            Refused(c, "TIDEWELL_CALENDAR_SERVICE");
    }
    if (ReadVariable(c, "TIDEWELL_ACCESS_KEY", value)) {
        if (Settings_KeyAccepted(value, 54))
            s.accessKey = value;
        else
            Refused(c, "TIDEWELL_ACCESS_KEY");
    }
    if (ReadVariable(c, "TIDEWELL_SCRAMBLER_KEY", value)) {
        if (Settings_KeyAccepted(value, 991))
            s.scramblerKey = value;
        else
            Refused(c, "TIDEWELL_SCRAMBLER_KEY");
    }
    if (ReadVariable(c, "TIDEWELL_CLIENT_ID", value)) s.clientId = value;
}

} // namespace app
