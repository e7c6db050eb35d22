// Runner paths (see Host/Host.h, D1): "\\" and "/" are both separators on input; the system
// gets "/" and scripts get "\\".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Host::Path {

constexpr std::size_t kMaxPathUnits = 260; // the Windows MAX_PATH, in UTF-16 units

inline bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}
// "\\" -> "/": the form handed to the system.
std::string ToSystem(std::string_view path);
// The same into out, whose storage is reused (path must not lie inside out).
void ToSystemInto(std::string& out, std::string_view path);
// "/" -> "\\": the form handed back to scripts.
std::string ToRunner(std::string_view path);
// A leading separator makes a path absolute (there are no drive letters).
bool IsAbsolute(std::string_view path);
// Position of the last separator of either kind, or npos.
std::size_t LastSeparator(std::string_view path);
// The text up to and including the last separator ("" when there is none).
std::string FolderOf(std::string_view path);
// The text after the last separator (the whole text when there is none).
std::string FileNameOf(std::string_view path);
// Lexical normalisation in system form: repeated separators collapse, "." segments go, ".."
// removes the segment before it (never above the root of an absolute path). Targets need not
// exist. A trailing separator is kept.
std::string Normalise(std::string_view path);
// The same into out, whose storage is reused (path must not lie inside out).
void NormaliseInto(std::string& out, std::string_view path);
// The absolute, normalised system form of a path, relative paths taken against the working
// folder.
std::string FullPath(std::string_view path);
// The same into out, whose storage is reused (path must not lie inside out).
void FullPathInto(std::string& out, std::string_view path);
// Joins folder and name with one separator and normalises the result in system form; false
// (out untouched) when the result would be kMaxPathUnits UTF-16 units or longer. Out's storage
// is reused, so a caller that keeps it asks for no memory once it has grown.
bool Join(std::string& out, std::string_view folder, std::string_view name);

} // namespace Host::Path
