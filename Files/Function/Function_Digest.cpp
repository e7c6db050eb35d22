// The digest, base64 and URL built-ins: MD5 and SHA-1 of texts and files, base64 of texts, and
// handing an address (or a file of the save or bundle area) to the user's browser.
#include "Files/Base/Digest.h"
#include "Files/Code/Console.h"
#include "Files/Code/Convert.h"
#include "Files/Code/Error.h"
#include "Files/Code/RValue.h"
#include "Files/Code/Function.h"
#include "Files/Function/Function_Services.h"
#include "Files/IO/File_Functions.h"
#include "Files/IO/LoadSave.h"
#include "Files/Run/Run_Frame.h"
#include "Platform/MemoryManager.h"

#include <cstring>
#include <spawn.h>
#include <string>
#include <strings.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace {
// The 16-bit units of the unicode digests: a code point above 0xFFFF gives its low 16 bits, then
// the rest (not a surrogate pair).
std::vector<std::uint8_t> Digest_Units(const char* text) {
    std::vector<std::uint8_t> out;
    while (*text) {
        const std::uint32_t cp = Utf8_DecodeNext(text);
        auto unit = [&](std::uint32_t u) {
            out.push_back(static_cast<std::uint8_t>(u & 0xFF));
            out.push_back(static_cast<std::uint8_t>((u >> 8) & 0xFF));
        };
        unit(cp & 0xFFFF);
        if (cp > 0xFFFF) unit(cp >> 16);
    }
    return out;
}

template <class Feed> bool Digest_File(const char* name, Feed feed) {
    if (LoadSave_SaveFileExists(name)) {
        char path[2048];
        if (LoadSave_SavePath(path, sizeof path, name) != 0) return false;
        std::FILE* f = LoadSave_OpenFile(path, "rb");
        if (!f) return false;
        char chunk[2048];
        std::size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) feed(chunk, n);
        std::fclose(f);
        return true;
    }
    if (LoadSave_BundleFileExists(name)) {
        std::size_t n = 0;
        void* bytes = LoadSave_ReadBundleFile(name, &n);
        if (!bytes) return false;
        feed(bytes, n);
        QF_FREE(bytes);
        return true;
    }
    return false;
}

std::string Md5_Of(const void* bytes, std::size_t n) {
    MD5Context c;
    MD5_Init(&c);
    MD5_Update(&c, bytes, static_cast<std::uint32_t>(n));
    MD5_Final(&c);
    return MD5_Text(c);
}

std::string Sha1_Of(const void* bytes, std::size_t n) {
    SHA1Context c;
    SHA1_Init(&c);
    SHA1_Update(&c, bytes, n);
    SHA1_Final(&c);
    return SHA1_Text(c);
}

void F_Md5StringUtf8(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* text = Arg_GetString(args, 0);
    result.SetString(Md5_Of(text, std::strlen(text)).c_str());
}
void F_Md5StringUnicode(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const std::vector<std::uint8_t> u = Digest_Units(Arg_GetString(args, 0));
    result.SetString(Md5_Of(u.data(), u.size()).c_str());
}
void F_Sha1StringUtf8(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* text = Arg_GetString(args, 0);
    result.SetString(Sha1_Of(text, std::strlen(text)).c_str());
}
void F_Sha1StringUnicode(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const std::vector<std::uint8_t> u = Digest_Units(Arg_GetString(args, 0));
    result.SetString(Sha1_Of(u.data(), u.size()).c_str());
}

void F_Md5File(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    MD5Context c;
    MD5_Init(&c);
    const bool ok = Digest_File(Arg_GetString(args, 0), [&](const void* p, std::size_t n) {
        MD5_Update(&c, p, static_cast<std::uint32_t>(n));
    });
    MD5_Final(&c);
    result.SetString(ok ? MD5_Text(c).c_str() : "");
}

void F_Sha1File(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SHA1Context c;
    SHA1_Init(&c);
    const bool ok = Digest_File(Arg_GetString(args, 0), [&](const void* p, std::size_t n) { SHA1_Update(&c, p, n); });
    SHA1_Final(&c);
    result.SetString(ok ? SHA1_Text(c).c_str() : "");
}

void F_Base64Encode(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* text = Arg_GetString(args, 0);
    const int n = static_cast<int>(std::strlen(text));
    std::string out(static_cast<std::size_t>(4 * n / 3 + 4), '\0');
    Base64_Encode(text, n, out.data(), static_cast<int>(out.size()));
    result.SetString(out.c_str());
}

// The decoding stops at the first character outside the alphabet (a line break ends the text).
void F_Base64Decode(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* text = Arg_GetString(args, 0);
    std::string out(3 * std::strlen(text) / 4 + 4, '\0');
    Base64_Decode(text, static_cast<int>(out.size()), out.data(), true);
    result.SetString(out.c_str()); // up to the first NUL
}

// ---- Opening URLs

// Collapses runs of slashes except right after a colon; backslashes become slashes.
std::string Url_Clean(std::string url) {
    for (char& c : url)
        if (c == '\\') c = '/';
    std::string out;
    for (std::size_t i = 0; i < url.size(); ++i) {
        if (url[i] == '/' && !out.empty() && out.back() == '/') {
            const bool afterColon = out.size() >= 2 && out[out.size() - 2] == ':';
            // After "scheme:" the second slash stays; a third would collapse.
            const bool afterColonSlashSlash =
                out.size() >= 3 && out[out.size() - 2] == '/' && out[out.size() - 3] == ':';
            if (!afterColon || afterColonSlashSlash) continue;
        }
        out += url[i];
    }
    return out;
}

// The user's default handler (xdg-open) with the address; 0 when it started, 1 otherwise.
double OpenURL(const char* url) {
    const std::string address = Url_Clean(url);
    pid_t pid = 0;
    char* argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(address.c_str()), nullptr};
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
        g_OutputConsole->Output("OpenURL: ShellExecute failed\n");
        return 1;
    }
    // The handler runs on by itself; a small thread collects its exit so that no zombie is left.
    std::thread([pid] {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }).detach();
    return 0;
}

void Url_Open(RValue& result, int argc, RValue* args, const char* name) {
    // A live wallpaper is told, and the call goes on.
    if (g_RunWallpaperMode) Error_Report("Error :: %s invalid in a Live Wallpaper\n", name);
    result.InitNumber(0);
    if (argc < 1) return (void)Error_Report("Illegal argument count");
    if (args[0].Kind() != VALUE_STRING) return (void)Error_Report("Illegal argument type");
    const std::string url = args[0].GetStringOrEmpty();
    const std::size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 1) {
        char path[1024];
        path[0] = 0;
        if (LoadSave_SaveFileExists(url.c_str()))
            LoadSave_SavePath(path, sizeof path, url.c_str());
        else if (LoadSave_BundleFileExists(url.c_str()))
            LoadSave_BundlePath(path, sizeof path, url.c_str());
        else
            return (void)Error_Report("Protocol missing from URL. Should start with http, https, mailto etc or "
                                      "reference a saved or included file.");
        if (path[0]) {
            result.InitNumber(OpenURL((std::string("file:/") + path).substr(0, 1023).c_str()));
            return;
        }
    }
    if (!strncasecmp(url.c_str(), "file:/", 6) || !strncasecmp(url.c_str(), "javascript:", 11))
        return (void)Error_Report("Requested URI protocol is not supported.");
    result.InitNumber(OpenURL(url.c_str()));
}

void F_UrlOpen(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Url_Open(result, argc, args, "url_open");
}
void F_UrlOpenExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Url_Open(result, argc > 0 ? 1 : 0, args, "url_open_ext");
}
void F_UrlOpenFull(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Url_Open(result, argc > 0 ? 1 : 0, args, "url_open_full");
}
} // namespace

std::string Url_CleanForTest(const std::string& url) {
    return Url_Clean(url);
}

void Function_UrlOpen_Register() {
    Function_Add("url_open", F_UrlOpen, 1, true);
    Function_Add("url_open_ext", F_UrlOpenExt, 2, true);
    Function_Add("url_open_full", F_UrlOpenFull, 3, true);
}

void Function_Digest_Register() {
    Function_Add("base64_encode", F_Base64Encode, 1, true);
    Function_Add("base64_decode", F_Base64Decode, 1, true);
    Function_Add("md5_string_unicode", F_Md5StringUnicode, 1, true);
    Function_Add("md5_string_utf8", F_Md5StringUtf8, 1, true);
    Function_Add("md5_file", F_Md5File, 1, true);
    Function_Add("sha1_string_unicode", F_Sha1StringUnicode, 1, true);
    Function_Add("sha1_string_utf8", F_Sha1StringUtf8, 1, true);
    Function_Add("sha1_file", F_Sha1File, 1, true);
}
