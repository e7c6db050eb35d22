// Collision queries, placement tests and motion commands on a room in play with builder-made
// objects A, B (child of A) and C, and instances with made-up 16 x 16 sprites.
#include "TestSprites.h"
#include "support/EventsTestSupport.h"

#include "Files/Function/Function_Instance.h"
#include "Files/Code/Function.h"
#include "Files/Motion/Motion_Commands.h"

#include <cmath>

using namespace events_test;

namespace {

// The values are positions in the list that SetUp hands to LoadObjects, so A must stay first, B
// second and C third there. B names A as its parent, which lets a query for A find instances of B
// as well.
enum : int { A = 0, B = 1, C = 2 };

// Gives each test the same small layout. The point (10, 5) used by many tests lies in both a and
// b, so an answer of a shows that the first in list order wins, while x from 16 to 24 is covered
// by b alone. C's definition is solid and A's and B's are not, so tests that need a wall turn a
// solid themselves.
class CollisionTest : public EventsTest {
protected:
    void SetUp() override {
        EventsTest::SetUp();
        qfbuild::ObjectDesc solidC = Obj("C");
        solidC.solid = true;
        // The definition's sprite differs from the one that Put gives the instances. Only a change
        // into C brings 32 x 8 into play, and that is how the position change test recognises it.
        solidC.sprite = kSprite32x8;
        LoadObjects({Obj("A"), Obj("B", A), solidC});
        // The sprites must be installed before the first Put, because Put computes a bounding box
        // from them.
        TestSprites_Install();
        // a [0,16]x[0,16], b [8,24]x[0,16], c far away, shapeless a C without sprite at (4, 4).
        a = Put(A, 0, 0);
        b = Put(B, 8, 0);
        c = Put(C, 100, 100);
        shapeless = Put(C, 4, 4, kSpriteMissing);
    }
    // Sets the sprite after creation, overriding the object's own, then brings the previous
    // position and the box into line with it. A sprite of kSpriteMissing leaves the instance
    // without a shape.
    CInstance* Put(int object, float x, float y, int sprite = kSprite16) {
        CInstance* i = Make(object, x, y);
        i->sprite_index = sprite;
        i->xprevious = x;
        i->yprevious = y;
        // Computed at once rather than on demand, since tests such as the placement one read
        // bbox_left straight from the field.
        i->ComputeBoundingBox();
        return i;
    }
    CInstance *a = nullptr, *b = nullptr, *c = nullptr, *shapeless = nullptr;
};

// The asked point stays at (10, 5), inside both a and b, so only the target, the caller and notMe
// decide the answer. With caller a, target A and notMe set, a is skipped and b is found because
// its object is a child of A.
TEST_F(CollisionTest, PointQueriesByTargetWithNotMe) {
    // Self and the expected answer by letter: 'a', 'b', or '-' for none.
    struct Case {
        const char* name;
        char self;
        // Ids are known only once the instances exist, so the table holds placeholders that the
        // loop swaps for a->id and b->id.
        int target; // -100: a's id, -101: b's id
        bool notMe;
        char expected;
    };
    const Case cases[] = {
        {"all", '-', -3, false, 'a'},
        {"all, not me without an instance caller", '-', -3, true, 'a'},
        {"all, a not me", 'a', -3, true, 'b'},
        {"all, a and me", 'a', -3, false, 'a'},
        {"parent object counts the child", 'a', A, true, 'b'},
        {"child object", '-', B, false, 'b'},
        {"object without hit", '-', C, false, '-'},
        {"missing object", '-', 77, false, '-'},
        {"instance id", '-', -101, false, 'b'},
        {"instance id of self, not me", 'b', -101, true, '-'},
        {"other negative target", '-', -5, false, '-'},
    };
    // The letter '-' gives a null pointer, which serves both as "no calling instance" and as
    // "nothing found".
    auto pick = [&](char k) { return k == 'a' ? a : k == 'b' ? b : nullptr; };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Only the two placeholders are replaced. Values such as -3, -5 and 77 reach the command
        // as they stand.
        const int target = k.target == -100 ? a->id : k.target == -101 ? b->id : k.target;
        EXPECT_EQ(Command_CollisionPoint(pick(k.self), 10, 5, target, true, k.notMe, nullptr), pick(k.expected));
    }
}

TEST_F(CollisionTest, ShapeQueriesAndLists) {
    CollisionList list;
    // With a list passed in, the hits go into the list and the return value stays null, even
    // though two instances are hit. The list keeps the order a, b.
    EXPECT_EQ(Command_CollisionPoint(nullptr, 10, 5, -3, true, false, &list), nullptr);
    EXPECT_EQ(list, (CollisionList{a, b}));
    struct Case {
        const char* name;
        CInstance* got;
        CInstance* expected;
    };
    // The queries run while the table is built, and the loop only compares results. The first
    // circle has the box 114 to 124, so centre 119 and radius 5; the corner of c at (116, 116) is
    // about 4.24 away and is hit. The second circle starts at 120, beyond c's edge at 116. The
    // rectangle asked of tree 1 covers a and b and still finds nothing, as they are not in that
    // tree.
    const Case cases[] = {
        {"rectangle over b only", Command_CollisionRectangle(nullptr, 20, 2, 30, 4, 0, -3, true, false, nullptr), b},
        {"rectangle in the gap", Command_CollisionRectangle(nullptr, 30, 0, 40, 40, 0, -3, true, false, nullptr),
         nullptr},
        {"rectangle of another tree", Command_CollisionRectangle(nullptr, 0, 0, 30, 30, 1, -3, true, false, nullptr),
         nullptr},
        {"line through c", Command_CollisionLine(nullptr, 90, 90, 130, 130, 0, -3, true, false, nullptr), c},
        {"line past a and b", Command_CollisionLine(nullptr, 30, -10, 30, 40, 0, -3, true, false, nullptr), nullptr},
        {"circle on c", Command_CollisionShape(nullptr, 114, 114, 124, 124, -3, true, false, nullptr), c},
        {"circle short of c", Command_CollisionShape(nullptr, 120, 120, 130, 130, -3, true, false, nullptr), nullptr},
        {"position", Command_InstancePosition(20, 5, 0, -3, nullptr), b},
    };
    for (const Case& k : cases) EXPECT_EQ(k.got, k.expected) << k.name;
}

// Sets the flags by hand, without the destroy or deactivate commands, so the queries themselves
// must skip such instances. The point is one where a and b would both be hit.
TEST_F(CollisionTest, GoneInstancesNeverCount) {
    a->m_instanceFlags |= kInstanceDestroyed;
    b->m_instanceFlags |= kInstanceDeferredDestroy;
    EXPECT_EQ(Command_CollisionPoint(nullptr, 10, 5, -3, true, false, nullptr), nullptr);
    // Takes the first reason away from b before giving it another, so the second query depends on
    // the deactivated flag alone for b. a stays destroyed throughout.
    b->m_instanceFlags &= ~kInstanceDeferredDestroy;
    b->m_instanceFlags |= kInstanceDeactivated;
    EXPECT_EQ(Command_CollisionPoint(nullptr, 10, 5, -3, true, false, nullptr), nullptr);
}

// Each command asks what c would meet if it stood at the given place, and must put c back
// afterwards. At (10, 5) c would cover x 10 to 26 and meet a first; at (20, 5) it begins past a's
// edge at 16 and meets only b.
TEST_F(CollisionTest, PlacementMovesSelfForTheTestOnly) {
    // Kept from before the calls, so that a box left behind at a tested place would show up.
    const float box = c->bbox_left;
    EXPECT_EQ(Command_InstancePlace(c, 10, 5, -3, nullptr), a);
    EXPECT_EQ(Command_InstancePlace(c, 20, 5, -3, nullptr), b);
    // Two instances of C could be found here, c itself and shapeless at (4, 4). The answer is null
    // because c does not count itself and shapeless has no shape to hit.
    EXPECT_EQ(Command_InstancePlace(c, 10, 5, C, nullptr), nullptr);
    EXPECT_FLOAT_EQ(c->x, 100);
    EXPECT_FLOAT_EQ(c->bbox_left, box);
    // This command takes the target before the coordinates, unlike its neighbours, which take it
    // after them.
    EXPECT_TRUE(Command_PlaceMeeting(c, A, 10, 5));
    EXPECT_FALSE(Command_PlaceEmpty(c, 10, 5, -3));
    EXPECT_TRUE(Command_PlaceEmpty(c, 50, 50, -3));
    // place_free sees solid instances only.
    EXPECT_TRUE(Command_PlaceFree(c, 10, 5));
    // The flag is written straight into the field, so marking the box dirty is the only notice
    // that the collision code gets of the change.
    a->m_instanceFlags |= kInstanceSolid;
    Instance_MarkBBoxDirty(a);
    EXPECT_FALSE(Command_PlaceFree(c, 10, 5));
    EXPECT_TRUE(Command_PlaceFree(c, 25, 5)); // b only, not solid
}

// Instances of an object that rollback play manages never enter the trees while the data file has
// such objects: place_free then walks the room, and still meets them when they are solid.
class ManagedObjectsCollision : public EventsTest {
protected:
    void SetUp() override {
        EventsTest::SetUp();
        qfbuild::ObjectDesc wall = Obj("Wall");
        wall.managed = true;
        wall.solid = true;
        LoadObjects({wall, Obj("Mover")});
        TestSprites_Install();
        wall_ = Make(0, 0, 0);
        mover_ = Make(1, 100, 100);
        // The sprite is assigned after Make, so the box has to be computed again from it. Both
        // boxes are then 16 x 16, the wall at the origin and the mover at (100, 100).
        for (CInstance* i : {wall_, mover_}) {
            i->sprite_index = kSprite16;
            i->ComputeBoundingBox();
        }
    }
    CInstance *wall_ = nullptr, *mover_ = nullptr;
};

TEST_F(ManagedObjectsCollision, PlaceFreeMeetsSolidInstancesThatTheTreesLeaveOut) {
    // The flags must have come from the object definition. If they had not, the placement results
    // below would say nothing about managed walls, so the test stops here.
    ASSERT_TRUE(wall_->m_instanceFlags & kInstanceManaged);
    ASSERT_TRUE(wall_->m_instanceFlags & kInstanceSolid);
    EXPECT_FALSE(wall_->m_instanceFlags & kInstanceInRTree);
    // At (4, 4) the mover would cover 4 to 20 on both axes and overlap the wall's 0 to 16. At (50,
    // 50) it is clear. The last check shows that the mover was put back.
    EXPECT_FALSE(Command_PlaceFree(mover_, 4, 4));
    EXPECT_TRUE(Command_PlaceFree(mover_, 50, 50));
    EXPECT_FLOAT_EQ(mover_->x, 100);
}

// Both a and b lie at (10, 5), so the answers come from the lack of a self and not from an empty
// place. Free and empty report true, meeting reports false, and the snap has to return without
// touching the null pointer.
TEST_F(CollisionTest, SelfThatIsNoInstanceIsReportedAndFree) {
    console_.text.clear();
    EXPECT_TRUE(Command_PlaceFree(nullptr, 10, 5));
    EXPECT_TRUE(Command_PlaceEmpty(nullptr, 10, 5, -3));
    EXPECT_FALSE(Command_PlaceMeeting(nullptr, -3, 10, 5));
    Command_MoveSnap(nullptr, 10, 10);
    EXPECT_NE(console_.text.find("current self is not an instance"), std::string::npos) << console_.text;
}

// c slides along y = 0, where a is the wall from 0 to 16. b reaches to 24 but is not solid, so it
// does not stop c: from 100 going left, c takes 84 steps and rests at 16, edge to edge with a.
// Leaving a wall works the other way, six steps from 10 to 16.
TEST_F(CollisionTest, ContactAndOutsideStepCounts) {
    a->m_instanceFlags |= kInstanceSolid;
    Instance_MarkBBoxDirty(a);
    struct Case {
        const char* name;
        float startX, direction, maximum;
        bool outside;
        float endX;
    };
    // A maximum of 2.5 becomes 2 steps and ends at 98, while 3.5 becomes 4 and ends at 96. A
    // maximum of 0 does not mean "no movement": with nothing in the way c runs 1,000 steps, from
    // 100 to 1100.
    const Case cases[] = {
        {"contact up to the wall (touching is no contact)", 100, 180, -1, false, 16},
        {"contact limited", 100, 180, 10, false, 90},
        {"contact: halves round to even (2.5)", 100, 180, 2.5f, false, 98},
        {"contact: halves round to even (3.5)", 100, 180, 3.5f, false, 96},
        {"contact without walls: 1,000 steps", 100, 0, 0, false, 1100},
        {"contact when not free: nothing", 10, 0, -1, false, 10},
        {"outside to the first free place", 10, 0, -1, true, 16},
        {"outside limited", 10, 0, 3, true, 13},
        {"outside when free: nothing", 50, 0, -1, true, 50},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The cases share one c that the commands move, so each case has to set its own start.
        c->SetPosition(k.startX, 0);
        if (k.outside)
            Command_MoveOutside(c, k.direction, k.maximum, false);
        else
            Command_MoveContact(c, k.direction, k.maximum, false);
        EXPECT_NEAR(c->x, k.endX, 1e-3);
        EXPECT_NEAR(c->y, 0, 1e-3);
    }
}

// Works on a one-step look ahead. From (17, 0) with speed (-2, 1), x would become 15 and overlap
// a, so only the horizontal speed turns. From (17, 17) with (-2, -2), moving along either axis
// alone stays clear of a, and only the diagonal step to (15, 15) hits it; then both speeds turn.
TEST_F(CollisionTest, BounceReversesTheBlockedAxes) {
    a->m_instanceFlags |= kInstanceSolid;
    Instance_MarkBBoxDirty(a);
    b->m_instanceFlags &= ~kInstanceSolid;
    // Moves b out of reach of the four starting places, leaving a as the wall under test.
    b->SetPosition(500, 500);
    struct Case {
        const char* name;
        float x, y, h, v;
        float h2, v2;
    };
    const Case cases[] = {
        {"wall to the left", 17, 0, -2, 1, 2, 1},
        {"floor above", 0, 17, 1, -2, 1, 2},
        {"corner", 17, 17, -2, -2, 2, 2},
        {"nothing in the way", 40, 40, -2, -2, -2, -2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        c->SetPosition(k.x, k.y);
        // The previous position is pinned to the start too, so no case depends on where the one
        // before it left c.
        c->xprevious = k.x, c->yprevious = k.y;
        c->hspeed = k.h;
        c->vspeed = k.v;
        // The axis speeds were written directly to their fields, so direction and speed still hold
        // the values of the last case until this call.
        c->UpdateSpeedAndDirection();
        Command_MoveBounce(c, false, false);
        EXPECT_NEAR(c->hspeed, k.h2, 1e-4);
        EXPECT_NEAR(c->vspeed, k.v2, 1e-4);
    }
}

// The base angle is the direction rounded to a multiple of 10, with halves going to the even
// multiple. 45 is 4.5 tens and becomes 40, giving 220; 35 is 3.5 tens and also becomes 40; 25 is
// 2.5 tens and becomes 20, giving 200.
TEST_F(CollisionTest, AdvancedBounceTurnsAboutTheRoundedBaseAngle) {
    // c stands inside a huge solid wall: every angle is blocked, and the new direction is the
    // base angle plus 180.
    a->m_instanceFlags |= kInstanceSolid;
    Instance_MarkBBoxDirty(a);
    // A scale of 100 makes the 16 x 16 sprite 1600 wide, so from -500 the wall reaches 1100 and c
    // at 100 is deep inside it on both axes.
    a->image_xscale = a->image_yscale = 100;
    a->SetPosition(-500, -500);
    struct Case {
        float direction, expected;
    };
    const Case cases[] = {{43, 220}, {45, 220}, {35, 220}, {25, 200}, {0, 180}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.direction);
        c->SetPosition(100, 100);
        c->xprevious = c->yprevious = 100;
        // A speed other than 0 is needed, because with speed 0 both axis speeds would be 0 and
        // hold no direction to turn.
        c->speed = 4;
        c->SetDirection(k.direction);
        Command_MoveBounce(c, true, false);
        EXPECT_NEAR(c->direction, k.expected, 1e-3);
    }
    // Free all round: nothing changes.
    a->m_instanceFlags &= ~kInstanceSolid;
    // 43 has to come back as 43 and not as 40: the rounding belongs to the turn and must not leak
    // into a direction that is kept.
    c->SetDirection(43);
    Command_MoveBounce(c, true, false);
    EXPECT_NEAR(c->direction, 43, 1e-4);
}

TEST_F(CollisionTest, TowardsPointAndSnap) {
    c->SetPosition(0, 0);
    // The target is 5 away from the origin, so a speed of 10 doubles the offsets 3 and 4 into the
    // axis speeds 6 and 8.
    Command_MoveTowardsPoint(c, 3, 4, 10);
    EXPECT_NEAR(c->hspeed, 6, 1e-4);
    EXPECT_NEAR(c->vspeed, 8, 1e-4);
    EXPECT_NEAR(c->speed, 10, 1e-4);
    // y grows downwards while directions turn anticlockwise, so the angle of about 53.13 is taken
    // from 360, giving about 306.87.
    EXPECT_NEAR(c->direction, 360 - std::atan2(4.0, 3.0) * 180 / 3.14159265358979, 1e-3);
    struct Case {
        float x, y, h, v, x2, y2;
    };
    // Each coordinate goes to the nearest multiple of its step, halves to the even multiple: 15 is
    // 1.5 steps and goes up to 20, 25 is 2.5 steps and goes down to 20. A step of 0 leaves its
    // axis alone, so x stays 13 while y goes from 27 to 28.
    const Case cases[] = {{13, 27, 10, 10, 10, 30}, {15, 25, 10, 10, 20, 20}, {13, 27, 0, 4, 13, 28}};
    for (const Case& k : cases) {
        c->SetPosition(k.x, k.y);
        Command_MoveSnap(c, k.h, k.v);
        EXPECT_FLOAT_EQ(c->x, k.x2);
        EXPECT_FLOAT_EQ(c->y, k.y2);
    }
}

TEST_F(CollisionTest, PositionDestroyAndChangeActOnTheInstancesAtThePoint) {
    // One call changes both instances at the point, not just the first one found.
    Command_PositionChange(10, 5, C, false);
    // Both take over C's definition: its sprite and its solid flag.
    for (CInstance* i : {a, b}) {
        EXPECT_EQ(i->m_objectIndex, C);
        EXPECT_EQ(i->sprite_index, kSprite32x8);
        EXPECT_TRUE(i->m_instanceFlags & kInstanceSolid);
        EXPECT_TRUE(i->m_instanceFlags & kInstanceObjectChanged);
    }
    console_.text.clear();
    // Only objects 0 to 2 are loaded, so 42 is refused with a message.
    Command_PositionChange(10, 5, 42, false);
    EXPECT_NE(console_.text.find("Asking to change into non-existing object: 42"), std::string::npos);
    // After the change b covers x from 8 to 40 and y from 0 to 8, which is why a point at x = 36
    // still lands on it.
    Command_PositionDestroy(36, 5); // past a (now 32 wide), on b
    EXPECT_FALSE(a->m_instanceFlags & kInstanceDestroyed);
    EXPECT_TRUE(b->m_instanceFlags & kInstanceDestroyed);
    EXPECT_FALSE(c->m_instanceFlags & kInstanceDestroyed);
}

// The point commands walk the room's list: an instance destroyed in this frame waits there until
// it is reaped and is left alone, one deactivated in this frame is still met.
TEST_F(CollisionTest, PositionCommandsMeetAnInstanceDeactivatedThisFrameButNotADestroyedOne) {
    // b is destroyed first, so the change that follows has nothing to act on at x = 20: a ends at
    // 16. b must keep its object and must not get the changed mark.
    Command_DestroyInstance(b);
    ASSERT_TRUE(b->m_instanceFlags & kInstanceDestroyed);
    Command_PositionChange(20, 5, C, true); // on b only
    EXPECT_EQ(b->m_objectIndex, B);
    EXPECT_FALSE(b->m_instanceFlags & kInstanceObjectChanged);
    a->m_instanceFlags |= kInstanceDeactivated;
    Command_PositionDestroy(4, 5); // on a only
    EXPECT_TRUE(a->m_instanceFlags & kInstanceDestroyed);
}

TEST_F(CollisionTest, NearestAndFurthest) {
    // An instance id is not accepted as a target here, although the point queries do accept one.
    EXPECT_EQ(Command_InstanceNearest(0, 0, b->id), nullptr);
    // a at (0, 0) and b at (8, 0) are both 4 from (4, 0): the first in list order wins.
    EXPECT_EQ(Command_InstanceNearest(4, 0, A), a);
    // c at (100, 100) is about 138.6 away from (4, 0), while the other three are within 4.
    EXPECT_EQ(Command_InstanceFurthest(4, 0, -3), c);
}

// Goes through the function table by name, so it checks that each builtin hands its arguments to
// the command in the right order. place_meeting, for one, takes the object last, whereas
// Command_PlaceMeeting takes it before the coordinates.
TEST_F(CollisionTest, BuiltinsPassSelfAndTheirArguments) {
    // The registry is global. It is emptied before this registration and again at the end, so no
    // other test sees these entries.
    Function_ResetRegistry();
    Function_Instance_Register([](const char* n, BuiltinFunction fn, int argc) { Function_Add(n, fn, argc, false); });
    // Looks the function up by name, turns the plain numbers into RValues and passes the same
    // instance as both self and other.
    auto call = [&](const char* name, CInstance* self, std::vector<double> numbers) {
        int id = -1;
        EXPECT_TRUE(Function_FindIdByName(name, &id)) << name;
        std::vector<RValue> args(numbers.size());
        for (std::size_t k = 0; k < numbers.size(); ++k) args[k].InitNumber(numbers[k]);
        RValue r;
        g_FunctionTable[id].function(r, self, self, static_cast<int>(args.size()), args.data());
        return r;
    };
    // The id sits in the low 32 bits of the returned value. The cast to a signed type matters for
    // the "none" answer, where 0xFFFFFFFC has to read as -4.
    auto ref = [](const RValue& v) { return static_cast<std::int32_t>(v.v64 & 0xFFFFFFFF); };
    EXPECT_EQ(ref(call("collision_point", a, {10, 5, -3, 1, 1})), b->id);
    EXPECT_EQ(ref(call("collision_circle", nullptr, {116, 104, 4, -3, 1, 0})), c->id);
    EXPECT_EQ(ref(call("instance_place", c, {10, 5, -3})), a->id);
    EXPECT_EQ(ref(call("instance_position", nullptr, {50, 50, -3})), -4);
    EXPECT_TRUE(call("place_meeting", c, {10, 5, A}).val != 0);
    EXPECT_TRUE(call("position_empty", nullptr, {50, 50}).val != 0);
    EXPECT_FALSE(call("position_empty", nullptr, {10, 5}).val != 0);
    // 100 is 3.33 steps of 30, so c goes to the third step, 90.
    call("move_snap", c, {30, 30});
    EXPECT_FLOAT_EQ(c->x, 90);
    Function_ResetRegistry();
}

} // namespace
