#pragma once
// Reading positions: one record per document, keyed by its lower-cased path,
// kept in posisi.json in the settings folder.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "app/app_state.h"

inline constexpr std::size_t kMaxPositions = 300;
inline constexpr auto kPositionSaveInterval = std::chrono::seconds(10);

// The key of a document: its path as text, lower-cased with full case mapping.
std::string position_key(std::string_view path);

std::string_view fit_text(FitMode fit);
std::string_view layout_text(PageLayout layout);
// None for an unrecognised text.
std::optional<FitMode> parse_fit(std::string_view text);
std::optional<PageLayout> parse_layout(std::string_view text);

// The settings folder's posisi.json; none without a settings folder.
std::optional<std::string> positions_path();

struct PositionsText {
  std::unordered_map<std::string, Position> entries;
  std::size_t left_out = 0;  // records refused one by one
  bool operator==(const PositionsText&) const = default;
};
// The file's records; a refused record is left out alone. None when the text
// is not one JSON object.
std::optional<PositionsText> parse_positions(std::string_view text);
// The compact file form.
std::string format_positions(const std::unordered_map<std::string, Position>& entries);
// Shortest text that reads back as the same float, with a point or exponent.
std::string float_text(float value);

// Another running copy's records (the file's) merged with this copy's: a
// document's record from the file is kept unless this copy's is newer by `at`.
void merge_positions(std::unordered_map<std::string, Position>& file,
                     const std::unordered_map<std::string, Position>& ours);
// Keeps the 300 records with the largest `at`.
void keep_newest_positions(std::unordered_map<std::string, Position>& entries);

// The store as the program starts: read from the path, empty on any failure, clean.
PositionStore load_position_store(std::optional<std::string> path);

// Whether the frame should save now: dirty and at least 10 s since the last save.
bool position_save_due(const PositionStore& store, std::chrono::steady_clock::time_point now);
