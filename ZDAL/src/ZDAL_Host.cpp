/*
 * Routes memory, files, logging, locks and threads through tables of functions that a host can
 * replace. Each setter copies a complete table or, given null, puts the built-in one back; the
 * Zdal_ helpers, ZdalMutex and ZdalThread then call through the current tables. The shared error
 * text and the formatted log output live here too. Tables should be installed before the engine
 * starts, because memory and threads have to go back to the table they came from.
 */
#include "ZDAL/src/ZDAL_Host.h"

#include "ZDAL/src/ZDOpenAL/ZDOpenAL.h"

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// ---- built-in tables: the C runtime and the standard thread library ----

void* BuiltinAlloc(std::size_t size) {
    // calloc hands out zeroed memory. A size of 0 is raised to 1, so that a null result means only
    // that memory ran out.
    return std::calloc(1, size == 0 ? 1 : size);
}
void* BuiltinAllocAligned(std::size_t, std::size_t size) {
    return BuiltinAlloc(size);
}
void BuiltinFree(void* block) {
    std::free(block);
}

// The outcome is told through a callback, whose return value becomes this function's own. On
// success the callback receives the open file and with it the duty to close it. A null path counts
// as a failed open.
int BuiltinOpen(const char* path, void* user, ZDAL_FileOpened onOpened, ZDAL_FileFailed onFailed) {
    std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) return onFailed(user);
    return onOpened(f, user);
}
int BuiltinClose(void* file) {
    return std::fclose(static_cast<std::FILE*>(file));
}
std::size_t BuiltinRead(void* buffer, std::size_t size, std::size_t count, void* file) {
    return std::fread(buffer, size, count, static_cast<std::FILE*>(file));
}
int BuiltinSeek(void* file, std::int32_t offset, int origin) {
    return std::fseek(static_cast<std::FILE*>(file), offset, origin);
}
std::int32_t BuiltinTell(void* file) {
    return static_cast<std::int32_t>(std::ftell(static_cast<std::FILE*>(file)));
}

void BuiltinLog(int, const char* text) {
    std::fputs(text, stdout);
    // Flushed at once, so that the last message is not left in the buffer if the program dies.
    std::fflush(stdout);
}

void* BuiltinMutexCreate() {
    // Recursive: a thread that holds the lock may take it again, and must unlock it as many times.
    return new std::recursive_mutex();
}
void BuiltinMutexDestroy(void* m) {
    delete static_cast<std::recursive_mutex*>(m);
}
void BuiltinMutexLock(void* m) {
    static_cast<std::recursive_mutex*>(m)->lock();
} // throws system_error
void BuiltinMutexUnlock(void* m) {
    static_cast<std::recursive_mutex*>(m)->unlock();
}

// What a thread handle points to. The stop flag is atomic because the joining thread sets it while
// the running one polls it.
struct BuiltinThreadRecord {
    std::thread thread;
    std::atomic<bool> stop{false};
};

void BuiltinThreadCreate(void** handle, void (*function)(void*), void* argument) {
    auto* record = new BuiltinThreadRecord();
    // The handle is stored before the thread runs, so that the thread can poll it at once.
    *handle = record;
    try {
        record->thread = std::thread([function, argument] { function(argument); });
    } catch (...) {
        *handle = nullptr;
        delete record;
        // A thread that cannot start ends in a system_error, with the record freed and the handle
        // empty. ZdalThread::Start catches it.
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
}

// Requests a stop, waits for the thread and frees the record, so the handle must not be used
// again. The thread function has to poll the stop flag or return by itself, or the wait does not
// end.
void BuiltinThreadJoin(void* handle) {
    auto* record = static_cast<BuiltinThreadRecord*>(handle);
    if (!record) return;
    record->stop.store(true);
    if (record->thread.joinable()) {
        // A thread that joined itself would wait for its own end, so this is refused with an
        // exception.
        if (record->thread.get_id() == std::this_thread::get_id())
            throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
        record->thread.join();
    }
    delete record;
}

void BuiltinSleep(int milliseconds) {
    if (milliseconds <= 0) return;
    // The steady clock is not moved by changes to the system time, and the loop goes back to sleep
    // after an early wake-up.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_until(deadline);
}

bool BuiltinStopRequested(void* handle) {
    auto* record = static_cast<BuiltinThreadRecord*>(handle);
    return record && record->stop.load();
}

constexpr ZDAL_AllocatorFunctions kBuiltinAllocator{BuiltinAlloc, BuiltinAllocAligned, BuiltinFree};
constexpr ZDAL_FilesystemFunctions kBuiltinFiles{BuiltinOpen, BuiltinClose, BuiltinRead, BuiltinSeek, BuiltinTell};
constexpr ZDAL_LoggingFunctions kBuiltinLogging{BuiltinLog};
constexpr ZDAL_MutexFunctions kBuiltinMutex{BuiltinMutexCreate, BuiltinMutexDestroy, BuiltinMutexLock,
                                            BuiltinMutexUnlock};
constexpr ZDAL_ThreadFunctions kBuiltinThreads{BuiltinThreadCreate, BuiltinThreadJoin, BuiltinSleep,
                                               BuiltinStopRequested};

// Memory, files, locks and threads start as the built-in tables, so that no entry is ever called
// empty; the log starts empty, and what is logged before a host installs one is dropped.
ZDAL_AllocatorFunctions g_allocator = kBuiltinAllocator;
ZDAL_FilesystemFunctions g_files = kBuiltinFiles;
ZDAL_LoggingFunctions g_logging = {nullptr};
ZDAL_MutexFunctions g_mutex = kBuiltinMutex;
ZDAL_ThreadFunctions g_threads = kBuiltinThreads;

// One buffer for the whole process. Success does not clear it, so it keeps the text of the latest
// failure.
char g_lastError[1024] = {};

} // namespace

int ZDAL_SetAllocatorFunctions(const ZDAL_AllocatorFunctions* table) {
    if (!table) {
        g_allocator = kBuiltinAllocator;
        return kZdalOk;
    }
    // An incomplete table is refused as a whole and the previous one stays in use. The other
    // setters follow the same rule.
    if (!table->Alloc || !table->AllocAligned || !table->Free)
        return ZDAL_SetLastError(kZdalMissingArgument, "Required allocator function was not supplied\n");
    g_allocator = *table;
    return kZdalOk;
}

int ZDAL_SetFilesystemFunctions(const ZDAL_FilesystemFunctions* table) {
    if (!table) {
        g_files = kBuiltinFiles;
        return kZdalOk;
    }
    if (!table->Open || !table->Close || !table->Read || !table->Seek || !table->Tell)
        return ZDAL_SetLastError(kZdalMissingArgument, "Required filesystem function was not supplied\n");
    g_files = *table;
    return kZdalOk;
}

int ZDAL_SetLoggingFunction(const ZDAL_LoggingFunctions* table) {
    // Null does not restore the silent starting state: it turns on the built-in log, which writes
    // to standard output.
    if (!table) {
        g_logging = kBuiltinLogging;
        return kZdalOk;
    }
    if (!table->Log) return ZDAL_SetLastError(kZdalMissingArgument, "Required logging function was not supplied\n");
    g_logging = *table;
    return kZdalOk;
}

int ZDAL_SetMutexFunctions(const ZDAL_MutexFunctions* table) {
    if (!table) {
        g_mutex = kBuiltinMutex;
        return kZdalOk;
    }
    if (!table->Create || !table->Destroy || !table->Lock || !table->Unlock)
        return ZDAL_SetLastError(kZdalMissingArgument, "Required mutex function was not supplied\n");
    g_mutex = *table;
    return kZdalOk;
}

// The table is looked up on each call, so change it only while no thread is running: a handle must
// be joined by the functions that created it.
int ZDAL_SetThreadFunctions(const ZDAL_ThreadFunctions* table) {
    if (!table) {
        g_threads = kBuiltinThreads;
        return kZdalOk;
    }
    if (!table->Create || !table->Join || !table->Sleep || !table->StopRequested)
        return ZDAL_SetLastError(kZdalMissingArgument, "Required thread function was not supplied\n");
    g_threads = *table;
    return kZdalOk;
}

// Returns the code it is given, so that a caller can store the text and return the error in one
// statement. The code itself is not kept. Text beyond 1023 characters is cut off.
int ZDAL_SetLastError(int code, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(g_lastError, sizeof g_lastError, format, args);
    va_end(args);
    return code;
}

const char* ZDAL_GetLastError() {
    return g_lastError;
}

void ZDAL_Log(int level, const char* format, ...) {
    char text[1024] = {};
    va_list args;
    va_start(args, format);
    // Formats into a local buffer, so threads that log at the same time do not overwrite each
    // other's text.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (g_logging.Log) g_logging.Log(level, text);
}

int ZDAL_CheckALError(const char* step, const char* file, const char* function, int line) {
    const int code = static_cast<int>(zdalGetError());
    if (code != 0)
        ZDAL_Log(kZdalLogError,
                 "OpenAL Error: %d (%s)\n    After: %s\n    In file: %s\n    In function: %s\n    On line: %d\n", code,
                 zdalGetErrorName(code), step, file, function, line);
    return code;
}

void* Zdal_Alloc(std::size_t size) {
    return g_allocator.Alloc(size);
}
void Zdal_Free(void* block) {
    // Null is filtered out here, so a host's Free need not handle it for these calls.
    if (block) g_allocator.Free(block);
}
const ZDAL_FilesystemFunctions& Zdal_Files() {
    return g_files;
}
void Zdal_Sleep(int milliseconds) {
    g_threads.Sleep(milliseconds);
}

// The handle is created through table_, so table_ must be declared before handle_ in the class:
// members are initialised in the order of their declaration.
ZdalMutex::ZdalMutex() : table_(g_mutex), handle_(table_.Create()) {}
ZdalMutex::~ZdalMutex() {
    table_.Destroy(handle_);
}
void ZdalMutex::lock() {
    table_.Lock(handle_);
}
void ZdalMutex::unlock() {
    table_.Unlock(handle_);
}

// A holder carries one thread at a time, so an earlier one is joined first. A failed start is
// logged and not thrown; callers find out by asking Running(), as ZDAL_GroupLoad does.
void ZdalThread::Start(void (*function)(void*), void* argument) {
    Join();
    try {
        g_threads.Create(&handle_, function, argument);
    } catch (const std::exception& e) {
        // Not started: the holder stays empty, so a later join has nothing to wait for.
        handle_ = nullptr;
        ZDAL_Log(kZdalLogError, "Error: Failed to start an audio thread: %s\n", e.what());
    }
}

void ZdalThread::Join() {
    if (!handle_) return;
    void* handle = handle_;
    g_threads.Join(handle);
    // Cleared only after the join returns. Until then the thread may call StopRequested, which
    // answers false for an empty handle, so clearing it earlier would hide the stop request from
    // it.
    handle_ = nullptr;
}

bool ZdalThread::StopRequested() const {
    return handle_ != nullptr && g_threads.StopRequested(handle_);
}
