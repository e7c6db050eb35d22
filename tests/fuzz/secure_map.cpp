// Fuzz target of the secure map reader: the input is taken as the text after a checked header
// (base64 of JSON), decoded into a new map and written back as a secure text.
#include <cstddef>
#include <cstdint>

#include "Files/Code/GarbageCollector.h"
#include "Files/Function/Function_DsSecure.h"
#include "Files/Support/DS_Tables.h"
#include "support/FuzzRuntime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    test_support::FuzzRuntime_Init();
    const int map = DsMapSecure_MapFromBase64(reinterpret_cast<const char*>(data), size);
    if (map >= 0) (void)DsMapSecure_Text(map);
    Ds_FreeAll();
    test_support::FuzzRuntime_EndInput();
    return 0;
}
