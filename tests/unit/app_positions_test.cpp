/*
 * Checks how reading positions are keyed by path, turned into JSON text and back, merged into a
 * shared file and taken from a tab. The first tests call the key and text functions directly, the
 * middle ones drive a PositionStore, mostly on a temporary file, and the last run a whole
 * AppState. There remember_position fills the store, and closing a tab remembers and saves. Saving
 * depends on the dirty flag, and the time in each record decides which records survive, so most
 * tests plant small times by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "app/positions.h"
#include "platform/folders.h"
#include "support/app_harness.h"
#include "support/pdf_writer.h"

using namespace testing_support;

namespace {

// A complete record whose values all differ from a new tab's defaults, kept as text so it can be
// pasted into larger JSON.
constexpr const char* kRecord = R"({"page":3,"zoom":1.25,"fit":"zoom","layout":"facing","at":1700000000})";

// The path must name a real PDF, or the reply would be OpenFailed. The tab is marked ready by hand
// once the reply is in, because remember_position passes over a tab that is still loading.
AppState& app_with_ready_tab(AppHarness& h, const std::string& path) {
  AppState& app = h.create({path});
  h.expect<reply::Opened>();
  app.tabs[0].load_state = LoadState::ready();
  return app;
}

}  // namespace

TEST(Positions, KeysLowerCaseWithFullMapping) {
  EXPECT_EQ(position_key("/Home/DOCS/Report.PDF"), "/home/docs/report.pdf");
  // Full mapping: the dotted capital I becomes two characters, a final sigma its final form.
  EXPECT_EQ(position_key("/\u0130.pdf"), "/i\u0307.pdf");
  EXPECT_EQ(position_key("/\u039f\u0394\u039f\u03a3/\u03a3\u039f\u03a6\u0399\u0391\u03a3"),
            "/\u03bf\u03b4\u03bf\u03c2/\u03c3\u03bf\u03c6\u03b9\u03b1\u03c2");
  // A byte that is not UTF-8 becomes one replacement character, so such a file name still gets a
  // key that is valid text.
  EXPECT_EQ(position_key("/a\xff.pdf"), "/a\uFFFD.pdf");
}

TEST(Positions, ZoomTextIsShortestWithPointOrExponent) {
  EXPECT_EQ(float_text(1.0f), "1.0");
  EXPECT_EQ(float_text(1.25f), "1.25");
  // As a double this float is about 0.3300000131. The text is the shortest that gives the same
  // float again, so those digits must not show.
  EXPECT_EQ(float_text(0.33f), "0.33");
  EXPECT_EQ(float_text(8.0f), "8.0");
  EXPECT_EQ(float_text(0.1f), "0.1");
}

TEST(Positions, FileFormIsCompactInFieldOrder) {
  std::unordered_map<std::string, Position> entries;
  // The key holds a backslash and a quote, both of which JSON must escape. A single entry keeps
  // the expected text independent of the unordered map's order.
  entries["c:\\x\"y.pdf"] = Position{3, 1.0f, "width", "continuous", 42};
  EXPECT_EQ(format_positions(entries),
            R"({"c:\\x\"y.pdf":{"page":3,"zoom":1.0,"fit":"width","layout":"continuous","at":42}})");
  EXPECT_EQ(format_positions({}), "{}");
  // What is written reads back the same.
  EXPECT_EQ(parse_positions(format_positions(entries)), (PositionsText{entries, 0}));
}

TEST(Positions, ReadingAcceptsRecordsAndLeavesOutBadOnesAlone) {
  struct Case {
    std::string text;
    bool accepted;
    std::size_t records;
    std::size_t left_out;
  };
  const std::string r = kRecord;
  // left_out is 0 throughout: unknown fields, even nested or repeated ones, cost nothing, and
  // broken syntax refuses the file as a whole instead of counting bad records.
  const Case cases[] = {
      {"{}", true, 0, 0},
      {" { \"/a\" :\n" + r + " } ", true, 1, 0},
      {R"({"/a":{"at":1,"layout":"single","fit":"page","zoom":2,"page":0}})", true, 1, 0},  // any order, integer zoom
      {R"({"/a":{"page":1,"zoom":1.0,"fit":"width","layout":"single","at":5,"extra":[1,{"x":{}}]}})", true, 1, 0},
      {R"({"/a":{"page":1,"zoom":1.0,"fit":"width","layout":"single","at":5,"x":1,"x":2}})", true, 1, 0},
      {R"({"/a":[2,1.5,"zoom","facing",9]})", true, 1, 0},  // a record as an array
      {R"({"/a":)" + r + R"(,"/b":)" + r + "}", true, 2, 0},
      {R"({"/a":{"page":65535,"zoom":1.0,"fit":"width","layout":"single","at":5}})", true, 1, 0},
      // The file itself is refused.
      {"[]", false, 0, 0},
      {"{\"/a\":" + r + "} x", false, 0, 0},
      {"\xEF\xBB\xBF{}", false, 0, 0},
      {"{\"/a\":" + r + ",\"/b\":{\"page\":1,\xff}}", false, 0, 0},  // a stray byte outside any string
  };
  for (const Case& c : cases) {
    auto file = parse_positions(c.text);
    EXPECT_EQ(file.has_value(), c.accepted) << c.text;
    if (file) {
      EXPECT_EQ(file->entries.size(), c.records) << c.text;
      EXPECT_EQ(file->left_out, c.left_out) << c.text;
    }
  }
  // The array form gives its fields by place: page 2, zoom 1.5, fit, layout, then the time 9.
  auto file = parse_positions(R"({"/a":[2,1.5,"zoom","facing",9]})");
  EXPECT_EQ(file->entries.at("/a"), (Position{2, 1.5f, "zoom", "facing", 9}));

  // Nesting deeper than any file of ours refuses the file; no stack is spent on it.
  EXPECT_FALSE(parse_positions("{\"/a\":" + r + ",\"x\":" + std::string(100000, '[') + std::string(100000, ']') + "}"));
}

// Each bad record, between two good ones, is left out alone.
TEST(Positions, OneBadRecordIsLeftOutAndTheOthersKept) {
  const std::string good = R"({"page":3,"zoom":1.25,"fit":"zoom","layout":"facing","at":1700000000})";
  // Each pair is a quoted key and a record, pasted in as raw text. Page 65536 is one past the
  // largest page accepted above. A repeated known field spoils the record, while a repeated
  // unknown one does not, and a bad byte inside a string costs one record, not the file.
  const std::vector<std::pair<std::string, std::string>> bad = {
      {"\"/x\"", R"({"page":"3","zoom":1.0,"fit":"width","layout":"single","at":5})"},
      {"\"/\xff.pdf\"", good},  // a key that is not UTF-8
      {"\"/x\"", "{\"page\":1,\"zoom\":1.0,\"fit\":\"w\xffidth\",\"layout\":\"single\",\"at\":5}"},
      {"\"/x\"", R"({"page":1,"zoom":1.0,"fit":"width","layout":"single"})"},  // no at
      {"\"/x\"", R"({"page":1,"page":2,"zoom":1.0,"fit":"width","layout":"single","at":5})"},
      {"\"/x\"", R"({"page":65536,"zoom":1.0,"fit":"width","layout":"single","at":5})"},
      {"\"/x\"", R"({"page":-1,"zoom":1.0,"fit":"width","layout":"single","at":5})"},
      {"\"/x\"", R"({"page":1.5,"zoom":1.0,"fit":"width","layout":"single","at":5})"},
      {"\"/x\"", R"({"page":1,"zoom":1.0,"fit":"width","layout":"single","at":-5})"},
      {"\"/x\"", R"({"page":1,"zoom":1e39,"fit":"width","layout":"single","at":5})"},  // beyond the float range
      {"\"/x\"", R"({"page":1,"zoom":"1","fit":"width","layout":"single","at":5})"},
      {"\"/x\"", R"({"page":1,"zoom":1.0,"fit":2,"layout":"single","at":5})"},
      {"\"/x\"", R"([2,1.5,"zoom","facing"])"},
      {"\"/x\"", "7"},
  };
  for (const auto& [key, record] : bad) {
    // With the bad record in the middle, finding /b shows that reading goes on after it.
    const std::string text = "{\"/a\":" + good + "," + key + ":" + record + ",\"/b\":" + good + "}";
    auto file = parse_positions(text);
    ASSERT_TRUE(file) << text;
    EXPECT_EQ(file->left_out, 1u) << text;
    EXPECT_EQ(file->entries.size(), 2u) << text;
    EXPECT_TRUE(file->entries.contains("/a") && file->entries.contains("/b")) << text;
  }
}

TEST(Positions, ANonFiniteViewIsNeverWritten) {
  std::unordered_map<std::string, Position> store{{"/a", Position{3, 1.25f, "zoom", "facing", 9}}};
  const std::unordered_map<std::string, Position> finite = store;
  store["/nan"] = Position{1, std::nanf(""), "zoom", "single", 6};
  store["/inf"] = Position{1, HUGE_VALF, "zoom", "single", 7};
  // The left-out count of 0 matters here: the two records were dropped while writing, not written
  // and then rejected by the reader.
  EXPECT_EQ(parse_positions(format_positions(store)), (PositionsText{finite, 0}));
}

TEST(Positions, SaveKeepsTheNewestThreeHundred) {
  TempDir dir;
  PositionStore store;
  // The folder sub does not exist yet, so the save has to make it.
  store.path = dir.file("sub/posisi.json");
  // The times run from 1000 to 1300, which makes /f0 the oldest and the one record over the limit.
  for (std::uint64_t i = 0; i < 301; ++i) store.entries["/f" + std::to_string(i)] = Position{0, 1.0f, "width", "single", 1000 + i};
  store.save();  // not dirty: nothing happens
  EXPECT_EQ(store.entries.size(), 301u);

  store.dirty = true;
  store.save();
  EXPECT_FALSE(store.dirty);
  // The cut reaches the store in memory as well, so it equals the file afterwards.
  EXPECT_EQ(store.entries.size(), 300u);
  EXPECT_FALSE(store.entries.contains("/f0"));
  auto on_disk = parse_positions(read_file(store.path.value()));
  ASSERT_TRUE(on_disk);
  EXPECT_EQ(on_disk->entries, store.entries);
}

// Two running copies, each with the store it loaded at start, saving into
// one file: a record is replaced only by a newer one, and the file keeps
// the newest 300 of both.
TEST(Positions, SavesOfTwoCopiesMergeByTheTimeOfEachRecord) {
  TempDir dir;
  const std::string path = dir.file("Quillora/posisi.json");
  // Both load before either saves, so neither store knows the other's records and they can meet
  // only in the file.
  PositionStore first = load_position_store(path), second = load_position_store(path);
  first.entries["/long.pdf"] = Position{1199, 1.0f, "width", "continuous", 2000};
  first.entries["/both.pdf"] = Position{7, 1.0f, "width", "continuous", 1500};
  first.dirty = true;
  first.save();
  second.entries["/other.pdf"] = Position{4, 1.5f, "zoom", "single", 1000};
  second.entries["/both.pdf"] = Position{2, 1.0f, "page", "facing", 1400};  // older than the first's
  second.dirty = true;
  second.save();
  auto file = parse_positions(read_file(path));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->entries.size(), 3u);
  EXPECT_EQ(file->entries.at("/long.pdf").page, 1199);
  EXPECT_EQ(file->entries.at("/other.pdf").page, 4);
  // The file already holds this record with time 1500, so the second copy's 1400 loses and page 7
  // stays.
  EXPECT_EQ(file->entries.at("/both.pdf").page, 7);
  EXPECT_EQ(second.entries.size(), 2u) << "the store holds this copy's records alone";

  // The first copy's older record of a document does not undo the second's newer one.
  second.entries["/long.pdf"] = Position{3, 1.0f, "width", "continuous", 2500};
  second.dirty = true;
  second.save();
  // The first store still has /long.pdf with time 2000. Saving it again must not replace the
  // file's 2500, so page 3 stays and only /new.pdf is added, which makes four records.
  first.entries["/new.pdf"] = Position{1, 1.0f, "width", "continuous", 2600};
  first.dirty = true;
  first.save();
  file = parse_positions(read_file(path));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->entries.at("/long.pdf").page, 3);
  EXPECT_EQ(file->entries.size(), 4u);

  // Three hundred records of the second copy, older than every other: the
  // file keeps the newest 300 of all.
  for (std::uint64_t i = 0; i < 300; ++i)
    second.entries["/f" + std::to_string(i)] = Position{0, 1.0f, "width", "single", i};
  second.dirty = true;
  second.save();
  file = parse_positions(read_file(path));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->entries.size(), 300u);
  for (const char* kept : {"/long.pdf", "/both.pdf", "/other.pdf", "/new.pdf", "/f299"})
    EXPECT_TRUE(file->entries.contains(kept)) << kept;
  // The file's four records and these 300 make 304, so the four oldest go: /f0 to /f3, with times
  // 0 to 3. /f3 is thus the newest one dropped.
  EXPECT_FALSE(file->entries.contains("/f3"));
}

TEST(Positions, SaveIsDueAfterTenWholeSeconds) {
  PositionStore store;
  // The times passed in are counted from last_saved, so the test need not wait.
  const auto t = store.last_saved;
  // Twenty seconds are long enough, but a store that is not dirty has nothing to save.
  EXPECT_FALSE(position_save_due(store, t + std::chrono::seconds(20)));
  store.dirty = true;
  // One millisecond short of ten seconds still counts as nine whole ones.
  EXPECT_FALSE(position_save_due(store, t + std::chrono::milliseconds(9999)));
  EXPECT_TRUE(position_save_due(store, t + std::chrono::seconds(10)));
}

TEST(Positions, RememberOnlyWhenTheViewChanged) {
  AppHarness h;
  const std::string path = testpdf::write(h.dir.file("Book.pdf"), testpdf::numbered_pages(4));
  AppState& app = h.create({path});
  app.remember_position(0);  // still loading
  EXPECT_TRUE(app.positions.entries.empty());
  h.expect<reply::Opened>();
  app.tabs[0].load_state = LoadState::ready();
  app.remember_position(5);  // no such tab
  EXPECT_TRUE(app.positions.entries.empty());

  app.remember_position(0);
  const std::string key = position_key(path);
  ASSERT_TRUE(app.positions.entries.contains(key));
  EXPECT_EQ(app.positions.entries[key].fit, "width");
  EXPECT_EQ(app.positions.entries[key].layout, "continuous");
  EXPECT_TRUE(app.positions.dirty);

  // An unchanged view leaves `at` and the dirty flag alone.
  app.positions.entries[key].at = 5;
  app.positions.dirty = false;
  app.remember_position(0);
  EXPECT_EQ(app.positions.entries[key].at, 5u);
  EXPECT_FALSE(app.positions.dirty);

  app.tabs[0].zoom = 1.5f;
  app.remember_position(0);
  // A time from the real clock is far above the planted 5, so the update shows even if both calls
  // fall within the same tick.
  EXPECT_GT(app.positions.entries[key].at, 5u);
  EXPECT_TRUE(app.positions.dirty);
}

TEST(Positions, OtherCasePathFindsTheSameRecordAcrossRuns) {
  TempDir docs;
  const std::string path = testpdf::write(docs.file("Book.pdf"), testpdf::numbered_pages(4));
  // This path is never opened, only turned into a key, so no file of that name is needed.
  const std::string other_case = docs.path() + "/BOOK.pdf";
  {
    AppHarness h;
    AppState& app = app_with_ready_tab(h, path);
    app.tabs[0].current_page = 2;
    app.tabs[0].layout = PageLayout::Single;
    app.close_tab(0);  // remembers and saves
    const std::string text = read_file(h.settings_file("posisi.json"));
    auto file = parse_positions(text);
    ASSERT_TRUE(file) << text;
    ASSERT_TRUE(file->entries.contains(position_key(other_case)));
    EXPECT_EQ(file->entries.at(position_key(other_case)).page, 2);

    // The next run reads the file back.
    h.stop();
    // This state starts on the same settings folder, so it loads what the first run saved. Loading
    // alone must not set the dirty flag.
    AppState& again = h.create();
    ASSERT_TRUE(again.positions.entries.contains(position_key(other_case)));
    EXPECT_EQ(again.positions.entries.at(position_key(other_case)).layout, "single");
    EXPECT_FALSE(again.positions.dirty);
  }
}

TEST(Positions, AHugeFileIsNotReadAndNotReplaced) {
  AppHarness h;
  // The file has to be in place before the state is created, because the store is loaded at the
  // start.
  create_folders(h.dir.file("roaming/Quillora"));
  const std::string file = h.settings_file("posisi.json");
  // Valid JSON: white space after the object.
  write_file(file, std::string("{\"/a\":") + kRecord + "}" + std::string(50u << 20, ' '));
  const std::string path = testpdf::write(h.dir.file("a.pdf"), testpdf::numbered_pages(2));
  AppState& app = app_with_ready_tab(h, path);
  EXPECT_TRUE(app.positions.entries.empty());
  // The new page gives close_tab something to save. Had it replaced the file, over 50 MiB would
  // shrink to one short record and the size check would fail.
  app.tabs[0].current_page = 1;
  app.close_tab(0);
  EXPECT_GT(std::filesystem::file_size(file), 50u << 20) << "a file we refused to read is not ours to replace";
}

TEST(Positions, UnreadableFileStartsEmptyWithoutASettingsFolderNothingIsWritten) {
  {
    AppHarness h;
    create_folders(h.dir.file("roaming/Quillora"));
    write_file(h.settings_file("posisi.json"), R"({"/a":{"page":1,"zoom":1.0,"fit":"width","layout":"single"}})");
    AppState& app = h.create();
    // The only record lacks its time and is left out, so the store is empty. Its path is still
    // set, unlike in the run without a settings folder below.
    EXPECT_TRUE(app.positions.entries.empty());
    EXPECT_TRUE(app.positions.path.has_value());
  }
  // Passing false leaves the harness without a settings folder, so the store gets no path and
  // lives in memory only.
  AppHarness h(false);
  const std::string path = testpdf::write(h.dir.file("a.pdf"), testpdf::numbered_pages(2));
  AppState& app = app_with_ready_tab(h, path);
  EXPECT_FALSE(app.positions.path);
  app.tabs[0].current_page = 1;
  app.close_tab(0);
  // Still remembered for the rest of the run.
  EXPECT_EQ(app.positions.entries.at(position_key(path)).page, 1);
  EXPECT_FALSE(std::filesystem::exists(h.dir.file("roaming")));
  EXPECT_FALSE(std::filesystem::exists(h.dir.file("home")));
}
