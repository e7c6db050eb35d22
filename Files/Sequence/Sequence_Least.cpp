// Least bodies of the sequences' playback, which is not built yet (see Platform/Least.h): no
// instance advances or is evaluated, no event or broadcast is sent.
#include "Files/Sequence/Sequence_Services.h"

#include "Platform/Least.h"

QF_LEAST void Sequences_DeliverBroadcasts() {}
QF_LEAST void Sequences_FireRoomEvents(CSequenceManager*, CRoom*, int, int) {}
QF_LEAST void Sequences_Update(CSequenceManager*, CRoom*) {}
QF_LEAST void Sequences_FireRoomEvent(CRoom*, int, int) {}
QF_LEAST void Sequence_EvaluateAt(CSequence*, float) {}
// Evaluation is not built: the instance keeps the tree it has.
QF_LEAST void SequenceInstance_Update(CLayerSequenceElement*, bool) {}
