#pragma once
// The image clipboard: an X11 CLIPBOARD owner that serves image/png from its
// own thread and its own display connection, so a copied area stays
// pasteable while the program runs. The last writer of the selection wins.
#include <cstdint>
#include <vector>

#include "error.h"

// Encodes RGBA pixels as a PNG file image; empty when encoding fails.
std::vector<std::uint8_t> encode_png(std::uint32_t width, std::uint32_t height, const std::uint8_t* rgba);

// Puts the clipboard's Xlib error handler back in front after another
// library (GTK) installed its own; a no-op before the clipboard is used.
void keep_clipboard_error_handler();

// Takes the CLIPBOARD selection with the image. The error text is in the
// current language and names what went wrong.
Result<void> copy_image_to_clipboard(std::uint32_t width, std::uint32_t height, const std::uint8_t* rgba);
