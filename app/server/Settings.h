// The planner's settings: the server addresses, the access key, the scrambler key and the sign-in
// client identifier, read once at start from the environment. None of them is ever logged.
#pragma once

#include "app/Planner.h"

#include <string>

namespace app {

struct Settings {
    std::string server;          // ServerBaseAddress
    std::string publicSite;      // PublicSiteBaseAddress
    std::string calendarService; // CalendarServiceBaseAddress
    std::string accessKey;       // ServerAccessKey
    std::string scramblerKey;    // the text scrambler's key
    std::string clientId;
};

Settings& Settings_Get();
std::string Settings_DefaultServer();
std::string Settings_DefaultAccessKey();
std::string Settings_DefaultScramblerKey();

// An address the planner may talk to, read as scheme://host[:port][/path]: "https://" with any
// plain host, or "http://" whose host itself is loopback: "localhost", "[::1]" or 127.0.0.0/8 as a
// dotted quad of canonical decimal parts (no leading zero, no short or hexadecimal form, which the
// transfer library and resolvers read otherwise, as other addresses or names to look up). No user
// info ("...@"), no port outside 1-65535, no trailing "/".
bool Settings_AddressAccepted(const std::string& address);
// The address the planner connects to for an accepted one, "" for one refused: the same, with a
// loopback host given as the number it was read as ("localhost" is 127.0.0.1), so that no name is
// looked up for a loopback server and the connection is made where the check decided.
std::string Settings_ConnectAddress(const std::string& address);
// Exactly `length` printable ASCII characters.
bool Settings_KeyAccepted(const std::string& key, std::size_t length);

// Reads every setting through environment_get_variable; a refused value keeps its default and
// writes one debug line that names the setting only.
void Settings_Read(const qf::Ctx& c);

} // namespace app
