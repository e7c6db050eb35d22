// The settings, their defaults (the local test server's) and their checks.
#include "app/server/Settings.h"

#include <cctype>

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

namespace {
bool IsDigit(char ch) {
    return ch >= '0' && ch <= '9';
}
// 127.0.0.0/8 written as four decimal numbers of at most 255, the first 127.
bool IsLoopbackV4(const std::string& host) {
    int parts = 0;
    std::size_t i = 0;
    for (;;) {
        const std::size_t start = i;
        int value = 0;
        while (i < host.size() && IsDigit(host[i]) && i - start < 3) value = value * 10 + (host[i++] - '0');
        if (i == start || value > 255 || (parts == 0 && value != 127)) return false;
        ++parts;
        if (i == host.size()) return parts == 4;
        if (host[i] != '.' || parts == 4) return false;
        ++i;
    }
}
bool IsLoopbackName(const std::string& host) {
    if (host.size() != 9) return false;
    for (std::size_t i = 0; i < 9; ++i)
        if (std::tolower(static_cast<unsigned char>(host[i])) != "localhost"[i]) return false;
    return true;
}
// A host name or IPv4 address: letters, digits, "-" and "." only, so that no byte of it means
// anything else to the transfer library (no user info, no percent escape, no zone).
bool IsPlainHost(const std::string& host) {
    if (host.empty() || host.front() == '.' || host.front() == '-') return false;
    for (char ch : host)
        if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '-' && ch != '.') return false;
    return true;
}
bool IsV6Literal(const std::string& host) {
    if (host.size() < 2) return false;
    for (char ch : host)
        if (!std::isxdigit(static_cast<unsigned char>(ch)) && ch != ':' && ch != '.') return false;
    return host.find(':') != std::string::npos;
}
// A port: one to five digits, 1 to 65535.
bool IsPort(const std::string& port) {
    if (port.empty() || port.size() > 5) return false;
    long value = 0;
    for (char ch : port) {
        if (!IsDigit(ch)) return false;
        value = value * 10 + (ch - '0');
    }
    return value >= 1 && value <= 65535;
}
} // namespace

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
        if (static_cast<unsigned char>(ch) <= 32 || static_cast<unsigned char>(ch) >= 127 || ch == '\\') return false;
    // The authority runs to the first "/", "?" or "#"; it is a host and an optional port only.
    // User info ("name:password@") is never taken: the host after it is the one connected to,
    // and a loopback name before it would pass for the host.
    const std::string authority = rest.substr(0, rest.find_first_of("/?#"));
    if (authority.find('@') != std::string::npos) return false;
    std::string host, port;
    bool hasPort = false;
    bool v6 = false;
    if (!authority.empty() && authority[0] == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string::npos) return false;
        host = authority.substr(1, close - 1);
        if (!IsV6Literal(host)) return false;
        v6 = true;
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':') return false;
            hasPort = true;
            port = authority.substr(close + 2);
        }
    } else {
        const std::size_t colon = authority.find(':');
        host = authority.substr(0, colon);
        if (!IsPlainHost(host)) return false;
        if (colon != std::string::npos) {
            hasPort = true;
            port = authority.substr(colon + 1);
        }
    }
    if (hasPort && !IsPort(port)) return false;
    if (secure) return true;
    return v6 ? host == "::1" : IsLoopbackV4(host) || IsLoopbackName(host);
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
