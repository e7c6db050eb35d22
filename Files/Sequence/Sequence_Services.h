// Services of the sequences that the runner shell and the script runtime call. Minimal bodies
// (Sequence_Services.cpp) until this subsystem is built: see the comment there.
#pragma once

#include <cstdint>

void Sequences_DeliverBroadcasts();
void Sequences_FreeAll();
