/*
 * Keeps the OpenSSL context behind a void pointer, so users of the class need no OpenSSL header.
 */
#pragma once
// An incremental SHA-256 digest (OpenSSL's EVP interface).
#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "error.h"

class Sha256 {
 public:
  static Result<Sha256> start();
  Result<void> feed(std::span<const std::uint8_t> bytes);
  Result<std::array<std::uint8_t, 32>> finish();

 private:
  struct Free {
    void operator()(void* context) const;
  };
  // Sole owner, so a Sha256 can be moved but not copied.
  std::unique_ptr<void, Free> context_;
};
