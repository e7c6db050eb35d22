/*
 * Formats printed text according to the mode chosen at construction; recorded output gathers in
 * one string, which Count searches under the same lock that Output appends under.
 */
#include "support/TestConsole.h"

#include <cstdarg>
#include <cstdio>

namespace test_support {

int TestConsole::Output(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    if (m_mode == Mode::Quiet) {
        va_end(ap);
        return 0;
    }
    if (m_mode == Mode::Stderr) {
        const int n = std::vfprintf(stderr, format, ap);
        va_end(ap);
        return n;
    }
    va_list again;
    // The measuring pass uses up ap, so the writing pass needs its own copy.
    va_copy(again, ap);
    const int n = std::vsnprintf(nullptr, 0, format, ap);
    va_end(ap);
    std::string line(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
    if (n > 0) std::vsnprintf(line.data(), line.size() + 1, format, again);
    va_end(again);
    // Runs before the lock is taken, so the callback may itself call Count.
    if (onLine) onLine(line);
    std::lock_guard<std::mutex> hold(lock);
    text += line;
    return n;
}

int TestConsole::Count(const std::string& part) {
    std::lock_guard<std::mutex> hold(lock);
    int count = 0;
    // An empty part would match without advancing, and the loop would never end.
    if (part.empty()) return 0;
    // Steps past each match, so overlaps are not counted: "aa" occurs once in "aaa".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

} // namespace test_support
