// The planner's readers of what its server sends and of its settings, fed arbitrary bytes: reply
// prefixes, file names and calendar ids from lists, identities, stamps, addresses (and the address
// each is connected to) and keys, and the encoding of a path segment.
#include "app/server/Paths.h"
#include "app/server/Protocol.h"
#include "app/server/Replies.h"
#include "app/server/Settings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    app::Reply_Row(text);
    app::IsSafeFileName(text);
    app::IsSafeCalendarId(text);
    app::PasswordOf(text);
    app::EmailOf(text);
    // One reading of an address: the one connected to is given exactly for an accepted one, is
    // accepted itself and read the same again, and names a loopback server by number.
    const bool accepted = app::Settings_AddressAccepted(text);
    const std::string connect = app::Settings_ConnectAddress(text);
    if (accepted == connect.empty()) std::abort();
    if (accepted && (!app::Settings_AddressAccepted(connect) || app::Settings_ConnectAddress(connect) != connect))
        std::abort();
    if (connect.rfind("http://", 0) == 0 && connect.rfind("http://127.", 0) != 0 &&
        connect.rfind("http://[::1]", 0) != 0)
        std::abort();
    app::Settings_KeyAccepted(text, 54);
    const std::string encoded = app::EncodeSegment(text);
    for (char ch : encoded)
        if (ch == '#' || ch == '/' || ch == '?' || ch == ' ') std::abort(); // never left raw in a segment
    const double stamp = std::strtod(text.c_str(), nullptr);
    app::Stamp_Compare(stamp, 202510000);
    app::Stamp_Split(stamp);
    return 0;
}
