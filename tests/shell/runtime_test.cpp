/*
 * Tests of Runtime and ThreadPool. spawn_blocking runs work off the caller's thread and returns a
 * future that carries either the value or the exception, and several such tasks run at the same
 * time. A task started with spawn may wait on blocking work, and block_on runs its work and
 * rethrows any failure. Idle pool threads leave after their keep-alive, and the pool starts
 * threads again on the next post.
 */
#include "shell/runtime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>

namespace tavelin::shell {
namespace {

TEST(RuntimeTest, BlockingWorkRunsBesideTheCallerAndCarriesItsResult) {
  Runtime runtime;
  auto caller = std::this_thread::get_id();
  // -1 would mean the work ran on the caller's thread; 42 proves it ran on another one.
  auto result = runtime.spawn_blocking([caller] { return std::this_thread::get_id() != caller ? 42 : -1; });
  EXPECT_EQ(result.get(), 42);
}

TEST(RuntimeTest, AnExceptionEndsOnlyItsOwnTask) {
  Runtime runtime;
  auto failed = runtime.spawn_blocking([]() -> int { throw std::runtime_error("boom"); });
  auto fine = runtime.spawn_blocking([] { return 7; });
  try {
    failed.get();
    FAIL() << "the exception was lost";
  } catch (...) {
    // task_failure_text puts "the task failed: " in front of the exception's message.
    EXPECT_EQ(task_failure_text(std::current_exception()), "the task failed: boom");
  }
  // The first task's exception does not affect the second task.
  EXPECT_EQ(fine.get(), 7);
}

TEST(RuntimeTest, SeveralBlockingTasksRunAtOnce) {
  // Each task waits until all have started: this finishes only when the
  // pool runs them side by side.
  Runtime runtime;
  constexpr int kTasks = 6;
  std::atomic<int> started{0};
  std::vector<std::future<bool>> results;
  for (int i = 0; i < kTasks; ++i)
    results.push_back(runtime.spawn_blocking([&] {
      ++started;
      // The 10 s deadline makes a pool that runs the tasks one at a time return false instead of
      // hanging.
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (started.load() < kTasks && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return started.load() == kTasks;
    }));
  for (auto& result : results) EXPECT_TRUE(result.get());
}

TEST(RuntimeTest, AsyncTasksMayWaitForBlockingWork) {
  Runtime runtime;
  std::promise<int> done;
  // The async task blocks on the future, so this finishes only if the blocking work gets a thread
  // meanwhile.
  runtime.spawn([&] { done.set_value(runtime.spawn_blocking([] { return 5; }).get()); });
  EXPECT_EQ(done.get_future().get(), 5);
}

TEST(RuntimeTest, BlockOnWaitsAndPassesFailuresOn) {
  Runtime runtime;
  int value = 0;
  runtime.block_on([&] { value = 3; });
  EXPECT_EQ(value, 3);
  EXPECT_THROW(runtime.block_on([] { throw std::runtime_error("x"); }), std::runtime_error);
}

TEST(ThreadPoolTest, IdleThreadsLeaveAfterTheirKeepAlive) {
  ThreadPool pool(4, std::chrono::milliseconds(20));
  std::promise<void> ran;
  pool.post([&] { ran.set_value(); });
  ran.get_future().get();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Polls for up to 5 s until every thread has left after its 20 ms keep-alive.
  while (pool.threads() != 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(pool.threads(), 0u);
  std::promise<void> again;
  // Work posted after all threads have left must still run.
  pool.post([&] { again.set_value(); });
  again.get_future().get();
}

}  // namespace
}  // namespace tavelin::shell
