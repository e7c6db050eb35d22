/*
 * Runs a function on a std::thread and keeps its lock, wake-up flag and running flag in one heap
 * State. Start or Lock makes that State on first use; until then WaitForSignal answers -1 and
 * Signal does nothing. Free joins the thread before deleting the State.
 */
#include "Platform/Thread.h"

#include "Host/Thread/Thread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

int Platform_HardwareConcurrency() {
    return Host::HardwareConcurrency();
}

struct CThread::State {
    Host::RecursiveMutex lock;
    std::mutex signalLock; // guards the signalled flag only, so a waiter may hold the record's lock
    std::condition_variable signal;
    bool signalled = false;
    std::thread thread;
    std::atomic<bool> running{false};
};

CThread::~CThread() {
    Free();
}

bool CThread::Start(Function function, void* argument, const char* name, int priority) {
    if (!m_state) m_state = new State;
    // Set before the thread exists: set later, it could overwrite the false of a function that has
    // already returned.
    m_state->running.store(true);
    const std::string threadName = name ? name : "";
    try {
        // An earlier thread must be joined first, since assigning over a joinable std::thread
        // terminates the program.
        m_state->thread = std::thread([this, function, argument, threadName, priority] {
            Host::SetCurrentThreadName(threadName.c_str());
            // 0 below normal, 1 normal, 2 time critical; any other value keeps the system's default.
            if (priority >= 0 && priority <= 2)
                Host::SetCurrentThreadPriority(static_cast<Host::ThreadPriority>(priority));
            m_result = function ? function(argument) : 0;
            // Falls after the result is stored, so a caller that sees it turn false can read
            // m_result.
            m_state->running.store(false);
        });
    } catch (const std::system_error& e) {
        m_errorCode = e.code().value();
        m_state->running.store(false);
        return false;
    }
    return true;
}

void CThread::Lock() {
    if (!m_state) m_state = new State;
    m_state->lock.lock();
}

void CThread::Unlock() {
    if (m_state) m_state->lock.unlock();
}

int CThread::WaitForSignal(std::int64_t micros) {
    if (!m_state) return -1;
    std::unique_lock<std::mutex> hold(m_state->signalLock);
    const auto woken = [this] { return m_state->signalled; };
    bool ok = true;
    if (micros < 0) {
        m_state->signal.wait(hold, woken);
    } else {
        // Rounded down: 1999 waits 1 ms, and 999 gives 0, which only tests the flag.
        ok = m_state->signal.wait_for(hold, std::chrono::milliseconds(micros / 1000), woken);
    }
    if (!ok) return 1;
    // One signal releases one waiter: the first to wake clears the flag and the others wait on. A
    // signal sent before the wait is kept.
    m_state->signalled = false;
    return 0;
}

void CThread::Signal() {
    if (!m_state) return;
    {
        std::lock_guard<std::mutex> hold(m_state->signalLock);
        m_state->signalled = true;
    }
    m_state->signal.notify_all();
}

void CThread::Join() {
    if (m_state && m_state->thread.joinable()) m_state->thread.join();
}

void CThread::Free() {
    if (!m_state) return;
    // A thread still running would use the record after it is gone: wait for it first.
    if (m_state->thread.joinable()) m_state->thread.join();
    delete m_state;
    m_state = nullptr;
}

bool CThread::Running() const {
    return m_state && m_state->running.load();
}
