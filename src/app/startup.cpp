/*
 * Works out what the program needs before its window opens: the UI language, the renderers to try,
 * the files to open and the texts for renderer failures. For the language, choose_language builds
 * two file paths and choose_language_from asks settings.json, then quillora.ini, then the
 * environment, which always has an answer. Both file parsers pass their value to parse_language
 * and so accept the same words. An unreadable file or unknown value yields none and hands the
 * choice to the next source.
 */
#include "app/startup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "app/json_text.h"
#include "platform/folders.h"
#include "platform/whole_file.h"
#include "utf8.h"

namespace {

// Only A to Z change; the bytes of other UTF-8 characters pass through untouched.
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The language part of a locale name such as "id_ID.UTF-8" or "id".
bool locale_is_indonesian(std::string_view locale) {
  // Without a separator find_first_of gives npos and substr keeps the whole name. The comparison
  // is exact, so "id_ID.UTF-8" matches but "ID" does not.
  std::size_t end = locale.find_first_of("_.@");
  return locale.substr(0, end) == "id";
}

}  // namespace

std::optional<Language> parse_language(std::string_view text) {
  if (!is_valid_utf8(text)) return std::nullopt;
  const std::string word = ascii_lower(trim_unicode_space(text));
  if (word == "en" || word == "english") return Language::English;
  if (word == "id" || word == "indonesian") return Language::Indonesian;
  return std::nullopt;
}

std::optional<std::string> settings_path() {
  std::optional<std::string> folder = settings_folder();
  if (!folder) return std::nullopt;
  return join_path(*folder, "settings.json");
}

std::optional<Language> language_from_settings(std::string_view text) {
  if (!is_valid_utf8(text)) return std::nullopt;
  std::optional<nlohmann::json> value = parse_json_text(text);
  if (!value || !value->is_object()) return std::nullopt;
  // Unlike in the ini file, the key must be spelled exactly in lower case.
  auto found = value->find("language");
  if (found == value->end() || !found->is_string()) return std::nullopt;
  return parse_language(found->get<std::string>());
}

std::optional<Language> language_from_ini(std::string_view text) {
  if (!is_valid_utf8(text)) return std::nullopt;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // Files with Windows line ends leave a carriage return before the line feed.
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (std::size_t equals = line.find('='); equals != std::string_view::npos) {
      if (ascii_lower(trim_unicode_space(line.substr(0, equals))) == "language") {
        // An unknown value does not end the search: "language=xx" followed by "language=id" gives
        // Indonesian.
        if (auto language = parse_language(line.substr(equals + 1))) return language;
      }
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return std::nullopt;
}

Language system_ui_language() {
  if (const char* value = std::getenv("LANGUAGE"); value != nullptr && *value != '\0') {
    std::string_view list(value);
    // LANGUAGE may be a list in order of preference, of which only the first entry counts: "id:en"
    // gives Indonesian, "fr:id" English.
    return locale_is_indonesian(list.substr(0, list.find(':'))) ? Language::Indonesian : Language::English;
  }
  // The first variable that is set and not empty decides, even when it names neither language;
  // later ones are not consulted.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (const char* value = std::getenv(name); value != nullptr && *value != '\0') {
      return locale_is_indonesian(value) ? Language::Indonesian : Language::English;
    }
  }
  return Language::English;
}

std::optional<std::string> executable_folder() {
  std::string buffer(4096, '\0');
  ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  // readlink cuts a long path without an error and adds no terminating null. A result that fills
  // the buffer may be cut short, so it is refused.
  if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) return std::nullopt;
  buffer.resize(static_cast<std::size_t>(length));
  std::size_t slash = buffer.rfind('/');
  if (slash == std::string::npos) return std::nullopt;
  // For a program directly in the root folder the part before the slash is empty, so the root is
  // named explicitly.
  return slash == 0 ? std::string("/") : buffer.substr(0, slash);
}

Language choose_language_from(const std::optional<std::string>& settings, const std::optional<std::string>& ini) {
  if (settings) {
    if (auto text = read_whole_file(*settings)) {
      if (auto language = language_from_settings(*text)) return *language;
    }
  }
  if (ini) {
    if (auto text = read_whole_file(*ini)) {
      if (auto language = language_from_ini(*text)) return *language;
    }
  }
  return system_ui_language();
}

Language choose_language() {
  std::optional<std::string> ini;
  if (auto folder = executable_folder()) ini = join_path(*folder, "quillora.ini");
  return choose_language_from(settings_path(), ini);
}

std::vector<RendererKind> renderer_list(const char* value) {
  if (value != nullptr) {
    // Comparing with a string_view compares the characters, not the pointers, and is
    // case-sensitive.
    if (value == kVulkanRendererValue) return {RendererKind::Vulkan};
    if (value == kOpenGLRendererValue) return {RendererKind::OpenGL};
  }
  return {RendererKind::OpenGL, RendererKind::Vulkan};
}

std::vector<std::string> command_line_files(int argc, char** argv) {
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    struct stat st {};
    // Options, folders and missing files are skipped silently.
    if (::stat(argv[i], &st) != 0 || !S_ISREG(st.st_mode)) continue;
    // Absolute before it names a tab, a recent entry or a position: started
    // later from another folder, a relative name would reach another file.
    // Without a working folder to join it to, it stays as written.
    files.push_back(absolute_path(argv[i]).value_or(argv[i]));
  }
  return files;
}

std::string window_failure_message(const std::string& failure_lines) {
  static constexpr Text kMessage{
      "Quillora cannot open its window.\n\n{}\n\nThis usually means the machine has no adequate graphics "
      "acceleration — common in VMs and inside RDP sessions.\n\nTry starting it from a terminal "
      "with:\nQUILLORA_RENDERER={} quillora",
      "Quillora tidak bisa membuka jendela.\n\n{}\n\nIni biasanya berarti mesin ini tidak menyediakan akselerasi "
      "grafis yang memadai — umum terjadi di VM dan di dalam sesi RDP.\n\nCoba jalankan lewat "
      "terminal dengan:\nQUILLORA_RENDERER={} quillora"};
  // This is the same constant renderer_list compares with, so the suggested command does select
  // Vulkan alone.
  return format_text(kMessage, failure_lines, kVulkanRendererValue);
}

std::string renderer_retry_line(std::string_view renderer, std::string_view error) {
  return fmt::format("renderer {} gagal ({}); mencoba berikutnya…\n", renderer, error);
}
