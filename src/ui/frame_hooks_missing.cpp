// Stand-ins for the shortcut and update-message layers; weak, so the layers'
// own definitions replace them (delete this file once both exist).
#include "ui/frame_hooks.h"

__attribute__((weak)) std::vector<UiAction> keyboard_shortcuts(AppState&, UiContext&, bool, bool) { return {}; }
__attribute__((weak)) void drain_update_messages(AppState&) {}
