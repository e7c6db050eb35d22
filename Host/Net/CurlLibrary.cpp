#include "Host/Net/CurlLibrary.h"

#include "Host/Library/Library.h"

namespace Host {
namespace {
CurlLibrary Curl_Load() {
    CurlLibrary curl;
    // The library's names for this ABI (its soname has stayed 4 across libcurl 7 and 8), with
    // either TLS library.
    LibraryHandle library = LibraryOpenFirst({"libcurl.so.4", "libcurl-gnutls.so.4"});
    if (!library) {
        curl.error = "the network library cannot be loaded: " + LibraryLastError();
        return curl;
    }
#define QF_CURL_FIND(name)                                                                                             \
    curl.name = reinterpret_cast<decltype(curl.name)>(LibrarySymbol(library, #name));                                  \
    if (!curl.name && curl.error.empty()) curl.error = "the network library lacks " #name;
    QF_CURL_FUNCTIONS(QF_CURL_FIND)
#undef QF_CURL_FIND
    return curl;
}
} // namespace

const CurlLibrary& Curl() {
    static const CurlLibrary library = Curl_Load();
    return library;
}

} // namespace Host
