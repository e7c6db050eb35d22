// Fuzz target of the test server's routes and its calendar catalogue: the first byte picks an
// endpoint (or the account-file fetch, or the catalogue), the rest is the request body (with the
// access key appended, as the planner appends it), the fetched path or the catalogue's text. The
// store holds one account, a teacher's, so the routes behind the sign-in are reached.
#include "support/ShellTempFolder.h"
#include "tools/testserver/Server.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {
testserver::Server& Instance() {
    static testserver::Server* server = [] {
        // A folder of this process's own: runs side by side (the replay and a fuzzing run, two
        // builds' suites) must not remove each other's store.
        static const ShellTempFolder folder;
        const std::filesystem::path root = folder.Path();
        testserver::Options options;
        options.data = (root / "data").string();
        auto* s = new testserver::Server(options);
        std::string error;
        if (!s->Storage().Open(options.data, error)) std::abort();
        s->Storage().CreateAccount("fuzz@x.org", "secret1");
        s->Storage().SetTeacher("fuzz@x.org");
        return s;
    }();
    return *server;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const char* const kEndpoints[] = {"/php/login.php",   "/php/sync.php",      "/php/students.php",
                                             "/php/library.php", "/php/calendars.php", "/public_calendars.php",
                                             "/php/error.php",   "/php/update.php"};
    testserver::Server& server = Instance();
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const unsigned pick = data[0] % 10;
    if (pick < 8) {
        const testserver::Reply reply = server.Post(kEndpoints[pick], rest + "&key=" + testserver::DefaultAccessKey());
        if (reply.status != 200 && reply.status != 403 && reply.status != 500) std::abort();
    } else if (pick == 8) {
        const testserver::Reply reply = server.GetAccountFile(rest);
        if (reply.status != 200 && reply.status != 404) std::abort();
    } else {
        server.Storage().WriteDataFile("calendars", "catalogue.tsv", rest);
        const testserver::Reply reply =
            server.Post("/php/calendars.php", "action=get_calendars&key=" + testserver::DefaultAccessKey());
        const std::string& body = reply.body;
        if (body.rfind("CALENDARS:{\"calendars\":[", 0) != 0 || body.size() < 2 || body.substr(body.size() - 2) != "]}")
            std::abort();
    }
    return 0;
}
