/*
 * Runs queued functions on a pool of worker threads and on one threadless worker that the main
 * thread drives within a time budget. A job passes from AddJob through ChooseWorker into a
 * worker's ring, and RunOneJob takes the first whose dependencies are finished. Dependencies are
 * counted tokens in the manager's map, and a token no longer there counts as finished. A pool
 * thread is started by a push, ends after a long idle time, and is collected by a later push or by
 * RunMainThreadJobs. Nested locks go in the order m_threadSlot, thread, worker, manager.
 */
#include "Platform/JobManager.h"

#include "Platform/Clock.h"
#include "Platform/Report.h"
#include "Platform/Thread.h"
#include "Host/Time/Clock.h"

#include <cstring>

JobManager* g_JobManager = nullptr;

namespace {
std::atomic<std::int64_t> s_nextJobId{0};
// Just under the wait below, so one full wait without a signal is enough to end the thread:
// 10000000 is more than 9999999.
constexpr std::int64_t kIdleEndMicros = 9999999;
constexpr std::int64_t kIdleWaitMicros = 10000000;
} // namespace

// ---- JobWorker

JobWorker::JobWorker(JobManager* manager, int index, bool threaded)
    : m_manager(manager), m_threaded(threaded), m_ring(new Job*[8]()), m_index(index) {
    Mutex_Create(&m_lock, "JobWorker");
}

JobWorker::~JobWorker() {
    std::lock_guard<std::mutex> slot(m_threadSlot);
    if (m_thread) {
        Mutex_Lock(m_thread->m_termMutex);
        m_thread->m_stop = true;
        Mutex_Unlock(m_thread->m_termMutex);
        m_thread->Signal();
        FreeThread();
    }
    // Jobs still queued are dropped without being run. The thread has been waited for by now, so
    // nothing else takes from the ring.
    for (int i = m_head; m_queued.load() > 0 && i != m_tail; i = (i + 1) % m_capacity) {
        delete[] m_ring[i]->dependencies;
        delete m_ring[i];
    }
    delete[] m_ring;
    Mutex_Destroy(&m_lock);
}

void JobWorker::FreeThread() {
    if (!m_thread) return;
    m_thread->Free(); // waits for the thread
    // The mutex can go only after the wait above, because ThreadMain locks it on every round.
    if (m_thread->m_termMutex) {
        Mutex_Destroy(m_thread->m_termMutex);
        delete m_thread->m_termMutex;
    }
    delete m_thread;
    m_thread = nullptr;
}

// The stop flag is looked at between rounds, so a job that has begun is finished first. The thread
// cannot wait for itself, so it leaves its record behind, and kEnded tells PushJob or ReapThread
// to collect it. That store is its last use of the worker.
int JobWorker::ThreadMain(void* argument) {
    JobWorker* w = static_cast<JobWorker*>(argument);
    for (;;) {
        Mutex_Lock(w->m_thread->m_termMutex);
        const bool stop = w->m_thread->m_stop;
        Mutex_Unlock(w->m_thread->m_termMutex);
        if (stop) break;
        w->RunJobs();
    }
    w->m_state.store(kEnded);
    return 0;
}

std::int64_t JobWorker::PushJob(JobFunction function, void* argument, std::int32_t token,
                                const std::int32_t* dependencies, int dependencyCount) {
    // 1. The job record, its token and dependencies
    Job* job = new Job{s_nextJobId.fetch_add(1), function, argument, token, nullptr, 0};
    // Once queued, the job belongs to the worker, which may run and delete it as soon as the
    // locks are let go: its id is taken now.
    const std::int64_t id = job->id;
    // The token is taken before the job is queued; otherwise a release elsewhere could remove it
    // and let dependent jobs run before this one.
    if (token >= 0) m_manager->AcquireTaskToken(token);
    if (dependencies && dependencyCount > 0) {
        job->dependencies = new std::int32_t[std::size_t(dependencyCount)];
        std::memcpy(job->dependencies, dependencies, sizeof(std::int32_t) * std::size_t(dependencyCount));
        job->dependencyCount = dependencyCount;
    }
    std::lock_guard<std::mutex> slot(m_threadSlot);
    // 2. The worker's thread record locked (waiting out its ending)
    CThread* locked = nullptr;
    if (m_thread) {
        while (m_state.load() == kEnding) {
        }
        locked = m_thread;
        locked->Lock();
    }
    // 3. The job queued in the ring, grown when full
    Mutex_Lock(&m_lock);
    // One slot stays free, because a head equal to the tail means an empty ring to the scan in
    // RunOneJob.
    if (m_queued.load() >= m_capacity - 1) {
        const int old = m_capacity;
        const int grown = old == 0 ? 2 : old * 2;
        Job** ring = new Job*[std::size_t(grown)]();
        std::memcpy(ring, m_ring, sizeof(Job*) * std::size_t(old));
        // A wrapped ring is straightened by moving its front part behind the old end. With
        // capacity 8, head 5 and tail 4, slots 0 to 3 are copied to 8 to 11 and the tail becomes
        // 12, so the jobs run on from 5 to 11.
        if (m_tail < m_head) {
            std::memcpy(ring + old, m_ring, sizeof(Job*) * std::size_t(m_tail));
            m_tail += old;
        }
        delete[] m_ring;
        m_ring = ring;
        m_capacity = grown;
    }
    m_ring[m_tail] = job;
    m_tail = (m_tail + 1) % m_capacity;
    const int queued = m_queued.fetch_add(1) + 1;
    if (queued > m_highWater) m_highWater = queued;
    // 4. The thread has ended: collect it.
    if (m_state.load() == kEnded) {
        // The lock is part of the record that FreeThread deletes, so it is let go first and
        // cleared to keep the end of the method from unlocking it again.
        if (locked == m_thread && locked) locked->Unlock(), locked = nullptr;
        FreeThread();
        m_state.store(kNoThread);
    }
    // 5. An idle thread woken
    if (m_state.load() == kIdle && m_thread) m_thread->Signal();
    // 6. A missing thread started (or restarted)
    if (m_state.load() == kNoThread && m_threaded) {
        if (m_thread) {
            Platform_Report(PlatformReport::Debug, "Job worker thread %d being restarted incorrectly\n", m_index);
            m_thread->Signal();
            Mutex_Lock(m_thread->m_termMutex);
            m_thread->m_stop = true;
            Mutex_Unlock(m_thread->m_termMutex);
            if (locked == m_thread) locked->Unlock(), locked = nullptr;
            FreeThread();
        }
        // The record and its mutex must be in place before Start, since ThreadMain uses both at
        // once.
        m_thread = new CThread();
        m_thread->m_termMutex = new Mutex();
        Mutex_Create(m_thread->m_termMutex, "TermMutex");
        if (m_thread->Start(&JobWorker::ThreadMain, this, "JobWorker", 1)) {
            m_state.store(kWorking);
        } else {
            // No thread: the jobs stay queued and the next push tries again.
            FreeThread();
        }
    }
    // 7. Unlocked; the job id returned
    Mutex_Unlock(&m_lock);
    if (locked) locked->Unlock();
    return id;
}

// Called with the worker's lock held, and takes the manager's lock for each token. A job that
// depends on its own live token never becomes runnable, as that token is released only after the
// job has run.
bool JobWorker::Runnable(const Job& job) {
    if (job.dependencyCount == 0) return true;
    for (int i = 0; i < job.dependencyCount; ++i)
        if (m_manager->TokenExists(job.dependencies[i])) return false;
    return true;
}

bool JobWorker::RunOneJob() {
    if (m_queued.load() == 0) return false;
    Mutex_Lock(&m_lock);
    int found = -1;
    for (int i = m_head; i != m_tail; i = (i + 1) % m_capacity)
        if (Runnable(*m_ring[i])) {
            found = i;
            break;
        }
    if (found < 0) {
        Mutex_Unlock(&m_lock);
        return false;
    }
    Job* job = m_ring[found];
    // The head job fills the gap, so the order of waiting jobs can change: from A, B, C with only
    // C runnable, C is taken and B, A remain.
    if (found != m_head) m_ring[found] = m_ring[m_head];
    m_ring[m_head] = nullptr;
    m_head = (m_head + 1) % m_capacity;
    m_queued.fetch_sub(1);
    // Unlocked before the call, so other threads can push while the job runs and the job itself
    // can push to this worker.
    Mutex_Unlock(&m_lock);

    m_runningJob.store(job->id);
    job->function(job->argument);
    // Released only once the function has returned, so dependent jobs see finished work.
    if (job->token >= 0) m_manager->ReleaseTaskToken(job->token);
    m_runningJob.store(-1);
    delete[] job->dependencies;
    delete job;
    return true;
}

void JobWorker::RunJobs() {
    if (m_queued.load() > 0) {
        m_state.store(kWorking);
        // Releasing a token signals no worker, so a pool thread whose jobs are all blocked sleeps
        // briefly and tests them again.
        if (!RunOneJob() && m_threaded) Host::SleepMicros(250);
        return;
    }
    CThread* thread = m_thread;
    if (thread) thread->Lock();
    Mutex_Lock(&m_lock);
    // A push may have come between the unlocked test above and the taking of the locks, so the
    // count is read again.
    if (m_queued.load() == 0) {
        const std::int64_t now = m_manager->Now();
        // The first empty round only notes the time and turns idle; a later one, still idle, may
        // end the thread.
        if (m_state.load() != kIdle) {
            m_idleSince = now;
            m_state.store(kIdle);
        } else if (m_threaded && now - m_idleSince > kIdleEndMicros && !m_manager->KeepsWorkers()) {
            m_state.store(kEnding);
            thread->Signal();
            Mutex_Lock(thread->m_termMutex);
            thread->m_stop = true;
            Mutex_Unlock(thread->m_termMutex);
            Mutex_Unlock(&m_lock);
            thread->Unlock();
            return;
        }
    }
    Mutex_Unlock(&m_lock);
    if (thread) thread->Unlock();
    // Only a pool thread waits for work; the main-thread worker returns to its frame at once.
    // The signal is kept until taken, so a push made after the locks were released still wakes
    // the thread.
    if (m_threaded && thread && m_state.load() == kIdle) thread->WaitForSignal(kIdleWaitMicros);
}

// m_threadSlot is held throughout, so no push can replace the thread between the check for kEnded
// and the freeing.
bool JobWorker::ReapThread() {
    std::lock_guard<std::mutex> slot(m_threadSlot);
    CThread* thread = m_thread;
    if (!thread) return false;
    thread->Lock();
    Mutex_Lock(&m_lock);
    const bool ended = m_state.load() == kEnded;
    Mutex_Unlock(&m_lock);
    thread->Unlock();
    if (!ended) return false;
    // The thread's own lock goes with the record, so it is freed with only the worker's lock held.
    Mutex_Lock(&m_lock);
    FreeThread();
    m_state.store(kNoThread);
    Mutex_Unlock(&m_lock);
    return true;
}

void JobWorker::Wake() {
    std::lock_guard<std::mutex> slot(m_threadSlot);
    if (m_thread) m_thread->Signal();
}

// ---- JobManager

JobManager::JobManager(int hardwareThreads)
    : m_workerCount(hardwareThreads - 2 < 1 ? 1 : hardwareThreads - 2), m_clock(&Platform_TimeMicros) {}

JobManager::~JobManager() {
    for (JobWorker* w : m_workers) delete w;
    delete m_mainWorker;
    // Destroyed after the workers, because a thread finishing its last job may still release a
    // token under this lock.
    Mutex_Destroy(&m_lock);
}

// Must come before the first push. Creating a worker starts no thread, so nothing can use m_lock
// before it is made here.
void JobManager::Init() {
    for (int i = 0; i < m_workerCount; ++i) m_workers.push_back(new JobWorker(this, i, true));
    m_mainWorker = new JobWorker(this, -1, false);
    Mutex_Create(&m_lock, "JobManager");
}

void JobManager::StartWorkers() {
    // Set before the pushes, so a thread that falls idle finds it and does not end.
    m_keepWorkers.store(true);
    // An empty job queued on a worker without a thread starts its thread.
    for (JobWorker* w : m_workers)
        if (!w->HasThread()) w->PushJob([](void*) {}, nullptr, -1, nullptr, 0);
}

// Returns the first sampled worker that is idle with an empty queue, else the shortest queue, the
// earlier one on a tie. Queue counts leave out the job being run, so the idle test matters: a busy
// worker can show 0. Up to 8 workers are all looked at; above that, 8 random draws are made, which
// may repeat.
JobWorker* JobManager::ChooseWorker() {
    const int samples = m_workerCount < 8 ? m_workerCount : 8;
    JobWorker* best = nullptr;
    for (int s = 0; s < samples; ++s) {
        int index = s;
        if (m_workerCount > 8) {
            m_random = m_random * 1664525u + 1013904223u;
            // The low bits of such a generator repeat after short cycles, so they are shifted out
            // before the remainder is taken.
            index = int((m_random >> 8) % std::uint32_t(m_workerCount));
        }
        JobWorker* w = m_workers[std::size_t(index)];
        if (w->Queued() == 0 && w->GetState() == JobWorker::kIdle) return w;
        if (!best || w->Queued() < best->Queued()) best = w;
    }
    return best;
}

std::int64_t JobManager::AddJob(JobFunction function, void* argument, std::int32_t token,
                                const std::int32_t* dependencies, int dependencyCount, bool onMainThread) {
    // Job ids count up from 0, so -1 cannot be mistaken for an early one.
    if (!function) return -1;
    JobWorker* w = (onMainThread || m_workers.empty()) ? m_mainWorker : ChooseWorker();
    return w->PushJob(function, argument, token, dependencies, dependencyCount);
}

void JobManager::AcquireTaskToken(std::int32_t token) {
    Mutex_Lock(&m_lock);
    if (std::int32_t* count = m_tokens.Find(token))
        ++*count;
    else
        Platform_Report(PlatformReport::Error, "JobManager::AcquireTaskToken() - token %d doesn't exist\n", token);
    Mutex_Unlock(&m_lock);
}

std::int32_t JobManager::CreateTaskToken() {
    Mutex_Lock(&m_lock);
    std::int32_t token = m_nextToken.fetch_add(1);
    // PushJob reads a negative token as none, so once the counter turns negative, numbering starts
    // again at 0.
    if (token < 0) {
        token = 0;
        m_nextToken.store(1);
    }
    // The first count belongs to the creator, who must release it as well: with two jobs pushed on
    // the token the count is 3, and it goes only at the third release.
    m_tokens.Insert(token, 1);
    Mutex_Unlock(&m_lock);
    return token;
}

void JobManager::ReleaseTaskToken(std::int32_t token) {
    Mutex_Lock(&m_lock);
    std::int32_t* count = m_tokens.Find(token);
    if (!count)
        Platform_Report(PlatformReport::Error, "JobManager::ReleaseTaskToken() - token %d doesn't exist\n", token);
    else if (*count == 1)
        m_tokens.Remove(token);
    else if (*count < 1)
        Platform_Report(PlatformReport::Error,
                        "JobManager::ReleaseTaskToken() - token %d has invalid refcount %d - have you missed an "
                        "acquire?\n",
                        token, *count - 1);
    else
        --*count;
    Mutex_Unlock(&m_lock);
}

bool JobManager::TokenExists(std::int32_t token) {
    Mutex_Lock(&m_lock);
    const bool exists = m_tokens.Find(token) != nullptr;
    Mutex_Unlock(&m_lock);
    return exists;
}

// The budget is tested after each round, so a queued job gets a try even with a budget of 0, and a
// long one can overrun. With a budget of 2000 and jobs of 1500, two run and 0 is returned.
std::int64_t JobManager::RunMainThreadJobs(std::int64_t budgetMicros) {
    const std::int64_t deadline = Now() + budgetMicros;
    while (m_mainWorker->Queued() > 0) {
        m_mainWorker->RunJobs();
        if (Now() >= deadline) break;
    }
    // One pool worker a frame, in turn, has its finished thread collected.
    if (!m_workers.empty()) m_workers[std::size_t(m_reapTurn++ % std::uint32_t(m_workerCount))]->ReapThread();
    const std::int64_t left = deadline - Now();
    return left < 0 ? 0 : left;
}

void JobManager_CreateAndInit() {
    if (g_JobManager) return;
    g_JobManager = new JobManager(Platform_HardwareConcurrency());
    g_JobManager->Init();
}

// Without a manager no time is spent, so the whole budget is handed back.
std::int64_t JobManager_RunMainThreadJobs(std::int64_t budgetMicros) {
    return g_JobManager ? g_JobManager->RunMainThreadJobs(budgetMicros) : budgetMicros;
}
