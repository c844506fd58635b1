#pragma once
// A command from the page: its name, its arguments, the window it came from
// and the one-shot reply through which exactly one answer goes back.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace tavelin::shell {

class App;

// Answers one pending call of the page. Exactly one of the send calls takes
// effect; later ones are ignored. Any thread may answer: the backend carries
// the answer to the UI thread. A reply dropped unanswered answers with an
// error, so that the page's promise always settles.
class Reply {
 public:
  virtual ~Reply() = default;
  // A success body as JSON text.
  void json(std::string text) { if (claim()) send_json(std::move(text)); }
  // A success body of raw bytes.
  void bytes(std::vector<std::uint8_t> data) { if (claim()) send_bytes(std::move(data)); }
  // A failure, with its text.
  void error(std::string text) { if (claim()) send_error(std::move(text)); }
  bool answered() const { return answered_.load(); }

 protected:
  // Implementations call this from their destructor.
  void settle_if_dropped() { error("the command ended without an answer"); }
  virtual void send_json(std::string text) = 0;
  virtual void send_bytes(std::vector<std::uint8_t> data) = 0;
  virtual void send_error(std::string text) = 0;

 private:
  bool claim() { return !answered_.exchange(true); }
  std::atomic<bool> answered_{false};
};

// Arguments arrive as a JSON value, normally an object; a page that passes a
// byte array sends raw bytes instead, which no command accepts.
using RawBytes = std::vector<std::uint8_t>;
using Arguments = std::variant<nlohmann::json, RawBytes>;

struct Request {
  std::string name;
  Arguments arguments = nlohmann::json::object();
  std::string window;  // label of the sending window
  App* app = nullptr;  // the application handle; outlives every request
  std::unique_ptr<Reply> reply;
};

// The shell's own rejection texts. They are sentences, never one snake_case word.
std::string not_found_text(const std::string& command);
std::string rejection_text(const std::string& command, const std::string& key, const std::string& reason);

}  // namespace tavelin::shell
