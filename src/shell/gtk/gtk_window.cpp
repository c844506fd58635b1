#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "shell/assets.h"
#include "shell/bridge_script.h"
#include "shell/gtk/gtk_internal.h"
#include "shell/gtk/x11.h"

namespace tavelin::shell::gtk {

namespace {

// One pending call of the page. Answers travel to the UI thread, where the
// WebKit objects live; whoever answers first wins (Reply guarantees one).
class GtkReply final : public Reply {
 public:
  GtkReply(GtkApp& app, WebKitScriptMessageReply* reply, JSCContext* context)
      : app_(app), reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
  ~GtkReply() override { settle_if_dropped(); }

 protected:
  void send_json(std::string text) override { finish(ok_envelope(text)); }
  void send_error(std::string text) override { finish(error_envelope(text)); }
  void send_bytes(std::vector<std::uint8_t> data) override {
    std::string token = app_.reply_bytes().put(std::move(data));
    finish(bytes_envelope(std::string(kOrigin) + std::string(kReplyBytesPath) + token));
  }

 private:
  void finish(std::string envelope) {
    WebKitScriptMessageReply* reply = std::exchange(reply_, nullptr);
    JSCContext* context = std::exchange(context_, nullptr);
    app_.run_on_main_thread([reply, context, envelope = std::move(envelope)] {
      JSCValue* value = jsc_value_new_from_json(context, envelope.c_str());
      if (value) {
        webkit_script_message_reply_return_value(reply, value);
        g_object_unref(value);
      } else {
        webkit_script_message_reply_return_error_message(reply, "the shell could not encode the reply");
      }
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
  }

  GtkApp& app_;
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
};

std::optional<std::string> string_property(JSCValue* object, const char* name) {
  JSCValue* value = jsc_value_object_get_property(object, name);
  std::optional<std::string> out;
  if (value && jsc_value_is_string(value)) {
    char* text = jsc_value_to_string(value);
    if (text) out = text;
    g_free(text);
  }
  if (value) g_object_unref(value);
  return out;
}

std::optional<nlohmann::json> json_property(JSCValue* object, const char* name) {
  if (!jsc_value_object_has_property(object, name)) return std::nullopt;
  JSCValue* value = jsc_value_object_get_property(object, name);
  if (!value) return std::nullopt;
  char* text = jsc_value_to_json(value, 0);
  g_object_unref(value);
  if (!text) return nlohmann::json(nullptr);  // undefined and functions have no JSON form
  auto parsed = nlohmann::json::parse(text, nullptr, false);
  g_free(text);
  if (parsed.is_discarded()) return std::nullopt;
  return parsed;
}

}  // namespace

GtkWebWindow::GtkWebWindow(GtkApp& app, const config::WindowConfig& config, WebKitWebContext* context)
    : app_(app),
      label_(config.label),
      address_(page_address(config.url)),
      width_(static_cast<int>(std::lround(config.width))),
      height_(static_cast<int>(std::lround(config.height))) {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  g_object_ref_sink(window_);
  gtk_window_set_title(GTK_WINDOW(window_), config.title.c_str());
  gtk_window_set_decorated(GTK_WINDOW(window_), config.decorations);
  gtk_window_set_keep_above(GTK_WINDOW(window_), config.always_on_top);
  gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window_), config.skip_taskbar);
  gtk_window_set_skip_pager_hint(GTK_WINDOW(window_), config.skip_taskbar);
  gtk_window_set_focus_on_map(GTK_WINDOW(window_), config.focus);
  // GTK sizes a non-resizable window from its content's natural size and
  // ignores the program's resizes, so a window the worker must not resize
  // stays resizable for GTK and is pinned to its size by geometry hints.
  resizable_ = config.resizable;
  gtk_window_set_default_size(GTK_WINDOW(window_), width_, height_);
  pin_size();
  if (config.transparent) {
    GdkScreen* screen = gtk_widget_get_screen(window_);
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(window_, visual);
    gtk_widget_set_app_paintable(window_, TRUE);
  }

  content_ = webkit_user_content_manager_new();
  std::string handler(kBridgeHandler);
  g_signal_connect(content_, ("script-message-with-reply-received::" + handler).c_str(), G_CALLBACK(on_message), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(content_, handler.c_str(), nullptr);
  std::string script = bridge_script(app.key());
  WebKitUserScript* user_script = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content_, user_script);
  webkit_user_script_unref(user_script);

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content_, nullptr));
  if (config.transparent) {
    GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view_, &clear);
  }
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  gtk_widget_show(GTK_WIDGET(view_));

  g_signal_connect(window_, "focus-in-event", G_CALLBACK(on_focus_in), this);
  g_signal_connect(window_, "focus-out-event", G_CALLBACK(on_focus_out), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  // Realised at once so that position, size and monitor queries work while
  // the window is still hidden.
  gtk_widget_realize(window_);
  webkit_web_view_load_uri(view_, address_.c_str());
  if (config.visible) gtk_widget_show(window_);
}

GtkWebWindow::~GtkWebWindow() {
  // Disconnect handlers to avoid callbacks invoked during destruction.
  g_signal_handlers_disconnect_by_data(window_, this);
  g_signal_handlers_disconnect_by_data(view_, this);
  g_signal_handlers_disconnect_by_data(content_, this);
  gtk_widget_destroy(window_);
  g_object_unref(window_);
  g_object_unref(content_);
}

void GtkWebWindow::pin_size() {
  if (resizable_) return;
  GdkGeometry hints{};
  hints.min_width = hints.max_width = width_;
  hints.min_height = hints.max_height = height_;
  gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &hints,
                                static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
}

int GtkWebWindow::scale() const { return std::max(1, gtk_widget_get_scale_factor(window_)); }

Status GtkWebWindow::show() {
  gtk_widget_show(window_);
  return {};
}

Status GtkWebWindow::hide() {
  gtk_widget_hide(window_);
  return {};
}

Status GtkWebWindow::set_focus() {
  // A request stamped with the server's time passes the window manager's
  // focus-stealing prevention, which an unstamped one may not.
  gtk_window_present_with_time(GTK_WINDOW(window_), x11::server_time(gtk_widget_get_window(window_)));
  return {};
}

Result<bool> GtkWebWindow::is_visible() { return static_cast<bool>(gtk_widget_get_visible(window_)); }

Result<PhysicalSize> GtkWebWindow::outer_size() {
  int width = width_, height = height_;
  // A frame, when the window has one, adds its borders to the client size.
  GdkWindow* gdk = gtk_widget_get_window(window_);
  if (gdk && gtk_widget_get_visible(window_)) {
    GdkRectangle frame{};
    gdk_window_get_frame_extents(gdk, &frame);
    width += std::max(0, frame.width - gdk_window_get_width(gdk));
    height += std::max(0, frame.height - gdk_window_get_height(gdk));
  }
  if (width <= 0 || height <= 0) return fail("the window has no size yet");
  const int s = scale();
  return PhysicalSize{static_cast<std::uint32_t>(width * s), static_cast<std::uint32_t>(height * s)};
}

Status GtkWebWindow::set_size(LogicalSize size) {
  if (!std::isfinite(size.width) || !std::isfinite(size.height) || size.width < 1 || size.height < 1 ||
      size.width > 100000 || size.height > 100000)
    return fail(fmt::format("invalid window size {} x {}", size.width, size.height));
  const int width = static_cast<int>(std::lround(size.width));
  const int height = static_cast<int>(std::lround(size.height));
  // A window that the worker cannot resize still follows the program: its
  // size request is the size.
  width_ = width;
  height_ = height;
  pin_size();
  // A hidden window takes its default size when it is shown again.
  gtk_window_set_default_size(GTK_WINDOW(window_), width, height);
  gtk_window_resize(GTK_WINDOW(window_), width, height);
  return {};
}

Status GtkWebWindow::set_position(PhysicalPosition position) {
  const int s = scale();
  gtk_window_move(GTK_WINDOW(window_), position.x / s, position.y / s);
  return {};
}

Result<std::optional<Monitor>> GtkWebWindow::current_monitor() {
  GdkWindow* gdk = gtk_widget_get_window(window_);
  if (!gdk) return std::optional<Monitor>();
  GdkMonitor* monitor = gdk_display_get_monitor_at_window(gdk_window_get_display(gdk), gdk);
  if (!monitor) return std::optional<Monitor>();
  return std::optional<Monitor>(GtkApp::describe(monitor));
}

void GtkWebWindow::on_event(WindowEventHandler handler) { handlers_.push_back(std::move(handler)); }

void GtkWebWindow::emit(const WindowEvent& event) {
  // A handler may add handlers; iterate over a snapshot.
  auto handlers = handlers_;
  for (auto& handler : handlers) handler(event);
}

void GtkWebWindow::when_loaded(std::function<void()> callback) {
  if (loaded_) return callback();
  load_waiters_.push_back(std::move(callback));
}

gboolean GtkWebWindow::on_focus_in(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<GtkWebWindow*>(self)->emit({WindowEvent::Kind::Focused, true});
  return FALSE;
}

gboolean GtkWebWindow::on_focus_out(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<GtkWebWindow*>(self)->emit({WindowEvent::Kind::Focused, false});
  return FALSE;
}

gboolean GtkWebWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<GtkWebWindow*>(self);
  window->emit({WindowEvent::Kind::CloseRequested, false});
  // The shell's default for a close request: hide, so that the tray icon
  // can bring the same page back; the window is never destroyed.
  gtk_widget_hide(window->window_);
  return TRUE;
}

void GtkWebWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  auto* window = static_cast<GtkWebWindow*>(self);
  if (event == WEBKIT_LOAD_STARTED) window->loaded_ = false;
  if (event != WEBKIT_LOAD_FINISHED) return;
  window->loaded_ = true;
  auto waiters = std::move(window->load_waiters_);
  window->load_waiters_.clear();
  for (auto& waiter : waiters) waiter();
}

void GtkWebWindow::on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer self) {
  // A page whose process died would stay blank all day; load it again.
  auto* window = static_cast<GtkWebWindow*>(self);
  webkit_web_view_load_uri(view, window->address_.c_str());
}

gboolean GtkWebWindow::on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                  gpointer self) {
  static_cast<GtkWebWindow*>(self)->handle_message(message, reply);
  return TRUE;  // answered, now or later, through the reply
}

void GtkWebWindow::handle_message(JSCValue* message, WebKitScriptMessageReply* reply) {
  auto answer = std::make_unique<GtkReply>(app_, reply, jsc_value_get_context(message));
  if (!message || !jsc_value_is_object(message)) return answer->error("the command bridge received a malformed message");
  auto key = string_property(message, "key");
  if (!key || !same_key(*key, app_.key()))
    return answer->error("the command bridge refused a message without the page's key");
  // Commands come only from the application's own page, never from a page
  // that the window was navigated to.
  const char* uri = webkit_web_view_get_uri(view_);
  if (!uri || !std::string_view(uri).starts_with(std::string(kOrigin) + "/"))
    return answer->error("the command bridge refused a message from a foreign page");
  auto command = string_property(message, "command");
  if (!command) return answer->error("the command bridge received a message without a command name");

  Request request;
  request.name = std::move(*command);
  request.window = label_;
  if (auto raw = json_property(message, "raw")) {
    RawBytes bytes;
    if (raw->is_array())
      for (auto& element : *raw) bytes.push_back(element.is_number_unsigned() ? element.get<std::uint8_t>() : 0);
    request.arguments = std::move(bytes);
  } else if (auto args = json_property(message, "args")) {
    request.arguments = std::move(*args);
  } else {
    request.arguments = nlohmann::json::object();
  }
  request.reply = std::move(answer);
  app_.dispatch(std::move(request));
}

}  // namespace tavelin::shell::gtk
