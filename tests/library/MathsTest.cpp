// The maths built-ins, the comparison tolerance and the direct maths entries.
#include "LibraryTestSupport.h"

#include "Files/Function/Function_Maths.h"
#include "Platform/MemoryManager.h"

#include <functional>
#include <limits>

namespace {
// Checks the maths built-ins mostly by name, through tables of calls, and then some of the Math_
// entries directly. A MathCase builds its arguments through a function that takes the running
// fixture, because Num and Str are the fixture's own helpers. Errors() hands over the collected
// messages and empties the list, so each check sees only what was reported since the last one. The
// comparison tolerance is shared by all the tests, so the test that changes it puts it back.
struct MathCase {
    const char* name;
    const char* expected;
    std::function<std::vector<RValue>(LibraryTest&)> args;
};
} // namespace

TEST_F(LibraryTest, MathsTable) {
    // Results are compared as text, which keeps apart -0 and 0, or the string "7" and the number
    // 7. Halves round to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The y axis points down,
    // so a target at (0, 10) lies at 270 degrees. With crossed bounds the upper one wins: clamp(5,
    // 10, 0) gives 0. An even count takes the upper middle value as its median: 1, 2, 3, 4 gives
    // 3. Angle differences include -180 but not 180, and 10 - 350 = -340 wraps to 20.
    const MathCase cases[] = {
        QF_CASE("abs", "0", t.Num(-0.0)),
        QF_CASE("abs", "2.5", t.Num(-2.5)),
        QF_CASE("round", "2", t.Num(2.5)),
        QF_CASE("round", "4", t.Num(3.5)),
        QF_CASE("round", "-2", t.Num(-2.5)),
        QF_CASE("round", "0", t.Num(-0.5)),
        QF_CASE("round", "0", t.Num(1e19)),
        QF_CASE("floor", "-2", t.Num(-1.5)),
        QF_CASE("ceil", "2", t.Num(1.2)),
        QF_CASE("frac", "-0.25", t.Num(-1.25)),
        QF_CASE("sign", "-1", t.Num(std::nan(""))),
        QF_CASE("sign", "0", t.Num(-0.0)),
        QF_CASE("sign", "1", t.Num(3)),
        QF_CASE("sqr", "9", t.Num(-3)),
        QF_CASE("log2", "3", t.Num(8)),
        QF_CASE("power", "8", t.Num(2), t.Num(3)),
        QF_CASE("clamp", "0", t.Num(5), t.Num(10), t.Num(0)),
        QF_CASE("clamp", "3", t.Num(3), t.Num(1), t.Num(4)),
        QF_CASE("lerp", "15", t.Num(10), t.Num(20), t.Num(0.5)),
        QF_CASE("arccos", "0", t.Num(1.000001)),
        QF_CASE("darcsin", "90", t.Num(1)),
        QF_CASE("degtorad", "3.14159265358979", t.Num(180)),
        QF_CASE("radtodeg", "180", t.Num(3.141592653589793)),
        QF_CASE("point_direction", "270", t.Num(0), t.Num(0), t.Num(0), t.Num(10)),
        QF_CASE("point_direction", "315", t.Num(0), t.Num(0), t.Num(10), t.Num(10)),
        QF_CASE("point_direction", "180", t.Num(0), t.Num(0), t.Num(-1), t.Num(0)),
        QF_CASE("point_direction", "90", t.Num(0), t.Num(0), t.Num(0), t.Num(-10)),
        QF_CASE("point_distance", "5", t.Num(0), t.Num(0), t.Num(3), t.Num(4)),
        QF_CASE("point_distance_3d", "3", t.Num(0), t.Num(0), t.Num(0), t.Num(1), t.Num(2), t.Num(2)),
        QF_CASE("lengthdir_x", "-0", t.Num(10), t.Num(90)),
        QF_CASE("lengthdir_y", "-10", t.Num(10), t.Num(90)),
        QF_CASE("angle_difference", "20", t.Num(10), t.Num(350)),
        QF_CASE("angle_difference", "-180", t.Num(180), t.Num(0)),
        QF_CASE("dot_product", "11", t.Num(1), t.Num(2), t.Num(3), t.Num(4)),
        QF_CASE("dot_product_3d", "32", t.Num(1), t.Num(2), t.Num(3), t.Num(4), t.Num(5), t.Num(6)),
        QF_CASE("dot_product_normalised", "1", t.Num(2), t.Num(0), t.Num(5), t.Num(0)),
        QF_CASE("dot_product_normalized", "0", t.Num(0), t.Num(1), t.Num(5), t.Num(0)),
        QF_CASE("median", "3", t.Num(4), t.Num(1), t.Num(3), t.Num(2)),
        QF_CASE("median", "0"),
        QF_CASE("mean", "1.5", t.Num(1), t.Num(2)),
        QF_CASE("mean", "0"),
        QF_CASE("max", "0"),
        QF_CASE("min", "-1", t.Num(3), t.Num(-1), t.Num(2)),
        QF_CASE("max", "\"7\"", t.Num(3), t.Str("7"), t.Num(2)),
        QF_CASE("choose", "0"),
        QF_CASE("sqrt", "0", t.Num(-1e-6)),
        QF_CASE("sqrt", "3", t.Num(9)),
        QF_CASE("logn", "3", t.Num(2), t.Num(8)),
    };
    for (const MathCase& c : cases) {
        EXPECT_EQ(CallText(c.name, c.args(*this)), c.expected) << c.name;
    }
    // This also covers arccos(1.000001) and sqrt(-1e-6): both lie outside the valid range by less
    // than the tolerance of 0.00001 and must give their result without an error.
    EXPECT_TRUE(Errors().empty());
}

TEST_F(LibraryTest, MathsErrorTexts) {
    // The degree forms report under the name of the radian form, so darccos names arccos. The
    // -0.001 for sqrt is beyond the tolerance, unlike the -1e-6 in the table above.
    struct Row {
        const char* name;
        double argument;
        const char* error;
    } rows[] = {
        {"arccos", 1.1, "Error in function arccos()."},
        {"darccos", -2, "Error in function arccos()."},
        {"arcsin", 1.5, "Error in function arcsin()."},
        {"darcsin", std::nan(""), "Error in function arcsin()."},
        {"sqrt", -0.001, "Cannot apply sqrt to negative number."},
        {"sqrt", std::nan(""), "Cannot apply sqrt to NaN"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(CallNum(r.name, {Num(r.argument)}), 0) << r.name;
        // Comparing the whole list checks that a failing call reports exactly once.
        EXPECT_EQ(Errors(), std::vector<std::string>{r.error}) << r.name;
    }
    Call("floor", {Undef()});
    EXPECT_EQ(Errors(),
              std::vector<std::string>{"floor argument 1 incorrect type (undefined) expecting a Number (ZDGR)"});
    // min and max name the argument that is not a number by its own place in the call.
    Call("max", {Num(1), Num(2), Undef()});
    Call("min", {Undef(), Num(2)});
    EXPECT_EQ(Errors(),
              (std::vector<std::string>{"max argument 3 incorrect type (undefined) expecting a Number (ZDGR)",
                                        "min argument 1 incorrect type (undefined) expecting a Number (ZDGR)"}));
}

TEST_F(LibraryTest, MaxReturnsTheFirstOfEqualValuesItself) {
    // The string "3" and the number 3 compare as equal, so the string wins only because it comes
    // first.
    RValue three = Str("3");
    RValue r = Call("max", {Num(1), three, Num(3)});
    ASSERT_EQ(r.Kind(), VALUE_STRING);
    // The pointers are compared, not the characters: the result must share the argument's string
    // and not hold a copy.
    EXPECT_EQ(r.pString, three.pString);
    RValue* values[] = {&three};
    RValue out;
    out.InitUndefined();
    // A single value must come back unchanged too, as a string and not converted to a number. The
    // entry is called directly here, so the test prepares and releases the result itself.
    Math_MinValue(out, 1, values);
    EXPECT_EQ(out.Kind(), VALUE_STRING);
    out.Release();
}

// Layouts take min and max every frame: a short argument list asks for no memory, and a list
// longer than the calls' usual few still gives its extreme.
TEST_F(LibraryTest, MinAndMaxOfAFewArgumentsAskForNoMemory) {
    int maxId = -1, minId = -1;
    // The ids are looked up and the arguments built before the counter is read, so that only the
    // 200 calls in the loop are measured.
    ASSERT_TRUE(Function_FindIdByName("max", &maxId));
    ASSERT_TRUE(Function_FindIdByName("min", &minId));
    RValue few[3] = {Num(3), Num(9), Num(-2)};
    RValue* fewArgs[] = {&few[0], &few[1], &few[2]};
    RValue out;
    out.InitUndefined();
    const std::int64_t before = MemoryManager_ThreadRequests();
    for (int k = 0; k < 100; ++k) {
        Builtin_Call(nullptr, nullptr, out, 3, maxId, fewArgs);
        Builtin_Call(nullptr, nullptr, out, 3, minId, fewArgs);
    }
    EXPECT_EQ(MemoryManager_ThreadRequests() - before, 0);
    // The last call in the loop was min, so out holds the smallest value, -2.
    EXPECT_EQ(out.ToReal(), -2);
    std::vector<RValue> many;
    // The values run through 0 to 6 except at position 23, which holds 100. The largest value
    // therefore sits well inside the list, where a version that read only the first few arguments
    // would miss it.
    for (int k = 0; k < 40; ++k) many.push_back(Num(k == 23 ? 100 : k % 7));
    EXPECT_EQ(CallNum("max", many), 100);
    EXPECT_EQ(CallNum("min", many), 0);
}

TEST_F(LibraryTest, EpsilonRules) {
    const double saved = CallNum("math_get_epsilon");
    EXPECT_DOUBLE_EQ(saved, 0.00001);
    // Zero is accepted but raised to the smallest tolerance, 1e-11.
    Call("math_set_epsilon", {Num(0)});
    EXPECT_DOUBLE_EQ(CallNum("math_get_epsilon"), 1e-11);
    // 1, a negative value and NaN are all refused, and the tolerance set before them stays.
    Call("math_set_epsilon", {Num(1)});
    Call("math_set_epsilon", {Num(-0.5)});
    Call("math_set_epsilon", {Num(std::nan(""))});
    EXPECT_DOUBLE_EQ(CallNum("math_get_epsilon"), 1e-11);
    // The restored tolerance is needed at once: 1.000001 exceeds 1 by 1e-6, which is within
    // 0.00001 but far outside 1e-11.
    Call("math_set_epsilon", {Num(saved)});
    EXPECT_EQ(CallNum("arccos", {Num(1.000001)}), 0);
}

TEST(MathEntries, DirectEntries) {
    EXPECT_EQ(Math_Sign(std::nan("")), -1);
    EXPECT_EQ(Math_Sign(-0.0), 0);
    EXPECT_EQ(Math_Clamp(5, 10, 0), 0);
    EXPECT_TRUE(std::isnan(Math_Clamp(std::nan(""), 0, 1)));
    // Negative zero equals zero in this comparison, so the sign that the table's "-0" shows goes
    // unchecked here.
    EXPECT_EQ(Math_LengthDirX(10, 90), 0.0f);
    EXPECT_EQ(Math_LengthDirY(10, 90), -10.0f);
    // In exact arithmetic this would be 5; the entry's result lies just below it and must not be
    // rounded up.
    EXPECT_LT(Math_LengthDirX(10, 60), 5.0f);
    EXPECT_EQ(Math_PointDirection(0, 0, 10, 0), 0.0f);
    EXPECT_EQ(Math_PointDirection(0, 0, 0, -10), 90.0f);
    EXPECT_DOUBLE_EQ(Math_DegToRad(90), 3.141592653589793 / 2);
}
