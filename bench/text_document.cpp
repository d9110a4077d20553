// Writes the benchmark's text document: numbered pages of 48 lines of words.
// Usage: text_document PATH PAGES
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/pdf_writer.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: text_document PATH PAGES\n", stderr);
    return 2;
  }
  const char* const words[] = {"the",  "reader", "opens", "a",     "page",  "and",   "draws",  "its",
                               "text", "with",   "care",  "while", "every", "line",  "holds",  "words",
                               "about", "quiet", "river", "stone", "garden", "morning", "paper", "light"};
  testpdf::Document doc;
  // The fixed seed makes equal page counts give equal text on each run.
  unsigned seed = 12345;
  // A count that is not a number becomes 0, which adds no pages.
  const int pages = std::atoi(argv[2]);
  for (int p = 0; p < pages; ++p) {
    std::string content = testpdf::text_at(72, 740, 16, "harbour chapter " + std::to_string(p + 1));
    for (int line = 0; line < 48; ++line) {
      std::string text;
      // The last word may overshoot: 94 characters plus "morning" and a space make 102.
      while (text.size() < 95) {
        // Unsigned overflow wraps by definition; the word is picked from the upper bits because
        // the low bits of such a generator repeat quickly.
        seed = seed * 1103515245u + 12345u;
        text += std::string(words[(seed >> 16) % (sizeof words / sizeof *words)]) + " ";
      }
      // Baselines run from 710 down to 710 - 14 * 47 = 52.
      content += testpdf::text_at(50, 710 - 14 * line, 10, text);
    }
    doc.pages.push_back({612, 792, content});
  }
  testpdf::write(argv[1], doc);
  return 0;
}
