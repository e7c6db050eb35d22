// The test server's reader of request bodies, identities and names, fed arbitrary bytes. Fields are
// decoded as a form's: a lookup by name, its view (decoded where it lies) and the walk in order agree
// whatever order they come in, and what the form encoding makes of a value decodes back to it.
#include "tools/testserver/Fields.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string body(reinterpret_cast<const char*>(data), size);
    testserver::Fields fields = testserver::ParseBody(body);
    // Views first, from the last field back, so that values are decoded in place before the walk.
    const auto before = testserver::ParseBody(body).Items();
    for (auto it = before.rbegin(); it != before.rend(); ++it) fields.View(it->first);
    const auto items = fields.Items();
    if (items != before) __builtin_trap();
    for (const auto& item : items) {
        // A lookup by name finds the first field of that name, as the walk in order does.
        const auto first =
            std::find_if(items.begin(), items.end(), [&](const auto& i) { return i.first == item.first; });
        if (!fields.Has(item.first) || fields.Get(item.first) != first->second ||
            fields.View(item.first) != first->second)
            __builtin_trap();
        testserver::Identity identity;
        std::string name;
        if (testserver::ParseIdentityPath(item.second, identity, name)) {
            testserver::IsServedName(name);
            testserver::IsValidEmail(identity.email, true);
        }
        testserver::IsValidNewPassword(item.second);
    }
    // The body taken as one value: encoded, it decodes back whole, in pieces cut anywhere too.
    if (testserver::ParseBody("v=" + testserver::FormEncode(body)).Get("v") != body) __builtin_trap();
    testserver::FormDecoder decoder;
    std::string pieces;
    const std::size_t cut = size == 0 ? 0 : data[0] % (size + 1);
    decoder.Feed(std::string_view(body).substr(0, cut), pieces);
    decoder.Feed(std::string_view(body).substr(cut), pieces);
    decoder.Finish(pieces);
    if (pieces != testserver::FormDecode(body)) __builtin_trap();
    return 0;
}
