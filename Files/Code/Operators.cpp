// Arithmetic of values for compiled code: compound assignments, binary forms, increments,
// integer division, string repetition and the bitwise forms.
#include "Files/Code/Error.h"
#include "Files/Code/NumberParse.h"
#include "Files/Code/RValue.h"
#include "Files/Code/String.h"
#include "Files/Code/ValueText.h"

#include <cmath>
#include <cstring>

namespace {
// Two's-complement wrapping without signed overflow.
inline std::int32_t Op_Add32(std::int32_t a, std::int32_t b) {
    // 2147483647 + 1 gives -2147483648.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
inline std::int32_t Op_Sub32(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
inline std::int32_t Op_Mul32(std::int32_t a, std::int32_t b) {
    // The high bits are dropped: 65536 * 65536 gives 0, with no step up to int64.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
inline std::int64_t Op_Add64(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
inline std::int64_t Op_Sub64(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}
inline std::int64_t Op_Mul64(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b));
}
// Quotient and remainder with the smallest value over -1 defined (quotient the value, remainder 0).
template <typename T> inline T Op_Div(T a, T b) {
    // Negating in unsigned arithmetic keeps -2147483648 / -1, whose true quotient does not fit, at
    // -2147483648; 7 / -1 is still -7. Other quotients are cut toward zero, as in -7 / 2 = -3. b
    // must not be 0: callers test that first.
    return (b == -1) ? static_cast<T>(0 - static_cast<std::make_unsigned_t<T>>(a)) : a / b;
}
template <typename T> inline T Op_Rem(T a, T b) {
    // Any value over -1 leaves 0, and dividing the smallest value by -1, which would overflow, is
    // avoided.
    return (b == -1) ? 0 : a % b;
}

inline double Op_Real(const RValue& r) {
    return r.Kind() == VALUE_REAL ? r.val : r.ToReal();
}

// The setters write payload and kind alone. They release nothing and leave the flags, so a string
// on the left goes through Op_StringToNumber instead.
inline void Op_SetNumber(RValue& v, double d) {
    v.val = d;
    v.kind = VALUE_REAL;
}
inline void Op_SetInt64(RValue& v, std::int64_t n) {
    v.v64 = n;
    v.kind = VALUE_INT64;
}
inline void Op_SetInt32(RValue& v, std::int32_t n) {
    // Cleared first so that no bits of a former 64-bit payload remain beside the 32-bit number.
    v.v64 = 0;
    v.v32 = n;
    v.kind = VALUE_INT32;
}
// A string on the left becomes a number: its record goes first.
inline void Op_StringToNumber(RValue& v, double d) {
    // d has to be computed before the call, because the text it was read from is given up here.
    v.Release();
    v.flags = 0;
    v.v64 = 0;
    Op_SetNumber(v, d);
}

// The divisor of a remainder that is not an integer pair: 0 or NaN is reported, the result NaN.
inline double Op_ModDivisor(const RValue& r) {
    double d = Op_Real(r);
    if (d == 0 || std::isnan(d)) Error_Report("unable to mod by 0");
    return d;
}

// Gives back the copy's reference if apply leaves by an exception. On success Op_CopyApply disarms
// it, and the reference passes to the caller with the returned value.
struct OpReleaseOnUnwind {
    RValue& v;
    bool armed = true;
    ~OpReleaseOnUnwind() {
        if (armed) v.Release();
    }
};

// Binary forms are the compound assignment run on a copy of the left operand, so both share result
// kinds and error texts, and the operand itself is unchanged. If a reported error returns, the
// caller gets the copy as the assignment left it.
template <typename F> RValue Op_CopyApply(const RValue& left, F apply) {
    RValue out;
    out.CopyInit(left);
    OpReleaseOnUnwind guard{out};
    apply(out);
    guard.armed = false;
    return out;
}

RValue Op_Number(double d) {
    RValue v;
    v.InitNumber(d);
    return v;
}
RValue Op_Int32(std::int32_t n) {
    RValue v;
    v.InitInt32(n);
    return v;
}
RValue Op_Int64(std::int64_t n) {
    RValue v;
    v.InitInt64(n);
    return v;
}
} // namespace

// The local guard's destructor frees both buffers, so the texts do not leak if Error_Report leaves
// by an exception.
void RValue_ReportOperatorTypeError(const char* op, const RValue& left, const RValue& right) {
    TextBuffer l = {}, r = {};
    struct Free2 {
        TextBuffer &a, &b;
        ~Free2() {
            a.Free();
            b.Free();
        }
    } release{l, r};
    l.AppendValue(left);
    r.AppendValue(right);
    Error_Report("invalid type for %s lhs=%s (type=%d), rhs=%s (type=%d)", op, l.data ? l.data : "",
                 static_cast<int>(left.Kind()), r.data ? r.data : "", static_cast<int>(right.Kind()));
}

// ---- +=

RValue& RValue::AddAssignSlow(const RValue& r) {
    // The left kind picks the case and, together with the right kind, the kind of the result. The
    // error cases leave the left value as it was.
    switch (Kind()) {
        case VALUE_REAL:
            Op_SetNumber(*this, val + Op_Real(r));
            break;
        case VALUE_STRING:
            // A string takes only another string here; a number on the right is not turned into
            // text.
            if (r.Kind() == VALUE_STRING)
                String_Concatenate(*this, r);
            else
                Error_Report("unable to add a number to string");
            break;
        case VALUE_INT32:
            // A real on the right makes the sum real and an int64 makes it int64: 3 plus real 0.5
            // is 3.5. Other kinds, a bool among them, are converted to int32, so the sum stays
            // int32 and wraps.
            if (r.Kind() == VALUE_REAL)
                Op_SetNumber(*this, static_cast<double>(v32) + r.val);
            else if (r.Kind() == VALUE_INT64)
                Op_SetInt64(*this, Op_Add64(v32, r.v64));
            else
                Op_SetInt32(*this, Op_Add32(v32, r.ToInt32()));
            break;
        case VALUE_INT64:
            if (r.Kind() == VALUE_REAL)
                Op_SetNumber(*this, static_cast<double>(v64) + r.val);
            else
                Op_SetInt64(*this, Op_Add64(v64, r.ToInt64()));
            break;
        case VALUE_BOOL:
            // A bool keeps its payload in val like a real, so the sum is a real and no longer a
            // bool.
            Op_SetNumber(*this, val + Op_Real(r));
            break;
        default:
            RValue_ReportOperatorTypeError("+=", *this, r);
            break;
    }
    return *this;
}

RValue& RValue::operator+=(int n) {
    switch (Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL:
            Op_SetNumber(*this, val + n);
            break;
        case VALUE_STRING:
            Error_Report("unable to add a number to string");
            break;
        case VALUE_INT32:
            Op_SetInt32(*this, Op_Add32(v32, n));
            break;
        case VALUE_INT64:
            Op_SetInt64(*this, Op_Add64(v64, n));
            break;
        default:
            // The report takes two values, so n is wrapped as one.
            RValue_ReportOperatorTypeError("+=", *this, Op_Number(n));
            break;
    }
    return *this;
}

RValue& RValue::operator+=(double x) {
    switch (Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL:
            Op_SetNumber(*this, val + x);
            break;
        case VALUE_STRING:
            Error_Report("unable to add a number to string");
            break;
        case VALUE_INT32:
            // The result is real even for a whole x: int32 3 += 1.0 gives real 4.
            Op_SetNumber(*this, static_cast<double>(v32) + x);
            break;
        case VALUE_INT64:
            // An int64 beyond 2^53 can lose low bits here: 9007199254740993 becomes
            // 9007199254740992 before x is added.
            Op_SetNumber(*this, static_cast<double>(v64) + x);
            break;
        default:
            RValue_ReportOperatorTypeError("+=", *this, Op_Number(x));
            break;
    }
    return *this;
}

// ---- -=

RValue& RValue::SubAssignSlow(const RValue& r) {
    switch (Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL:
            Op_SetNumber(*this, val - Op_Real(r));
            break;
        case VALUE_STRING: {
            // Unlike in +=, a string on the left is read as a number: "10" - 3 gives real 7. Both
            // operands are read before the record is released, which also covers x -= x.
            double d = ToReal() - Op_Real(r);
            Op_StringToNumber(*this, d);
            break;
        }
        case VALUE_INT32:
            // Same choice of kinds as in +=: int32 3 minus int64 5 is int64 -2.
            if (r.Kind() == VALUE_REAL)
                Op_SetNumber(*this, static_cast<double>(v32) - r.val);
            else if (r.Kind() == VALUE_INT64)
                Op_SetInt64(*this, Op_Sub64(v32, r.v64));
            else
                Op_SetInt32(*this, Op_Sub32(v32, r.ToInt32()));
            break;
        case VALUE_INT64:
            if (r.Kind() == VALUE_REAL)
                Op_SetNumber(*this, static_cast<double>(v64) - r.val);
            else
                Op_SetInt64(*this, Op_Sub64(v64, r.ToInt64()));
            break;
        default:
            RValue_ReportOperatorTypeError("-=", *this, r);
            break;
    }
    return *this;
}

// ---- *=

RValue& RValue::MulAssignSlow(const RValue& r) {
    // Tested before the switch, whose numeric cases would read the text as a number. With 3 on the
    // left and "ab" on the right the result is "ababab".
    if (Kind_InMask(Kind(), KIND_MASK_REPEAT_NUMERIC) && r.Kind() == VALUE_STRING) {
        RepeatString(r);
        return *this;
    }
    switch (Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL:
            Op_SetNumber(*this, val * Op_Real(r));
            break;
        case VALUE_INT32:
            // Two int32 values stay int32 and wrap. Kinds other than the integers give a real
            // here, where += converts a bool to int32: int32 3 times true is real 3.
            if (r.Kind() == VALUE_INT32)
                Op_SetInt32(*this, Op_Mul32(v32, r.v32));
            else if (r.Kind() == VALUE_INT64)
                Op_SetInt64(*this, Op_Mul64(v32, r.v64));
            else
                Op_SetNumber(*this, static_cast<double>(v32) * Op_Real(r));
            break;
        case VALUE_INT64:
            if (r.Kind() == VALUE_INT32)
                Op_SetInt64(*this, Op_Mul64(v64, r.v32));
            else if (r.Kind() == VALUE_INT64)
                Op_SetInt64(*this, Op_Mul64(v64, r.v64));
            else
                Op_SetNumber(*this, static_cast<double>(v64) * Op_Real(r));
            break;
        default:
            RValue_ReportOperatorTypeError("*=", *this, r);
            break;
    }
    return *this;
}

// ---- /=

RValue& RValue::DivAssignSlow(const RValue& r) {
    // The right kind is read before a bool on the left changes its own, as r may be *this.
    const std::uint32_t rk = r.Kind();
    switch (Kind()) {
        case VALUE_BOOL:
            // A bool on the left is a number from here on, also when the divisor is refused.
            kind = VALUE_REAL;
            [[fallthrough]];
        case VALUE_REAL:
            // With a real on the left a zero divisor is not reported: 1 / 0 gives infinity and 0 /
            // 0 NaN. A pointer is refused.
            if (rk == VALUE_PTR)
                RValue_ReportOperatorTypeError("/=", *this, r);
            else
                Op_SetNumber(*this, val / Op_Real(r));
            break;
        case VALUE_STRING: {
            // The text is read as a number and the quotient is real: "9" / 2 gives 4.5.
            double d = ToReal() / Op_Real(r);
            Op_StringToNumber(*this, d);
            break;
        }
        case VALUE_INT32:
            // Two integers divide as integers, cut toward zero: 7 / 2 is 3. Zero is caught first,
            // since integer division by it is undefined, and the left value then stays as it was.
            if (rk == VALUE_INT32) {
                if (r.v32 == 0)
                    Error_Report("divide by zero");
                else
                    Op_SetInt32(*this, Op_Div(v32, r.v32));
            } else if (rk == VALUE_INT64) {
                if (r.v64 == 0)
                    Error_Report("divide by zero");
                else
                    Op_SetInt64(*this, Op_Div<std::int64_t>(v32, r.v64));
            } else {
                // A real, bool or string divisor gives a real quotient, and zero passes
                // unreported: int32 7 / 2.0 is 3.5.
                Op_SetNumber(*this, static_cast<double>(v32) / Op_Real(r));
            }
            break;
        case VALUE_INT64:
            if (rk == VALUE_PTR) {
                RValue_ReportOperatorTypeError("/=", *this, r);
            } else if (rk == VALUE_INT32 || rk == VALUE_INT64) {
                // The divisor is widened so that one zero test and one 64-bit division serve both
                // integer kinds.
                std::int64_t d = rk == VALUE_INT32 ? r.v32 : r.v64;
                if (d == 0)
                    Error_Report("divide by zero");
                else
                    Op_SetInt64(*this, Op_Div(v64, d));
            } else {
                Op_SetNumber(*this, static_cast<double>(v64) / Op_Real(r));
            }
            break;
        default:
            RValue_ReportOperatorTypeError("/=", *this, r);
            break;
    }
    return *this;
}

// ---- %=

RValue& RValue::operator%=(const RValue& r) {
    const std::uint32_t rk = r.Kind();
    switch (Kind()) {
        case VALUE_BOOL:
            kind = VALUE_REAL; // as in /=
            [[fallthrough]];
        case VALUE_REAL:
            // std::fmod keeps the sign of the left value: -7.5 by 2 leaves -1.5. The divisor is
            // checked before val is overwritten, so an exception from the report leaves the old
            // payload.
            if (rk == VALUE_PTR)
                RValue_ReportOperatorTypeError("%=", *this, r);
            else
                Op_SetNumber(*this, std::fmod(val, Op_ModDivisor(r)));
            break;
        case VALUE_STRING: {
            double l = ToReal();
            double d = Op_ModDivisor(r);
            Op_StringToNumber(*this, std::fmod(l, d));
            break;
        }
        case VALUE_INT32:
            if (rk == VALUE_PTR) {
                RValue_ReportOperatorTypeError("%=", *this, r);
            } else if (rk == VALUE_INT32) {
                // The remainder takes the sign of the left value, so -7 by 3 is -1 and not 2. Zero
                // is reported without calling Op_Rem, whose division would be undefined.
                if (r.v32 == 0)
                    Error_Report("unable to mod by 0");
                else
                    Op_SetInt32(*this, Op_Rem(v32, r.v32));
            } else if (rk == VALUE_INT64) {
                if (r.v64 == 0)
                    Error_Report("unable to mod by 0");
                else
                    Op_SetInt64(*this, Op_Rem<std::int64_t>(v32, r.v64));
            } else {
                // The remainder is real: int32 7 by 2.5 leaves 2.
                Op_SetNumber(*this, std::fmod(static_cast<double>(v32), Op_ModDivisor(r)));
            }
            break;
        case VALUE_INT64:
            if (rk == VALUE_PTR) {
                RValue_ReportOperatorTypeError("%=", *this, r);
            } else if (rk == VALUE_INT32 || rk == VALUE_INT64) {
                std::int64_t d = rk == VALUE_INT32 ? r.v32 : r.v64;
                if (d == 0)
                    Error_Report("unable to mod by 0");
                else
                    Op_SetInt64(*this, Op_Rem(v64, d));
            } else {
                Op_SetNumber(*this, std::fmod(static_cast<double>(v64), Op_ModDivisor(r)));
            }
            break;
        default:
            RValue_ReportOperatorTypeError("%=", *this, r);
            break;
    }
    return *this;
}

// ---- ++ and --

RValue& RValue::operator++() {
    switch (Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL:
            Op_SetNumber(*this, val + 1);
            break;
        case VALUE_STRING:
            // A numeric text becomes a real, so "4" turns into 5, whereas += with a number reports
            // a string on the left.
            Op_StringToNumber(*this, ToReal() + 1);
            break;
        case VALUE_INT32:
            // Wraps at the top and stays int32: 2147483647 becomes -2147483648.
            Op_SetInt32(*this, Op_Add32(v32, 1));
            break;
        case VALUE_INT64:
            Op_SetInt64(*this, Op_Add64(v64, 1));
            break;
        default:
            // There is one operand, so the report shows it on both sides.
            RValue_ReportOperatorTypeError("++", *this, *this);
            break;
    }
    return *this;
}

// Mirrors ++ case by case: a string turns into a real, and int32 -2147483648 wraps to 2147483647.
RValue& RValue::operator--() {
    switch (Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL:
            Op_SetNumber(*this, val - 1);
            break;
        case VALUE_STRING:
            Op_StringToNumber(*this, ToReal() - 1);
            break;
        case VALUE_INT32:
            Op_SetInt32(*this, Op_Sub32(v32, 1));
            break;
        case VALUE_INT64:
            Op_SetInt64(*this, Op_Sub64(v64, 1));
            break;
        default:
            RValue_ReportOperatorTypeError("--", *this, *this);
            break;
    }
    return *this;
}

// result takes the old value before the step, so it must be a different object from *this;
// otherwise it would end up holding the new value.
void RValue::PostIncrement(RValue& result) {
    result = *this;
    ++*this;
}

void RValue::PostDecrement(RValue& result) {
    result = *this;
    --*this;
}

// ---- String repetition

void RValue::RepeatString(const RValue& text) {
    // The count is read before the number is wiped below. Zero or a negative count gives an empty
    // text.
    const std::int32_t n = ToInt32();
    const StringPayload* rec = text.Kind() == VALUE_STRING ? text.pString : nullptr;
    const char* t = rec && rec->text ? rec->text : "";
    const std::size_t len = rec && rec->text ? rec->Length() : 0;
    // For count 3 and "ab", total is 6 and the loop copies at 0, 2 and 4. An empty text makes
    // total 0, so the loop, which steps by len, does not run at all instead of never ending.
    const std::size_t total = n > 0 ? static_cast<std::size_t>(n) * len : 0;
    char* out = nullptr;
    StringPayload* result = StringPayload::CreateWithLength(total, &out);
    // When no record could be made, the result falls back to an empty string.
    if (result)
        for (std::size_t i = 0; i < total; i += len) std::memcpy(out + i, t, len);
    else
        result = StringPayload::CreateCopy(String_Empty(), 0);
    // The old value is dropped only once the new text is complete.
    Release();
    InitUndefined();
    pString = result;
    kind = VALUE_STRING;
}

// ---- Binary forms

RValue RValue::AddSlow(const RValue& r) const {
    return Op_CopyApply(*this, [&](RValue& v) { v += r; });
}
RValue RValue::SubSlow(const RValue& r) const {
    return Op_CopyApply(*this, [&](RValue& v) { v -= r; });
}
RValue RValue::MulSlow(const RValue& r) const {
    return Op_CopyApply(*this, [&](RValue& v) { v *= r; });
}
RValue RValue::DivSlow(const RValue& r) const {
    return Op_CopyApply(*this, [&](RValue& v) { v /= r; });
}
RValue RValue::operator%(const RValue& r) const {
    return Op_CopyApply(*this, [&](RValue& v) { v %= r; });
}
// n is wrapped as an int32, so an int32 on the left gives an int32: 7 + 2 stays an integer.
RValue RValue::operator+(int n) const {
    return Op_CopyApply(*this, [&](RValue& v) { v += Op_Int32(n); });
}
RValue RValue::operator-(int n) const {
    return Op_CopyApply(*this, [&](RValue& v) { v -= Op_Int32(n); });
}
RValue RValue::operator*(int n) const {
    return Op_CopyApply(*this, [&](RValue& v) { v *= Op_Int32(n); });
}
// An n of 0 is reported by %=, for an integer as for a real on the left.
RValue RValue::operator%(int n) const {
    return Op_CopyApply(*this, [&](RValue& v) { v %= Op_Int32(n); });
}
RValue RValue::operator+(double x) const {
    return Op_CopyApply(*this, [&](RValue& v) { v += x; });
}
// x is wrapped as a real, so an integer on the left gives a real: int32 7 - 0.5 is 6.5.
RValue RValue::operator-(double x) const {
    return Op_CopyApply(*this, [&](RValue& v) { v -= Op_Number(x); });
}
RValue RValue::operator*(double x) const {
    return Op_CopyApply(*this, [&](RValue& v) { v *= Op_Number(x); });
}
// A numeric left value over 0.0 is not reported; it gives an infinity or NaN.
RValue RValue::operator/(double x) const {
    return Op_CopyApply(*this, [&](RValue& v) { v /= Op_Number(x); });
}

// Here the plain int is on the left and becomes a real, so the sum is real even for an integer v:
// 2 + int32 3 is real 5. The operator forms above keep such sums integer.
RValue RValue_AddToInt(int n, const RValue& v) {
    return Op_CopyApply(Op_Number(n), [&](RValue& out) { out += v; });
}
// n is the left operand, so 10 and int32 3 give real 7.
RValue RValue_SubtractFromInt(int n, const RValue& v) {
    return Op_CopyApply(Op_Number(n), [&](RValue& out) { out -= v; });
}
RValue RValue_MultiplyIntValue(int n, const RValue& v) {
    return Op_CopyApply(Op_Number(n), [&](RValue& out) { out *= v; });
}
RValue RValue_AddToDouble(double x, const RValue& v) {
    return Op_CopyApply(Op_Number(x), [&](RValue& out) { out += v; });
}
RValue RValue_MultiplyDoubleValue(double x, const RValue& v) {
    return Op_CopyApply(Op_Number(x), [&](RValue& out) { out *= v; });
}

// ---- Bitwise forms

RValue RValue::operator|(const RValue& r) const {
    // Both sides are converted to int64 and the result is int64 whatever their kinds: int32 6 |
    // int32 1 is int64 7. The other bitwise forms do the same.
    return Op_Int64(ToInt64() | r.ToInt64());
}
RValue RValue::operator&(const RValue& r) const {
    return Op_Int64(ToInt64() & r.ToInt64());
}
RValue RValue::operator^(const RValue& r) const {
    return Op_Int64(ToInt64() ^ r.ToInt64());
}
RValue RValue::operator<<(const RValue& r) const {
    // Shifting as unsigned avoids undefined behaviour for negative values, and the mask keeps the
    // count in 0 to 63: a count of 64 shifts by 0 and 65 by 1.
    return Op_Int64(static_cast<std::int64_t>(static_cast<std::uint64_t>(ToInt64()) << (r.ToInt64() & 63)));
}
RValue RValue::operator>>(const RValue& r) const {
    // The value stays signed, so the sign bit is copied in: -8 >> 1 is -4.
    return Op_Int64(ToInt64() >> (r.ToInt64() & 63));
}
RValue RValue::operator~() const {
    return Op_Int64(~ToInt64());
}

// ---- Integer division

void RValue_IntDivideInt64(RValue& result, const RValue& left, std::int64_t d) {
    // The quotient is built in out, since result may be the same object as left. result is
    // released and overwritten only at the end.
    RValue out;
    if (d == 0) {
        Error_Report("divide by zero");
        // Applies when the report returns: the result is then a real 0.
        out.InitNumber(0);
    } else if (left.Kind() == VALUE_INT32) {
        // The division runs in 64 bits because d may not fit an int32: 7 by 4294967296 is 0. Only
        // the quotient is narrowed, so -2147483648 by -1 wraps back to -2147483648.
        out.InitInt32(static_cast<std::int32_t>(Op_Div<std::int64_t>(left.v32, d)));
    } else if (left.Kind() == VALUE_INT64) {
        out.InitInt64(Op_Div(left.v64, d));
    } else {
        // The left value is cut to an integer before the division and the quotient is stored as a
        // real: 7.9 by 2 is 7 / 2, giving real 3.
        out.InitNumber(static_cast<double>(Op_Div(Double_TruncToInt64(Op_Real(left)), d)));
    }
    result.Release();
    result = out;
}

void RValue_IntDivide(RValue& result, const RValue& left, const RValue& right) {
    // The divisor is converted to int64 first, so any right value that converts to 0 is reported
    // as a division by zero.
    RValue_IntDivideInt64(result, left, right.ToInt64());
}
