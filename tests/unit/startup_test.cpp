/*
 * Checks the work done around opening the main window: choosing and saving the interface language,
 * picking renderers and files from the start options, reporting fatal errors, and preparing the
 * scale, icon and fonts. The language tests go from single parsers up to the whole choice, where a
 * settings file that yields no language hands over to the locale variables. Much of this reads
 * state the whole process shares, namely environment variables, the working folder, the current
 * language and the ImGui context. Tests therefore set what they depend on and put it back before
 * they end, so that the order they run in does not matter.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <thread>
#include <string>
#include <vector>

#include "app/settings.h"
#include "app/startup.h"
#include "platform/fatal_report.h"
#include "platform/fonts.h"
#include "platform/image_clipboard.h"
#include "platform/window_shell.h"
#include "support/harness.h"

using testing_support::read_file;
using testing_support::ScopedEnv;
using testing_support::TempDir;
using testing_support::write_file;

namespace {
// The empty optional is the parsers' answer for text that names no language, as distinct from
// falling back to English.
constexpr std::optional<Language> kNone = std::nullopt;
constexpr std::optional<Language> kEn = Language::English;
constexpr std::optional<Language> kId = Language::Indonesian;
}  // namespace

TEST(LanguageTable, TrimsUnicodeSpaceAndIgnoresAsciiCase) {
  // Names must match whole after trimming: "Indonesian" is known, "Indonesia" is not, and the
  // space inside "e n" stays and spoils it. The literals are split before "en" because a hex
  // escape takes as many hex digits as follow, so "\xA0en" would swallow the "e".
  const std::vector<std::pair<std::string, std::optional<Language>>> cases = {
      {" ID ", kId},          {"Indonesian", kId},          {"Indonesia", kNone},
      {"\tEnglish\n", kEn},   {"\xC2\xA0" "en\xE3\x80\x80", kEn},  // no-break and ideographic spaces
      {"", kNone},            {"e n", kNone},                {"\xFF" "en", kNone},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(parse_language(text), expected) << "'" << text << "'";
}

TEST(LanguageSources, SettingsJsonUsesOnlyAStringLanguageKeyOfAnObject) {
  // Only a string under the exact key "language" of a top-level object counts. The file is judged
  // as a whole: a missing closing brace, or a broken UTF-8 byte in the unrelated key "x", discards
  // a language that was itself readable.
  const std::vector<std::pair<std::string, std::optional<Language>>> cases = {
      {R"({"language": "  ID  ", "other": 1})", kId},
      {R"({"language": "Indonesia"})", kNone},
      {R"(["id"])", kNone},
      {R"({"language": 1})", kNone},
      {"\xEF\xBB\xBF{\"language\": \"id\"}", kNone},  // a byte-order mark is not JSON here
      {R"({"lang": "id"})", kNone},
      {R"({"language": "id")", kNone},
      {"{\"language\": \"id\", \"x\": \"\xC3\"}", kNone},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(language_from_settings(text), expected) << text;
}

TEST(LanguageSources, WritingTheLanguageKeepsOnlyAPlainJsonObject) {
  // The result is compared byte for byte, so key order, the two-space indent and the missing final
  // line break are all part of the expectation. The old "en" is replaced, while the unrelated "z"
  // survives.
  EXPECT_EQ(settings_with_language(R"({"z": 1, "language": "en"})", Language::Indonesian),
            "{\n  \"language\": \"id\",\n  \"z\": 1\n}");
  // What reading refuses is not an object to keep.
  EXPECT_EQ(settings_with_language("\xEF\xBB\xBF{\"z\": 1}", Language::English), "{\n  \"language\": \"en\"\n}");
}

TEST(LanguageSources, IniTakesTheFirstRecognisedLanguageLine) {
  // An unknown value does not end the search: "klingon" is passed over and the later "en" is
  // taken. A value runs from the first equals sign to the end of the line, so "id=x" is not "id",
  // and the last line counts without a line break.
  const std::vector<std::pair<std::string, std::optional<Language>>> cases = {
      {"[Quillora]\n  LANGUAGE  =  klingon\nlanguage=en\n", kEn},
      {"language\nlanguage=\n", kNone},
      {"Language = id\r\nlanguage=en\r\n", kId},
      {";language=id\n", kNone},
      {"colour=blue\nlanguage=id=x\nlanguage = id", kId},
      {"language=id\n\xFF\n", kNone},  // not UTF-8: the whole file counts as absent
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(language_from_ini(text), expected) << text;
}

TEST(LanguageSources, SystemLanguageComesFromTheFirstSetLocaleVariable) {
  struct Case {
    std::optional<std::string> language, lc_all, lc_messages, lang;
    Language expected;
  };
  // The variables rank as LANGUAGE, LC_ALL, LC_MESSAGES, LANG, and an empty one counts as unset.
  // The first one set decides alone: in the fourth row LC_MESSAGES gives English although LANG
  // says Indonesian. Of a list such as "en_GB:id" the first entry decides, and "ida_XX" shows that
  // "id" must be the whole language code, not just a prefix.
  const std::vector<Case> cases = {
      {"id:en", "en_US.UTF-8", std::nullopt, std::nullopt, Language::Indonesian},
      {"en_GB:id", std::nullopt, std::nullopt, "id_ID.UTF-8", Language::English},
      {"", "id_ID.UTF-8", std::nullopt, std::nullopt, Language::Indonesian},
      {std::nullopt, "", "en_US", "id_ID", Language::English},
      {std::nullopt, std::nullopt, std::nullopt, "id", Language::Indonesian},
      {std::nullopt, std::nullopt, std::nullopt, "ida_XX", Language::English},
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt, Language::English},
  };
  for (const Case& c : cases) {
    // All four are set or cleared on every turn, otherwise the locale of the machine running the
    // tests would leak into the rows that leave a variable out.
    ScopedEnv a("LANGUAGE", c.language), b("LC_ALL", c.lc_all), m("LC_MESSAGES", c.lc_messages), l("LANG", c.lang);
    EXPECT_EQ(system_ui_language(), c.expected) << c.language.value_or("-") << " " << c.lc_all.value_or("-") << " "
                                                << c.lang.value_or("-");
  }
}

TEST(LanguageSources, ChooseLanguageFallsThroughAnUnusableSettingsFile) {
  TempDir dir;
  ScopedEnv appdata("APPDATA", dir.path());
  ScopedEnv language("LANGUAGE", std::nullopt), all("LC_ALL", std::nullopt), messages("LC_MESSAGES", std::nullopt);
  // The locale says Indonesian and the settings files below say English, so the answer tells which
  // source was used.
  ScopedEnv lang("LANG", "id_ID.UTF-8");
  ASSERT_EQ(settings_path(), dir.path() + "/Quillora/settings.json");
  EXPECT_EQ(choose_language(), Language::Indonesian);  // no file at all
  ASSERT_EQ(mkdir((dir.path() + "/Quillora").c_str(), 0755), 0);
  write_file(*settings_path(), R"({"language": "EN"})");
  EXPECT_EQ(choose_language(), Language::English);
  // Well-formed JSON, but the language is a list instead of a string, so the locale decides.
  write_file(*settings_path(), R"({"language": ["en"]})");
  EXPECT_EQ(choose_language(), Language::Indonesian);

  // Files that are not ours to read count as missing, and none of them
  // holds up the start: a FIFO with no writer, an endless device, a huge
  // file, a tree nested past any file of ours.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // The last two are valid JSON that names English, since trailing spaces and balanced brackets
  // are allowed. Only the size of the one and the depth of the other can be the reason for
  // refusing them.
  const std::vector<std::pair<std::string, std::function<void(const std::string&)>>> refused = {
      {"fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"/dev/zero", [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); }},
      {"50 MB", [](const std::string& p) { write_file(p, R"({"language": "en"})" + std::string(50u << 20, ' ')); }},
      {"deep", [&](const std::string& p) { write_file(p, R"({"language": "en", "x": )" + deep + "}"); }},
  };
  for (const auto& [name, make] : refused) {
    // The old entry has to go first: mkfifo and create_symlink fail on an existing name, and
    // writing the 50 MB file over the link would write into the device. Removing a link leaves its
    // target alone.
    std::filesystem::remove(*settings_path());
    make(*settings_path());
    EXPECT_EQ(choose_language(), Language::Indonesian) << name;
  }
}

TEST(LanguageSources, SettingTheLanguageWritesALinksTargetAndLeavesRefusedFilesAlone) {
  TempDir dir;
  const std::string path = dir.file("settings.json");
  // A link to the real file: the file is rewritten, the link stays.
  std::filesystem::create_directory(dir.file("dotfiles"));
  write_file(dir.file("dotfiles/settings.json"), R"({"z": 1})");
  // The target is relative, so it must be resolved from the folder that holds the link, not from
  // the working folder.
  std::filesystem::create_symlink("dotfiles/settings.json", path);
  // A link at the fixed temporary name an earlier build used is not followed.
  write_file(dir.file("victim"), "keep me");
  std::filesystem::create_symlink(dir.file("victim"), path + ".tmp");
  save_language_setting(path, Language::Indonesian);
  EXPECT_TRUE(std::filesystem::is_symlink(path));
  // The surviving "z" shows that the old content was read through the link before the file was
  // rewritten.
  EXPECT_EQ(read_file(dir.file("dotfiles/settings.json")), "{\n  \"language\": \"id\",\n  \"z\": 1\n}");
  EXPECT_EQ(read_file(dir.file("victim")), "keep me");
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().filename().string().find(".quillora-"), std::string::npos) << entry.path();

  // Nested 100,000 levels deep: not an object, so a fresh one replaces it.
  std::filesystem::remove(path);
  // The brackets balance, so this is valid JSON and only its depth makes it unusable. Key "a" is
  // lost as a result.
  write_file(path, "{\"a\": " + std::string(100000, '[') + std::string(100000, ']') + "}");
  save_language_setting(path, Language::English);
  EXPECT_EQ(read_file(path), "{\n  \"language\": \"en\"\n}");

  // A FIFO or a link to a device is neither read nor replaced.
  std::filesystem::remove(path);
  // Opening a FIFO for reading blocks until a writer comes, so a save that tried to read it would
  // hang here instead of failing.
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  save_language_setting(path, Language::English);
  EXPECT_TRUE(std::filesystem::is_fifo(path));
  std::filesystem::remove(path);
  std::filesystem::create_symlink("/dev/zero", path);
  save_language_setting(path, Language::English);
  // Reads the link itself without following it, which proves that it was not swapped for a regular
  // file.
  EXPECT_EQ(std::filesystem::read_symlink(path), "/dev/zero");
}

TEST(Startup, RendererListNamesOneRendererOnlyForAnExactValue) {
  using enum RendererKind;
  // A null pointer stands for an unset variable. Case and spaces count, so "VULKAN" and " vulkan"
  // are treated like no value at all and give the full list, OpenGL first.
  const std::vector<std::pair<const char*, std::vector<RendererKind>>> cases = {
      {nullptr, {OpenGL, Vulkan}}, {"opengl", {OpenGL}},         {"vulkan", {Vulkan}},
      {"VULKAN", {OpenGL, Vulkan}}, {" vulkan", {OpenGL, Vulkan}}, {"", {OpenGL, Vulkan}},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(renderer_list(value), expected) << (value ? value : "unset");
}

TEST(Startup, CommandLineKeepsExistingRegularFiles) {
  TempDir dir;
  write_file(dir.file("a.pdf"), "%PDF-1.4");
  write_file(dir.file("notes.txt"), "x");
  ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0755), 0);
  ASSERT_EQ(symlink(dir.file("a.pdf").c_str(), dir.file("link.pdf").c_str()), 0);
  ASSERT_EQ(symlink(dir.file("gone.pdf").c_str(), dir.file("dangling.pdf").c_str()), 0);
  // The first argument is the program's own name and gives no file. The others keep their order,
  // and the extension plays no part: notes.txt stays. A link is kept under its own name if it
  // leads to a regular file.
  std::vector<std::string> args = {"quillora", dir.file("missing.pdf"), dir.file("folder"), dir.file("a.pdf"),
                                   dir.file("dangling.pdf"), dir.file("notes.txt"), dir.file("link.pdf")};
  std::vector<char*> argv;
  // The loop must go by reference, because argv points into the strings of args; those must not be
  // changed or moved until the call is over.
  for (std::string& arg : args) argv.push_back(arg.data());
  EXPECT_EQ(command_line_files(static_cast<int>(argv.size()), argv.data()),
            (std::vector<std::string>{dir.file("a.pdf"), dir.file("notes.txt"), dir.file("link.pdf")}));
}

// Started in one folder, a relative name must not reach a file of the same
// name in whatever folder a later run starts from: it is made absolute, and
// a link on the way to the working folder stays as the shell names it.
TEST(Startup, CommandLinePathsAreMadeAbsoluteWithoutResolvingLinks) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.file("real").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(dir.file("real/sub").c_str(), 0755), 0);
  ASSERT_EQ(symlink(dir.file("real").c_str(), dir.file("via").c_str()), 0);
  write_file(dir.file("real/-x.pdf"), "%PDF-1.4");
  write_file(dir.file("real/sub/y.pdf"), "%PDF-1.4");
  const std::string was = std::filesystem::current_path();
  ASSERT_EQ(chdir(dir.file("via").c_str()), 0);
  // "--" yields no path, and the name after it may begin with a dash. Single dots and doubled
  // slashes are dropped, but "sub/.." stays, because if "sub" were a link, folding it away could
  // name a different file.
  std::vector<std::string> args = {"quillora",      "--", "-x.pdf", ".//sub/./y.pdf",
                                   "sub/../-x.pdf", dir.file("real/-x.pdf")};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  std::vector<std::string> files;
  {
    // The system reports the working folder with links resolved, as "real". Only PWD still says
    // "via", which is the name the expected paths carry.
    ScopedEnv pwd("PWD", dir.file("via"));
    files = command_line_files(static_cast<int>(argv.size()), argv.data());
  }
  // Goes back before the check, so that a failure cannot leave later tests in a folder that is
  // about to be removed.
  ASSERT_EQ(chdir(was.c_str()), 0);
  EXPECT_EQ(files, (std::vector<std::string>{dir.file("via/-x.pdf"), dir.file("via/sub/y.pdf"),
                                             dir.file("via/sub/../-x.pdf"), dir.file("real/-x.pdf")}));
}

TEST(Startup, WindowFailureMessageAndRetryLine) {
  set_language(Language::English);
  EXPECT_EQ(window_failure_message("OpenGL: x\nVulkan: y"),
            "Quillora cannot open its window.\n\nOpenGL: x\nVulkan: y\n\nThis usually means the machine has no "
            "adequate graphics acceleration — common in VMs and inside RDP sessions.\n\nTry starting it from a "
            "terminal with:\nQUILLORA_RENDERER=vulkan quillora");
  set_language(Language::Indonesian);
  const std::string indonesian = window_failure_message("OpenGL: x");
  // English is restored before the checks, because other tests compare English texts.
  set_language(Language::English);
  EXPECT_TRUE(indonesian.starts_with("Quillora tidak bisa membuka jendela.\n\nOpenGL: x\n\n")) << indonesian;
  EXPECT_TRUE(indonesian.ends_with("terminal dengan:\nQUILLORA_RENDERER=vulkan quillora")) << indonesian;
  // The expected text is Indonesian while the current language is English: this line does not
  // follow set_language.
  EXPECT_EQ(renderer_retry_line("OpenGL", "no display"), "renderer OpenGL gagal (no display); mencoba berikutnya…\n");
}

TEST(FatalReport, LogsTheMessageAndNamesTheLogWithoutADisplay) {
  TempDir dir;
  // With neither variable set there is no display to show a message on, which leaves standard
  // error and the log to check.
  ScopedEnv display("DISPLAY", std::nullopt), wayland("WAYLAND_DISPLAY", std::nullopt);
  {
    ScopedEnv local("LOCALAPPDATA", dir.file("local"));
    set_language(Language::Indonesian);
    testing::internal::CaptureStderr();
    report_fatal_error("first");
    report_fatal_error("gagal\ntotal");
    const std::string err = testing::internal::GetCapturedStderr();
    set_language(Language::English);
    const std::string log = dir.file("local") + "/Quillora/startup-error.log";
    EXPECT_EQ(read_file(log), "gagal\ntotal");  // replaced, no line break added
    // Searches for the second report only, since the captured text also holds the first.
    EXPECT_NE(err.find("gagal\ntotal\n\nDicatat di:\n" + log + "\n"), std::string::npos) << err;
  }
  {
    // A local folder whose name is not text is no place to log to.
    ScopedEnv local("LOCALAPPDATA", dir.file("odd\xff"));
    testing::internal::CaptureStderr();
    report_fatal_error("alone");
    // No "logged in" note follows, and HOME has not been cleared here: an unusable LOCALAPPDATA is
    // not replaced by another folder.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "alone\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("odd\xff")));
  }
  // Clears all three variables that could lead to a log folder, so only the message itself is left
  // to print.
  ScopedEnv local("LOCALAPPDATA", std::nullopt), data("XDG_DATA_HOME", std::nullopt), home("HOME", std::nullopt);
  testing::internal::CaptureStderr();
  report_fatal_error("alone");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "alone\n");
}

TEST(FatalReportDeathTest, UncaughtExceptionReportsThenEnds) {
  // This style starts the test program anew for the dying part instead of only forking, which
  // suits code that starts threads. The child runs this test from its top and makes its own
  // temporary folder, so the pattern below leaves the path before "/Quillora" open.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempDir dir;
  ScopedEnv display("DISPLAY", std::nullopt), wayland("WAYLAND_DISPLAY", std::nullopt);
  ScopedEnv local("LOCALAPPDATA", dir.path());
  // An exception that leaves a thread's function ends in std::terminate, so join does not return.
  // The check needs both the death and the texts on standard error, in this order.
  EXPECT_DEATH(
      {
        install_fault_hook();
        // A fault on a worker thread reaches the hook as well.
        std::thread([] { throw std::runtime_error("boom"); }).join();
      },
      "what\\(\\):  boom(.|\n)*Quillora stopped because of an internal error\\.(.|\n)*boom(.|\n)*Logged in:\n.*/Quillora/startup-error\\.log");
}

TEST(WindowShell, DesktopScaleFromGdkScaleOrXftDpi) {
  EXPECT_EQ(desktop_scale("2", "Xft.dpi:\t96\n"), 2.0f);
  // "abc" is no number, so the dpi line decides, wherever it stands in the text: 144 / 96 = 1.5.
  // In the case above, a usable first argument wins over the dpi.
  EXPECT_EQ(desktop_scale("abc", "Xft.antialias:\t1\nXft.dpi:\t144\n"), 1.5f);
  EXPECT_EQ(desktop_scale(nullptr, "Xft.dpi:\t192"), 2.0f);
  EXPECT_EQ(desktop_scale(nullptr, "Xft.hinting:\t1\n"), 1.0f);
  EXPECT_EQ(desktop_scale(nullptr, nullptr), 1.0f);
}

TEST(WindowShell, LogoDecodesAsA256PixelIconAndPngRoundTrips) {
  WindowOptions options = main_window_options();
  EXPECT_EQ(options.title, "Quillora");
  EXPECT_EQ(options.icon_width, 256);
  EXPECT_EQ(options.icon_height, 256);
  EXPECT_EQ(options.icon_rgba.size(), 256u * 256u * 4u);

  // Six pixels of four bytes, three to a row. The third is blue with zero alpha: if colours were
  // multiplied by alpha on the way, its blue would come back as 0.
  const std::vector<std::uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0,
                                          1,   2, 3, 4,   5, 6,   7, 8,   9, 10, 11, 12};
  std::vector<std::uint8_t> png = encode_png(3, 2, rgba.data());
  std::optional<RgbaPixels> back = decode_png(png.data(), png.size());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width, 3);
  EXPECT_EQ(back->height, 2);
  EXPECT_EQ(back->rgba, rgba);  // straight alpha kept as it is
}

TEST(WindowShell, FontsCarryEveryGlyphTheTextsUse) {
  ImGui::CreateContext();
  build_fonts(2.0f);
  const UiFonts& fonts = ui_fonts();
  // Latin with diacritics, and the punctuation, arrows and marks of the texts.
  const char32_t needed[] = {U'A', U'z', U'é', U'ß', U'Ł', U'—', U'•', U'…', U'›', U'×', U'✖', U'✔', U'←', U'→', U'−', U'“', U'”'};
  for (ImFont* font : {fonts.regular, fonts.bold, fonts.title}) {
    ASSERT_NE(font, nullptr);
    // The lookup without fallback returns null for a missing glyph, where the ordinary one would
    // hand back the replacement glyph and hide the gap.
    for (char32_t c : needed) {
      EXPECT_NE(font->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr) << std::hex << static_cast<unsigned>(c);
    }
  }
  // Baked at twice the size for a scale of 2, drawn at the size in points.
  EXPECT_EQ(fonts.title->FontSize, 2 * kTitleFontSize);
  // The factor undoes the doubled baking, 2 * 0.5 = 1, so layout stays in points while the glyphs
  // have the pixels for a scale of 2.
  EXPECT_EQ(ImGui::GetIO().FontGlobalScale, 0.5f);
  ImGui::DestroyContext();
}
