#include "pdf/form_tree_check.h"
// qpdf 11 asks its users to say which PointerHolder API they expect.
#define POINTERHOLDER_TRANSITION 4

#include <cstdio>
#include <map>
#include <set>
#include <utility>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "pdf/document.h"
#include "text.h"

namespace {

// PDFium's own nesting limit for form fields.
constexpr int kMaxLevel = 32;

class FieldWalk {
 public:
  FieldTreeVerdict run(QPDF& pdf) {
    QPDFObjectHandle form = pdf.getRoot().getKey("/AcroForm");
    if (!form.isDictionary()) return FieldTreeVerdict::Sound;
    QPDFObjectHandle fields = form.getKey("/Fields");
    if (!fields.isArray()) return FieldTreeVerdict::Sound;
    const int count = fields.getArrayNItems();
    for (int i = 0; i < count && verdict_ == FieldTreeVerdict::Sound; ++i) add(visits(fields.getArrayItem(i), 0));
    return verdict_;
  }

 private:
  // The number of fields PDFium's walk visits from this one at this level,
  // as its loader does: a field whose first kid has neither /T nor /Kids is
  // terminal, and a kid that is the field itself is passed over.
  std::uint64_t visits(QPDFObjectHandle field, int level) {
    if (level > kMaxLevel || !field.isDictionary()) return 0;
    QPDFObjectHandle kids = field.getKey("/Kids");
    if (!kids.isArray() || kids.getArrayNItems() == 0) return 1;
    QPDFObjectHandle first = kids.getArrayItem(0);
    if (!first.isDictionary() || (!first.hasKey("/T") && !first.hasKey("/Kids"))) return 1;

    const int id = field.getObjectID();  // 0 for a direct dictionary, which cannot loop
    if (id != 0) {
      if (auto known = memo_.find({id, level}); known != memo_.end()) return known->second;
      if (!path_.insert(id).second) {
        verdict_ = FieldTreeVerdict::Loop;
        return 0;
      }
    }
    std::uint64_t total = 1;
    const int count = kids.getArrayNItems();
    for (int k = 0; k < count && verdict_ == FieldTreeVerdict::Sound; ++k) {
      QPDFObjectHandle kid = kids.getArrayItem(k);
      if (!kid.isDictionary() || kid.getObjectID() == id) continue;
      total += visits(kid, level + 1);
      if (total > kFieldWalkBudget) verdict_ = FieldTreeVerdict::TooLarge;
    }
    if (id != 0) {
      path_.erase(id);
      memo_[{id, level}] = total;
    }
    return total;
  }

  void add(std::uint64_t n) {
    walked_ += n;
    if (walked_ > kFieldWalkBudget && verdict_ == FieldTreeVerdict::Sound) verdict_ = FieldTreeVerdict::TooLarge;
  }

  FieldTreeVerdict verdict_ = FieldTreeVerdict::Sound;
  std::uint64_t walked_ = 0;
  std::set<int> path_;
  std::map<std::pair<int, int>, std::uint64_t> memo_;
};

template <class Process>
FieldTreeVerdict check(Process process) {
  try {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    process(pdf);
    return FieldWalk().run(pdf);
  } catch (...) {
    return FieldTreeVerdict::Unreadable;
  }
}

// A stdio stream over PDFium's block reader, so the check reads the file
// the document was loaded from, through the same open descriptor.
struct BlockStream {
  FPDF_FILEACCESS* file;
  unsigned long position = 0;

  static ssize_t read(void* cookie, char* buffer, size_t size) {
    auto* self = static_cast<BlockStream*>(cookie);
    const unsigned long length = self->file->m_FileLen;
    if (self->position >= length) return 0;
    const unsigned long n = std::min<unsigned long>(size, length - self->position);
    if (!self->file->m_GetBlock(self->file->m_Param, self->position, reinterpret_cast<unsigned char*>(buffer), n))
      return -1;
    self->position += n;
    return static_cast<ssize_t>(n);
  }
  static int seek(void* cookie, off64_t* offset, int whence) {
    auto* self = static_cast<BlockStream*>(cookie);
    const long long base = whence == SEEK_SET ? 0
                           : whence == SEEK_CUR ? static_cast<long long>(self->position)
                                                : static_cast<long long>(self->file->m_FileLen);
    const long long target = base + *offset;
    if (target < 0) return -1;
    self->position = static_cast<unsigned long>(target);
    *offset = target;
    return 0;
  }
};

}  // namespace

FieldTreeVerdict check_field_tree(FPDF_FILEACCESS& file, const std::optional<std::string>& password) {
  BlockStream stream{&file};
  FILE* handle = fopencookie(&stream, "rb", cookie_io_functions_t{&BlockStream::read, nullptr, &BlockStream::seek, nullptr});
  if (handle == nullptr) return FieldTreeVerdict::Unreadable;
  FieldTreeVerdict verdict =
      check([&](QPDF& pdf) { pdf.processFile("document", handle, false, password ? password->c_str() : nullptr); });
  std::fclose(handle);
  return verdict;
}

FieldTreeVerdict check_field_tree(const std::vector<unsigned char>& bytes, const std::optional<std::string>& password) {
  return check([&](QPDF& pdf) {
    pdf.processMemoryFile("document", reinterpret_cast<const char*>(bytes.data()), bytes.size(),
                          password ? password->c_str() : nullptr);
  });
}

bool refuse_unsafe_form(OpenDocument& open, const std::optional<std::string>& password) {
  const FieldTreeVerdict verdict =
      open.file ? check_field_tree(*open.file->access(), password) : check_field_tree(open.bytes, password);
  open.form_refused = verdict != FieldTreeVerdict::Sound;
  return open.form_refused;
}

std::string form_refused_notice() {
  return Text{"The form in this PDF is damaged, so its fields cannot be filled in here; the pages show as they are.",
              "Formulir di PDF ini rusak, jadi kolomnya tidak bisa diisi di sini; halamannya tampil apa adanya."}
      .str();
}
