/*
 * Turns the service's JSON texts into Release and Notes values and picks the notes worth showing.
 * Both readers first parse with a callback that watches for repeated keys, then check each field's
 * type by hand, so a bad document ends in an error text that names the field and the record. One
 * bad entry fails the whole notes list. Selection and sorting rest on is_newer_version, so
 * versions are compared as numbers and not as text.
 */
#include "updater/release.h"

#include <algorithm>
#include <set>

#include <nlohmann/json.hpp>

#include "updater/version_order.h"
#include "version.h"

namespace {

using nlohmann::json;

// Parses one JSON value. Keys at `key_depth` (the record's own keys) must be
// unique: the plain reader would keep the last of two silently.
Result<json> parse_refusing_duplicates(std::string_view text, int key_depth, std::string_view record) {
  // One set of seen keys for each object still open, innermost last; two entries of an array may
  // therefore use the same keys.
  std::vector<std::set<std::string>> open_objects;
  std::optional<std::string> duplicate;
  auto watch = [&](int depth, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
        open_objects.emplace_back();
        break;
      case json::parse_event_t::object_end:
        if (!open_objects.empty()) open_objects.pop_back();
        break;
      case json::parse_event_t::key:
        // The depth of a key counts the containers around it: 1 for the keys of a top-level
        // object, 2 for those of objects inside a top-level array. Deeper objects are not checked.
        // A repeated key counts even when no field reads it.
        if (depth == key_depth && !open_objects.empty() && !duplicate &&
            !open_objects.back().insert(parsed.get<std::string>()).second) {
          duplicate = parsed.get<std::string>();
        }
        break;
      default:
        break;
    }
    // True keeps the value; false would drop it from the parsed result.
    return true;
  };
  json value;
  try {
    value = json::parse(text.begin(), text.end(), watch);
  } catch (const json::exception& e) {
    return fail(e.what());
  }
  // Tested after the parse, so a syntax error is reported before a repeated key. Only the first
  // repeated key is named.
  if (duplicate) return fail("duplicate field `" + *duplicate + "` in " + std::string(record));
  return value;
}

// An explicit null is not a missing field here: it fails as a wrong type, "found null".
Result<std::string> text_field(const json& object, const char* key, std::string_view record) {
  auto it = object.find(key);
  if (it == object.end()) return fail("missing field `" + std::string(key) + "` in " + std::string(record));
  if (!it->is_string()) {
    return fail("invalid type for `" + std::string(key) + "` in " + std::string(record) + ": expected a string, found " +
                it->type_name());
  }
  return it->get<std::string>();
}

// An empty array is accepted and gives an empty list; a single item that is not a string fails the
// whole field.
Result<std::vector<std::string>> text_list_field(const json& object, const char* key, std::string_view record) {
  auto it = object.find(key);
  if (it == object.end()) return fail("missing field `" + std::string(key) + "` in " + std::string(record));
  const std::string where = "`" + std::string(key) + "` in " + std::string(record);
  if (!it->is_array()) return fail("invalid type for " + where + ": expected an array, found " + it->type_name());
  std::vector<std::string> items;
  for (const json& item : *it) {
    if (!item.is_string()) return fail("invalid type in " + where + ": expected a string, found " + item.type_name());
    items.push_back(item.get<std::string>());
  }
  return items;
}

constexpr std::string_view kRelease = "struct Release";
constexpr std::string_view kNotes = "struct Notes";

// Fields are read in the order `versi`, `en`, `id`, and the first bad one decides the error.
Result<Notes> notes_from(const json& entry) {
  if (!entry.is_object()) return fail(std::string("invalid type: expected ") + std::string(kNotes) + ", found " + entry.type_name());
  Notes notes;
  auto versi = text_field(entry, "versi", kNotes);
  if (!versi) return fail(versi.error());
  auto en = text_list_field(entry, "en", kNotes);
  if (!en) return fail(en.error());
  auto id = text_list_field(entry, "id", kNotes);
  if (!id) return fail(id.error());
  return Notes{std::move(*versi), std::move(*en), std::move(*id)};
}

}  // namespace

Result<Release> read_release(std::string_view text) {
  auto value = parse_refusing_duplicates(text, 1, kRelease);
  if (!value) return fail(value.error());
  if (!value->is_object()) {
    return fail(std::string("invalid type: expected ") + std::string(kRelease) + ", found " + value->type_name());
  }
  Release release;
  auto versi = text_field(*value, "versi", kRelease);
  if (!versi) return fail(versi.error());
  release.versi = std::move(*versi);
  // find() may only look for a key once the value is known to be an object, which the check above
  // ensures. An empty string is kept as an address, unlike null.
  if (auto it = value->find("url_pemasang"); it != value->end() && !it->is_null()) {
    if (!it->is_string()) {
      return fail("invalid type for `url_pemasang` in " + std::string(kRelease) + ": expected a string or null, found " +
                  it->type_name());
    }
    release.url_pemasang = it->get<std::string>();
  }
  return release;
}

Result<std::vector<Notes>> read_notes_list(std::string_view text) {
  // Depth 2, because the records sit one level down, inside the array.
  auto value = parse_refusing_duplicates(text, 2, kNotes);
  if (!value) return fail(value.error());
  if (!value->is_array()) return fail(std::string("invalid type: expected a sequence, found ") + value->type_name());
  std::vector<Notes> list;
  for (const json& entry : *value) {
    auto notes = notes_from(entry);
    if (!notes) return fail(notes.error());
    list.push_back(std::move(*notes));
  }
  return list;
}

// Equal versions, such as "1.2" and "1.2.0", give false both ways, which the sort needs from its
// comparison.
bool compare_notes_newest_first(const Notes& a, const Notes& b) { return is_newer_version(a.versi, b.versi); }

std::vector<Notes> select_release_notes(std::vector<Notes> notes, std::string_view latest) {
  // If this program were 1.2.0 and latest 1.4.0, entries 1.2.0 and 1.5.0 would go, while 1.3.0 and
  // 1.4.0 would stay. The range leaves out the running version and includes latest.
  std::erase_if(notes, [&](const Notes& entry) {
    return !is_newer_version(entry.versi, APP_VERSION) || is_newer_version(entry.versi, latest);
  });
  std::stable_sort(notes.begin(), notes.end(), compare_notes_newest_first);
  return notes;
}
