#pragma once
// What a file dialog offers, as data; the dialog layer shows it.
#include <string>
#include <vector>

struct FileFilter {
  std::string name;                     // "PDF"
  std::vector<std::string> extensions;  // without the dot, matched in any letter case
  bool operator==(const FileFilter&) const = default;
};

struct FileDialogDescription {
  std::string title;
  std::string initial_name;  // the save dialog's proposed file name
  std::vector<FileFilter> filters;
};

// The description with one more filter: "PDF" with the single extension "pdf".
inline FileDialogDescription add_pdf_filter(FileDialogDescription description) {
  description.filters.push_back({"PDF", {"pdf"}});
  return description;
}
