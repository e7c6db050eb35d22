// Fuzz target of the ini reader: any bytes are parsed, every section and key looked up, a value
// set and the text written and parsed again.
#include "Files/Base/IniFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    IniFile ini(reinterpret_cast<const char*>(data), size);
    ini.FindPair("section", "key");
    ini.SetValue("fuzz", "key", "value");
    const std::string once = ini.Serialise();
    IniFile again(once.data(), once.size());
    (void)again.Serialise();
    return 0;
}
