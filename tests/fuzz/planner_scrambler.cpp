// The planner's scrambler, which reads the preferences file and stored passwords, fed arbitrary
// bytes: the first line names a key (taken only when the settings accept it), the rest is the text.
// Back after forth gives the text again, and only printable ASCII ever changes.
#include "app/server/Settings.h"
#include "app/store/Scrambler.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t end = input.find('\n');
    std::string key = end == std::string::npos ? std::string() : input.substr(0, end);
    const std::string text = end == std::string::npos ? input : input.substr(end + 1);
    if (!app::Settings_KeyAccepted(key, key.size())) key = "k3y";
    const std::string there = app::store::Scramble(text, key, true);
    if (there.size() != text.size() || app::store::Scramble(there, key, false) != text) std::abort();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char a = static_cast<unsigned char>(text[i]), b = static_cast<unsigned char>(there[i]);
        const bool printable = a >= 32 && a <= 126;
        if (printable != (b >= 32 && b <= 126) || (!printable && a != b)) std::abort();
    }
    return 0;
}
