// The test server's reader of request bodies, identities and names, fed arbitrary bytes.
#include "tools/testserver/Fields.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string body(reinterpret_cast<const char*>(data), size);
    testserver::Fields fields = testserver::ParseBody(body);
    const auto items = fields.Items();
    for (const auto& item : items) {
        // A lookup by name finds the first field of that name, as the walk in order does.
        const auto first =
            std::find_if(items.begin(), items.end(), [&](const auto& i) { return i.first == item.first; });
        if (!fields.Has(item.first) || fields.Get(item.first) != first->second) __builtin_trap();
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
