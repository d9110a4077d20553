/*
 * Builds small PDF files in memory as text, so that a test controls their objects exactly. Object
 * numbers are handed out first and bodies filled in later, which lets objects refer to each other
 * in either direction; serialisation then records where each object landed and writes the
 * cross-reference table from that. A described document may contain placeholders such as "@O0" or
 * "@P", replaced by real references once the numbers are known. Two other routes skip the
 * description: one takes finished object bodies, the other makes large balanced page trees.
 */
#include "support/pdf_writer.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

namespace testpdf {

// Brackets and backslashes would otherwise end or alter a PDF string: `a(b)` becomes `a\(b\)`.
std::string escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// x and y place the start of the baseline, measured from the page's lower left corner. /F1
// resolves only on pages whose resources name it, as those from build() do.
std::string text_at(float x, float y, float size, const std::string& text) {
  std::ostringstream out;
  out << "BT /F1 " << size << " Tf " << x << " " << y << " Td (" << escape(text) << ") Tj ET\n";
  return out.str();
}

std::string black_rect(float x, float y, float w, float h) {
  std::ostringstream out;
  out << "0 0 0 rg " << x << " " << y << " " << w << " " << h << " re f\n";
  return out.str();
}

// PDF wants components from 0 to 1, so 255, 0, 0 becomes "1 0 0 rg"; the divisor is 255.0 because
// integer division would turn everything below 255 into 0. The fill colour stays in force for
// whatever follows in the same content, text included.
std::string color_rect(int r, int g, int b, float x, float y, float w, float h) {
  std::ostringstream out;
  out << r / 255.0 << " " << g / 255.0 << " " << b / 255.0 << " rg " << x << " " << y << " " << w << " " << h
      << " re f\n";
  return out.str();
}

namespace {
// Objects under construction. A number comes from reserve() and is valid at once in other bodies;
// set() may follow much later. A number never set is still written, with an empty body.
struct Writer {
  std::vector<std::string> objects;  // index 0 is object 1
  int reserve() {
    objects.emplace_back();
    return static_cast<int>(objects.size());
  }
  void set(int number, std::string body) { objects[number - 1] = std::move(body); }
};
// The file: header, objects, cross-reference table and trailer.
std::string serialise(const Writer& w, int catalog, int info) {
  // The bytes above 127 in the second line mark the file as binary for tools that would otherwise
  // treat it as text.
  std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < w.objects.size(); ++i) {
    // Taken before the object is appended, since the table must point at the start of its "n 0
    // obj" line.
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + w.objects[i] + "\nendobj\n";
  }
  const std::size_t xref = out.size();
  // One more than the objects, because the table begins with the free entry for number 0.
  out += "xref\n0 " + std::to_string(w.objects.size() + 1) + "\n0000000000 65535 f \n";
  char line[32];
  for (std::size_t offset : offsets) {
    // Readers find entries by multiplication, so each must be exactly 20 bytes: 10 digits, a
    // space, 5 digits, a space, "n", a space and the newline.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(w.objects.size() + 1) + " /Root " + std::to_string(catalog) + " 0 R";
  // Object numbers start at 1, which leaves 0 free to mean that there is no information
  // dictionary.
  if (info != 0) out += " /Info " + std::to_string(info) + " 0 R";
  out += " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return out;
}

}  // namespace

// Numbers follow the order of the reserve() calls. With one extra object and two pages, the
// catalog is 1, the page tree 2, the font 3, the extra 4 and the pages 5 and 6; the first page's
// content is then 7 and its annotations follow.
std::string build(const Document& document) {
  Writer w;
  const int catalog = w.reserve();
  const int pages = w.reserve();
  const int font = w.reserve();
  w.set(font, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");

  std::vector<int> extra_numbers;
  for (std::size_t i = 0; i < document.objects.size(); ++i) extra_numbers.push_back(w.reserve());
  // Highest index first, so "@O1" does not eat the start of "@O10".
  auto refer_to_extras = [&](std::string body) {
    for (std::size_t i = extra_numbers.size(); i-- > 0;) {
      const std::string token = "@O" + std::to_string(i);
      // The replacement holds no "@", so the search ends. With two extras, "@O1" becomes "5 0 R";
      // an index without an object stays in the text as it is.
      for (std::size_t at; (at = body.find(token)) != std::string::npos;)
        body.replace(at, token.size(), std::to_string(extra_numbers[i]) + " 0 R");
    }
    return body;
  };

  std::vector<int> page_numbers;
  for (std::size_t i = 0; i < document.pages.size(); ++i) page_numbers.push_back(w.reserve());
  std::vector<int> widget_numbers;
  for (std::size_t i = 0; i < document.pages.size(); ++i) {
    const Page& page = document.pages[i];
    const int content = w.reserve();
    // /Length counts the content alone, not the line break before endstream.
    w.set(content, "<< /Length " + std::to_string(page.content.size()) + " >>\nstream\n" + page.content +
                       "\nendstream");
    std::string annots;
    std::vector<int> annot_numbers;
    // All numbers of the page are reserved before any body is made, so an annotation can name a
    // later one.
    for (std::size_t k = 0; k < page.annots.size(); ++k) annot_numbers.push_back(w.reserve());
    for (std::size_t k = 0; k < page.annots.size(); ++k) {
      const int number = annot_numbers[k];
      // "@W" is not replaced in annotations: the document-wide list is still growing here. They
      // reach their neighbours through "@A".
      std::string body = refer_to_extras(page.annots[k]);
      // "@P" refers to this page, "@A<k>" to its k-th annotation.
      for (std::size_t at; (at = body.find("@P")) != std::string::npos;)
        body.replace(at, 2, std::to_string(page_numbers[i]) + " 0 R");
      for (std::size_t a = annot_numbers.size(); a-- > 0;) {
        const std::string token = "@A" + std::to_string(a);
        for (std::size_t at; (at = body.find(token)) != std::string::npos;)
          body.replace(at, token.size(), std::to_string(annot_numbers[a]) + " 0 R");
      }
      w.set(number, body);
      widget_numbers.push_back(number);
      annots += std::to_string(number) + " 0 R ";
    }
    std::ostringstream body;
    body << "<< /Type /Page /Parent " << pages << " 0 R /MediaBox [0 0 " << page.width << " " << page.height
         << "] /Resources << /Font << /F1 " << font << " 0 R >> >> /Contents " << content << " 0 R";
    // Zero writes no key, so the page then inherits any /Rotate that pages_rotate puts on the
    // tree.
    if (page.rotate != 0) body << " /Rotate " << page.rotate;
    if (page.crop_box)
      body << " /CropBox [" << (*page.crop_box)[0] << " " << (*page.crop_box)[1] << " " << (*page.crop_box)[2] << " "
           << (*page.crop_box)[3] << "]";
    if (!annots.empty()) body << " /Annots [" << annots << "]";
    body << " >>";
    w.set(page_numbers[i], body.str());
  }
  // "@Wn" is the n-th annotation of the document, counted over all pages.
  auto refer_to_widgets = [&](std::string body) {
    for (std::size_t i = widget_numbers.size(); i-- > 0;) {  // "@W1" must not eat the start of "@W10"
      const std::string token = "@W" + std::to_string(i);
      for (std::size_t at; (at = body.find(token)) != std::string::npos;)
        body.replace(at, token.size(), std::to_string(widget_numbers[i]) + " 0 R");
    }
    return body;
  };
  // Filled in only now, because these bodies may name annotations of any page and the last of
  // those was numbered in the loop above.
  for (std::size_t i = 0; i < document.objects.size(); ++i)
    w.set(extra_numbers[i], refer_to_widgets(refer_to_extras(document.objects[i])));
  std::string kids;
  for (int n : page_numbers) kids += std::to_string(n) + " 0 R ";
  const std::string inherited = document.pages_rotate != 0 ? " /Rotate " + std::to_string(document.pages_rotate) : "";
  w.set(pages, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(page_numbers.size()) + inherited +
                   " >>");

  std::string catalog_extra;
  if (!document.outline.empty()) {
    const int root = w.reserve();
    // Returns (first, last, count) of the items made for `nodes`, iteratively
    // deep trees are fine at test sizes.
    std::function<std::tuple<int, int, int>(const std::vector<OutlineNode>&, int)> make =
        [&](const std::vector<OutlineNode>& nodes, int parent) -> std::tuple<int, int, int> {
      // Siblings are numbered together first, since /Next names an item whose body does not exist
      // yet.
      std::vector<int> numbers;
      for (std::size_t i = 0; i < nodes.size(); ++i) numbers.push_back(w.reserve());
      // Counts all descendants, not just this level. For A with children B and C, followed by D,
      // the inner call returns 2, A gets /Count 2, and the root gets 2 + 1 + 1 = 4. Positive
      // counts make the items start expanded.
      int total = 0;
      for (std::size_t i = 0; i < nodes.size(); ++i) {
        const OutlineNode& node = nodes[i];
        std::ostringstream body;
        body << "<< /Title (" << escape(node.title) << ") /Parent " << parent << " 0 R";
        if (i > 0) body << " /Prev " << numbers[i - 1] << " 0 R";
        if (i + 1 < nodes.size()) body << " /Next " << numbers[i + 1] << " 0 R";
        // A page index outside the document leaves the item without a destination, as a mere
        // heading.
        if (node.page >= 0 && node.page < static_cast<int>(page_numbers.size()))
          body << " /Dest [" << page_numbers[node.page] << " 0 R /XYZ null null null]";
        if (!node.children.empty()) {
          auto [first, last, count] = make(node.children, numbers[i]);
          body << " /First " << first << " 0 R /Last " << last << " 0 R /Count " << count;
          total += count;
        }
        body << " >>";
        w.set(numbers[i], body.str());
        ++total;
      }
      // front() and back() need at least one node; both callers check for an empty list first.
      return {numbers.front(), numbers.back(), total};
    };
    auto [first, last, count] = make(document.outline, root);
    w.set(root, "<< /Type /Outlines /First " + std::to_string(first) + " 0 R /Last " + std::to_string(last) +
                    " 0 R /Count " + std::to_string(count) + " >>");
    catalog_extra += " /Outlines " + std::to_string(root) + " 0 R";
  }
  if (!document.acroform.empty()) {
    std::string form = refer_to_widgets(refer_to_extras(document.acroform));
    if (std::size_t at = form.find("@F"); at != std::string::npos) form.replace(at, 2, std::to_string(font) + " 0 R");
    catalog_extra += " /AcroForm " + form;
  }
  w.set(catalog, "<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R" + catalog_extra + " >>");

  int info = 0;
  if (!document.info.empty()) {
    info = w.reserve();
    std::string body = "<<";
    // Values are inserted unescaped, so the caller must supply valid PDF string contents.
    for (const auto& [key, value] : document.info) body += " /" + key + " (" + value + ")";
    w.set(info, body + " >>");
  }

  return serialise(w, catalog, info);
}

// Bodies are written as given, without placeholders. Their position sets their number, and the
// trailer names object 1 as the root, so the catalog must come first.
std::string build_objects(const std::vector<std::string>& objects, const std::string& trailer_extra) {
  std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = out.size();
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  char line[32];
  for (std::size_t offset : offsets) {
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R " + trailer_extra +
         " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return out;
}

std::string write(const std::string& path, const Document& document) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << build(document);
  return path;
}

// Every page shares one empty content stream, which keeps files with very many pages small. A
// count of 0 gives a tree with no pages.
std::string build_many_pages(int count, const std::vector<int>& bookmarks) {
  Writer w;
  const int catalog = w.reserve();
  const int content = w.reserve();
  w.set(content, "<< /Length 0 >>\nstream\n\nendstream");
  std::vector<int> page_numbers(static_cast<std::size_t>(count));
  constexpr int kFanOut = 32;
  // Makes the node over pages [first, first + n) under `parent`; returns its number.
  std::function<int(int, int, int)> node = [&](int first, int n, int parent) -> int {
    // Reserved before the children are made, because each of them writes this number as its
    // /Parent.
    const int number = w.reserve();
    std::string kids;
    if (n <= kFanOut) {
      for (int i = first; i < first + n; ++i) {
        const int page = w.reserve();
        w.set(page, "<< /Type /Page /Parent " + std::to_string(number) + " 0 R /Contents " + std::to_string(content) +
                        " 0 R >>");
        page_numbers[static_cast<std::size_t>(i)] = page;
        kids += std::to_string(page) + " 0 R ";
      }
    } else {
      // Rounded up so that at most 32 children cover the range. For 100 pages, 131 / 32 gives 4,
      // hence 25 nodes of 4 pages; for 1000 the step is 32, with 8 pages left for the last node.
      const int step = (n + kFanOut - 1) / kFanOut;
      for (int at = first; at < first + n; at += step)
        kids += std::to_string(node(at, std::min(step, first + n - at), number)) + " 0 R ";
    }
    // /Count is the number of pages below the node, not of its direct children.
    std::string body = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(n);
    if (parent != 0) body += " /Parent " + std::to_string(parent) + " 0 R";
    else body += " /MediaBox [0 0 612 792] /Resources << >>";  // inherited by every page
    w.set(number, body + " >>");
    return number;
  };
  const int root = node(0, count, 0);

  std::string catalog_extra;
  if (!bookmarks.empty()) {
    const int outlines = w.reserve();
    std::vector<int> items;
    for (std::size_t i = 0; i < bookmarks.size(); ++i) items.push_back(w.reserve());
    for (std::size_t i = 0; i < bookmarks.size(); ++i) {
      // at() throws for a bookmark outside the pages; a negative one becomes a huge index in the
      // cast and throws too.
      std::string body = "<< /Title (to " + std::to_string(bookmarks[i]) + ") /Parent " + std::to_string(outlines) +
                         " 0 R /Dest [" + std::to_string(page_numbers.at(static_cast<std::size_t>(bookmarks[i]))) +
                         " 0 R /Fit]";
      if (i > 0) body += " /Prev " + std::to_string(items[i - 1]) + " 0 R";
      if (i + 1 < items.size()) body += " /Next " + std::to_string(items[i + 1]) + " 0 R";
      w.set(items[i], body + " >>");
    }
    w.set(outlines, "<< /Type /Outlines /First " + std::to_string(items.front()) + " 0 R /Last " +
                        std::to_string(items.back()) + " 0 R /Count " + std::to_string(items.size()) + " >>");
    catalog_extra = " /Outlines " + std::to_string(outlines) + " 0 R";
  }
  w.set(catalog, "<< /Type /Catalog /Pages " + std::to_string(root) + " 0 R" + catalog_extra + " >>");
  return serialise(w, catalog, 0);
}

// Labels count from 1, so page index 0 reads "Page 1". The baseline lies 72 points below the top
// edge: at height 792, y is 720.
Document numbered_pages(int count, float width, float height) {
  Document document;
  for (int i = 0; i < count; ++i)
    document.pages.push_back({width, height, text_at(72, height - 72, 24, "Page " + std::to_string(i + 1))});
  return document;
}

}  // namespace testpdf
