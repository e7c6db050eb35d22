// Least bodies of the sequences, which are not built yet (see Platform/Least.h): nothing is
// created or kept, queries find nothing, preparation steps succeed.
#include "Files/Sequence/Sequence_Services.h"

#include "Platform/Least.h"

QF_LEAST void Sequences_DeliverBroadcasts() {}
QF_LEAST void Sequences_FreeAll() {}
QF_LEAST void Sequences_FireRoomEvents(CSequenceManager*, CRoom*, int, int) {}
QF_LEAST void Sequences_Update(CSequenceManager*, CRoom*) {}
QF_LEAST void Sequences_FireRoomEvent(CRoom*, int, int) {}
QF_LEAST CSequenceTrack* Sequence_SpriteFramesTrack(CSequence*) {
    return nullptr;
}
QF_LEAST void Sequence_EvaluateAt(CSequence*, float) {}
QF_LEAST int Track_GetKeyCount(CSequenceTrack*) {
    return 0;
}
QF_LEAST int Track_FrameAtPosition(CSequenceTrack*, float) {
    return -1;
}

// No sequence or animation curve is loaded: lookups find nothing.
QF_LEAST int Sequence_FindIndexByName(const char*) {
    return -1;
}
QF_LEAST bool Sequence_Exists(int) {
    return false;
}
QF_LEAST const char* Sequence_GetName(int) {
    return nullptr;
}
QF_LEAST void Sequence_ListIds(std::vector<int>&) {}
QF_LEAST int AnimCurve_FindByName(const char*) {
    return -1;
}
QF_LEAST bool AnimCurve_Exists(int) {
    return false;
}
QF_LEAST const char* AnimCurve_GetName(int) {
    return nullptr;
}
QF_LEAST void AnimCurve_ListIds(std::vector<int>&) {}
