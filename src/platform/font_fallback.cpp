#include "platform/font_fallback.h"

#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// Font files beyond this are not fonts we want to map (the largest CJK
// collections are about 30 MB).
constexpr off_t kMaxFontFile = 256 * 1024 * 1024;

std::optional<std::span<const unsigned char>> map_font_file(const std::string& path) {
  // Non-blocking, so a FIFO planted among the fonts cannot stall the frame.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  void* mapped = MAP_FAILED;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 && info.st_size <= kMaxFontFile)
    mapped = mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  if (mapped == MAP_FAILED) return std::nullopt;
  return std::span<const unsigned char>(static_cast<const unsigned char*>(mapped),
                                        static_cast<std::size_t>(info.st_size));
}

struct Candidate {
  std::string file;
  int index = 0;
  FcCharSet* charset = nullptr;  // owned by the sorted set
};

// The installed faces in the desktop's order for one weight.
class Ordered {
 public:
  explicit Ordered(bool bold) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
    if (pattern == nullptr) return;
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    set_ = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    FcPatternDestroy(pattern);
    if (set_ == nullptr) return;
    for (int i = 0; i < set_->nfont; ++i) {
      FcPattern* font = set_->fonts[i];
      FcChar8* file = nullptr;
      FcCharSet* charset = nullptr;
      FcBool scalable = FcFalse;
      FcBool colour = FcFalse;
      int index = 0;
      if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) continue;
      if (FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch) continue;
      // Bitmap and colour faces do not rasterise at our sizes as outlines.
      if (FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) != FcResultMatch || !scalable) continue;
      if (FcPatternGetBool(font, FC_COLOR, 0, &colour) == FcResultMatch && colour) continue;
      FcPatternGetInteger(font, FC_INDEX, 0, &index);
      candidates_.push_back({reinterpret_cast<const char*>(file), index, charset});
    }
  }
  ~Ordered() {
    if (set_ != nullptr) FcFontSetDestroy(set_);
  }
  Ordered(const Ordered&) = delete;
  Ordered& operator=(const Ordered&) = delete;

  const std::vector<Candidate>& candidates() const { return candidates_; }

 private:
  FcFontSet* set_ = nullptr;
  std::vector<Candidate> candidates_;
};

struct Cache {
  Cache() {
    if (FT_Init_FreeType(&freetype) != 0) freetype = nullptr;
  }
  ~Cache() {
    if (freetype != nullptr) FT_Done_FreeType(freetype);
  }
  FT_Library freetype = nullptr;
  std::unique_ptr<Ordered> order[2];
  // Files mapped once and kept for the run: the atlas reads them at each build.
  std::map<std::string, std::optional<std::span<const unsigned char>>> files;
  // Faces by file and index; null for one that cannot be used.
  std::map<std::pair<std::string, int>, std::unique_ptr<FallbackFace>> faces;
  std::unordered_map<std::uint32_t, const FallbackFace*> answers[2];
};

// Process-wide: the mapped files must outlive every atlas that was built
// from them, and the answers depend only on the installed fonts.
Cache& cache() {
  static Cache state;
  return state;
}

// The face, when its file maps and FreeType reads it: the atlas build would
// fail as a whole on a face it cannot open.
std::unique_ptr<FallbackFace> load_face(Cache& state, const Candidate& candidate) {
  auto file = state.files.find(candidate.file);
  if (file == state.files.end()) file = state.files.emplace(candidate.file, map_font_file(candidate.file)).first;
  if (!file->second || state.freetype == nullptr) return nullptr;
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(state.freetype, file->second->data(), static_cast<FT_Long>(file->second->size()),
                         candidate.index, &face) != 0)
    return nullptr;
  FT_Done_Face(face);
  return std::make_unique<FallbackFace>(FallbackFace{candidate.file, candidate.index, *file->second});
}

}  // namespace

const FallbackFace* fallback_face(char32_t code, bool bold) {
  Cache& state = cache();
  const int weight = bold ? 1 : 0;
  if (auto known = state.answers[weight].find(code); known != state.answers[weight].end()) return known->second;
  if (!state.order[weight]) state.order[weight] = std::make_unique<Ordered>(bold);
  const FallbackFace* answer = nullptr;
  for (const Candidate& candidate : state.order[weight]->candidates()) {
    if (!FcCharSetHasChar(candidate.charset, code)) continue;
    auto key = std::make_pair(candidate.file, candidate.index);
    auto found = state.faces.find(key);
    // An unusable face is remembered as such, and the next candidate tried.
    if (found == state.faces.end()) found = state.faces.emplace(std::move(key), load_face(state, candidate)).first;
    if (found->second) {
      answer = found->second.get();
      break;
    }
  }
  state.answers[weight].emplace(code, answer);
  return answer;
}
