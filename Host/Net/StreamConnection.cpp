/*
 * Uses libcurl only to connect, with TLS when asked, and then moves raw bytes over that
 * connection. Open stores the handle and function table that Send, Receive and Close work through;
 * without a handle, both transfers return -1.
 */
#include "Host/Net/StreamConnection.h"

#include "Host/Net/CurlLibrary.h"

namespace Host {

namespace {
// A nonzero result makes libcurl abort the connect; a null flag means it cannot be cancelled.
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
    const CurlLibrary* lib = Curl_Started(error);
    if (!lib) return false;
    CURL* curl = lib->easyInit();
    if (!curl) {
        *error = "out of memory";
        return false;
    }
    // Stored before connecting, so that Close can free the handle on the failure paths below.
    m_curl = curl;
    m_lib = lib;
    // An IPv6 address needs brackets to keep its colons apart from the port's: "::1" with port 443
    // gives "[::1]:443".
    const std::string name = bracketed ? "[" + host + "]" : host;
    const std::string url = std::string(secure ? "https://" : "http://") + name + ":" + std::to_string(port) + "/";
    char errorBuffer[CURL_ERROR_SIZE] = {};
    lib->easySetopt(curl, CURLOPT_URL, url.c_str());
    lib->easySetopt(curl, CURLOPT_CONNECT_ONLY, 1L);
    lib->easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
    // libcurl reads 0 as its own long default, so a spent timeout becomes 1 ms.
    lib->easySetopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(timeoutMs > 0 ? timeoutMs : 1));
    lib->easySetopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    lib->easySetopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    lib->easySetopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    // libcurl calls the progress function, and so sees the cancel flag, only with this option off.
    lib->easySetopt(curl, CURLOPT_NOPROGRESS, 0L);
    lib->easySetopt(curl, CURLOPT_XFERINFOFUNCTION, &StreamConnection_Progress);
    lib->easySetopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(cancel));
    const CURLcode r = lib->easyPerform(curl);
    if (r != CURLE_OK) {
        *error = errorBuffer[0] ? errorBuffer : lib->easyStrerror(r);
        Close();
        return false;
    }
    curl_socket_t fd = CURL_SOCKET_BAD;
    if (lib->easyGetinfo(curl, CURLINFO_ACTIVESOCKET, &fd) != CURLE_OK || fd == CURL_SOCKET_BAD) {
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
    const CURLcode r = m_lib->easySend(static_cast<CURL*>(m_curl), data, n, &sent);
    // 0 means the socket would block: try again later. A positive result may be less than n.
    if (r == CURLE_AGAIN) return 0;
    return r == CURLE_OK ? long(sent) : -1;
}

long StreamConnection::Receive(void* data, std::size_t n) {
    if (!m_curl) return -1;
    std::size_t got = 0;
    const CURLcode r = m_lib->easyRecv(static_cast<CURL*>(m_curl), data, n, &got);
    if (r == CURLE_AGAIN) return 0;
    // Success with no bytes means the peer closed the connection; it gives -1, since 0 already
    // means nothing has arrived yet.
    return r == CURLE_OK && got > 0 ? long(got) : -1;
}

void StreamConnection::Close() {
    // The cleanup also closes the socket, so m_fd is only reset.
    if (m_curl) m_lib->easyCleanup(static_cast<CURL*>(m_curl));
    m_curl = nullptr;
    m_fd = -1;
}

} // namespace Host
