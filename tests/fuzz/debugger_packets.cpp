// Fuzz target of the debugger's packet reader: the bytes follow a debugger header (their first
// word is the command), then go once more as they are, so that every command and read request
// meets short, oversized and nonsensical fields. Replies must carry their own size; the link's
// state starts afresh for every input.
#include "Files/Debug/Debug_Link.h"
#include "Files/Debug/Profiler.h"
#include "support/FuzzRuntime.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
void CheckReply(void*, const std::uint8_t* data, std::size_t n) {
    std::uint32_t magic = 0, size = 0;
    if (n < 8) std::abort();
    std::memcpy(&magic, data, 4);
    std::memcpy(&size, data + 4, 4);
    if (magic != kDebugMagic || size != n) std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    test_support::FuzzRuntime_Init();
    Profiler_Init(nullptr, 0);
    std::vector<std::uint8_t> packet(12);
    const std::uint32_t header[3] = {kDebugMagic, 44, std::uint32_t(12 + size)};
    std::memcpy(packet.data(), header, 12);
    packet.insert(packet.end(), data, data + size);
    ProcessDebugPacket(CheckReply, nullptr, packet.data(), packet.size());
    ProcessDebugPacket(CheckReply, nullptr, data, size);
    Debug_ResetLink();
    Profiler_Shutdown();
    test_support::FuzzRuntime_EndInput();
    return 0;
}
