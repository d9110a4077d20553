#pragma once
// The central panel's document case: the document view of the active, ready
// tab; the app then asks the worker for what its pages need and carries out
// what the user did on a page.
#include "app/app_state.h"
#include "platform/window_shell.h"

void show_document_case(AppState& app, WindowFrame& frame);
