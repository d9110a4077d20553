#pragma once
// The native open and save dialogs: GTK 3 file choosers, modal, shown
// without an owner window. Cancelling or any failure gives nothing.
#include <optional>
#include <string>
#include <vector>

// Lets the user choose one or more PDF files; an empty list when cancelled.
std::vector<std::string> choose_files_to_open(const std::string& title, const std::optional<std::string>& start_folder);

// Asks for the path to save to, proposing a file name; none when cancelled.
std::optional<std::string> choose_save_path(const std::string& title, const std::optional<std::string>& start_folder,
                                            const std::string& proposed_name);
