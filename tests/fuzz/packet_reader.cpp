// Fuzz target of the packet reader: the bytes after the first go to a stream socket and to a
// datagram socket, cut into reads at the points the first byte picks, under a small message limit
// so that both the kept partial packet and the owed bytes of a discarded one are exercised.
#include "Files/Code/Console.h"
#include "Files/Networking/Net_Socket.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static DummyConsole quiet;
    g_DebugConsole = &quiet;
    if (size == 0) return 0;
    const unsigned step = 1 + data[0] % 64;
    ++data, --size;
    for (int kind : {0, 1}) {
        zdSocket s(kind, 256);
        std::size_t total = 0;
        for (std::size_t at = 0; at < size; at += step) {
            const std::size_t n = at + step < size ? step : size - at;
            s.UnpackAll(data + at, int(n), [&](const NetPacket& p) {
                if (p.length < 0 || (kind == 0 && p.length > 256 + 44)) std::abort();
                total += std::size_t(p.length);
            });
        }
        if (s.partial.size() > 256 + 44 + step) std::abort(); // the kept bytes stay bounded
    }
    return 0;
}
