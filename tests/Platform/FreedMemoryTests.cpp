#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stop_token>
#include <thread>
#include <vector>

#include "Platform/FreedMemory.h"
#include "Platform/MainExecutor.h"
#include "Platform/StartHeap.h"
#include "support/ResidentMemory.h"

namespace tessal {
namespace {

// A worker's heap (not the main one) whose work, freed, lies at its top: the application's
// start fixes the trim limit at glibc's ceiling, under which glibc's own trim leaves that
// top resident.
// Run in a process of its own, so that the heap's limits set here reach no other test.
TEST(FreedMemory, AWorkersFreedHeapGoesBackOnItsThread) {
    if (!start_heap::hasSystemHeap()) GTEST_SKIP() << "the sanitizer's allocator keeps no heap of its own";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            test::setTheApplicationsHeapLimits();
            constexpr long kWork = 24L << 20;
            long held = 0;
            long left = 0;
            std::thread([&] {
                test::fillAndFreeSmallBlocks(kWork);
                held = test::residentBytes();
                freed_memory::returnToSystem();
                left = test::residentBytes();
            }).join();
            std::fprintf(stderr, "held %ld, left %ld\n", held, left);
            std::exit(left < held - kWork / 2 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// A worker's job, on a thread of `start`'s, that fills 24 MiB of its heap in small blocks and
// frees them: once the job has ended, that heap's top is given back, although the trim limit
// the application's start sets keeps it otherwise and glibc hands the heap to the next thread
// as it is. Run in a process of its own, so that the limits set here reach no other test.
void expectAJobsHeapGoesBack(const std::function<void(std::function<void()>)>& start) {
    if (!start_heap::hasSystemHeap()) GTEST_SKIP() << "the sanitizer's allocator keeps no heap of its own";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            test::setTheApplicationsHeapLimits();
            constexpr long kWork = 24L << 20;
            const long before = test::residentBytes();
            std::atomic<long> held{0};
            start([&held] {
                test::fillAndFreeSmallBlocks(kWork);
                held = test::residentBytes();
            });
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while ((held == 0 || test::residentBytes() > before + kWork / 2) &&
                   std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::fprintf(stderr, "before %ld, held %ld, left %ld\n", before, held.load(), test::residentBytes());
            std::exit(held > before + kWork / 2 && test::residentBytes() < before + kWork / 2 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(FreedMemory, ADetachedJobsHeapGoesBackOnceItEnds) {
    expectAJobsHeapGoesBack([](std::function<void()> job) { startDetachedWork(std::stop_token{}, std::move(job)); });
}

TEST(FreedMemory, APromptJobsHeapGoesBackOnceItEnds) {
    expectAJobsHeapGoesBack([](std::function<void()> job) { startPromptWork(std::stop_token{}, std::move(job)); });
}

// Workers that finish at once hand back together; in a process whose allocator has not yet
// been set up by then (the sanitizers' builds, a start on several threads) the first of
// them sets it up, and none reads the heaps half made.
TEST(FreedMemory, WorkersHandingBackAtOnceAllEnd) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            constexpr int kWorkers = 16;
            std::barrier together(kWorkers);
            std::vector<std::thread> workers;
            for (int index = 0; index < kWorkers; ++index)
                workers.emplace_back([&together, index] {
                    together.arrive_and_wait();
                    if (index % 2 == 0)
                        freed_memory::returnToSystem([] { std::free(std::malloc(1 << 20)); });
                    else
                        freed_memory::returnThreadHeapTop();
                });
            for (auto& worker : workers) worker.join();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tessal
