// HTTP requests against a server of the test's own on the loopback address.
#include "FilesFixture.h"

#include "Host/Net/HttpClient.h"
#include "Platform/MemoryManager.h"

#include <httplib.h>

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <atomic>
#include <map>
#include <thread>
#include <vector>

namespace {
class HttpTest : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        m_server.Get("/hello", [](const httplib::Request& req, httplib::Response& res) {
            res.set_header("X-Twice", "first");
            res.set_header("X-Twice", "second");
            res.set_content("hello " + req.get_header_value("Accept"), "text/plain");
        });
        m_server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("no such page", "text/plain");
        });
        m_server.Get("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/hello"); });
        m_server.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(1000000, 'b'), "application/octet-stream");
        });
        m_server.Get("/trickle", [this](const httplib::Request&, httplib::Response& res) {
            // No length announced; five pieces, the rest only once the client has reported the
            // first in transfer.
            res.set_chunked_content_provider("text/plain", [this](std::size_t offset, httplib::DataSink& sink) {
                if (offset >= 5000) {
                    sink.done();
                    return true;
                }
                if (offset == 1000) {
                    EXPECT_TRUE(test_support::WaitFor([this] { return m_progressSeen.load() > 0; },
                                                      "the client to report the first piece in transfer"));
                }
                const std::string piece(1000, 't');
                sink.write(piece.data(), piece.size());
                return true;
            });
        });
        m_server.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            res.set_content("slow", "text/plain");
        });
        m_server.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.status = 500;
            res.set_content(req.get_header_value("Content-Type") + "|" + req.body, "text/plain");
        });
        m_server.Put("/put", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("X-Custom") + "|" + req.body, "text/plain");
        });
        // What a request carried: its Content-Type ("none" without one) and its body.
        const auto record = [](const httplib::Request& req, httplib::Response& res) {
            res.set_content((req.has_header("Content-Type") ? req.get_header_value("Content-Type") : "none") + "|" +
                                req.body,
                            "text/plain");
        };
        m_server.Post("/record", record);
        m_server.Put("/record", record);
        m_server.Patch("/record", record);
        // Three gigabytes, announced or not, in pieces of a megabyte until the client stops reading.
        m_server.Get("/huge", [](const httplib::Request& req, httplib::Response& res) {
            auto piece = [](std::size_t, httplib::DataSink& sink) {
                static const std::string bytes(1 << 20, 'h');
                return sink.write(bytes.data(), bytes.size());
            };
            if (req.has_param("chunked"))
                res.set_chunked_content_provider(
                    "application/octet-stream",
                    [piece](std::size_t offset, httplib::DataSink& sink) { return piece(offset, sink); });
            else
                res.set_content_provider(
                    std::size_t{3} << 30, "application/octet-stream",
                    [piece](std::size_t offset, std::size_t, httplib::DataSink& sink) { return piece(offset, sink); });
        });
        // A reply that never ends until the test does.
        m_server.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/plain", [this](std::size_t offset, httplib::DataSink& sink) {
                if (offset == 0) return sink.write("s", 1);
                while (!m_release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
                return false;
            });
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        ASSERT_TRUE(test_support::WaitFor([this] { return m_server.is_running(); }, "the HTTP server to listen"));
    }
    void TearDown() override {
        m_release = true;
        Http_SetLimits(HttpLimits());
        m_server.stop();
        m_thread.join();
        FilesTest::TearDown();
    }
    std::string Url(const std::string& path) { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

    httplib::Server m_server;
    std::atomic<bool> m_release{false};
    std::thread m_thread;
    int m_port = 0;
};
} // namespace

TEST_F(HttpTest, GetDeliversBodyStatusAndFirstHeader) {
    const double id = Num("http_get", {S(Url("/hello"))});
    EXPECT_EQ(Num("http_get", {S("ftp://127.0.0.1/x")}), -1);
    auto results = Deliver(1);
    Result& r = results[static_cast<int>(id)];
    EXPECT_EQ(r["status"].number, 0);
    EXPECT_EQ(r["http_status"].number, 200);
    EXPECT_EQ(r["result"].text, "hello "); // a GET sends no Accept header
    EXPECT_EQ(r["url"].text, Url("/hello"));
    EXPECT_EQ(r["h:X-Twice"].text, "first");
}

namespace {
// What the records of CallbacksRunWithoutTheRequestLock saw.
struct LockSeen {
    int polls = 0, completions = 0, lockFree = 0;
};
LockSeen g_lockSeen;
// True when a thread other than this one can take the request lock now.
bool LockFreeElsewhere() {
    bool free = false;
    std::thread other([&] {
        std::unique_lock<std::recursive_mutex> lock(Http_Mutex(), std::try_to_lock);
        free = lock.owns_lock();
    });
    other.join();
    return free;
}
// A record that finishes at its first poll; the first of them posts a second from its completion.
struct LockProbe final : HTTP_REQ_CONTEXT {
    bool second = false;
    static void Post(bool second) {
        auto* r = new LockProbe;
        r->second = second;
        r->perPass = [](HTTP_REQ_CONTEXT* record) {
            ++g_lockSeen.polls;
            g_lockSeen.lockFree += LockFreeElsewhere() ? 1 : 0;
            record->state = kHttpStateFinished;
        };
        r->complete = [](HTTP_REQ_CONTEXT* record, void*, int*) {
            ++g_lockSeen.completions;
            g_lockSeen.lockFree += LockFreeElsewhere() ? 1 : 0;
            if (!static_cast<LockProbe*>(record)->second) Post(true);
            return 0;
        };
        std::lock_guard<std::recursive_mutex> lock(Http_Mutex());
        r->id = Http_NextRequestId();
        Http_AddRequest(r);
    }
};
} // namespace

// The delivery pass holds the request lock only while it reads or changes the list: a record's
// poll and completion callbacks run without it (another thread takes it meanwhile), and a record a
// callback posts is still delivered in the same pass.
TEST_F(HttpTest, CallbacksRunWithoutTheRequestLock) {
    g_lockSeen = LockSeen();
    LockProbe::Post(false);
    Event_AsyncPass();
    EXPECT_EQ(g_lockSeen.polls, 2);
    EXPECT_EQ(g_lockSeen.completions, 2);
    EXPECT_EQ(g_lockSeen.lockFree, 4);
    std::lock_guard<std::recursive_mutex> lock(Http_Mutex());
    EXPECT_EQ(Http_FirstRequest(), nullptr);
}

TEST_F(HttpTest, StatusCodesRedirectsAndPost) {
    const double missing = Num("http_get", {S(Url("/missing"))});
    const double moved = Num("http_get", {S(Url("/moved"))});
    EXPECT_EQ(moved, missing + 1);
    const double post = Num("http_post_string", {S(Url("/echo")), S("a=1&b=2")});
    auto results = Deliver(3);
    EXPECT_EQ(results[int(missing)]["http_status"].number, 404);
    EXPECT_EQ(results[int(missing)]["status"].number, 0);
    EXPECT_EQ(results[int(missing)]["result"].text, "no such page");
    EXPECT_EQ(results[int(moved)]["http_status"].number, 200);
    EXPECT_EQ(results[int(moved)]["result"].text.substr(0, 5), "hello");
    EXPECT_EQ(results[int(post)]["http_status"].number, 500);
    EXPECT_EQ(results[int(post)]["result"].text, "application/x-www-form-urlencoded|a=1&b=2");
}

TEST_F(HttpTest, CustomRequestWithHeaderMapAndLengthCap) {
    const int headers = CreateDsMap(2, "X-Custom", 0.0, "yes", "Content-Length", 4.0, (const char*)nullptr);
    const double id = Num("http_request", {S(Url("/put")), S("PUT"), N(headers), S("abcdefgh")});
    auto results = Deliver(1);
    EXPECT_EQ(results[int(id)]["result"].text, "yes|abcd");
    DestroyDsMap(headers, true);
}

// A custom request sends the script's header lines and its body, nothing of its own: the form
// Content-Type belongs to http_post_string alone, whatever the method.
TEST_F(HttpTest, CustomRequestSendsOnlyTheScriptsHeaders) {
    struct Case {
        const char* method;
        const char* contentType; // given by the script, or none
        const char* received;
    };
    const Case cases[] = {
        {"POST", nullptr, "none|body"},       {"PUT", nullptr, "none|body"},
        {"PATCH", nullptr, "none|body"},      {"POST", "application/json", "application/json|body"},
        {"PUT", "text/csv", "text/csv|body"},
    };
    std::vector<std::pair<double, const Case*>> sent;
    std::vector<int> maps;
    for (const Case& c : cases) {
        maps.push_back(c.contentType ? CreateDsMap(2, "X-Custom", 0.0, "yes", "Content-Type", 0.0, c.contentType)
                                     : CreateDsMap(1, "X-Custom", 0.0, "yes"));
        sent.emplace_back(Num("http_request", {S(Url("/record")), S(c.method), N(maps.back()), S("body")}), &c);
    }
    auto results = Deliver(static_cast<int>(sent.size()));
    for (const auto& [id, c] : sent)
        EXPECT_EQ(results[int(id)]["result"].text, c->received)
            << c->method << " " << (c->contentType ? c->contentType : "");
    for (int m : maps) DestroyDsMap(m, true);
}

TEST_F(HttpTest, LargeDownloadReportsProgressAndLandsInABuffer) {
    int progress = 0;
    const double id = Num("http_get", {S(Url("/big"))});
    auto results = Deliver(1, &progress);
    EXPECT_EQ(results[int(id)]["result"].text.size(), 1000000u);
    const int buffer = Buffer_Create(0, buffer_grow, 1);
    const double into = Num("http_request", {S(Url("/big")), S("GET"), N(-1), BufRef(buffer)});
    EXPECT_EQ(Buffer_Get(buffer)->m_userCount, 1);
    auto second = Deliver(1, &progress);
    EXPECT_EQ(second[int(into)]["result"].number, 1000000);
    EXPECT_EQ(second[int(into)]["sizeDownloaded"].number, 1000000);
    EXPECT_EQ(Buffer_Get(buffer)->UsedSize(), 1000000);
    EXPECT_EQ(Buffer_Get(buffer)->m_userCount, 0);
}

TEST_F(HttpTest, ABodyWithoutALengthReportsProgressWhileItArrives) {
    int progress = 0;
    const double id = Num("http_get", {S(Url("/trickle"))});
    auto results = Deliver(1, &progress);
    EXPECT_GT(progress, 0);
    EXPECT_EQ(results[int(id)]["result"].text, std::string(5000, 't'));
    EXPECT_EQ(results[int(id)]["status"].number, 0);
}

TEST_F(HttpTest, FileDownloadGoesToTheSaveArea) {
    const double id = Num("http_get_file", {S(Url("/hello")), S("downloads\\greeting.txt")});
    auto results = Deliver(1);
    EXPECT_EQ(results[int(id)]["status"].number, 0);
    EXPECT_EQ(ReadFile(Save("downloads/greeting.txt")), "hello ");
    EXPECT_EQ(results[int(id)]["result"].text.find('/'), std::string::npos) << "scripts see backslashes";
    const double refused = Num("http_get_file", {S(Url("/hello")), S("../escape.txt")});
    auto second = Deliver(1);
    EXPECT_EQ(second[int(refused)]["status"].number, -1);
}

namespace {
// A stream socket bound to a free loopback port, which goes to `port`.
int BoundLoopbackSocket(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    port = ntohs(a.sin_port);
    return fd;
}
// A loopback port that nothing listens on: bound, read and closed again.
int FreeLoopbackPort() {
    int port = 0;
    ::close(BoundLoopbackSocket(port));
    return port;
}
} // namespace

namespace {
// A one-shot server on a loopback port that answers its first connection with `reply`, and closes it
// once released.
struct RawReply {
    explicit RawReply(std::string reply) {
        listener = BoundLoopbackSocket(port);
        ::listen(listener, 1);
        thread = std::thread([this, reply] {
            const int c = ::accept(listener, nullptr, nullptr);
            char request[4096];
            (void)::recv(c, request, sizeof request, 0);
            (void)::send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
            while (!released) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            ::close(c);
        });
    }
    ~RawReply() {
        released = true;
        thread.join();
        ::close(listener);
    }
    int listener = -1, port = 0;
    std::atomic<bool> released{false};
    std::thread thread;
};
} // namespace

TEST_F(HttpTest, ConnectFailureAndAServerClosingMidReply) {
    // A server that announces 100,000 bytes, sends seven and closes the connection.
    RawReply cutter("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\npartial");
    cutter.released = true;
    const double dead = Num("http_get", {S("http://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/x")});
    const double cut = Num("http_get", {S("http://127.0.0.1:" + std::to_string(cutter.port) + "/cut")});
    auto results = Deliver(2);
    EXPECT_EQ(results[int(dead)]["status"].number, -1);
    EXPECT_EQ(results[int(dead)]["http_status"].number, 200);
    EXPECT_EQ(results[int(cut)]["status"].number, -1);
    EXPECT_EQ(results[int(cut)]["http_status"].number, 200);
    EXPECT_EQ(results[int(cut)]["result"].text, "partial");
    EXPECT_NE(m_console.text.find("HttpError:"), std::string::npos);
}

// A download into a buffer that receives nothing leaves the buffer's position at 0.
TEST_F(HttpTest, ABufferDownloadThatReceivesNothingEndsAtPositionZero) {
    const int buffer = Buffer_Create(0, buffer_grow, 1);
    Buffer_Get(buffer)->SetPosition(5);
    const double id = Num("http_request", {S("http://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/x"), S("GET"),
                                           N(-1), BufRef(buffer)});
    auto results = Deliver(1);
    EXPECT_EQ(results[int(id)]["status"].number, -1);
    EXPECT_EQ(results[int(id)]["result"].number, 0);
    EXPECT_EQ(Buffer_Get(buffer)->Position(), 0);
    EXPECT_EQ(Buffer_Get(buffer)->m_userCount, 0);
}

// Every request that fails prints its own "HttpError:" line, the same failure as often as it
// comes; a request that ends well prints none.
TEST_F(HttpTest, EveryFailedRequestPrintsItsErrorLine) {
    const auto lines = [this] {
        std::size_t n = 0;
        for (std::size_t at = m_console.text.find("HttpError:"); at != std::string::npos;
             at = m_console.text.find("HttpError:", at + 1))
            ++n;
        return n;
    };
    for (int i = 0; i < 3; ++i) {
        Num("http_get", {S("http://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/x")});
        Deliver(1);
    }
    EXPECT_EQ(lines(), 3u) << m_console.text;
    Num("http_get", {S(Url("/hello"))});
    Deliver(1);
    EXPECT_EQ(lines(), 3u) << m_console.text;
    Num("http_get", {S("http://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/x")});
    Deliver(1);
    EXPECT_EQ(lines(), 4u) << m_console.text;
}

// A reply without a length grows the data by half at a time: 300 KB from the 128 KiB a transfer
// starts with takes 196,608, then 294,912, then 442,368 bytes.
TEST_F(HttpTest, AReplyWithoutALengthGrowsTheDataByHalf) {
    HttpRequest r("http://127.0.0.1/", nullptr, nullptr, nullptr);
    r.data = static_cast<std::uint8_t*>(QF_ALLOC_RAW(0x20000));
    ASSERT_NE(r.data, nullptr);
    r.capacity = 0x20000;
    const std::string piece(16384, 'p');
    std::vector<std::int64_t> capacities;
    while (r.bytesReceived < 300000) {
        ASSERT_TRUE(r.Append(piece.data(), piece.size()));
        if (capacities.empty() || capacities.back() != r.capacity) capacities.push_back(r.capacity);
    }
    EXPECT_EQ(capacities, (std::vector<std::int64_t>{131072, 196608, 294912, 442368}));
}

// Posted results join the list at its tail, each with the next id of the request counter: two
// posts are raised in the order posted, after a request linked ahead of them.
TEST_F(HttpTest, PostedEventsFollowInTheOrderPosted) {
    auto* request = new HttpRequest("http://127.0.0.1/", nullptr, nullptr, nullptr);
    {
        std::lock_guard<std::recursive_mutex> lock(Http_Mutex());
        request->id = Http_NextRequestId();
        request->state = kHttpStateFinished;
        Http_AddRequest(request);
    }
    const int next = Http_PeekRequestId();
    AsyncEvent_Post(CreateDsMap(0), 62);
    AsyncEvent_Post(CreateDsMap(0), 62);
    EXPECT_EQ(Http_PeekRequestId(), next + 2);
    std::vector<int> ids;
    {
        std::lock_guard<std::recursive_mutex> lock(Http_Mutex());
        for (HTTP_REQ_CONTEXT* r = Http_FirstRequest(); r; r = r->next) ids.push_back(r->id);
    }
    EXPECT_EQ(ids, (std::vector<int>{request->id, next, next + 1}));
    Event_AsyncPass();
    std::lock_guard<std::recursive_mutex> lock(Http_Mutex());
    EXPECT_EQ(Http_FirstRequest(), nullptr);
}

// At exit the running workers get their while and every record is freed: the eight that ran and
// the four still queued (the sanitizer build would report any record left behind).
TEST_F(HttpTest, AtExitFinishedAndQueuedRequestsAreFreed) {
    for (int i = 0; i < 12; ++i) Num("http_get", {S(Url("/slow"))});
    EXPECT_EQ(Http_RunningThreads(), 8);
    Http_FinishAtExit(120000);
    EXPECT_EQ(Http_RunningThreads(), 0);
    std::lock_guard<std::recursive_mutex> lock(Http_Mutex());
    EXPECT_EQ(Http_FirstRequest(), nullptr);
}

// A wait for the workers ends their threads and leaves their records to the delivery: nothing is
// reaped, printed or started by it, a second wait finds them joined, and the delivery after it
// raises every result, the queued requests' included.
TEST_F(HttpTest, AWaitForTheWorkersLeavesTheirRecordsToTheDelivery) {
    const std::string dead = "http://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/x";
    for (int i = 0; i < 10; ++i) Num("http_get", {S(dead)});
    ASSERT_TRUE(Http_WaitForWorkers(120000));
    ASSERT_TRUE(Http_WaitForWorkers(120000));
    EXPECT_EQ(Http_RunningThreads(), 8);
    std::map<int, int> states;
    {
        std::lock_guard<std::recursive_mutex> lock(Http_Mutex());
        for (HTTP_REQ_CONTEXT* r = Http_FirstRequest(); r; r = r->next) ++states[r->state];
    }
    EXPECT_EQ(states, (std::map<int, int>{{kHttpStateSent, 8}, {kHttpStateQueuedGet, 2}}));
    EXPECT_EQ(m_console.text.find("HttpError:"), std::string::npos) << m_console.text;
    auto results = Deliver(10);
    ASSERT_EQ(results.size(), 10u);
    for (auto& [id, result] : results) EXPECT_EQ(result["status"].number, -1) << id;
    EXPECT_EQ(Http_RunningThreads(), 0);
}

TEST_F(HttpTest, MoreThanEightRequestsQueueAndAllFinish) {
    std::vector<int> ids;
    for (int i = 0; i < 12; ++i) ids.push_back(static_cast<int>(Num("http_get", {S(Url("/slow"))})));
    EXPECT_EQ(Http_RunningThreads(), 8);
    int queued = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(Http_Mutex());
        for (HTTP_REQ_CONTEXT* r = Http_FirstRequest(); r; r = r->next) {
            if (r->state != kHttpStateQueuedGet) continue;
            ++queued;
            // A waiting request holds no read buffer yet: many of them cost little.
            EXPECT_EQ(static_cast<HttpRequest*>(r)->capacity, 0);
        }
    }
    EXPECT_EQ(queued, 4);
    auto results = Deliver(12);
    ASSERT_EQ(results.size(), 12u);
    for (int id : ids) EXPECT_EQ(results[id]["result"].text, "slow");
}

TEST_F(HttpTest, Port443MeansASecureConnection) {
    EXPECT_EQ(Http_UrlForTransfer("http://example.org:443/a?b=1"), "https://example.org:443/a?b=1");
    EXPECT_EQ(Http_UrlForTransfer("http://example.org:4430/a"), "http://example.org:4430/a");
    EXPECT_EQ(Http_UrlForTransfer("http://example.org/a:443"), "http://example.org/a:443");
    EXPECT_EQ(Http_UrlForTransfer("https://example.org/"), "https://example.org/");
}

TEST_F(HttpTest, ConnectTimeoutIsClamped) {
    Call("http_set_connect_timeout", {N(0)});
    EXPECT_EQ(Num("http_get_connect_timeout"), 1);
    Call("http_set_connect_timeout", {N(10000000)});
    EXPECT_EQ(Num("http_get_connect_timeout"), 600000);
    Call("http_set_connect_timeout", {N(60000)});
}

// An announced length is never taken at its word for memory, and replies longer than the limit, or
// announced longer, end as failed requests with their status.
TEST_F(HttpTest, RepliesOverTheLimitFailWithTheirStatus) {
    RawReply liar("HTTP/1.1 200 OK\r\nContent-Length: 200000000\r\n\r\nshort");
    const double lying = Num("http_get", {S("http://127.0.0.1:" + std::to_string(liar.port) + "/")});
    // While the liar holds the connection open after its five bytes, the record has room for a few
    // megabytes, not for the 200 MB announced.
    std::int64_t capacity = -1, announced = -1;
    EXPECT_TRUE(test_support::WaitFor(
        [&] {
            std::lock_guard<std::recursive_mutex> lock(Http_Mutex());
            for (HTTP_REQ_CONTEXT* r = Http_FirstRequest(); r; r = r->next)
                if (r->id == int(lying) && r->bytesReceived == 5) {
                    capacity = static_cast<HttpRequest*>(r)->capacity;
                    announced = r->contentLength;
                }
            return capacity >= 0;
        },
        "the liar's first five bytes to arrive"));
    EXPECT_EQ(announced, 200000000);
    EXPECT_GT(capacity, 0);
    EXPECT_LE(capacity, std::int64_t{4} << 20 | 1);
    liar.released = true;
    auto first = Deliver(1);
    EXPECT_EQ(first[int(lying)]["status"].number, -1);
    EXPECT_EQ(first[int(lying)]["http_status"].number, 200);
    EXPECT_EQ(first[int(lying)]["result"].text, "short");

    HttpLimits limits;
    limits.maxReplyBytes = std::int64_t{4} << 20;
    Http_SetLimits(limits);
    const double whole = Num("http_get", {S(Url("/huge"))});
    const double streamed = Num("http_get", {S(Url("/huge?chunked=1"))});
    const int buffer = Buffer_Create(0, buffer_grow, 1);
    const double intoBuffer = Num("http_request", {S(Url("/huge?chunked=1")), S("GET"), N(-1), BufRef(buffer)});
    auto results = Deliver(3);
    for (double id : {whole, streamed, intoBuffer}) {
        EXPECT_EQ(results[int(id)]["status"].number, -1) << id;
        EXPECT_EQ(results[int(id)]["http_status"].number, 200) << id;
    }
    EXPECT_EQ(results[int(whole)]["result"].text, ""); // refused at its announced length
    EXPECT_LE(results[int(streamed)]["result"].text.size(), limits.maxReplyBytes);
    EXPECT_EQ(Buffer_Get(buffer)->m_userCount, 0);
    EXPECT_NE(m_console.text.find("over the limit of 4194304 bytes"), std::string::npos) << m_console.text;
}

TEST_F(HttpTest, ATransferOverItsTimeLimitFails) {
    HttpLimits limits;
    limits.transferTimeoutMs = 300;
    Http_SetLimits(limits);
    const double stalled = Num("http_get", {S(Url("/stall"))});
    Http_SetLimits(HttpLimits());
    const double later = Num("http_get", {S(Url("/hello"))}); // takes the limits of its own start
    auto results = Deliver(2);
    EXPECT_EQ(results[int(stalled)]["status"].number, -1);
    EXPECT_EQ(results[int(stalled)]["http_status"].number, 200);
    EXPECT_EQ(results[int(later)]["status"].number, 0);
}

namespace {
// The libraries the loader reads from this program's own dynamic section before main.
std::vector<std::string> NeededAtStart() {
    auto* self = static_cast<link_map*>(dlopen(nullptr, RTLD_NOW));
    std::vector<std::string> names;
    if (!self) return names;
    const char* strings = nullptr;
    for (const ElfW(Dyn)* d = self->l_ld; d->d_tag != DT_NULL; ++d) {
        if (d->d_tag != DT_STRTAB) continue;
        ElfW(Addr) at = d->d_un.d_ptr;
        if (at < self->l_addr) at += self->l_addr; // a loader that leaves the entry unrelocated
        strings = reinterpret_cast<const char*>(at);
    }
    for (const ElfW(Dyn)* d = self->l_ld; strings && d->d_tag != DT_NULL; ++d)
        if (d->d_tag == DT_NEEDED) names.emplace_back(strings + d->d_un.d_val);
    dlclose(self);
    return names;
}

// Points the next transfer at another library file, and back at the system's when it ends.
struct HttpLibraryFile {
    explicit HttpLibraryFile(const char* file) { Host::HttpUseLibraryFile(file); }
    ~HttpLibraryFile() {
        Http_StopAll();
        Host::HttpUseLibraryFile(nullptr);
    }
};
} // namespace

// libcurl and the two dozen libraries under it are loaded by the first transfer's thread, not by
// every start of every program.
TEST_F(HttpTest, TheProgramStartsWithoutTheHttpLibrary) {
    const std::vector<std::string> needed = NeededAtStart();
    ASSERT_FALSE(needed.empty());
    EXPECT_NE(
        std::find_if(needed.begin(), needed.end(), [](const std::string& n) { return n.rfind("libc.so", 0) == 0; }),
        needed.end());
    for (const std::string& name : needed) EXPECT_NE(name.rfind("libcurl", 0), 0u) << name;
}

// A library that cannot be loaded is a session that cannot be opened: its reason is printed and
// the request is not made (-1, no record); once the library is there the next request is served.
TEST_F(HttpTest, AMissingHttpLibraryMakesNoRequest) {
    {
        HttpLibraryFile missing("libcurl-absent.so.4");
        EXPECT_EQ(Num("http_get", {S(Url("/hello"))}), -1);
        EXPECT_EQ(Num("http_post_string", {S(Url("/echo")), S("a=1")}), -1);
        std::lock_guard<std::recursive_mutex> lock(Http_Mutex());
        EXPECT_EQ(Http_FirstRequest(), nullptr);
    }
    EXPECT_NE(m_console.text.find("InternetOpen: the HTTP library libcurl-absent.so.4 could not be loaded ("),
              std::string::npos)
        << m_console.text;
    const double served = Num("http_get", {S(Url("/hello"))});
    auto second = Deliver(1);
    EXPECT_EQ(second[int(served)]["status"].number, 0);
    EXPECT_EQ(second[int(served)]["result"].text, "hello ");
}

// A redirect is followed to web addresses only, and a request with a body (a form holding a
// password, say) only to its own scheme, host and port: a 307 or 308, which keeps the method and
// the body, to another listener never reaches it, and the request fails with the redirect's status.
TEST_F(HttpTest, RedirectsKeepARequestsBodyOnItsOwnServer) {
    httplib::Server other;
    std::atomic<int> otherHits{0};
    const auto count = [&](const httplib::Request&, httplib::Response& res) {
        ++otherHits;
        res.set_content("other", "text/plain");
    };
    other.Get("/target", count);
    other.Post("/target", count);
    const int otherPort = other.bind_to_any_port("127.0.0.1");
    std::thread otherThread([&] { other.listen_after_bind(); });
    ASSERT_TRUE(test_support::WaitFor([&] { return other.is_running(); }, "the second HTTP server to listen"));
    const std::string elsewhere = "http://127.0.0.1:" + std::to_string(otherPort) + "/target";
    const auto redirect = [](int status, std::string to) {
        return [status, to](const httplib::Request&, httplib::Response& res) {
            res.status = status;
            res.set_header("Location", to);
        };
    };
    m_server.Post("/307-away", redirect(307, elsewhere));
    m_server.Post("/308-away", redirect(308, elsewhere));
    m_server.Post("/307-home", redirect(307, "/echo"));
    m_server.Get("/302-away", redirect(302, elsewhere));
    m_server.Get("/302-file", redirect(302, "file:///etc/hostname"));

    struct Case {
        const char* name;
        bool post;
        const char* path;
        double status;
        double httpStatus;
        const char* result; // the start of the reply's text
    };
    const Case cases[] = {
        {"a 307 of a post to another server", true, "/307-away", -1, 307, ""},
        {"a 308 of a post to another server", true, "/308-away", -1, 308, ""},
        {"a 307 of a post on its own server", true, "/307-home", 0, 500, "application/x-www-form-urlencoded|p=secret"},
        {"a 302 of a get to another server", false, "/302-away", 0, 200, "other"},
        {"a 302 of a get to a file", false, "/302-file", -1, 302, ""},
    };
    std::vector<std::pair<double, const Case*>> sent;
    for (const Case& c : cases)
        sent.emplace_back(c.post ? Num("http_post_string", {S(Url(c.path)), S("p=secret")})
                                 : Num("http_get", {S(Url(c.path))}),
                          &c);
    auto results = Deliver(sent.size());
    for (const auto& [id, c] : sent) {
        Result& r = results[int(id)];
        EXPECT_EQ(r["status"].number, c->status) << c->name;
        EXPECT_EQ(r["http_status"].number, c->httpStatus) << c->name;
        EXPECT_EQ(r["result"].text.substr(0, std::string(c->result).size()), c->result) << c->name;
    }
    EXPECT_EQ(otherHits.load(), 1); // the get alone
    EXPECT_NE(m_console.text.find("was not followed with the request's body"), std::string::npos);
    other.stop();
    otherThread.join();
}
