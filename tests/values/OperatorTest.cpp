// Arithmetic of values: result kinds per operand pair, wrapping, zero divisors, strings, errors.
#include "ValueTestSupport.h"

#include <cmath>
#include <functional>

namespace {
// Switches on the kind the value really has, so a wrong kind fails on the first line and the
// payload is still read through the field that belongs to it. The expected value travels as a
// double, so an int64 expectation has to be one that a double holds exactly, such as (1LL << 40) -
// 1 or INT64_MIN.
void ExpectValue(const RValue& v, std::uint32_t kind, double value, const char* what) {
    EXPECT_EQ(v.Kind(), kind) << what;
    switch (v.Kind()) {
        case VALUE_INT32:
            // The comparison is made in 64 bits: an expected value outside the int32 range fails
            // instead of being cut down to a match.
            EXPECT_EQ(v.v32, static_cast<std::int64_t>(value)) << what;
            break;
        case VALUE_INT64:
            EXPECT_EQ(v.v64, static_cast<std::int64_t>(value)) << what;
            break;
        default:
            // NaN is unequal to itself, so EXPECT_EQ would fail even on the right result.
            if (std::isnan(value))
                EXPECT_TRUE(std::isnan(v.val)) << what;
            else
                EXPECT_EQ(v.val, value) << what;
    }
}
} // namespace

// The order of the operands matters for the kind: int32 + bool stays int32, while bool + int32
// gives a real, both with the value 2. An int32 meeting an int64 gives an int64, and an integer
// meeting a real gives a real.
TEST_F(ValueTest, OperatorTableOfKindPairs) {
    using Op = std::function<RValue(const RValue&, const RValue&)>;
    Op add = [](const RValue& a, const RValue& b) { return a + b; };
    Op sub = [](const RValue& a, const RValue& b) { return a - b; };
    Op mul = [](const RValue& a, const RValue& b) { return a * b; };
    Op div = [](const RValue& a, const RValue& b) { return a / b; };
    Op mod = [](const RValue& a, const RValue& b) { return a % b; };
    // Integer results wrap in their own width: 65536 * 65536 is 2^32, whose low 32 bits are 0, and
    // INT32_MIN / -1 would be 2^31, which comes back as INT32_MIN. Integer quotients drop the
    // fraction (7 / 2 = 3), and a remainder takes the sign of the left operand (-7 % 3 = -1).
    struct Case {
        const char* what;
        Op op;
        RValue l, r;
        std::uint32_t kind;
        double value;
    } cases[] = {
        {"num+str", add, Num(1), Str("2"), VALUE_REAL, 3},
        {"i32+i32 wraps", add, I32(INT32_MAX), I32(1), VALUE_INT32, INT32_MIN},
        {"i32+num", add, I32(1), Num(0.5), VALUE_REAL, 1.5},
        {"i32+i64", add, I32(-1), I64(1LL << 40), VALUE_INT64, (1LL << 40) - 1},
        {"i32+bool", add, I32(1), Bool(true), VALUE_INT32, 2},
        {"i64+i64 wraps", add, I64(INT64_MAX), I64(1), VALUE_INT64, static_cast<double>(INT64_MIN)},
        {"i64+num", add, I64(2), Num(0.5), VALUE_REAL, 2.5},
        {"bool+i32", add, Bool(true), I32(1), VALUE_REAL, 2},
        {"i32-i32 wraps", sub, I32(INT32_MIN), I32(1), VALUE_INT32, INT32_MAX},
        {"str-num", sub, Str("5"), Num(2), VALUE_REAL, 3},
        {"i32-i64", sub, I32(1), I64(3), VALUE_INT64, -2},
        {"i32*i32 wraps", mul, I32(65536), I32(65536), VALUE_INT32, 0},
        {"i32*i64", mul, I32(-5), I64(2), VALUE_INT64, -10},
        {"i64*i32", mul, I64(3), I32(-2), VALUE_INT64, -6},
        {"i32*num", mul, I32(3), Num(0.5), VALUE_REAL, 1.5},
        {"bool*num", mul, Bool(true), Num(4), VALUE_REAL, 4},
        {"i32/i32", div, I32(7), I32(2), VALUE_INT32, 3},
        {"i32/i32 min", div, I32(INT32_MIN), I32(-1), VALUE_INT32, INT32_MIN},
        {"num/i32", div, Num(7), I32(2), VALUE_REAL, 3.5},
        {"i32/i64", div, I32(5), I64(2), VALUE_INT64, 2},
        {"i64/i64 min", div, I64(INT64_MIN), I64(-1), VALUE_INT64, static_cast<double>(INT64_MIN)},
        {"i32/num", div, I32(1), Num(4), VALUE_REAL, 0.25},
        {"num/0", div, Num(1), Num(0), VALUE_REAL, INFINITY},
        {"str/num", div, Str("9"), Num(3), VALUE_REAL, 3},
        {"i32%i32", mod, I32(-7), I32(3), VALUE_INT32, -1},
        {"i32%i32 min", mod, I32(INT32_MIN), I32(-1), VALUE_INT32, 0},
        {"num%num", mod, Num(-7), Num(3), VALUE_REAL, -1},
        {"i64%i32", mod, I64(-7), I32(3), VALUE_INT64, -1},
        {"i32%i64", mod, I32(7), I64(4), VALUE_INT64, 3},
        {"str%num", mod, Str("7"), Num(4), VALUE_REAL, 3},
        {"i32%num", mod, I32(7), Num(2.5), VALUE_REAL, 2},
    };
    for (Case& c : cases) {
        RValue r = c.op(c.l, c.r);
        ExpectValue(r, c.kind, c.value, c.what);
        r.Release();
    }
    // This covers the real 1 / 0 as well: it gives infinity and is not reported, unlike an integer
    // division by zero.
    EXPECT_TRUE(Errors().empty());
}

// A temporary left operand (the result of an operator, as in (x * y) / z) takes its own form of
// the operators; it must give what a named one gives, for numbers and for every other kind.
TEST_F(ValueTest, TemporaryLeftOperandsGiveTheNamedResults) {
    using Op = RValue (*)(const RValue&, const RValue&);
    // The two lambdas of a row differ only in RValue(a), which turns the left operand into a
    // temporary and so selects the other overload. A new operator with a temporary form needs a
    // row here with both.
    struct Form {
        const char* what;
        Op named, temporary;
    } forms[] = {
        {"+", [](const RValue& a, const RValue& b) { return a + b; },
         [](const RValue& a, const RValue& b) { return RValue(a) + b; }},
        {"-", [](const RValue& a, const RValue& b) { return a - b; },
         [](const RValue& a, const RValue& b) { return RValue(a) - b; }},
        {"*", [](const RValue& a, const RValue& b) { return a * b; },
         [](const RValue& a, const RValue& b) { return RValue(a) * b; }},
        {"/", [](const RValue& a, const RValue& b) { return a / b; },
         [](const RValue& a, const RValue& b) { return RValue(a) / b; }},
    };
    // One left value for each of five kinds. None of the right values is zero, so the errors that
    // do occur come from the operand kinds, for example a string on the left of *.
    const RValue lefts[] = {Num(7.5), I32(-9), I64(1LL << 40), Bool(true), Str("6")};
    const RValue rights[] = {Num(2), I32(4), Num(-0.5)};
    for (const Form& f : forms)
        for (const RValue& l : lefts)
            for (const RValue& r : rights) {
                RValue a = f.named(l, r);
                // Errors() hands over the lines since its last call, so it has to run between the
                // two operations. Otherwise the second list would hold the reports of both.
                const std::vector<std::string> namedErrors = Errors();
                RValue b = f.temporary(l, r);
                EXPECT_EQ(Errors(), namedErrors) << f.what << " " << l.KindName();
                EXPECT_EQ(a.Kind(), b.Kind()) << f.what << " " << l.KindName();
                // v64 covers the whole payload, so reals are compared bit by bit: a difference in
                // the last digit or in the sign of zero fails, where comparing val would let 0.0
                // and -0.0 pass as equal.
                EXPECT_EQ(a.v64, b.v64) << f.what << " " << l.KindName();
                // The results may be strings with a reference of their own. They are released only
                // after the comparisons, since releasing a string clears its pointer.
                a.Release();
                b.Release();
            }
    // And the chain itself: ((x * y) / z) - w with x in memory and the rest temporaries.
    RValue x = Num(3), y = Num(1.25), z = Num(0.5), w = Num(1);
    // 3 * 1.25 = 3.75, / 0.5 = 7.5, - 1 = 6.5. Each step is exact in binary, so the result can be
    // compared without a tolerance.
    RValue chained = x * y / z - w;
    EXPECT_EQ(chained.val, 6.5);
    EXPECT_TRUE(Errors().empty());
}

// With integers on both sides the error is reported and the left value keeps both its number and
// its kind: int32 5 / int64 0 stays int32, though a valid division of that pair gives an int64.
// The remainder with a real divisor reports too but stores NaN, and a NaN divisor is reported just
// like zero.
TEST_F(ValueTest, ZeroDivisorsReportAndLeaveTheLeftValue) {
    struct Case {
        RValue l, r;
        bool mod;
        const char* error;
        std::uint32_t kind;
        double value;
    } cases[] = {
        {I32(5), I32(0), false, "divide by zero", VALUE_INT32, 5},
        {I64(5), I32(0), false, "divide by zero", VALUE_INT64, 5},
        {I32(5), I64(0), false, "divide by zero", VALUE_INT32, 5},
        {I32(5), I32(0), true, "unable to mod by 0", VALUE_INT32, 5},
        {I64(5), I64(0), true, "unable to mod by 0", VALUE_INT64, 5},
        {Num(5), Num(0), true, "unable to mod by 0", VALUE_REAL, NAN},
        {I32(5), Num(NAN), true, "unable to mod by 0", VALUE_REAL, NAN},
    };
    for (Case& c : cases) {
        // The compound operators change their left side, so they work on a copy. The operands are
        // plain numbers and need no release.
        RValue v = c.l;
        if (c.mod)
            v %= c.r;
        else
            v /= c.r;
        // Taking the line also clears it, so that the next case starts with no errors pending.
        EXPECT_EQ(OneError(), c.error);
        ExpectValue(v, c.kind, c.value, c.error);
    }
}

TEST_F(ValueTest, StringsInArithmetic) {
    RValue& s = Str("2");
    // Adding a number to a string neither joins nor converts: it reports and leaves the text
    // alone. The lines below repeat this with a plain int and a plain double on the right, which
    // have to behave like an RValue there.
    s += Num(1);
    EXPECT_EQ(OneError(), "unable to add a number to string");
    EXPECT_STREQ(s.GetStringOrEmpty(), "2");
    s += 1;
    EXPECT_EQ(OneError(), "unable to add a number to string");
    s += 1.5;
    EXPECT_EQ(OneError(), "unable to add a number to string");

    RValue three = Num(3);
    RValue& ab = Str("ab");
    // A number on the left of * repeats the string on the right, here 3 times. The result is a
    // string that the test must release itself, as the fixture only releases what Str made.
    RValue rep = three * ab;
    EXPECT_STREQ(rep.GetStringOrEmpty(), "ababab");
    rep.Release();
    // A negative count gives an empty text, but the result is still of the string kind and no
    // error is reported.
    RValue none = I32(-2) * ab;
    EXPECT_STREQ(none.GetStringOrEmpty(), "");
    EXPECT_EQ(none.Kind(), VALUE_STRING);
    none.Release();
    RValue b = Bool(true) * ab;
    EXPECT_STREQ(b.GetStringOrEmpty(), "ab");
    b.Release();
    RValue nullRec;
    // A string value without any record, built by hand. Repeating it has to give an empty text and
    // must not follow the null pointer.
    nullRec.v64 = 0, nullRec.flags = 0, nullRec.kind = VALUE_STRING;
    RValue fromNull = Num(4) * nullRec;
    EXPECT_STREQ(fromNull.GetStringOrEmpty(), "");
    fromNull.Release();
    // Has to stand before the next product, which reports on purpose.
    EXPECT_TRUE(Errors().empty());

    // Repetition works in one direction only: with the string on the left the product is a type
    // error, and the result keeps the left text. The message names *= even though the expression
    // uses *.
    RValue bad = ab * three;
    EXPECT_EQ(OneError(), "invalid type for *= lhs=ab (type=1), rhs=3 (type=0)");
    EXPECT_STREQ(bad.GetStringOrEmpty(), "ab");
    bad.Release();

    RValue& n = Str("3");
    // Unlike s += 1 above, ++ and -- read the text as a number: "3" becomes the real 4, and the
    // value is no longer a string.
    ++n;
    ExpectValue(n, VALUE_REAL, 4, "++ string");
    RValue& m = Str("3");
    --m;
    ExpectValue(m, VALUE_REAL, 2, "-- string");
    RValue& q = Str("8");
    const RValue& same = q; // the same value on both sides
    q -= same;              // the right operand is read before the string goes
    ExpectValue(q, VALUE_REAL, 0, "s -= s");
}

TEST_F(ValueTest, TypeErrorsNameBothOperands) {
    RValue u = Undef();
    u += Num(1);
    EXPECT_EQ(OneError(), "invalid type for += lhs=undefined (type=5), rhs=1 (type=0)");
    EXPECT_EQ(u.Kind(), VALUE_UNDEFINED);
    u += 2;
    EXPECT_EQ(OneError(), "invalid type for += lhs=undefined (type=5), rhs=2 (type=0)");
    u += 2.5;
    EXPECT_EQ(OneError(), "invalid type for += lhs=undefined (type=5), rhs=2.50 (type=0)");
    // There is no right operand here, so the message shows the value itself on both sides.
    ++u;
    EXPECT_EQ(OneError(), "invalid type for ++ lhs=undefined (type=5), rhs=undefined (type=5)");
    --u;
    EXPECT_EQ(OneError(), "invalid type for -- lhs=undefined (type=5), rhs=undefined (type=5)");
    int x = 0;
    RValue n = Num(1);
    n /= Ptr(&x);
    // Only the number of lines is checked for this pointer. The null pointer below has a fixed
    // text, so its message can be compared whole; its lhs=1 also shows that the failed division
    // left n as it was.
    EXPECT_EQ(Errors().size(), 1u);
    n %= Ptr(nullptr);
    EXPECT_EQ(OneError(), "invalid type for %= lhs=1 (type=0), rhs=null (type=3)");
    // A bool on the left becomes a number before the divisor is looked at.
    for (const char* op : {"/=", "%="}) {
        RValue b = Bool(true);
        if (op[0] == '/')
            b /= Ptr(nullptr);
        else
            b %= Ptr(nullptr);
        EXPECT_EQ(OneError(), std::string("invalid type for ") + op + " lhs=1 (type=0), rhs=null (type=3)");
        // The conversion outlasts the failed operation: b is now the real 1 and no longer a bool.
        ExpectValue(b, VALUE_REAL, 1, op);
    }
    RValue i = I32(4);
    i /= Ptr(nullptr); // an int32 divides by the pointer read as a number
    EXPECT_EQ(OneError(), "REAL argument incorrect type ptr");
    RValue un = Unset();
    un -= Num(1);
    // Taken once into a variable, because a second call would find the list already emptied. The
    // size check is an ASSERT, as the lines after it index the list.
    auto e = Errors();
    ASSERT_EQ(e.size(), 2u); // the text of the unset operand reports too
    EXPECT_EQ(e[0], "STRING argument is unset");
    EXPECT_EQ(e[1], "invalid type for -= lhs= (type=16777215), rhs=1 (type=0)");
}

TEST_F(ValueTest, IncrementsAndPostForms) {
    RValue i = I32(INT32_MAX);
    ++i;
    ExpectValue(i, VALUE_INT32, INT32_MIN, "++ wraps");
    --i;
    ExpectValue(i, VALUE_INT32, INT32_MAX, "-- wraps");
    RValue b = Bool(true);
    b += 1;
    ExpectValue(b, VALUE_REAL, 2, "bool += 1");
    RValue l = I64(9);
    l += 1;
    ExpectValue(l, VALUE_INT64, 10, "i64 += int");
    RValue d = I32(1);
    d += 0.5;
    ExpectValue(d, VALUE_REAL, 1.5, "i32 += double");

    RValue& s = Str("7");
    RValue old;
    old.InitUndefined();
    s.PostIncrement(old);
    EXPECT_STREQ(old.GetStringOrEmpty(), "7"); // the old value with its own reference
    ExpectValue(s, VALUE_REAL, 8, "post ++");
    // s gave up its reference when it became a number, so old is the only holder left. A count of
    // 2 would mean a leaked reference.
    EXPECT_EQ(Count(old), 1);
    old.Release();
    RValue k = I32(3), was;
    was.InitUndefined();
    k.PostDecrement(was);
    ExpectValue(was, VALUE_INT32, 3, "post -- old");
    ExpectValue(k, VALUE_INT32, 2, "post -- new");
}

TEST_F(ValueTest, MixedAndIntegerDivision) {
    RValue r = RValue_AddToInt(2, Str("3"));
    ExpectValue(r, VALUE_REAL, 5, "int + value");
    // Both operands are integers, yet the result is a real: 2 - 5 gives -3 as VALUE_REAL.
    r = RValue_SubtractFromInt(2, I32(5));
    ExpectValue(r, VALUE_REAL, -3, "int - value");
    r = RValue_MultiplyDoubleValue(0.5, I32(4));
    ExpectValue(r, VALUE_REAL, 2, "double * value");
    RValue rep = RValue_MultiplyIntValue(2, Str("x"));
    EXPECT_STREQ(rep.GetStringOrEmpty(), "xx");
    rep.Release();

    // The quotient loses its fraction toward zero and keeps the number kind of the left operand:
    // -7 / 2 = -3.5 becomes -3, as a real or as an int32. The string "9" counts as a real, so 9 /
    // 4 = 2.25 gives the real 2. INT64_MIN / -1 does not fit and comes back as INT64_MIN.
    struct Case {
        RValue l, r;
        std::uint32_t kind;
        double value;
    } cases[] = {
        {Num(-7), Num(2), VALUE_REAL, -3},
        {I32(-7), I32(2), VALUE_INT32, -3},
        {I64(1LL << 40), I32(2), VALUE_INT64, static_cast<double>(1LL << 39)},
        {Str("9"), Num(4), VALUE_REAL, 2},
        {I64(INT64_MIN), Num(-1), VALUE_INT64, static_cast<double>(INT64_MIN)},
    };
    for (Case& c : cases) {
        RValue out;
        out.InitUndefined();
        RValue_IntDivide(out, c.l, c.r);
        ExpectValue(out, c.kind, c.value, "div");
    }
    // Starts as the int32 1, so the check below fails if a zero divisor leaves the result
    // untouched. This differs from /=, which keeps the left value: here the real 0 is stored.
    RValue out = I32(1);
    RValue_IntDivideInt64(out, Num(5), 0);
    EXPECT_EQ(OneError(), "divide by zero");
    ExpectValue(out, VALUE_REAL, 0, "div by 0");
    RValue self = I32(9);
    // 9 / 2 = 4. The operands must be read before the result is written, or the division would
    // work on its own output.
    RValue_IntDivide(self, self, I32(2)); // result and operand the same value
    ExpectValue(self, VALUE_INT32, 4, "in place");
}

TEST_F(ValueTest, BitwiseForms) {
    // The bitwise operators give an int64 for each pair of kinds tried here, even for int32 with
    // int32.
    ExpectValue(I32(6) | Num(1), VALUE_INT64, 7, "|");
    ExpectValue(I32(6) & I64(3), VALUE_INT64, 2, "&");
    // Reals lose their fraction first: 5.9 becomes 5, and 5 ^ 1 = 4.
    ExpectValue(Num(5.9) ^ Num(1), VALUE_INT64, 4, "^");
    // The shift count is taken modulo 64, so 65 shifts by 1. In C++ itself a shift by the full
    // width or more is undefined.
    ExpectValue(Num(1) << Num(65), VALUE_INT64, 2, "<< modulo 64");
    // The right shift keeps the sign: -8 gives -4 and not a large positive number.
    ExpectValue(I32(-8) >> I32(1), VALUE_INT64, -4, ">>");
    ExpectValue(~I32(0), VALUE_INT64, -1, "~");
    EXPECT_TRUE(Errors().empty());
}

TEST_F(ValueTest, HugeRepetitionIsAnAllocationFailure) {
    RValue& big = Str(nullptr);
    big.SetString(std::string(1 << 16, 'x').c_str());
    // 2^16 repetitions of 2^16 characters. The product does not fit in 32 bits, so a length
    // computed in that width would wrap to 0.
    RValue count = Num(1 << 16); // 2^32 bytes
    RValue r = count * big;
    // The failure still hands back a proper string value, empty and to be released like any other.
    EXPECT_EQ(r.Kind(), VALUE_STRING);
    EXPECT_STREQ(r.GetStringOrEmpty(), "");
    EXPECT_EQ(Errors().size(), 1u);
    r.Release();
}
