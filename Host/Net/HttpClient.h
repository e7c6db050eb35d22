// One HTTP transfer on the calling thread through libcurl (the stand-in for the system's HTTP
// client): redirects followed (to http and https only; a request with a body only to its own
// scheme, host and port), HTTP/1.1, TLS certificates verified against the system store, no
// automatic decompression. The sink receives the status of each response, its header lines and
// the body of the final response.
#pragma once

#include <cstddef>
#include <string>

namespace Host {

struct HttpTransfer {
    std::string url;
    std::string method = "GET"; // "GET", "POST" or any custom method
    std::string headerLines;    // "name: value\r\n" lines, sent as they are
    const void* body = nullptr;
    std::size_t bodyLength = 0;
    bool hasBody = false;
    bool formPost = false;        // adds "Content-Type: application/x-www-form-urlencoded"
    bool sendAcceptAny = true;    // "Accept: */*"; off sends no Accept header
    bool suppressCookies = false; // neither stored cookies sent nor received ones kept
    long connectTimeoutMs = 60000;
    long transferTimeoutMs = 0; // the whole transfer; 0: no limit
};

class HttpSink {
public:
    virtual ~HttpSink() = default;
    // A new status line: the headers seen so far belong to an earlier response (a redirect).
    virtual void OnStatus(int status) = 0;
    virtual void OnHeaderLine(const char* line, std::size_t length) = 0;
    // The header block of the final response is complete; -1 when no length was announced. False
    // ends the transfer as failed.
    virtual bool OnHeadersDone(long long contentLength) = 0;
    // False ends the transfer as failed.
    virtual bool OnBody(const void* bytes, std::size_t length) = 0;
};

struct HttpOutcome {
    bool completed = false; // the body was read to its end
    int status = 0;         // the final status, 0 when no status line was read
    bool gotResponse = false;
    std::string step;    // the failing step: "InternetOpen", "HttpSendRequest" or "InternetReadFile"
    std::string message; // the failure's text
};

// Runs the transfer on the calling thread (a transfer thread, never the frame loop's: a transfer
// that comes before the library is loaded loads it, or waits for HttpLoadLibraryAhead's load). A
// library that cannot be loaded fails the transfer at the step "InternetOpen" with the reason.
HttpOutcome HttpPerform(const HttpTransfer& transfer, HttpSink& sink);
// The HTTP library loaded and started: the first call loads it, or waits for the load that
// HttpLoadLibraryAhead began; false with the reason when it cannot be.
bool HttpLibraryReady(std::string* error);
// Starts loading the HTTP library on a thread of its own, for a start that will make a request
// soon; a transfer that comes first waits for that load instead of making its own, and so does the
// calling thread when it ends the program (call it on the main thread). Call it where
// the calling thread loads no library for a while (the window system's start): the load holds the
// dynamic loader's lock throughout, and beside the first frame's drawing it slowed that by 10 ms.
void HttpLoadLibraryAhead();
// Waits for a load that HttpLoadLibraryAhead began on the calling thread, if one is under way.
// The program's own end calls it on every way out, `_exit` included (which runs no thread-local
// destructor): a load thread still running at the end is left unjoined.
void HttpLoadLibraryAheadEnd();
// Tests only: the file the next transfer loads the HTTP library from (null: the system's), the
// library loaded before forgotten. No transfer may be running.
void HttpUseLibraryFile(const char* file);

} // namespace Host
