// Conversions of every kind, the argument getters and their messages, hashes and reference types.
#include "ValueTestSupport.h"

#include "Files/Code/Array.h"
#include "Files/Code/Convert.h"
#include "Files/Code/Function.h"
#include "Files/Code/NumberParse.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Code/ValueText.h"
#include "Files/Code/ZDObjectBase.h"

#include <cmath>

namespace {
// Checks how a value turns into numbers, booleans, pointers, text and hashes, and what is reported
// when it cannot. The same inputs go through two routes: the conversion methods of RValue, and the
// Arg_ getters, which take an argument array and an index. The two routes do not agree on every
// input, so each has its own expected results. Reports gather in the fixture, and reading them
// through Errors() or OneError() also empties the list, so each conversion expected to report is
// followed by a read before the next one. The later tests cover reference type codes, the script
// rules for reading numbers from text, and character classes.
constexpr double kNaN = NAN;
constexpr double kInf = INFINITY;
// The powers of two sit just past a limit: 2^31 is INT32_MAX + 1 and 2^63 is INT64_MAX + 1. All
// three constants are exact as doubles, so no rounding blurs the boundary.
constexpr double k2p31 = 2147483648.0;
constexpr double k2p32m1 = 4294967295.0;
constexpr double k2p63 = 9223372036854775808.0;
} // namespace

// For doubles outside the target range the method and the getter differ. ToInt32 gives INT32_MIN,
// while Arg_GetInt32 gives the low 32 bits of the 64-bit result: 4294967295.0 becomes 0xFFFFFFFF,
// which is -1, and 1e300 becomes INT64_MIN, whose low half is 0. ToInt64 maps NaN to 0 and
// +infinity to INT64_MAX, yet the finite 2^63 gives INT64_MIN.
TEST_F(ValueTest, NumbersToIntegersAndPointers) {
    struct Case {
        double x;
        std::int32_t toI32, argI32;
        std::int64_t toI64, argI64;
        std::uint32_t argU32;
    } cases[] = {
        {kNaN, INT32_MIN, 0, 0, INT64_MIN, 0},
        {kInf, INT32_MIN, 0, INT64_MAX, INT64_MIN, 0},
        {-kInf, INT32_MIN, 0, INT64_MIN, INT64_MIN, 0x80000000u},
        {k2p31, INT32_MIN, INT32_MIN, 2147483648LL, 2147483648LL, 0x80000000u},
        {k2p32m1, INT32_MIN, -1, 4294967295LL, 4294967295LL, 0xFFFFFFFFu},
        {k2p63, INT32_MIN, 0, INT64_MIN, INT64_MIN, 0},
        {1e300, INT32_MIN, 0, INT64_MIN, INT64_MIN, 0},
        {-0.0, 0, 0, 0, 0, 0},
        {-1.5, -1, -1, -1, -1, 0xFFFFFFFFu},
        {7.9, 7, 7, 7, 7, 7},
    };
    for (const Case& c : cases) {
        RValue v = Num(c.x);
        EXPECT_EQ(v.ToInt32(), c.toI32) << c.x;
        EXPECT_EQ(Arg_GetInt32(&v, 0), c.argI32) << c.x;
        EXPECT_EQ(v.ToInt64(), c.toI64) << c.x;
        EXPECT_EQ(Arg_GetInt64(&v, 0), c.argI64) << c.x;
        EXPECT_EQ(Arg_GetUInt32(&v, 0), c.argU32) << c.x;
        // Pointers follow the getter's column, not ToInt64: NaN gives INT64_MIN here, where
        // ToInt64 gives 0.
        EXPECT_EQ(v.ToPointer(), static_cast<std::intptr_t>(c.argI64)) << c.x;
    }
    // Out-of-range numbers, NaN and the infinities convert silently; a report is for a wrong kind
    // or unreadable text.
    EXPECT_TRUE(Errors().empty());
}

TEST_F(ValueTest, ToBoolByKind) {
    // A real is true only above 0.5, so 0.5 itself is false and a small non-zero number does not
    // count as true.
    EXPECT_FALSE(Num(0.5).ToBool());
    EXPECT_TRUE(Num(0.6).ToBool());
    EXPECT_TRUE(Str("TRUE").ToBool());
    EXPECT_FALSE(Str("false").ToBool());
    // Text that is neither true nor false is read as a number and meets the same threshold: 0.7 is
    // above 0.5.
    EXPECT_TRUE(Str("0.7").ToBool());
    EXPECT_TRUE(Errors().empty());
    EXPECT_FALSE(Str("yes").ToBool());
    EXPECT_EQ(OneError(), "unable to convert string \"yes\" to bool");
    EXPECT_FALSE(Undef().ToBool());
    EXPECT_TRUE(I32(3).ToBool());
    // Integers are tested for being positive, not for being non-zero, so -3 is false.
    EXPECT_FALSE(I32(-3).ToBool());
    EXPECT_TRUE(I64(1).ToBool());
    EXPECT_TRUE(Ptr(this).ToBool());
    EXPECT_FALSE(Ptr(nullptr).ToBool());
    EXPECT_TRUE(Errors().empty());
    // Unset and undefined are different kinds: undefined is quietly false above, unset is false
    // with a report.
    EXPECT_FALSE(Unset().ToBool());
    EXPECT_EQ(OneError(), "bool argument is unset");
    RValue vec;
    vec.v64 = 0, vec.flags = 0, vec.kind = VALUE_VEC3;
    EXPECT_FALSE(vec.ToBool());
    EXPECT_EQ(OneError(), "bool argument incorrect type 4");
}

// Conversion of every kind with its error text (empty when none) and its result.
TEST_F(ValueTest, ConversionErrorsOfEveryKind) {
    RValue array;
    array.InitUndefined();
    // Writing an element turns the undefined value into an array, which is how the tests here
    // build one.
    array.ArrayElementForWrite(0);
    owned.push_back(new RValue(array));
    RValue vec;
    vec.v64 = 0, vec.flags = 0, vec.kind = VALUE_VEC4;
    struct Case {
        RValue v;
        // The wording differs between conversions and is pinned literally: the int64 conversion
        // says INT64 for an array but I64 elsewhere, and the real conversion names the vector kind
        // as vec4 where the others print 8.
        const char* i32;
        const char* i64;
        const char* real;
        const char* ptr;
    } cases[] = {
        {array, "I32 argument is array", "INT64 argument is array", "REAL argument incorrect type array", ""},
        {Undef(), "I32 argument is undefined", "I64 argument is undefined", "REAL argument incorrect type undefined",
         "PTR argument is undefined"},
        {Unset(), "I32 argument is unset", "I64 argument is unset", "REAL argument is unset", "PTR argument is unset"},
        {vec, "I32 argument incorrect type 8", "I64 argument incorrect type 8", "REAL argument incorrect type vec4",
         "PTR argument incorrect type 8"},
        {Ptr(nullptr), "", "", "REAL argument incorrect type ptr", ""},
        {Str("12x"), "unable to convert string \"12x\" to integer", "unable to convert string \"12x\" to int64",
         "unable to convert string \"12x\" to number", ""},
    };
    // The ASSERT returns from the lambda alone, so a wrong count skips the e[0] access for that
    // conversion while the rest of the table still runs.
    auto one = [&](const char* expected) {
        auto e = Errors();
        if (*expected) {
            ASSERT_EQ(e.size(), 1u) << expected;
            EXPECT_EQ(e[0], expected);
        } else {
            EXPECT_TRUE(e.empty()) << (e.empty() ? "" : e[0]);
        }
    };
    for (Case& c : cases) {
        // The results are dropped because this table pins the reports. Each call needs its own
        // check straight after it, or two reports would pile up and break the count of one.
        c.v.ToInt32();
        one(c.i32);
        c.v.ToInt64();
        one(c.i64);
        c.v.ToReal();
        one(c.real);
        c.v.ToPointer();
        one(c.ptr);
    }
    // After the report the parser's partial result is given back.
    g_StringParseStrict = true;
    // Parsing stops at the x, so the digits before it still give 12 although the text was refused.
    EXPECT_EQ(Str("12x").ToReal(), 12);
    // Takes the expected report out of the list without checking its text.
    Errors();
}

TEST_F(ValueTest, IntegerKindsConvertByTheirBits) {
    // An integer is narrowed by dropping its high half: 0x100000005 keeps 0x00000005. A double
    // this large would give INT32_MIN instead.
    EXPECT_EQ(I64(0x100000005LL).ToInt32(), 5);
    EXPECT_EQ(I32(-5).ToInt64(), -5);
    // Only the index of a reference is converted, with its sign kept; the type code 0x2000001 does
    // not show up in the result.
    EXPECT_EQ(Ref(0x2000001, -3).ToInt64(), -3);
    EXPECT_EQ(Ref(0x2000001, 9).ToReal(), 9);
    EXPECT_EQ(I64(1LL << 40).ToReal(), 1099511627776.0);
    // Text becomes a pointer by being read as hexadecimal, with or without the 0x prefix, so "ff"
    // is 255.
    EXPECT_EQ(Str("ff").ToPointer(), 255);
    EXPECT_EQ(Str("0x10").ToPointer(), 16);
    EXPECT_EQ(Str(nullptr).ToInt32(), 0);
    EXPECT_EQ(Num(2.5).AsReal(), 2.5);
    EXPECT_EQ(I32(4).AsReal(), 4);
    EXPECT_TRUE(Errors().empty());
}

// Messages count arguments from 1, so index 0 is reported as argument 1, and the tag in brackets
// tells which getter refused the value. While Function_CurrentEntry is null the function is called
// "Unknown Function".
TEST_F(ValueTest, GetterMessagesNameTheBuiltinAndArgument) {
    RValue args[3] = {Unset(), Str("x"), Num(1)};
    Arg_GetInt32(args, 0);
    EXPECT_EQ(OneError(), "Unknown Function argument 1 incorrect type (unknown) expecting a Number (ZDGI32)");
    Arg_GetReal(args, 1);
    EXPECT_EQ(OneError(), "Unknown Function argument 2 incorrect type (string) expecting a Number (ZDGR)");
    Arg_GetBool(args, 1);
    EXPECT_EQ(OneError(), "Unknown Function argument 2 incorrect type (string) expecting a Boolean (ZDGB)");
    Arg_GetFloat(args, 0);
    EXPECT_EQ(OneError(), "Unknown Function argument 1 incorrect type (unknown) expecting a Number (ZDGF)");
    Arg_GetUInt32(args, 0);
    EXPECT_EQ(OneError(), "Unknown Function argument 1 incorrect type (unknown) expecting a Number (ZDGU32)");
    Arg_GetInt64(args, 0);
    EXPECT_EQ(OneError(), "Unknown Function argument 1 incorrect type (unknown) expecting a Number");
    // After the report a getter still returns something the caller can tell apart: -1 here, null
    // for pointers, arrays, structs and callables, and an empty string rather than null for text.
    EXPECT_EQ(Arg_GetNumberOrPointer(args, 0), -1);
    EXPECT_EQ(OneError(), "Unknown Function argument 1 incorrect type (unknown) expecting a Number or Pointer");
    EXPECT_EQ(Arg_GetPointer(args, 2), nullptr);
    EXPECT_EQ(OneError(), "Unknown Function argument 3 incorrect type (number) expecting a Pointer");
    EXPECT_STREQ(Arg_GetString(args, 0), "");
    EXPECT_EQ(OneError(), "Unknown Function argument 1 incorrect type (unknown) expecting a String (ZDGS)");
    EXPECT_EQ(Arg_GetArray(args, 2, false), nullptr);
    EXPECT_EQ(OneError(), "Unknown Function :: argument 2 is not an array"); // 0-based
    EXPECT_EQ(Arg_GetStruct(args, 2), nullptr);
    EXPECT_EQ(OneError(), "Unknown Function argument 3 incorrect type (number) needs to be a struct");
    // Like the array getter, this one prints the index as it was passed, so 1 means the second
    // argument.
    EXPECT_EQ(Arg_GetCallable(args, 1, nullptr, nullptr), nullptr);
    EXPECT_EQ(OneError(), "Unknown Function :: argument 1 is neither a method or a function");

    BuiltinFunctionEntry entry = {"draw_thing", nullptr, 1};
    // Messages take their function name from this entry. It lives on the test's stack, so the
    // pointer has to be reset before the test ends, or it would dangle and later messages would
    // not say "Unknown Function".
    Function_CurrentEntry = &entry;
    Arg_GetInt32(args, 1);
    EXPECT_EQ(OneError(), "draw_thing argument 2 incorrect type (string) expecting a Number (ZDGI32)");
    // A struct (or nothing) as self where an instance is needed.
    ZDObjectBase* plain = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    Builtin_RequireInstance(plain);
    EXPECT_EQ(OneError(), "draw_thing() must be called in an instance context");
    Builtin_RequireInstance(nullptr);
    EXPECT_EQ(OneError(), "draw_thing() must be called in an instance context");
    Function_CurrentEntry = nullptr;
    plain->RemoveFromGCTable(false);
}

TEST_F(ValueTest, FunctionTextNamesTheFunction) {
    auto* named = new CScriptRef(0, VALUE_UNSET);
    named->m_pName = "scr_move";
    auto* anonymous = new CScriptRef(0, VALUE_UNSET);
    RValue& text = Str(nullptr);
    Function_ToString(text, named);
    EXPECT_STREQ(text.GetStringOrEmpty(), "function scr_move");
    // The value already holds the first text, so this also shows that the old text is replaced.
    // Without a name there is no trailing space.
    Function_ToString(text, anonymous);
    EXPECT_STREQ(text.GetStringOrEmpty(), "function");
    named->RemoveFromGCTable(false);
    anonymous->RemoveFromGCTable(false);
}

TEST_F(ValueTest, GettersReadDigitStrings) {
    RValue args[] = {Str("12"),   Str(" 12"),         Str("-12"), Str("4294967295"),
                     Str("0x1F"), Str("0x100000000"), Str("3abc")};
    EXPECT_EQ(Arg_GetReal(args, 0), 12);
    EXPECT_TRUE(Errors().empty());
    // Arg_GetReal refuses a leading space or minus sign, while Arg_GetFloat below takes "-12" and
    // gives -12.
    Arg_GetReal(args, 1);
    EXPECT_EQ(OneError(), "Unknown Function argument 2 incorrect type (string) expecting a Number (ZDGR)");
    Arg_GetReal(args, 2);
    EXPECT_EQ(OneError(), "Unknown Function argument 3 incorrect type (string) expecting a Number (ZDGR)");
    EXPECT_EQ(Arg_GetFloat(args, 2), -12.0f);
    // 4294967295 is 0xFFFFFFFF, whose 32 bits read as a signed integer are -1.
    EXPECT_EQ(Arg_GetInt32(args, 3), -1);
    EXPECT_EQ(Arg_GetInt32(args, 4), 31);
    EXPECT_EQ(Arg_GetInt64(args, 5), 4294967296LL);
    EXPECT_TRUE(std::isnan(Arg_GetReal(args, 6))); // digits followed by letters read as NaN
    EXPECT_TRUE(Errors().empty());
}

TEST_F(ValueTest, GetStringGivesTheTextForm) {
    RValue args[] = {Num(3), Num(2.5), Bool(true), Undef(), I64(-4), Str(nullptr)};
    EXPECT_STREQ(Arg_GetString(args, 0), "3");
    // A real with a fraction is written with two decimals, a whole one with none.
    EXPECT_STREQ(Arg_GetString(args, 1), "2.50");
    EXPECT_STREQ(Arg_GetString(args, 2), "1");
    EXPECT_STREQ(Arg_GetString(args, 3), "undefined");
    EXPECT_STREQ(Arg_GetString(args, 4), "-4");
    EXPECT_STREQ(Arg_GetString(args, 5), "");
    EXPECT_TRUE(Errors().empty());
}

TEST_F(ValueTest, GetBoolByKind) {
    RValue args[] = {Num(0.5), Num(0.6), Bool(true), Ptr(nullptr), I32(1), I64(0), Undef()};
    // Every ordered comparison with NaN is false, so a test written as val > 0.5 would return
    // false for this element.
    args[2].val = NAN; // a bool holding NaN counts as true
    bool expected[] = {false, true, true, false, true, false, false};
    // The bound 7 is the length of both arrays; a new case has to be added to both and to the
    // bound.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(Arg_GetBool(args, i), expected[i]) << i;
    EXPECT_TRUE(Errors().empty());
}

TEST_F(ValueTest, ArrayGetterRefusesImmutableArrays) {
    RValue& a = Str(nullptr);
    a.ArrayElementForWrite(0);
    EXPECT_EQ(Arg_GetArray(&a, 0, true), a.pArray);
    a.pArray->flags |= ARRAY_FLAG_IMMUTABLE;
    // The last argument asks for an array that may be changed. With false the immutable array is
    // still handed out, with true it is refused with null.
    EXPECT_EQ(Arg_GetArray(&a, 0, false), a.pArray);
    EXPECT_EQ(Arg_GetArray(&a, 0, true), nullptr);
    EXPECT_EQ(OneError(), "Unknown Function :: argument 0 cannot be an immutable array");
}

TEST_F(ValueTest, ReferenceGetters) {
    RValue args[] = {Ref(0x2000002, 4), Ref(0x2000001, 4), Num(2), Undef(), Num(9)};
    EXPECT_EQ(Arg_GetRefIndex(args, 0, 0x2000001, 10, nullptr, false, false), -1);
    auto e = Errors();
    // At least one report, not exactly one: only the first is pinned, and the ASSERT guards the
    // access to it.
    ASSERT_GE(e.size(), 1u);
    EXPECT_EQ(e[0], "Unknown Function argument 1 incorrect type (ds_map) expecting a ds_list");
    EXPECT_EQ(Arg_GetRefIndex(args, 1, 0x2000001, 10, nullptr, false, false), 4);
    EXPECT_EQ(Arg_GetRefIndex(args, 2, 0x2000001, 10, nullptr, false, false), 2); // a plain number is an index
    EXPECT_TRUE(Errors().empty());
    // With both closing flags set, undefined is accepted as "no reference": still -1, but without
    // a report.
    EXPECT_EQ(Arg_GetRefIndex(args, 3, 0x2000001, 10, nullptr, true, true), -1);
    EXPECT_TRUE(Errors().empty());
    // The index 9 is returned even though it was reported as too large, so the returned number
    // alone does not show that the check failed.
    EXPECT_EQ(Arg_GetRefIndex(args, 4, 0x2000001, 5, nullptr, false, false), 9);
    EXPECT_EQ(OneError(), "Unknown Function argument 5 invalid reference to (ds_list) - requested 9 max is 5");
    // Slots 0 and 2 are in use and slot 1 is empty. Index 2 passes; index 1 is below the maximum
    // of 3 but is refused because its slot is null, with the same message as an index out of
    // range.
    void* table[3] = {this, nullptr, this};
    Arg_GetRefIndex(args, 2, 0x2000001, 3, table, false, false);
    EXPECT_TRUE(Errors().empty());
    args[2] = 1.0;
    Arg_GetRefIndex(args, 2, 0x2000001, 3, table, false, false);
    EXPECT_EQ(OneError(), "Unknown Function argument 3 invalid reference to (ds_list) - requested 1 max is 3");
    // Here a callback decides instead of a table. It accepts only 0, so 1 is refused, and the
    // message has no maximum because none was given.
    Arg_GetRefIndexValidated(
        args, 2, 0x2000001, [](std::int32_t i) { return i == 0; }, false, false);
    EXPECT_EQ(OneError(), "Unknown Function argument 3 invalid reference to (ds_list) - requested 1");
}

TEST(RefTypes, NamesAndCodes) {
    EXPECT_EQ(RefType_FromName("sprite"), 0x1000001);
    EXPECT_EQ(RefType_FromName("tileset"), 0x100000D);
    // A failed lookup does not report: an unknown name gives -1, and an unknown code gives the
    // text "unknown" rather than null.
    EXPECT_EQ(RefType_FromName("nothing"), -1);
    EXPECT_STREQ(RefType_Name(0x4000004), "particle_system_instance");
    EXPECT_STREQ(RefType_Name(0x7777), "unknown");
}

TEST_F(ValueTest, Hashes) {
    EXPECT_EQ(Str("hello").Hash(), 0x3610A686u); // CRC-32 of the text
    EXPECT_EQ(Str("hello").Hash32(), 0x3610A686u);
    EXPECT_EQ(Undef().Hash(), 1u);
    EXPECT_EQ(Undef().Hash32(), 1u);
    // The 32-bit integer is sign-extended first, so -1 fills all 64 bits.
    EXPECT_EQ(I32(-1).Hash(), 0xFFFFFFFFFFFFFFFFull);
    // Hash() of a real is its IEEE 754 bit pattern, whereas Hash32() below truncates to an
    // integer: -3.7 becomes -3, stored as 0xFFFFFFFD.
    EXPECT_EQ(Num(1.0).Hash(), 0x3FF0000000000000ull);
    EXPECT_EQ(Num(-3.7).Hash32(), static_cast<std::uint32_t>(-3));
    RValue nullString;
    nullString.v64 = 0, nullString.flags = 0, nullString.kind = VALUE_STRING;
    EXPECT_EQ(nullString.Hash(), 0u);
    EXPECT_TRUE(Errors().empty());
    Unset().Hash();
    EXPECT_EQ(OneError(), "HASH argument is unset");
}

TEST_F(ValueTest, ScriptNumberConversionOfText) {
    // White space around the number is skipped, including the UTF-8 no-break space C2 A0, but any
    // other leftover character makes the result NaN. Hexadecimal text gives a real while it fits
    // 32 bits and an int64 beyond that. The no-break space case is split into two literals because
    // the digit 5 would otherwise be taken into the hex escape.
    struct Case {
        const char* text;
        std::uint32_t kind;
        double value; // NaN: expect NaN
    } cases[] = {
        {" 0x1F ", VALUE_REAL, 31},
        {"0x100000000", VALUE_INT64, 4294967296.0},
        {"0xg", VALUE_REAL, NAN},
        {"12ab", VALUE_REAL, NAN},
        {"", VALUE_REAL, 0},
        {"-Infinity", VALUE_REAL, -INFINITY},
        {"1X2", VALUE_REAL, NAN},
        {"\xC2\xA0"
         "5\t",
         VALUE_REAL, 5},
        {"+2.5e1", VALUE_REAL, 25},
    };
    for (const Case& c : cases) {
        RValue out;
        out.InitUndefined();
        String_ScriptToNumber(out, c.text, false);
        EXPECT_EQ(out.kind, c.kind) << c.text;
        // The kind decides which member may be compared, and NaN needs isnan because it never
        // equals itself.
        if (c.kind == VALUE_INT64)
            EXPECT_EQ(static_cast<double>(out.v64), c.value) << c.text;
        else if (std::isnan(c.value))
            EXPECT_TRUE(std::isnan(out.val)) << c.text;
        else
            EXPECT_EQ(out.val, c.value) << c.text;
    }
    RValue out;
    out.InitUndefined();
    String_ScriptToNumber(out, "0x1F", true);
    EXPECT_EQ(out.kind, VALUE_INT64); // the integer flag keeps hexadecimal text as int64
}

TEST(CharTests, HexDigitsAndNumberSpace) {
    EXPECT_TRUE(Char_IsHexDigit('f', 16));
    EXPECT_TRUE(Char_IsHexDigit('F', 16));
    // The second argument is the radix, so letters are refused for decimal.
    EXPECT_FALSE(Char_IsHexDigit('a', 10));
    EXPECT_TRUE(Char_IsHexDigit('9', 10));
    // The accepted set is wider than Unicode white space: it also holds the zero-width space
    // 0x200B, the byte order mark 0xFEFF, the private-use 0xE000, the surrogate 0xD800 and the
    // combining mark 0x903.
    for (std::uint32_t cp : {9u, 13u, 32u, 160u, 8232u, 0x2029u, 0x3000u, 0x200Bu, 0xFEFFu, 0xE000u, 0xD800u, 0x903u})
        EXPECT_TRUE(Char_IsNumberSpace(cp)) << cp;
    // The controls 133 and 159 are refused although 160 is accepted, and values past the last code
    // point 0x10FFFF give false.
    for (std::uint32_t cp : {0u, 14u, 65u, 133u, 159u, 0x4E00u, 0x1F600u, 0x110000u, 0x10FFFFu + 5u})
        EXPECT_FALSE(Char_IsNumberSpace(cp)) << cp;
}
