#pragma once
// Start-up: the language, the renderer list, the command-line files and the
// window-failure message, and the loop that tries each renderer in turn.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text.h"

// The language table shared by settings.json and quillora.ini: the value is
// trimmed of Unicode white space and compared in ASCII lower case.
std::optional<Language> parse_language(std::string_view text);

// settings.json in the per-user settings folder; none without one.
std::optional<std::string> settings_path();

// The `language` key of a settings.json text, when it is usable.
std::optional<Language> language_from_settings(std::string_view text);
// The first `language` line of a quillora.ini text with a recognised value.
std::optional<Language> language_from_ini(std::string_view text);
// The desktop's UI language from LANGUAGE, LC_ALL, LC_MESSAGES and LANG.
Language system_ui_language();
// The settings file, then the ini file, then the system; a path that is none
// is passed over.
Language choose_language_from(const std::optional<std::string>& settings, const std::optional<std::string>& ini);
// settings.json, then quillora.ini beside the executable, then the system.
Language choose_language();

// The folder that holds the running executable (from /proc/self/exe).
std::optional<std::string> executable_folder();

enum class RendererKind { OpenGL, Vulkan };
inline constexpr std::string_view kOpenGLRendererValue = "opengl";
inline constexpr std::string_view kVulkanRendererValue = "vulkan";
// From QUILLORA_RENDERER's value (nullptr when unset): an exact value picks
// that renderer alone; anything else tries OpenGL, then Vulkan.
std::vector<RendererKind> renderer_list(const char* value);

// The arguments after the program's name that name an existing regular file
// (links followed), in order, each made absolute without resolving links.
std::vector<std::string> command_line_files(int argc, char** argv);

// The message shown when no renderer could open the window.
std::string window_failure_message(const std::string& failure_lines);
// The line written to standard error before the next renderer is tried.
std::string renderer_retry_line(std::string_view renderer, std::string_view error);

