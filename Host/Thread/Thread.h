// Threads and locks of the runner.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <thread>

namespace Host {

// A Windows critical section is re-entrant: so is this.
using RecursiveMutex = std::recursive_mutex;
// A slim reader-writer lock.
using RWLock = std::shared_mutex;
// Waits on any lock kind, the recursive one included (a waiter holding it once).
using CondVar = std::condition_variable_any;

enum class ThreadPriority { BelowNormal = 0, Normal = 1, TimeCritical = 2 };

// The number of hardware threads, at least 1.
int HardwareConcurrency();
// The system id of the calling thread.
std::uint32_t CurrentThreadId();
// Names the calling thread for debuggers (cut to 15 bytes).
void SetCurrentThreadName(const char* name);
// Best effort: below normal = nice +1, time critical = SCHED_FIFO when permitted; silent.
void SetCurrentThreadPriority(ThreadPriority priority);

// The stand-in for FlushProcessWriteBuffers: every running thread of the process passes a full
// memory barrier before the call returns, so a thread that orders its own accesses only against
// the compiler is still seen in order by the caller. EnableProcessBarrier prepares it once and
// tells whether the system offers it (false: callers use ordinary locked operations instead).
// Preparing it is cheap while the process has one thread; with more, the system waits for a
// grace period first.
bool EnableProcessBarrier();
void ProcessBarrier();

} // namespace Host
