/*
 * Parses a document with qpdf and counts the field visits a walk of its form would make, ending in
 * one verdict. Both check_field_tree overloads give check a function that feeds the QPDF object,
 * from the block reader or from memory; check then runs a fresh FieldWalk and turns an exception
 * from either step into Unreadable. A verdict other than Sound stops the walk early.
 * refuse_unsafe_form picks the overload and leaves the outcome in two flags on the document, which
 * Open's reply and form filling read later.
 */
#include "pdf/form_tree_check.h"
// qpdf 11 asks its users to say which PointerHolder API they expect.
#define POINTERHOLDER_TRANSITION 4

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <map>
#include <set>
#include <utility>

#include <qpdf/InputSource.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "pdf/document.h"
#include "text.h"

namespace {

// PDFium's own nesting limit for form fields.
constexpr int kMaxLevel = 32;

// Good for one run: the verdict, the total and the memo are not reset.
class FieldWalk {
 public:
  FieldTreeVerdict run(QPDF& pdf) {
    QPDFObjectHandle form = pdf.getRoot().getKey("/AcroForm");
    // No form dictionary counts as Sound, while a form without a /Fields array is Empty; neither
    // is refused.
    if (!form.isDictionary()) return FieldTreeVerdict::Sound;
    QPDFObjectHandle fields = form.getKey("/Fields");
    if (!fields.isArray()) return FieldTreeVerdict::Empty;
    const int count = fields.getArrayNItems();
    for (int i = 0; i < count && verdict_ == FieldTreeVerdict::Sound; ++i) add(visits(fields.getArrayItem(i), 0));
    // Word processors often write a form dictionary with nothing in it.
    if (verdict_ == FieldTreeVerdict::Sound && walked_ == 0) return FieldTreeVerdict::Empty;
    return verdict_;
  }

 private:
  // The number of fields PDFium's walk visits from this one at this level,
  // as its loader does: a field whose first kid has neither /T nor /Kids is
  // terminal, and a kid that is the field itself is passed over.
  std::uint64_t visits(QPDFObjectHandle field, int level) {
    // Levels 0 to 32 count; a field deeper than that adds nothing, which also bounds this
    // recursion.
    if (level > kMaxLevel || !field.isDictionary()) return 0;
    QPDFObjectHandle kids = field.getKey("/Kids");
    if (!kids.isArray() || kids.getArrayNItems() == 0) return 1;
    QPDFObjectHandle first = kids.getArrayItem(0);
    if (!first.isDictionary() || (!first.hasKey("/T") && !first.hasKey("/Kids"))) return 1;

    const int id = field.getObjectID();  // 0 for a direct dictionary, which cannot loop
    if (id != 0) {
      if (auto known = memo_.find({id, level}); known != memo_.end()) return known->second;
      // path_ holds just the ancestors of this field, so a failed insert means a loop. A field
      // shared by two parents is no loop, since it was erased when its first visit ended.
      if (!path_.insert(id).second) {
        verdict_ = FieldTreeVerdict::Loop;
        return 0;
      }
    }
    // The field itself is one visit: with three terminal kids, the first having /T, the total is
    // 4.
    std::uint64_t total = 1;
    const int count = kids.getArrayNItems();
    for (int k = 0; k < count && verdict_ == FieldTreeVerdict::Sound; ++k) {
      QPDFObjectHandle kid = kids.getArrayItem(k);
      if (!kid.isDictionary() || kid.getObjectID() == id) continue;
      total += visits(kid, level + 1);
      // Sharing alone can get here: in a chain of 18 fields where each lists the next twice, the
      // totals run 1, 3, 7 and so on up to 262,143, over the budget of 250,000.
      if (total > kFieldWalkBudget) verdict_ = FieldTreeVerdict::TooLarge;
    }
    if (id != 0) {
      path_.erase(id);
      // The level is part of the key because the depth limit cuts the same subtree off at
      // different points. With the memo, a shared subtree is added again without being walked
      // again.
      memo_[{id, level}] = total;
    }
    return total;
  }

  void add(std::uint64_t n) {
    walked_ += n;
    // A Loop found below stays the verdict even when the sum is over budget too.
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
    // The walk stays inside the try because qpdf resolves objects as they are asked for, so it can
    // still read input and throw.
    return FieldWalk().run(pdf);
  } catch (...) {
    return FieldTreeVerdict::Unreadable;
  }
}

// qpdf's input over PDFium's block reader, so the check reads the file the
// document was loaded from, through the same open descriptor. Blocks are
// cached: the parser seeks back and forth over small spans.
class BlockInputSource final : public InputSource {
 public:
  explicit BlockInputSource(FPDF_FILEACCESS& file) : file_(file), length_(static_cast<qpdf_offset_t>(file.m_FileLen)) {}

  // Returns where the line end starts and moves past the whole run of CR and LF: from 0 in
  // "ab\r\ncd" it returns 2 and leaves the position at 4.
  qpdf_offset_t findAndSkipNextEOL() override {
    if (offset_ >= length_) {
      last_offset = offset_ = length_;
      return length_;
    }
    qpdf_offset_t at = offset_;
    while (at < length_ && !is_eol(byte_at(at))) ++at;
    if (at >= length_) {
      offset_ = length_;
      return length_;
    }
    offset_ = at + 1;
    while (offset_ < length_ && is_eol(byte_at(offset_))) ++offset_;
    return at;
  }
  std::string const& getName() const override { return name_; }
  qpdf_offset_t tell() override { return offset_; }
  void seek(qpdf_offset_t offset, int whence) override {
    const qpdf_offset_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? offset_ : length_;
    // A position past the end is allowed; reads there return 0 bytes.
    if (base + offset < 0) throw std::runtime_error("seek before the start of the document");
    offset_ = base + offset;
  }
  void rewind() override { offset_ = 0; }
  size_t read(char* buffer, size_t length) override {
    if (offset_ >= length_) {
      last_offset = length_;
      return 0;
    }
    last_offset = offset_;
    const size_t n = static_cast<size_t>(std::min<qpdf_offset_t>(static_cast<qpdf_offset_t>(length), length_ - offset_));
    for (size_t done = 0; done < n;) {
      // The next block_at call may evict this block, so its bytes are copied out before the loop
      // goes on. Ten bytes from offset 65,530 take 6 from block 0 and 4 from block 1.
      const std::vector<unsigned char>& block = block_at(offset_);
      const size_t within = static_cast<size_t>(offset_ % kBlock);
      const size_t take = std::min(n - done, block.size() - within);
      std::memcpy(buffer + done, block.data() + within, take);
      done += take;
      offset_ += static_cast<qpdf_offset_t>(take);
    }
    return n;
  }
  void unreadCh(char) override {
    if (offset_ > 0) --offset_;
  }

 private:
  static constexpr qpdf_offset_t kBlock = 64 * 1024;
  static constexpr std::size_t kBlocksKept = 32;

  static bool is_eol(unsigned char c) { return c == '\r' || c == '\n'; }
  unsigned char byte_at(qpdf_offset_t offset) { return block_at(offset)[static_cast<size_t>(offset % kBlock)]; }

  // The offset must be below length_, which the callers check first.
  const std::vector<unsigned char>& block_at(qpdf_offset_t offset) {
    const qpdf_offset_t index = offset / kBlock;
    if (auto found = blocks_.find(index); found != blocks_.end()) return found->second;
    // Evicts the lowest block in the file, not the oldest; at most 32 blocks of 64 KiB, 2 MiB, are
    // held.
    if (blocks_.size() >= kBlocksKept) blocks_.erase(blocks_.begin());
    const qpdf_offset_t start = index * kBlock;
    // The last block is cut to the file's end: in a file of 100,000 bytes, block 1 holds 34,464.
    std::vector<unsigned char> block(static_cast<size_t>(std::min(kBlock, length_ - start)));
    if (!file_.m_GetBlock(file_.m_Param, static_cast<unsigned long>(start), block.data(), block.size()))
      throw std::runtime_error("the document could not be read");
    return blocks_.emplace(index, std::move(block)).first->second;
  }

  FPDF_FILEACCESS& file_;
  const qpdf_offset_t length_;
  qpdf_offset_t offset_ = 0;
  std::map<qpdf_offset_t, std::vector<unsigned char>> blocks_;
  const std::string name_ = "document";
};

}  // namespace

FieldTreeVerdict check_field_tree(FPDF_FILEACCESS& file, const std::optional<std::string>& password) {
  return check([&](QPDF& pdf) {
    pdf.processInputSource(std::make_shared<BlockInputSource>(file), password ? password->c_str() : nullptr);
  });
}

FieldTreeVerdict check_field_tree(const std::vector<unsigned char>& bytes, const std::optional<std::string>& password) {
  return check([&](QPDF& pdf) {
    // qpdf reads these bytes without copying them, so they must outlive the QPDF object, which
    // ends inside check.
    pdf.processMemoryFile("document", reinterpret_cast<const char*>(bytes.data()), bytes.size(),
                          password ? password->c_str() : nullptr);
  });
}

bool refuse_unsafe_form(OpenDocument& open, const std::optional<std::string>& password) {
  const FieldTreeVerdict verdict =
      open.file ? check_field_tree(*open.file->access(), password) : check_field_tree(open.bytes, password);
  // Unreadable is refused like Loop and TooLarge. An Empty form is not, but form_kind_of then
  // reports an AcroForm document as having no form.
  open.form_refused = verdict != FieldTreeVerdict::Sound && verdict != FieldTreeVerdict::Empty;
  open.form_empty = verdict == FieldTreeVerdict::Empty;
  return open.form_refused;
}

std::string form_refused_notice() {
  return Text{"The form in this PDF is damaged, so its fields cannot be filled in here; the pages show as they are.",
              "Formulir di PDF ini rusak, jadi kolomnya tidak bisa diisi di sini; halamannya tampil apa adanya."}
      .str();
}
