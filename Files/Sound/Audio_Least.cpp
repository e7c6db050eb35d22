// Least body of the audio buses' script structs, which are not built yet (see Platform/Least.h):
// there is no main bus struct.
#include "Files/Sound/Audio_Services.h"

#include "Files/Code/RValue.h"
#include "Platform/Least.h"

QF_LEAST void Audio_MainBus(RValue* out) {
    out->Release();
    out->InitUndefined();
}
