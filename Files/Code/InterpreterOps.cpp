// The interpreter's value operators: arithmetic, bit and logic operators, negation and complement,
// comparison and conversion on the typed value stack.
//
// Sections: operands and results; the binary operators; neg and not; comparison; conversion.
//
// Each instruction states the types of its operands; a value pushed as a variable is resolved by
// its kind first. A pair of types an operator does not define is an interpreter error, not a
// conversion: byte code that reaches one was not made by a correct compiler.
#include "Files/Code/Compare.h"
#include "Files/Code/Error.h"
#include "Files/Code/InterpreterStack.h"
#include "Files/Code/NumberParse.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <string>

namespace vm {
namespace {

// The type an operand has once any variable wrapper is removed. The binary operators meet only the
// numeric, bool, float and string members; R_POINTER, R_ARRAY and R_UNDEFINED are set on the paths
// for comparison and conversion, where such values have a meaning.
enum Resolved { R_DOUBLE, R_FLOAT, R_INT, R_LONG, R_BOOL, R_STRING, R_POINTER, R_ARRAY, R_UNDEFINED };

// One operand, resolved; it owns its string record until the operator gives it away.
struct Operand {
    int declared = 0;
    // type selects which field below holds the value: d for R_DOUBLE and R_FLOAT, i for R_INT and
    // R_BOOL, l for R_LONG, word for an address, s for a string. The other fields keep their
    // defaults, so read a field only after checking type.
    int type = R_DOUBLE;
    double d = 0;
    std::int32_t i = 0;
    std::int64_t l = 0;
    std::uint64_t word = 0;
    StringPayload* s = nullptr;
    Operand() = default;
    // A copy would hold the same string record and release it a second time in its destructor, so
    // operands are passed by reference only.
    Operand(const Operand&) = delete;
    Operand& operator=(const Operand&) = delete;
    ~Operand() { StringPayload::Release(s); }
    // Hands the record to the caller and clears s, so the destructor no longer releases it.
    StringPayload* Take() {
        StringPayload* record = s;
        s = nullptr;
        return record;
    }
};

// Indexed by slot - VM_MUL, so the order must follow the numeric order of the opcodes. A new
// operator needs its entry at the matching place.
const char* const kNames[] = {"DoMul", "DoDiv", "DoRem", "DoMod", "DoAdd", "DoSub", "DoAnd",
                              "DoOr",  "DoXor", "DoNeg", "DoNot", "DoShl", "DoShr"};
const char* Name(int slot) {
    return kNames[slot - VM_MUL];
}

// The operand error of a binary operator ("DoAdd :1: undefined value" and its variants).
void OperandError(VMContext& c, int slot, int which, const char* problem) {
    // which is 1 for the right operand and 2 for the left, in the order they are popped.
    // Multiplication has no operand number in its text, and it reports a left operand that is an
    // array with the same words as a malformed one.
    if (slot == VM_MUL) {
        const bool malformed = std::strcmp(problem, "Malformed variable") == 0 ||
                               (which == 2 && std::strcmp(problem, "illegal array use") == 0);
        Fatal(c, "%s", malformed ? "Variable is malformed" : problem);
    } else if (slot == VM_SHL && which == 1) {
        Fatal(c, "DoShl :: %s", problem);
    } else {
        Fatal(c, "%s :%d: %s", Name(slot), which, problem);
    }
}

// Fills op from a popped cell (which it empties); false after an error.
bool Resolve(VMContext& c, VMCell& cell, int declared, Operand& op, int slot, int which) {
    op.declared = declared;
    switch (declared) {
        // Typed operands return from this switch without a Release. Numbers own nothing, and a
        // string hands its record to op while the cell is set to undefined, so exactly one owner
        // remains.
        case VM_DOUBLE:
            op.type = R_DOUBLE, std::memcpy(&op.d, &cell.v.v64, 8);
            return true;
        case VM_FLOAT:
            op.type = R_FLOAT, op.d = AsFloat(cell);
            return true;
        case VM_INT32:
        case VM_INT16:
            op.type = R_INT, op.i = std::int32_t(Bits4(cell));
            return true;
        case VM_INT64:
            op.type = R_LONG, op.l = cell.v.v64;
            return true;
        case VM_BOOL:
            op.type = R_BOOL, op.i = std::int32_t(Bits4(cell));
            return true;
        case VM_STRING:
        case VM_WATCH_STRING:
            op.type = R_STRING, op.s = cell.v.pString, cell.v.InitUndefined();
            return true;
        default:
            break;
    }
    // The operand was pushed as a variable, so its own kind decides. A bool held in a variable
    // reads as a double here, while a typed VM_BOOL becomes R_BOOL; the two therefore take
    // different branches in Compute.
    RValue& v = cell.v;
    const char* problem = nullptr;
    switch (v.Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL:
            op.type = R_DOUBLE, op.d = v.val;
            break;
        case VALUE_STRING:
            // The cell must become undefined before the Release below, or that call would drop the
            // record op has just taken.
            op.type = R_STRING, op.s = v.pString, v.InitUndefined();
            break;
        case VALUE_INT32:
            op.type = R_INT, op.i = v.v32;
            break;
        case VALUE_INT64:
            op.type = R_LONG, op.l = v.v64;
            break;
        case VALUE_ARRAY:
            problem = "illegal array use";
            break;
        case VALUE_PTR:
            problem = "illegal pointer use";
            break;
        case VALUE_UNDEFINED:
            problem = "undefined value";
            break;
        default:
            problem = "Malformed variable";
            break;
    }
    // Done before the error is raised, so a refused array or other counted value is not left
    // behind in the popped cell. problem points at a literal and stays valid.
    Release(cell);
    if (problem) OperandError(c, slot, which, problem);
    return problem == nullptr;
}

double ReadReal(const StringPayload* s) {
    double d = 0;
    // A failed parse is reported, but there is no Fatal here: the function goes on to return d.
    // NumberFromString, in contrast, stops the operator.
    if (!String_ParseReal(Text(s), d)) Error_Report("unable to convert string \"%s\" to float", Text(s));
    return d;
}
std::int64_t ReadInt64(const StringPayload* s) {
    std::int64_t l = 0;
    if (!String_ParseInt64(Text(s), l)) Error_Report("unable to convert string \"%s\" to int64", Text(s));
    return l;
}

// Operators other than add and mul read a string operand as a number.
bool NumberFromString(VMContext& c, Operand& op, int slot, bool rightVariable) {
    // Anything but a string passes through untouched. A string is replaced in place by its double,
    // so "12" divided by an int32 5 is computed as 12.0 / 5 and gives 2.4.
    if (op.type != R_STRING) return true;
    double d = 0;
    if (!String_ParseReal(Text(op.s), d)) {
        Error_Report("unable to convert string \"%s\" to float", Text(op.s));
        const bool marked = (slot == VM_DIV || slot == VM_REM) && rightVariable;
        Fatal(c, "%s %s Execution Engine - Cannot operate on string type", Name(slot), marked ? ":1:" : "::");
        return false;
    }
    // The text is no longer needed once parsed. Take clears op.s first, so the operand's
    // destructor does not release the record again.
    StringPayload::Release(op.Take());
    op.type = R_DOUBLE, op.d = d;
    return true;
}

// What Compute hands to Place. type names the field that counts; integer branches may fill both i
// and l, and Place reads the one that fits. s is a plain pointer without a destructor, so a string
// result must reach Place to find an owner.
struct Result {
    int type = R_DOUBLE;
    double d = 0;
    std::int32_t i = 0;
    std::int64_t l = 0;
    StringPayload* s = nullptr;
};

// Pushes the result either as a variable, when at least one operand was declared as one, or as a
// typed cell. The byte code that follows states the type it expects, so this choice has to agree
// with the declared types and not with the kinds found inside the variables.
void Place(VMContext& c, bool asVariable, const Result& r) {
    if (asVariable) {
        RValue v;
        switch (r.type) {
            case R_DOUBLE:
                v.InitNumber(r.d);
                break;
            case R_INT:
                v.InitInt32(r.i);
                break;
            case R_LONG:
                v.InitInt64(r.l);
                break;
            case R_BOOL:
                v.InitBool(r.i != 0);
                break;
            default:
                // Builds a string value around the existing record without copying it; the pushed
                // value becomes its owner.
                v.v64 = 0, v.pString = r.s, v.flags = 0, v.kind = VALUE_STRING;
                break;
        }
        PushValue(c, v);
        return;
    }
    switch (r.type) {
        case R_DOUBLE:
            PushRaw8(c, VM_DOUBLE, DoubleBits(r.d));
            break;
        case R_INT:
            PushRaw4(c, VM_INT32, std::uint32_t(r.i));
            break;
        case R_LONG:
            PushRaw8(c, VM_INT64, std::uint64_t(r.l));
            break;
        case R_BOOL:
            PushRaw4(c, VM_BOOL, std::uint32_t(r.i));
            break;
        default:
            PushString(c, r.s);
            break;
    }
}

// Typed bools and floats are left out on purpose of the grouping: a pair with one of them gets
// group -1 in Compute and is accepted only by a branch that names it, such as bool with bool in
// the logic operators.
bool IsNumeric(int t) {
    return t == R_DOUBLE || t == R_INT || t == R_LONG;
}
// Valid for the three numeric types only; anything else would fall through to the int64 field.
double AsDouble(const Operand& o) {
    return o.type == R_DOUBLE ? o.d : o.type == R_INT ? double(o.i) : double(o.l);
}
std::int64_t AsLong(const Operand& o) {
    return o.type == R_INT ? std::int64_t(o.i) : o.type == R_LONG ? o.l : Trunc64(o.d);
}
// The result type of the plain numeric pairs: double when either side is one, else int32 for two
// int32 and int64 for the rest.
int NumericGroup(const Operand& a, const Operand& b) {
    // Examples: int32 with int32 stays int32, int32 with int64 gives int64, and int64 with double
    // gives double.
    if (a.type == R_DOUBLE || b.type == R_DOUBLE) return R_DOUBLE;
    return a.type == R_INT && b.type == R_INT ? R_INT : R_LONG;
}

// Keeps the low 32 bits. Going through unsigned types makes the cut explicit: 2147483648 becomes
// -2147483648, and 4294967297 becomes 1.
std::int32_t Wrap32(std::int64_t v) {
    return std::int32_t(std::uint32_t(std::uint64_t(v)));
}

// Writes n copies of the text one after the other into a new record; the input stays with its
// owner. "ab" with n = 3 has length 2, so the copies start at offsets 0, 2 and 4 and the
// terminator goes to index 6.
StringPayload* Repeat(const StringPayload* s, std::int32_t n) {
    const std::size_t length = s ? s->Length() : 0;
    // A zero or negative count and an empty or null text all give an empty string, not an error.
    if (n <= 0 || length == 0) return StringPayload::CreateCopy("", 0);
    // The total length has to stay below STRING_LENGTH_MASK; a longer result becomes the empty
    // string.
    if (length * std::size_t(n) >= STRING_LENGTH_MASK) return StringPayload::CreateCopy("", 0);
    char* text = nullptr;
    StringPayload* out = StringPayload::CreateWithLength(length * std::size_t(n), &text);
    if (!out) return StringPayload::CreateCopy("", 0);
    for (std::int32_t k = 0; k < n; ++k) std::memcpy(text + std::size_t(k) * length, Text(s), length);
    text[length * std::size_t(n)] = 0;
    return out;
}

// Joins both texts into a new record and leaves the inputs to their operands, which release them
// later. Lengths come from the records, with null counting as 0, so "ab" and "cde" allocate 5
// characters and put the terminator at index 5.
StringPayload* Concatenate(const StringPayload* a, const StringPayload* b) {
    const std::size_t la = a ? a->Length() : 0, lb = b ? b->Length() : 0;
    char* text = nullptr;
    StringPayload* out = StringPayload::CreateWithLength(la + lb, &text);
    if (!out) return StringPayload::CreateCopy("", 0);
    std::memcpy(text, Text(a), la);
    std::memcpy(text + la, Text(b), lb);
    text[la + lb] = 0;
    return out;
}

// The integer quotient and remainder of wrapping arithmetic: the lowest value divided by -1
// gives itself back (and remainder 0) instead of a processor trap.
std::int64_t Div64(std::int64_t a, std::int64_t b) {
    // The caller must have ruled out b == 0. The negation is done in unsigned arithmetic because
    // negating the lowest int64 as a signed value is undefined.
    return b == -1 ? std::int64_t(0 - std::uint64_t(a)) : a / b;
}
std::int64_t Mod64(std::int64_t a, std::int64_t b) {
    return b == -1 ? 0 : a % b;
}
// The count is masked to the width, 6 bits when wide and 5 when not, so it can never reach the
// undefined range: a narrow shift by 33 shifts by 1, and a count of -1 shifts by 31 or 63. Left
// shifts go through unsigned to avoid signed overflow.
std::int64_t Shift(std::int64_t value, std::int64_t count, bool left, bool wide, bool clearSign) {
    if (wide) {
        const unsigned n = unsigned(count & 63);
        std::int64_t r = left ? std::int64_t(std::uint64_t(value) << n) : value >> n;
        // clearSign acts on right shifts only and clears just the top bit of the result. A narrow
        // -8 shifted by 1 gives -4, and with the bit cleared 2147483644.
        if (!left && clearSign) r &= INT64_MAX;
        return r;
    }
    const unsigned n = unsigned(count & 31);
    const std::int32_t v = Wrap32(value);
    std::int32_t r = left ? std::int32_t(std::uint32_t(v) << n) : v >> n;
    if (!left && clearSign) r &= INT32_MAX;
    return r;
}

// The computation of a binary operator on resolved operands; false after an error.
bool Compute(VMContext& c, int slot, std::uint32_t instruction, Operand& a, Operand& b, Result& r) {
    // a is the left operand and b the right. g is the result group of two plain numbers, or -1
    // when either side is something else; the switch tests g first and then the few mixed pairs an
    // operator allows. A pair no branch takes breaks out to the error at the end.
    const int g = IsNumeric(a.type) && IsNumeric(b.type) ? NumericGroup(a, b) : -1;
    // Returns true when the operation may go on and raises the error otherwise, so it has to run
    // before any integer division.
    auto zero = [&](bool isZero) {
        if (isZero) Fatal(c, "%s :: Divide by zero", Name(slot));
        return !isZero;
    };
    switch (slot) {
        case VM_ADD:
        case VM_SUB:
        case VM_MUL:
        case VM_DIV:
            if (g == R_DOUBLE) {
                const double x = AsDouble(a), y = AsDouble(b);
                r.type = R_DOUBLE;
                // Division of doubles has no zero test: it follows floating-point rules and gives
                // an infinity or NaN. Only the integer groups below raise the divide error.
                r.d = slot == VM_ADD ? x + y : slot == VM_SUB ? x - y : slot == VM_MUL ? x * y : x / y;
                return true;
            }
            if (g == R_INT || g == R_LONG) {
                const std::int64_t x = AsLong(a), y = AsLong(b);
                std::int64_t v;
                if (slot == VM_DIV) {
                    if (!zero(y == 0)) return false;
                    v = g == R_INT ? Wrap32(Div64(x, y)) : Div64(x, y);
                } else {
                    // Unsigned arithmetic wraps where signed overflow would be undefined. Two
                    // int32 are computed in 64 bits and cut afterwards: 2147483647 + 1 is
                    // 2147483648 here and -2147483648 after Wrap32.
                    const std::uint64_t ux = std::uint64_t(x), uy = std::uint64_t(y);
                    v = std::int64_t(slot == VM_ADD ? ux + uy : slot == VM_SUB ? ux - uy : ux * uy);
                }
                r.type = g;
                if (g == R_INT) r.i = Wrap32(v);
                r.l = v;
                return true;
            }
            // With a string on the right, the left type decides: a number on the left parses the
            // text and adds, a string on the left joins. So int32 5 + "7" is int32 12 and "5" +
            // "7" is "57", while a string plus a number has no branch and ends in the error.
            if (slot == VM_ADD && b.type == R_STRING) {
                if (a.type == R_DOUBLE) return r.type = R_DOUBLE, r.d = a.d + ReadReal(b.s), true;
                if (a.type == R_INT) return r.type = R_INT, r.i = Wrap32(std::int64_t(a.i) + ReadInt64(b.s)), true;
                if (a.type == R_LONG)
                    return r.type = R_LONG, r.l = std::int64_t(std::uint64_t(a.l) + std::uint64_t(ReadInt64(b.s))),
                           true;
                if (a.type == R_STRING) return r.type = R_STRING, r.s = Concatenate(a.s, b.s), true;
            }
            // A number times a string repeats the text, so 3 * "ab" gives "ababab". The count must
            // be on the left and be an int32 or a double; an int64 count or a string on the left
            // is an error.
            if (slot == VM_MUL && b.type == R_STRING && (a.type == R_DOUBLE || a.type == R_INT))
                return r.type = R_STRING, r.s = Repeat(b.s, a.type == R_INT ? a.i : Trunc32(a.d)), true;
            break;
        case VM_REM:
            // This operator yields the whole quotient, not the remainder, which is VM_MOD below: 7
            // and 2 give 3. The first branch takes the double pairs without an int64; the two that
            // have one follow, because their result types differ.
            if (g == R_DOUBLE && a.type != R_LONG && !(a.type == R_DOUBLE && b.type == R_LONG)) {
                // The divisor is tested after truncation because it is truncated before dividing:
                // 0.5 would become 0 and trap, so it counts as zero.
                if (!zero(b.type == R_DOUBLE ? Trunc32(std::fabs(b.d)) == 0 : AsLong(b) == 0)) return false;
                r.type = R_DOUBLE;
                // An int32 on the left divides in 32 bits, with the divisor cut to int32 first: 7
                // by 2.9 divides by 2 and gives 3.0.
                if (a.type == R_INT)
                    r.d = double(Wrap32(Div64(a.i, Trunc32(b.d))));
                else
                    r.d = double(Div64(Trunc64(a.d), AsLong(b)));
                return true;
            }
            if (g == R_DOUBLE && a.type == R_LONG) { // (int64, double)
                if (!zero(Trunc32(std::fabs(b.d)) == 0)) return false;
                return r.type = R_DOUBLE, r.d = double(Div64(a.l, Trunc64(b.d))), true;
            }
            if (g == R_DOUBLE) { // (double, int64)
                if (!zero(b.l == 0)) return false;
                // Unlike the opposite order above, a double divided by an int64 leaves an int64
                // result.
                return r.type = R_LONG, r.l = Div64(Trunc64(a.d), b.l), true;
            }
            if (g == R_INT || g == R_LONG) {
                if (!zero(AsLong(b) == 0)) return false;
                const std::int64_t v = Div64(AsLong(a), AsLong(b));
                return r.type = g, r.i = Wrap32(v), r.l = v, true;
            }
            break;
        case VM_MOD:
            if (g == R_DOUBLE) {
                // A double divisor within 1e-10 of zero counts as zero; an integer divisor is
                // compared exactly.
                if (!zero(b.type == R_DOUBLE ? std::fabs(b.d) < 1e-10 : AsLong(b) == 0)) return false;
                // fmod takes the sign of the left operand, as % does for integers: -7 and 3 give
                // -1, and 5.5 and 2 give 1.5.
                return r.type = R_DOUBLE, r.d = std::fmod(AsDouble(a), AsDouble(b)), true;
            }
            if (g == R_INT || g == R_LONG) {
                if (!zero(AsLong(b) == 0)) return false;
                const std::int64_t v = Mod64(AsLong(a), AsLong(b));
                return r.type = g, r.i = Wrap32(v), r.l = v, true;
            }
            break;
        case VM_AND:
        case VM_OR:
        case VM_XOR: {
            auto apply = [slot](std::int64_t x, std::int64_t y) {
                return slot == VM_AND ? (x & y) : slot == VM_OR ? (x | y) : (x ^ y);
            };
            // Doubles are truncated to 64-bit integers for the bit operation. The result goes back
            // to double unless the other side is an int64, which makes it int64: 6.7 and 3 under
            // VM_AND compute 6 & 3 and give 2.0.
            if (g == R_DOUBLE) {
                const bool wide = a.type == R_LONG || b.type == R_LONG;
                const std::int64_t v = apply(AsLong(a), AsLong(b));
                if (wide) return r.type = R_LONG, r.l = v, true;
                return r.type = R_DOUBLE, r.d = double(v), true;
            }
            if (g == R_INT || g == R_LONG) {
                const std::int64_t v = apply(AsLong(a), AsLong(b));
                return r.type = g, r.i = Wrap32(v), r.l = v, true;
            }
            // Both flags are reduced to 0 or 1 first. Without that, two true flags stored as 2 and
            // 1 would give 2 & 1 = 0, which is false.
            if (a.type == R_BOOL && b.type == R_BOOL)
                return r.type = R_BOOL, r.i = apply(a.i != 0, b.i != 0) ? 1 : 0, true;
            // A typed bool with a double works as a bit mask in either order, and the result is a
            // double: true | 6.0 is 1 | 6 = 7.0. VM_XOR has no such form and falls to the error.
            if (slot != VM_XOR &&
                ((a.type == R_BOOL && b.type == R_DOUBLE) || (a.type == R_DOUBLE && b.type == R_BOOL))) {
                const Operand& flag = a.type == R_BOOL ? a : b;
                const Operand& number = a.type == R_BOOL ? b : a;
                const std::int64_t bit = slot == VM_AND ? std::int64_t(flag.i) : (flag.i == 1 ? 1 : 0);
                return r.type = R_DOUBLE, r.d = double(apply(bit, Trunc64(number.d))), true;
            }
            break;
        }
        case VM_SHL:
        case VM_SHR: {
            if (g < 0) break;
            // Bit 15 of the instruction asks for the sign bit to be cleared after a right shift.
            const bool left = slot == VM_SHL, clear = (instruction & 0x8000) != 0;
            const std::int64_t count = AsLong(b);
            // A double on the left is shifted in 64 bits whatever the count's type is, and the
            // result returns to double.
            if (a.type == R_DOUBLE)
                return r.type = R_DOUBLE, r.d = double(Shift(Trunc64(a.d), count, left, true, clear)), true;
            // A count given as a double makes the result a double too, but the width still follows
            // the left operand.
            if (b.type == R_DOUBLE) {
                const bool wide = a.type == R_LONG;
                return r.type = R_DOUBLE, r.d = double(Shift(AsLong(a), count, left, wide, clear)), true;
            }
            if (a.type == R_INT && b.type == R_INT)
                return r.type = R_INT, r.i = Wrap32(Shift(a.i, count, left, false, clear)), true;
            // At least one side is int64 here, so the shift is 64 bits wide even for an int32 on
            // the left: 1 shifted left by an int64 33 gives 8589934592, while by an int32 33 it
            // gives 2.
            return r.type = R_LONG, r.l = Shift(AsLong(a), count, left, true, clear), true;
        }
        default:
            break;
    }
    Fatal(c, "%s%s Execution Error", Name(slot), slot == VM_SUB ? "::" : " ::");
    return false;
}

// Pops the right operand, then the left one; false (with nothing left owned) when either fails.
bool PopPair(VMContext& c, int rightType, int leftType, VMCell& right, VMCell& left) {
    // The right operand was pushed last and so lies on top; swapping the two pops would swap the
    // operands of every operator that is not symmetric.
    if (!Pop(c, rightType, right)) return false;
    if (Pop(c, leftType, left)) return true;
    // The right cell is already off the stack, so nobody else would release what it holds.
    Release(right);
    return false;
}

// The plain number an item holds: a value of kind number, a double, or an int32 (the three that
// every numeric operator reads as a double when paired with a number). False for anything else.
inline bool PlainNumber(const VMCell& cell, int declared, double& out) {
    // A cell whose type differs from the one the instruction states is left to the full path,
    // where Pop deals with it. Nothing is changed here, so a false answer costs nothing.
    if (cell.type != declared) return false;
    if (declared == VM_VARIABLE) {
        if (cell.v.Kind() != VALUE_REAL) return false;
        out = cell.v.val;
        return true;
    }
    if (declared == VM_DOUBLE) {
        std::memcpy(&out, &cell.v.v64, 8);
        return true;
    }
    if (declared == VM_INT32 || declared == VM_INT16) {
        out = double(std::int32_t(Bits4(cell)));
        return true;
    }
    return false;
}

// The common forms first: a number in a value against a number, which needs no resolution, no
// release and no result typing (the result is a number value). Both operands stay on the stack
// when the pair is of another form.
inline bool NumberPair(VMContext& c, int rightType, int leftType, double& x, double& y) {
    // At least one side must be a variable because the result is written as one; two typed int32
    // have to give a typed int32 and so need the full path. The size test keeps both cells above
    // the base of the current frame.
    if (c.stack.size() < c.base + 2 || (rightType != VM_VARIABLE && leftType != VM_VARIABLE)) return false;
    const VMCell& right = c.stack.back();
    const VMCell& left = c.stack[c.stack.size() - 2];
    // y is the right operand and x the left. y may already be set when the answer is false, so
    // callers read them only after true.
    return PlainNumber(right, rightType, y) && PlainNumber(left, leftType, x);
}

} // namespace

bool DoArithmetic(VMContext& c, std::uint32_t instruction) {
    // The instruction holds the operator in bits 24 to 28, the left type in bits 20 to 23 and the
    // right type in bits 16 to 19.
    const int slot = int((instruction >> 24) & 0x1F);
    const int rightType = int((instruction >> 16) & 0xF), leftType = int((instruction >> 20) & 0xF);
    double x, y;
    // Only the three operators that need no zero test, truncation or width choice take this path.
    // A plain number paired with another number always belongs to the double group, so the result
    // is the same as through Compute.
    if ((slot == VM_ADD || slot == VM_SUB || slot == VM_MUL) && NumberPair(c, rightType, leftType, x, y)) {
        // The right cell holds a plain number and owns nothing, so it can be dropped without a
        // Release. The left cell is then overwritten with the result.
        c.stack.pop_back();
        VMCell& result = c.stack.back();
        result.v.InitNumber(slot == VM_ADD ? x + y : slot == VM_SUB ? x - y : x * y);
        result.type = VM_VARIABLE;
        return true;
    }
    if (ClassOf(rightType) == NONE || ClassOf(leftType) == NONE) {
        Fatal(c, "%s%s Execution Error", Name(slot), slot == VM_SUB ? "::" : " ::");
        return false;
    }
    VMCell rc, lc;
    if (!PopPair(c, rightType, leftType, rc, lc)) return false;
    // From here on the operands own the strings, and their destructors release them on every
    // return below, including the error paths.
    Operand a, b;
    const bool rightOk = Resolve(c, rc, rightType, b, slot, 1);
    // When the right operand fails, the left cell has not been handed to Resolve and must be
    // released here.
    const bool leftOk = rightOk ? Resolve(c, lc, leftType, a, slot, 2) : (Release(lc), false);
    if (!leftOk) return false;
    // VM_ADD and VM_MUL keep their strings for joining and repeating. For the rest the right
    // operand is converted first, so its error is the one reported when both texts are bad.
    if (slot != VM_ADD && slot != VM_MUL) {
        if (!NumberFromString(c, b, slot, rightType == VM_VARIABLE)) return false;
        if (!NumberFromString(c, a, slot, false)) return false;
    }
    Result r;
    if (!Compute(c, slot, instruction, a, b, r)) return false;
    Place(c, rightType == VM_VARIABLE || leftType == VM_VARIABLE, r);
    return true;
}

// Changes the top cell in place rather than popping and pushing. On an error the cell stays on the
// stack as it was, and still owns its value.
bool DoNegNot(VMContext& c, std::uint32_t instruction) {
    const bool neg = int((instruction >> 24) & 0x1F) == VM_NEG;
    const int type = int((instruction >> 16) & 0xF);
    VMCell* top = Top(c, type);
    if (!top) return false;
    // Shared by typed strings and strings in variables. Either way the cell ends as a number
    // variable: "5" becomes -5 under neg and -6 under not.
    auto fromString = [&](StringPayload* s) {
        double d = 0;
        if (!String_ParseReal(Text(s), d)) {
            Error_Report("unable to convert string \"%s\" to float", Text(s));
            Fatal(c, "%s :: Execution Engine - Cannot operate on string type", neg ? "DoNeg" : "DoNot");
            return false;
        }
        // The number has already been read out of the text. The cell must be overwritten straight
        // after this, since it still points at the released record.
        StringPayload::Release(s);
        top->v.InitNumber(neg ? -d : double(~Trunc64(d)));
        top->type = VM_VARIABLE;
        return true;
    };
    switch (type) {
        case VM_DOUBLE: {
            double d;
            std::memcpy(&d, &top->v.v64, 8);
            top->v.v64 = std::int64_t(DoubleBits(neg ? -d : double(~Trunc64(d))));
            return true;
        }
        case VM_FLOAT:
            // A float is complemented in 32 bits, where the double case above uses 64.
            top->v.v64 = FloatBits(neg ? -AsFloat(*top) : float(~Trunc32(AsFloat(*top))));
            return true;
        case VM_INT32:
        case VM_INT16:
            // Unsigned negation wraps, so the lowest int32 gives itself back instead of
            // overflowing.
            top->v.v64 = neg ? 0u - Bits4(*top) : ~Bits4(*top);
            return true;
        case VM_BOOL:
            // Not on a typed bool is logical, giving 0 or 1; a bitwise complement would turn 1
            // into another nonzero value, which is still true.
            top->v.v64 = neg ? 0u - Bits4(*top) : (Bits4(*top) == 0 ? 1u : 0u);
            return true;
        case VM_INT64:
            top->v.v64 = neg ? std::int64_t(0 - std::uint64_t(top->v.v64)) : ~top->v.v64;
            return true;
        case VM_STRING:
        case VM_WATCH_STRING:
            return fromString(top->v.pString);
        default:
            break;
    }
    RValue& v = top->v;
    const char* problem = nullptr;
    switch (v.Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL:
            v.val = neg ? -v.val : double(~Trunc64(v.val));
            break;
        case VALUE_INT32:
            v.v32 = neg ? std::int32_t(0u - std::uint32_t(v.v32)) : ~v.v32;
            break;
        case VALUE_INT64:
            v.v64 = neg ? std::int64_t(0 - std::uint64_t(v.v64)) : ~v.v64;
            break;
        case VALUE_STRING:
            return fromString(v.pString);
        case VALUE_ARRAY:
            problem = neg ? "DoNeg :1: illegal array use" : "DoNot :: illegal array use";
            break;
        case VALUE_PTR:
            problem = neg ? "DoNeg :1: illegal pointer use" : "DoNot :: Malformed variable";
            break;
        case VALUE_UNDEFINED:
            problem = neg ? "DoNeg :1: undefined value" : "DoNot :: Malformed variable";
            break;
        case VALUE_REF:
            problem = neg ? "DoNeg :1: illegal reference use" : "DoNot :: Malformed variable";
            break;
        default:
            problem = neg ? "DoNeg :1: Malformed variable" : "DoNot :: Malformed variable";
            break;
    }
    if (problem) Fatal(c, "%s", problem);
    return problem == nullptr;
}

namespace {
// The kinds that comparison and conversion read alike (a pointer or object as its address); false
// for the others.
bool ResolveCommon(RValue& v, Operand& op) {
    // A string is moved out of v; the other kinds are only read. For a false answer v is left as
    // it was, so callers can look at its kind to choose the error or a special case.
    switch (v.Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL:
            op.type = R_DOUBLE, op.d = v.val;
            return true;
        case VALUE_STRING:
            op.type = R_STRING, op.s = v.pString, v.InitUndefined();
            return true;
        case VALUE_INT32:
        case VALUE_REF:
            op.type = R_INT, op.i = v.v32;
            return true;
        case VALUE_INT64:
            op.type = R_LONG, op.l = v.v64;
            return true;
        case VALUE_PTR:
        case VALUE_OBJECT:
            op.type = R_POINTER, op.word = std::uint64_t(v.v64);
            return true;
        default:
            return false;
    }
}

// Resolves a comparison operand; false after an error.
bool CompareOperand(VMContext& c, VMCell& cell, int declared, Operand& op, int which) {
    op.declared = declared;
    if (declared != VM_VARIABLE) {
        switch (declared) {
            case VM_DOUBLE:
                op.type = R_DOUBLE, std::memcpy(&op.d, &cell.v.v64, 8);
                break;
            case VM_FLOAT:
                op.type = R_FLOAT, op.d = AsFloat(cell);
                break;
            case VM_INT64:
                op.type = R_LONG, op.l = cell.v.v64;
                break;
            case VM_BOOL:
                op.type = R_BOOL, op.i = std::int32_t(Bits4(cell));
                break;
            case VM_STRING:
            case VM_WATCH_STRING:
                op.type = R_STRING, op.s = cell.v.pString, cell.v.InitUndefined();
                break;
            // The remaining declared types are read as int32 from the low four bytes.
            default:
                op.type = R_INT, op.i = std::int32_t(Bits4(cell));
                break;
        }
        return true;
    }
    RValue& v = cell.v;
    bool ok = true;
    if (!ResolveCommon(v, op)) {
        // An array is reduced to its address, which is only compared and never followed, so the
        // Release below may come before the comparison.
        if (v.Kind() == VALUE_ARRAY)
            op.type = R_ARRAY, op.word = std::uint64_t(v.v64);
        else if (v.Kind() == VALUE_UNDEFINED)
            op.type = R_UNDEFINED;
        else
            ok = false;
    }
    Release(cell);
    if (!ok) Fatal(c, "DoSet :%d: Malformed variable", which);
    return ok;
}

// Counts a typed bool as an integer, unlike IsNumeric, so true compares equal to an int32 1.
bool IsInteger(int t) {
    return t == R_INT || t == R_LONG || t == R_BOOL;
}

bool CompareNumbers(int relation, const Operand& a, const Operand& b, bool doublePair) {
    if (IsInteger(a.type) && IsInteger(b.type)) {
        // Integers are subtracted as integers, since large int64 values lose digits as doubles:
        // 9007199254740993 and 9007199254740992 would look equal there, but their difference here
        // is 1.
        const std::int64_t x = a.type == R_LONG ? a.l : a.i, y = b.type == R_LONG ? b.l : b.i;
        return Relation(relation, double(std::int64_t(std::uint64_t(x) - std::uint64_t(y))));
    }
    auto value = [](const Operand& o) {
        return o.type == R_LONG ? double(o.l) : IsInteger(o.type) ? double(o.i) : o.d;
    };
    double d = value(a) - value(b);
    // A NaN difference comes from a NaN operand or from two infinities of the same sign. For a
    // double pair the infinities count as equal, and a true NaN satisfies only relation 4, not
    // equal. Other pairs answer false to every relation.
    if (std::isnan(d)) {
        const double x = value(a), y = value(b);
        if (doublePair && std::isinf(x) && std::isinf(y) && std::signbit(x) == std::signbit(y))
            d = 0;
        else
            return doublePair && relation == 4;
    }
    return Relation(relation, d);
}

// Orders texts byte by byte up to the terminator. Bytes are read as unsigned, so those from 128 up
// sort after ASCII; a text that is the start of another comes first, as "ab" before "abc".
int CompareTexts(const StringPayload* a, const StringPayload* b) {
    const unsigned char* x = reinterpret_cast<const unsigned char*>(Text(a));
    const unsigned char* y = reinterpret_cast<const unsigned char*>(Text(b));
    for (;; ++x, ++y) {
        if (*x != *y) return *x < *y ? -1 : 1;
        if (!*x) return 0;
    }
}

bool CompareResolved(VMContext& c, int relation, Operand& a, Operand& b) {
    // Relation 3 is equal and 4 is not equal; the others are orderings.
    const bool equality = relation == 3 || relation == 4;
    if ((a.type == R_ARRAY || b.type == R_ARRAY) && !equality) {
        // The false returned after this is also a valid answer, so the caller has to look at
        // c.stopped to tell an error from a result.
        Fatal(c, "illegal array use");
        return false;
    }
    auto numberLike = [](int t) { return t == R_DOUBLE || t == R_INT || t == R_LONG || t == R_BOOL; };
    if (numberLike(a.type) && numberLike(b.type)) {
        // True for two doubles, or a double and a typed bool. It switches on the special treatment
        // of infinities and NaN in CompareNumbers.
        const bool doublePair = (a.type == R_DOUBLE || a.type == R_BOOL) && (b.type == R_DOUBLE || b.type == R_BOOL) &&
                                !(a.type == R_BOOL && b.type == R_BOOL);
        return CompareNumbers(relation, a, b, doublePair);
    }
    const bool stringLeft = a.type == R_STRING && (numberLike(b.type) || b.type == R_FLOAT);
    const bool stringRight = b.type == R_STRING && (numberLike(a.type) || a.type == R_FLOAT);
    // The text is read as the kind of number it faces: a real for a double or float, a bool for a
    // bool, an int64 for the integers. So "7" against int32 7 compares 7 with 7.
    if (stringLeft || stringRight) {
        Operand& text = stringLeft ? a : b;
        const Operand& number = stringLeft ? b : a;
        Operand read;
        bool failed = false;
        const char* t = Text(text.s);
        if (number.type == R_DOUBLE || number.type == R_FLOAT) {
            read.type = R_DOUBLE;
            failed = !String_ParseReal(t, read.d);
        } else if (number.type == R_BOOL) {
            read.type = R_BOOL;
            read.i = String_ToBoolChecked(t, false, failed) ? 1 : 0;
        } else {
            read.type = R_LONG;
            failed = !String_ParseInt64(t, read.l);
        }
        if (failed) {
            // Text that is no number is simply unequal to any number, with no report: "abc" and 5
            // satisfy relation 4 and not 3. An ordering has no such answer, so it reports the
            // failure and goes on with the value read.
            if (equality) return relation == 4;
            if (read.type == R_DOUBLE)
                Error_Report("unable to convert string \"%s\" to float", t);
            else if (read.type == R_LONG)
                Error_Report("unable to convert string \"%s\" to int64", t);
            else
                String_ToBoolChecked(t, true, failed);
        }
        // Operands cannot be copied, so the numeric fields are moved over one by one. A float
        // becomes a double here because CompareNumbers takes its value from d.
        Operand num;
        num.type = number.type == R_FLOAT ? R_DOUBLE : number.type;
        num.d = number.d, num.i = number.i, num.l = number.l;
        const bool doublePair = num.type == R_DOUBLE;
        // The sides stay in their original order; swapping them would reverse the orderings.
        return stringLeft ? CompareNumbers(relation, read, num, doublePair)
                          : CompareNumbers(relation, num, read, doublePair);
    }
    if (a.type == R_STRING && b.type == R_STRING) {
        if (equality) {
            // The cheap tests come first: the same record, then the lengths, and only for equal
            // lengths the bytes.
            const bool same = a.s == b.s || (Text(a.s) == Text(b.s)) ||
                              ((a.s ? a.s->Length() : 0) == (b.s ? b.s->Length() : 0) && CompareTexts(a.s, b.s) == 0);
            return same == (relation == 3);
        }
        const int order = CompareTexts(a.s, b.s);
        return Relation(relation, double(order));
    }
    const bool pointers = (a.type == R_POINTER || a.type == R_ARRAY) && (b.type == R_POINTER || b.type == R_ARRAY);
    if (pointers) {
        // The addresses are compared as unsigned words and reduced to -1, 0 or 1, because a
        // difference of two 64-bit addresses converted to double could lose its low digits.
        const double d = a.word == b.word ? 0.0 : (a.word < b.word ? -1.0 : 1.0);
        return Relation(relation, d);
    }
    // Two undefined values count as equal, so the relations that include equality hold.
    if (a.type == R_UNDEFINED && b.type == R_UNDEFINED) return relation == 2 || relation == 3 || relation == 5;
    // Pairs of unlike kinds, for example undefined and a number, are not equal and have no order.
    return relation == 4;
}
} // namespace

bool DoCompare(VMContext& c, std::uint32_t instruction) {
    // Bits 8 to 11 hold the relation, from 1 to 6; the operand types sit where DoArithmetic reads
    // them.
    const int relation = int((instruction >> 8) & 0xF);
    const int rightType = int((instruction >> 16) & 0xF), leftType = int((instruction >> 20) & 0xF);
    if (relation < 1 || relation > 6 || ClassOf(rightType) == NONE || ClassOf(leftType) == NONE) {
        Fatal(c, "DoSet :: Execution Error");
        return false;
    }
    double x, y;
    // A NaN difference, which two equal infinities also give, is left to the full path, where
    // CompareNumbers decides it.
    if (NumberPair(c, rightType, leftType, x, y) && !std::isnan(x - y)) {
        c.stack.pop_back();
        VMCell& result = c.stack.back();
        result.v.InitInt64(Relation(relation, x - y) ? 1 : 0);
        // The result is a typed bool even though an operand was a variable, the same as the
        // PushRaw4 at the end, so the following instruction sees one form from both paths.
        result.type = VM_BOOL;
        return true;
    }
    VMCell rc, lc;
    if (!PopPair(c, rightType, leftType, rc, lc)) return false;
    Operand a, b;
    const bool rightOk = CompareOperand(c, rc, rightType, b, 1);
    if (!rightOk) {
        Release(lc);
        return false;
    }
    if (!CompareOperand(c, lc, leftType, a, 2)) return false;
    const bool result = CompareResolved(c, relation, a, b);
    // An ordering on an array stops the context inside CompareResolved; no result may be pushed
    // then.
    if (c.stopped) return false;
    PushRaw4(c, VM_BOOL, result ? 1u : 0u);
    return true;
}

bool DoConv(VMContext& c, std::uint32_t instruction) {
    const int from = int((instruction >> 16) & 0xF), to = int((instruction >> 20) & 0xF);
    // The common form: an int32 becomes a number value in place.
    if (from == VM_INT32 && to == VM_VARIABLE && c.stack.size() > c.base && c.stack.back().type == VM_INT32) {
        VMCell& top = c.stack.back();
        // The old integer is read as the argument before InitNumber overwrites the same cell.
        top.v.InitNumber(double(std::int32_t(Bits4(top))));
        top.type = VM_VARIABLE;
        return true;
    }
    if (ClassOf(from) == NONE) {
        Fatal(c, "DoConv :: Execution Error");
        return false;
    }
    VMCell cell;
    if (!Pop(c, from, cell)) return false;
    Operand op;
    if (from != VM_VARIABLE) {
        // VM_ADD and 1 would matter only for an error text, which typed operands do not reach.
        Resolve(c, cell, from, op, VM_ADD, 1); // typed operands always resolve
    } else {
        RValue& v = cell.v;
        const char* problem = nullptr;
        // Resolve is not used for variables because conversion also accepts pointers, objects and
        // references, which an arithmetic operator refuses.
        if (!ResolveCommon(v, op)) {
            switch (v.Kind()) {
                case VALUE_UNDEFINED:
                case VALUE_NULL:
                    // Undefined and null convert to false, so they can be tested as a condition;
                    // to any other type they are an error.
                    if (to == VM_BOOL)
                        op.type = R_BOOL, op.i = 0;
                    else
                        problem = "DoConv :1: illegal undefined/null use";
                    break;
                case VALUE_ARRAY:
                    problem = "DoConv :1: illegal array use";
                    break;
                case VALUE_UNSET:
                    problem = "DoConv :1: Could not find variable";
                    break;
                default:
                    problem = "DoConv :1: Malformed variable";
                    break;
            }
        }
        Release(cell);
        if (problem) {
            Fatal(c, "%s", problem);
            return false;
        }
    }
    const int t = op.type;
    // The two readers below are called only by the targets that need them, so a string is parsed
    // just once and in the form the target wants.
    auto real = [&]() -> double {
        switch (t) {
            case R_STRING:
                return ReadReal(op.s);
            case R_INT:
                return double(op.i);
            case R_LONG:
                return double(op.l);
            case R_BOOL:
                return op.i != 0 ? 1.0 : 0.0;
            case R_POINTER:
                return double(op.word);
            default:
                return op.d;
        }
    };
    auto integer = [&]() -> std::int64_t {
        switch (t) {
            case R_STRING:
                return ReadInt64(op.s);
            case R_INT:
                return op.i;
            case R_LONG:
                return op.l;
            case R_BOOL:
                return op.i != 0 ? 1 : 0;
            case R_POINTER:
                return std::int64_t(op.word);
            default:
                return Trunc64(op.d);
        }
    };
    switch (to) {
        case VM_DOUBLE:
            PushRaw8(c, VM_DOUBLE, DoubleBits(real()));
            return true;
        case VM_FLOAT:
            PushRaw4(c, VM_FLOAT, FloatBits(float(real())));
            return true;
        case VM_INT32:
            // A real is cut straight to int32, while the integer types and parsed strings keep
            // their low 32 bits: an int64 4294967297 becomes 1.
            PushRaw4(c, VM_INT32, std::uint32_t(t == R_DOUBLE || t == R_FLOAT ? Trunc32(op.d) : Wrap32(integer())));
            return true;
        case VM_INT64:
            // An address is not accepted as a typed int64 and ends in the error below, although a
            // conversion to a variable stores it as one.
            if (t == R_POINTER) break;
            PushRaw8(c, VM_INT64, std::uint64_t(integer()));
            return true;
        case VM_BOOL: {
            bool b;
            // The rule for true depends on the source: a real must exceed 0.5, an int32 or int64
            // must be above 0, and a bool or pointer must be nonzero. So 0.5 and -1 are false.
            if (t == R_DOUBLE || t == R_FLOAT)
                b = op.d > 0.5;
            else if (t == R_STRING) {
                bool failed = false;
                b = String_ToBoolChecked(Text(op.s), true, failed);
            } else if (t == R_BOOL || t == R_POINTER)
                b = integer() != 0;
            else
                b = integer() > 0;
            PushRaw4(c, VM_BOOL, b ? 1u : 0u);
            return true;
        }
        case VM_VARIABLE: {
            RValue v;
            // The string record moves into the variable without a copy. An int64 keeps its kind,
            // but an int32 or float becomes a double number, which agrees with the quick path at
            // the top.
            if (t == R_STRING)
                v.v64 = 0, v.pString = op.Take(), v.flags = 0, v.kind = VALUE_STRING;
            else if (t == R_LONG || t == R_POINTER)
                v.InitInt64(integer());
            else if (t == R_BOOL)
                v.InitBool(op.i != 0);
            else
                v.InitNumber(real());
            PushValue(c, v);
            return true;
        }
        case VM_STRING: {
            if (t == R_STRING) {
                PushString(c, op.Take());
                return true;
            }
            // Large enough for each form written below; the longest int64 has 20 characters with
            // its sign.
            char text[64];
            if (t == R_DOUBLE || t == R_FLOAT)
                std::snprintf(text, sizeof text, "%g", op.d);
            else if (t == R_INT)
                std::snprintf(text, sizeof text, "%d", op.i);
            else if (t == R_BOOL)
                std::snprintf(text, sizeof text, "%s", op.i != 0 ? "true" : "false");
            else
                std::snprintf(text, sizeof text, "%" PRId64, integer());
            PushString(c, StringPayload::CreateCopy(text, std::strlen(text)));
            return true;
        }
        default:
            break;
    }
    // Reached for a target type without a case above. The value is already popped, and op releases
    // a string it still holds.
    Fatal(c, "DoConv :: Execution Error");
    return false;
}

} // namespace vm
