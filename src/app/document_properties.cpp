/*
 * Turns a tab's path, page count and document information into label and value rows, asking the
 * file system for the size on each call and showing a dash for text that is missing or empty.
 */
#include "app/document_properties.h"

#include <filesystem>
#include <system_error>

#include "app/paths.h"

namespace {

constexpr Text kFile{"File", "Berkas"};
constexpr Text kSize{"Size", "Ukuran"};
constexpr Text kPages{"Pages", "Halaman"};
constexpr Text kTitle{"Title", "Judul"};
constexpr Text kAuthor{"Author", "Penulis"};
constexpr Text kSubject{"Subject", "Subjek"};
constexpr Text kCreator{"Creator", "Pembuat"};
constexpr Text kProducer{"Producer", "Produser"};

std::string shown(std::string value) { return value.empty() ? std::string("—") : value; }
std::string shown(const std::optional<std::string>& value) { return shown(value.value_or(std::string())); }

std::optional<std::uint64_t> file_size_of(const Path& path) {
  std::error_code error;
  // The overload with an error_code reports a deleted or unreachable file through it instead of
  // throwing, so the other rows can still be shown.
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return std::nullopt;
  return static_cast<std::uint64_t>(size);
}

}  // namespace

std::string megabytes_text(std::optional<std::uint64_t> bytes) {
  // For example, 1572864 bytes divided by 1048576 gives "1.5 MB".
  return fmt::format("{:.1f} MB", static_cast<double>(bytes.value_or(0)) / 1048576.0);
}

std::vector<PropertyRow> document_properties(const DocumentTab& tab) {
  const DocumentInfo& info = tab.info;
  return {
      {kFile, shown(path_to_text(tab.path))},
      {kSize, megabytes_text(file_size_of(tab.path))},
      {kPages, std::to_string(tab.page_count())},
      {kTitle, shown(info.title)},
      {kAuthor, shown(info.author)},
      {kSubject, shown(info.subject)},
      {kCreator, shown(info.creator)},
      {kProducer, shown(info.producer)},
  };
}
