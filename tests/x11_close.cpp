// Asks an X11 window to close, as its close button would (WM_DELETE_WINDOW).
//   x11_close WINDOW_ID
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: x11_close WINDOW_ID\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "x11_close: cannot open the display\n");
    return 1;
  }
  XEvent e{};
  e.xclient.type = ClientMessage;
  // Base 0 takes the id in decimal or in hex, so 0x1400003 and 20971523 name the same window.
  e.xclient.window = std::strtoul(argv[1], nullptr, 0);
  e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the X server delivers the event to the client that created the
  // window, which then decides for itself how to close.
  XSendEvent(display, e.xclient.window, False, NoEventMask, &e);
  XFlush(display);
  XCloseDisplay(display);
  return 0;
}
