// The test server under load: sign-ins a second with 1, 8 and 64 clients signing in at once, each
// on a connection of its own (counter "signins_per_s"), and one sign-in while 32 clients send their
// headers one byte a second (counter "ms").
#include "tools/testserver/Server.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {
// Any value of QF_BENCH_SMOKE counts, even an empty one, since only its presence is tested. It
// cuts the sign-ins and slow clients to a handful.
const bool kSmoke = std::getenv("QF_BENCH_SMOKE") != nullptr;

struct RunningServer {
    RunningServer() {
        // The process id keeps two runs at once apart, but both benchmarks of one run use the same
        // path in turn, so whatever an earlier one left is removed first.
        folder = std::filesystem::temp_directory_path() / ("qf_bench_testserver_" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        testserver::Options options;
        options.port = 0;
        options.data = (folder / "data").string();
        server = std::make_unique<testserver::Server>(options);
        std::string error;
        if (!server->Bind(error)) std::abort();
        server->Start();
        // This is the account SignIn posts; it exists before the constructor returns, so no
        // benchmark can sign in ahead of it.
        server->Storage().CreateAccount("amy@school.test", "secret1");
    }
    ~RunningServer() {
        // Members would be destroyed only after this body, so the server is ended by hand before
        // the folder it stores its data in is deleted.
        server.reset();
        std::filesystem::remove_all(folder);
    }
    // Each call makes its own client, so connecting is part of the measured time. A request that
    // gets no response gives "", which callers count as a failure because it is not "LOGIN".
    std::string SignIn() const {
        httplib::Client client("127.0.0.1", server->Port());
        client.set_read_timeout(120);
        auto result = client.Post("/php/login.php",
                                  "action=login&url=amy@school.test(secret1)&key=" + testserver::DefaultAccessKey(),
                                  "application/x-www-form-urlencoded");
        return result ? result->body : "";
    }
    std::filesystem::path folder;
    std::unique_ptr<testserver::Server> server;
};

void signins(benchmark::State& state) {
    RunningServer s;
    const int clients = static_cast<int>(state.range(0));
    // One client makes 64 sign-ins and 8 make 8 each; 64 would make one each, but the floor of 2
    // raises the round to 128.
    const int each = kSmoke ? 1 : std::max(2, 64 / clients);
    std::int64_t total = 0;
    double seconds = 0;
    for (auto _ : state) {
        std::atomic<int> failed{0};
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c)
            threads.emplace_back([&] {
                for (int i = 0; i < each; ++i)
                    if (s.SignIn() != "LOGIN") ++failed;
            });
        for (std::thread& t : threads) t.join();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        total += std::int64_t(clients) * each;
        if (failed) state.SkipWithError("a sign-in failed");
    }
    // All sign-ins over all seconds, so a longer round weighs more than in a mean of rates.
    state.counters["signins_per_s"] = double(total) / seconds;
}
BENCHMARK(signins)->Arg(1)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void signin_beside_slow_clients(benchmark::State& state) {
    RunningServer s;
    const int slowCount = kSmoke ? 4 : 32;
    std::atomic<bool> stop{false};
    std::vector<int> sockets;
    for (int i = 0; i < slowCount; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(s.server->Port()));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) std::abort();
        sockets.push_back(fd);
    }
    std::thread trickle([&] {
        // No blank line ever ends these headers, so the requests stay incomplete. At 4038 bytes,
        // one a second, they last over an hour.
        const std::string headers = "POST /php/login.php HTTP/1.1\r\nX-Slow: " + std::string(4000, 'a');
        for (std::size_t i = 0; i < headers.size() && !stop; ++i) {
            // MSG_NOSIGNAL turns a send on a closed connection into an ignored error instead of a
            // SIGPIPE that would end the process.
            for (int fd : sockets) (void)::send(fd, &headers[i], 1, MSG_NOSIGNAL);
            // The second is slept in 100 steps of 10 ms so that stop is noticed quickly and the
            // join below does not wait long.
            for (int t = 0; t < 100 && !stop; ++t) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    double ms = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (s.SignIn() != "LOGIN") state.SkipWithError("the sign-in failed");
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    stop = true;
    // The thread must have ended before the sockets are closed, or it could send on a descriptor
    // already closed.
    trickle.join();
    for (int fd : sockets) ::close(fd);
    state.counters["ms"] = ms / double(state.iterations());
}
BENCHMARK(signin_beside_slow_clients)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
} // namespace
BENCHMARK_MAIN();
