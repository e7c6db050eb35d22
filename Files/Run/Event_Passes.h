// The per-frame event passes over the per-event object lists (alarms, begin step / step / end
// step, outside room and boundary, views), the dispatch of one asynchronous event, and the
// asynchronous delivery of finished requests with their `async_load` map.
#pragma once

#include "Files/Code/RValue.h"

#include <atomic>
#include <cstdint>
#include <mutex>

class CInstance;

void Event_AlarmPass();
void Event_StepPass(int subtype);
void Event_OutsidePass();
void Event_AsyncDispatch(int subtype);
void Event_AsyncPass();

// ---- The request list of the asynchronous delivery.
struct HTTP_REQ_CONTEXT;
using HttpCompleteFn = int (*)(HTTP_REQ_CONTEXT* request, void* userData, int* asyncLoadId);
using HttpCleanupFn = void (*)(HTTP_REQ_CONTEXT* request);
using HttpPassFn = void (*)(HTTP_REQ_CONTEXT* request);

constexpr int kHttpStateInTransfer = 3, kHttpStateFinished = 7;

struct HTTP_REQ_CONTEXT {
    HTTP_REQ_CONTEXT* next = nullptr;
    void* userData = nullptr;
    char* url = nullptr; // owned
    HttpCompleteFn complete = nullptr;
    HttpCleanupFn cleanup = nullptr;
    HttpPassFn perPass = nullptr;
    // Written by worker threads while the main thread reads them.
    std::atomic<std::int32_t> state{0};
    std::int32_t id = 0;
    std::atomic<std::int64_t> bytesReceived{0};
    std::atomic<std::int64_t> contentLength{-1};
    std::int32_t httpStatus = 0;
    std::int32_t responseHeaders = -1;
    bool success = false;

    HTTP_REQ_CONTEXT();
    virtual ~HTTP_REQ_CONTEXT();
    HTTP_REQ_CONTEXT(const HTTP_REQ_CONTEXT&) = delete;
    HTTP_REQ_CONTEXT& operator=(const HTTP_REQ_CONTEXT&) = delete;
};

// The lock of the request list, re-entrant. The delivery pass holds it only while it reads or
// changes the list, never while a callback or an event runs, so a thread may post while holding a
// lock of its own that a handler also takes.
std::recursive_mutex& Http_Mutex();
// Newest first: a record is linked at the head of the list (under the lock).
void Http_AddRequest(HTTP_REQ_CONTEXT* request);
// A finished result posted from any thread: it takes the next id of the request counter and is
// linked at the tail, so posted events are raised in the order they were posted, after the
// records ahead of them.
void Http_AppendRequest(HTTP_REQ_CONTEXT* request);
HTTP_REQ_CONTEXT* Http_FirstRequest();
// Replaces the head (under the lock): unlinking, and forgetting the list at shutdown.
void Http_SetFirstRequest(HTTP_REQ_CONTEXT* request);
// Deletes every record (shutdown, tests).
void Http_FreeAllRequests();

// ---- Queued script callbacks (a method and one argument), run first in each delivery.
void Async_QueueCallback(const RValue& method, const RValue& argument);
int Async_QueuedCallbackCount();

// ---- `async_load`: the map of the asynchronous event being raised, -1 at every other time.
extern int g_AsyncLoadId;
// The getter of the built-in variable `async_load`: the ds_map ref of that map (index -1 outside
// an asynchronous event).
bool Variable_GetAsyncLoad(CInstance* self, int arrayIndex, RValue* out);
