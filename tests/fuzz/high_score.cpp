// Fuzz target of the high-score file reader: any bytes are read as "hiscore.dat", and the table
// written again must read back to the same bytes.
#include "Files/Run/Run_Score.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HighScore_Reset();
    HighScore_Decode(data, size);
    const std::vector<std::uint8_t> once = HighScore_Encode();
    HighScore_Reset();
    HighScore_Decode(once.data(), once.size());
    if (HighScore_Encode() != once) std::abort();
    return 0;
}
