#include "Files/Networking/Http_Request.h"
#include "Files/Networking/Network_Services.h"

#include "Files/Code/Console.h"
#include "Files/Run/Async_DsMap.h"
#include "Host/Net/HttpClient.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

bool g_http_used = false;

namespace {
constexpr int kHttpMaxThreads = 8;
constexpr std::int64_t kHttpInitialBuffer = 0x20000;
// An announced length sizes the buffer up to this much; past it the data grows as bytes arrive, so a
// server that lies about its length costs no more than what it sends.
constexpr std::int64_t kHttpLengthHintCap = std::int64_t{4} << 20;
std::int32_t s_requestCounter = 0;
HttpLimits s_limits;

struct HttpThreadEntry {
    std::thread thread;
    HttpRequest* request;
};
// Main thread only. Workers still running when the program ends are let go (their transfers die
// with the process) instead of being joined.
struct HttpThreadTable : std::vector<HttpThreadEntry> {
    ~HttpThreadTable() {
        for (HttpThreadEntry& e : *this)
            if (e.thread.joinable()) e.thread.detach();
    }
};
HttpThreadTable s_httpThreads;

char* Http_Dup(const char* text) {
    if (!text) return nullptr;
    const std::size_t n = std::strlen(text);
    auto* copy = static_cast<char*>(QF_ALLOC_RAW(n + 1));
    if (copy) std::memcpy(copy, text, n + 1); // refused (reported): null
    return copy;
}

// Fills the record from the transfer on the worker's thread.
class HttpRecordSink final : public Host::HttpSink {
public:
    explicit HttpRecordSink(HttpRequest* r) : m_r(r) {}
    void OnStatus(int status) override {
        m_r->httpStatus = status;
        // Every new status line starts the header map again: only the final reply's headers stay.
        std::lock_guard<std::recursive_mutex> lock(Http_Mutex());
        if (m_r->responseHeaders >= 0) DestroyDsMap(m_r->responseHeaders, true);
        m_r->responseHeaders = CreateDsMap(0);
    }
    void OnHeaderLine(const char* line, std::size_t length) override {
        std::string text(line, length);
        while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
        const std::size_t colon = text.find(": ");
        if (colon == std::string::npos) return;
        const std::string name = text.substr(0, colon);
        std::lock_guard<std::recursive_mutex> lock(Http_Mutex());
        if (m_r->responseHeaders < 0) m_r->responseHeaders = CreateDsMap(0);
        // The first line of a name wins.
        DsMap_TryAddString(m_r->responseHeaders, name.c_str(), text.substr(colon + 2).c_str());
    }
    bool OnHeadersDone(long long contentLength) override {
        if (contentLength >= 0) {
            m_r->contentLength = contentLength;
            if (contentLength > m_r->limits.maxReplyBytes) return !(m_r->overLimit = true);
            const std::int64_t wanted = std::min<std::int64_t>(contentLength, kHttpLengthHintCap) + 1;
            // Only a hint: refused (reported), the body grows the buffer as it comes.
            if (wanted > m_r->capacity)
                if (auto* grown = static_cast<std::uint8_t*>(QF_REALLOC(m_r->data, static_cast<std::size_t>(wanted)))) {
                    m_r->data = grown;
                    m_r->capacity = wanted;
                }
        }
        m_r->state = kHttpStateInTransfer;
        return true;
    }
    bool OnBody(const void* bytes, std::size_t n) override {
        if (m_r->Append(bytes, n)) return true;
        m_r->overLimit = true;
        return false;
    }

private:
    HttpRequest* m_r;
};

void Http_Worker(HttpRequest* r) {
    Host::HttpTransfer t;
    t.url = Http_UrlForTransfer(r->url ? r->url : "");
    t.connectTimeoutMs = r->connectTimeoutMs;
    t.transferTimeoutMs = r->limits.transferTimeoutMs;
    switch (r->verb) {
        case HttpRequest::Verb::Get:
            t.method = "GET";
            t.sendAcceptAny = false;
            r->state = kHttpStateSent;
            break;
        case HttpRequest::Verb::Post:
            t.method = "POST";
            t.formPost = true;
            t.hasBody = true;
            t.body = r->data;
            t.bodyLength = static_cast<std::size_t>(r->bodyLength);
            r->state = kHttpStateSent;
            break;
        case HttpRequest::Verb::Custom:
            t.method = r->method ? r->method : "GET";
            t.sendAcceptAny = t.method != "GET";
            t.headerLines = r->headerLines ? r->headerLines : "";
            t.hasBody = r->bodyLength > 0;
            t.body = r->data;
            t.bodyLength = static_cast<std::size_t>(std::max<std::int64_t>(r->bodyLength, 0));
            t.suppressCookies = r->suppressCookies;
            if (t.method == "POST")
                r->state = kHttpStateSentPost;
            else if (t.method == "GET")
                r->state = kHttpStateSent;
            break;
    }
    // The body was copied into the request; the received bytes start over.
    std::vector<std::uint8_t> body;
    if (t.hasBody) {
        body.assign(r->data, r->data + t.bodyLength);
        t.body = body.data();
    }
    r->bytesReceived = 0;
    HttpRecordSink sink(r);
    const Host::HttpOutcome outcome = Host::HttpPerform(t, sink);
    if (outcome.gotResponse) r->httpStatus = outcome.status;
    r->completed = outcome.completed;
    r->success = outcome.completed;
    if (r->overLimit)
        std::snprintf(r->errorText, sizeof r->errorText,
                      "InternetReadFile: the reply is over the limit of %lld bytes\n",
                      static_cast<long long>(r->limits.maxReplyBytes));
    else if (!outcome.completed)
        std::snprintf(r->errorText, sizeof r->errorText, "%s: %s\n", outcome.step.c_str(), outcome.message.c_str());
    r->threadDone = true;
}

// The read buffer is taken when the transfer starts, not when the request is made: a queued
// request holds its body alone, so a script that asks for many at once does not hold a buffer for
// each of them.
void Http_TakeReadBuffer(HttpRequest* r) {
    if (r->capacity >= kHttpInitialBuffer) return;
    auto* grown = static_cast<std::uint8_t*>(QF_REALLOC(r->data, static_cast<std::size_t>(kHttpInitialBuffer)));
    if (!grown) return; // refused (reported): the body grows the buffer as it comes
    r->data = grown;
    std::memset(r->data + r->capacity, 0xFF, static_cast<std::size_t>(kHttpInitialBuffer - r->capacity));
    r->capacity = kHttpInitialBuffer;
}

bool Http_StartThread(HttpRequest* r) {
    if (s_httpThreads.size() >= kHttpMaxThreads) return false;
    Http_TakeReadBuffer(r);
    try {
        s_httpThreads.push_back({std::thread(&Http_Worker, r), r});
    } catch (const std::system_error& e) {
        g_OutputConsole->Output("Create Http Thread: %s\n", e.what());
        HttpRequest_Remove(r);
    }
    return true;
}

// The HTTP library is the session every request needs: loaded by the start's load-ahead (or by the
// first request), it is ready before a record is made. One that cannot be loaded makes no record:
// its reason is printed and the starter returns -1.
bool Http_SessionOpen() {
    std::string error;
    if (Host::HttpLibraryReady(&error)) return true;
    g_OutputConsole->Output("InternetOpen: %s\n", error.c_str());
    return false;
}

int Http_Start(HttpRequest* r, int queuedState) {
    int id;
    {
        std::lock_guard<std::recursive_mutex> lock(Http_Mutex());
        r->id = id = Http_NextRequestId();
        r->responseHeaders = CreateDsMap(0);
        Http_AddRequest(r);
    }
    if (!Http_StartThread(r)) r->state = queuedState;
    return id;
}

// False when the copy is refused (reported).
bool Http_CopyBody(HttpRequest* r, const void* body, int length) {
    if (length <= 0 || !body) return true;
    if (length > r->capacity) {
        if (r->data) QF_FREE(r->data);
        r->data = static_cast<std::uint8_t*>(QF_ALLOC_RAW(static_cast<std::size_t>(length)));
        r->capacity = r->data ? length : 0;
        if (!r->data) return false;
    }
    std::memcpy(r->data, body, static_cast<std::size_t>(length));
    r->bodyLength = length;
    return true;
}
} // namespace

HttpLimits Http_Limits() {
    return s_limits;
}

void Http_SetLimits(const HttpLimits& limits) {
    s_limits = limits;
}

std::string Http_UrlForTransfer(const std::string& url) {
    if (url.rfind("http://", 0) != 0) return url;
    const std::size_t hostEnd = url.find_first_of("/?#", 7);
    const std::string authority = url.substr(7, hostEnd == std::string::npos ? std::string::npos : hostEnd - 7);
    const std::size_t colon = authority.rfind(':');
    if (colon == std::string::npos || authority.substr(colon + 1) != "443") return url;
    return "https://" + url.substr(7);
}

int Http_NextRequestId() {
    std::lock_guard<std::recursive_mutex> lock(Http_Mutex());
    return s_requestCounter++;
}

int Http_PeekRequestId() {
    std::lock_guard<std::recursive_mutex> lock(Http_Mutex());
    return s_requestCounter;
}

std::int32_t* Http_RequestCounter() {
    return &s_requestCounter;
}

HttpRequest::HttpRequest(const char* u, HttpCompleteFn c, HttpCleanupFn cl, void* ud) {
    url = Http_Dup(u);
    complete = c;
    cleanup = cl;
    userData = ud;
    state = kHttpStateNew;
    httpStatus = 200;
    limits = s_limits;
}

HttpRequest::~HttpRequest() {
    if (data) QF_FREE(data);
    if (method) QF_FREE(method);
    if (headerLines) QF_FREE(headerLines);
    std::lock_guard<std::recursive_mutex> lock(Http_Mutex());
    if (responseHeaders >= 0) DestroyDsMap(responseHeaders, true);
}

bool HttpRequest::Append(const void* bytes, std::size_t n) {
    const std::int64_t have = bytesReceived;
    if (n > static_cast<std::uint64_t>(limits.maxReplyBytes - have)) return false;
    const std::int64_t need = have + static_cast<std::int64_t>(n);
    if (need > capacity) {
        // Half as much again; a buffer that small bytes would outgrow at once takes what they need.
        const std::int64_t grown = std::min(std::max(capacity * 3 / 2, need), limits.maxReplyBytes + 1);
        auto* more = static_cast<std::uint8_t*>(QF_REALLOC(data, static_cast<std::size_t>(grown)));
        if (!more) return false; // refused (reported): the reply is given up as too long
        data = more;
        capacity = grown;
    }
    std::memcpy(data + have, bytes, n);
    bytesReceived = need;
    return true;
}

int Http_Get(const char* url, HttpCompleteFn complete, HttpCleanupFn cleanup, void* userData, int connectTimeoutMs) {
    if (!Http_SessionOpen()) return -1;
    auto* r = new HttpRequest(url, complete, cleanup, userData);
    r->verb = HttpRequest::Verb::Get;
    r->connectTimeoutMs = connectTimeoutMs;
    if (!r->url) {
        delete r; // refused (reported): no request is made
        return -1;
    }
    return Http_Start(r, kHttpStateQueuedGet);
}

int Http_Post(const char* url, const char* body, HttpCompleteFn complete, HttpCleanupFn cleanup, void* userData,
              int connectTimeoutMs) {
    if (!Http_SessionOpen()) return -1;
    auto* r = new HttpRequest(url, complete, cleanup, userData);
    r->verb = HttpRequest::Verb::Post;
    r->connectTimeoutMs = connectTimeoutMs;
    if (!r->url || !Http_CopyBody(r, body, body ? static_cast<int>(std::strlen(body)) : 0)) {
        delete r; // refused (reported): no request is made
        return -1;
    }
    return Http_Start(r, kHttpStateQueuedPost);
}

int Http_Request(const char* url, const char* method, const char* headerLines, const void* body,
                 HttpCompleteFn complete, HttpCleanupFn cleanup, void* userData, int connectTimeoutMs, int bodyLength,
                 bool suppressCookies) {
    if (!Http_SessionOpen()) return -1;
    auto* r = new HttpRequest(url, complete, cleanup, userData);
    r->verb = HttpRequest::Verb::Custom;
    r->connectTimeoutMs = connectTimeoutMs;
    r->method = Http_Dup(method ? method : "GET");
    r->headerLines = Http_Dup(headerLines);
    r->suppressCookies = suppressCookies;
    const bool copied =
        r->url && r->method && (!headerLines || r->headerLines) &&
        (!body ||
         Http_CopyBody(r, body,
                       bodyLength < 0 ? static_cast<int>(std::strlen(static_cast<const char*>(body))) : bodyLength));
    if (!copied) {
        delete r; // refused (reported): no request is made
        return -1;
    }
    return Http_Start(r, kHttpStateQueuedCustom);
}

void HttpRequest_Remove(HTTP_REQ_CONTEXT* request) {
    std::lock_guard<std::recursive_mutex> lock(Http_Mutex());
    HTTP_REQ_CONTEXT* prev = nullptr;
    for (HTTP_REQ_CONTEXT* r = Http_FirstRequest(); r; prev = r, r = r->next) {
        if (r != request) continue;
        if (prev)
            prev->next = r->next;
        else
            Http_SetFirstRequest(r->next);
        delete r;
        return;
    }
}

void Http_ReapThreads() {
    // 1.-2. Ended workers: their records are finished.
    for (std::size_t i = 0; i < s_httpThreads.size();) {
        HttpThreadEntry& e = s_httpThreads[i];
        if (!e.request->threadDone) {
            ++i;
            continue;
        }
        if (e.thread.joinable()) e.thread.join(); // a wait for the workers may have joined it
        if (g_http_used && e.request->errorText[0]) g_OutputConsole->Output("HttpError:%s\n", e.request->errorText);
        const bool wasFull = s_httpThreads.size() == kHttpMaxThreads;
        e.request->state = kHttpStateFinished;
        HttpThreadEntry moved = std::move(s_httpThreads.back());
        s_httpThreads.pop_back();
        if (i < s_httpThreads.size()) s_httpThreads[i] = std::move(moved);
        ++i; // the entry moved here is looked at on the next frame
        // 3. A freed slot of a full table starts the queued request made first.
        if (wasFull) {
            std::lock_guard<std::recursive_mutex> lock(Http_Mutex());
            HttpRequest* oldest = nullptr;
            for (HTTP_REQ_CONTEXT* r = Http_FirstRequest(); r; r = r->next) {
                const int s = r->state;
                if (s == kHttpStateQueuedGet || s == kHttpStateQueuedPost || s == kHttpStateQueuedCustom)
                    oldest = static_cast<HttpRequest*>(r);
            }
            if (oldest) {
                oldest->state = kHttpStateNew;
                Http_StartThread(oldest);
            }
        }
    }
}

void Http_StopAll() {
    for (HttpThreadEntry& e : s_httpThreads)
        if (e.thread.joinable()) e.thread.join();
    s_httpThreads.clear();
}

bool Http_WaitForWorkers(int waitMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    auto allDone = [] {
        for (const HttpThreadEntry& e : s_httpThreads)
            if (!e.request->threadDone) return false;
        return true;
    };
    while (!allDone()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A worker that set its flag still frees what it holds and ends its thread: joined, none of
    // them runs on once the wait is over.
    for (HttpThreadEntry& e : s_httpThreads)
        if (e.thread.joinable()) e.thread.join();
    return true;
}

void Http_FinishAtExit(int waitMs) {
    Http_WaitForWorkers(waitMs);
    std::vector<HttpRequest*> running;
    for (HttpThreadEntry& e : s_httpThreads) {
        if (e.request->threadDone) {
            if (e.thread.joinable()) e.thread.join();
        } else {
            e.thread.detach();
            running.push_back(e.request);
        }
    }
    s_httpThreads.clear();
    std::lock_guard<std::recursive_mutex> lock(Http_Mutex());
    HTTP_REQ_CONTEXT* r = Http_FirstRequest();
    Http_SetFirstRequest(nullptr);
    while (r) {
        HTTP_REQ_CONTEXT* next = r->next;
        if (std::find(running.begin(), running.end(), r) == running.end()) delete r;
        r = next;
    }
}

int Http_RunningThreads() {
    return static_cast<int>(s_httpThreads.size());
}
