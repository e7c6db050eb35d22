// Stack-trace records: every compiled function links one into a process-wide list while it runs.
#pragma once

struct StackTraceRecord {
    StackTraceRecord* next; // the caller's record; null at the bottom
    const char* name;       // the running function (with its qfl_ prefix) or a built-in's name
    int line;               // counted from 0; -1 in records pushed for built-ins
};

// The innermost record, or null when no compiled code runs.
extern StackTraceRecord* g_StackTraceHead;

inline StackTraceRecord* StackTrace_Push(StackTraceRecord* record, const char* name, int line) {
    record->next = g_StackTraceHead;
    record->name = name;
    record->line = line;
    g_StackTraceHead = record;
    return record;
}

inline void StackTrace_Pop(StackTraceRecord* record) {
    g_StackTraceHead = record->next;
}
