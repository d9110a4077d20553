#pragma once
// The embedded engine library file (assembled from the verified libpdfium.so).
#include <cstddef>
#include <span>

extern "C" const unsigned char quillora_engine_image_begin[];
extern "C" const unsigned char quillora_engine_image_end[];

inline std::span<const unsigned char> engine_image() {
  return {quillora_engine_image_begin, static_cast<std::size_t>(quillora_engine_image_end - quillora_engine_image_begin)};
}
