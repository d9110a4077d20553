#pragma once
// The image clipboard: an X11 CLIPBOARD owner that serves image/png from its
// own thread and its own display connection, so a copied area stays
// pasteable while the program runs. The last writer of the selection wins.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "channel.h"
#include "error.h"
#include "repaint.h"

// Encodes RGBA pixels as a PNG file image; empty when encoding fails.
std::vector<std::uint8_t> encode_png(std::uint32_t width, std::uint32_t height, const std::uint8_t* rgba);

// Puts the clipboard's Xlib error handler back in front after another
// library (GTK) installed its own; a no-op before the clipboard is used.
void keep_clipboard_error_handler();

// How a handed-over image fared on the clipboard thread.
struct ClipboardImageOutcome {
  std::uint32_t width = 0, height = 0;
  std::optional<std::string> error;  // in the current language; none when the clipboard holds the image
};

// Hands the image to the clipboard thread and returns at once: that thread
// encodes it as PNG and takes the CLIPBOARD selection, then sends the outcome
// and calls `wake`. Fails at once only when the clipboard cannot run at all
// (no display, no thread).
Result<void> offer_image_to_clipboard(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> rgba,
                                      Sender<ClipboardImageOutcome> outcomes, RepaintRequest wake);
