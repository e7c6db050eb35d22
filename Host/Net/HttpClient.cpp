#include "Host/Net/HttpClient.h"

#include <curl/curl.h>
#include <mutex>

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
        curl_easy_getinfo(st->curl, CURLINFO_RESPONSE_CODE, &code);
        const bool redirect = code >= 300 && code < 400 && code != 304;
        if (code >= 200 && !redirect) {
            curl_off_t length = -1;
            curl_easy_getinfo(st->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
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
        s_httpInitOk = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
        if (!s_httpInitOk) return;
        s_httpShare = curl_share_init();
        if (s_httpShare) {
            curl_share_setopt(s_httpShare, CURLSHOPT_LOCKFUNC, HttpShare_Lock);
            curl_share_setopt(s_httpShare, CURLSHOPT_UNLOCKFUNC, HttpShare_Unlock);
            curl_share_setopt(s_httpShare, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
            curl_share_setopt(s_httpShare, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
            curl_share_setopt(s_httpShare, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
        }
    });
    return s_httpInitOk;
}

HttpOutcome HttpPerform(const HttpTransfer& t, HttpSink& sink) {
    HttpOutcome out;
    CURL* curl = curl_easy_init();
    if (!curl) {
        out.step = "HttpSendRequest";
        out.message = "out of memory";
        return out;
    }
    HttpCallbackState st{&sink, false, false, 0, curl};
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_slist* headers = nullptr;
    // The URL: spaces and other characters outside the URL alphabet are escaped in the path.
    CURLU* u = curl_url();
    if (u && curl_url_set(u, CURLUPART_URL, t.url.c_str(), CURLU_URLENCODE) == CURLUE_OK)
        curl_easy_setopt(curl, CURLOPT_CURLU, u);
    else
        curl_easy_setopt(curl, CURLOPT_URL, t.url.c_str());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Quillfen HTTP");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 20L);
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, t.connectTimeoutMs);
    if (t.transferTimeoutMs > 0) curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, t.transferTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, Http_HeaderCallback);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &st);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Http_WriteCallback);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &st);
    if (s_httpShare && !t.suppressCookies) curl_easy_setopt(curl, CURLOPT_SHARE, s_httpShare);
    if (!t.suppressCookies) curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
    if (!t.sendAcceptAny) headers = curl_slist_append(headers, "Accept:");
    if (t.method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
    } else if (t.method != "GET") {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, t.method.c_str());
    }
    if (t.hasBody || t.method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.bodyLength));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, t.body ? t.body : "");
        headers = curl_slist_append(headers, "Expect:");
    }
    // libcurl would give any body a form Content-Type of its own; only a form post sends one, and
    // any other request carries only the Content-Type its header lines name.
    if (t.formPost)
        headers = curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded");
    else if (t.hasBody || t.method == "POST")
        headers = curl_slist_append(headers, "Content-Type:");
    // Extra header lines, one per CR LF.
    std::size_t i = 0;
    while (i < t.headerLines.size()) {
        std::size_t j = t.headerLines.find("\r\n", i);
        if (j == std::string::npos) j = t.headerLines.size();
        if (j > i) headers = curl_slist_append(headers, t.headerLines.substr(i, j - i).c_str());
        i = j + 2;
    }
    if (headers) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    const CURLcode rc = curl_easy_perform(curl);
    out.gotResponse = st.gotStatus;
    out.status = st.gotStatus ? st.status : 0;
    if (rc == CURLE_OK) {
        out.completed = true;
        if (!st.headersDone) sink.OnHeadersDone(-1);
    } else {
        const bool receiving = st.headersDone;
        out.step = receiving ? "InternetReadFile" : "HttpSendRequest";
        out.message = errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc);
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    if (u) curl_url_cleanup(u);
    return out;
}

} // namespace Host
