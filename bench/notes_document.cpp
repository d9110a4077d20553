// Writes the notes benchmark's document: one Letter page under NOTES sticky
// notes, each with a text and an author, spread over the page in rows.
// Usage: notes_document PATH NOTES
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/pdf_writer.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: notes_document PATH NOTES\n", stderr);
    return 2;
  }
  const int notes = std::atoi(argv[2]);
  testpdf::Document doc;
  doc.pages.push_back({612, 792,
                       testpdf::text_at(72, 740, 20, std::to_string(notes) + " notes") +
                           testpdf::black_rect(280, 370, 52, 52)});
  for (int i = 0; i < notes; ++i) {
    const int x = 20 + (i * 37) % 560;
    const int y = 40 + (i * 53 / 560 * 7) % 700;
    doc.pages[0].annots.push_back("<< /Type /Annot /Subtype /Text /Rect [" + std::to_string(x) + " " +
                                  std::to_string(y) + " " + std::to_string(x + 20) + " " + std::to_string(y + 20) +
                                  "] /Contents (Note number " + std::to_string(i + 1) +
                                  ") /T (Reviewer) /C [1 0.82 0] /P @P >>");
  }
  testpdf::write(argv[1], doc);
  return 0;
}
