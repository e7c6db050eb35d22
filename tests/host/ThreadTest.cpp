#include "Files/Function/Function_Services.h"
#include "Platform/Mutex.h"

#include <gtest/gtest.h>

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

} // namespace
