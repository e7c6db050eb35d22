// Minimal bodies: this subsystem is not built yet. Each does the least its callers need:
// nothing is created or kept, queries find nothing, preparation steps succeed. They are weak
// so that the real code, once linked in, takes their place.
#include "Files/Sequence/Sequence_Services.h"

__attribute__((weak)) void Sequences_DeliverBroadcasts() {}
__attribute__((weak)) void Sequences_FreeAll() {}
