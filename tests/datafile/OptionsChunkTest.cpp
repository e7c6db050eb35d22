// The options chunk's bits that the value layer reads: array copy-on-write and strict parsing.
#include "support/DataFileFixture.h"

#include "Files/Code/Array.h"
#include "Files/Code/NumberParse.h"
#include "Files/Option/Options.h"

#include <cstring>

namespace {
// The current layout: a negative first word, layout version 2, the option bits, no constants.
std::vector<std::uint8_t> OptionsChunk(std::uint64_t bits) {
    std::vector<std::uint8_t> chunk(64, 0);
    const std::int32_t marker = -1;
    const std::uint32_t version = 2;
    std::memcpy(&chunk[0], &marker, 4);
    std::memcpy(&chunk[4], &version, 4);
    std::memcpy(&chunk[8], &bits, 8);
    return chunk;
}
} // namespace

TEST(OptionsChunk, BitsTwentyNineAndThirtyOneSetTheValueLayer) {
    const bool savedCopy = g_ArrayCopyOnWrite, savedStrict = g_StringParseStrict;
    const struct {
        std::uint64_t bits;
        bool copyOnWrite, strict;
    } cases[] = {
        {0, false, true},
        {1ull << 29, true, true},
        {1ull << 31, false, false},
        {(1ull << 29) | (1ull << 31), true, false},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> chunk = OptionsChunk(c.bits);
        ASSERT_TRUE(Options_LoadChunk(chunk.data(), static_cast<std::uint32_t>(chunk.size()), chunk.data()));
        EXPECT_EQ(g_ArrayCopyOnWrite, c.copyOnWrite) << std::hex << c.bits;
        EXPECT_EQ(g_StringParseStrict, c.strict) << std::hex << c.bits;
        // The parser reads the setting: a number with trailing text fails only when strict.
        double out = 0;
        EXPECT_EQ(String_ParseReal("12abc", out), !c.strict) << std::hex << c.bits;
        EXPECT_EQ(out, 12);
    }
    g_ArrayCopyOnWrite = savedCopy;
    g_StringParseStrict = savedStrict;
}
