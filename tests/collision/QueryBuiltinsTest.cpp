// The collision query built-ins through the registry: target arrays and references, list forms
// with their order, distances, the geometric tests, and the motion built-ins of self.
#include "CollisionWorld.h"

#include "Files/Code/Array.h"
#include "Files/Code/Function.h"
#include "Files/Function/Function_Array.h"
#include "Files/Graphics/ViewSetup.h"
#include "Files/Motion/Motion_Commands.h"
#include "Files/Object/Object_Services.h"
#include "Files/Support/DS_Containers.h"
#include "Files/Support/DS_Tables.h"

using namespace collision_test;

namespace {

RValue Num(double d) {
    RValue v;
    v.InitNumber(d);
    return v;
}
RValue Ref(std::uint32_t type, int index) {
    RValue v;
    v.InitRef(type, index);
    return v;
}

class QueryBuiltinsTest : public CollisionWorld {
protected:
    void SetUp() override {
        CollisionWorld::SetUp();
        qfbuild::ObjectDesc wall = Obj("Wall");
        wall.solid = true;
        LoadObjects({wall, Obj("Mover"), Obj("Other")});
        ObjectLists_Build();
        Function_ResetRegistry();
        Function_Motion_Register([](const char* n, BuiltinFunction fn, int argc) { Function_Add(n, fn, argc, false); });
    }
    void TearDown() override {
        Function_ResetRegistry();
        Ds_ResetTables();
        CollisionWorld::TearDown();
    }
    RValue Call(const char* name, CInstance* self, std::vector<RValue> args) {
        int id = -1;
        EXPECT_TRUE(Function_FindIdByName(name, &id)) << name;
        RValue r;
        r.InitUndefined();
        g_FunctionTable[id].function(r, self, self, static_cast<int>(args.size()), args.data());
        return r;
    }
    double Real(const char* name, std::vector<double> numbers, CInstance* self = nullptr) {
        std::vector<RValue> args;
        for (double d : numbers) args.push_back(Num(d));
        return Call(name, self, args).AsReal();
    }
    static int IdOf(const RValue& v) { return v.v32; }
};

TEST_F(QueryBuiltinsTest, GeometricTestsAtTheirEdges) {
    struct Case {
        const char* name;
        std::vector<double> args;
        double expected;
    };
    const Case cases[] = {
        {"point_in_rectangle", {5, 5, 10, 10, 0, 0}, 0},
        {"point_in_rectangle", {10, 10, 0, 0, 10, 10}, 1},
        {"point_in_circle", {3, 4, 0, 0, 5}, 1},
        {"point_in_circle", {3, 4.1, 0, 0, 5}, 0},
        {"point_in_triangle", {0, 0, 0, 0, 10, 0, 0, 10}, 1},
        {"point_in_triangle", {10, 0, 0, 0, 10, 0, 0, 10}, 0},
        {"point_in_triangle", {1, 1, 0, 0, 0, 0, 0, 0}, 0},
        {"rectangle_in_rectangle", {0, 0, 10, 10, 10, 0, 20, 10}, 2},
        {"rectangle_in_rectangle", {0, 0, 10, 10, 0, 0, 10, 10}, 1},
        {"rectangle_in_rectangle", {0, 0, 10, 10, 11, 0, 20, 10}, 0},
        {"rectangle_in_circle", {-10, -10, 10, 10, 0, 0, 5}, 2},
        {"rectangle_in_circle", {-1, -1, 1, 1, 0, 0, 5}, 1},
        {"rectangle_in_circle", {20, 20, 30, 30, 0, 0, 5}, 0},
        {"rectangle_in_triangle", {1, 1, 2, 2, 0, 0, 10, 0, 0, 10}, 1},
        {"rectangle_in_triangle", {-5, -5, 5, 5, 0, 0, 10, 0, 0, 10}, 2},
        {"rectangle_in_triangle", {6, 6, 9, 9, 0, 0, 10, 0, 0, 10}, 0},
    };
    for (const Case& k : cases) EXPECT_EQ(Real(k.name, k.args), k.expected) << k.name;
}

TEST_F(QueryBuiltinsTest, TargetsByNumberReferenceAndArray) {
    CInstance* wall = Put(0, 0, 0);
    CInstance* mover = Put(1, 100, 0);
    const RValue hitWall = Call("collision_point", nullptr, {Num(5), Num(5), Num(0), Num(1), Num(0)});
    EXPECT_EQ(IdOf(hitWall), wall->id);
    EXPECT_EQ(IdOf(Call("collision_point", nullptr, {Num(5), Num(5), Ref(REFTYPE_OBJECT, 1), Num(1), Num(0)})), -4);
    EXPECT_EQ(
        IdOf(Call("collision_point", nullptr, {Num(105), Num(5), Ref(REFTYPE_INSTANCE, mover->id), Num(1), Num(0)})),
        mover->id);
    // An array: the first element that hits.
    RValue targets;
    Array_NewValue(targets);
    Array_StoreElement(targets, Num(2), nullptr, 0);
    Array_StoreElement(targets, Num(1), nullptr, 1);
    Array_StoreElement(targets, Num(0), nullptr, 2);
    EXPECT_EQ(IdOf(Call("collision_rectangle", nullptr, {Num(0), Num(0), Num(200), Num(20), targets, Num(0), Num(0)})),
              mover->id);
    targets.Release();
    // A tilemap reference that names no tilemap element meets nothing, without a message.
    console_.text.clear();
    EXPECT_EQ(IdOf(Call("collision_point", nullptr, {Num(5), Num(5), Ref(REFTYPE_TILEMAP, 42), Num(1), Num(0)})), -4);
    EXPECT_EQ(Real("place_meeting", {0, 0, 0}, mover), 1);
    EXPECT_EQ(Call("place_meeting", mover, {Num(0), Num(0), Ref(REFTYPE_TILEMAP, 42)}).AsReal(), 0);
    EXPECT_TRUE(console_.text.empty()) << console_.text;
    // A reference of another kind is reported with its type code.
    Call("collision_line", nullptr, {Num(0), Num(0), Num(10), Num(10), Ref(REFTYPE_SPRITE, 0), Num(0), Num(0)});
    EXPECT_NE(
        console_.text.find("collision_line being called with handle that isn't a tilemap, instance or object 16777217"),
        std::string::npos)
        << console_.text;
    // self and other stand for ids in place_meeting; -4 meets nothing.
    EXPECT_EQ(Real("place_meeting", {20, 0, 0}, mover), 1);
    EXPECT_EQ(Real("place_meeting", {20, 0, -4}, mover), 0);
    EXPECT_EQ(Real("place_free", {20, 0}, mover), 0);
    EXPECT_EQ(Real("place_free", {40, 0}, mover), 1);
    EXPECT_EQ(Real("place_empty", {300, 300}, mover), 1);
}

TEST_F(QueryBuiltinsTest, ListFormsCountAppendAndOrderByDistance) {
    Put(1, 50, 0);
    CInstance* near = Put(1, 10, 0);
    Put(1, 500, 500);
    const int list = DsList_Insert(new CDS_List);
    const double n = Real("collision_rectangle_list", {0, 0, 100, 40, 1, 0, 0, double(list), 1});
    EXPECT_EQ(n, 2);
    CDS_List* l = DsList_Get(list);
    ASSERT_EQ(l->Size(), 2);
    // Ordered from the rectangle's centre (50, 20): the one at 50 first.
    EXPECT_EQ(l->ElementAt(1)->v32, near->id);
    EXPECT_EQ(Real("instance_position_list", {15, 5, 1, double(list), 0}), 1);
    EXPECT_EQ(l->Size(), 3);
    // A list that does not exist: the error, and nothing more; the result stays as the caller
    // preset it, for the shape queries and the placement ones alike.
    EXPECT_EQ(Call("collision_point_list", nullptr, {Num(15), Num(5), Num(1), Num(0), Num(0), Num(77), Num(0)}).Kind(),
              VALUE_UNDEFINED);
    EXPECT_NE(console_.text.find("Data structure with index does not exist."), std::string::npos);
    EXPECT_EQ(Call("collision_circle_list", nullptr, {Num(15), Num(5), Num(3), Num(1), Num(0), Num(0), Num(77), Num(0)})
                  .Kind(),
              VALUE_UNDEFINED);
    EXPECT_EQ(Call("instance_position_list", nullptr, {Num(15), Num(5), Num(1), Num(77), Num(0)}).Kind(),
              VALUE_UNDEFINED);
}

TEST_F(QueryBuiltinsTest, DistancesAndSnapping) {
    CInstance* mover = Put(1, 0, 0);
    EXPECT_EQ(Real("distance_to_object", {2}, mover), 1000000);
    Put(2, 35, 36);
    EXPECT_NEAR(Real("distance_to_object", {2}, mover), 5, 1e-4);
    EXPECT_NEAR(Real("distance_to_point", {32, 40}, mover), 8, 1e-9);
    EXPECT_EQ(Real("distance_to_point", {10, 10}, mover), 0);
    Call("distance_to_point", nullptr, {Num(1), Num(1)});
    EXPECT_NE(console_.text.find("distance_to_point() can only be called from an instance"), std::string::npos);
    EXPECT_EQ(Real("place_snapped", {32, 32}, mover), 1);
    mover->SetPosition(16, 0);
    EXPECT_EQ(Real("place_snapped", {32, 32}, mover), 0);
}

TEST_F(QueryBuiltinsTest, MoveAndCollideSlidesAlongWallsAndListsEachOnce) {
    // A wall of four blocks along y = 32..64; the mover moves down and right into it.
    for (int k = 0; k < 4; ++k) Put(0, float(k * 32), 32);
    CInstance* m = Put(1, 0, 0, kBox16Centre); // 16 x 16 about its centre
    m->SetPosition(20, 10);
    RValue r = Call("move_and_collide", m, {Num(20), Num(20), Num(0)});
    ASSERT_EQ(r.Kind(), VALUE_ARRAY);
    ASSERT_GE(r.pArray->length, 1);
    // Met again and again while sliding, each block is listed once.
    for (int p = 0; p < r.pArray->length; ++p)
        for (int q = p + 1; q < r.pArray->length; ++q)
            EXPECT_NE(ArrayPayload::Item(r.pArray, p)->v32, ArrayPayload::Item(r.pArray, q)->v32);
    EXPECT_GT(m->x, 20);
    EXPECT_LE(m->y + 8, 32.0f + 1e-3f);
    r.Release();
    // Already overlapping: that instance alone, no move.
    m->SetPosition(40, 40);
    r = Call("move_and_collide", m, {Num(5), Num(0), Num(0)});
    ASSERT_EQ(r.pArray->length, 1);
    EXPECT_EQ(m->x, 40);
    r.Release();
    // Free: the whole move in equal steps; too small a move and noone: nothing.
    m->SetPosition(200, 200);
    r = Call("move_and_collide", m, {Num(8), Num(-6), Num(0)});
    EXPECT_EQ(r.pArray->length, 0);
    EXPECT_NEAR(m->x, 208, 1e-4);
    EXPECT_NEAR(m->y, 194, 1e-4);
    r.Release();
    r = Call("move_and_collide", m, {Num(0.000001), Num(0), Num(0)});
    EXPECT_EQ(m->x, 208);
    r.Release();
    // With no horizontal freedom it never moves sideways.
    r = Call("move_and_collide", m, {Num(10), Num(10), Num(0), Num(4), Num(0), Num(0), Num(0), Num(-1)});
    EXPECT_EQ(m->x, 208);
    EXPECT_NEAR(m->y, 204, 1e-4);
    r.Release();
    Call("move_and_collide", nullptr, {Num(1), Num(1), Num(0)});
    EXPECT_NE(console_.text.find("Error:: move_and_collide::current self is not an instance"), std::string::npos);
}

// The game registrar adds the view-frustum test among the instance built-ins: a sphere is
// visible unless it lies wholly beyond one plane of the current view.
TEST_F(QueryBuiltinsTest, SphereIsVisibleTestsTheViewsFrustum) {
    Function_ResetRegistry();
    Function_Game_Register();
    int id = -1;
    ASSERT_TRUE(Function_FindIdByName("sphere_is_visible", &id));
    EXPECT_EQ(g_FunctionTable[id].argc, 4);
    // Without a device the view and projection stay the identity: the frustum is the box from
    // (-1, -1, 0) to (1, 1, 1), and a plane's value of exactly 0 is inside.
    GR_MarkFrustumStale();
    struct Case {
        double x, y, z, radius;
        bool visible;
    };
    const Case cases[] = {{0, 0, 0.5, 0, true},       {2, 0, 0.5, 0, false}, {2, 0, 0.5, 1.5, true},
                          {0, 0, -1, 0.5, false},     {1, -1, 0, 0, true},   {0, 0, 0.5, -0.25, true},
                          {0.9, 0, 0.5, -0.25, false}};
    for (const Case& c : cases) {
        const RValue r = Call("sphere_is_visible", nullptr, {Num(c.x), Num(c.y), Num(c.z), Num(c.radius)});
        EXPECT_EQ(r.Kind(), VALUE_BOOL);
        EXPECT_EQ(r.val != 0, c.visible) << c.x << " " << c.y << " " << c.radius;
    }
}

TEST_F(QueryBuiltinsTest, MotionBuiltinsWrapRandomAndTheirErrors) {
    CInstance* m = Put(1, -1, 0);
    Call("move_wrap", m, {Num(1), Num(0), Num(0)});
    EXPECT_EQ(m->x, 639);
    Call("motion_set", m, {Num(90), Num(3)});
    EXPECT_EQ(m->vspeed, -3);
    Call("motion_add", m, {Num(0), Num(4)});
    EXPECT_EQ(m->speed, 5);
    Call("motion_add", nullptr, {Num(0), Num(4)});
    EXPECT_NE(console_.text.find("motion_add() can only be called from an instance"), std::string::npos);
    for (int k = 0; k < 20; ++k) {
        Call("move_random", m, {Num(32), Num(32)});
        EXPECT_EQ(std::fmod(m->x, 32.0f), 0);
        EXPECT_EQ(std::fmod(m->y, 32.0f), 0);
        EXPECT_LE(m->x + 32, 640);
    }
    // A room exactly as wide as the box leaves one place across: there, not a draw of nothing.
    Run_Room->width = 32;
    Call("move_random", m, {Num(0), Num(0)});
    EXPECT_EQ(m->x, 0);
    Run_Room->width = 640;
    // Snap sizes are whole numbers: 2.4 snaps to 2.
    m->SetPosition(3.7f, 0);
    Call("move_snap", m, {Num(2.4), Num(0)});
    EXPECT_FLOAT_EQ(m->x, 4);
}

} // namespace
