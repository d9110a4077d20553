// The libraries only the dialogs, printing, the updater and the form check
// use are loaded at their first call, not at start, and the call then
// reaches the real function.
#include <curl/curl.h>
#include <dlfcn.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool loaded(const char* soname) {
  void* handle = dlopen(soname, RTLD_NOW | RTLD_NOLOAD);
  if (handle != nullptr) dlclose(handle);
  return handle != nullptr;
}

// The checks run in a process started afresh, where nothing has called these
// libraries yet, whatever ran before in the test's own process; the exit code
// counts the checks that failed.
[[noreturn]] void first_calls_in_a_fresh_process() {
  int failures = 0;
  auto check = [&](bool holds, const std::string& what) {
    if (holds) return;
    std::fprintf(stderr, "%s\n", what.c_str());
    ++failures;
  };
  const char* const lazy[] = {"libgtk-3.so.0", "libglib-2.0.so.0", "libcairo.so.2", "libcurl.so.4", "libqpdf.so.29"};
  for (const char* soname : lazy) check(!loaded(soname), std::string(soname) + " was loaded at start");

  check(g_ascii_toupper('q') == 'Q', "g_ascii_toupper answers");
  check(loaded("libglib-2.0.so.0"), "the first call loads its library");
  check(!loaded("libgtk-3.so.0"), "one call loads its own library only");
  check(g_ascii_toupper('r') == 'R', "the second call goes straight there");

  check(std::string(curl_easy_strerror(CURLE_OK)) == "No error", "curl_easy_strerror answers");
  check(loaded("libcurl.so.4"), "the first call loads libcurl");
  check(!loaded("libqpdf.so.29"), "libqpdf stays unloaded");
  std::exit(failures);
}

}  // namespace

TEST(LazyLibraries, EachIsLoadedAtItsFirstCall) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // the child runs the program afresh, not a fork
  EXPECT_EXIT(first_calls_in_a_fresh_process(), testing::ExitedWithCode(0), "");
}
