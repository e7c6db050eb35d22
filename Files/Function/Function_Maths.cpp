/*
 * Implements the script maths functions, each of which reads its arguments from an RValue array,
 * computes in double or float and writes the answer into result. Logic that compiled code also
 * needs sits in the Math_* entries, and several built-ins are thin wrappers around them. The
 * comparison tolerance g_CompareEpsilon is shared state: math_set_epsilon changes it, and the
 * square root and the arc sine and cosine use it as slack at the edge of their domain. Random
 * numbers come from the generator in Support_Random, whose seed can be locked. The two functions
 * at the end put the built-ins into the table, and their order fixes the ids.
 */
#include "Files/Function/Function_Maths.h"

#include "Files/Function/Function_Common.h"
#include "Files/Support/Support_Random.h"
#include "Platform/QuickSort.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Defined elsewhere and written here by F_MathSetEpsilon. Maths_Arc and F_Sqrt read it on each
// call, so a script that changes the tolerance also changes which inputs they report as errors.
extern double g_CompareEpsilon;

namespace {
constexpr double kPi = 3.141592653589793;
// The float entries use this constant so that their expressions stay in float throughout; mixing
// in kPi would promote them to double and change the last digits of the results.
constexpr float kPiF = 3.1415927f;

// Snaps a value just beyond an integer (away from zero) onto it.
float Maths_Snap(float p) {
    // The fraction from modf has the sign of p, so only values slightly further from zero than an
    // integer match: 5.00005 becomes 5, while 4.99995 has the fraction 0.99995 and stays. It also
    // clears float noise around zero, such as the -0.0000044 that a length of 100 gives at 90
    // degrees.
    float whole = 0.0f;
    const float fraction = std::modf(p, &whole);
    return std::fabs(fraction) < 0.0001f ? whole : p;
}

double Maths_Arc(double x, bool cosine, bool degrees) {
    const double eps = g_CompareEpsilon;
    // Written as a negated range test so that NaN, which fails both comparisons, is reported too.
    if (!(x >= -1.0 - eps && x <= 1.0 + eps)) {
        Error_Report(cosine ? "Error in function arccos()." : "Error in function arcsin().");
        return 0.0;
    }
    // Pulls an input that was let through by the tolerance back into the domain; without it
    // acos(1.000001) would be NaN instead of 0.
    x = std::clamp(x, -1.0, 1.0);
    const double r = cosine ? std::acos(x) : std::asin(x);
    return degrees ? r * 180.0 / kPi : r;
}

// The value whose number is largest (or smallest); the first of equal ones wins. number(i) reads
// value i's number, reporting a value that is not one under its own argument number.
template <class Number, class Value>
void Maths_Extreme(RValue& result, int count, const Number& number, const Value& value, bool larger) {
    result.Release();
    if (count <= 0) {
        result.InitNumber(0.0);
        return;
    }
    // Comparison is strict, so for max(3, 7, 7) index 1 is kept. A NaN in the first place is never
    // replaced, since comparisons with it are false, and for the same reason a later NaN never
    // wins.
    int best = 0;
    double bestValue = number(0);
    for (int i = 1; i < count; ++i) {
        const double v = number(i);
        if (larger ? v > bestValue : v < bestValue) {
            best = i;
            bestValue = v;
        }
    }
    // The original value is copied, not the double it was compared as, so the winner is not
    // reduced to a real number on the way out.
    result.CopyInit(value(best));
}

// min and max run in layouts every frame: the arguments are read where they lie, asking for no
// memory.
void Maths_ExtremeArgs(RValue& result, int argc, RValue* args, bool larger) {
    // Both lambdas index the caller's argument array directly, so nothing is gathered first; the
    // position i is also what Arg_GetReal receives.
    Maths_Extreme(
        result, argc, [args](int i) { return Arg_GetReal(args, i); },
        [args](int i) -> const RValue& { return args[i]; }, larger);
}

// Defines a one-argument built-in: argument 0 is read once into x, and expr may use x as often as
// it likes without reading it again.
#define QF_MATH1(fname, expr)                                                                                          \
    QF_BUILTIN(fname) {                                                                                                \
        const double x = Arg_GetReal(args, 0);                                                                         \
        Result_Number(result, (expr));                                                                                 \
    }

// There are no domain checks in these one-liners; the C library's answers pass through, so F_Ln of
// 0 is minus infinity. F_Frac truncates towards zero and keeps the sign: -1.25 gives -0.25,
// whereas F_Floor of it is -2.
QF_MATH1(F_Abs, std::fabs(x))
QF_MATH1(F_Floor, std::floor(x))
QF_MATH1(F_Ceil, std::ceil(x))
QF_MATH1(F_Frac, x - std::trunc(x))
QF_MATH1(F_Sign, Math_Sign(x))
QF_MATH1(F_Sqr, x* x)
QF_MATH1(F_Exp, std::exp(x))
QF_MATH1(F_Ln, std::log(x))
QF_MATH1(F_Log10, std::log10(x))
QF_MATH1(F_Log2, std::log(x) / std::log(2.0))
QF_MATH1(F_Sin, std::sin(x))
QF_MATH1(F_Cos, std::cos(x))
QF_MATH1(F_Tan, std::tan(x))
QF_MATH1(F_Arctan, std::atan(x))
QF_MATH1(F_Dsin, std::sin(x* kPi / 180.0))
QF_MATH1(F_Dcos, std::cos(x* kPi / 180.0))
QF_MATH1(F_Dtan, std::tan(x* kPi / 180.0))
QF_MATH1(F_Darctan, std::atan(x) * 180.0 / kPi)
QF_MATH1(F_DegToRad, x* kPi / 180.0)
QF_MATH1(F_RadToDeg, x * 180.0 / kPi)
QF_MATH1(F_Arccos, Maths_Arc(x, true, false))
QF_MATH1(F_Darccos, Maths_Arc(x, true, true))
QF_MATH1(F_Darcsin, Maths_Arc(x, false, true))
#undef QF_MATH1

QF_BUILTIN(F_Arcsin) {
    // The argument is narrowed to float before the double calculation, unlike in F_Darcsin, so the
    // two can differ in the late digits for the same input.
    Result_Number(result, Maths_Arc(static_cast<double>(Arg_GetFloat(args, 0)), false, false));
}

QF_BUILTIN(F_Round) {
    const double x = Arg_GetReal(args, 0);
    // NaN and infinities pass through unchanged; the range test below would turn them into 0.
    if (!std::isfinite(x)) {
        Result_Number(result, x);
        return;
    }
    // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    // The range is tested before the cast because converting an out-of-range double to an integer
    // is undefined, and the upper bound is exclusive because 2^63 itself does not fit.
    const double r = std::nearbyint(x);
    // Through a 64-bit integer: -0 comes back as +0 and values beyond its range as 0.
    const double out = (r >= -9223372036854775808.0 && r < 9223372036854775808.0)
                           ? static_cast<double>(static_cast<std::int64_t>(r))
                           : 0.0;
    Result_Number(result, out);
}

QF_BUILTIN(F_Sqrt) {
    const double x = Arg_GetReal(args, 0);
    // NaN needs its own test, since NaN < -epsilon is false. Values between -epsilon and 0 count
    // as rounding noise and are raised to 0 before the root is taken.
    if (std::isnan(x) || x < -g_CompareEpsilon) {
        Error_Report(std::isnan(x) ? "Cannot apply sqrt to NaN" : "Cannot apply sqrt to negative number.");
        Result_Number(result, 0.0);
        return;
    }
    Result_Number(result, std::sqrt(std::max(x, 0.0)));
}

QF_BUILTIN(F_Arctan2) {
    Result_Number(result, std::atan2(Arg_GetReal(args, 0), Arg_GetReal(args, 1)));
}
QF_BUILTIN(F_Darctan2) {
    Result_Number(result, std::atan2(Arg_GetReal(args, 0), Arg_GetReal(args, 1)) * 180.0 / kPi);
}
QF_BUILTIN(F_Power) {
    Result_Number(result, std::pow(Arg_GetReal(args, 0), Arg_GetReal(args, 1)));
}
QF_BUILTIN(F_Logn) {
    // The base comes first and the value second: logn(2, 8) is ln 8 / ln 2 = 3.
    const double n = Arg_GetReal(args, 0);
    Result_Number(result, std::log(Arg_GetReal(args, 1)) / std::log(n));
}
QF_BUILTIN(F_Clamp) {
    Result_Number(result, Math_Clamp(Arg_GetReal(args, 0), Arg_GetReal(args, 1), Arg_GetReal(args, 2)));
}
QF_BUILTIN(F_Lerp) {
    const double a = Arg_GetReal(args, 0), b = Arg_GetReal(args, 1), t = Arg_GetReal(args, 2);
    // The factor t is not limited to 0..1: with a = 10, b = 20 and t = 1.5 the result is 25.
    Result_Number(result, t * (b - a) + a);
}

QF_BUILTIN(F_Max) {
    Maths_ExtremeArgs(result, argc, args, true);
}
QF_BUILTIN(F_Min) {
    Maths_ExtremeArgs(result, argc, args, false);
}
QF_BUILTIN(F_Mean) {
    if (argc <= 0) {
        Result_Number(result, 0.0);
        return;
    }
    double sum = 0.0;
    for (int i = 0; i < argc; ++i) sum += Arg_GetReal(args, i);
    Result_Number(result, sum / argc);
}
QF_BUILTIN(F_Median) {
    if (argc <= 0) {
        Result_Number(result, 0.0);
        return;
    }
    // Sorting works on a copy of the numbers, so the caller's arguments keep their order.
    std::vector<double> values(static_cast<std::size_t>(argc));
    for (int i = 0; i < argc; ++i) values[static_cast<std::size_t>(i)] = Arg_GetReal(args, i);
    // By the sign of the difference; a NaN difference counts as greater.
    QuickSort(values.data(), argc, [](double a, double b) { return a - b < 0.0 ? -1 : a - b == 0.0 ? 0 : 1; });
    // With an even count the upper of the two middle values is taken, not their average: 1, 2, 3,
    // 4 gives index 2, the value 3.
    Result_Number(result, values[static_cast<std::size_t>(argc / 2)]);
}

QF_BUILTIN(F_Random) {
    Result_Number(result, Math_Random(Arg_GetReal(args, 0)));
}
QF_BUILTIN(F_RandomRange) {
    Result_Number(result, Math_RandomRange(Arg_GetReal(args, 0), Arg_GetReal(args, 1)));
}
QF_BUILTIN(F_Irandom) {
    const std::int64_t n = Arg_GetInt64(args, 0);
    // The bound passed on lies one further from zero than n, on n's own side: 5 asks for 6 and -5
    // asks for -6.
    Result_Number(result, static_cast<double>(Random_Int64(n >= 0 ? n + 1 : n - 1)));
}
QF_BUILTIN(F_IrandomRange) {
    const std::int64_t a = Arg_GetInt64(args, 0), b = Arg_GetInt64(args, 1);
    // The span counts both ends and does not depend on their order: 3 and 7, or 7 and 3, give a
    // span of 5 that is added to 3.
    const std::int64_t span = (b > a ? b - a : a - b) + 1;
    Result_Number(result, static_cast<double>(std::min(a, b) + Random_Int64(span)));
}
QF_BUILTIN(F_Choose) {
    if (argc <= 0) {
        Result_Number(result, 0.0);
        return;
    }
    Result_Copy(result, args[Random_Int(argc)]);
}
QF_BUILTIN(F_RandomSetSeed) {
    // While the seed is locked the call reports an error and leaves both the generator and result
    // alone; F_Randomise follows the same rule.
    if (g_RandomSeedReadOnly) {
        Error_Report("The random number seed is set to be read-only");
        return;
    }
    const std::uint32_t seed = Arg_GetUInt32(args, 0);
    // The number of arguments selects the seeding routine; a further argument counts by its
    // presence alone, its value is not read.
    if (argc == 1)
        Random_SetSeedLegacy(seed);
    else
        Random_SetSeed(seed);
}
QF_BUILTIN(F_RandomGetSeed) {
    Result_Number(result, static_cast<double>(Random_GetSeed()));
}
QF_BUILTIN(F_Randomise) {
    if (g_RandomSeedReadOnly) {
        Error_Report("The random number seed is set to be read-only");
        return;
    }
    Result_Number(result, static_cast<double>(Random_SetSeed(Random_ClockSeed())));
}

QF_BUILTIN(F_MathSetEpsilon) {
    const double x = Arg_GetReal(args, 0);
    // Accepts 0 up to but not including 1 and silently ignores the rest, NaN included thanks to
    // the negated test. Zero is replaced by a tiny positive tolerance, so this call cannot set the
    // tolerance to exactly 0.
    if (!(x >= 0.0 && x < 1.0)) return;
    g_CompareEpsilon = x == 0.0 ? 0.00000000001 : x;
}
QF_BUILTIN(F_MathGetEpsilon) {
    Result_Number(result, g_CompareEpsilon);
}

QF_BUILTIN(F_PointDistance) {
    // Arguments are x1, y1, x2, y2, and the arithmetic is float: from (0, 0) to (3, 4) gives 5.
    const float dx = Arg_GetFloat(args, 2) - Arg_GetFloat(args, 0);
    const float dy = Arg_GetFloat(args, 3) - Arg_GetFloat(args, 1);
    Result_Number(result, std::sqrt(dy * dy + dx * dx));
}
QF_BUILTIN(F_PointDistance3d) {
    const float dx = Arg_GetFloat(args, 3) - Arg_GetFloat(args, 0);
    const float dy = Arg_GetFloat(args, 4) - Arg_GetFloat(args, 1);
    const float dz = Arg_GetFloat(args, 5) - Arg_GetFloat(args, 2);
    Result_Number(result, std::sqrt(dy * dy + dx * dx + dz * dz));
}
QF_BUILTIN(F_PointDirection) {
    Result_Number(result, Math_PointDirection(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2),
                                              Arg_GetFloat(args, 3)));
}
QF_BUILTIN(F_LengthDirX) {
    Result_Number(result, Math_LengthDirX(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1)));
}
QF_BUILTIN(F_LengthDirY) {
    Result_Number(result, Math_LengthDirY(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1)));
}
QF_BUILTIN(F_AngleDifference) {
    const float a = Arg_GetFloat(args, 0), b = Arg_GetFloat(args, 1);
    // The inner fmod brings the difference between -360 and 360, so adding 540 makes it positive
    // before the second fmod. For 350 and 10: 340 + 540 = 880, which leaves 160, minus 180 gives
    // -20. Results run from -180 up to but not including 180.
    Result_Number(result, std::fmod(std::fmod(a - b, 360.0f) + 540.0f, 360.0f) - 180.0f);
}
QF_BUILTIN(F_DotProduct) {
    const double x1 = Arg_GetReal(args, 0), y1 = Arg_GetReal(args, 1), x2 = Arg_GetReal(args, 2),
                 y2 = Arg_GetReal(args, 3);
    Result_Number(result, y2 * y1 + x2 * x1);
}
QF_BUILTIN(F_DotProduct3d) {
    const double x1 = Arg_GetReal(args, 0), y1 = Arg_GetReal(args, 1), z1 = Arg_GetReal(args, 2);
    const double x2 = Arg_GetReal(args, 3), y2 = Arg_GetReal(args, 4), z2 = Arg_GetReal(args, 5);
    Result_Number(result, z2 * z1 + (y2 * y1 + x2 * x1));
}
QF_BUILTIN(F_DotProductNormalised) {
    const float x1 = Arg_GetFloat(args, 0), y1 = Arg_GetFloat(args, 1), x2 = Arg_GetFloat(args, 2),
                y2 = Arg_GetFloat(args, 3);
    // Divides the dot product by both lengths, so neither vector may have length zero. For (3, 4)
    // and (4, 3) it is 24 / (5 * 5) = 0.96.
    Result_Number(result, (y2 * y1 + x2 * x1) / (std::sqrt(y2 * y2 + x2 * x2) * std::sqrt(y1 * y1 + x1 * x1)));
}
QF_BUILTIN(F_DotProduct3dNormalised) {
    const float x1 = Arg_GetFloat(args, 0), y1 = Arg_GetFloat(args, 1), z1 = Arg_GetFloat(args, 2);
    const float x2 = Arg_GetFloat(args, 3), y2 = Arg_GetFloat(args, 4), z2 = Arg_GetFloat(args, 5);
    Result_Number(result, (z2 * z1 + y2 * y1 + x2 * x1) /
                              (std::sqrt(z2 * z2 + y2 * y2 + x2 * x2) * std::sqrt(z1 * z1 + y1 * y1 + x1 * x1)));
}
} // namespace

double Math_GetEpsilon() {
    return g_CompareEpsilon;
}
double Math_Abs(double x) {
    return std::fabs(x);
}
double Math_Sin(double x) {
    return std::sin(x);
}
double Math_Cos(double x) {
    return std::cos(x);
}
double Math_DegToRad(double degrees) {
    return degrees * kPi / 180.0;
}
double Math_Clamp(double x, double lo, double hi) {
    // The lower bound is applied first and the upper bound last, so with crossed bounds hi wins: x
    // = 5, lo = 10, hi = 3 gives 3.
    const double t = lo > x ? lo : x;
    return hi < t ? hi : t;
}
double Math_Sign(double x) {
    if (x >= 0.0) return x != 0.0 ? 1.0 : 0.0;
    return -1.0; // negative and NaN
}
float Math_LengthDirX(float length, float direction) {
    return Maths_Snap(std::cos(direction * kPiF / 180.0f) * length);
}
float Math_LengthDirY(float length, float direction) {
    // Negated because y grows downwards while angles turn counter-clockwise: length 10 at
    // direction 90 gives -10, which is up.
    return Maths_Snap(-(std::sin(direction * kPiF / 180.0f) * length));
}
float Math_PointDirection(float x1, float y1, float x2, float y2) {
    const float dx = x2 - x1, dy = y2 - y1;
    // A vertical line is answered exactly, without atan2; two equal points give 0.
    if (dx == 0.0f) return dy > 0.0f ? 270.0f : dy < 0.0f ? 90.0f : 0.0f;
    const float d = std::atan2(dy, dx) * 180.0f / kPiF;
    // Flips atan2's angle to the counter-clockwise convention and moves it into the positive
    // range: towards (1, 1) d is 45 and the result 315, towards (1, -1) d is -45 and the result
    // 45.
    return d <= 0.0f ? -d : 360.0f - d;
}
double Math_Random(double x) {
    return Random_Real(1.0) * x;
}
double Math_RandomRange(double a, double b) {
    // The ends may come in either order, since the width is taken as an absolute value and added
    // to the smaller one.
    return Random_Real(1.0) * std::fabs(b - a) + std::min(a, b);
}
void Math_MaxValue(RValue& result, int count, RValue** values) {
    // The values lie scattered behind pointers, so each is read as argument 0 of a list of its
    // own. Math_MinValue does the same.
    Maths_Extreme(
        result, count, [values](int i) { return Arg_GetReal(values[i], 0); },
        [values](int i) -> const RValue& { return *values[i]; }, true);
}
void Math_MinValue(RValue& result, int count, RValue** values) {
    Maths_Extreme(
        result, count, [values](int i) { return Arg_GetReal(values[i], 0); },
        [values](int i) -> const RValue& { return *values[i]; }, false);
}

// Entries must keep their order, because a built-in's id is its position in the table. Two
// spellings of one function, such as randomize and randomise, take two ids.
void Function_Maths_RegisterRandomAndMaths() {
    Function_Add("random", &F_Random, 1, false);
    Function_Add("random_range", &F_RandomRange, 2, false);
    Function_Add("irandom", &F_Irandom, 1, false);
    Function_Add("irandom_range", &F_IrandomRange, 2, false);
    Function_Add("random_set_seed", &F_RandomSetSeed, 1, false);
    Function_Add("random_get_seed", &F_RandomGetSeed, 0, false);
    Function_Add("randomize", &F_Randomise, 0, false);
    Function_Add("randomise", &F_Randomise, 0, false);
    Function_Add("abs", &F_Abs, 1, false);
    Function_Add("round", &F_Round, 1, false);
    Function_Add("floor", &F_Floor, 1, false);
    Function_Add("ceil", &F_Ceil, 1, false);
    Function_Add("sign", &F_Sign, 1, false);
    Function_Add("frac", &F_Frac, 1, false);
    Function_Add("sqrt", &F_Sqrt, 1, false);
    Function_Add("sqr", &F_Sqr, 1, false);
    Function_Add("exp", &F_Exp, 1, false);
    Function_Add("ln", &F_Ln, 1, false);
    Function_Add("log2", &F_Log2, 1, false);
    Function_Add("log10", &F_Log10, 1, false);
    Function_Add("sin", &F_Sin, 1, false);
    Function_Add("cos", &F_Cos, 1, false);
    Function_Add("tan", &F_Tan, 1, false);
    Function_Add("arcsin", &F_Arcsin, 1, false);
    Function_Add("arccos", &F_Arccos, 1, false);
    Function_Add("arctan", &F_Arctan, 1, false);
    Function_Add("arctan2", &F_Arctan2, 2, false);
    Function_Add("dsin", &F_Dsin, 1, false);
    Function_Add("dcos", &F_Dcos, 1, false);
    Function_Add("dtan", &F_Dtan, 1, false);
    Function_Add("darcsin", &F_Darcsin, 1, false);
    Function_Add("darccos", &F_Darccos, 1, false);
    Function_Add("darctan", &F_Darctan, 1, false);
    Function_Add("darctan2", &F_Darctan2, 2, false);
    Function_Add("degtorad", &F_DegToRad, 1, false);
    Function_Add("radtodeg", &F_RadToDeg, 1, false);
    Function_Add("power", &F_Power, 2, false);
    Function_Add("logn", &F_Logn, 2, false);
    // An argument count of -1 marks the built-ins that take any number of arguments and go by
    // argc.
    Function_Add("min", &F_Min, -1, false);
    Function_Add("max", &F_Max, -1, false);
    Function_Add("mean", &F_Mean, -1, false);
    Function_Add("median", &F_Median, -1, false);
    Function_Add("choose", &F_Choose, -1, false);
    Function_Add("clamp", &F_Clamp, 3, true);
    Function_Add("lerp", &F_Lerp, 3, true);
}

void Function_Maths_RegisterGeometry() {
    Function_Add("point_distance", &F_PointDistance, 4, false);
    Function_Add("point_direction", &F_PointDirection, 4, false);
    Function_Add("lengthdir_x", &F_LengthDirX, 2, false);
    Function_Add("lengthdir_y", &F_LengthDirY, 2, false);
    Function_Add("point_distance_3d", &F_PointDistance3d, 6, false);
    Function_Add("dot_product", &F_DotProduct, 4, false);
    Function_Add("dot_product_normalised", &F_DotProductNormalised, 4, false);
    Function_Add("dot_product_normalized", &F_DotProductNormalised, 4, false);
    Function_Add("dot_product_3d", &F_DotProduct3d, 6, false);
    Function_Add("dot_product_3d_normalised", &F_DotProduct3dNormalised, 6, false);
    Function_Add("dot_product_3d_normalized", &F_DotProduct3dNormalised, 6, false);
    Function_Add("math_set_epsilon", &F_MathSetEpsilon, 1, false);
    Function_Add("math_get_epsilon", &F_MathGetEpsilon, 0, false);
    Function_Add("angle_difference", &F_AngleDifference, 1, false);
}
