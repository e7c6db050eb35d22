// The test server's reader of requests as their connections bring them, fed arbitrary bytes: the
// first byte sets the size of the slices the rest arrives in, and the reader spools the upload's
// text as the server does. A request it takes has a head that ends its headers with the body's own
// length; a refusal has one of the reader's statuses; and once the request is gone, so are its
// memory charge, its spool file and its share of the spool's quota.
#include "support/ShellTempFolder.h"
#include "tools/testserver/Requests.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {
const testserver::Intake& TheIntake() {
    static const testserver::Intake intake = [] {
        // A folder of this process's own, so that runs side by side never share a spool.
        static const ShellTempFolder folder;
        const std::filesystem::path spool = folder.Path();
        testserver::Intake made;
        made.max_body = 1 << 16;
        made.memory = 1 << 15;
        made.spool_total = 1 << 14;
        made.spool_account = 1 << 13;
        made.spool_unchecked = 1 << 12;
        // One identity is known, so that uploads are spooled under an account's share and the pool
        // of the others both.
        made.known_identity = [](const std::string& email, const std::string& password) {
            return testserver::Lower(email) == "a@b.c" && password == "pw";
        };
        made.spool_folder = spool.string();
        return made;
    }();
    return intake;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const testserver::Intake& intake = TheIntake();
    auto budget = std::make_shared<testserver::MemoryBudget>(intake.memory, intake.memory / 16);
    auto quota =
        std::make_shared<testserver::SpoolQuota>(intake.spool_total, intake.spool_account, intake.spool_unchecked);
    const std::size_t slice = 1 + data[0] % 64;
    std::string spooled;
    {
        testserver::RequestParser parser(intake, std::make_unique<testserver::Gathered>(-1, budget, quota));
        testserver::RequestParser::Step step = testserver::RequestParser::Step::kMore;
        for (std::size_t at = 1; at < size && step == testserver::RequestParser::Step::kMore; at += slice)
            step = parser.Feed(reinterpret_cast<const char*>(data) + at, std::min(slice, size - at));
        if (step == testserver::RequestParser::Step::kDone) {
            std::unique_ptr<testserver::Gathered> request = parser.Take();
            const std::string length = "Content-Length: " + std::to_string(request->body.size()) + "\r\n\r\n";
            if (!request || request->head.size() < length.size() ||
                request->head.compare(request->head.size() - length.size(), length.size(), length) != 0 ||
                request->head.find("\r\n\r\n") != request->head.size() - 4 || request->spool_at > request->body.size())
                std::abort();
            spooled = request->spool_path;
        } else if (step == testserver::RequestParser::Step::kRefused) {
            const int status = parser.Refusal();
            if (status != 400 && status != 413 && status != 415 && status != 417 && status != 431 && status != 500 &&
                status != 501 && status != 503)
                std::abort();
        }
    }
    if (budget->Used() != 0 || quota->Used() != 0 || (!spooled.empty() && std::filesystem::exists(spooled)))
        std::abort();
    return 0;
}
