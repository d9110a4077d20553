#pragma once
// The printer device context a Print command carries from the user-interface
// thread to the engine worker. Its calls have the shape and the return
// conventions of the classic printer device-context calls (a result below 1
// is a failure; the image call answers the number of rows drawn, 0 on
// failure), so the printing code reads the same whatever device is behind it.
// Coordinates are device pixels with (0, 0) at the top-left corner of the
// printable area.
#include <cstdint>
#include <memory>
#include <string>

// GetDeviceCaps indices.
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;
// The stretch mode that averages pixels when shrinking.
inline constexpr int HALFTONE = 4;

// The pixel rows StretchDIBits takes: 32-bit B, G, R, A, `stride` bytes a row,
// top row first.
struct DeviceImage {
  const std::uint8_t* bytes = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;
};

class PrinterDevice {
 public:
  virtual ~PrinterDevice() = default;
  virtual int get_device_caps(int index) = 0;
  // The job's number (> 0), or a value below 1.
  virtual int start_doc(const std::string& job_name) = 0;
  virtual int start_page() = 0;
  // The previous mode, 0 on failure.
  virtual int set_stretch_blt_mode(int mode) = 0;
  // Draws the whole image into the device rectangle (x, y, w, h); the number
  // of rows drawn, 0 on failure.
  virtual int stretch_di_bits(int x, int y, int w, int h, const DeviceImage& image) = 0;
  virtual int end_page() = 0;
  virtual int end_doc() = 0;
  virtual int abort_doc() = 0;
};

class PrinterDc {
 public:
  PrinterDc() = default;
  explicit PrinterDc(std::unique_ptr<PrinterDevice> device) : device_(std::move(device)) {}
  PrinterDc(PrinterDc&&) noexcept = default;
  PrinterDc& operator=(PrinterDc&&) noexcept = default;

  bool valid() const { return device_ != nullptr; }
  PrinterDevice* device() const { return device_.get(); }

  // Without a device every call fails, as a call on a released context does.
  int get_device_caps(int index) { return device_ ? device_->get_device_caps(index) : 0; }
  int start_doc(const std::string& job_name) { return device_ ? device_->start_doc(job_name) : -1; }
  int start_page() { return device_ ? device_->start_page() : -1; }
  int set_stretch_blt_mode(int mode) { return device_ ? device_->set_stretch_blt_mode(mode) : 0; }
  int stretch_di_bits(int x, int y, int w, int h, const DeviceImage& image) {
    return device_ ? device_->stretch_di_bits(x, y, w, h, image) : 0;
  }
  int end_page() { return device_ ? device_->end_page() : -1; }
  int end_doc() { return device_ ? device_->end_doc() : -1; }
  int abort_doc() { return device_ ? device_->abort_doc() : -1; }

  // Releases the device context (DeleteDC); also done by the destructor. A
  // document still open on it is abandoned.
  void delete_dc() { device_.reset(); }

 private:
  std::unique_ptr<PrinterDevice> device_;
};
