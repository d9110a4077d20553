#pragma once
// The application's side of the window without a window: it keeps what was
// asked of it for the test to read.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/ui_context.h"

class HeadlessUi final : public UiContext {
 public:
  enum class Request { Close, FullScreenOn, FullScreenOff };

  void close_window() override { requests.push_back(Request::Close); }
  void set_full_screen(bool on) override { requests.push_back(on ? Request::FullScreenOn : Request::FullScreenOff); }
  void copy_text(std::string text) override { clipboard_text = std::move(text); }
  TextureMaker* texture_maker() override { return textures; }

  std::vector<Request> requests;  // in the order asked
  std::optional<std::string> clipboard_text;
  TextureMaker* textures = nullptr;
};
