// The readable names of events and keys that error headlines carry.
#include "Files/Code/Error.h"
#include "Files/Object/Event_Names.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/ValueText.h"
#include "Files/Object/Object_Class.h"
#include "support/ObjectWorld.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The lookup turns a type and subtype into one text, and the rows sit on its borders. User events
// start at subtype 10, so 25 reads as User Defined 15, while 47 is view 7 and 50 is boundary view
// 0. Among the type 7 rows, 59 still reads as Other Event and 64 as Async Event, though neither
// has a name. The leading space of the Step texts is part of the expected result, since whole
// strings are compared.
TEST(EventNames, EveryKindOfEventHasItsText) {
    const struct {
        int type, subtype;
        const char* name;
    } cases[] = {
        {0, 0, "Create Event"},
        {1, 0, "Destroy Event"},
        {2, 3, "Alarm Event for alarm 3"},
        {3, 1, " Step Event1"},
        {4, 123456, " Step Event<undefined>"},
        {5, 112, "Keyboard Event for F1 Key"},
        {5, 105, "Keyboard Event for Keypad-9 Key"},
        {9, 65, "Key Press Event for A-key Key"},
        {10, 32, "Key Release Event for <Space> Key"},
        {6, 0, "Mouse Event for Left Button"},
        {6, 23, "Mouse Event for Joystick 1 Button 3"},
        {6, 43, "Mouse Event for Joystick 2 Button 8"},
        {6, 58, "Mouse Event for Glob Middle Released"},
        {6, 61, "Mouse Event for Mouse Wheel Down"},
        {6, 12, "Mouse Event for <unknown>"},
        {7, 63, "Async Event: Dialog"},
        {7, 64, "Async Event: <unknown>"},
        {7, 72, "Async Event: Save-Load"},
        {7, 80, "Async Event: Audio Playback Ended"},
        {7, 59, "Other Event: <unknown>"},
        {7, 0, "Other Event: Outside Room"},
        {7, 25, "Other Event: User Defined 15"},
        {7, 30, "Other Event: Close Button"},
        {7, 47, "Other Event: Outside View 7"},
        {7, 50, "Other Event: Boundary View 0"},
        {7, 58, "Other Event: Animation Update"},
        {8, 0, "Draw Event"},
        {14, 0, "PreCreate Event"},
        {11, 0, "<Unknown Event>"},
        {12, 0, "<Unknown Event>"},
        {13, 0, "<Unknown Event>"},
    };
    // The type and subtype are streamed into the failure message because the loop gives no other
    // hint of which row failed.
    for (const auto& c : cases)
        EXPECT_EQ(std::string(Event_GetName(c.type, c.subtype)), c.name) << c.type << " " << c.subtype;
}

// The rows probe the edges of the key ranges: 123 is the last function key and 124 has no name,
// 108 is a gap between the named keypad keys, and a negative code must fall through to the unknown
// text.
TEST(EventNames, KeysByTheirCodes) {
    const struct {
        int key;
        const char* name;
    } cases[] = {{0, "<no key>"},    {1, "<any key>"}, {13, "<Enter>"},    {46, "<Delete>"},  {48, "0-key"},
                 {57, "9-key"},      {90, "Z-key"},    {96, "Keypad-0"},   {106, "Keypad *"}, {111, "Keypad /"},
                 {108, "<unknown>"}, {123, "F12"},     {124, "<unknown>"}, {-1, "<unknown>"}, {97, "Keypad-1"}};
    for (const auto& c : cases) EXPECT_EQ(std::string(Event_GetKeyName(c.key)), c.name) << c.key;
}

// The headline is built from the current-event globals, so the test saves them first and puts them
// back for whatever runs next in the process. The checks are non-fatal, so the restore is reached
// even when one fails.
TEST(EventNames, TheErrorHeadlineNamesTheRunningEvent) {
    const int type = Event_CurrentType, subtype = Event_CurrentSubtype;
    Event_CurrentType = -1;
    EXPECT_STREQ(ErrorDisplay_EventName(), "<undefined>");
    Event_CurrentType = 2;
    Event_CurrentSubtype = 4;
    EXPECT_STREQ(ErrorDisplay_EventName(), "Alarm Event for alarm 4");
    Event_CurrentType = type;
    Event_CurrentSubtype = subtype;
}

// Formats a reference through the same buffer that value texts use. The string is built from the
// buffer's length, not from a terminator, and must be copied before Free.
std::string RefText(std::uint32_t type, int index) {
    RValue v;
    v.InitRef(type, index);
    TextBuffer text = {};
    text.AppendValue(v);
    std::string out(text.data, text.length);
    text.Free();
    return out;
}

// A reference to an asset reads as its name; one that names no asset keeps its number.
TEST(EventNames, AssetReferencesShowTheAssetsName) {
    test_world::ObjectWorld world;
    world.Load({test_world::Obj("obj_planner"), test_world::Obj("obj_clock")});
    // Object indices follow the load order, so 1 is the second object, obj_clock, and 7 lies past
    // the two that exist.
    EXPECT_EQ(RefText(REFTYPE_OBJECT, 1), "ref object obj_clock");
    EXPECT_EQ(RefText(REFTYPE_OBJECT, 7), "ref object 7");
    EXPECT_EQ(RefText(REFTYPE_SPRITE, 0), "ref sprite 0");
    // Index 1 is also a loaded object, so the number staying here shows that the reference type
    // picks the table to look in.
    EXPECT_EQ(RefText(REFTYPE_DS_MAP, 1), "ref ds_map 1");
    world.End();
}

} // namespace
