#pragma once
// The snapshot area of a tab: copying it as an image.
#include "app/app_state.h"
#include "pdf/engine_client.h"

// Asks the worker for the pixels of the tab's finished snapshot area.
void copy_snapshot_area(DocumentTab& tab, EngineClient& engine);
