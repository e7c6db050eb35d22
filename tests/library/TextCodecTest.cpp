// UTF-8 stepping and encoding, the white-space set, comparisons, CRC-32, base64 and MurmurHash3.
#include <gtest/gtest.h>

#include "Files/Support/Support_Text.h"
#include "Platform/MemoryManager.h"

#include <cstring>
#include <string>

TEST(TextCodecs, Utf8LengthDecodeAndEncode) {
    EXPECT_EQ(Utf8_Length("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), 4);
    EXPECT_EQ(Utf8_Length(""), 0);
    std::string longText(1001, 'x');
    longText += "\xE2\x82\xAC";
    // Starting one byte in leaves 1,000 letters and the three-byte sign, so 1,001 characters in
    // 1,003 bytes.
    EXPECT_EQ(Utf8_Length(longText.c_str() + 1), 1001);
    // A stray continuation byte is a two-byte lead, 0xA0 a three-byte lead.
    const char* p = "\x80"
                    "AB";
    // The lead takes the A as its second byte, so the pointer moves two bytes and rests on the B.
    // In the next case the lead takes both A and B.
    Utf8_DecodeNext(p);
    EXPECT_STREQ(p, "B");
    const char* q = "\xA0"
                    "ABC";
    Utf8_DecodeNext(q);
    EXPECT_STREQ(q, "C");
    // A character cut short by the terminator does not step past it.
    const char* cut = "\xE2\x82";
    Utf8_DecodeNext(cut);
    EXPECT_EQ(*cut, 0);
    // Room for the longest encoding and no terminator, so the result is compared by the returned
    // length.
    char buffer[4];
    EXPECT_EQ(Utf8_EncodeToBuffer(buffer, 0x20AC), 3);
    EXPECT_EQ(std::memcmp(buffer, "\xE2\x82\xAC", 3), 0);
    EXPECT_EQ(Utf8_EncodeToBuffer(buffer, 0x1F600), 4);
    EXPECT_EQ(Utf8_Decode("\xF0\x9F\x98\x80"), 0x1F600u);
}

TEST(TextCodecs, WhitespaceAndComparisons) {
    EXPECT_TRUE(Utf8_IsWhitespace("\xC2\xA0"));
    EXPECT_TRUE(Utf8_IsWhitespace("\xE3\x80\x80"));
    EXPECT_FALSE(Utf8_IsWhitespace("\xE2\x80\x8E")); // U+200E
    EXPECT_EQ(Utf8_CompareNoCase("Hello", "hELLO"), 0);
    EXPECT_NE(Utf8_CompareNoCase("Hello", "Help"), 0);
    EXPECT_EQ(Utf8_CompareN("abcd", "abXX", 2), 0);
    EXPECT_NE(Utf8_CompareN("abcd", "abXX", 3), 0);
    EXPECT_EQ(Utf8_FindLastOf("a/b\\c", '/', '\\') - "a/b\\c", 3);
    // No separator in the text gives null, also with a two-byte character in it.
    EXPECT_EQ(Utf8_FindLastOf("ab\xC3\x80o", '/', '\\'), nullptr);
    const std::uint16_t a[] = {1, 2, 3}, b[] = {1, 2, 4};
    EXPECT_EQ(Utf16_Compare(a, b, 3), -1);
    EXPECT_EQ(Utf16_Compare(a, b, 2), 0);
    // 0x141 does not fit a byte; its low byte 0x41 is kept, which is "A".
    const std::uint16_t wide[] = {'a', 0x141, 0};
    char* narrow = String_WideToNarrow(wide);
    EXPECT_STREQ(narrow, "aA");
    // The narrow copy is newly allocated and belongs to the caller, who gives it back to the
    // memory manager.
    MemoryManager_Free(narrow);
}

TEST(TextCodecs, ChecksumsAndHashes) {
    EXPECT_EQ(CRC32_Buffer("abc", 3), 0xCADBBE3Du);
    // No bytes leave the starting value as it is: this CRC-32 skips the usual final inversion.
    EXPECT_EQ(CRC32_Buffer("abc", 0), 0xFFFFFFFFu);
    EXPECT_EQ(CRC32_String(nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(CRC32_String(""), 0xFFFFFFFFu);
    // 0xCBF43926 is the well-known check value of the standard CRC-32, so the inversion is undone
    // here before comparing.
    EXPECT_EQ(CRC32_String("123456789"), 0xCBF43926u ^ 0xFFFFFFFFu);
    EXPECT_EQ(Hash_Murmur3("abc", 3, 0), 0xB3DD93FAu);
    EXPECT_EQ(Hash_Murmur3("", 0, 0), 0u);
    EXPECT_EQ(Hash_Murmur3("Hello, world!", 13, 1234), 0xFAF6CDB3u);
}

TEST(TextCodecs, Base64) {
    struct Row {
        const char* plain;
        const char* coded;
    } rows[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}};
    for (const Row& r : rows) {
        char out[32];
        Base64_Encode(r.plain, static_cast<int>(std::strlen(r.plain)), out, sizeof out);
        EXPECT_STREQ(out, r.coded);
        char back[32];
        Base64_Decode(r.coded, sizeof back, back, true);
        EXPECT_STREQ(back, r.plain);
        // The size leaves out the padding: "Zg==" stands for 3 - 2 = 1 byte.
        EXPECT_EQ(Base64_DecodedSize(r.coded), static_cast<int>(std::strlen(r.plain)));
    }
    char back[32] = {};
    // Decoding ends at the first character outside the alphabet, so what follows the line break is
    // dropped; an "=" in the middle does the same below.
    Base64_Decode("Zm9v\nYmFy", sizeof back, back, true);
    EXPECT_STREQ(back, "foo");
    Base64_Decode("Zm9v=YmFy", sizeof back, back, true);
    EXPECT_STREQ(back, "foo");
    // Six characters without padding: 6 * 3 / 4 = 4 whole bytes.
    EXPECT_EQ(Base64_DecodedSize("Zm9vYm"), 4);
}
