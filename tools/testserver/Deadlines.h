// The deadlines of a request to the test server: its headers must be in within one, and its body
// within the other after them, or the connection is dropped; its answer is written while the client
// takes at least `min_rate` bytes a second over each `window` and never leaves it unread for `quiet`,
// or the connection is closed. Apart from the connections themselves, so that what includes the
// server's header does not parse the HTTP library.
#pragma once

#include <chrono>
#include <cstddef>

namespace testserver {

struct Deadlines {
    std::chrono::milliseconds headers{10000};
    std::chrono::milliseconds body{60000};
    std::chrono::milliseconds quiet{5000};
    std::chrono::milliseconds window{30000};
    std::size_t min_rate = 4096;
};

} // namespace testserver
