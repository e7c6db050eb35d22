#include "Files/Function/Function_Services.h"
#include "Files/Run/FrameTiming.h"
#include "Platform/Mutex.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <ctime>
#include <thread>
#include <vector>

namespace {

TEST(RunnerMutex, IsReentrantAndExcludesOtherThreads) {
    Mutex m;
    ASSERT_EQ(Mutex_Create(&m, "test"), &m);
    ASSERT_TRUE(Mutex_Lock(&m));
    ASSERT_TRUE(Mutex_Lock(&m)); // a critical section may be entered again by its owner
    Mutex_Unlock(&m);
    Mutex_Unlock(&m);

    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                Mutex_Lock(&m);
                ++counter;
                Mutex_Unlock(&m);
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, 80000);
    Mutex_Destroy(&m);
    EXPECT_EQ(m.section, nullptr);
}

TEST(RunnerThread, RunsSignalsAndTimesOut) {
    CThread thread;
    static std::atomic<int> ran{0};
    static int s_seven = 7;
    ran = 0;
    ASSERT_TRUE(thread.Start([](void* arg) { return ran = *static_cast<int*>(arg); }, &s_seven, "Test Thread", 1));
    thread.Join();
    EXPECT_EQ(ran.load(), 7);
    EXPECT_EQ(thread.m_result, 7);

    CThread waiter;
    waiter.Lock(); // a waiter may hold the record's lock
    EXPECT_EQ(waiter.WaitForSignal(20000), 1);
    waiter.Signal();
    EXPECT_EQ(waiter.WaitForSignal(-1), 0);
    waiter.Unlock();
}

// The nice value a thread started with each priority runs at: 0 lowers it by one step, 1 keeps
// it, and a value outside 0 to 2 keeps the system's default too.
TEST(RunnerThread, APriorityOutsideTheThreeLevelsKeepsTheSystemDefault) {
    const int parent = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
    if (parent >= 19) GTEST_SKIP() << "the test runs at the lowest priority already";
    struct Row {
        int priority;
        int nice;
    };
    for (const Row& r : {Row{0, parent + 1}, Row{1, parent}, Row{-1, parent}, Row{3, parent}}) {
        static std::atomic<int> seen{0};
        seen = -100;
        CThread thread;
        ASSERT_TRUE(thread.Start(
            [](void*) {
                seen = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
                return 0;
            },
            nullptr, "Priority Test", r.priority));
        thread.Join();
        EXPECT_EQ(seen.load(), r.nice) << "priority " << r.priority;
    }
}

// A precise sleep with a margin of 0 (the planner's) leaves nothing to spin: the timer waits the
// whole time to the microsecond, where whole milliseconds would spin away the 0.99 ms left over.
TEST(PreciseSleep, WithNoMarginItWaitsOnTheTimerInsteadOfSpinning) {
    const int margin = g_SleepMargin;
    g_SleepMargin = 0;
    timespec before{}, after{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
    Platform_SleepMicros(10990, true);
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
    g_SleepMargin = margin;
    const long long cpuMicros = (after.tv_sec - before.tv_sec) * 1000000LL + (after.tv_nsec - before.tv_nsec) / 1000;
    EXPECT_LT(cpuMicros, 250);
}

} // namespace
