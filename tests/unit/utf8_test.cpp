/*
 * Checks UTF-8 repair, trimming and UTF-16 conversion on fixed byte strings: malformed UTF-8 is
 * replaced, whereas malformed UTF-16 yields no text at all.
 */
#include <gtest/gtest.h>

#include "pdf/engine_text.h"
#include "utf8.h"

TEST(Utf8, InvalidSequencesAreRepairedOneMaximalPrefixAtATime) {
  struct Case {
    std::string in;
    std::string repaired;
  };
  const std::string fffd = "\xEF\xBF\xBD";
  // After ED only 80 to 9F may follow, so ED A0 80 gives three replacements; E2 82 is a valid
  // start and gives one.
  for (const Case& c : {
           Case{"plain", "plain"},
           Case{"caf\xC3\xA9", "caf\xC3\xA9"},
           Case{"\xC0\xAF", fffd + fffd},                 // overlong '/'
           Case{"\xED\xA0\x80x", fffd + fffd + fffd + "x"},  // a surrogate
           Case{"\xE2\x82", fffd},                        // cut short
           Case{"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},  // above U+10FFFF
           Case{"a\xFFz", "a" + fffd + "z"},
       }) {
    EXPECT_EQ(to_valid_utf8(c.in), c.repaired) << c.in;
    EXPECT_EQ(is_valid_utf8(c.in), c.in == c.repaired) << c.in;
  }
}

TEST(Utf8, TrimsUnicodeSpaceOnly) {
  EXPECT_EQ(trim_unicode_space("\xE3\x80\x80 \t word \xC2\xA0\n"), "word");  // ideographic and no-break spaces
  EXPECT_EQ(trim_unicode_space(" a b "), "a b");
  EXPECT_EQ(trim_unicode_space("  \xE2\x80\x83 "), "");
  EXPECT_EQ(trim_unicode_space("\xE2\x80\x8B" "x"), "\xE2\x80\x8B" "x") << "a zero-width space is not white space";
}

TEST(Utf8, Utf16RoundTripRefusesUnpairedSurrogates) {
  const std::vector<std::uint16_t> units = utf8_to_utf16z("A\xF0\x9F\x98\x80\xC3\xA9");
  // U+1F600 less 0x10000 is 0xF600: the top ten bits, 0x3D, make 0xD83D and the low ten, 0x200,
  // make 0xDE00.
  EXPECT_EQ(units, (std::vector<std::uint16_t>{0x41, 0xD83D, 0xDE00, 0xE9, 0}));
  // The size passed, 5, counts the closing zero, which must not reach the text.
  EXPECT_EQ(utf16_to_utf8(units.data(), units.size()), "A\xF0\x9F\x98\x80\xC3\xA9");
  const std::uint16_t lone_high[] = {0x41, 0xD83D, 0x42};
  EXPECT_EQ(utf16_to_utf8(lone_high, 3), std::nullopt);
  const std::uint16_t lone_low[] = {0xDE00};
  EXPECT_EQ(utf16_to_utf8(lone_low, 1), std::nullopt);
  EXPECT_EQ(utf16le_bytes_to_utf8({0x41, 0x00, 0x42}), std::nullopt) << "odd byte count";
}
