// Object definitions read from a builder-made OBJT chunk: parents, inherited handlers, collision
// handlers spread to heirs, the physics block by format version, the internal object.
#include "support/EventsTestSupport.h"

using namespace events_test;
using qfbuild::ObjectEventDesc;

namespace {

class ObjectsTest : public EventsTest {};

// A graph: 0 A (Create r0, Step r1, Alarm 3 without code), 1 B child of A (Create r2),
// 2 C child of B (nothing), 3 empty slot, 4 D child of 99 (no such object), 5 E child of C (Step r3).
std::vector<qfbuild::ObjectDesc> Graph() {
    std::vector<qfbuild::ObjectDesc> g;
    g.push_back(Obj("A", -1, {{0, 0, 0}, {3, 0, 1}, {2, 3, -1}}));
    g.push_back(Obj("B", 0, {{0, 0, 2}}));
    g.push_back(Obj("C", 1));
    qfbuild::ObjectDesc empty;
    empty.present = false;
    g.push_back(empty);
    g.push_back(Obj("D", 99, {{7, 10, 4}}));
    g.push_back(Obj("E", 2, {{3, 0, 3}}));
    return g;
}

struct HandlerCase {
    int object, type, subtype;
    int owner; // -1: no handler
    bool hasCode;
};

TEST_F(ObjectsTest, InheritedHandlersComeFromTheNearestAncestor) {
    LoadObjects(Graph());
    const HandlerCase cases[] = {
        {0, 0, 0, 0, true},  {0, 3, 0, 0, true},   {0, 2, 3, 0, false},  {1, 0, 0, 1, true}, {1, 3, 0, 0, true},
        {2, 0, 0, 1, true},  {2, 3, 0, 0, true},   {2, 2, 3, 0, false},  {5, 3, 0, 5, true}, {5, 0, 0, 1, true},
        {4, 7, 10, 4, true}, {4, 0, 0, -1, false}, {0, 3, 1, -1, false},
    };
    for (const HandlerCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "object " << c.object << " event " << c.type << "," << c.subtype);
        CEvent* e = Object_FindEvent(Object_Find(c.object), c.type, c.subtype);
        if (c.owner < 0) {
            EXPECT_EQ(e, nullptr);
            continue;
        }
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->owner, c.owner);
        EXPECT_EQ(e->code != nullptr, c.hasCode);
    }
    // The handler record is shared, not copied.
    EXPECT_EQ(Object_FindEvent(Object_Find(2), 3, 0), Object_FindEvent(Object_Find(0), 3, 0));
}

// An event entry whose action list is empty is a handler without code: the word after its count
// belongs to what follows in the chunk (here the next entry's subtype) and is not read as an
// action's offset.
TEST_F(ObjectsTest, AnEmptyActionListGivesAHandlerWithoutCode) {
    ObjectEventDesc empty{2, 3, -1, true};
    LoadObjects({Obj("A", -1, {empty, {2, 5, 4}})});
    const CEvent* none = Object_FindEvent(Object_Find(0), 2, 3);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->code, nullptr);
    const CEvent* next = Object_FindEvent(Object_Find(0), 2, 5);
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next->code, nullptr);
    EXPECT_EQ(console_.text.find("Chunk OBJT"), std::string::npos) << console_.text;
}

TEST_F(ObjectsTest, TableQueriesAndTheInternalObject) {
    LoadObjects(Graph());
    EXPECT_EQ(Object_Count(), 7);
    EXPECT_EQ(Object_InternalIndex(), 6);
    EXPECT_STREQ(Object_GetName(6), "__ZDInternalObject__6");
    EXPECT_FALSE(Object_Exists(3));
    EXPECT_STREQ(Object_GetName(3), "<undefined>");
    EXPECT_EQ(Object_FindByName("E"), 5);
    EXPECT_EQ(Object_FindByName("e"), -1);
    std::vector<int> ids;
    Object_ListIndices(ids);
    EXPECT_EQ(ids, (std::vector<int>{0, 1, 2, 4, 5}));
    EXPECT_TRUE(Object_IsAncestor(Object_Find(5), 0));
    EXPECT_TRUE(Object_IsAncestor(Object_Find(5), 2));
    EXPECT_FALSE(Object_IsAncestor(Object_Find(5), 5));
    EXPECT_FALSE(Object_IsAncestor(Object_Find(0), 1));
    EXPECT_EQ(Object_Find(4)->parent, nullptr);
    EXPECT_EQ(Object_Find(2)->parent, Object_Find(1));
    EXPECT_EQ(Object_Find(1)->children.Count(), 1);
}

TEST_F(ObjectsTest, CollisionHandlersReachTheHeirsOfTheOtherObject) {
    // 0 A: collision with B (r0) and with C (r1); 1 B; 2 C child of B; 3 D child of C; 4 F child of B.
    std::vector<qfbuild::ObjectDesc> g;
    g.push_back(Obj("A", -1, {{4, 1, 0}, {4, 2, 1}}));
    g.push_back(Obj("B"));
    g.push_back(Obj("C", 1));
    g.push_back(Obj("D", 2));
    g.push_back(Obj("F", 1));
    g.push_back(Obj("G", 0)); // heir of A: inherits its collision handlers
    LoadObjects(g);
    CObject* a = Object_Find(0);
    CEvent* withB = Object_FindEvent(a, 4, 1);
    CEvent* withC = Object_FindEvent(a, 4, 2);
    ASSERT_NE(withB, nullptr);
    ASSERT_NE(withC, nullptr);
    EXPECT_NE(withB, withC);
    EXPECT_EQ(Object_FindEvent(a, 4, 4), withB); // F is an heir of B
    EXPECT_EQ(Object_FindEvent(a, 4, 3), withC); // D is an heir of C, which declares its own
    EXPECT_EQ(Object_FindEvent(Object_Find(5), 4, 3), withC);
    ObjectLists_Build();
    EXPECT_TRUE(Object_Find(0)->flags & kObjectCollisionEvents);
    EXPECT_TRUE(Object_Find(1)->flags & kObjectCollisionEvents);
    EXPECT_TRUE(Object_Find(3)->flags & kObjectCollisionEvents);
}

TEST_F(ObjectsTest, PhysicsBlockByFormatVersion) {
    qfbuild::ObjectDesc o = Obj("P", -1, {{3, 0, 5}});
    o.usesPhysics = true;
    o.density = 0.5f;
    o.friction = 0.7f;
    o.awake = false;
    o.kinematic = true;
    o.points = {{1, 2}, {3, 4}};
    struct Case {
        unsigned version;
        float friction;
        bool awake, kinematic, physics;
        int points;
    } const cases[] = {
        {5, 0.0f, false, false, false, 0}, {8, 0.2f, true, false, true, 2}, {9, 0.7f, false, true, true, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        LoadObjects({o}, c.version);
        CObject* p = Object_Find(0);
        ASSERT_NE(p, nullptr);
        EXPECT_FLOAT_EQ(p->friction, c.friction);
        EXPECT_EQ(p->awake, c.awake);
        EXPECT_EQ(p->kinematic, c.kinematic);
        EXPECT_EQ(p->usesPhysics, c.physics);
        ASSERT_EQ(p->pointCount, c.points);
        if (c.points) {
            EXPECT_FLOAT_EQ(p->shapePoints[1].y, 4.0f);
        }
        // The event lists are found behind the block in every version.
        ASSERT_NE(Object_FindEvent(p, 3, 0), nullptr);
        EXPECT_NE(Object_FindEvent(p, 3, 0)->code, nullptr);
    }
}

TEST_F(ObjectsTest, FlagsAndSpriteMarkerBit) {
    qfbuild::ObjectDesc o = Obj("S");
    o.sprite = static_cast<std::int32_t>(0x80000005u); // marker bit with bits 28-30 clear
    o.solid = true;
    o.visible = false;
    o.persistent = true;
    o.depth = -300;
    LoadObjects({o, Obj("T")});
    CObject* s = Object_Find(0);
    EXPECT_EQ(s->spriteIndex, 5);
    EXPECT_EQ(s->flags & 0xB7, kObjectSolid | kObjectPersistent | kObjectInitial);
    EXPECT_EQ(s->depth, -300);
    EXPECT_EQ(Object_Find(1)->spriteIndex, -1);
}

TEST_F(ObjectsTest, PerEventListsNameObjectsWithHandlers) {
    // 0 A: Step r0, Alarm 3 without code, Create without code, Keyboard 200 r1, Keyboard 65 r2.
    std::vector<qfbuild::ObjectDesc> g;
    g.push_back(Obj("A", -1, {{3, 0, 0}, {2, 3, -1}, {0, 0, -1}, {5, 200, 1}, {5, 65, 2}}));
    g.push_back(Obj("B", 0));
    g.push_back(Obj("C"));
    LoadObjects(g);
    ObjectLists_Build();
    auto list = [](int t, int s) {
        const ObjectListCell& c = g_ObjectLists[t][s];
        return std::vector<int>(c.objects, c.objects + c.count);
    };
    EXPECT_EQ(list(3, 0), (std::vector<int>{0, 1}));
    EXPECT_EQ(list(2, 3), (std::vector<int>{0, 1}));
    EXPECT_TRUE(list(0, 0).empty());
    EXPECT_TRUE(list(5, 200).empty());
    EXPECT_EQ(list(5, 65), (std::vector<int>{0, 1}));
    // A second build reuses the lists without duplicating.
    ObjectLists_Build();
    EXPECT_EQ(list(3, 0), (std::vector<int>{0, 1}));
}

} // namespace

namespace {

TEST_F(ObjectsTest, TableOrderIsByIndexModulo512First) {
    std::vector<qfbuild::ObjectDesc> many;
    for (int i = 0; i < 514; ++i) many.push_back(Obj("o" + std::to_string(i)));
    LoadObjects(many);
    std::vector<int> ids;
    Object_ListIndices(ids);
    ASSERT_EQ(ids.size(), 514u); // the internal object (514) is left out
    EXPECT_EQ((std::vector<int>(ids.begin(), ids.begin() + 5)), (std::vector<int>{0, 512, 1, 513, 2}));
    EXPECT_EQ(Object_FindByName("o513"), 513);
    EXPECT_STREQ(Object_GetName(514), "__ZDInternalObject__514");
}

TEST_F(ObjectsTest, CollisionTargetMarkStopsAtMarkedObjects) {
    // 0 A, 1 B child of A, 2 C child of B, 3 D child of A (already a target).
    LoadObjects({Obj("A"), Obj("B", 0), Obj("C", 1), Obj("D", 0)});
    Object_Find(3)->flags |= kObjectCollisionEvents;
    Object_SetHasCollisionEvents(Object_Find(0));
    EXPECT_TRUE(Object_Find(0)->flags & kObjectCollisionTarget);
    EXPECT_TRUE(Object_Find(1)->flags & kObjectCollisionTarget);
    EXPECT_TRUE(Object_Find(2)->flags & kObjectCollisionTarget);
    EXPECT_FALSE(Object_Find(3)->flags & kObjectCollisionTarget);
}

TEST_F(ObjectsTest, PairSetHoldsOneKeyPerPairWhenWanted) {
    // A handles B and B handles A; managed objects make pairs wanted.
    qfbuild::ObjectDesc a = Obj("A", -1, {{4, 1, -1}});
    a.managed = true;
    LoadObjects({a, Obj("B", -1, {{4, 0, -1}}), Obj("C")});
    ObjectLists_Build();
    EXPECT_EQ(ObjectLists_PairCount(), 1);
    EXPECT_TRUE(ObjectLists_PairWanted(1, 0));
    EXPECT_FALSE(ObjectLists_PairWanted(0, 2));
}

} // namespace
