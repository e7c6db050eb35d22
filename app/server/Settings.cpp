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
// 127.0.0.0/8 written as four canonical decimal numbers of at most 255, the first 127: each part
// "0" or a digit 1-9 followed by at most two digits. A leading zero is octal to the transfer
// library and to resolvers ("127.0.0.010" is 127.0.0.8, "127.0.0.08" no number at all but a name).
bool IsLoopbackV4(const std::string& host) {
    int parts = 0;
    std::size_t i = 0;
    for (;;) {
        const std::size_t start = i;
        int value = 0;
        while (i < host.size() && IsDigit(host[i]) && i - start < 3) value = value * 10 + (host[i++] - '0');
        if (i == start || value > 255 || (parts == 0 && value != 127)) return false;
        if (host[start] == '0' && i - start > 1) return false;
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

// An address as the one reading of it decides: its scheme, its host, its port and what follows.
struct Address {
    bool secure = false, v6 = false, hasPort = false;
    std::string host, port, rest;
};
// False for an address the planner does not talk to.
bool Parse(const std::string& address, Address& out) {
    std::string tail;
    if (address.rfind("https://", 0) == 0) {
        out.secure = true;
        tail = address.substr(8);
    } else if (address.rfind("http://", 0) == 0) {
        tail = address.substr(7);
    } else {
        return false;
    }
    if (tail.empty() || address.back() == '/') return false;
    for (char ch : tail)
        if (static_cast<unsigned char>(ch) <= 32 || static_cast<unsigned char>(ch) >= 127 || ch == '\\') return false;
    // The authority runs to the first "/", "?" or "#"; it is a host and an optional port only.
    // User info ("name:password@") is never taken: the host after it is the one connected to,
    // and a loopback name before it would pass for the host.
    const std::size_t end = tail.find_first_of("/?#");
    const std::string authority = tail.substr(0, end);
    out.rest = end == std::string::npos ? "" : tail.substr(end);
    if (authority.find('@') != std::string::npos) return false;
    if (!authority.empty() && authority[0] == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string::npos) return false;
        out.host = authority.substr(1, close - 1);
        if (!IsV6Literal(out.host)) return false;
        out.v6 = true;
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':') return false;
            out.hasPort = true;
            out.port = authority.substr(close + 2);
        }
    } else {
        const std::size_t colon = authority.find(':');
        out.host = authority.substr(0, colon);
        if (!IsPlainHost(out.host)) return false;
        if (colon != std::string::npos) {
            out.hasPort = true;
            out.port = authority.substr(colon + 1);
        }
    }
    if (out.hasPort && !IsPort(out.port)) return false;
    if (out.secure) return true;
    return out.v6 ? out.host == "::1" : IsLoopbackV4(out.host) || IsLoopbackName(out.host);
}
} // namespace

bool Settings_AddressAccepted(const std::string& address) {
    Address parsed;
    return Parse(address, parsed);
}

std::string Settings_ConnectAddress(const std::string& address) {
    Address parsed;
    if (!Parse(address, parsed)) return "";
    if (parsed.secure) return address;
    const std::string host = parsed.v6 ? "[::1]" : IsLoopbackName(parsed.host) ? "127.0.0.1" : parsed.host;
    return "http://" + host + (parsed.hasPort ? ":" + parsed.port : "") + parsed.rest;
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
// The variable's address as the planner connects to it, into `out`; false (and `out` kept) when it
// is not set or is refused.
bool ReadAddress(const qf::Ctx& c, const char* name, std::string& out) {
    std::string value;
    if (!ReadVariable(c, name, value)) return false;
    const std::string address = Settings_ConnectAddress(value);
    if (address.empty()) {
        Refused(c, name);
        return false;
    }
    out = address;
    return true;
}
} // namespace

void Settings_Read(const qf::Ctx& c) {
    Settings& s = Settings_Get();
    s = Settings{Settings_DefaultServer(),    Settings_DefaultServer(),       Settings_DefaultServer(),
                 Settings_DefaultAccessKey(), Settings_DefaultScramblerKey(), ""};
    std::string value;
    std::string server;
    if (ReadAddress(c, "TIDEWELL_SERVER", server)) s.server = s.publicSite = s.calendarService = server;
    ReadAddress(c, "TIDEWELL_PUBLIC_SITE", s.publicSite);
    ReadAddress(c, "TIDEWELL_CALENDAR_SERVICE", s.calendarService);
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
