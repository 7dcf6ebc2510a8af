/*
 * Runs the same counting loop under the CRITICAL_SECTION functions and under the CCriticalSection
 * wrapper. The lock and unlock steps are passed in as callables, so both are held to the same
 * total.
 */
#include "host/win/CriticalSection.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{

// Increments a plain int from several threads; only mutual exclusion makes the total exact.
template <typename Lock, typename Unlock> int CountUnder(Lock lock, Unlock unlock)
{
    int counter = 0;
    constexpr int kThreads = 4, kIncrements = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < kIncrements; ++i)
                {
                    lock();
                    lock(); // recursive: the owner may enter again
                    ++counter;
                    // Each entry needs its own leave; after the first one the thread still owns
                    // the section.
                    unlock();
                    unlock();
                }
            });
    for (std::thread& t : threads)
        t.join();
    // All threads are joined by now, so the counter can be read without the lock: 4 * 20000 =
    // 80000.
    return counter;
}

TEST(CriticalSection, ExcludesOtherThreadsAndIsRecursive)
{
    win::CRITICAL_SECTION section;
    win::InitializeCriticalSection(&section);
    EXPECT_EQ(CountUnder([&] { win::EnterCriticalSection(&section); },
                         [&] { win::LeaveCriticalSection(&section); }),
              80000);
    // CountUnder has joined its threads, so nobody can still hold or await the section.
    win::DeleteCriticalSection(&section);

    win::CCriticalSection wrapper;
    EXPECT_EQ(
        CountUnder([&] { EXPECT_TRUE(wrapper.Lock()); }, [&] { EXPECT_TRUE(wrapper.Unlock()); }),
        80000);
}

} // namespace
