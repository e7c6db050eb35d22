// Event numbers: the event types of an object's handlers and the subtypes that have names. Every
// place that performs or looks up an event uses these names, never the bare numbers.
#pragma once

enum EventType : int {
    EVENT_CREATE = 0,
    EVENT_DESTROY = 1,
    EVENT_ALARM = 2,
    EVENT_STEP = 3,
    EVENT_COLLISION = 4,
    EVENT_KEYBOARD = 5,
    EVENT_MOUSE = 6,
    EVENT_OTHER = 7,
    EVENT_DRAW = 8,
    EVENT_KEYPRESS = 9,
    EVENT_KEYRELEASE = 10,
    EVENT_CLEANUP = 12,
    EVENT_GESTURE = 13,
    EVENT_PRECREATE = 14,
    EVENT_TYPE_COUNT = 15,
};
// Subtypes of the step event.
constexpr int kStepNormal = 0, kStepBegin = 1, kStepEnd = 2;
// Subtypes of the other event; the user events start at kOtherUser0.
constexpr int kOtherOutsideRoom = 0, kOtherIntersectBoundary = 1, kOtherGameStart = 2, kOtherGameEnd = 3,
              kOtherRoomStart = 4, kOtherRoomEnd = 5, kOtherAnimationEnd = 7, kOtherEndOfPath = 8, kOtherUser0 = 10;
constexpr int kEventTimelineType = 100000; // Event_CurrentType while a timeline moment runs
