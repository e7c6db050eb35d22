// The shader chunk (SHDR) and the shader blobs its entries point at, read from arbitrary bytes: the
// input is a whole data image with the chunk first. No GL context exists, so every blob
// that parses is refused at device creation; what is exercised is the reading.
#include "Files/Code/Console.h"
#include "Files/Graphics_API/OpenGL/GL_Shader.h"
#include "Files/Runner/DataFileImage.h"
#include "Files/Shader/Shader_Records.h"

#include <cstdint>
#include <vector>

namespace {
DummyConsole s_fuzzConsole;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> image(data, data + size);
    ShaderStageInfo info;
    ShaderBlob_Parse(image.data(), image.size(), &info);
    // A data image: "FORM", its length, then the chunk's tag and length; the chunk body from byte 16.
    if (image.size() >= 16) {
        // Each refused shader gets a debug line: millions of them in a run say nothing.
        tagIConsole* saved = g_DebugConsole;
        g_DebugConsole = &s_fuzzConsole;
        g_DataFile.base = image.data();
        g_DataFile.size = std::uint32_t(image.size());
        Shader_LoadChunk(image.data() + 16, std::uint32_t(image.size() - 16), image.data());
        Shader_FreeAll();
        g_DataFile = DataFileImage{};
        g_DebugConsole = saved;
    }
    return 0;
}
