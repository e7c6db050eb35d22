#include "Host/FS/Path.h"

#include "Host/Base/Text.h"
#include "Host/FS/FileSystem.h"

namespace Host::Path {

void ToSystemInto(std::string& out, std::string_view path) {
    out.assign(path);
    for (char& c : out)
        if (c == '\\') c = '/';
}

std::string ToSystem(std::string_view path) {
    std::string out;
    ToSystemInto(out, path);
    return out;
}

std::string ToRunner(std::string_view path) {
    std::string out(path);
    for (char& c : out)
        if (c == '/') c = '\\';
    return out;
}

bool IsAbsolute(std::string_view path) {
    return !path.empty() && IsSeparator(path[0]);
}

std::size_t LastSeparator(std::string_view path) {
    return path.find_last_of("\\/");
}

std::string FolderOf(std::string_view path) {
    const std::size_t p = LastSeparator(path);
    return p == std::string_view::npos ? std::string() : std::string(path.substr(0, p + 1));
}

std::string FileNameOf(std::string_view path) {
    const std::size_t p = LastSeparator(path);
    return std::string(p == std::string_view::npos ? path : path.substr(p + 1));
}

// The kept segments are built in place in out: a ".." takes the last one off again, so only the
// leading ".." of a relative path ever stay in front of the others.
void NormaliseInto(std::string& out, std::string_view path) {
    const bool absolute = IsAbsolute(path);
    const bool trailing = !path.empty() && IsSeparator(path.back());
    out.clear();
    if (absolute) out += '/';
    const std::size_t base = out.size();
    std::size_t parts = 0, leadingUp = 0;
    std::size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && IsSeparator(path[i])) ++i;
        std::size_t j = i;
        while (j < path.size() && !IsSeparator(path[j])) ++j;
        const std::string_view seg = path.substr(i, j - i);
        i = j;
        if (seg.empty() || seg == ".") continue;
        if (seg == "..") {
            if (parts > leadingUp) {
                out.resize(parts == 1 ? base : out.rfind('/'));
                --parts;
                continue;
            }
            if (absolute) continue;
            ++leadingUp;
        }
        if (parts) out += '/';
        out.append(seg);
        ++parts;
    }
    if (trailing && parts) out += '/';
    if (out.empty()) out = trailing ? "./" : ".";
}

std::string Normalise(std::string_view path) {
    std::string out;
    NormaliseInto(out, path);
    return out;
}

void FullPathInto(std::string& out, std::string_view path) {
    if (IsAbsolute(path)) return NormaliseInto(out, path);
    thread_local std::string base;
    FS().WorkingDirectoryInto(base);
    base += '/';
    base += path;
    NormaliseInto(out, base);
}

std::string FullPath(std::string_view path) {
    std::string out;
    FullPathInto(out, path);
    return out;
}

bool Join(std::string& out, std::string_view folder, std::string_view name) {
    thread_local std::string joined, result;
    joined.assign(folder);
    if (!joined.empty() && !IsSeparator(joined.back()) && !name.empty()) joined += '/';
    joined += name;
    NormaliseInto(result, joined);
    if (Utf16Length(result) >= kMaxPathUnits) return false;
    out.assign(result);
    return true;
}

} // namespace Host::Path
