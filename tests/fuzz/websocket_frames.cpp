// Fuzz target of the WebSocket frame reader at the server's end: the bytes after the first are
// cut into reads at the points the first byte picks; with its top bit set they first go through
// the opening-request reader and the login of a WebSocket server's client, else straight to the frames.
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Console.h"
#include "Files/Networking/Net_Socket.h"
#include "Files/Run/Event_Passes.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static DummyConsole quiet;
    g_DebugConsole = &quiet;
    if (size == 0) return 0;
    const unsigned step = 1 + data[0] % 64;
    const bool opening = data[0] & 0x80;
    ++data, --size;
    zdServer server(false);
    server.kind = 6;
    zdSocket client(6, 1024);
    client.owner = &server;
    client.state = opening ? 4 : 2;
    for (std::size_t at = 0; at < size && client.drop == 0; at += step) {
        const std::size_t n = at + step < size ? step : size - at;
        client.ParseWebSocketFrames(data + at, int(n), [&](const NetPacket& m, bool) {
            if (m.length < 0) std::abort();
            if (client.state == 4) server.HandleData(&client, m.data, m.length, 1);
        });
        if (client.message.size() > 1024 || client.framePartial.size() > 16384 + 1024 + 14 + step) std::abort();
    }
    client.owner = nullptr;
    // Events that a completed opening and login posted go with their buffers.
    Http_FreeAllRequests();
    Buffer_FreeAll();
    return 0;
}
