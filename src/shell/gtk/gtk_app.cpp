/*
 * Implements the GTK application object. It opens the X11 display, owns one WebKit web context
 * with a custom URI scheme, the windows built from the configuration and the tray icons, and it
 * runs the GTK main loop. Other threads reach the UI thread only through run_on_main_thread, which
 * queues a function as an idle source; exit, setup and reply delivery all travel that way. The
 * scheme handler answers only requests on the app's origin, serving either one-shot reply bytes
 * stored by ReplyBytes::put under a random token or the configured assets. The functions after the
 * test section expose internals so that tests can pump the main context without gtk_main.
 */
#include <sys/random.h>

#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "shell/assets.h"
#include "shell/bridge_script.h"
#include "shell/fatal.h"
#include "shell/gtk/gtk_internal.h"
#include "shell/gtk/gtk_shell.h"
#include "shell/gtk/x11.h"

namespace tavelin::shell::gtk {

namespace {

// Runs a queued function once on the UI thread.
gboolean run_task(gpointer data) {
  auto* task = static_cast<std::function<void()>*>(data);
  (*task)();
  return G_SOURCE_REMOVE;
}

// Destroy notify for the idle source: it frees the heap function once the source is removed.
void drop_task(gpointer data) { delete static_cast<std::function<void()>*>(data); }

// Builds a 32-character lowercase hex token from 16 bytes of the kernel's random source. A failed
// or short getrandom call is retried until every byte is filled.
std::string hex_token() {
  unsigned char bytes[16];
  std::size_t filled = 0;
  while (filled < sizeof bytes) {
    ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
    if (got > 0) filled += static_cast<std::size_t>(got);
  }
  std::string token;
  for (unsigned char b : bytes) token += fmt::format("{:02x}", b);
  return token;
}

// Age after which put discards an entry that nobody took.
constexpr auto kReplyBytesLifetime = std::chrono::seconds(60);

}  // namespace

// Stores the bytes under a fresh token and returns the token. Expired entries are purged first
// under the same lock, so after put the map holds only the new entry and entries younger than the
// lifetime.
std::string ReplyBytes::put(std::vector<std::uint8_t> data) {
  auto now = std::chrono::steady_clock::now();
  std::lock_guard lock(mutex_);
  // Bytes that a page never fetched (it was reloaded meanwhile) go after a
  // minute, so that they do not pile up.
  std::erase_if(entries_, [&](auto& entry) { return now - entry.second.stored > kReplyBytesLifetime; });
  std::string token = hex_token();
  entries_[token] = Entry{std::move(data), now};
  return token;
}

// Hands the bytes out at most once. The entry is erased as it is taken, so a second fetch with the
// same token, like one with an unknown token, yields nullopt.
std::optional<std::vector<std::uint8_t>> ReplyBytes::take(const std::string& token) {
  std::lock_guard lock(mutex_);
  auto found = entries_.find(token);
  if (found == entries_.end()) return std::nullopt;
  auto data = std::move(found->second.data);
  entries_.erase(found);
  return data;
}

// Wraps tightly packed 8-bit RGBA pixels in a new GdkPixbuf with a row stride of width * 4. It
// returns null for a zero dimension or a buffer of the wrong length; for example, a 2 x 3 image
// must carry exactly 24 bytes. The caller owns the returned reference.
GdkPixbuf* pixbuf_from_image(const Image& image) {
  if (image.width == 0 || image.height == 0 ||
      image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4)
    return nullptr;
  // The pixels are copied into the GBytes, so the pixbuf does not depend on the image staying
  // alive.
  GBytes* bytes = g_bytes_new(image.rgba.data(), image.rgba.size());
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
                                                static_cast<int>(image.height), static_cast<int>(image.width * 4));
  g_bytes_unref(bytes);
  return pixbuf;
}

Result<std::unique_ptr<App>> create_app(config::Context context) {
  // The tray icon and the window placement speak X11.
  gdk_set_allowed_backends("x11");
  // On failure the message names the DISPLAY value, so a missing or wrong display can be
  // recognised.
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = g_getenv("DISPLAY");
    return fail(fmt::format("cannot open the display {}", display ? display : "(DISPLAY is not set)"));
  }
  return std::unique_ptr<App>(new GtkApp(std::move(context)));
}

GtkApp::GtkApp(config::Context context) : App(std::move(context)) {
  // The page's storage lives in the data folder, beside the program's other
  // files; the cache is disposable.
  WebKitWebsiteDataManager* data = nullptr;
  // Without a data folder, an ephemeral manager keeps nothing on disk. With one, the cache goes
  // under the user cache directory plus the identifier.
  if (auto folder = app_local_data_dir()) {
    std::string data_dir = (*folder / "webview").string();
    std::string cache_dir = (std::filesystem::path(g_get_user_cache_dir()) / this->config().identifier).string();
    data = WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory",
                                                    data_dir.c_str(), "base-cache-directory", cache_dir.c_str(),
                                                    nullptr));
  } else {
    data = webkit_website_data_manager_new_ephemeral();
  }
  context_ = webkit_web_context_new_with_website_data_manager(data);
  // The web context holds its own reference to the manager, so the local one is dropped.
  g_object_unref(data);
  webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  // The scheme callback gets this as user data, so the app must outlive the context; the
  // destructor unrefs the context last.
  webkit_web_context_register_uri_scheme(context_, std::string(kScheme).c_str(), &GtkApp::serve_scheme, this, nullptr);

  auto icon = this->config().window_icon_png;
  // A missing icon, a PNG that fails to decode or an image with invalid pixels leaves the default
  // icon unchanged, and no error is reported.
  if (!icon.empty()) {
    if (auto image = decode_png(icon)) {
      if (GdkPixbuf* pixbuf = pixbuf_from_image(*image)) {
        gtk_window_set_default_icon(pixbuf);
        g_object_unref(pixbuf);
      }
    }
  }
}

// Trays and windows are released before the web context that the windows' views were created from.
GtkApp::~GtkApp() {
  trays_.clear();
  windows_.clear();
  if (context_) g_object_unref(context_);
}

std::shared_ptr<Window> GtkApp::window(std::string_view label) { return web_window(label); }

// Linear search by label. The first match wins, and an unknown label gives null.
std::shared_ptr<GtkWebWindow> GtkApp::web_window(std::string_view label) {
  for (auto& window : windows_)
    if (window->label() == label) return window;
  return nullptr;
}

std::shared_ptr<TrayIcon> GtkApp::tray_by_id(std::string_view id) { return gtk_tray(id); }

std::shared_ptr<GtkTray> GtkApp::gtk_tray(std::string_view id) {
  for (auto& tray : trays_)
    if (tray->id() == id) return tray;
  return nullptr;
}

Result<std::shared_ptr<TrayIcon>> GtkApp::create_tray_icon(TrayIconOptions options) {
  // Ids must be unique among live trays, so that lookups by id stay unambiguous.
  if (gtk_tray(options.id)) return fail(fmt::format("a tray icon with id {} exists already", options.id));
  GdkPixbuf* pixbuf = pixbuf_from_image(options.icon);
  if (!pixbuf) return fail("the tray icon's image has no valid pixels");
  auto tray = std::make_shared<GtkTray>(*this, std::move(options), pixbuf);
  // The local pixbuf reference is dropped once GtkTray's constructor has built the status icon
  // from it.
  g_object_unref(pixbuf);
  trays_.push_back(tray);
  return std::shared_ptr<TrayIcon>(tray);
}

void GtkApp::remove_tray_icons() {
  for (auto& tray : trays_) tray->remove();
  // Let the tray host see the icon go before the process ends.
  GdkDisplay* display = gdk_display_get_default();
  if (display) gdk_display_flush(display);
}

// Decodes through a PNG pixbuf loader and converts the result to tightly packed RGBA, whatever the
// PNG's channel count.
Result<Image> GtkApp::decode_png(std::span<const std::uint8_t> png) {
  GError* error = nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", &error);
  if (!loader) {
    std::string text = error ? error->message : "no PNG decoder";
    if (error) g_error_free(error);
    return fail(text);
  }
  bool written = gdk_pixbuf_loader_write(loader, png.data(), png.size(), &error);
  // The loader is closed in every case. The error slot is passed only when the write succeeded, so
  // a write error is not overwritten by the close.
  bool closed = gdk_pixbuf_loader_close(loader, written ? &error : nullptr);
  if (!written || !closed) {
    std::string text = error ? error->message : "the PNG image could not be decoded";
    if (error) g_error_free(error);
    g_object_unref(loader);
    return fail(text);
  }
  // The decoded pixbuf belongs to the loader, so the loader is unreferenced only after add_alpha
  // has made an independent RGBA copy.
  GdkPixbuf* decoded = gdk_pixbuf_loader_get_pixbuf(loader);
  if (!decoded) {
    g_object_unref(loader);
    return fail("the PNG image could not be decoded");
  }
  // Adds an alpha channel when one is missing, so every pixel is four bytes; FALSE means no colour
  // is made transparent.
  GdkPixbuf* rgba = gdk_pixbuf_add_alpha(decoded, FALSE, 0, 0, 0);
  g_object_unref(loader);
  Image image;
  image.width = static_cast<std::uint32_t>(gdk_pixbuf_get_width(rgba));
  image.height = static_cast<std::uint32_t>(gdk_pixbuf_get_height(rgba));
  const int stride = gdk_pixbuf_get_rowstride(rgba);
  const guint8* pixels = gdk_pixbuf_read_pixels(rgba);
  image.rgba.resize(static_cast<std::size_t>(image.width) * image.height * 4);
  // Copies row by row because the pixbuf's rowstride may exceed width * 4. For a 3-pixel-wide
  // image, 12 bytes are copied from each stride-spaced row.
  for (std::uint32_t row = 0; row < image.height; ++row)
    std::memcpy(image.rgba.data() + static_cast<std::size_t>(row) * image.width * 4,
                pixels + static_cast<std::size_t>(row) * stride, static_cast<std::size_t>(image.width) * 4);
  g_object_unref(rgba);
  return image;
}

// Reads the pointer position in root-window pixels from X11. It fails when the display is not X11
// or when the pointer is on another screen.
Result<CursorPosition> GtkApp::cursor_position() {
  GdkDisplay* display = gdk_display_get_default();
  if (!x11::is_x11(display)) return fail("no X11 display");
  int root_x = 0, root_y = 0;
  if (!x11::query_pointer(display, root_x, root_y)) return fail("the mouse pointer is on another screen");
  return CursorPosition{static_cast<double>(root_x), static_cast<double>(root_y)};
}

// Converts GDK's logical geometry to physical pixels using the monitor's integer scale factor,
// clamped to at least 1. A 1920 x 1080 monitor at scale 2 reports bounds of 3840 x 2160. The name
// stays empty when GDK knows no model.
Monitor GtkApp::describe(GdkMonitor* monitor) {
  GdkRectangle geometry{}, work{};
  gdk_monitor_get_geometry(monitor, &geometry);
  gdk_monitor_get_workarea(monitor, &work);
  const int scale = std::max(1, gdk_monitor_get_scale_factor(monitor));
  Monitor out;
  if (const char* model = gdk_monitor_get_model(monitor)) out.name = model;
  out.bounds = {geometry.x * scale, geometry.y * scale, geometry.width * scale, geometry.height * scale};
  out.work_area = {work.x * scale, work.y * scale, work.width * scale, work.height * scale};
  out.scale_factor = scale;
  return out;
}

// The point is in physical pixels, matching describe's scaled bounds. The first monitor that
// contains the point is returned; a point on no monitor gives nullopt.
std::optional<Monitor> GtkApp::monitor_from_point(std::int32_t x, std::int32_t y) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return std::nullopt;
  for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
    Monitor monitor = describe(gdk_display_get_monitor(display, i));
    if (monitor.bounds.contains(x, y)) return monitor;
  }
  return std::nullopt;
}

std::optional<Monitor> GtkApp::primary_monitor() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return std::nullopt;
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  // Without a declared primary monitor, the first monitor is used; no display or no monitors give
  // nullopt.
  if (!primary && gdk_display_get_n_monitors(display) > 0) primary = gdk_display_get_monitor(display, 0);
  if (!primary) return std::nullopt;
  return describe(primary);
}

// Queues the task as a default-priority idle source on the default main context; run_task calls it
// once and drop_task frees it.
void GtkApp::run_on_main_thread(std::function<void()> task) {
  g_idle_add_full(G_PRIORITY_DEFAULT, run_task, new std::function<void()>(std::move(task)), drop_task);
}

// All the work happens in a queued task on the UI thread, so exit_code_ is written only there.
// gtk_main_quit is called only while gtk_main runs; an exit recorded before run makes run skip the
// loop.
void GtkApp::exit(int code) {
  run_on_main_thread([this, code] {
    exit_code_ = code;
    deliver_run_event(RunEvent::ExitRequested);
    if (loop_running_) gtk_main_quit();
  });
}

// The name is copied first, so the not-found message does not depend on what the handler leaves in
// the request. An unhandled request that has a reply is answered with an error.
void GtkApp::dispatch(Request request) {
  request.app = this;
  std::string name = request.name;
  bool handled = command_handler_ && command_handler_(request);
  if (!handled && request.reply) request.reply->error(not_found_text(name));
}

// Windows and the Ready event happen only on the first call. The setup hook is moved out and
// cleared before it runs, so it runs at most once across this test entry point and run; later
// calls return success.
Status GtkApp::open_windows_and_setup() {
  if (!windows_open_) {
    windows_open_ = true;
    for (const auto& window : config().windows)
      windows_.push_back(std::make_shared<GtkWebWindow>(*this, window, context_));
    deliver_run_event(RunEvent::Ready);
  }
  if (!setup_hook_) return {};
  auto hook = std::move(setup_hook_);
  setup_hook_ = nullptr;
  return hook(*this);
}

// The setup task is queued, so it runs on the loop's first iteration, and a failed setup hook ends
// the process through fatal. Once the loop returns, or is skipped because exit was already
// requested, cleanup runs and the process ends with the requested code, or 0 if there is none.
void GtkApp::run() {
  run_on_main_thread([this] {
    auto setup = open_windows_and_setup();
    if (!setup) fatal("Failed to setup app: error encountered during setup hook: " + setup.error());
  });
  if (!exit_code_) {
    loop_running_ = true;
    gtk_main();
    loop_running_ = false;
  }
  cleanup_before_exit();
  end_process(exit_code_.value_or(0));
}

void GtkApp::serve_scheme(WebKitURISchemeRequest* request, gpointer self) { static_cast<GtkApp*>(self)->serve(request); }

namespace {

// The body is moved into a heap vector that the GBytes frees when its last reference goes, so it
// is not copied. Text types and JSON get a UTF-8 charset; for example, text/html becomes
// text/html; charset=utf-8.
void finish_with(WebKitURISchemeRequest* request, int status, const std::string& mime, std::vector<std::uint8_t> body,
                 bool no_store) {
  auto* data = new std::vector<std::uint8_t>(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(
      data->data(), data->size(), [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, data);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  std::string type = mime;
  if (type.starts_with("text/") || type == "application/json") type += "; charset=utf-8";
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  // The page sees the type only as a header; no content security policy
  // is added.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  if (no_store) soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// Sends a 404 plain-text reply that names the path and is never cached.
void finish_not_found(WebKitURISchemeRequest* request, const std::string& path) {
  std::string text = fmt::format("{} was not found", path);
  finish_with(request, 404, "text/plain", std::vector<std::uint8_t>(text.begin(), text.end()), true);
}

}  // namespace

// Reply-bytes paths are served once from reply_bytes_ and never cached. Other paths come from the
// configured assets with their MIME type and no cache header. A path not found gives a 404; an
// asset that fails to load finishes the request with a GIO error carrying its message.
void GtkApp::serve(WebKitURISchemeRequest* request) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* raw_path = webkit_uri_scheme_request_get_path(request);
  std::string path = raw_path ? raw_path : "/";
  // Only the one host of the app's origin is served.
  if (!uri || !std::string_view(uri).starts_with(std::string(kOrigin) + "/")) {
    finish_not_found(request, path);
    return;
  }
  if (path.starts_with(kReplyBytesPath)) {
    // The token is the rest of the path after the prefix; a second fetch finds nothing and gets a
    // 404.
    auto data = reply_bytes_.take(path.substr(kReplyBytesPath.size()));
    if (!data) return finish_not_found(request, path);
    return finish_with(request, 200, "application/octet-stream", std::move(*data), true);
  }
  auto asset = find_asset(config().assets, path);
  if (!asset) return finish_not_found(request, path);
  if (!*asset) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, asset->error().c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  finish_with(request, 200, (*asset)->mime, std::move((*asset)->body), false);
}

// --- Test and benchmark facilities ---------------------------------------

namespace {

// Valid only for apps made by create_app, because the cast is unchecked.
GtkApp& as_gtk(App& app) { return static_cast<GtkApp&>(app); }

}  // namespace

Status open_windows_and_setup(App& app) { return as_gtk(app).open_windows_and_setup(); }

// Dispatches pending events without blocking and sleeps 2 ms when none was ready, so the wait does
// not spin. The predicate is checked before the deadline: with a zero limit, a true predicate
// still returns true and a false one returns false at once.
bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
  }
  return true;
}

// The predicate never holds, so this pumps for the whole duration.
void pump_for(std::chrono::milliseconds duration) {
  pump_until([] { return false; }, duration);
}

// An unknown label drops the callback without calling it.
void on_page_loaded(App& app, std::string_view label, std::function<void()> callback) {
  if (auto window = as_gtk(app).web_window(label)) window->when_loaded(std::move(callback));
}

// A result with no JSON form, such as undefined, is passed to done as the text undefined. An
// unknown label calls done at once with a failure.
void call_javascript(App& app, std::string_view label, const std::string& body,
                     std::function<void(Result<std::string>)> done) {
  auto window = as_gtk(app).web_window(label);
  if (!window) return done(fail("no such window"));
  // The heap callback travels as user data. The completion lambda takes ownership in a unique_ptr,
  // so the callback is freed after being called on either path.
  auto* callback = new std::function<void(Result<std::string>)>(std::move(done));
  webkit_web_view_call_async_javascript_function(
      window->view(), body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::function<void(Result<std::string>)>> callback(
            static_cast<std::function<void(Result<std::string>)>*>(data));
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (!value) {
          std::string text = error ? error->message : "the script failed";
          if (error) g_error_free(error);
          (*callback)(fail(text));
          return;
        }
        char* json = jsc_value_to_json(value, 0);
        std::string text = json ? json : "undefined";
        g_free(json);
        g_object_unref(value);
        (*callback)(text);
      },
      callback);
}

// Gives nullopt for an unknown id, or while no tray host has embedded the icon.
std::optional<Rect> tray_geometry(App& app, std::string_view id) {
  auto tray = as_gtk(app).gtk_tray(id);
  if (!tray) return std::nullopt;
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  if (!gtk_status_icon_is_embedded(tray->status_icon())) return std::nullopt;
  GdkRectangle area{};
  GtkOrientation orientation;
  gtk_status_icon_get_geometry(tray->status_icon(), nullptr, &area, &orientation);
  G_GNUC_END_IGNORE_DEPRECATIONS
  return Rect{area.x, area.y, area.width, area.height};
}

std::optional<int> requested_exit(App& app) { return as_gtk(app).requested_exit(); }

// Returns 0 for an unknown label.
unsigned long x11_window_id(App& app, std::string_view label) {
  auto window = as_gtk(app).web_window(label);
  if (!window) return 0;
  return x11::window_id(gtk_widget_get_window(window->widget()));
}

}  // namespace tavelin::shell::gtk
