// Hostile files through the real worker: every one gets an answer to Open,
// its first pages render and give their text without bringing the worker
// down, and a healthy document opens after it.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/harness.h"
#include "support/pdf_writer.h"

using namespace testing_support;
using namespace std::chrono_literals;

namespace {

// Far beyond any honest run: a reply that takes this long means the worker hangs.
constexpr std::chrono::seconds kReplyBound{60};

// Deterministic noise, so a failing case can be rebuilt byte for byte.
std::string noise(std::size_t size, std::uint32_t seed) {
  std::string out(size, '\0');
  for (char& c : out) {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    c = static_cast<char>(seed >> 24);
  }
  return out;
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// A small document with text on three pages, an outline, information and an
// annotation: every part of the file that a cut can fall into.
std::string sample_document() {
  testpdf::Document doc = testpdf::numbered_pages(3);
  doc.outline = {{"One", 0, {{"One, inside", 1, {}}}}, {"Two", 2, {}}};
  doc.info["Title"] = "Sample";
  doc.pages[0].annots.push_back("<< /Type /Annot /Subtype /Square /Rect [100 100 200 200] /C [1 0 0] >>");
  return testpdf::build(doc);
}

// Object 1 is the catalog; page-tree objects follow it as each case needs.
const std::string kFont = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
const std::string kText = "BT /F1 24 Tf 72 700 Td (Hostile) Tj ET";
std::string stream(const std::string& content) {
  return "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
}
std::string page(int parent, int contents, const std::string& media_box = "[0 0 612 792]",
                 const std::string& extra = "") {
  return "<< /Type /Page /Parent " + std::to_string(parent) + " 0 R /MediaBox " + media_box +
         " /Resources << /Font << /F1 3 0 R >> >> /Contents " + std::to_string(contents) + " 0 R " + extra + " >>";
}

class HostilePdf : public ::testing::Test {
 protected:
  // Opens the file; when it opened, renders its first pages and reads their
  // text; then checks that the worker still opens a healthy document. Returns
  // the answer to Open (a default Opened when there was none).
  EngineReply survive(const std::string& name, const std::string& bytes, std::size_t pages = 2,
                      std::uint32_t width = 400) {
    SCOPED_TRACE(name);
    const std::string path = worker.dir.file("hostile.pdf");
    write_file(path, bytes);
    const DocId doc = next_doc++;
    worker.send(cmd::Open{doc, std::nullopt, path});
    std::optional<EngineReply> answer = worker.next(kReplyBound);
    if (!answer) {
      ADD_FAILURE() << name << ": no answer to Open within " << kReplyBound.count() << " s";
      return reply::Opened{};
    }
    EXPECT_TRUE(std::holds_alternative<reply::Opened>(*answer) ||
                std::holds_alternative<reply::NeedPassword>(*answer) ||
                std::holds_alternative<reply::OpenFailed>(*answer))
        << name << ": reply kind " << answer->index();

    if (const auto* opened = std::get_if<reply::Opened>(&*answer)) {
      // Page 0 is tried even when no page size could be read.
      const std::size_t count = std::max<std::size_t>(1, std::min(pages, opened->page_sizes.size()));
      for (std::uint16_t p = 0; p < count; ++p) {
        worker.send(cmd::RenderPage{RenderKind::Page, p, 0, width, doc, 1});
        worker.send(cmd::PageText{p, doc});
        worker.send(cmd::PageChars{p, doc});
      }
      // Replies come in command order, and a failed render sends none: the
      // page's characters close its group.
      for (std::uint16_t p = 0; p < count; ++p) {
        while (true) {
          std::optional<EngineReply> next = worker.next(kReplyBound);
          if (!next) {
            ADD_FAILURE() << name << ": page " << p << " got no answer within " << kReplyBound.count() << " s";
            return *answer;
          }
          if (const auto* image = std::get_if<reply::Rendered>(&*next)) {
            EXPECT_EQ(image->rgba.size(), std::size_t{image->width} * image->height * 4);
            EXPECT_EQ(image->page, p);
          } else if (const auto* chars = std::get_if<reply::PageChars>(&*next)) {
            EXPECT_EQ(chars->page, p);
            break;
          } else {
            EXPECT_TRUE(std::holds_alternative<reply::PageText>(*next)) << name << ": reply kind " << next->index();
          }
        }
      }
    }

    worker.send(cmd::Close{doc});
    const DocId check = next_doc++;
    worker.send(cmd::Open{check, std::nullopt, healthy});
    std::optional<EngineReply> after = worker.next(kReplyBound);
    const auto* reopened = after ? std::get_if<reply::Opened>(&*after) : nullptr;
    if (reopened == nullptr)
      ADD_FAILURE() << name << ": the worker did not open a healthy document afterwards";
    else
      EXPECT_EQ(reopened->page_sizes.size(), 1u) << name;
    worker.send(cmd::Close{check});
    return *answer;
  }

  Worker worker;
  std::string healthy = testpdf::write(worker.dir.file("healthy.pdf"), testpdf::numbered_pages(1));
  DocId next_doc = 1;
};

}  // namespace

TEST_F(HostilePdf, TruncatedAtManyOffsets) {
  const std::string whole = sample_document();
  std::vector<std::size_t> cuts = {0, 1, 5, 8, 9, 16};
  for (std::size_t i = 1; i < 48; ++i) cuts.push_back(whole.size() * i / 48);
  // Inside the cross-reference table, the trailer and the end marker.
  for (const char* mark : {"xref", "trailer", "startxref", "%%EOF"}) {
    const std::size_t at = whole.rfind(mark);
    ASSERT_NE(at, std::string::npos) << mark;
    for (std::size_t d : {std::size_t{0}, std::size_t{2}, std::size_t{11}}) cuts.push_back(at + d);
  }
  cuts.push_back(whole.size() - 1);
  // A cut file on its own, and with the original end put back, as a copy
  // that lost a stretch of its middle would be: the table then points past
  // the end and into the wrong objects.
  const std::string tail = whole.substr(whole.rfind("trailer"));
  for (std::size_t cut : cuts) {
    survive("cut at " + std::to_string(cut), whole.substr(0, cut), 3);
    survive("cut at " + std::to_string(cut) + ", end put back", whole.substr(0, cut) + "\n" + tail, 3);
  }
}

TEST_F(HostilePdf, GarbageAndBrokenCrossReferences) {
  const std::string whole = sample_document();
  const std::size_t xref = whole.rfind("xref\n0 ");
  const std::size_t startxref = whole.rfind("startxref\n");
  ASSERT_NE(xref, std::string::npos);
  ASSERT_NE(startxref, std::string::npos);
  const std::string body = whole.substr(0, xref);
  const std::string table = whole.substr(xref, startxref - xref);

  struct Case {
    std::string name;
    std::string bytes;
  };
  std::vector<Case> cases = {
      {"only a header", "%PDF-1.7\n"},
      {"noise after the header", "%PDF-1.7\n" + noise(64 * 1024, 7)},
      {"zeros after the header", "%PDF-1.7\n" + std::string(1 << 20, '\0')},
      {"an object of noise", "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages " + noise(4096, 11)},
      {"startxref past the end", body + table + "startxref\n999999999\n%%EOF\n"},
      {"startxref negative", body + table + "startxref\n-42\n%%EOF\n"},
      {"startxref into an object", body + table + "startxref\n20\n%%EOF\n"},
      {"no startxref", body + table},
      // Every object seven bytes later than the table says.
      {"objects moved against the table", body.substr(0, 9) + "%shift\n" + body.substr(9) + table + "startxref\n" +
                                              std::to_string(xref + 7) + "\n%%EOF\n"},
      {"xref offsets beyond the file",
       body + replace_all(table, "\n0000000", "\n9999999") + "startxref\n" + std::to_string(xref) + "\n%%EOF\n"},
      {"xref entries of an unknown type",
       body + replace_all(table, "00000 n", "00000 x") + "startxref\n" + std::to_string(xref) + "\n%%EOF\n"},
      {"xref of noise", body + "xref\n0 9\n" + noise(180, 3) + "\ntrailer\n<< /Size 9 /Root 1 0 R >>\nstartxref\n" +
                            std::to_string(xref) + "\n%%EOF\n"},
      // The trailer's /Prev names its own table.
      {"xref chain loops on itself",
       body + replace_all(table, "/Root 1 0 R", "/Root 1 0 R /Prev " + std::to_string(xref)) + "startxref\n" +
           std::to_string(xref) + "\n%%EOF\n"},
      {"xref stream with absurd widths",
       body + "99 0 obj\n<< /Type /XRef /Size 100 /W [9 9 9] /Index [0 2147483647] /Root 1 0 R /Length 8 >>\nstream\n" +
           noise(8, 5) + "\nendstream\nendobj\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n"},
  };
  {
    // Two tables, each naming the other as its predecessor; the offsets are
    // written with ten digits so that filling them in moves nothing.
    auto padded = [](std::size_t n) {
      std::string digits = std::to_string(n);
      return std::string(10 - digits.size(), '0') + digits;
    };
    std::string first = replace_all(table, "/Root 1 0 R", "/Root 1 0 R /Prev @@@@@@@@@@");
    const std::size_t second_at = xref + first.size();
    first = replace_all(first, "@@@@@@@@@@", padded(second_at));
    const std::string second = replace_all(table, "/Root 1 0 R", "/Root 1 0 R /Prev " + padded(xref));
    cases.push_back({"two xref tables naming each other",
                     body + first + second + "startxref\n" + std::to_string(second_at) + "\n%%EOF\n"});
  }
  for (std::size_t at : {std::size_t{15}, whole.size() / 4, whole.size() / 2, xref - 40, xref + 30})
    cases.push_back({"noise spliced at " + std::to_string(at),
                     whole.substr(0, at) + noise(200, static_cast<std::uint32_t>(at)) + whole.substr(at + 200)});
  for (const Case& c : cases) survive(c.name, c.bytes, 3);
}

TEST_F(HostilePdf, LoopsInThePageTreeAndTheOutline) {
  // 1 catalog, 2 page-tree root, 3 font, 4 contents, then each case's own objects.
  auto with = [](const std::string& root, std::vector<std::string> more, const std::string& catalog_extra = "") {
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R " + catalog_extra + " >>", root, kFont,
                                        stream(kText)};
    objects.insert(objects.end(), more.begin(), more.end());
    return testpdf::build_objects(objects);
  };
  struct Case {
    std::string name;
    std::string bytes;
  };
  const std::string one_page = page(2, 4);
  std::vector<Case> cases = {
      {"page tree lists itself", with("<< /Type /Pages /Kids [2 0 R 5 0 R] /Count 2 >>", {one_page})},
      {"two page-tree nodes list each other",
       with("<< /Type /Pages /Kids [5 0 R] /Count 2 >>",
            {"<< /Type /Pages /Parent 2 0 R /Kids [6 0 R 7 0 R] /Count 2 >>",
             "<< /Type /Pages /Parent 5 0 R /Kids [5 0 R] /Count 1 >>", page(5, 4)})},
      {"a node lists the root as its kid",
       with("<< /Type /Pages /Kids [5 0 R] /Count 1 >>",
            {"<< /Type /Pages /Parent 2 0 R /Kids [2 0 R] /MediaBox [0 0 612 792] /Contents 4 0 R >>"})},
      {"one page listed twice", with("<< /Type /Pages /Kids [5 0 R 5 0 R] /Count 2 >>", {one_page})},
      {"a count far beyond the kids", with("<< /Type /Pages /Kids [5 0 R] /Count 2147483647 >>", {one_page})},
      {"a negative count", with("<< /Type /Pages /Kids [5 0 R] /Count -5 >>", {one_page})},
      {"kids that name missing objects", with("<< /Type /Pages /Kids [77 0 R 5 0 R 2147483646 0 R] /Count 3 >>",
                                              {one_page})},
      {"kids is no array", with("<< /Type /Pages /Kids 5 0 R /Count 1 >>", {one_page})},
      {"parents that loop", with("<< /Type /Pages /Parent 2 0 R /Kids [5 0 R] /Count 1 >>",
                                           {"<< /Type /Page /Parent 5 0 R /Contents 4 0 R >>"})},
  };
  {
    // Ten thousand page-tree nodes in a chain, far deeper than any real file.
    std::vector<std::string> chain;
    const int depth = 10'000;
    for (int i = 0; i < depth; ++i) {
      const int self = 5 + i;
      chain.push_back("<< /Type /Pages /Parent " + std::to_string(i == 0 ? 2 : self - 1) + " 0 R /Kids [" +
                      std::to_string(self + 1) + " 0 R] /Count 1 >>");
    }
    chain.push_back(page(5 + depth - 1, 4));
    cases.push_back({"a page tree ten thousand levels deep",
                     with("<< /Type /Pages /Kids [5 0 R] /Count 1 >>", std::move(chain))});
  }
  for (const Case& c : cases) survive(c.name, c.bytes, 3);

  // Outlines: 5 is the page, 6 the outline root, 7 onwards its items.
  const std::string root = "<< /Type /Pages /Kids [5 0 R] /Count 1 >>";
  auto outline = [&](std::vector<std::string> items) {
    std::vector<std::string> objects = {one_page, "<< /Type /Outlines /First 7 0 R /Last 7 0 R >>"};
    objects.insert(objects.end(), items.begin(), items.end());
    return with(root, objects, "/Outlines 6 0 R");
  };
  const std::vector<Case> outlines = {
      {"an item that is its own next", outline({"<< /Title (a) /Parent 6 0 R /Next 7 0 R /Dest [5 0 R /Fit] >>"})},
      {"two items that are each other's next", outline({"<< /Title (a) /Parent 6 0 R /Next 8 0 R >>",
                                                        "<< /Title (b) /Parent 6 0 R /Next 7 0 R >>"})},
      {"an item that is its own first child", outline({"<< /Title (a) /Parent 6 0 R /First 7 0 R /Last 7 0 R >>"})},
      {"an item whose child is the outline root", outline({"<< /Title (a) /Parent 6 0 R /First 6 0 R /Last 6 0 R >>"})},
      {"a child whose next is its parent", outline({"<< /Title (a) /Parent 6 0 R /First 8 0 R /Last 8 0 R >>",
                                                    "<< /Title (b) /Parent 7 0 R /Next 7 0 R >>"})},
  };
  for (const Case& c : outlines) {
    EngineReply answer = survive(c.name, c.bytes, 1);
    const auto* opened = std::get_if<reply::Opened>(&answer);
    ASSERT_NE(opened, nullptr) << c.name;
    EXPECT_FALSE(opened->outline.empty()) << c.name;
    EXPECT_LE(opened->outline.size(), 5000u) << c.name;
    for (const OutlineEntry& entry : opened->outline) EXPECT_LE(entry.depth, 32u) << c.name;
  }
}

TEST_F(HostilePdf, HugeObjectCountsAndPageSizes) {
  const std::string content = kText + "\n0 0 1 rg 0 0 100 100 re f";
  auto file = [&](const std::string& media_box) {
    return testpdf::build_objects({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [5 0 R] /Count 1 >>",
                                   kFont, stream(content), page(2, 4, media_box)});
  };
  const std::string plain = file("[0 0 612 792]");
  struct Case {
    std::string name;
    std::string bytes;
    std::uint32_t width;
  };
  std::vector<Case> cases = {
      {"a trailer claiming 2^31 objects", replace_all(plain, "/Size 6", "/Size 2147483647"), 400},
      {"an xref section claiming a hundred million entries", replace_all(plain, "xref\n0 6", "xref\n0 100000000"), 400},
      {"an object number near 2^31",
       replace_all(replace_all(plain, "/Kids [5 0 R]", "/Kids [2147483600 0 R]"), "5 0 obj", "2147483600 0 obj"), 400},
      {"a stream length of a terabyte", replace_all(plain, "/Length " + std::to_string(content.size()),
                                                    "/Length 1000000000000"),
       400},
      {"a page of 14,400 by 14,400 points", file("[0 0 14400 14400]"), 8000},
      {"a page of 1 by 14,400 points", file("[0 0 1 14400]"), 8000},
      {"a page of 1e30 points", file("[0 0 1e30 1e30]"), 8000},
      {"a page of no size", file("[0 0 0 0]"), 400},
      {"a page box upside down", file("[612 792 0 0]"), 400},
      {"a page box of strings", file("[(a) (b) (c) (d)]"), 400},
  };
  {
    // A hundred thousand real objects, all reachable from the catalog.
    std::vector<std::string> objects = {"", "<< /Type /Pages /Kids [5 0 R] /Count 1 >>", kFont, stream(kText),
                                        page(2, 4)};
    std::string refs;
    for (int i = 0; i < 100'000; ++i) {
      objects.push_back("[" + std::to_string(i) + "]");
      refs += std::to_string(objects.size()) + " 0 R ";
    }
    objects[0] = "<< /Type /Catalog /Pages 2 0 R /Extra [" + refs + "] >>";
    cases.push_back({"a hundred thousand objects", testpdf::build_objects(objects), 400});
  }
  {
    // Arrays and dictionaries nested fifty thousand deep, in the catalog and in the content.
    const std::string deep = std::string(50'000, '[') + std::string(50'000, ']');
    std::string dicts;
    for (int i = 0; i < 50'000; ++i) dicts += "<< /A ";
    dicts += "1 ";
    for (int i = 0; i < 50'000; ++i) dicts += ">>";
    cases.push_back({"nesting fifty thousand deep",
                     testpdf::build_objects({"<< /Type /Catalog /Pages 2 0 R /Deep " + deep + " /Dicts " + dicts + " >>",
                                             "<< /Type /Pages /Kids [5 0 R] /Count 1 >>", kFont,
                                             stream(kText + "\n" + deep + " pop\nq q q q " + dicts), page(2, 4)}),
                     400});
  }
  for (const Case& c : cases) {
    EngineReply answer = survive(c.name, c.bytes, 2, c.width);
    if (c.name.starts_with("a page of 14,400")) {
      const auto* opened = std::get_if<reply::Opened>(&answer);
      ASSERT_NE(opened, nullptr);
      ASSERT_EQ(opened->page_sizes.size(), 1u);
      EXPECT_EQ(opened->page_sizes[0], (PageSize{14400, 14400}));
    }
  }
}

TEST_F(HostilePdf, TenThousandAnnotationsOnAPage) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [5 0 R] /Count 1 >>",
                                      kFont, stream(kText), ""};
  std::string annots;
  const char* const kinds[] = {"/Square /C [1 0 0]", "/Circle /C [0 0 1]", "/Text /Contents (note)",
                               "/Highlight /QuadPoints [10 20 30 20 10 10 30 10]", "/Link /Border [0 0 1]"};
  for (int i = 0; i < 10'000; ++i) {
    const int x = (i * 7) % 580, y = (i * 13) % 760;
    objects.push_back("<< /Type /Annot /Subtype " + std::string(kinds[i % 5]) + " /Rect [" + std::to_string(x) + " " +
                      std::to_string(y) + " " + std::to_string(x + 30) + " " + std::to_string(y + 20) +
                      "] /P 5 0 R >>");
    annots += std::to_string(objects.size()) + " 0 R ";
  }
  objects[4] = page(2, 4, "[0 0 612 792]", "/Annots [" + annots + "]");
  EngineReply answer = survive("ten thousand annotations", testpdf::build_objects(objects), 1, 1200);
  EXPECT_TRUE(std::holds_alternative<reply::Opened>(answer));
}

TEST_F(HostilePdf, FiftyThousandPagesInABalancedTree) {
  // 1 catalog, 2 the root of twenty nodes, 3 font, 4 the one content stream
  // every page shares, then 20 nodes of 50 nodes of 50 pages.
  constexpr int kTop = 20, kMiddle = 50, kLeaves = 50;
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "", kFont, stream(kText)};
  auto reserve = [&] {
    objects.emplace_back();
    return static_cast<int>(objects.size());
  };
  auto ref = [](int n) { return std::to_string(n) + " 0 R "; };
  std::string top_kids;
  for (int t = 0; t < kTop; ++t) {
    const int top = reserve();
    top_kids += ref(top);
    std::string middle_kids;
    for (int m = 0; m < kMiddle; ++m) {
      const int middle = reserve();
      middle_kids += ref(middle);
      std::string leaves;
      for (int l = 0; l < kLeaves; ++l) leaves += ref(reserve());
      for (int l = 0; l < kLeaves; ++l)
        objects[middle + l] = "<< /Type /Page /Parent " + ref(middle) + "/Contents 4 0 R >>";
      objects[middle - 1] = "<< /Type /Pages /Parent " + ref(top) + "/Kids [" + leaves + "] /Count " +
                            std::to_string(kLeaves) + " >>";
    }
    objects[top - 1] = "<< /Type /Pages /Parent 2 0 R /Kids [" + middle_kids + "] /Count " +
                       std::to_string(kMiddle * kLeaves) + " >>";
  }
  // Size and resources are inherited from the root.
  objects[1] = "<< /Type /Pages /Kids [" + top_kids + "] /Count " + std::to_string(kTop * kMiddle * kLeaves) +
               " /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> >>";
  EngineReply answer = survive("fifty thousand pages", testpdf::build_objects(objects), 3);
  const auto* opened = std::get_if<reply::Opened>(&answer);
  ASSERT_NE(opened, nullptr);
  ASSERT_EQ(opened->page_sizes.size(), 50'000u);
  EXPECT_TRUE(std::all_of(opened->page_sizes.begin(), opened->page_sizes.end(),
                          [](const PageSize& size) { return size == PageSize{612, 792}; }));

  // The last page renders like the first: the tree is walked to its end.
  const DocId doc = 100;
  worker.send(cmd::Open{doc, std::nullopt, worker.dir.file("hostile.pdf")});
  ASSERT_TRUE(std::holds_alternative<reply::Opened>(worker.next(kReplyBound).value_or(reply::OpenFailed{})));
  worker.send(cmd::PageText{49'999, doc});
  std::optional<EngineReply> text = worker.next(kReplyBound);
  ASSERT_TRUE(text && std::holds_alternative<reply::PageText>(*text));
  EXPECT_EQ(std::get<reply::PageText>(*text).text, "Hostile");
}
