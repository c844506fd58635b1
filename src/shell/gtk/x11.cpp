/*
 * Wraps the few X11-only queries the GTK backend needs: whether a display is X11, the pointer on
 * the root window, a window's XID and the server time. Each checks the display or window type
 * first, falling back to false, 0 or GDK_CURRENT_TIME.
 */
#include "shell/gtk/x11.h"

#include <gdk/gdkx.h>

namespace tavelin::shell::gtk::x11 {

bool is_x11(GdkDisplay* display) { return display && GDK_IS_X11_DISPLAY(display); }

bool query_pointer(GdkDisplay* display, int& x, int& y) {
  if (!is_x11(display)) return false;
  Display* xdisplay = gdk_x11_display_get_xdisplay(display);
  ::Window root = 0, child = 0;
  int win_x = 0, win_y = 0;
  unsigned int mask = 0;
  // XQueryPointer returns false when the pointer is on another screen than this root's.
  return XQueryPointer(xdisplay, DefaultRootWindow(xdisplay), &root, &child, &x, &y, &win_x, &win_y, &mask);
}

unsigned long window_id(GdkWindow* window) {
  if (!window || !GDK_IS_X11_WINDOW(window)) return 0;
  return GDK_WINDOW_XID(window);
}

guint32 server_time(GdkWindow* window) {
  if (!window || !GDK_IS_X11_WINDOW(window)) return GDK_CURRENT_TIME;
  return gdk_x11_get_server_time(window);
}

}  // namespace tavelin::shell::gtk::x11
