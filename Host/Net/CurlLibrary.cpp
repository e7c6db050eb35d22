#include "Host/Net/CurlLibrary.h"

#include "Host/Library/Library.h"

#include <mutex>

namespace Host {

namespace {
struct CurlState {
    std::mutex mutex; // held through the whole load, so that a second transfer waits for the first's
    std::string file = kCurlLibraryFile;
    bool tried = false;
    bool ok = false;
    std::string error;
    CurlLibrary library{};
};
// Never destroyed: the start's load-ahead thread is detached and may still be loading (holding the
// mutex, reading the file name) while a program that ends at once runs its static destructors.
CurlState& s_curl = *new CurlState;
std::mutex s_shareLocks[CURL_LOCK_DATA_LAST];

void Curl_ShareLock(CURL*, curl_lock_data data, curl_lock_access, void*) {
    s_shareLocks[data].lock();
}
void Curl_ShareUnlock(CURL*, curl_lock_data data, void*) {
    s_shareLocks[data].unlock();
}

template <class Fn> void Curl_Find(LibraryHandle handle, const char* name, Fn* out, std::string* missing) {
    *out = reinterpret_cast<Fn>(LibrarySymbol(handle, name));
    if (!*out && missing->empty()) *missing = name;
}

bool Curl_Load(const char* file, CurlLibrary* lib, std::string* error) {
    const LibraryHandle handle = LibraryOpen(file);
    if (!handle) {
        const std::string reason = LibraryLastError();
        *error = "the HTTP library " + std::string(file) + " could not be loaded" +
                 (reason.empty() ? std::string() : " (" + reason + ")");
        return false;
    }
    // The handle is never closed: a library that may have started threads or registered
    // handlers is not safe to unload.
    std::string missing;
    Curl_Find(handle, "curl_global_init", &lib->globalInit, &missing);
    Curl_Find(handle, "curl_share_init", &lib->shareInit, &missing);
    Curl_Find(handle, "curl_share_setopt", &lib->shareSetopt, &missing);
    Curl_Find(handle, "curl_easy_init", &lib->easyInit, &missing);
    Curl_Find(handle, "curl_easy_setopt", &lib->easySetopt, &missing);
    Curl_Find(handle, "curl_easy_getinfo", &lib->easyGetinfo, &missing);
    Curl_Find(handle, "curl_easy_perform", &lib->easyPerform, &missing);
    Curl_Find(handle, "curl_easy_strerror", &lib->easyStrerror, &missing);
    Curl_Find(handle, "curl_easy_cleanup", &lib->easyCleanup, &missing);
    Curl_Find(handle, "curl_easy_send", &lib->easySend, &missing);
    Curl_Find(handle, "curl_easy_recv", &lib->easyRecv, &missing);
    Curl_Find(handle, "curl_slist_append", &lib->slistAppend, &missing);
    Curl_Find(handle, "curl_slist_free_all", &lib->slistFreeAll, &missing);
    Curl_Find(handle, "curl_url", &lib->url, &missing);
    Curl_Find(handle, "curl_url_set", &lib->urlSet, &missing);
    Curl_Find(handle, "curl_url_get", &lib->urlGet, &missing);
    Curl_Find(handle, "curl_free", &lib->free, &missing);
    Curl_Find(handle, "curl_url_cleanup", &lib->urlCleanup, &missing);
    if (!missing.empty()) {
        *error = "the HTTP library " + std::string(file) + " has no " + missing;
        return false;
    }
    if (lib->globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        *error = "the HTTP library " + std::string(file) + " could not be started";
        return false;
    }
    lib->share = lib->shareInit();
    if (lib->share) {
        lib->shareSetopt(lib->share, CURLSHOPT_LOCKFUNC, Curl_ShareLock);
        lib->shareSetopt(lib->share, CURLSHOPT_UNLOCKFUNC, Curl_ShareUnlock);
        lib->shareSetopt(lib->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
        lib->shareSetopt(lib->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        lib->shareSetopt(lib->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }
    return true;
}
} // namespace

const CurlLibrary* Curl_Started(std::string* error) {
    std::lock_guard<std::mutex> lock(s_curl.mutex);
    if (!s_curl.tried) {
        s_curl.tried = true;
        s_curl.library = CurlLibrary{};
        s_curl.error.clear();
        s_curl.ok = Curl_Load(s_curl.file.c_str(), &s_curl.library, &s_curl.error);
    }
    if (!s_curl.ok && error) *error = s_curl.error;
    return s_curl.ok ? &s_curl.library : nullptr;
}

void Curl_UseLibraryFile(const char* file) {
    std::lock_guard<std::mutex> lock(s_curl.mutex);
    s_curl.file = file ? file : kCurlLibraryFile;
    // The share of a library loaded before is left as it is: its cookies belong to that load.
    s_curl.tried = false;
}

} // namespace Host
