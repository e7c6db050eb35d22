// The pure wire forms: URL parsing, frame encoding, the opening's accept value, the debug dump.
#include "Files/Networking/Net_Wire.h"

#include "Files/Base/Digest.h"
#include "Files/Support/Support_Text.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace net {

// The third word, 16, equals the length of the whole message. PutLE32 puts the low byte first
// whatever the host's byte order, so 0xCAFEBABE goes out as BE BA FE CA.
void PutLogin(std::uint8_t out[16]) {
    PutLE32(out, kLoginWord1);
    PutLE32(out + 4, kLoginWord2);
    PutLE32(out + 8, 16);
    PutLE32(out + 12, 0);
}

// Same layout as the login without its closing zero word, so the third word is 12 here.
void PutAnswer(std::uint8_t out[12]) {
    PutLE32(out, kAnswerWord1);
    PutLE32(out + 4, kAnswerWord2);
    PutLE32(out + 8, 12);
}

// Reads from left to right, with pos marking the first character not yet used: scheme, host, port,
// path. The result is built in u and copied to *out only at the end, so a refused URL leaves *out
// as it was. A null url counts as empty and is refused for its missing host; error may be null.
bool WebSocketUrl_Parse(const char* url, int defaultSecure, WebSocketUrl* out, std::string* error) {
    const std::string text = url ? url : "";
    auto fail = [&] {
        if (error) *error = "Invalid WebSocket URL '" + text + "'";
        return false;
    };
    WebSocketUrl u;
    std::size_t pos = 0;
    const std::size_t colon = text.find("://");
    // Without a scheme the caller's default decides, and pos stays 0 so that the host starts the
    // text.
    if (text.size() < 3 || colon == std::string::npos) {
        u.secure = defaultSecure;
    } else {
        const std::string scheme = text.substr(0, colon);
        if (scheme == "ws")
            u.secure = 0;
        else if (scheme == "wss")
            u.secure = 1;
        else
            return fail();
        pos = colon + 1;
        while (pos < text.size() && text[pos] == '/') ++pos;
    }
    // A bracketed host may itself contain colons, so it ends at the bracket: "[::1]:8080/chat"
    // gives host "::1", port 8080 and path "/chat".
    if (pos < text.size() && text[pos] == '[' && text.find(']', pos) != std::string::npos) {
        const std::size_t close = text.find(']', pos);
        u.host = text.substr(pos + 1, close - pos - 1);
        u.bracketed = true;
        pos = close + 1;
    } else {
        const std::size_t end = text.find_first_of(":/", pos);
        u.host = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? text.size() : end;
    }
    if (u.host.empty()) return fail();
    if (pos < text.size() && text[pos] == ':') {
        ++pos;
        if (pos >= text.size() || !std::isdigit(static_cast<unsigned char>(text[pos]))) return fail();
        long port = 0;
        while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
            port = port * 10 + (text[pos++] - '0');
            // Checked after each digit, so a long run of digits is refused before port can
            // overflow.
            if (port > 65535) return fail();
        }
        u.port = static_cast<std::uint16_t>(port);
    } else {
        u.port = u.secure ? 443 : 80;
    }
    if (pos >= text.size())
        u.path = "/";
    else if (text[pos] == '/')
        u.path = text.substr(pos);
    else
        return fail();
    *out = u;
    return true;
}

namespace {
// Writes the length from out[1] on and returns the header size so far, counting out[0], which the
// caller fills. Up to 125 fits in the byte itself; 300 becomes 126, 01, 2C; from 65536 on, 127 is
// followed by eight bytes, high byte first. maskBit shares the byte with the length, so it must be
// 0 or 0x80.
std::size_t PutLength(std::uint8_t* out, std::uint8_t maskBit, std::uint64_t n) {
    if (n <= 125) {
        out[1] = std::uint8_t(maskBit | n);
        return 2;
    }
    if (n < 65536) {
        out[1] = std::uint8_t(maskBit | 126);
        out[2] = std::uint8_t(n >> 8), out[3] = std::uint8_t(n);
        return 4;
    }
    out[1] = std::uint8_t(maskBit | 127);
    for (int i = 0; i < 8; ++i) out[2 + i] = std::uint8_t(n >> (56 - 8 * i));
    return 10;
}
} // namespace

bool WebSocket_EncodeFrame(std::uint8_t* dest, std::size_t* capacity, const void* payload, std::size_t n, bool text) {
    // These limits must match those of PutLength, since the payload is placed by this number.
    const std::size_t header = n <= 125 ? 2 : n < 65536 ? 4 : 10;
    const std::size_t needed = header + n;
    if (needed > *capacity) {
        *capacity = needed;
        return false;
    }
    dest[0] = text ? 0x81 : 0x82;
    PutLength(dest, 0, n);
    // An empty frame may come with a null payload, which memcpy must not be given.
    if (n) std::memcpy(dest + header, payload, n);
    *capacity = needed;
    return true;
}

// The key follows the length directly, so the result is 6, 8 or 14 bytes.
std::size_t WebSocket_ClientHeader(std::uint8_t* out, int opcode, std::uint64_t n, const std::uint8_t key[4]) {
    out[0] = std::uint8_t(0x80 | (opcode & 0x0F));
    const std::size_t len = PutLength(out, 0x80, n);
    std::memcpy(out + len, key, 4);
    return len + 4;
}

// Each stage checks that its bytes have arrived before reading them, and *out is written only on
// success, so a caller can retry with more data from the same start. A masked frame of 300 bytes
// needs 2 + 2 + 4 = 8 bytes here.
int WebSocket_ReadHead(const std::uint8_t* p, std::size_t n, WsFrameHead* out) {
    if (n < 2) return 0;
    WsFrameHead h;
    h.fin = (p[0] & 0x80) != 0;
    h.opcode = p[0] & 0x0F;
    h.masked = (p[1] & 0x80) != 0;
    std::size_t pos = 2;
    const unsigned small = p[1] & 0x7F;
    if (small == 126) {
        if (n < 4) return 0;
        h.length = std::uint64_t(p[2]) << 8 | p[3];
        pos = 4;
    } else if (small == 127) {
        if (n < 10) return 0;
        for (int i = 0; i < 8; ++i) h.length = h.length << 8 | p[2 + i];
        if (h.length >> 63) return -1;
        pos = 10;
    } else {
        h.length = small;
    }
    if (h.masked) {
        if (n < pos + 4) return 0;
        std::memcpy(h.key, p + pos, 4);
        pos += 4;
    }
    h.headerLength = pos;
    *out = h;
    return 1;
}

std::string WebSocket_AcceptFor(const std::string& key) {
    static const char kGuid[] = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    SHA1Context c;
    SHA1_Init(&c);
    SHA1_Update(&c, key.data(), key.size());
    // The terminating zero must stay out of the hash, hence the - 1.
    SHA1_Update(&c, kGuid, sizeof kGuid - 1);
    SHA1_Final(&c);
    std::uint8_t digest[20];
    for (int i = 0; i < 5; ++i) {
        // The state words are spelled out high byte first, as SHA-1 defines its digest,
        // independent of the host's byte order.
        digest[4 * i] = std::uint8_t(c.state[i] >> 24), digest[4 * i + 1] = std::uint8_t(c.state[i] >> 16);
        digest[4 * i + 2] = std::uint8_t(c.state[i] >> 8), digest[4 * i + 3] = std::uint8_t(c.state[i]);
    }
    // 20 bytes make 28 Base64 characters, so the text and its zero fit.
    char text[40] = {};
    Base64_Encode(digest, 20, text, sizeof text);
    return text;
}

std::string HexDumpText(const std::uint8_t* data, std::size_t n) {
    std::string out;
    char cell[16];
    for (std::size_t row = 0; row < n; row += 16) {
        // The last row may be short: 20 bytes give a row of 16 and a row of 4, which is not
        // padded.
        const std::size_t end = row + 16 < n ? row + 16 : n;
        std::snprintf(cell, sizeof cell, "%08x :: ", unsigned(row));
        out += cell;
        for (std::size_t i = row; i < end; ++i) std::snprintf(cell, sizeof cell, " %02x", data[i]), out += cell;
        out += "\t";
        for (std::size_t i = row; i < end; ++i) {
            out += ' ';
            out += std::isalnum(data[i]) ? char(data[i]) : '.';
        }
        out += "\n";
    }
    return out;
}

} // namespace net
