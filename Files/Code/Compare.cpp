// The three-way comparison of values and the comparison operators built on it.
#include "Files/Code/Compare.h"

#include "Files/Code/Error.h"
#include "Files/Code/NumberParse.h"
#include "Files/Code/RValue.h"
#include "Files/Code/String.h"

#include <cmath>
#include <cstring>

// Compares two values and answers 0 for equal, 1 or -1 for the order, and -2 when they have none.
// RValue::Compare settles unset and out-of-range kinds first, then switches on a key made from
// both kinds, and leaves the remaining pairs to a few rules at its end. The helpers do the work
// for each family: reals with a tolerance, integers exactly, and texts either bytewise or parsed
// into the other side's kind. The operators at the end wrap a plain number as a value and pass it
// on to the comparison of two values.
double g_CompareEpsilon = 0.00001;

namespace {
// Lies outside -1 to 1 so that it can be told apart; a bare test for below zero would take it for
// "less".
constexpr int kCompareNotComparable = -2;

// The tolerance is inclusive: with 0.00001, a difference of 0.000001 gives 0 and one of -0.5 gives
// -1. NaN fails both tests and would give 1, so Compare_Reals filters it out beforehand.
inline int Compare_Tolerant(double d, double epsilon) {
    if (std::fabs(d) <= epsilon) return 0;
    return d < 0 ? -1 : 1;
}
template <typename T> inline int Compare_Sign(T a, T b) {
    // Subtracts the two test results rather than the values, so 64-bit extremes cannot overflow.
    return (a > b) - (a < b);
}
// The sign of a - b taken on the low 32 bits with the subtraction wrapping, so INT32_MIN against 1
// reads as greater: the difference wraps to INT32_MAX.
inline int Compare_Sign32(std::int32_t a, std::int32_t b) {
    const auto d = static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
    return (d > 0) - (d < 0);
}

// Gives each ordered pair its own number as long as both kinds are below 16: kinds 1 and 2 make
// 18, while 2 and 1 make 33. It is constexpr so that it can serve as a case label.
constexpr unsigned Compare_Key(unsigned l, unsigned r) {
    return l * 16 + r;
}

bool Compare_IsNumberLike(std::uint32_t k) {
    return k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_BOOL || k == VALUE_REF;
}
// The kinds that an array, undefined or unset meets with a defined answer.
bool Compare_IsNumberLikeOrObject(std::uint32_t k) {
    return Compare_IsNumberLike(k) || k == VALUE_OBJECT;
}

// Stands in an empty text for a missing string or a null text, so the parsers get a real pointer.
const char* Compare_Text(const RValue& v) {
    return v.pString && v.pString->text ? v.pString->text : String_Empty();
}

int Compare_Reals(double l, double r, double epsilon) {
    double d = l - r;
    // Two infinities of the same sign subtract to NaN but count as equal. Opposite ones give an
    // infinite difference and keep their order.
    if (std::isnan(d) && std::isinf(l) && std::isinf(r)) d = 0;
    // What is left here has NaN as an operand, and that has no order.
    if (std::isnan(d)) return kCompareNotComparable;
    return Compare_Tolerant(d, epsilon);
}

int Compare_Strings(const RValue& l, const RValue& r) {
    const char* lt = l.pString ? l.pString->text : nullptr;
    const char* rt = r.pString ? r.pString->text : nullptr;
    if (lt && rt) {
        int c = std::strcmp(lt, rt); // strcmp compares as unsigned bytes
        return (c > 0) - (c < 0);
    }
    // With at least one text missing, null equals null or an empty text. Against a non-empty text
    // the answer is 1 whichever side is null, so it means "different" and not an order.
    const char* other = lt ? lt : rt;
    return (!other || !*other) ? 0 : 1;
}

// A string against a number-like value; `stringLeft` keeps the operand order.
int Compare_StringWith(const RValue& s, const RValue& n, bool stringLeft, double epsilon, bool relational) {
    // The text is parsed into the kind of the other value and then compared by that kind's rule. A
    // text that does not parse gives 1 on either side, so swapping the operands does not flip that
    // answer.
    const char* text = Compare_Text(s);
    bool failed = false;
    switch (n.Kind()) {
        case VALUE_REAL: {
            double parsed = String_ToRealChecked(text, relational, failed);
            if (failed) return 1;
            return stringLeft ? Compare_Reals(parsed, n.val, epsilon) : Compare_Reals(n.val, parsed, epsilon);
        }
        case VALUE_INT32:
        case VALUE_REF: {
            // Parsed as 64 bits, but only the low 32 take part, to match the v32 on the other
            // side.
            auto parsed = static_cast<std::int32_t>(String_ToInt64Checked(text, relational, failed));
            if (failed) return 1;
            return stringLeft ? Compare_Sign32(parsed, n.v32) : Compare_Sign32(n.v32, parsed);
        }
        case VALUE_INT64: {
            std::int64_t parsed = String_ToInt64Checked(text, relational, failed);
            if (failed) return 1;
            return stringLeft ? Compare_Sign(parsed, n.v64) : Compare_Sign(n.v64, parsed);
        }
        case VALUE_BOOL: {
            std::int32_t parsed = String_ToBoolChecked(text, relational, failed) ? 1 : 0;
            if (failed) return 1;
            // A boolean keeps its value in the double field, so it is brought to an integer before
            // it meets the parsed 0 or 1.
            std::int32_t b = Double_TruncToInt32(n.val);
            return stringLeft ? Compare_Sign32(parsed, b) : Compare_Sign32(b, parsed);
        }
        default:
            return 1;
    }
}
} // namespace

// The order of the checks matters: unset and large kinds must be gone before the key is built. The
// tolerance applies where a real takes part and between two booleans; other integer pairs compare
// exactly. The relational flag is handed to the text parsers and decides whether an array against
// a number is reported.
int RValue::Compare(const RValue& l, const RValue& r, double epsilon, bool relational) {
    const std::uint32_t lk = l.Kind();
    const std::uint32_t rk = r.Kind();
    if (lk == VALUE_UNSET || rk == VALUE_UNSET) {
        const std::uint32_t other = lk == VALUE_UNSET ? rk : lk;
        // After the report the answer is 0, the same as for equal values. Unset against a kind not
        // listed here, such as a string, gives 1 without a report.
        if (other == VALUE_UNSET || other == VALUE_ARRAY || Compare_IsNumberLikeOrObject(other)) {
            Error_Report("Cannot compare unset variables");
            return 0;
        }
        return lk == VALUE_REAL ? -1 : 1;
    }
    // Larger kinds would collide in the key: 1 with 16 gives 32, the same as 2 with 0.
    if (lk > 15 || rk > 15) return lk == VALUE_REAL ? -1 : 1;

    switch (Compare_Key(lk, rk)) {
        // Numbers and booleans.
        case Compare_Key(VALUE_REAL, VALUE_REAL):
        case Compare_Key(VALUE_REAL, VALUE_BOOL):
        case Compare_Key(VALUE_BOOL, VALUE_REAL):
        case Compare_Key(VALUE_BOOL, VALUE_BOOL):
            return Compare_Reals(l.val, r.val, epsilon);
        case Compare_Key(VALUE_REAL, VALUE_INT32):
        case Compare_Key(VALUE_REAL, VALUE_REF):
            // Both sides are narrowed to float before subtracting, so large integers lose their
            // low digits: a real 16777216 equals an int32 16777217, which rounds to 16777216.
            return Compare_Tolerant(static_cast<double>(static_cast<float>(l.val) - static_cast<float>(r.v32)),
                                    epsilon);
        case Compare_Key(VALUE_INT32, VALUE_REAL):
        case Compare_Key(VALUE_REF, VALUE_REAL):
            return Compare_Tolerant(static_cast<double>(static_cast<float>(l.v32) - static_cast<float>(r.val)),
                                    epsilon);
        case Compare_Key(VALUE_REAL, VALUE_INT64):
            // Compared as doubles, which hold integers exactly up to 2 to the power 53; larger
            // ones may be rounded first.
            return Compare_Tolerant(l.val - static_cast<double>(r.v64), epsilon);
        case Compare_Key(VALUE_INT64, VALUE_REAL):
            return Compare_Tolerant(static_cast<double>(l.v64) - r.val, epsilon);
        case Compare_Key(VALUE_BOOL, VALUE_INT32):
        case Compare_Key(VALUE_BOOL, VALUE_REF):
            return Compare_Sign32(Double_TruncToInt32(l.val), r.v32);
        case Compare_Key(VALUE_BOOL, VALUE_INT64):
            return Compare_Sign(Double_TruncToInt64(l.val), r.v64);
        case Compare_Key(VALUE_INT64, VALUE_BOOL):
            return Compare_Sign(l.v64, Double_TruncToInt64(r.val));
        case Compare_Key(VALUE_INT32, VALUE_BOOL):
        case Compare_Key(VALUE_REF, VALUE_BOOL):
            return Compare_Sign32(l.v32, Double_TruncToInt32(r.val));
        case Compare_Key(VALUE_INT32, VALUE_INT32):
        case Compare_Key(VALUE_INT32, VALUE_REF):
        case Compare_Key(VALUE_REF, VALUE_INT32):
            return Compare_Sign32(l.v32, r.v32);
        case Compare_Key(VALUE_INT32, VALUE_INT64):
        case Compare_Key(VALUE_REF, VALUE_INT64):
            // The 32-bit side is widened with its sign, so nothing is cut from the 64-bit side.
            return Compare_Sign(static_cast<std::int64_t>(l.v32), r.v64);
        case Compare_Key(VALUE_INT64, VALUE_INT32):
        case Compare_Key(VALUE_INT64, VALUE_REF):
            return Compare_Sign(l.v64, static_cast<std::int64_t>(r.v32));
        case Compare_Key(VALUE_INT64, VALUE_INT64):
        case Compare_Key(VALUE_REF, VALUE_REF):
            // Two references compare on all 64 bits, whereas a reference against an int32 uses
            // only the low 32. Two references that differ in the high half are therefore unequal,
            // yet both can equal the same int32.
            return Compare_Sign(l.v64, r.v64);

        // Strings.
        case Compare_Key(VALUE_STRING, VALUE_STRING):
            return Compare_Strings(l, r);
        case Compare_Key(VALUE_STRING, VALUE_REAL):
        case Compare_Key(VALUE_STRING, VALUE_INT32):
        case Compare_Key(VALUE_STRING, VALUE_REF):
        case Compare_Key(VALUE_STRING, VALUE_INT64):
        case Compare_Key(VALUE_STRING, VALUE_BOOL):
            return Compare_StringWith(l, r, true, epsilon, relational);
        case Compare_Key(VALUE_REAL, VALUE_STRING):
        case Compare_Key(VALUE_INT32, VALUE_STRING):
        case Compare_Key(VALUE_REF, VALUE_STRING):
        case Compare_Key(VALUE_INT64, VALUE_STRING):
        case Compare_Key(VALUE_BOOL, VALUE_STRING):
            // The operands are swapped to put the string first; passing false restores their order
            // in the result.
            return Compare_StringWith(r, l, false, epsilon, relational);

        // References to memory: a lower left address reads as greater.
        case Compare_Key(VALUE_PTR, VALUE_PTR):
        case Compare_Key(VALUE_OBJECT, VALUE_OBJECT):
            if (l.ptr == r.ptr) return 0;
            // Compared as integers because C++ leaves the order of unrelated pointers unspecified.
            return reinterpret_cast<std::uintptr_t>(l.ptr) < reinterpret_cast<std::uintptr_t>(r.ptr) ? 1 : -1;
        case Compare_Key(VALUE_ARRAY, VALUE_ARRAY):
            // Arrays are equal only when they share one payload; elements are not looked at, and
            // two null arrays give 1.
            return (l.pArray && l.pArray == r.pArray) ? 0 : 1;
        case Compare_Key(VALUE_ARRAY, VALUE_UNDEFINED):
            // An array without a payload counts as equal to undefined.
            return l.pArray ? 1 : 0;
        case Compare_Key(VALUE_UNDEFINED, VALUE_ARRAY):
            return r.pArray ? 1 : 0;
        case Compare_Key(VALUE_UNDEFINED, VALUE_UNDEFINED):
            return 0;
        default:
            break;
    }
    if ((lk == VALUE_ARRAY && Compare_IsNumberLikeOrObject(rk)) ||
        (rk == VALUE_ARRAY && Compare_IsNumberLikeOrObject(lk))) {
        // An equality test of an array against a number or object simply finds them different;
        // only an ordering test is reported.
        if (relational) Error_Report("Illegal array use");
        return 1;
    }
    if ((lk == VALUE_UNDEFINED && Compare_IsNumberLikeOrObject(rk)) ||
        (rk == VALUE_UNDEFINED && Compare_IsNumberLikeOrObject(lk)))
        return kCompareNotComparable;
    // Pairs with no rule of their own, such as a string against an object, still come out unequal:
    // -1 if the left side is a real, otherwise 1.
    return lk == VALUE_REAL ? -1 : 1;
}

namespace {
// A double holds every int exactly, so the int operators lose nothing by passing through here.
inline RValue Compare_Number(double d) {
    RValue v;
    v.InitNumber(d);
    return v;
}
} // namespace

// Goes through the operator for two values, so a constant in C++ code follows the same kind rules
// and tolerance as a script value.
bool RValue::operator==(int n) const {
    return *this == Compare_Number(n);
}
bool RValue::operator!=(int n) const {
    return *this != Compare_Number(n);
}
// Has its own double overload to keep the fraction: as an int, 0.5 would become 0.
bool RValue::operator!=(double d) const {
    return *this != Compare_Number(d);
}
bool RValue::operator<(int n) const {
    return *this < Compare_Number(n);
}
bool RValue::operator<=(int n) const {
    return *this <= Compare_Number(n);
}
bool RValue::operator>(int n) const {
    return *this > Compare_Number(n);
}
bool RValue::operator>=(int n) const {
    return *this >= Compare_Number(n);
}
