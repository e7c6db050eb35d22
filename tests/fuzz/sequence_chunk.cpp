// The sequence data chunks (ACRV, SEQN) read from arbitrary bytes: the input is a whole data image
// whose word at byte 8 gives the ACRV body's length; the ACRV body starts at byte 16 and the SEQN
// body follows it to the end. Every channel of every curve that loads is evaluated at a few
// positions, every sequence that loads is played for a few frames forward and back (its tracks
// evaluated, without the instances its instance tracks would make), and the curves go to the
// collector every few dozen inputs.
#include "Files/Code/GarbageCollector.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Runner/DataFileImage.h"
#include "Files/Sequence/Sequence_Chunk.h"
#include "Files/Sequence/Sequence_Services.h"
#include "support/FuzzRuntime.h"

#include <algorithm>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    test_support::FuzzRuntime_Init();
    if (size < 16) return 0;
    std::vector<std::uint8_t> image(data, data + size);
    g_DataFile.base = image.data();
    g_DataFile.size = std::uint32_t(image.size());
    const std::uint32_t rest = std::uint32_t(size - 16);
    const std::uint32_t first = std::min(DataFile_U32(image.data() + 8), rest);
    AnimCurves_LoadChunk(image.data() + 16, first, image.data());
    Sequences_LoadChunk(image.data() + 16 + first, rest - first, image.data());
    for (int i = 0; i < AnimCurveList_Capacity(); ++i)
        if (CAnimCurve* curve = AnimCurveList_Get(i))
            for (CAnimCurveChannel* channel : curve->channels)
                for (float at : {-1.0f, 0.0f, 0.3f, 1.0f}) AnimCurveChannel_Evaluate(channel, at);
    for (int i = 0; i < Sequence_Capacity(); ++i) {
        if (!Sequence_Get(i)) continue;
        CLayerSequenceElement element;
        element.sequenceInstance = SequenceInstance_Create(i, 1, 0);
        if (CSequenceInstance* inst = SequenceInstance_Get(element.sequenceInstance)) {
            inst->started = true;
            for (int frame = 0; frame < 6; ++frame) {
                if (frame == 3) inst->direction = -1;
                SequenceInstance_Update(&element, false);
            }
        }
        SequenceInstance_Destroy(element.sequenceInstance);
    }
    Sequences_FreeAll(); // the curves too
    g_DataFile = DataFileImage{};
    test_support::FuzzRuntime_EndInput();
    return 0;
}
