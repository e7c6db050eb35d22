// Fuzz target of the audio engine's readers of outside bytes: the in-memory Ogg Vorbis stream
// (opened, decoded with a loop, sought), the whole-image Vorbis decoder, the WAVE stream reader
// and the WAVE image reader that makes a source-layer buffer.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ZDAL/src/ZDAL_Device.h"
#include "ZDAL/src/ZDAL_Stream.h"
#include "ZDAL/src/ZDOpenAL/ZDOpenAL.h"

namespace {

void Drain(CompressedAudioStream& s) {
    std::vector<std::uint8_t> block(16384);
    for (int round = 0; round < 64 && s.State() == kStreamReady; ++round) {
        PcmChunk chunk(block.data(), static_cast<std::int64_t>(block.size()), -1);
        s.DecodeInto(chunk);
        if (round == 2) s.SeekSeconds(0.01);
    }
}

void Quiet(int, const char*) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ALCcontext_struct* context = [] {
        const ZDAL_LoggingFunctions log{Quiet};
        ZDAL_SetLoggingFunction(&log);
        ALCcontext_struct* ctx = CreateMixingContext(nullptr);
        zdalSetCurrentContext(ctx);
        return ctx;
    }();
    (void)context;
    const std::vector<std::uint8_t> bytes(data, data + size);

    auto vorbis = VorbisMemoryStream(bytes.data(), bytes.size());
    vorbis->OpenStream();
    if (vorbis->State() == kStreamReady) {
        vorbis->SetLoopEndSeconds(0.05);
        vorbis->SetLoopStartSeconds(0.01);
        vorbis->SetLooping(true);
    }
    Drain(*vorbis);
    if (std::unique_ptr<DecodedImage> image = DecodeVorbisImage(bytes.data(), bytes.size()))
        Zdal_Free(image->chunk->data);

    auto wav = WavMemoryStream(bytes.data(), bytes.size());
    wav->OpenStream();
    if (wav->State() == kStreamReady) {
        wav->SetLoopEndSeconds(0.02);
        wav->SetLooping(true);
    }
    Drain(*wav);

    if (std::uint32_t buffer = CreateBufferFromWaveImage(bytes.data(), bytes.size())) zdalDeleteBuffers(1, &buffer);
    zdalGetError();
    return 0;
}
