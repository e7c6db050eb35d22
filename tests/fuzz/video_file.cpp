// Fuzz target of the video decoder: the input is written to a file, opened, and its first frames
// and their sound decoded (and the stream sought back once), as the player would read a file a
// script names.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "Files/Graphics_API/Video_Decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/qf_fuzz_video_" + std::to_string(getpid());
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else {
        return 0;
    }
    VideoDecoder decoder;
    std::string why;
    if (decoder.Open(path.c_str(), &why)) {
        VideoDecoder::Frame frame;
        std::vector<std::uint8_t> pcm;
        for (int k = 0; k < 8 && decoder.Next(frame) == VideoDecoder::kFrame; ++k) decoder.TakeAudio(pcm);
        if (decoder.Seek(0)) decoder.Next(frame);
    }
    return 0;
}
