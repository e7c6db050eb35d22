// The UI layer chunk (UILR) read from arbitrary bytes: the input is a whole data image with the
// chunk's body from byte 16. Every layer that is built is laid out over a screen (which measures
// its elements and runs the flex layout over its panels) and destroyed again; the debugger's table
// of the layers' instance creation code is written from the same chunk.
#include "Files/Code/CodeTable.h"
#include "Files/Debug/Debug_Symbols.h"
#include "Files/Debug/Debug_Wire.h"
#include "Files/Room/Layer_Services.h"
#include "Files/Runner/DataFileImage.h"
#include "support/FuzzRuntime.h"
#include "uilayer/UILayer.h"
#include "uilayer/UILayer_Chunk.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    test_support::FuzzRuntime_Init();
    if (size < 16) return 0;
    std::vector<std::uint8_t> image(data, data + size);
    g_DataFile.base = image.data();
    g_DataFile.size = std::uint32_t(image.size());
    UILayer_LoadChunk(image.data() + 16, std::uint32_t(image.size() - 16), image.data());
    for (int k = 0; k < UILayerList_Count(); ++k) UILayerList_At(k)->Layout(UIRect{0, 0, 640, 480}, 4);
    DbgWriter table;
    Debug_WriteCodeTable(table, 0);
    UILayer_DestroyAll();
    UILayer_ForgetChunk();
    Code_FreeTable(); // the slots the instance nodes' codes took
    g_DataFile = DataFileImage{};
    return 0;
}
