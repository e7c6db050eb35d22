// What travels on the wire between our sockets and servers: the packet header, the debugger's
// header, the packet handshake's fixed values, the WebSocket URL and frame forms. Client and
// server read the same constants from here so that the two ends can never disagree.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace net {

constexpr std::uint32_t kPacketMarker = 0xDEADC0DEu;
constexpr std::int32_t kPacketHeaderSize = 12;
constexpr std::uint32_t kDebuggerMarker = 0xBE11C0DEu;
constexpr std::int32_t kDebuggerHeaderSize = 44;

// The server greets with these 18 bytes (17 characters and a zero).
constexpr char kIdentText[18] = "QF:NET:HELLO:0001";
constexpr std::uint32_t kLoginWord1 = 0xCAFEBABEu, kLoginWord2 = 0xDEADB00Bu;
constexpr std::uint32_t kAnswerWord1 = 0xDEAFBEADu, kAnswerWord2 = 0xF00DBEEBu;
constexpr char kRefusalText[] = "QF:BYE";

inline void PutLE32(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v), p[1] = std::uint8_t(v >> 8), p[2] = std::uint8_t(v >> 16), p[3] = std::uint8_t(v >> 24);
}
inline std::uint32_t GetLE32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
// Writes marker, 12 and n.
inline void PutPacketHeader(std::uint8_t* p, std::int32_t n) {
    PutLE32(p, kPacketMarker);
    PutLE32(p + 4, kPacketHeaderSize);
    PutLE32(p + 8, std::uint32_t(n));
}
// The 16-byte login and the 12-byte answer.
void PutLogin(std::uint8_t out[16]);
void PutAnswer(std::uint8_t out[12]);

struct WebSocketUrl {
    int secure = 0;
    std::string host;
    bool bracketed = false;
    std::uint16_t port = 0;
    std::string path;
};
// False with *error = "Invalid WebSocket URL '<url>'" for a URL it refuses.
bool WebSocketUrl_Parse(const char* url, int defaultSecure, WebSocketUrl* out, std::string* error);

// One unmasked final frame (0x81 text, 0x82 binary) into dest. *capacity in: room; out: bytes
// needed. False (nothing written) when the room is short.
bool WebSocket_EncodeFrame(std::uint8_t* dest, std::size_t* capacity, const void* payload, std::size_t n, bool text);
// The frame header of a masked client frame (opcode with FIN) into out (up to 14 bytes); the
// caller masks the payload with the four key bytes written at the end. Returns the header length.
std::size_t WebSocket_ClientHeader(std::uint8_t* out, int opcode, std::uint64_t n, const std::uint8_t key[4]);
// A frame header: 1 read (fields set), 0 more bytes needed, -1 refused (a 64-bit length with the
// top bit set, which no sender may use).
struct WsFrameHead {
    bool fin = false;
    int opcode = 0;
    bool masked = false;
    std::uint8_t key[4] = {};
    std::uint64_t length = 0;
    std::size_t headerLength = 0;
};
int WebSocket_ReadHead(const std::uint8_t* p, std::size_t n, WsFrameHead* out);
// The Sec-WebSocket-Accept value of a key.
std::string WebSocket_AcceptFor(const std::string& key);

// The debug dump: per 16 bytes "%08x :: ", " %02x" per byte, "\t", " %c" per byte (letters and
// digits, else "."), "\n".
std::string HexDumpText(const std::uint8_t* data, std::size_t n);

} // namespace net
