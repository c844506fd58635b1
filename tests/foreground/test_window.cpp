// A small X11 client for the desktop tests and the sampling benchmark: one
// top-level window whose title and _NET_WM_PID it sets itself. It prints
// the window id once the window is mapped, then reads commands from stdin:
//   title TEXT   set a new title
//   activate     ask the window manager to bring it to the front
// and exits at the end of its input.

#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace {

xcb_atom_t intern(xcb_connection_t* connection, const char* name) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  free(reply);
  return atom;
}

void set_title(xcb_connection_t* connection, xcb_window_t window, const std::string& title) {
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, intern(connection, "_NET_WM_NAME"),
                      intern(connection, "UTF8_STRING"), 8, static_cast<uint32_t>(title.size()), title.data());
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                      static_cast<uint32_t>(title.size()), title.data());
  xcb_flush(connection);
}

void activate(xcb_connection_t* connection, xcb_screen_t* screen, xcb_window_t window) {
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = intern(connection, "_NET_ACTIVE_WINDOW");
  event.data.data32[0] = 2;  // from a pager: always honoured
  event.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(connection, 0, screen->root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&event));
  xcb_flush(connection);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string title = argc > 1 ? argv[1] : "test window";
  int screen_number = 0;
  xcb_connection_t* connection = xcb_connect(nullptr, &screen_number);
  if (xcb_connection_has_error(connection)) {
    std::fprintf(stderr, "no X display\n");
    return 1;
  }
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (int i = 0; i < screen_number; ++i) xcb_screen_next(&screens);
  xcb_screen_t* screen = screens.data;

  const xcb_window_t window = xcb_generate_id(connection);
  const uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 100, 100, 320, 200, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK,
                    values);
  const uint32_t pid = static_cast<uint32_t>(getpid());
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, intern(connection, "_NET_WM_PID"),
                      XCB_ATOM_CARDINAL, 32, 1, &pid);
  set_title(connection, window, title);
  xcb_map_window(connection, window);
  xcb_flush(connection);

  // Wait for the window manager to map the window, but not forever: a
  // manager still starting up may take its time.
  for (int waited_ms = 0; waited_ms < 3000; waited_ms += 10) {
    xcb_generic_event_t* event = xcb_poll_for_event(connection);
    if (!event) {
      if (xcb_connection_has_error(connection)) return 1;
      usleep(10'000);
      continue;
    }
    const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
    free(event);
    if (mapped) break;
  }
  activate(connection, screen, window);
  std::cout << window << std::endl;

  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.rfind("title ", 0) == 0) {
      set_title(connection, window, line.substr(6));
    } else if (line == "activate") {
      activate(connection, screen, window);
    }
    std::cout << "ok" << std::endl;
  }
  xcb_disconnect(connection);
  return 0;
}
