// Fuzz target of the JSON readers: the input goes through json_parse's conversion (structs,
// arrays, markers) and json_decode's (nested maps and lists), and each result is written back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Files/Code/Console.h"
#include "Files/Code/Error.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/RValue.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Function/Function_Json.h"
#include "Files/Support/DS_Tables.h"
#include "Win32/QuillfenM.h"

#include <json-c/json.h>

namespace {
DummyConsole s_quiet;
bool Init() {
    Runner_MarkMainThread();
    g_OutputConsole = &s_quiet;
    g_DebugConsole = &s_quiet;
    GC_SetAllocationGeneration(4);
    GC_SetGlobalObject(ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT));
    GC_SetAllocationGeneration(0);
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Init();
    (void)ready;
    const std::string text(reinterpret_cast<const char*>(data), size);
    RValue value;
    value.InitUndefined();
    if (Json_ParseText(value, text.c_str())) json_object_put(Json_EncodeValue(nullptr, value));
    value.Release();
    const int map = Json_ParseToMap(text.c_str(), -1);
    std::string out;
    Json_MapToText(map, out);
    Ds_FreeAll();
    // A full collection now and then frees what the inputs made without slowing every run.
    static unsigned runs = 0;
    if (++runs % 256 == 0) GC_Collect(4, 0, true);
    return 0;
}
