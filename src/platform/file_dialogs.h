#pragma once
// The native open and save dialogs: GTK 3 file choosers, modal, shown
// without an owner window. Cancelling or any failure gives nothing.
#include <optional>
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

// Lets the user choose one or more files; an empty list when cancelled.
std::vector<std::string> choose_files_to_open(const FileDialogDescription& description,
                                              const std::optional<std::string>& start_folder);

// Asks for the path to save to, proposing description.initial_name; none when cancelled.
std::optional<std::string> choose_save_path(const FileDialogDescription& description,
                                            const std::optional<std::string>& start_folder);
