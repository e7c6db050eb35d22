// Stack-trace records: every compiled function links one into a process-wide list while it runs.
// A compiled script's record also holds its call's arguments: the argument variables (`argument`,
// `argument0`.., `argument_count`) read the nearest script record, so a call pays two stores into
// its own record for them and nothing else. Events and built-ins have no arguments of their own.
#pragma once

#include <atomic>

struct RValue;

struct StackTraceRecord {
    StackTraceRecord* next; // the caller's record; null at the bottom
    const char* name;       // the running function (with its qfl_ prefix) or a built-in's name
    int line;               // counted from 0; -1 in records pushed for built-ins
    int argumentCount;      // a script's argument count; -1 in the records of events and built-ins
    RValue** arguments;     // a script's arguments, one pointer each
};

// The innermost record, or null when no compiled code runs.
extern StackTraceRecord* g_StackTraceHead;

inline StackTraceRecord* StackTrace_Push(StackTraceRecord* record, const char* name, int line) {
    record->next = g_StackTraceHead;
    record->name = name;
    record->line = line;
    record->argumentCount = -1;
    record->arguments = nullptr;
    // The crash handler reads the list from a signal, which the compiler cannot see: where the code
    // after the push reaches a callee that it knows never returns and reads nothing (a helper that
    // always writes through null, a trap), GCC drops the record's stores as dead while keeping the
    // head's, and the handler would walk whatever the stack held. The fence keeps the record
    // written before the head names it; it is no machine instruction, only an order the compiler
    // keeps.
    std::atomic_signal_fence(std::memory_order_release);
    g_StackTraceHead = record;
    return record;
}

// The running script call's arguments (the nearest record of a script), or null and a count of 0
// outside any script.
inline RValue** StackTrace_CurrentArguments(int* count) {
    for (const StackTraceRecord* r = g_StackTraceHead; r; r = r->next)
        if (r->argumentCount >= 0) {
            *count = r->argumentCount;
            return r->arguments;
        }
    *count = 0;
    return nullptr;
}

inline void StackTrace_Pop(StackTraceRecord* record) {
    g_StackTraceHead = record->next;
}
