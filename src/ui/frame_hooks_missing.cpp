// Stand-in for the update-message layer; weak, so the layer's own
// definition replaces it (delete this file once it exists).
#include "ui/frame_hooks.h"

__attribute__((weak)) void drain_update_messages(AppState&) {}
