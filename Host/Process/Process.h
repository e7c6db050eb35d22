// The running process: its own path, priorities and the debugger. Reached through
// Host::Proc() so that a test can put a fake in its place.
#pragma once

#include <string>

namespace Host {

enum class ProcessPriority { Normal, AboveNormal, High };

// Every priority call returns 0 on success or the system error code (errno) on failure.
class Process {
public:
    virtual ~Process() = default;
    // Full path of the running program in system form (computed once).
    virtual std::string ExePath();
    virtual int Pid();
    // High = nice -10, above normal = nice -5; an unprivileged process gets EACCES.
    virtual int SetPriority(ProcessPriority priority);
    // The calling thread's highest priority (nice -2 for this thread).
    virtual int SetCurrentThreadHighest();
    // Power throttling has no Linux counterpart: always succeeds.
    virtual int IgnoreTimerResolutionThrottling();
    // There is no multimedia class scheduler: registration fails with ERROR_CALL_NOT_IMPLEMENTED
    // (0x78), and so the critical priority is never asked for.
    virtual int RegisterGamesTask();
    virtual int SetGamesTaskCritical();
    // True when a tracer (debugger) is attached.
    virtual bool DebuggerAttached();
};

Process& Proc();
void SetProcess(Process* process); // null restores the real one

} // namespace Host
