// Touch gestures from the pointer devices 0..9 (a device touches while its button 1 is held):
// tap with its count, double tap, drag with its end and flick, pinch and rotate. Gesture_Process
// runs once a frame at the start of the mouse-event pass; the events it queues reach the
// instances under the gesture's point and every instance of the kind's global event, with a data
// map that `event_data` reads. Times are microseconds of the script clock, distances inches.
#pragma once

#include <cstdint>

constexpr int kGestureEventType = 13;
constexpr int kGestureKindCount = 13;
constexpr int kGestureGlobalOffset = 64;

enum GestureEventKind : int {
    kGestureTap = 0,
    kGestureDoubleTap = 1,
    kGestureDragStart = 2,
    kGestureDragging = 3,
    kGestureDragEnd = 4,
    kGestureFlick = 5,
    kGesturePinchStart = 6,
    kGesturePinchIn = 7,
    kGesturePinchOut = 8,
    kGesturePinchEnd = 9,
    kGestureRotateStart = 10,
    kGestureRotating = 11,
    kGestureRotateEnd = 12,
};

void Gesture_Process();
void Gesture_FreeAll();
void Function_Gesture_Register();
// kind or 64 + kind for kinds 0..12, else -1.
int Gesture_EventSubtype(int kind, bool global);
// Back to the state at program start: no tracks, gestures or events, the settings' defaults and
// the gesture count taken again at the next step (tests, a new game).
void Gesture_Reset();
