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
