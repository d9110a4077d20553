/*
 * Offers an RGBA image to other X programs as a PNG on the CLIPBOARD selection. The caller's
 * thread checks the sizes, queues the pixels and writes a byte to a pipe; a detached thread with
 * its own X connection wakes, encodes, takes the selection and reports through the request's
 * channel. From then on that thread answers requests for the image until another program takes the
 * selection. Small images go out in one property, larger ones in pieces driven by the requestor's
 * property deletions.
 */
#include "platform/image_clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <stb/stb_image_write.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "channel.h"
#include "text.h"

namespace {

constexpr Text kNoDisplay{"there is no X display for the clipboard", "tidak ada layar X untuk papan klip"};
constexpr Text kEncodeFailed{"the image could not be encoded as PNG", "gambar tidak bisa dikodekan sebagai PNG"};
constexpr Text kRefused{"another program kept the clipboard", "program lain menahan papan klip"};
constexpr Text kNoThread{"the clipboard thread could not start", "utas papan klip tidak bisa dimulai"};
constexpr Text kNoAnswer{"the clipboard did not answer", "papan klip tidak menjawab"};
constexpr Text kTooLarge{"the image is too large for the clipboard", "gambar terlalu besar untuk papan klip"};

// A transfer in pieces (the INCR protocol) to one requestor.
struct Transfer {
  Window requestor = 0;
  Atom property = 0;
  // Shared with the owner, so a transfer under way keeps its own bytes when a newer image replaces
  // them or the selection is lost.
  std::shared_ptr<const std::vector<std::uint8_t>> data;
  std::size_t offset = 0;
};

// The pixels travel by value; the clipboard thread encodes them.
struct OwnRequest {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  Sender<ClipboardImageOutcome> outcomes;
  RepaintRequest wake;
};

// Xlib has one error handler per process, so what it must know is
// process-wide too; set once, when the clipboard owner (kept for the
// process's life) starts.
Display* g_display = nullptr;  // the clipboard thread's own connection
// The handler that was in place before ours; errors from every other connection are passed on to
// it.
XErrorHandler g_previous_errors = nullptr;

// Errors on the clipboard's connection (a requestor that went away, a
// property too long) are dropped; Xlib's default handler would end the process.
int on_x_error(Display* display, XErrorEvent* event) {
  if (display == g_display) return 0;
  return g_previous_errors != nullptr ? g_previous_errors(display, event) : 0;
}

class ClipboardOwner {
 public:
  // Starts the owner on first use, under the lock so that two callers cannot start two. A failed
  // start is not remembered: `failure` is filled, null is returned and the next call tries again.
  static ClipboardOwner* instance(Error* failure) {
    static std::mutex mutex;
    static ClipboardOwner* owner = nullptr;
    std::lock_guard lock(mutex);
    if (owner == nullptr) {
      // Kept for the life of the process: the selection must outlive any caller.
      auto* made = new ClipboardOwner();
      if (Result<void> started = made->start(); started) {
        owner = made;
      } else {
        *failure = started.error();
        delete made;
        return nullptr;
      }
    }
    return owner;
  }

  // Never waits for the clipboard thread.
  Result<void> offer(OwnRequest request) {
    // Queue first, wake second: the thread empties the queue when it reads the byte, so a byte
    // sent ahead of its request could be used up on an empty queue.
    requests_.first.send(std::move(request));
    const char wake = 1;
    if (::write(wake_[1], &wake, 1) < 0) return fail(kNoAnswer.str());
    return {};
  }

 private:
  ClipboardOwner() : requests_(make_channel<OwnRequest>()) {}

  Result<void> start() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return fail(kNoDisplay.str());
    if (::pipe(wake_) != 0) {
      XCloseDisplay(display);
      return fail(kNoThread.str());
    }
    display_ = display;
    g_display = display;
    g_previous_errors = XSetErrorHandler(on_x_error);
    // Never mapped, so never seen: the window exists only to own the selection.
    window_ = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    clipboard_ = XInternAtom(display, "CLIPBOARD", False);
    targets_ = XInternAtom(display, "TARGETS", False);
    png_ = XInternAtom(display, "image/png", False);
    incr_ = XInternAtom(display, "INCR", False);
    long max_request = XExtendedMaxRequestSize(display);
    // Zero means the server lacks the extension for big requests; the ordinary limit holds then.
    if (max_request == 0) max_request = XMaxRequestSize(display);
    // One property change carries at most this much; larger images go in pieces.
    single_limit_ = std::min<std::size_t>(static_cast<std::size_t>(max_request) * 4 - 4096, 8u << 20);
    // Both limits count four-byte units; 4096 bytes are kept back for the request's own header.
    // 65,535 units give 262,140 - 4,096 = 258,044 bytes, while 4,194,303 units would give over 16
    // million and are cut to 8,388,608.
    XFlush(display);
    try {
      std::thread(&ClipboardOwner::run, this).detach();
    } catch (...) {
      return fail(kNoThread.str());
    }
    return {};
  }

  void run() {
    const int x_fd = ConnectionNumber(display_);
    for (;;) {
      // Events Xlib has already read into its own queue no longer make the socket readable, so
      // they must be emptied before poll or they would wait for unrelated traffic.
      while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        handle(event);
      }
      pollfd fds[2] = {{x_fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) continue;
      if ((fds[1].revents & POLLIN) != 0) {
        // One read may swallow the bytes of several offers, which is why the loop below takes
        // every queued request and not just one. Bytes left over cause another round that finds
        // the queue empty.
        char buffer[64];
        (void)::read(wake_[0], buffer, sizeof buffer);
        while (auto request = requests_.second.try_recv().value) take_ownership(std::move(*request));
      }
    }
  }

  void take_ownership(OwnRequest request) {
    ClipboardImageOutcome outcome{request.width, request.height, std::nullopt};
    auto png = std::make_shared<std::vector<std::uint8_t>>(encode_png(request.width, request.height, request.rgba.data()));
    request.rgba = {};  // the pixels are not needed once encoded
    // An image that fails to encode leaves the one offered before it in place.
    if (png->empty()) {
      outcome.error = kEncodeFailed.str();
    } else {
      data_ = std::move(png);
      XSetSelectionOwner(display_, clipboard_, window_, CurrentTime);
      // Setting the owner brings no reply; asking who owns the selection is what confirms it.
      if (XGetSelectionOwner(display_, clipboard_) != window_) {
        data_.reset();
        outcome.error = kRefused.str();
      }
      XFlush(display_);
    }
    request.outcomes.send(std::move(outcome));
    if (request.wake) request.wake();
  }

  void handle(const XEvent& event) {
    if (event.type == SelectionClear && event.xselectionclear.selection == clipboard_) {
      data_.reset();  // another program (or the text clipboard) took the selection
    } else if (event.type == SelectionRequest) {
      // Our own property writes on a watched window also raise PropertyNotify; only the deletions
      // mean that the requestor is ready for more.
      answer(event.xselectionrequest);
    } else if (event.type == PropertyNotify && event.xproperty.state == PropertyDelete) {
      continue_transfer(event.xproperty.window, event.xproperty.atom);
    }
  }

  void answer(const XSelectionRequestEvent& request) {
    XSelectionEvent notify{};
    notify.type = SelectionNotify;
    notify.display = request.display;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.time = request.time;
    // Old clients name no property: the target then serves as one.
    const Atom property = request.property != None ? request.property : request.target;
    // None tells the requestor it was refused. It stays so for an unknown target or when no image
    // is held, and the reply is sent either way so that nobody waits for it in vain.
    notify.property = None;
    if (data_ && request.selection == clipboard_) {
      if (request.target == targets_) {
        const Atom offered[] = {targets_, png_};
        // Format 32 means an array of longs in Xlib, whatever their width in memory; Atom is one,
        // and the count is in elements.
        XChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(offered), 2);
        notify.property = property;
      } else if (request.target == png_) {
        if (data_->size() <= single_limit_) {
          XChangeProperty(display_, request.requestor, property, png_, 8, PropModeReplace, data_->data(),
                          static_cast<int>(data_->size()));
        } else {
          // INCR: announce the size, then send a piece each time the requestor
          // deletes the property.
          XSelectInput(display_, request.requestor, PropertyChangeMask);
          const long size = static_cast<long>(data_->size());
          XChangeProperty(display_, request.requestor, property, incr_, 32, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(&size), 1);
          transfers_.push_back(Transfer{request.requestor, property, data_, 0});
        }
        notify.property = property;
      }
    }
    XEvent reply{};
    reply.xselection = notify;
    XSendEvent(display_, request.requestor, False, NoEventMask, &reply);
    XFlush(display_);
  }

  // Called once per deletion. For 9,000,000 bytes it writes 34 pieces of 262,144, one of 87,104
  // and then the empty one. Deletions that match no transfer, such as those of a finished one, are
  // ignored.
  void continue_transfer(Window requestor, Atom property) {
    auto found = std::find_if(transfers_.begin(), transfers_.end(), [&](const Transfer& transfer) {
      return transfer.requestor == requestor && transfer.property == property;
    });
    if (found == transfers_.end()) return;
    constexpr std::size_t kPiece = 256 * 1024;
    const std::size_t left = found->data->size() - found->offset;
    const std::size_t piece = std::min(kPiece, left);
    // A piece of length zero ends the transfer.
    XChangeProperty(display_, requestor, property, png_, 8, PropModeReplace, found->data->data() + found->offset,
                    static_cast<int>(piece));
    found->offset += piece;
    if (piece == 0) {
      XSelectInput(display_, requestor, NoEventMask);
      // The transfer is dropped only after the empty piece, not after the last full one: the
      // requestor's next deletion must still find it.
      transfers_.erase(found);
    }
    XFlush(display_);
  }

  std::pair<Sender<OwnRequest>, Receiver<OwnRequest>> requests_;
  int wake_[2] = {-1, -1};
  Display* display_ = nullptr;
  Window window_ = 0;
  Atom clipboard_ = 0, targets_ = 0, png_ = 0, incr_ = 0;
  std::size_t single_limit_ = 0;
  std::shared_ptr<const std::vector<std::uint8_t>> data_;
  std::vector<Transfer> transfers_;
};

void append_bytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(context);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

// For use after a library has installed its own handler: ours goes back on top and theirs becomes
// the next in line. Before the clipboard has started there is nothing to restore.
void keep_clipboard_error_handler() {
  if (g_display == nullptr) return;
  XErrorHandler current = XSetErrorHandler(on_x_error);
  // Recording our own handler as the previous one would make it call itself without end.
  if (current != on_x_error) g_previous_errors = current;
}

// Empty on any failure, which callers can rely on since a PNG is never empty.
std::vector<std::uint8_t> encode_png(std::uint32_t width, std::uint32_t height, const std::uint8_t* rgba) {
  std::vector<std::uint8_t> out;
  if (width == 0 || height == 0 || rgba == nullptr) return out;
  // Dividing keeps the check itself from overflowing. At width 1920 a row is 7,680 bytes, so
  // heights up to 279,620 pass.
  if (width > INT32_MAX / 4 || height > INT32_MAX / (width * 4)) return out;  // stb takes int sizes
  if (stbi_write_png_to_func(append_bytes, &out, static_cast<int>(width), static_cast<int>(height), 4, rgba,
                             static_cast<int>(width * 4)) == 0) {
    // Some bytes may have been appended before the failure.
    out.clear();
  }
  return out;
}

// Success means only that the request was queued; whether the image was encoded and the selection
// taken arrives later through `outcomes`, followed by `wake` on the clipboard thread.
Result<void> offer_image_to_clipboard(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> rgba,
                                      Sender<ClipboardImageOutcome> outcomes, RepaintRequest wake) {
  // The buffer may be longer than the image needs but not shorter: 100 x 50 needs 20,000 bytes,
  // and the encoder reads that many without knowing the buffer's length.
  if (width == 0 || height == 0 || width > INT32_MAX / 4 || height > INT32_MAX / (width * 4) ||
      rgba.size() < std::size_t{width} * height * 4)
    return fail(kTooLarge.str());
  Error failure("");
  ClipboardOwner* owner = ClipboardOwner::instance(&failure);
  if (owner == nullptr) return fail(std::move(failure));
  return owner->offer(OwnRequest{width, height, std::move(rgba), std::move(outcomes), std::move(wake)});
}
