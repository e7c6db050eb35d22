// The job manager: slow work queued as jobs (a function and its argument) on a pool of worker
// threads that start on demand and end after 10 seconds without work, plus one queue drained on
// the main thread in each frame's spare time. Task tokens (reference-counted numbers) order jobs:
// a job does not start while any token it depends on still exists.
//
// Locks, always in this order: a worker's thread lock, the worker's "JobWorker" lock, the
// "JobManager" lock; a thread's "TermMutex" only around its stop flag.
#pragma once

#include "Platform/Mutex.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "Platform/IntIntHashMap.h"

class CThread;
class JobManager;

using JobFunction = void (*)(void* argument);

struct Job {
    std::int64_t id;
    JobFunction function;
    void* argument;
    std::int32_t token;         // held while queued and running; -1 for none
    std::int32_t* dependencies; // owned
    int dependencyCount;
};

class JobWorker {
public:
    enum State : int { kNoThread = 0, kWorking = 1, kIdle = 2, kEnding = 3, kEnded = 4 };

    JobWorker(JobManager* manager, int index, bool threaded);
    ~JobWorker();
    JobWorker(const JobWorker&) = delete;
    JobWorker& operator=(const JobWorker&) = delete;

    std::int64_t PushJob(JobFunction function, void* argument, std::int32_t token, const std::int32_t* dependencies,
                         int dependencyCount);
    // One step of the worker: run a job, or note the idle time (and end an idle thread).
    void RunJobs();
    int Queued() const { return m_queued.load(); }
    int GetState() const { return m_state.load(); }
    int HighWater() const { return m_highWater; }
    bool HasThread() const { return m_thread != nullptr; }
    // Ends a finished thread (state 4): waits for it, frees it, state 0. True when one was reaped.
    bool ReapThread();
    // Wakes an idle thread (tests use it after moving the clock on).
    void Wake();

private:
    friend class JobManager;
    bool RunOneJob();
    bool Runnable(const Job& job);
    void FreeThread();
    static int ThreadMain(void* worker);

    JobManager* m_manager;
    bool m_threaded;
    CThread* m_thread = nullptr;
    Job** m_ring = nullptr;
    int m_head = 0, m_tail = 0;
    std::atomic<int> m_queued{0};
    int m_capacity = 8;
    int m_highWater = 0;
    int m_index;
    std::atomic<int> m_state{kNoThread};
    std::atomic<std::int64_t> m_runningJob{-1};
    Mutex m_lock;
    std::int64_t m_idleSince = -1;
    // Held around every use of the thread record by another thread (queueing, reaping), so that
    // the record is never freed while someone is about to take its lock. Outermost of all.
    std::mutex m_threadSlot;
};

class JobManager {
public:
    using Clock = std::int64_t (*)();

    // The pool has hardwareThreads - 2 workers, at least 1.
    explicit JobManager(int hardwareThreads);
    ~JobManager();
    JobManager(const JobManager&) = delete;
    JobManager& operator=(const JobManager&) = delete;

    // Creates the workers, the main-thread worker, the token table and the lock; starts no thread.
    void Init();
    // -1 (nothing queued) for a null function.
    std::int64_t AddJob(JobFunction function, void* argument, std::int32_t token, const std::int32_t* dependencies,
                        int dependencyCount, bool onMainThread);
    std::int32_t CreateTaskToken();
    void ReleaseTaskToken(std::int32_t token);
    // Runs main-thread jobs until the budget (microseconds) is used up and reaps one finished
    // worker thread; answers the budget left (0 at least).
    std::int64_t RunMainThreadJobs(std::int64_t budgetMicros);

    // Starts every worker's thread now and keeps them from ending when idle, so that queueing a
    // job never starts a thread on the caller's time (the texture streamer queues from the frame).
    void StartWorkers();
    bool KeepsWorkers() const { return m_keepWorkers.load(); }

    int WorkerCount() const { return m_workerCount; }
    JobWorker* Worker(int index) const { return m_workers[std::size_t(index)]; }
    JobWorker* MainThreadWorker() const { return m_mainWorker; }
    bool TokenExists(std::int32_t token);
    // The clock of idle times and budgets (microseconds); Platform_TimeMicros unless replaced.
    void SetClock(Clock clock) { m_clock = clock; }
    std::int64_t Now() const { return m_clock(); }

private:
    friend class JobWorker;
    void AcquireTaskToken(std::int32_t token);
    JobWorker* ChooseWorker();

    std::vector<JobWorker*> m_workers;
    std::atomic<bool> m_keepWorkers{false};
    int m_workerCount;
    JobWorker* m_mainWorker = nullptr;
    std::atomic<std::int32_t> m_nextToken{0};
    IntIntHashMap m_tokens{8};
    Mutex m_lock;
    Clock m_clock;
    std::uint32_t m_random = 0x9E3779B9u;
    std::uint32_t m_reapTurn = 0;
};

// The process's job manager, created at start-up.
extern JobManager* g_JobManager;
void JobManager_CreateAndInit();
std::int64_t JobManager_RunMainThreadJobs(std::int64_t budgetMicros);
