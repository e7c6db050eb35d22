// Minimal bodies: this subsystem is not built yet. Each does the least its callers need:
// nothing is created or kept, queries find nothing, preparation steps succeed. They are weak
// so that the real code, once linked in, takes their place. IntIntHashMap is complete.
#include "Files/Sequence/Sequence_Services.h"

#include "Platform/MemoryManager.h"

__attribute__((weak)) void Sequences_DeliverBroadcasts() {}
__attribute__((weak)) void Sequences_FreeAll() {}
__attribute__((weak)) void Sequences_FireRoomEvents(CSequenceManager*, CRoom*, int, int) {}
__attribute__((weak)) void Sequences_Update(CSequenceManager*, CRoom*) {}
__attribute__((weak)) void Sequences_FireRoomEvent(CRoom*, int, int) {}
__attribute__((weak)) CSequenceTrack* Sequence_SpriteFramesTrack(CSequence*) {
    return nullptr;
}
__attribute__((weak)) void Sequence_EvaluateAt(CSequence*, float) {}
__attribute__((weak)) int Track_GetKeyCount(CSequenceTrack*) {
    return 0;
}
__attribute__((weak)) int Track_FrameAtPosition(CSequenceTrack*, float) {
    return -1;
}

CSequence::CSequence() : ZDObjectBase(0, VALUE_UNSET) {
    m_objectKind = OBJECT_KIND_SEQUENCE;
    RegisterWithCollector();
}
CAnimCurve::CAnimCurve() : ZDObjectBase(0, VALUE_UNSET) {
    m_objectKind = OBJECT_KIND_ANIMCURVE;
    RegisterWithCollector();
}
IKeyframeStore::IKeyframeStore() : ZDObjectBase(0, VALUE_UNSET) {
    m_objectKind = OBJECT_KIND_KEYFRAME_STORE;
    RegisterWithCollector();
}
