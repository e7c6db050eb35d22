// The object kind stored in every collector object (ZDObjectBase::m_objectKind), one number per
// class of object. Tests of a kind use these names, never the bare numbers. Kind 2 is the script's
// accessor property (its getter and setter as members 0 and 1); kind 4 is the native "Property"
// object (target, getter, setter as members 0, 1, 2), the accessor a slot may hold and that reads
// and writes pass through.
#pragma once

#include <cstdint>

enum ObjectKind : std::int32_t {
    OBJECT_KIND_STRUCT = 0, // plain struct: script struct, literal, locals object, global object
    OBJECT_KIND_INSTANCE = 1,
    OBJECT_KIND_ACCESSOR = 2,  // script accessor property (property descriptor): slot 0 getter, slot 1 setter
    OBJECT_KIND_METHOD = 3,    // CScriptRef
    OBJECT_KIND_PROPERTY = 4,  // native "Property": slots 0, 1, 2 = target, getter, setter
    OBJECT_KIND_ARRAY = 5,     // GCArrayThing
    OBJECT_KIND_WEAKREF = 6,   // CWeakRef
    OBJECT_KIND_CONTAINER = 7, // GCObjectContainer and resource proxies
    OBJECT_KIND_SEQUENCE = 8,
    OBJECT_KIND_SEQUENCE_INSTANCE = 9,
    OBJECT_KIND_SEQUENCE_TRACK = 10,
    OBJECT_KIND_ANIMCURVE = 11,
    OBJECT_KIND_ANIMCURVE_CHANNEL = 12,
    OBJECT_KIND_CURVE_POINT = 13,
    OBJECT_KIND_KEYFRAME_STORE = 14,
    OBJECT_KIND_KEYFRAME = 15,
    OBJECT_KIND_TRACK_KEY = 16,
    OBJECT_KIND_TRACK_EVAL_NODE = 18,
    OBJECT_KIND_NINESLICE = 20,
    OBJECT_KIND_FILTER_HOST = 21,
    OBJECT_KIND_EFFECT_INSTANCE = 22,
    OBJECT_KIND_SKELETON_SKIN = 23,
    OBJECT_KIND_AUDIO_BUS = 26,
    OBJECT_KIND_AUDIO_EFFECT = 27,
    OBJECT_KIND_ZIP = 28,
    OBJECT_KIND_PROTOTYPE = 29,
    OBJECT_KIND_COUNT = 30,
};
