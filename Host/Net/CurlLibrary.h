// The libcurl functions the HTTP client and the stream connections call, looked up in the library
// on a thread other than the frame loop's instead of linked into the program. Linked, libcurl and
// the two dozen libraries it needs (TLS, Kerberos, LDAP, IDN, SSH) were loaded before main on every
// start: about half of the dynamic loader's relocations and a third of the time before main, which
// a thread of the start or a request's own worker can take instead. Only Host/Net sees this table.
#pragma once

#include <curl/curl.h>

#include <string>

namespace Host {

struct CurlLibrary {
    decltype(&::curl_global_init) globalInit;
    decltype(&::curl_share_init) shareInit;
    decltype(&::curl_share_setopt) shareSetopt;
    decltype(&::curl_easy_init) easyInit;
    decltype(&::curl_easy_setopt) easySetopt;
    decltype(&::curl_easy_getinfo) easyGetinfo;
    decltype(&::curl_easy_perform) easyPerform;
    decltype(&::curl_easy_strerror) easyStrerror;
    decltype(&::curl_easy_cleanup) easyCleanup;
    decltype(&::curl_easy_send) easySend;
    decltype(&::curl_easy_recv) easyRecv;
    decltype(&::curl_slist_append) slistAppend;
    decltype(&::curl_slist_free_all) slistFreeAll;
    decltype(&::curl_url) url;
    decltype(&::curl_url_set) urlSet;
    decltype(&::curl_url_get) urlGet;
    decltype(&::curl_free) free;
    decltype(&::curl_url_cleanup) urlCleanup;
    // The cookies, host names and TLS sessions that every transfer shares (null when the library
    // could not make the share: transfers then keep their own).
    CURLSH* share;
};

// The library file a start opens: the one whose interface the program was built against.
constexpr const char* kCurlLibraryFile = "libcurl.so.4";

// The library loaded and started, at the first call in the process: the file opened (and left
// loaded), every function of the table found, the library's global start made and the share set
// up. Null with a reason naming the file or the missing function when it cannot be; the reason
// stays for every later call. Any thread; the first caller does the load (7-14 ms, with the
// dynamic loader's lock held) while later ones wait for it: the start's load-ahead thread begins
// it, so the frame loop's first request normally finds it done.
const CurlLibrary* Curl_Started(std::string* error);

// Tests only: the file the next call of Curl_Started loads (null: kCurlLibraryFile), the library
// loaded before forgotten. No transfer may be running.
void Curl_UseLibraryFile(const char* file);

} // namespace Host
