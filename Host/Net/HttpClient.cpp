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
    // A request that carries a body goes to the server its address names and no other: a redirect
    // (a 307 or 308 keeps the method and the body) to another scheme, host or port is refused
    // before anything is sent there, so a form with a password never reaches a host the caller
    // did not choose.
    bool sameOriginOnly = false;
    std::string origin;        // of the first hop
    std::string refusedOrigin; // of the hop refused, when one was
};

// "scheme://host:port" of a URL, the port given even where it is the scheme's default; "" when
// the URL cannot be read.
std::string Http_Origin(const CurlLibrary* lib, const char* url) {
    std::string origin;
    CURLU* u = lib->url();
    if (!u) return origin;
    if (lib->urlSet(u, CURLUPART_URL, url, 0) == CURLUE_OK) {
        char *scheme = nullptr, *host = nullptr, *port = nullptr;
        if (lib->urlGet(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            lib->urlGet(u, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
            lib->urlGet(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK)
            origin = std::string(scheme) + "://" + host + ":" + port;
        lib->free(scheme);
        lib->free(host);
        lib->free(port);
    }
    lib->urlCleanup(u);
    return origin;
}

// Called before each hop's request is sent (the first one included), with the hop's address as
// the effective URL.
int Http_BeforeRequest(void* user, char*, char*, int, int) {
    auto* st = static_cast<HttpCallbackState*>(user);
    if (!st->sameOriginOnly) return CURL_PREREQFUNC_OK;
    char* url = nullptr;
    st->lib->easyGetinfo(st->curl, CURLINFO_EFFECTIVE_URL, &url);
    const std::string origin = Http_Origin(st->lib, url ? url : "");
    if (st->origin.empty()) {
        st->origin = origin;
        return CURL_PREREQFUNC_OK;
    }
    if (origin == st->origin) return CURL_PREREQFUNC_OK;
    st->refusedOrigin = origin.empty() ? std::string(url ? url : "") : origin;
    return CURL_PREREQFUNC_ABORT;
}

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

bool HttpLibraryReady(std::string* error) {
    return Curl_Started(error) != nullptr;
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
    HttpCallbackState st{&sink, false, false, 0, curl, lib, t.hasBody || t.method == "POST", {}, {}};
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
    // Redirects lead to web addresses only, never to a file, a mail or a directory protocol.
    lib->easySetopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    lib->easySetopt(curl, CURLOPT_PREREQFUNCTION, Http_BeforeRequest);
    lib->easySetopt(curl, CURLOPT_PREREQDATA, &st);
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
        out.message = !st.refusedOrigin.empty() ? "a redirect to another server (" + st.refusedOrigin +
                                                      ") was not followed with the request's body"
                      : errorBuffer[0] ? errorBuffer
                                       : lib->easyStrerror(rc);
    }
    lib->slistFreeAll(headers);
    lib->easyCleanup(curl);
    if (u) lib->urlCleanup(u);
    return out;
}

} // namespace Host
