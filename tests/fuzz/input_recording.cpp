// Fuzz target of the input recordings: the bytes, compressed as a saved recording is, are loaded
// and played frame by frame to their end; the bytes themselves are loaded as a file (mostly not
// a zlib stream) and, when long enough, read as a raw frame record. The keyboard string stays
// within its cells.
#include "Files/Buffer/IBuffer.h"
#include "Files/IO/IO_Main.h"
#include "Files/IO/IO_Record.h"
#include "Files/IO/Input_Services.h"
#include "Files/Run/Event_Passes.h"
#include "Files/Support/DS_Tables.h"
#include "Platform/MemoryManager.h"
#include "support/FuzzRuntime.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    test_support::FuzzRuntime_Init();
    Buffer_SetDecompressLimit(1 << 20);
    InputRecord_Reset();
    IO_Clear();
    IBuffer plain(static_cast<int>(size) + 1, buffer_fixed, 1);
    if (size) std::memcpy(plain.Data(), data, size);
    plain.SetUsedSize(static_cast<int>(size));
    int packedSize = 0;
    void* packed = plain.Compress(0, static_cast<int>(size), &packedSize);
    if (packed && InputPlayback_LoadBytes(packed, static_cast<std::size_t>(packedSize))) {
        InputPlayback_Request();
        for (int frame = 0; frame < 4096 && InputPlayback_IsPlaying(); ++frame) {
            InputPlayback_PlayFrame();
            if (std::strlen(IO_GetKeyboardString()) > 4 * kIOKeyboardStringCells) __builtin_trap();
        }
        if (InputPlayback_IsPlaying()) __builtin_trap(); // a file ends its playback
    }
    QF_FREE(packed);
    InputPlayback_LoadBytes(data, size);
    if (size >= kInputRawFrameBytes) InputRaw_UnpackFrame(data);
    InputRecord_Reset();
    // The end of a playback posts an asynchronous event whose map the delivery would hand to the
    // game and then destroy; none is delivered here, so the records go and their maps with them
    // (kept, one map of 256 buckets an input took the process past its memory limit).
    Http_FreeAllRequests();
    Ds_FreeAll();
    return 0;
}
