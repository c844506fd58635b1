#pragma once
// The few X11 calls of the backend, kept apart: Xlib's macros (Status,
// None, Bool) would clash with the program's own names.

#include <gdk/gdk.h>

namespace tavelin::shell::gtk::x11 {

bool is_x11(GdkDisplay* display);
// The pointer on the root window, in the screen's physical pixels.
bool query_pointer(GdkDisplay* display, int& x, int& y);
unsigned long window_id(GdkWindow* window);
// The X server's current time, for focus requests the window manager honours.
guint32 server_time(GdkWindow* window);

}  // namespace tavelin::shell::gtk::x11
