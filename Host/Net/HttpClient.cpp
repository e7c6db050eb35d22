#include "Host/Net/HttpClient.h"

#include "Host/Net/CurlLibrary.h"

#include <cstdlib>
#include <mutex>
#include <thread>

namespace Host {
namespace {
std::once_flag s_httpInitOnce;
bool s_httpInitOk = false;
CURLSH* s_httpShare = nullptr;
std::mutex s_shareLocks[CURL_LOCK_DATA_LAST];

void HttpShare_Lock(CURL*, curl_lock_data data, curl_lock_access, void*) {
    s_shareLocks[data].lock();
}
void HttpShare_Unlock(CURL*, curl_lock_data data, void*) {
    s_shareLocks[data].unlock();
}

struct HttpCallbackState {
    HttpSink* sink;
    bool headersDone = false;
    bool gotStatus = false;
    int status = 0;
    CURL* curl;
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
        Curl().curl_easy_getinfo(st->curl, CURLINFO_RESPONSE_CODE, &code);
        const bool redirect = code >= 300 && code < 400 && code != 304;
        if (code >= 200 && !redirect) {
            curl_off_t length = -1;
            Curl().curl_easy_getinfo(st->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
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

bool HttpGlobalInit() {
    std::call_once(s_httpInitOnce, [] {
        if (!Curl().error.empty()) return; // no library: every transfer fails with its reason
        s_httpInitOk = Curl().curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
        if (!s_httpInitOk) return;
        s_httpShare = Curl().curl_share_init();
        if (s_httpShare) {
            Curl().curl_share_setopt(s_httpShare, CURLSHOPT_LOCKFUNC, HttpShare_Lock);
            Curl().curl_share_setopt(s_httpShare, CURLSHOPT_UNLOCKFUNC, HttpShare_Unlock);
            Curl().curl_share_setopt(s_httpShare, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
            Curl().curl_share_setopt(s_httpShare, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
            Curl().curl_share_setopt(s_httpShare, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
        }
    });
    return s_httpInitOk;
}

void HttpBeginGlobalInit() {
    // Made once and never destroyed: the exit handler waits for it.
    static std::thread* loading = nullptr;
    if (loading) return;
    loading = new std::thread([] { HttpGlobalInit(); });
    std::atexit([] {
        if (loading->joinable()) loading->join();
    });
}

HttpOutcome HttpPerform(const HttpTransfer& t, HttpSink& sink) {
    HttpOutcome out;
    if (!HttpGlobalInit()) {
        out.step = "HttpSendRequest";
        out.message = Curl().error.empty() ? "network library unavailable" : Curl().error;
        return out;
    }
    CURL* curl = Curl().curl_easy_init();
    if (!curl) {
        out.step = "HttpSendRequest";
        out.message = "out of memory";
        return out;
    }
    HttpCallbackState st{&sink, false, false, 0, curl};
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_slist* headers = nullptr;
    // The URL: spaces and other characters outside the URL alphabet are escaped in the path.
    CURLU* u = Curl().curl_url();
    if (u && Curl().curl_url_set(u, CURLUPART_URL, t.url.c_str(), CURLU_URLENCODE) == CURLUE_OK)
        Curl().curl_easy_setopt(curl, CURLOPT_CURLU, u);
    else
        Curl().curl_easy_setopt(curl, CURLOPT_URL, t.url.c_str());
    Curl().curl_easy_setopt(curl, CURLOPT_USERAGENT, "Quillfen HTTP");
    Curl().curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    Curl().curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    Curl().curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 20L);
    Curl().curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    Curl().curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, t.connectTimeoutMs);
    if (t.transferTimeoutMs > 0) Curl().curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, t.transferTimeoutMs);
    Curl().curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    Curl().curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    Curl().curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    Curl().curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, Http_HeaderCallback);
    Curl().curl_easy_setopt(curl, CURLOPT_HEADERDATA, &st);
    Curl().curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Http_WriteCallback);
    Curl().curl_easy_setopt(curl, CURLOPT_WRITEDATA, &st);
    if (s_httpShare && !t.suppressCookies) Curl().curl_easy_setopt(curl, CURLOPT_SHARE, s_httpShare);
    if (!t.suppressCookies) Curl().curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
    if (!t.sendAcceptAny) headers = Curl().curl_slist_append(headers, "Accept:");
    if (t.method == "POST") {
        Curl().curl_easy_setopt(curl, CURLOPT_POST, 1L);
    } else if (t.method != "GET") {
        Curl().curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, t.method.c_str());
    }
    if (t.hasBody || t.method == "POST") {
        Curl().curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.bodyLength));
        Curl().curl_easy_setopt(curl, CURLOPT_POSTFIELDS, t.body ? t.body : "");
        headers = Curl().curl_slist_append(headers, "Expect:");
    }
    // libcurl would give any body a form Content-Type of its own; only a form post sends one, and
    // any other request carries only the Content-Type its header lines name.
    if (t.formPost)
        headers = Curl().curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded");
    else if (t.hasBody || t.method == "POST")
        headers = Curl().curl_slist_append(headers, "Content-Type:");
    // Extra header lines, one per CR LF.
    std::size_t i = 0;
    while (i < t.headerLines.size()) {
        std::size_t j = t.headerLines.find("\r\n", i);
        if (j == std::string::npos) j = t.headerLines.size();
        if (j > i) headers = Curl().curl_slist_append(headers, t.headerLines.substr(i, j - i).c_str());
        i = j + 2;
    }
    if (headers) Curl().curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    const CURLcode rc = Curl().curl_easy_perform(curl);
    out.gotResponse = st.gotStatus;
    out.status = st.gotStatus ? st.status : 0;
    if (rc == CURLE_OK) {
        out.completed = true;
        if (!st.headersDone) sink.OnHeadersDone(-1);
    } else {
        const bool receiving = st.headersDone;
        out.step = receiving ? "InternetReadFile" : "HttpSendRequest";
        out.message = errorBuffer[0] ? errorBuffer : Curl().curl_easy_strerror(rc);
    }
    Curl().curl_slist_free_all(headers);
    Curl().curl_easy_cleanup(curl);
    if (u) Curl().curl_url_cleanup(u);
    return out;
}

} // namespace Host
