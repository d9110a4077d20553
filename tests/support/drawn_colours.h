#pragma once
// What the last headless frame drew, read off the toolkit's draw data.
#include <imgui.h>

// True when the last frame's draw data holds a vertex of that colour.
inline bool drew_colour(ImU32 colour) {
  const ImDrawData* data = ImGui::GetDrawData();
  for (int i = 0; data != nullptr && i < data->CmdListsCount; ++i)
    for (const ImDrawVert& vertex : data->CmdLists[i]->VtxBuffer)
      if (vertex.col == colour) return true;
  return false;
}
