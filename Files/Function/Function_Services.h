// Services of the built-in function library that the runner shell and the script runtime call:
// the runner clock and sleep, the thread record and message boxes are complete (the text codecs
// are in Files/Support/Support_Text.h); the registrars and the pause-event step are minimal until their areas are
// built.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Files/Support/Support_Text.h"

struct Mutex;

// The runner clock: microseconds since Platform_InitTimer.
void Platform_InitTimer();
std::int64_t Platform_TimeMicros();
// The absolute clock reading taken at Platform_InitTimer (mixed into the seed of randomize).
std::int64_t Platform_TimerStartStamp();
// Returns at once for 0 or less; caps the time at 3,000,000. Not precise: one sleep of the whole
// time. Precise: a sleep that leaves the sleep margin (g_SleepMargin ms), then a spin on the clock.
void Platform_SleepMicros(std::int64_t micros, bool precise);
int Platform_HardwareConcurrency();
// A plain sleep of whole milliseconds (debugger and audio threads).
void Platform_SleepMillis(int millis);
// The variable's value as new UTF-8 text from the memory manager (the caller frees it), or null
// when it is not set.
char* Platform_GetEnvUtf8(const char* name);
// Shows the text in a message box titled with the window caption; on standard error when there
// is no display (headless).
void Platform_MessageBox(const char* text);
// The open-file dialog for a game file; null when nothing was chosen.
const char* Platform_ChooseGameFile();

void Runtime_PauseEventStep();
void Runner_RequestPauseEvent();

void Function_Math_Register();
void Function_Misc_Register();
void Function_Zandor_Register();
void Function_Uwp_Register();

// The runner's thread record.
class CThread {
public:
    using Function = int (*)(void* argument);
    CThread() = default;
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;
    ~CThread();
    // Priority 0 below normal, 1 normal, 2 time critical. False when the thread cannot be
    // created (the error code is kept).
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
