#include "Files/Code/Console.h"

#include "Files/Code/ShellHooks.h"
#include "Files/Code/CoreSettings.h"
#include "Host/Sys/DebugOutput.h"
#include "Platform/MemoryManager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

ConsoleOutputCallback g_ConsoleOutputCallback = nullptr;
bool g_ConsoleOutputDebugString = false;

namespace {
// The newest console text, kept for a crash report. Written under its lock; the crash handler
// reads it without one, since the process is ending.
constexpr std::size_t kConsoleTailBytes = 16384;
char s_tail[kConsoleTailBytes];
std::size_t s_tailWritten = 0;
std::mutex s_tailLock;

constexpr int kConsoleLineBytes = 4096;
constexpr int kErrStreamScratchBytes = 16384;
constexpr std::uint32_t kErrStreamInitialCapacity = 102400;

TConsole s_debugConsole(true);
TConsole s_outputConsole(false);
DummyConsole s_startupLogConsole;

// Turns each CR LF pair and each LF CR pair into one LF (the standard output copy).
void Console_FoldLineBreaks(const char* in, char* out, std::size_t outSize) {
    std::size_t o = 0;
    for (std::size_t i = 0; in[i] && o + 1 < outSize;) {
        const char c = in[i];
        const char n = in[i + 1];
        if ((c == '\r' && n == '\n') || (c == '\n' && n == '\r')) {
            out[o++] = '\n';
            i += 2;
        } else {
            out[o++] = c;
            ++i;
        }
    }
    out[o] = 0;
}
} // namespace

tagIConsole* g_DebugConsole = &s_debugConsole;
tagIConsole* g_OutputConsole = &s_outputConsole;
tagIConsole* g_StartupLogConsole = &s_startupLogConsole;

void Console_EnableStartupLog() {
    g_StartupLogConsole = &s_debugConsole;
}
void Console_DisableStartupLog() {
    g_StartupLogConsole = &s_startupLogConsole;
}

int TConsole::Output(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    const int n = OutputV(format, ap);
    va_end(ap);
    return n;
}

int TConsole::OutputV(const char* format, va_list args) {
    if (!format) return 0;
    // Buffers of this call only: any thread may write; lines of two threads may interleave.
    char text[kConsoleLineBytes];
    const int n = std::vsnprintf(text, sizeof text, format, args); // longer lines are cut
    if (n < 0) return 0;
    if (ShellHook_DebuggerTakesConsole()) ShellHook_DebuggerOutput(text);
    if (ConsoleOutputCallback callback = g_ConsoleOutputCallback) callback(text);
    if (g_ConsoleOutputDebugString) Host::OutputDebugText(text);
    const std::string& logFile = m_debugLog ? g_CoreSettings.debugOutputFile : g_CoreSettings.outputFile;
    if (!logFile.empty()) {
        // Opened and closed for every line. A file that cannot be opened gets nothing; the
        // other outputs still happen.
        if (std::FILE* f = ShellHook_OpenLogFile(logFile.c_str())) {
            std::fprintf(f, "%s", text);
            std::fclose(f);
        }
    }
    Console_KeepTail(text, static_cast<std::size_t>(n) < sizeof text ? static_cast<std::size_t>(n) : sizeof text - 1);
    char folded[kConsoleLineBytes];
    Console_FoldLineBreaks(text, folded, sizeof folded);
    std::fputs(folded, stdout);
    std::fflush(stdout);
    return n;
}

TErrStreamConsole::TErrStreamConsole()
    : m_capacity(kErrStreamInitialCapacity), m_text(static_cast<char*>(QF_ALLOC_RAW(kErrStreamInitialCapacity))) {
    // An error can be reported because memory ran out: then the console starts empty and the
    // first text it takes asks for its room again.
    if (m_text)
        m_text[0] = 0;
    else
        m_capacity = 0;
}

TErrStreamConsole::~TErrStreamConsole() {
    QF_FREE(m_text);
}

int TErrStreamConsole::Output(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    const char* start = Append(format, ap);
    va_end(ap);
    return start ? static_cast<int>(std::strlen(start)) : 0;
}

char* TErrStreamConsole::Append(const char* format, va_list args) {
    if (!format) return nullptr;
    // One scratch buffer per thread: two threads may build reports at the same time.
    thread_local char scratch[kErrStreamScratchBytes];
    int n = std::vsnprintf(scratch, sizeof scratch, format, args);
    if (n < 0) return nullptr;
    if (n >= kErrStreamScratchBytes) n = kErrStreamScratchBytes - 1;
    const auto added = static_cast<std::uint32_t>(n);
    if (m_length + added + 2 >= m_capacity) {
        const std::uint32_t grown = m_capacity + added + 1024;
        char* text = static_cast<char*>(QF_REALLOC(m_text, grown));
        if (!text) return nullptr; // the collected text stays as it was
        m_text = text;
        m_capacity = grown;
    }
    char* start = m_text + m_length;
    std::memcpy(start, scratch, added);
    m_length += added;
    m_text[m_length] = 0;
    return start;
}

int Console_DebugPrintf(const char* format, ...) {
    if (!format) return 0;
    char buffer[1024];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buffer, sizeof buffer, format, ap);
    va_end(ap);
    return g_DebugConsole->Output("%s", buffer);
}

bool TextBuffer_Grow(DebugTextBuffer* buffer, std::uint32_t extra) {
    if (!buffer) return false;
    const std::uint64_t base = buffer->capacity ? buffer->capacity : extra;
    std::uint64_t capacity = base * 3 / 2;
    const std::uint64_t needed = std::uint64_t(buffer->used) + extra;
    if (capacity < needed) capacity = needed * 3 / 2;
    if (capacity > 0xFFFFFFFFu) return false; // the capacity is a 32-bit count
    char* data = static_cast<char*>(std::malloc(std::size_t(capacity)));
    if (!data) return false;
    if (buffer->data) {
        std::memcpy(data, buffer->data, buffer->capacity);
        std::free(buffer->data);
    }
    buffer->data = data;
    buffer->capacity = std::uint32_t(capacity);
    return true;
}

void Console_KeepTail(const char* text, std::size_t length) {
    std::lock_guard<std::mutex> lock(s_tailLock);
    for (std::size_t i = 0; i < length; ++i) s_tail[(s_tailWritten + i) % kConsoleTailBytes] = text[i];
    s_tailWritten += length;
}

std::size_t Console_CopyTail(char* out, std::size_t capacity) {
    const std::size_t written = s_tailWritten;
    std::size_t n = written < kConsoleTailBytes ? written : kConsoleTailBytes;
    if (n > capacity) n = capacity;
    const std::size_t start = written - n;
    for (std::size_t i = 0; i < n; ++i) out[i] = s_tail[(start + i) % kConsoleTailBytes];
    return n;
}
