// The runner's thread record: a named thread with a priority, a recursive lock, a wake-up signal
// and a stop flag under a term lock.
#pragma once

#include <cstdint>

struct Mutex;

int Platform_HardwareConcurrency();

class CThread {
public:
    using Function = int (*)(void* argument);
    CThread() = default;
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;
    ~CThread();
    // Priority 0 below normal, 1 normal, 2 time critical; any other value leaves the system's
    // default. False when the thread cannot be created (the error code is kept).
    bool Start(Function function, void* argument, const char* name, int priority);
    void Lock();
    void Unlock();
    // Microseconds (turned into milliseconds; negative waits without limit): 0 when signalled,
    // 1 on time-out, -1 on another error. The signal does not need the record's lock, so a
    // waiter may hold it.
    int WaitForSignal(std::int64_t micros);
    void Signal();
    void Join();
    // Waits for the thread when it still runs, then frees the lock.
    void Free();
    bool Running() const;
    int ErrorCode() const { return m_errorCode; }

    // The stop flag, read and written under the term lock when one is set.
    volatile bool m_stop = false;
    Mutex* m_termMutex = nullptr;
    int m_result = 0;

private:
    struct State;
    State* m_state = nullptr;
    int m_errorCode = 0;
};
