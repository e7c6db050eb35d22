// The test server's reader of a stored or uploaded account file (the teacher marker, its stamp), fed
// arbitrary bytes.
#include "tools/testserver/Control.h"
#include "tools/testserver/Server.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string key = testserver::DefaultScramblerKey();
    // A file the server rewrote reads back as a teacher's, so a second pass leaves it alone.
    if (std::optional<std::string> teacher = testserver::MakeTeacherAccountFile(text, key))
        if (!testserver::IsTeacherAccountFile(*teacher, key)) std::abort();
    testserver::IsTeacherAccountFile(text, key);
    testserver::Encipher(text, "k");
    return 0;
}
