// The deadlines of a request to the test server: its headers must be in within one, and its body
// within the other after them, or the connection is dropped. Apart from the connections themselves,
// so that what includes the server's header does not parse the HTTP library.
#pragma once

#include <chrono>

namespace testserver {

struct Deadlines {
    std::chrono::milliseconds headers{10000};
    std::chrono::milliseconds body{60000};
};

} // namespace testserver
