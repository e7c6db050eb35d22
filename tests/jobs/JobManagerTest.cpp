// The job manager: worker choice, task-token ordering, main-thread budgets, idle threads ending
// (with a fake clock) and the token table.
#include "Files/Code/Console.h"
#include "Platform/JobManager.h"
#include "support/TestSupport.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

using test_support::WaitFor;

// The idle clock: set by the test; its reads are counted, so that a test knows a worker has
// looked at the time it was given.
std::atomic<std::int64_t> s_fakeNow{0};
std::atomic<int> s_fakeReads{0};
std::int64_t FakeClock() {
    ++s_fakeReads;
    return s_fakeNow.load();
}
// The budget clock: a microsecond passes at every read, so a budget is a number of steps of the
// main-thread queue, whatever else the machine is doing.
std::atomic<std::int64_t> s_ticks{0};
std::int64_t TickingClock() {
    return ++s_ticks;
}

// Records the order in which jobs ran.
struct Journal {
    std::mutex lock;
    std::vector<int> order;
    std::set<std::thread::id> threads;
};
struct Entry {
    Journal* journal;
    int number;
};
void Record(void* argument) {
    Entry* e = static_cast<Entry*>(argument);
    std::lock_guard<std::mutex> hold(e->journal->lock);
    e->journal->order.push_back(e->number);
    e->journal->threads.insert(std::this_thread::get_id());
}

// Wakes an idle worker until it has read the clock twice more: the first look at the time it was
// given has then been acted on, and the second sees the same time.
void WakeUntilLookedTwice(JobWorker* w) {
    const int reads = s_fakeReads.load();
    EXPECT_TRUE(WaitFor(
        [&] {
            w->Wake();
            return s_fakeReads.load() >= reads + 2;
        },
        "the worker to look at the clock after a wake"));
}

class JobManagerTest : public testing::Test {
protected:
    void SetUp() override { consoles_.To(g_OutputConsole, &output_); }
    void TearDown() override { consoles_.Restore(); }

    test_support::TestConsole output_;
    Journal journal_;
    std::vector<Entry> entries_ = [this] {
        std::vector<Entry> e;
        for (int i = 0; i < 64; ++i) e.push_back({&journal_, i});
        return e;
    }();

private:
    test_support::ConsoleRedirect consoles_;
};

TEST_F(JobManagerTest, PoolSizeFollowsTheHardware) {
    const std::pair<int, int> cases[] = {{1, 1}, {2, 1}, {3, 1}, {4, 2}, {12, 10}};
    for (const auto& [threads, workers] : cases) {
        JobManager m(threads);
        m.Init();
        EXPECT_EQ(m.WorkerCount(), workers) << threads;
    }
}

TEST_F(JobManagerTest, DependentJobWaitsForEveryHolder) {
    JobManager m(4);
    m.Init();
    const std::int32_t token = m.CreateTaskToken();
    // The dependent job is queued first; the holders run before it.
    m.SetClock(&TickingClock);
    m.AddJob(Record, &entries_[9], -1, &token, 1, true);
    for (int i = 0; i < 3; ++i) m.AddJob(Record, &entries_[i], token, nullptr, 0, true);
    m.ReleaseTaskToken(token);
    m.RunMainThreadJobs(1000);
    EXPECT_EQ(journal_.order, (std::vector<int>{0, 1, 2, 9}));
    EXPECT_FALSE(m.TokenExists(token));
}

TEST_F(JobManagerTest, BlockedJobDoesNotHoldBackTheOthers) {
    JobManager m(4);
    m.Init();
    const std::int32_t never = m.CreateTaskToken();
    m.AddJob(Record, &entries_[1], -1, &never, 1, true);
    m.AddJob(Record, &entries_[2], -1, nullptr, 0, true);
    m.AddJob(Record, &entries_[3], -1, nullptr, 0, true);
    // The blocked job keeps the queue non-empty, so the call steps until its budget is spent.
    m.SetClock(&TickingClock);
    m.RunMainThreadJobs(1000);
    EXPECT_EQ(journal_.order, (std::vector<int>{2, 3}));
    EXPECT_EQ(m.MainThreadWorker()->Queued(), 1);
}

TEST_F(JobManagerTest, ZeroBudgetRunsOneJobAndNullFunctionsAreRefused) {
    JobManager m(4);
    m.Init();
    EXPECT_EQ(m.AddJob(nullptr, nullptr, -1, nullptr, 0, true), -1);
    const std::int64_t first = m.AddJob(Record, &entries_[1], -1, nullptr, 0, true);
    EXPECT_EQ(m.AddJob(Record, &entries_[2], -1, nullptr, 0, true), first + 1);
    EXPECT_EQ(m.RunMainThreadJobs(0), 0);
    EXPECT_EQ(journal_.order, (std::vector<int>{1}));
    // The main-thread worker never waits for a signal: stepping its empty queue returns at once.
    // A wait would take the idle wait of ten seconds each time, a minute for the six steps; the
    // bound is half of that, far above any scheduling delay of a loaded machine.
    m.RunMainThreadJobs(0);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 6; ++i) m.MainThreadWorker()->RunJobs();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_EQ(m.MainThreadWorker()->GetState(), JobWorker::kIdle);
}

TEST_F(JobManagerTest, TokenMisuseIsReported) {
    JobManager m(4);
    m.Init();
    const std::int32_t token = m.CreateTaskToken();
    EXPECT_EQ(m.CreateTaskToken(), token + 1);
    m.ReleaseTaskToken(token);
    m.ReleaseTaskToken(token);
    EXPECT_NE(output_.text.find("JobManager::ReleaseTaskToken() - token " + std::to_string(token) + " doesn't exist"),
              std::string::npos)
        << output_.text;
    m.AddJob(Record, &entries_[0], 777, nullptr, 0, true);
    EXPECT_NE(output_.text.find("JobManager::AcquireTaskToken() - token 777 doesn't exist"), std::string::npos);
    m.RunMainThreadJobs(1000);
    EXPECT_EQ(journal_.order, (std::vector<int>{0}));
}

TEST_F(JobManagerTest, PoolJobsRunOnWorkerThreadsAndTheRingGrows) {
    JobManager m(4);
    m.Init();
    const std::int32_t token = m.CreateTaskToken();
    for (int i = 0; i < 40; ++i) m.AddJob(Record, &entries_[i], token, nullptr, 0, false);
    m.ReleaseTaskToken(token);
    std::atomic<bool> done{false};
    m.AddJob([](void* flag) { static_cast<std::atomic<bool>*>(flag)->store(true); }, &done, -1, &token, 1, true);
    ASSERT_TRUE(WaitFor(
        [&] {
            m.RunMainThreadJobs(1000);
            return done.load();
        },
        "the dependent main-thread job after the forty pool jobs"));
    std::lock_guard<std::mutex> hold(journal_.lock);
    EXPECT_EQ(journal_.order.size(), 40u);
    EXPECT_EQ(std::set<int>(journal_.order.begin(), journal_.order.end()).size(), 40u);
    EXPECT_EQ(journal_.threads.count(std::this_thread::get_id()), 0u);
}

TEST_F(JobManagerTest, MainQueueRingWrapsAndGrowsInOrder) {
    JobManager m(4);
    m.Init();
    for (int i = 0; i < 5; ++i) m.AddJob(Record, &entries_[i], -1, nullptr, 0, true);
    for (int i = 0; i < 4; ++i) m.RunMainThreadJobs(0);
    // The ring now starts past its middle: new jobs wrap, then the ring grows.
    for (int i = 5; i < 30; ++i) m.AddJob(Record, &entries_[i], -1, nullptr, 0, true);
    m.SetClock(&TickingClock);
    m.RunMainThreadJobs(1000);
    std::vector<int> expected;
    for (int i = 0; i < 30; ++i) expected.push_back(i);
    EXPECT_EQ(journal_.order, expected);
    EXPECT_GE(m.MainThreadWorker()->HighWater(), 26);
}

TEST_F(JobManagerTest, IdleThreadEndsAfterTenSecondsAndRestarts) {
    s_fakeNow = 1000;
    JobManager m(3); // one pool worker
    m.Init();
    m.SetClock(&FakeClock);
    JobWorker* w = m.Worker(0);
    m.AddJob(Record, &entries_[1], -1, nullptr, 0, false);
    ASSERT_TRUE(WaitFor([&] { return w->GetState() == JobWorker::kIdle; }, "the worker to go idle"));
    // Ten seconds exactly is not yet too long.
    s_fakeNow += 9999999;
    WakeUntilLookedTwice(w);
    EXPECT_EQ(w->GetState(), JobWorker::kIdle);
    s_fakeNow += 2;
    ASSERT_TRUE(WaitFor(
        [&] {
            w->Wake();
            return w->GetState() == JobWorker::kEnded;
        },
        "the idle thread to end"));
    // A finished thread is collected by the frame's reaping, and the next job starts a new one.
    m.RunMainThreadJobs(0);
    EXPECT_EQ(w->GetState(), JobWorker::kNoThread);
    EXPECT_FALSE(w->HasThread());
    m.AddJob(Record, &entries_[2], -1, nullptr, 0, false);
    EXPECT_TRUE(w->HasThread());
    ASSERT_TRUE(WaitFor(
        [&] {
            std::lock_guard<std::mutex> hold(journal_.lock);
            return journal_.order.size() == 2;
        },
        "the job on the new thread"));
}

TEST_F(JobManagerTest, StartedWorkersHaveThreadsAtOnceAndKeepThemWhenIdle) {
    s_fakeNow = 1000;
    JobManager m(4); // two pool workers
    m.Init();
    m.SetClock(&FakeClock);
    EXPECT_FALSE(m.KeepsWorkers());
    m.StartWorkers();
    EXPECT_TRUE(m.KeepsWorkers());
    for (int i = 0; i < m.WorkerCount(); ++i) EXPECT_TRUE(m.Worker(i)->HasThread()) << i;
    JobWorker* w = m.Worker(0);
    ASSERT_TRUE(WaitFor([&] { return w->GetState() == JobWorker::kIdle; }, "the started worker to go idle"));
    // Far past the idle limit the thread stays and still runs the next job.
    s_fakeNow += 60000000;
    WakeUntilLookedTwice(w);
    EXPECT_EQ(w->GetState(), JobWorker::kIdle);
    m.AddJob(Record, &entries_[3], -1, nullptr, 0, false);
    ASSERT_TRUE(WaitFor(
        [&] {
            std::lock_guard<std::mutex> hold(journal_.lock);
            return journal_.order.size() == 1;
        },
        "the job on the kept thread"));
}

TEST(IntIntHashMapTest, InsertFindRemoveKeepEveryOtherKey) {
    IntIntHashMap map(8);
    for (int k = 0; k < 200; ++k) map.Insert(k * 7 - 50, k);
    EXPECT_EQ(map.Count(), 200);
    EXPECT_LE(double(map.Count()), 0.6 * map.Capacity());
    for (int k = 0; k < 200; k += 2) EXPECT_TRUE(map.Remove(k * 7 - 50));
    EXPECT_FALSE(map.Remove(-50));
    for (int k = 0; k < 200; ++k) {
        std::int32_t* v = map.Find(k * 7 - 50);
        if (k % 2 == 0) {
            EXPECT_EQ(v, nullptr) << k;
        } else {
            ASSERT_NE(v, nullptr) << k;
            EXPECT_EQ(*v, k);
        }
    }
    EXPECT_EQ(IntIntHashMap::Hash(0), 1u);
    EXPECT_EQ(IntIntHashMap::Hash(1) & 0x80000000u, 0u);
}

} // namespace
