// The rollback game state: shared values written once, instance references mapped to the saved
// instances, the room's managed instances made to match a loaded state, and damaged states refused
// whole with the room left as it was.
#include "Files/Code/Array.h"
#include "Files/Code/CompiledCall.h"
#include "Files/Function/Function_Instance.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Support/Support_Random.h"
#include "multiplayer/Rollback_State.h"
#include "multiplayer/Rollback_StateDiff.h"
#include "support/EventsTestSupport.h"

#include "Files/Sequence/Sequence_Curve.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using events_test::EventsTest;
using events_test::Obj;

// Row numbers placed in the Player's event entries. Rows() gives back the rows that ran, so a test
// can tell the clean up event from the destroy event.
constexpr int kDestroyRow = 1, kCleanUpRow = 2;

// Fixture for the state tests. Tests build a room with Managed(), take its bytes and instance ids
// with Save(), change the room, then call Load() and look at what came back through Var().
class RollbackStateTest : public EventsTest {
protected:
    void SetUp() override {
        EventsTest::SetUp();
        // The position in this list is the object index: Make(0) gives a Player and Make(1) an
        // Other. The names matter as well, since the comparison reports print "Instance 0
        // (Player)".
        test_world::LoadObjects({Obj("Player", -1, {{1, 0, kDestroyRow}, {12, 0, kCleanUpRow}}), Obj("Other")});
    }
    // Makes a Player that takes part in the state. The managed flag is what sets it apart from a
    // plain Make(), whose instance is left out of the saved list.
    CInstance* Managed(float x = 0) {
        CInstance* i = Make(0, x, 0);
        i->m_instanceFlags |= kInstanceManaged | kInstanceCreated;
        return i;
    }
    // Static, like Array() below, so that the case lambdas of RollbackDiffTest can call it without
    // capturing the fixture.
    static RValue Struct() {
        RValue s;
        RValue_InitNewStruct(&s);
        Struct_InitPlain(&s, nullptr, nullptr, 0);
        return s;
    }
    // Builds an array value from plain numbers. The caller holds the returned array, so the tests
    // call Release() on their copy once it has been stored in a variable.
    static RValue Array(std::initializer_list<double> items) {
        RValue a;
        a.InitUndefined();
        a.kind = VALUE_ARRAY;
        a.pArray = Array_Create();
        int k = 0;
        for (double d : items) {
            RValue v;
            v.InitNumber(d);
            *a.ArrayElementForWrite(k++) = v;
        }
        return a;
    }
    // Gives null when the object has no variable of that name, which differs from a variable that
    // holds undefined. Tests that dereference the result rely on the variable being there.
    static const RValue* Var(ZDObjectBase* o, const char* name) { return o->FindMember(name); }

    struct Saved {
        std::vector<std::uint8_t> bytes;
        std::vector<std::int32_t> ids;
    };
    // Saves the room under a fixed room number, 4, and two fixed input bytes, so two saves of an
    // unchanged room and generator differ only where the caller asks for another frame. The check
    // is an EXPECT because ASSERT macros return without a value and can't be used in a function
    // that returns one.
    Saved Save(std::uint64_t frame = 7) {
        Saved s;
        const std::uint8_t input[2] = {0x03, 0x80};
        RollbackGameHeader h;
        h.frame = frame;
        h.room = 4;
        EXPECT_TRUE(RollbackState_SaveGame(h, input, 2, s.bytes, s.ids));
        return s;
    }
    // Loads a saved state into the room. The input length of 2 has to match the length Save()
    // wrote, because the input sits between the instances and the random state. Without an input
    // buffer from the caller the bytes go to a local scratch array.
    bool Load(const Saved& s, RollbackGameHeader* h = nullptr, std::uint8_t* input = nullptr) {
        std::uint8_t scratch[2];
        return RollbackState_LoadGame(s.bytes.data(), s.bytes.size(), s.ids.data(), s.ids.size(), h,
                                      input ? input : scratch, 2);
    }
    // Finds a zero-terminated text in the saved bytes. The terminator is part of the match, so
    // searching "first" doesn't stop at a longer name that begins with it. The bound is written k
    // + n <= size because size - n would wrap round for a buffer shorter than the text.
    std::size_t Find(const std::vector<std::uint8_t>& bytes, const char* text) {
        const std::size_t n = std::strlen(text) + 1;
        for (std::size_t k = 0; k + n <= bytes.size(); ++k)
            if (std::memcmp(&bytes[k], text, n) == 0) return k;
        return std::string::npos;
    }
};

TEST_F(RollbackStateTest, AnEmptyRoomSavesFrameRoomNoInstancesInputAndRandomState) {
    Random_SetSeed(1234);
    const Saved s = Save(0x1122334455ull);
    // The layout is the frame (8), the room (4), the instance count (4), the input (2) and the
    // random state (72), which makes 90 bytes. The offsets 8, 12, 16 and 18 used below follow from
    // it.
    ASSERT_EQ(s.bytes.size(), 8u + 4 + 4 + 2 + 72);
    std::uint64_t frame;
    std::int32_t room, count;
    std::memcpy(&frame, &s.bytes[0], 8);
    std::memcpy(&room, &s.bytes[8], 4);
    std::memcpy(&count, &s.bytes[12], 4);
    EXPECT_EQ(frame, 0x1122334455ull);
    EXPECT_EQ(room, 4);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(s.bytes[16], 0x03);
    EXPECT_EQ(s.bytes[17], 0x80);
    // Nothing draws a number between the save and this copy, so the generator must still equal the
    // saved 72 bytes.
    RandomState r;
    Random_SaveState(&r);
    EXPECT_EQ(std::memcmp(&s.bytes[18], &r, 72), 0);
    // The id list isn't empty for an empty room: it holds a single 0.
    EXPECT_EQ(s.ids, std::vector<std::int32_t>{0});
    // Loading puts the random state back.
    const std::uint32_t next = Random_Next();
    // A second draw moves the generator further on. If the load left the generator alone, the draw
    // after it would be the third number and not the remembered first.
    Random_Next();
    RollbackGameHeader h;
    std::uint8_t input[2] = {};
    ASSERT_TRUE(Load(s, &h, input));
    EXPECT_EQ(h.frame, 0x1122334455ull);
    EXPECT_EQ(input[1], 0x80);
    EXPECT_EQ(Random_Next(), next);
}

TEST_F(RollbackStateTest, ANumberValueIsTheKindWordZeroAndADouble) {
    RValue v;
    v.InitNumber(2.5);
    std::vector<std::uint8_t> out;
    RollbackState_WriteValue(out, v);
    // Four bytes for the kind word and eight for the double, with no padding between them.
    ASSERT_EQ(out.size(), 12u);
    std::uint32_t kind;
    double d;
    std::memcpy(&kind, &out[0], 4);
    std::memcpy(&d, &out[4], 8);
    EXPECT_EQ(kind, 0u);
    EXPECT_EQ(d, 2.5);
    RValue back;
    ASSERT_TRUE(RollbackState_ReadValue(out.data(), out.size(), &back));
    EXPECT_EQ(back.Kind(), VALUE_REAL);
    EXPECT_EQ(back.val, 2.5);
}

// Sharing has to survive the round trip both inside one instance (a struct in two variables) and
// across two instances (an array in both), so the ids of shared values run through the whole
// state.
TEST_F(RollbackStateTest, SharedStructsAndArraysAreWrittenOnceAndSharedAfterLoading) {
    CInstance* a = Managed();
    CInstance* b = Managed();
    RValue s = Struct();
    s.pObject->SetMemberReal("hp", 9, 0);
    a->SetMemberValue("first", &s, 0);
    a->SetMemberValue("second", &s, 0);
    RValue arr = Array({1, 2, 3});
    a->SetMemberValue("list", &arr, 0);
    b->SetMemberValue("list", &arr, 0);
    // Drops the test's own hold. From here the array lives through the two variables that refer to
    // it.
    arr.Release();
    const Saved saved = Save();
    // "first" comes before "second" by slot: tag 0 with id 0, then a back reference to id 0.
    const std::size_t first = Find(saved.bytes, "first");
    const std::size_t second = Find(saved.bytes, "second");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    // "first" with its terminator takes 6 bytes and three 4-byte words follow, so its tag lies 18
    // bytes after the start of the name. "second" is one letter longer, which puts its tag at 19.
    const std::size_t firstTag = first + 6 + 4 + 4 + 4; // name, kind word, null flag, object kind
    const std::size_t secondTag = second + 7 + 4 + 4 + 4;
    EXPECT_EQ(saved.bytes[firstTag], 0);
    EXPECT_EQ(saved.bytes[secondTag], 1);
    // Change everything, then load.
    RValue other = Struct();
    a->SetMemberValue("first", &other, 0);
    RValue fresh = Array({5});
    // Gives b an array of its own, so a and b no longer share one. The equal pointers checked
    // after the load can then only come from the load.
    b->SetMemberValue("list", &fresh, 0);
    fresh.Release();
    ASSERT_TRUE(Load(saved));
    const RValue* f = Var(a, "first");
    const RValue* g = Var(a, "second");
    ASSERT_EQ(f->Kind(), VALUE_OBJECT);
    // Compares pointers, not contents: two equal copies would also show hp 9 but would drift apart
    // at the next write.
    EXPECT_EQ(f->pObject, g->pObject);
    EXPECT_EQ(Var(f->pObject, "hp")->val, 9);
    const RValue* la = Var(a, "list");
    const RValue* lb = Var(b, "list");
    ASSERT_EQ(la->Kind(), VALUE_ARRAY);
    // The array was written under a and referred back to under b, so the two instances must end up
    // with one array between them.
    EXPECT_EQ(la->pArray, lb->pArray);
    EXPECT_EQ(la->pArray->length, 3);
    EXPECT_EQ(la->pArray->items[2].val, 3);
}

TEST_F(RollbackStateTest, ReferencesToUnmanagedInstancesLoadAsUndefinedAndSelfAsTheLoader) {
    CInstance* a = Managed();
    CInstance* b = Managed();
    // Made with a plain Make(), so it stands in the room without the managed flag and gets no
    // record in the state.
    CInstance* outsider = Make(1);
    // A reference packs its type in the upper 32 bits and the id in the lower 32. The id passes
    // through an unsigned type first, because a negative one would be sign-extended and overwrite
    // the type bits.
    a->SetMemberRef("friend", (std::int64_t(REFTYPE_INSTANCE) << 32) | std::uint32_t(b->id), 0);
    a->SetMemberRef("stranger", (std::int64_t(REFTYPE_INSTANCE) << 32) | std::uint32_t(outsider->id), 0);
    // Other references keep their whole payload.
    a->SetMemberRef("sprite", (std::int64_t(REFTYPE_SPRITE) << 32) | 12, 0);
    RValue s = Struct();
    // The owner is a direct object value and not a packed reference. It is held one level down,
    // inside a struct, so the instance being loaded has to be known while its nested values are
    // read.
    s.pObject->SetMemberObject("owner", a, 0);
    a->SetMemberValue("box", &s, 0);
    const Saved saved = Save();
    ASSERT_TRUE(Load(saved));
    // The outsider still exists in the room when the state is loaded. Its reference becomes
    // undefined all the same, since no saved instance corresponds to it.
    EXPECT_EQ(Var(a, "stranger")->Kind(), VALUE_UNDEFINED);
    const RValue* fr = Var(a, "friend");
    ASSERT_EQ(fr->Kind(), VALUE_REF);
    EXPECT_EQ(fr->v64, (std::int64_t(REFTYPE_INSTANCE) << 32) | std::uint32_t(b->id));
    EXPECT_EQ(Var(a, "sprite")->v64, (std::int64_t(REFTYPE_SPRITE) << 32) | 12);
    const RValue* owner = Var(Var(a, "box")->pObject, "owner");
    ASSERT_EQ(owner->Kind(), VALUE_OBJECT);
    EXPECT_EQ(owner->pObject, a);
}

TEST_F(RollbackStateTest, AnInstanceMadeAfterTheSaveIsDestroyedWithCleanUpOnly) {
    CInstance* kept = Managed(5);
    const Saved saved = Save();
    kept->SetPosition(50, 60);
    kept->SetAlarm(3, 44);
    CInstance* later = Managed();
    // Forgets the events seen so far, so that Rows() lists just those the load raises.
    events_test::g_seen.clear();
    ASSERT_TRUE(Load(saved)) << console_.text;
    EXPECT_TRUE(later->m_instanceFlags & kInstanceDestroyed);
    // The clean up row alone: undoing a creation isn't a destruction in the game's sense, so the
    // Player's destroy event must not run.
    EXPECT_EQ(Rows(), std::vector<int>{kCleanUpRow});
    EXPECT_FALSE(kept->m_instanceFlags & kInstanceDestroyed);
    EXPECT_EQ(kept->x, 5);
    // The alarm was unset when the state was saved, so the 44 set afterwards has to go back to -1.
    EXPECT_EQ(kept->GetAlarm(3), -1);
}

// A destroy still pending is measured against the frame being loaded: one made after the saved
// frame goes at once, one made up to it is left for its reaping.
TEST_F(RollbackStateTest, APendingDestroyIsMeasuredAgainstTheLoadedFrame) {
    // The one instance in the saved list. The two made after the save have no record there, so
    // their fate rests on their pending destroy.
    Managed();
    const Saved saved = Save(7);
    CInstance* after = Managed();
    after->m_instanceFlags |= kInstanceDeferredDestroy;
    // Marked in frame 9, later than the saved frame 7, so the load destroys it at once.
    after->m_rollbackFrame = 9;
    CInstance* before = Managed();
    before->m_instanceFlags |= kInstanceDeferredDestroy;
    // Marked in frame 7 itself. The boundary belongs to the side that is kept, so this one stays
    // in the room with its destroy pending.
    before->m_rollbackFrame = 7;
    // The current frame is put past both marks. Measured against 10 the two would look alike;
    // measured against the loaded frame 7 they differ.
    Run_SetRollbackFrame(10);
    events_test::g_seen.clear();
    EXPECT_TRUE(Load(saved)) << console_.text;
    EXPECT_TRUE(after->m_instanceFlags & kInstanceDestroyed);
    EXPECT_EQ(Rows(), std::vector<int>{kCleanUpRow});
    EXPECT_FALSE(before->m_instanceFlags & kInstanceDestroyed);
    EXPECT_EQ(Run_GetRollbackFrame(), 7);
    // The frame counter is global and would otherwise carry over into the next test.
    Run_SetRollbackFrame(0);
}

// A kept instance's flags that say which room lists hold it stay true to the lists: one moved to
// the deactivated list after the save is activated again through the activation pass.
TEST_F(RollbackStateTest, AKeptInstanceKeepsTheFlagsThatLinkItToTheRoomsLists) {
    CInstance* i = Managed();
    const Saved saved = Save();
    // Both flags are set by hand after the save. One says the instance is inactive, the other that
    // a room list holds it, and the load must treat them differently: the first goes back to the
    // saved value, the second stays.
    i->m_instanceFlags |= kInstanceDeactivated | kInstanceInDeactivatedList;
    // An EXPECT, so that a failure doesn't return before the activation list and the flag are put
    // back at the end.
    EXPECT_TRUE(Load(saved)) << console_.text;
    EXPECT_TRUE(i->m_instanceFlags & kInstanceInDeactivatedList);
    EXPECT_FALSE(i->m_instanceFlags & kInstanceDeactivated);
    // The instance waits in the activation list for the pass that moves it between the room's
    // lists. The load itself doesn't move it, which is why its list flag is still set.
    EXPECT_EQ(Instance_ActivatedCount(), 1);
    Instance_ActivatedClear();
    // The test set this flag without putting the instance in a list, so it is cleared before the
    // room is taken down.
    i->m_instanceFlags &= ~kInstanceInDeactivatedList;
}

// The state holds every variable of an instance: one gained after the save would otherwise
// survive the load and make the frame run again differently.
TEST_F(RollbackStateTest, AVariableGainedAfterTheSaveGoesWhenTheStateIsLoaded) {
    CInstance* a = Managed();
    a->SetMemberReal("hp", 2, 0);
    const Saved saved = Save();
    a->SetMemberReal("jumps", 1, 0);
    a->SetMemberReal("hp", 7, 0);
    ASSERT_TRUE(Load(saved));
    // Null means that the variable itself is gone, not merely set to undefined. Code that asks
    // whether the variable exists then behaves as it did in the saved frame.
    EXPECT_EQ(Var(a, "jumps"), nullptr);
    EXPECT_EQ(Var(a, "hp")->val, 2);
}

TEST_F(RollbackStateTest, AnInstanceMissingFromTheRoomIsMadeAnewAndAPendingOneLivesOn) {
    CInstance* gone = Managed(3);
    gone->SetMemberReal("hp", 4, 0);
    CInstance* pending = Managed(8);
    const Saved saved = Save();
    const std::int32_t oldId = gone->id;
    // Destroying marks the instance and the reaping below takes it out of the room. Both are
    // needed for the load to find it missing rather than merely marked.
    Instance_DestroyTarget(gone, gone, gone->id, false, true);
    roomStandIn_.ReapDestroyed(true);
    // Marked after the save, so the saved flags lack the mark and the load takes it away again.
    pending->m_instanceFlags |= kInstanceDeferredDestroy;
    ASSERT_TRUE(Load(saved));
    EXPECT_FALSE(pending->m_instanceFlags & kInstanceDeferredDestroy);
    const std::vector<CInstance*> now = RollbackState_ManagedInstances();
    ASSERT_EQ(now.size(), 2u);
    // The test assumes no order in the list, so the instance that isn't the pending one must be
    // the new one.
    CInstance* made = now[0] == pending ? now[1] : now[0];
    // The new instance doesn't get its old id back, which is why references to instances have to
    // be mapped and can't be taken over as numbers.
    EXPECT_NE(made->id, oldId);
    EXPECT_EQ(made->m_objectIndex, 0);
    EXPECT_EQ(made->x, 3);
    EXPECT_EQ(Var(made, "hp")->val, 4);
}

TEST_F(RollbackStateTest, TheDetachedListReadsEveryRecordForInspection) {
    CInstance* a = Managed(11);
    a->SetMemberString("name", "north", 0);
    Managed(12);
    const Saved saved = Save();
    std::vector<CInstance*> list;
    // Starts at the instance count, past the 8 bytes of the frame and the 4 of the room.
    std::size_t at = 12;
    // The length passed leaves out the last 74 bytes, 2 of input and 72 of random state. The list
    // must end exactly there, which the check of the position afterwards confirms.
    ASSERT_TRUE(RollbackState_ReadInstanceList(saved.bytes.data(), saved.bytes.size() - 74, &at, list));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->x, 11);
    EXPECT_EQ(list[1]->x, 12);
    EXPECT_STREQ(Var(list[0], "name")->GetStringOrEmpty(), "north");
    EXPECT_EQ(at, saved.bytes.size() - 74);
    // The instances read this way are apart from the room, so the test hands them back itself.
    RollbackState_FreeDetached(list);
}

// ---- Damaged states: refused whole, the room unchanged.

TEST_F(RollbackStateTest, AStateCutAtAnyLengthIsRefusedAndTheRoomKeepsItsState) {
    CInstance* a = Managed(1);
    RValue s = Struct();
    RValue arr = Array({1, 2});
    s.pObject->SetMemberValue("items", &arr, 0);
    a->SetMemberValue("box", &s, 0);
    a->SetMemberString("label", "abc", 0);
    arr.Release();
    const Saved saved = Save();
    // Moves the instance away from its saved x of 1. If a refused load had already written part of
    // the state, x would no longer be 99.
    a->SetPosition(99, 0);
    // Cuts at each length from 0 up to one byte short, so the end falls inside each field in turn:
    // the header, names, nested values, the input and the random state.
    for (std::size_t n = 0; n < saved.bytes.size(); ++n) {
        Saved cut = saved;
        cut.bytes.resize(n);
        console_.text.clear();
        EXPECT_FALSE(Load(cut)) << n;
        EXPECT_EQ(a->x, 99) << n;
    }
    // The uncut state still loads, which shows that the refusals above came from the cut and not
    // from the state.
    ASSERT_TRUE(Load(saved));
    EXPECT_EQ(a->x, 1);
}

TEST_F(RollbackStateTest, HugeCountsAndDeepNestingAreRefused) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    // Appends a word with its lowest byte first, the order the reader expects: 0x7FFFFFFF becomes
    // FF FF FF 7F.
    auto u32 = [](std::vector<std::uint8_t>& v, std::uint32_t x) {
        for (int k = 0; k < 4; ++k) v.push_back(std::uint8_t(x >> (8 * k)));
    };
    std::vector<Case> cases;
    {
        // An array is its kind word, a tag byte, an id and a length, then its elements. No element
        // follows here, so the length must be refused before memory is set aside for it.
        Case c{"array length 2^31 - 1", {}};
        u32(c.bytes, VALUE_ARRAY);
        c.bytes.push_back(0);
        u32(c.bytes, 0);
        u32(c.bytes, 0x7FFFFFFF);
        cases.push_back(c);
    }
    {
        Case c{"negative array length", {}};
        u32(c.bytes, VALUE_ARRAY);
        c.bytes.push_back(0);
        u32(c.bytes, 0);
        // Read as a signed number this is -2147483648. A check against an upper limit alone would
        // let it through.
        u32(c.bytes, 0x80000000u);
        cases.push_back(c);
    }
    {
        Case c{"10,000 nested arrays", {}};
        // Each level takes 13 bytes and holds one element, the next array. The lengths are all
        // valid, so the depth itself has to be limited or the nested reads could use up the stack.
        // Each level gets its own id so that none repeats.
        for (int k = 0; k < 10000; ++k) {
            u32(c.bytes, VALUE_ARRAY);
            c.bytes.push_back(0);
            u32(c.bytes, k);
            u32(c.bytes, 1);
        }
        u32(c.bytes, VALUE_UNDEFINED);
        cases.push_back(c);
    }
    {
        Case c{"string without its end", {}};
        u32(c.bytes, VALUE_STRING);
        c.bytes.push_back('a');
        cases.push_back(c);
    }
    {
        Case c{"reference tag 7", {}};
        u32(c.bytes, VALUE_OBJECT);
        u32(c.bytes, 0);
        u32(c.bytes, 0);
        c.bytes.push_back(7);
        cases.push_back(c);
    }
    {
        Case c{"unknown kind", {}};
        u32(c.bytes, VALUE_VEC3);
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        RValue v;
        EXPECT_FALSE(RollbackState_ReadValue(c.bytes.data(), c.bytes.size(), &v)) << c.what;
        // A refused read leaves undefined behind, so the caller has no half-built value to
        // release.
        EXPECT_EQ(v.Kind(), VALUE_UNDEFINED) << c.what;
    }
    // 256 levels are still read.
    std::vector<std::uint8_t> deep;
    // 255 arrays and the undefined value inside the innermost make 256 levels, the deepest nesting
    // this test expects to be read.
    for (int k = 0; k < 255; ++k) {
        u32(deep, VALUE_ARRAY);
        deep.push_back(0);
        u32(deep, k);
        u32(deep, 1);
    }
    u32(deep, VALUE_UNDEFINED);
    RValue v;
    ASSERT_TRUE(RollbackState_ReadValue(deep.data(), deep.size(), &v));
    EXPECT_EQ(v.Kind(), VALUE_ARRAY);
    v.Release();
}

// These bytes are complete but refer to something that can't be made. Unlike the damaged input
// above, the read succeeds, and a console message tells of the problem.
TEST_F(RollbackStateTest, MalformedReferencesAreReportedAndHoldNoObject) {
    auto u32 = [](std::vector<std::uint8_t>& v, std::uint32_t x) {
        for (int k = 0; k < 4; ++k) v.push_back(std::uint8_t(x >> (8 * k)));
    };
    std::vector<std::uint8_t> back;
    u32(back, VALUE_OBJECT);
    u32(back, 0);
    u32(back, 0);
    // Tag 1 announces a reference back to an object read earlier. Nothing has been read yet, so id
    // 42 can't be found.
    back.push_back(1);
    u32(back, 42);
    console_.text.clear();
    RValue v;
    ASSERT_TRUE(RollbackState_ReadValue(back.data(), back.size(), &v));
    EXPECT_NE(console_.text.find("RefID 42 has no object (malformed input?)."), std::string::npos) << console_.text;
    EXPECT_EQ(v.Kind(), VALUE_UNDEFINED);

    std::vector<std::uint8_t> weak;
    u32(weak, VALUE_OBJECT);
    u32(weak, 0);
    // An object kind the reader can't create, followed by a tag, an id and a variable count that
    // are all well formed. The read can thus go on to the end and still return true.
    u32(weak, 6);
    weak.push_back(0);
    u32(weak, 0);
    u32(weak, 0); // no variables
    console_.text.clear();
    ASSERT_TRUE(RollbackState_ReadValue(weak.data(), weak.size(), &v));
    EXPECT_NE(console_.text.find("No idea how to create OBJECT_KIND=6."), std::string::npos) << console_.text;
}

TEST_F(RollbackStateTest, AValueOfAKindWithoutAFormIsReportedAndWritesItsKindWordOnly) {
    RValue v;
    v.InitUndefined();
    v.kind = VALUE_ITERATOR;
    std::vector<std::uint8_t> out;
    console_.text.clear();
    RollbackState_WriteValue(out, v);
    // Nothing follows the kind word. A reader would meet this kind without a payload, so the
    // console message is the sign that the value was lost.
    EXPECT_EQ(out.size(), 4u);
    EXPECT_NE(console_.text.find("Can't serialize RValue with kind=14 (iterator)."), std::string::npos)
        << console_.text;
}

// ---- The sync test's comparison of two states.

namespace {
// A curve of two channels, the second with two points, held by a new object value.
CAnimCurve* TwoChannelCurve(float secondValue) {
    // A new curve from the runner's own list. Creating one therefore raises AnimCurveList_Count(),
    // which the loading test depends on.
    CAnimCurve* curve = AnimCurveList_AddNew();
    curve->name = "bounce";
    std::vector<CAnimCurveChannel*> channels;
    for (int c = 0; c < 2; ++c) {
        auto* channel = new CAnimCurveChannel;
        channel->name = c == 0 ? "x" : "y";
        channel->type = c == 0 ? kCurveLinear : kCurveBezier;
        channel->iterations = 8 + c;
        std::vector<CCurvePoint*> points;
        // Channel 0 gets one point and channel 1 gets two, so a reader that mixed up the point
        // counts would be noticed.
        for (int p = 0; p < c + 1; ++p) {
            auto* point = new CCurvePoint;
            point->posx = 0.5f * static_cast<float>(p);
            // The second point exists in channel 1 alone, so two curves made with different
            // arguments differ in that single value.
            point->value = p == 1 ? secondValue : 0.25f;
            point->inDx = -0.1f, point->inDy = 0.2f, point->outDx = 0.3f, point->outDy = -0.4f;
            points.push_back(point);
        }
        AnimCurveChannel_SetPoints(channel, points);
        channels.push_back(channel);
    }
    AnimCurve_SetChannels(curve, channels);
    return curve;
}
} // namespace

TEST_F(RollbackStateTest, ACurveHeldByAnInstanceComesBackWithItsChannelsAndPoints) {
    CInstance* a = Managed();
    CAnimCurve* curve = TwoChannelCurve(0.75f);
    RValue v;
    v.InitObject(curve);
    a->SetMemberValue("curve", &v, 0);
    auto* point = new CCurvePoint; // a point on its own, shared by two variables
    point->posx = 0.125f;
    v.InitObject(point);
    a->SetMemberValue("p", &v, 0);
    a->SetMemberValue("q", &v, 0);
    const Saved s = Save();
    // Counted after the first curve was made and before the load, so the difference afterwards is
    // what the load added.
    const int curvesBefore = AnimCurveList_Count();
    a->SetMemberReal("curve", 0, 0);
    // "q" is left alone and still holds the old point. After the load both variables must hold one
    // point again.
    a->SetMemberReal("p", 0, 0);
    ASSERT_TRUE(Load(s));
    const RValue* loaded = Var(a, "curve");
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->Kind(), VALUE_OBJECT);
    ASSERT_EQ(loaded->pObject->ObjectKind(), OBJECT_KIND_ANIMCURVE);
    auto* back = static_cast<CAnimCurve*>(loaded->pObject);
    EXPECT_NE(back, curve);
    EXPECT_TRUE(AnimCurveList_Contains(back)) << "a loaded curve is in the runner's curve list";
    // One more than before: the old curve is still listed although its variable was overwritten,
    // and the loaded one is added beside it.
    EXPECT_EQ(AnimCurveList_Count(), curvesBefore + 1);
    EXPECT_EQ(back->name.value_or(""), "bounce");
    ASSERT_EQ(back->channels.size(), 2u);
    EXPECT_EQ(back->channels[0]->name.value_or(""), "x");
    EXPECT_EQ(back->channels[1]->type, kCurveBezier);
    EXPECT_EQ(back->channels[1]->iterations, 9);
    ASSERT_EQ(back->channels[1]->points.size(), 2u);
    const CCurvePoint* p1 = back->channels[1]->points[1];
    EXPECT_EQ(p1->posx, 0.5f);
    EXPECT_EQ(p1->value, 0.75f);
    EXPECT_EQ(p1->inDx, -0.1f);
    EXPECT_EQ(p1->outDy, -0.4f);
    // The channel has a single point of value 0.25, so evaluating it away from that point must
    // still give 0.25. It also shows that a loaded channel can be evaluated and not just
    // inspected.
    EXPECT_EQ(AnimCurveChannel_Evaluate(back->channels[0], 1.0f), 0.25f);
    const RValue* p = Var(a, "p");
    const RValue* q = Var(a, "q");
    ASSERT_EQ(p->Kind(), VALUE_OBJECT);
    EXPECT_EQ(p->pObject->ObjectKind(), OBJECT_KIND_CURVE_POINT);
    EXPECT_EQ(p->pObject, q->pObject) << "a shared point stays shared";
    EXPECT_EQ(static_cast<CCurvePoint*>(p->pObject)->posx, 0.125f);
}

TEST_F(RollbackStateTest, ACutCurveIsRefusedWhole) {
    CInstance* a = Managed();
    RValue v;
    v.InitObject(TwoChannelCurve(1.0f));
    a->SetMemberValue("curve", &v, 0);
    Saved s = Save();
    const std::size_t name = Find(s.bytes, "bounce");
    ASSERT_NE(name, std::string::npos);
    // The channel count made larger than the bytes that follow can hold.
    const std::int32_t huge = 1 << 28;
    // "bounce" and its terminator take 7 bytes and the channel count comes right after them. The
    // text is used to find the place because the offset depends on what is written before it.
    std::memcpy(&s.bytes[name + 7], &huge, 4);
    a->SetMemberReal("curve", 5, 0);
    console_.text.clear();
    EXPECT_FALSE(Load(s));
    EXPECT_NE(console_.text.find("Rollback state is damaged at byte"), std::string::npos) << console_.text;
    // The 5 was stored after the save. Finding it here shows that the room wasn't touched before
    // the damage was found.
    EXPECT_EQ(Var(a, "curve")->val, 5) << "the room keeps its state";
}

class RollbackDiffTest : public RollbackStateTest {
protected:
    // Applies the first change, saves, applies the second to the same instance and saves again.
    // The second change thus comes on top of the first. Both saves use the same frame, room and
    // input, so the report shows the effect of the changes alone.
    std::string Diff(const std::function<void(CInstance*)>& original, const std::function<void(CInstance*)>& rollback) {
        CInstance* a = Managed(10);
        original(a);
        const Saved o = Save();
        rollback(a);
        const Saved r = Save();
        // Drops whatever the saves printed, so that the returned text is the report alone.
        console_.text.clear();
        StateDiff::Compare(o.bytes.data(), int(o.bytes.size()), r.bytes.data(), int(r.bytes.size()));
        return console_.text;
    }
};

TEST_F(RollbackDiffTest, DifferencesAreNamedWithTheirValues) {
    // Makes a change that sets one number. The inner lambda captures by value because it runs
    // after this call has returned.
    auto number = [](const char* name, double v) { return [=](CInstance* i) { i->SetMemberReal(name, v, 0); }; };
    struct Case {
        const char* what;
        std::function<void(CInstance*)> original, rollback;
        std::vector<std::string> lines; // expected in the report
        // Text that must not appear. It shows, for instance, that numbers 1e-12 apart count as
        // equal and that arrays of different lengths aren't also compared element by element.
        std::vector<std::string> absent;
    } cases[] = {
        {"x 10 against 11",
         [](CInstance*) {},
         [](CInstance* i) { i->x = 11; },
         {"Instance 0 (Player) diff in i_x: 10.000000 11.000000\n"},
         {}},
        {"a number and the same number plus 1e-12", number("v", 0.1), number("v", 0.1 + 1e-12), {}, {"diff in varMap"}},
        {"a number against a text",
         number("v", 1),
         [](CInstance* i) { i->SetMemberString("v", "1", 0); },
         {"Instance 0 (Player) diff in kind of rvalues of varMap.v: 0 1\n"},
         {}},
        {"arrays of 3 and 4",
         [](CInstance* i) {
             RValue a = RollbackStateTest::Array({1, 2, 3});
             i->SetMemberValue("list", &a, 0);
             a.Release();
         },
         [](CInstance* i) {
             RValue a = RollbackStateTest::Array({1, 2, 3, 9});
             i->SetMemberValue("list", &a, 0);
             a.Release();
         },
         {"Instance 0 (Player) diff in varMap.list array lengths: 3 4\n"},
         {"list["}},
        {"a struct shared in the original only",
         [](CInstance* i) {
             RValue s = RollbackStateTest::Struct();
             i->SetMemberValue("p", &s, 0);
             i->SetMemberValue("q", &s, 0);
         },
         [](CInstance* i) {
             RValue s = RollbackStateTest::Struct();
             // A second struct with equal contents. The values match, but "q" meets a known struct
             // in the original and a new one in the rollback, so only the sharing differs.
             RValue t = RollbackStateTest::Struct();
             i->SetMemberValue("p", &s, 0);
             i->SetMemberValue("q", &t, 0);
         },
         {"Instance 0 (Player) diff in graph structure: orig instance seen: 1 rollback instance seens: 0\n"},
         {}},
        {"curves whose second channel's second point differs",
         [](CInstance* i) {
             RValue c;
             c.InitObject(TwoChannelCurve(1.0f));
             i->SetMemberValue("c", &c, 0);
         },
         [](CInstance* i) {
             RValue c;
             c.InitObject(TwoChannelCurve(2.0f));
             i->SetMemberValue("c", &c, 0);
         },
         {"Instance 0 (Player) diff in varMap.c.channels[1].points[1]: 1.000000 2.000000\n"},
         {"channels[0]"}},
        {"a deliberately non-deterministic variable",
         number("drift", 1),
         number("drift", 2),
         {"Instance 0 (Player) diff in varMap.drift: 1.000000 2.000000\n"},
         {}},
    };
    for (const Case& c : cases) {
        // Each case starts from a newly set up room. The instance made by Diff() is then number 0,
        // as the expected lines say.
        SetUp();
        const std::string report = Diff(c.original, c.rollback);
        // Searching backwards from position 0 can only match at the very start, so this checks
        // that the report begins with the header.
        EXPECT_EQ(report.rfind("============= Diff =============\n", 0), 0u) << c.what << report;
        EXPECT_NE(report.find("=========== End Diff ===========\n"), std::string::npos) << c.what;
        for (const std::string& line : c.lines)
            EXPECT_NE(report.find(line), std::string::npos) << c.what << "\n" << report;
        for (const std::string& part : c.absent)
            EXPECT_EQ(report.find(part), std::string::npos) << c.what << "\n" << report;
        TearDown();
    }
    // The framework runs TearDown() once more after the body, so there has to be a set up room for
    // it to take down.
    SetUp();
}

TEST_F(RollbackDiffTest, EqualStatesGiveTheHeaderTheFullLengthAndTheEnd) {
    CInstance* a = Managed(4);
    a->SetMemberReal("hp", 3, 0);
    const Saved s = Save();
    console_.text.clear();
    // The same bytes on both sides. With no difference the reported byte position is the full
    // length, and no line about an instance may follow.
    StateDiff::Compare(s.bytes.data(), int(s.bytes.size()), s.bytes.data(), int(s.bytes.size()));
    EXPECT_EQ(console_.text, "============= Diff =============\nDiff at byte position " +
                                 std::to_string(s.bytes.size()) + "\n=========== End Diff ===========\n");
}

} // namespace
