#pragma once
// A small PDF writer for test fixtures: pages with raw content streams,
// Helvetica text, nested outlines and an information dictionary.
#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testpdf {

struct Page {
  float width = 612;
  float height = 792;
  std::string content;  // a raw content stream; F1 is Helvetica
  int rotate = 0;       // the page's /Rotate
  // Raw annotation dictionaries ("<< ... >>"); "@P" is this page and "@A<k>"
  // the page's k-th annotation.
  std::vector<std::string> annots;
  std::optional<std::array<float, 4>> crop_box;  // the page's /CropBox
};

struct OutlineNode {
  std::string title;
  int page = -1;  // -1: no destination
  std::vector<OutlineNode> children;
};

struct Document {
  std::vector<Page> pages;
  std::vector<OutlineNode> outline;
  std::map<std::string, std::string> info;  // already-escaped literal string bodies
  std::string acroform;                      // raw /AcroForm dictionary, may refer to widget objects by "@Wn"
  // Further raw objects, referred to as "@O0", "@O1", ... from annotations,
  // the form and each other; they may refer to annotations by "@Wn".
  std::vector<std::string> objects;
  int pages_rotate = 0;  // a /Rotate on the page tree's root, which pages inherit
};

// Text drawing helper: "BT /F1 <size> Tf x y Td (text) Tj ET".
std::string text_at(float x, float y, float size, const std::string& text);
// A filled black rectangle in page points.
std::string black_rect(float x, float y, float w, float h);
// A filled rectangle of an RGB colour (0 ... 255 per channel) in page points.
std::string color_rect(int r, int g, int b, float x, float y, float w, float h);
// Escapes ( ) and \ for a literal string.
std::string escape(const std::string& text);

std::string build(const Document& document);
// A file of raw object bodies (object n is objects[n - 1]) with a correct
// cross-reference table; the trailer names object 1 as /Root and adds `trailer_extra`.
std::string build_objects(const std::vector<std::string>& objects, const std::string& trailer_extra = "");
// Writes the PDF to a file; returns the path.
std::string write(const std::string& path, const Document& document);
// A document of `count` pages each saying "Page N".
Document numbered_pages(int count, float width = 612, float height = 792);

// A file of `count` blank Letter pages that share one content stream, under
// a balanced page tree, so that even 70,000 pages stay a few megabytes. Each
// entry of `bookmarks` is a top-level bookmark to that page index.
std::string build_many_pages(int count, const std::vector<int>& bookmarks);

}  // namespace testpdf
