#pragma once
// The async runtime: a few threads for tasks that must not run on the UI
// thread, and a blocking pool that grows on demand for work that may block
// (screen capture, file and network work). Threads are started lazily.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace tavelin::shell {

class ThreadPool {
 public:
  ThreadPool(std::size_t max_threads, std::chrono::milliseconds keep_alive);
  ~ThreadPool();  // finishes queued work, then joins
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  void post(std::function<void()> job);
  std::size_t threads() const;

 private:
  void work();

  const std::size_t max_threads_;
  const std::chrono::milliseconds keep_alive_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> workers_;
  std::size_t idle_ = 0;
  std::size_t live_ = 0;
  bool stopping_ = false;
};

class Runtime {
 public:
  Runtime();

  // Runs a task on an async thread.
  void spawn(std::function<void()> task) { async_.post(std::move(task)); }

  // Runs work that may block on the blocking pool; the future carries its
  // result or the exception that ended it.
  template <class F>
  auto spawn_blocking(F work) -> std::future<std::invoke_result_t<F>> {
    using R = std::invoke_result_t<F>;
    auto task = std::make_shared<std::packaged_task<R()>>(std::move(work));
    auto result = task->get_future();
    blocking_.post([task] { (*task)(); });
    return result;
  }

  // Runs a task on the runtime and waits for it on the calling thread.
  void block_on(std::function<void()> task);

 private:
  ThreadPool async_;
  ThreadPool blocking_;
};

// The text the runtime gives for a task that ended by an exception.
std::string task_failure_text(const std::exception_ptr& failure);

}  // namespace tavelin::shell
