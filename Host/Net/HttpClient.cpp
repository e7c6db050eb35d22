#include "Host/Net/HttpClient.h"

#include "Host/Net/CurlLibrary.h"

#include <string_view>
#include <system_error>
#include <thread>

namespace Host {
namespace {
struct HttpCallbackState {
    HttpSink* sink;
    bool headersDone = false;
    bool gotStatus = false;
    int status = 0;
    CURL* curl;
    const CurlLibrary* lib;
};

std::size_t Http_HeaderCallback(char* data, std::size_t size, std::size_t count, void* user) {
    auto* st = static_cast<HttpCallbackState*>(user);
    const std::size_t n = size * count;
    if (n >= 5 && std::string_view(data, 5) == "HTTP/") {
        int code = 0;
        const char* p = data;
        const char* end = data + n;
        while (p < end && *p != ' ') ++p;
        while (p < end && *p == ' ') ++p;
        while (p < end && *p >= '0' && *p <= '9') code = code * 10 + (*p++ - '0');
        st->status = code;
        st->gotStatus = true;
        st->headersDone = false;
        st->sink->OnStatus(code);
        st->sink->OnHeaderLine(data, n);
        return n;
    }
    if (n <= 2 && (n == 0 || data[0] == '\r' || data[0] == '\n')) {
        // The end of a header block: informational and redirect replies are followed by another.
        long code = 0;
        st->lib->easyGetinfo(st->curl, CURLINFO_RESPONSE_CODE, &code);
        const bool redirect = code >= 300 && code < 400 && code != 304;
        if (code >= 200 && !redirect) {
            curl_off_t length = -1;
            st->lib->easyGetinfo(st->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            st->headersDone = true;
            if (!st->sink->OnHeadersDone(length)) return 0;
        }
        return n;
    }
    st->sink->OnHeaderLine(data, n);
    return n;
}

std::size_t Http_WriteCallback(char* data, std::size_t size, std::size_t count, void* user) {
    auto* st = static_cast<HttpCallbackState*>(user);
    const std::size_t n = size * count;
    return st->sink->OnBody(data, n) ? n : 0;
}
} // namespace

namespace {
// A load begun ahead. A program that ends at once (a display that cannot be opened, a script error
// in the first step) would otherwise run its exit's clean-up beside the load, and the library's own
// start (OpenSSL's locks among it) beside the clean-up of the same libraries, which crashed it. The
// thread is held by a thread-local of the thread that asked, whose destructor joins it: the main
// thread's thread-local destructors run first of all that `exit` and a return from `main` do.
struct AheadLoad {
    std::thread thread;
    void End() {
        if (thread.joinable()) thread.join();
    }
    ~AheadLoad() { End(); }
};
thread_local AheadLoad t_ahead;
} // namespace

void HttpLoadLibraryAhead() {
    if (t_ahead.thread.joinable()) return;
    try {
        t_ahead.thread = std::thread([] { Curl_Started(nullptr); });
    } catch (const std::system_error&) {
        // No thread to spare: the first transfer loads it.
    }
}

void HttpLoadLibraryAheadEnd() {
    t_ahead.End();
}

void HttpUseLibraryFile(const char* file) {
    Curl_UseLibraryFile(file);
}

HttpOutcome HttpPerform(const HttpTransfer& t, HttpSink& sink) {
    HttpOutcome out;
    std::string loadError;
    const CurlLibrary* lib = Curl_Started(&loadError);
    if (!lib) {
        out.step = "InternetOpen";
        out.message = loadError;
        return out;
    }
    CURL* curl = lib->easyInit();
    if (!curl) {
        out.step = "HttpSendRequest";
        out.message = "out of memory";
        return out;
    }
    HttpCallbackState st{&sink, false, false, 0, curl, lib};
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_slist* headers = nullptr;
    // The URL: spaces and other characters outside the URL alphabet are escaped in the path.
    CURLU* u = lib->url();
    if (u && lib->urlSet(u, CURLUPART_URL, t.url.c_str(), CURLU_URLENCODE) == CURLUE_OK)
        lib->easySetopt(curl, CURLOPT_CURLU, u);
    else
        lib->easySetopt(curl, CURLOPT_URL, t.url.c_str());
    lib->easySetopt(curl, CURLOPT_USERAGENT, "Quillfen HTTP");
    lib->easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
    lib->easySetopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    lib->easySetopt(curl, CURLOPT_MAXREDIRS, 20L);
    lib->easySetopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    lib->easySetopt(curl, CURLOPT_CONNECTTIMEOUT_MS, t.connectTimeoutMs);
    if (t.transferTimeoutMs > 0) lib->easySetopt(curl, CURLOPT_TIMEOUT_MS, t.transferTimeoutMs);
    lib->easySetopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    lib->easySetopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    lib->easySetopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    lib->easySetopt(curl, CURLOPT_HEADERFUNCTION, Http_HeaderCallback);
    lib->easySetopt(curl, CURLOPT_HEADERDATA, &st);
    lib->easySetopt(curl, CURLOPT_WRITEFUNCTION, Http_WriteCallback);
    lib->easySetopt(curl, CURLOPT_WRITEDATA, &st);
    if (lib->share && !t.suppressCookies) lib->easySetopt(curl, CURLOPT_SHARE, lib->share);
    if (!t.suppressCookies) lib->easySetopt(curl, CURLOPT_COOKIEFILE, "");
    if (!t.sendAcceptAny) headers = lib->slistAppend(headers, "Accept:");
    if (t.method == "POST") {
        lib->easySetopt(curl, CURLOPT_POST, 1L);
    } else if (t.method != "GET") {
        lib->easySetopt(curl, CURLOPT_CUSTOMREQUEST, t.method.c_str());
    }
    if (t.hasBody || t.method == "POST") {
        lib->easySetopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.bodyLength));
        lib->easySetopt(curl, CURLOPT_POSTFIELDS, t.body ? t.body : "");
        headers = lib->slistAppend(headers, "Expect:");
    }
    // libcurl would give any body a form Content-Type of its own; only a form post sends one, and
    // any other request carries only the Content-Type its header lines name.
    if (t.formPost)
        headers = lib->slistAppend(headers, "Content-Type: application/x-www-form-urlencoded");
    else if (t.hasBody || t.method == "POST")
        headers = lib->slistAppend(headers, "Content-Type:");
    // Extra header lines, one per CR LF.
    std::size_t i = 0;
    while (i < t.headerLines.size()) {
        std::size_t j = t.headerLines.find("\r\n", i);
        if (j == std::string::npos) j = t.headerLines.size();
        if (j > i) headers = lib->slistAppend(headers, t.headerLines.substr(i, j - i).c_str());
        i = j + 2;
    }
    if (headers) lib->easySetopt(curl, CURLOPT_HTTPHEADER, headers);
    const CURLcode rc = lib->easyPerform(curl);
    out.gotResponse = st.gotStatus;
    out.status = st.gotStatus ? st.status : 0;
    if (rc == CURLE_OK) {
        out.completed = true;
        if (!st.headersDone) sink.OnHeadersDone(-1);
    } else {
        const bool receiving = st.headersDone;
        out.step = receiving ? "InternetReadFile" : "HttpSendRequest";
        out.message = errorBuffer[0] ? errorBuffer : lib->easyStrerror(rc);
    }
    lib->slistFreeAll(headers);
    lib->easyCleanup(curl);
    if (u) lib->urlCleanup(u);
    return out;
}

} // namespace Host
