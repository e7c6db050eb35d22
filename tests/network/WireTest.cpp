// The wire forms on their own: the packet reader over chosen byte runs, the WebSocket URL parser,
// the frame encoder, the accept value, address texts and the debug dump.
#include "network/NetFixture.h"

namespace {

// Builds the string from numbers and not from a literal, so zero bytes and values above 127 go in
// and the length counts them.
std::string Bytes(std::initializer_list<int> b) {
    std::string s;
    for (int c : b) s += char(c);
    return s;
}
// Writes three little-endian 32-bit fields and no payload, so a case can claim a length that
// differs from what follows it. A negative n goes out as its two's complement: -1 becomes FF FF FF
// FF.
std::string Header(std::uint32_t marker, std::uint32_t size, std::int32_t n) {
    std::string s(12, '\0');
    auto* p = reinterpret_cast<std::uint8_t*>(&s[0]);
    net::PutLE32(p, marker), net::PutLE32(p + 4, size), net::PutLE32(p + 8, std::uint32_t(n));
    return s;
}

struct UnpackCase {
    const char* name;
    // 0 in the rows that read a byte stream, 1 in the datagram rows.
    int kind;
    bool raw;
    // The limit is on the payload: at 4, the 7 bytes of "toolong" are dropped while the 3 of "one"
    // pass.
    int maxMessage;
    // Each entry is one UnpackAll call on the same socket, so a packet cut between entries tests
    // what the socket keeps from call to call.
    std::vector<std::string> reads;
    std::vector<std::string> packets;
    const char* line; // a console line that must appear, or ""
    friend void PrintTo(const UnpackCase& c, std::ostream* os) { *os << c.name; }
};

// These must stay above kUnpack: dynamic initialisation within one source file runs in order of
// definition, and the table copies pieces of both strings.
const std::string kP1 = NetFixture::Packet("one"), kP2 = NetFixture::Packet("second");

// The third header field means different things by marker. After kPacketMarker it is the payload
// length, so 0x7FFFFFFF with three bytes present is reported as 2147483647 bytes to discard. After
// kDebuggerMarker it is the total with the header: 12 + 34 = 46 arrives whole, header included,
// while 0 and 43, both below the 44 in the second field, are malformed.
const UnpackCase kUnpack[] = {
    {"TwoPacketsInOneRead", 0, false, 1 << 20, {kP1 + kP2}, {"one", "second"}, ""},
    {"OnePacketSplitOverReads", 0, false, 1 << 20, {kP1.substr(0, 5), kP1.substr(5, 8), kP1.substr(13)}, {"one"}, ""},
    {"OversizeIsDroppedAcrossReadsAndTheNextDelivered",
     0,
     false,
     4,
     {NetFixture::Packet("toolong").substr(0, 14), NetFixture::Packet("toolong").substr(14) + kP1},
     {"one"},
     "WARNING: Discarding 7 byte message on socket -1 - use network_set_config() to increase message size limit\n"},
    {"OversizeWhollyPresentIsSkipped", 0, false, 4, {NetFixture::Packet("toolong") + kP1}, {"one"}, "Discarding 7"},
    {"MalformedStreamBytesAreDropped",
     0,
     false,
     1 << 20,
     {"garbage-garbage", kP1},
     {"one"},
     "WARNING: Discarding malformed data on socket -1 - are you mixing raw/non-raw network APIs?\n"},
    {"NegativeLengthIsMalformed",
     0,
     false,
     1 << 20,
     {Header(net::kPacketMarker, 12, -1) + "x"},
     {},
     "Discarding malformed"},
    {"HugeLengthIsOwedNotAllocated",
     0,
     false,
     1 << 20,
     {Header(net::kPacketMarker, 12, 0x7FFFFFFF) + "abc"},
     {},
     "Discarding 2147483647 byte"},
    {"DebuggerPacketArrivesWhole",
     0,
     false,
     1 << 20,
     {Header(net::kDebuggerMarker, 44, 46) + std::string(34, 'd')},
     {Header(net::kDebuggerMarker, 44, 46) + std::string(34, 'd')},
     ""},
    {"DebuggerTotalZeroIsMalformed",
     0,
     false,
     1 << 20,
     {Header(net::kDebuggerMarker, 44, 0)},
     {},
     "Discarding malformed"},
    {"DebuggerTotalBelowItsHeaderIsMalformed",
     0,
     false,
     1 << 20,
     {Header(net::kDebuggerMarker, 44, 43) + std::string(40, 'd')},
     {},
     "Discarding malformed"},
    {"EmptyPayloadIsAPacket", 0, false, 1 << 20, {NetFixture::Packet("")}, {""}, ""},
    {"RawStreamDeliversEachRead", 0, true, 1 << 20, {"ab", "cde"}, {"ab", "cde"}, ""},
    {"UnframedDatagramArrivesWhole", 1, false, 1 << 20, {"hello"}, {"hello"}, ""},
    {"FramedDatagramLosesItsHeader", 1, false, 1 << 20, {kP1}, {"one"}, ""},
    {"DatagramShorterThanItsHeaderSaysArrivesWhole", 1, false, 1 << 20, {kP1.substr(0, 13)}, {kP1.substr(0, 13)}, ""},
};

class UnpackTable : public NetFixture, public ::testing::WithParamInterface<UnpackCase> {};

TEST_P(UnpackTable, CutsPackets) {
    const UnpackCase& c = GetParam();
    zdSocket s(c.kind, c.maxMessage);
    s.raw = c.raw;
    // Packets are copied by pointer and length, because a debugger packet has zero bytes in its
    // header and would be cut short as a C string.
    std::vector<std::string> got;
    for (const std::string& read : c.reads)
        s.UnpackAll(reinterpret_cast<const std::uint8_t*>(read.data()), int(read.size()),
                    [&](const NetPacket& p) { got.emplace_back(reinterpret_cast<const char*>(p.data), p.length); });
    EXPECT_EQ(got, c.packets);
    const std::string out = Output();
    // A row with an empty text makes no claim about the console, neither that a line appears nor
    // that none does.
    if (*c.line) {
        EXPECT_NE(out.find(c.line), std::string::npos) << out;
    }
}
// The row's name becomes part of the test's name, so it must be unique in its table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Reads, UnpackTable, ::testing::ValuesIn(kUnpack),
                         [](const auto& info) { return std::string(info.param.name); });

struct UrlCase {
    const char* name;
    const char* url;
    int defaultSecure;
    // When false, the fields after it are fillers that the test doesn't compare.
    bool ok;
    int secure;
    const char* host;
    bool bracketed;
    int port;
    const char* path;
    friend void PrintTo(const UrlCase& c, std::ostream* os) { *os << c.name; }
};
// Without a port the scheme decides, 80 or 443. 65536 is the first value past the 16-bit port
// range.
const UrlCase kUrls[] = {
    {"WsHost", "ws://h", 1, true, 0, "h", false, 80, "/"},
    {"WssHost", "wss://h", 0, true, 1, "h", false, 443, "/"},
    {"NoSchemeTakesTheDefault", "h:8080", 1, true, 1, "h", false, 8080, "/"},
    {"BracketedWithQuery", "ws://[::1]:9000/a?b", 0, true, 0, "::1", true, 9000, "/a?b"},
    {"OtherScheme", "http://h", 0, false, 0, "", false, 0, ""},
    {"EmptyHost", "ws://", 0, false, 0, "", false, 0, ""},
    {"ColonWithoutDigits", "ws://h:", 0, false, 0, "", false, 0, ""},
    {"PortTooLarge", "ws://h:65536", 0, false, 0, "", false, 0, ""},
    {"TextAfterThePort", "ws://h:80x", 0, false, 0, "", false, 0, ""},
};
class UrlTable : public ::testing::TestWithParam<UrlCase> {};
TEST_P(UrlTable, Parses) {
    const UrlCase& c = GetParam();
    net::WebSocketUrl u;
    std::string error;
    // Ends the test on a mismatch, since the fields of u mean nothing after an unexpected refusal.
    ASSERT_EQ(net::WebSocketUrl_Parse(c.url, c.defaultSecure, &u, &error), c.ok);
    if (!c.ok) {
        EXPECT_EQ(error, std::string("Invalid WebSocket URL '") + c.url + "'");
        return;
    }
    EXPECT_EQ(u.secure, c.secure);
    EXPECT_EQ(u.host, c.host);
    EXPECT_EQ(u.bracketed, c.bracketed);
    EXPECT_EQ(u.port, c.port);
    EXPECT_EQ(u.path, c.path);
}
INSTANTIATE_TEST_SUITE_P(Urls, UrlTable, ::testing::ValuesIn(kUrls),
                         [](const auto& info) { return std::string(info.param.name); });

// The lengths sit on both sides of each change of form: 125 is the last to fit the second byte,
// 126 to 65535 take the mark 126 and two big-endian bytes, and 65536 takes 127 and eight. The
// expected second byte has its top bit clear, so the frames are unmasked.
TEST(WebSocketFrame, HeaderFormsAndTheShortRoom) {
    const struct {
        std::size_t n;
        std::size_t header;
        std::string lengthBytes;
    } cases[] = {{125, 2, Bytes({125})},
                 {126, 4, Bytes({126, 0, 126})},
                 {65535, 4, Bytes({126, 0xFF, 0xFF})},
                 {65536, 10, Bytes({127, 0, 0, 0, 0, 0, 1, 0, 0})}};
    for (const auto& c : cases) {
        const std::string payload(c.n, 'x');
        std::vector<std::uint8_t> out(c.header + c.n);
        // One byte too few: the encoder must refuse and put the needed size in room. The second
        // call relies on that, as room is not set again here.
        std::size_t room = out.size() - 1;
        EXPECT_FALSE(net::WebSocket_EncodeFrame(out.data(), &room, payload.data(), c.n, true));
        EXPECT_EQ(room, c.header + c.n);
        // Odd lengths go out as text (0x81) and even ones as binary (0x82), so the four cases
        // cover both first bytes.
        ASSERT_TRUE(net::WebSocket_EncodeFrame(out.data(), &room, payload.data(), c.n, c.n % 2 == 1));
        EXPECT_EQ(out[0], c.n % 2 == 1 ? 0x81 : 0x82) << c.n;
        EXPECT_EQ(std::string(out.begin() + 1, out.begin() + std::ptrdiff_t(c.header)), c.lengthBytes) << c.n;
    }
}

// The ten bytes are a complete head, 2 plus an 8-byte length, so -1 comes from the length's top
// bit and not from missing data. With one byte the answer is 0: not refused, but not yet readable.
TEST(WebSocketFrame, HeaderReaderRefusesATopBitLength) {
    const std::string huge = Bytes({0x82, 127, 0x80, 0, 0, 0, 0, 0, 0, 0});
    net::WsFrameHead h;
    EXPECT_EQ(net::WebSocket_ReadHead(reinterpret_cast<const std::uint8_t*>(huge.data()), huge.size(), &h), -1);
    EXPECT_EQ(net::WebSocket_ReadHead(reinterpret_cast<const std::uint8_t*>(huge.data()), 1, &h), 0);
}

// The key and answer are the example pair of RFC 6455. The accept value is taken over the key's
// text as sent, without decoding its base64.
TEST(WebSocketOpening, AcceptValueOfTheExampleKey) {
    EXPECT_EQ(net::WebSocket_AcceptFor("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
}

// An IPv4 address mapped into IPv6 must read as plain IPv4. A link-local one carries its scope
// number after a percent sign, as it is ambiguous without the interface.
TEST(AddressText, MappedAndLinkLocalForms) {
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    inet_pton(AF_INET6, "::ffff:10.0.0.1", &a.sin6_addr);
    char text[64];
    ASSERT_TRUE(SocketAddress_ToText(reinterpret_cast<sockaddr*>(&a), text, sizeof text));
    EXPECT_STREQ(text, "10.0.0.1");
    // Only the address bytes are replaced; the family set above still holds for the second
    // conversion.
    inet_pton(AF_INET6, "fe80::1", &a.sin6_addr);
    a.sin6_scope_id = 12;
    ASSERT_TRUE(SocketAddress_ToText(reinterpret_cast<sockaddr*>(&a), text, sizeof text));
    EXPECT_STREQ(text, "fe80::1%12");
    // A family other than the IP ones must be refused, not printed as if its bytes were an
    // address.
    sockaddr other{};
    other.sa_family = AF_UNIX;
    EXPECT_FALSE(SocketAddress_ToText(&other, text, sizeof text));
}

TEST(HexDump, RowsOfSixteen) {
    // 4 + 14 = 18 bytes make one full row and a row of two, which starts at offset 0x10 and is not
    // padded. The byte 1 has no printable form and shows as a dot. The Z run is a separate string,
    // apart from the \x01 escape, which would take in any hex digits written straight after it.
    const std::string bytes = "abc\x01" + std::string(14, 'Z');
    EXPECT_EQ(net::HexDumpText(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
              "00000000 ::  61 62 63 01 5a 5a 5a 5a 5a 5a 5a 5a 5a 5a 5a 5a\t a b c . Z Z Z Z Z Z Z Z Z Z Z Z\n"
              "00000010 ::  5a 5a\t Z Z\n");
}

} // namespace
