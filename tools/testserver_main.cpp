// The planner's local test server as a program: serves until SIGINT or SIGTERM.
#include "testserver/Server.h"

#include <csignal>
#include <cstddef>
#include <cstdio>
#include <pthread.h>
#include <sys/resource.h>

int main(int argc, char** argv) {
    testserver::Options options;
    std::string error;
    if (!testserver::ParseArguments(argc, argv, options, error)) {
        std::fprintf(stderr, "testserver: %s\n", error.c_str());
        std::fprintf(
            stderr, "usage: testserver --data DIR [--listen 127.0.0.1] [--port 47800] [--key K]"
                    " [--scrambler-key K] [--update-version N --update-url U] [--test-control TOKEN] [--max-body BYTES]"
                    " [--max-memory BYTES] [--max-spool BYTES] [--teacher EMAIL]...\n");
        return 2;
    }
    // Each client costs a descriptor, however slow it is: as many as the system allows.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    // A serving thread needs at most some 1.5 MiB of stack (a request path is bounded, and the routes'
    // patterns are matched by recursion over it); the default reserves 8 MiB of address space for
    // each, and hundreds of them would spend an address-space limit on stacks alone.
    pthread_attr_t threads;
    if (pthread_attr_init(&threads) == 0) {
        pthread_attr_setstacksize(&threads, std::size_t{4} << 20);
        pthread_setattr_default_np(&threads);
        pthread_attr_destroy(&threads);
    }
    options.log = [](const std::string& line) { std::fprintf(stderr, "testserver: %s\n", line.c_str()); };
    // The stop signals are taken by sigwait here, so the serving threads never see them.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    testserver::Server server(options);
    if (!server.Bind(error)) {
        std::fprintf(stderr, "testserver: %s\n", error.c_str());
        return 1;
    }
    std::fprintf(stderr, "testserver: listening on %s:%d\n", options.listen.c_str(), server.Port());
    server.Start();
    int received = 0;
    sigwait(&stop_signals, &received);
    server.Stop();
    return 0;
}
