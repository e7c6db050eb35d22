#include "Host/FS/Path.h"

#include "Host/Base/Text.h"
#include "Host/FS/FileSystem.h"

#include <vector>

namespace Host::Path {

std::string ToSystem(std::string_view path) {
    std::string out(path);
    for (char& c : out)
        if (c == '\\') c = '/';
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

std::string Normalise(std::string_view path) {
    const bool absolute = IsAbsolute(path);
    const bool trailing = !path.empty() && IsSeparator(path.back());
    std::vector<std::string_view> parts;
    std::size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && IsSeparator(path[i])) ++i;
        std::size_t j = i;
        while (j < path.size() && !IsSeparator(path[j])) ++j;
        const std::string_view seg = path.substr(i, j - i);
        i = j;
        if (seg.empty() || seg == ".") continue;
        if (seg == "..") {
            if (!parts.empty() && parts.back() != "..") {
                parts.pop_back();
            } else if (!absolute) {
                parts.push_back(seg);
            }
            continue;
        }
        parts.push_back(seg);
    }
    std::string out = absolute ? "/" : "";
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (k) out += '/';
        out += parts[k];
    }
    if (trailing && !parts.empty()) out += '/';
    if (out.empty()) out = trailing ? "./" : ".";
    return out;
}

std::string FullPath(std::string_view path) {
    if (IsAbsolute(path)) return Normalise(path);
    std::string base = FS().WorkingDirectory();
    base += '/';
    base += path;
    return Normalise(base);
}

bool Join(std::string& out, std::string_view folder, std::string_view name) {
    std::string joined(folder);
    if (!joined.empty() && !IsSeparator(joined.back()) && !name.empty()) joined += '/';
    joined += name;
    std::string result = Normalise(joined);
    if (Utf16Length(result) >= kMaxPathUnits) return false;
    out = std::move(result);
    return true;
}

} // namespace Host::Path
