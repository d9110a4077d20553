/*
 * Parses JSON text in two ways behind the same two gates: no byte-order mark and limited nesting.
 * One way gives the whole value or nothing. The other first repairs strings with broken UTF-8 and
 * notes their ordinals, then runs the parser over the repaired text with EntriesSax as its
 * handler, which builds one entry per top-level member and marks those that held a repaired
 * string. The repair pass and the handler must count strings alike, keys included, or the marks
 * land on the wrong entries.
 */
#include "app/json_text.h"

#include <algorithm>
#include <memory>

#include "utf8.h"

bool json_nesting_within(std::string_view text, std::size_t bound) {
  std::size_t depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (char c : text) {
    if (in_string) {
      // The character after a backslash is passed over, so in "a\"]" the inner quote does not end
      // the string and the bracket is not counted.
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      // A depth equal to the bound still passes; with a bound of 1, [[1]] fails at its second
      // bracket.
      if (++depth > bound) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return true;
}

std::optional<nlohmann::json> parse_json_text(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF") || !json_nesting_within(text)) return std::nullopt;
  nlohmann::json value = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

namespace {

using nlohmann::json;

// The text with each string whose bytes are not valid UTF-8 repaired, and
// the ordinals (in the order of the text, keys included) of those strings.
// Outside strings such bytes are no JSON at all and are left to the parser.
std::string repair_strings(std::string_view text, std::vector<std::size_t>& repaired) {
  std::string out;
  out.reserve(text.size());
  std::size_t ordinal = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '"') {
      out += text[i++];
      continue;
    }
    std::size_t end = i + 1;
    while (end < text.size() && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
    // A backslash as the last character makes the scan step past the end, so the position is
    // pulled back before the body is cut out.
    end = std::min(end, text.size());
    const std::string_view body = text.substr(i + 1, end - i - 1);
    out += '"';
    if (is_valid_utf8(body)) {
      out += body;
    } else {
      out += to_valid_utf8(body);
      repaired.push_back(ordinal);
    }
    // A string that never closes gets no closing quote here either, so the parser still rejects
    // the text.
    if (end < text.size()) out += '"';
    ++ordinal;
    i = end + 1;
  }
  return out;
}

// Builds each top-level member as a value of its own.
class EntriesSax {
 public:
  explicit EntriesSax(const std::vector<std::size_t>& repaired) : repaired_(repaired) {}

  // From depth 2 on, a value lies inside a container member and goes to builder_; at depth 1 it is
  // an entry of its own.
  bool null() { return depth_ >= 2 ? builder_->null() : scalar(nullptr); }
  bool boolean(bool value) { return depth_ >= 2 ? builder_->boolean(value) : scalar(value); }
  bool number_integer(json::number_integer_t value) {
    return depth_ >= 2 ? builder_->number_integer(value) : scalar(value);
  }
  bool number_unsigned(json::number_unsigned_t value) {
    return depth_ >= 2 ? builder_->number_unsigned(value) : scalar(value);
  }
  bool number_float(json::number_float_t value, const json::string_t& text) {
    return depth_ >= 2 ? builder_->number_float(value, text) : scalar(value);
  }
  bool binary(json::binary_t&) { return false; }
  bool string(json::string_t& value) {
    note_string();
    return depth_ >= 2 ? builder_->string(value) : scalar(value, bad_string_);
  }
  bool key(json::string_t& name) {
    note_string();
    if (depth_ == 1) {
      entry_ = JsonEntry{name, {}, !bad_string_, {}};
      return true;
    }
    if (depth_ == 2) entry_.keys.push_back(name);
    return builder_->key(name);
  }
  bool start_object(std::size_t n) { return start(true, n); }
  bool start_array(std::size_t n) { return start(false, n); }
  bool end_object() { return end(true); }
  bool end_array() { return end(false); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

  JsonEntries result;
  bool container = false;  // the top level was an object or an array

 private:
  // Called for each key and string value in text order, so ordinal_ follows the count made in
  // repair_strings. The repaired ordinals ascend, so comparing with the next one is enough.
  void note_string() {
    bad_string_ = next_repaired_ < repaired_.size() && repaired_[next_repaired_] == ordinal_;
    if (bad_string_) ++next_repaired_;
    ++ordinal_;
    if (bad_string_ && depth_ >= 2) entry_.valid_text = false;
  }
  void begin_entry() {
    // In an object, key() has already started the entry with its name, and a reset here would lose
    // it.
    if (!result.object) entry_ = JsonEntry{};
  }
  // A member that is no container (or a top level that is none).
  bool scalar(json value, bool bad_string = false) {
    if (depth_ == 0) return true;
    begin_entry();
    if (bad_string) entry_.valid_text = false;
    entry_.value = std::move(value);
    result.entries.push_back(std::move(entry_));
    return true;
  }
  bool start(bool object, std::size_t n) {
    if (depth_ == 0) {
      container = true;
      result.object = object;
      depth_ = 1;
      return true;
    }
    if (depth_ == 1) {
      begin_entry();
      value_ = std::make_unique<json>();
      // In {"a":[1],"b":2} the array gets a builder of its own, 1 goes into it, and the closing
      // bracket brings the depth back to 1 and stores entry a; b then goes through scalar without
      // a builder.
      builder_ = std::make_unique<nlohmann::detail::json_sax_dom_parser<json>>(*value_, false);
    }
    ++depth_;
    return object ? builder_->start_object(n) : builder_->start_array(n);
  }
  bool end(bool object) {
    if (depth_ == 1) {
      depth_ = 0;
      return true;
    }
    const bool ok = object ? builder_->end_object() : builder_->end_array();
    if (--depth_ == 1) {
      entry_.value = std::move(*value_);
      result.entries.push_back(std::move(entry_));
      builder_.reset();
    }
    return ok;
  }

  const std::vector<std::size_t>& repaired_;
  std::size_t next_repaired_ = 0;
  std::size_t ordinal_ = 0;
  bool bad_string_ = false;
  std::size_t depth_ = 0;
  JsonEntry entry_;
  std::unique_ptr<json> value_;
  std::unique_ptr<nlohmann::detail::json_sax_dom_parser<json>> builder_;
};

}  // namespace

std::optional<JsonEntries> parse_json_entries(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF") || !json_nesting_within(text)) return std::nullopt;
  std::vector<std::size_t> repaired;
  const std::string mended = repair_strings(text, repaired);
  EntriesSax sax(repaired);
  bool ok = false;
  try {
    // The final true asks for strict parsing: anything but white space after the value makes it
    // fail.
    ok = json::sax_parse(mended.begin(), mended.end(), &sax, json::input_format_t::json, true);
  } catch (const json::exception&) {
    return std::nullopt;
  }
  if (!ok || !sax.container) return std::nullopt;
  return std::move(sax.result);
}
