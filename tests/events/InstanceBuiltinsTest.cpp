// The instance built-ins: each one's normal result and its refusals.
#include "support/EventsTestSupport.h"

#include "Files/Code/ScriptRef.h"
#include "Files/Function/Function_Instance.h"
#include "Files/Option/Options.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Services.h"
#include "multiplayer/Rollback_Services.h"

using namespace events_test;

namespace {

// Scripts may pass ids and object indices as plain numbers, so this one helper serves for
// coordinates, targets and indices alike.
RValue N(double d) {
    RValue v;
    v.InitNumber(d);
    return v;
}
RValue B(bool b) {
    RValue v;
    v.InitBool(b);
    return v;
}
// Unpacks an instance reference: the type is in the high 32 bits and the index in the low 32. The
// cast to a signed type matters, since low bits of 0xFFFFFFFC must come out as -4. The checks do
// not stop the test, so an index is returned even for a value of the wrong kind.
int RefIndex(const RValue& v) {
    EXPECT_EQ(v.kind, VALUE_REF);
    EXPECT_EQ(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v.v64) >> 32), REFTYPE_INSTANCE);
    return static_cast<std::int32_t>(v.v64 & 0xFFFFFFFF);
}

// Row numbers double as the record of which handler ran: 0 PreCreate, 1 Create, 2 Destroy, 3 Clean
// Up. B owns none of them and runs A's, while C has none to run, so its instances leave g_seen
// untouched.
class InstanceBuiltinsTest : public EventsTest {
protected:
    // 0 A: PreCreate r0, Create r1, Destroy r2, Clean Up r3; 1 B child of A; 2 C (no handlers).
    void SetUp() override {
        // The base set-up comes first because it installs the consoles, the compiled rows and the
        // room that the tests then work with.
        EventsTest::SetUp();
        LoadObjects({Obj("A", -1, {{14, 0, 0}, {0, 0, 1}, {1, 0, 2}, {12, 0, 3}}), Obj("B", 0), Obj("C")});
    }
    // Creates through the script built-in, so events run, unlike Make, which links an instance
    // without them. Entries in more follow the object index, which makes the first of them
    // argument 5, the variable struct. A refused creation comes back as a negative index, not as
    // an id.
    int Create(int object, double x = 0, double y = 0, std::vector<RValue> more = {}) {
        std::vector<RValue> args = {N(x), N(y), N(0), N(object)};
        for (auto& m : more) args.push_back(m);
        RValue r;
        F_InstanceCreateDepth(r, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        return RefIndex(r);
    }
    // Runs a built-in with the same instance as self and other. References are reduced to their
    // index and other results to their number, so ids, counts and booleans can all be compared as
    // a double.
    double Call(void (*f)(RValue&, CInstance*, CInstance*, int, RValue*), CInstance* self, std::vector<RValue> args) {
        RValue r;
        f(r, self, self, static_cast<int>(args.size()), args.data());
        return r.kind == VALUE_REF ? RefIndex(r) : r.val;
    }
};

TEST_F(InstanceBuiltinsTest, CreateDepthRunsPreCreateThenCreate) {
    // B has no handlers, so rows 0 and 1 come from A by inheritance, while the instance itself
    // keeps object index 1.
    const int id = Create(1, 5, 6);
    CInstance* i = Instance_FindById(id);
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(Rows(), (std::vector<int>{0, 1}));
    EXPECT_TRUE(i->m_instanceFlags & kInstanceCreated);
    EXPECT_FLOAT_EQ(i->x, 5);
    EXPECT_EQ(i->m_objectIndex, 1);
    // New instances join at the tail of the active list, which the order checks of the find tests
    // build on.
    EXPECT_EQ(Room_ActiveList(Run_Room)->last, i);
}

TEST_F(InstanceBuiltinsTest, CreateRefusals) {
    struct Case {
        const char* what;
        int argc;
        int object;
        const char* message;
        int index;
    } const cases[] = {
        {"three arguments", 3, 0, "Insufficient arguments for instance_create_depth", -1},
        {"unknown object", 4, 9, "Creating instance for non-existing object: 9", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        console_.text.clear();
        // The array holds four values in both cases; only the count passed on differs, so the
        // first case is refused by its count alone.
        RValue args[] = {N(0), N(0), N(0), N(c.object)};
        RValue r;
        F_InstanceCreateDepth(r, nullptr, nullptr, c.argc, args);
        EXPECT_EQ(RefIndex(r), c.index);
        EXPECT_NE(console_.text.find(c.message), std::string::npos) << console_.text;
    }
    RValue args[] = {N(0), N(0), RValue(), N(0)};
    args[2].SetString("no_such_layer");
    RValue r;
    // The layer form tells its refusals apart by the index: -4 for a layer that is not there, -1
    // for too few arguments.
    F_InstanceCreateLayer(r, nullptr, nullptr, 4, args);
    EXPECT_EQ(RefIndex(r), -4);
    EXPECT_NE(console_.text.find("instance_create_layer :: specified layer \"no_such_layer\" does not exist"),
              std::string::npos);
    F_InstanceCreateLayer(r, nullptr, nullptr, 2, args);
    EXPECT_EQ(RefIndex(r), -1);
    args[2].SetString("");
    // A number in the layer argument is taken as a layer id, and the message then shows it in
    // brackets instead of quotes.
    args[2] = N(77);
    F_InstanceCreateLayer(r, nullptr, nullptr, 4, args);
    EXPECT_EQ(RefIndex(r), -4);
    EXPECT_NE(console_.text.find("instance_create_layer :: specified layer (77) does not exist"), std::string::npos);
    EXPECT_TRUE(g_seen.empty());
    // No room: nothing and no message.
    console_.text.clear();
    // The room pointer is put back straight after the call, before the console is checked, so that
    // nothing later runs without a room.
    CRoom* room = Run_Room;
    Run_Room = nullptr;
    EXPECT_EQ(Create(0), -1);
    Run_Room = room;
    EXPECT_TRUE(console_.text.empty());
}

TEST_F(InstanceBuiltinsTest, StructVariablesArriveBeforeCreateNotBeforePreCreate) {
    ZDObjectBase* vars = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    vars->SetMemberReal("speed_bonus", 3, 0);
    std::vector<bool> seenIn;
    // Each handler notes whether the struct's variable is already on the instance. The same lambda
    // serves rows 0 and 1, so the expected pair reads as PreCreate false, Create true.
    auto look = [&](int, CInstance* self, CInstance*) { seenIn.push_back(self->FindMember("speed_bonus") != nullptr); };
    g_rowBody[0] = look;
    g_rowBody[1] = look;
    auto* method = new CScriptRef(0, VALUE_UNSET);
    // The method starts out bound to the struct, so a binding to the new instance afterwards can
    // only come from the creation.
    ScriptRef_SetBoundSelf(method, vars);
    vars->SetMemberObject("on_click", method, 0);
    RValue s;
    s.InitObject(vars);
    CInstance* made = Instance_FindById(Create(0, 0, 0, {s}));
    EXPECT_EQ(seenIn, (std::vector<bool>{false, true}));
    // A method bound to the struct is bound to the new instance.
    const RValue* copied = made->FindMember("on_click");
    ASSERT_NE(copied, nullptr);
    ASSERT_EQ(copied->Kind(), VALUE_OBJECT);
    EXPECT_EQ(static_cast<CScriptRef*>(copied->pObject)->m_boundSelf.pObject, made);
    // The method object the test made is rebound too, so after the creation it no longer points at
    // the struct it came from.
    EXPECT_EQ(method->m_boundSelf.pObject, made);
    // undefined: no struct, no message; a number: reported, and the instance is made all the same.
    console_.text.clear();
    RValue u;
    u.InitUndefined();
    // Comparing with the id base separates a real instance from the negative results of a refusal.
    EXPECT_GE(Create(0, 0, 0, {u}), kInstanceIdBase);
    EXPECT_TRUE(console_.text.empty()) << console_.text;
    // The message counts arguments from 1, so the value after x, y, depth and object is argument
    // 5.
    EXPECT_GE(Create(0, 0, 0, {N(5)}), kInstanceIdBase);
    EXPECT_NE(console_.text.find("argument 5 needs to be a struct"), std::string::npos);
}

TEST_F(InstanceBuiltinsTest, CreateRefusedByThePendingFilterStillEndsWithCleanUp) {
    ZDObjectBase* vars = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    vars->SetMemberReal("v", 1, 0);
    RValue s;
    s.InitObject(vars);
    // An instance that is neither persistent nor exempt gets no PreCreate or Create while a room
    // change is pending, which is why g_seen stays empty below.
    g_PendingRoom = 2;
    const int id = Create(0, 0, 0, {s});
    g_PendingRoom = kRoomNone;
    CInstance* i = Instance_FindById(id);
    ASSERT_NE(i, nullptr);
    EXPECT_TRUE(g_seen.empty());
    // The depth form always finishes the creation: the struct is copied and the instance counts
    // as fully created.
    EXPECT_NE(i->FindMember("v"), nullptr);
    // Clean Up is refused to an instance without this flag, so row 3 after the destroy depends on
    // it being set here.
    EXPECT_TRUE(i->m_instanceFlags & kInstanceCreated);
    Call(F_InstanceDestroy, i, {});
    EXPECT_EQ(Rows(), (std::vector<int>{2, 3})); // Destroy, then Clean Up
}

TEST_F(InstanceBuiltinsTest, DestroyForms) {
    CInstance* a = Instance_FindById(Create(0));
    CInstance* b = Instance_FindById(Create(0));
    CInstance* c = Instance_FindById(Create(1));
    g_seen.clear();
    // With no arguments the target is self and the Destroy event runs before Clean Up.
    Call(F_InstanceDestroy, a, {}); // self, with Destroy
    EXPECT_EQ(Rows(), (std::vector<int>{2, 3}));
    EXPECT_TRUE(a->m_instanceFlags & kInstanceDestroyed);
    g_seen.clear();
    // The second argument switches off only the Destroy event; Clean Up still runs, which leaves
    // row 3 alone. The repeat adds nothing because b is already marked as destroyed.
    Call(F_InstanceDestroy, a, {N(b->id), B(false)}); // Clean Up only
    Call(F_InstanceDestroy, a, {N(b->id), B(false)}); // twice: once
    EXPECT_EQ(Rows(), (std::vector<int>{3}));
    // A destroyed instance stays linked until the reap, but nothing finds it.
    EXPECT_EQ(Room_ActiveList(Run_Room)->count, 3);
    // Only c is left, and as an instance of B it still counts when the parent object 0 is asked
    // for.
    EXPECT_EQ(Call(F_InstanceNumber, c, {N(0)}), 1);
    EXPECT_EQ(Call(F_InstanceExists, c, {N(a->id)}), 0);
    g_seen.clear();
    Call(F_InstanceDestroy, c, {N(0)}); // an object target covers heirs
    EXPECT_TRUE(c->m_instanceFlags & kInstanceDestroyed);
    EXPECT_EQ(Rows(), (std::vector<int>{2, 3}));
    // The reap takes them out of the room, the id table and the object lists.
    const int ids[] = {a->id, b->id, c->id};
    // After this call the test goes by the saved ids only, because the reap has taken the
    // instances out of the tables that lead to them.
    g_RunServices.roomReapDestroyed(Run_Room, false);
    EXPECT_EQ(Room_ActiveList(Run_Room)->count, 0);
    for (int id : ids) EXPECT_EQ(Instance_FindById(id), nullptr);
    EXPECT_EQ(Object_Find(0)->familyInstances.count, 0);
}

TEST_F(InstanceBuiltinsTest, DestroyHandlerThatCreatesItsOwnObjectDoesNotLoop) {
    Create(0);
    Create(0);
    // Row 2 is A's Destroy handler, so each destroyed instance adds a new one to the list that is
    // being walked.
    g_rowBody[2] = [this](int, CInstance*, CInstance*) { Create(0); };
    g_seen.clear();
    // The walk is limited to the two instances present at its start. The two made by their
    // handlers survive, hence two Destroy events and a final count of 2.
    Call(F_InstanceDestroy, nullptr, {N(0)});
    int destroys = 0;
    // The comparison adds 1 for row 2 and 0 otherwise, which leaves out the PreCreate, Create and
    // Clean Up rows recorded in between.
    for (int r : Rows()) destroys += r == 2;
    EXPECT_EQ(destroys, 2);
    EXPECT_EQ(Call(F_InstanceNumber, nullptr, {N(0)}), 2);
}

TEST_F(InstanceBuiltinsTest, ExistsTable) {
    CInstance* a = Instance_FindById(Create(0));
    CInstance* d = Instance_FindById(Create(2));
    // Object 2 now has an instance that exists but is inactive, which the table asks for both by
    // id and by object.
    d->Deactivate();
    ZDObjectBase* plain = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    RValue structValue, instanceValue, undefinedValue, soundRef, instanceRef, objectRef;
    structValue.InitObject(plain);
    instanceValue.InitObject(a);
    undefinedValue.InitUndefined();
    // Index 0 is chosen on purpose: as an object it has a live instance, so the expected 0 shows
    // that the kind of reference is checked before the index is used.
    soundRef.InitRef(0x1000002, 0);
    instanceRef.InitRef(REFTYPE_INSTANCE, a->id);
    objectRef.InitRef(REFTYPE_OBJECT, 0);
    struct Case {
        const char* what;
        RValue value;
        double expected;
    } const cases[] = {
        {"struct that is not an instance", structValue, 0},
        {"instance struct", instanceValue, 1},
        {"undefined", undefinedValue, 0},
        {"sound ref", soundRef, 0},
        {"instance ref", instanceRef, 1},
        {"object ref", objectRef, 1},
        {"object index with a live instance", N(0), 1},
        {"deactivated instance", N(d->id), 0},
        {"object whose only instance is deactivated", N(2), 0},
        {"self", N(-1), 1},
        {"no instance", N(-4), 0},
        {"all", N(-3), 1},
        {"unknown id", N(199999), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Call(F_InstanceExists, a, {c.value}), c.expected);
    }
    EXPECT_TRUE(Instance_ExistsDirect(a, nullptr, -1));
    // The direct form takes the two instances as pointers. Here -1 resolves to the first, while -2
    // finds nothing because the second is null.
    EXPECT_FALSE(Instance_ExistsDirect(a, nullptr, -2));
    EXPECT_TRUE(Instance_ExistsDirect(a, nullptr, 0));
    EXPECT_FALSE(Instance_ExistsDirect(a, nullptr, 2));
}

TEST_F(InstanceBuiltinsTest, FindNumberNearestFurthest) {
    CInstance* a1 = Instance_FindById(Create(0, 10, 0));
    CInstance* b1 = Instance_FindById(Create(1, 0, 10)); // same distance from the origin as a1
    CInstance* a2 = Instance_FindById(Create(0, 30, 40));
    CInstance* c1 = Instance_FindById(Create(2, 1, 1));
    // This instance lies closest to the origin but is inactive, so it would spoil the counts and
    // the nearest result if inactive ones were not skipped.
    c1->Deactivate();
    // Object 0 covers a1, a2 and its heir b1, whereas object 1 below covers only b1.
    EXPECT_EQ(Call(F_InstanceNumber, a1, {N(0)}), 3);
    EXPECT_EQ(Call(F_InstanceNumber, a1, {N(1)}), 1);
    EXPECT_EQ(Call(F_InstanceNumber, a1, {N(2)}), 0);
    EXPECT_EQ(Call(F_InstanceNumber, a1, {N(-3)}), 3);
    EXPECT_EQ(Call(F_InstanceNumber, a1, {N(-1)}), 1);
    EXPECT_EQ(Call(F_InstanceNumber, a1, {N(a2->id)}), 1);
    EXPECT_EQ(Call(F_InstanceFind, a1, {N(0), N(0)}), a1->id);
    EXPECT_EQ(Call(F_InstanceFind, a1, {N(0), N(1)}), b1->id);
    EXPECT_EQ(Call(F_InstanceFind, a1, {N(0), N(2)}), a2->id);
    // An index equal to the count is already past the end: positions 0 to 2 exist, and 3 gives -4.
    EXPECT_EQ(Call(F_InstanceFind, a1, {N(0), N(3)}), -4);
    EXPECT_EQ(Call(F_InstanceFind, a1, {N(2), N(0)}), -4);
    // Both a1 and b1 are 10 away from the origin, and the tie goes to the one met first, so a
    // later candidate must be strictly nearer to win.
    EXPECT_EQ(Call(F_InstanceNearest, a1, {N(0), N(0), N(0)}), a1->id);
    EXPECT_EQ(Call(F_InstanceNearest, a1, {N(0), N(0), N(-3)}), a1->id);
    // The instance a2 is 50 away, from 30 and 40 along the axes, against 10 for the other two.
    EXPECT_EQ(Call(F_InstanceFurthest, a1, {N(0), N(0), N(0)}), a2->id);
    EXPECT_EQ(Call(F_InstanceNearest, a1, {N(1), N(1), N(2)}), -4);
    // The distance searches take an object or all. An instance id or self gives -4 even though
    // that instance is alive, unlike the count above, which accepts both.
    EXPECT_EQ(Call(F_InstanceNearest, a1, {N(0), N(0), N(a1->id)}), -4);
    EXPECT_EQ(Call(F_InstanceNearest, a1, {N(0), N(0), N(-1)}), -4);
    // This index runs over the room's instances and not over one object's, so 1 is b1, the second
    // created.
    EXPECT_EQ(Call(F_InstanceIdGet, a1, {N(1)}), b1->id);
    EXPECT_EQ(Call(F_InstanceIdGet, a1, {N(9)}), -4);
}

TEST_F(InstanceBuiltinsTest, DeactivateAllKeepsTheCallerAndOtherSpaces) {
    CInstance* me = Instance_FindById(Create(0));
    CInstance* other = Instance_FindById(Create(0));
    CInstance* ui = Instance_FindById(Create(2));
    ui->m_instanceFlags |= kInstanceExempt; // space 1
    // The true argument spares the caller. Without a second argument the exempt instance is left
    // alone as well.
    Call(F_InstanceDeactivateAll, me, {B(true)});
    EXPECT_FALSE(me->m_instanceFlags & kInstanceDeactivated);
    EXPECT_TRUE(other->m_instanceFlags & kInstanceDeactivated);
    EXPECT_FALSE(ui->m_instanceFlags & kInstanceDeactivated);
    // Now the caller is not spared, and the value 3 reaches both the ordinary instances and the
    // exempt one.
    Call(F_InstanceDeactivateAll, me, {B(false), N(3)});
    EXPECT_TRUE(me->m_instanceFlags & kInstanceDeactivated);
    EXPECT_TRUE(ui->m_instanceFlags & kInstanceDeactivated);
    // Activation works at once, before any pending pass.
    Call(F_InstanceActivateObject, nullptr, {N(0), N(0)});
    // Both instances of object 0 count again although no pending pass has run. The exempt one
    // stays off, since object 0 does not cover object 2.
    EXPECT_EQ(Call(F_InstanceNumber, nullptr, {N(0)}), 2);
    EXPECT_TRUE(ui->m_instanceFlags & kInstanceDeactivated);
    Call(F_InstanceActivateAll, nullptr, {N(1)});
    EXPECT_FALSE(ui->m_instanceFlags & kInstanceDeactivated);
}

// An object's instance is found through its family list, and, until the pending pass, among the
// instances that changed object or were activated in this frame; the family list alone decides
// only while both of those are empty.
TEST_F(InstanceBuiltinsTest, ExistsByObjectSeesThisFramesChangesAndActivations) {
    CInstance* child = Instance_FindById(Create(1));
    CInstance* gone = Instance_FindById(Create(2));
    auto exists = [&](int object) { return Call(F_InstanceExists, child, {N(object)}); };
    EXPECT_EQ(exists(0), 1); // the parent's family holds its child's instance
    EXPECT_EQ(exists(1), 1);
    EXPECT_EQ(exists(2), 1);
    EXPECT_EQ(exists(9), 0); // no such object
    Call(F_InstanceDestroy, gone, {});
    EXPECT_EQ(exists(2), 0);
    // Finishes the pending work of the steps above, so the change that follows is looked at on its
    // own.
    Run_ProcessPending();
    // instance_change is refused without this option. It is a global that outlives the test, so it
    // is switched off again right after the call.
    g_Options.instanceChangeSetting = true;
    Call(F_InstanceChange, child, {N(2), B(false)});
    g_Options.instanceChangeSetting = false;
    // Still in its old family's lists, met only under its new object.
    EXPECT_EQ(exists(0), 0);
    EXPECT_EQ(exists(1), 0);
    EXPECT_EQ(exists(2), 1);
    // The pass settles the instance in its new object's lists, and the answers must stay the same
    // as before it.
    Run_ProcessPending();
    EXPECT_EQ(exists(0), 0);
    EXPECT_EQ(exists(2), 1);
    Call(F_InstanceDeactivateObject, child, {N(2)});
    EXPECT_EQ(exists(2), 0);
    Call(F_InstanceActivateObject, child, {N(2)});
    // The instance is still waiting for the pass here, so the next check exercises the lookup
    // while an activation is pending.
    ASSERT_EQ(Instance_ActivatedCount(), 1);
    EXPECT_EQ(exists(2), 1);
    EXPECT_EQ(exists(0), 0);
    Run_ProcessPending();
    EXPECT_EQ(exists(2), 1);
}

TEST_F(InstanceBuiltinsTest, DeactivateThenActivateInOneStep) {
    CInstance* w = Instance_FindById(Create(2));
    Call(F_InstanceDeactivateObject, w, {N(2)});
    EXPECT_EQ(Call(F_InstanceExists, w, {N(w->id)}), 0);
    Call(F_InstanceActivateObject, w, {N(w->id)});
    EXPECT_EQ(Call(F_InstanceExists, w, {N(w->id)}), 1);
    // A result of 2 would mean that the same instance was counted once through its object's list
    // and again through the activated list.
    EXPECT_EQ(Call(F_InstanceNumber, w, {N(2)}), 1);
    EXPECT_EQ(Instance_ActivatedCount(), 1);
}

TEST_F(InstanceBuiltinsTest, ActivateRegionByPosition) {
    CInstance* in = Instance_FindById(Create(2, 5, 5));
    CInstance* edge = Instance_FindById(Create(2, 10, 10));
    CInstance* out = Instance_FindById(Create(2, 50, 5));
    for (CInstance* i : {in, edge, out}) i->Deactivate();
    // The region spans 0 to 10 on both axes. These instances are judged by their position: (5, 5)
    // is inside, (10, 10) is on the corner, and x 50 is outside.
    Call(F_InstanceActivateRegion, nullptr, {N(0), N(0), N(10), N(10), B(true)});
    EXPECT_FALSE(in->m_instanceFlags & kInstanceDeactivated);
    EXPECT_FALSE(edge->m_instanceFlags & kInstanceDeactivated); // touching counts as inside
    EXPECT_TRUE(out->m_instanceFlags & kInstanceDeactivated);
    // With false the choice is reversed and the instances outside the region are activated, here
    // the one at x 50.
    Call(F_InstanceActivateRegion, nullptr, {N(0), N(0), N(10), N(10), B(false)});
    EXPECT_FALSE(out->m_instanceFlags & kInstanceDeactivated);
}

TEST_F(InstanceBuiltinsTest, CopyCarriesTheCreatedFlag) {
    CInstance* a = Instance_FindById(Create(0, 3, 4));
    g_seen.clear();
    // Without events the copy runs neither PreCreate nor Create, so its right to a Clean Up event
    // must come from the source's flag.
    const int copyId = static_cast<int>(Call(F_InstanceCopy, a, {B(false)}));
    CInstance* copy = Instance_FindById(copyId);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, a);
    EXPECT_FLOAT_EQ(copy->y, 4);
    EXPECT_TRUE(g_seen.empty());
    // Row 3 is the proof that the flag was copied, since Clean Up is refused to an instance that
    // was never marked as created.
    Call(F_InstanceDestroy, copy, {N(copyId), B(false)});
    EXPECT_EQ(Rows(), (std::vector<int>{3}));
    g_seen.clear();
    Call(F_InstanceCopy, a, {B(true)});
    EXPECT_EQ(Rows(), (std::vector<int>{0, 1}));
    console_.text.clear();
    RValue r;
    RValue arg = B(false);
    ZDObjectBase* plain = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    // A plain struct is passed as self through a cast, so the built-in has to recognise its kind
    // before it treats it as an instance.
    F_InstanceCopy(r, reinterpret_cast<CInstance*>(plain), nullptr, 1, &arg);
    EXPECT_NE(console_.text.find("instance_copy : source is not an instance"), std::string::npos);
}

// A copy of an instance whose object changed in this frame is an instance of the new object in
// that object's own lists at once: it does not wait, as its source does, on the list of changed
// instances that it is not on.
TEST_F(InstanceBuiltinsTest, ACopyOfAnInstanceThatChangedObjectIsFoundUnderTheNewObject) {
    CInstance* a = Instance_FindById(Create(0));
    g_Options.instanceChangeSetting = true;
    // No pending pass follows in this test, so the source stays on the list of changed instances
    // throughout.
    Call(F_InstanceChange, a, {N(2), B(false)});
    g_Options.instanceChangeSetting = false;
    const int copyId = static_cast<int>(Call(F_InstanceCopy, a, {B(false)}));
    EXPECT_EQ(Call(F_InstanceNumber, a, {N(2)}), 2);
    // The copy in the object's list first, then its source from the changed list.
    EXPECT_EQ(Call(F_InstanceFind, a, {N(2), N(0)}), copyId);
    EXPECT_EQ(Call(F_InstanceFind, a, {N(2), N(1)}), a->id);
    // The old object must not count the source, although that instance has not yet been moved out
    // of the old object's lists.
    EXPECT_EQ(Call(F_InstanceNumber, a, {N(0)}), 0);
}

TEST_F(InstanceBuiltinsTest, ChangeIsRefusedUnlessAllowedAndIsSeenUnderTheNewObject) {
    CInstance* a = Instance_FindById(Create(0));
    Call(F_InstanceChange, a, {N(2), B(false)});
    EXPECT_NE(console_.text.find("Calling instance_change when it is marked as deprecated"), std::string::npos);
    EXPECT_EQ(a->m_objectIndex, 0);
    g_Options.instanceChangeSetting = true;
    // An unknown object is refused even when the change itself is allowed, and the instance keeps
    // its old object.
    Call(F_InstanceChange, a, {N(9), B(false)});
    EXPECT_NE(console_.text.find("Asking to change into non-existing object: 9"), std::string::npos);
    g_seen.clear();
    // With events on, the old object's Destroy and Clean Up run for the change, which gives rows 2
    // and 3.
    Call(F_InstanceChange, a, {N(2), B(true)});
    g_Options.instanceChangeSetting = false;
    EXPECT_EQ(a->m_objectIndex, 2);
    EXPECT_EQ(Rows(), (std::vector<int>{2, 3})); // C has no PreCreate or Create of its own
    EXPECT_EQ(Call(F_InstanceNumber, a, {N(2)}), 1);
    EXPECT_EQ(Call(F_InstanceNumber, a, {N(0)}), 0);
    EXPECT_EQ(Call(F_InstanceFind, a, {N(2), N(0)}), a->id);
    EXPECT_EQ(Call(F_InstanceExists, a, {N(0)}), 0);
    // The pending pass moves it between the object lists.
    Run_ProcessPending();
    // The instance has arrived in C's own list, and A's family list, which also holds heirs, is
    // empty.
    EXPECT_EQ(Object_Find(2)->ownInstances.count, 1);
    EXPECT_EQ(Object_Find(0)->familyInstances.count, 0);
    EXPECT_EQ(Call(F_InstanceNumber, a, {N(2)}), 1);
}

} // namespace

namespace {

// Adds nothing to its base; it gives the layer test its own suite name over the same objects and
// helpers.
class InstanceLayerTest : public InstanceBuiltinsTest {};

TEST_F(InstanceLayerTest, CreateLayerByNameOrIdAndThePendingFilter) {
    CLayer* layer = Layer_Create(Run_Room, 100, "la_10", 1);
    ASSERT_NE(layer, nullptr);
    RValue args[5] = {N(1), N(2), RValue(), N(0), RValue()};
    args[2].SetString("LA_10"); // names are found without regard to case
    RValue r;
    F_InstanceCreateLayer(r, nullptr, nullptr, 4, args);
    CInstance* byName = Instance_FindById(RefIndex(r));
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(byName->m_layerId, layer->id);
    // The layer form takes no depth argument, so the instance gets its depth from the layer, here
    // 100.
    EXPECT_FLOAT_EQ(byName->depth, 100);
    EXPECT_EQ(Rows(), (std::vector<int>{0, 1}));
    args[2] = N(layer->id);
    F_InstanceCreateLayer(r, nullptr, nullptr, 4, args);
    EXPECT_EQ(Instance_FindById(RefIndex(r))->m_layerId, layer->id);
    // While a room change is pending, an ordinary instance made on a layer gets PreCreate refused
    // and with it the struct and Create; it is made all the same.
    ZDObjectBase* vars = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    vars->SetMemberReal("v", 1, 0);
    args[4].InitObject(vars);
    g_seen.clear();
    g_PendingRoom = 1;
    F_InstanceCreateLayer(r, nullptr, nullptr, 5, args);
    g_PendingRoom = kRoomNone;
    CInstance* filtered = Instance_FindById(RefIndex(r));
    ASSERT_NE(filtered, nullptr);
    EXPECT_TRUE(g_seen.empty());
    EXPECT_EQ(filtered->FindMember("v"), nullptr);
    // This is where the two forms differ: the depth form marks the instance as created in the same
    // situation. Without the flag a later Clean Up would be refused.
    EXPECT_FALSE(filtered->m_instanceFlags & kInstanceCreated);
}

} // namespace

TEST_F(InstanceBuiltinsTest, ManagedInstancesFollowTheRollbackRules) {
    CInstance* a = Instance_FindById(Create(0));
    CInstance* b = Instance_FindById(Create(0));
    a->m_instanceFlags |= kInstanceManaged;
    // A destroy while destroys are deferred waits for the confirmed frame to pass the frame of the
    // request; until then the instance counts as gone but gets no event.
    Run_SetRollbackValue2(true);
    // The request is made at frame 5 with 5 as the confirmed frame. The first reap therefore
    // leaves the instance waiting, since 5 has not passed 5, and the confirmed frame of 6 lets the
    // second one finish the destroy.
    Run_SetRollbackFrame(5);
    Run_SetRollbackValue(5);
    g_seen.clear();
    Call(F_InstanceDestroy, a, {});
    EXPECT_TRUE(Rows().empty());
    EXPECT_TRUE(a->m_instanceFlags & kInstanceDeferredDestroy);
    EXPECT_EQ(g_RoomDeferredDestroyCount, 1);
    // The deferred instance is asked for through b, and it already counts as gone before any of
    // its events have run.
    EXPECT_EQ(Call(F_InstanceExists, b, {N(a->id)}), 0);
    g_RunServices.roomReapDestroyed(Run_Room, false);
    EXPECT_TRUE(Rows().empty());
    Run_SetRollbackValue(6);
    g_RunServices.roomReapDestroyed(Run_Room, false);
    // Destroy and Clean Up both run in the reap itself, and the count of waiting destroys drops
    // back to 0.
    EXPECT_EQ(Rows(), (std::vector<int>{2, 3}));
    EXPECT_EQ(g_RoomDeferredDestroyCount, 0);
    EXPECT_EQ(Room_ActiveList(Run_Room)->count, 1);
    // These settings are shared by the whole process, so they go back to their idle values before
    // the next part creates and destroys instances.
    Run_SetRollbackValue2(false);
    Run_SetRollbackFrame(0);
    Run_SetRollbackValue(0);
    // Managed objects made, destroyed or changed while rollback play forbids it: reported, and the
    // operation goes on.
    Object_Find(2)->flags |= kObjectManaged;
    Rollback_CreateForbidden = true;
    console_.text.clear();
    CInstance* m = Instance_FindById(Create(2));
    ASSERT_NE(m, nullptr);
    EXPECT_NE(console_.text.find("Unable to create managed object during draw or destroy event and before the "
                                 "rollback start event. No error"),
              std::string::npos)
        << console_.text;
    Rollback_CreateForbidden = false;
    Rollback_ManagedObjectLock = 1;
    console_.text.clear();
    Call(F_InstanceDestroy, m, {});
    EXPECT_NE(console_.text.find("Unable to destroy managed object"), std::string::npos) << console_.text;
    // The lock only causes the message; the instance is marked as destroyed all the same.
    EXPECT_TRUE(m->m_instanceFlags & kInstanceDestroyed);
    Rollback_ManagedObjectLock = 0;
    // A restored rollback state first drops the room's managed instances.
    CInstance* kept = Instance_FindById(Create(1));
    CInstance* managed = Instance_FindById(Create(2));
    // The flag came from the object's own managed flag at creation, unlike the first part, where
    // the test set it by hand.
    ASSERT_TRUE(managed->m_instanceFlags & kInstanceManaged);
    // The id is saved because the instance must not be reached through its pointer once the room
    // has dropped it.
    const int managedId = managed->id;
    Run_Room->DeleteManagedInstances();
    EXPECT_EQ(Instance_FindById(managedId), nullptr);
    EXPECT_EQ(Instance_FindById(kept->id), kept);
    Object_Find(2)->flags &= ~kObjectManaged;
}
