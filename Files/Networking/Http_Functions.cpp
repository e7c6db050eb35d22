// The HTTP built-ins, their three finishers (text, file, buffer) and the request header block made
// from a script's header map.
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Console.h"
#include "Files/Code/Convert.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/ValueText.h"
#include "Files/IO/File_Functions.h"
#include "Files/IO/LoadSave.h"
#include "Files/Networking/Http_Request.h"
#include "Files/Run/Async_DsMap.h"
#include "Files/Run/Run_Frame.h"
#include "Host/FS/Path.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstdio>

#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

namespace {
// Shared by the requests started below, which pass it along when they begin.
// F_HttpSetConnectTimeout is the only writer, and Http_ConnectTimeout hands the value to code
// outside this namespace.
int s_connectTimeoutMs = 60000;

// A number as a header value: as values print (integral numbers without decimals, others with two).
std::string Http_NumberText(double v) {
    char text[kNumberValueTextMax + 1];
    // The call fills text and returns the length, which sizes the string.
    return std::string(text, Number_ToValueText(text, v));
}

// True means the caller must return at once. The built-ins ask this before they touch result or
// g_http_used, so a refused call leaves both as they were.
bool Http_WallpaperRefused(const char* name) {
    if (!g_RunWallpaperMode) return false;
    Error_Report("Error :: %s invalid in a Live Wallpaper\n", name);
    return true;
}

bool Http_UrlAccepted(const char* url) {
    return url && (!std::strncmp(url, "http://", 7) || !std::strncmp(url, "https://", 8));
}

// Starts the map that all three finishers extend with their own keys. The 3 must match the number
// of key, number, string groups that follow; a number entry passes a null string.
int Http_BaseMap(HttpRequest* r) {
    return CreateDsMap(3, "id", double(r->id), (const char*)nullptr, "url", 0.0, r->url ? r->url : "", "http_status",
                       double(r->httpStatus), (const char*)nullptr);
}

// Status follows the completed flag and not the HTTP code: a completed reply with httpStatus 404
// still gives status 0, so a script has to read http_status as well.
int HttpResult_ToText(HTTP_REQ_CONTEXT* record, void*, int* asyncLoadId) {
    auto* r = static_cast<HttpRequest*>(record);
    // A negative count becomes 0 here, because the cast to size_t would turn it into a huge
    // length.
    const std::int64_t n = std::max<std::int64_t>(0, r->bytesReceived.load());
    const std::string text(reinterpret_cast<const char*>(r->data), static_cast<std::size_t>(n));
    const int map = Http_BaseMap(r);
    DsMap_TryAddString(map, "result", text.c_str()); // a NUL byte ends the text
    DsMap_TryAddReal(map, "response_headers", r->responseHeaders);
    DsMap_TryAddReal(map, "status", r->completed ? 0 : -1);
    *asyncLoadId = map;
    return 62;
}

// Takes over the heap path that F_HttpGetFile made and frees it. Status tells whether the save
// file was written; a null or empty path writes nothing and gives -1.
int HttpResult_ToFile(HTTP_REQ_CONTEXT* record, void* userData, int* asyncLoadId) {
    auto* r = static_cast<HttpRequest*>(record);
    char* path = static_cast<char*>(userData);
    const bool written =
        path && path[0] &&
        LoadSave_WriteSaveFile(path, r->data,
                               static_cast<std::size_t>(std::max<std::int64_t>(0, r->bytesReceived.load())));
    const int map = Http_BaseMap(r);
    DsMap_TryAddString(map, "result", path ? Host::Path::ToRunner(path).c_str() : "");
    DsMap_TryAddReal(map, "response_headers", r->responseHeaders);
    DsMap_TryAddReal(map, "status", written ? 0 : -1);
    // Freed only after the map has taken its text from the path. The record's pointer is then
    // cleared so that it does not keep the address of freed memory.
    if (path) QF_FREE(path);
    r->userData = nullptr;
    *asyncLoadId = map;
    return 62;
}

// The userData here is the buffer index itself packed into a pointer, so it must not be
// dereferenced or freed.
int HttpResult_ToBuffer(HTTP_REQ_CONTEXT* record, void* userData, int* asyncLoadId) {
    auto* r = static_cast<HttpRequest*>(record);
    const int index = static_cast<int>(reinterpret_cast<std::intptr_t>(userData));
    // Buffers count in 32 bits: a longer reply is refused rather than cut.
    const std::int64_t received = std::max<std::int64_t>(0, r->bytesReceived.load());
    // The limit is 2147483647 bytes. One byte more makes n 0 and skips the buffer lookup, so
    // result is 0 and status -1, while the two size keys still report the real count.
    const bool fits = received <= 0x7FFFFFFF;
    const int n = fits ? static_cast<int>(received) : 0;
    int position = 0;
    if (IBuffer* b = fits ? Buffer_Get(index) : nullptr) {
        // The position ends after the copied bytes, at 0 when nothing was received.
        const int end =
            n > 0 ? Buffer_CopyMemory(b, r->data, n, 0, n, b->Position(), b->Kind() == buffer_grow, false, false) : 0;
        // A negative end means the copy failed: the buffer keeps its old position and the script
        // gets 0.
        if (end >= 0) b->SetPosition(end);
        position = end >= 0 ? end : 0;
    }
    const int map = Http_BaseMap(r);
    DsMap_TryAddReal(map, "result", position);
    DsMap_TryAddReal(map, "response_headers", r->responseHeaders);
    DsMap_TryAddReal(map, "contentLength", double(received));
    DsMap_TryAddReal(map, "sizeDownloaded", double(received));
    DsMap_TryAddReal(map, "status", r->completed && fits ? 0 : -1);
    // Ends the use that F_HttpRequest counted before the request began. It is reached for refused
    // replies and missing buffers too, so the count cannot stay raised.
    Buffer_ReleaseUser(index);
    *asyncLoadId = map;
    return 62;
}

void F_HttpGet(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (Http_WallpaperRefused("http_get")) return;
    g_http_used = true;
    // Set before the URL test so that the early return already answers -1.
    result.InitNumber(-1);
    const char* url = Arg_GetString(args, 0);
    if (!Http_UrlAccepted(url)) return;
    result.InitNumber(Http_Get(url, &HttpResult_ToText, nullptr, nullptr, s_connectTimeoutMs));
}

void F_HttpGetFile(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (Http_WallpaperRefused("http_get_file")) return;
    g_http_used = true;
    result.InitNumber(-1);
    const char* url = Arg_GetString(args, 0);
    const char* name = Arg_GetString(args, 1);
    if (!Http_UrlAccepted(url)) return;
    char path[1024];
    // The path is resolved and its folders are made before the request starts, so the finisher
    // only has to write.
    LoadSave_SavePath(path, sizeof path, name);
    LoadSave_CreateFoldersForFile(path);
    const std::size_t n = std::strlen(path);
    // The finisher needs the path after this function has returned and its local array is gone,
    // hence a heap copy, with one byte more for the terminator.
    auto* copy = static_cast<char*>(QF_ALLOC_RAW(n + 1));
    if (!copy) { // refused (reported): no request is made
        result.InitNumber(-1);
        return;
    }
    std::memcpy(copy, path, n + 1);
    const int id = Http_Get(url, &HttpResult_ToFile, nullptr, copy, s_connectTimeoutMs);
    // With a negative id no finisher will take the copy, so it is freed here; otherwise
    // HttpResult_ToFile owns it.
    if (id < 0) QF_FREE(copy);
    result.InitNumber(id);
}

void F_HttpPostString(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (Http_WallpaperRefused("http_post_string")) return;
    g_http_used = true;
    result.InitNumber(-1);
    const std::string url = Arg_GetString(args, 0);
    const char* body = Arg_GetString(args, 1);
    if (!Http_UrlAccepted(url.c_str())) return;
    // The body goes without a length, so its terminating NUL is what marks its end.
    result.InitNumber(Http_Post(url.c_str(), body, &HttpResult_ToText, nullptr, nullptr, s_connectTimeoutMs));
}

// The fourth argument picks one of four requests. A string or a buffer with content is sent as the
// body and the reply comes back as text; an empty buffer sends nothing and receives the reply
// itself; anything else sends no body and gets text.
void F_HttpRequest(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (Http_WallpaperRefused("http_request")) return;
    g_http_used = true;
    result.InitNumber(-1);
    const std::string url = Arg_GetString(args, 0);
    const std::string method = Arg_GetString(args, 1);
    // 1. The body: a string, or a buffer.
    std::string textBody;
    IBuffer* buffer = nullptr;
    int bufferIndex = -1;
    int length = -1;
    bool hasBody = false;
    if (args[3].Kind() == VALUE_STRING) {
        textBody = args[3].GetStringOrEmpty();
        hasBody = true;
    } else if (args[3].Kind() == VALUE_REF || args[3].Kind() == VALUE_REAL || args[3].Kind() == VALUE_INT32) {
        // A reference carries the index in the low 32 bits of v64; plain numbers go through the
        // usual conversion.
        bufferIndex = args[3].Kind() == VALUE_REF ? static_cast<std::int32_t>(args[3].v64) : Arg_GetInt32(args, 3);
        buffer = Buffer_Get(bufferIndex);
        // Length stays -1, meaning no limit yet, for a missing or empty buffer.
        if (buffer && buffer->UsedSize() > 0) length = buffer->UsedSize();
    }
    // 2. The header block, its length cap and cookie flag.
    int adjusted = hasBody ? -1 : length;
    bool cookie = false;
    const std::string headers = Http_HeaderTextFromMap(Arg_GetInt32(args, 2), &adjusted, &cookie);
    // 3. The URL test.
    if (!Http_UrlAccepted(url.c_str())) return;
    // 4.-5. The body chosen and the request started.
    if (hasBody) {
        // A Content-Length of 3 with the body "hello" sends "hel"; without that header adjusted is
        // -1 and all 5 bytes go.
        const int n = adjusted >= 0 && adjusted < static_cast<int>(textBody.size()) ? adjusted
                                                                                    : static_cast<int>(textBody.size());
        result.InitNumber(Http_Request(url.c_str(), method.c_str(), headers.c_str(), textBody.data(),
                                       &HttpResult_ToText, nullptr, nullptr, s_connectTimeoutMs, n, cookie));
    } else if (buffer && buffer->UsedSize() > 0) {
        const int n = adjusted >= 0 && adjusted < buffer->UsedSize() ? adjusted : buffer->UsedSize();
        result.InitNumber(Http_Request(url.c_str(), method.c_str(), headers.c_str(), buffer->Data(), &HttpResult_ToText,
                                       nullptr, nullptr, s_connectTimeoutMs, n, cookie));
    } else if (buffer) {
        // Counted before the request starts, so the buffer is already marked as in use whenever
        // the finisher runs. A failed start has no finisher to release it, so the count is taken
        // back below.
        ++buffer->m_userCount;
        const int id = Http_Request(url.c_str(), method.c_str(), headers.c_str(), nullptr, &HttpResult_ToBuffer,
                                    nullptr, reinterpret_cast<void*>(static_cast<std::intptr_t>(bufferIndex)),
                                    s_connectTimeoutMs, 0, cookie);
        if (id < 0) --buffer->m_userCount;
        result.InitNumber(id);
    } else {
        result.InitNumber(Http_Request(url.c_str(), method.c_str(), headers.c_str(), nullptr, &HttpResult_ToText,
                                       nullptr, nullptr, s_connectTimeoutMs, 0, cookie));
    }
}

void F_HttpGetConnectTimeout(RValue& result, CInstance*, CInstance*, int, RValue*) {
    if (Http_WallpaperRefused("http_get_connect_timeout")) return;
    result.InitInt32(s_connectTimeoutMs);
}

void F_HttpSetConnectTimeout(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (Http_WallpaperRefused("http_set_connect_timeout")) return;
    const double ms = Arg_GetReal(args, 0);
    // 700000 becomes 600000, -5 becomes 1, and 2500.7 is cut to 2500.
    s_connectTimeoutMs = ms > 600000 ? 600000 : ms <= 0 ? 1 : static_cast<int>(ms);
}

void F_HttpGetRequestCrossorigin(RValue& result, CInstance*, CInstance*, int, RValue*) {
    if (Http_WallpaperRefused("http_get_request_crossorigin")) return;
    result.SetString("");
}

void F_HttpSetRequestCrossorigin(RValue&, CInstance*, CInstance*, int, RValue*) {
    Http_WallpaperRefused("http_set_request_crossorigin");
}
} // namespace

int Http_ConnectTimeout() {
    return s_connectTimeoutMs;
}

// Two passes, because keys differing only in case can both name the length: the smallest must be
// known before any line is written. A map that does not exist gives an empty text and leaves
// length and cookie unchanged.
std::string Http_HeaderTextFromMap(int mapId, int* length, bool* cookie) {
    std::string out;
    if (!DsMap_Exists(mapId)) return out;
    // First pass: the length cap and the cookie flag.
    DsMap_ForEach(mapId, [&](const char* key, const DsMapValue& v) {
        const std::string value = v.isText ? v.text : Http_NumberText(v.number);
        if (length && !strcasecmp(key, "Content-Length")) {
            const int c = std::atoi(value.c_str());
            // With 100 on entry, a header of 40 lowers it to 40 and one of 500 leaves it at 100;
            // with -1 on entry, 500 is taken as it is.
            if (*length < 0 || c < *length) *length = c;
        }
        if (cookie && !strcasecmp(key, "Cookie")) *cookie = true;
    });
    DsMap_ForEach(mapId, [&](const char* key, const DsMapValue& v) {
        std::string value = v.isText ? v.text : Http_NumberText(v.number);
        // The header states the final cap, not the script's number: 500 over a buffer of 100 bytes
        // is written as 100.
        if (length && !strcasecmp(key, "Content-Length")) value = std::to_string(*length);
        // Every line ends in CR LF, the last one too; no blank line is added to close the block.
        out += std::string(key) + ": " + value + "\r\n";
    });
    return out;
}

// The number after each handler is its argument count and must cover the highest index it reads:
// F_HttpRequest reads args[3], so it needs 4.
void Http_RegisterFunctions() {
    Function_Add("http_get", F_HttpGet, 1, true);
    Function_Add("http_get_file", F_HttpGetFile, 2, true);
    Function_Add("http_post_string", F_HttpPostString, 2, true);
    Function_Add("http_request", F_HttpRequest, 4, true);
    Function_Add("http_get_connect_timeout", F_HttpGetConnectTimeout, 0, true);
    Function_Add("http_set_connect_timeout", F_HttpSetConnectTimeout, 1, true);
    Function_Add("http_get_request_crossorigin", F_HttpGetRequestCrossorigin, 0, true);
    Function_Add("http_set_request_crossorigin", F_HttpSetRequestCrossorigin, 1, true);
}
