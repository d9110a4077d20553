#pragma once
// Carrying out the frame's collected actions, one dispatcher per action code.
#include "app/app_state.h"
#include "app/ui_context.h"

void dispatch_action(AppState& app, UiContext& ui, const UiAction& action);

// The product's web page (a build setting).
inline constexpr const char* kProductPage = QUILLORA_WEB_HOST "/aplikasi/quillora";
