// Text of values: numbers and their digits rule, every kind, nesting, cycles and the shortest form.
#include "ValueTestSupport.h"

#include "Files/Code/Array.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Code/ValueText.h"
#include "Files/Code/ZDObjectBase.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {
std::string TextOf(const RValue& v) {
    TextBuffer t = {};
    t.AppendValue(v);
    // The buffer stays without data when nothing was appended, as for kinds that have no text. The
    // characters are copied out before Free gives them back.
    std::string s = t.data ? t.data : "";
    t.Free();
    return s;
}
// The size passed on is only the limit told to the function; the buffer itself is larger, so that
// limits which are too small can be tried. The result is cut at the returned end, so no terminator
// is needed, and a null return becomes "<null>".
std::string Shortest(double x, int digits = 0, std::size_t size = 64) {
    char buffer[400];
    char* end = Number_ToShortestText(buffer, x, digits, size);
    return end ? std::string(buffer, end) : "<null>";
}
} // namespace

// A real equal to an int64 prints as an integer and the others get two decimals: 3 is "3", 2.5 is
// "2.50" and -0.126 rounds to "-0.13". Negative zero equals the integer 0 and loses its sign.
TEST_F(ValueTest, TextOfNumbersAndScalarKinds) {
    struct Case {
        RValue v;
        const char* text;
    } cases[] = {
        {Num(3), "3"},
        {Num(2.5), "2.50"},
        {Num(-0.126), "-0.13"},
        {Num(1e18), "1000000000000000000"},
        {Num(-9223372036854775808.0), "-9223372036854775808"},
        {Num(NAN), "NaN"},
        {Num(INFINITY), "inf"},
        {Num(-INFINITY), "-inf"},
        {Num(-0.0), "0"},
        {I32(-7), "-7"},
        {I64(1LL << 40), "1099511627776"},
        {Bool(true), "1"},
        {Bool(false), "0"},
        {Undef(), "undefined"},
        {Ptr(nullptr), "null"},
        {Ref(0x2000001, 4), "ref ds_list 4"},
        {Ref(0x1000001, 3), "ref sprite 3"},
        {Ref(0x7777777, 1), "ref unknown 1"},
    };
    for (const Case& c : cases) EXPECT_EQ(TextOf(c.v), c.text);
    RValue nullObject;
    nullObject.InitObject(nullptr);
    EXPECT_EQ(TextOf(nullObject), "null");
    RValue vec;
    vec.v64 = 0, vec.flags = 0, vec.kind = VALUE_VEC44;
    // This kind has no text, and that is not an error: the check below finds nothing reported.
    EXPECT_EQ(TextOf(vec), "");
    EXPECT_TRUE(Errors().empty());
}

TEST_F(ValueTest, HugeNumbersPrintAllTheirDigits) {
    std::string t = TextOf(Num(1e300));
    // 1e300 is a whole number but outside int64, so it takes the form with two decimals: 301
    // digits and ".00". An ASSERT, because substr relies on the length.
    ASSERT_EQ(t.size(), 301u + 3u);
    EXPECT_EQ(t.substr(0, 4), "1000");
    EXPECT_EQ(t.substr(t.size() - 3), ".00");
    // 2^63 is the first whole number past int64 and so gets decimals, while -2^63 in the table
    // above still prints without them.
    EXPECT_EQ(TextOf(Num(9223372036854775808.0)), "9223372036854775808.00");
}

// The number text is made without printf; it must give printf's digits for every double, the
// halfway cases of the second decimal and the longest texts included.
TEST(NumberValueText, GivesPrintfsDigitsForEveryKindOfDouble) {
    auto printfText = [](double x) {
        char text[400];
        if (std::isnan(x)) return std::string("NaN");
        if (std::isinf(x)) return std::string(x < 0 ? "-inf" : "inf");
        // The range is checked before the cast, which would be undefined outside it. The upper
        // bound is strict, because 2^63 itself does not fit in a long long.
        if (x >= -9223372036854775808.0 && x < 9223372036854775808.0 &&
            static_cast<double>(static_cast<long long>(x)) == x)
            std::snprintf(text, sizeof text, "%lld", static_cast<long long>(x));
        else
            std::snprintf(text, sizeof text, "%.2f", x);
        return std::string(text);
    };
    // 0.125 is an exact tie in binary, while 2.675 is stored slightly below one and rounds down.
    // -1e-320 is not equal to 0, so it prints as "-0.00", where -0.0 prints as "0".
    // 4503599627370495.5 is the largest double that still has a fraction.
    std::vector<double> xs = {0.125,
                              0.135,
                              2.675,
                              -0.005,
                              0.005,
                              1e-320,
                              -1e-320,
                              0.995,
                              9.995,
                              9223372036854775807.0,
                              -9223372036854775808.0,
                              1e300,
                              DBL_MAX,
                              -DBL_MAX,
                              DBL_MIN,
                              4503599627370495.5,
                              -0.0,
                              NAN,
                              INFINITY,
                              -INFINITY};
    // A fixed start gives the same numbers on each run, so a failure can be repeated. It must not
    // be 0, from which shifts and xors never get away.
    std::uint64_t seed = 0x9e3779b97f4a7c15ull;
    for (int i = 0; i < 20000; ++i) {
        seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
        double x;
        std::memcpy(&x, &seed, sizeof x); // every exponent, sign and mantissa
        xs.push_back(x);
        // Thousandths from -1000 to 1000. Random bit patterns seldom fall in this range, and a 5
        // in the third decimal brings the sum close to a rounding tie.
        xs.push_back(static_cast<double>(static_cast<std::int64_t>(seed % 2000001) - 1000000) / 1000.0);
    }
    for (double x : xs) {
        char text[kNumberValueTextMax + 1];
        const std::size_t n = Number_ToValueText(text, x);
        ASSERT_EQ(std::string(text, n), printfText(x)) << x;
        // The returned length does not count the terminator, which has to be there all the same;
        // that is what the extra byte of the buffer is for.
        ASSERT_EQ(text[n], 0);
    }
    char text[kNumberValueTextMax + 1];
    // The longest text: a minus sign, 309 digits and ".00" make 313 characters.
    EXPECT_EQ(Number_ToValueText(text, -DBL_MAX), 313u);
}

TEST_F(ValueTest, TextOfStringsIsQuotedOnlyWhenNested) {
    EXPECT_EQ(TextOf(Str("plain")), "plain");
    EXPECT_EQ(TextOf(Str(nullptr)), "");
    // The value starts as a string, and writing its first element turns it into an array. Element
    // 2 becomes a nested array in the same way.
    RValue& a = Str(nullptr);
    *a.ArrayElementForWrite(0) = Str("txt");
    *a.ArrayElementForWrite(1) = 2.5;
    RValue* inner = a.ArrayElementForWrite(2);
    *inner->ArrayElementForWrite(0) = 1;
    RValue* nullText = a.ArrayElementForWrite(3);
    // A nested string without text prints nothing, not even quotes, which leaves the last comma
    // followed by a space and the bracket.
    nullText->SetString(nullptr);
    EXPECT_EQ(TextOf(a), "[ \"txt\",2.50,[ 1 ], ]");
    RValue& empty = Str(nullptr);
    empty.ArrayElementForWrite(0);
    // The write above made an array with one element. Setting its length to 0 gives an array that
    // exists but is empty, printed as two brackets with two spaces.
    empty.pArray->length = 0;
    EXPECT_EQ(TextOf(empty), "[  ]");
    // The depth decides whether a string is quoted, so a count left above 0 would put quotes
    // around later plain strings.
    EXPECT_EQ(g_ValueTextDepth, 0);
}

TEST_F(ValueTest, RecursiveArrayPrintsTheWarning) {
    RValue& a = Str(nullptr);
    *a.ArrayElementForWrite(0) = 1;
    // self shares the array of a and is then stored in it as element 1, so the array contains
    // itself. The release gives back only the reference of this local.
    RValue self;
    self.CopyInit(a);
    Array_StoreElement(a, self, nullptr, 1);
    self.Release();
    EXPECT_EQ(TextOf(a), "[ 1,\"Warning: recursive array found\" ]");
    RValue nullPayload;
    nullPayload.v64 = 0, nullPayload.flags = 0, nullPayload.kind = VALUE_ARRAY;
    // An array value without a payload gives the same warning text, even though nothing is
    // recursive there.
    EXPECT_EQ(TextOf(nullPayload), "\"Warning: recursive array found\"");
    EXPECT_EQ(g_ValueTextDepth, 0);
    // An array left in the registry would be taken for a recursive one the next time it is
    // printed.
    EXPECT_FALSE(PointerRegistry_Contains(a.pArray));
}

TEST_F(ValueTest, UnsetReportsAndPrintsNothing) {
    EXPECT_EQ(TextOf(Unset()), "");
    EXPECT_EQ(OneError(), "STRING argument is unset");
}

namespace {
// Throws an int, a type that EXPECT_THROW can ask for by name.
RValue& ToStringThrows(CInstance*, CInstance*, RValue& result, int, RValue**) {
    throw 42;
    return result;
}
// A script function writes its answer into the result it is given and returns that same reference.
RValue& ToStringSays(CInstance*, CInstance*, RValue& result, int, RValue**) {
    result.SetString("custom");
    return result;
}
// Wraps a compiled function in a script reference, so that it can be stored as a struct member and
// called. Such a value names its kind "method".
RValue MethodValue(CompiledScript function) {
    auto* ref = new CScriptRef(0, VALUE_UNSET);
    ref->m_pCompiledFunction = function;
    RValue v;
    v.InitObject(ref);
    return v;
}
} // namespace

TEST_F(ValueTest, StructTextComesFromToString) {
    ZDObjectBase* plain = ZDObjectBase_New(4, VALUE_UNSET, OBJECT_KIND_STRUCT);
    RValue v;
    v.InitObject(plain);
    EXPECT_EQ(TextOf(v), ""); // no toString: nothing

    RValue method = MethodValue(ToStringSays);
    {
        plain->SetMemberValue("toString", &method, 0);
        EXPECT_EQ(TextOf(v), "custom");

        // A throwing toString leaves the nesting depth and the registry as they were.
        ZDObjectBase* bad = ZDObjectBase_New(4, VALUE_UNSET, OBJECT_KIND_STRUCT);
        RValue throwing = MethodValue(ToStringThrows);
        bad->SetMemberValue("toString", &throwing, 0);
        RValue b;
        b.InitObject(bad);
        // The exception has to come out of the text routine unchanged, after that routine has
        // undone its own bookkeeping.
        EXPECT_THROW(TextOf(b), int);
        EXPECT_EQ(g_ValueTextDepth, 0);
        EXPECT_FALSE(PointerRegistry_Contains(bad));
        EXPECT_EQ(TextOf(Str("after")), "after"); // not quoted
        EXPECT_STREQ(method.KindName(), "method");
        EXPECT_STREQ(v.KindName(), "struct");

        // A toString that is not a function is asked whether it can be called: an array cannot.
        ZDObjectBase* odd = ZDObjectBase_New(4, VALUE_UNSET, OBJECT_KIND_STRUCT);
        RValue list;
        list.InitUndefined();
        *list.ArrayElementForWrite(0) = 1.0;
        odd->SetMemberValue("toString", &list, 0);
        // Drops the reference of the test; the member set above still answers as an array when the
        // text is made.
        list.Release();
        RValue o;
        o.InitObject(odd);
        EXPECT_EQ(TextOf(o), "");
        EXPECT_EQ(OneError(), "unhandled type for JS_IsCallable 2");
    }
}

// Plain digits are used up to 1.2345678901234568e20, padded with zeros to 21 places, and the
// exponent form starts at 1e21. At the small end 0.000001 is written out and 0.0000001 becomes
// 1e-7. Unlike the value text, this form keeps the sign of negative zero and spells out Infinity.
TEST(ShortestText, LayoutOfDigits) {
    struct Case {
        double x;
        const char* text;
    } cases[] = {
        {0.1, "0.1"},           {1e21, "1e+21"},          {1.2345678901234568e20, "123456789012345680000"},
        {0.000001, "0.000001"}, {0.0000001, "1e-7"},      {-2.5, "-2.5"},
        {123, "123"},           {1.5e300, "1.5e+300"},    {NAN, "NaN"},
        {INFINITY, "Infinity"}, {-INFINITY, "-Infinity"}, {0.0, "0"},
        {-0.0, "-0"},           {5e-324, "5e-324"},
    };
    for (const Case& c : cases) EXPECT_EQ(Shortest(c.x), c.text) << c.x;
    // The third argument limits the digits; the 0 used above asks for as many as the number needs.
    EXPECT_EQ(Shortest(1.0 / 3, 3), "0.333");
    EXPECT_EQ(Shortest(2.5, 6), "2.5"); // no trailing zeros
    EXPECT_EQ(Shortest(1.0, 0, 9), "<null>");
    // The room asked for depends on the requested digits and not on the finished text: with 5
    // digits the single character "1" is refused at size 14 and given at size 15.
    EXPECT_EQ(Shortest(1.0, 5, 14), "<null>");
    EXPECT_EQ(Shortest(1.0, 5, 15), "1");
}

TEST(TextBufferTest, GrowsAndFormats) {
    // Every growth leaves room for the terminator, also the first one of a single byte.
    for (std::size_t n : {1, 2, 3, 7}) {
        TextBuffer small = {};
        small.Append(std::string(n, 'x').c_str());
        EXPECT_GT(small.capacity, small.length) << n;
        EXPECT_EQ(std::string(small.data), std::string(n, 'x'));
        small.Free();
    }
    TextBuffer t = {};
    // Appends 290 characters in a hundred small steps, so the buffer has to grow while it holds
    // text, and each step must continue where the last one ended.
    for (int i = 0; i < 100; ++i) t.Printf("%d,", i);
    // Equal only if the terminator stands right after the last character and no zero byte slipped
    // in between two appends.
    EXPECT_EQ(t.length, std::strlen(t.data));
    EXPECT_EQ(std::string(t.data).substr(0, 6), "0,1,2,");
    t.Free();
    EXPECT_EQ(t.data, nullptr);
}
