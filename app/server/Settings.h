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
// plain host, or "http://" whose host itself is loopback (127.0.0.0/8, [::1] or localhost). No user
// info ("...@"), no port outside 1-65535, no trailing "/".
bool Settings_AddressAccepted(const std::string& address);
// Exactly `length` printable ASCII characters.
bool Settings_KeyAccepted(const std::string& key, std::size_t length);

// Reads every setting through environment_get_variable; a refused value keeps its default and
// writes one debug line that names the setting only.
void Settings_Read(const qf::Ctx& c);

} // namespace app
