/*
 * Loads, updates, merges and saves the reading position of each document. load_position_store
 * fills the store at the start, remember_position changes a record and marks the store dirty, and
 * save merges the store with the file and writes the result. The time in `at` decides which record
 * wins a merge and which ones stay when there are too many.
 */
#include "app/positions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/json_text.h"
#include "app/paths.h"
#include "platform/file_lock.h"
#include "platform/folders.h"
#include "platform/whole_file.h"
#include "unicode_case.h"

using nlohmann::json;

// Paths that differ only in letter case share one key, and so one record.
std::string position_key(std::string_view path) { return lower_case_full(path_to_text(path)); }

std::string_view fit_text(FitMode fit) {
  switch (fit) {
    case FitMode::Width: return "width";
    case FitMode::Page: return "page";
    case FitMode::Zoom: return "zoom";
  }
  return "width";
}

std::string_view layout_text(PageLayout layout) {
  switch (layout) {
    case PageLayout::Single: return "single";
    case PageLayout::Continuous: return "continuous";
    case PageLayout::Facing: return "facing";
    case PageLayout::ContinuousFacing: return "continuous-facing";
  }
  return "continuous";
}

// Compares with fit_text's own output, so reading and writing cannot disagree on a name. The match
// is exact ("Width" gives none), and a new mode has to be added to this list as well.
std::optional<FitMode> parse_fit(std::string_view text) {
  for (FitMode fit : {FitMode::Width, FitMode::Page, FitMode::Zoom})
    if (fit_text(fit) == text) return fit;
  return std::nullopt;
}

std::optional<PageLayout> parse_layout(std::string_view text) {
  for (PageLayout layout :
       {PageLayout::Single, PageLayout::Continuous, PageLayout::Facing, PageLayout::ContinuousFacing})
    if (layout_text(layout) == text) return layout;
  return std::nullopt;
}

std::optional<std::string> positions_path() {
  std::optional<std::string> folder = settings_folder();
  if (!folder) return std::nullopt;
  return join_path(*folder, "posisi.json");
}

namespace {

// The order counts: an array record is read by these positions, an object record by these names.
constexpr std::string_view kFields[] = {"page", "zoom", "fit", "layout", "at"};

bool is_field(const std::string& key) {
  return std::find(std::begin(kFields), std::end(kFields), key) != std::end(kFields);
}

// A record naming one of its fields twice (a plain parse keeps the last one
// silently) is refused.
bool repeats_a_field(const std::vector<std::string>& keys) {
  // Only the five known fields are checked; any other key may repeat.
  for (auto it = keys.begin(); it != keys.end(); ++it)
    if (is_field(*it) && std::find(it + 1, keys.end(), *it) != keys.end()) return true;
  return false;
}

// Takes an integer from 0 to max and refuses the rest without clamping: with max 65535, 65535
// passes, while 65536, -1, 3.0 and "3" give none.
std::optional<std::uint64_t> whole_number(const json& value, std::uint64_t max) {
  if (!value.is_number_unsigned()) {
    // A non-negative integer may still be held as signed.
    if (value.is_number_integer() && value.get<std::int64_t>() >= 0) {
      const auto n = static_cast<std::uint64_t>(value.get<std::int64_t>());
      return n <= max ? std::optional(n) : std::nullopt;
    }
    return std::nullopt;
  }
  const std::uint64_t n = value.get<std::uint64_t>();
  if (n > max) return std::nullopt;
  return n;
}

std::optional<Position> read_record(const json& value) {
  // Both record forms are reduced to five pointers in kFields order, so the type checks below
  // serve both. An object may have extra keys but must have all five; an array must have exactly
  // five elements.
  const json* fields[5] = {};
  if (value.is_object()) {
    for (std::size_t i = 0; i < 5; ++i) {
      auto it = value.find(std::string(kFields[i]));
      if (it == value.end()) return std::nullopt;
      fields[i] = &*it;
    }
  } else if (value.is_array()) {
    if (value.size() != 5) return std::nullopt;
    for (std::size_t i = 0; i < 5; ++i) fields[i] = &value[i];
  } else {
    return std::nullopt;
  }
  Position p;
  std::optional<std::uint64_t> page = whole_number(*fields[0], 65535);
  if (!page) return std::nullopt;
  p.page = static_cast<std::uint16_t>(*page);
  if (!fields[1]->is_number()) return std::nullopt;
  p.zoom = static_cast<float>(fields[1]->get<double>());
  if (!fields[2]->is_string() || !fields[3]->is_string()) return std::nullopt;
  // Fit and layout are kept as read, even when the name is unknown; parse_fit and parse_layout
  // return none for such a text.
  p.fit = fields[2]->get<std::string>();
  p.layout = fields[3]->get<std::string>();
  std::optional<std::uint64_t> at = whole_number(*fields[4], UINT64_MAX);
  if (!at) return std::nullopt;
  p.at = *at;
  return p;
}

std::uint64_t unix_seconds_now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  // A clock set before 1970 gives 0; casting its negative count would give a huge time that wins
  // every merge.
  if (since.count() < 0) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(since).count());
}

}  // namespace

std::optional<PositionsText> parse_positions(std::string_view text) {
  std::optional<JsonEntries> root = parse_json_entries(text);
  if (!root || !root->object) return std::nullopt;
  PositionsText out;
  for (JsonEntry& entry : root->entries) {
    std::optional<Position> record;
    if (entry.valid_text && !repeats_a_field(entry.keys)) record = read_record(entry.value);
    // A zoom past the float range reads as infinity: that record is left
    // out like any other bad one, so it can never be written back.
    if (!record || !std::isfinite(record->zoom)) {
      ++out.left_out;
      continue;
    }
    // When a key comes up twice, the later good record replaces the earlier one.
    out.entries.insert_or_assign(std::move(entry.key), std::move(*record));
  }
  return out;
}

std::string float_text(float value) {
  if (!std::isfinite(value)) return "null";
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, end);
  // A zoom of 2 comes out of to_chars as "2" and becomes "2.0"; 0.67 already has its point.
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

std::string format_positions(const std::unordered_map<std::string, Position>& entries) {
  std::string out = "{";
  bool first = true;
  for (const auto& [key, p] : entries) {
    if (!std::isfinite(p.zoom)) continue;  // JSON has no such number
    if (!first) out += ',';
    first = false;
    // This dump throws on invalid UTF-8, so keys must be valid text; in fit and layout bad bytes
    // are replaced instead.
    out += json(key).dump();
    out += ":{\"page\":" + std::to_string(p.page);
    out += ",\"zoom\":" + float_text(p.zoom);
    out += ",\"fit\":" + json(p.fit).dump(-1, ' ', false, json::error_handler_t::replace);
    out += ",\"layout\":" + json(p.layout).dump(-1, ' ', false, json::error_handler_t::replace);
    out += ",\"at\":" + std::to_string(p.at) + "}";
  }
  out += "}";
  return out;
}

PositionStore load_position_store(std::optional<std::string> path) {
  PositionStore store;
  store.path = std::move(path);
  // Counting starts at loading, so the first timed save comes at least ten seconds later.
  store.last_saved = std::chrono::steady_clock::now();
  store.dirty = false;
  if (store.path) {
    if (std::optional<std::string> text = read_whole_file(*store.path))
      if (auto file = parse_positions(*text)) store.entries = std::move(file->entries);
  }
  return store;
}

// The cast drops the fraction of a second: 9.9 s counts as 9 and still waits.
bool position_save_due(const PositionStore& store, std::chrono::steady_clock::time_point now) {
  return store.dirty &&
         std::chrono::duration_cast<std::chrono::seconds>(now - store.last_saved) >= kPositionSaveInterval;
}

void keep_newest_positions(std::unordered_map<std::string, Position>& entries) {
  if (entries.size() <= kMaxPositions) return;
  std::vector<std::pair<std::string, Position>> records(std::make_move_iterator(entries.begin()),
                                                        std::make_move_iterator(entries.end()));
  // Puts the records with the largest `at` in front without sorting them, which is enough because
  // the map has no order. Which of several records with the same `at` at the cut survives is not
  // defined.
  std::nth_element(records.begin(), records.begin() + kMaxPositions, records.end(),
                   [](const auto& a, const auto& b) { return a.second.at > b.second.at; });
  records.resize(kMaxPositions);
  entries.clear();
  for (auto& [key, p] : records) entries.emplace(std::move(key), std::move(p));
}

void merge_positions(std::unordered_map<std::string, Position>& file,
                     const std::unordered_map<std::string, Position>& ours) {
  // On equal times the file's record stays: 100 against 100 changes nothing, 101 against 100
  // replaces it.
  for (const auto& [key, p] : ours) {
    auto it = file.find(key);
    if (it == file.end()) {
      file.emplace(key, p);
    } else if (p.at > it->second.at) {
      it->second = p;
    }
  }
}

void PositionStore::save() {
  if (!dirty) return;
  // Cleared before the write, so a failing disk is not tried again on every frame. The records
  // stay in memory and go out with the next save after a change.
  dirty = false;
  last_saved = std::chrono::steady_clock::now();
  keep_newest_positions(entries);
  if (!path) return;
  const std::string folder = parent_folder(*path);
  if (!folder.empty()) create_folders(folder);
  // Another running copy may have written the file since this one read it:
  // its records are read again and merged, under the lock, so that neither
  // copy's positions are lost. Without the lock the merge still runs.
  const std::optional<FileLock> lock = FileLock::acquire(*path + ".lock", kUserFileLockPatience);
  std::unordered_map<std::string, Position> merged;
  if (std::optional<std::string> text = read_whole_file(*path))
    if (auto file = parse_positions(*text)) merged = std::move(file->entries);
  merge_positions(merged, entries);
  // Two full sets of 300 different documents merge to 600, so the limit is applied again. The
  // merged set goes only to the file; the store keeps its own records.
  keep_newest_positions(merged);
  write_file_replacing(*path, format_positions(merged));
}

void AppState::remember_position(std::uint64_t index) {
  if (index >= tabs.size()) return;
  const DocumentTab& tab = tabs[index];
  // A document that is not ready has no view to remember, and recording it could overwrite the
  // position stored earlier.
  if (!tab.load_state.is_ready()) return;
  std::string key = position_key(tab.path);
  const std::string_view fit = fit_text(tab.fit);
  const std::string_view layout = layout_text(tab.layout);
  // An unchanged view returns without renewing `at` or marking the store dirty, so repeated calls
  // cause no writes.
  auto it = positions.entries.find(key);
  // Float equality on purpose: a NaN on either side counts as changed.
  if (it != positions.entries.end() && it->second.page == tab.current_page && it->second.zoom == tab.zoom &&
      it->second.fit == fit && it->second.layout == layout)
    return;
  Position p{tab.current_page, tab.zoom, std::string(fit), std::string(layout), unix_seconds_now()};
  positions.entries.insert_or_assign(std::move(key), std::move(p));
  positions.dirty = true;
}
