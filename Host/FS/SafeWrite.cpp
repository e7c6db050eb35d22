#include "Host/FS/SafeWrite.h"

#include "Host/FS/FileSystem.h"
#include "Host/FS/Path.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace Host {

bool WriteFileReplacing(std::string_view path, const void* bytes, std::size_t size) {
    const std::string target = ResolveSystemPath(path);
    const std::size_t cut = target.rfind('/');
    const std::string name = cut == std::string::npos ? target : target.substr(cut + 1);
    std::string temp = (cut == std::string::npos ? std::string() : target.substr(0, cut + 1)) + "." + name + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    // mkstemp makes the file 0600; a saved file gets the usual permissions.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    const auto* p = static_cast<const char*>(bytes);
    std::size_t left = size;
    bool ok = true;
    while (ok && left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    const int savedErrno = errno;
    ok = (::close(fd) == 0) && ok;
    // The data is on the disk before the rename, so whichever name the folder holds after a crash
    // names a whole file; the folder itself is not flushed (that would only make the new name
    // durable sooner, at twice the cost).
    if (ok && ::rename(temp.c_str(), target.c_str()) == 0) return true;
    errno = ok ? errno : savedErrno;
    const int keep = errno;
    ::unlink(temp.c_str());
    errno = keep;
    return false;
}

std::string RealPathOfPrefix(std::string_view path) {
    std::string sys = Path::Normalise(Path::ToSystem(path));
    std::string rest;
    while (!sys.empty()) {
        char buffer[PATH_MAX];
        if (::realpath(sys.c_str(), buffer)) {
            std::string out = buffer;
            if (!rest.empty()) out += (out.size() > 1 ? "/" : "") + rest;
            return out;
        }
        const std::size_t cut = sys.find_last_of('/');
        if (cut == std::string::npos) return path.empty() ? std::string() : Path::Normalise(Path::ToSystem(path));
        const std::string segment = sys.substr(cut + 1);
        rest = rest.empty() ? segment : segment + "/" + rest;
        sys = cut == 0 ? "/" : sys.substr(0, cut);
        if (sys == "/" && ::realpath("/", buffer)) return "/" + rest;
    }
    return std::string(path);
}

} // namespace Host
