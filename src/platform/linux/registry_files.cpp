/*
 * Keeps each registry hive as one text file, in a subfolder per hive under a root folder.
 * serialize and parse turn a RegNode tree into the line format and back. FileHiveStore reads
 * through a per-hive cache checked against the file's stat fields, and modifies a hive by taking
 * an exclusive flock, changing a copy of the current tree and replacing the file whole through a
 * temporary file and a rename. A mutex orders calls within the process and the lock file orders
 * writers across processes. system_registry builds one such store behind a TreeRegistry on first
 * use.
 */
#include "platform/linux/registry_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/known_folders.h"
#include "platform/registry_tree.h"

namespace tavelin::platform {

namespace fs = std::filesystem;

namespace {

// The text form of a hive:
//   tavelin-registry-hive 1
//   [Name\Name]                 a key, every key of the tree in order
//   "name" 1 48006900...        a value of the key above: type, data in hex
// Names keep printable ASCII; every other UTF-16 unit, and the characters
// that the form itself uses, are written %XXXX, so that any name survives.
constexpr std::string_view header = "tavelin-registry-hive 1";

// Only printable ASCII, minus space and the five characters the format uses, goes out as it is; a
// space becomes %0020.
bool plain(char16_t unit) {
  return unit > 0x20 && unit < 0x7F && unit != '%' && unit != '\\' && unit != '"' && unit != '[' &&
         unit != ']';
}

void put_name(std::string& out, std::u16string_view name) {
  static const char* digits = "0123456789ABCDEF";
  for (char16_t unit : name) {
    if (plain(unit)) {
      out.push_back(static_cast<char>(unit));
    } else {
      out.push_back('%');
      // Every escaped unit gets exactly four upper-case hex digits, high nibble first: é (U+00E9)
      // becomes %00E9, and each half of a surrogate pair is written on its own.
      for (int shift = 12; shift >= 0; shift -= 4) out.push_back(digits[(unit >> shift) & 0xF]);
    }
  }
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The inverse of put_name: it refuses raw characters that put_name would have escaped, and any %
// not followed by four hex digits. Lower-case hex digits are accepted as well.
std::optional<std::u16string> get_name(std::string_view text) {
  std::u16string name;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != '%') {
      if (!plain(static_cast<unsigned char>(text[i]))) return std::nullopt;
      name.push_back(static_cast<unsigned char>(text[i++]));
      continue;
    }
    // A % needs four more characters after it, five in all.
    if (i + 5 > text.size()) return std::nullopt;
    char16_t unit = 0;
    for (std::size_t k = 1; k <= 4; ++k) {
      int d = hex_digit(text[i + k]);
      if (d < 0) return std::nullopt;
      unit = static_cast<char16_t>((unit << 4) | d);
    }
    name.push_back(unit);
    i += 5;
  }
  return name;
}

// Writes the key's header line, then its values, then each child depth-first, so a value line
// always follows the header of its own key. The root's path is empty, which gives [], and path is
// a single buffer that grows for each child and is cut back afterwards.
void write_node(std::string& out, const RegNode& node, std::string& path) {
  out += '[';
  out += path;
  out += "]\n";
  for (const auto& [name, value] : node.values) {
    out += '"';
    put_name(out, name);
    out += "\" ";
    out += std::to_string(static_cast<std::uint32_t>(value.type));
    out += ' ';
    static const char* digits = "0123456789abcdef";
    for (std::uint8_t byte : value.data) {
      // Each byte of data becomes two lower-case hex digits; an empty value ends right after the
      // type and its space.
      out.push_back(digits[byte >> 4]);
      out.push_back(digits[byte & 0xF]);
    }
    out += '\n';
  }
  for (const RegNode& child : node.children) {
    std::size_t mark = path.size();
    // No separator goes before the first name, so a top-level key is written [Software], not
    // [\Software].
    if (!path.empty()) path += '\\';
    put_name(path, child.name);
    write_node(out, child, path);
    path.resize(mark);
  }
}

std::string serialize(const RegNode& root) {
  std::string out(header);
  out += '\n';
  std::string path;
  write_node(out, root, path);
  return out;
}

std::optional<RegNode> parse(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  // The first line must be exactly the header, or the whole text is refused.
  if (!std::getline(in, line) || line != header) return std::nullopt;
  RegNode root;
  RegNode* current = nullptr;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    if (line.front() == '[') {
      if (line.back() != ']') return std::nullopt;
      std::string_view path(line);
      path = path.substr(1, path.size() - 2);
      // Each header is resolved from the root, with each component looked up or created, so keys
      // may appear in any order or more than once.
      current = &root;
      while (!path.empty()) {
        std::size_t end = path.find('\\');
        auto name = get_name(path.substr(0, end));
        // An empty component, as in [\A] or [A\\B], makes the text corrupt.
        if (!name || name->empty()) return std::nullopt;
        current = &current->child_or_create(*name);
        path = end == path.npos ? std::string_view() : path.substr(end + 1);
        // A trailing separator, as in [A\], is refused too.
        if (end != std::string_view::npos && path.empty()) return std::nullopt;
      }
      continue;
    }
    // A value line before any header has no key to belong to.
    if (!current || line.front() != '"') return std::nullopt;
    std::size_t close = line.find('"', 1);
    // The closing quote must be followed by a space and then more text.
    if (close == std::string::npos || close + 1 >= line.size() || line[close + 1] != ' ') return std::nullopt;
    auto name = get_name(std::string_view(line).substr(1, close - 1));
    if (!name) return std::nullopt;
    std::size_t type_end = line.find(' ', close + 2);
    if (type_end == std::string::npos) return std::nullopt;
    std::string type_text = line.substr(close + 2, type_end - close - 2);
    // The type is one to ten decimal digits, and the check that follows keeps it within 32 bits.
    if (type_text.empty() || type_text.find_first_not_of("0123456789") != std::string::npos ||
        type_text.size() > 10)
      return std::nullopt;
    unsigned long long type = std::stoull(type_text);
    if (type > 0xFFFFFFFFull) return std::nullopt;
    std::string_view hex = std::string_view(line).substr(type_end + 1);
    // An odd number of hex digits cannot form whole bytes.
    if (hex.size() % 2) return std::nullopt;
    RegValue value{static_cast<RegType>(type), {}};
    value.data.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
      int hi = hex_digit(hex[i]), lo = hex_digit(hex[i + 1]);
      if (hi < 0 || lo < 0) return std::nullopt;
      value.data.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
    }
    // When the key already holds a value of this name, the later line replaces it instead of
    // adding a second.
    if (RegValue* existing = current->value(*name)) *existing = std::move(value);
    else current->values.emplace_back(std::move(*name), std::move(value));
  }
  return root;
}

// Permission errors, including a file standing where a folder should be, map to access_denied;
// space errors map to disk_full; every other error maps to registry_io_failed.
RegStatus status_from_errno(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
    case ENOTDIR:
    case EEXIST: return win32::access_denied;
    case ENOSPC:
    case EDQUOT: return win32::disk_full;
    default: return win32::registry_io_failed;
  }
}

class FileHiveStore : public HiveStore {
 public:
  explicit FileHiveStore(fs::path folder) : folder_(std::move(folder)) {}

  RegStatus read(Hive hive, std::shared_ptr<const RegNode>& out) override {
    std::lock_guard lock(mutex_);
    return load(hive, out);
  }

  RegStatus modify(Hive hive, const std::function<RegStatus(RegNode&)>& change) override {
    std::lock_guard lock(mutex_);
    fs::path dir = hive_folder(folder_, hive);
    std::error_code error;
    fs::create_directories(dir, error);
    // The hive folder is made first because the lock file lives in it.
    if (error) return status_from_errno(error.value());
    // The lock file orders writers of every process; readers need none,
    // since the hive file is only ever replaced whole.
    int lock_fd = ::open((dir / "hive.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock_fd < 0) return status_from_errno(errno);
    // Closing the descriptor on every return also releases the flock.
    struct Unlock {
      int fd;
      ~Unlock() { ::close(fd); }
    } unlock{lock_fd};
    // A wait interrupted by a signal is retried; any other failure gives up.
    while (::flock(lock_fd, LOCK_EX) != 0)
      if (errno != EINTR) return status_from_errno(errno);

    std::shared_ptr<const RegNode> current;
    // Loading under the flock means the change starts from whatever any process wrote last.
    if (RegStatus status = load(hive, current); status != win32::success) return status;
    // The change works on a copy, so if it fails, the tree that readers share is untouched and no
    // file is written.
    RegNode copy = *current;
    if (RegStatus status = change(copy); status != win32::success) return status;
    std::string text = serialize(copy);
    if (RegStatus status = replace(dir, text); status != win32::success) return status;
    cache_[slot(hive)] = Cached{};  // the next read stats the new file
    return win32::success;
  }

  // False when the read-only marker exists. Otherwise it climbs to the nearest folder that exists,
  // where modify's create_directories would start, and asks access for write permission there.
  bool writable(Hive hive) override {
    fs::path dir = hive_folder(folder_, hive);
    std::error_code error;
    if (fs::exists(dir / read_only_marker, error)) return false;
    fs::path probe = dir;
    while (!probe.empty() && !fs::exists(probe, error)) {
      // A root path is its own parent, so the climb stops there.
      if (probe == probe.parent_path()) break;
      probe = probe.parent_path();
    }
    if (probe.empty() || !fs::is_directory(probe, error)) return false;
    return ::access(probe.c_str(), W_OK) == 0;
  }

 private:
  // The stat fields of the file that root was parsed from; valid is false until a parse succeeds.
  struct Cached {
    bool valid = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    std::shared_ptr<const RegNode> root;
  };

  // Every hive other than local_machine shares slot 1.
  static std::size_t slot(Hive hive) { return hive == Hive::local_machine ? 0 : 1; }

  RegStatus load(Hive hive, std::shared_ptr<const RegNode>& out) {
    fs::path file = hive_folder(folder_, hive) / hive_file_name;
    Cached& cached = cache_[slot(hive)];
    struct stat info {};
    // A missing file or folder reads as an empty tree, and success, so a hive never written looks
    // empty.
    if (::stat(file.c_str(), &info) != 0) {
      if (errno == ENOENT || errno == ENOTDIR) {
        cached = Cached{};
        out = std::make_shared<RegNode>();
        return win32::success;
      }
      return status_from_errno(errno);
    }
    // The parsed tree is reused only while device, inode, size and the nanosecond modification
    // time all match the cached ones.
    if (cached.valid && cached.device == info.st_dev && cached.inode == info.st_ino &&
        cached.size == info.st_size && cached.modified.tv_sec == info.st_mtim.tv_sec &&
        cached.modified.tv_nsec == info.st_mtim.tv_nsec) {
      out = cached.root;
      return win32::success;
    }
    std::ifstream in(file, std::ios::binary);
    // When the stream gives no errno, EIO is used, which maps to registry_io_failed.
    if (!in) return status_from_errno(errno ? errno : EIO);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return win32::registry_io_failed;
    auto root = parse(text);
    // A file that fails to parse is reported corrupt and not cached, so every later read parses it
    // again.
    if (!root) return win32::registry_corrupt;
    cached = Cached{true, info.st_dev, info.st_ino, info.st_size, info.st_mtim,
                    std::make_shared<const RegNode>(std::move(*root))};
    out = cached.root;
    return win32::success;
  }

  static RegStatus replace(const fs::path& dir, const std::string& text) {
    // The temporary file sits in the hive's own folder, so the rename stays on one file system.
    std::string temp = (dir / ".hive.reg.XXXXXX").string();
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return status_from_errno(errno);
    auto give_up = [&](int error) {
      ::close(fd);
      ::unlink(temp.c_str());
      return status_from_errno(error);
    };
    // write may write only part of the text or be interrupted, so the loop continues until every
    // byte is written.
    for (std::size_t done = 0; done < text.size();) {
      ssize_t n = ::write(fd, text.data() + done, text.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        return give_up(errno);
      }
      done += static_cast<std::size_t>(n);
    }
    // mkstemp creates the file with mode 0600, so it is opened up to 0644; the fsync puts the data
    // on disk before the rename publishes it.
    if (::fchmod(fd, 0644) != 0 || ::fsync(fd) != 0) return give_up(errno);
    if (::close(fd) != 0) {
      ::unlink(temp.c_str());
      return status_from_errno(errno);
    }
    // The rename swaps the whole file in one step, so a reader without the lock sees either the
    // old hive or the new one.
    if (::rename(temp.c_str(), (dir / hive_file_name).c_str()) != 0) {
      int error = errno;
      ::unlink(temp.c_str());
      return status_from_errno(error);
    }
    // The folder is synced so the rename itself lasts; a failure here is ignored, since the new
    // file is already in place.
    if (int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir_fd >= 0) {
      ::fsync(dir_fd);
      ::close(dir_fd);
    }
    return win32::success;
  }

  fs::path folder_;
  std::mutex mutex_;
  // One entry per slot, used only with mutex_ held.
  Cached cache_[2];
};

}  // namespace

fs::path hive_folder(const fs::path& folder, Hive hive) {
  return folder / (hive == Hive::local_machine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER");
}

fs::path registry_folder() {
  // TAVELIN_REGISTRY_DIR takes precedence, but only as an absolute path.
  if (const char* dir = std::getenv("TAVELIN_REGISTRY_DIR"); dir && *dir == '/') return fs::path(dir);
  if (auto data = local_data_folder(); data.ok()) return *data / "tavelin-registry";
  // Without a home there is nowhere sensible to keep a hive: reads find
  // nothing there and writes are refused.
  return fs::path("/nonexistent/tavelin-registry");
}

std::unique_ptr<Registry> make_file_registry(const fs::path& folder) {
  return std::make_unique<TreeRegistry>(std::make_shared<FileHiveStore>(folder));
}

Registry& system_registry() {
  // A function-local static is built once, even when several threads call this first, and lives
  // until the program ends.
  static std::unique_ptr<Registry> registry = make_file_registry(registry_folder());
  return *registry;
}

}  // namespace tavelin::platform
