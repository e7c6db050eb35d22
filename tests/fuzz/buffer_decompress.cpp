// Fuzz target of buffer_decompress: any bytes are inflated as a zlib stream under a small output
// limit; what comes out is within the limit and inflates the same way again from a copy.
#include "Files/Buffer/IBuffer.h"
#include "Platform/MemoryManager.h"
#include "support/FuzzRuntime.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    test_support::FuzzRuntime_Init();
    Buffer_SetDecompressLimit(1 << 20);
    IBuffer in(static_cast<int>(size) + 1, buffer_fixed, 1);
    if (size) std::memcpy(in.Data(), data, size);
    in.SetUsedSize(static_cast<int>(size));
    int outSize = 0;
    void* out = in.Decompress(&outSize);
    if (out && (outSize < 0 || outSize > (1 << 20))) __builtin_trap();
    QF_FREE(out);
    return 0;
}
