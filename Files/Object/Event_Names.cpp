/*
 * Turns event numbers and key codes into readable English names. Event_GetName chooses the wording
 * by event type and, for key, mouse and other events, has a helper name the subtype before it
 * joins the two. Event_GetKeyName serves it and outside callers alike. Numbers without a name
 * yield a placeholder text, never null. Composed names live in static buffers that later calls
 * overwrite, so a caller that keeps a name must copy it.
 */
#include "Files/Object/Event_Names.h"

#include "Files/Object/Object_Class.h"

#include <cstdio>

namespace {

// Holds the last composed event name. Event names that need no number or inserted part are
// returned as literals and leave it alone.
char s_eventName[512];
// Separate from s_eventName, so that a key name can be built while an event name is being
// composed.
char s_keyName[64];

// Returns either a literal or buffer, so the result is good only as long as the caller's buffer
// is. The table goes first, then the two joystick button ranges; the numbers between them, such as
// 12 or 35, are unknown.
const char* MouseName(int subtype, char* buffer, std::size_t size) {
    static const struct {
        int subtype;
        const char* name;
    } kNames[] = {{0, "Left Button"},           {1, "Right Button"},
                  {2, "Middle Button"},         {3, "No Button"},
                  {4, "Left Pressed"},          {5, "Right Pressed"},
                  {6, "Middle Pressed"},        {7, "Left Released"},
                  {8, "Right Released"},        {9, "Middle Released"},
                  {10, "Mouse Enter"},          {11, "Mouse Leave"},
                  {16, "Joystick 1 Left"},      {17, "Joystick 1 Right"},
                  {18, "Joystick 1 Up"},        {19, "Joystick 1 Down"},
                  {31, "Joystick 2 Left"},      {32, "Joystick 2 Right"},
                  {33, "Joystick 2 Up"},        {34, "Joystick 2 Down"},
                  {50, "Glob Left Button"},     {51, "Glob Right Button"},
                  {52, "Glob Middle Button"},   {53, "Glob Left Pressed"},
                  {54, "Glob Right Pressed"},   {55, "Glob Middle Pressed"},
                  {56, "Glob Left Released"},   {57, "Glob Right Released"},
                  {58, "Glob Middle Released"}, {60, "Mouse Wheel Up"},
                  {61, "Mouse Wheel Down"}};
    for (const auto& n : kNames)
        if (n.subtype == subtype) return n.name;
    // Buttons count from 1: subtype 23 is "Joystick 1 Button 3".
    if (subtype >= 21 && subtype <= 28) {
        std::snprintf(buffer, size, "Joystick 1 Button %d", subtype - 20);
        return buffer;
    }
    if (subtype >= 36 && subtype <= 43) {
        std::snprintf(buffer, size, "Joystick 2 Button %d", subtype - 35);
        return buffer;
    }
    return "<unknown>";
}

// Takes the subtypes below 60, as Event_GetName sends the rest to AsyncName. Like MouseName, it
// may return the caller's buffer.
const char* OtherName(int subtype, char* buffer, std::size_t size) {
    static const char* const kFirst[] = {"Outside Room", "Intersect Boundary", "Game Start",    "Game End",
                                         "Room Start",   "Room End",           "No More Lives", "Animation End",
                                         "End Of Path",  "No More Health"};
    // The subtype is the index here, so the order of kFirst matters and the test must match its
    // ten entries. The lower bound keeps a negative subtype from reading before the array.
    if (subtype >= 0 && subtype <= 9) return kFirst[subtype];
    // User events, views and boundaries count from 0, unlike the joystick buttons: subtype 12 is
    // "User Defined 2", and 40 is "Outside View 0".
    if (subtype >= 10 && subtype <= 25) {
        std::snprintf(buffer, size, "User Defined %d", subtype - 10);
        return buffer;
    }
    if (subtype == 30) return "Close Button";
    if (subtype >= 40 && subtype <= 47) {
        std::snprintf(buffer, size, "Outside View %d", subtype - 40);
        return buffer;
    }
    if (subtype >= 50 && subtype <= 57) {
        std::snprintf(buffer, size, "Boundary View %d", subtype - 50);
        return buffer;
    }
    if (subtype == 58) return "Animation Update";
    return "<unknown>";
}

// Needs no buffer, because each name is a literal. Gaps in the numbering, such as 64 and 65, give
// the unknown text.
const char* AsyncName(int subtype) {
    static const struct {
        int subtype;
        const char* name;
    } kNames[] = {{60, "Image Loaded"},   {61, "Sound Loaded"}, {62, "HTTP"},
                  {63, "Dialog"},         {66, "IAP"},          {67, "Cloud"},
                  {68, "Networking"},     {69, "Steam"},        {70, "Social"},
                  {71, "Push"},           {72, "Save-Load"},    {73, "Audio Recording"},
                  {74, "Audio Playback"}, {75, "System Event"}, {80, "Audio Playback Ended"}};
    for (const auto& n : kNames)
        if (n.subtype == subtype) return n.name;
    return "<unknown>";
}

// The key's name, copied so that the event name may be composed around it.
void KeyName(int key, char* out, std::size_t size) {
    // Passing the name through "%s" keeps it from being read as a format, and snprintf cuts it to
    // size and ends it with a zero.
    std::snprintf(out, size, "%s", Event_GetKeyName(key));
}

} // namespace

const char* Event_GetName(int type, int subtype) {
    // Scratch space for the subtype's name. It may die with this call because its text is copied
    // into s_eventName before the return.
    char part[64];
    switch (type) {
        case 0:
            return "Create Event";
        case 1:
            return "Destroy Event";
        case 2:
            std::snprintf(s_eventName, sizeof s_eventName, "Alarm Event for alarm %d", subtype);
            return s_eventName;
        case 3:
            std::snprintf(s_eventName, sizeof s_eventName, " Step Event%d", subtype);
            return s_eventName;
        case 4:
            std::snprintf(s_eventName, sizeof s_eventName, " Step Event%s", Object_GetName(subtype));
            return s_eventName;
        case 5:
        case 9:
        case 10: {
            static const char* const kHead[] = {"Keyboard Event for ", "Key Press Event for ",
                                                "Key Release Event for "};
            // The head is picked by type: 5 takes entry 0, while 9 and 10 less 8 take entries 1
            // and 2. Type 9 with key 65 gives "Key Press Event for A-key Key".
            KeyName(subtype, part, sizeof part);
            std::snprintf(s_eventName, sizeof s_eventName, "%s%s%s", kHead[type == 5 ? 0 : type - 8], part, " Key");
            return s_eventName;
        }
        case 6:
            std::snprintf(s_eventName, sizeof s_eventName, "%s%s", "Mouse Event for ",
                          MouseName(subtype, part, sizeof part));
            return s_eventName;
        case 7:
            // Asynchronous events share type 7 with the other events and are told apart only by a
            // subtype of 60 or more, so 62 gives "Async Event: HTTP".
            if (subtype >= 60)
                std::snprintf(s_eventName, sizeof s_eventName, "Async Event: %s", AsyncName(subtype));
            else
                std::snprintf(s_eventName, sizeof s_eventName, "%s%s",
                              "Other Event: ", OtherName(subtype, part, sizeof part));
            return s_eventName;
        case 8:
            return "Draw Event";
        case 14:
            return "PreCreate Event";
        // Types without a case of their own, such as 12 and 13, end here too.
        default:
            return "<Unknown Event>";
    }
}

// Named keys come from the table, and the rest are worked out from their ranges. Only those
// computed names use s_keyName, so a second call may replace the text of the first.
const char* Event_GetKeyName(int key) {
    static const struct {
        int key;
        const char* name;
    } kNames[] = {{0, "<no key>"},   {1, "<any key>"},    {8, "<Backspace>"}, {9, "<Tab>"},      {13, "<Enter>"},
                  {16, "<Shift>"},   {17, "<Ctrl>"},      {18, "<Alt>"},      {27, "<Escape>"},  {32, "<Space>"},
                  {33, "<Page Up>"}, {34, "<Page Down>"}, {35, "<End>"},      {36, "<Home>"},    {37, "<Left>"},
                  {38, "<Up>"},      {39, "<Right>"},     {40, "<Down>"},     {45, "<Insert>"},  {46, "<Delete>"},
                  {106, "Keypad *"}, {107, "Keypad +"},   {109, "Keypad -"},  {110, "Keypad ."}, {111, "Keypad /"}};
    for (const auto& n : kNames)
        if (n.key == key) return n.name;
    // For digits and capital letters the key code is also the character code, so %c prints it
    // directly: 65 gives "A-key".
    if ((key >= 48 && key <= 57) || (key >= 65 && key <= 90)) {
        std::snprintf(s_keyName, sizeof s_keyName, "%c-key", key);
        return s_keyName;
    }
    // 100 gives "Keypad-4"; the keypad's operator keys from 106 on were already found in the
    // table.
    if (key >= 96 && key <= 105) {
        std::snprintf(s_keyName, sizeof s_keyName, "Keypad-%d", key - 96);
        return s_keyName;
    }
    // 112 gives "F1" and 123 gives "F12".
    if (key >= 112 && key <= 123) {
        std::snprintf(s_keyName, sizeof s_keyName, "F%d", key - 111);
        return s_keyName;
    }
    return "<unknown>";
}
