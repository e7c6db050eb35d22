// libcurl, opened when the first transfer or connection needs it: linked into the program, it and
// the two dozen libraries it needs (TLS, Kerberos, LDAP, IDN, ...) were loaded and relocated at
// every start, before `main`, by a program that may never make a request. Only Host/Net sees it.
#pragma once

// The calls go through pointers: libcurl's compile-time option checks are macros of the same names.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <string>

namespace Host {

#define QF_CURL_FUNCTIONS(F)                                                                                           \
    F(curl_easy_cleanup)                                                                                               \
    F(curl_easy_getinfo)                                                                                               \
    F(curl_easy_init)                                                                                                  \
    F(curl_easy_perform)                                                                                               \
    F(curl_easy_recv)                                                                                                  \
    F(curl_easy_send)                                                                                                  \
    F(curl_easy_setopt)                                                                                                \
    F(curl_easy_strerror)                                                                                              \
    F(curl_global_init)                                                                                                \
    F(curl_share_init)                                                                                                 \
    F(curl_share_setopt)                                                                                               \
    F(curl_slist_append)                                                                                               \
    F(curl_slist_free_all)                                                                                             \
    F(curl_url)                                                                                                        \
    F(curl_url_cleanup)                                                                                                \
    F(curl_url_set)

struct CurlLibrary {
#define QF_CURL_DECLARE(name) decltype(&::name) name = nullptr;
    QF_CURL_FUNCTIONS(QF_CURL_DECLARE)
#undef QF_CURL_DECLARE
    std::string error; // empty when the library and every function were found
};

// Opened by the first caller, kept for the rest of the run; safe from any thread.
const CurlLibrary& Curl();

} // namespace Host
