#pragma once
// The window shell's application creator: builds the application object with
// the files named on the command line.
#include <memory>
#include <string>
#include <vector>

#include "platform/window_shell.h"

std::unique_ptr<WindowApp> create_app(ShellContext& context, const std::vector<std::string>& files);
