// The test server's reader of a stored account file (the teacher marker), fed arbitrary bytes.
#include "tools/testserver/Control.h"
#include "tools/testserver/Server.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    testserver::MakeTeacherAccountFile(text, testserver::DefaultScramblerKey());
    testserver::Encipher(text, "k");
    return 0;
}
