// Text-to-number parsers: prefixes, digit groups, strictness, the int32 range.
#include "ValueTestSupport.h"

#include "Files/Code/NumberParse.h"

#include <cmath>

namespace {
// Sets the global strict switch for one block and puts the old value back on leaving it, also when
// the block is left early. Scopes may be nested, as they are undone in reverse order.
struct StrictScope {
    // A member initialiser runs before the constructor body, so this catches the switch before it
    // is overwritten.
    bool saved = g_StringParseStrict;
    explicit StrictScope(bool strict) { g_StringParseStrict = strict; }
    ~StrictScope() { g_StringParseStrict = saved; }
};
} // namespace

TEST(NumberParse, RealForms) {
    // strictOk and looseOk are the return values in the two modes. In 0x1F_00 the digit group is
    // joined to 0x1F00 = 7936, but in the decimal 1_000 reading stops at the underscore: strict
    // refuses the text, loose accepts it, and the value is 1.
    struct Case {
        const char* text;
        bool strictOk;
        double value;
        bool looseOk;
    } cases[] = {
        {"0x1F", true, 31, true},   {"0x1F_00", true, 7936, true}, {"0x1f_ff", false, 31, true},
        {"0b1010", true, 10, true}, {"0b_1", true, 1, true},       {"0b", false, 0, false},
        {"1_000", false, 1, true},  {"ref 12", true, 12, true},    {"ref x", false, 0, false},
        {"12abc", false, 12, true}, {"0xFF_", true, 255, true},    {"  -2.5e1", true, -25, true},
        {"abc", false, 0, false},   {"", false, 0, false},         {"-0x10", true, -16, true},
        // After the prefix the digits are read as the standard library's conversion reads them.
        {"0x 1F", true, 31, true},  {"0x0x10", true, 16, true},
    };
    for (const Case& c : cases) {
        double out = -1;
        {
            StrictScope strict(true);
            EXPECT_EQ(String_ParseReal(c.text, out), c.strictOk) << c.text;
            // A text that strict mode refuses may still leave the number read so far: 12abc
            // returns false with 12 in out. When both modes fail, out is not checked.
            if (c.strictOk || c.looseOk) {
                EXPECT_EQ(out, c.value) << c.text;
            }
        }
        StrictScope loose(false);
        EXPECT_EQ(String_ParseReal(c.text, out), c.looseOk) << c.text;
    }
}

// Differs from the real parser in two ways: decimal digit groups are joined (1_000 is 1000), and a
// ref prefix is refused. Sixteen hex F digits fill all 64 bits and so read as -1.
TEST(NumberParse, Int64Forms) {
    StrictScope strict(true);
    struct Case {
        const char* text;
        bool ok;
        std::int64_t value;
    } cases[] = {
        {"1_000", true, 1000},
        {"0x1F_00", true, 7936},
        {"0b1_01", true, 5},
        {"-42", true, -42},
        {"9223372036854775807", true, INT64_MAX},
        {"12abc", false, 12},
        {"ref 3", false, 0},
        {"0xFFFFFFFFFFFFFFFF", true, -1},
        {"0x -1", true, -1},
    };
    for (const Case& c : cases) {
        // 7 is not an expected value of any row, so the check below shows that out is written on
        // failure too: 12 for 12abc, 0 for ref 3.
        std::int64_t out = 7;
        EXPECT_EQ(String_ParseInt64(c.text, out), c.ok) << c.text;
        EXPECT_EQ(out, c.value) << c.text;
    }
    // Overrides the strict scope above until the end of the test, then goes first and hands the
    // switch back to it.
    StrictScope loose(false);
    std::int64_t out = 0;
    EXPECT_TRUE(String_ParseInt64("12abc", out));
    EXPECT_EQ(out, 12);
}

// Loose mode is switched on, yet 12abc is still refused, so this parser does not follow the
// switch. Ungrouped numbers saturate: 0xFFFFFFFF gives INT32_MAX, where the int64 parser keeps the
// bits of a full-width value. A grouped number that is too large ends at INT32_MIN.
TEST(NumberParse, Int32IsAlwaysStrictAndSaturates) {
    StrictScope loose(false);
    struct Case {
        const char* text;
        bool ok;
        std::int32_t value;
    } cases[] = {
        {"12abc", false, 12},
        {"123", true, 123},
        {"12345678901", true, INT32_MAX}, // the 32-bit conversion saturates
        {"-12345678901", true, INT32_MIN},
        {"0xFFFFFFFF", true, INT32_MAX},
        {"1_000", true, 1000},
        {"0x7FFF_FFFF", true, INT32_MAX},
        {"0x7FFF_FFFF_F", true, INT32_MIN}, // grouped product out of range
        {"0x -10", true, -16},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        std::int32_t out = 7;
        EXPECT_EQ(String_ParseInt32(c.text, out), c.ok) << c.text;
        EXPECT_EQ(out, c.value) << c.text;
    }
}

// The words match in any case but only as a whole, so truex fails. Numbers are true only above one
// half: 0.7 is true and 0.5 is false.
TEST(NumberParse, Bools) {
    StrictScope strict(true);
    struct Case {
        const char* text;
        bool ok, value;
    } cases[] = {{"TRUE", true, true}, {"false", true, false}, {"0.7", true, true},
                 {"0.5", true, false}, {"yes", false, false},  {"truex", false, false}};
    for (const Case& c : cases) {
        // Starts as the opposite of the expected value, which shows that out is written in each
        // case, and set to false when the text is refused.
        bool out = !c.value;
        EXPECT_EQ(String_ParseBool(c.text, out), c.ok) << c.text;
        EXPECT_EQ(out, c.value) << c.text;
    }
}

TEST_F(ValueTest, CheckedParsersReportOnlyWhenAsked) {
    bool failed = false;
    // The second argument asks for the report. Without it a failure shows only in the flag and in
    // the result 0.
    EXPECT_EQ(String_ToRealChecked("abc", false, failed), 0);
    EXPECT_TRUE(failed);
    EXPECT_TRUE(Errors().empty());
    String_ToRealChecked("abc", true, failed);
    EXPECT_EQ(OneError(), "unable to convert string \"abc\" to float");
    String_ToInt64Checked("x", true, failed);
    EXPECT_EQ(OneError(), "unable to convert string \"x\" to int64");
    String_ToBoolChecked("maybe", true, failed);
    EXPECT_EQ(OneError(), "unable to convert string \"maybe\" to bool");
    EXPECT_TRUE(String_ToBoolChecked("True", true, failed));
    // The flag was true after the first call and the test never resets it, so a successful
    // conversion has to clear it.
    EXPECT_FALSE(failed);
}

// A plain C++ cast is undefined for NaN and for values out of range; these functions give the
// lowest integer instead.
TEST(NumberParse, TruncatingCasts) {
    EXPECT_EQ(Double_TruncToInt32(NAN), INT32_MIN);
    EXPECT_EQ(Double_TruncToInt32(2147483648.0), INT32_MIN);
    // The fraction goes first, so this is -2147483648 and still in range. The next line is one
    // below the range and gives the same number by the other route.
    EXPECT_EQ(Double_TruncToInt32(-2147483648.9), INT32_MIN);
    EXPECT_EQ(Double_TruncToInt32(-2147483649.0), INT32_MIN);
    EXPECT_EQ(Double_TruncToInt32(2147483647.9), INT32_MAX);
    EXPECT_EQ(Double_TruncToInt32(-7.9), -7);
    EXPECT_EQ(Double_TruncToInt64(INFINITY), INT64_MIN);
    // 2^63 is one more than INT64_MAX and so out of range, while -2^63 on the next line fits
    // exactly.
    EXPECT_EQ(Double_TruncToInt64(9223372036854775808.0), INT64_MIN);
    EXPECT_EQ(Double_TruncToInt64(-9223372036854775808.0), INT64_MIN);
    EXPECT_EQ(Double_TruncToInt64(1e18), 1000000000000000000LL);
}
