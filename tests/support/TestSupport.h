// Shared helpers for the test programs.
#pragma once

#include "Files/Code/Console.h"
#include "support/TestConsole.h"
#include "Win32/QuillfenM.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace test_support {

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

// Marks the calling thread as the runner's main thread for as long as it lives and then puts back
// the mark it found. A test that makes structs and arrays, copies them or runs the frame's steps
// does what the main thread does: unmarked, the collector and the value code report each such act
// as made off the main thread ("THREAD SAFETY ERROR ..."), and a real report would drown among
// them. A fixture holds one as a member, so the mark covers SetUp and TearDown too.
class MainThreadMark {
public:
    MainThreadMark() : m_was(Runner_IsMainThread()) { Runner_MarkMainThread(); }
    ~MainThreadMark() {
        if (!m_was) Runner_ClearMainThreadMark();
    }
    MainThreadMark(const MainThreadMark&) = delete;
    MainThreadMark& operator=(const MainThreadMark&) = delete;

private:
    bool m_was;
};

// The fixture of tests that need nothing but the main thread's mark.
class MainThreadTest : public ::testing::Test {
    MainThreadMark m_mainThread;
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
