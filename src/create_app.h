#pragma once
// The window shell's application creator: the start-up glue that joins the
// application object to the frame that draws it, with the files named on
// the command line.
#include <memory>
#include <string>
#include <vector>

#include "platform/window_shell.h"

struct EngineHeadStart;
// `head_start` (may be null) is an engine started before the window.
std::unique_ptr<WindowApp> create_app(ShellContext& context, const std::vector<std::string>& files,
                                      EngineHeadStart* head_start = nullptr);
