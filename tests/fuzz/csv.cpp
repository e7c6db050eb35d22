// Fuzz target of the CSV reader: any bytes become a grid of strings (or are refused as too large).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Files/Support/DS_Tables.h"
#include "Files/Support/Support_Csv.h"
#include "support/FuzzRuntime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    test_support::FuzzRuntime_Init();
    std::vector<char> text(data, data + size);
    (void)Support_LoadCsvText(text.data(), text.size());
    Ds_FreeAll();
    return 0;
}
