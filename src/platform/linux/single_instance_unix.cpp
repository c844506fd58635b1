#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <glib.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/single_instance_channel.h"

namespace tavelin::platform {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The sender's message: dwData (8 bytes) and cbData (4 bytes), little-endian,
// then cbData bytes. The answer: the result as 8 bytes.
constexpr std::size_t header_size = 12;
// Larger than any command line; a longer message is dropped unanswered.
constexpr std::uint32_t payload_limit = 64u << 20;
constexpr auto receive_timeout = std::chrono::seconds(10);

struct Fd {
  int fd = -1;
  explicit Fd(int value = -1) : fd(value) {}
  Fd(Fd&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      reset();
      fd = std::exchange(other.fd, -1);
    }
    return *this;
  }
  ~Fd() { reset(); }
  void reset() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

bool private_folder(const fs::path& folder) {
  struct stat info {};
  return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
         (info.st_mode & 077) == 0;
}

// The user's runtime folder: a folder only this user may enter.
std::optional<fs::path> runtime_folder() {
  if (const char* dir = std::getenv("XDG_RUNTIME_DIR"); dir && *dir == '/' && private_folder(dir)) return fs::path(dir);
  fs::path fallback = fs::path("/tmp") / ("tavelin-" + std::to_string(::getuid()));
  if (::mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  if (!private_folder(fallback)) return std::nullopt;
  return fallback;
}

// Names become file names: anything but a few safe characters is dropped.
std::string file_safe(std::string_view name) {
  std::string out;
  for (char c : name)
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_') out.push_back(c);
  return out;
}

std::optional<sockaddr_un> socket_address(std::string_view class_name, std::string_view window_name) {
  auto folder = runtime_folder();
  if (!folder) return std::nullopt;
  std::string path = (*folder / (file_safe(class_name) + "." + file_safe(window_name))).string();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return std::nullopt;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

bool same_user_peer(int fd, std::uint32_t* process = nullptr) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
  if (process) *process = static_cast<std::uint32_t>(credentials.pid);
  return credentials.uid == ::getuid();
}

// Reads or writes everything before the deadline.
bool transfer(int fd, std::uint8_t* data, std::size_t size, bool writing, Clock::time_point deadline) {
  std::size_t done = 0;
  while (done < size) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd waiting{fd, static_cast<short>(writing ? POLLOUT : POLLIN), 0};
    int ready = ::poll(&waiting, 1, static_cast<int>(std::min<long long>(left, 1000)));
    if (ready < 0 && errno != EINTR) return false;
    if (ready <= 0) continue;
    ssize_t n = writing ? ::send(fd, data + done, size - done, MSG_NOSIGNAL) : ::recv(fd, data + done, size - done, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

class LockFileMutex : public NamedMutex {
 public:
  explicit LockFileMutex(Fd fd) : fd_(std::move(fd)) {}
  // Closing the file releases the lock.
 private:
  Fd fd_;
};

class SocketWindow : public FoundWindow {
 public:
  SocketWindow(Fd fd, std::uint32_t owner) : fd_(std::move(fd)), owner_(owner) {}
  std::uint32_t owner_process() const override { return owner_; }

  std::optional<std::intptr_t> send_copy_data(std::uint64_t data, std::span<const std::uint8_t> payload,
                                              std::chrono::milliseconds timeout) override {
    if (fd_.fd < 0) return std::nullopt;
    auto deadline = Clock::now() + timeout;
    // cbData is the low 32 bits of the length, as on Windows.
    auto size = static_cast<std::uint32_t>(payload.size());
    std::vector<std::uint8_t> message(header_size + size);
    for (int i = 0; i < 8; ++i) message[i] = static_cast<std::uint8_t>(data >> (8 * i));
    for (int i = 0; i < 4; ++i) message[8 + i] = static_cast<std::uint8_t>(size >> (8 * i));
    if (size) std::memcpy(message.data() + header_size, payload.data(), size);
    std::uint8_t answer[8];
    bool ok = transfer(fd_.fd, message.data(), message.size(), true, deadline) &&
              transfer(fd_.fd, answer, sizeof answer, false, deadline);
    fd_.reset();
    if (!ok) return std::nullopt;
    std::uint64_t result = 0;
    for (int i = 7; i >= 0; --i) result = (result << 8) | answer[i];
    return static_cast<std::intptr_t>(result);
  }

 private:
  Fd fd_;
  std::uint32_t owner_;
};

// State shared between the window, its listener thread and the tasks it
// posts to the UI thread, which may run after the window is gone.
struct WindowState {
  CopyDataProcedure procedure;
  std::mutex mutex;
  std::condition_variable done;
  bool destroyed = false;  // set and read on the UI thread, and by the listener under `mutex`
};

class SocketMessageWindow : public MessageWindow {
 public:
  SocketMessageWindow(Fd listener, std::string path, CopyDataProcedure procedure, UiPost post)
      : listener_(std::move(listener)), wake_(::eventfd(0, EFD_CLOEXEC)), path_(std::move(path)),
        state_(std::make_shared<WindowState>()), post_(std::move(post)) {
    state_->procedure = std::move(procedure);
    struct stat info {};
    if (::stat(path_.c_str(), &info) == 0) inode_ = info.st_ino;
    thread_ = std::thread([this] { listen(); });
  }

  ~SocketMessageWindow() override {
    {
      std::lock_guard lock(state_->mutex);
      state_->destroyed = true;
    }
    state_->done.notify_all();
    std::uint64_t one = 1;
    if (wake_.fd >= 0) (void)!::write(wake_.fd, &one, sizeof one);
    if (thread_.joinable()) thread_.join();
    struct stat info {};
    if (::stat(path_.c_str(), &info) == 0 && info.st_ino == inode_) ::unlink(path_.c_str());
  }

 private:
  void listen() {
    while (true) {
      pollfd waiting[2] = {{listener_.fd, POLLIN, 0}, {wake_.fd, POLLIN, 0}};
      int ready = ::poll(waiting, 2, -1);
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0 || waiting[1].revents) return;
      Fd peer(::accept4(listener_.fd, nullptr, nullptr, SOCK_CLOEXEC));
      if (peer.fd < 0) continue;
      if (!same_user_peer(peer.fd)) continue;
      serve(peer.fd);
      std::lock_guard lock(state_->mutex);
      if (state_->destroyed) return;
    }
  }

  void serve(int fd) {
    auto deadline = Clock::now() + receive_timeout;
    std::uint8_t header[header_size];
    if (!transfer(fd, header, sizeof header, false, deadline)) return;
    std::uint64_t data = 0;
    std::uint32_t size = 0;
    for (int i = 7; i >= 0; --i) data = (data << 8) | header[i];
    for (int i = 3; i >= 0; --i) size = (size << 8) | header[8 + i];
    if (size > payload_limit) return;
    auto payload = std::make_shared<std::vector<std::uint8_t>>(size);
    if (size && !transfer(fd, payload->data(), size, false, deadline)) return;

    // The procedure runs on the UI thread; the sender waits for its answer.
    auto answer = std::make_shared<std::optional<std::intptr_t>>();
    auto state = state_;
    post_([state, data, payload, answer] {
      std::intptr_t result = 0;
      {
        std::lock_guard lock(state->mutex);
        if (state->destroyed) return;
      }
      result = state->procedure(data, *payload);
      {
        std::lock_guard lock(state->mutex);
        *answer = result;
      }
      state->done.notify_all();
    });
    {
      std::unique_lock lock(state_->mutex);
      state_->done.wait(lock, [&] { return answer->has_value() || state_->destroyed; });
      if (!answer->has_value()) return;
    }
    std::uint8_t reply[8];
    auto value = static_cast<std::uint64_t>(**answer);
    for (int i = 0; i < 8; ++i) reply[i] = static_cast<std::uint8_t>(value >> (8 * i));
    transfer(fd, reply, sizeof reply, true, Clock::now() + receive_timeout);
  }

  Fd listener_;
  Fd wake_;
  std::string path_;
  ino_t inode_ = 0;
  std::shared_ptr<WindowState> state_;
  UiPost post_;
  std::thread thread_;
};

}  // namespace

MutexOutcome create_named_mutex(std::string_view name) {
  auto folder = runtime_folder();
  if (!folder) return {};
  fs::path path = *folder / (file_safe(name) + ".lock");
  Fd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (fd.fd < 0) return {};
  if (::flock(fd.fd, LOCK_EX | LOCK_NB) == 0)
    return {MutexCreation::created, std::make_unique<LockFileMutex>(std::move(fd))};
  if (errno == EWOULDBLOCK) return {MutexCreation::already_exists, std::make_unique<LockFileMutex>(std::move(fd))};
  return {};
}

std::unique_ptr<FoundWindow> find_instance_window(std::string_view class_name, std::string_view window_name) {
  auto address = socket_address(class_name, window_name);
  if (!address) return nullptr;
  Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (fd.fd < 0) return nullptr;
  if (::connect(fd.fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) return nullptr;
  std::uint32_t owner = 0;
  if (!same_user_peer(fd.fd, &owner)) return nullptr;
  return std::make_unique<SocketWindow>(std::move(fd), owner);
}

void allow_set_foreground_window(std::uint32_t) {}

UiPost main_context_post() {
  return [](std::function<void()> task) {
    auto* heap = new std::function<void()>(std::move(task));
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          (*static_cast<std::function<void()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  };
}

std::unique_ptr<MessageWindow> create_message_window(std::string_view class_name, std::string_view window_name,
                                                     CopyDataProcedure procedure, UiPost post) {
  auto address = socket_address(class_name, window_name);
  if (!address) return nullptr;
  Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (fd.fd < 0) return nullptr;
  // A socket left by an instance that died is in the way; the caller owns
  // the mutex, so no live instance uses it.
  ::unlink(address->sun_path);
  if (::bind(fd.fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) return nullptr;
  ::chmod(address->sun_path, 0600);
  if (::listen(fd.fd, 8) != 0) {
    ::unlink(address->sun_path);
    return nullptr;
  }
  if (!post) post = main_context_post();
  return std::make_unique<SocketMessageWindow>(std::move(fd), address->sun_path, std::move(procedure),
                                               std::move(post));
}

}  // namespace tavelin::platform
