#pragma once
// The printer device context a Print command carries from the user-interface
// thread to the engine worker. The printing layer fills in the device; until
// then it is an opaque owned value whose release is DeleteDC.
#include <memory>

class PrinterDevice {
 public:
  virtual ~PrinterDevice() = default;
};

class PrinterDc {
 public:
  PrinterDc() = default;
  explicit PrinterDc(std::unique_ptr<PrinterDevice> device) : device_(std::move(device)) {}
  PrinterDc(PrinterDc&&) noexcept = default;
  PrinterDc& operator=(PrinterDc&&) noexcept = default;

  bool valid() const { return device_ != nullptr; }
  PrinterDevice* device() const { return device_.get(); }

  // Releases the device context (DeleteDC); also done by the destructor.
  void delete_dc() { device_.reset(); }

 private:
  std::unique_ptr<PrinterDevice> device_;
};
