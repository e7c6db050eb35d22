// Fuzz target of the FONT reader: the first byte chooses the entry layout (format 17 or an older
// one), the next four give where the chunk starts in the rest, which is the data file image the
// chunk's offsets point into. Every font read is then searched, kerned and measured.
#include "Files/Code/Console.h"
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Runner/DataFileImage.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Sprite/Sprite_Services.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {
DummyConsole s_fuzzConsole;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5 || size > 1u << 24) return 0;
    tagIConsole* saved = g_DebugConsole;
    g_DebugConsole = &s_fuzzConsole;
    std::vector<std::uint8_t> image(data + 5, data + size);
    std::uint32_t start;
    std::memcpy(&start, data + 1, 4);
    if (image.empty()) image.push_back(0);
    start %= std::uint32_t(image.size());
    g_DataFile.base = image.data();
    g_DataFile.size = std::uint32_t(image.size());
    g_GameHeader.version = data[0] & 1 ? 17 : 16;
    Font_Load(image.data() + start, std::uint32_t(image.size() - start), image.data());
    // Summed in a double, which cannot overflow: a damaged font's sizes saturate at the int limits.
    double sum = 0;
    for (int i = 0; i < Font_Count(); ++i)
        if (CFontQF* f = Font_Data(i)) {
            const std::uint32_t text[] = {'A', 'V', 'a', 0x25AF, 0x1F600, 0};
            sum += double(f->GetLineWidth(text, 0.5f)) + f->MeasureRun(text, 4, 1.0f) + f->GetLineHeight();
            for (int k = 0; k < f->glyphCount; ++k) sum += double(f->glyphs[k]->KerningFor('A')) + f->GetFontName()[0];
        }
    Font_Init();
    g_DataFile = DataFileImage{};
    g_DebugConsole = saved;
    return sum == -1 ? 1 : 0;
}
