// The test server's reader of request bodies, identities and names, fed arbitrary bytes.
#include "tools/testserver/Fields.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string body(reinterpret_cast<const char*>(data), size);
    testserver::Fields fields = testserver::ParseBody(body);
    for (const auto& item : fields.items) {
        testserver::Identity identity;
        std::string name;
        if (testserver::ParseIdentityPath(item.second, identity, name)) {
            testserver::IsServedName(name);
            testserver::IsValidEmail(identity.email, true);
        }
        testserver::IsValidNewPassword(item.second);
    }
    return 0;
}
