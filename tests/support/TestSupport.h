// Shared helpers for the test programs.
#pragma once

#include "Files/Code/Console.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace test_support {

// A console that keeps everything printed to it (safe to print to from several threads).
struct RecordingConsole final : tagIConsole {
    std::mutex lock;
    std::string text;
    int Output(const char* format, ...) override {
        va_list ap;
        va_start(ap, format);
        va_list again;
        va_copy(again, ap);
        const int n = std::vsnprintf(nullptr, 0, format, ap);
        va_end(ap);
        std::string line(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
        if (n > 0) std::vsnprintf(line.data(), line.size() + 1, format, again);
        va_end(again);
        std::lock_guard<std::mutex> hold(lock);
        text += line;
        return n;
    }
};

// A console that passes everything to stderr (for death tests, whose checks read stderr).
struct StderrConsole final : tagIConsole {
    int Output(const char* format, ...) override {
        va_list ap;
        va_start(ap, format);
        const int n = std::vfprintf(stderr, format, ap);
        va_end(ap);
        return n;
    }
};

// Points console slots (g_OutputConsole, g_DebugConsole, ...) at a test's consoles and puts back
// what they held before.
class ConsoleRedirect {
public:
    void To(tagIConsole*& slot, tagIConsole* console) {
        m_saved.push_back({&slot, slot});
        slot = console;
    }
    void Restore() {
        for (; !m_saved.empty(); m_saved.pop_back()) *m_saved.back().slot = m_saved.back().was;
    }

private:
    struct Saved {
        tagIConsole** slot;
        tagIConsole* was;
    };
    std::vector<Saved> m_saved;
};

// The messages of the errors in a console's text, without the "ERROR!!! :: " prefix and the
// headline of the long text; the text is cleared, so
// the next call sees only what was reported after this one.
std::vector<std::string> TakeErrorLines(std::string& text);
// The one error line in a console's text ("<n errors>" when there is not exactly one); clears it.
std::string TakeOneErrorLine(std::string& text);

// A script chunk image: the chunk at offset 0 (count and offsets), then the entries {name, code}
// and the names. A null name leaves its offset 0 (an empty slot).
std::vector<std::uint8_t> ScriptChunkImage(const std::vector<const char*>& names,
                                           const std::vector<std::int32_t>& codes);

} // namespace test_support
