#pragma once
// A printer device that records what it was asked, for the page geometry,
// and either draws nothing or passes every call on to a real device.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/printer_dc.h"

namespace testing_support {

struct PrinterCalls {
  struct Draw {
    int x, y, w, h;        // device rectangle
    int image_w, image_h;  // the bitmap's size
    int stride;
    bool operator==(const Draw&) const = default;
  };
  std::vector<std::vector<std::uint8_t>> images;  // each drawn bitmap's rows
  std::vector<std::string> calls;  // "StartDoc", "StartPage", ...
  std::vector<Draw> draws;
  std::string job_name;
  bool deleted = false;
};

class RecordingPrinter : public PrinterDevice {
 public:
  RecordingPrinter(std::shared_ptr<PrinterCalls> calls, int width, int height, int dpi)
      : calls_(std::move(calls)), width_(width), height_(height), dpi_(dpi) {}
  // Passes every call on to `inner`, recording it.
  RecordingPrinter(std::shared_ptr<PrinterCalls> calls, PrinterDc inner)
      : calls_(std::move(calls)), inner_(std::move(inner)) {}
  ~RecordingPrinter() override { calls_->deleted = true; }

  int get_device_caps(int index) override {
    if (inner_.valid()) return inner_.get_device_caps(index);
    return index == HORZRES ? width_ : index == VERTRES ? height_ : index == LOGPIXELSX ? dpi_ : 0;
  }
  int start_doc(const std::string& name) override {
    calls_->job_name = name;
    return record("StartDoc", inner_.valid() ? inner_.start_doc(name) : start_doc_result);
  }
  int start_page() override { return record("StartPage", inner_.valid() ? inner_.start_page() : 1); }
  int set_stretch_blt_mode(int mode) override {
    return record("SetStretchBltMode " + std::to_string(mode), inner_.valid() ? inner_.set_stretch_blt_mode(mode) : 1);
  }
  int stretch_di_bits(int x, int y, int w, int h, const DeviceImage& image) override {
    calls_->draws.push_back({x, y, w, h, image.width, image.height, image.stride});
    if (keep_images) {
      std::vector<std::uint8_t> rows;
      for (int row = 0; row < image.height; ++row)
        rows.insert(rows.end(), image.bytes + std::size_t(row) * image.stride,
                    image.bytes + std::size_t(row) * image.stride + std::size_t(image.width) * 4);
      calls_->images.push_back(std::move(rows));
    }
    const int result = inner_.valid() ? inner_.stretch_di_bits(x, y, w, h, image)
                       : stretch_result < 0 ? image.height
                                            : stretch_result;
    return record("StretchDIBits", result);
  }
  int end_page() override { return record("EndPage", inner_.valid() ? inner_.end_page() : 1); }
  int end_doc() override { return record("EndDoc", inner_.valid() ? inner_.end_doc() : end_doc_result); }
  int abort_doc() override { return record("AbortDoc", inner_.valid() ? inner_.abort_doc() : 1); }

  int start_doc_result = 1;
  int stretch_result = -1;  // -1: the number of rows
  int end_doc_result = 1;
  bool keep_images = false;
  // Runs after each call is recorded, with its name and the count so far.
  std::function<void(const std::string& call)> on_call;

 private:
  int record(std::string call, int result) {
    calls_->calls.push_back(call);
    if (on_call) on_call(call);
    return result;
  }
  std::shared_ptr<PrinterCalls> calls_;
  PrinterDc inner_;
  int width_ = 0, height_ = 0, dpi_ = 0;
};

}  // namespace testing_support
