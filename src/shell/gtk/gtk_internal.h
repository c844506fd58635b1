/*
 * Declares the GTK backend's window, tray, reply-byte store and application classes. Each window
 * and tray keeps a reference to the GtkApp that owns it through shared pointers. GtkApp also owns
 * the web context and the ReplyBytes store, and windows reach the app's bridge key, dispatch and
 * reply store through its public accessors. ReplyBytes guards its map with a mutex, so replies can
 * be stored from threads other than the UI thread.
 */
#pragma once
// The GTK backend's own types; only the files of this folder see them.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/app.h"

namespace tavelin::shell::gtk {

class GtkApp;

class GtkWebWindow final : public Window {
 public:
  GtkWebWindow(GtkApp& app, const config::WindowConfig& config, WebKitWebContext* context);
  ~GtkWebWindow() override;

  const std::string& label() const override { return label_; }
  Status show() override;
  Status hide() override;
  Status set_focus() override;
  Result<bool> is_visible() override;
  Result<PhysicalSize> outer_size() override;
  Status set_size(LogicalSize size) override;
  Status set_position(PhysicalPosition position) override;
  Result<std::optional<Monitor>> current_monitor() override;
  void on_event(WindowEventHandler handler) override;

  GtkWidget* widget() const { return window_; }
  WebKitWebView* view() const { return view_; }
  // True from the moment a load finishes until the next load starts.
  bool page_loaded() const { return loaded_; }
  // Runs the callback at once when the page is loaded; otherwise it queues the callback for the
  // next finished load.
  void when_loaded(std::function<void()> callback);
  // Calls every registered handler with the event, iterating over a copy so that handlers may
  // register more.
  void emit(const WindowEvent& event);

 private:
  static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);
  static gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                             gpointer self);
  void handle_message(JSCValue* message, WebKitScriptMessageReply* reply);
  int scale() const;
  // When the window is not resizable, sets its minimum and maximum size to width_ and height_
  // through geometry hints; otherwise it does nothing.
  void pin_size();

  GtkApp& app_;
  std::string label_;
  std::string address_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  // The size last asked for, in logical pixels. GTK applies a resize only
  // when the window manager answers, so this, not the current allocation,
  // is the size that placement must use right after a resize.
  int width_ = 0;
  int height_ = 0;
  bool resizable_ = true;
  std::vector<WindowEventHandler> handlers_;
  // Callbacks queued by when_loaded; they are run and emptied when a load finishes.
  std::vector<std::function<void()>> load_waiters_;
  bool loaded_ = false;
};

class GtkTray final : public TrayIcon {
 public:
  GtkTray(GtkApp& app, TrayIconOptions options, GdkPixbuf* icon);
  ~GtkTray() override;

  const std::string& id() const override { return id_; }
  Status set_icon(const Image& icon) override;
  Status set_tooltip(const std::string& text) override;

  GtkStatusIcon* status_icon() const { return icon_; }
  // Pops down and destroys the menu, hides and releases the icon, and nulls both pointers. A
  // second call does nothing, and set_icon and set_tooltip fail afterwards.
  void remove();

 private:
  static gboolean on_button_press(GtkStatusIcon*, GdkEventButton* event, gpointer self);
  static gboolean on_button_release(GtkStatusIcon*, GdkEventButton* event, gpointer self);
  static void on_item_activate(GtkMenuItem* item, gpointer self);
  void deliver(const TrayEvent& event);
  void open_menu(guint button, guint32 time);

  GtkApp& app_;
  std::string id_;
  GtkStatusIcon* icon_ = nullptr;
  GtkWidget* menu_ = nullptr;
  bool menu_on_left_click_ = false;
  MenuEventHandler on_menu_event_;
  TrayEventHandler on_tray_event_;
};

// Raw reply bytes waiting for the page to fetch them once.
class ReplyBytes {
 public:
  std::string put(std::vector<std::uint8_t> data);  // the token
  std::optional<std::vector<std::uint8_t>> take(const std::string& token);

 private:
  struct Entry {
    std::vector<std::uint8_t> data;
    // Time of put; entries older than a minute are purged on a later put.
    std::chrono::steady_clock::time_point stored;
  };
  std::mutex mutex_;
  std::map<std::string, Entry> entries_;
};

GdkPixbuf* pixbuf_from_image(const Image& image);

class GtkApp final : public App {
 public:
  explicit GtkApp(config::Context context);
  ~GtkApp() override;

  std::shared_ptr<Window> window(std::string_view label) override;
  Result<std::shared_ptr<TrayIcon>> create_tray_icon(TrayIconOptions options) override;
  std::shared_ptr<TrayIcon> tray_by_id(std::string_view id) override;
  Result<Image> decode_png(std::span<const std::uint8_t> png) override;
  Result<CursorPosition> cursor_position() override;
  std::optional<Monitor> monitor_from_point(std::int32_t x, std::int32_t y) override;
  std::optional<Monitor> primary_monitor() override;
  void run_on_main_thread(std::function<void()> task) override;
  void exit(int code) override;

  Status open_windows_and_setup();
  [[noreturn]] void run() override;

  // What the windows' bridges use.
  const std::string& key() const { return bridge_key_; }
  // Hands a page's command to the command handler and answers not-found itself when nothing
  // handles it.
  void dispatch(Request request);
  ReplyBytes& reply_bytes() { return reply_bytes_; }
  std::optional<int> requested_exit() const { return exit_code_; }
  std::shared_ptr<GtkWebWindow> web_window(std::string_view label);
  std::shared_ptr<GtkTray> gtk_tray(std::string_view id);
  static Monitor describe(GdkMonitor* monitor);

 protected:
  void remove_tray_icons() override;

 private:
  static void serve_scheme(WebKitURISchemeRequest* request, gpointer self);
  void serve(WebKitURISchemeRequest* request);

  WebKitWebContext* context_ = nullptr;
  std::vector<std::shared_ptr<GtkWebWindow>> windows_;
  std::vector<std::shared_ptr<GtkTray>> trays_;
  ReplyBytes reply_bytes_;
  // Written only on the UI thread by exit's queued task; run ends the process with this code, or 0
  // when it is empty.
  std::optional<int> exit_code_;
  // True only while run is inside gtk_main, so exit quits the loop only when one is running.
  bool loop_running_ = false;
  // Makes window creation and the Ready event happen only once.
  bool windows_open_ = false;
};

}  // namespace tavelin::shell::gtk
