#pragma once
// What a single running instance needs of the system: a named mutex (who
// came first), a hidden message window that others find by class and title
// (who to tell), and the copy-data message (what to tell: a number and
// bytes, answered by a number). The Windows meaning: CreateMutexW,
// FindWindowW, SendMessageTimeoutW with WM_COPYDATA, a tool window whose
// procedure runs on the UI thread.
//
// Here: a lock file and a Unix-domain socket in the user's runtime folder
// ($XDG_RUNTIME_DIR, else a private folder under /tmp), named from the
// mutex, class and window names. The socket carries dwData and the payload
// bytes unchanged and only takes peers of the same user. A process that
// dies releases both by itself.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavelin::platform {

// An open handle to a named mutex; destroying it releases and closes it.
class NamedMutex {
 public:
  virtual ~NamedMutex() = default;
};

enum class MutexCreation { created, already_exists, failed };

struct MutexOutcome {
  MutexCreation creation = MutexCreation::failed;
  std::unique_ptr<NamedMutex> handle;  // also for already_exists: the handle stays open
};

// CreateMutexW with initial ownership.
MutexOutcome create_named_mutex(std::string_view name);

// A running instance's window, found and ready for one message.
class FoundWindow {
 public:
  virtual ~FoundWindow() = default;
  // The process that owns the window, 0 when unknown.
  virtual std::uint32_t owner_process() const = 0;
  // SendMessageTimeoutW(WM_COPYDATA): the window procedure's answer, or
  // nothing when the send failed or timed out.
  virtual std::optional<std::intptr_t> send_copy_data(std::uint64_t data, std::span<const std::uint8_t> payload,
                                                      std::chrono::milliseconds timeout) = 0;
};

// FindWindowW by class and window name.
std::unique_ptr<FoundWindow> find_instance_window(std::string_view class_name, std::string_view window_name);

// AllowSetForegroundWindow: lets that process take the focus. Nothing to do
// here, where the window manager decides.
void allow_set_foreground_window(std::uint32_t process);

// Runs a task on the UI thread; the message window's procedure runs there.
using UiPost = std::function<void(std::function<void()>)>;
// Posts to the thread that runs GLib's default main context (the UI loop).
UiPost main_context_post();

// The window procedure's copy-data case: dwData and the payload, answering
// the sender's result.
using CopyDataProcedure = std::function<std::intptr_t(std::uint64_t data, std::span<const std::uint8_t> payload)>;

// The hidden message window; destroying it is DestroyWindow.
class MessageWindow {
 public:
  virtual ~MessageWindow() = default;
};

// RegisterClassExW and CreateWindowExW; nothing when it cannot be made.
// Messages queue until the UI loop runs.
std::unique_ptr<MessageWindow> create_message_window(std::string_view class_name, std::string_view window_name,
                                                     CopyDataProcedure procedure, UiPost post);

}  // namespace tavelin::platform
