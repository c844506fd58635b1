/*
 * Shows a tray icon through GtkStatusIcon and turns its mouse buttons into tray events for the
 * owner's handler. The constructor builds the icon and an optional menu whose items carry their
 * ids as object data. A button release delivers the click, then opens the menu for the right
 * button or, when configured, the left. remove releases everything and is called both by the
 * destructor and by the app before exit.
 */
#include "shell/gtk/gtk_internal.h"

// GtkStatusIcon is deprecated in GTK 3 but is what speaks the X11 system
// tray protocol, which every tray host here implements.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace tavelin::shell::gtk {

namespace {

// GDK numbers buttons 1 for left, 2 for middle and 3 for right; any other number, including extra
// buttons, is reported as Middle.
MouseButton button_of(guint button) {
  switch (button) {
    case 1: return MouseButton::Left;
    case 3: return MouseButton::Right;
    default: return MouseButton::Middle;
  }
}

}  // namespace

GtkTray::GtkTray(GtkApp& app, TrayIconOptions options, GdkPixbuf* icon)
    : app_(app),
      id_(std::move(options.id)),
      menu_on_left_click_(options.menu_on_left_click),
      on_menu_event_(std::move(options.on_menu_event)),
      on_tray_event_(std::move(options.on_tray_event)) {
  icon_ = gtk_status_icon_new_from_pixbuf(icon);
  gtk_status_icon_set_title(icon_, app.config().product_name.c_str());
  gtk_status_icon_set_tooltip_text(icon_, options.tooltip.c_str());
  if (options.menu) {
    menu_ = gtk_menu_new();
    // Takes ownership of the floating menu, so it lives until remove releases it.
    g_object_ref_sink(menu_);
    for (const auto& item : options.menu->items) {
      GtkWidget* widget = gtk_menu_item_new_with_label(item.text.c_str());
      gtk_widget_set_sensitive(widget, item.enabled);
      // The item's id is freed along with the widget; on_item_activate reads it back.
      g_object_set_data_full(G_OBJECT(widget), "tavelin-id", g_strdup(item.id.c_str()), g_free);
      g_signal_connect(widget, "activate", G_CALLBACK(on_item_activate), this);
      gtk_menu_shell_append(GTK_MENU_SHELL(menu_), widget);
      gtk_widget_show(widget);
    }
  }
  g_signal_connect(icon_, "button-press-event", G_CALLBACK(on_button_press), this);
  g_signal_connect(icon_, "button-release-event", G_CALLBACK(on_button_release), this);
  gtk_status_icon_set_visible(icon_, TRUE);
}

GtkTray::~GtkTray() { remove(); }

void GtkTray::remove() {
  if (menu_) {
    gtk_menu_popdown(GTK_MENU(menu_));
    // Disconnecting first keeps callbacks from reaching this tray while the menu and icon are torn
    // down.
    g_signal_handlers_disconnect_by_data(menu_, this);
    gtk_widget_destroy(menu_);
    g_object_unref(menu_);
    menu_ = nullptr;
  }
  if (icon_) {
    g_signal_handlers_disconnect_by_data(icon_, this);
    // The icon is hidden before the last local reference goes, so the tray host removes it.
    gtk_status_icon_set_visible(icon_, FALSE);
    g_object_unref(icon_);
    icon_ = nullptr;
  }
}

Status GtkTray::set_icon(const Image& image) {
  if (!icon_) return fail("the tray icon was removed");
  GdkPixbuf* pixbuf = pixbuf_from_image(image);
  if (!pixbuf) return fail("the tray icon's image has no valid pixels");
  gtk_status_icon_set_from_pixbuf(icon_, pixbuf);
  g_object_unref(pixbuf);
  return {};
}

Status GtkTray::set_tooltip(const std::string& text) {
  if (!icon_) return fail("the tray icon was removed");
  gtk_status_icon_set_tooltip_text(icon_, text.c_str());
  return {};
}

void GtkTray::deliver(const TrayEvent& event) {
  if (on_tray_event_) on_tray_event_(app_, event);
}

void GtkTray::open_menu(guint button, guint32 time) {
  if (!menu_) return;
  gtk_menu_popup(GTK_MENU(menu_), nullptr, nullptr, gtk_status_icon_position_menu, icon_, button, time);
}

gboolean GtkTray::on_button_press(GtkStatusIcon*, GdkEventButton* event, gpointer self) {
  auto* tray = static_cast<GtkTray*>(self);
  TrayEvent out;
  // GDK sends a plain press for each click and an extra 2BUTTON press for a double click, so a
  // double click delivers two Click downs and one DoubleClick. Triple presses are ignored.
  out.kind = event->type == GDK_2BUTTON_PRESS ? TrayEvent::Kind::DoubleClick : TrayEvent::Kind::Click;
  out.button = button_of(event->button);
  out.state = ButtonState::Down;
  out.position = {event->x_root, event->y_root};
  if (event->type == GDK_BUTTON_PRESS || event->type == GDK_2BUTTON_PRESS) tray->deliver(out);
  return TRUE;
}

gboolean GtkTray::on_button_release(GtkStatusIcon*, GdkEventButton* event, gpointer self) {
  auto* tray = static_cast<GtkTray*>(self);
  TrayEvent out;
  out.kind = TrayEvent::Kind::Click;
  out.button = button_of(event->button);
  out.state = ButtonState::Up;
  out.position = {event->x_root, event->y_root};
  const guint button = event->button;
  const guint32 time = event->time;
  tray->deliver(out);
  // The menu opens after the click was delivered; open_menu does nothing when there is no menu.
  if (button == 3 || (button == 1 && tray->menu_on_left_click_)) tray->open_menu(button, time);
  return TRUE;
}

void GtkTray::on_item_activate(GtkMenuItem* item, gpointer self) {
  auto* tray = static_cast<GtkTray*>(self);
  const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "tavelin-id"));
  // An item without a stored id reports an empty id.
  if (tray->on_menu_event_) tray->on_menu_event_(tray->app_, MenuEvent{id ? id : ""});
}

}  // namespace tavelin::shell::gtk

G_GNUC_END_IGNORE_DEPRECATIONS
