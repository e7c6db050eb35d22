// Least bodies of the sequences (see Platform/Least.h): a sprite's frame sequence is not
// evaluated on its own.
#include "Files/Sequence/Sequence_Services.h"

#include "Platform/Least.h"

QF_LEAST void Sequence_EvaluateAt(CSequence*, float) {}
