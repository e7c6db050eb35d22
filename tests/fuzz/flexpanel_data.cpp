// Fuzz target of flexpanel data: the input is read as JSON text into a new node (styles, names,
// data, panels, nested nodes), the tree is laid out and written back to a struct, and the struct
// is read once more into another node.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Files/Code/Error.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/RValue.h"
#include "support/FuzzRuntime.h"
#include "uilayer/FlexPanel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    test_support::FuzzRuntime_Init();
    g_ErrorSuppress = true; // the reader's messages are expected; only crashes and hangs count
    const std::string text(reinterpret_cast<const char*>(data), size);
    FlexNode* node = FlexNode_Create(nullptr);
    std::string message;
    FlexNode_ApplyJson(node, text.c_str(), &message);
    Flex_CalculateLayout(node, 640, NAN, 0);
    RValue out;
    out.InitUndefined();
    FlexNode_ToStruct(node, out);
    FlexNode_ApplyData(FlexNode_Create(nullptr), out);
    out.Release();
    FlexNode_ResetAll();
    test_support::FuzzRuntime_EndInput();
    return 0;
}
