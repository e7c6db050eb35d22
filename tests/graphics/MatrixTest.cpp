// The matrix built-ins and the script matrix stack: builders and products against hand-worked
// values, result arguments, the current matrices (setting one draws the pending batch first), the
// stack's bounds, and every refusal with its message, after which nothing has changed.
#include "ScriptGraphicsFixture.h"

#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Matrices.h"

#include <cstring>
#include <functional>

namespace {

// Drives the matrix functions by their script names through Call and compares the returned arrays
// as lists of numbers. Matrices are flat arrays of 16 in which a vertex multiplies from the left,
// so a translation sits in elements 12 to 14 and the left factor of a product acts first. Errors
// hands over the messages collected since it was last asked, so each check of it covers only the
// calls in between. The matrix stack outlives a single call, which is why the fixture clears it
// after each test while the base fixture is still up. The products test calls the C++ matrix
// functions directly, because it compares floats bit for bit.
struct MatrixTest : ScriptGraphicsTest {
    RValue Translation(double x, double y, double z) { return Arr({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}); }
    RValue Scale(double s) { return Arr({s, 0, 0, 0, 0, s, 0, 0, 0, 0, s, 0, 0, 0, 0, 1}); }
    void TearDown() override {
        Call("matrix_stack_clear");
        ScriptGraphicsTest::TearDown();
    }
};

// The size check is fatal because the loop indexes both lists, but it leaves only this helper: the
// calling test carries on. The tolerance is absolute, so it suits values near 1 and not very large
// ones.
void ExpectNear(const std::vector<double>& got, const std::vector<double>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-5) << "element " << i;
}

TEST_F(MatrixTest, BuildersAndProductsGiveTheWorkedValues) {
    // A turn of 90 degrees about z plus a move to (10, 20). The vertex (1, 0, 0) picks up the
    // first row (0, -1, 0) and then the translation, giving (10, 19, 0): a positive angle turns +x
    // towards -y.
    const RValue m = Call("matrix_build", {Num(10), Num(20), Num(0), Num(0), Num(0), Num(90), Num(1), Num(1), Num(1)});
    const std::vector<double> e = Numbers(m);
    // Stops the test here if the array is not a full matrix, since fixed elements are read next.
    ASSERT_EQ(e.size(), 16u);
    ExpectNear({e[0], e[1], e[4], e[5], e[12], e[13]}, {0, -1, 1, 0, 10, 20});
    ExpectNear(CallNumbers("matrix_transform_vertex", {m, Num(1), Num(0), Num(0)}), {10, 19, 0});
    // The left operand acts first: translate by 5, then scale by 2.
    const RValue product = Call("matrix_multiply", {Translation(5, 0, 0), Scale(2)});
    // The origin moves to 5 and is doubled to 10. With the operands the other way round it would
    // scale first and end at 5.
    ExpectNear(CallNumbers("matrix_transform_vertex", {product, Num(0), Num(0), Num(0)}), {10, 0, 0});
    // With w: four values; undefined w counts as 1.
    RValue undefinedW;
    undefinedW.InitUndefined();
    ExpectNear(CallNumbers("matrix_transform_vertex", {Translation(1, 2, 3), Num(0), Num(0), Num(0), undefinedW}),
               {1, 2, 3, 1});
    // With w = 0 the translation drops out, so the origin stays at zero and w comes back as 0.
    ExpectNear(CallNumbers("matrix_transform_vertex", {Translation(1, 2, 3), Num(0), Num(0), Num(0), Num(0)}),
               {0, 0, 0, 0});
    // The sixth argument receives the result in place and the call then answers undefined, so the
    // values are read from the array passed in: (1, 1, 1) moved by (1, 2, 3) is (2, 3, 4).
    RValue out4 = Arr({0, 0, 0, 0});
    EXPECT_EQ(Call("matrix_transform_vertex", {Translation(1, 2, 3), Num(1), Num(1), Num(1), Num(1), out4}).Kind(),
              VALUE_UNDEFINED);
    ExpectNear(Numbers(out4), {2, 3, 4, 1});
    ExpectNear(CallNumbers("matrix_build_identity"), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    // A zero width gives the identity without an error for the orthographic builder.
    ExpectNear(CallNumbers("matrix_build_projection_ortho", {Num(0), Num(100), Num(0), Num(1)}),
               {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    const std::vector<double> ortho =
        CallNumbers("matrix_build_projection_ortho", {Num(200), Num(100), Num(1), Num(11)});
    // Width 200 gives 2 / 200 = 0.01 and height 100 gives 0.02. Depth 1 to 11 maps to 0 to 1, so
    // the scale is 1 / (11 - 1) = 0.1 and the offset -1 / 10 = -0.1.
    ExpectNear({ortho[0], ortho[5], ortho[10], ortho[14]}, {0.01, 0.02, 0.1, -0.1});
    const std::vector<double> fov =
        CallNumbers("matrix_build_projection_perspective_fov", {Num(90), Num(2), Num(1), Num(3)});
    // Half of 90 degrees has tangent 1, so the y scale is 1 and the x scale is 1 / aspect = 0.5.
    // Depth gives 3 / (3 - 1) = 1.5 and -1 * 1.5 = -1.5. Element 11 = 1 with element 15 = 0 copies
    // view z into w for the perspective divide.
    ExpectNear({fov[0], fov[5], fov[10], fov[11], fov[14], fov[15]}, {0.5, 1, 1.5, 1, -1.5, 0});
    const std::vector<double> look =
        CallNumbers("matrix_build_lookat", {Num(0), Num(0), Num(-5), Num(0), Num(0), Num(0), Num(0), Num(1), Num(0)});
    // The eye at z = -5 already looks along +z with y up, so there is no rotation, and the origin
    // ends up 5 in front of the eye.
    ExpectNear({look[0], look[5], look[10], look[14]}, {1, 1, 1, 5});
    // The inverse undoes; a singular matrix has none.
    ExpectNear(CallNumbers("matrix_inverse", {Translation(3, 4, 5)}), Numbers(Translation(-3, -4, -5)));
    // A singular matrix is answered with undefined and no message, which the empty error list at
    // the end of this test confirms.
    EXPECT_EQ(Call("matrix_inverse", {Arr({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})}).Kind(), VALUE_UNDEFINED);
    // Only a determinant of exactly 0 has no inverse: a tiny scale has its huge one.
    const std::vector<double> tiny =
        CallNumbers("matrix_inverse", {Arr({1e-13, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})});
    ASSERT_EQ(tiny.size(), 16u);
    // The determinant is 1e-13 and the inverse element about 1e13, so it is divided down first to
    // make the tolerance a relative one.
    EXPECT_NEAR(tiny[0] / 1e13, 1.0, 1e-6);
    EXPECT_EQ(tiny[5], 1.0);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(MatrixTest, ResultArgumentsAreOverwritten) {
    RValue out = Arr({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(Call("matrix_multiply", {Translation(1, 0, 0), Translation(0, 2, 0), out}).Kind(), VALUE_UNDEFINED);
    ExpectNear(Numbers(out), Numbers(Translation(1, 2, 0)));
    // Reuses the array filled by the multiply, so element 12 must change from 1 to 7.
    Call("matrix_build", {Num(7), Num(0), Num(0), Num(0), Num(0), Num(0), Num(1), Num(1), Num(1), out});
    EXPECT_EQ(Numbers(out)[12], 7);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(MatrixTest, CurrentMatricesAndThePendingBatch) {
    Call("matrix_set", {Num(2), Translation(1, 2, 3)});
    ExpectNear(CallNumbers("matrix_get", {Num(2)}), Numbers(Translation(1, 2, 3)));
    // Puts the world matrix back to the identity, otherwise the rectangles below would be shifted
    // by (1, 2, 3).
    Call("matrix_set", {Num(2), Call("matrix_build_identity")});
    // A rectangle reserved before the view moves is drawn with the old view.
    FillRect(10, 10, 20, 20, Word(255, 0, 0));
    const RValue view = Call("matrix_get", {Num(0)});
    // Taken before the view changes, because the rectangle is derived from the view.
    const float left = GR_GetClipRect().left;
    // The shift is the left factor, so points move 50 to the right before the old view applies.
    // The red rectangle is still pending here: if it were not drawn first, it would move along
    // with the green one and pixel 15 would stay empty.
    Call("matrix_set", {Num(0), Call("matrix_multiply", {Translation(50, 0, 0), view})});
    FillRect(10, 10, 20, 20, Word(0, 255, 0));
    VertexBuilder_Flush();
    const Image img = ReadFrame();
    EXPECT_TRUE(PixelIs(img, 15, 15, {255, 0, 0, 255}));
    // The green rectangle has the same coordinates as the red one, so x = 15 appears at 15 + 50 =
    // 65.
    EXPECT_TRUE(PixelIs(img, 65, 15, {0, 255, 0, 255}));
    // The culling rectangle follows the new view: it starts 50 further left.
    EXPECT_NEAR(GR_GetClipRect().left, left - 50, 1e-3);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(MatrixTest, StackHoldsFiftyLevelsAndComposes) {
    EXPECT_EQ(CallNum("matrix_stack_is_empty"), 1);
    // A push without an argument keeps the identity on top, and the bottom entry does not count as
    // a level, so all 50 pushes fit and the next one is refused.
    for (int i = 0; i < 50; ++i) Call("matrix_stack_push");
    EXPECT_TRUE(Errors().empty());
    Call("matrix_stack_push");
    Call("matrix_stack_push", {Translation(1, 0, 0)});
    EXPECT_EQ(Errors(),
              (std::vector<std::string>{"matrix_stack_push() - stack is full", "matrix_stack_push() - stack is full"}));
    EXPECT_EQ(CallNum("matrix_stack_is_empty"), 0);
    // Still the identity: the refused push of a translation was not multiplied into the top
    // either.
    ExpectNear(CallNumbers("matrix_stack_top"), Numbers(Call("matrix_build_identity")));
    Call("matrix_stack_clear");
    Call("matrix_stack_push", {Translation(1, 0, 0)});
    Call("matrix_stack_push", {Translation(1, 0, 0)});
    // A pushed matrix is combined with the one on top, so two moves by 1 add up to 2.
    ExpectNear(CallNumbers("matrix_stack_top"), Numbers(Translation(2, 0, 0)));
    Call("matrix_stack_pop");
    Call("matrix_stack_pop");
    // Popping the empty stack resets its bottom to the identity.
    Call("matrix_stack_set", {Translation(9, 9, 9)});
    ExpectNear(CallNumbers("matrix_stack_top"), Numbers(Translation(9, 9, 9)));
    // The stack has no levels at this point, so the set above wrote to the bottom entry. This pop
    // reports nothing and replaces (9, 9, 9) with the identity.
    Call("matrix_stack_pop");
    ExpectNear(CallNumbers("matrix_stack_top"), Numbers(Call("matrix_build_identity")));
    EXPECT_EQ(CallNum("matrix_stack_is_empty"), 1);
    EXPECT_TRUE(Errors().empty());
}

// One refused call and the exact message it must give. The arguments come from a function that
// takes the fixture, since arrays are made through it, and each row gets fresh ones just before
// its call.
struct MatrixRefusal {
    const char* name;
    std::function<std::vector<RValue>(MatrixTest&)> args;
    const char* message;
};

TEST_F(MatrixTest, RefusalsReportAndChangeNothing) {
    // A valid matrix, used where another argument is the one to be refused.
    auto m = [](MatrixTest& t) { return t.Translation(4, 5, 6); };
    // An array of the wrong length: it passes the check for an array and so reaches the check for
    // the element count.
    auto short3 = [](MatrixTest& t) { return t.Arr({1, 2, 3}); };
    // The messages are compared whole, and their prefixes differ between functions and even within
    // one: "name::", "name: ", "name() - " or no name at all. Changing the wording or the order of
    // the argument checks shows up here.
    const MatrixRefusal rows[] = {
        {"matrix_get", [](MatrixTest&) { return std::vector<RValue>{}; },
         "matrix_get::Illegal argument count expected 1 or 2 got 0"},
        {"matrix_get", [](MatrixTest&) { return std::vector<RValue>{Num(3)}; }, "Illegal matrix type"},
        {"matrix_get",
         [=](MatrixTest& t) {
             return std::vector<RValue>{Num(0), short3(t)};
         },
         "matrix_get::Illegal result matrix, expecting an array with 16 elements"},
        {"matrix_set",
         [=](MatrixTest& t) {
             return std::vector<RValue>{Num(5), m(t)};
         },
         "Illegal matrix type"},
        {"matrix_set",
         [](MatrixTest&) {
             return std::vector<RValue>{Num(2), Num(7)};
         },
         "Illegal argument type, expecting matrix"},
        {"matrix_set",
         [=](MatrixTest& t) {
             return std::vector<RValue>{Num(2), short3(t)};
         },
         "Illegal matrix"},
        {"matrix_build",
         [](MatrixTest&) {
             return std::vector<RValue>{Num(1), Num(2)};
         },
         "matrix_build::Illegal argument count expected 9 or 10 got 2"},
        {"matrix_build_lookat", [](MatrixTest&) { return std::vector<RValue>{Num(1)}; },
         "matrix_build_lookat::Illegal argument count expected 9 or 10 got 1"},
        {"matrix_build_projection_ortho",
         [](MatrixTest&) {
             return std::vector<RValue>{Num(1), Num(2), Num(3)};
         },
         "matrix_build_projection_ortho::Illegal argument count expected 4 or 5 got 3"},
        {"matrix_build_projection_perspective",
         [](MatrixTest&) {
             return std::vector<RValue>{Num(0), Num(100), Num(1), Num(10)};
         },
         "matrix_build_projection_perspective() - can't have width or height of zero"},
        {"matrix_build_projection_perspective_fov",
         [](MatrixTest&) {
             return std::vector<RValue>{Num(0), Num(1), Num(1), Num(10)};
         },
         "matrix_build_projection_perspective_fov() - can't have fov or aspect of zero"},
        {"matrix_build_projection_perspective_fov",
         [=](MatrixTest& t) {
             return std::vector<RValue>{Num(60), Num(1), Num(1), Num(10), short3(t)};
         },
         "matrix_build_projection_perspective_fov::Illegal result matrix, expecting an array with 16 elements"},
        {"matrix_multiply", [=](MatrixTest& t) { return std::vector<RValue>{m(t)}; },
         "Illegal argument count expected 2 or 3 got 1"},
        {"matrix_multiply",
         [=](MatrixTest& t) {
             return std::vector<RValue>{m(t), Num(5)};
         },
         "Illegal argument type expected array"},
        {"matrix_multiply",
         [=](MatrixTest& t) {
             return std::vector<RValue>{m(t), short3(t)};
         },
         "Illegal matrix expected array with 16 elements"},
        {"matrix_multiply",
         [=](MatrixTest& t) {
             return std::vector<RValue>{m(t), m(t), short3(t)};
         },
         "matrix_multiply::Illegal result matrix, expecting an array with 16 elements"},
        {"matrix_inverse", [](MatrixTest&) { return std::vector<RValue>{}; },
         "matrix_inverse: Illegal argument count expected 1 got 0"},
        {"matrix_inverse", [](MatrixTest&) { return std::vector<RValue>{Num(5)}; },
         "matrix_inverse: Illegal argument type expected array"},
        {"matrix_inverse", [=](MatrixTest& t) { return std::vector<RValue>{short3(t)}; },
         "matrix_inverse: Illegal matrix expected array with 16 elements"},
        {"matrix_transform_vertex",
         [](MatrixTest&) {
             return std::vector<RValue>{Num(5), Num(1), Num(2), Num(3)};
         },
         "Illegal argument type"},
        {"matrix_transform_vertex",
         [=](MatrixTest& t) {
             return std::vector<RValue>{short3(t), Num(1), Num(2), Num(3)};
         },
         "matrix_transform_vertex: Illegal matrix expected array with 16 elements"},
        {"matrix_transform_vertex",
         [=](MatrixTest& t) { return std::vector<RValue>{m(t), Num(1), Num(2), Num(3), Num(1), short3(t)}; },
         "matrix_transform_vertex::Illegal result matrix, expecting an array with 4 elements"},
        {"matrix_stack_push", [](MatrixTest&) { return std::vector<RValue>{Num(5)}; },
         "matrix_stack_push() - argument must be matrix"},
        {"matrix_stack_push", [=](MatrixTest& t) { return std::vector<RValue>{short3(t)}; },
         "matrix_stack_push() - matrix not valid"},
        {"matrix_stack_set", [](MatrixTest&) { return std::vector<RValue>{}; }, "matrix_stack_set() - expects matrix"},
        {"matrix_stack_set", [=](MatrixTest& t) { return std::vector<RValue>{short3(t)}; },
         "matrix_stack_set() - Illegal matrix"},
    };
    // Taken before the refused calls so that the world matrix can be compared exactly afterwards.
    const std::vector<double> world = CallNumbers("matrix_get", {Num(2)});
    for (const MatrixRefusal& r : rows) {
        const RValue got = Call(r.name, r.args(*this));
        // Exactly one message per row. Reading the list also empties it, so a message cannot carry
        // over into the next row.
        EXPECT_EQ(Errors(), std::vector<std::string>{r.message}) << r.name;
        // Only an array is ruled out, as that would be a matrix handed back. The kind of any other
        // answer is left open.
        EXPECT_NE(got.Kind(), VALUE_ARRAY) << r.name;
    }
    EXPECT_EQ(CallNumbers("matrix_get", {Num(2)}), world);
    // None of the refused pushes may have added a level, and the top checked next shows that no
    // refused set wrote to the bottom entry.
    EXPECT_EQ(CallNum("matrix_stack_is_empty"), 1);
    ExpectNear(CallNumbers("matrix_stack_top"), Numbers(Call("matrix_build_identity")));
    // The short arrays handed as results are untouched.
    RValue out = Arr({1, 2, 3});
    Call("matrix_get", {Num(0), out});
    // Discards the expected message about the short result array, so that the last check of this
    // test sees only the call after it.
    Errors();
    EXPECT_EQ(Numbers(out), (std::vector<double>{1, 2, 3}));
    // Other counts of matrix_transform_vertex answer undefined without a report.
    EXPECT_EQ(Call("matrix_transform_vertex", {Translation(1, 1, 1), Num(1)}).Kind(), VALUE_UNDEFINED);
    EXPECT_TRUE(Errors().empty());
}

// The products follow the matrices through sets of the values they hold already (whose products
// are kept) and sets of new ones, whole or in part, bit for bit as made from scratch.
TEST_F(MatrixTest, ProductsFollowSetsOfHeldAndNewMatrices) {
    // Scales x by a and y by b, with c in element 9 and a translation of (a + b, b - c, c); for
    // (2, 3, 0.5) that is (5, 2.5, 0.5). The entries off the diagonal make the result depend on
    // the order of the factors, so swapped operands are noticed.
    auto m = [](float a, float b, float c) {
        return std::vector<float>{a, 0, 0, 0, 0, b, 0, 0, 0, c, 1, 0, a + b, b - c, c, 1};
    };
    const std::vector<float> world = m(2, 3, 0.5f), view = m(0.25f, 1.5f, 4), projection = m(1.25f, -2, 3),
                             view2 = m(7, 0.125f, -1);
    // Works out world * view and then that times projection, the grouping the stored products must
    // match. memcmp is stricter than comparing floats: it also tells 0 from -0.
    auto expect = [](const std::vector<float>& w, const std::vector<float>& v, const std::vector<float>& p) {
        float wv[16], wvp[16];
        Matrix_Multiply(wv, w.data(), v.data());
        Matrix_Multiply(wvp, wv, p.data());
        EXPECT_EQ(0, std::memcmp(Matrix_WorldView(), wv, sizeof wv));
        EXPECT_EQ(0, std::memcmp(Matrix_WorldViewProj(), wvp, sizeof wvp));
    };
    Matrix_SetAll(world.data(), view.data(), projection.data());
    expect(world, view, projection);
    // The same three values again: the products must stay correct when nothing changes.
    Matrix_SetAll(world.data(), view.data(), projection.data());
    expect(world, view, projection);
    // A null pointer leaves that matrix as it is. A new view alone must still renew both products.
    Matrix_SetAll(nullptr, view2.data(), nullptr);
    expect(world, view2, projection);
    Matrix_SetAll(nullptr, view2.data(), nullptr);
    expect(world, view2, projection);
    Matrix_Set(kMatrixView, view.data());
    // The projection is one already held, but the view was changed just before through the single
    // setter. Products kept from view2 would be wrong here, so a set of held values must not hide
    // an earlier change.
    Matrix_SetAll(nullptr, nullptr, projection.data());
    expect(world, view, projection);
    // Sets two of three, with values that were last used in other roles: view2 becomes the world
    // and world the projection, while the view stays.
    Matrix_SetAll(view2.data(), nullptr, world.data());
    expect(view2, view, world);
}

} // namespace
