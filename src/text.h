#pragma once
// Every user-visible text is an (English, Indonesian) pair. The process-wide
// language byte picks the member at the moment a text is built. It is
// process-wide because every thread builds texts (the worker's and the
// updater's messages) in the one language of the run.
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

enum class Language : std::uint8_t { English = 0, Indonesian = 1 };

namespace detail {
inline std::atomic<std::uint8_t> g_language{0};
}

// Plain loads and stores: no ordering is needed between threads.
inline Language current_language() {
  return static_cast<Language>(detail::g_language.load(std::memory_order_relaxed));
}
inline void set_language(Language language) {
  detail::g_language.store(static_cast<std::uint8_t>(language), std::memory_order_relaxed);
}

struct Text {
  std::string_view en;
  std::string_view id;

  std::string_view in(Language language) const { return language == Language::Indonesian ? id : en; }
  std::string_view get() const { return in(current_language()); }
  std::string str() const { return std::string(get()); }
};

// Fills a template's positional {} placeholders in the current language.
template <class... Args>
std::string format_text(const Text& text, Args&&... args) {
  return fmt::format(fmt::runtime(text.get()), std::forward<Args>(args)...);
}
