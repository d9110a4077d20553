#pragma once
// Installed faces for the characters the embedded fonts lack, chosen by
// fontconfig the way the desktop chooses them: the sans-serif preference list
// (with the locale's language), first face in that order that has the
// character. UI thread only.
#include <span>
#include <string>

struct FallbackFace {
  std::string file;
  int index = 0;                          // the face within a collection (.ttc)
  std::span<const unsigned char> data;    // the file, mapped read-only for the rest of the run
};

// The face for the character in the weight, or null when no installed
// scalable face has it. Answers are kept: each character is looked up once.
const FallbackFace* fallback_face(char32_t code, bool bold);
