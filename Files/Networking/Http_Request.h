// HTTP requests on worker threads (at most eight at a time, the rest queued) and the request
// counter that every record of the asynchronous request list takes its id from.
#pragma once

#include "Files/Run/Event_Passes.h"

#include <cstdint>

// The next id of the request counter (under the HttpMutex).
int Http_NextRequestId();
// The id the next request will take, without taking it.
int Http_PeekRequestId();
// The counter itself, whose address the runner interface hands to native extensions.
std::int32_t* Http_RequestCounter();

// States beyond those of the delivery pass.
constexpr int kHttpStateNew = 1, kHttpStateSent = 5, kHttpStateSentPost = 6;
constexpr int kHttpStateQueuedPost = 8, kHttpStateQueuedGet = 9, kHttpStateQueuedCustom = 10;

// What every new request takes when it starts: the largest reply body kept (a longer one, or one
// announced longer, ends the request as failed with its status) and the time the whole transfer may
// take, connecting included (0: no limit; the connect time-out holds within it).
struct HttpLimits {
    std::int64_t maxReplyBytes = std::int64_t{256} << 20;
    long transferTimeoutMs = 600000;
};
HttpLimits Http_Limits();
void Http_SetLimits(const HttpLimits& limits);

// An HTTP request record: the received body, the status and the response-headers map.
struct HttpRequest : HTTP_REQ_CONTEXT {
    enum class Verb { Get, Post, Custom };
    HttpRequest(const char* url, HttpCompleteFn complete, HttpCleanupFn cleanup, void* userData);
    ~HttpRequest() override;

    Verb verb = Verb::Get;
    std::uint8_t* data = nullptr; // memory manager
    std::int64_t capacity = 0;
    std::int64_t bodyLength = 0; // of a POST or custom body held in data
    HttpLimits limits;
    bool overLimit = false; // the reply was cut off at limits.maxReplyBytes
    std::atomic<bool> completed{false};
    char* method = nullptr;      // custom requests
    char* headerLines = nullptr; // custom requests, "name: value\r\n" lines
    bool suppressCookies = false;
    std::int32_t connectTimeoutMs = 60000;
    char errorText[512] = {};
    std::atomic<bool> threadDone{false};

    // Appends received bytes, the data growing by half at a time; false (nothing kept) when they
    // would take the reply over its limit.
    bool Append(const void* bytes, std::size_t n);
};

int Http_Get(const char* url, HttpCompleteFn complete, HttpCleanupFn cleanup, void* userData, int connectTimeoutMs);
int Http_Post(const char* url, const char* body, HttpCompleteFn complete, HttpCleanupFn cleanup, void* userData,
              int connectTimeoutMs);
int Http_Request(const char* url, const char* method, const char* headerLines, const void* body,
                 HttpCompleteFn complete, HttpCleanupFn cleanup, void* userData, int connectTimeoutMs, int bodyLength,
                 bool suppressCookies);
void HttpRequest_Remove(HTTP_REQ_CONTEXT* request);
// Waits for every worker (shutdown and tests) and forgets the queue.
void Http_StopAll();
// The program is ending: workers get up to waitMs to finish; the records of finished and queued
// requests are freed, those whose worker still runs are let go with it (it may still write).
void Http_FinishAtExit(int waitMs);
// Waits up to waitMs until every running worker has ended (main thread); true when they all have,
// their threads then joined (none runs on), their records left as they were: the next delivery
// reaps them and raises their events (a queued request starts only then).
bool Http_WaitForWorkers(int waitMs);
int Http_RunningThreads();
// The request header block of a script's header map: "name: value\r\n" per entry; a
// Content-Length entry (any case) caps *length and carries the final length; a Cookie entry sets
// *cookie. A missing map gives the empty text.
#include <string>
std::string Http_HeaderTextFromMap(int mapId, int* length, bool* cookie);
// The URL a worker fetches: port 443 means a secure connection whatever the scheme says, as the
// system's HTTP client does.
std::string Http_UrlForTransfer(const std::string& url);
// Set by every script request built-in; turns on the "HttpError:" console line.
extern bool g_http_used;
// The connect time-out of new requests in milliseconds (http_set_connect_timeout).
int Http_ConnectTimeout();
