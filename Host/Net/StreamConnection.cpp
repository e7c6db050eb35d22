#include "Host/Net/StreamConnection.h"

#include "Host/Net/HttpClient.h"

#include <curl/curl.h>

namespace Host {

namespace {
int StreamConnection_Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* cancel = static_cast<const std::atomic<bool>*>(user);
    return cancel && cancel->load() ? 1 : 0;
}
} // namespace

StreamConnection::~StreamConnection() {
    Close();
}

bool StreamConnection::Open(const std::string& host, bool bracketed, int port, bool secure, int timeoutMs,
                            const std::atomic<bool>* cancel, std::string* error) {
    Close();
    if (!HttpGlobalInit()) {
        *error = "network library unavailable";
        return false;
    }
    CURL* curl = curl_easy_init();
    if (!curl) {
        *error = "out of memory";
        return false;
    }
    m_curl = curl;
    const std::string name = bracketed ? "[" + host + "]" : host;
    const std::string url = std::string(secure ? "https://" : "http://") + name + ":" + std::to_string(port) + "/";
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CONNECT_ONLY, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(timeoutMs > 0 ? timeoutMs : 1));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &StreamConnection_Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(cancel));
    const CURLcode r = curl_easy_perform(curl);
    if (r != CURLE_OK) {
        *error = errorBuffer[0] ? errorBuffer : curl_easy_strerror(r);
        Close();
        return false;
    }
    curl_socket_t fd = CURL_SOCKET_BAD;
    if (curl_easy_getinfo(curl, CURLINFO_ACTIVESOCKET, &fd) != CURLE_OK || fd == CURL_SOCKET_BAD) {
        *error = "no socket";
        Close();
        return false;
    }
    m_fd = int(fd);
    return true;
}

long StreamConnection::Send(const void* data, std::size_t n) {
    if (!m_curl) return -1;
    std::size_t sent = 0;
    const CURLcode r = curl_easy_send(static_cast<CURL*>(m_curl), data, n, &sent);
    if (r == CURLE_AGAIN) return 0;
    return r == CURLE_OK ? long(sent) : -1;
}

long StreamConnection::Receive(void* data, std::size_t n) {
    if (!m_curl) return -1;
    std::size_t got = 0;
    const CURLcode r = curl_easy_recv(static_cast<CURL*>(m_curl), data, n, &got);
    if (r == CURLE_AGAIN) return 0;
    return r == CURLE_OK && got > 0 ? long(got) : -1;
}

void StreamConnection::Close() {
    if (m_curl) curl_easy_cleanup(static_cast<CURL*>(m_curl));
    m_curl = nullptr;
    m_fd = -1;
}

} // namespace Host
