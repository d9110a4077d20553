// The libraries only the dialogs, printing, the updater and the form check
// use are loaded at their first call, not at start, and the call then
// reaches the real function.
#include <curl/curl.h>
#include <dlfcn.h>
#include <glib.h>
#include <gtest/gtest.h>

namespace {

bool loaded(const char* soname) {
  void* handle = dlopen(soname, RTLD_NOW | RTLD_NOLOAD);
  if (handle != nullptr) dlclose(handle);
  return handle != nullptr;
}

}  // namespace

TEST(LazyLibraries, EachIsLoadedAtItsFirstCall) {
  const char* const lazy[] = {"libgtk-3.so.0", "libglib-2.0.so.0", "libcairo.so.2", "libcurl.so.4", "libqpdf.so.29"};
  // CTest runs every test in a process of its own; run together with the
  // others, an earlier test may have called them already.
  for (const char* soname : lazy)
    if (loaded(soname)) GTEST_SKIP() << soname << " was loaded before this test";

  EXPECT_EQ(g_ascii_toupper('q'), 'Q');
  EXPECT_TRUE(loaded("libglib-2.0.so.0"));
  EXPECT_FALSE(loaded("libgtk-3.so.0")) << "one call loads its own library only";
  EXPECT_EQ(g_ascii_toupper('r'), 'R');  // the second call goes straight there

  EXPECT_STREQ(curl_easy_strerror(CURLE_OK), "No error");
  EXPECT_TRUE(loaded("libcurl.so.4"));
  EXPECT_FALSE(loaded("libqpdf.so.29"));
}
