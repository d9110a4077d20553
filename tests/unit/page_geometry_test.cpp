// Page geometry on cropped and turned pages: what the engine reports and
// takes must land where the page is drawn, in this program's images, in
// other readers' and in print.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app/selection.h"
#include "support/harness.h"
#include "support/pdf_writer.h"
#include "support/recording_printer.h"
#include "ui/page_interaction.h"

using namespace testing_support;

namespace {

// A 480 x 680 media box; most cases show only [40 40 440 640] of it.
constexpr std::array<float, 4> kCrop{40, 40, 440, 640};

struct Case {
  const char* what;
  bool cropped;
  int rotate;        // the page's own /Rotate
  int tree_rotate;   // the page tree's, which the page inherits
  float width, height;  // the displayed page
};

const Case kCases[] = {
    {"no crop box, upright", false, 0, 0, 480, 680},
    {"crop box, upright", true, 0, 0, 400, 600},
    {"crop box, turned 90", true, 90, 0, 600, 400},
    {"crop box, turned 180", true, 180, 0, 400, 600},
    {"crop box, turned 270 by the page tree", true, 0, 270, 600, 400},
    {"turned 90 by the page tree", false, 0, 90, 680, 480},
};

// "WORD" in black, large, in the page's own space at (150, 400); "TOP" and
// "GONE" in blue, the latter outside the crop box.
testpdf::Document fixture(const Case& c) {
  testpdf::Document doc;
  testpdf::Page page{480, 680,
                     testpdf::text_at(150, 400, 36, "WORD") + "0 0 1 rg\n" + testpdf::text_at(60, 600, 12, "TOP") +
                         testpdf::text_at(445, 10, 10, "GONE"),
                     c.rotate};
  if (c.cropped) page.crop_box = kCrop;
  doc.pages.push_back(page);
  doc.pages_rotate = c.tree_rotate;
  return doc;
}

struct Box {
  double left, top, right, bottom;  // pixels, y downward
  bool empty() const { return !(right > left && bottom > top); }
};

struct Image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;  // 3 bytes a pixel
  std::array<int, 3> at(int x, int y) const {
    const std::size_t i = (std::size_t(y) * width + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

Image from_rgba(const std::vector<std::uint8_t>& rgba, int width, int height, bool bgra = false) {
  Image out{width, height, {}};
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
    out.rgb.push_back(rgba[i + (bgra ? 2 : 0)]);
    out.rgb.push_back(rgba[i + 1]);
    out.rgb.push_back(rgba[i + (bgra ? 0 : 2)]);
  }
  return out;
}

// A binary PPM as mutool and pdftoppm write it.
Image read_ppm(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::string magic;
  int width = 0, height = 0, max = 0;
  file >> magic >> width >> height >> max;
  file.get();
  Image out{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 3)};
  file.read(reinterpret_cast<char*>(out.rgb.data()), std::streamsize(out.rgb.size()));
  if (magic != "P6" || !file) ADD_FAILURE() << "no PPM image in " << path;
  return out;
}

bool black(std::array<int, 3> p) { return p[0] < 90 && p[1] < 90 && p[2] < 90; }
bool yellow(std::array<int, 3> p) { return p[0] > 200 && p[1] > 150 && p[2] < 110; }

// The bounding box of the pixels that pass the test, within `within` when given.
Box ink(const Image& image, bool (*test)(std::array<int, 3>), std::optional<Box> within = std::nullopt) {
  Box box{1e9, 1e9, -1e9, -1e9};
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      if (within && (x < within->left || x >= within->right || y < within->top || y >= within->bottom)) continue;
      if (!test(image.at(x, y))) continue;
      box = {std::min<double>(box.left, x), std::min<double>(box.top, y), std::max<double>(box.right, x + 1),
             std::max<double>(box.bottom, y + 1)};
    }
  return box;
}

// The view's own mapping, with the page drawn as the image at the origin.
PageGeometry view_of(const Case& c, const Image& image) {
  return PageGeometry{ImVec2(0, 0), ImVec2(float(image.width), float(image.height)), PageSize{c.width, c.height}};
}

Box on_image(const Rect& r, const Case& c, const Image& image) {
  const auto [min, max] = view_of(c, image).to_screen(r);
  return {min.x, min.y, max.x, max.y};
}

Rect bounds(const std::vector<Rect>& rects) {
  Rect out = rects.at(0);
  for (const Rect& r : rects)
    out = {std::min(out.left, r.left), std::min(out.bottom, r.bottom), std::max(out.right, r.right),
           std::max(out.top, r.top)};
  return out;
}

// The box covers the word's ink, and not much more: a character's loose box
// reaches from the font's descent to its ascent.
void expect_around_word(const Box& mapped, const Box& word, const std::string& what) {
  SCOPED_TRACE(what);
  ASSERT_FALSE(word.empty());
  EXPECT_LE(mapped.left, word.left + 1);
  EXPECT_LE(mapped.top, word.top + 1);
  EXPECT_GE(mapped.right, word.right - 1);
  EXPECT_GE(mapped.bottom, word.bottom - 1);
  EXPECT_GE(mapped.left, word.left - 16);
  EXPECT_GE(mapped.top, word.top - 16);
  EXPECT_LE(mapped.right, word.right + 16);
  EXPECT_LE(mapped.bottom, word.bottom + 16);
}

// The saved file's annotation dictionaries, as qpdf reads them.
std::vector<nlohmann::json> annotations(const std::string& path) {
  const nlohmann::json all =
      nlohmann::json::parse(command_output("qpdf --json=2 --json-key=qpdf '" + path + "'"), nullptr, false);
  std::vector<nlohmann::json> out;
  if (all.is_discarded()) {
    ADD_FAILURE() << "qpdf gave no JSON for " << path;
    return out;
  }
  for (const auto& [key, object] : all["qpdf"][1].items()) {
    const nlohmann::json& value = object.contains("value") ? object["value"] : object["stream"]["dict"];
    if (value.is_object() && value.value("/Type", "") == "/Annot") out.push_back(value);
  }
  return out;
}

// A word's characters: the first run of `word` in the page's list.
std::vector<Rect> char_boxes(const std::vector<PageChar>& chars, const std::string& word, std::uint64_t* first) {
  for (std::size_t i = 0; i + word.size() <= chars.size(); ++i) {
    bool same = true;
    for (std::size_t k = 0; k < word.size() && same; ++k) same = chars[i + k].code == std::uint32_t(word[k]);
    if (!same) continue;
    std::vector<Rect> boxes;
    for (std::size_t k = 0; k < word.size(); ++k)
      if (chars[i + k].box) boxes.push_back(*chars[i + k].box);
    if (first) *first = i;
    return boxes;
  }
  return {};
}

// The user's double click at the word's middle, as the view turns it into
// a page point, and the selection it makes.
std::vector<Rect> double_click_word(const std::vector<PageChar>& chars, const Case& c, const Image& image,
                                    const Box& word, std::pair<std::uint64_t, std::uint64_t>* range) {
  DocumentTab tab(Path(), "t", 1);
  tab.page_chars[0] = chars;
  const ImVec2 middle = view_of(c, image).to_pdf(
      ImVec2(float(word.left + word.right) / 2, float(word.top + word.bottom) / 2));
  select_word_at(tab, 0, middle.x, middle.y);
  if (!tab.selection) return {};
  *range = std::minmax(tab.selection->anchor, tab.selection->cursor);
  return selection_rects(chars, range->first, range->second);
}

reply::Rendered render(Worker& worker, DocId doc, const Case& c) {
  worker.send(cmd::RenderPage{RenderKind::Page, 0, 0, std::uint32_t(c.width), doc, 1});
  return worker.expect<reply::Rendered>();
}

}  // namespace

TEST(PageGeometry, CharactersHitsAndMarksMapOntoTheDrawnWord) {
  Worker worker;
  DocId doc = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ++doc;
    reply::Opened opened = worker.open(doc, testpdf::write(worker.dir.file(std::to_string(doc) + ".pdf"), fixture(c)));
    ASSERT_EQ(opened.page_sizes.size(), 1u);
    EXPECT_EQ(opened.page_sizes[0].width, c.width);
    EXPECT_EQ(opened.page_sizes[0].height, c.height);
    const reply::Rendered rendered = render(worker, doc, c);
    const Image image = from_rgba(rendered.rgba, int(rendered.width), int(rendered.height));
    const Box word = ink(image, black);

    worker.send(cmd::PageChars{0, doc});
    const std::vector<PageChar> chars = worker.expect<reply::PageChars>().chars;
    std::uint64_t first = 0;
    const std::vector<Rect> boxes = char_boxes(chars, "WORD", &first);
    ASSERT_EQ(boxes.size(), 4u);
    expect_around_word(on_image(bounds(boxes), c, image), word, "character boxes");

    worker.send(cmd::Search{false, doc, "word"});
    const reply::SearchResults found = worker.expect<reply::SearchResults>();
    ASSERT_EQ(found.hits.size(), 1u);
    expect_around_word(on_image(bounds(found.hits[0].rects), c, image), word, "search hit");

    std::pair<std::uint64_t, std::uint64_t> range;
    const std::vector<Rect> selected = double_click_word(chars, c, image, word, &range);
    EXPECT_EQ(range, std::make_pair(first, first + 4)) << "the double click selects the word under it";
    ASSERT_FALSE(selected.empty());
    worker.send(cmd::AddMark{{255, 255, 0}, MarkKind::Highlight, 0, doc, selected});
    const reply::MarksChanged marked = worker.expect<reply::MarksChanged>();
    ASSERT_TRUE(marked.outcome.has_value()) << marked.outcome.error();
    ASSERT_EQ(marked.marks.size(), 1u);
    expect_around_word(on_image(bounds(marked.marks[0].rects), c, image), word, "listed mark");
    const Image highlighted = [&] {
      const reply::Rendered again = render(worker, doc, c);
      return from_rgba(again.rgba, int(again.width), int(again.height));
    }();
    expect_around_word(ink(highlighted, yellow), word, "drawn highlight");

    // The page's text is the text the page shows.
    worker.send(cmd::PageText{0, doc});
    const std::string text = worker.expect<reply::PageText>().text;
    EXPECT_NE(text.find("WORD"), std::string::npos) << text;
    EXPECT_NE(text.find("TOP"), std::string::npos) << text;
    EXPECT_EQ(text.find("GONE") != std::string::npos, !c.cropped) << text;
  }
}

TEST(PageGeometry, SavedMarksAndNotesShowWhereTheyWereMadeInAnyReaderAndInPrint) {
  Worker worker;
  DocId doc = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ++doc;
    const std::string name = worker.dir.file(std::to_string(doc));
    worker.open(doc, testpdf::write(name + ".pdf", fixture(c)));
    const reply::Rendered rendered = render(worker, doc, c);
    const Image image = from_rgba(rendered.rgba, int(rendered.width), int(rendered.height));
    const Box word = ink(image, black);
    worker.send(cmd::PageChars{0, doc});
    const std::vector<PageChar> chars = worker.expect<reply::PageChars>().chars;
    std::pair<std::uint64_t, std::uint64_t> range;
    worker.send(cmd::AddMark{{255, 255, 0}, MarkKind::Highlight, 0, doc, double_click_word(chars, c, image, word, &range)});
    // A note whose top-left corner is a point of the displayed page, well inside it.
    const float note_x = c.width * 0.1f, note_y = c.height * 0.9f;
    worker.send(cmd::AddNote{0, note_x, note_y, doc, "here"});
    const std::string saved = name + "-saved.pdf";
    worker.send(cmd::Save{false, doc, saved});
    ASSERT_TRUE(worker.expect<reply::MarksChanged>().outcome.has_value());
    ASSERT_TRUE(worker.expect<reply::MarksChanged>().outcome.has_value());
    ASSERT_EQ(worker.expect<reply::Saved>().error, std::nullopt);

    // In the file: printable, with an appearance, the quads around the word
    // in the page's own space (the word's ink spans 150 ... 264 across and
    // 400 ... 426 up there).
    const std::vector<nlohmann::json> annots = annotations(saved);
    ASSERT_EQ(annots.size(), 2u);
    for (const nlohmann::json& annot : annots) {
      SCOPED_TRACE(annot.value("/Subtype", ""));
      EXPECT_EQ(annot.value("/F", 0) & 4, 4) << "the Print flag";
      EXPECT_TRUE(annot.contains("/AP")) << "an appearance stream";
      if (annot.value("/Subtype", "") != "/Highlight") continue;
      // On a turned page the word runs down the screen: a quad for each letter.
      const std::vector<double> q = annot.at("/QuadPoints").get<std::vector<double>>();
      ASSERT_TRUE(!q.empty() && q.size() % 8 == 0) << q.size();
      double l = 1e9, r = -1e9, b = 1e9, t = -1e9;
      for (std::size_t i = 0; i < q.size(); i += 2) {
        l = std::min(l, q[i]), r = std::max(r, q[i]);
        b = std::min(b, q[i + 1]), t = std::max(t, q[i + 1]);
      }
      EXPECT_TRUE(l <= 151 && l >= 140 && r >= 263 && r <= 275) << l << " " << r;
      EXPECT_TRUE(b <= 400 && b >= 385 && t >= 425 && t <= 440) << b << " " << t;
    }

    // Drawn by this program from the saved file, by two other readers, and
    // printed from the open document: the highlight lies on the word, the
    // note's yellow at the point it was placed.
    worker.open(doc + 100, saved);
    const reply::Rendered reopened = render(worker, doc + 100, c);
    ASSERT_EQ(std::system(("mutool draw -q -r 72 -o '" + name + "-mu.ppm' '" + saved + "' 1 2>/dev/null").c_str()), 0);
    ASSERT_EQ(std::system(("pdftoppm -cropbox -r 72 -f 1 -l 1 -singlefile '" + saved + "' '" + name + "-pop'").c_str()), 0);
    auto calls = std::make_shared<PrinterCalls>();
    auto device = std::make_unique<RecordingPrinter>(calls, int(c.width), int(c.height), 72);
    device->keep_images = true;
    worker.send(cmd::Print{PrintJob{doc, PrinterDc(std::move(device)), {0}, "marks"}});
    while (true) {
      std::optional<EngineReply> reply = worker.next();
      ASSERT_TRUE(reply) << "no PrintFinished";
      if (std::holds_alternative<reply::PrintFinished>(*reply)) break;
    }
    ASSERT_EQ(calls->images.size(), 1u);
    const std::pair<std::string, Image> views[] = {
        {"reopened", from_rgba(reopened.rgba, int(reopened.width), int(reopened.height))},
        {"mutool", read_ppm(name + "-mu.ppm")},
        {"pdftoppm", read_ppm(name + "-pop.ppm")},
        {"printed", from_rgba(calls->images[0], calls->draws[0].image_w, calls->draws[0].image_h, true)},
    };
    for (const auto& [who, view] : views) {
      SCOPED_TRACE(who);
      ASSERT_EQ(view.width, int(c.width));
      ASSERT_EQ(view.height, int(c.height));
      const Box near_word{word.left - 20, word.top - 20, word.right + 20, word.bottom + 20};
      expect_around_word(ink(view, yellow, near_word), word, "highlight");
      const Box note = ink(view, yellow, Box{note_x - 10, c.height - note_y - 10, note_x + 30, c.height - note_y + 30});
      ASSERT_FALSE(note.empty()) << "the note is drawn";
      // Poppler keeps a note upright on a turned page, pinned at its box's
      // top-left corner in the page's own space: a corner of the same box.
      const double slack = who == "pdftoppm" && c.rotate + c.tree_rotate != 0 ? 22 : 0;
      EXPECT_NEAR(note.left, note_x, 4 + slack);
      EXPECT_NEAR(note.top, c.height - note_y, 4 + slack);
      EXPECT_LE(note.right, note_x + 21 + slack);
      EXPECT_LE(note.bottom, c.height - note_y + 21 + slack);
    }
  }
}

TEST(PageGeometry, FormFieldsMapOntoTheirDrawnWidgets) {
  Worker worker;
  DocId doc = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ++doc;
    testpdf::Document form = fixture(c);
    // A text field whose appearance is a green block over its rectangle.
    form.pages[0].annots.push_back(
        "<< /Type /Annot /Subtype /Widget /P @P /F 4 /Rect [150 200 300 230] /FT /Tx /T (name) "
        "/DA (/Helv 12 Tf 0 g) /AP << /N @O0 >> >>");
    const std::string green = "0 1 0 rg 0 0 150 30 re f";
    form.objects.push_back("<< /Type /XObject /Subtype /Form /BBox [0 0 150 30] /Length " +
                           std::to_string(green.size()) + " >>\nstream\n" + green + "\nendstream");
    form.acroform = "<< /Fields [@W0] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv @F >> >> >>";
    worker.open(doc, testpdf::write(worker.dir.file(std::to_string(doc) + ".pdf"), form));
    const reply::Rendered rendered = render(worker, doc, c);
    const Image image = from_rgba(rendered.rgba, int(rendered.width), int(rendered.height));
    const Box drawn = ink(image, [](std::array<int, 3> p) { return p[0] < 60 && p[1] > 200 && p[2] < 60; });
    ASSERT_FALSE(drawn.empty());
    worker.send(cmd::ListFormFields{0, doc});
    const std::vector<FormField> fields = worker.expect<reply::FormFields>().fields;
    ASSERT_EQ(fields.size(), 1u);
    const Box mapped = on_image(fields[0].rect, c, image);
    EXPECT_NEAR(mapped.left, drawn.left, 1);
    EXPECT_NEAR(mapped.top, drawn.top, 1);
    EXPECT_NEAR(mapped.right, drawn.right, 1);
    EXPECT_NEAR(mapped.bottom, drawn.bottom, 1);
  }
}
