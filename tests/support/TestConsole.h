// The one console double of the test programs. By its mode it keeps what is printed to it (safe
// from several threads), passes it to standard error (death tests read stderr) or drops it; a
// test may also look at every line as it arrives.
#pragma once

#include "Files/Code/Console.h"

#include <functional>
#include <mutex>
#include <string>

namespace test_support {

class TestConsole final : public tagIConsole {
public:
    enum class Mode { Record, Stderr, Quiet };
    explicit TestConsole(Mode mode = Mode::Record) : m_mode(mode) {}

    int Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));

    // How often part occurs in what was kept.
    int Count(const std::string& part);

    // What was kept; read it when no other thread prints any more, or under lock.
    std::string text;
    std::mutex lock;
    // Called with each line as it arrives, before it is kept.
    std::function<void(const std::string& line)> onLine;

private:
    Mode m_mode;
};

} // namespace test_support
