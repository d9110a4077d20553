#pragma once
// What reply application, dispatch and the frame need of the window: the
// frame handle (viewport commands, the text clipboard, textures). Headless
// tests build one without a window.
#include "platform/window_shell.h"

using UiContext = WindowFrame;
