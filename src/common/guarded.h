#pragma once
// A value behind one mutex. A holder that leaves its scope by an exception
// marks the value as poisoned: later holders still get the value (what most
// users want), and the few that must refuse can ask `poisoned()`.

#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace tavelin {

template <class T>
class Guarded {
 public:
  class Lock {
   public:
    explicit Lock(Guarded& owner)
        : owner_(&owner),
          lock_(owner.mutex_),
          exceptions_(std::uncaught_exceptions()),
          poisoned_(owner.poisoned_.load()) {}
    Lock(Guarded& owner, std::unique_lock<std::mutex> held)
        : owner_(&owner),
          lock_(std::move(held)),
          exceptions_(std::uncaught_exceptions()),
          poisoned_(owner.poisoned_.load()) {}
    Lock(Lock&&) noexcept = default;
    Lock& operator=(Lock&&) noexcept = default;
    ~Lock() {
      if (lock_.owns_lock() && std::uncaught_exceptions() > exceptions_) owner_->poisoned_ = true;
    }

    T& operator*() const { return owner_->value_; }
    T* operator->() const { return &owner_->value_; }
    // Whether an earlier holder failed inside before this lock was taken.
    bool poisoned() const { return poisoned_; }

   private:
    Guarded* owner_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_;
    bool poisoned_;
  };

  template <class... Args>
  explicit Guarded(Args&&... args) : value_(std::forward<Args>(args)...) {}
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;

  Lock lock() { return Lock(*this); }
  std::optional<Lock> try_lock() {
    std::unique_lock<std::mutex> held(mutex_, std::try_to_lock);
    if (!held.owns_lock()) return std::nullopt;
    return Lock(*this, std::move(held));
  }
  bool poisoned() const { return poisoned_.load(); }
  // For tests and error injection: behave as if a holder had failed inside.
  void mark_poisoned() { poisoned_ = true; }

 private:
  std::mutex mutex_;
  std::atomic<bool> poisoned_{false};
  T value_;
};

// One value shared between threads and the shell's managed values.
template <class T>
using Shared = std::shared_ptr<Guarded<T>>;

template <class T, class... Args>
Shared<T> make_shared_guarded(Args&&... args) {
  return std::make_shared<Guarded<T>>(std::forward<Args>(args)...);
}

}  // namespace tavelin
