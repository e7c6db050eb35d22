// The three-way comparison over kind pairs and the operators built on it.
#include "ValueTestSupport.h"

#include "Files/Code/Compare.h"

#include <cmath>

namespace {
// Works on a copy, so the original stays unmarked. The comparison must ignore these bits, and the
// last rows of the table check that it does.
RValue Marked(RValue v) {
    v.kind |= 0xC0000000u; // nesting marks that lists and maps keep in the kind word
    return v;
}
// Sets the three words directly, which allows values the usual helpers do not make, such as a
// string or array kind with a null payload.
RValue OfKind(std::uint32_t kind, std::int64_t payload = 0) {
    RValue v;
    v.v64 = payload;
    v.flags = 0;
    v.kind = kind;
    return v;
}
} // namespace

TEST_F(ValueTest, CompareTableOfKindPairs) {
    // Only the addresses of these two matter, for the pointer rows. Their order in memory is not
    // fixed, so the last pointer row picks the lower one at run time.
    int a = 0, b = 0;
    RValue& s5 = Str("5");
    RValue& sAbc = Str("abc");
    RValue& s10 = Str("10");
    RValue& s9 = Str("9");
    RValue& sTrue = Str("true");
    RValue& sEmpty = Str("");
    RValue& sMin = Str("-2147483648");
    RValue sNull = OfKind(VALUE_STRING);
    RValue& arr = Str(nullptr);
    arr.ArrayElementForWrite(0);
    // Same content as arr but a separate payload: arrays are equal only when they share the
    // payload, so the two compare as different.
    RValue& arr2 = Str(nullptr);
    arr2.ArrayElementForWrite(0);
    RValue arrNull = OfKind(VALUE_ARRAY);
    struct Case {
        RValue l, r;
        // -1 is less, 0 equal, 1 greater and -2 unordered, as with NaN. Strings compare by
        // characters, so "10" is below "9", but a string against a number is parsed first. 1 and
        // 1.000001 differ by less than the tolerance, 1 and 1.00002 by more. 16777217 is 2^24 + 1,
        // which single precision rounds to 16777216.
        int eq, rel; // result of the equality and the relational comparison
    } cases[] = {
        {Num(1), Num(1.000001), 0, 0},
        {Num(1), Num(1.00002), -1, -1},
        {Num(NAN), Num(NAN), -2, -2},
        {Num(NAN), Num(1), -2, -2},
        {Num(INFINITY), Num(INFINITY), 0, 0},
        {Num(INFINITY), Num(-INFINITY), 1, 1},
        {Num(-INFINITY), Num(-INFINITY), 0, 0},
        {Num(16777217), I32(16777216), 0, 0}, // single precision
        {I32(INT32_MIN), I32(1), 1, 1},       // the 32-bit difference wraps to INT32_MAX
        {I32(1), I32(INT32_MIN), -1, -1},
        {I32(INT32_MAX), I32(-1), -1, -1},
        {I32(-5), I32(3), -1, -1},
        {Ref(0x2000001, INT32_MIN), I32(1), 1, 1},
        {I32(1), Ref(0x2000001, INT32_MIN), -1, -1},
        {I32(INT32_MIN), Bool(true), 1, 1},
        {Bool(true), I32(INT32_MIN), -1, -1},
        {I32(INT32_MIN), I64(1), -1, -1}, // widened, no wrap
        {I64(INT64_MIN), I64(1), -1, -1},
        {I32(-1), I64(0), -1, -1},
        {I64(5), I32(5), 0, 0},
        {Bool(true), I32(1), 0, 0},
        {I32(2), Bool(true), 1, 1},
        {Bool(true), I64(2), -1, -1},
        {Num(3), I64(3), 0, 0},
        {I64(3), Num(2.5), 1, 1},
        {Ref(0x2000001, 3), I32(3), 0, 0}, // a ref compares by its index with number kinds
        {Ref(0x2000001, 3), Ref(0x2000002, 3), -1, -1},
        {Ref(0x2000001, 3), Ref(0x2000001, 3), 0, 0},
        {Num(2), Bool(true), 1, 1},
        {s5, Num(5), 0, 0},
        {Num(5), s5, 0, 0},
        {s5, I32(5), 0, 0},
        {s5, I64(6), -1, -1},
        {sMin, I32(1), 1, 1}, // 32-bit difference with the parsed low bits
        {sMin, I64(1), -1, -1},
        {sTrue, Bool(true), 0, 0},
        {sAbc, Num(5), 1, 1},
        {s10, s9, -1, -1},
        {s9, s9, 0, 0},
        {sNull, sEmpty, 0, 0},
        {sNull, sAbc, 1, 1},
        {arr, arr, 0, 0},
        {arr, arr2, 1, 1},
        {arrNull, arrNull, 1, 1},
        {arrNull, Undef(), 0, 0},
        {arr, Undef(), 1, 1},
        {Undef(), Undef(), 0, 0},
        {Undef(), Num(0), -2, -2},
        {I32(0), Undef(), -2, -2},
        {sAbc, Undef(), 1, 1},
        {Num(1), Undef(), -2, -2},
        {Num(1), Ptr(&a), -1, -1},
        {OfKind(VALUE_NULL), OfKind(VALUE_NULL), 1, 1},
        {OfKind(VALUE_VEC3), Num(0), 1, 1},
        {Ptr(&a), Ptr(&a), 0, 0},
        {Ptr(&a < &b ? &a : &b), Ptr(&a < &b ? &b : &a), 1, 1}, // a lower left address reads as greater
        {Marked(Num(2)), Num(2), 0, 0},
        {Marked(s5), Marked(Num(5)), 0, 0},
        {Marked(I32(1)), Marked(I64(2)), -1, -1},
    };
    // Counts from 0 and names the failing row in the message, as the rows have no labels.
    int row = 0;
    for (const Case& c : cases) {
        // The last argument is false for an equality test and true for a relational one. Both give
        // the same number in these rows; the difference lies in what is reported, as a string that
        // does not parse is an error only in the relational call.
        EXPECT_EQ(RValue::Compare(c.l, c.r, g_CompareEpsilon, false), c.eq) << "row " << row;
        EXPECT_EQ(RValue::Compare(c.l, c.r, g_CompareEpsilon, true), c.rel) << "row " << row;
        ++row;
    }
    // abc < 5 is the only relational case above that reports.
    auto e = Errors();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0], "unable to convert string \"abc\" to float");
}

TEST_F(ValueTest, CompareReportsArraysAndUnset) {
    RValue& arr = Str(nullptr);
    arr.ArrayElementForWrite(0);
    // For equality an array simply differs from a number, with no report. The relational operator
    // below reports the same pair.
    EXPECT_EQ(RValue::Compare(arr, Num(1), g_CompareEpsilon, false), 1);
    EXPECT_TRUE(Errors().empty());
    EXPECT_FALSE(arr < Num(1));
    EXPECT_EQ(OneError(), "Illegal array use");
    // An unset operand against a number gives 0, the code for equal, in both modes, so the
    // reported error is the only sign that the pair was not comparable.
    EXPECT_EQ(RValue::Compare(Unset(), Num(0), g_CompareEpsilon, false), 0);
    EXPECT_EQ(OneError(), "Cannot compare unset variables");
    EXPECT_EQ(RValue::Compare(Unset(), Unset(), g_CompareEpsilon, true), 0);
    EXPECT_EQ(OneError(), "Cannot compare unset variables");
    EXPECT_EQ(RValue::Compare(Unset(), Str("x"), g_CompareEpsilon, true), 1); // not a reported pair
    EXPECT_EQ(RValue::Compare(Num(0), Unset(), g_CompareEpsilon, true), 0);
    EXPECT_EQ(OneError(), "Cannot compare unset variables");
}

TEST_F(ValueTest, ComparisonOperators) {
    EXPECT_TRUE(Num(0.1 + 0.2) == Num(0.3));
    EXPECT_FALSE(Num(1) == Num(1.00002));
    double saved = g_CompareEpsilon;
    // The operators read the global tolerance on each use. The difference of 0.00002 lies under
    // 0.001, so the same pair now counts as equal. The old value is put back because other tests
    // rely on it.
    g_CompareEpsilon = 0.001;
    EXPECT_TRUE(Num(1) == Num(1.00002));
    g_CompareEpsilon = saved;

    RValue nan = Num(NAN);
    // NaN compares as -2, which matches none of less, equal or greater, so != is the only operator
    // that holds. Undefined against 0 below behaves the same way.
    EXPECT_FALSE(nan == nan);
    EXPECT_TRUE(nan != nan);
    EXPECT_FALSE(nan < 1);
    EXPECT_FALSE(nan <= Num(1));
    EXPECT_FALSE(nan > 1);
    EXPECT_FALSE(nan >= 1);
    EXPECT_FALSE(Undef() == 0);
    EXPECT_FALSE(Undef() < 0);
    EXPECT_TRUE(Undef() != 0);
    EXPECT_TRUE(Num(2) != 3.0);
    EXPECT_TRUE(I32(3) >= 3);
    EXPECT_TRUE(I32(3) <= Num(3));
    EXPECT_TRUE(I32(4) > Num(3));
    EXPECT_TRUE(Str("5") == 5);
    // Equality with text that is no number is quietly false, while the < below is false and also
    // reports.
    EXPECT_FALSE(Str("abc") == 5);
    EXPECT_TRUE(Errors().empty());
    EXPECT_FALSE(Str("abc") < 5);
    EXPECT_EQ(OneError(), "unable to convert string \"abc\" to float");
}

// The inline number paths of the operators agree with the general comparison.
TEST_F(ValueTest, NumberFastPathsAgreeWithCompare) {
    // The values sit on both sides of the tolerance, around 0 and around 1, and add the two zeros,
    // very large numbers, the infinities and NaN, where a shortcut could most easily differ.
    const double xs[] = {0,     -0.0,   1,        1.000001,  1.00002, -1,      0.1 + 0.2, 0.3,
                         1e300, -1e300, INFINITY, -INFINITY, NAN,     0.00001, -0.00001,  2e-5};
    // Each value meets each other one in both orders and also itself: 16 x 16 = 256 pairs.
    for (double a : xs)
        for (double b : xs) {
            RValue l = Num(a), r = Num(b);
            // The relational mode serves as the reference that each operator below must match.
            const int c = RValue::Compare(l, r, g_CompareEpsilon, true);
            EXPECT_EQ(l == r, c == 0) << a << " " << b;
            EXPECT_EQ(l != r, c != 0) << a << " " << b;
            EXPECT_EQ(l < r, c == -1) << a << " " << b;
            // Written as -1 or 0, not as "not 1", because the unordered result -2 must make <=
            // false. The same holds for >= with 0 or 1.
            EXPECT_EQ(l <= r, c == -1 || c == 0) << a << " " << b;
            EXPECT_EQ(l > r, c == 1) << a << " " << b;
            EXPECT_EQ(l >= r, c == 0 || c == 1) << a << " " << b;
        }
}
