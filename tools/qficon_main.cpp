// qficon: writes the program's icon, the window's picture, as a PNG file of one size.
//   qficon <size> <out.png>
// The installed icons are made with it at build time, so that they cannot drift from the window's.
#include "Files/Graphics/Win32/Graphics_WindowM.h"
#include "Files/Graphics_API/ImageCodecs.h"
#include "Platform/MemoryManager.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    char* end = nullptr;
    const long size = argc == 3 ? std::strtol(argv[1], &end, 10) : 0;
    if (argc != 3 || *end != '\0' || size < 16 || size > 1024) {
        std::fprintf(stderr, "usage: qficon <size 16..1024> <out.png>\n");
        return 2;
    }
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size * size));
    Window_DrawIcon(static_cast<int>(size), pixels.data());
    std::uint8_t* png = nullptr;
    std::uint32_t length = 0;
    if (!Image_EncodePNG(reinterpret_cast<const std::uint8_t*>(pixels.data()), static_cast<int>(size),
                         static_cast<int>(size), &png, &length)) {
        std::fprintf(stderr, "qficon: the PNG encoder failed\n");
        return 1;
    }
    std::FILE* out = std::fopen(argv[2], "wb");
    bool written = out && std::fwrite(png, 1, length, out) == length;
    if (out && std::fclose(out) != 0) written = false;
    MemoryManager_Free(png);
    if (!written) {
        std::fprintf(stderr, "qficon: %s: cannot write\n", argv[2]);
        return 1;
    }
    return 0;
}
