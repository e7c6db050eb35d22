// Console objects: every diagnostic line of the runner goes through one of these.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

struct tagIConsole {
    virtual ~tagIConsole() = default;
    virtual bool IsOpen() { return true; }
    virtual int Output(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
};

// The runner's console: each line goes to the remote debugger (when forwarding is on), the
// output callback, the system debugger output (when switched on), the console's log file and
// the standard output, in that order.
class TConsole : public tagIConsole {
public:
    // debugLog set: the log file is the one of -debugoutput, else the one of -output.
    explicit TConsole(bool debugLog) : m_debugLog(debugLog) {}
    int Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    // The same with a va_list.
    int OutputV(const char* format, va_list args);

private:
    bool m_debugLog;
};

// Collects text in a growing buffer (error reports are built with it).
class TErrStreamConsole : public tagIConsole {
public:
    TErrStreamConsole();
    ~TErrStreamConsole() override;
    TErrStreamConsole(const TErrStreamConsole&) = delete;
    TErrStreamConsole& operator=(const TErrStreamConsole&) = delete;
    // Appends the formatted text (at most 16,383 characters per call); returns its length.
    int Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    // Appends and returns where the new text starts in the buffer.
    char* Append(const char* format, va_list args);
    // The collected text, owned by the console.
    const char* GetText() const { return m_text ? m_text : ""; }
    std::uint32_t Capacity() const { return m_capacity; }

private:
    std::uint32_t m_capacity;
    char* m_text;
    std::uint32_t m_length = 0;
};

// A console whose Output does nothing.
class DummyConsole : public tagIConsole {
public:
    int Output(const char*, ...) override { return 0; }
};

// The three process-wide consoles. The start-up log console is a DummyConsole until
// -debugoutput is given; from then on it is the debug console.
extern tagIConsole* g_DebugConsole;      // most diagnostics; also the -debugoutput file
extern tagIConsole* g_OutputConsole;     // lines a game developer reads; also the -output file
extern tagIConsole* g_StartupLogConsole; // silent unless -debugoutput is given

// Output switches read by TConsole.
using ConsoleOutputCallback = void (*)(const char* text);
extern ConsoleOutputCallback g_ConsoleOutputCallback; // the debug overlay's log window
extern bool g_ConsoleOutputDebugString;               // -outputdebugstring, "OutputDebugOn"

// Makes the start-up log console print like the debug console (-debugoutput), or silent again.
void Console_EnableStartupLog();
void Console_DisableStartupLog();

// The newest 16 KiB of what the runner's consoles printed: every line is kept as it is output;
// the copy (oldest byte first, at most `capacity`, returns the count) takes no lock and no memory,
// so a crash handler may call it.
void Console_KeepTail(const char* text, std::size_t length);
std::size_t Console_CopyTail(char* out, std::size_t capacity);

// Formats into 1,024 bytes and writes the result to the debug console as text.
int Console_DebugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The byte buffer of the debugger's text builder: printf-style text of up to 4,095 characters
// is appended to it (the builder is the debugger's).
struct DebugTextBuffer {
    char* data = nullptr;
    std::uint32_t capacity = 0;
    std::uint32_t used = 0;
};
// Makes room for `extra` more bytes: the capacity becomes 3/2 of itself (of `extra` when it is
// 0), or 3/2 of used + extra when that is still short; the block comes from the system heap and
// keeps the old bytes. A failed request leaves the buffer as it was and answers false.
bool TextBuffer_Grow(DebugTextBuffer* buffer, std::uint32_t extra);
