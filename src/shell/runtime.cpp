#include "shell/runtime.h"

#include <exception>
#include <string>

namespace tavelin::shell {

ThreadPool::ThreadPool(std::size_t max_threads, std::chrono::milliseconds keep_alive)
    : max_threads_(max_threads), keep_alive_(keep_alive) {}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& worker : workers_)
    if (worker.joinable()) worker.join();
}

void ThreadPool::post(std::function<void()> job) {
  std::unique_lock lock(mutex_);
  queue_.push_back(std::move(job));
  if (idle_ >= queue_.size() || live_ >= max_threads_) {
    lock.unlock();
    wake_.notify_one();
    return;
  }
  ++live_;
  // Threads that ended after their keep-alive are joined here, so that the
  // list does not grow with every burst of work.
  std::erase_if(workers_, [](std::thread& t) { return !t.joinable(); });
  workers_.emplace_back([this] { work(); });
}

std::size_t ThreadPool::threads() const {
  std::lock_guard lock(mutex_);
  return live_;
}

void ThreadPool::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (queue_.empty()) {
      if (stopping_) break;
      ++idle_;
      bool woken = wake_.wait_for(lock, keep_alive_, [this] { return stopping_ || !queue_.empty(); });
      --idle_;
      if (!woken) break;
      continue;
    }
    auto job = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    try {
      job();
    } catch (...) {
      // A job that lets an exception escape has nobody to report to; the
      // pool keeps serving the others.
    }
    lock.lock();
  }
  --live_;
  // A thread that leaves on its own detaches, unless the pool is joining it.
  if (!stopping_) {
    for (auto& worker : workers_)
      if (worker.get_id() == std::this_thread::get_id()) worker.detach();
  }
}

Runtime::Runtime() : async_(4, std::chrono::seconds(10)), blocking_(64, std::chrono::seconds(10)) {}

void Runtime::block_on(std::function<void()> task) {
  std::promise<void> done;
  auto finished = done.get_future();
  spawn([&] {
    try {
      task();
      done.set_value();
    } catch (...) {
      done.set_exception(std::current_exception());
    }
  });
  finished.get();
}

std::string task_failure_text(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return std::string("the task failed: ") + e.what();
  } catch (...) {
    return "the task failed with an unknown error";
  }
}

}  // namespace tavelin::shell
