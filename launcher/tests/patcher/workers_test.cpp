#include "patcher/workers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <stdexcept>

namespace dorva {
namespace {

TEST(RunScopedThreads, WaitsForEveryThreadItStarts) {
  for (const std::size_t count : {0u, 1u, 6u}) {
    std::atomic<std::size_t> finished = 0;
    run_scoped_threads(count, [&] { ++finished; });
    EXPECT_EQ(finished, count);
  }
}

// A thread that throws ends alone; the others run to their end before the fault is reported.
TEST(RunScopedThreads, ReportsAFaultOnceTheOtherThreadsHaveEnded) {
  std::latch all_started(3);
  std::atomic<int> turn = 0;
  std::atomic<int> finished = 0;
  try {
    run_scoped_threads(3, [&] {
      all_started.arrive_and_wait();
      if (turn++ == 0)
        throw std::runtime_error("worker fault");
      ++finished;
    });
    FAIL() << "no fault reported";
  } catch (const PatcherFault& fault) {
    EXPECT_STREQ(fault.what(), "a scoped thread panicked");
  }
  EXPECT_EQ(finished, 2);
}

}  // namespace
}  // namespace dorva
