// The numbers that data files, saved games, extensions and scripts see: instance flag bits and
// the masks built from them, object kinds, event numbers and reference type codes. Each name is
// pinned to its number so that a renumbering cannot pass unnoticed.
#include "Files/Code/Convert.h"
#include "Files/Code/InstanceFlags.h"
#include "Files/Code/ObjectKinds.h"
#include "Files/Code/RValue.h"
#include "Files/Object/EventNumbers.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Holds tables that pair a named constant with the literal number it must keep, and compares them
// row by row through one helper. The literals are written out on purpose: an expected value
// derived from the constant would change along with it and prove nothing. Adding a constant means
// adding a row, while changing an existing literal means that data already stored with the old
// number is read differently. The last test also looks up each reference type in both directions.
struct Pinned {
    const char* name;
    std::int64_t value;
    std::int64_t expected;
};

void ExpectPinned(std::initializer_list<Pinned> table) {
    // EXPECT rather than ASSERT lets one run list every row that differs. The name is added to the
    // message because all failures are raised from this one line.
    for (const Pinned& row : table) EXPECT_EQ(row.value, row.expected) << row.name;
}

// Each single flag is one bit, and the last two rows are unions: 0x100003 is destroyed 0x1,
// deactivated 0x2 and deferred destroy 0x100000, while 0x100001 leaves out the deactivated bit.
// The bits 0x10000, 0x20000, 0x800000 and 0x1000000 have no row, so this test does not notice if
// they are used.
TEST(FixedNumbers, InstanceFlags) {
    ExpectPinned({
        {"destroyed", kInstanceDestroyed, 0x1},
        {"deactivated", kInstanceDeactivated, 0x2},
        {"created", kInstanceCreated, 0x4},
        {"box dirty", kInstanceBBoxDirty, 0x8},
        {"visible", kInstanceVisible, 0x10},
        {"solid", kInstanceSolid, 0x20},
        {"persistent", kInstancePersistent, 0x40},
        {"destroy under way", kInstanceDestroying, 0x80},
        {"skip room creation", kInstanceSkipRoomCreation, 0x100},
        {"precise mask", kInstancePreciseMask, 0x200},
        {"has layer element", kInstanceHasElement, 0x400},
        {"timeline running", kInstanceTimelineRunning, 0x800},
        {"timeline loops", kInstanceTimelineLoops, 0x1000},
        {"outside raised", kInstanceWasOutside, 0x2000},
        {"untransformed", kInstanceUntransformed, 0x4000},
        {"in spatial index", kInstanceInRTree, 0x8000},
        {"object changed", kInstanceObjectChanged, 0x40000},
        {"in deactivated list", kInstanceInDeactivatedList, 0x80000},
        {"deferred destroy", kInstanceDeferredDestroy, 0x100000},
        {"managed", kInstanceManaged, 0x200000},
        {"deferred runs destroy", kInstanceDeferredRunsDestroy, 0x400000},
        {"space 1, exempt", kInstanceExempt, 0x2000000},
        {"space 2", kInstanceSpace2, 0x4000000},
        // The two masks are different facts: passes skip deactivated instances, reads by id do not.
        {"not live", kInstanceNotLive, 0x100003},
        {"destroyed or pending", kInstanceDestroyedOrPending, 0x100001},
    });
}

// The kinds are plain numbers, not bits, so they cannot be combined in a mask. The numbers 17, 19,
// 24 and 25 are skipped here; closing the gaps would shift every kind after them.
TEST(FixedNumbers, ObjectKinds) {
    ExpectPinned({
        {"struct", OBJECT_KIND_STRUCT, 0},
        {"instance", OBJECT_KIND_INSTANCE, 1},
        {"script accessor", OBJECT_KIND_ACCESSOR, 2},
        {"method", OBJECT_KIND_METHOD, 3},
        {"native property", OBJECT_KIND_PROPERTY, 4},
        {"array holder", OBJECT_KIND_ARRAY, 5},
        {"weak reference", OBJECT_KIND_WEAKREF, 6},
        {"container", OBJECT_KIND_CONTAINER, 7},
        {"sequence", OBJECT_KIND_SEQUENCE, 8},
        {"sequence instance", OBJECT_KIND_SEQUENCE_INSTANCE, 9},
        {"sequence track", OBJECT_KIND_SEQUENCE_TRACK, 10},
        {"animation curve", OBJECT_KIND_ANIMCURVE, 11},
        {"curve channel", OBJECT_KIND_ANIMCURVE_CHANNEL, 12},
        {"curve point", OBJECT_KIND_CURVE_POINT, 13},
        {"keyframe store", OBJECT_KIND_KEYFRAME_STORE, 14},
        {"keyframe", OBJECT_KIND_KEYFRAME, 15},
        {"track key", OBJECT_KIND_TRACK_KEY, 16},
        {"track evaluation node", OBJECT_KIND_TRACK_EVAL_NODE, 18},
        {"nine-slice", OBJECT_KIND_NINESLICE, 20},
        {"filter host", OBJECT_KIND_FILTER_HOST, 21},
        {"effect instance", OBJECT_KIND_EFFECT_INSTANCE, 22},
        {"skeleton skin", OBJECT_KIND_SKELETON_SKIN, 23},
        {"audio bus", OBJECT_KIND_AUDIO_BUS, 26},
        {"audio effect", OBJECT_KIND_AUDIO_EFFECT, 27},
        {"zip", OBJECT_KIND_ZIP, 28},
        {"prototype", OBJECT_KIND_PROTOTYPE, 29},
    });
}

// The table mixes two numberings that overlap: the EVENT_ constants, and the kStep and kOther ones
// that subdivide an event. Equal numbers are therefore no clash: 0 is both create and outside
// room, and 2 is alarm, end step and game start. A number means something only together with the
// numbering it belongs to.
TEST(FixedNumbers, EventNumbers) {
    ExpectPinned({
        {"create", EVENT_CREATE, 0},
        {"destroy", EVENT_DESTROY, 1},
        {"alarm", EVENT_ALARM, 2},
        {"step", EVENT_STEP, 3},
        {"collision", EVENT_COLLISION, 4},
        {"keyboard", EVENT_KEYBOARD, 5},
        {"mouse", EVENT_MOUSE, 6},
        {"other", EVENT_OTHER, 7},
        {"draw", EVENT_DRAW, 8},
        {"key press", EVENT_KEYPRESS, 9},
        {"key release", EVENT_KEYRELEASE, 10},
        {"clean up", EVENT_CLEANUP, 12},
        {"gesture", EVENT_GESTURE, 13},
        {"pre-create", EVENT_PRECREATE, 14},
        {"begin step", kStepBegin, 1},
        {"end step", kStepEnd, 2},
        {"outside room", kOtherOutsideRoom, 0},
        {"game start", kOtherGameStart, 2},
        {"game end", kOtherGameEnd, 3},
        {"room start", kOtherRoomStart, 4},
        {"room end", kOtherRoomEnd, 5},
        {"animation end", kOtherAnimationEnd, 7},
        {"end of path", kOtherEndOfPath, 8},
        {"user event 0", kOtherUser0, 10},
    });
}

// The fixed rows and the loop guard different things. Renumbering a type consistently would still
// pass the loop, so the literals catch that, though only for the six types listed.
TEST(FixedNumbers, ReferenceTypesMatchTheirNames) {
    ExpectPinned({
        {"instance", REFTYPE_INSTANCE, 0x4000001},
        {"object", REFTYPE_OBJECT, 0x1000000},
        {"script", REFTYPE_SCRIPT, 0x1000005},
        {"ds_map", REFTYPE_DS_MAP, 0x2000002},
        {"particle system instance", REFTYPE_PARTICLE_SYSTEM_INSTANCE, 0x4000004},
        {"buffer", REFTYPE_BUFFER, 0x8000001},
    });
    // Every code of the table reads back as its name, and every name as its code.
    for (const RefTypeRow& row : RefTypeTable) {
        // The round trip also needs codes and names to be unique: if two rows shared a code, a
        // lookup by code could return only one of the names, and the other row would fail.
        EXPECT_STREQ(RefType_Name(row.code), row.name);
        EXPECT_EQ(RefType_FromName(row.name), row.code) << row.name;
    }
}

} // namespace
