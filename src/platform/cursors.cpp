/*
 * Fills a table with one cursor per pointer shape, indexed by the enum's value, and switches the
 * pointer between them. Loading tries the X cursor theme for shapes that have a theme name and
 * otherwise asks SDL for a system cursor. Setting a shape reads only that table, so it has no
 * effect until loading has run. Releasing frees the cursors and forgets the current shape, so the
 * table can be loaded again.
 */
#include "platform/cursors.h"

#include <SDL_syswm.h>
#include <X11/Xcursor/Xcursor.h>

namespace {

// A cursor from the X cursor theme, or null when the theme has none by that name.
SDL_Cursor* theme_cursor(Display* display, const char* name) {
  // Without an X11 display there is no theme to ask, and null sends the caller to SDL's fallback.
  if (display == nullptr) return nullptr;
  const char* theme = XcursorGetTheme(display);
  int size = XcursorGetDefaultSize(display);
  XcursorImage* image = XcursorLibraryLoadImage(name, theme, size > 0 ? size : 24);
  if (image == nullptr) return nullptr;
  // Xcursor pixels are premultiplied ARGB in native order, as SDL's ARGB8888.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(image->pixels, static_cast<int>(image->width),
                                                            static_cast<int>(image->height), 32,
                                                            static_cast<int>(image->width * 4), SDL_PIXELFORMAT_ARGB8888);
  SDL_Cursor* cursor = nullptr;
  if (surface != nullptr) {
    cursor = SDL_CreateColorCursor(surface, static_cast<int>(image->xhot), static_cast<int>(image->yhot));
    SDL_FreeSurface(surface);
  }
  // The surface borrows the image's pixels instead of copying them, so the image is destroyed only
  // after the surface is freed.
  XcursorImageDestroy(image);
  return cursor;
}

}  // namespace

void Cursors::load(SDL_Window* window) {
  Display* display = nullptr;
  SDL_SysWMinfo info;
  // SDL requires the version to be filled in before the window query, which fails otherwise.
  SDL_VERSION(&info.version);
  // The x11 member belongs to a union and is valid only for this subsystem. Under Wayland the
  // display stays null, so Grab becomes SDL's hand.
  if (window != nullptr && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
    display = info.info.x11.display;
  }
  struct Source {
    PointerShape shape;
    const char* theme_name;  // null: SDL's own shape is the right one
    SDL_SystemCursor fallback;
  };
  static constexpr Source kSources[] = {
      {PointerShape::Arrow, nullptr, SDL_SYSTEM_CURSOR_ARROW},
      {PointerShape::TextInput, nullptr, SDL_SYSTEM_CURSOR_IBEAM},
      {PointerShape::PointingHand, nullptr, SDL_SYSTEM_CURSOR_HAND},
      {PointerShape::Grab, "grab", SDL_SYSTEM_CURSOR_HAND},
      {PointerShape::Grabbing, "grabbing", SDL_SYSTEM_CURSOR_SIZEALL},
      {PointerShape::Cell, "cell", SDL_SYSTEM_CURSOR_CROSSHAIR},
      {PointerShape::ResizeAll, nullptr, SDL_SYSTEM_CURSOR_SIZEALL},
      {PointerShape::ResizeNS, nullptr, SDL_SYSTEM_CURSOR_SIZENS},
      {PointerShape::ResizeEW, nullptr, SDL_SYSTEM_CURSOR_SIZEWE},
      {PointerShape::NotAllowed, nullptr, SDL_SYSTEM_CURSOR_NO},
      {PointerShape::Crosshair, nullptr, SDL_SYSTEM_CURSOR_CROSSHAIR},
      {PointerShape::ResizeNWSE, nullptr, SDL_SYSTEM_CURSOR_SIZENWSE},
      {PointerShape::ResizeNESW, nullptr, SDL_SYSTEM_CURSOR_SIZENESW},
  };
  for (const Source& source : kSources) {
    // The slot comes from the enum's value, not the row's position, so rows may be reordered, but
    // a new shape needs both a row and a larger kPointerShapeCount.
    const auto index = static_cast<std::size_t>(source.shape);
    SDL_Cursor* cursor = source.theme_name != nullptr ? theme_cursor(display, source.theme_name) : nullptr;
    if (cursor == nullptr) cursor = SDL_CreateSystemCursor(source.fallback);
    cursors_[index] = cursor;
    owned_[index] = cursor != nullptr;
  }
}

void Cursors::release() {
  for (std::size_t i = 0; i < cursors_.size(); ++i) {
    if (owned_[i] && cursors_[i] != nullptr) SDL_FreeCursor(cursors_[i]);
    cursors_[i] = nullptr;
    owned_[i] = false;
  }
  // No shape has the value -1, so the next set is not skipped as a repeat.
  current_ = -1;
}

void Cursors::set(PointerShape shape) {
  const int index = static_cast<int>(shape);
  if (index == current_) return;
  SDL_Cursor* cursor = cursors_[static_cast<std::size_t>(index)];
  // Returning before current_ changes keeps the record true to the pointer on screen when a shape
  // has no cursor.
  if (cursor == nullptr) return;
  SDL_SetCursor(cursor);
  current_ = index;
}
