// The audio engine's host tables (memory, files, logging, locks, threads), its result codes,
// its last-error text and its log channel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Result codes of every ZDAL_ function.
constexpr int kZdalOk = 0;
constexpr int kZdalFailed = 1;
constexpr int kZdalNotInitialised = 2;
constexpr int kZdalMissingArgument = 3;
constexpr int kZdalNotAllowed = 4;
constexpr int kZdalNoSuchHandle = 5;
constexpr int kZdalNoSuchVoice = 6;
constexpr int kZdalOutOfRange = 7;
constexpr int kZdalNothingToReport = 8;

// Log levels.
constexpr int kZdalLogError = 2;
constexpr int kZdalLogWarning = 3;
constexpr int kZdalLogInfo = 4;
constexpr int kZdalLogTrace = 5;

struct ZDAL_AllocatorFunctions {
    void* (*Alloc)(std::size_t size);
    void* (*AllocAligned)(std::size_t alignment, std::size_t size);
    void (*Free)(void* block);
};

using ZDAL_FileOpened = int (*)(void* file, void* user);
using ZDAL_FileFailed = int (*)(void* user);
struct ZDAL_FilesystemFunctions {
    int (*Open)(const char* path, void* user, ZDAL_FileOpened onOpened, ZDAL_FileFailed onFailed);
    int (*Close)(void* file);
    std::size_t (*Read)(void* buffer, std::size_t elementSize, std::size_t count, void* file);
    int (*Seek)(void* file, std::int32_t offset, int origin);
    std::int32_t (*Tell)(void* file);
};

struct ZDAL_LoggingFunctions {
    void (*Log)(int level, const char* text);
};

struct ZDAL_MutexFunctions {
    void* (*Create)();
    void (*Destroy)(void* mutex);
    void (*Lock)(void* mutex);
    void (*Unlock)(void* mutex);
};

struct ZDAL_ThreadFunctions {
    void (*Create)(void** handle, void (*function)(void*), void* argument);
    void (*Join)(void* handle);
    void (*Sleep)(int milliseconds);
    bool (*StopRequested)(void* handle);
};

// Null installs the built-in table; a table with an entry missing changes nothing (code 3).
int ZDAL_SetAllocatorFunctions(const ZDAL_AllocatorFunctions* table);
int ZDAL_SetFilesystemFunctions(const ZDAL_FilesystemFunctions* table);
int ZDAL_SetLoggingFunction(const ZDAL_LoggingFunctions* table);
int ZDAL_SetMutexFunctions(const ZDAL_MutexFunctions* table);
int ZDAL_SetThreadFunctions(const ZDAL_ThreadFunctions* table);

// Formats into the 1,024-byte last-error text and returns code.
int ZDAL_SetLastError(int code, const char* format, ...) __attribute__((format(printf, 2, 3)));
const char* ZDAL_GetLastError();
void ZDAL_Log(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Reads and clears the source layer's pending error and logs it with the step just performed.
int ZDAL_CheckALError(const char* step, const char* file, const char* function, int line);
#define ZDAL_CHECK(step) ZDAL_CheckALError(step, __FILE__, __func__, __LINE__)

// The wrappers through which the layer calls the installed tables. A table never installed is
// the built-in one here, so that no entry is ever called empty; the log alone starts empty.
void* Zdal_Alloc(std::size_t size);
void Zdal_Free(void* block);
const ZDAL_FilesystemFunctions& Zdal_Files();
void Zdal_Sleep(int milliseconds);

// A mutex of the installed table (re-entrant), owned. It is locked and destroyed through the
// table that made it, so that one made before the host installed its own (a process-wide one)
// still works afterwards.
class ZdalMutex {
public:
    ZdalMutex();
    ~ZdalMutex();
    ZdalMutex(const ZdalMutex&) = delete;
    ZdalMutex& operator=(const ZdalMutex&) = delete;
    void lock();
    void unlock();

private:
    ZDAL_MutexFunctions table_;
    void* handle_;
};

class ZdalLock {
public:
    explicit ZdalLock(ZdalMutex& m) : m_(m) { m_.lock(); }
    ~ZdalLock() { m_.unlock(); }
    ZdalLock(const ZdalLock&) = delete;
    ZdalLock& operator=(const ZdalLock&) = delete;

private:
    ZdalMutex& m_;
};

// A thread of the installed table, owned; Join asks it to stop and waits.
class ZdalThread {
public:
    ZdalThread() = default;
    ~ZdalThread() { Join(); }
    ZdalThread(const ZdalThread&) = delete;
    ZdalThread& operator=(const ZdalThread&) = delete;
    void Start(void (*function)(void*), void* argument);
    void Join();
    // False for an empty holder.
    bool StopRequested() const;
    bool Running() const { return handle_ != nullptr; }
    void* Handle() const { return handle_; }

private:
    void* handle_ = nullptr;
};
