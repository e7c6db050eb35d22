// The path (PATH) and timeline (TMLN) readers on arbitrary bytes: the input is a whole data image
// ("FORM", its length, then a chunk's tag and length) whose first chunk body, from byte 16, both
// readers read; what they kept is then walked: names, positions along each path, moments.
#include "Files/Code/Console.h"
#include "Files/Path/Path_Class.h"
#include "Files/Run/TimeLine.h"
#include "Files/Runner/DataFileImage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {
DummyConsole s_fuzzConsole;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 16 || size > 1u << 22) return 0;
    std::vector<std::uint8_t> image(data, data + size);
    tagIConsole* saved = g_DebugConsole;
    g_DebugConsole = &s_fuzzConsole;
    g_DataFile.base = image.data();
    g_DataFile.size = std::uint32_t(image.size());
    Path_Load(image.data() + 16, std::uint32_t(image.size() - 16), image.data());
    TimeLine_Load(image.data() + 16, std::uint32_t(image.size() - 16), image.data());
    double sum = 0;
    for (int i = 0; i < Path_Count(); ++i) {
        sum += double(std::string(Path_GetName(i)).size());
        if (CPath* p = Path_Get(i))
            for (float t = 0; t <= 1; t += 0.25f) sum += p->GetX(t) + p->GetY(t) + p->GetSpeed(t);
    }
    for (int i = 0; i < TimeLine_Count(); ++i) {
        sum += double(std::string(TimeLine_GetName(i)).size());
        if (CTimeLine* t = TimeLine_Get(i)) sum += t->FindMomentAtOrAfter(5) + t->FindMomentBefore(5);
    }
    Path_FreeAll();
    TimeLine_FreeAll();
    g_DataFile = DataFileImage{};
    g_DebugConsole = saved;
    return sum == -1.0 ? 1 : 0;
}
