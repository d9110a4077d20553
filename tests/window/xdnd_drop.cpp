// A small drag source: drops one file on a window through the XDND protocol,
// as a file manager would. Usage: xdnd_drop <window id> <path>.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Shared by all the helpers; main opens it before the first of them is called.
Display* g_display = nullptr;

// False creates a name the server does not know yet, so the atom can be used even when no other
// client has interned it.
Atom atom(const char* name) { return XInternAtom(g_display, name, False); }

// Format 32 carries five long values. With an empty event mask the server delivers the event to
// the client that created the target window, and the flush pushes it out of Xlib's buffer at once.
void send_message(Window target, Atom type, long l0, long l1, long l2, long l3, long l4) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.display = g_display;
  event.xclient.window = target;
  event.xclient.message_type = type;
  event.xclient.format = 32;
  event.xclient.data.l[0] = l0;
  event.xclient.data.l[1] = l1;
  event.xclient.data.l[2] = l2;
  event.xclient.data.l[3] = l3;
  event.xclient.data.l[4] = l4;
  XSendEvent(g_display, target, False, NoEventMask, &event);
  XFlush(g_display);
}

// Waits for a client message of the type, answering selection requests meanwhile.
bool wait_for(Atom type, Window source, const std::string& uri_list, XEvent* out) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < end) {
    // Xlib's own queue is drained before the poll below, because events already read from the
    // socket would not wake it.
    while (XPending(g_display) > 0) {
      XEvent event;
      XNextEvent(g_display, &event);
      if (event.type == ClientMessage && event.xclient.message_type == type) {
        *out = event;
        return true;
      }
      if (event.type == SelectionRequest) {
        const XSelectionRequestEvent& request = event.xselectionrequest;
        XSelectionEvent notify{};
        notify.type = SelectionNotify;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.time = request.time;
        notify.property = request.property;
        // The property is written before the notify goes out, since the requestor reads it on
        // receiving that event.
        XChangeProperty(g_display, request.requestor, request.property, request.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(uri_list.data()), static_cast<int>(uri_list.size()));
        XEvent reply{};
        reply.xselection = notify;
        XSendEvent(g_display, request.requestor, False, NoEventMask, &reply);
        XFlush(g_display);
      }
    }
    pollfd fd{ConnectionNumber(g_display), POLLIN, 0};
    poll(&fd, 1, 50);
  }
  (void)source;
  return false;
}

}  // namespace

// Each failing step has its own exit code, from 2 to 6.
int main(int argc, char** argv) {
  if (argc < 3) return 2;
  g_display = XOpenDisplay(nullptr);
  if (g_display == nullptr) return 3;
  // Base 0 takes the window id in decimal or with an 0x prefix.
  const Window target = std::strtoul(argv[1], nullptr, 0);
  const std::string uri_list = std::string("file://") + argv[2] + "\r\n";
  // Never mapped; it only names the source in the messages and owns the selection.
  const Window source = XCreateSimpleWindow(g_display, DefaultRootWindow(g_display), 0, 0, 1, 1, 0, 0, 0);
  const Atom uri_type = atom("text/uri-list");
  XSetSelectionOwner(g_display, atom("XdndSelection"), source, CurrentTime);

  XWindowAttributes attributes;
  XGetWindowAttributes(g_display, target, &attributes);
  int x = 0, y = 0;
  Window child;
  // XdndPosition needs root coordinates, so the window's centre is translated.
  XTranslateCoordinates(g_display, target, DefaultRootWindow(g_display), attributes.width / 2, attributes.height / 2, &x,
                        &y, &child);

  const long version = 5;
  // The version sits in the top byte; the clear lowest bit says the types fit in this message.
  send_message(target, atom("XdndEnter"), static_cast<long>(source), version << 24, static_cast<long>(uri_type), 0, 0);
  // Packs the point into one value: 640, 400 becomes 640 * 65536 + 400 = 41943440.
  send_message(target, atom("XdndPosition"), static_cast<long>(source), 0, (static_cast<long>(x) << 16) | y,
               CurrentTime, static_cast<long>(atom("XdndActionCopy")));
  XEvent status;
  if (!wait_for(atom("XdndStatus"), source, uri_list, &status)) {
    std::fprintf(stderr, "no XdndStatus\n");
    return 4;
  }
  if ((status.xclient.data.l[1] & 1) == 0) {
    std::fprintf(stderr, "the drop was refused\n");
    return 5;
  }
  send_message(target, atom("XdndDrop"), static_cast<long>(source), 0, CurrentTime, 0, 0);
  XEvent finished;
  // The target may fetch the file list only now, so the connection stays open and wait_for answers
  // until the target reports the end.
  if (!wait_for(atom("XdndFinished"), source, uri_list, &finished)) {
    std::fprintf(stderr, "no XdndFinished\n");
    return 6;
  }
  XCloseDisplay(g_display);
  return 0;
}
