/*
 * Computes a SHA-256 digest piece by piece in one OpenSSL context. start() makes and initialises
 * the context, feed() adds bytes in call order, and finish() closes the digest and gives its 32
 * bytes. After finish() the object takes no more calls, since nothing here initialises the context
 * again.
 */
#include "updater/sha256.h"

#include <openssl/err.h>
#include <openssl/evp.h>

namespace {

Error openssl_error(const char* what) {
  // Takes the oldest entry off this thread's OpenSSL error queue; 0 means the queue was empty, and
  // then `what` stands alone.
  const unsigned long code = ERR_get_error();
  char text[256] = {};
  if (code != 0) ERR_error_string_n(code, text, sizeof text);
  return Error(code != 0 ? std::string(what) + ": " + text : std::string(what));
}

EVP_MD_CTX* as_context(void* context) { return static_cast<EVP_MD_CTX*>(context); }

}  // namespace

void Sha256::Free::operator()(void* context) const { EVP_MD_CTX_free(as_context(context)); }

Result<Sha256> Sha256::start() {
  Sha256 digest;
  digest.context_.reset(EVP_MD_CTX_new());
  if (!digest.context_) return fail(openssl_error("SHA-256 context"));
  // On failure the context is freed along with `digest`.
  if (EVP_DigestInit_ex(as_context(digest.context_.get()), EVP_sha256(), nullptr) != 1) {
    return fail(openssl_error("SHA-256 start"));
  }
  return digest;
}

Result<void> Sha256::feed(std::span<const std::uint8_t> bytes) {
  if (EVP_DigestUpdate(as_context(context_.get()), bytes.data(), bytes.size()) != 1) {
    return fail(openssl_error("SHA-256 update"));
  }
  return {};
}

Result<std::array<std::uint8_t, 32>> Sha256::finish() {
  std::array<std::uint8_t, 32> digest{};
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(as_context(context_.get()), digest.data(), &length) != 1 || length != digest.size()) {
    return fail(openssl_error("SHA-256 finish"));
  }
  return digest;
}
