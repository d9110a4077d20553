#pragma once
// The start-up profile. With QUILLORA_PROFILE set (to anything but "" or
// "0"), each step on the way from exec to the first frame that shows a page
// writes, the first time it is reached, its time since the process started
// to standard error:
//
//   quillora profile:   84.2 ms  engine library loaded  [pdfium]
//
// Without the variable a step costs a test of one flag.
#include <cstdint>

enum class StartupStep : std::uint8_t {
  MainEntered,
  EngineThreadStarted,
  LibraryPrepared,
  LibraryLoaded,
  SdlStarted,
  WindowCreated,
  FontAtlasBuilt,
  GraphicsStarted,
  WindowShown,
  AppCreated,
  DocumentLoaded,
  PageSizesRead,
  DocumentOpened,
  FirstRenderAsked,
  FirstPageRendered,
  PageTextureUploaded,
  FirstFrame,
  FirstFrameWithPage,
  GtkStarted,
  Count,
};

// Writes the step's line once, from whichever thread reaches it first.
void startup_step(StartupStep step);
// Whether the step has been reached (always false while the profile is off).
bool startup_step_reached(StartupStep step);
