#include "platform/frame_skip.h"

#include <cstring>

#include <imgui.h>
#include <imgui_internal.h>

#include "platform/opaque_images.h"

namespace {

template <class T>
void put(std::vector<std::uint8_t>& out, const T& value) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
  out.insert(out.end(), bytes, bytes + sizeof(T));
}

void put_bytes(std::vector<std::uint8_t>& out, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out.insert(out.end(), bytes, bytes + size);
}

// Everything the renderer reads from the draw data, in one flat record.
// False when a command carries a callback whose effect nobody can compare;
// the opaque-image callbacks depend only on their data.
bool flatten(const ImDrawData* draw_data, std::vector<std::uint8_t>& out) {
  out.clear();
  put(out, draw_data->DisplayPos);
  put(out, draw_data->DisplaySize);
  put(out, draw_data->FramebufferScale);
  put(out, draw_data->CmdListsCount);
  for (int n = 0; n < draw_data->CmdListsCount; ++n) {
    const ImDrawList* list = draw_data->CmdLists[n];
    put(out, list->CmdBuffer.Size);
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      if (cmd.UserCallback != nullptr) {
        if (!is_opaque_image_callback(reinterpret_cast<const void*>(cmd.UserCallback))) return false;
        put(out, cmd.UserCallback);
        put(out, cmd.UserCallbackData);
      }
      put(out, cmd.ClipRect);
      put(out, cmd.TextureId);
      put(out, cmd.VtxOffset);
      put(out, cmd.IdxOffset);
      put(out, cmd.ElemCount);
    }
    put(out, list->VtxBuffer.Size);
    put_bytes(out, list->VtxBuffer.Data, static_cast<std::size_t>(list->VtxBuffer.Size) * sizeof(ImDrawVert));
    put(out, list->IdxBuffer.Size);
    put_bytes(out, list->IdxBuffer.Data, static_cast<std::size_t>(list->IdxBuffer.Size) * sizeof(ImDrawIdx));
  }
  return true;
}

}  // namespace

bool FrameSkip::needs_present(const ImDrawData* draw_data) {
  if (draw_data == nullptr) return false;
  const bool comparable = flatten(draw_data, current_);
  const bool same = comparable && !forced_ && current_.size() == last_.size() &&
                    std::memcmp(current_.data(), last_.data(), current_.size()) == 0;
  if (same) return false;
  last_.swap(current_);
  // A frame with a callback is drawn every time: compare nothing with it.
  forced_ = !comparable;
  return true;
}

bool window_appeared() {
  for (const ImGuiWindow* window : ImGui::GetCurrentContext()->Windows)
    if (window->Active && window->Appearing) return true;
  return false;
}
