#include "platform/frame_skip.h"

#include <cfloat>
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

bool same_bytes(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

FrameVerdict FrameSkip::judge(const ImDrawData* draw_data, bool unsettled, bool animating) {
  if (draw_data == nullptr) return {};
  // A frame with a callback nobody can compare counts as new every time.
  const bool comparable = flatten(draw_data, current_);
  const bool drew_new = !comparable || !built_comparable_ || !same_bytes(current_, built_);
  const bool settled = !unsettled && (!drew_new || animating);
  const bool given_up = !settled && ++unsettled_ >= kMostFramesUntilSettled;
  if (settled || given_up) unsettled_ = 0;
  FrameVerdict verdict;
  verdict.again = !settled && !given_up;
  // Frames on the way to a settled one are not shown: the settled one
  // follows at once. An animation is shown frame by frame.
  if ((settled || given_up || animating) && (forced_ || !comparable || !same_bytes(current_, presented_))) {
    verdict.present = true;
    presented_ = current_;
    forced_ = !comparable;
  }
  built_.swap(current_);
  built_comparable_ = comparable;
  return verdict;
}

bool toolkit_awaits_frame() {
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  if (g.NavMoveSubmitted || g.NavInitRequest || g.NavInitResultId != 0 || g.NavNextActivateId != 0) return true;
  if (g.ActiveId != g.ActiveIdPreviousFrame) return true;
  for (int i = 0; i < IM_ARRAYSIZE(g.IO.MouseDown); ++i)
    if (g.IO.MouseClicked[i] || g.IO.MouseReleased[i]) return true;
  for (const ImGuiWindow* window : g.Windows) {
    if (!window->Active) continue;
    if (window->Appearing || window->HiddenFramesCannotSkipItems > 0 || window->HiddenFramesCanSkipItems > 0)
      return true;
    if (window->ScrollTarget.x < FLT_MAX || window->ScrollTarget.y < FLT_MAX) return true;
  }
  return false;
}
