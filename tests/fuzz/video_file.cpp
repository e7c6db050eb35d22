// Fuzz target of the video decoder: the input is written to a file, opened, and its first frames
// and their sound decoded (and the stream sought back once), as the player would read a file a
// script names.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "Files/Graphics_API/Video_Decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A file of this process in the temporary folder ($TMPDIR, else /tmp), removed after each input.
    static const std::string path = [] {
        std::error_code ec;
        std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
        if (ec) folder = "/tmp";
        return (folder / ("qf_fuzz_video_" + std::to_string(getpid()))).string();
    }();
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else {
        return 0;
    }
    {
        VideoDecoder decoder;
        std::string why;
        if (decoder.Open(path.c_str(), &why)) {
            VideoDecoder::Frame frame;
            std::vector<std::uint8_t> pcm;
            for (int k = 0; k < 8 && decoder.Next(frame) == VideoDecoder::kFrame; ++k) decoder.TakeAudio(pcm);
            if (decoder.Seek(0)) decoder.Next(frame);
        }
    }
    std::remove(path.c_str());
    return 0;
}
